// Arc: a constant-radius arc in the x-y plane.
#include "geometry/geometry.hpp"

#include "geometry/algo/arc.hpp"

namespace lumora::geometry {
namespace {

namespace shape = lumora::geometry::shape;

// Supplies the native bodies of the Python Arc class. The constructor keeps the centre, start and
// end untransformed on the object, and the geometric queries read them again on each call, apply
// the current transformation and pass the result to the shape functions. Discretising takes one of
// two routes: directly in C++ while Point and spherical_to_cartesian are the module's own, or step
// by step through the module's globals once either is replaced. Export to trimesh uses the
// untransformed points and leaves the transformation out.
struct Stored {
  Vec3 centre, start, end;
};

// Reads the points before any transformation. Code that also applies the matrix must start from
// these, or the transformation would count twice.
Stored stored(Handle self) {
  return {point_coords(rt::getattr(self, "_orig_centre_point"_n)),
          point_coords(rt::getattr(self, "_orig_start_point"_n)),
          point_coords(rt::getattr(self, "_orig_end_point"_n))};
}

// The defining points under the arc's current transformation.
Stored transformed(Handle self) {
  // Points and matrix are read afresh and nothing is cached, so an arc moved between two queries
  // gives its new position in the second.
  const Stored s = stored(self);
  const Mat4 m = transformation_of(self);
  return {algo::transform_point(m, s.centre), algo::transform_point(m, s.start),
          algo::transform_point(m, s.end)};
}

bool short_arc_of(Handle self) {
  return rt::truth(rt::getattr(self, "_short_arc"_n));
}

py::list points_of(const shape::Points& pts) {
  py::list out;
  for (const Vec3& p : pts) out.append(point_of(p));
  return out;
}

// A new Point of the module's Point from the items of `value`, spread into it.
py::object spread_point(Handle value) {
  // The module's own class can be filled without going through the global. A replaced Point is
  // called with the items as separate arguments, so (1, 2, 0) becomes Point(1, 2, 0).
  if (own_point_class()) return point_from_items(value);
  return rt::call_star(rt::global("Point"_n), rt::steal(PySequence_Tuple(value.ptr())));
}

// discretize on Points of the module's Point, their local spherical coordinates and the module's
// spherical_to_cartesian. An arc that `m` keeps parallel to the x-y plane is discretised from its
// transformed points; one turned out of that plane in its own plane, the points then transformed.
py::list discretize_by_steps(const Stored& s, bool short_arc, long long count, const Mat4& m) {
  // The new z of a point is m(2,0)*x + m(2,1)*y + m(2,2)*z + m(2,3). With the first two factors
  // zero, points of equal z still have equal z afterwards. A turn about the z axis passes; a
  // quarter turn about x gives m(2,1) = 1 and does not.
  const bool flat = m(2, 0) == 0 && m(2, 1) == 0;
  // Each point meets the matrix exactly once: here when flat, otherwise at the append at the end
  // of the loop.
  const auto placed = [&](const Vec3& p) { return flat ? algo::transform_point(m, p) : p; };
  const py::object centre = point_now(placed(s.centre));
  const auto local = [&](const Vec3& p) {
    py::object spherical = rt::call(point_now(placed(p)), "get_local_coordinates"_n,
                                    rt::kw("local_origin"_n, centre), rt::kw("spherical"_n, true));
    return unpack_doubles(spherical, 3);
  };
  const std::vector<double> start = local(s.start);
  const std::vector<double> end = local(s.end);
  const Vec3 origin = point_coords(centre);
  py::list out;
  for (const double phi : shape::arc_azimuths(start[2], end[2], short_arc, count)) {
    // Only the third spherical value changes along the arc. The first two come from the start
    // point for each step, so the end point contributes nothing but its azimuth.
    const double row[] = {start[0], start[1], phi};
    const std::vector<double> xyz =
        unpack_doubles(rt::call(rt::global("spherical_to_cartesian"_n), new_array(row, 3)), 3);
    // The spherical values are relative to the centre, which is added back here: with centre (1,
    // 1, 0), a local (0, 2, 0) becomes (1, 3, 0).
    const Vec3 global{xyz[0] + origin.x, xyz[1] + origin.y, xyz[2] + origin.z};
    out.append(point_now(flat ? global : algo::transform_point(m, global)));
  }
  return out;
}

// Whether discretize reaches only the kit's own Point and spherical_to_cartesian.
bool own_discretize_names() {
  return own_point_class() && !replaced("spherical_to_cartesian"_n, state().spherical_to_cartesian);
}

// "n_segments < 1", compared as Python numbers.
void check_segments(Handle n_segments) {
  // The comparison gives -1 when Python raised, so a value that cannot be ordered against 1
  // surfaces with its own error. 0.5 is refused here, 1 is accepted.
  const int below = PyObject_RichCompareBool(n_segments.ptr(), py::int_(1).ptr(), Py_LT);
  if (below < 0) rt::throw_current();
  if (below) rt::raise(PyExc_ValueError, "Arc argument 'n_segments' should be larger than 0");
}

// The number of points asked for: compared with 2 first, then taken as an integer.
long long point_count(Handle num) {
  // The order decides which error a caller sees: 1.5 fails this comparison with a ValueError,
  // while 2.5 passes it and then fails the integer conversion with a TypeError.
  const int below = PyObject_RichCompareBool(num.ptr(), py::int_(2).ptr(), Py_LT);
  if (below < 0) rt::throw_current();
  if (below) rt::raise(PyExc_ValueError, "Provides at least two points (start and end)");
  py::object index = rt::steal(PyNumber_Index(num.ptr()));
  const long long n = PyLong_AsLongLong(index.ptr());
  // -1 is also the conversion's failure value, so the pending Python error tells the two apart. An
  // integer beyond the range of long long ends here as an OverflowError.
  if (n == -1 && PyErr_Occurred()) rt::throw_current();
  return n;
}

}  // namespace

void arc_bodies(rt::Module& m) {
  m.body("Arc.__init__", [](Handle self, Handle centre_point, Handle start_point, Handle end_point,
                            Handle short_arc, Handle n_segments, Handle color) {
    init_transformable(self);
    py::object centre = spread_point(centre_point);
    py::object start = spread_point(start_point);
    py::object end = spread_point(end_point);
    const Vec3 c = point_coords(centre);
    const Vec3 s = point_coords(start);
    // Both checks come before the first attribute of the arc is stored, so refused arguments leave
    // no defining points on the object.
    shape::check_arc(c, s, point_coords(end));
    check_segments(n_segments);
    rt::setattr(self, "_orig_centre_point"_n, centre);
    rt::setattr(self, "_orig_start_point"_n, start);
    rt::setattr(self, "_orig_end_point"_n, end);
    // The flag is kept as the object given. The short_arc property hands that object back, while
    // the calculations take its truth value at each use.
    rt::setattr(self, "_short_arc"_n, short_arc);
    rt::setattr(self, "_n_segments"_n, n_segments);
    rt::setattr(self, "color"_n, color);
  });
  m.body("Arc._name", [](Handle) { return py::str("arc"); });
  m.body("Arc.radius", [](Handle self) {
    const Stored t = transformed(self);
    return shape::arc_radius(t.centre, t.start);
  });
  m.body("Arc.centre_point", [](Handle self) { return point_now(transformed(self).centre); });
  m.body("Arc.start_point", [](Handle self) { return point_now(transformed(self).start); });
  m.body("Arc.end_point", [](Handle self) { return point_now(transformed(self).end); });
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
    // New points in the order start, end, centre. They are built from the transformed coordinates,
    // so changing one does not move the arc.
    py::object start = point_now(t.start), end = point_now(t.end);
    return py::make_tuple(start, end, point_now(t.centre));
  });
  m.body("Arc.angle", [](Handle self) {
    const Stored t = transformed(self);
    return shape::arc_angle(t.centre, t.start, t.end, short_arc_of(self));
  });
  m.body("Arc.length", [](Handle self) {
    const Stored t = transformed(self);
    const bool short_arc = short_arc_of(self);
    // Angle times radius, with the angle in radians: a quarter arc of radius 2 has length pi/2 *
    // 2, about 3.14.
    return shape::arc_angle(t.centre, t.start, t.end, short_arc) *
           shape::arc_radius(t.centre, t.start);
  });
  m.body("Arc.discretize", [](Handle self, Handle num) {
    const long long count = point_count(num);
    const Stored s = stored(self);
    const bool short_arc = short_arc_of(self);
    const Mat4 m = transformation_of(self);
    if (!own_discretize_names()) return discretize_by_steps(s, short_arc, count, m);
    return points_of(shape::discretize_arc(s.centre, s.start, s.end, short_arc, count, m));
  });
  m.body("Arc.revolve", [](Handle self, Handle rotation_angle, Handle material, Handle kwargs) {
    if (short_arc_of(self)) {
      const Stored t = transformed(self);
      // The product is negative only when the two x values have opposite signs: -1 and 2 give -2
      // and are refused, while 0 and 2 give 0, so an end on the y-axis is accepted.
      if (t.start.x * t.end.x < 0)
        rt::raise(PyExc_ValueError, "Arc cannot be revolved when it intersects the y-axis");
    }
    py::dict options;
    options["rotation_angle"_n] = rotation_angle;
    options["material"_n] = material;
    // The extra keywords are merged after the two named options, so an equal key among them would
    // take precedence.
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
    // A path of n segments needs n + 1 points: 4 segments give 5 points. The check above
    // guarantees at least 1 segment, hence the 2 points that point_count demands.
    py::object count = rt::steal(PyNumber_Add(n_segments.ptr(), py::int_(1).ptr()));
    const bool short_arc = short_arc_of(self);
    py::list vertices;
    if (!own_discretize_names()) {
      // A translation by zero is the identity. Its third row begins with zeros, so
      // discretize_by_steps takes its flat route and the points stay untransformed.
      const Mat4 identity = algo::translation({0.0, 0.0, 0.0});
      for (py::handle p : discretize_by_steps(s, short_arc, point_count(count), identity)) {
        const Vec3 c = point_coords(p);
        vertices.append(py::make_tuple(c.x, c.y, c.z));
      }
      return trimesh_path(vertices, rgba);
    }
    const shape::Points pts =
        shape::discretize_arc(s.centre, s.start, s.end, short_arc, point_count(count));
    for (const Vec3& p : pts) vertices.append(py::make_tuple(p.x, p.y, p.z));
    return trimesh_path(vertices, rgba);
  });
}

}  // namespace lumora::geometry
