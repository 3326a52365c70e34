// lumora.external.brenko.object: the objects of a Brenko structural model.
#include "external/brenko/object/objects.hpp"

#include <memory>
#include <optional>

namespace lumora::brenko {
namespace {

void load(rt::Module& m) {
  // The declarations make some 150 classes, 300 enumeration members and 200 functions that live
  // as long as the module: the cyclic collector is paused while they are made rather than
  // visiting them again and again. The pause is held by the last load step, which ends it; the
  // steps are dropped, and the pause with them, also when the load fails.
  auto pause = std::make_shared<std::optional<rt::CollectorPause>>(std::in_place);
  // Float and str arguments are converted and checked by the constructors themselves:
  // every float conversion comes before the first text check.
  object_bodies(m);
  m.after(collect_enum_types);
  m.after([pause] { pause->reset(); });
}

}  // namespace
}  // namespace lumora::brenko

LUMORA_MODULE(object, "lumora.external.brenko.object", lumora::brenko::load)
