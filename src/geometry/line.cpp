// Line and the module functions that analyse lines.
#include "geometry/geometry.hpp"

#include <cmath>

namespace lumora::geometry {
namespace {

const rt::Name n_line_revolve("LineRevolve");
const rt::Name n_trimesh("trimesh");
const rt::Name n_material("material");

algo::Vec3 coords_of(py::handle p) { return point_coords(p.ptr()); }

py::object point2(const algo::Point2& p) { return new_point(p.x, p.y, 0.0); }

py::object optional_point(const std::optional<algo::Point2>& p) {
  return p ? point2(*p) : py::none();
}

using rt::truth;

// The value a bound test returns: true, false, or the `inclusive` argument itself.
py::object bound_result(algo::Bound b, PyObject* inclusive) {
  if (b == algo::Bound::AtBound) return borrow(inclusive);
  return bool_(b == algo::Bound::Inside);
}

// The stored start or end point with the line's transformation applied.
py::object transformed_end(PyObject* line, bool start) {
  py::object stored = rt::getattr(line, start ? names::_orig_start_point : names::_orig_end_point);
  const Vec3 p = algo::transform_point(transformation_of(line), point_coords(stored.ptr()));
  return new_point(p.x, p.y, p.z);
}

// start_point or end_point as the line's class defines them.
py::object end_point_of(PyObject* line, bool start) {
  if (Py_TYPE(line) == reinterpret_cast<PyTypeObject*>(state().line)) return transformed_end(line, start);
  return rt::getattr(line, start ? names::start_point : names::end_point);
}

Vec3 direction_of(const Segment& s, bool normalize) {
  const Vec3 v = s.end - s.start;
  if (!normalize) return v;
  Vec3 u;
  if (!algo::normalized(v, u)) raise_null_vector();
  return u;
}

py::object vector3(const Vec3& v) { return new_vector(v.x, v.y, v.z); }

py::object array_of(const Vec3& v) {
  const double values[] = {v.x, v.y, v.z};
  return new_array(values, 3);
}

// The projection of `point` (read by index) on the unbounded line.
Vec3 projection(const Segment& s, PyObject* point) {
  const Vec3 d = direction_of(s, true);
  const double t = algo::dot(d, vector_to(s.start, point));
  return d * t + s.start;
}

// _check_overlap_sign_x/_y: the overlap itself, or reversed when exactly one of it and the
// line ascends in that coordinate.
py::object check_overlap_sign(PyObject* overlap, double line_delta) {
  py::object key0 = py::int_(0), key1 = py::int_(1);
  py::object first = steal(PyObject_GetItem(overlap, key0.ptr()));
  py::object second = steal(PyObject_GetItem(overlap, key1.ptr()));
  py::object delta = steal(PyNumber_Subtract(second.ptr(), first.ptr()));
  const int overlap_ascends = PyObject_RichCompareBool(delta.ptr(), py::int_(0).ptr(), Py_GT);
  if (overlap_ascends < 0) rt::throw_current();
  if ((overlap_ascends != 0) != (line_delta > 0)) return py::make_tuple(second, first);
  return borrow(overlap);
}

// Line(start, end) for the points of an analysis result.
py::object make_line(const algo::Point2& s, const algo::Point2& e) {
  return borrow(state().line)(point2(s), point2(e));
}

}  // namespace

void declare_line(rt::Module& m) {
  rt::ClassBuilder c(m, "Line", "TransformableObject");
  c.def("__init__",
        "(self, start_point: Union[Point, Tuple[float, float, float]], "
        "end_point: Union[Point, Tuple[float, float, float]], *, color: Color = Color.black())",
        [](rt::Args& a) -> py::object {
    PyObject* self = a.ptr(0);
    init_transformable(self);
    py::object start = point_from_items(a.ptr(1));
    py::object end = point_from_items(a.ptr(2));
    if (algo::is_close(coords_of(start), coords_of(end), package_tolerance()))
      rt::raise(PyExc_ValueError, "Start and end point may not coincide");
    rt::setattr(self, names::_orig_start_point, start);
    rt::setattr(self, names::_orig_end_point, end);
    rt::setattr(self, names::color, a[3]);
    return py::none();
  }, R"(
:param start_point: Start point of the line (cannot coincide with end_point).
:param end_point: End point of the line (cannot coincide with start_point).
:param color: Visualization color.

    .. versionadded:: 13.5.0
)");
  c.property("_name", "(self) -> str", [](rt::Args&) -> py::object { return py::str("line"); });
  c.def("__getitem__", "(self, index: int) -> Point", [](rt::Args& a) -> py::object {
    switch (checked_index(a.ptr(1))) {
      case 0:
        return end_point_of(a.ptr(0), true);
      case 1:
        return end_point_of(a.ptr(0), false);
      default:
        index_out_of_range();
    }
  });
  c.def("__iter__", "(self) -> Iterator[Point]", [](rt::Args& a) -> py::object {
    py::tuple both = py::make_tuple(end_point_of(a.ptr(0), true), end_point_of(a.ptr(0), false));
    return steal(PyObject_GetIter(both.ptr()));
  });
  c.def("__eq__", "(self, other: Any) -> bool", [](rt::Args& a) -> py::object {
    if (!PyObject_TypeCheck(a.ptr(1), reinterpret_cast<PyTypeObject*>(state().line)))
      return not_implemented();
    const Segment s = line_segment(a.ptr(0)), o = line_segment(a.ptr(1));
    const algo::Tolerance t = package_tolerance();
    return bool_(algo::is_close(s.start, o.start, t) && algo::is_close(s.end, o.end, t));
  });
  c.property("start_point", "(self) -> Point", [](rt::Args& a) { return transformed_end(a.ptr(0), true); },
             "Start point of the line.");
  c.property("end_point", "(self) -> Point", [](rt::Args& a) { return transformed_end(a.ptr(0), false); },
             "End point of the line.");
  c.property("length", "(self) -> float", [](rt::Args& a) -> py::object {
    return float_(std::sqrt(algo::squared_magnitude(direction_of(line_segment(a.ptr(0)), false))));
  }, "Length of the line.");
  c.def("direction", "(self, normalize: bool = True) -> Vector", [](rt::Args& a) -> py::object {
    return vector3(direction_of(line_segment(a.ptr(0)), truth(a.ptr(1))));
  }, "Direction vector between start and end point.\n\n"
     ":param normalize: True to return a unit vector.\n");
  c.def("collinear", "(self, point: Union[Point, Tuple[float, float, float]]) -> bool",
        [](rt::Args& a) -> py::object {
    const Vec3 p = coords_of(point_from_items(a.ptr(1)));
    const Segment s = line_segment(a.ptr(0));
    const algo::Tolerance t = package_tolerance();
    const Vec3 reference = algo::is_close(s.start, p, t) ? s.end : s.start;
    Vec3 u;
    if (!algo::normalized(p - reference, u)) raise_null_vector();
    const Vec3 d = direction_of(s, true);
    return bool_(algo::is_close(d, u, t) || algo::is_close(d, Vec3{-u.x, -u.y, -u.z}, t));
  }, "Returns True if point is collinear (in line) with Line, else False.");
  c.def("project_point", "(self, point: Union[Point, Tuple[float, float, float]]) -> Point",
        [](rt::Args& a) -> py::object {
    const Vec3 p = projection(line_segment(a.ptr(0)), a.ptr(1));
    return new_point(p.x, p.y, p.z);
  }, "Project the point on the (unbounded) line.");
  c.def("distance_to_point", "(self, point: Union[Point, Tuple[float, float, float]]) -> float",
        [](rt::Args& a) -> py::object {
    const Vec3 p = projection(line_segment(a.ptr(0)), a.ptr(1));
    return float_(std::sqrt(algo::squared_magnitude(vector_to(p, a.ptr(1)))));
  }, "Calculate the minimal distance between the (unbounded) line and the point.");
  c.property("length_vector", "(self) -> np.ndarray", [](rt::Args& a) -> py::object {
    return array_of(direction_of(line_segment(a.ptr(0)), false));
  }, "Vector between end and start point, not normalized.");
  c.property("unit_vector", "(self) -> np.ndarray", [](rt::Args& a) -> py::object {
    return array_of(direction_of(line_segment(a.ptr(0)), true));
  }, "Unit vector between end and start point.");
  c.property("geometries", "(self) -> Tuple[Point, Point]", [](rt::Args& a) -> py::object {
    return py::make_tuple(end_point_of(a.ptr(0), true), end_point_of(a.ptr(0), false));
  }, "@private");
  c.property("horizontal", "(self) -> bool", [](rt::Args& a) -> py::object {
    return bool_(algo::is_horizontal(line_segment(a.ptr(0)), package_tolerance()));
  }, "True if line is horizontal.");
  c.property("vertical", "(self) -> bool", [](rt::Args& a) -> py::object {
    return bool_(algo::is_vertical(line_segment(a.ptr(0)), package_tolerance()));
  }, "True if line is vertical.");
  c.def("discretize", "(self, num: int = 2) -> List[Point]", [](rt::Args& a) -> py::object {
    const int differs = PyObject_RichCompareBool(a.ptr(1), py::int_(2).ptr(), Py_NE);
    if (differs < 0) rt::throw_current();
    if (differs) rt::raise(PyExc_NotImplementedError, "Discretization of line not support for num != 2 ");
    py::list points;
    points.append(end_point_of(a.ptr(0), true));
    points.append(end_point_of(a.ptr(0), false));
    return points;
  }, "@private\n\nDiscrete representation of the line (only num = 2 is supported).\n");
  c.def("revolve", "(self, *, material: Material = None, **kwargs: Any) -> 'LineRevolve'",
        [](rt::Args& a) -> py::object {
    py::dict kwargs = steal(PyDict_Copy(a.ptr(2)));
    kwargs[n_material] = a[1];
    py::tuple args = py::make_tuple(a[0]);
    return steal(PyObject_Call(global(n_line_revolve), args.ptr(), kwargs.ptr()));
  }, R"(Revolve line around y-axis, only possible for lines in x-y plane.

:param material: optional material
:raises NotImplementedError: when line is not in x-y plane
)");
  c.def("get_line_function_parameters", "(self) -> Tuple[float, float]", [](rt::Args& a) -> py::object {
    const auto [fa, fb] = algo::line_function(line_segment(a.ptr(0)), package_tolerance());
    return py::make_tuple(fa, fb);
  }, "Get parameters for y=ax+b definition of a line.\n\n"
     ":returns: (a, b) or (nan, nan) if line is vertical\n");
  c.def("find_overlap", "(self, other: 'Line', inclusive: bool = False) -> Optional[Union[Point, 'Line']]",
        [](rt::Args& a) -> py::object {
    const algo::LineOverlap o =
        algo::line_overlap(line_segment(a.ptr(0)), line_segment(a.ptr(1)), truth(a.ptr(2)), line_tolerances());
    switch (o.kind) {
      case algo::LineOverlap::Kind::Point:
        return point2(o.first);
      case algo::LineOverlap::Kind::Line:
        return make_line(o.first, o.second);
      default:
        return py::none();
    }
  }, R"(Find the overlapping part of this line with another line.

The returned Line has the same direction as this line.

:param other: Line object
:param inclusive: True to treat overlapping points as overlap
:returns: None if no overlap is found or the two lines are not parallel; a Point if an overlap of
    length 0 is found; a Line if the overlap is longer than 0.
)");
  c.def("_check_overlap_sign_x", "(self, overlap: Tuple[float, float]) -> Tuple[float, float]",
        [](rt::Args& a) -> py::object {
    const Segment s = line_segment(a.ptr(0));
    return check_overlap_sign(a.ptr(1), s.end.x - s.start.x);
  }, "Reverses the overlap in x when this line runs towards -x (used by find_overlap).");
  c.def("_check_overlap_sign_y", "(self, overlap: Tuple[float, float]) -> Tuple[float, float]",
        [](rt::Args& a) -> py::object {
    const Segment s = line_segment(a.ptr(0));
    return check_overlap_sign(a.ptr(1), s.end.y - s.start.y);
  }, "Reverses the overlap in y when this line runs towards -y (used by find_overlap).");
  c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", [](rt::Args& a) -> py::object {
    PyObject* self = a.ptr(0);
    const Vec3 s = point_coords(rt::getattr(self, names::_orig_start_point).ptr());
    const Vec3 e = point_coords(rt::getattr(self, names::_orig_end_point).ptr());
    py::object rgb = steal(PySequence_Tuple(rt::getattr(self, names::color).ptr()));
    py::object rgba = steal(PySequence_Concat(rgb.ptr(), py::make_tuple(255).ptr()));
    py::list colors;
    colors.append(rgba);
    py::object vertices = py::make_tuple(py::make_tuple(s.x, s.y, s.z), py::make_tuple(e.x, e.y, e.z));
    return borrow(global(n_trimesh)).attr("load_path")(vertices, py::arg("colors") = colors);
  });
  state().line = keep(c.finish());
}

void declare_line_functions(rt::Module& m) {
  m.def("calculate_intersection_bounded_line_with_y",
        "(line: Line, y_intersection: float) -> Optional[float]", [](rt::Args& a) -> py::object {
    const auto x = algo::bounded_line_at_y(line_segment(a.ptr(0)), a.f(1), line_tolerances());
    return x ? float_(*x) : py::none();
  }, R"(Calculate the intersection between a bounded line and the horizontal line at a y-value.

:param line: Line object
:param y_intersection: y-value of the horizontal line
:returns: x-value of the intersection, or None when the line does not reach y_intersection
)");
  m.def("calculate_intersection_extended_line_with_y", "(line: Line, y_intersection: float) -> float",
        [](rt::Args& a) -> py::object {
    return float_(algo::extended_line_at_y(line_segment(a.ptr(0)), a.f(1), package_tolerance()));
  }, R"(Calculate the intersection between the extended line and the horizontal line at a y-value.

:param line: Line object
:param y_intersection: y-value of the horizontal line
:returns: x-value of the intersection; nan when the line is vertical or horizontal
)");
  m.def("line_is_horizontal", "(line: Line, /) -> bool", [](rt::Args& a) -> py::object {
    static const rt::Name horizontal("horizontal");
    return rt::getattr(a[0], horizontal);
  }, "Returns True if line is horizontal.");
  m.def("line_is_vertical", "(line: Line, /) -> bool", [](rt::Args& a) -> py::object {
    static const rt::Name vertical("vertical");
    return rt::getattr(a[0], vertical);
  }, "Returns True if line is vertical.");
  const auto between = [](rt::Args& a) -> py::object {
    return bound_result(algo::between_bounds(a.f(0), a.f(1), a.f(2), line_tolerances().bound), a.ptr(3));
  };
  m.def("_between_bounds", "(x: float, x1: float, x2: float, inclusive: bool = True) -> bool", between);
  m.def("x_between_bounds", "(x: float, x1: float, x2: float, inclusive: bool = True) -> bool", between,
        R"(Check if x is between bounds x1 and x2.

:param x: x-value
:param x1: lower bound
:param x2: upper bound
:param inclusive: True to also return True when x equals one of the bounds
)");
  m.def("y_between_bounds", "(y: float, y1: float, y2: float, inclusive: bool = True) -> bool", between,
        R"(Check if y is between bounds y1 and y2.

:param y: y-value
:param y1: lower bound
:param y2: upper bound
:param inclusive: True to also return True when y equals one of the bounds
)");
  m.def("point_is_on_bounded_line",
        "(point: Union[Point, Tuple[float, float, float]], "
        "line: Union[Line, Tuple[Tuple[float, float, float], Tuple[float, float, float]]], "
        "inclusive: bool = True) -> bool",
        [](rt::Args& a) -> py::object {
    const Vec3 p = coords_of(point_from_items(a.ptr(0)));
    py::object ends = steal(PySequence_Tuple(a.ptr(1)));
    py::object line = steal(PyObject_Call(state().line, ends.ptr(), nullptr));
    return bound_result(algo::point_on_segment(p, line_segment(line.ptr()), package_tolerance()), a.ptr(2));
  }, R"(Check if a point is on a bounded line.

:param point: Point object or tuple of three floats
:param line: Line object or tuple of two points
:param inclusive: True to also return True when the point lies on one of the ends
)");
  m.def("calculate_intersection_extended_line_with_x", "(line: Line, x: float) -> Point",
        [](rt::Args& a) -> py::object {
    return point2(algo::extended_line_at_x(line_segment(a.ptr(0)), a.f(1), package_tolerance()));
  }, R"(Calculate the intersection between the extended line and the vertical line at an x-value.

:param line: Line object
:param x: x-value of the vertical line
)");
  m.def("get_line_function_parameters", "(line: Line, /) -> Tuple[float, float]",
        [](rt::Args& a) -> py::object {
    static const rt::Name method("get_line_function_parameters");
    return steal(PyObject_CallMethodNoArgs(a.ptr(0), method.ptr()));
  }, "Get parameters for y=ax+b definition of a line.\n\n"
     ":returns: (a, b) or (nan, nan) if line is vertical\n");
  m.def("calculate_intersection_extended_lines",
        "(extended_line1: Line, extended_line2: Line) -> Optional[Point]", [](rt::Args& a) -> py::object {
    return optional_point(algo::intersect_extended_lines(line_segment(a.ptr(0)), line_segment(a.ptr(1)),
                                                         line_tolerances()));
  }, R"(Calculate the intersection between two lines, both extended without end.

:returns: None when the lines are parallel
)");
  m.def("calculate_intersection_bounded_line_extended_line",
        "(bounded_line: Line, extended_line: Line, inclusive: bool = True) -> Optional[Point]",
        [](rt::Args& a) -> py::object {
    return optional_point(algo::intersect_bounded_extended(line_segment(a.ptr(0)), line_segment(a.ptr(1)),
                                                           truth(a.ptr(2)), line_tolerances()));
  }, R"(Calculate the intersection between a bounded line and an extended line.

:param bounded_line: Line with fixed start and end point
:param extended_line: Line extended without end
:param inclusive: True to count an intersection on one of the ends of the bounded line
)");
  m.def("calculate_intersection_bounded_lines",
        "(bounded_line1: Line, bounded_line2: Line, inclusive: bool = True) -> Optional[Point]",
        [](rt::Args& a) -> py::object {
    return optional_point(algo::intersect_bounded_lines(line_segment(a.ptr(0)), line_segment(a.ptr(1)),
                                                        truth(a.ptr(2)), line_tolerances()));
  }, R"(Calculate the intersection between two bounded lines. 2D only: the z-coordinate is ignored.

:param bounded_line1: Line with fixed start and end point
:param bounded_line2: Line with fixed start and end point
:param inclusive: True to count intersections on the ends of the lines
)");
}

}  // namespace lumora::geometry
