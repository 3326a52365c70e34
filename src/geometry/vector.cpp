// Vector and Point: the plain 3D value types of the geometry module.
#include "geometry/geometry.hpp"

#include <cmath>

namespace lumora::geometry {
namespace {

constexpr const char* kVectorDoc = R"(A 3-dimensional vector in space.

The following operations are supported:

- Negation

  .. code-block:: python

     v1 = Vector(1, 2, 3)
     v2 = -v1  # results in Vector(-1, -2, -3)

- Addition

  .. code-block:: python

     v1 = Vector(1, 2, 3)
     v2 = Vector(1, 2, 3)
     v3 = v1 + v2  # results in Vector(2, 4, 6)

- Subtraction

  .. code-block:: python

     v1 = Vector(1, 2, 3)
     v2 = Vector(1, 2, 3)
     v3 = v1 - v2  # results in Vector(0, 0, 0)

- (Reverse) multiplication

  .. code-block:: python

     v1 = Vector(1, 2, 3)
     v2 = v1 * 3  # results in Vector(3, 6, 9)
     v3 = 3 * v1  # results in Vector(3, 6, 9)

- Dot product

  .. code-block:: python

     v1 = Vector(1, 2, 3)
     v2 = Vector(1, 2, 3)
     v3 = v1.dot(v2)  # results in 14

- Cross product

  .. code-block:: python

     v1 = Vector(1, 0, 0)
     v2 = Vector(0, 1, 0)
     v3 = v1.cross(v2)  # results in Vector(0, 0, 1)
)";

constexpr const char* kPointDoc = R"(A point object instantiated by means of 3-dimensional coordinates X, Y, and Z. It forms a basis
of many structural 2D and 3D objects.

Example:

.. code-block:: python

   point_1 = Point(1, 2)  # create a 2D point (z=0)
   point_2 = Point(1, 2, 3)  # create a 3D point
)";

PyObject* vector_class() { return state().vector; }

// The component `index` of a value with three coordinates under the names `n0`, `n1`, `n2`.
py::object component(PyObject* self, PyObject* index, const rt::Name& n0, const rt::Name& n1,
                     const rt::Name& n2) {
  switch (checked_index(index)) {
    case 0:
      return rt::getattr(self, n0);
    case 1:
      return rt::getattr(self, n1);
    case 2:
      return rt::getattr(self, n2);
    default:
      index_out_of_range();
  }
}

py::object iterate3(PyObject* self, const rt::Name& n0, const rt::Name& n1, const rt::Name& n2) {
  py::tuple t = py::make_tuple(rt::getattr(self, n0), rt::getattr(self, n1), rt::getattr(self, n2));
  return steal(PyObject_GetIter(t.ptr()));
}

// Equality within the package tolerances, x first; NotImplemented for another kind.
py::object equal3(PyObject* self, PyObject* other, PyObject* cls, const rt::Name& n0,
                  const rt::Name& n1, const rt::Name& n2) {
  if (!PyObject_TypeCheck(other, reinterpret_cast<PyTypeObject*>(cls))) return not_implemented();
  const algo::Tolerance t = package_tolerance();
  const bool eq = algo::is_close(attr_double(self, n0), attr_double(other, n0), t) &&
                  algo::is_close(attr_double(self, n1), attr_double(other, n1), t) &&
                  algo::is_close(attr_double(self, n2), attr_double(other, n2), t);
  return bool_(eq);
}


}  // namespace

void declare_vector(rt::Module& m) {
  rt::ClassBuilder c(m, "Vector", "", kVectorDoc);
  c.def("__init__", "(self, x: float, y: float, z: float = 0.0)", [](rt::Args& a) -> py::object {
    rt::setattr(a[0], names::x, a[1]);
    rt::setattr(a[0], names::y, a[2]);
    rt::setattr(a[0], names::z, a[3]);
    return py::none();
  }, R"(
:param x: X-coordinate.
:param y: Y-coordinate.
:param z: Z-coordinate (default: 0).
)");
  c.def("__getitem__", "(self, index: int) -> float", [](rt::Args& a) -> py::object {
    return component(a.ptr(0), a.ptr(1), names::x, names::y, names::z);
  });
  c.def("__iter__", "(self) -> Iterator[float]", [](rt::Args& a) -> py::object {
    return iterate3(a.ptr(0), names::x, names::y, names::z);
  });
  c.def("__eq__", "(self, other: Any) -> bool", [](rt::Args& a) -> py::object {
    return equal3(a.ptr(0), a.ptr(1), vector_class(), names::x, names::y, names::z);
  });
  c.def("__repr__", "(self) -> str", [](rt::Args& a) -> py::object {
    const std::string text = "Vector(" + rt::str(rt::getattr(a[0], names::x)) + ", " +
                             rt::str(rt::getattr(a[0], names::y)) + ", " +
                             rt::str(rt::getattr(a[0], names::z)) + ")";
    return py::str(text);
  });
  c.def("__neg__", "(self) -> 'Vector'", [](rt::Args& a) -> py::object {
    const Vec3 v = vector_coords(a.ptr(0));
    return vector_like(a.ptr(0), {-v.x, -v.y, -v.z});
  });
  c.def("__add__", "(self, other: 'Vector') -> 'Vector'", [](rt::Args& a) -> py::object {
    return vector_like(a.ptr(0), vector_coords(a.ptr(0)) + vector_coords(a.ptr(1)));
  });
  c.def("__sub__", "(self, other: 'Vector') -> 'Vector'", [](rt::Args& a) -> py::object {
    return vector_like(a.ptr(0), vector_coords(a.ptr(0)) - vector_coords(a.ptr(1)));
  });
  c.def("__mul__", "(self, other: float) -> 'Vector'", [](rt::Args& a) -> py::object {
    return vector_like(a.ptr(0), vector_coords(a.ptr(0)) * a.f(1));
  });
  c.def("__rmul__", "(self, other: float) -> 'Vector'", [](rt::Args& a) -> py::object {
    static const rt::Name mul("__mul__");
    return steal(PyObject_CallMethodOneArg(a.ptr(0), mul.ptr(), a.ptr(1)));
  });
  c.property("squared_magnitude", "(self) -> float", [](rt::Args& a) -> py::object {
    return float_(algo::squared_magnitude(vector_coords(a.ptr(0))));
  }, "Vector magnitude without square root; faster than magnitude.");
  c.property("magnitude", "(self) -> float", [](rt::Args& a) -> py::object {
    return float_(std::sqrt(algo::squared_magnitude(vector_coords(a.ptr(0)))));
  }, "Magnitude of the Vector.");
  c.property("coordinates", "(self) -> Tuple[float, float, float]", [](rt::Args& a) -> py::object {
    return py::make_tuple(rt::getattr(a[0], names::x), rt::getattr(a[0], names::y),
                          rt::getattr(a[0], names::z));
  }, "Coordinates of the Vector as tuple (X, Y, Z).");
  c.def("normalize", "(self) -> 'Vector'", [](rt::Args& a) -> py::object {
    const Vec3 v = vector_coords(a.ptr(0));
    const double mag = std::sqrt(algo::squared_magnitude(v));
    if (mag == 0.0) raise_null_vector();
    return vector_like(a.ptr(0), {v.x / mag, v.y / mag, v.z / mag});
  }, R"(Return the normalized vector (with unit length).

:raises ValueError: if vector is a null-vector.
)");
  c.def("dot", "(self, other: 'Vector') -> float", [](rt::Args& a) -> py::object {
    return float_(algo::dot(vector_coords(a.ptr(0)), vector_coords(a.ptr(1))));
  }, "Scalar product of two vectors.\n\n:param other: Second Vector\n");
  c.def("cross", "(self, other: 'Vector') -> 'Vector'", [](rt::Args& a) -> py::object {
    return vector_like(a.ptr(0), algo::cross(vector_coords(a.ptr(0)), vector_coords(a.ptr(1))));
  }, "Vector product of two vectors.\n\n:param other: Second Vector\n");
  state().vector = keep(c.finish());
}

void declare_point(rt::Module& m) {
  rt::ClassBuilder c(m, "Point", "", kPointDoc);
  c.def("__init__", "(self, x: float, y: float, z: float = 0.0)", [](rt::Args& a) -> py::object {
    if (a.is_none(1) || a.is_none(2) || a.is_none(3))
      rt::raise(PyExc_TypeError, "Cannot instantiate a Point with None.");
    const rt::Name* fields[] = {&names::_x, &names::_y, &names::_z};
    for (int i = 0; i < 3; ++i) {
      PyObject* v = a.ptr(i + 1);
      rt::setattr(a[0], *fields[i], PyFloat_CheckExact(v) ? borrow(v) : float_(rt::as_double(v)));
    }
    return py::none();
  }, R"(
:param x: X-coordinate.
:param y: Y-coordinate.
:param z: Z-coordinate (default: 0).
:raises TypeError: if the point is instantiated with a None value.
)", {{"x", rt::Check::None}, {"y", rt::Check::None}, {"z", rt::Check::None}});
  c.def("__getitem__", "(self, index: int) -> float", [](rt::Args& a) -> py::object {
    return component(a.ptr(0), a.ptr(1), names::_x, names::_y, names::_z);
  });
  c.def("__iter__", "(self) -> Iterator[float]", [](rt::Args& a) -> py::object {
    return iterate3(a.ptr(0), names::_x, names::_y, names::_z);
  });
  c.def("__eq__", "(self, other: Any) -> bool", [](rt::Args& a) -> py::object {
    return equal3(a.ptr(0), a.ptr(1), state().point, names::_x, names::_y, names::_z);
  });
  c.def("__repr__", "(self) -> str", [](rt::Args& a) -> py::object {
    const Vec3 p = point_coords(a.ptr(0));
    return py::str("Point(" + format_e3(p.x) + ", " + format_e3(p.y) + ", " + format_e3(p.z) + ")");
  });
  c.property("x", "(self) -> float", [](rt::Args& a) { return rt::getattr(a[0], names::_x); },
             "X-coordinate.");
  c.property("y", "(self) -> float", [](rt::Args& a) { return rt::getattr(a[0], names::_y); },
             "Y-coordinate.");
  c.property("z", "(self) -> float", [](rt::Args& a) { return rt::getattr(a[0], names::_z); },
             "Z-coordinate.");
  c.property("coordinates", "(self) -> np.ndarray", [](rt::Args& a) -> py::object {
    const Vec3 p = point_coords(a.ptr(0));
    const double values[] = {p.x, p.y, p.z};
    return new_array(values, 3);
  }, "Coordinates of the Point as array (X, Y, Z).");
  c.def("copy", "(self) -> 'Point'", [](rt::Args& a) -> py::object {
    const Vec3 p = point_coords(a.ptr(0));
    PyObject* cls = reinterpret_cast<PyObject*>(Py_TYPE(a.ptr(0)));
    if (cls == state().point) return new_point(p.x, p.y, p.z);
    return call3(cls, p.x, p.y, p.z);
  }, "Returns a deep copy of the object.");
  c.def("coincides_with", "(self, other: 'Point') -> bool", [](rt::Args& a) -> py::object {
    return steal(PyObject_RichCompare(a.ptr(0), a.ptr(1), Py_EQ));
  }, "Given another Point object, this method determines whether the two points coincide.");
  c.def("vector_to", "(self, point: Union['Point', Tuple[float, float, float]]) -> Vector",
        [](rt::Args& a) -> py::object {
    const Vec3 self = point_coords(a.ptr(0));
    const Vec3 d = vector_to(self, a.ptr(1));
    return new_vector(d.x, d.y, d.z);
  }, R"(Vector pointing from self to point.

Example:

.. code-block:: python

   point_1 = Point(1, 2, 3)
   point_2 = Point(0, 0, 0)
   point_1.vector_to(point_2)  # results in Vector(-1, -2, -3)
   point_1.vector_to((0, 0, 0))  # short notation
)");
  c.def("get_local_coordinates",
        "(self, local_origin: Union['Point', Tuple[float, float, float]], spherical: bool = False) -> np.ndarray",
        [](rt::Args& a) -> py::object {
    static const rt::Name to_spherical("cartesian_to_spherical");
    static const rt::Name np_name("np");
    const Vec3 self = point_coords(a.ptr(0));
    PyObject* origin = a.ptr(1);
    py::object difference;
    Vec3 o;
    bool fast = false;
    if (is_point(origin)) {
      o = point_coords(origin);
      fast = true;
    } else if ((PyTuple_CheckExact(origin) || PyList_CheckExact(origin)) && PySequence_Size(origin) == 3) {
      fast = true;
      double v[3];
      for (int i = 0; i < 3 && fast; ++i) {
        py::object item = steal(PySequence_GetItem(origin, i));
        fast = PyFloat_Check(item.ptr()) || PyLong_Check(item.ptr());
        if (fast) v[i] = rt::as_double(item);
      }
      o = {v[0], v[1], v[2]};
    }
    if (fast) {
      const double values[] = {self.x - o.x, self.y - o.y, self.z - o.z};
      difference = new_array(values, 3);
    } else {
      py::object np = borrow(global(np_name));
      py::object mine = np.attr("array")(py::make_tuple(self.x, self.y, self.z));
      py::object theirs = np.attr("array")(steal(PySequence_Tuple(origin)));
      difference = steal(PyNumber_Subtract(mine.ptr(), theirs.ptr()));
    }
    const int spherical = PyObject_IsTrue(a.ptr(2));
    if (spherical < 0) rt::throw_current();
    if (!spherical) return difference;
    return steal(PyObject_CallOneArg(global(to_spherical), difference.ptr()));
  }, R"(Method to determine the local coordinates of the current Point with respect to a 'local origin'.

:param local_origin: Point or tuple of three floats representing the local origin.
:param spherical: True to return the local coordinates as spherical coordinates (r, theta, phi).
)");
  state().point = keep(c.finish());
}

}  // namespace lumora::geometry
