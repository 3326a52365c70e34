// View and its decorators, which describe an app's views and check each view
// method's call and result; InteractionEvent, the outcome of a view interaction
// handed to a button's method.
#include "views/views.hpp"

namespace lumora::views {
namespace {

// Both limits are inclusive and count characters, not bytes: a description of 200 characters
// passes and one of 201 is refused.
constexpr Py_ssize_t kMaxDescription = 200;
constexpr Py_ssize_t kMaxUpdateLabel = 30;

[[noreturn]] void view_error(const std::string& message) {
  rt::raise(rt::global("ViewError"_n), message);
}

// None means that the setting was not given and passes under either limit. The error names the
// view by its label and gives both numbers, for example "(201 / 200)".
void check_length(const char* setting, Handle label, Handle text, Py_ssize_t limit) {
  if (is_none(text)) return;
  const Py_ssize_t length = PyUnicode_GET_LENGTH(text.ptr());
  if (length > limit)
    rt::raise(PyExc_ValueError, std::string("The '") + setting + "' in View " + rt::str(label) +
                                    " exceeds the maximum number of characters (" +
                                    std::to_string(length) + " / " + std::to_string(limit) + ")");
}

void view_init(Handle self, Handle label, Handle duration_guess, Handle description,
               Handle update_label, Handle kwargs) {
  // The lengths are checked before the types, so a view with both a wrong label and a too long
  // description fails with the ValueError, not with the ViewError.
  check_length("description", label, description, kMaxDescription);
  check_length("update_label", label, update_label, kMaxUpdateLabel);
  if (!PyUnicode_CheckExact(label.ptr()))
    view_error("Input argument 'label' should be of type string.");
  // The exact check also refuses subclasses of int, so True is no valid duration although Python
  // counts it as an integer.
  if (!PyLong_CheckExact(duration_guess.ptr()))
    view_error("Input argument 'duration_guess' should be an integer.");
  rt::setattr(self, "_label"_n, label);
  rt::setattr(self, "_duration_guess"_n, duration_guess);
  rt::setattr(self, "_description"_n, description);
  rt::setattr(self, "_update_label"_n, update_label);
  rt::setattr(self, "_view_settings"_n, kwargs);
}

// Constructor shared by both geometry decorators: it turns the axis name into a vector and leaves
// the storing to View.__init__. The three settings passed on by keyword end up in
// `_view_settings`.
void geometry_view_init(rt::Args& a) {
  Handle view_mode = a[5], default_shadow = a[6], up_axis = a[7];
  // A value that is not a string compares as unequal instead of failing, so an `up_axis` of None
  // reaches the ValueError of the last branch.
  const auto is = [](Handle v, const char* text) {
    return PyUnicode_Check(v.ptr()) && PyUnicode_CompareWithASCIIString(v.ptr(), text) == 0;
  };
  py::list up;
  if (is(up_axis, "Y")) {
    // The conflict exists for "Y" alone; "Z" is accepted together with "2D".
    if (is(view_mode, "2D"))
      rt::raise(PyExc_ValueError, "Cannot set 'up_axis' if view_mode is set to '2D'.");
    up = py::list(py::make_tuple(0, 1, 0));
  } else if (is(up_axis, "Z")) {
    up = py::list(py::make_tuple(0, 0, 1));
  } else {
    rt::raise(PyExc_ValueError, "'up_axis' should be 'Y' or 'Z'.");
  }
  rt::call(declared<"View.__init__">(), a[0], a[1], a[2], rt::kw("description"_n, a[3]),
           rt::kw("update_label"_n, a[4]), rt::kw("view_mode"_n, view_mode),
           rt::kw("default_shadow"_n, default_shadow), rt::kw("up_axis"_n, up));
}

// Runs on each call of a decorated method: checks the signature, calls the method, then checks the
// result. A wrong signature is therefore reported at the first call and not when the decorator is
// applied. `_view_function` must have been set by `View.__call__`.
py::object view_wrapper(Handle self, Handle args, Handle kwargs) {
  py::object function = rt::getattr(self, "_view_function"_n);
  py::object name = rt::getattr(function, "__name__"_n);
  py::object sig = rt::call(rt::global("signature"_n), function);
  // The search is in the signature's text, so the name matters: "(self, params, **kwargs)" passes,
  // while "(self, **options)" is refused.
  const Py_ssize_t at =
      PyUnicode_Find(py::str(sig).ptr(), py::str("**kwargs").ptr(), 0, PY_SSIZE_T_MAX, 1);
  // -2 means that the search itself failed with a Python error set, and -1 that nothing was found.
  // Testing for -2 first keeps that error from being replaced by the ViewError below.
  if (at == -2) rt::throw_current();
  if (at < 0)
    view_error("Signature of view method '" + rt::str(name) +
               "' should be of format func(self, ..., **kwargs)");
  // Listing the parameter mapping yields its keys, the parameter names in order; the first one
  // decides how the method is called.
  py::object params = rt::steal(PySequence_List(rt::getattr(sig, "parameters"_n).ptr()));
  const bool with_self =
      PyList_GET_SIZE(params.ptr()) > 0 &&
      PyUnicode_CompareWithASCIIString(PyList_GET_ITEM(params.ptr(), 0), "self") == 0;
  // A method without `self` is called with the keyword arguments alone.
  py::object result = with_self ? rt::call_star(function, args, kwargs)
                                : rt::call_star(function, py::tuple(), kwargs);
  py::object result_type = rt::getattr(self, "result_type"_n);
  // Instances of subclasses of the result type pass too; a negative answer is an error raised by
  // the check itself.
  const int fits = PyObject_IsInstance(result.ptr(), result_type.ptr());
  if (fits < 0) rt::throw_current();
  if (!fits)
    view_error("Result of view method '" + rt::str(name) + "' should be of type '" +
               rt::str(rt::getattr(result_type, "__name__"_n)) + "'.");
  return result;
}

py::object view_serialize(Handle self) {
  py::object d = new_dict();
  put(d, "label"_n, rt::getattr(self, "_label"_n));
  put(d, "duration_guess"_n, rt::getattr(self, "_duration_guess"_n));
  put(d, "description"_n, rt::getattr(self, "_description"_n));
  put(d, "update_label"_n, rt::getattr(self, "_update_label"_n));
  put(d, "view_settings"_n, rt::getattr(self, "_view_settings"_n));
  put(d, "view_type"_n, rt::getattr(rt::getattr(self, "result_type"_n), "_view_type_name"_n));
  return d;
}

// Builds the event through `cls`, so a subclass gets an instance of its own. Keys other than
// "type" and "value" are ignored.
py::object event_from_dict(Handle cls, Handle event) {
  py::object type = rt::steal(PyObject_GetItem(event.ptr(), "type"_n.ptr()));
  py::object value = rt::steal(PyObject_GetItem(event.ptr(), "value"_n.ptr()));
  return rt::call(cls, type, value);
}

}  // namespace

void decorator_bodies(rt::Module& m) {
  m.body("View.__init__", view_init);
  // Applying the decorator stores the method and hands back `_wrapper` in its place. A View object
  // holds one method: applying the same object again replaces the earlier one.
  m.body("View.__call__", [](Handle self, Handle view_function) {
    rt::setattr(self, "_view_function"_n, view_function);
    return rt::getattr(self, "_wrapper"_n);
  });
  // The base has no result type. A subclass has to supply one, since both the check in
  // view_wrapper and "view_type" in view_serialize read it.
  m.body("View.result_type", [](Handle) -> py::object { not_implemented(); });
  m.body("View._wrapper", view_wrapper);
  m.body("View._serialize", view_serialize);
  m.body("GeometryView.__init__", geometry_view_init);
  m.body("GeometryAndDataView.__init__", geometry_view_init);

  m.body("InteractionEvent.__init__", [](Handle self, Handle event_type, Handle value) {
    rt::setattr(self, "type"_n, event_type);
    rt::setattr(self, "value"_n, value);
  });
  m.body("InteractionEvent._from_dict", event_from_dict);
}

}  // namespace lumora::views
