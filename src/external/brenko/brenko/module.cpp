// lumora.external.brenko.brenko: Brenko models, their input files, the analysis job and the
// reader of the program's output XML.
#include "external/brenko/brenko/brenko.hpp"

namespace lumora::brenko {
namespace {

void load(rt::Module& m) {
  // The builders convert float arguments before they test str arguments (entry_checks.hpp);
  // the other str arguments are checked per parameter where they are declared.
  model_bodies(m);
  builder_bodies(m);
  analysis_bodies(m);
  output_bodies(m);
}

}  // namespace
}  // namespace lumora::brenko

LUMORA_MODULE(brenko, "lumora.external.brenko.brenko", lumora::brenko::load)
