// lumora.external.excel: Excel workbooks with macros, run on a worker.
#include "external/excel/excel.hpp"

namespace {

void load(lumora::rt::Module& m) {
  m.set_policy(lumora::rt::Policy{.str_args = true, .dict_args = true});
  lumora::excel::macro_bodies(m);
  lumora::excel::excel_bodies(m);
}

}  // namespace

LUMORA_MODULE(excel, "lumora.external.excel", load)
