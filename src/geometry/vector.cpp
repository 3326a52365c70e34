// Vector and Point: the plain 3D value types of the geometry module.
#include "geometry/geometry.hpp"

#include <cmath>

namespace lumora::geometry {
namespace {

// cls(x, y, z) for a class that may be a subclass.
py::object call3(Handle cls, double x, double y, double z) {
  return rt::call(cls, x, y, z);
}

// A new Vector of the receiver's class.
py::object vector_like(Handle self, const Vec3& v) {
  PyObject* cls = type_object(self);
  if (cls == state().vector) return new_vector(v.x, v.y, v.z);
  return call3(cls, v.x, v.y, v.z);
}

// ".3e" text of a number.
std::string format_e3(double v) {
  char* text = PyOS_double_to_string(v, 'e', 3, 0, nullptr);
  if (!text) rt::throw_current();
  std::string s(text);
  PyMem_Free(text);
  return s;
}

// __getitem__, __iter__ and __eq__ of the value class `cls` with the coordinate fields `f`:
// the field by index, the three fields in turn, and equality within the package tolerances
// (x first; NotImplemented for another kind).
void coordinate_member_bodies(rt::Module& m, const std::string& cls, const Fields& f,
                              PyObject* State::* type) {
  m.body((cls + ".__getitem__").c_str(), [&f](Handle self, Handle index) {
    const long i = checked_index(index);
    if (i < 0 || i > 2) index_out_of_range();
    return rt::getattr(self, f.name(static_cast<int>(i)));
  });
  m.body((cls + ".__iter__").c_str(), [&f](Handle self) {
    py::tuple t = py::make_tuple(rt::getattr(self, f.name(0)), rt::getattr(self, f.name(1)),
                                 rt::getattr(self, f.name(2)));
    return rt::iter(t);
  });
  m.body((cls + ".__eq__").c_str(), [&f, type](Handle self, Handle other) {
    if (!is_instance_of(other, state().*type)) return not_implemented();
    const algo::Tolerance t = package_tolerance();
    for (int k = 0; k < 3; ++k)
      if (!algo::is_close(attr_double(self, f.name(k)), attr_double(other, f.name(k)), t))
        return bool_(false);
    return bool_(true);
  });
}

void vector_type_bodies(rt::Module& m) {
  // The coordinates are converted here rather than on entry: the same conversion, in the
  // same order, on the runtime's fastest call path.
  m.body("Vector.__init__",
         [](Handle self, Handle x, Handle y, Handle z) {
           py::object fx = as_float(x), fy = as_float(y), fz = as_float(z);
           rt::setattr(self, "x"_n, fx);
           rt::setattr(self, "y"_n, fy);
           rt::setattr(self, "z"_n, fz);
         },
         {{"x", rt::Check::None}, {"y", rt::Check::None}, {"z", rt::Check::None}});
  coordinate_member_bodies(m, "Vector", vector_fields(), &State::vector);
  m.body("Vector.__repr__", [](Handle self) {
    return py::str("Vector(" + rt::str(rt::getattr(self, "x"_n)) + ", " +
                   rt::str(rt::getattr(self, "y"_n)) + ", " + rt::str(rt::getattr(self, "z"_n)) +
                   ")");
  });
  m.body("Vector.__neg__", [](Handle self) {
    const Vec3 v = vector_coords(self);
    return vector_like(self, {-v.x, -v.y, -v.z});
  });
  m.body("Vector.__add__", [](Handle self, Handle other) {
    return vector_like(self, vector_coords(self) + vector_coords(other));
  });
  m.body("Vector.__sub__", [](Handle self, Handle other) {
    return vector_like(self, vector_coords(self) - vector_coords(other));
  });
  m.body("Vector.__mul__",
         [](Handle self, double other) { return vector_like(self, vector_coords(self) * other); });
  m.body("Vector.__rmul__",
         [](Handle self, Handle other) { return rt::call(self, "__mul__"_n, other); });
  m.body("Vector.squared_magnitude",
         [](Handle self) { return algo::squared_magnitude(vector_coords(self)); });
  m.body("Vector.magnitude",
         [](Handle self) { return std::sqrt(algo::squared_magnitude(vector_coords(self))); });
  m.body("Vector.coordinates", [](Handle self) {
    return py::make_tuple(rt::getattr(self, "x"_n), rt::getattr(self, "y"_n),
                          rt::getattr(self, "z"_n));
  });
  m.body("Vector.normalize", [](Handle self) {
    const Vec3 v = vector_coords(self);
    const double mag = std::sqrt(algo::squared_magnitude(v));
    if (mag == 0.0) raise_null_vector();
    return vector_like(self, {v.x / mag, v.y / mag, v.z / mag});
  });
  m.body("Vector.dot", [](Handle self, Handle other) {
    return algo::dot(vector_coords(self), vector_coords(other));
  });
  m.body("Vector.cross", [](Handle self, Handle other) {
    return vector_like(self, algo::cross(vector_coords(self), vector_coords(other)));
  });
}

// The local origin of get_local_coordinates when it is a Point or an exact tuple or list of
// three plain numbers.
bool plain_origin(Handle origin, Vec3& o) {
  if (is_point(origin)) {
    o = point_coords(origin);
    return true;
  }
  if (!(PyTuple_CheckExact(origin.ptr()) || PyList_CheckExact(origin.ptr())) ||
      PySequence_Size(origin.ptr()) != 3)
    return false;
  double v[3];
  for (int i = 0; i < 3; ++i) {
    py::object value = rt::steal(PySequence_GetItem(origin.ptr(), i));
    if (!(PyFloat_Check(value.ptr()) || PyLong_Check(value.ptr()))) return false;
    v[i] = rt::as_double(value);
  }
  o = {v[0], v[1], v[2]};
  return true;
}

void point_bodies(rt::Module& m) {
  m.body("Point.__init__",
         [](Handle self, Handle x, Handle y, Handle z) {
           if (x.is_none() || y.is_none() || z.is_none())
             rt::raise(PyExc_TypeError, "Cannot instantiate a Point with None.");
           py::object fx = as_float(x);
           rt::setattr(self, "_x"_n, fx);
           py::object fy = as_float(y);
           rt::setattr(self, "_y"_n, fy);
           py::object fz = as_float(z);
           rt::setattr(self, "_z"_n, fz);
         },
         {{"x", rt::Check::None}, {"y", rt::Check::None}, {"z", rt::Check::None}});
  coordinate_member_bodies(m, "Point", point_fields(), &State::point);
  m.body("Point.__repr__", [](Handle self) {
    const Vec3 p = point_coords(self);
    return py::str("Point(" + format_e3(p.x) + ", " + format_e3(p.y) + ", " + format_e3(p.z) + ")");
  });
  m.body("Point.x", [](Handle self) { return rt::getattr(self, "_x"_n); });
  m.body("Point.y", [](Handle self) { return rt::getattr(self, "_y"_n); });
  m.body("Point.z", [](Handle self) { return rt::getattr(self, "_z"_n); });
  m.body("Point.coordinates", [](Handle self) { return array_of(point_coords(self)); });
  m.body("Point.copy", [](Handle self) {
    const Vec3 p = point_coords(self);
    PyObject* cls = type_object(self);
    if (cls == state().point) return point_of(p);
    return call3(cls, p.x, p.y, p.z);
  });
  m.body("Point.coincides_with", [](Handle self, Handle other) {
    return rt::steal(PyObject_RichCompare(self.ptr(), other.ptr(), Py_EQ));
  });
  m.body("Point.vector_to", [](Handle self, Handle point) {
    const Vec3 d = vector_to(point_coords(self), point);
    return new_vector(d.x, d.y, d.z);
  });
  m.body("Point.get_local_coordinates", [](Handle self, Handle local_origin, Handle spherical) {
    const Vec3 p = point_coords(self);
    py::object difference;
    Vec3 o;
    if (plain_origin(local_origin, o)) {
      difference = array_of(p - o);
    } else {
      py::object np = rt::global("np"_n);
      py::object mine = rt::call(np, "array"_n, py::make_tuple(p.x, p.y, p.z));
      py::object theirs = rt::call(np, "array"_n, rt::steal(PySequence_Tuple(local_origin.ptr())));
      difference = rt::steal(PyNumber_Subtract(mine.ptr(), theirs.ptr()));
    }
    if (!rt::truth(spherical)) return difference;
    return rt::call(rt::global("cartesian_to_spherical"_n), difference);
  });
}

}  // namespace

void vector_bodies(rt::Module& m) {
  vector_type_bodies(m);
  point_bodies(m);
}

}  // namespace lumora::geometry
