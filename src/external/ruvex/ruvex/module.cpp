// lumora.external.ruvex.ruvex: the Ruvex integration (input models, analysis job and result
// readers).
#include "external/ruvex/ruvex/ruvex.hpp"

namespace {

void load(lumora::rt::Module& m) {
  // Text parameters accept str or None; float parameters without a None default are converted.
  m.set_policy(lumora::rt::Policy{.float_args = true, .str_args = true});
  lumora::ruvex::declare_analysis(m);
  lumora::ruvex::declare_model(m);
  lumora::ruvex::declare_design(m);
  lumora::ruvex::declare_parsers(m);
}

}  // namespace

LUMORA_MODULE(ruvex, "lumora.external.ruvex.ruvex", load)
