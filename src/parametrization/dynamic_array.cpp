// Dynamic arrays: repeatable groups of fields, their row checks, row-count limits and descriptions.
#include "parametrization/parametrization.hpp"

namespace lumora::parametrization {

namespace {

bool compare_less(Handle a, Handle b) {
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_LT);
  if (r < 0) rt::throw_current();
  return r != 0;
}

void check_length(Handle value, Handle ui_name, const char* setting, Py_ssize_t limit) {
  if (value.is_none()) return;
  const Py_ssize_t n = length(value);
  if (n > limit)
    rt::raise(PyExc_ValueError, std::string("The '") + setting + "' in DynamicArray '" +
                                    text(ui_name) + "' exceeds the maximum number of characters (" +
                                    std::to_string(n) + " / " + std::to_string(limit) + ")");
}

py::tuple handle_min_max(Handle self, Handle params, Handle origin, Handle entity_id,
                         Handle entity_name, Handle param_path) {
  const bool is_min =
      PyUnicode_Check(origin.ptr()) && PyUnicode_CompareWithASCIIString(origin.ptr(), "min") == 0;
  const bool is_max =
      PyUnicode_Check(origin.ptr()) && PyUnicode_CompareWithASCIIString(origin.ptr(), "max") == 0;
  if (!is_min && !is_max) rt::raise(PyExc_ValueError, "'origin' should be 'min' or 'max'");
  py::object constraint = rt::getattr(self, is_min ? "_min"_n : "_max"_n);
  py::object boundary;
  auto error = exception_of([&] {
    boundary = get_min_max(rt::borrow(classes().Field), constraint, params, Py_None, entity_id,
                           entity_name);
  });
  if (error)
    return py::make_tuple(py::none(), callback_exception(is_min ? "min" : "max", *error), false);
  if (boundary.is_none()) return py::make_tuple(py::none(), py::none(), false);
  bool violated = false;
  const py::object rows = rt::catching(
      param_not_found, [&] { return get_key(params, param_path); }, [] { return py::object(); });
  if (rows && !rows.is_none()) {
    py::int_ count(length(rows));
    const int r = PyObject_RichCompareBool(count.ptr(), boundary.ptr(), is_min ? Py_LT : Py_GT);
    if (r < 0) rt::throw_current();
    violated = r != 0;
  }
  return py::make_tuple(boundary, py::none(), violated);
}

py::tuple as_triple(const py::object& result) {
  py::tuple t = rt::steal<py::tuple>(PySequence_Tuple(result.ptr()));
  if (t.size() != 3) rt::raise(PyExc_ValueError, "expected 3 values to unpack");
  return t;
}

py::tuple handle_limit(Handle self, const char* which, Handle params, Handle entity_id,
                       Handle entity_name, Handle param_path) {
  static const rt::Own own("_handle_min_max_constraint"_n,
                           "DynamicArray._handle_min_max_constraint");
  if (uses(own, self))
    return handle_min_max(self, params, py::str(which), entity_id, entity_name, param_path);
  return as_triple(rt::call(self, "_handle_min_max_constraint"_n, params,
                            rt::kw("origin"_n, py::str(which)), rt::kw("entity_id"_n, entity_id),
                            rt::kw("entity_name"_n, entity_name),
                            rt::kw("param_path"_n, param_path)));
}

py::tuple call_handle_limit(Handle self, const char* which, Handle params, Handle entity_id,
                            Handle entity_name, Handle param_path) {
  static const rt::Own own_min("_handle_min_constraint"_n, "DynamicArray._handle_min_constraint");
  static const rt::Own own_max("_handle_max_constraint"_n, "DynamicArray._handle_max_constraint");
  const bool is_min = which[1] == 'i';
  if (uses(is_min ? own_min : own_max, self))
    return handle_limit(self, which, params, entity_id, entity_name, param_path);
  return as_triple(rt::call(self, is_min ? "_handle_min_constraint"_n : "_handle_max_constraint"_n,
                            params, rt::kw("entity_id"_n, entity_id),
                            rt::kw("entity_name"_n, entity_name),
                            rt::kw("param_path"_n, param_path)));
}

// Merges the per-row maps of one member's answer into the checked rows.
void merge_rows(py::list& rows, Handle member, const py::object& answer) {
  if (!PyList_Check(answer.ptr()))
    rt::raise(PyExc_TypeError, "The check of the dynamic array member '" + text(member) +
                                   "' gave no list of rows but " + Py_TYPE(answer.ptr())->tp_name);
  if (rows.empty()) {
    for (py::handle row : answer) rows.append(row);
    return;
  }
  Py_ssize_t i = 0;
  for (py::handle row : answer) {
    if (i >= static_cast<Py_ssize_t>(rows.size())) break;
    if (PyDict_Update(rows[i].ptr(), row.ptr()) < 0) rt::throw_current();
    ++i;
  }
}

py::list checked_rows(Handle self, Handle name, Handle params, Handle valid_params) {
  py::list rows;
  for_members(self, [&](Handle member, Handle element) {
    if (!value_carrying(element)) return;
    py::object answer = rt::call(element, "_validate"_n, py::str(text(name) + "." + text(member)),
                                 params, valid_params, rt::kw("dynamic_array_name"_n, name));
    merge_rows(rows, member, answer);
  });
  return rows;
}

py::object validate(Handle self, Handle name, Handle params, Handle valid_params) {
  py::list rows;
  const bool shown = rt::truth(get_valid_visible_evaluation(
      self_attr(self, "_visible"_n), params, check_entity_id(), check_entity_name()));
  if (shown) {
    py::object value = get_key(params, name);
    if (!PyList_Check(value.ptr()))
      rt::raise(PyExc_ValueError,
                "Parameter for dynamic array " + text(name) + " does not contain a list");
    if (PyList_GET_SIZE(value.ptr()) > 0) rows = checked_rows(self, name, params, valid_params);
  }
  add_key(valid_params, name, rows);
  return rt::borrow(valid_params.ptr());
}

// ---------------------------------------------------------------------------------
// Descriptions

void refuse_member(Handle name, Handle member, Handle element) {
  const Classes& c = classes();
  const std::string field = text(name) + "." + text(member);
  const char* lead = nullptr;
  if (is_instance(element, c.ActionButtonBase))
    rt::raise(
        PyExc_ValueError,
        "Action buttons are not allowed in a dynamic array. Please remove field '" + field + "'.");
  if (is_instance(element, c.HiddenField))
    lead = "A HiddenField";
  else if (is_instance(element, c.OutputField))
    lead = "An OutputField";
  else if (is_instance(element, c.Text))
    lead = "A Text";
  else if (is_instance(element, c.DynamicArray))
    lead = "A DynamicArray";
  else if (is_instance(element, c.Group))
    lead = "A Page, Step, Tab or Section";
  if (lead)
    rt::raise(PyExc_ValueError, std::string(lead) +
                                    " is not allowed in a dynamic array. Please remove field '" +
                                    field + "'.");
  py::object own_name = rt::getattr_or_null(element, "_name"_n);
  if (own_name && PyUnicode_Check(own_name.ptr()) &&
      PyUnicode_FindChar(own_name.ptr(), '.', 0, PyUnicode_GET_LENGTH(own_name.ptr()), 1) >= 0)
    rt::raise(PyExc_ValueError,
              "Setting 'name' using dot-notation of a field within a dynamic array is not "
              "supported. Please fix "
              "field '" +
                  field + "'.");
}

py::dict array_element(Handle self, Handle name) {
  py::list items;
  for_members(self, [&](Handle member, Handle element) {
    refuse_member(name, member, element);
    items.append(call_generate_entity_type(element, member));
  });
  py::dict options;
  py::object copylast = self_attr(self, "_copylast"_n);
  if (!copylast.is_none()) put(options, "copylast"_n, copylast);
  py::dict e;
  put(e, "ui_name"_n, self_attr(self, "_ui_name"_n));
  put(e, "name"_n, name);
  put(e, "description"_n, self_attr(self, "_description"_n));
  put(e, "row_label"_n, self_attr(self, "_row_label"_n));
  put(e, "parametrization_path"_n, name);
  put(e, "type"_n, self_attr(self, "_type"_n));
  put(e, "dynamic"_n, Py_True);
  put(e, "options"_n, options);
  put(e, "arrayItems"_n, items);
  put(e, "default"_n, self_attr(self, "_default"_n));
  put(e, "visible"_n, Py_None);
  put(e, "callback_exceptions"_n, py::list());
  return e;
}

py::dict report(Handle label, Handle path, Handle message) {
  py::dict r;
  put(r, "label"_n, label);
  put(r, "parametrization_path"_n, path);
  put(r, "message"_n, message);
  return r;
}

void array_generate(Evaluation& out, Handle self, Handle name, Handle params, Handle entity_id,
                    Handle entity_name) {
  py::object element = call_generate_entity_type(self, name);
  py::object label = item_of(element, "ui_name"_n);
  py::list collected;
  Evaluation rows;
  rows.content_only = true;
  py::list& items = rows.content;
  for_members(self, [&](Handle member, Handle item) {
    generate_into(rows, item, member, params, entity_id, entity_name, name);
    py::object evaluated_item = rt::borrow(PyList_GET_ITEM(items.ptr(), length(items) - 1));
    py::object failures = rt::call(evaluated_item, "get"_n, py::str("callback_exceptions"));
    if (!failures.is_none())
      for (py::handle failure : failures)
        collected.append(report(label, name, item_of(failure, "message"_n)));
  });
  py::object path = item_of(element, "name"_n);
  py::tuple low = call_handle_limit(self, "min", params, entity_id, entity_name, path);
  if (!py::object(low[1]).is_none()) collected.append(low[1]);
  py::tuple high = call_handle_limit(self, "max", params, entity_id, entity_name, path);
  if (!py::object(high[1]).is_none()) collected.append(high[1]);
  py::tuple visibility =
      handle_visible_constraint(rt::borrow(classes().Field), self_attr(self, "_visible"_n), params,
                                Py_None, entity_id, entity_name);
  if (!py::object(visibility[1]).is_none()) collected.append(visibility[1]);
  const bool violated =
      rt::truth(visibility[0]) && (rt::truth(py::object(low[2])) || rt::truth(py::object(high[2])));
  const Py_ssize_t defaults = length(self_attr(self, "_default"_n));
  py::dict options;
  if (PyDict_Update(options.ptr(), item_of(element, "options"_n).ptr()) < 0) rt::throw_current();
  const std::string quoted = "`" + text(label) + "`";
  if (!py::object(low[0]).is_none()) {
    put(options, "min"_n, low[0]);
    if (defaults > 0 && compare_less(py::int_(defaults), low[0]))
      user_warning("There are not enough default values provided for dynamic array " + quoted +
                   ". Default values: " + std::to_string(defaults) + ", minimum length " +
                   text(item_of(options, "min"_n)) + ".");
  }
  if (!py::object(high[0]).is_none()) {
    put(options, "max"_n, high[0]);
    if (compare_less(high[0], py::int_(defaults)))
      user_warning("There are too many default values provided for dynamic array " + quoted +
                   ". Default values: " + std::to_string(defaults) + ", maximum length " +
                   text(item_of(options, "max"_n)) + ".");
  }
  set_item(element, "arrayItems"_n, items);
  set_item(element, "visible"_n, visibility[0]);
  set_item(element, "options"_n, options);
  set_item(element, "callback_exceptions"_n, collected);
  py::object own_label = self_attr(self, "_ui_name"_n);
  for (py::handle failure : collected)
    out.failures.append(report(own_label, name, item_of(failure, "message"_n)));
  if (violated) {
    py::dict violation;
    put(violation, "label"_n, own_label);
    put(violation, "parametrization_path"_n, name);
    out.violations.append(violation);
  }
  out.content.append(element);
}

}  // namespace

void dynamic_array_bodies(rt::Module& m) {
  m.body("DynamicArray.__init__",
         [](Handle self, Handle ui_name, Handle min, Handle max, Handle copylast, Handle visible,
            Handle defaults, Handle description, Handle row_label) {
           attr_group_init(self);
           check_length(row_label, ui_name, "row_label", 30);
           check_length(description, ui_name, "description", 200);
           check_callback_signature(visible, ui_name);
           check_callback_signature(min, ui_name);
           check_callback_signature(max, ui_name);
           rt::setattr(self, "_ui_name"_n, ui_name);
           rt::setattr(self, "_description"_n, description);
           rt::setattr(self, "_min"_n, min);
           rt::setattr(self, "_max"_n, max);
           rt::setattr(self, "_copylast"_n, copylast);
           rt::setattr(self, "_visible"_n, visible);
           rt::setattr(self, "_default"_n,
                       rt::truth(defaults) ? rt::borrow(defaults.ptr()) : py::object(py::list()));
           rt::setattr(self, "_row_label"_n, row_label);
         });
  m.body("DynamicArray._validate", validate);
  entity_type_body(
      m, "DynamicArray._generate_entity_type",
      [](Handle self, Handle name) -> py::object { return array_element(self, name); });
  generate_body(
      m, "DynamicArray._generate",
      [](Evaluation& out, Handle self, Handle name, Handle params, Handle entity_id,
         Handle entity_name) { array_generate(out, self, name, params, entity_id, entity_name); });
  m.body("DynamicArray._handle_min_max_constraint", handle_min_max);
  m.body("DynamicArray._handle_min_constraint",
         [](Handle self, Handle params, Handle entity_id, Handle entity_name, Handle param_path) {
           return handle_limit(self, "min", params, entity_id, entity_name, param_path);
         });
  m.body("DynamicArray._handle_max_constraint",
         [](Handle self, Handle params, Handle entity_id, Handle entity_name, Handle param_path) {
           return handle_limit(self, "max", params, entity_id, entity_name, param_path);
         });
}

}  // namespace lumora::parametrization
