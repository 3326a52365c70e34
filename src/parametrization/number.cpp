// Number, integer and date fields.
#include "parametrization/parametrization.hpp"

#include "parametrization/algo/date.hpp"

#include <datetime.h>

#include <algorithm>
#include <cmath>

namespace lumora::parametrization {

namespace {

// The closeness test of the step check: |a - b| <= max(1e-09 * max(|a|, |b|), ISCLOSE_ATOL).
bool close(Handle a, Handle b) {
  // The step check calls this twice because float remainders land on either side. With a range of
  // 1.0 and a step of 0.1 the remainder is 0.09999999999999995, far from 0 but within tolerance of
  // the step.
  const double x = rt::as_double(a), y = rt::as_double(b);
  const double atol = rt::as_double(rt::global("ISCLOSE_ATOL"_n));
  // Equality goes first so that two equal infinities count as close; their difference would be
  // NaN, which fails the last test.
  if (x == y) return true;
  // Without this line an infinity would be close to every finite number, since both the difference
  // and the relative tolerance would be infinite.
  if (std::isinf(x) || std::isinf(y)) return false;
  const double diff = std::fabs(x - y);
  // Against 0 the relative part is a billionth of the other value and can never cover it, so near
  // 0 only the absolute tolerance lets a small remainder through.
  return diff <= std::max(1e-09 * std::max(std::fabs(x), std::fabs(y)), atol);
}

// `op` is a number function of the C API that returns a new reference, taken over here, or null
// with a Python error set, which is thrown on as a C++ exception.
py::object binary(PyObject* (*op)(PyObject*, PyObject*), Handle a, Handle b) {
  PyObject* r = op(a.ptr(), b.ptr());
  if (!r) rt::throw_current();
  return rt::steal(r);
}

// The comparison can run Python code of the operands, so -1 (an error) must be told apart from
// false before the result is used.
bool compare(Handle a, Handle b, int op) {
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), op);
  if (r < 0) rt::throw_current();
  return r != 0;
}

// Tests the field's own configuration, not a submitted value. It reads the attributes afresh on
// each call, so limits changed after construction are tested as they stand now.
void validate_parameters(Handle self) {
  py::object minimum = self_attr(self, "_min"_n);
  py::object maximum = self_attr(self, "_max"_n);
  if (PyUnicode_Check(minimum.ptr()) || PyUnicode_Check(maximum.ptr()))
    rt::raise(PyExc_ValueError, "Min or max is of type str!");
  // Range and step are tested only when both limits pass `is_number`. With one limit that does
  // not, the method returns without an error and the step stays untested.
  if (!is_number(minimum) || !is_number(maximum)) return;
  if (compare(minimum, maximum, Py_GT)) rt::raise(PyExc_ValueError, "min is larger than max");
  py::object step = self_attr(self, "_step"_n);
  if (step.is_none()) return;
  // A step of 0 fails in the modulo with the division-by-zero error.
  py::object remainder =
      binary(PyNumber_Remainder, binary(PyNumber_Subtract, maximum, minimum), step);
  // The step must divide the range, not the limits themselves. For min 1, max 10 and step 3 the
  // remainder of 9 is 0 and passes; for min 0, max 10 and step 3 it is 1, near neither 0 nor 3,
  // and raises.
  if (close(remainder, py::int_(0)) || close(remainder, step)) return;
  rt::raise(PyExc_ValueError, "Provided step not valid");
}

// The type tests of a submitted number, then the configuration test.
void number_type_checks(Handle self, Handle value) {
  // The number test comes first, so a value of a wrong type gets this message even on an integer
  // field, and the later steps can rely on a number.
  if (!is_number(value))
    rt::raise(PyExc_ValueError,
              "NumberField value " + text(value) + " is not a number but " + type_text(value));
  // The integer rule hangs on the `_type` attribute, not on the class. It tests the type and not
  // the value, so a float such as 3.0 is refused although it is whole.
  py::object type = self_attr(self, "_type"_n);
  if (PyUnicode_Check(type.ptr()) && PyUnicode_CompareWithASCIIString(type.ptr(), "integer") == 0 &&
      !PyLong_Check(value.ptr()))
    rt::raise(PyExc_ValueError,
              "IntegerField value " + text(value) + " is not an integer but " + type_text(value));
  // Goes through the dispatching call so that a subclass's replaced test runs. A wrong
  // configuration therefore also surfaces when a value is submitted.
  call_validate_parameters(self);
}

// Both limits are inclusive and None means no limit. With min 5 a value of 5 passes and 4 raises.
// The minimum is tested first, so it gives the error if a value breaks both.
void limit_checks(Handle value, Handle minimum, Handle maximum) {
  if (!minimum.is_none() && compare(value, minimum, Py_LT))
    rt::raise(PyExc_ValueError,
              "NumberField value " + text(value) + " is lower than minimum " + text(minimum));
  if (!maximum.is_none() && compare(value, maximum, Py_GT))
    rt::raise(PyExc_ValueError,
              "NumberField value " + text(value) + " is higher than maximum " + text(maximum));
}

// Both constructors fill this with positional braces, and nearly all members have the same type,
// so a changed member order would still compile while mixing up the arguments.
struct NumberSettings {
  FieldSettings field;
  Handle step = Py_None;
  Handle min = Py_None;
  Handle max = Py_None;
  Handle min_message = Py_None;
  Handle max_message = Py_None;
  Handle num_decimals = Py_None;
  Handle variant = Py_None;
};

// The class name is taken from the object's runtime type, so an IntegerField or an app's subclass
// is named as itself in the warning.
void deprecated_message(Handle self, const char* which) {
  const std::string cls =
      text(rt::getattr(reinterpret_cast<PyObject*>(Py_TYPE(self.ptr())), "__name__"_n));
  rt::warn(PyExc_DeprecationWarning,
           cls + " `" + which +
               "` is deprecated and will be removed in the future. See upgrade "
               "instruction U80 for more detail.");
}

// The number attributes are stored only after every check has passed, so a refused argument leaves
// none of them set by this function.
void number_init(Handle self, const NumberSettings& s) {
  // The two message arguments only cause a warning; they are not stored and have no effect on the
  // limit errors.
  if (!s.min_message.is_none()) deprecated_message(self, "min_message");
  if (!s.max_message.is_none()) deprecated_message(self, "max_message");
  field_init(self, s.field);
  // A limit may be a callback instead of a number, so both go through the signature check; the
  // field's label is handed along with them.
  check_callback_signature(s.min, s.field.ui_name);
  check_callback_signature(s.max, s.field.ui_name);
  const Handle variant = s.variant;
  const bool slider =
      !variant.is_none() && PyUnicode_CompareWithASCIIString(variant.ptr(), "slider") == 0;
  // Accepted are None, "slider" and "standard", compared exactly, so "Slider" raises.
  if (!variant.is_none() && !slider &&
      PyUnicode_CompareWithASCIIString(variant.ptr(), "standard") != 0)
    rt::raise(PyExc_ValueError, "NumberField '" + text(variant) + "' is not a valid variant.");
  if (slider) {
    // The test is for None and not for truth, so a minimum of 0 counts as defined. It precedes the
    // static test so that a missing limit gets its own message.
    if (s.min.is_none() || s.max.is_none())
      rt::raise(PyExc_ValueError, "Both 'min' and 'max' need to be defined if variant is 'slider'");
    // A callback as limit is refused for a slider: its limits have to be known without evaluating
    // parameters.
    if (!plain_number(s.min.ptr()) || !plain_number(s.max.ptr()))
      rt::raise(PyExc_TypeError, "Both 'min' and 'max' need to be static if variant is 'slider'");
  }
  rt::setattr(self, "_step"_n, s.step);
  rt::setattr(self, "_min"_n, s.min);
  rt::setattr(self, "_max"_n, s.max);
  rt::setattr(self, "_num_decimals"_n, s.num_decimals);
  rt::setattr(self, "_variant"_n, s.variant);
}

// Builds the element from the attributes alone, without parameters. `visible`, `options` and
// `callback_exceptions` are placeholders that `number_generate` overwrites for each evaluation.
py::dict number_entity_type(Handle self, Handle name) {
  // A wrong configuration raises here, before any part of the element is built.
  call_validate_parameters(self);
  py::object minimum = self_attr(self, "_min"_n);
  py::object maximum = self_attr(self, "_max"_n);
  py::dict options;
  // Only limits that are plain numbers can be given at this point; a callback's limit is left out
  // until the evaluation works it out.
  if (plain_number(minimum.ptr())) put(options, "min"_n, minimum);
  if (plain_number(maximum.ptr())) put(options, "max"_n, maximum);
  py::dict e;
  put(e, "name"_n, element_name(self, name));
  put(e, "description"_n, self_attr(self, "_description"_n));
  put(e, "parametrization_path"_n, name);
  put(e, "type"_n, self_attr(self, "_type"_n));
  put(e, "ui_name"_n, self_attr(self, "_ui_name"_n));
  put(e, "prefix"_n, self_attr(self, "_prefix"_n));
  put(e, "suffix"_n, self_attr(self, "_suffix"_n));
  put(e, "options"_n, options);
  put(e, "default"_n, self_attr(self, "_default"_n));
  put(e, "num_decimals"_n, self_attr(self, "_num_decimals"_n));
  put(e, "flex"_n, self_attr(self, "_flex"_n));
  put(e, "visible"_n, Py_None);
  put(e, "callback_exceptions"_n, py::list());
  // `step` and `variant` are left out altogether when unset, unlike `num_decimals` or `default`,
  // which are present with None.
  py::object step = self_attr(self, "_step"_n);
  if (!step.is_none()) put(e, "step"_n, step);
  py::object variant = self_attr(self, "_variant"_n);
  if (!variant.is_none()) put(e, "variant"_n, variant);
  return e;
}

// The stored value that both limits of one evaluation compare with, read once.
struct Stored {
  // Kept apart from `value` because a null value is also a result: the parameter was looked up and
  // is missing. Without the flag the second limit would look it up again.
  bool read = false;
  py::object value;  // null when the parameter set lacks it
};

// The three parts match the tuple that the Python-level handlers return, in the same order.
// `violated` stays a Python object because a comparison may answer with something other than a
// bool; its truth is tested by the user of the result.
struct Limit {
  py::object value, failure, violated;
};

// Evaluates one limit and compares the stored value with it. A callback that fails does not end
// the walk: its error becomes the `failure` part, with no limit and no violation.
Limit limit_of(Handle self, bool is_min, Handle params, Handle dynamic_array_name, Handle entity_id,
               Handle entity_name, Handle param_path, Stored& stored) {
  py::object operand = rt::getattr(self, is_min ? "_min"_n : "_max"_n);
  py::object limit;
  auto error = exception_of([&] {
    limit = call_get_min_max(self, operand, params, dynamic_array_name, entity_id, entity_name);
  });
  if (error)
    return Limit{py::none(), callback_exception(is_min ? "min" : "max", *error), py::bool_(false)};
  py::object violated = py::bool_(false);
  // Inside a dynamic array the stored value is not compared here, so `violated` stays False.
  // Without a limit there is nothing to compare, and the parameter is not even read.
  if (dynamic_array_name.is_none() && !limit.is_none()) {
    if (!stored.read) {
      // Set before the lookup, so a parameter that is not found also counts as read. The missing
      // one becomes a null object, which the test below treats like None: no violation.
      stored.read = true;
      stored.value = rt::catching(
          param_not_found, [&] { return get_key(params, param_path); },
          [] { return py::object(); });
    }
    // The comparison is strict, matching the inclusive limits of `limit_checks`: with max 10 a
    // stored 10 is no violation and a stored 12 is one.
    if (stored.value && !stored.value.is_none())
      violated =
          rt::steal(PyObject_RichCompare(stored.value.ptr(), limit.ptr(), is_min ? Py_LT : Py_GT));
  }
  return Limit{limit, py::none(), violated};
}

py::tuple handle_min_max(Handle self, Handle params, Handle dynamic_array_name, Handle origin,
                         Handle entity_id, Handle entity_name, Handle param_path) {
  // The text test guards the comparison, so an origin that is no text ends in the ValueError below
  // instead of being read as a string.
  const bool is_min =
      PyUnicode_Check(origin.ptr()) && PyUnicode_CompareWithASCIIString(origin.ptr(), "min") == 0;
  const bool is_max =
      PyUnicode_Check(origin.ptr()) && PyUnicode_CompareWithASCIIString(origin.ptr(), "max") == 0;
  if (!is_min && !is_max) rt::raise(PyExc_ValueError, "'origin' should be 'min' or 'max'");
  // Each call has its own `Stored`, so when the limits are handled by separate calls the parameter
  // is read once for each of them.
  Stored stored;
  Limit l = limit_of(self, is_min, params, dynamic_array_name, entity_id, entity_name, param_path,
                     stored);
  return py::make_tuple(l.value, l.failure, l.violated);
}

// A replaced handler may return any iterable, not just a tuple. A wrong length raises with the
// wording of Python's own unpacking, for example "expected 3, got 2" for a pair.
py::tuple unpack_triple(const py::object& result) {
  py::tuple t = rt::steal<py::tuple>(PySequence_Tuple(result.ptr()));
  if (t.size() != 3)
    rt::raise(PyExc_ValueError, t.size() > 3 ? "too many values to unpack (expected 3)"
                                             : "not enough values to unpack (expected 3, got " +
                                                   std::to_string(t.size()) + ")");
  return t;
}

// _handle_min_constraint / _handle_max_constraint: the min/max handler with its origin.
py::tuple handle_limit(Handle self, const char* which, Handle params, Handle dynamic_array_name,
                       Handle entity_id, Handle entity_name, Handle param_path) {
  static const rt::Own own("_handle_min_max_constraint"_n,
                           "NumberField._handle_min_max_constraint");
  // The direct C++ call is taken only while the class still uses the kit's own method. Otherwise
  // the call goes through Python, with the keyword names a replacement has to accept.
  if (uses(own, self))
    return handle_min_max(self, params, dynamic_array_name, py::str(which), entity_id, entity_name,
                          param_path);
  return unpack_triple(
      rt::call(self, "_handle_min_max_constraint"_n, params, dynamic_array_name,
               rt::kw("origin"_n, py::str(which)), rt::kw("entity_id"_n, entity_id),
               rt::kw("entity_name"_n, entity_name), rt::kw("param_path"_n, param_path)));
}

// self._handle_min_constraint(...) or self._handle_max_constraint(...).
py::tuple call_handle_limit(Handle self, const char* which, Handle params,
                            Handle dynamic_array_name, Handle entity_id, Handle entity_name,
                            Handle param_path) {
  static const rt::Own own_min("_handle_min_constraint"_n, "NumberField._handle_min_constraint");
  static const rt::Own own_max("_handle_max_constraint"_n, "NumberField._handle_max_constraint");
  // Tells "min" from "max" by the second letter, so `which` must be one of these two texts.
  const bool is_min = which[1] == 'i';
  if (uses(is_min ? own_min : own_max, self))
    return handle_limit(self, which, params, dynamic_array_name, entity_id, entity_name,
                        param_path);
  return unpack_triple(
      rt::call(self, is_min ? "_handle_min_constraint"_n : "_handle_max_constraint"_n, params,
               dynamic_array_name, rt::kw("entity_id"_n, entity_id),
               rt::kw("entity_name"_n, entity_name), rt::kw("param_path"_n, param_path)));
}

// Evaluates the field for one walk: element, visibility, limits, then reports. Errors of the
// visibility and limit callbacks are gathered in `failures` rather than thrown.
void number_generate(Evaluation& out, Handle self, Handle name, Handle params, Handle entity_id,
                     Handle entity_name, Handle dynamic_array_name) {
  py::object element = call_generate_entity_type(self, name, Replaced::options_and_failures);
  py::list failures;
  py::object violated = py::bool_(false);
  py::tuple visibility = call_handle_visible_constraint(self, self_attr(self, "_visible"_n), params,
                                                        dynamic_array_name, entity_id, entity_name);
  if (rt::truth(visibility[1])) failures.append(visibility[1]);
  py::dict options;
  // For a hidden field the limit callbacks do not run: the element gets empty options, and no
  // violation is reported.
  if (rt::truth(visibility[0])) {
    py::object path = item_of(element, "name"_n);
    static const rt::Own own_min("_handle_min_constraint"_n, "NumberField._handle_min_constraint");
    static const rt::Own own_max("_handle_max_constraint"_n, "NumberField._handle_max_constraint");
    static const rt::Own own_min_max("_handle_min_max_constraint"_n,
                                     "NumberField._handle_min_max_constraint");
    Limit low, high;
    // The short way skips all three Python-level methods, so each must be the kit's own; one
    // replacement is enough to need the full calls. Both limits then share one `Stored`, and the
    // parameter is read at most once.
    if (uses(own_min, self) && uses(own_max, self) && uses(own_min_max, self)) {
      Stored stored;
      low = limit_of(self, true, params, dynamic_array_name, entity_id, entity_name, path, stored);
      high =
          limit_of(self, false, params, dynamic_array_name, entity_id, entity_name, path, stored);
    } else {
      py::tuple l =
          call_handle_limit(self, "min", params, dynamic_array_name, entity_id, entity_name, path);
      py::tuple h =
          call_handle_limit(self, "max", params, dynamic_array_name, entity_id, entity_name, path);
      // Brings the tuples into the same form as the short way, so the code below need not know
      // which branch ran.
      low = Limit{l[0], l[1], l[2]};
      high = Limit{h[0], h[1], h[2]};
    }
    if (rt::truth(low.failure)) failures.append(low.failure);
    if (rt::truth(high.failure)) failures.append(high.failure);
    // One violation is enough; the element is reported once even if the stored value breaks both
    // limits.
    violated = rt::truth(low.violated) ? low.violated : high.violated;
    if (!low.value.is_none()) put(options, "min"_n, low.value);
    if (!high.value.is_none()) put(options, "max"_n, high.value);
  }
  // Replaces the three placeholders of the static element. The limits now include those from
  // callbacks, and a limit of None has no entry in `options`.
  set_item(element, "visible"_n, visibility[0]);
  set_item(element, "options"_n, options);
  set_item(element, "callback_exceptions"_n, failures);
  // Inside a dynamic array failures stay on the element only, and a violation returned by a
  // replaced handler is not reported from here.
  if (dynamic_array_name.is_none()) {
    py::object label = self_attr(self, "_ui_name"_n);
    add_reports(out.failures, label, name, failures);
    if (rt::truth(violated)) {
      py::dict violation;
      put(violation, "label"_n, label);
      put(violation, "parametrization_path"_n, name);
      out.violations.append(violation);
    }
  }
  // A hidden element is added too, with its `visible` entry telling so.
  out.content.append(element);
}

// ---------------------------------------------------------------------------------
// Dates

PyDateTime_CAPI* datetime_api() {
  // The static is set by the first call that succeeds. If the import throws, it stays unset and
  // the next call tries again.
  static PyDateTime_CAPI* api = [] {
    auto* capi = static_cast<PyDateTime_CAPI*>(PyCapsule_Import(PyDateTime_CAPSULE_NAME, 0));
    if (!capi) rt::throw_current();
    return capi;
  }();
  return api;
}

py::object date_serialize(Handle value) {
  // The value's own ISO text: a date and time keeps its time (the reader takes it as its date).
  py::object iso = rt::call(value, "isoformat"_n);
  // None is let through as it is; any other result that is not text raises, since a subclass of
  // date may replace `isoformat`.
  if (!iso.is_none() && !PyUnicode_Check(iso.ptr()))
    rt::raise(PyExc_TypeError, std::string("Expected unicode, got ") + Py_TYPE(iso.ptr())->tp_name);
  return iso;
}

// Makes a plain `datetime.date` through the C API, without a Python-level call.
py::object new_date(const algo::Date& d) {
  PyDateTime_CAPI* api = datetime_api();
  return rt::steal(api->Date_FromDate(d.year, d.month, d.day, api->DateType));
}

// Tries two quick readings and then strptime. A quick reading that does not accept the text raises
// nothing; it falls through to the next way.
py::object date_parse(Handle value) {
  if (value.is_none()) return py::none();
  // Read on every call, so a replaced format takes effect: the first quick reading applies only
  // while the format is the one it implements.
  py::object format = rt::global("_DATE_FORMAT"_n);
  if (PyUnicode_Check(value.ptr()) && PyUnicode_IS_ASCII(value.ptr()) &&
      PyUnicode_Check(format.ptr()) &&
      PyUnicode_CompareWithASCIIString(format.ptr(), "%Y-%m-%d") == 0) {
    // The ASCII test above matters for the length too: only for ASCII text does the number of
    // characters equal the number of UTF-8 bytes.
    const char* s = PyUnicode_AsUTF8(value.ptr());
    algo::Date d;
    if (algo::parse_iso_date(std::string_view(s, PyUnicode_GET_LENGTH(value.ptr())), d))
      return new_date(d);
  }
  // A date stored as date-time text (as a date-time value set in the parameters is stored) reads
  // as the date it names.
  if (PyUnicode_Check(value.ptr()) && PyUnicode_IS_ASCII(value.ptr())) {
    // This reading does not depend on the format, so date-time text is accepted even when
    // `_DATE_FORMAT` has been replaced.
    const char* s = PyUnicode_AsUTF8(value.ptr());
    algo::Date d;
    if (algo::parse_iso_date_time(std::string_view(s, PyUnicode_GET_LENGTH(value.ptr())), d))
      return new_date(d);
  }
  // Anything the quick reading does not accept is parsed by strptime, which also gives the error.
  return rt::catching(
      PyExc_ValueError,
      [&] {
        // Looked up through the module's global at each call, so a replaced `datetime` there is
        // used.
        py::object parsed = rt::call(rt::getattr(rt::global("datetime"_n), "datetime"_n),
                                     "strptime"_n, value, format);
        return rt::call(parsed, "date"_n);
      },
      [](py::error_already_set& e) -> py::object {
        // Only a ValueError is reworded, with the original kept as its cause. A value that is no
        // text makes strptime raise TypeError, which passes on unchanged.
        rt::raise_from(rt::call(PyExc_ValueError,
                                "Cannot instantiate a datetime.date object: "
                                "value is not of format 'YYYY-MM-DD'"),
                       e);
      });
}

}  // namespace

// The second argument is not used; it is there for the signature of the registered body.
py::object date_read(Handle value, Handle) {
  return date_parse(value);
}

// For callers that have already worked out the limits. Types are tested first, so the comparisons
// get a number.
void number_check(Handle self, Handle value, Handle minimum, Handle maximum) {
  number_type_checks(self, value);
  limit_checks(value, minimum, maximum);
}

// Calls the kit's own test directly, or by name when a subclass has replaced it, so a replacement
// is never bypassed.
void call_validate_parameters(Handle self) {
  static const rt::Own own("_validate_parameters"_n, "NumberField._validate_parameters");
  if (uses(own, self))
    validate_parameters(self);
  else
    rt::call(self, "_validate_parameters"_n);
}

namespace {
// Before a number element built earlier is reused: its attributes are the same, so the kit's own
// configuration test would pass again; a replaced test runs.
void reuse_number(Handle self) {
  static const rt::Own own("_validate_parameters"_n, "NumberField._validate_parameters");
  if (!uses(own, self)) rt::call(self, "_validate_parameters"_n);
}
}  // namespace

void number_fields_bodies(rt::Module& m) {
  m.body("DateField.__init__", [](Handle self, Handle ui_name, Handle name, Handle defaults,
                                  Handle flex, Handle visible, Handle description) {
    // Prefix and suffix are not arguments of a date field, so those settings keep their defaults.
    field_init(self, FieldSettings{.ui_name = ui_name,
                                   .name = name,
                                   .defaults = defaults,
                                   .flex = flex,
                                   .visible = visible,
                                   .description = description});
  });
  // Registered with an empty body: a date field adds no test of its own to a submitted value.
  m.body("DateField._specific_validation", [](Handle, Handle, Handle) {});
  entity_type_body(m, "DateField._generate_entity_type", [](Handle self, Handle name) {
    py::object defaults = self_attr(self, "_default"_n);
    py::dict e;
    put(e, "name"_n, element_name(self, name));
    put(e, "description"_n, self_attr(self, "_description"_n));
    put(e, "parametrization_path"_n, name);
    put(e, "type"_n, self_attr(self, "_type"_n));
    put(e, "ui_name"_n, self_attr(self, "_ui_name"_n));
    put(e, "prefix"_n, Py_None);
    put(e, "suffix"_n, Py_None);
    put(e, "options"_n, py::list());
    // The default goes into the element as text, through the method by name so that a replaced
    // serializer is used. None is kept back because it has no `isoformat`.
    put(e, "default"_n,
        defaults.is_none() ? py::none() : rt::call(self, "_serialize_param"_n, defaults));
    put(e, "flex"_n, self_attr(self, "_flex"_n));
    put(e, "visible"_n, Py_None);
    put(e, "callback_exceptions"_n, py::list());
    return e;
  });
  generate_body(m, "DateField._generate",
                [](Evaluation& out, Handle self, Handle name, Handle params, Handle entity_id,
                   Handle entity_name, Handle dynamic_array_name) {
                  standard_generate(out, self, name, params, entity_id, entity_name,
                                    dynamic_array_name);
                });
  m.body("DateField._serialize_param", [](Handle value) { return date_serialize(value); });
  m.body("DateField._deserialize_param", date_read);

  m.body("NumberField.__init__",
         [](Handle self, Handle ui_name, Handle name, Handle prefix, Handle suffix, Handle defaults,
            Handle step, Handle min, Handle max, Handle min_message, Handle max_message,
            Handle num_decimals, Handle visible, Handle flex, Handle variant, Handle description) {
           // The inner braces fill the common field settings and the rest follows in member order,
           // so the order here has to follow `NumberSettings`.
           number_init(self, NumberSettings{{ui_name, name, prefix, suffix, defaults, flex, visible,
                                             description},
                                            step,
                                            min,
                                            max,
                                            min_message,
                                            max_message,
                                            num_decimals,
                                            variant});
         });
  m.body("NumberField._validate_parameters", [](Handle self) { validate_parameters(self); });
  m.body("NumberField._specific_validation", [](Handle self, Handle value, Handle params) {
    // Runs before the limits are worked out, so a value of a wrong type is refused without calling
    // their callbacks.
    number_type_checks(self, value);
    // Both limits are evaluated before either is compared. Unlike in `limit_of`, a callback's
    // error is not gathered here: it ends the validation, even if the value already breaks the
    // other limit.
    py::object minimum = call_get_min_max(self, self_attr(self, "_min"_n), params, Py_None,
                                          check_entity_id(), check_entity_name());
    py::object maximum = call_get_min_max(self, self_attr(self, "_max"_n), params, Py_None,
                                          check_entity_id(), check_entity_name());
    limit_checks(value, minimum, maximum);
  });
  // `reuse_number` is passed along so that a replaced configuration test still runs when an
  // element built earlier is used again.
  entity_type_body(
      m, "NumberField._generate_entity_type",
      [](Handle self, Handle name) { return number_entity_type(self, name); }, true, reuse_number);
  generate_body(m, "NumberField._generate",
                [](Evaluation& out, Handle self, Handle name, Handle params, Handle entity_id,
                   Handle entity_name, Handle dynamic_array_name) {
                  number_generate(out, self, name, params, entity_id, entity_name,
                                  dynamic_array_name);
                });
  m.body("NumberField._handle_min_max_constraint",
         [](Handle self, Handle params, Handle dynamic_array_name, Handle origin, Handle entity_id,
            Handle entity_name, Handle param_path) {
           return handle_min_max(self, params, dynamic_array_name, origin, entity_id, entity_name,
                                 param_path);
         });
  m.body("NumberField._handle_min_constraint",
         [](Handle self, Handle params, Handle dynamic_array_name, Handle entity_id,
            Handle entity_name, Handle param_path) {
           return handle_limit(self, "min", params, dynamic_array_name, entity_id, entity_name,
                               param_path);
         });
  m.body("NumberField._handle_max_constraint",
         [](Handle self, Handle params, Handle dynamic_array_name, Handle entity_id,
            Handle entity_name, Handle param_path) {
           return handle_limit(self, "max", params, dynamic_array_name, entity_id, entity_name,
                               param_path);
         });

  m.body("IntegerField.__init__", [](Handle self, Handle ui_name, Handle name, Handle prefix,
                                     Handle suffix, Handle defaults, Handle step, Handle min,
                                     Handle max, Handle min_message, Handle max_message,
                                     Handle visible, Handle flex, Handle description) {
    // Made once and never released, so the settings can refer to it at any time. An integer field
    // always has 0 decimals and no variant, so the slider rules do not apply and its element has
    // no `variant` entry.
    static PyObject* zero = PyLong_FromLong(0);
    number_init(
        self, NumberSettings{{ui_name, name, prefix, suffix, defaults, flex, visible, description},
                             step,
                             min,
                             max,
                             min_message,
                             max_message,
                             zero,
                             Py_None});
  });
}

}  // namespace lumora::parametrization
