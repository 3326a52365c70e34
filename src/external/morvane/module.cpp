// lumora.external.morvane: the Morvane pile-foundation integration (model, analysis job and
// output-file readers).
#include "external/morvane/morvane.hpp"

namespace {

void load(lumora::rt::Module& m) {
  // Text parameters accept str or None; float parameters without a None default are converted.
  m.set_policy(lumora::rt::Policy{.float_args = true, .str_args = true});
  lumora::morvane::analysis_bodies(m);
  lumora::morvane::option_bodies(m);
  lumora::morvane::soil_bodies(m);
  lumora::morvane::shape_bodies(m);
  lumora::morvane::pile_bodies(m);
  lumora::morvane::model_bodies(m);
  lumora::morvane::parser_bodies(m);
}

}  // namespace

LUMORA_MODULE(morvane, "lumora.external.morvane", load)
