// Choice fields (option, multi-select and autocomplete fields) and their option list elements.
#include "parametrization/parametrization.hpp"

#include <algorithm>

namespace lumora::parametrization {

namespace {

// ---------------------------------------------------------------------------------
// Option list elements

// option.value, read from the option itself while its class keeps the kit's own property.
py::object option_value(Handle option) {
  static const rt::Own own("value"_n, "OptionListElement.value");
  if (uses(own, option)) return rt::getattr(option, "_value"_n);
  // A class with a `value` property of its own is asked through it, so its computed value is the
  // one used for duplicates, constraints and validation.
  return rt::getattr(option, "value"_n);
}

// Visibility is worked out in C++ from `_visible` only while the class keeps the kit's
// `_is_visible`; an overriding method gets `params` alone and its answer is returned as it is. The
// evaluation is given the fixed id and name from `check_entity_id` and `check_entity_name`, not
// those of the entity being evaluated.
py::object option_is_visible(Handle option, Handle params) {
  static const rt::Own own("_is_visible"_n, "OptionListElement._is_visible");
  if (uses(own, option))
    return get_valid_visible_evaluation(rt::getattr(option, "_visible"_n), params,
                                        check_entity_id(), check_entity_name());
  return rt::call(option, "_is_visible"_n, params);
}

// The option's map for the editor; `visible` is its visibility for `params`, worked out already.
py::object option_map(Handle option, Handle params, Handle visible) {
  static const rt::Own own("_serialize"_n, "OptionListElement._serialize");
  // An overriding `_serialize` builds the whole map itself from `params`, and `visible` is then
  // left unused. The three entries below must stay the same as those of the
  // "OptionListElement._serialize" body, which is the same map reached from Python.
  if (!uses(own, option)) return rt::call(option, "_serialize"_n, params);
  py::dict out;
  put(out, "label"_n, rt::getattr(option, "_label"_n));
  put(out, "value"_n, rt::getattr(option, "_value"_n));
  put(out, "visible"_n, visible);
  return out;
}

void option_list_element_bodies(rt::Module& m) {
  m.body("OptionListElement.__init__", [](Handle self, Handle value, Handle label, Handle visible) {
    // The comparison may run the value's own `__eq__`, which can raise, so a negative result is
    // passed on before the answer is used. It comes ahead of the type check, so "" gives
    // ValueError while None gives TypeError.
    const int empty = PyObject_RichCompareBool(value.ptr(), py::str("").ptr(), Py_EQ);
    if (empty < 0) rt::throw_current();
    if (empty) rt::raise(PyExc_ValueError, "Empty string is not allowed as value.");
    // The exact check refuses subclasses of str, so a text value that gets past here has plain str
    // comparison and hashing, which the quick path of the options relies on.
    if (!exact_number(value.ptr()) && !PyUnicode_CheckExact(value.ptr()))
      rt::raise(PyExc_TypeError,
                "You are using an OptionListElement value which is not one of types 'int' | "
                "'float' | 'str'.");
    rt::setattr(self, "_value"_n, value);
    // Without a label the value's own text is shown: value 5 gets the label "5". A label that was
    // given is stored unchanged, whatever its type.
    rt::setattr(self, "_label"_n,
                label.is_none() ? py::object(py::str(value)) : rt::borrow(label.ptr()));
    rt::setattr(self, "_visible"_n, visible);
  });
  m.body("OptionListElement.label", [](Handle self) { return self_attr(self, "_label"_n); });
  m.body("OptionListElement.value", [](Handle self) { return self_attr(self, "_value"_n); });
  m.body("OptionListElement._is_visible", [](Handle self, Handle params) {
    return get_valid_visible_evaluation(self_attr(self, "_visible"_n), params, check_entity_id(),
                                        check_entity_name());
  });
  m.body("OptionListElement._serialize", [](Handle self, Handle params) {
    py::dict out;
    put(out, "label"_n, self_attr(self, "_label"_n));
    put(out, "value"_n, self_attr(self, "_value"_n));
    // Goes through `option_is_visible` rather than reading `_visible`, so that a subclass that
    // overrides only `_is_visible` still has its answer in the map.
    put(out, "visible"_n, option_is_visible(self, params));
    return out;
  });
}

// ---------------------------------------------------------------------------------
// Options

// The common case, answered without sets: a short list of the kit's own option elements whose
// values are plain numbers or texts, all of one kind and without repeats. Null otherwise.
// With `values_read` given (room for 16), the values read are put there and the list itself is
// answered (its copy is not needed).
py::object sanitized_quickly(Handle options, py::object* values_read = nullptr) {
  // Subclasses of list are left to the full path, since they may iterate differently from their
  // stored items, which are read directly here.
  if (!PyList_CheckExact(options.ptr())) return py::object();
  const Py_ssize_t n = PyList_GET_SIZE(options.ptr());
  if (n > 16) return py::object();
  static const rt::Own own("value"_n, "OptionListElement.value");
  // `values` holds bare pointers for the comparisons; `keep` owns the references, so each value
  // outlives any Python code run by later reads. Both have room for the 16 options admitted above.
  PyObject* values[16];
  py::object keep[16];
  bool numbers = false, texts = false;
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* option = PyList_GET_ITEM(options.ptr(), i);
    // The type must be the option class itself, not a subclass, and its `value` property must
    // still be the kit's; otherwise reading `_value` might not give what the option reports.
    if (Py_TYPE(option) != reinterpret_cast<PyTypeObject*>(classes().OptionListElement) ||
        !uses(own, option))
      return py::object();
    keep[i] = rt::getattr(option, "_value"_n);
    PyObject* v = keep[i].ptr();
    if (PyUnicode_CheckExact(v))
      texts = true;
    else if (PyLong_CheckExact(v) || PyFloat_CheckExact(v))
      numbers = true;
    else
      return py::object();
    // Each value is compared with those before it, at most 16 * 15 / 2 = 120 comparisons, without
    // hashing. A repeat, such as 1 and 1.0, gives null so that the full path can warn and drop the
    // later option.
    for (Py_ssize_t j = 0; j < i; ++j) {
      const int same = PyObject_RichCompareBool(values[j], v, Py_EQ);
      if (same < 0) rt::throw_current();
      if (same) return py::object();
    }
    values[i] = v;
  }
  // Numbers next to texts need the warning about mixed types, which the full path gives. Ints and
  // floats count as one kind in both paths, so [1, 2.5] stays quick.
  if (numbers && texts) return py::object();
  if (values_read) {
    std::copy(keep, keep + n, values_read);
    return rt::borrow(options);
  }
  // The copy keeps the field's list apart from the caller's, so that later changes to the list
  // passed in do not reach the field. The full path has the same effect by filling a new list.
  PyObject* copy = PyList_GetSlice(options.ptr(), 0, n);
  if (!copy) rt::throw_current();
  return rt::steal(copy);
}

// Entries that are not options yet are wrapped in OptionListElement, whose own checks apply to
// them. For [1, 2.0, "a", 1] the last entry is dropped with a warning, as 1 is in `seen`; `kinds`
// ends as {float, str}, so a second warning follows, but "a" stays in the result.
py::list sanitize(Handle options, Handle field_name) {
  if (py::object quick = sanitized_quickly(options))
    return rt::steal<py::list>(quick.release().ptr());
  const Classes& c = classes();
  py::list result;
  py::set seen;
  py::set kinds;
  PyObject* float_type = reinterpret_cast<PyObject*>(&PyFloat_Type);
  for (py::handle entry : options) {
    py::object option = rt::borrow(entry.ptr());
    if (!is_instance(option, c.OptionListElement)) option = rt::call(c.OptionListElement, option);
    py::object value = option_value(option);
    // The set looks up by hash and equality, so 1 and 1.0 are duplicates. A value that cannot be
    // hashed, which an overriding `value` property may give, raises here.
    const int known = PySet_Contains(seen.ptr(), value.ptr());
    if (known < 0) rt::throw_current();
    if (known) {
      user_warning("There is a duplicate option in selection field " + text(field_name) + ": " +
                   text(value) + ", only the first option is used.");
      continue;
    }
    // All numbers are entered as float, which makes an int beside a float one kind; other values
    // count by their exact type.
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

// A class that overrides `_sanitize_and_check_options` has its method called instead, and another
// iterable that it returns is turned into a list. Both construction and callback results pass
// through here, so the override sees each of them.
py::list call_sanitize(Handle self, Handle options, Handle field_name) {
  static const rt::Own own("_sanitize_and_check_options"_n,
                           "_SelectField._sanitize_and_check_options");
  if (uses(own, self)) return sanitize(options, field_name);
  return py::list(rt::call(self, "_sanitize_and_check_options"_n, options, field_name));
}

// The result of an options callback for `params`, which must be exactly a list or None: a result
// of another kind raises TypeError "Expected list, got ...".
py::object callback_result(Handle callback, Handle params, Handle entity_id, Handle entity_name) {
  py::object result = call_callback(callback, params, entity_id, entity_name);
  if (!PyList_CheckExact(result.ptr()) && !result.is_none())
    rt::raise(PyExc_TypeError, std::string("Expected list, got ") + Py_TYPE(result.ptr())->tp_name);
  return result;
}

bool contains(const py::list& values, Handle value) {
  const int r = PySequence_Contains(values.ptr(), value.ptr());
  // A failed comparison gives -1, which `r != 0` would read as "contained"; the Python error has
  // to be thrown first.
  if (r < 0) rt::throw_current();
  return r != 0;
}

bool equals(Handle a, Handle b) {
  // Two references to the same object count as equal without calling `__eq__`; otherwise Python's
  // `==` decides, so 1 equals 1.0 and "1" does not equal 1.
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
  if (r < 0) rt::throw_current();
  return r != 0;
}

// Whether the kit's own option element class still keeps its own value, visibility and map.
bool own_option_class() {
  static const rt::Own own_value("value"_n, "OptionListElement.value");
  static const rt::Own own_visible("_is_visible"_n, "OptionListElement._is_visible");
  static const rt::Own own_map("_serialize"_n, "OptionListElement._serialize");
  // One check of the class covers the whole list, because the quick path accepts no subclass: each
  // option in it has exactly this type.
  PyTypeObject* kit = reinterpret_cast<PyTypeObject*>(classes().OptionListElement);
  return uses(own_value, kit) && uses(own_visible, kit) && uses(own_map, kit);
}

// The options of a field's constant list whose sanitizing is the quick one (see above), with the
// values read on the way; false when the list needs the full path.
bool quick_constant_options(Handle self, Handle options, py::object* values) {
  static const rt::Own own("_sanitize_and_check_options"_n,
                           "_SelectField._sanitize_and_check_options");
  // The last operand is tested for being non-null, not for Python truth, so an empty option list
  // is quick too. The class checks come first, since the quick loop in `handle_options` reads
  // option attributes without asking for overrides again.
  return uses(own, self) && own_option_class() && sanitized_quickly(options, values);
}

// Gives a tuple of the maps of the visible options, the failure of the options callback or None,
// and whether the stored value breaks the choice. `values` collects the visible options' values
// for that last check, so a stored value whose option is hidden counts as a violation.
py::tuple handle_options(Handle self, Handle params, Handle dynamic_array_name, Handle entity_id,
                         Handle entity_name, Handle param_path) {
  py::list options;
  py::object failure = py::none();
  py::object callback = self_attr(self, "_dynamic_options"_n);
  py::object quick_values[16];
  // With a callback `constant` stays null, which also rules out the quick path. A constant list
  // was sanitized when the field was made and is checked again here, as it or the classes may have
  // changed since.
  py::object constant = callback.is_none() ? self_attr(self, "_options"_n) : py::object();
  const bool quick = constant && quick_constant_options(self, constant, quick_values);
  if (quick) {
    options = rt::borrow<py::list>(constant);
  } else if (!callback.is_none()) {
    // A callback that fails, or gives neither a list nor None, is reported for this field; what it
    // gives is made into options as a fixed list is, and what that refuses reaches the caller.
    py::object result;
    // Only the call and its result check are guarded. The sanitizing further down stands outside,
    // so a ValueError from an option made of "" is not turned into a callback failure.
    auto error =
        exception_of([&] { result = callback_result(callback, params, entity_id, entity_name); });
    if (error) {
      options = py::list();
      failure = callback_exception("options", *error);
    } else {
      options = call_sanitize(self, result, self_attr(self, "_ui_name"_n));
    }
  } else {
    options = call_sanitize(self, constant, self_attr(self, "_ui_name"_n));
  }
  py::list values, maps;
  // Visibility is evaluated once per option and kept here for the map made at the end, so that the
  // violation check comes before any option's map is built.
  std::vector<std::pair<py::object, py::object>> shown_options;  // (option, visibility)
  Py_ssize_t index = 0;
  for (py::handle option : options) {
    if (quick) {
      // The kit's own option elements (at most 16): visibility, value and map read from them.
      py::object operand = rt::getattr(option, "_visible"_n);
      // A constant True or False is its own answer; other operands need evaluating against
      // `params`.
      py::object shown = PyBool_Check(operand.ptr())
                             ? operand
                             : get_valid_visible_evaluation(operand, params, check_entity_id(),
                                                            check_entity_name());
      // The index must move on before a hidden option is skipped, because `quick_values` has an
      // entry for each option of the list. With options a, b, c and b hidden, c still takes entry
      // 2.
      const py::object& value = quick_values[index++];
      if (!rt::truth(shown)) continue;
      values.append(value);
      py::dict out;
      put(out, "label"_n, rt::getattr(option, "_label"_n));
      put(out, "value"_n, value);
      put(out, "visible"_n, shown);
      maps.append(out);
      continue;
    }
    py::object shown = option_is_visible(option, params);
    if (!rt::truth(shown)) continue;
    values.append(option_value(option));
    shown_options.emplace_back(rt::borrow(option), shown);
  }
  bool violated = false;
  // Within a dynamic array no stored value is looked up, so `violated` stays false there.
  if (dynamic_array_name.is_none()) {
    // A path that `params` does not have gives a null object and hence no violation. Errors other
    // than the missing parameter are not caught.
    const py::object stored = rt::catching(
        param_not_found, [&] { return get_key(params, param_path); }, [] { return py::object(); });
    // Made once and used just for comparing; it must never be changed or handed out.
    static PyObject* no_values = PyList_New(0);
    // A stored text or number is neither None nor the empty list (asked without the comparisons).
    const bool plain =
        stored && (PyUnicode_CheckExact(stored.ptr()) || PyLong_CheckExact(stored.ptr()) ||
                   PyFloat_CheckExact(stored.ptr()));
    if (stored && (plain || (!equals(stored, Py_None) && !equals(stored, no_values)))) {
      // With no visible option left, whether all are hidden or the callback failed, a stored value
      // cannot match and is a violation at once.
      if (values.empty()) {
        violated = true;
      } else if (PyList_Check(stored.ptr())) {
        // A stored list, as from a multi-select, needs each item among the visible values: with
        // "a" and "b" visible, ["a", "c"] stops at "c". Another value is looked up whole.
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
  // `shown_options` is empty after the quick path, which has filled `maps` already; for the other
  // path the maps are appended here in option order.
  for (const auto& [option, shown] : shown_options) maps.append(option_map(option, params, shown));
  return py::make_tuple(maps, failure, violated);
}

py::tuple call_handle_options(Handle self, Handle params, Handle dynamic_array_name,
                              Handle entity_id, Handle entity_name, Handle param_path) {
  static const rt::Own own("_handle_options_constraint"_n,
                           "_SelectField._handle_options_constraint");
  if (uses(own, self))
    return handle_options(self, params, dynamic_array_name, entity_id, entity_name, param_path);
  py::object result =
      rt::call(self, "_handle_options_constraint"_n, params,
               rt::kw("dynamic_array_name"_n, dynamic_array_name), rt::kw("entity_id"_n, entity_id),
               rt::kw("entity_name"_n, entity_name), rt::kw("param_path"_n, param_path));
  // An override may return any iterable of three items. The size is checked because
  // `select_generate` reads entries 0, 1 and 2 by position.
  py::tuple t = rt::steal<py::tuple>(PySequence_Tuple(result.ptr()));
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

// The plain attributes are set before `call_sanitize`, since an overriding method may read them
// from `self`. `_options` and `_dynamic_options` both exist afterwards, and a `_dynamic_options`
// that is not None tells the other methods to use the callback.
void select_init(Handle self, const SelectSettings& s) {
  field_init(self, s.field);
  rt::setattr(self, "_multiple"_n, s.multiple);
  rt::setattr(self, "_options"_n, py::list());
  // Subclasses of list are accepted as well; a tuple is neither a list nor callable and ends in
  // the TypeError below.
  if (PyList_Check(s.options.ptr())) {
    rt::setattr(self, "_dynamic_options"_n, Py_None);
    rt::setattr(self, "_options"_n, call_sanitize(self, s.options, s.field.ui_name));
  } else if (callable(s.options)) {
    // Checked at construction, so that a callback that could not take the keyword arguments of
    // `call_callback` is refused before any evaluation.
    check_callback_signature(s.options, s.field.ui_name);
    rt::setattr(self, "_dynamic_options"_n, s.options);
  } else {
    rt::raise(PyExc_TypeError, "Use explicit option list or function");
  }
}

// Attributes have to be read through `self_attr`: the body is registered as reusable, and a kept
// element is rebuilt only when one of the noted reads gives another object. A plain attribute read
// would leave a stale element in use after a change.
py::dict select_element(Handle self, Handle name) {
  py::dict e;
  put(e, "name"_n, element_name(self, name));
  put(e, "description"_n, self_attr(self, "_description"_n));
  put(e, "parametrization_path"_n, name);
  put(e, "type"_n, self_attr(self, "_type"_n));
  put(e, "ui_name"_n, self_attr(self, "_ui_name"_n));
  put(e, "prefix"_n, self_attr(self, "_prefix"_n));
  put(e, "suffix"_n, self_attr(self, "_suffix"_n));
  // These lists, like the None under "visible", are filled in by `select_generate`; in the static
  // element they stay empty.
  put(e, "options"_n, py::list());
  put(e, "default"_n, self_attr(self, "_default"_n));
  put(e, "multiple"_n, self_attr(self, "_multiple"_n));
  put(e, "flex"_n, self_attr(self, "_flex"_n));
  put(e, "visible"_n, Py_None);
  put(e, "callback_exceptions"_n, py::list());
  return e;
}

void select_generate(Evaluation& out, Handle self, Handle name, Handle params, Handle entity_id,
                     Handle entity_name, Handle dynamic_array_name) {
  // The chosen `Replaced` value lets the copy share its "options" and "callback_exceptions" with
  // the kept element. Both must therefore be set to new objects, as done below, and never appended
  // to in place.
  py::object element = call_generate_entity_type(self, name, Replaced::options_and_failures);
  py::list failures;
  // The stored value is looked up under the element's "name", which is the field's own name if it
  // has one and its location otherwise.
  py::tuple options = call_handle_options(self, params, dynamic_array_name, entity_id, entity_name,
                                          item_of(element, "name"_n));
  if (rt::truth(options[1])) failures.append(options[1]);
  py::tuple visibility = call_handle_visible_constraint(self, self_attr(self, "_visible"_n), params,
                                                        dynamic_array_name, entity_id, entity_name);
  if (rt::truth(visibility[1])) failures.append(visibility[1]);
  set_item(element, "options"_n, options[0]);
  set_item(element, "visible"_n, visibility[0]);
  set_item(element, "callback_exceptions"_n, failures);
  // In a dynamic array the failures stay on the element alone; elsewhere they are also reported
  // with label and path, and a broken choice adds a violation.
  if (dynamic_array_name.is_none()) {
    py::object label = self_attr(self, "_ui_name"_n);
    add_reports(out.failures, label, name, failures);
    if (rt::truth(options[2])) {
      py::dict violation;
      put(violation, "label"_n, label);
      put(violation, "parametrization_path"_n, name);
      out.violations.append(violation);
    }
  }
  out.content.append(element);
}

// The check of one submitted choice: a text or number that is the value of a visible option. The
// options of a callback are those it offers for the submitted parameters.
void select_validate(Handle self, Handle value, Handle params) {
  if (!PyUnicode_Check(value.ptr()) && !is_number(value))
    rt::raise(PyExc_ValueError,
              "OptionField value " + text(value) + " is not a string but " + type_text(value));
  // A constant list was sanitized at construction and is used as it is, while a callback is called
  // anew. Its exceptions reach the caller here, unlike in `handle_options`, which turns them into
  // a reported failure.
  py::object callback = self_attr(self, "_dynamic_options"_n);
  py::list options =
      callback.is_none()
          ? py::list(self_attr(self, "_options"_n))
          : call_sanitize(self,
                          callback_result(callback, params, check_entity_id(), check_entity_name()),
                          self_attr(self, "_ui_name"_n));
  for (py::handle option : options) {
    if (!equals(option_value(option), value)) continue;
    if (rt::truth(option_is_visible(option, params))) return;
    rt::raise(PyExc_ValueError, "OptionField value " + text(value) + " is not a visible option");
  }
  rt::raise(PyExc_ValueError, "OptionField value " + text(value) + " is not a valid option");
}

void select_fields_bodies(rt::Module& m) {
  m.body("_SelectField.__init__", [](Handle self, Handle ui_name, Handle name, Handle prefix,
                                     Handle suffix, Handle options, Handle defaults, Handle flex,
                                     Handle visible, Handle multiple, Handle description) {
    select_init(
        self, SelectSettings{{ui_name, name, prefix, suffix, defaults, flex, visible, description},
                             options,
                             multiple});
  });
  m.body("_SelectField._type", [](Handle) {});
  entity_type_body(
      m, "_SelectField._generate_entity_type",
      [](Handle self, Handle name) { return select_element(self, name); }, true);
  generate_body(m, "_SelectField._generate",
                [](Evaluation& out, Handle self, Handle name, Handle params, Handle entity_id,
                   Handle entity_name, Handle dynamic_array_name) {
                  select_generate(out, self, name, params, entity_id, entity_name,
                                  dynamic_array_name);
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
    // The comparison below needs a str object, so other types are ruled out first and end up as an
    // unknown variant. Matching is exact: "radio" is accepted, "Radio" is not.
    if (PyUnicode_CheckExact(variant.ptr()))
      for (const char* v : {"standard", "radio", "radio-inline"})
        known = known || PyUnicode_CompareWithASCIIString(variant.ptr(), v) == 0;
    if (!known)
      rt::raise(PyExc_ValueError, "OptionField '" + text(variant) + "' is not a valid variant.");
    rt::setattr(self, "_variant"_n, variant);
    rt::setattr(self, "_autoselect_single_option"_n, autoselect_single_option);
  });
  entity_type_body(
      m, "OptionField._generate_entity_type",
      [](Handle self, Handle name) {
        // Extends the common map. Both added entries are read through `self_attr`, so changing the
        // variant later also leads to a new element.
        py::dict e = select_element(self, name);
        put(e, "variant"_n, self_attr(self, "_variant"_n));
        put(e, "autoselect_single_option"_n, self_attr(self, "_autoselect_single_option"_n));
        return e;
      },
      true);

  m.body("MultiSelectField.__init__", [](Handle self, Handle ui_name, Handle options, Handle name,
                                         Handle prefix, Handle suffix, Handle defaults,
                                         Handle visible, Handle flex, Handle description) {
    // None or an empty default becomes a new list for each field, so no two fields share one.
    // `chosen` has to live until `select_init` has stored it.
    py::object chosen = rt::truth(defaults) ? rt::borrow(defaults.ptr()) : py::object(py::list());
    select_init(
        self,
        SelectSettings{
            {ui_name, name, prefix, suffix, chosen, flex, visible, description}, options, Py_True});
  });
  m.body("MultiSelectField._specific_validation", [](Handle self, Handle value, Handle params) {
    // The list is checked before its items; an empty list passes, and the first item that is no
    // visible option raises for the whole value.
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

void choice_fields_bodies(rt::Module& m) {
  option_list_element_bodies(m);
  select_fields_bodies(m);
}

}  // namespace lumora::parametrization
