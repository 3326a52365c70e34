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
  declare_attr_group(m);
  declare_interactions(m);
  declare_buttons(m);
  declare_constraints(m);
  declare_field(m);
  declare_number_fields(m);
  declare_value_fields(m);
  declare_choice_fields(m);
  declare_entity_fields(m);
  declare_file_fields(m);
  declare_table(m);
  declare_geo_fields(m);
  declare_dynamic_array(m);
  declare_parametrization(m);
  declare_keys(m);
  declare_params(m);
}

}  // namespace
}  // namespace lumora::parametrization

LUMORA_MODULE(parametrization, "lumora.parametrization", lumora::parametrization::load)
