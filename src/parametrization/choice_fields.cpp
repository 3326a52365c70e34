// Choice fields (option, multi-select and autocomplete fields) and their option list elements.
#include "parametrization/parametrization.hpp"

namespace lumora::parametrization {

namespace {

std::string type_text(Handle value) {
  return text(reinterpret_cast<PyObject*>(Py_TYPE(value.ptr())));
}

py::object borrow(PyObject* v) {
  return py::reinterpret_borrow<py::object>(v);
}

// ---------------------------------------------------------------------------------
// Option list elements

py::object option_is_visible(Handle option, Handle params) {
  static const rt::Own own("_is_visible"_n, "OptionListElement._is_visible");
  if (own.used_by(option))
    return get_valid_visible_evaluation(rt::getattr(option, "_visible"_n), params,
                                        check_entity_id(), check_entity_name());
  return rt::call(option, "_is_visible"_n, params);
}

py::object option_map(Handle option, Handle params) {
  static const rt::Own own("_serialize"_n, "OptionListElement._serialize");
  if (!own.used_by(option)) return rt::call(option, "_serialize"_n, params);
  py::dict out;
  put(out, "label"_n, rt::getattr(option, "_label"_n));
  put(out, "value"_n, rt::getattr(option, "_value"_n));
  put(out, "visible"_n, option_is_visible(option, params));
  return out;
}

void declare_option_list_element(rt::Module& m) {
  m.body("OptionListElement.__init__", [](Handle self, Handle value, Handle label, Handle visible) {
    const int empty = PyObject_RichCompareBool(value.ptr(), py::str("").ptr(), Py_EQ);
    if (empty < 0) rt::throw_current();
    if (empty) rt::raise(PyExc_ValueError, "Empty string is not allowed as value.");
    if (!exact_number(value.ptr()) && !PyUnicode_CheckExact(value.ptr()))
      rt::raise(PyExc_TypeError,
                "You are using an OptionListElement value which is not one of types 'int' | "
                "'float' | 'str'.");
    rt::setattr(self, "_value"_n, value);
    rt::setattr(self, "_label"_n,
                label.is_none() ? py::object(py::str(value)) : borrow(label.ptr()));
    rt::setattr(self, "_visible"_n, visible);
  });
  m.body("OptionListElement.label", [](Handle self) { return rt::getattr(self, "_label"_n); });
  m.body("OptionListElement.value", [](Handle self) { return rt::getattr(self, "_value"_n); });
  m.body("OptionListElement._is_visible", [](Handle self, Handle params) {
    return get_valid_visible_evaluation(rt::getattr(self, "_visible"_n), params, check_entity_id(),
                                        check_entity_name());
  });
  m.body("OptionListElement._serialize", [](Handle self, Handle params) {
    py::dict out;
    put(out, "label"_n, rt::getattr(self, "_label"_n));
    put(out, "value"_n, rt::getattr(self, "_value"_n));
    put(out, "visible"_n, option_is_visible(self, params));
    return out;
  });
}

// ---------------------------------------------------------------------------------
// Options

py::list sanitize(Handle options, Handle field_name) {
  const Classes& c = classes();
  py::list result;
  py::set seen;
  py::set kinds;
  PyObject* float_type = reinterpret_cast<PyObject*>(&PyFloat_Type);
  for (py::handle entry : options) {
    py::object option = borrow(entry.ptr());
    if (!is_instance(option, c.OptionListElement)) option = rt::call(c.OptionListElement, option);
    py::object value = rt::getattr(option, "value"_n);
    const int known = PySet_Contains(seen.ptr(), value.ptr());
    if (known < 0) rt::throw_current();
    if (known) {
      user_warning("There is a duplicate option in selection field " + text(field_name) + ": " +
                   text(value) + ", only the first option is used.");
      continue;
    }
    PyObject* kind =
        is_number(value) ? float_type : reinterpret_cast<PyObject*>(Py_TYPE(value.ptr()));
    if (PySet_Add(kinds.ptr(), kind) < 0 || PySet_Add(seen.ptr(), value.ptr()) < 0)
      rt::throw_current();
    result.append(option);
  }
  if (PySet_GET_SIZE(kinds.ptr()) > 1)
    user_warning("Mixed types are used in selection field " + text(field_name) + ": " +
                 text(kinds));
  return result;
}

py::list call_sanitize(Handle self, Handle options, Handle field_name) {
  static const rt::Own own("_sanitize_and_check_options"_n,
                           "_SelectField._sanitize_and_check_options");
  if (own.used_by(self)) return sanitize(options, field_name);
  return py::list(rt::call(self, "_sanitize_and_check_options"_n, options, field_name));
}

// The options a callback offers for `params`: its result, which must be a list, made into option
// list elements. A result of another kind raises TypeError "Expected list, got ...".
py::list callback_options(Handle self, Handle callback, Handle params, Handle entity_id,
                          Handle entity_name) {
  py::object result = call_callback(callback, params, entity_id, entity_name);
  if (!PyList_CheckExact(result.ptr()))
    rt::raise(PyExc_TypeError, std::string("Expected list, got ") + Py_TYPE(result.ptr())->tp_name);
  return call_sanitize(self, result, rt::getattr(self, "_ui_name"_n));
}

bool contains(const py::list& values, Handle value) {
  const int r = PySequence_Contains(values.ptr(), value.ptr());
  if (r < 0) rt::throw_current();
  return r != 0;
}

bool equals(Handle a, Handle b) {
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
  if (r < 0) rt::throw_current();
  return r != 0;
}

py::tuple handle_options(Handle self, Handle params, Handle dynamic_array_name, Handle entity_id,
                         Handle entity_name, Handle param_path) {
  py::list options;
  py::object failure = py::none();
  py::object callback = rt::getattr(self, "_dynamic_options"_n);
  if (!callback.is_none()) {
    // Whatever the callback gives that is not a list of options (None included) is the callback's
    // failure, reported for this field.
    auto error = exception_of(
        [&] { options = callback_options(self, callback, params, entity_id, entity_name); });
    if (error) {
      options = py::list();
      failure = callback_exception("options", *error);
    }
  } else {
    options = call_sanitize(self, rt::getattr(self, "_options"_n), rt::getattr(self, "_ui_name"_n));
  }
  py::list visible, values;
  for (py::handle option : options) {
    if (!rt::truth(option_is_visible(option, params))) continue;
    visible.append(option);
    values.append(rt::getattr(option, "value"_n));
  }
  bool violated = false;
  if (dynamic_array_name.is_none()) {
    py::object stored;
    try {
      stored = get_key(params, param_path);
    } catch (py::error_already_set& e) {
      if (!is_param_not_found(e)) throw;
    }
    if (stored && !equals(stored, Py_None) && !equals(stored, py::list())) {
      if (values.empty()) {
        violated = true;
      } else if (PyList_Check(stored.ptr())) {
        for (py::handle item : stored)
          if (!contains(values, item)) {
            violated = true;
            break;
          }
      } else {
        violated = !contains(values, stored);
      }
    }
  }
  py::list maps;
  for (py::handle option : visible) maps.append(option_map(option, params));
  return py::make_tuple(maps, failure, violated);
}

py::tuple call_handle_options(Handle self, Handle params, Handle dynamic_array_name,
                              Handle entity_id, Handle entity_name, Handle param_path) {
  static const rt::Own own("_handle_options_constraint"_n,
                           "_SelectField._handle_options_constraint");
  if (own.used_by(self))
    return handle_options(self, params, dynamic_array_name, entity_id, entity_name, param_path);
  py::object result =
      rt::call(self, "_handle_options_constraint"_n, params,
               rt::kw("dynamic_array_name"_n, dynamic_array_name), rt::kw("entity_id"_n, entity_id),
               rt::kw("entity_name"_n, entity_name), rt::kw("param_path"_n, param_path));
  py::tuple t = py::reinterpret_steal<py::tuple>(PySequence_Tuple(result.ptr()));
  if (!t) rt::throw_current();
  if (t.size() != 3) rt::raise(PyExc_ValueError, "expected 3 values to unpack");
  return t;
}

// ---------------------------------------------------------------------------------
// Choice fields

struct SelectSettings {
  FieldSettings field;
  Handle options = Py_None;
  Handle multiple = Py_True;
};

void select_init(Handle self, const SelectSettings& s) {
  field_init(self, s.field);
  rt::setattr(self, "_multiple"_n, s.multiple);
  rt::setattr(self, "_options"_n, py::list());
  if (PyList_Check(s.options.ptr())) {
    rt::setattr(self, "_dynamic_options"_n, Py_None);
    rt::setattr(self, "_options"_n, call_sanitize(self, s.options, s.field.ui_name));
  } else if (callable(s.options)) {
    check_callback_signature(s.options, s.field.ui_name);
    rt::setattr(self, "_dynamic_options"_n, s.options);
  } else {
    rt::raise(PyExc_TypeError, "Use explicit option list or function");
  }
}

py::dict select_element(Handle self, Handle name) {
  py::dict e;
  put(e, "name"_n, element_name(self, name));
  put(e, "description"_n, rt::getattr(self, "_description"_n));
  put(e, "parametrization_path"_n, name);
  put(e, "type"_n, rt::getattr(self, "_type"_n));
  put(e, "ui_name"_n, rt::getattr(self, "_ui_name"_n));
  put(e, "prefix"_n, rt::getattr(self, "_prefix"_n));
  put(e, "suffix"_n, rt::getattr(self, "_suffix"_n));
  put(e, "options"_n, py::list());
  put(e, "default"_n, rt::getattr(self, "_default"_n));
  put(e, "multiple"_n, rt::getattr(self, "_multiple"_n));
  put(e, "flex"_n, rt::getattr(self, "_flex"_n));
  put(e, "visible"_n, Py_None);
  put(e, "callback_exceptions"_n, py::list());
  return e;
}

py::dict select_generate(Handle self, Handle name, Handle params, Handle entity_id,
                         Handle entity_name, Handle dynamic_array_name) {
  py::object element = call_generate_entity_type(self, name);
  py::list failures;
  py::tuple options = call_handle_options(self, params, dynamic_array_name, entity_id, entity_name,
                                          element["name"]);
  if (rt::truth(options[1])) failures.append(options[1]);
  py::tuple visibility = call_handle_visible_constraint(
      self, rt::getattr(self, "_visible"_n), params, dynamic_array_name, entity_id, entity_name);
  if (rt::truth(visibility[1])) failures.append(visibility[1]);
  element["options"] = options[0];
  element["visible"] = visibility[0];
  element["callback_exceptions"] = failures;
  py::list reports, violations;
  if (dynamic_array_name.is_none()) {
    py::object label = rt::getattr(self, "_ui_name"_n);
    add_reports(reports, label, name, failures);
    if (rt::truth(options[2])) {
      py::dict violation;
      put(violation, "label"_n, label);
      put(violation, "parametrization_path"_n, name);
      violations.append(violation);
    }
  }
  return evaluated(element, reports, violations);
}

// The check of one submitted choice: a text or number that is the value of a visible option. The
// options of a callback are those it offers for the submitted parameters.
void select_validate(Handle self, Handle value, Handle params) {
  if (!PyUnicode_Check(value.ptr()) && !is_number(value))
    rt::raise(PyExc_ValueError,
              "OptionField value " + text(value) + " is not a string but " + type_text(value));
  py::object callback = rt::getattr(self, "_dynamic_options"_n);
  py::list options = callback.is_none() ? py::list(rt::getattr(self, "_options"_n))
                                        : callback_options(self, callback, params,
                                                           check_entity_id(), check_entity_name());
  for (py::handle option : options) {
    if (!equals(rt::getattr(option, "value"_n), value)) continue;
    if (rt::truth(option_is_visible(option, params))) return;
    rt::raise(PyExc_ValueError, "OptionField value " + text(value) + " is not a visible option");
  }
  rt::raise(PyExc_ValueError, "OptionField value " + text(value) + " is not a valid option");
}

void declare_select_fields(rt::Module& m) {
  m.body("_SelectField.__init__", [](Handle self, Handle ui_name, Handle name, Handle prefix,
                                     Handle suffix, Handle options, Handle defaults, Handle flex,
                                     Handle visible, Handle multiple, Handle description) {
    select_init(
        self, SelectSettings{{ui_name, name, prefix, suffix, defaults, flex, visible, description},
                             options,
                             multiple});
  });
  m.body("_SelectField._type", [](Handle) {});
  m.body("_SelectField._generate_entity_type",
         [](Handle self, Handle name) { return select_element(self, name); });
  m.body("_SelectField._generate", [](Handle self, Handle name, Handle params, Handle entity_id,
                                      Handle entity_name, Handle dynamic_array_name) {
    return select_generate(self, name, params, entity_id, entity_name, dynamic_array_name);
  });
  m.body("_SelectField._specific_validation",
         [](Handle self, Handle value, Handle params) { select_validate(self, value, params); });
  m.body("_SelectField._sanitize_and_check_options",
         [](Handle options, Handle field_name) { return sanitize(options, field_name); });
  m.body("_SelectField._handle_options_constraint", [](Handle self, Handle params,
                                                       Handle dynamic_array_name, Handle entity_id,
                                                       Handle entity_name, Handle param_path) {
    return handle_options(self, params, dynamic_array_name, entity_id, entity_name, param_path);
  });

  m.body("OptionField.__init__", [](Handle self, Handle ui_name, Handle options, Handle name,
                                    Handle prefix, Handle suffix, Handle defaults, Handle visible,
                                    Handle flex, Handle description, Handle variant,
                                    Handle autoselect_single_option) {
    select_init(
        self, SelectSettings{{ui_name, name, prefix, suffix, defaults, flex, visible, description},
                             options,
                             Py_False});
    bool known = false;
    if (PyUnicode_CheckExact(variant.ptr()))
      for (const char* v : {"standard", "radio", "radio-inline"})
        known = known || PyUnicode_CompareWithASCIIString(variant.ptr(), v) == 0;
    if (!known)
      rt::raise(PyExc_ValueError, "OptionField '" + text(variant) + "' is not a valid variant.");
    rt::setattr(self, "_variant"_n, variant);
    rt::setattr(self, "_autoselect_single_option"_n, autoselect_single_option);
  });
  m.body("OptionField._generate_entity_type", [](Handle self, Handle name) {
    py::dict e = select_element(self, name);
    put(e, "variant"_n, rt::getattr(self, "_variant"_n));
    put(e, "autoselect_single_option"_n, rt::getattr(self, "_autoselect_single_option"_n));
    return e;
  });

  m.body("MultiSelectField.__init__", [](Handle self, Handle ui_name, Handle options, Handle name,
                                         Handle prefix, Handle suffix, Handle defaults,
                                         Handle visible, Handle flex, Handle description) {
    py::object chosen = rt::truth(defaults) ? borrow(defaults.ptr()) : py::object(py::list());
    select_init(
        self,
        SelectSettings{
            {ui_name, name, prefix, suffix, chosen, flex, visible, description}, options, Py_True});
  });
  m.body("MultiSelectField._specific_validation", [](Handle self, Handle value, Handle params) {
    if (!PyList_Check(value.ptr()))
      rt::raise(PyExc_ValueError,
                "Multiple select value " + text(value) + " is not a list but " + type_text(value));
    for (py::handle item : value) select_validate(self, item, params);
  });

  m.body("AutocompleteField.__init__", [](Handle self, Handle ui_name, Handle options, Handle name,
                                          Handle prefix, Handle suffix, Handle defaults,
                                          Handle visible, Handle flex, Handle description) {
    select_init(
        self, SelectSettings{{ui_name, name, prefix, suffix, defaults, flex, visible, description},
                             options,
                             Py_False});
  });
}

}  // namespace

void declare_choice_fields(rt::Module& m) {
  declare_option_list_element(m);
  declare_select_fields(m);
}

}  // namespace lumora::parametrization
