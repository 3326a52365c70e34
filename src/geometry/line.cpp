// Line and the module functions that analyse lines.
#include "geometry/geometry.hpp"

#include <cmath>

namespace lumora::geometry {
namespace {

// Results worked out in the x-y plane come back as ordinary points with z set to 0, whatever z the
// input lines had.
py::object point2(const algo::Point2& p) {
  return new_point(p.x, p.y, 0.0);
}

// An empty optional is the kernels' way of saying there is no such point, and the Python caller
// sees it as None.
py::object optional_point(const std::optional<algo::Point2>& p) {
  return p ? point2(*p) : py::none();
}

// The value a bound test returns: true, false, or the `inclusive` argument itself.
py::object bound_result(algo::Bound b, Handle inclusive) {
  // The caller's own object goes back unconverted, so inclusive=1 gives 1 here and not True. Only
  // the other two outcomes are made into bools.
  if (b == algo::Bound::AtBound) return rt::borrow(inclusive);
  return bool_(b == algo::Bound::Inside);
}

// The stored start or end point with the line's transformation applied.
py::object transformed_end(Handle line, bool start) {
  // The stored point is read and transformed again on each call. The stored attribute itself is
  // left as it was.
  py::object stored = rt::getattr(line, start ? "_orig_start_point"_n : "_orig_end_point"_n);
  const Mat4 m = transformation_of(line);
  return point_of(algo::transform_point(m, point_coords(stored)));
}

// start_point or end_point as the line's class defines them.
py::object end_point_of(Handle line, bool start) {
  // The shortcut holds for the exact class only. A subclass may define start_point or end_point
  // differently, so its ends are read through the attribute.
  if (type_object(line) == state().line) return transformed_end(line, start);
  return rt::getattr(line, start ? "start_point"_n : "end_point"_n);
}

Vec3 direction_of(const Segment& s, bool normalize) {
  const Vec3 v = s.end - s.start;
  if (!normalize) return v;
  Vec3 u;
  // u holds a usable result only when normalized succeeds. A vector without a direction ends in
  // the null vector error, so callers that ask for a unit vector need no check of their own.
  if (!algo::normalized(v, u)) raise_null_vector();
  return u;
}

// The projection of `point` (read by index) on the unbounded line.
Vec3 projection(const Segment& s, Handle point) {
  // Because d has length 1, the dot product is the signed distance from the start to the foot of
  // the perpendicular. It isn't clamped to the segment: for a line from (0,0,0) to (2,0,0) and the
  // point (5,3,0), t is 5 and the result (5,0,0) lies beyond the end.
  const Vec3 d = direction_of(s, true);
  const double t = algo::dot(d, vector_to(s.start, point));
  return d * t + s.start;
}

// _check_overlap_sign_x/_y: the overlap itself, or reversed when exactly one of it and the
// line ascends in that coordinate.
py::object check_overlap_sign(Handle overlap, double line_delta) {
  py::object first = item(overlap, 0);
  py::object second = item(overlap, 1);
  // The subtraction and the comparison with 0 run on the Python objects, so the pair may hold
  // whatever number type a replaced find_overlap returned.
  py::object delta = rt::steal(PyNumber_Subtract(second.ptr(), first.ptr()));
  const int overlap_ascends = PyObject_RichCompareBool(delta.ptr(), py::int_(0).ptr(), Py_GT);
  // A failed comparison gives -1, which the test below would take for "ascends", so the error has
  // to be thrown first.
  if (overlap_ascends < 0) rt::throw_current();
  // For the pair (1, 3) and a line_delta of -2 the pair ascends but the line doesn't, so (3, 1) is
  // returned. An equal pair with a line_delta of 0 comes back as the same object.
  if ((overlap_ascends != 0) != (line_delta > 0)) return py::make_tuple(second, first);
  return rt::borrow(overlap);
}

// The two bounds of an overlap pair after the line's orientation test in that coordinate.
std::pair<double, double> oriented_bounds(Handle overlap, double line_delta) {
  // After this step the first bound belongs to the end nearer the line's start. That lets x and y
  // bounds found separately be joined into points.
  const py::object pair = check_overlap_sign(overlap, line_delta);
  return {rt::as_double(item(pair, 0)), rt::as_double(item(pair, 1))};
}

algo::LineOverlap point_or_line(const algo::Point2& first, const algo::Point2& second) {
  algo::LineOverlap r;
  r.first = first;
  r.second = second;
  // The comparison is made in three dimensions with z at 0 for both. When the ends coincide within
  // the tolerance, the result counts as a point and find_overlap reads only `first`.
  const bool same = algo::is_close(Vec3{first.x, first.y, 0.0}, Vec3{second.x, second.y, 0.0},
                                   package_tolerance());
  r.kind = same ? algo::LineOverlap::Kind::Point : algo::LineOverlap::Kind::Line;
  return r;
}

void line_type_bodies(rt::Module& m) {
  m.body("Line.__init__", [](Handle self, Handle start_point, Handle end_point, Handle color) {
    init_transformable(self);
    py::object start = point_from_items(start_point);
    py::object end = point_from_items(end_point);
    const Vec3 s = point_coords(start);
    // The test compares the points as given, before either is stored. Ends that differ by less
    // than the package tolerance are refused too, not just identical ones.
    if (algo::is_close(s, point_coords(end), package_tolerance()))
      rt::raise(PyExc_ValueError, "Start and end point may not coincide");
    rt::setattr(self, "_orig_start_point"_n, start);
    rt::setattr(self, "_orig_end_point"_n, end);
    rt::setattr(self, "color"_n, color);
  });
  m.body("Line._name", [](Handle) { return py::str("line"); });
  m.body("Line.__getitem__", [](Handle self, Handle index) {
    // Both ends go through end_point_of, so indexing respects a subclass's own start_point and
    // end_point.
    switch (checked_index(index)) {
      case 0:
        return end_point_of(self, true);
      case 1:
        return end_point_of(self, false);
      default:
        index_out_of_range();
    }
  });
  m.body("Line.__iter__", [](Handle self) {
    // Both ends are worked out before the iterator is handed over, so a change to the line during
    // the loop doesn't show. Unpacking a line into two points relies on this method.
    py::tuple both = py::make_tuple(end_point_of(self, true), end_point_of(self, false));
    return rt::iter(both);
  });
  m.body("Line.__eq__", [](Handle self, Handle other) {
    // NotImplemented, rather than False, lets Python try the other operand's comparison.
    if (!is_instance_of(other, state().line)) return not_implemented();
    const Segment s = line_segment(self), o = line_segment(other);
    const algo::Tolerance t = package_tolerance();
    // Start is compared with start and end with end, so a line and its reverse are not equal.
    return bool_(algo::is_close(s.start, o.start, t) && algo::is_close(s.end, o.end, t));
  });
  m.body("Line.start_point", [](Handle self) { return transformed_end(self, true); });
  m.body("Line.end_point", [](Handle self) { return transformed_end(self, false); });
  m.body("Line.length", [](Handle self) {
    return std::sqrt(algo::squared_magnitude(direction_of(line_segment(self), false)));
  });
  m.body("Line.direction", [](Handle self, Handle normalize) {
    const Segment s = line_segment(self);
    const Vec3 d = direction_of(s, rt::truth(normalize));
    return new_vector(d.x, d.y, d.z);
  });
  m.body("Line.collinear", [](Handle self, Handle point) {
    const Vec3 p = point_coords(point_from_items(point));
    const Segment s = line_segment(self);
    const algo::Tolerance t = package_tolerance();
    // The direction to the point can't be taken from the start if the point lies there, as the
    // difference would be null. For a line from (0,0,0) to (2,0,0) and the point (0,0,0), the end
    // is used and u becomes (-1,0,0).
    const Vec3 reference = algo::is_close(s.start, p, t) ? s.end : s.start;
    Vec3 u;
    if (!algo::normalized(p - reference, u)) raise_null_vector();
    const Vec3 d = direction_of(s, true);
    // The point may lie on either side of the reference, so u may run with the line or against it.
    // Both signs count as collinear.
    return algo::is_close(d, u, t) || algo::is_close(d, Vec3{-u.x, -u.y, -u.z}, t);
  });
  m.body("Line.project_point",
         [](Handle self, Handle point) { return point_of(projection(line_segment(self), point)); });
  // The distance is measured to the unbounded line, not to the nearest end. For a line from
  // (0,0,0) to (2,0,0), the point (5,3,0) is 3 away.
  m.body("Line.distance_to_point", [](Handle self, Handle point) {
    const Vec3 p = projection(line_segment(self), point);
    return std::sqrt(algo::squared_magnitude(vector_to(p, point)));
  });
  m.body("Line.length_vector",
         [](Handle self) { return array_of(direction_of(line_segment(self), false)); });
  m.body("Line.unit_vector",
         [](Handle self) { return array_of(direction_of(line_segment(self), true)); });
  m.body("Line.geometries", [](Handle self) {
    return py::make_tuple(end_point_of(self, true), end_point_of(self, false));
  });
  m.body("Line.horizontal",
         [](Handle self) { return algo::is_horizontal(line_segment(self), package_tolerance()); });
  m.body("Line.vertical",
         [](Handle self) { return algo::is_vertical(line_segment(self), package_tolerance()); });
  m.body("Line.discretize", [](Handle self, Handle num) {
    // Python's own comparison is used, so 2.0 is accepted as well as 2. A negative result means
    // that the comparison raised.
    const int differs = PyObject_RichCompareBool(num.ptr(), py::int_(2).ptr(), Py_NE);
    if (differs < 0) rt::throw_current();
    if (differs)
      rt::raise(PyExc_NotImplementedError, "Discretization of line not support for num != 2 ");
    py::list points;
    points.append(end_point_of(self, true));
    points.append(end_point_of(self, false));
    return points;
  });
  m.body("Line.revolve", [](Handle self, Handle material, Handle kwargs) {
    // Working on a copy keeps the caller's dictionary unchanged. The material is set after
    // copying, so it replaces an entry of that name.
    py::dict options = rt::steal(PyDict_Copy(kwargs.ptr()));
    options["material"_n] = material;
    py::tuple args = py::make_tuple(self);
    return rt::call_star(rt::global("LineRevolve"_n), args, options);
  });
  m.body("Line.get_line_function_parameters", [](Handle self) {
    const auto [fa, fb] = algo::line_function(line_segment(self), package_tolerance());
    return py::make_tuple(fa, fb);
  });
  m.body("Line.find_overlap", [](Handle self, Handle other, Handle inclusive) -> py::object {
    const Segment s = line_segment(self);
    const Segment t = line_segment(other);
    // If an app has replaced the module's find_overlap, the overlap is built from calls to that
    // function, which gets `inclusive` unconverted. Otherwise `through` is null and the C++ kernel
    // takes its truth value.
    const py::object through = replaced("find_overlap"_n, state().find_overlap);
    const algo::LineOverlap o =
        through ? line_overlap_through(through, s, t, inclusive)
                : algo::line_overlap(s, t, rt::truth(inclusive), line_tolerances());
    switch (o.kind) {
      case algo::LineOverlap::Kind::Point:
        return point2(o.first);
      case algo::LineOverlap::Kind::Line:
        // The new line gets only its two end points, both with z = 0. The colour of self is not
        // passed on.
        return rt::call(state().line, point2(o.first), point2(o.second));
      default:
        return py::none();
    }
  });
  m.body("Line._check_overlap_sign_x", [](Handle self, Handle overlap) {
    const Segment s = line_segment(self);
    return check_overlap_sign(overlap, s.end.x - s.start.x);
  });
  m.body("Line._check_overlap_sign_y", [](Handle self, Handle overlap) {
    const Segment s = line_segment(self);
    return check_overlap_sign(overlap, s.end.y - s.start.y);
  });
  m.body("Line._to_trimesh", [](Handle self) {
    // The stored points are used here, not start_point and end_point, so the path's vertices don't
    // include the line's transformation.
    const Vec3 s = point_coords(rt::getattr(self, "_orig_start_point"_n));
    const Vec3 e = point_coords(rt::getattr(self, "_orig_end_point"_n));
    py::object rgba = rgba_of(rt::getattr(self, "color"_n));
    return trimesh_path(
        py::make_tuple(py::make_tuple(s.x, s.y, s.z), py::make_tuple(e.x, e.y, e.z)), rgba);
  });
}

// The line functions' (a, b) of the lines they were given: through the module's
// get_line_function_parameters where an app replaced it, called with the line that a segment
// was read from; else the kernel's own (`get()` is null).
class LineFunctionOf {
 public:
  LineFunctionOf(const Segment& first, Handle first_line, Handle second_line = Handle())
      : through_(replaced("get_line_function_parameters"_n, state().get_line_function_parameters)),
        first_(&first),
        first_line_(first_line),
        second_line_(second_line) {
    // The rule captures `this`, so the object must stay where it was built: a copy's rule would
    // still refer to the original. The functions below keep it as a local for the length of the
    // kernel call.
    if (through_)
      rule_ = [this](const Segment& s) {
        // The line is chosen by the segment's address, not its value. The first segment must
        // therefore reach the rule as the very object given to the constructor; any other address
        // selects second_line_, which is an empty handle when only one line was given.
        const std::vector<double> ab =
            unpack_doubles(rt::call(through_, &s == first_ ? first_line_ : second_line_), 2);
        return std::make_pair(ab[0], ab[1]);
      };
  }
  // The pointer refers to a member, so it is valid only while this object lives.
  const algo::LineFunction* get() const { return through_ ? &rule_ : nullptr; }

 private:
  py::object through_;
  const Segment* first_;
  Handle first_line_, second_line_;
  algo::LineFunction rule_;
};

void line_function_bodies(rt::Module& m) {
  m.body("calculate_intersection_bounded_line_with_y",
         [](Handle line, double y_intersection) -> py::object {
           const Segment s = line_segment(line);
           const LineFunctionOf ab(s, line);
           const auto x = guarded([&] {
             return algo::bounded_line_at_y(s, y_intersection, line_tolerances(), ab.get());
           });
           // None means that the bounded line has no intersection at this y. The extended version
           // below has no such outcome and returns its number directly.
           return x ? float_(*x) : py::none();
         });
  m.body("calculate_intersection_extended_line_with_y", [](Handle line, double y_intersection) {
    const Segment s = line_segment(line);
    const LineFunctionOf ab(s, line);
    return guarded(
        [&] { return algo::extended_line_at_y(s, y_intersection, package_tolerance(), ab.get()); });
  });
  // The property is read from the object, so a subclass's own `horizontal` decides the answer.
  m.body("line_is_horizontal", [](Handle line) { return rt::getattr(line, "horizontal"_n); });
  m.body("line_is_vertical", [](Handle line) { return rt::getattr(line, "vertical"_n); });
  // One body serves all three names below, so a change to it changes the x, y and general tests
  // together.
  const auto between = [](double x, double x1, double x2, Handle inclusive) {
    return bound_result(algo::between_bounds(x, x1, x2, line_tolerances().bound), inclusive);
  };
  m.body("_between_bounds", between);
  m.body("x_between_bounds", between);
  m.body("y_between_bounds", between);
  m.body("point_is_on_bounded_line", [](Handle point, Handle line, Handle inclusive) {
    const Vec3 p = point_coords(point_from_items(point));
    // The line may be any iterable of two points, as its items become the arguments of a new Line.
    // Line.__init__ then rejects coinciding ends.
    py::object ends = rt::steal(PySequence_Tuple(line.ptr()));
    py::object bounded = rt::call_star(state().line, ends);
    return bound_result(algo::point_on_segment(p, line_segment(bounded), package_tolerance()),
                        inclusive);
  });
  m.body("calculate_intersection_extended_line_with_x", [](Handle line, double x) {
    const Segment s = line_segment(line);
    const LineFunctionOf ab(s, line);
    // Unlike the y version, which returns a bare x value, this returns a whole point.
    return point2(algo::extended_line_at_x(s, x, package_tolerance(), ab.get()));
  });
  m.body("get_line_function_parameters",
         [](Handle line) { return rt::call(line, "get_line_function_parameters"_n); });
  m.body("calculate_intersection_extended_lines", [](Handle extended_line1, Handle extended_line2) {
    const Segment first = line_segment(extended_line1);
    const Segment second = line_segment(extended_line2);
    // `first` must be paired with extended_line1 here, since a segment that isn't `first` is
    // answered with extended_line2.
    const LineFunctionOf ab(first, extended_line1, extended_line2);
    return optional_point(
        algo::intersect_extended_lines(first, second, line_tolerances(), ab.get()));
  });
  m.body("calculate_intersection_bounded_line_extended_line",
         [](Handle bounded_line, Handle extended_line, Handle inclusive) {
           const Segment bounded = line_segment(bounded_line);
           const Segment extended = line_segment(extended_line);
           const LineFunctionOf ab(bounded, bounded_line, extended_line);
           return optional_point(algo::intersect_bounded_extended(
               bounded, extended, rt::truth(inclusive), line_tolerances(), ab.get()));
         });
  m.body("calculate_intersection_bounded_lines",
         [](Handle bounded_line1, Handle bounded_line2, Handle inclusive) {
           const Segment first = line_segment(bounded_line1);
           const Segment second = line_segment(bounded_line2);
           const LineFunctionOf ab(first, bounded_line1, bounded_line2);
           return optional_point(crossings_checked([&] {
             return algo::intersect_bounded_lines(first, second, rt::truth(inclusive),
                                                  line_tolerances(), ab.get());
           }));
         });
}

}  // namespace

void line_bodies(rt::Module& m) {
  line_type_bodies(m);
  line_function_bodies(m);
}

// Each coordinate is treated as a separate one-dimensional overlap answered by the given function,
// and the two answers are then joined into end points. An empty result means no overlap.
algo::LineOverlap line_overlap_through(Handle find_overlap, const Segment& s, const Segment& t,
                                       Handle inclusive) {
  const algo::LineTolerances tol = line_tolerances();
  const auto overlap = [&](double a0, double a1, double b0, double b1) {
    return rt::call(find_overlap, py::make_tuple(a0, a1), py::make_tuple(b0, b1), inclusive);
  };
  const bool self_vertical = algo::is_vertical(s, tol.package);
  // Vertical lines come first because they can't be written as y = a * x + b. They overlap only if
  // their x values agree, and then y alone decides.
  if (self_vertical && algo::is_vertical(t, tol.package)) {
    if (!algo::is_close(s.start.x, t.start.x, tol.bound)) return {};
    const double x = s.start.x;
    // The bounds are passed in each line's own direction, so a line running downwards gives its
    // larger y first.
    const py::object oy = overlap(s.start.y, s.end.y, t.start.y, t.end.y);
    if (oy.is_none()) return {};
    const auto [y0, y1] = oriented_bounds(oy, s.end.y - s.start.y);
    return point_or_line({x, y0}, {x, y1});
  }
  // With just one vertical line there is no shared stretch. Returning here also keeps vertical
  // lines away from line_function below.
  if (self_vertical || algo::is_vertical(t, tol.package)) return {};
  const auto [a, b] = algo::line_function(s, tol.package);
  const auto [other_a, other_b] = algo::line_function(t, tol.package);
  // Equal slopes only make the lines parallel; b must agree too. y = x and y = x + 1 share a = 1
  // but stop here, with b at 0 and 1.
  if (!algo::is_close(a, other_a, tol.package) || !algo::is_close(b, other_b, tol.package))
    return {};
  const py::object ox = overlap(s.start.x, s.end.x, t.start.x, t.end.x);
  // On a horizontal line y doesn't vary, so b serves as both bounds and the function is asked
  // about x only. Otherwise it is called for y even when x has already given None.
  const py::object oy = algo::is_close(a, 0.0, tol.package)
                            ? py::object(py::make_tuple(b, b))
                            : overlap(s.start.y, s.end.y, t.start.y, t.end.y);
  if (ox.is_none() || oy.is_none()) return {};
  // Each pair must follow the line before they are joined. For a line from (0,4) to (4,0) with x
  // and y overlaps both (1, 3), x stays and y turns into (3, 1), giving (1,3) to (3,1). Unturned,
  // the ends would be (1,1) and (3,3), which are off the line.
  const auto [x0, x1] = oriented_bounds(ox, s.end.x - s.start.x);
  const auto [y0, y1] = oriented_bounds(oy, s.end.y - s.start.y);
  return point_or_line({x0, y0}, {x1, y1});
}

}  // namespace lumora::geometry
