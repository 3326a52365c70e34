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
  // Any iterable of coordinates will do here. The new tuple holds its items, so they stay alive
  // while as_double runs on each of them in turn.
  py::object t = rt::steal(PySequence_Tuple(item.ptr()));
  const Py_ssize_t n = PyTuple_GET_SIZE(t.ptr());
  // The count must be exactly three: a stored pair such as (1, 2) is an error and does not get a z
  // of 0.
  if (n != 3) unpack_error(3, n);
  return {rt::as_double(PyTuple_GET_ITEM(t.ptr(), 0)), rt::as_double(PyTuple_GET_ITEM(t.ptr(), 1)),
          rt::as_double(PyTuple_GET_ITEM(t.ptr(), 2))};
}

// The coordinates of the elements of a sequence, read in turn as a for loop reads them: a read
// may run Python code that changes the list, so each element is held while it is read and the
// length is taken again.
template <class Read>
Points elements_of(Handle seq, Read read) {
  // PySequence_Fast hands back a list or tuple itself and copies other iterables into a list. For
  // a list the loop therefore walks the live object, whose size and items may shift between two
  // reads.
  py::object fast = rt::steal(PySequence_Fast(seq.ptr(), "points must be a sequence"));
  Points out;
  // The size here is just a hint for the allocation; the loop condition decides how many elements
  // are read.
  out.reserve(static_cast<size_t>(PySequence_Fast_GET_SIZE(fast.ptr())));
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(fast.ptr()); ++i)
    out.push_back(read(rt::borrow(PySequence_Fast_GET_ITEM(fast.ptr(), i))));
  return out;
}

// Reads the points as the constructor stored them, before the matrix is applied. Elements may be
// Points or plain coordinate triples, since element_coords takes both.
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

py::list point_list(const Points& pts) {
  const rt::CollectorPause pause;  // new Points, none of them in a cycle
  py::list out;
  for (const Vec3& p : pts) out.append(point_of(p));
  return out;
}

// The transformed points as new Points of the module's Point.
py::list transformed_point_list(Handle self) {
  const Points pts = transformed_points(self);
  // The collector pause inside point_list covers this branch alone; the loop below makes its
  // points through point_now with the collector running as usual.
  if (own_point_class()) return point_list(pts);
  py::list out;
  for (const Vec3& p : pts) out.append(point_now(p));
  return out;
}

// Tells whether a given object still uses this module's `points`. points_of and first_or_last ask
// it before they skip the Python attribute and compute from the stored points.
const rt::Own own_points("points"_n, "Polyline.points");

// The points of a polyline as its operations see them: transformed by its matrix (as the
// module's Point gives them back), or what a replaced `points` gives.
Points points_of(Handle polyline) {
  // Both conditions are needed for the shortcut, which builds no Python Points at all. Otherwise
  // the attribute is read, and its items go to point_coords directly, without the fallback for
  // triples that element_coords has.
  if (own_points.used_by(polyline) && own_point_class()) return transformed_points(polyline);
  return elements_of(rt::getattr(polyline, "points"_n), point_coords);
}

// The given points keep their objects; every other point is a new Point.
py::list point_list(const shape::Tagged& t, Handle first, Handle second) {
  // src runs parallel to pts and says where each point came from. With tags First, neither, Second
  // the list becomes the object `first`, a new Point, then the object `second`, so callers get
  // their own objects back by identity.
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
  // The result is of the module's class even where the source was an instance of a subclass. Only
  // points are handed on: the source's matrix is already worked into them, and its color is not
  // passed.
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
  // rule_ captures `this` and get() returns the address of a member, so the pointer is good only
  // while this object lives, and a copy's rule would still refer to the first object. Callers keep
  // it as a named local for the length of the kernel call.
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
  // With heights 3, 1, 1, 2 and `lowest` set, v goes 3, then 1, and the second 1 does not replace
  // the first. A comparison with NaN is false, so a NaN in first place stays and a later one is
  // passed over.
  std::optional<double> v;
  for (const Vec3& p : points_of(self)) {
    const double c = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
    if (!v || (lowest ? c < *v : c > *v)) v = c;
  }
  return v ? float_(*v) : py::none();
}

// With a replaced `points` the answer is an item of whatever that attribute gives. Otherwise a new
// Point is made from the computed coordinates, without building the whole Python list.
py::object first_or_last(Handle self, bool first) {
  if (!own_points.used_by(self) || !own_point_class()) {
    py::object pts = rt::getattr(self, "points"_n);
    return item(pts, first ? 0 : -1);
  }
  const Points pts = transformed_points(self);
  // This test has to come before front() and back(), which are undefined on an empty vector.
  if (pts.empty()) index_out_of_range();
  return point_of(first ? pts.front() : pts.back());
}

// ---------------------------------------------------------------------------------
// The operations on Python objects, for when an app replaced a name of the module that their
// steps call (own_segment_names() is false): each name is called as the module holds it then,
// and the operations of the polyline they build on are called through the polyline.

py::object points_attr(Handle polyline) {
  // Each call evaluates the attribute again. The module's own `points` builds a new list of new
  // Points every time, so points taken from two calls must be compared with equals, not by
  // identity.
  return rt::getattr(polyline, "points"_n);
}

// The list must not be empty, or the index would be -1; the callers test the size first.
py::object last_of(const py::list& list) {
  return item(list, PyList_GET_SIZE(list.ptr()) - 1);
}

// Appends `p` unless it equals the last item.
void add_unless_repeated(py::list& list, Handle p) {
  // Only neighbours are compared: A, A, B, A becomes A, B, A.
  if (PyList_GET_SIZE(list.ptr()) == 0 || !equals(p, last_of(list))) list.append(p);
}

// The order of `points` by the squared distance of each from `from`, the first found first
// among equal distances.
std::vector<size_t> by_distance(const Vec3& from, const std::vector<py::object>& points) {
  // The keys are worked out once, before the sort, so the comparison handles plain doubles and
  // calls nothing on the objects. Squared distances give the same order as distances. From x = 0,
  // points at x = 3, 1, -1 have keys 9, 1, 1 and come out as indexes 1, 2, 0.
  std::vector<double> keys;
  for (const py::object& p : points)
    keys.push_back(algo::squared_magnitude(point_coords(p) - from));
  std::vector<size_t> order(points.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  // Indexes are returned instead of points, so that overlaps_by_steps can order whole pieces by
  // their end points.
  return order;
}

// A pair for which line_or_null gives nothing adds no line, so the list can be shorter than the
// number of pairs.
py::list lines_by_steps(Handle self) {
  py::list lines;
  for_pairs(points_attr(self), [&](Handle a, Handle b) {
    if (py::object line = line_or_null(a, b)) lines.append(line);
  });
  return lines;
}

// Crossings are gathered for one segment of `self` at a time and sorted by distance from its start
// before they join the result. The result thus runs along `self`, whatever the order of the
// segments in `other`.
py::list intersections_by_steps(Handle self, Handle other) {
  py::list result;
  for (py::object& s : rt::iterate(rt::getattr(self, "lines"_n))) {
    std::vector<py::object> found;
    for (py::object& t : rt::iterate(rt::getattr(other, "lines"_n))) {
      py::object p = rt::call(rt::global("calculate_intersection_bounded_lines"_n), s, t,
                              rt::kw("inclusive"_n, true));
      if (p.is_none()) continue;
      // result does not grow until the inner loop is done, so its last item belongs to an earlier
      // segment of `self`. This drops a crossing at the corner two segments share, which both
      // would report.
      if (PyList_GET_SIZE(result.ptr()) > 0 && equals(p, last_of(result))) continue;
      // The same for a corner of `other` that lies on s: two neighbouring segments of `other` both
      // give that point, and the second is skipped.
      if (!found.empty() && equals(p, found.back())) continue;
      found.push_back(p);
    }
    if (found.empty()) continue;
    for (size_t i : by_distance(point_coords(rt::getattr(s, "start_point"_n)), found))
      result.append(found[i]);
  }
  return result;
}

py::list x_location_by_steps(Handle self, double x) {
  py::object point = rt::global("Point"_n);
  // The reference is the vertical line through (x, 0) and (x, 1). The called function treats it as
  // unbounded, so the heights 0 and 1 serve only to give its direction.
  py::object bottom = rt::call(point, x, 0);
  py::object top = rt::call(point, x, 1);
  py::object reference = rt::call(rt::global("Line"_n), bottom, top);
  const algo::Tolerance close = tolerances().bound;
  py::list result;
  for_pairs(points_attr(self), [&](Handle a, Handle b) {
    if (py::object segment = line_or_null(a, b)) {
      py::object p = rt::call(rt::global("calculate_intersection_bounded_line_extended_line"_n),
                              segment, reference);
      // A crossing settles the pair. Without one, the pair may still lie along the vertical
      // itself: for x = 2 the points (2, 0) and (2, 5) both pass the test below and both are
      // added. A pair that makes no Line also falls through to that test.
      if (!p.is_none()) {
        add_unless_repeated(result, p);
        return;
      }
    }
    if (algo::is_close(point_coords(a).x, x, close) &&
        algo::is_close(point_coords(b).x, x, close)) {
      add_unless_repeated(result, a);
      add_unless_repeated(result, b);
    }
  });
  return result;
}

// The first segment that holds the point ends the search. A polyline without lines gives false,
// even when the point equals its single vertex.
bool on_polyline_by_steps(Handle self, Handle point) {
  for (py::object& segment : rt::iterate(rt::getattr(self, "lines"_n)))
    if (rt::truth(rt::call(rt::global("point_is_on_bounded_line"_n), point, segment))) return true;
  return false;
}

// Both routes of split end here, so the message is the same whether or not names of the module
// were replaced.
[[noreturn]] void not_on_polyline(Handle self, Handle point) {
  py::object shown = points_attr(self);
  const std::string text = "Trying to split a polyline on point " + rt::str(point);
  rt::raise(PyExc_ValueError, text + " that is not on the polyline " + rt::str(shown));
}

// Walks the pairs and sends each end point to `before` until the split is found, then to `after`.
// Splitting (0,0), (2,0), (4,0) at (1,0) gives (0,0), (1,0) and (1,0), (2,0), (4,0). At the last
// vertex no pair sets `found`, so `before` takes the whole chain and `after` stays empty.
py::object split_by_steps(Handle self, Handle point) {
  if (!rt::truth(rt::call(self, "point_is_on_polyline"_n, point))) not_on_polyline(self, point);
  py::list before, after;
  bool found = false, first = true;
  for_pairs(points_attr(self), [&](Handle start, Handle end) {
    if (first) before.append(start);
    first = false;
    const py::object line = line_or_null(start, end);
    // Two points that form no Line cannot be asked whether the point lies between them, so the
    // start alone is compared.
    const bool on = line
                        ? rt::truth(rt::call(rt::global("point_is_on_bounded_line"_n), point, line))
                        : equals(start, point);
    if (on) {
      // A repeated vertex equal to the split point is left out: returning here skips the append of
      // `end`. With A, B, B, C split at B, the parts are A, B and B, C.
      if (equals(point, start) && equals(point, end)) return;
      // Of the two cases, the first cuts inside a segment and puts the point in both parts. The
      // second cuts at the segment's start, which `before` already holds as the previous end, so
      // only `after` receives it. A point at the segment's end is left to the next pair.
      if (!equals(point, end) && !equals(point, start)) {
        before.append(point);
        after.append(point);
        found = true;
      } else if (equals(point, start) && !equals(point, end)) {
        after.append(point);
        found = true;
      }
    }
    (found ? after : before).append(end);
  });
  // The first polyline is built in its own statement because C++ does not fix the order in which
  // function arguments are evaluated; the constructor calls into Python, where order can be seen.
  py::object first_part = rt::call(polyline_class, before);
  return py::make_tuple(first_part, rt::call(polyline_class, after));
}

using Piece = std::pair<py::object, py::object>;

// `run` holds the connected pieces of the stretch being built, each a start and an end. It lives
// across segments of `self`, so an overlap that turns a corner comes out as one polyline.
py::list overlaps_by_steps(Handle self, Handle other) {
  py::list result;
  std::vector<Piece> run;
  const auto close_run = [&] {
    // Takes the start of the first piece and then the end of each: (a, b), (b, c) becomes a, b, c.
    // The run must not be empty, because front() is read; both calls are guarded.
    py::list pts;
    pts.append(run.front().first);
    for (const Piece& piece : run) pts.append(piece.second);
    result.append(rt::call(polyline_class, pts));
    run.clear();
  };
  for_pairs(points_attr(self), [&](Handle own_start, Handle own_end) {
    const py::object own = line_or_null(own_start, own_end);
    if (!own) return;
    std::vector<Piece> pieces;
    for_pairs(points_attr(other), [&](Handle a, Handle b) {
      const py::object segment = line_or_null(a, b);
      if (!segment) return;
      py::object overlap = rt::call(own, "find_overlap"_n, segment);
      if (overlap.is_none()) return;
      // Contact in a single point is kept as a piece whose start and end are the same object.
      if (is_point(overlap)) {
        pieces.emplace_back(overlap, overlap);
      } else if (is_instance_of(overlap, state().line)) {
        py::object start = rt::getattr(overlap, "start_point"_n);
        pieces.emplace_back(start, rt::getattr(overlap, "end_point"_n));
      } else {
        abstract_member();
      }
    });
    if (pieces.empty()) return;
    std::vector<py::object> ends;
    for (const Piece& piece : pieces) ends.push_back(piece.second);
    std::vector<Piece> sorted;
    // Pieces are ordered by how far their ends lie from the start of the own segment, as the
    // segments of `other` may meet it in another order or direction.
    for (size_t i : by_distance(point_coords(own_start), ends)) sorted.push_back(pieces[i]);
    // A piece that does not start where the run ended begins a new stretch; after the first
    // piece of a segment, only where a gap lies before it.
    const Vec3 from = point_coords(own_start);
    const auto distance = [&](Handle p) { return algo::squared_magnitude(point_coords(p) - from); };
    for (size_t k = 0; k < sorted.size(); ++k) {
      // On a segment from 0 to 10, pieces 2-4 and 6-8 are split, since 6 differs from 4 and 36 >
      // 16. Pieces 2-5 and 4-8 stay together, since 16 > 25 is false, and give 2, 5, 8. For k == 0
      // the run comes from an earlier segment, and a differing start is enough to close it.
      if (!run.empty() && !equals(sorted[k].first, run.back().second) &&
          (k == 0 || distance(sorted[k].first) > distance(run.back().second)))
        close_run();
      run.push_back(sorted[k]);
    }
  });
  // Runs are otherwise closed only when a later piece breaks them, so the last one is still open
  // here.
  if (!run.empty()) close_run();
  return result;
}

py::object concatenate_by_steps(Handle polyline_1, Handle polyline_2) {
  // PySequence_List always makes a new list, so the appends below cannot change the list that
  // `points` gave.
  py::list first(rt::steal(PySequence_List(points_attr(polyline_1).ptr())));
  py::object second = points_attr(polyline_2);
  const Py_ssize_t n = PyObject_Length(second.ptr());
  if (n < 0) rt::throw_current();
  // Kept as a lambda so that the end points are read only when both polylines have points; an
  // empty one has none to compare.
  const auto meet = [&] {
    py::object end = rt::getattr(polyline_1, "end_point"_n);
    return equals(end, rt::getattr(polyline_2, "start_point"_n));
  };
  if (PyList_GET_SIZE(first.ptr()) > 0 && n > 0 && !meet())
    rt::raise(PyExc_ValueError,
              "Polylines can only be concatenated if the endpoint of the first line coincides "
              "with the start point of the second");
  if (PyList_GET_SIZE(first.ptr()) == 0) return rt::call(polyline_class, second);
  // Starts at 1 because point 0 of the second coincides with the last point of the first: a, b and
  // b, c give a, b, c.
  for (Py_ssize_t i = 1; i < n; ++i) first.append(item(second, i));
  return rt::call(polyline_class, first);
}

void polyline_construction_bodies(rt::Module& m) {
  m.body("Polyline.__init__", [](Handle self, Handle points, Handle color) {
    // The points are stored as given; they are read, and found wanting, only when used.
    init_transformable(self);
    // The attribute refers to the caller's object itself. A list changed after construction
    // changes the polyline, as the points are read afresh at each use.
    rt::setattr(self, "_orig_points"_n, points);
    rt::setattr(self, "color"_n, color);
  });
  m.body("Polyline._name", [](Handle) { return py::str("polyline"); });
  // The list is new at each read, so appending to it does not alter the polyline.
  m.body("Polyline.points", transformed_point_list);
  // The counterpart of serialize: both handle x and y alone, so a z coordinate does not survive
  // the round trip. Calling `cls` keeps the result in the class it was asked of.
  m.body("Polyline._deserialize", [](Handle cls, Handle points) {
    py::list pts;
    for (py::object& map : rt::iterate(points)) {
      py::object x = rt::steal(PyObject_GetItem(map.ptr(), "x"_n.ptr()));
      py::object y = rt::steal(PyObject_GetItem(map.ptr(), "y"_n.ptr()));
      pts.append(rt::call(rt::global("Point"_n), x, y));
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
    // These are the stored coordinates, without the polyline's matrix.
    for (const Vec3& p : stored_points(self)) vertices.append(py::make_tuple(p.x, p.y, p.z));
    return trimesh_path(vertices, rgba_of(rt::getattr(self, "color"_n)));
  });
}

void polyline_measure_bodies(rt::Module& m) {
  m.body("Polyline.is_equal_to", [](Handle self, Handle other) {
    // Points are compared pair by pair in order, so a polyline and its reverse normally differ.
    // Color plays no part.
    const Points p = points_of(self), q = points_of(other);
    if (p.size() != q.size()) return false;
    const algo::Tolerance t = package_tolerance();
    for (size_t i = 0; i < p.size(); ++i)
      if (!algo::is_close(p[i], q[i], t)) return false;
    return true;
  });
  m.body("Polyline.start_point", [](Handle self) { return first_or_last(self, true); });
  m.body("Polyline.end_point", [](Handle self) { return first_or_last(self, false); });
  m.body("Polyline.lines", [](Handle self) -> py::list {
    if (!own_segment_names()) return lines_by_steps(self);
    const Points pts = points_of(self);
    const algo::Tolerance t = package_tolerance();
    py::list lines;
    // Written as i + 1 < size because size() - 1 would wrap round to a huge value for an empty
    // polyline.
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
    if (!own_segment_names()) return intersections_by_steps(self, other_polyline);
    const Points mine = points_of(self);
    const Points theirs = points_of(other_polyline);
    return point_list(crossings_checked(
        [&] { return shape::intersections_with_polyline(mine, theirs, tolerances()); }));
  });
  m.body("Polyline.intersections_with_x_location", [](Handle self, double x) {
    if (!own_segment_names()) return x_location_by_steps(self, x);
    return point_list(shape::intersections_with_x(points_of(self), x, tolerances()));
  });
  m.body("Polyline.point_is_on_polyline", [](Handle self, Handle point) {
    if (!own_segment_names()) return on_polyline_by_steps(self, point);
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
           // The caller's own start and end objects go into the result where the kernel tagged
           // them. An argument given as a coordinate triple is stored as it is, and element_coords
           // can read it later.
           return rt::call(polyline_class, point_list(part, start_point, end_point));
         });
  m.body("Polyline.find_overlaps", [](Handle self, Handle other) {
    if (!own_segment_names()) return overlaps_by_steps(self, other);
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
    // There is no step-by-step route for this operation; a replaced find_overlap reaches the
    // kernel through the rule, and a null rule leaves the kernel to its own overlap.
    const OverlapRule rule;
    return plain(shape::combine(mine, theirs, tolerances(), rule.get()));
  });
  m.body("Polyline._concatenate", [](Handle polyline_1, Handle polyline_2) {
    if (!own_segment_names()) return concatenate_by_steps(polyline_1, polyline_2);
    const Points first = points_of(polyline_1);
    return plain(shape::concatenate(first, points_of(polyline_2), tolerances()));
  });
  m.body("Polyline.split", [](Handle self, Handle point) -> py::object {
    if (!own_segment_names()) return split_by_steps(self, point);
    const Points pts = points_of(self);
    const Vec3 q = argument_point(point);
    const shape::Tol tol = tolerances();
    // Membership is tested with the same tolerances that the split then uses, so both judge the
    // point alike.
    if (!shape::point_on_polyline(pts, q, tol)) not_on_polyline(self, point);
    const auto [before, after] = shape::split(pts, q, tol);
    // The point is passed for both tags, so whichever one the kernel set, the caller's object
    // appears at the cut.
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
    // Returns one of the two polylines itself, with a new reference, and not a copy.
    return rt::borrow(which == 0 ? p1 : p2);
  });
}

}  // namespace

void polyline_bodies(rt::Module& m) {
  polyline_construction_bodies(m);
  polyline_measure_bodies(m);
  polyline_profile_bodies(m);
  // The class does not exist until the module's declarations have run, so the lookup waits for
  // this hook; until then polyline_class is null and no body may build a polyline. release() gives
  // up ownership without dropping the reference, which keeps the class alive behind the raw
  // pointer.
  m.after([] { polyline_class = rt::getattr(rt::this_module(), "Polyline"_n).release().ptr(); });
}

}  // namespace lumora::geometry
