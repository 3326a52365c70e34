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

// The module's own Polyline, taken once the declarations have run.
PyObject* polyline_class = nullptr;

// The three coordinates of a stored element: a Point's, or the items it iterates.
Vec3 element_coords(Handle item) {
  if (is_point(item)) return point_coords(item);
  py::object t = rt::steal(PySequence_Tuple(item.ptr()));
  const Py_ssize_t n = PyTuple_GET_SIZE(t.ptr());
  if (n != 3) unpack_error(3, n);
  return {rt::as_double(PyTuple_GET_ITEM(t.ptr(), 0)), rt::as_double(PyTuple_GET_ITEM(t.ptr(), 1)),
          rt::as_double(PyTuple_GET_ITEM(t.ptr(), 2))};
}

// The coordinates of the elements of a sequence, read in turn as a for loop reads them: a read
// may run Python code that changes the list, so each element is held while it is read and the
// length is taken again.
template <class Read>
Points elements_of(Handle seq, Read read) {
  py::object fast = rt::steal(PySequence_Fast(seq.ptr(), "points must be a sequence"));
  Points out;
  out.reserve(static_cast<size_t>(PySequence_Fast_GET_SIZE(fast.ptr())));
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(fast.ptr()); ++i)
    out.push_back(read(rt::borrow(PySequence_Fast_GET_ITEM(fast.ptr(), i))));
  return out;
}

Points stored_points(Handle self) {
  return elements_of(rt::getattr(self, "_orig_points"_n), element_coords);
}

// The stored points under the polyline's transformation.
Points transformed_points(Handle self) {
  Points pts = stored_points(self);
  const Mat4 m = transformation_of(self);
  for (Vec3& p : pts) p = algo::transform_point(m, p);
  return pts;
}

// The points of a polyline as its operations see them: transformed by its matrix, or
// what a replaced `points` gives.
Points points_of(Handle polyline) {
  static const rt::Own own_points("points"_n, "Polyline.points");
  if (own_points.used_by(polyline)) return transformed_points(polyline);
  return elements_of(rt::getattr(polyline, "points"_n), point_coords);
}

py::list point_list(const Points& pts) {
  const rt::CollectorPause pause;  // new Points, none of them in a cycle
  py::list out;
  for (const Vec3& p : pts) out.append(point_of(p));
  return out;
}

// The given points keep their objects; every other point is a new Point.
py::list point_list(const shape::Tagged& t, Handle first, Handle second) {
  py::list out;
  for (size_t i = 0; i < t.pts.size(); ++i) {
    if (t.src[i] == shape::Src::First) {
      out.append(first);
    } else if (t.src[i] == shape::Src::Second) {
      out.append(second);
    } else {
      out.append(point_of(t.pts[i]));
    }
  }
  return out;
}

// A new plain Polyline of new points.
py::object plain(const Points& pts) {
  return rt::call(polyline_class, point_list(pts));
}

// A point argument as the line functions take it: a Point, or a sequence of coordinates.
Vec3 argument_point(Handle p) {
  if (is_point(p)) return point_coords(p);
  return point_coords(point_from_items(p));
}

shape::Tol tolerances() {
  return line_tolerances();
}

// The segment overlap of Line.find_overlap where an app replaced the module's find_overlap.
class OverlapRule {
 public:
  OverlapRule() : through_(replaced("find_overlap"_n, state().find_overlap)) {
    if (through_)
      rule_ = [this](const algo::Segment& s, const algo::Segment& t) {
        return line_overlap_through(through_, s, t, Py_False);
      };
  }
  // Null where the kernel's own overlap is the rule.
  const shape::SegmentOverlap* get() const { return through_ ? &rule_ : nullptr; }

 private:
  py::object through_;
  shape::SegmentOverlap rule_;
};

// The extreme of one coordinate: the first strict improvement wins, None when empty.
py::object extreme(Handle self, int axis, bool lowest) {
  std::optional<double> v;
  for (const Vec3& p : points_of(self)) {
    const double c = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
    if (!v || (lowest ? c < *v : c > *v)) v = c;
  }
  return v ? float_(*v) : py::none();
}

py::object first_or_last(Handle self, bool first) {
  const Points pts = points_of(self);
  if (pts.empty()) index_out_of_range();
  return point_of(first ? pts.front() : pts.back());
}

void polyline_construction_bodies(rt::Module& m) {
  m.body("Polyline.__init__", [](Handle self, Handle points, Handle color) {
    // The points are stored as given; they are read, and found wanting, only when used.
    init_transformable(self);
    rt::setattr(self, "_orig_points"_n, points);
    rt::setattr(self, "color"_n, color);
  });
  m.body("Polyline._name", [](Handle) { return py::str("polyline"); });
  m.body("Polyline.points", [](Handle self) { return point_list(transformed_points(self)); });
  m.body("Polyline._deserialize", [](Handle cls, Handle points) {
    py::list pts;
    for (py::object& map : rt::iterate(points)) {
      py::object x = rt::steal(PyObject_GetItem(map.ptr(), "x"_n.ptr()));
      py::object y = rt::steal(PyObject_GetItem(map.ptr(), "y"_n.ptr()));
      pts.append(rt::call(state().point, x, y));
    }
    return rt::call(cls, pts);
  });
  m.body("Polyline.from_lines", [](Handle cls, Handle lines) {
    const algo::Tolerance t = package_tolerance();
    py::list pts;
    std::optional<Vec3> last;
    long i = 0;
    for (py::object& line : rt::iterate(lines)) {
      py::object start = rt::getattr(line, "start_point"_n);
      if (i == 0) {
        pts.append(start);
      } else if (!algo::is_close(*last, point_coords(start), t)) {
        rt::raise(PyExc_ValueError, "Start point of line " + std::to_string(i) +
                                        " does not coincide with end point of previous line.");
      }
      py::object end = rt::getattr(line, "end_point"_n);
      last = point_coords(end);
      pts.append(end);
      ++i;
    }
    return rt::call(cls, pts);
  });
  m.body("Polyline._to_trimesh", [](Handle self) {
    py::list vertices;
    for (const Vec3& p : stored_points(self)) vertices.append(py::make_tuple(p.x, p.y, p.z));
    return trimesh_path(vertices, rgba_of(rt::getattr(self, "color"_n)));
  });
}

void polyline_measure_bodies(rt::Module& m) {
  m.body("Polyline.is_equal_to", [](Handle self, Handle other) {
    const Points p = points_of(self), q = points_of(other);
    if (p.size() != q.size()) return false;
    const algo::Tolerance t = package_tolerance();
    for (size_t i = 0; i < p.size(); ++i)
      if (!algo::is_close(p[i], q[i], t)) return false;
    return true;
  });
  m.body("Polyline.start_point", [](Handle self) { return first_or_last(self, true); });
  m.body("Polyline.end_point", [](Handle self) { return first_or_last(self, false); });
  m.body("Polyline.lines", [](Handle self) {
    const Points pts = points_of(self);
    const algo::Tolerance t = package_tolerance();
    py::list lines;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      if (algo::is_close(pts[i], pts[i + 1], t)) continue;  // the Line constructor's refusal
      lines.append(rt::call(state().line, point_of(pts[i]), point_of(pts[i + 1])));
    }
    return lines;
  });
  m.body("Polyline.x_min", [](Handle self) { return extreme(self, 0, true); });
  m.body("Polyline.x_max", [](Handle self) { return extreme(self, 0, false); });
  m.body("Polyline.y_min", [](Handle self) { return extreme(self, 1, true); });
  m.body("Polyline.y_max", [](Handle self) { return extreme(self, 1, false); });
  m.body("Polyline.z_min", [](Handle self) { return extreme(self, 2, true); });
  m.body("Polyline.z_max", [](Handle self) { return extreme(self, 2, false); });
  m.body("Polyline.get_reversed_polyline", [](Handle self) {
    Points pts = points_of(self);
    std::reverse(pts.begin(), pts.end());
    return plain(pts);
  });
  m.body("Polyline.serialize", [](Handle self) {
    py::list out;
    for (const Vec3& p : points_of(self)) {
      py::dict d;
      d["x"] = p.x;
      d["y"] = p.y;
      out.append(d);
    }
    return out;
  });
  m.body("Polyline.filter_duplicate_points", [](Handle self) {
    return plain(shape::filter_duplicate_points(points_of(self), tolerances()));
  });
  m.body("Polyline.is_monotonic_ascending_x", [](Handle self, Handle strict) {
    return shape::monotonic_ascending(points_of(self), 0, rt::truth(strict));
  });
  m.body("Polyline.is_monotonic_ascending_y", [](Handle self, Handle strict) {
    return shape::monotonic_ascending(points_of(self), 1, rt::truth(strict));
  });
}

void polyline_profile_bodies(rt::Module& m) {
  m.body("Polyline.intersections_with_polyline", [](Handle self, Handle other_polyline) {
    const Points mine = points_of(self);
    const Points theirs = points_of(other_polyline);
    return point_list(crossings_checked(
        [&] { return shape::intersections_with_polyline(mine, theirs, tolerances()); }));
  });
  m.body("Polyline.intersections_with_x_location", [](Handle self, double x) {
    return point_list(shape::intersections_with_x(points_of(self), x, tolerances()));
  });
  m.body("Polyline.point_is_on_polyline", [](Handle self, Handle point) {
    const Points pts = points_of(self);
    return shape::point_on_polyline(pts, argument_point(point), tolerances());
  });
  m.body("Polyline.get_polyline_between",
         [](Handle self, Handle start_point, Handle end_point, Handle inclusive) {
           const Points pts = points_of(self);
           const Vec3 start = argument_point(start_point);
           const Vec3 end = argument_point(end_point);
           const bool with_ends = rt::truth(inclusive);
           const shape::Tagged part = shape::between(pts, start, end, with_ends, tolerances());
           return rt::call(polyline_class, point_list(part, start_point, end_point));
         });
  m.body("Polyline.find_overlaps", [](Handle self, Handle other) {
    py::list out;
    const Points mine = points_of(self);
    const Points theirs = points_of(other);
    const OverlapRule rule;
    for (const Points& region : shape::find_overlaps(mine, theirs, tolerances(), rule.get()))
      out.append(plain(region));
    return out;
  });
  m.body("Polyline.combine_with", [](Handle self, Handle other) {
    const Points mine = points_of(self);
    const Points theirs = points_of(other);
    const OverlapRule rule;
    return plain(shape::combine(mine, theirs, tolerances(), rule.get()));
  });
  m.body("Polyline._concatenate", [](Handle polyline_1, Handle polyline_2) {
    const Points first = points_of(polyline_1);
    return plain(shape::concatenate(first, points_of(polyline_2), tolerances()));
  });
  m.body("Polyline.split", [](Handle self, Handle point) {
    const Points pts = points_of(self);
    const Vec3 q = argument_point(point);
    const shape::Tol tol = tolerances();
    if (!shape::point_on_polyline(pts, q, tol)) {
      py::object shown = rt::getattr(self, "points"_n);
      const std::string text = "Trying to split a polyline on point " + rt::str(point);
      rt::raise(PyExc_ValueError, text + " that is not on the polyline " + rt::str(shown));
    }
    const auto [before, after] = shape::split(pts, q, tol);
    py::object first = rt::call(polyline_class, point_list(before, point, point));
    return py::make_tuple(first, rt::call(polyline_class, point_list(after, point, point)));
  });
  m.body("Polyline.get_lowest_or_highest_profile_x",
         [](Handle, Handle profile_1, Handle profile_2, Handle lowest) {
           const Points first = points_of(profile_1);
           const Points second = points_of(profile_2);
           const OverlapRule rule;
           return plain(crossings_checked([&] {
             return shape::lowest_or_highest_profile(first, second, rt::truth(lowest), tolerances(),
                                                     rule.get());
           }));
         });
  m.body("Polyline._find_lowest_or_highest_profile", [](Handle p1, Handle p2, Handle lowest) {
    const Points first = points_of(p1);
    const Points second = points_of(p2);
    const int which = shape::lower_or_higher_piece(first, second, rt::truth(lowest), tolerances());
    return rt::borrow(which == 0 ? p1 : p2);
  });
}

}  // namespace

void polyline_bodies(rt::Module& m) {
  polyline_construction_bodies(m);
  polyline_measure_bodies(m);
  polyline_profile_bodies(m);
  m.after([] { polyline_class = rt::getattr(rt::this_module(), "Polyline"_n).release().ptr(); });
}

}  // namespace lumora::geometry
