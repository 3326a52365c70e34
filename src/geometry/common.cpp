// Shared helpers of the geometry declarations: module state, tolerances, value construction.
#include "geometry/geometry.hpp"

#include <pybind11/numpy.h>

#include <climits>
#include <cstring>

namespace lumora::geometry {

State& state() {
  static State s;
  return s;
}

PyObject* keep(py::handle obj) {
  PyObject* p = obj.ptr();
  Py_XINCREF(p);
  return p;
}

PyObject* global(const rt::Name& name) {
  PyObject* v = PyDict_GetItemWithError(state().globals, name.ptr());
  if (!v) {
    if (!PyErr_Occurred()) PyErr_Format(PyExc_NameError, "name '%U' is not defined", name.ptr());
    rt::throw_current();
  }
  return v;
}

algo::Tolerance package_tolerance() {
  return {rt::as_double(global(names::ISCLOSE_RTOL)), rt::as_double(global(names::ISCLOSE_ATOL))};
}

double package_atol() { return rt::as_double(global(names::ISCLOSE_ATOL)); }

algo::LineTolerances line_tolerances() {
  const algo::Tolerance t = package_tolerance();
  return algo::line_tolerances(t.rel, t.abs);
}

double attr_double(PyObject* obj, const rt::Name& name) {
  PyObject* v = PyObject_GetAttr(obj, name.ptr());
  if (!v) rt::throw_current();
  double d;
  if (PyFloat_CheckExact(v)) {
    d = PyFloat_AS_DOUBLE(v);
  } else {
    d = PyFloat_AsDouble(v);
    if (d == -1.0 && PyErr_Occurred()) {
      Py_DECREF(v);
      rt::throw_current();
    }
  }
  Py_DECREF(v);
  return d;
}

namespace {

py::object bare_instance(PyObject* cls) {
  static PyObject* empty = PyTuple_New(0);
  auto* type = reinterpret_cast<PyTypeObject*>(cls);
  return steal(type->tp_new(type, empty, nullptr));
}

void set3(PyObject* obj, const rt::Name& a, const rt::Name& b, const rt::Name& c, double x,
          double y, double z) {
  rt::setattr(obj, a, float_(x));
  rt::setattr(obj, b, float_(y));
  rt::setattr(obj, c, float_(z));
}

}  // namespace

py::object new_point(double x, double y, double z) {
  py::object p = bare_instance(state().point);
  set3(p.ptr(), names::_x, names::_y, names::_z, x, y, z);
  return p;
}

py::object new_vector(double x, double y, double z) {
  py::object v = bare_instance(state().vector);
  set3(v.ptr(), names::x, names::y, names::z, x, y, z);
  return v;
}

py::object call3(PyObject* cls, double x, double y, double z) {
  py::object a = float_(x), b = float_(y), c = float_(z);
  PyObject* args[] = {a.ptr(), b.ptr(), c.ptr()};
  return steal(PyObject_Vectorcall(cls, args, 3, nullptr));
}

py::object vector_like(PyObject* self, const Vec3& v) {
  PyObject* cls = reinterpret_cast<PyObject*>(Py_TYPE(self));
  if (cls == state().vector) return new_vector(v.x, v.y, v.z);
  return call3(cls, v.x, v.y, v.z);
}

bool is_point(PyObject* p) {
  return PyObject_TypeCheck(p, reinterpret_cast<PyTypeObject*>(state().point));
}

bool is_vector(PyObject* v) {
  return PyObject_TypeCheck(v, reinterpret_cast<PyTypeObject*>(state().vector));
}

Vec3 point_coords(PyObject* p) {
  if (is_point(p)) return {attr_double(p, names::_x), attr_double(p, names::_y), attr_double(p, names::_z)};
  return {attr_double(p, names::x), attr_double(p, names::y), attr_double(p, names::z)};
}

Vec3 vector_coords(PyObject* v) {
  return {attr_double(v, names::x), attr_double(v, names::y), attr_double(v, names::z)};
}

py::object point_from_items(PyObject* value) {
  if (Py_TYPE(value) == reinterpret_cast<PyTypeObject*>(state().point)) {
    const Vec3 c = point_coords(value);
    return new_point(c.x, c.y, c.z);
  }
  py::object items = steal(PySequence_Tuple(value));
  return steal(PyObject_Call(state().point, items.ptr(), nullptr));
}

long checked_index(PyObject* index) {
  if (!PyLong_Check(index)) {
    PyErr_Format(PyExc_TypeError, "list indices must be integers, not %.200s",
                 Py_TYPE(index)->tp_name);
    rt::throw_current();
  }
  int overflow = 0;
  const long i = PyLong_AsLongAndOverflow(index, &overflow);
  if (overflow) return LONG_MAX;
  if (i == -1 && PyErr_Occurred()) rt::throw_current();
  return i;
}

void index_out_of_range() { rt::raise(PyExc_IndexError, "list index out of range"); }

py::object new_array(const double* values, size_t n) {
  py::array_t<double> a(static_cast<py::ssize_t>(n));
  std::memcpy(a.mutable_data(), values, n * sizeof(double));
  return a;
}

py::object new_matrix(const Mat4& m) {
  py::array_t<double> a({4, 4});
  std::memcpy(a.mutable_data(), m.m.data(), sizeof(m.m));
  return a;
}

Mat4 read_matrix(PyObject* array) {
  using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;
  // numpy's own conversion, so that a value it cannot convert raises numpy's error.
  Array a = Array::check_(array)
                ? py::reinterpret_borrow<Array>(array)
                : py::reinterpret_steal<Array>(
                      py::module_::import("numpy")
                          .attr("ascontiguousarray")(py::handle(array), "float64")
                          .release());
  if (a.ndim() != 2 || a.shape(0) != 4 || a.shape(1) != 4)
    rt::raise(PyExc_ValueError, "a transformation must be a 4x4 matrix");
  Mat4 m;
  std::memcpy(m.m.data(), a.data(), sizeof(m.m));
  return m;
}

Mat4 transformation_of(PyObject* obj) {
  py::object t = rt::getattr(obj, names::_transformation);
  return read_matrix(t.ptr());
}

void set_transformation(PyObject* obj, const Mat4& m) {
  rt::setattr(obj, names::_transformation, new_matrix(m));
}

Segment line_segment(PyObject* line) {
  if (Py_TYPE(line) == reinterpret_cast<PyTypeObject*>(state().line)) {
    py::object s = rt::getattr(line, names::_orig_start_point);
    py::object e = rt::getattr(line, names::_orig_end_point);
    const Mat4 m = transformation_of(line);
    return {algo::transform_point(m, point_coords(s.ptr())),
            algo::transform_point(m, point_coords(e.ptr()))};
  }
  py::object s = rt::getattr(line, names::start_point);
  py::object e = rt::getattr(line, names::end_point);
  return {point_coords(s.ptr()), point_coords(e.ptr())};
}

std::string format_e3(double v) {
  char* text = PyOS_double_to_string(v, 'e', 3, 0, nullptr);
  if (!text) rt::throw_current();
  std::string s(text);
  PyMem_Free(text);
  return s;
}

void raise_null_vector() {
  py::object cause =
      steal(PyObject_CallFunction(PyExc_ZeroDivisionError, "s", "float division by zero"));
  py::object error =
      steal(PyObject_CallFunction(PyExc_ValueError, "s", "Null vector can't be normalized"));
  PyException_SetContext(error.ptr(), cause.inc_ref().ptr());
  PyException_SetCause(error.ptr(), cause.release().ptr());
  PyErr_SetObject(PyExc_ValueError, error.ptr());
  rt::throw_current();
}

Vec3 vector_to(const Vec3& from, PyObject* target) {
  if (is_point(target)) return point_coords(target) - from;
  const double own[] = {from.x, from.y, from.z};
  double d[3];
  for (int i = 0; i < 3; ++i) {
    py::object key = steal(PyLong_FromLong(i));
    py::object item = steal(PyObject_GetItem(target, key.ptr()));
    if (PyFloat_Check(item.ptr()) || PyLong_Check(item.ptr())) {
      d[i] = rt::as_double(item) - own[i];
    } else {
      py::object diff = steal(PyNumber_Subtract(item.ptr(), float_(own[i]).ptr()));
      d[i] = rt::as_double(diff);
    }
  }
  return {d[0], d[1], d[2]};
}

}  // namespace lumora::geometry
