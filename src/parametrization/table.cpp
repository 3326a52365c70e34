// Tables: a field whose value is a list of rows, with simple value fields as its columns.
#include "parametrization/parametrization.hpp"

namespace lumora::parametrization {

namespace {

py::object attribute(Handle obj, rt::Name name, PyObject* fallback) {
  py::object v = rt::getattr_or_null(obj, name);
  return v ? v : rt::borrow(fallback);
}

bool unequal(Handle a, Handle b) {
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_NE);
  if (r < 0) rt::throw_current();
  return r != 0;
}

bool supported(Handle table, Handle column) {
  py::object kinds = rt::getattr(table, "_SUPPORTED_FIELDS"_n);
  const int r =
      PySequence_Contains(kinds.ptr(), reinterpret_cast<PyObject*>(Py_TYPE(column.ptr())));
  if (r < 0) rt::throw_current();
  return r != 0;
}

void warn_unsupported(Handle member, Handle column) {
  user_warning("Field of type '" + type_text(column) + "' not allowed in a table, '" +
               text(member) + "' will be ignored.");
}

void validate_column(Handle self, Handle field_name) {
  py::object column = rt::steal(PyObject_GetItem(group_members(self).ptr(), field_name.ptr()));
  const std::string field = text(field_name);
  py::object defaults = attribute(column, "_default"_n, Py_None);
  if (unequal(defaults, Py_None) && unequal(defaults, Py_False) && unequal(defaults, py::str("")))
    user_warning(
        "Setting default values of a field within a table is not supported. Default of table field "
        "'" +
        field + "' will be ignored.");
  if (!attribute(column, "_flex"_n, Py_None).is_none())
    user_warning(
        "Setting a flex value of a field within a table is not supported. Flex of table field '" +
        field + "' will be ignored.");
  if (!attribute(column, "_min"_n, Py_None).is_none())
    user_warning(
        "Setting a minimum value of a field within a table is not supported. Min. boundary of "
        "table "
        "field '" +
        field + "' will be ignored.");
  if (!attribute(column, "_max"_n, Py_None).is_none())
    user_warning(
        "Setting a maximum value of a field within a table is not supported. Max. boundary of "
        "table "
        "field '" +
        field + "' will be ignored.");
  if (attribute(column, "_visible"_n, Py_True).ptr() != Py_True)
    user_warning(
        "Setting visibility of a field within a table is not supported. Visibility of table field "
        "'" +
        field + "' will be ignored.");
  if (is_instance(column, classes().SelectField))
    for (py::handle option : attribute(column, "_options"_n, Py_None))
      if (attribute(option, "_visible"_n, Py_True).ptr() != Py_True)
        user_warning(
            "Setting visibility of an OptionListElement within a table is not supported. "
            "Visibility of "
            "table field '" +
            field + "' options will be ignored.");
}

std::string field_path(Handle name, Handle member) {
  return text(name) + "." + text(member);
}

void warn_number_options(Handle name, Handle member) {
  user_warning(
      "Using a number as an option value within a table is not supported. Please fix field '" +
      field_path(name, member) + "'.");
}

py::dict table_element(Handle self, Handle name) {
  const Classes& c = classes();
  py::list columns;
  for_members(self, [&](Handle member, Handle column) {
    if (!supported(self, column)) {
      warn_unsupported(member, column);
      return;
    }
    py::object own_name = attribute(column, "_name"_n, Py_None);
    if (PyUnicode_Check(own_name.ptr()) &&
        PyUnicode_FindChar(own_name.ptr(), '.', 0, PyUnicode_GET_LENGTH(own_name.ptr()), 1) >= 0)
      rt::raise(PyExc_ValueError,
                "Setting 'name' using dot-notation of a field within a table is not supported. "
                "Please fix field '" +
                    field_path(name, member) + "'.");
    if (is_instance(column, c.OptionField)) {
      if (rt::truth(rt::getattr(column, "_autoselect_single_option"_n)))
        rt::raise(PyExc_ValueError,
                  "Setting 'autoselect_single_option=True' for an OptionField within a table is "
                  "not supported. "
                  "Please fix field '" +
                      field_path(name, member) + "'.");
      for (py::handle option : rt::getattr(column, "_options"_n))
        if (is_number(rt::getattr(option, "value"_n))) {
          warn_number_options(name, member);
          break;
        }
    }
    columns.append(call_generate_entity_type(column, member));
    rt::call(self, "_validate_column"_n, member);
  });
  if (columns.empty()) user_warning("No columns defined on table '" + text(name) + "'!");
  py::dict e;
  put(e, "name"_n, element_name(self, name));
  put(e, "description"_n, self_attr(self, "_description"_n));
  put(e, "parametrization_path"_n, name);
  put(e, "type"_n, self_attr(self, "_type"_n));
  put(e, "ui_name"_n, self_attr(self, "_ui_name"_n));
  put(e, "options"_n, py::list());
  put(e, "default"_n, self_attr(self, "_default"_n));
  put(e, "column_fields"_n, columns);
  put(e, "visible"_n, Py_None);
  put(e, "callback_exceptions"_n, py::list());
  return e;
}

py::dict table_generate(Handle self, Handle name, Handle params, Handle entity_id,
                        Handle entity_name, Handle dynamic_array_name) {
  const Classes& c = classes();
  py::object element = call_generate_entity_type(self, name);
  py::object label = item_of(element, "ui_name"_n);
  py::list collected, columns;
  for_members(self, [&](Handle member, Handle column) {
    if (!supported(self, column)) {
      warn_unsupported(member, column);
      return;
    }
    py::object result =
        call_generate(column, member, params, entity_id, entity_name, dynamic_array_name);
    py::object evaluated_column = item_of(result, "parametrization"_n);
    columns.append(evaluated_column);
    if (is_instance(column, c.OptionField)) {
      py::object options = rt::call(evaluated_column, "get"_n, py::str("options"));
      if (!options.is_none())
        for (py::handle option : options)
          if (is_number(item_of(option, "value"_n))) {
            warn_number_options(name, member);
            break;
          }
    }
    py::object failures = rt::call(evaluated_column, "get"_n, py::str("callback_exceptions"));
    if (!failures.is_none())
      for (py::handle failure : failures) {
        py::dict entry;
        put(entry, "label"_n, label);
        put(entry, "parametrization_path"_n, name);
        put(entry, "message"_n, item_of(failure, "message"_n));
        collected.append(entry);
      }
  });
  py::tuple visibility =
      handle_visible_constraint(rt::borrow(c.Field), self_attr(self, "_visible"_n), params,
                                dynamic_array_name, entity_id, entity_name);
  if (!py::object(visibility[1]).is_none()) collected.append(visibility[1]);
  set_item(element, "column_fields"_n, columns);
  set_item(element, "visible"_n, visibility[0]);
  set_item(element, "callback_exceptions"_n, collected);
  py::list reports;
  if (dynamic_array_name.is_none())
    add_reports(reports, self_attr(self, "_ui_name"_n), name, collected);
  return evaluated(element, reports, py::list());
}

}  // namespace

void table_bodies(rt::Module& m) {
  m.body("Table.__init__", [](Handle self, Handle ui_name, Handle name, Handle defaults,
                              Handle visible, Handle description) {
    py::object rows = rt::truth(defaults) ? rt::borrow(defaults.ptr()) : py::object(py::list());
    attr_group_init(self);
    field_init(self, FieldSettings{.ui_name = ui_name,
                                   .name = name,
                                   .defaults = rows,
                                   .visible = visible,
                                   .description = description});
  });
  // The table leaves its cells to its columns' editors: every submitted value is kept as it is.
  m.body("Table._specific_validation", [](Handle, Handle, Handle) {});
  m.body("Table._validate_column", validate_column);
  entity_type_body(m, "Table._generate_entity_type", [](Handle self, Handle name) -> py::object {
    return table_element(self, name);
  });
  generate_body(m, "Table._generate",
                [](Handle self, Handle name, Handle params, Handle entity_id, Handle entity_name,
                   Handle dynamic_array_name) -> py::object {
                  return table_generate(self, name, params, entity_id, entity_name,
                                        dynamic_array_name);
                });
}

}  // namespace lumora::parametrization
