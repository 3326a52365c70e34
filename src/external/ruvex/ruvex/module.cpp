// lumora.external.ruvex.ruvex: the Ruvex integration (input models, analysis job and result
// readers).
#include "external/ruvex/ruvex/ruvex.hpp"

namespace {

void load(lumora::rt::Module& m) {
  // Text parameters accept str or None; float parameters without a None default are converted.
  m.set_policy(lumora::rt::Policy{.float_args = true, .str_args = true});
  lumora::ruvex::analysis_bodies(m);
  lumora::ruvex::model_bodies(m);
  lumora::ruvex::design_bodies(m);
  lumora::ruvex::parser_bodies(m);
}

}  // namespace

LUMORA_MODULE(ruvex, "lumora.external.ruvex.ruvex", load)
