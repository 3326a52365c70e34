// lumora.external.kestrum: the Kestrum settlement program: analysis job, settlement models and
// the reader of the program's result file (declared in kestrum.pyi).
#include "external/kestrum/kestrum.hpp"

namespace lumora::kestrum {
namespace {

void load(rt::Module& m) {
  // Float parameters with a number default (or none) are converted; text parameters take str or None.
  m.set_policy(rt::Policy{.float_args = true, .str_args = true});
  declare_analysis(m);
  declare_schedules(m);
  declare_metadata(m);
  declare_geometry(m);
  declare_loads(m);
  declare_model(m);
  declare_model_1d(m);
  declare_model_2d(m);
  declare_parser(m);
}

}  // namespace
}  // namespace lumora::kestrum

LUMORA_MODULE(kestrum, "lumora.external.kestrum", lumora::kestrum::load)
