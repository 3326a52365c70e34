// Arc: a constant-radius arc in the x-y plane.
#include "geometry/geometry.hpp"

#include "geometry/algo/arc.hpp"

namespace lumora::geometry {
namespace {

namespace shape = lumora::geometry::shape;

struct Stored {
  Vec3 centre, start, end;
};

Stored stored(Handle self) {
  return {point_coords(rt::getattr(self, "_orig_centre_point"_n)),
          point_coords(rt::getattr(self, "_orig_start_point"_n)),
          point_coords(rt::getattr(self, "_orig_end_point"_n))};
}

// The defining points under the arc's current transformation.
Stored transformed(Handle self) {
  const Stored s = stored(self);
  const Mat4 m = transformation_of(self);
  return {algo::transform_point(m, s.centre), algo::transform_point(m, s.start),
          algo::transform_point(m, s.end)};
}

bool short_arc_of(Handle self) {
  return rt::truth(rt::getattr(self, "_short_arc"_n));
}

py::object points_of(const shape::Points& pts) {
  py::list out;
  for (const Vec3& p : pts) out.append(point_of(p));
  return out;
}

// "n_segments < 1", compared as Python numbers.
void check_segments(Handle n_segments) {
  const int below = PyObject_RichCompareBool(n_segments.ptr(), py::int_(1).ptr(), Py_LT);
  if (below < 0) rt::throw_current();
  if (below) rt::raise(PyExc_ValueError, "Arc argument 'n_segments' should be larger than 0");
}

// The number of points asked for: compared with 2 first, then taken as an integer.
long long point_count(Handle num) {
  const int below = PyObject_RichCompareBool(num.ptr(), py::int_(2).ptr(), Py_LT);
  if (below < 0) rt::throw_current();
  if (below) rt::raise(PyExc_ValueError, "Provides at least two points (start and end)");
  py::object index = rt::steal(PyNumber_Index(num.ptr()));
  const long long n = PyLong_AsLongLong(index.ptr());
  if (n == -1 && PyErr_Occurred()) rt::throw_current();
  return n;
}

}  // namespace

void arc_bodies(rt::Module& m) {
  m.body("Arc.__init__", [](Handle self, Handle centre_point, Handle start_point, Handle end_point,
                            Handle short_arc, Handle n_segments, Handle color) {
    init_transformable(self);
    py::object centre = point_from_items(centre_point);
    py::object start = point_from_items(start_point);
    py::object end = point_from_items(end_point);
    const Vec3 c = point_coords(centre);
    const Vec3 s = point_coords(start);
    shape::check_arc(c, s, point_coords(end));
    check_segments(n_segments);
    rt::setattr(self, "_orig_centre_point"_n, centre);
    rt::setattr(self, "_orig_start_point"_n, start);
    rt::setattr(self, "_orig_end_point"_n, end);
    rt::setattr(self, "_short_arc"_n, short_arc);
    rt::setattr(self, "_n_segments"_n, n_segments);
    rt::setattr(self, "color"_n, color);
  });
  m.body("Arc._name", [](Handle) { return py::str("arc"); });
  m.body("Arc.radius", [](Handle self) {
    const Stored t = transformed(self);
    return shape::arc_radius(t.centre, t.start);
  });
  m.body("Arc.centre_point", [](Handle self) { return point_of(transformed(self).centre); });
  m.body("Arc.start_point", [](Handle self) { return point_of(transformed(self).start); });
  m.body("Arc.end_point", [](Handle self) { return point_of(transformed(self).end); });
  m.body("Arc.n_segments", [](Handle self) { return rt::getattr(self, "_n_segments"_n); });
  m.body("Arc.theta1_theta2", [](Handle self) {
    const Stored t = transformed(self);
    const auto [theta1, theta2] = shape::arc_theta1_theta2(t.centre, t.start, t.end);
    return py::make_tuple(theta1, theta2);
  });
  m.body("Arc.theta1", [](Handle self) {
    const Stored t = transformed(self);
    return shape::arc_theta1_theta2(t.centre, t.start, t.end).first;
  });
  m.body("Arc.theta2", [](Handle self) {
    const Stored t = transformed(self);
    return shape::arc_theta1_theta2(t.centre, t.start, t.end).second;
  });
  m.body("Arc.short_arc", [](Handle self) { return rt::getattr(self, "_short_arc"_n); });
  m.body("Arc.geometries", [](Handle self) {
    const Stored t = transformed(self);
    return py::make_tuple(point_of(t.start), point_of(t.end), point_of(t.centre));
  });
  m.body("Arc.angle", [](Handle self) {
    const Stored t = transformed(self);
    return shape::arc_angle(t.centre, t.start, t.end, short_arc_of(self));
  });
  m.body("Arc.length", [](Handle self) {
    const Stored t = transformed(self);
    const bool short_arc = short_arc_of(self);
    return shape::arc_angle(t.centre, t.start, t.end, short_arc) *
           shape::arc_radius(t.centre, t.start);
  });
  m.body("Arc.discretize", [](Handle self, Handle num) {
    const long long count = point_count(num);
    const Stored s = stored(self);
    const bool short_arc = short_arc_of(self);
    return points_of(
        shape::discretize_arc(s.centre, s.start, s.end, short_arc, count, transformation_of(self)));
  });
  m.body("Arc.revolve", [](Handle self, Handle rotation_angle, Handle material, Handle kwargs) {
    if (short_arc_of(self)) {
      const Stored t = transformed(self);
      if (t.start.x * t.end.x < 0)
        rt::raise(PyExc_ValueError, "Arc cannot be revolved when it intersects the y-axis");
    }
    py::dict options;
    options["rotation_angle"_n] = rotation_angle;
    options["material"_n] = material;
    if (!kwargs.is_none() && PyDict_Update(options.ptr(), kwargs.ptr()) < 0) rt::throw_current();
    py::tuple args = py::make_tuple(self);
    return rt::call_star(rt::global("ArcRevolve"_n), args, options);
  });
  m.body("Arc._to_trimesh", [](Handle self) {
    // The untransformed arc, checked again as a new arc would be.
    const Stored s = stored(self);
    shape::check_arc(s.centre, s.start, s.end);
    py::object n_segments = rt::getattr(self, "_n_segments"_n);
    check_segments(n_segments);
    py::object rgba = rgba_of(rt::getattr(self, "color"_n));
    py::object count = rt::steal(PyNumber_Add(n_segments.ptr(), py::int_(1).ptr()));
    const bool short_arc = short_arc_of(self);
    const shape::Points pts =
        shape::discretize_arc(s.centre, s.start, s.end, short_arc, point_count(count));
    py::list vertices;
    for (const Vec3& p : pts) vertices.append(py::make_tuple(p.x, p.y, p.z));
    return trimesh_path(vertices, rgba);
  });
}

}  // namespace lumora::geometry
