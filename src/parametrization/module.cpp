// lumora.parametrization: the load sequence. The namespace (imports, constants, the classes in
// source order, aliases, the field-type mapping and the module functions) is the declarations file
// parametrization.pyi; this file registers the behaviour of its declarations by class group.
#include "parametrization/parametrization.hpp"

namespace lumora::parametrization {
namespace {

void load(rt::Module& m) {
  // Parameters declared as plain str, dict or list accept exactly that type or None; nothing is
  // converted to float.
  m.set_policy(
      rt::Policy{.float_args = false, .str_args = true, .dict_args = true, .list_args = true});
  cache_classes(m);
  attr_group_bodies(m);
  interactions_bodies(m);
  buttons_bodies(m);
  constraints_bodies(m);
  field_bodies(m);
  number_fields_bodies(m);
  value_fields_bodies(m);
  choice_fields_bodies(m);
  entity_fields_bodies(m);
  file_fields_bodies(m);
  table_bodies(m);
  geo_fields_bodies(m);
  dynamic_array_bodies(m);
  groups_bodies(m);
  keys_bodies(m);
  params_bodies(m);
}

}  // namespace
}  // namespace lumora::parametrization

LUMORA_MODULE(parametrization, "lumora.parametrization", lumora::parametrization::load)
