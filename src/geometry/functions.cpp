// Module functions: coordinate conversions, matrix builders, vector and spatial helpers,
// colour conversions, interval overlap and the pairwise walk.
#include "geometry/geometry.hpp"

#include <cmath>
#include <vector>

namespace lumora::geometry {
namespace {

py::object float_type() {
  return rt::borrow(reinterpret_cast<PyObject*>(&PyFloat_Type));
}

bool is_number(PyObject* v) {
  return PyFloat_Check(v) || PyLong_Check(v);
}

// The first three items of an exact tuple or list of plain numbers (at least three items
// when `longer` is allowed, exactly three otherwise).
bool plain3(Handle seq, Vec3& out, bool longer) {
  if (!PyTuple_CheckExact(seq.ptr()) && !PyList_CheckExact(seq.ptr())) return false;
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(seq.ptr());
  if (n < 3 || (n > 3 && !longer)) return false;
  PyObject** items = PySequence_Fast_ITEMS(seq.ptr());
  for (int i = 0; i < 3; ++i)
    if (!is_number(items[i])) return false;
  // Held: a subclass's conversion may run Python code that changes the list.
  const py::object x = rt::borrow(items[0]), y = rt::borrow(items[1]), z = rt::borrow(items[2]);
  out = {rt::as_double(x), rt::as_double(y), rt::as_double(z)};
  return true;
}

py::object array3(double a, double b, double c) {
  const double v[] = {a, b, c};
  return new_array(v, 3);
}

void warn_deprecated(const char* name, const char* replacement) {
  rt::warn(PyExc_DeprecationWarning,
           std::string("lumora.geometry.") + name +
               " is deprecated and will be removed in the future, please use Color." + replacement +
               "(...) instead. \n See upgrade instruction U79 for more detail.");
}

// unit_vector on numpy's terms: a copy of `data` (or `out`) divided by its length(s).
py::object unit_vector(Handle data_obj, Handle axis, Handle out) {
  py::object numpy = rt::global("np"_n);
  py::object data;
  if (out.is_none()) {
    data = rt::call(numpy, "array"_n, data_obj, rt::kw("dtype"_n, rt::getattr(numpy, "float64"_n)),
                    rt::kw("copy"_n, true));
    if (py::cast<int>(rt::getattr(data, "ndim"_n)) == 1) {
      const double length = std::sqrt(rt::as_double(rt::call(numpy, "dot"_n, data, data)));
      rt::steal(PyNumber_InPlaceTrueDivide(data.ptr(), float_(length).ptr()));
      return data;
    }
  } else {
    if (!out.is(data_obj)) {
      py::object everything = rt::steal(PySlice_New(nullptr, nullptr, nullptr));
      py::object values = rt::call(numpy, "asarray"_n, data_obj);
      if (PyObject_SetItem(out.ptr(), everything.ptr(), values.ptr()) < 0) rt::throw_current();
    }
    data = rt::borrow(out);
  }
  py::object squares = rt::steal(PyNumber_Multiply(data.ptr(), data.ptr()));
  py::object length = rt::call(numpy, "atleast_1d"_n, rt::call(numpy, "sum"_n, squares, axis));
  rt::call(numpy, "sqrt"_n, length, length);
  if (!axis.is_none()) length = rt::call(numpy, "expand_dims"_n, length, axis);
  rt::steal(PyNumber_InPlaceTrueDivide(data.ptr(), length.ptr()));
  if (out.is_none()) return data;
  return py::none();
}

void coordinate_function_bodies(rt::Module& m) {
  m.body("spherical_to_cartesian", [](Handle spherical_coordinates) {
    const std::vector<double> c = unpack_doubles(spherical_coordinates, 3);
    const double r = c[0], theta = c[1], phi = c[2];
    return array3((r * std::sin(theta)) * std::cos(phi), (r * std::sin(theta)) * std::sin(phi),
                  r * std::cos(theta));
  });
  m.body("cartesian_to_spherical", [](Handle cartesian_coordinates) {
    py::object xo = item(cartesian_coordinates, 0), yo = item(cartesian_coordinates, 1),
               zo = item(cartesian_coordinates, 2);
    const auto plain = [](const py::object& v) {
      return PyFloat_CheckExact(v.ptr()) || PyLong_CheckExact(v.ptr());
    };
    const bool all_plain = plain(xo) && plain(yo) && plain(zo);
    const double x = rt::as_double(xo), y = rt::as_double(yo), z = rt::as_double(zo);
    const double r = std::sqrt(x * x + y * y + z * z);
    double ratio;
    if (all_plain) {
      if (r == 0.0) rt::raise(PyExc_ZeroDivisionError, "float division by zero");
      ratio = z / r;
    } else {
      // Array scalars divide on their own terms (NaN and a warning at the origin).
      ratio = rt::as_double(rt::steal(PyNumber_TrueDivide(zo.ptr(), float_(r).ptr())));
    }
    return array3(r, std::acos(ratio), std::atan2(y, x));
  });
  m.body("cylindrical_to_cartesian", [](Handle cylindrical_coordinates) {
    const std::vector<double> c = unpack_doubles(cylindrical_coordinates, 3);
    return array3(c[0] * std::cos(c[1]), c[0] * std::sin(c[1]), c[2]);
  });
  m.body("cartesian_to_cylindrical", [](Handle cartesian_coordinates) {
    const std::vector<double> c = unpack_doubles(cartesian_coordinates, 3);
    return array3(std::sqrt(c[0] * c[0] + c[1] * c[1]), std::atan2(c[1], c[0]), c[2]);
  });
}

void matrix_function_bodies(rt::Module& m) {
  m.body("translation_matrix",
         [](Handle direction) { return new_matrix(translation_of(direction)); });
  m.body("scaling_matrix",
         [](Handle scaling_vector) { return new_matrix(scaling_of(scaling_vector)); });
  m.body("rotation_matrix", [](double angle, Handle direction, Handle point) {
    return new_matrix(rotation_of(angle, direction, point));
  });
  m.body("reflection_matrix",
         [](Handle point, Handle normal) { return new_matrix(reflection_of(point, normal)); });
  m.body("unit_vector", unit_vector);
  m.body("mirror_object", [](Handle obj, Handle point, Handle normal) {
    py::object copy = rt::call(rt::global("copy"_n), "deepcopy"_n, obj);
    rt::setattr(copy, "_uuid"_n, rt::call(rt::global("uuid"_n), "uuid1"_n));
    if (!rt::getattr_or_null(obj, "mirror"_n))
      rt::raise(PyExc_AttributeError, "Target object has no mirror method");
    rt::call(copy, "mirror"_n, point, normal);
    return copy;
  });
}

void helper_function_bodies(rt::Module& m) {
  m.body("points_are_coplanar", [](Handle points) {
    const Py_ssize_t n = PyObject_Length(points.ptr());
    if (n < 0) rt::throw_current();
    if (n < 3) rt::raise(PyExc_ValueError, "Need at least 3 points");
    if (n == 3) return true;
    py::object numpy = rt::global("np"_n);
    const auto coordinates = [&](Py_ssize_t i) {
      py::object p = rt::steal(PySequence_GetItem(points.ptr(), i));
      return rt::call(numpy, "array"_n, rt::steal(PySequence_Tuple(p.ptr())));
    };
    py::object last = coordinates(n - 1);
    py::list rows;
    for (Py_ssize_t i = 0; i < n - 1; ++i)
      rows.append(rt::steal(PyNumber_Subtract(coordinates(i).ptr(), last.ptr())));
    py::object rank = rt::call(rt::getattr(rt::getattr(numpy, "linalg"_n), "matrix_rank"_n),
                               rt::call(numpy, "array"_n, rows));
    return py::cast<long>(rank) <= 2;
  });
  m.body("lines_in_same_plane", [](Handle line1, Handle line2) {
    py::list points;
    for (Handle line : {line1, line2}) {
      points.append(rt::getattr(line, "start_point"_n));
      points.append(rt::getattr(line, "end_point"_n));
    }
    return rt::call(rt::global("points_are_coplanar"_n), points);
  });
  m.body("calculate_distance_vector", [](Handle start_point, Handle end_point) {
    py::object numpy = rt::global("np"_n);
    py::object end = rt::call(numpy, "array"_n, rt::steal(PySequence_Tuple(end_point.ptr())));
    py::object start = rt::call(numpy, "array"_n, rt::steal(PySequence_Tuple(start_point.ptr())));
    return rt::steal(PyNumber_Subtract(end.ptr(), start.ptr()));
  });
  m.body("hex_to_rgb", [](Handle value) {
    warn_deprecated("hex_to_rgb", "hex_to_rgb");
    py::object stripped =
        rt::call(rt::getattr(reinterpret_cast<PyObject*>(&PyUnicode_Type), "lstrip"_n), value, "#");
    const Py_ssize_t n = PyUnicode_GetLength(stripped.ptr());
    const Py_ssize_t step = n / 3;
    if (step == 0) rt::raise(PyExc_ValueError, "range() arg 3 must not be zero");
    py::list parts;
    for (Py_ssize_t i = 0; i < n; i += step) {
      py::object piece = rt::steal(PyUnicode_Substring(stripped.ptr(), i, std::min(i + step, n)));
      parts.append(rt::steal(PyLong_FromUnicodeObject(piece.ptr(), 16)));
    }
    return rt::steal(PyList_AsTuple(parts.ptr()));
  });
  m.body("rgb_to_hex", [](Handle red, Handle green, Handle blue, Handle include_hashtag) {
    warn_deprecated("rgb_to_hex", "rgb_to_hex");
    std::string text;
    for (Handle c : {red, green, blue})
      text += rt::str(rt::steal(PyObject_Format(c.ptr(), py::str("02x").ptr())));
    return py::str(rt::truth(include_hashtag) ? "#" + text : text);
  });
  m.body("find_overlap", [](Handle region_a, Handle region_b, Handle inclusive) -> py::object {
    const std::vector<py::object> ra = unpack(region_a, 2);
    const std::vector<py::object> rb = unpack(region_b, 2);
    const py::object* sources[] = {&ra[0], &ra[1], &rb[0], &rb[1]};
    double bounds[4];
    for (int i = 0; i < 4; ++i) bounds[i] = rt::as_double(*sources[i]);
    const auto overlap = algo::find_overlap(bounds, rt::truth(inclusive));
    if (!overlap) return py::none();
    return py::make_tuple(*sources[overlap->lo], *sources[overlap->hi]);
  });
  m.body("_current_next", [](Handle lst) {
    py::tuple pair = py::tuple(rt::call(rt::global("tee"_n), lst));
    py::object current = pair[0], next = pair[1];
    rt::next(next);  // the first item is skipped
    return rt::call(reinterpret_cast<PyObject*>(&PyZip_Type), current, next);
  });
}

}  // namespace

// ---------------------------------------------------------------------------------
// Matrix builders on Python arguments

Mat4 translation_of(Handle direction) {
  Vec3 v;
  if (is_vector(direction)) return algo::translation(vector_coords(direction));
  if (plain3(direction, v, false)) return algo::translation(v);
  py::object m = rt::call(rt::global("np"_n), "identity"_n, 4);
  py::object cells = py::make_tuple(rt::steal(PySlice_New(nullptr, py::int_(3).ptr(), nullptr)), 3);
  if (PyObject_SetItem(m.ptr(), cells.ptr(), direction.ptr()) < 0) rt::throw_current();
  return read_matrix(m);
}

Mat4 scaling_of(Handle scaling_vector) {
  Vec3 v;
  if (is_vector(scaling_vector)) return algo::scaling(vector_coords(scaling_vector));
  if (plain3(scaling_vector, v, true)) return algo::scaling(v);
  py::object m = rt::call(rt::global("np"_n), "zeros"_n, py::make_tuple(4, 4));
  for (Py_ssize_t i = 0; i < 3; ++i) {
    py::object value = item(scaling_vector, i);
    if (PyObject_SetItem(m.ptr(), py::make_tuple(i, i).ptr(), value.ptr()) < 0) rt::throw_current();
  }
  if (PyObject_SetItem(m.ptr(), py::make_tuple(3, 3).ptr(), py::int_(1).ptr()) < 0)
    rt::throw_current();
  return read_matrix(m);
}

// A Vector argument's coordinates, any other as it is.
py::object vector_like_value(Handle value) {
  if (is_vector(value)) return rt::getattr(value, "coordinates"_n);
  return rt::borrow(value);
}

namespace {

// The matrix builders on any other arguments: the steps on numpy's own terms, so that a value of
// another shape or kind fails with numpy's error where the steps fail.
class NumpySteps {
 public:
  NumpySteps() : np_(rt::global("np"_n)), unit_(replaced("unit_vector"_n, state().unit_vector)) {}

  // unit_vector of `value`: an app's function where it replaced the module's, else the kit's.
  // The kit's refuses a zero vector of three numbers, which would leave a matrix of NaN.
  py::object unit(Handle value, const char* refusal) const {
    if (unit_) return rt::call(unit_, value);
    const py::object data = array(value);
    if (py::cast<int>(rt::getattr(data, "ndim"_n)) == 1 &&
        py::cast<int>(rt::getattr(data, "size"_n)) == 3 && !rt::truth(rt::call(data, "any"_n)))
      rt::raise(PyExc_ValueError, refusal);
    return unit_vector(value, py::none(), py::none());
  }
  py::object array(Handle value) const {
    return rt::call(np_, "array"_n, value, rt::kw("dtype"_n, float_type()));
  }
  py::object call(rt::Name name, Handle a, Handle b) const { return rt::call(np_, name, a, b); }
  static void in_place(py::object& target, Handle value, binaryfunc op) {
    target = rt::steal(op(target.ptr(), value.ptr()));
  }
  // m[:3, column] or m[:3, :3] (column < 0) set to `value`.
  static void set_block(Handle m, int column, Handle value) {
    py::object rows = rt::steal(PySlice_New(nullptr, py::int_(3).ptr(), nullptr));
    py::object cols = column < 0 ? rows : py::object(py::int_(column));
    if (PyObject_SetItem(m.ptr(), py::make_tuple(rows, cols).ptr(), value.ptr()) < 0)
      rt::throw_current();
  }
  py::object identity() const { return rt::call(np_, "identity"_n, 4); }

 private:
  py::object np_;
  py::object unit_;
};

// rotation_matrix's steps on numpy arrays.
Mat4 rotation_by_steps(double angle, Handle direction, Handle point) {
  const NumpySteps np;
  const py::object value = vector_like_value(direction);
  const double sina = std::sin(angle), cosa = std::cos(angle);
  py::object first3 = rt::steal(PySlice_New(nullptr, py::int_(3).ptr(), nullptr));
  py::object u = np.unit(rt::steal(PyObject_GetItem(value.ptr(), first3.ptr())),
                         "The direction of a rotation must have a non-zero length.");
  py::object r = rt::call(rt::global("np"_n), "diag"_n, py::make_tuple(cosa, cosa, cosa));
  py::object outer = np.call("outer"_n, u, u);
  NumpySteps::in_place(r, rt::steal(PyNumber_Multiply(outer.ptr(), float_(1.0 - cosa).ptr())),
                       PyNumber_InPlaceAdd);
  NumpySteps::in_place(u, float_(sina), PyNumber_InPlaceMultiply);
  const auto minus = [](py::object v) { return rt::steal(PyNumber_Negative(v.ptr())); };
  // In the order the rows read them: the first missing item is the one reported.
  const py::object u2 = item(u, 2), u1 = item(u, 1), u0 = item(u, 0);
  py::object cross = np.array(py::make_tuple(py::make_tuple(0.0, minus(u2), u1),
                                             py::make_tuple(u2, 0.0, minus(u0)),
                                             py::make_tuple(minus(u1), u0, 0.0)));
  NumpySteps::in_place(r, cross, PyNumber_InPlaceAdd);
  py::object m = np.identity();
  NumpySteps::set_block(m, -1, r);
  if (!point.is_none()) {
    py::object p = np.array(rt::steal(PySequence_Tuple(point.ptr())));
    py::object moved = np.call("dot"_n, r, p);
    NumpySteps::set_block(m, 3, rt::steal(PyNumber_Subtract(p.ptr(), moved.ptr())));
  }
  return read_matrix(m);
}

// Whether the unit normal `n` and the point whose dot product with it is `dot` each hold three
// numbers in all. The point's count is read off the product rather than by converting the point
// once more: numpy sums the point's last axis, of length k, against n's second-to-last axis (its
// only one where n is flat), so with three numbers in n the product holds (point's numbers / k)
// times (3 / k) numbers, and the point holds three exactly where that is 9 / k^2.
bool holds_three_numbers(Handle n, Handle dot) {
  // np.shape and np.size, read as they read them: the value's own attribute, else its array's.
  const auto read = [](Handle value, rt::Name name) {
    return rt::catching(
        PyExc_AttributeError, [&] { return rt::getattr(value, name); },
        [&] { return rt::getattr(rt::call(rt::global("np"_n), "asarray"_n, value), name); });
  };
  py::object shape = read(n, "shape"_n);
  if (!PyTuple_CheckExact(shape.ptr())) shape = rt::steal(PySequence_Tuple(shape.ptr()));
  const Py_ssize_t dims = PyTuple_GET_SIZE(shape.ptr());
  Py_ssize_t numbers = 1;
  for (Py_ssize_t i = 0; i < dims; ++i)
    numbers *= py::cast<Py_ssize_t>(PyTuple_GET_ITEM(shape.ptr(), i));
  if (numbers != 3) return false;
  const Py_ssize_t k =
      py::cast<Py_ssize_t>(PyTuple_GET_ITEM(shape.ptr(), dims >= 2 ? dims - 2 : 0));
  return py::cast<Py_ssize_t>(read(dot, "size"_n)) * k * k == 9;
}

// reflection_matrix's steps on numpy arrays.
Mat4 reflection_by_steps(Handle point, Handle normal) {
  const NumpySteps np;
  const py::object normal_value = vector_like_value(normal);
  py::object n = np.unit(normal_value, "The normal of a mirror plane must have a non-zero length.");
  py::object m = np.identity();
  py::object rows = rt::steal(PySlice_New(nullptr, py::int_(3).ptr(), nullptr));
  py::object block_index = py::make_tuple(rows, rows);
  py::object block = rt::steal(PyObject_GetItem(m.ptr(), block_index.ptr()));
  py::object outer = np.call("outer"_n, n, n);
  NumpySteps::in_place(block, rt::steal(PyNumber_Multiply(float_(2.0).ptr(), outer.ptr())),
                       PyNumber_InPlaceSubtract);
  NumpySteps::set_block(m, -1, block);
  const py::object point_items = rt::steal(PySequence_Tuple(point.ptr()));
  py::object dot = np.call("dot"_n, point_items, n);
  py::object twice = rt::steal(PyNumber_Multiply(float_(2.0).ptr(), dot.ptr()));
  NumpySteps::set_block(m, 3, rt::steal(PyNumber_Multiply(twice.ptr(), n.ptr())));
  // Where the normal or the point holds other than three numbers in all (one number each, a
  // point of three rows of three), numpy broadcasts the steps into a matrix that mirrors nothing
  // right: refused. A point of one row of three gives p . n as it is, and so the right matrix.
  if (!holds_three_numbers(n, dot))
    rt::raise(PyExc_ValueError,
              "The point and normal of a mirror plane must each hold three items.");
  return read_matrix(m);
}

// A point argument that is a Point or exactly three plain numbers.
bool plain_point(Handle point, Vec3& out) {
  if (is_point(point)) {
    out = point_coords(point);
    return true;
  }
  return plain3(point, out, false);
}

}  // namespace

Mat4 rotation_of(double angle, Handle direction, Handle point) {
  Vec3 d, p;
  const bool has_point = !point.is_none();
  const bool plain =
      !replaced("unit_vector"_n, state().unit_vector) &&
      (is_vector(direction) ? (d = vector_coords(direction), true) : plain3(direction, d, true)) &&
      (!has_point || plain_point(point, p));
  if (!plain) return rotation_by_steps(angle, direction, point);
  const auto m = algo::rotation(angle, d, has_point ? &p : nullptr);
  if (!m) rt::raise(PyExc_ValueError, "The direction of a rotation must have a non-zero length.");
  return *m;
}

Mat4 reflection_of(Handle point, Handle normal) {
  Vec3 n, p;
  const bool plain =
      !replaced("unit_vector"_n, state().unit_vector) &&
      (is_vector(normal) ? (n = vector_coords(normal), true) : plain3(normal, n, false)) &&
      plain_point(point, p);
  if (!plain) return reflection_by_steps(point, normal);
  const auto m = algo::reflection(p, n);
  if (!m) rt::raise(PyExc_ValueError, "The normal of a mirror plane must have a non-zero length.");
  return *m;
}

void function_bodies(rt::Module& m) {
  coordinate_function_bodies(m);
  matrix_function_bodies(m);
  helper_function_bodies(m);
}

}  // namespace lumora::geometry
