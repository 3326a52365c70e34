// Module functions: coordinate conversions, matrix builders, vector and spatial helpers,
// colour conversions, interval overlap and the pairwise walk.
#include "geometry/geometry.hpp"

#include <cmath>
#include <vector>

namespace lumora::geometry {
namespace {

const rt::Name n_np("np");
const rt::Name n_copy("copy");
const rt::Name n_uuid("uuid");
const rt::Name n_tee("tee");
const rt::Name n_points_are_coplanar("points_are_coplanar");
const rt::Name n_mirror("mirror");

py::object np() { return borrow(global(n_np)); }
py::object float_type() { return borrow(reinterpret_cast<PyObject*>(&PyFloat_Type)); }

bool is_number(PyObject* v) { return PyFloat_Check(v) || PyLong_Check(v); }

// The first three items of an exact tuple or list of plain numbers (at least three items
// when `longer` is allowed, exactly three otherwise).
bool plain3(PyObject* seq, Vec3& out, bool longer) {
  if (!PyTuple_CheckExact(seq) && !PyList_CheckExact(seq)) return false;
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(seq);
  if (n < 3 || (n > 3 && !longer)) return false;
  PyObject** items = PySequence_Fast_ITEMS(seq);
  for (int i = 0; i < 3; ++i)
    if (!is_number(items[i])) return false;
  out = {rt::as_double(items[0]), rt::as_double(items[1]), rt::as_double(items[2])};
  return true;
}

// `value` as a float array that must hold exactly three numbers.
Vec3 float_triple(py::handle value, const char* what) {
  py::object arr = np().attr("array")(value, py::arg("dtype") = float_type());
  if (py::cast<int>(arr.attr("ndim")) != 1 || py::cast<int>(arr.attr("size")) != 3) {
    const std::string shape = rt::str(arr.attr("shape"));
    rt::raise(PyExc_ValueError, std::string(what) + " must hold three numbers, not shape " + shape);
  }
  py::sequence s = py::reinterpret_borrow<py::sequence>(arr.attr("tolist")());
  return {py::cast<double>(s[0]), py::cast<double>(s[1]), py::cast<double>(s[2])};
}

// A Point-like argument, collected into a tuple by iteration.
Vec3 point_arg(PyObject* p, const char* what) {
  Vec3 out;
  if (is_point(p)) return point_coords(p);
  if (plain3(p, out, false)) return out;
  return float_triple(steal(PySequence_Tuple(p)), what);
}

py::object item(PyObject* seq, long i) {
  py::object key = steal(PyLong_FromLong(i));
  return steal(PyObject_GetItem(seq, key.ptr()));
}

// Unpacks `value` into exactly `n` items, with Python's unpacking errors.
std::vector<py::object> unpack(PyObject* value, size_t n) {
  PyObject* it = PyObject_GetIter(value);
  if (!it) {
    if (PyErr_ExceptionMatches(PyExc_TypeError)) {
      PyErr_Clear();
      PyErr_Format(PyExc_TypeError, "cannot unpack non-iterable %.200s object", Py_TYPE(value)->tp_name);
    }
    rt::throw_current();
  }
  py::object iter = steal(it);
  std::vector<py::object> items;
  while (items.size() <= n) {
    PyObject* next = PyIter_Next(it);
    if (!next) {
      if (PyErr_Occurred()) rt::throw_current();
      break;
    }
    items.push_back(steal(next));
  }
  if (items.size() > n) {
    PyErr_Format(PyExc_ValueError, "too many values to unpack (expected %zu)", n);
    rt::throw_current();
  }
  if (items.size() < n) {
    PyErr_Format(PyExc_ValueError, "not enough values to unpack (expected %zu, got %zu)", n, items.size());
    rt::throw_current();
  }
  return items;
}

std::vector<double> unpack_doubles(PyObject* value, size_t n) {
  std::vector<double> out;
  for (const py::object& o : unpack(value, n)) out.push_back(rt::as_double(o));
  return out;
}

py::object array3(double a, double b, double c) {
  const double v[] = {a, b, c};
  return new_array(v, 3);
}

using rt::truth;

void warn_deprecated(const char* name, const char* replacement) {
  rt::warn(PyExc_DeprecationWarning,
           std::string("lumora.geometry.") + name +
               " is deprecated and will be removed in the future, please use Color." + replacement +
               "(...) instead. \n See upgrade instruction U79 for more detail.");
}

// unit_vector on numpy's terms: a copy of `data` (or `out`) divided by its length(s).
py::object unit_vector(PyObject* data_obj, PyObject* axis, PyObject* out) {
  py::object numpy = np();
  py::object data;
  if (out == Py_None) {
    data = numpy.attr("array")(borrow(data_obj), py::arg("dtype") = numpy.attr("float64"),
                               py::arg("copy") = true);
    if (py::cast<int>(data.attr("ndim")) == 1) {
      const double length = std::sqrt(rt::as_double(numpy.attr("dot")(data, data)));
      steal(PyNumber_InPlaceTrueDivide(data.ptr(), float_(length).ptr()));
      return data;
    }
  } else {
    if (out != data_obj) {
      py::object everything = steal(PySlice_New(nullptr, nullptr, nullptr));
      py::object values = numpy.attr("asarray")(borrow(data_obj));
      if (PyObject_SetItem(out, everything.ptr(), values.ptr()) < 0) rt::throw_current();
    }
    data = borrow(out);
  }
  py::object squares = steal(PyNumber_Multiply(data.ptr(), data.ptr()));
  py::object length = numpy.attr("atleast_1d")(numpy.attr("sum")(squares, borrow(axis)));
  numpy.attr("sqrt")(length, length);
  if (axis != Py_None) length = numpy.attr("expand_dims")(length, borrow(axis));
  steal(PyNumber_InPlaceTrueDivide(data.ptr(), length.ptr()));
  if (out == Py_None) return data;
  return py::none();
}

}  // namespace

// ---------------------------------------------------------------------------------
// Matrix builders on Python arguments

Mat4 translation_of(PyObject* direction) {
  Vec3 v;
  if (is_vector(direction)) return algo::translation(vector_coords(direction));
  if (plain3(direction, v, false)) return algo::translation(v);
  py::object m = np().attr("identity")(4);
  py::object cells = py::make_tuple(steal(PySlice_New(nullptr, py::int_(3).ptr(), nullptr)), 3);
  if (PyObject_SetItem(m.ptr(), cells.ptr(), direction) < 0) rt::throw_current();
  return read_matrix(m.ptr());
}

Mat4 scaling_of(PyObject* scaling_vector) {
  Vec3 v;
  if (is_vector(scaling_vector)) return algo::scaling(vector_coords(scaling_vector));
  if (plain3(scaling_vector, v, true)) return algo::scaling(v);
  py::object m = np().attr("zeros")(py::make_tuple(4, 4));
  for (long i = 0; i < 3; ++i) {
    py::object value = item(scaling_vector, i);
    if (PyObject_SetItem(m.ptr(), py::make_tuple(i, i).ptr(), value.ptr()) < 0) rt::throw_current();
  }
  if (PyObject_SetItem(m.ptr(), py::make_tuple(3, 3).ptr(), py::int_(1).ptr()) < 0) rt::throw_current();
  return read_matrix(m.ptr());
}

Mat4 rotation_of(double angle, PyObject* direction, PyObject* point) {
  Vec3 d;
  if (is_vector(direction)) {
    d = vector_coords(direction);
  } else if (!plain3(direction, d, true)) {
    py::object first3 = steal(PySlice_New(nullptr, py::int_(3).ptr(), nullptr));
    d = float_triple(steal(PyObject_GetItem(direction, first3.ptr())), "direction");
  }
  Vec3 p;
  const bool has_point = point != Py_None;
  if (has_point) p = point_arg(point, "point");
  const auto m = algo::rotation(angle, d, has_point ? &p : nullptr);
  if (!m) rt::raise(PyExc_ValueError, "The direction of a rotation must have a non-zero length.");
  return *m;
}

Mat4 reflection_of(PyObject* point, PyObject* normal) {
  Vec3 n;
  if (is_vector(normal)) {
    n = vector_coords(normal);
  } else if (!plain3(normal, n, false)) {
    n = float_triple(borrow(normal), "normal");
  }
  const Vec3 p = point_arg(point, "point");
  const auto m = algo::reflection(p, n);
  if (!m) rt::raise(PyExc_ValueError, "The normal of a mirror plane must have a non-zero length.");
  return *m;
}

// ---------------------------------------------------------------------------------
// Cartesian, spherical and cylindrical coordinates

void declare_coordinate_functions(rt::Module& m) {
  m.def("spherical_to_cartesian",
        "(spherical_coordinates: Tuple[float, float, float], /) -> np.ndarray",
        [](rt::Args& a) -> py::object {
    const std::vector<double> c = unpack_doubles(a.ptr(0), 3);
    const double r = c[0], theta = c[1], phi = c[2];
    return array3((r * std::sin(theta)) * std::cos(phi), (r * std::sin(theta)) * std::sin(phi),
                  r * std::cos(theta));
  }, R"(Convert spherical coordinates (r, theta, phi) to cartesian coordinates (x, y, z).

Spherical coordinates follow the ISO 80000-2 (physics) convention: r is the radial distance,
theta the polar angle (from the z-axis) and phi the azimuthal angle, in radians.

:param spherical_coordinates: (r, theta, phi)
:returns: (x, y, z)
)");
  m.def("cartesian_to_spherical",
        "(cartesian_coordinates: Tuple[float, float, float], /) -> np.ndarray",
        [](rt::Args& a) -> py::object {
    PyObject* c = a.ptr(0);
    py::object xo = item(c, 0), yo = item(c, 1), zo = item(c, 2);
    const bool plain = (PyFloat_CheckExact(xo.ptr()) || PyLong_CheckExact(xo.ptr())) &&
                       (PyFloat_CheckExact(yo.ptr()) || PyLong_CheckExact(yo.ptr())) &&
                       (PyFloat_CheckExact(zo.ptr()) || PyLong_CheckExact(zo.ptr()));
    const double x = rt::as_double(xo), y = rt::as_double(yo), z = rt::as_double(zo);
    const double r = std::sqrt(x * x + y * y + z * z);
    double ratio;
    if (plain) {
      if (r == 0.0) rt::raise(PyExc_ZeroDivisionError, "float division by zero");
      ratio = z / r;
    } else {
      // Array scalars divide on their own terms (NaN and a warning at the origin).
      ratio = rt::as_double(steal(PyNumber_TrueDivide(zo.ptr(), float_(r).ptr())));
    }
    return array3(r, std::acos(ratio), std::atan2(y, x));
  }, R"(Convert cartesian coordinates (x, y, z) to spherical coordinates (r, theta, phi).

Spherical coordinates follow the ISO 80000-2 (physics) convention: r is the radial distance,
theta the polar angle (from the z-axis) and phi the azimuthal angle, in radians.

:param cartesian_coordinates: (x, y, z)
:returns: (r, theta, phi)
)");
  m.def("cylindrical_to_cartesian",
        "(cylindrical_coordinates: Tuple[float, float, float], /) -> np.ndarray",
        [](rt::Args& a) -> py::object {
    const std::vector<double> c = unpack_doubles(a.ptr(0), 3);
    return array3(c[0] * std::cos(c[1]), c[0] * std::sin(c[1]), c[2]);
  }, R"(Convert cylindrical coordinates (rho, phi, z) to cartesian coordinates (x, y, z).

The cartesian xy-plane is the reference plane and the cartesian z-axis the cylinder axis
(ISO 80000-2); phi is in radians.

:param cylindrical_coordinates: (rho, phi, z)
:returns: (x, y, z)
)");
  m.def("cartesian_to_cylindrical",
        "(cartesian_coordinates: Tuple[float, float, float], /) -> np.ndarray",
        [](rt::Args& a) -> py::object {
    const std::vector<double> c = unpack_doubles(a.ptr(0), 3);
    return array3(std::sqrt(c[0] * c[0] + c[1] * c[1]), std::atan2(c[1], c[0]), c[2]);
  }, R"(Convert cartesian coordinates (x, y, z) to cylindrical coordinates (rho, phi, z).

The cartesian xy-plane is the reference plane and the cartesian z-axis the cylinder axis
(ISO 80000-2); phi lies between -pi and +pi.

:param cartesian_coordinates: (x, y, z)
:returns: (rho, phi, z)
)");
}

// ---------------------------------------------------------------------------------
// Vector, matrix, colour and mesh helpers

void declare_helper_functions(rt::Module& m) {
  m.def("points_are_coplanar",
        "(points: Sequence[Union[Point, Tuple[float, float, float]]], /) -> bool",
        [](rt::Args& a) -> py::object {
    PyObject* points = a.ptr(0);
    const Py_ssize_t n = PyObject_Length(points);
    if (n < 0) rt::throw_current();
    if (n < 3) rt::raise(PyExc_ValueError, "Need at least 3 points");
    if (n == 3) return bool_(true);
    py::object numpy = np();
    auto coordinates = [&](Py_ssize_t i) {
      py::object p = steal(PySequence_GetItem(points, i));
      return numpy.attr("array")(steal(PySequence_Tuple(p.ptr())));
    };
    py::object last = coordinates(n - 1);
    py::list rows;
    for (Py_ssize_t i = 0; i < n - 1; ++i)
      rows.append(steal(PyNumber_Subtract(coordinates(i).ptr(), last.ptr())));
    py::object rank = numpy.attr("linalg").attr("matrix_rank")(numpy.attr("array")(rows));
    return bool_(py::cast<long>(rank) <= 2);
  }, R"(Returns True if all points are in the same 2D plane.

:param points: Points or tuples of three floats (at least three).
)");
  m.def("lines_in_same_plane", "(line1: Line, line2: Line) -> bool", [](rt::Args& a) -> py::object {
    py::list points;
    for (PyObject* line : {a.ptr(0), a.ptr(1)}) {
      points.append(rt::getattr(line, names::start_point));
      points.append(rt::getattr(line, names::end_point));
    }
    return steal(PyObject_CallOneArg(global(n_points_are_coplanar), points.ptr()));
  }, "Returns True if the two lines are in the same plane (coplanar).");
  m.def("calculate_distance_vector", "(start_point: Point, end_point: Point) -> np.ndarray",
        [](rt::Args& a) -> py::object {
    py::object numpy = np();
    py::object end = numpy.attr("array")(steal(PySequence_Tuple(a.ptr(1))));
    py::object start = numpy.attr("array")(steal(PySequence_Tuple(a.ptr(0))));
    return steal(PyNumber_Subtract(end.ptr(), start.ptr()));
  }, "Returns the distance between two points as a vector from start_point to end_point.");
  m.def("convert_points_for_lathe", "(points: Sequence[Point]) -> List[dict]",
        convert_points_for_lathe,
        "Convert points to the form of a lathe profile: a dictionary with keys 'x' and 'y' per point.");
  state().translation_matrix = keep(m.def("translation_matrix", "(direction: Union[Vector, Tuple[float, float, float]], /) -> np.ndarray",
        [](rt::Args& a) -> py::object { return new_matrix(translation_of(a.ptr(0))); },
        "Return the 4x4 matrix of a translation by a 3D direction vector.\n\n"
        ":param direction: 3D vector (x, y, z)\n"));
  state().scaling_matrix = keep(m.def("scaling_matrix", "(scaling_vector: Union[Vector, Tuple[float, float, float]], /) -> np.ndarray",
        [](rt::Args& a) -> py::object { return new_matrix(scaling_of(a.ptr(0))); },
        "Return the 4x4 matrix of a scaling by a 3D scaling vector.\n\n"
        ":param scaling_vector: 3D vector of scale factors (x, y, z)\n"));
  state().rotation_matrix = keep(m.def("rotation_matrix",
        "(angle: float, direction: Union[Vector, Tuple[float, float, float]], "
        "point: Union[Point, Tuple[float, float, float]] = None) -> np.ndarray",
        [](rt::Args& a) -> py::object { return new_matrix(rotation_of(a.f(0), a.ptr(1), a.ptr(2))); },
        R"(Return the 4x4 matrix of a rotation about an axis.

The rotation follows the right-hand rule about the direction of the axis.

Example:

.. code-block:: python

   R = rotation_matrix(math.pi / 2, [0, 0, 1], [1, 0, 0])
   R @ [0, 0, 0, 1]  # results in [1, -1, 0, 1]

:param angle: Angle of rotation in radians.
:param direction: 3D vector along the rotation axis.
:param point: Point through which the rotation axis passes (default: the origin).
:raises ValueError: if the direction has zero length.
)"));
  state().reflection_matrix = keep(m.def("reflection_matrix",
        "(point: Union[Point, Tuple[float, float, float]], normal: Union[Vector, Tuple[float, float, float]]) -> np.ndarray",
        [](rt::Args& a) -> py::object { return new_matrix(reflection_of(a.ptr(0), a.ptr(1))); },
        R"(Return the 4x4 matrix of a mirroring in the plane through a point with a normal vector.

:param point: Point on the mirror plane.
:param normal: Normal vector of the mirror plane.
:raises ValueError: if the normal has zero length.
)"));
  m.def("unit_vector", "(data: Any, axis: int = None, out: Any = None) -> np.ndarray",
        [](rt::Args& a) -> py::object { return unit_vector(a.ptr(0), a.ptr(1), a.ptr(2)); },
        R"(Return the unit vector of a vector, or of the vectors of an array along an axis.

:param data: The vector(s) to normalize.
:param axis: The axis along which the vectors of an array are normalized.
:param out: Array that receives the result; None is returned when it is given.
)");
  m.def("mirror_object",
        "(obj: TransformableObject, point: Point, normal: Union[Vector, Tuple[float, float, float]]) -> TransformableObject",
        [](rt::Args& a) -> py::object {
    static const rt::Name deepcopy("deepcopy"), uuid1("uuid1");
    PyObject* obj = a.ptr(0);
    py::object copy = steal(PyObject_CallMethodOneArg(global(n_copy), deepcopy.ptr(), obj));
    rt::setattr(copy, names::_uuid, steal(PyObject_CallMethodNoArgs(global(n_uuid), uuid1.ptr())));
    PyObject* mirror = PyObject_GetAttr(obj, n_mirror.ptr());
    if (!mirror) {
      if (!PyErr_ExceptionMatches(PyExc_AttributeError)) rt::throw_current();
      PyErr_Clear();
      rt::raise(PyExc_AttributeError, "Target object has no mirror method");
    }
    Py_DECREF(mirror);
    PyObject* args[] = {copy.ptr(), a.ptr(1), a.ptr(2)};
    steal(PyObject_VectorcallMethod(n_mirror.ptr(), args, 3 | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
    return copy;
  }, R"(Returns a mirrored copy of the object; the object itself is left unchanged.

:param obj: The object to mirror.
:param point: A point on the mirror plane.
:param normal: Normal vector of the mirror plane.
)");
  m.def("volume_cone", "(r: float, h: float) -> float", volume_cone,
        "Volume of a cone.\n\n:param r: Radius of the base.\n:param h: Height.\n");
  m.def("surface_cone_without_base", "(r: float, h: float) -> float", surface_cone_without_base,
        "Exterior surface of a cone without the area of its base.\n\n"
        ":param r: Radius of the base.\n:param h: Height.\n");
  m.def("surface_area_dome", "(theta1: float, theta2: float, r: float, R: float) -> float",
        surface_area_dome, R"(Surface area of a dome, the surface of an arc revolve.

:param theta1: Start angle of the arc in radians.
:param theta2: End angle of the arc in radians.
:param r: Radius of the arc.
:param R: Distance from the centre of the arc to the axis of rotation.
)");
  m.def("hex_to_rgb", "(value: str) -> Tuple[int, int, int]", [](rt::Args& a) -> py::object {
    warn_deprecated("hex_to_rgb", "hex_to_rgb");
    py::object stripped = steal(PyObject_CallMethod(reinterpret_cast<PyObject*>(&PyUnicode_Type),
                                                    "lstrip", "Os", a.ptr(0), "#"));
    const Py_ssize_t n = PyUnicode_GetLength(stripped.ptr());
    const Py_ssize_t step = n / 3;
    if (step == 0) rt::raise(PyExc_ValueError, "range() arg 3 must not be zero");
    py::list parts;
    for (Py_ssize_t i = 0; i < n; i += step) {
      py::object piece = steal(PyUnicode_Substring(stripped.ptr(), i, std::min(i + step, n)));
      parts.append(steal(PyLong_FromUnicodeObject(piece.ptr(), 16)));
    }
    return steal(PyList_AsTuple(parts.ptr()));
  }, "Convert a hex value (e.g. '#ff8000') to its red, green and blue components.\n\n"
     ".. deprecated:: use Color.hex_to_rgb instead.\n");
  m.def("rgb_to_hex", "(red: int, green: int, blue: int, include_hashtag: bool = True) -> str",
        [](rt::Args& a) -> py::object {
    warn_deprecated("rgb_to_hex", "rgb_to_hex");
    std::string text;
    for (int i = 0; i < 3; ++i) text += rt::str(steal(PyObject_Format(a.ptr(i), py::str("02x").ptr())));
    return py::str(truth(a.ptr(3)) ? "#" + text : text);
  }, "Convert red, green and blue components to a hex value (e.g. '#ff8000').\n\n"
     ".. deprecated:: use Color.rgb_to_hex instead.\n");
  m.def("circumference_is_clockwise", "(circumference: List[Point]) -> bool",
        circumference_is_clockwise, R"(Returns the direction of a circumference in the x-y plane.

:param circumference: The points of the circumference.
:returns: True if clockwise, False if counter-clockwise.
)");
  m.def("add_point", "(unique_points: List[Point], point: Point) -> Tuple[List[Point], int]", add_point,
        R"(Add a point to a list of unique points; the point is only added when no equal point is present.

:returns: the list of unique points and the index of the point in it.
)");
  m.def("get_vertices_faces", "(triangles: List[Triangle], /) -> Tuple[list, list]",
        get_vertices_faces, "Return the vertices and faces of a list of Triangle objects.");
  m.def("find_overlap",
        "(region_a: Tuple[float, float], region_b: Tuple[float, float], inclusive: bool = False) -> Optional[Tuple[float, float]]",
        [](rt::Args& a) -> py::object {
    const std::vector<py::object> ra = unpack(a.ptr(0), 2);
    const std::vector<py::object> rb = unpack(a.ptr(1), 2);
    const py::object* sources[] = {&ra[0], &ra[1], &rb[0], &rb[1]};
    double bounds[4];
    for (int i = 0; i < 4; ++i) bounds[i] = rt::as_double(*sources[i]);
    const auto overlap = algo::find_overlap(bounds, truth(a.ptr(2)));
    if (!overlap) return py::none();
    return py::make_tuple(*sources[overlap->lo], *sources[overlap->hi]);
  }, R"(Finds the overlap between two regions, each given by its lower and upper bound (in any order).

Examples:

.. code-block:: python

   find_overlap((2, 4), (3, 5))  # results in (3, 4)
   find_overlap((4, 2), (5, 3))  # results in (3, 4)
   find_overlap((2, 3), (3, 4))  # results in None
   find_overlap((2, 3), (3, 4), inclusive=True)  # results in (3, 3)

:param region_a: The first region.
:param region_b: The second region.
:param inclusive: True to count regions that touch in one point as overlapping.
:returns: The overlap (lower bound, upper bound), or None when there is no overlap.
)");
}

// ---------------------------------------------------------------------------------
// Pairwise walk

void declare_current_next(rt::Module& m) {
  m.def("_current_next", "(lst: List[T], /) -> Iterator[Tuple[T, T]]", [](rt::Args& a) -> py::object {
    py::tuple pair = steal(PyObject_CallOneArg(global(n_tee), a.ptr(0)));
    py::object current = pair[0], next = pair[1];
    PyObject* skipped = PyIter_Next(next.ptr());
    if (skipped) Py_DECREF(skipped);
    else if (PyErr_Occurred()) rt::throw_current();
    PyObject* zip = reinterpret_cast<PyObject*>(&PyZip_Type);
    return steal(PyObject_CallFunctionObjArgs(zip, current.ptr(), next.ptr(), nullptr));
  }, R"(Returns an iterator that yields each item together with the item after it.

Example:

.. code-block:: python

   for current_point, next_point in _current_next(points):
       ...
)");
}

}  // namespace lumora::geometry
