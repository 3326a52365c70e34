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
  declare_constraints(m);
  declare_field(m);
  declare_number_fields(m);
  declare_value_fields(m);
  declare_choice_fields(m);
  declare_entity_fields(m);
  declare_file_fields(m);
  declare_geo_fields(m);
  declare_keys(m);
  declare_params(m);
  m.not_implemented({
      // containers, layout and actions
      "Interaction.__init__",
      "Interaction._type",
      "Interaction._serialize",
      "MapSelectInteraction.__init__",
      "MapSelectInteraction._serialize",
      "_ActionButton.__init__",
      "_ActionButton._button_type",
      "_ActionButton._generate_entity_type",
      "_ActionButton._generate",
      "DownloadButton.__init__",
      "ActionButton.__init__",
      "OptimizationButton.__init__",
      "SetParamsButton.__init__",
      "DynamicArray.__init__",
      "DynamicArray._validate",
      "DynamicArray._generate_entity_type",
      "DynamicArray._generate",
      "DynamicArray._handle_min_max_constraint",
      "DynamicArray._handle_min_constraint",
      "DynamicArray._handle_max_constraint",
      "Table.__init__",
      "Table._specific_validation",
      "Table._validate_column",
      "Table._generate_entity_type",
      "Table._generate",
      "Parametrization.__init__",
      "Parametrization._create_valid_params",
      "Parametrization._validate_field_name",
      "Parametrization._generate_entity_type",
      "Parametrization._generate",
      "_Group.__init__",
      "_Group._type",
      "_Group._specific_validation",
      "_Group._validate",
      "_Group._generate_entity_type",
      "_Group._generate",
      "Page.__init__",
      "Page._specific_validation",
      "Page._generate_entity_type",
      "Page._generate",
      "Step.__init__",
      "Step._generate_entity_type",
      "Tab.__init__",
      "Tab._specific_validation",
      "Section.__init__",
      "Section._specific_validation",
  });
}

}  // namespace
}  // namespace lumora::parametrization

LUMORA_MODULE(parametrization, "lumora.parametrization", lumora::parametrization::load)
