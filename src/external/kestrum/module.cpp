// lumora.external.kestrum: the Kestrum settlement program: analysis job, settlement models and
// the reader of the program's result file (declared in kestrum.pyi).
#include "external/kestrum/kestrum.hpp"

namespace lumora::kestrum {
namespace {

void load(rt::Module& m) {
  // Float parameters with a number default (or none) are converted; text parameters take str or
  // None.
  m.set_policy(rt::Policy{.float_args = true, .str_args = true});
  analysis_bodies(m);
  schedule_bodies(m);
  metadata_bodies(m);
  geometry_bodies(m);
  load_bodies(m);
  model_bodies(m);
  model_1d_bodies(m);
  model_2d_bodies(m);
  parser_bodies(m);
}

}  // namespace
}  // namespace lumora::kestrum

LUMORA_MODULE(kestrum, "lumora.external.kestrum", lumora::kestrum::load)
