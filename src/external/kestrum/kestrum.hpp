// lumora.external.kestrum: declarations shared by the class groups of the module.
#pragma once

#include "runtime/rt.hpp"

#include <string>
#include <string_view>

namespace lumora::kestrum {

namespace py = pybind11;
using rt::Handle;

// The class groups, in the order of the declarations file.
void declare_analysis(rt::Module& m);
void declare_schedules(rt::Module& m);   // DrainageSimpleMode, VerticalDrain
void declare_metadata(rt::Module& m);    // Metadata, _Material
void declare_geometry(rt::Module& m);    // _Point, _Curve, _CurveList, _Layer, _Vertical, _Geometry1D
void declare_loads(rt::Module& m);
void declare_model(rt::Module& m);       // _Model
void declare_model_1d(rt::Module& m);
void declare_model_2d(rt::Module& m);
void declare_parser(rt::Module& m);

// ---------------------------------------------------------------------------------
// Helpers

inline bool is_instance(Handle value, Handle type) {
  const int r = PyObject_IsInstance(value.ptr(), type.ptr());
  if (r < 0) rt::throw_current();
  return r == 1;
}

inline bool equal(Handle a, Handle b) {
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
  if (r < 0) rt::throw_current();
  return r == 1;
}

// a < b, a <= b, ... with Python's comparison.
inline bool compare(Handle a, Handle b, int op) {
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), op);
  if (r < 0) rt::throw_current();
  return r == 1;
}

// lower <= value <= upper with Python's comparison (not a number fails).
inline bool within(Handle value, double lower, double upper) {
  return compare(py::float_(lower), value, Py_LE) && compare(value, py::float_(upper), Py_LE);
}

// Raises the module's ModelError (looked up now, so apps and tests can replace it).
[[noreturn]] inline void model_error(const std::string& message) {
  rt::raise(rt::global("ModelError"_n), message);
}

// The text of a value inside a message: numbers in their shortest form that reads back, enum
// members as Enum.MEMBER (Python's str()).
inline std::string text(Handle value) { return rt::str(value); }

// The type error of a text parameter that is not text.
[[noreturn]] inline void not_text(const char* parameter, Handle value) {
  rt::raise(PyExc_TypeError, std::string("Argument '") + parameter + "' has incorrect type (expected str, got " +
                                 Py_TYPE(value.ptr())->tp_name + ")");
}

// The number of characters (code points) of a text.
inline Py_ssize_t length(Handle value) {
  const Py_ssize_t n = PyObject_Length(value.ptr());
  if (n < 0) rt::throw_current();
  return n;
}

inline py::object item(Handle sequence, Py_ssize_t index) {
  PyObject* r = PySequence_GetItem(sequence.ptr(), index);
  if (!r) rt::throw_current();
  return py::reinterpret_steal<py::object>(r);
}

inline py::list as_list(Handle iterable) {
  PyObject* r = PySequence_List(iterable.ptr());
  if (!r) rt::throw_current();
  return py::reinterpret_steal<py::list>(r);
}

}  // namespace lumora::kestrum
