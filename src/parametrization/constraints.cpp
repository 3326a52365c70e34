// Constraint operands: lookups, function lookups, row lookups, the boolean operators and the
// per-row dynamic array constraint.
#include "parametrization/parametrization.hpp"

#include <cmath>

namespace lumora::parametrization {

namespace {

bool is_lookup_or_operator(Handle v) {
  const Classes& c = classes();
  return is_instance(v, c.Lookup) || is_instance(v, c.BoolOperator);
}

// Raises TypeError(operand): its text is the operand's text form.
[[noreturn]] void raise_not_boolean(Handle operand) {
  rt::raise(rt::call(PyExc_TypeError, operand));
}

// The truth value an operand of And, Or and Not stands for.
bool operand_value(Handle operand, Handle params) {
  if (!is_lookup_or_operator(operand)) return rt::truth(operand);
  py::object value = evaluate(operand, params);
  if (!PyBool_Check(value.ptr())) raise_not_boolean(operand);
  return value.ptr() == Py_True;
}

// And and Or evaluate every operand, also once the result is settled, so that an operand that
// cannot be evaluated is reported whatever the operands before it gave.
bool all_of(Handle operands, Handle params) {
  bool result = true;
  for (py::handle o : rt::borrow<py::tuple>(operands)) result = operand_value(o, params) && result;
  return result;
}

bool any_of(Handle operands, Handle params) {
  bool result = false;
  for (py::handle o : rt::borrow<py::tuple>(operands)) result = operand_value(o, params) || result;
  return result;
}

void check_boolean_operand(Handle operand) {
  if (PyBool_Check(operand.ptr()) || is_lookup_or_operator(operand)) return;
  rt::raise(
      PyExc_TypeError,
      "Operand '" + text(operand) +
          "' cannot evaluate to a boolean. Please use types Lookup, BoolOperator, or boolean.");
}

void check_string_in_params(Handle params, Handle operand) {
  if (!PyUnicode_Check(operand.ptr())) return;
  const bool found = rt::catching(
      param_not_found,
      [&] {
        get_key(params, operand);
        return true;
      },
      [] { return false; });
  if (!found) return;
  const std::string name = text(operand);
  user_warning("Operand '" + name + "' is found in the params. Did you mean to use Lookup('" +
               name + "') instead?");
}

// numpy's allclose of two floats with its default tolerances.
bool floats_close(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return false;
  if (std::isinf(a) || std::isinf(b)) return a == b;
  return std::fabs(a - b) <= 1e-08 + 1e-05 * std::fabs(b);
}

py::object is_equal(Handle self, Handle params) {
  py::object first = self_attr(self, "_operand1"_n);
  py::object second = self_attr(self, "_operand2"_n);
  check_string_in_params(params, first);
  check_string_in_params(params, second);
  if (is_lookup_or_operator(first)) first = evaluate(first, params);
  if (is_lookup_or_operator(second)) second = evaluate(second, params);
  if (Py_TYPE(first.ptr()) != Py_TYPE(second.ptr())) return py::bool_(false);
  if (PyFloat_Check(first.ptr()))
    return py::bool_(floats_close(rt::as_double(first), rt::as_double(second)));
  PyObject* r = PyObject_RichCompare(first.ptr(), second.ptr(), Py_EQ);
  if (!r) rt::throw_current();
  return rt::steal(r);
}

void is_equal_init(Handle self, Handle operand1, Handle operand2) {
  rt::setattr(self, "_operand1"_n, operand1);
  rt::setattr(self, "_operand2"_n, operand2);
}

py::object lookup_evaluate(Handle self, Handle params) {
  return get_key(params, self_attr(self, "_target"_n));
}

void lookup_init(Handle self, Handle target) {
  if (target.is_none()) rt::raise(PyExc_NotImplementedError, "Can only lookup string");
  rt::setattr(self, "_target"_n, target);
}

}  // namespace

py::object evaluate(Handle operand, Handle params) {
  static const rt::Own own_lookup("_evaluate"_n, "Lookup._evaluate");
  static const rt::Own own_row_lookup("_evaluate"_n, "RowLookup._evaluate");
  static const rt::Own own_and("_evaluate"_n, "And._evaluate");
  static const rt::Own own_or("_evaluate"_n, "Or._evaluate");
  static const rt::Own own_not("_evaluate"_n, "Not._evaluate");
  static const rt::Own own_is_equal("_evaluate"_n, "IsEqual._evaluate");
  static const rt::Own own_is_not_equal("_evaluate"_n, "IsNotEqual._evaluate");
  // Operators nest to any depth.
  const rt::Recursion level(" while evaluating a constraint");
  PyTypeObject* type = Py_TYPE(operand.ptr());
  if (uses(own_lookup, type) || uses(own_row_lookup, type)) return lookup_evaluate(operand, params);
  if (uses(own_is_equal, type)) return is_equal(operand, params);
  if (uses(own_is_not_equal, type)) return py::bool_(!rt::truth(is_equal(operand, params)));
  if (uses(own_and, type)) return py::bool_(all_of(rt::getattr(operand, "_operands"_n), params));
  if (uses(own_or, type)) return py::bool_(any_of(rt::getattr(operand, "_operands"_n), params));
  if (uses(own_not, type))
    return py::bool_(!operand_value(rt::getattr(operand, "_operand"_n), params));
  return rt::call(operand, "_evaluate"_n, params);
}

namespace {

py::object text_form(const char* before, Handle inner, const char* after) {
  return py::str(before + text(inner) + after);
}

// The numbers of positional parameters of `func` and of those with a default value, as a call
// of `func` sees them (a bound method without its bound first parameter).
std::pair<Py_ssize_t, Py_ssize_t> positional_counts(Handle func) {
  if (PyFunction_Check(func.ptr())) {
    py::object spec = rt::call(rt::global("getfullargspec"_n), func);
    py::object defaults = rt::getattr(spec, "defaults"_n);
    return {length(rt::getattr(spec, "args"_n)), defaults.is_none() ? 0 : length(defaults)};
  }
  // getfullargspec raises its own TypeError for what it cannot inspect.
  rt::call(rt::global("getfullargspec"_n), func);
  const py::object sig = rt::call(rt::global("signature"_n), func);
  py::object parameter = rt::getattr(py::module_::import("inspect"), "Parameter"_n);
  py::object empty = rt::getattr(parameter, "empty"_n);
  py::object positional_only = rt::getattr(parameter, "POSITIONAL_ONLY"_n);
  py::object positional = rt::getattr(parameter, "POSITIONAL_OR_KEYWORD"_n);
  Py_ssize_t n = 0, with_default = 0;
  for (py::handle p : rt::call(rt::getattr(sig, "parameters"_n), "values"_n)) {
    py::object kind = rt::getattr(p, "kind"_n);
    if (!kind.equal(positional_only) && !kind.equal(positional)) continue;
    ++n;
    if (!rt::getattr(p, "default"_n).is(empty)) ++with_default;
  }
  return {n, with_default};
}

void lookups_bodies(rt::Module& m) {
  m.body("Lookup.__init__", [](Handle self, Handle target) { lookup_init(self, target); });
  m.body("Lookup.__repr__",
         [](Handle self) { return text_form("Lookup('", self_attr(self, "_target"_n), "')"); });
  m.body("Lookup._evaluate",
         [](Handle self, Handle params) { return lookup_evaluate(self, params); });

  m.body("FunctionLookup.__init__", [](Handle self, Handle func, Handle func_args, Handle) {
    const auto [nargs, ndefaults] = positional_counts(func);
    const Py_ssize_t minimum = nargs - std::min(ndefaults, nargs);
    const Py_ssize_t given = length(func_args);
    if (given < minimum || given > nargs)
      rt::raise(PyExc_TypeError, "Lookup function " + text(rt::getattr(func, "__name__"_n)) +
                                     " requires from " + std::to_string(minimum) + " to " +
                                     std::to_string(nargs) + " arguments (" +
                                     std::to_string(given) + " given)");
    rt::setattr(self, "_nargs"_n, py::int_(nargs));
    rt::setattr(self, "_ndefaults"_n, py::int_(ndefaults));
    rt::setattr(self, "_func"_n, func);
    rt::setattr(self, "_func_args"_n, func_args);
  });
  m.body("FunctionLookup.__repr__", [](Handle self) {
    return text_form("FunctionLookup(", rt::getattr(self_attr(self, "_func"_n), "__name__"_n),
                     ", ...)");
  });
  m.body("FunctionLookup._evaluate", [](Handle self, Handle params) {
    const Classes& c = classes();
    py::tuple given = rt::borrow<py::tuple>(self_attr(self, "_func_args"_n));
    py::tuple args(given.size());
    for (size_t i = 0; i < given.size(); ++i) {
      py::object arg = given[i];
      if (PyUnicode_Check(arg.ptr()))
        check_string_in_params(params, arg);
      else if (is_instance(arg, c.Lookup) || is_instance(arg, c.BoolOperator) ||
               is_instance(arg, c.FunctionLookup))
        arg = evaluate(arg, params);
      args[i] = arg;
    }
    return rt::call_star(self_attr(self, "_func"_n), args);
  });

  m.body("RowLookup.__init__", [](Handle self, Handle target) { lookup_init(self, target); });
  m.body("RowLookup.__repr__",
         [](Handle self) { return text_form("RowLookup('", self_attr(self, "_target"_n), "')"); });
  m.body("RowLookup._evaluate",
         [](Handle self, Handle row_params) { return lookup_evaluate(self, row_params); });
}

void operators_bodies(rt::Module& m) {
  m.body("BoolOperator._evaluate", [](Handle, Handle) {});
  for (const char* init : {"And.__init__", "Or.__init__"})
    m.body(init, [](Handle self, Handle operands) {
      for (py::handle o : rt::borrow<py::tuple>(operands)) check_boolean_operand(o);
      rt::setattr(self, "_operands"_n, operands);
    });
  m.body("And._evaluate",
         [](Handle self, Handle params) { return all_of(self_attr(self, "_operands"_n), params); });
  m.body("Or._evaluate",
         [](Handle self, Handle params) { return any_of(self_attr(self, "_operands"_n), params); });
  m.body("Not.__init__", [](Handle self, Handle operand) {
    check_boolean_operand(operand);
    rt::setattr(self, "_operand"_n, operand);
  });
  m.body("Not._evaluate", [](Handle self, Handle params) {
    return !operand_value(self_attr(self, "_operand"_n), params);
  });
  m.body("IsEqual.__init__", [](Handle self, Handle operand1, Handle operand2) {
    is_equal_init(self, operand1, operand2);
  });
  m.body("IsEqual._evaluate", [](Handle self, Handle params) { return is_equal(self, params); });
  m.body("_check_string_in_params", [](Handle params, Handle operands) {
    for (py::handle o : rt::borrow<py::tuple>(operands)) check_string_in_params(params, o);
  });
  m.body("IsNotEqual._evaluate",
         [](Handle self, Handle params) { return !rt::truth(is_equal(self, params)); });
  m.body("IsTrue.__init__",
         [](Handle self, Handle operand) { is_equal_init(self, operand, Py_True); });
  m.body("IsFalse.__init__",
         [](Handle self, Handle operand) { is_equal_init(self, operand, Py_False); });
  m.body("IsNotNone.__init__",
         [](Handle self, Handle operand) { is_equal_init(self, operand, Py_None); });
}

void array_constraint_bodies(rt::Module& m) {
  m.body("DynamicArrayConstraint.__init__", [](Handle self, Handle dynamic_array_name,
                                               Handle operand) {
    const Classes& c = classes();
    if (!is_instance(operand, c.Lookup) && !is_instance(operand, c.BoolOperator) &&
        !is_instance(operand, c.FunctionLookup))
      rt::raise(PyExc_NotImplementedError, "Can only invert Lookup, BoolOperator, FunctionLookup");
    rt::setattr(self, "_dynamic_array_name"_n, dynamic_array_name);
    rt::setattr(self, "_operand"_n, operand);
  });
  m.body("DynamicArrayConstraint.__repr__", [](Handle self) {
    return text_form("DynamicArrayConstraint('", self_attr(self, "_dynamic_array_name"_n),
                     "', ...)");
  });
  m.body("DynamicArrayConstraint._evaluate", [](Handle self, Handle params) -> py::object {
    py::object rows = get_key(params, self_attr(self, "_dynamic_array_name"_n));
    if (!PyList_Check(rows.ptr())) return py::bool_(true);
    py::object operand = self_attr(self, "_operand"_n);
    py::list result;
    for (py::handle row : rows) {
      py::dict per_row;
      if (PyDict_Merge(per_row.ptr(), params.ptr(), 1) < 0) rt::throw_current();
      put(per_row, "$row"_n, row);
      result.append(evaluate(operand, per_row));
    }
    return result;
  });
}

}  // namespace

void constraints_bodies(rt::Module& m) {
  lookups_bodies(m);
  operators_bodies(m);
  array_constraint_bodies(m);
}

}  // namespace lumora::parametrization
