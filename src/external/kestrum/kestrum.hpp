// lumora.external.kestrum: declarations shared by the class groups of the module.
#pragma once

#include "runtime/rt.hpp"

#include <string>
#include <string_view>

namespace lumora::kestrum {

namespace py = pybind11;
using rt::Handle;

// The class groups, in the order of the declarations file.
void analysis_bodies(rt::Module& m);
void schedule_bodies(rt::Module& m);  // DrainageSimpleMode, VerticalDrain
void metadata_bodies(rt::Module& m);  // Metadata, _Material
void geometry_bodies(rt::Module& m);  // _Point, _Curve, _CurveList, _Layer, _Vertical, _Geometry1D
void load_bodies(rt::Module& m);
void model_bodies(rt::Module& m);  // _Model
void model_1d_bodies(rt::Module& m);
void model_2d_bodies(rt::Module& m);
void parser_bodies(rt::Module& m);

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
inline std::string text(Handle value) {
  return rt::str(value);
}

// The type error of a text parameter that is not text.
[[noreturn]] inline void not_text(const char* parameter, Handle value) {
  rt::raise(PyExc_TypeError, std::string("Argument '") + parameter +
                                 "' has incorrect type (expected str, got " +
                                 Py_TYPE(value.ptr())->tp_name + ")");
}

// The number of characters (code points) of a text.
inline Py_ssize_t length(Handle value) {
  const Py_ssize_t n = PyObject_Length(value.ptr());
  if (n < 0) rt::throw_current();
  return n;
}

inline py::object item(Handle sequence, Py_ssize_t index) {
  return rt::steal(PySequence_GetItem(sequence.ptr(), index));
}

inline py::list as_list(Handle iterable) {
  PyObject* r = PySequence_List(iterable.ptr());
  if (!r) rt::throw_current();
  return rt::steal<py::list>(r);
}

// ---------------------------------------------------------------------------------
// The geometry classes as declared, kept once the declarations have run (so that a class
// replaced in the module namespace is not taken for the kit's own).

struct Classes {
  PyObject* point = nullptr;
  PyObject* curve = nullptr;
  PyObject* curve_list = nullptr;
  PyObject* pl_line = nullptr;
  PyObject* boundary = nullptr;
};
Classes& classes();
void keep_classes();

// The coordinate of a point: the stored float of the kit's own point, else its property.
py::object point_x(Handle point);
py::object point_y(Handle point);
double as_number(Handle value);

// Whether points and curves use the kit's own equality (exact type, own __eq__), so that
// their coordinates decide it.
bool own_point(Handle value);
bool own_curve(Handle value);
bool own_curve_list(Handle value);

// Point equality as the points define it (not the identity shortcut of containers).
bool points_equal(Handle a, Handle b);

// Keys of equality by coordinates: a tuple of the coordinates (a curve: its two points, a
// curve list: all its curves), or a null object when the value does not use the kit's own
// equality or a coordinate is not a number (which equals nothing).
py::object point_key(Handle point);
py::object curve_key(Handle curve);
py::object curve_list_key(Handle curves);

// The curves of a curve list: the stored list of the kit's own, else its property.
py::object curves_of(Handle curve_list);

}  // namespace lumora::kestrum
