// lumora.external.zomek: the Zomek actions and the analysis on a worker of the queue "zomek".
#include "external/zomek/zomek.hpp"

namespace {

void load(lumora::rt::Module& m) {
  m.set_policy(lumora::rt::Policy{.float_args = true, .str_args = true});
  lumora::zomek::actions_bodies(m);
  lumora::zomek::analysis_bodies(m);
}

}  // namespace

LUMORA_MODULE(zomek, "lumora.external.zomek", load)
