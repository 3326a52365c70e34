// Entity selection fields: one or several entities, generic, child or sibling, and the
// conversion between entity ids and the API client's lazy entities.
#include "parametrization/parametrization.hpp"

namespace lumora::parametrization {

// Turns a stored entity id back into an entity of the API client. None passes straight through, so
// an empty selection never needs a client. The function is both the _deserialize_param body of the
// single selection and the converter that entities_read hands on.
py::object entity_read(Handle value, Handle api) {
  if (value.is_none()) return py::none();
  // The exact check also refuses subclasses of int. True is such a subclass, so it raises the
  // TypeError here instead of being read as id 1.
  if (!PyLong_CheckExact(value.ptr()))
    rt::raise(PyExc_TypeError, "Entity cannot be instantiated from a non-integer entity_id.");
  // The test is on truth, not on None: a falsy api is replaced by a new client, made by calling
  // the global API without arguments.
  py::object client = rt::truth(api) ? rt::borrow(api) : rt::call(rt::global("API"_n));
  return rt::call(client, "get_entity"_n, value);
}

py::object entities_read(Handle value, Handle api) {
  return many_read(value, api, entity_read, "Entity");
}

namespace {

void entity_init(Handle self, Handle ui_name, Handle name, Handle visible, Handle flex,
                 Handle entity_type_names, Handle description) {
  // Designated initializers have to follow the declaration order of FieldSettings, where flex
  // comes before visible, the reverse of the parameter order here. The settings left out keep
  // their member defaults.
  field_init(self, FieldSettings{.ui_name = ui_name,
                                 .name = name,
                                 .flex = flex,
                                 .visible = visible,
                                 .description = description});
  // Stored as given, None included: related_element later reads None as permission for all types.
  rt::setattr(self, "_entity_type_names"_n, entity_type_names);
}

void generic_entity_init(Handle self, const char* kind, Handle ui_name, Handle entity_type_names,
                         Handle name, Handle visible, Handle flex, Handle description) {
  entity_init(self, ui_name, name, visible, flex, entity_type_names, description);
  // Runs after entity_init, but the raise still makes the constructor fail. With kind
  // "EntityOptionField", ui_name "Beam" and an empty list the message reads: EntityOptionField
  // 'Beam' should specify at least 1 'entity_type_names'.
  if (length(entity_type_names) < 1)
    rt::raise(PyExc_ValueError, std::string(kind) + " '" + text(ui_name) +
                                    "' should specify at least 1 'entity_type_names'.");
  // generic_element reads this attribute without a check, so it has to be set even though it holds
  // no type yet.
  rt::setattr(self, "_common_ancestor_type"_n, Py_None);
}

// Builds the keys shared by all entity elements; generic_element and related_element each add one
// more. The path is the name exactly as passed in, while "name" goes through element_name and may
// differ from it.
py::dict entity_element(Handle self, Handle name) {
  py::dict e;
  put(e, "name"_n, element_name(self, name));
  put(e, "description"_n, self_attr(self, "_description"_n));
  put(e, "parametrization_path"_n, name);
  put(e, "ui_name"_n, self_attr(self, "_ui_name"_n));
  put(e, "flex"_n, self_attr(self, "_flex"_n));
  put(e, "type"_n, self_attr(self, "_type"_n));
  put(e, "allowed_types"_n, self_attr(self, "_entity_type_names"_n));
  // The parameters are not passed in here, so visibility cannot be evaluated yet and starts as
  // None. The exception list is created anew per call, so no two elements share one mutable list.
  put(e, "visible"_n, Py_None);
  put(e, "callback_exceptions"_n, py::list());
  return e;
}

py::dict generic_element(Handle self, Handle name) {
  py::dict e = entity_element(self, name);
  put(e, "common_ancestor_type"_n, self_attr(self, "_common_ancestor_type"_n));
  return e;
}

py::dict related_element(Handle self, Handle name) {
  py::dict e = entity_element(self, name);
  // Only None allows all types. An empty list gives false here and an empty allowed_types.
  put(e, "allow_all_types"_n, py::bool_(self_attr(self, "_entity_type_names"_n).is_none()));
  return e;
}

}  // namespace

void entity_fields_bodies(rt::Module& m) {
  m.body("_EntityField.__init__", entity_init);
  m.body("_EntityField._type", [](Handle) {});
  // The base has no check of its own; _EntitySelectField and _EntityMultiField below supply one
  // for a single id and for several.
  m.body("_EntityField._specific_validation", [](Handle, Handle, Handle) { not_implemented(); });
  entity_type_body(
      m, "_EntityField._generate_entity_type",
      [](Handle self, Handle name) { return entity_element(self, name); }, true);
  generate_body(m, "_EntityField._generate",
                [](Evaluation& out, Handle self, Handle name, Handle params, Handle entity_id,
                   Handle entity_name, Handle dynamic_array_name) {
                  standard_generate(out, self, name, params, entity_id, entity_name,
                                    dynamic_array_name);
                });
  m.body("_EntitySelectField._type", [](Handle) {});
  // A submitted entity is its id.
  m.body("_EntitySelectField._specific_validation",
         [](Handle, Handle value, Handle) { check_id("EntityOptionField", value); });
  // The public fields take entity_type_names second, while the underscored ones take it after
  // flex. All parameters are Handles, so a swapped pair would still compile and only show up as
  // wrong attributes.
  m.body("EntityOptionField.__init__",
         [](Handle self, Handle ui_name, Handle entity_type_names, Handle name, Handle visible,
            Handle flex, Handle description) {
           generic_entity_init(self, "EntityOptionField", ui_name, entity_type_names, name, visible,
                               flex, description);
         });
  entity_type_body(
      m, "EntityOptionField._generate_entity_type",
      [](Handle self, Handle name) { return generic_element(self, name); }, true);
  m.body("_EntityOptionField.__init__",
         [](Handle self, Handle ui_name, Handle name, Handle visible, Handle flex,
            Handle entity_type_names, Handle description) {
           entity_init(self, ui_name, name, visible, flex, entity_type_names, description);
         });
  m.body("_EntityOptionField._type", [](Handle) {});
  entity_type_body(
      m, "_EntityOptionField._generate_entity_type",
      [](Handle self, Handle name) { return related_element(self, name); }, true);
  m.body("_EntityMultiField._type", [](Handle) {});
  m.body("_EntityMultiField._specific_validation",
         [](Handle, Handle value, Handle) { check_ids("EntityMultiSelectField", value); });
  m.body("_EntityMultiSelectField.__init__",
         [](Handle self, Handle ui_name, Handle name, Handle visible, Handle flex,
            Handle entity_type_names, Handle description) {
           entity_init(self, ui_name, name, visible, flex, entity_type_names, description);
         });
  m.body("_EntityMultiSelectField._type", [](Handle) {});
  entity_type_body(
      m, "_EntityMultiSelectField._generate_entity_type",
      [](Handle self, Handle name) { return related_element(self, name); }, true);
  m.body("EntityMultiSelectField.__init__",
         [](Handle self, Handle ui_name, Handle entity_type_names, Handle name, Handle visible,
            Handle flex, Handle description) {
           generic_entity_init(self, "EntityMultiSelectField", ui_name, entity_type_names, name,
                               visible, flex, description);
         });
  entity_type_body(
      m, "EntityMultiSelectField._generate_entity_type",
      [](Handle self, Handle name) { return generic_element(self, name); }, true);
  m.body("_EntitySelectField._serialize_param",
         [](Handle value) { return rt::getattr(value, "id"_n); });
  m.body("_EntitySelectField._deserialize_param", entity_read);
  // Keeps the order of the selection; an empty selection gives an empty list.
  m.body("_EntityMultiField._serialize_param", [](Handle value) {
    py::list out;
    for (py::handle entity : value) out.append(rt::getattr(entity, "id"_n));
    return out;
  });
  m.body("_EntityMultiField._deserialize_param", entities_read);
}

}  // namespace lumora::parametrization
