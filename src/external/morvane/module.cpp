// lumora.external.morvane: the Morvane pile-foundation integration (model, analysis job and
// output-file readers).
#include "external/morvane/morvane.hpp"

namespace {

void load(lumora::rt::Module& m) {
  // Text parameters accept str or None; float parameters without a None default are converted.
  m.set_policy(lumora::rt::Policy{.float_args = true, .str_args = true});
  lumora::morvane::declare_analysis(m);
  lumora::morvane::declare_options(m);
  lumora::morvane::declare_soil(m);
  lumora::morvane::declare_shapes(m);
  lumora::morvane::declare_piles(m);
  lumora::morvane::declare_model(m);
  lumora::morvane::declare_parsers(m);
}

}  // namespace

LUMORA_MODULE(morvane, "lumora.external.morvane", load)
