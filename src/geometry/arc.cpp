// Arc: a constant-radius arc in the x-y plane.
#include "geometry/geometry.hpp"

#include "geometry/algo/arc.hpp"

namespace lumora::geometry {
namespace {

namespace shape = lumora::geometry::shape;

const rt::Name n_centre("_orig_centre_point"), n_start("_orig_start_point"), n_end("_orig_end_point");
const rt::Name n_short_arc("_short_arc"), n_n_segments("_n_segments");
const rt::Name n_ArcRevolve("ArcRevolve"), n_trimesh("trimesh"), n_rotation_angle("rotation_angle");
const rt::Name n_material("material");

using rt::truth;

struct Stored {
  Vec3 centre, start, end;
};

Stored stored(PyObject* self) {
  return {point_coords(rt::getattr(self, n_centre).ptr()), point_coords(rt::getattr(self, n_start).ptr()),
          point_coords(rt::getattr(self, n_end).ptr())};
}

// The defining points under the arc's current transformation.
Stored transformed(PyObject* self) {
  const Stored s = stored(self);
  const Mat4 m = transformation_of(self);
  return {algo::transform_point(m, s.centre), algo::transform_point(m, s.start), algo::transform_point(m, s.end)};
}

py::object point_of(const Vec3& p) { return new_point(p.x, p.y, p.z); }

py::object points_of(const shape::Points& pts) {
  py::list out;
  for (const Vec3& p : pts) out.append(point_of(p));
  return out;
}

// "n_segments < 1", compared as Python numbers.
void check_segments(PyObject* n_segments) {
  py::object one = py::int_(1);
  const int below = PyObject_RichCompareBool(n_segments, one.ptr(), Py_LT);
  if (below < 0) rt::throw_current();
  if (below) rt::raise(PyExc_ValueError, "Arc argument 'n_segments' should be larger than 0");
}

// The number of points asked for: compared with 2 first, then taken as an integer.
long long point_count(PyObject* num) {
  py::object two = py::int_(2);
  const int below = PyObject_RichCompareBool(num, two.ptr(), Py_LT);
  if (below < 0) rt::throw_current();
  if (below) rt::raise(PyExc_ValueError, "Provides at least two points (start and end)");
  py::object index = steal(PyNumber_Index(num));
  const long long n = PyLong_AsLongLong(index.ptr());
  if (n == -1 && PyErr_Occurred()) rt::throw_current();
  return n;
}

}  // namespace

void declare_arc(rt::Module& m) {
  rt::ClassBuilder c(m, "Arc", "TransformableObject");
  c.def("__init__",
        "(self, centre_point: Union[Point, Tuple[float, float, float]], "
        "start_point: Union[Point, Tuple[float, float, float]], "
        "end_point: Union[Point, Tuple[float, float, float]], short_arc: bool = True, *, "
        "n_segments: int = 30, color: Color = Color.black())",
        [](rt::Args& a) -> py::object {
    PyObject* self = a.ptr(0);
    init_transformable(self);
    py::object centre = point_from_items(a.ptr(1));
    py::object start = point_from_items(a.ptr(2));
    py::object end = point_from_items(a.ptr(3));
    shape::check_arc(point_coords(centre.ptr()), point_coords(start.ptr()), point_coords(end.ptr()));
    check_segments(a.ptr(5));
    rt::setattr(self, n_centre, centre);
    rt::setattr(self, n_start, start);
    rt::setattr(self, n_end, end);
    rt::setattr(self, n_short_arc, a[4]);
    rt::setattr(self, n_n_segments, a[5]);
    rt::setattr(self, names::color, a[6]);
    return py::none();
  }, R"(Creates a constant radius arc in the xy plane. Clockwise rotation creates an outward surface.

:param centre_point: Point in xy plane.
:param start_point: Point in xy plane. Should have the same distance to centre_point as end_point.
:param end_point: Point in xy plane. Should have the same distance to centre_point as start_point.
:param short_arc: Angle of arc smaller than pi if True, larger than pi if False.
:param n_segments: Number of discrete segments of the arc (default: 30).

    .. versionadded:: 13.5.0

:param color: Visualization color.

    .. versionadded:: 13.5.0
)");
  c.property("_name", "(self) -> str", [](rt::Args&) -> py::object { return py::str("arc"); });
  c.property("radius", "(self) -> float", [](rt::Args& a) -> py::object {
    const Stored t = transformed(a.ptr(0));
    return float_(shape::arc_radius(t.centre, t.start));
  });
  c.property("centre_point", "(self) -> Point", [](rt::Args& a) { return point_of(transformed(a.ptr(0)).centre); });
  c.property("start_point", "(self) -> Point", [](rt::Args& a) { return point_of(transformed(a.ptr(0)).start); });
  c.property("end_point", "(self) -> Point", [](rt::Args& a) { return point_of(transformed(a.ptr(0)).end); });
  c.property("n_segments", "(self) -> int", [](rt::Args& a) { return rt::getattr(a.ptr(0), n_n_segments); });
  c.property("theta1_theta2", "(self) -> Tuple[float, float]", [](rt::Args& a) -> py::object {
    const Stored t = transformed(a.ptr(0));
    const auto [theta1, theta2] = shape::arc_theta1_theta2(t.centre, t.start, t.end);
    return py::make_tuple(theta1, theta2);
  }, "Angles of the end (theta1) and start (theta2) point with respect to the x-axis in radians.");
  c.property("theta1", "(self) -> float", [](rt::Args& a) -> py::object {
    const Stored t = transformed(a.ptr(0));
    return float_(shape::arc_theta1_theta2(t.centre, t.start, t.end).first);
  }, "Angle of the end point with respect to the x-axis in radians.");
  c.property("theta2", "(self) -> float", [](rt::Args& a) -> py::object {
    const Stored t = transformed(a.ptr(0));
    return float_(shape::arc_theta1_theta2(t.centre, t.start, t.end).second);
  }, "Angle of the start point with respect to the x-axis in radians.");
  c.property("short_arc", "(self) -> bool", [](rt::Args& a) { return rt::getattr(a.ptr(0), n_short_arc); });
  c.property("geometries", "(self) -> Tuple[Point, Point, Point]", [](rt::Args& a) -> py::object {
    const Stored t = transformed(a.ptr(0));
    return py::make_tuple(point_of(t.start), point_of(t.end), point_of(t.centre));
  }, "@private");
  c.property("angle", "(self) -> float", [](rt::Args& a) -> py::object {
    const Stored t = transformed(a.ptr(0));
    const bool short_arc = truth(rt::getattr(a.ptr(0), n_short_arc).ptr());
    return float_(shape::arc_angle(t.centre, t.start, t.end, short_arc));
  }, "Absolute angle of the arc in radians, which is the difference between theta1 and theta2.");
  c.property("length", "(self) -> float", [](rt::Args& a) -> py::object {
    const Stored t = transformed(a.ptr(0));
    const bool short_arc = truth(rt::getattr(a.ptr(0), n_short_arc).ptr());
    return float_(shape::arc_angle(t.centre, t.start, t.end, short_arc) * shape::arc_radius(t.centre, t.start));
  }, "Length of the arc.");
  c.def("discretize", "(self, num: int = 2) -> List[Point]", [](rt::Args& a) -> py::object {
    PyObject* self = a.ptr(0);
    const long long num = point_count(a.ptr(1));
    const Stored s = stored(self);
    const bool short_arc = truth(rt::getattr(self, n_short_arc).ptr());
    return points_of(shape::discretize_arc(s.centre, s.start, s.end, short_arc, num, transformation_of(self)));
  }, "Returns a discrete representation of the arc, as a list of Point objects.\n\n"
     ":param num: Number of discrete points, must be larger than 1.\n");
  c.def("revolve", "(self, *, rotation_angle: float = None, material: Material = None, **kwargs: Any) -> 'ArcRevolve'",
        [](rt::Args& a) -> py::object {
    PyObject* self = a.ptr(0);
    if (truth(rt::getattr(self, n_short_arc).ptr())) {
      const Stored t = transformed(self);
      if (t.start.x * t.end.x < 0) rt::raise(PyExc_ValueError, "Arc cannot be revolved when it intersects the y-axis");
    }
    py::dict kwargs;
    kwargs[n_rotation_angle] = a[1];
    kwargs[n_material] = a[2];
    if (!a.is_none(3)) PyDict_Update(kwargs.ptr(), a.ptr(3));
    py::tuple args = py::make_tuple(borrow(self));
    return steal(PyObject_Call(global(n_ArcRevolve), args.ptr(), kwargs.ptr()));
  }, R"(Returns an ArcRevolve object, revolved around the global y-axis.

:param rotation_angle: Angle of the revolved object according to the right-hand rule, with the rotation
    starting in the positive z direction, in radians (default: 2pi).
:param material: Optional material.
)");
  c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", [](rt::Args& a) -> py::object {
    PyObject* self = a.ptr(0);
    // The untransformed arc, checked again as a new arc would be.
    const Stored s = stored(self);
    shape::check_arc(s.centre, s.start, s.end);
    py::object n_segments = rt::getattr(self, n_n_segments);
    check_segments(n_segments.ptr());
    py::object rgb = steal(PySequence_Tuple(rt::getattr(self, names::color).ptr()));
    py::object rgba = steal(PySequence_Concat(rgb.ptr(), py::make_tuple(255).ptr()));
    py::object count = steal(PyNumber_Add(n_segments.ptr(), py::int_(1).ptr()));
    const bool short_arc = truth(rt::getattr(self, n_short_arc).ptr());
    const shape::Points pts = shape::discretize_arc(s.centre, s.start, s.end, short_arc, point_count(count.ptr()));
    py::list vertices;
    for (const Vec3& p : pts) vertices.append(py::make_tuple(p.x, p.y, p.z));
    py::list colors;
    colors.append(rgba);
    return borrow(global(n_trimesh)).attr("load_path")(vertices, py::arg("colors") = colors);
  });
  c.finish();
}

}  // namespace lumora::geometry
