// lumora.external.tevlin: the Tevlin slope-stability program on a worker of the queue "tevlin".
#include "external/worker_analysis.hpp"
#include "runtime/rt.hpp"

namespace lumora::tevlin {
namespace {

void load(rt::Module& m) {
  m.set_policy(rt::Policy{.str_args = true});
  worker::dudoziz_analysis_bodies(m, "TevlinAnalysis", "tevlin");
}

}  // namespace
}  // namespace lumora::tevlin

LUMORA_MODULE(tevlin, "lumora.external.tevlin", lumora::tevlin::load)
