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
  declare_entity_fields(m);
  declare_file_fields(m);
  declare_geo_fields(m);
  declare_keys(m);
  declare_params(m);
  m.not_implemented({
      // value fields
      "TextField.__init__",
      "TextField._specific_validation",
      "TextField._generate_entity_type",
      "TextField._generate",
      "OutputField.__init__",
      "OutputField._validate",
      "OutputField._generate_entity_type",
      "OutputField._generate",
      "LineBreak.__init__",
      "LineBreak._validate",
      "LineBreak._generate_entity_type",
      "LineBreak._generate",
      "BooleanField.__init__",
      "BooleanField._specific_validation",
      "BooleanField._generate_entity_type",
      "BooleanField._generate",
      "_SelectField.__init__",
      "_SelectField._type",
      "_SelectField._generate_entity_type",
      "_SelectField._generate",
      "_SelectField._specific_validation",
      "_SelectField._sanitize_and_check_options",
      "_SelectField._handle_options_constraint",
      "OptionField.__init__",
      "OptionField._generate_entity_type",
      "MultiSelectField.__init__",
      "MultiSelectField._specific_validation",
      "AutocompleteField.__init__",
      "_EntityField.__init__",
      "_EntityField._type",
      "_EntityField._specific_validation",
      "_EntityField._generate_entity_type",
      "_EntityField._generate",
      "_EntitySelectField._type",
      "_EntitySelectField._specific_validation",
      "EntityOptionField.__init__",
      "EntityOptionField._generate_entity_type",
      "_EntityOptionField.__init__",
      "_EntityOptionField._type",
      "_EntityOptionField._generate_entity_type",
      "_EntityMultiField._type",
      "_EntityMultiField._specific_validation",
      "_EntityMultiSelectField.__init__",
      "_EntityMultiSelectField._type",
      "_EntityMultiSelectField._generate_entity_type",
      "EntityMultiSelectField.__init__",
      "EntityMultiSelectField._generate_entity_type",
      "_FileField.__init__",
      "_FileField._type",
      "_FileField._specific_validation",
      "_FileField._generate_entity_type",
      "_FileField._generate",
      "FileField._specific_validation",
      "MultiFileField._specific_validation",
      "_GeoField.__init__",
      "_GeoField._type",
      "_GeoField._specific_validation",
      "_GeoField._generate_entity_type",
      "_GeoField._generate",
      "GeoPointField.__init__",
      "GeoPolylineField.__init__",
      "GeoPolygonField.__init__",
      "_GeoMultiField.__init__",
      "_GeoMultiField._type",
      "_GeoMultiField._specific_validation",
      "_GeoMultiPointField.__init__",
      "_GeoMultiPolylineField.__init__",
      "_GeoMultiPolygonField.__init__",
      "TextAreaField.__init__",
      "TextAreaField._generate_entity_type",
      "TextAreaField._generate",
      "TextAreaField._specific_validation",
      "Text.__init__",
      "Text._specific_validation",
      "Text._generate_entity_type",
      "Text._generate",
      "HiddenField.__init__",
      "HiddenField._validate",
      "HiddenField._generate_entity_type",
      "HiddenField._generate",
      "OptionListElement.__init__",
      "OptionListElement.label",
      "OptionListElement.value",
      "OptionListElement._is_visible",
      "OptionListElement._serialize",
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
