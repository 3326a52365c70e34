// Field: the shared settings of the input fields, the check of a submitted value, and the
// evaluation of visibility and boundary constraints for a parameter set.
#include "parametrization/parametrization.hpp"

namespace lumora::parametrization {

namespace {

// Accepts a class or an instance, and for an instance gives its type. The pointer is borrowed, so
// it is valid only as long as the argument lives.
PyTypeObject* as_type(Handle cls) {
  if (!PyType_Check(cls.ptr())) return Py_TYPE(cls.ptr());
  return reinterpret_cast<PyTypeObject*>(cls.ptr());
}

// Returns an owned reference to the concrete type, which is what a class method would receive as
// cls when called on the instance.
py::object type_of(Handle obj) {
  return rt::borrow(reinterpret_cast<PyObject*>(Py_TYPE(obj.ptr())));
}

// Callables are tried first and are the only operands that see the entity id and name; everything
// else is evaluated against params alone.
py::object evaluate_operand(Handle operand, Handle params, Handle entity_id, Handle entity_name) {
  if (callable(operand)) return call_callback(operand, params, entity_id, entity_name);
  return evaluate(operand, params);
}

// Gives a list of n references to one object: repeated(Py_True, 3) is [True, True, True], and n =
// 0 gives an empty list.
py::list repeated(Handle value, Py_ssize_t n) {
  py::list out(n);
  for (Py_ssize_t i = 0; i < n; ++i) {
    // PyList_SET_ITEM steals a reference, so each slot needs its own increment. The list starts
    // with null slots, and the loop must fill them all before the list is handed out.
    Py_INCREF(value.ptr());
    PyList_SET_ITEM(out.ptr(), i, value.ptr());
  }
  return out;
}

std::string callback_name(Handle callback) {
  return text(rt::getattr(callback, "__name__"_n));
}

// cls._get_valid_visible_evaluation(...), the kit's own unless the class replaces it.
py::object cls_valid_visible(Handle cls, Handle operand, Handle params, Handle entity_id,
                             Handle entity_name) {
  // The descriptor is static, so it is built on the first call only. If the class still has the
  // built-in method, the C++ function is called directly; otherwise the call goes through Python,
  // so that a subclass's replacement is honoured.
  static const rt::Own own("_get_valid_visible_evaluation"_n,
                           "Field._get_valid_visible_evaluation");
  if (uses(own, as_type(cls)))
    return get_valid_visible_evaluation(operand, params, entity_id, entity_name);
  return rt::call(cls, "_get_valid_visible_evaluation"_n, operand, params,
                  rt::kw("entity_id"_n, entity_id), rt::kw("entity_name"_n, entity_name));
}

py::object cls_valid_min_max(Handle cls, Handle operand, Handle params, Handle entity_id,
                             Handle entity_name) {
  // Same choice as in cls_valid_visible, made separately for boundaries: a class may replace one
  // evaluation and keep the other.
  static const rt::Own own("_get_valid_min_max_evaluation"_n,
                           "Field._get_valid_min_max_evaluation");
  if (uses(own, as_type(cls)))
    return get_valid_min_max_evaluation(operand, params, entity_id, entity_name);
  return rt::call(cls, "_get_valid_min_max_evaluation"_n, operand, params,
                  rt::kw("entity_id"_n, entity_id), rt::kw("entity_name"_n, entity_name));
}

// Passes cls on to get_visibility, which needs it to look for a replaced evaluation method one
// level further down.
py::object cls_get_visibility(Handle cls, Handle visible, Handle params, Handle dynamic_array_name,
                              Handle entity_id, Handle entity_name) {
  static const rt::Own own("_get_visibility"_n, "Field._get_visibility");
  if (uses(own, as_type(cls)))
    return get_visibility(cls, visible, params, dynamic_array_name, entity_id, entity_name);
  return rt::call(cls, "_get_visibility"_n, visible, params, dynamic_array_name,
                  rt::kw("entity_id"_n, entity_id), rt::kw("entity_name"_n, entity_name));
}

// Unpacks the result of a replaced method as Python would for two targets, with the same messages:
// one value raises "not enough values to unpack (expected 2, got 1)", three raise "too many values
// to unpack (expected 2)".
py::tuple as_pair(const py::object& result) {
  py::tuple t = rt::steal<py::tuple>(PySequence_Tuple(result.ptr()));
  if (t.size() != 2)
    rt::raise(PyExc_ValueError, t.size() > 2 ? "too many values to unpack (expected 2)"
                                             : "not enough values to unpack (expected 2, got " +
                                                   std::to_string(t.size()) + ")");
  return t;
}

// Stops at the first item that accept refuses; an empty list passes. PySequence_GetItem returns a
// new reference, which steal takes over so that it is released on each turn.
bool is_list_of_exact(Handle value, bool (*accept)(PyObject*)) {
  const Py_ssize_t n = length(value);
  for (Py_ssize_t i = 0; i < n; ++i) {
    py::object item = rt::steal(PySequence_GetItem(value.ptr(), i));
    if (!accept(item.ptr())) return false;
  }
  return true;
}

// Gives PyBool_Check the plain function signature that is_list_of_exact takes as a pointer.
bool is_bool(PyObject* v) {
  return PyBool_Check(v);
}

}  // namespace

// ---------------------------------------------------------------------------------
// Visibility

py::object get_valid_visible_evaluation(Handle operand, Handle params, Handle entity_id,
                                        Handle entity_name) {
  // A fixed boolean needs no evaluation, so it can neither warn nor fail.
  if (PyBool_Check(operand.ptr())) return rt::borrow(operand);
  // An operand that cannot be evaluated leaves the field visible (a null result).
  const py::object result = rt::catching(
      {PyExc_TypeError, param_not_found()},
      [&] { return evaluate_operand(operand, params, entity_id, entity_name); },
      [&](py::error_already_set& e) {
        // Two kinds of exception are listed for catching, so the else branch stands for the
        // parameter that was not found. Adding a third kind to the list would need a branch of its
        // own, because missing_key expects that exception.
        if (e.matches(PyExc_TypeError))
          user_warning(
              "Operand '" + text(operand) +
              "' that is used to set visibility of an input field does not evaluate to a boolean, "
              "please check your logic. Visibility will be set to True.");
        else
          user_warning(
              "Operand 'Lookup(" + missing_key(e) +
              ")' that is used to set visibility of an input field points to a target which "
              "cannot be found in the parametrization, please check your logic. Visibility will "
              "be set to True.");
        // A null object is distinct from Python's None: null means the warning has been given
        // already, while a None result goes on to the boolean check below and is warned about
        // there.
        return py::object();
      });
  if (!result) return py::bool_(true);
  if (PyList_Check(result.ptr())) {
    // One wrong item discards the whole list: [True, 1, False] becomes [True, True, True], since 1
    // is an int and not a bool.
    if (!is_list_of_exact(result, is_bool)) {
      user_warning(
          "Operand '" + text(operand) +
          "' that is used to set visibility of an input field does not evaluate to a list of "
          "booleans, please check your logic. Visibility will be set to True.");
      // The length is kept so that the row count comparison in get_visibility still judges the
      // operand's own number of values.
      return repeated(Py_True, length(result));
    }
    return result;
  }
  // No truth conversion takes place: 0, 1, None or a string gives the warning and True.
  if (!PyBool_Check(result.ptr())) {
    user_warning(
        "Operand '" + text(operand) +
        "' that is used to set visibility of an input field does not evaluate to a boolean, "
        "please check your logic. Visibility will be set to True.");
    return py::bool_(true);
  }
  return result;
}

// Outside a dynamic array the result is whatever the evaluation gives. Inside one it is a list
// meant to hold one value per row, reached by spreading a single boolean, evaluating row by row,
// or accepting a list of the right length.
py::object get_visibility(Handle cls, Handle visible, Handle params, Handle dynamic_array_name,
                          Handle entity_id, Handle entity_name) {
  const Classes& c = classes();
  if (dynamic_array_name.is_none()) {
    // Both operand kinds only have a meaning relative to the rows of an array, so they are caught
    // before evaluation and the field stays visible.
    if (is_instance(visible, c.DynamicArrayConstraint) || is_instance(visible, c.RowLookup)) {
      user_warning(
          "Operand " + text(visible) +
          " is used on a field which is not part of a dynamic array. Constraint is ignored and "
          "visibility will be set to True.");
      return py::bool_(true);
    }
    return cls_valid_visible(cls, visible, params, entity_id, entity_name);
  }
  py::object rows = get_key(params, dynamic_array_name);
  // An array without a value has no rows, hence no visibilities. validate treats this empty list
  // as not visible and leaves valid_params untouched.
  if (rows.is_none()) return py::list();
  if (is_instance(visible, c.RowLookup)) {
    py::list out;
    // The row takes the place of params, so the lookup finds its target among the fields of that
    // same row.
    for (py::handle row : rows)
      out.append(cls_valid_visible(cls, visible, row, entity_id, entity_name));
    return out;
  }
  py::object v = cls_valid_visible(cls, visible, params, entity_id, entity_name);
  const Py_ssize_t n = length(rows);
  // A single boolean holds for the whole array: True with three rows becomes [True, True, True].
  if (PyBool_Check(v.ptr())) return repeated(v, n);
  // A list is taken only if it matches the rows one to one. Two values for three rows cannot be
  // assigned to rows, so they are dropped and all three rows become visible, after a warning.
  if (length(v) == n) return v;
  if (callable(visible))
    user_warning(
        "Callback function '" + callback_name(visible) +
        "' used to set the visibility of a field within a dynamic array does not evaluate to the "
        "correct amount of rows. Constraint is ignored and will be set to True for each row.");
  else
    user_warning(
        "Operand " + text(visible) +
        " that is used to set the visibility of a field within a dynamic array does not evaluate "
        "to the correct amount of rows. Constraint is ignored and will be set to True for each "
        "row.");
  return repeated(Py_True, n);
}

// Turns an exception into data: the pair is (visibility, None) on success and (None, callback
// exception) on failure. This keeps one failing callback from stopping the caller; get_visibility
// called directly has no such protection.
py::tuple handle_visible_constraint(Handle cls, Handle constraint, Handle params,
                                    Handle dynamic_array_name, Handle entity_id,
                                    Handle entity_name) {
  py::object visibility = py::none();
  py::object failure = py::none();
  auto error = exception_of([&] {
    visibility =
        cls_get_visibility(cls, constraint, params, dynamic_array_name, entity_id, entity_name);
  });
  if (error) {
    visibility = py::none();
    failure = callback_exception("visible", *error);
  }
  return py::make_tuple(visibility, failure);
}

// ---------------------------------------------------------------------------------
// Boundaries

py::object get_valid_min_max_evaluation(Handle operand, Handle params, Handle entity_id,
                                        Handle entity_name) {
  // An operand that cannot be evaluated gives no boundary (a null result).
  const py::object result = rt::catching(
      {PyExc_TypeError, param_not_found()},
      [&] { return evaluate_operand(operand, params, entity_id, entity_name); },
      [&](py::error_already_set& e) {
        // The same two exception kinds as for visibility, but the fallback differs: without a
        // usable operand the number is left unbounded instead of the field being shown.
        if (e.matches(PyExc_TypeError))
          user_warning(
              "Operand '" + text(operand) +
              "' that is used to set the min / max of an input field does not evaluate to a "
              "number, please check your logic. Boundary will be set to None.");
        else
          user_warning(
              "Operand '" + missing_key(e) +
              "' that is used to set the min / max of an input field points to a target which "
              "cannot be found in the parametrization, please check your logic. Boundary will "
              "be set to None.");
        return py::object();
      });
  // Null marks an evaluation that has already been warned about; callers get Python's None,
  // meaning no boundary.
  if (!result) return py::none();
  if (PyList_Check(result.ptr())) {
    // One item that is no number drops every boundary in the list, as [1, "a"] becomes [None,
    // None]. The length stays, so the row count checks in get_min_max still work.
    if (!is_list_of_exact(result, exact_number)) {
      user_warning(
          "Operand '" + text(operand) +
          "' that is used to set the min / max of an input field does not evaluate to a list of "
          "numbers, please check your logic. Boundary will be set to None.");
      return repeated(Py_None, length(result));
    }
    return result;
  }
  // None is a valid answer here and passes without a warning, unlike in the visibility evaluation.
  if (!result.is_none() && !exact_number(result.ptr())) {
    user_warning(
        "Operand '" + text(operand) +
        "' that is used to set the min / max of an input field does not evaluate to a number, "
        "please check your logic. Boundary will be set to None.");
    return py::none();
  }
  return result;
}

// Resolves a min or max setting to a number, None or a list of these. Unlike get_visibility, it
// does not spread a single value over the rows of an array; row_limit later applies such a value
// to each row.
py::object get_min_max(Handle cls, Handle constraint, Handle params, Handle dynamic_array_name,
                       Handle entity_id, Handle entity_name) {
  const Classes& c = classes();
  if (constraint.is_none()) return py::none();
  if (!dynamic_array_name.is_none()) {
    py::object rows = get_key(params, dynamic_array_name);
    // A list of the wrong length is only warned about and still returned. With limits [1, 2] and
    // three rows, row_limit uses 1 and 2 for the first two rows and None for the third.
    if (is_instance(constraint, c.Lookup) || is_instance(constraint, c.FunctionLookup)) {
      py::object r = cls_valid_min_max(cls, constraint, params, entity_id, entity_name);
      if (PyList_Check(r.ptr()) && length(r) != length(rows))
        user_warning(
            "Constraint '" + text(constraint) +
            "' used to set the min or max of a field within a dynamic array does not evaluate to "
            "the correct amount of rows.");
      return r;
    }
    if (callable(constraint)) {
      py::object r = cls_valid_min_max(cls, constraint, params, entity_id, entity_name);
      // A single number from a callback stays single and skips the count. A list has to match the
      // rows, or it is replaced by None for each row, which is stricter than the lookup branch
      // above.
      if (PyList_Check(r.ptr())) {
        const Py_ssize_t n = length(rows);
        if (length(r) != n) {
          user_warning(
              "Callback function '" + callback_name(constraint) +
              "' used to set the min or max of a field within a dynamic array does not evaluate to "
              "the correct amount of rows. Constraint is ignored and will be set to None for each "
              "row.");
          return repeated(Py_None, n);
        }
      }
      return r;
    }
    if (is_instance(constraint, c.RowLookup)) {
      py::list out;
      // Evaluates once per row with the row as the parameter set, so the list has the length and
      // order of the rows.
      for (py::handle row : rows)
        out.append(cls_valid_min_max(cls, constraint, row, entity_id, entity_name));
      return out;
    }
    // Anything left is a constant and serves as the limit for each row unchanged.
    return rt::borrow(constraint);
  }
  // A plain number is its own limit (no lookup or callback is one).
  if (PyLong_CheckExact(constraint.ptr()) || PyFloat_CheckExact(constraint.ptr()))
    return rt::borrow(constraint);
  // Without an array there is no row to look in, so the limit falls away.
  if (is_instance(constraint, c.RowLookup)) {
    user_warning(
        "Operand " + text(constraint) +
        " is used on a field which is not part of a dynamic array. Constraint is ignored and will "
        "be set to None.");
    return py::none();
  }
  if (is_instance(constraint, c.Lookup) || is_instance(constraint, c.FunctionLookup) ||
      callable(constraint))
    return cls_valid_min_max(cls, constraint, params, entity_id, entity_name);
  return rt::borrow(constraint);
}

// ---------------------------------------------------------------------------------
// The members called as an element's own

py::tuple call_handle_visible_constraint(Handle self, Handle constraint, Handle params,
                                         Handle dynamic_array_name, Handle entity_id,
                                         Handle entity_name) {
  // Three descriptors are needed because the shortcut below skips all three methods; it may be
  // taken only when none of them has been replaced.
  static const rt::Own own("_handle_visible_constraint"_n, "Field._handle_visible_constraint");
  static const rt::Own own_visibility("_get_visibility"_n, "Field._get_visibility");
  static const rt::Own own_evaluation("_get_valid_visible_evaluation"_n,
                                      "Field._get_valid_visible_evaluation");
  if (uses(own, self)) {
    // A fixed visibility of a field outside arrays is that value itself.
    if (PyBool_Check(constraint.ptr()) && dynamic_array_name.is_none() &&
        uses(own_visibility, self) && uses(own_evaluation, self)) {
      // The two possible answers are built once and kept for the life of the process. Sharing them
      // is possible because tuples are immutable, and borrow gives each caller its own reference.
      // Comparing with Py_True by address is enough, since Python has just one True and one False.
      static PyObject* shown = Py_BuildValue("(OO)", Py_True, Py_None);
      static PyObject* hidden = Py_BuildValue("(OO)", Py_False, Py_None);
      return rt::borrow<py::tuple>(constraint.ptr() == Py_True ? shown : hidden);
    }
    return handle_visible_constraint(type_of(self), constraint, params, dynamic_array_name,
                                     entity_id, entity_name);
  }
  // A replaced method may return any iterable of two values; as_pair turns it into the tuple that
  // callers expect and raises on another count.
  return as_pair(rt::call(self, "_handle_visible_constraint"_n, constraint, params,
                          dynamic_array_name, rt::kw("entity_id"_n, entity_id),
                          rt::kw("entity_name"_n, entity_name)));
}

// Needs no check of its own for a replaced method: cls_get_visibility makes it on the type.
py::object call_get_visibility(Handle self, Handle visible, Handle params,
                               Handle dynamic_array_name, Handle entity_id, Handle entity_name) {
  return cls_get_visibility(type_of(self), visible, params, dynamic_array_name, entity_id,
                            entity_name);
}

// Looks for a replaced _get_min_max on the element, then passes its type on, so that get_min_max
// can do the same for the evaluation method.
py::object call_get_min_max(Handle self, Handle constraint, Handle params,
                            Handle dynamic_array_name, Handle entity_id, Handle entity_name) {
  static const rt::Own own("_get_min_max"_n, "Field._get_min_max");
  if (uses(own, self))
    return get_min_max(type_of(self), constraint, params, dynamic_array_name, entity_id,
                       entity_name);
  return rt::call(self, "_get_min_max"_n, constraint, params, dynamic_array_name,
                  rt::kw("entity_id"_n, entity_id), rt::kw("entity_name"_n, entity_name));
}

// Dispatches by name on each call, so the body of the element's own class runs, such as the id
// checks of the entity fields. The return value is dropped: a check reports failure by raising.
void call_specific_validation(Handle self, Handle value, Handle params) {
  rt::call(self, "_specific_validation"_n, value, params);
}

// ---------------------------------------------------------------------------------
// The check of a submitted value

namespace {

// The boundary that applies to row `i`: one value per row, or one for every row.
py::object row_limit(const py::object& limit, Py_ssize_t i) {
  // A limit that is no list counts for each row, None included.
  if (!PyList_Check(limit.ptr())) return limit;
  // Rows past the end of a short list have no limit. The list only lends its item, so borrow takes
  // a reference that outlives the list.
  if (i < PyList_GET_SIZE(limit.ptr())) return rt::borrow(PyList_GET_ITEM(limit.ptr(), i));
  return py::none();
}

// Checks the submitted value of one field. Outside an array, or when the field is not visible, it
// returns valid_params, with the value added if it was checked. For an array it returns a new list
// with one small dictionary per row and does not write to valid_params itself, so the caller has
// to tell the two results apart.
py::object validate(Handle self, Handle location, Handle params, Handle valid_params,
                    Handle dynamic_array_name) {
  py::object name = rt::borrow(location);
  // A name set on the field wins over its location in the parametrization.
  py::object own_name = self_attr(self, "_name"_n);
  if (!own_name.is_none()) name = own_name;
  py::object visibility =
      call_get_visibility(self, self_attr(self, "_visible"_n), params, dynamic_array_name,
                          check_entity_id(), check_entity_name());
  // False or an empty list ends the work here: the value is neither checked nor added, so an
  // invalid value in a hidden field raises nothing.
  if (!rt::truth(visibility)) return rt::borrow(valid_params);
  if (dynamic_array_name.is_none()) {
    py::object value = get_key(params, name);
    // The check has to come before add_key: if it raises, the value never enters valid_params.
    call_specific_validation(self, value, params);
    add_key(valid_params, name, value);
    return rt::borrow(valid_params);
  }
  py::object rows = get_key(params, dynamic_array_name);
  // Rows are keyed by the bare field name. With the array "layers" and the name "layers.depth",
  // removing the prefix "layers." leaves "depth".
  py::object prefix = rt::steal(PyUnicode_Concat(dynamic_array_name.ptr(), py::str(".").ptr()));
  py::object item = rt::call(name, "replace"_n, prefix, py::str(""));

  // A number field's limits are evaluated for the whole array, so that row lookups and lookups of
  // other fields apply to each submitted row as they do in the editor.
  static const rt::Own own_number_check("_specific_validation"_n,
                                        "NumberField._specific_validation");
  // The shortcut holds only while the built-in number check is in force. A subclass with its own
  // _specific_validation goes through the general call and receives the row as its params.
  const bool number_rows = is_instance(self, classes().NumberField) && uses(own_number_check, self);
  py::object minimum, maximum;
  // The limits are computed once, before the loop, against the full parameter set. For other
  // fields both stay null and are not read.
  if (number_rows) {
    minimum = call_get_min_max(self, self_attr(self, "_min"_n), params, dynamic_array_name,
                               check_entity_id(), check_entity_name());
    maximum = call_get_min_max(self, self_attr(self, "_max"_n), params, dynamic_array_name,
                               check_entity_id(), check_entity_name());
  }
  // Each row gives one entry in the same position: rows with depth 2 and 5 give [{"depth": 2},
  // {"depth": 5}]. A check that raises abandons the whole list.
  py::list result;
  Py_ssize_t i = 0;
  for (py::handle row : rows) {
    py::object value = get_key(row, item);
    if (number_rows)
      number_check(self, value, row_limit(minimum, i), row_limit(maximum, i));
    else
      call_specific_validation(self, value, row);
    py::dict entry;
    if (PyDict_SetItem(entry.ptr(), item.ptr(), value.ptr()) < 0) rt::throw_current();
    result.append(entry);
    // Has to advance together with the rows, as it selects the limit belonging to the next one.
    ++i;
  }
  return result;
}

}  // namespace

void field_bodies(rt::Module& m) {
  // The settings are filled by position, so this order must match the members of FieldSettings.
  // All are Handles, so a reordered member would compile and silently swap two settings.
  m.body("Field.__init__", [](Handle self, Handle ui_name, Handle name, Handle prefix,
                              Handle suffix, Handle defaults, Handle flex, Handle visible,
                              Handle description) {
    field_init(self,
               FieldSettings{ui_name, name, prefix, suffix, defaults, flex, visible, description});
  });
  m.body("Field._type", [](Handle) {});
  m.body("Field._handle_visible_constraint",
         [](Handle cls, Handle constraint, Handle params, Handle dynamic_array_name,
            Handle entity_id, Handle entity_name) {
           return handle_visible_constraint(cls, constraint, params, dynamic_array_name, entity_id,
                                            entity_name);
         });
  m.body("Field._get_visibility",
         [](Handle cls, Handle visible, Handle params, Handle dynamic_array_name, Handle entity_id,
            Handle entity_name) {
           return get_visibility(cls, visible, params, dynamic_array_name, entity_id, entity_name);
         });
  // Receives no cls, unlike _get_visibility: the evaluation depends only on the operand and the
  // parameters. The same holds for the min and max evaluation below.
  m.body("Field._get_valid_visible_evaluation",
         [](Handle operand, Handle params, Handle entity_id, Handle entity_name) {
           return get_valid_visible_evaluation(operand, params, entity_id, entity_name);
         });
  m.body("Field._get_min_max", [](Handle cls, Handle constraint, Handle params,
                                  Handle dynamic_array_name, Handle entity_id, Handle entity_name) {
    return get_min_max(cls, constraint, params, dynamic_array_name, entity_id, entity_name);
  });
  m.body("Field._get_valid_min_max_evaluation",
         [](Handle operand, Handle params, Handle entity_id, Handle entity_name) {
           return get_valid_min_max_evaluation(operand, params, entity_id, entity_name);
         });
  m.body("Field._validate", [](Handle self, Handle name, Handle params, Handle valid_params,
                               Handle dynamic_array_name) {
    return validate(self, name, params, valid_params, dynamic_array_name);
  });
  // The base accepts any value, so a field class that needs a check has to register its own body
  // under this name.
  m.body("Field._specific_validation", [](Handle, Handle, Handle) {});
  m.body("Field._generate_entity_type", [](Handle, Handle) {});
  m.body("Field._generate", [](Handle, Handle, Handle, Handle, Handle, Handle) {});
}

}  // namespace lumora::parametrization
