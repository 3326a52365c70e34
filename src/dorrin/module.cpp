// lumora.dorrin: the client of the platform's REST interface (declared in dorrin.pyi).
#include "dorrin/dorrin.hpp"

namespace lumora::dorrin {
namespace {

void load(rt::Module& m) {
  // Text arguments accept exact str or None; nothing else is checked on entry.
  m.set_policy(rt::Policy{.str_args = true});
  memoize_bodies(m);
  file_resource_bodies(m);
  user_bodies(m);
  entity_bodies(m);
  revision_bodies(m);
  entity_list_bodies(m);
  api_bodies(m);
  api_change_bodies(m);
  api_storage_bodies(m);
}

}  // namespace
}  // namespace lumora::dorrin

LUMORA_MODULE(dorrin, "lumora.dorrin", lumora::dorrin::load)
