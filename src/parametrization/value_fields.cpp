// Text, text-area and boolean fields, static texts, line breaks, hidden fields and output fields.
#include "parametrization/parametrization.hpp"

namespace lumora::parametrization {

namespace {

py::object or_default(Handle value, PyObject* replacement) {
  return rt::borrow(value.is_none() ? replacement : value.ptr());
}

py::object empty_text() {
  static PyObject* empty = PyUnicode_InternFromString("");
  return rt::borrow(empty);
}

// name, description, parametrization_path, type, ui_name: the keys every field element starts with.
py::dict field_head(Handle self, Handle name) {
  py::dict e;
  put(e, "name"_n, element_name(self, name));
  put(e, "description"_n, self_attr(self, "_description"_n));
  put(e, "parametrization_path"_n, name);
  put(e, "type"_n, self_attr(self, "_type"_n));
  put(e, "ui_name"_n, self_attr(self, "_ui_name"_n));
  return e;
}

void placeholders(py::dict& e) {
  put(e, "visible"_n, Py_None);
  put(e, "callback_exceptions"_n, py::list());
}

py::dict fixed_element(Handle self, Handle name) {
  return evaluated(call_generate_entity_type(self, name), py::list(), py::list());
}

void text_fields_bodies(rt::Module& m) {
  m.body("TextField.__init__",
         [](Handle self, Handle ui_name, Handle name, Handle prefix, Handle suffix, Handle defaults,
            Handle visible, Handle flex, Handle description) {
           field_init(self, FieldSettings{ui_name, name, prefix, suffix,
                                          or_default(defaults, empty_text().ptr()), flex, visible,
                                          description});
         });
  m.body("TextField._specific_validation", [](Handle, Handle value, Handle) {
    if (!PyUnicode_Check(value.ptr()))
      rt::raise(PyExc_ValueError,
                "TextField value " + text(value) + " is not a string but " + type_text(value));
  });
  entity_type_body(
      m, "TextField._generate_entity_type",
      [](Handle self, Handle name) {
        py::dict e = field_head(self, name);
        put(e, "prefix"_n, self_attr(self, "_prefix"_n));
        put(e, "suffix"_n, self_attr(self, "_suffix"_n));
        put(e, "options"_n, py::list());
        put(e, "default"_n, self_attr(self, "_default"_n));
        put(e, "flex"_n, self_attr(self, "_flex"_n));
        placeholders(e);
        return e;
      },
      true);
  generate_body(m, "TextField._generate",
                [](Evaluation& out, Handle self, Handle name, Handle params, Handle entity_id,
                   Handle entity_name, Handle dynamic_array_name) {
                  standard_generate(out, self, name, params, entity_id, entity_name,
                                    dynamic_array_name);
                });

  m.body("TextAreaField.__init__", [](Handle self, Handle ui_name, Handle name, Handle defaults,
                                      Handle visible, Handle flex, Handle description) {
    field_init(self, FieldSettings{.ui_name = ui_name,
                                   .name = name,
                                   .defaults = or_default(defaults, empty_text().ptr()),
                                   .flex = flex,
                                   .visible = or_default(visible, Py_True),
                                   .description = description});
  });
  entity_type_body(
      m, "TextAreaField._generate_entity_type",
      [](Handle self, Handle name) {
        py::dict e = field_head(self, name);
        put(e, "default"_n, self_attr(self, "_default"_n));
        put(e, "flex"_n, self_attr(self, "_flex"_n));
        placeholders(e);
        return e;
      },
      true);
  generate_body(m, "TextAreaField._generate",
                [](Evaluation& out, Handle self, Handle name, Handle params, Handle entity_id,
                   Handle entity_name, Handle dynamic_array_name) {
                  standard_generate(out, self, name, params, entity_id, entity_name,
                                    dynamic_array_name);
                });
  m.body("TextAreaField._specific_validation", [](Handle, Handle value, Handle) {
    if (!PyUnicode_Check(value.ptr()))
      rt::raise(PyExc_ValueError,
                "TextAreaField value " + text(value) + " is not a string but " + type_text(value));
  });

  m.body("BooleanField.__init__",
         [](Handle self, Handle ui_name, Handle name, Handle defaults, Handle visible, Handle flex,
            Handle always_available, Handle description) {
           field_init(self, FieldSettings{.ui_name = ui_name,
                                          .name = name,
                                          .defaults = or_default(defaults, Py_False),
                                          .flex = flex,
                                          .visible = visible,
                                          .description = description});
           rt::setattr(self, "_always_available"_n, always_available);
         });
  m.body("BooleanField._specific_validation", [](Handle, Handle value, Handle) {
    if (!PyBool_Check(value.ptr()))
      rt::raise(PyExc_ValueError,
                "Value " + text(value) + " is not a boolean but " + type_text(value));
  });
  entity_type_body(
      m, "BooleanField._generate_entity_type",
      [](Handle self, Handle name) {
        py::dict e = field_head(self, name);
        put(e, "options"_n, py::list());
        put(e, "default"_n, self_attr(self, "_default"_n));
        put(e, "flex"_n, self_attr(self, "_flex"_n));
        put(e, "alwaysAvailable"_n, self_attr(self, "_always_available"_n));
        placeholders(e);
        return e;
      },
      true);
  generate_body(m, "BooleanField._generate",
                [](Evaluation& out, Handle self, Handle name, Handle params, Handle entity_id,
                   Handle entity_name, Handle dynamic_array_name) {
                  standard_generate(out, self, name, params, entity_id, entity_name,
                                    dynamic_array_name);
                });
}

void static_elements_bodies(rt::Module& m) {
  m.body("Text.__init__", [](Handle self, Handle value, Handle visible, Handle flex) {
    const Py_ssize_t n = length(value);  // None has no length: TypeError
    const std::string summary =
        n > 20 ? text(rt::steal(PyUnicode_Substring(value.ptr(), 0, 20))) + "..." : text(value);
    py::str ui_name("Text ('" + summary + "')");
    field_init(self, FieldSettings{.ui_name = ui_name, .flex = flex, .visible = visible});
    if (n > 1800)
      rt::raise(PyExc_ValueError, "The 'value' in field '" + text(self_attr(self, "_ui_name"_n)) +
                                      "' exceeds the maximum number of characters (" +
                                      std::to_string(n) + " / 1800)");
    rt::setattr(self, "_value"_n, value);
  });
  m.body("Text._specific_validation", [](Handle, Handle, Handle) {});
  entity_type_body(
      m, "Text._generate_entity_type",
      [](Handle self, Handle name) {
        py::dict e;
        put(e, "type"_n, self_attr(self, "_type"_n));
        put(e, "flex"_n, self_attr(self, "_flex"_n));
        put(e, "visible"_n, Py_None);
        put(e, "parametrization_path"_n, name);
        put(e, "value"_n, self_attr(self, "_value"_n));
        put(e, "callback_exceptions"_n, py::list());
        return e;
      },
      true);
  generate_body(
      m, "Text._generate",
      [](Handle self, Handle name, Handle params, Handle entity_id, Handle entity_name, Handle) {
        py::object element = call_generate_entity_type(self, name);
        py::list failures;
        py::tuple visibility = call_handle_visible_constraint(
            self, self_attr(self, "_visible"_n), params, Py_None, entity_id, entity_name);
        if (rt::truth(visibility[1])) failures.append(visibility[1]);
        set_item(element, "visible"_n, visibility[0]);
        set_item(element, "callback_exceptions"_n, failures);
        py::list reports;
        add_reports(reports, self_attr(self, "_ui_name"_n), name, failures);
        return evaluated(element, reports, py::list());
      });

  m.body("LineBreak.__init__", [](Handle) {});
  m.body("LineBreak._validate", [](Handle, Handle) {});
  entity_type_body(
      m, "LineBreak._generate_entity_type",
      [](Handle self, Handle) {
        py::dict e;
        put(e, "type"_n, self_attr(self, "_type"_n));
        return e;
      },
      true);
  generate_body(m, "LineBreak._generate",
                [](Handle self, Handle name, Handle, Handle, Handle, Handle) {
                  return fixed_element(self, name);
                });

  m.body("HiddenField.__init__", [](Handle self, Handle ui_name, Handle name) {
    rt::setattr(self, "_ui_name"_n, ui_name);
    rt::setattr(self, "_name"_n, name);
  });
  m.body("HiddenField._validate", [](Handle self, Handle name, Handle params, Handle valid_params) {
    py::object key = element_name(self, name);
    py::object value = get_key(params, key);
    add_key(valid_params, key, value);
    return rt::borrow(valid_params);
  });
  entity_type_body(
      m, "HiddenField._generate_entity_type",
      [](Handle self, Handle name) {
        py::dict e;
        put(e, "name"_n, element_name(self, name));
        put(e, "parametrization_path"_n, name);
        put(e, "type"_n, self_attr(self, "_type"_n));
        put(e, "ui_name"_n, self_attr(self, "_ui_name"_n));
        return e;
      },
      true);
  generate_body(m, "HiddenField._generate",
                [](Handle self, Handle name, Handle, Handle, Handle, Handle) {
                  return fixed_element(self, name);
                });
}

void output_field_bodies(rt::Module& m) {
  m.body("OutputField.__init__",
         [](Handle self, Handle ui_name, Handle value, Handle prefix, Handle suffix, Handle visible,
            Handle flex, Handle description) {
           if (!description.is_none()) {
             const Py_ssize_t n = length(description);
             if (n > 200)
               rt::raise(PyExc_ValueError, "The 'description' in field '" + text(ui_name) +
                                               "' exceeds the maximum number of characters (" +
                                               std::to_string(n) + " / 200)");
           }
           check_callback_signature(visible, ui_name);
           check_callback_signature(value, ui_name);
           rt::setattr(self, "_ui_name"_n, ui_name);
           rt::setattr(self, "_description"_n, description);
           rt::setattr(self, "_prefix"_n, prefix);
           rt::setattr(self, "_suffix"_n, suffix);
           rt::setattr(self, "_flex"_n, flex);
           rt::setattr(self, "_value"_n, value);
           rt::setattr(self, "_visible"_n, visible);
         });
  m.body("OutputField._validate",
         [](Handle self, Handle name, Handle params, Handle valid_params) -> py::object {
           py::object visibility = get_valid_visible_evaluation(
               self_attr(self, "_visible"_n), params, check_entity_id(), check_entity_name());
           if (!rt::truth(visibility)) return rt::borrow(valid_params);
           py::object value = get_key(params, name);
           if (value.is_none()) raise_param_not_found(name);
           add_key(valid_params, name, value);
           return rt::borrow(valid_params);
         });
  entity_type_body(
      m, "OutputField._generate_entity_type",
      [](Handle self, Handle name) {
        py::dict e;
        put(e, "name"_n, name);
        put(e, "description"_n, self_attr(self, "_description"_n));
        put(e, "parametrization_path"_n, name);
        put(e, "view"_n, name);
        put(e, "type"_n, self_attr(self, "_type"_n));
        put(e, "disabled"_n, Py_None);
        put(e, "ui_name"_n, self_attr(self, "_ui_name"_n));
        put(e, "prefix"_n, self_attr(self, "_prefix"_n));
        put(e, "suffix"_n, self_attr(self, "_suffix"_n));
        put(e, "options"_n, py::dict());
        put(e, "flex"_n, self_attr(self, "_flex"_n));
        placeholders(e);
        return e;
      },
      true);
  generate_body(m, "OutputField._generate",
                [](Handle self, Handle name, Handle params, Handle entity_id, Handle entity_name,
                   Handle dynamic_array_name) {
                  const Classes& c = classes();
                  py::object element = call_generate_entity_type(self, name);
                  py::list failures;
                  py::tuple visibility =
                      handle_visible_constraint(rt::borrow(c.Field), self_attr(self, "_visible"_n),
                                                params, dynamic_array_name, entity_id, entity_name);
                  if (rt::truth(visibility[1])) failures.append(visibility[1]);
                  py::object value = self_attr(self, "_value"_n);
                  py::object options = item_of(element, "options"_n);
                  if (value.is_none()) {
                    set_item(options, "value"_n, py::none());
                  } else if (is_instance(value, c.BoolOperator) || is_instance(value, c.Lookup) ||
                             is_instance(value, c.FunctionLookup)) {
                    const py::object shown = rt::catching(
                        param_not_found, [&] { return evaluate(value, params); },
                        [] { return py::object(py::none()); });
                    set_item(options, "value"_n, shown);
                  } else if (callable(value)) {
                    py::object shown = py::none();
                    auto error = exception_of(
                        [&] { shown = call_callback(value, params, entity_id, entity_name); });
                    if (error) {
                      shown = py::none();
                      failures.append(callback_exception("value", *error));
                    }
                    set_item(options, "value"_n, shown);
                  } else if (PyLong_CheckExact(value.ptr()) || PyFloat_CheckExact(value.ptr()) ||
                             PyUnicode_CheckExact(value.ptr())) {
                    set_item(options, "value"_n, value);
                  } else if (!PyBool_Check(value.ptr())) {
                    // A boolean writes no value; any other kind cannot be shown.
                    not_implemented();
                  }
                  set_item(element, "visible"_n, visibility[0]);
                  set_item(element, "callback_exceptions"_n, failures);
                  py::list reports;
                  add_reports(reports, self_attr(self, "_ui_name"_n), name, failures);
                  return evaluated(element, reports, py::list());
                });
}

}  // namespace

void value_fields_bodies(rt::Module& m) {
  text_fields_bodies(m);
  static_elements_bodies(m);
  output_field_bodies(m);
}

}  // namespace lumora::parametrization
