// lumora.external.brenko.object: the objects of a Brenko structural model.
#include "external/brenko/object/objects.hpp"

namespace lumora::brenko {
namespace {

void load(rt::Module& m) {
  // Float and str arguments are converted and checked by the constructors themselves:
  // every float conversion comes before the first text check.
  object_bodies(m);
  m.after(collect_enum_types);
}

}  // namespace
}  // namespace lumora::brenko

LUMORA_MODULE(object, "lumora.external.brenko.object", lumora::brenko::load)
