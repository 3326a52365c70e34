// lumora.external.wandro: the Wandro sheet-piling program on a worker of the queue "wandro".
#include "external/worker_analysis.hpp"
#include "runtime/rt.hpp"

namespace lumora::wandro {
namespace {

void load(rt::Module& m) {
  m.set_policy(rt::Policy{.str_args = true});
  worker::dudoziz_analysis_bodies(m, "WandroAnalysis", "wandro");
}

}  // namespace
}  // namespace lumora::wandro

LUMORA_MODULE(wandro, "lumora.external.wandro", lumora::wandro::load)
