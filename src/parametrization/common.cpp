// Helpers shared by the class groups: the module's classes, messages, callback failures and the
// building blocks of static and evaluated elements.
#include "parametrization/parametrization.hpp"

namespace lumora::parametrization {

namespace {
Classes g_classes;

PyObject* class_named(const py::dict& ns, const char* name) {
  PyObject* v = PyDict_GetItemString(ns.ptr(), name);
  if (!v) rt::raise(PyExc_ImportError, std::string("the declarations define no class ") + name);
  Py_INCREF(v);  // kept for the process, like the module
  return v;
}
}  // namespace

const Classes& classes() {
  return g_classes;
}

void cache_classes(rt::Module& m) {
  py::dict ns = m.dict();
  m.after([ns] {
    Classes& c = g_classes;
    c.Lookup = class_named(ns, "Lookup");
    c.FunctionLookup = class_named(ns, "FunctionLookup");
    c.RowLookup = class_named(ns, "RowLookup");
    c.BoolOperator = class_named(ns, "BoolOperator");
    c.DynamicArrayConstraint = class_named(ns, "DynamicArrayConstraint");
    c.DynamicArray = class_named(ns, "DynamicArray");
    c.Field = class_named(ns, "Field");
    c.NumberField = class_named(ns, "NumberField");
    c.OutputField = class_named(ns, "OutputField");
    c.HiddenField = class_named(ns, "HiddenField");
    c.LineBreak = class_named(ns, "LineBreak");
    c.Text = class_named(ns, "Text");
    c.Table = class_named(ns, "Table");
    c.SelectField = class_named(ns, "_SelectField");
    c.OptionField = class_named(ns, "OptionField");
    c.OptionListElement = class_named(ns, "OptionListElement");
    c.ActionButtonBase = class_named(ns, "_ActionButton");
    c.Group = class_named(ns, "_Group");
    c.Page = class_named(ns, "Page");
    c.Step = class_named(ns, "Step");
    c.Tab = class_named(ns, "Tab");
    c.Section = class_named(ns, "Section");
    c.GeoPointField = class_named(ns, "GeoPointField");
    c.GeoPolylineField = class_named(ns, "GeoPolylineField");
    c.GeoPolygonField = class_named(ns, "GeoPolygonField");
    c.EntityOptionFieldBase = class_named(ns, "_EntityOptionField");
    c.FileField = class_named(ns, "FileField");
  });
}

bool is_instance(Handle obj, PyObject* cls) {
  if (Py_TYPE(obj.ptr()) == reinterpret_cast<PyTypeObject*>(cls)) return true;
  const int r = PyObject_IsInstance(obj.ptr(), cls);
  if (r < 0) rt::throw_current();
  return r != 0;
}

bool is_instance(Handle obj, Handle cls) {
  return is_instance(obj, cls.ptr());
}

bool is_number(Handle v) {
  if (plain_number(v.ptr())) return true;
  static PyObject* number = [] {
    return py::object(py::module_::import("numbers").attr("Number")).release().ptr();
  }();
  return is_instance(v, number);
}

std::string text(Handle value) {
  return rt::str(value);
}

Py_ssize_t length(Handle value) {
  const Py_ssize_t n = PyObject_Length(value.ptr());
  if (n < 0) rt::throw_current();
  return n;
}

// ---------------------------------------------------------------------------------
// Errors, warnings, callback failures

bool is_param_not_found(const py::error_already_set& e) {
  return e.matches(rt::global("_ParamNotFoundError"_n));
}

void raise_param_not_found(Handle key) {
  py::object error = rt::call(rt::global("_ParamNotFoundError"_n), key);
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  rt::throw_current();
}

std::string missing_key(const py::error_already_set& e) {
  return text(rt::getattr(e.value(), "_key"_n));
}

void raise_from_none(PyObject* type, const std::string& message) {
  py::object error =
      py::reinterpret_steal<py::object>(PyObject_CallOneArg(type, py::str(message).ptr()));
  if (!error) rt::throw_current();
  PyException_SetCause(error.ptr(), nullptr);  // also suppresses the context
  PyErr_SetObject(type, error.ptr());
  rt::throw_current();
}

void user_warning(const std::string& message) {
  rt::warn(PyExc_UserWarning, message);
}

py::dict callback_exception(const char* origin, const py::error_already_set& e) {
  py::object error = e.value();
  PyObject* trace = PyException_GetTraceback(error.ptr());
  if (trace)
    Py_DECREF(trace);
  else if (e.trace())
    PyException_SetTraceback(error.ptr(), e.trace().ptr());
  py::dict failure;
  put(failure, "origin"_n, py::str(origin));
  if (is_instance(error, rt::global("UserException"_n)))
    put(failure, "message"_n, py::str(error));
  else
    put(failure, "message"_n, Py_None);
  rt::call(rt::global("logger"_n), "exception"_n, py::str(""), rt::kw("exc_info"_n, error));
  return failure;
}

void check_callback_signature(Handle callback, Handle ui_name) {
  if (!callable(callback)) return;
  const std::string sig = text(rt::call(rt::global("signature"_n), callback));
  if (sig.find("**kwargs") != std::string::npos) return;
  rt::raise(PyExc_TypeError, "Signature of callback function '" +
                                 text(rt::getattr(callback, "__name__"_n)) + "' in field '" +
                                 text(ui_name) + "' should be of format func(..., **kwargs)");
}

// ---------------------------------------------------------------------------------
// Element building blocks

py::object call_callback(Handle callback, Handle params, Handle entity_id, Handle entity_name) {
  return rt::call(callback, rt::kw("params"_n, params), rt::kw("entity_id"_n, entity_id),
                  rt::kw("entity_name"_n, entity_name));
}

py::object element_name(Handle self, Handle location) {
  py::object own = rt::getattr(self, "_name"_n);
  if (rt::truth(own)) return own;
  return py::reinterpret_borrow<py::object>(location);
}

void add_reports(py::list& reports, Handle label, Handle path, const py::list& failures) {
  for (py::handle failure : failures) {
    py::dict report;
    put(report, "label"_n, label);
    put(report, "parametrization_path"_n, path);
    put(report, "message"_n, py::object(failure["message"]));
    reports.append(report);
  }
}

py::dict evaluated(py::handle element, py::handle reports, py::handle violations) {
  py::dict result;
  put(result, "parametrization"_n, element);
  put(result, "callback_exceptions"_n, reports);
  put(result, "constraint_violations"_n, violations);
  return result;
}

py::dict standard_generate(Handle self, Handle name, Handle params, Handle entity_id,
                           Handle entity_name, Handle dynamic_array_name) {
  py::object element = call_generate_entity_type(self, name);
  py::list failures;
  py::tuple visibility = call_handle_visible_constraint(
      self, rt::getattr(self, "_visible"_n), params, dynamic_array_name, entity_id, entity_name);
  if (rt::truth(visibility[1])) failures.append(visibility[1]);
  element["visible"] = visibility[0];
  element["callback_exceptions"] = failures;
  py::list reports;
  if (dynamic_array_name.is_none())
    add_reports(reports, rt::getattr(self, "_ui_name"_n), name, failures);
  return evaluated(element, reports, py::list());
}

void field_init(Handle self, const FieldSettings& s) {
  if (!s.description.is_none()) {
    const Py_ssize_t n = length(s.description);
    if (n > 200)
      rt::raise(PyExc_ValueError, "The 'description' in field '" + text(s.ui_name) +
                                      "' exceeds the maximum number of characters (" +
                                      std::to_string(n) + " / 200)");
  }
  check_callback_signature(s.visible, s.ui_name);
  rt::setattr(self, "_ui_name"_n, s.ui_name);
  rt::setattr(self, "_name"_n, s.name);
  rt::setattr(self, "_description"_n, s.description);
  rt::setattr(self, "_prefix"_n, s.prefix);
  rt::setattr(self, "_suffix"_n, s.suffix);
  rt::setattr(self, "_default"_n, s.defaults);
  rt::setattr(self, "_flex"_n, s.flex);
  rt::setattr(self, "_visible"_n, s.visible);
}

py::object check_entity_id() {
  static PyObject* one = PyLong_FromLong(1);
  return py::reinterpret_borrow<py::object>(one);
}

py::object check_entity_name() {
  static PyObject* name = PyUnicode_InternFromString("entity");
  return py::reinterpret_borrow<py::object>(name);
}

}  // namespace lumora::parametrization
