// Polyline: an open chain of straight segments, and the profile algorithms built on it.
#include "geometry/geometry.hpp"

#include "geometry/algo/polyline.hpp"
#include "geometry/algo/profile.hpp"

#include <algorithm>
#include <optional>

namespace lumora::geometry {
namespace {

namespace shape = lumora::geometry::shape;
using shape::Points;

const rt::Name n_orig_points("_orig_points"), n_points("points"), n_trimesh("trimesh");

struct Own {
  PyObject* polyline = nullptr;  // the class
  PyObject* points = nullptr;    // its `points` property
};
Own& own() {
  static Own o;
  return o;
}

using rt::truth;

// The three coordinates of a stored element: a Point's, or the items it iterates.
Vec3 element_coords(PyObject* item) {
  if (is_point(item)) return point_coords(item);
  py::object t = steal(PySequence_Tuple(item));
  const Py_ssize_t n = PyTuple_GET_SIZE(t.ptr());
  if (n != 3) {
    if (n > 3) rt::raise(PyExc_ValueError, "too many values to unpack (expected 3)");
    rt::raise(PyExc_ValueError, "not enough values to unpack (expected 3, got " + std::to_string(n) + ")");
  }
  return {rt::as_double(PyTuple_GET_ITEM(t.ptr(), 0)), rt::as_double(PyTuple_GET_ITEM(t.ptr(), 1)),
          rt::as_double(PyTuple_GET_ITEM(t.ptr(), 2))};
}

Points stored_points(PyObject* self) {
  py::object fast = steal(PySequence_Fast(rt::getattr(self, n_orig_points).ptr(), "points must be a sequence"));
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(fast.ptr());
  Points out;
  out.reserve(static_cast<size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) out.push_back(element_coords(PySequence_Fast_GET_ITEM(fast.ptr(), i)));
  return out;
}

// The points of a polyline as its operations see them: transformed by its matrix, or
// what a replaced `points` gives.
Points points_of(PyObject* polyline) {
  py::object prop = rt::getattr(reinterpret_cast<PyObject*>(Py_TYPE(polyline)), n_points);
  if (prop.ptr() != own().points) {
    py::object given = rt::getattr(polyline, n_points);
    py::object fast = steal(PySequence_Fast(given.ptr(), "points must be a sequence"));
    Points out;
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(fast.ptr()); ++i)
      out.push_back(point_coords(PySequence_Fast_GET_ITEM(fast.ptr(), i)));
    return out;
  }
  Points pts = stored_points(polyline);
  const Mat4 m = transformation_of(polyline);
  for (Vec3& p : pts) p = algo::transform_point(m, p);
  return pts;
}

py::object point_of(const Vec3& p) { return new_point(p.x, p.y, p.z); }

py::list point_list(const Points& pts) {
  py::list out;
  for (const Vec3& p : pts) out.append(point_of(p));
  return out;
}

// The given points keep their objects; every other point is a new Point.
py::list point_list(const shape::Tagged& t, PyObject* first, PyObject* second) {
  py::list out;
  for (size_t i = 0; i < t.pts.size(); ++i) {
    if (t.src[i] == shape::Src::First) {
      out.append(borrow(first));
    } else if (t.src[i] == shape::Src::Second) {
      out.append(borrow(second));
    } else {
      out.append(point_of(t.pts[i]));
    }
  }
  return out;
}

py::object polyline_of(PyObject* cls, py::handle points) {
  PyObject* args[] = {points.ptr()};
  return steal(PyObject_Vectorcall(cls, args, 1, nullptr));
}

// A new plain Polyline of new points.
py::object plain(const Points& pts) { return polyline_of(own().polyline, point_list(pts)); }

// A point argument as the line functions take it: a Point, or a sequence of coordinates.
Vec3 argument_point(PyObject* p) {
  if (is_point(p)) return point_coords(p);
  return point_coords(point_from_items(p).ptr());
}

const shape::Tol tolerances() { return line_tolerances(); }

// The extreme of one coordinate: the first strict improvement wins, None when empty.
py::object extreme(PyObject* self, int axis, bool lowest) {
  const Points pts = points_of(self);
  std::optional<double> v;
  for (const Vec3& p : pts) {
    const double c = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
    if (!v || (lowest ? c < *v : c > *v)) v = c;
  }
  return v ? float_(*v) : py::none();
}

py::object first_or_last(PyObject* self, bool first) {
  const Points pts = points_of(self);
  if (pts.empty()) index_out_of_range();
  return point_of(first ? pts.front() : pts.back());
}

}  // namespace

void declare_polyline(rt::Module& m) {
  rt::ClassBuilder c(m, "Polyline", "TransformableObject");
  c.def("__init__", "(self, points: List[Point], *, color: Color = Color.black())", [](rt::Args& a) -> py::object {
    PyObject* self = a.ptr(0);
    init_transformable(self);
    rt::setattr(self, n_orig_points, a[1]);
    rt::setattr(self, names::color, a[2]);
    return py::none();
  }, R"(Creates a polyline object from a list of points. The list of points may contain duplicates; the
lines of the polyline leave out the zero-length lines between them.

:param points: List of points.
:param color: Visualization color.

    .. versionadded:: 13.5.0
)");
  c.property("_name", "(self) -> str", [](rt::Args&) -> py::object { return py::str("polyline"); });
  c.property("points", "(self) -> List[Point]", [](rt::Args& a) -> py::object {
    Points pts = stored_points(a.ptr(0));
    const Mat4 m = transformation_of(a.ptr(0));
    for (Vec3& p : pts) p = algo::transform_point(m, p);
    return point_list(pts);
  });
  c.classmethod("_deserialize", "(cls, points: List[dict]) -> 'Polyline'", [](rt::Args& a) -> py::object {
    static const rt::Name kx("x"), ky("y");
    py::list pts;
    py::object iter = steal(PyObject_GetIter(a.ptr(1)));
    while (PyObject* raw = PyIter_Next(iter.ptr())) {
      py::object map = steal(raw);
      py::object x = steal(PyObject_GetItem(map.ptr(), kx.ptr()));
      py::object y = steal(PyObject_GetItem(map.ptr(), ky.ptr()));
      PyObject* args[] = {x.ptr(), y.ptr()};
      pts.append(steal(PyObject_Vectorcall(state().point, args, 2, nullptr)));
    }
    if (PyErr_Occurred()) rt::throw_current();
    return polyline_of(a.ptr(0), pts);
  });
  c.classmethod("from_lines", "(cls, lines: Sequence[Line]) -> 'Polyline'", [](rt::Args& a) -> py::object {
    const algo::Tolerance t = package_tolerance();
    py::list pts;
    std::optional<Vec3> last;
    long i = 0;
    py::object iter = steal(PyObject_GetIter(a.ptr(1)));
    while (PyObject* raw = PyIter_Next(iter.ptr())) {
      py::object line = steal(raw);
      py::object start = rt::getattr(line, names::start_point);
      if (i == 0) {
        pts.append(start);
      } else if (!algo::is_close(*last, point_coords(start.ptr()), t)) {
        rt::raise(PyExc_ValueError,
                  "Start point of line " + std::to_string(i) + " does not coincide with end point of previous line.");
      }
      py::object end = rt::getattr(line, names::end_point);
      last = point_coords(end.ptr());
      pts.append(end);
      ++i;
    }
    if (PyErr_Occurred()) rt::throw_current();
    return polyline_of(a.ptr(0), pts);
  }, "Create a polyline object from a list of lines. The end of one line must always coincide "
     "with the start of the next.\n\n:param lines: Sequence of lines.\n");
  c.def("is_equal_to", "(self, other: 'Polyline') -> bool", [](rt::Args& a) -> py::object {
    const Points p = points_of(a.ptr(0)), q = points_of(a.ptr(1));
    if (p.size() != q.size()) return bool_(false);
    const algo::Tolerance t = package_tolerance();
    for (size_t i = 0; i < p.size(); ++i)
      if (!algo::is_close(p[i], q[i], t)) return bool_(false);
    return bool_(true);
  }, "Check if all points in both polylines coincide.");
  c.property("start_point", "(self) -> Point", [](rt::Args& a) { return first_or_last(a.ptr(0), true); },
             "First point in polyline.points.");
  c.property("end_point", "(self) -> Point", [](rt::Args& a) { return first_or_last(a.ptr(0), false); },
             "Last point in polyline.points.");
  c.property("lines", "(self) -> List[Line]", [](rt::Args& a) -> py::object {
    const Points pts = points_of(a.ptr(0));
    const algo::Tolerance t = package_tolerance();
    py::list lines;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      if (algo::is_close(pts[i], pts[i + 1], t)) continue;  // the Line constructor's refusal
      py::object s = point_of(pts[i]), e = point_of(pts[i + 1]);
      PyObject* ends[] = {s.ptr(), e.ptr()};
      lines.append(steal(PyObject_Vectorcall(state().line, ends, 2, nullptr)));
    }
    return lines;
  }, "A list of lines connecting all points; lines between coinciding points are left out.");
  c.property("x_min", "(self) -> Optional[float]", [](rt::Args& a) { return extreme(a.ptr(0), 0, true); },
             "The lowest x-coordinate present within this polyline.");
  c.property("x_max", "(self) -> Optional[float]", [](rt::Args& a) { return extreme(a.ptr(0), 0, false); },
             "The highest x-coordinate present within this polyline.");
  c.property("y_min", "(self) -> Optional[float]", [](rt::Args& a) { return extreme(a.ptr(0), 1, true); },
             "The lowest y-coordinate present within this polyline.");
  c.property("y_max", "(self) -> Optional[float]", [](rt::Args& a) { return extreme(a.ptr(0), 1, false); },
             "The highest y-coordinate present within this polyline.");
  c.property("z_min", "(self) -> Optional[float]", [](rt::Args& a) { return extreme(a.ptr(0), 2, true); },
             "The lowest z-coordinate present within this polyline.");
  c.property("z_max", "(self) -> Optional[float]", [](rt::Args& a) { return extreme(a.ptr(0), 2, false); },
             "The highest z-coordinate present within this polyline.");
  c.def("get_reversed_polyline", "(self) -> 'Polyline'", [](rt::Args& a) -> py::object {
    Points pts = points_of(a.ptr(0));
    std::reverse(pts.begin(), pts.end());
    return plain(pts);
  }, "Returns a polyline that is the reversed version of the current polyline.");
  c.def("serialize", "(self) -> List[dict]", [](rt::Args& a) -> py::object {
    py::list out;
    for (const Vec3& p : points_of(a.ptr(0))) {
      py::dict d;
      d["x"] = p.x;
      d["y"] = p.y;
      out.append(d);
    }
    return out;
  }, "Return a JSON serializable form: a dictionary with the keys 'x' and 'y' per point.");
  c.def("filter_duplicate_points", "(self) -> 'Polyline'", [](rt::Args& a) -> py::object {
    return plain(shape::filter_duplicate_points(points_of(a.ptr(0)), tolerances()));
  }, "Returns a new polyline in which consecutive coinciding points are left out.");
  c.def("is_monotonic_ascending_x", "(self, strict: bool = True) -> bool", [](rt::Args& a) -> py::object {
    return bool_(shape::monotonic_ascending(points_of(a.ptr(0)), 0, truth(a.ptr(1))));
  }, "Check if the x-coordinates of the points ascend.\n\n"
     ":param strict: If False, equal x-coordinates of successive points are accepted.\n");
  c.def("is_monotonic_ascending_y", "(self, strict: bool = True) -> bool", [](rt::Args& a) -> py::object {
    return bool_(shape::monotonic_ascending(points_of(a.ptr(0)), 1, truth(a.ptr(1))));
  }, "Check if the y-coordinates of the points ascend.\n\n"
     ":param strict: If False, equal y-coordinates of successive points are accepted.\n");
  c.def("intersections_with_polyline", "(self, other_polyline: 'Polyline') -> List[Point]",
        [](rt::Args& a) -> py::object {
    return point_list(shape::intersections_with_polyline(points_of(a.ptr(0)), points_of(a.ptr(1)), tolerances()));
  }, R"(Find all intersections with another polyline, ordered in the direction of this polyline.

Where the two are partly parallel, the start and end points of the parallel section are returned as
intersections; where one is a subset of the other or the two are completely parallel, no
intersections are found.

:param other_polyline: Polyline object.
)");
  c.def("intersections_with_x_location", "(self, x: float) -> List[Point]", [](rt::Args& a) -> py::object {
    return point_list(shape::intersections_with_x(points_of(a.ptr(0)), a.f(1), tolerances()));
  }, R"(Find all intersections of this polyline with an x-location, ordered from its start to its end.

Where the polyline is partly vertical, the start and end points of the vertical section are returned
as intersections; a completely vertical polyline gives no intersections.

:param x: x-location.
)");
  c.def("point_is_on_polyline", "(self, point: Point) -> bool", [](rt::Args& a) -> py::object {
    return bool_(shape::point_on_polyline(points_of(a.ptr(0)), argument_point(a.ptr(1)), tolerances()));
  }, "Check whether the point lies on this polyline.");
  c.def("get_polyline_between", "(self, start_point: Point, end_point: Point, inclusive: bool = False) -> 'Polyline'",
        [](rt::Args& a) -> py::object {
    const shape::Tagged part = shape::between(points_of(a.ptr(0)), argument_point(a.ptr(1)),
                                              argument_point(a.ptr(2)), truth(a.ptr(3)), tolerances());
    return polyline_of(own().polyline, point_list(part, a.ptr(1), a.ptr(2)));
  }, R"(Return the part of this polyline between two points that lie on it.

If start_point lies after end_point, an empty polyline is returned. If the two points are identical,
inclusive decides whether the result holds that point once or is empty.

:param start_point: Start point of the part.
:param end_point: End point of the part.
:param inclusive: If True, the start and end points are included in the result.
:raises ValueError: if either point does not lie on this polyline.
)");
  c.def("find_overlaps", "(self, other: 'Polyline') -> List['Polyline']", [](rt::Args& a) -> py::object {
    py::list out;
    for (const Points& region : shape::find_overlaps(points_of(a.ptr(0)), points_of(a.ptr(1)), tolerances()))
      out.append(plain(region));
    return out;
  }, R"(Find all overlapping regions of this polyline with another polyline, each in the direction of this
polyline. Each overlap holds all points of both polylines in its region. Without overlaps the list is
empty.

:param other: Polyline object.
)");
  c.def("combine_with", "(self, other: 'Polyline') -> 'Polyline'", [](rt::Args& a) -> py::object {
    return plain(shape::combine(points_of(a.ptr(0)), points_of(a.ptr(1)), tolerances()));
  }, "Combine two polylines that have at least one point in common and together form one line without "
     "side branches.\n\n:param other: Polyline object.\n:raises ValueError: if they cannot be combined so.\n");
  c.staticmethod("_concatenate", "(polyline_1: 'Polyline', polyline_2: 'Polyline') -> 'Polyline'",
                 [](rt::Args& a) -> py::object {
    return plain(shape::concatenate(points_of(a.ptr(0)), points_of(a.ptr(1)), tolerances()));
  }, "Joins two polylines of which the second starts exactly on the end point of the first.");
  c.def("split", "(self, point: Point) -> Tuple['Polyline', 'Polyline']", [](rt::Args& a) -> py::object {
    PyObject* self = a.ptr(0);
    const Points pts = points_of(self);
    const Vec3 q = argument_point(a.ptr(1));
    const shape::Tol tol = tolerances();
    if (!shape::point_on_polyline(pts, q, tol)) {
      py::object shown = rt::getattr(self, n_points);
      rt::raise(PyExc_ValueError, "Trying to split a polyline on point " + rt::str(a[1]) +
                                      " that is not on the polyline " + rt::str(shown));
    }
    const auto [before, after] = shape::split(pts, q, tol);
    return py::make_tuple(polyline_of(own().polyline, point_list(before, a.ptr(1), a.ptr(1))),
                          polyline_of(own().polyline, point_list(after, a.ptr(1), a.ptr(1))));
  }, "Split the polyline at a point into the parts before and after it.\n\n"
     ":param point: Point on the polyline.\n:raises ValueError: if the point is not on the polyline.\n");
  c.classmethod("get_lowest_or_highest_profile_x",
                "(cls, profile_1: 'Polyline', profile_2: 'Polyline', lowest: bool) -> 'Polyline'",
                [](rt::Args& a) -> py::object {
    return plain(shape::lowest_or_highest_profile(points_of(a.ptr(1)), points_of(a.ptr(2)), truth(a.ptr(3)),
                                                  tolerances()));
  }, R"(From two profiles with any number of intersections, get a third polyline that follows the lowest
(or highest) of the two everywhere.

The x-coordinates of the points of both profiles must not descend. The result covers only the range
of x in which the two profiles overlap; if either profile is empty, the result is empty. The range
is exclusive: vertical parts at the start or end of the overlapping range are not taken into account.

:param profile_1: Polyline object.
:param profile_2: Polyline object.
:param lowest: True for the lowest profile, False for the highest.
:raises ValueError: if a profile descends in x, or if the x ranges of the two do not overlap.
)");
  c.staticmethod("_find_lowest_or_highest_profile", "(p1: 'Polyline', p2: 'Polyline', lowest: bool) -> 'Polyline'",
                 [](rt::Args& a) -> py::object {
    const int which =
        shape::lower_or_higher_piece(points_of(a.ptr(0)), points_of(a.ptr(1)), truth(a.ptr(2)), tolerances());
    return borrow(a.ptr(which));
  }, "Of two polylines that meet at their start and end, the one that lies lowest (or highest).");
  c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", [](rt::Args& a) -> py::object {
    PyObject* self = a.ptr(0);
    py::list vertices;
    for (const Vec3& p : stored_points(self)) vertices.append(py::make_tuple(p.x, p.y, p.z));
    py::object rgb = steal(PySequence_Tuple(rt::getattr(self, names::color).ptr()));
    py::object rgba = steal(PySequence_Concat(rgb.ptr(), py::make_tuple(255).ptr()));
    py::list colors;
    colors.append(rgba);
    return borrow(global(n_trimesh)).attr("load_path")(vertices, py::arg("colors") = colors);
  });
  py::object cls = c.finish();
  own().polyline = keep(cls);
  own().points = keep(rt::getattr(cls.ptr(), n_points));
}

}  // namespace lumora::geometry
