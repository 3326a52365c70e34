// Straightforward, unindexed forms of the polyline and polygon operations, written
// step by step from their rules; the fast kernels must agree with them exactly.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "geometry/algo/polygon.hpp"
#include "geometry/algo/polyline.hpp"
#include "geometry/algo/profile.hpp"
#include "geometry/algo/triangulate.hpp"

namespace shape_ref {

using namespace lumora::geometry::shape;

// The package tolerances (ISCLOSE_RTOL, ISCLOSE_ATOL of the core module).
inline const Tol kTol = lumora::geometry::algo::line_tolerances(1e-9, 1e-6);

using lumora::geometry::algo::Segment;

inline Points reversed(const Points& p) {
  return Points(p.rbegin(), p.rend());
}

// Serves only to order points by distance, so the root is left out. Differences beyond about 1e154
// overflow to infinity and then no longer tell far points apart.
inline double sq_dist(const P3& from, const P3& to) {
  const double x = to.x - from.x, y = to.y - from.y, z = to.z - from.z;
  return x * x + y * y + z * z;
}

// A point as a Line made of it gives it back: through the Line's identity matrix, where
// 0 x inf and 0 x NaN make NaN.
inline P3 line_end(const P3& p) {
  const double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double out[3];
  // For (inf, 2, 0) the first row gives inf, but the other two contain 0 x inf and give NaN. The
  // final + 0.0 turns a negative zero sum into a positive one.
  for (int r = 0; r < 3; ++r) out[r] = m[r][0] * p.x + m[r][1] * p.y + m[r][2] * p.z + 0.0;
  return {out[0], out[1], out[2]};
}

// The segments of `lines`: a Line for each consecutive pair whose points are not equal.
inline std::vector<Segment> lines(const Points& pts, const Tol& tol) {
  std::vector<Segment> out;
  // Written as i + 1 < size() because size() - 1 would wrap around for an empty polyline.
  for (std::size_t i = 0; i + 1 < pts.size(); ++i)
    if (!same_point(pts[i], pts[i + 1], tol))
      out.push_back({line_end(pts[i]), line_end(pts[i + 1])});
  return out;
}

// Collects the hits segment by segment along self and sorts them within each segment, so the
// result runs in self's direction whatever the direction of other.
inline Points intersections_with_polyline(const Points& self, const Points& other, const Tol& tol) {
  Points result;
  for (const Segment& s : lines(self, tol)) {
    Points found;
    for (const Segment& t : lines(other, tol)) {
      const auto hit = lumora::geometry::algo::intersect_bounded_lines(s, t, true, tol);
      if (!hit) continue;
      const P3 p{hit->x, hit->y, 0.0};
      // result grows only after the inner loop, so its back is the last hit of an earlier segment:
      // this drops a crossing at a corner of self, found again by the next segment. The check on
      // found does the same for a corner of other. Only the latest hit is compared, not all
      // earlier ones.
      if (!result.empty() && same_point(p, result.back(), tol)) continue;
      if (!found.empty() && same_point(p, found.back(), tol)) continue;
      found.push_back(p);
    }
    // Stable, so hits at equal distance keep the order of other's segments.
    std::stable_sort(found.begin(), found.end(), [&](const P3& a, const P3& b) {
      return sq_dist(s.start, a) < sq_dist(s.start, b);
    });
    result.insert(result.end(), found.begin(), found.end());
  }
  return result;
}

// Cuts each segment of self into the pieces it shares with segments of other and strings touching
// pieces into a run; each finished run becomes one polyline of the result. With
// apart_at_every_break, pieces of one segment that do not join end to end are also kept apart when
// they overlap.
inline std::vector<Points> find_overlaps(const Points& self, const Points& other, const Tol& tol,
                                         bool apart_at_every_break = false) {
  std::vector<Points> result;
  std::vector<std::pair<P3, P3>> run;
  const auto close_run = [&] {
    // A run of n pieces gives n + 1 points: the start of the first piece and the end of each. The
    // starts of later pieces are dropped, even where they differ from the end before.
    Points pts{run.front().first};
    for (const auto& p : run) pts.push_back(p.second);
    result.push_back(pts);
    run.clear();
  };
  for (std::size_t i = 0; i + 1 < self.size(); ++i) {
    if (same_point(self[i], self[i + 1], tol)) continue;
    const Segment own{line_end(self[i]), line_end(self[i + 1])};
    std::vector<std::pair<P3, P3>> pieces;
    for (std::size_t j = 0; j + 1 < other.size(); ++j) {
      if (same_point(other[j], other[j + 1], tol)) continue;
      using lumora::geometry::algo::LineOverlap;
      const LineOverlap o = lumora::geometry::algo::line_overlap(
          own, {line_end(other[j]), line_end(other[j + 1])}, false, tol);
      const P3 a{o.first.x, o.first.y, 0.0}, b{o.second.x, o.second.y, 0.0};
      // A mere touch becomes a piece of no length, so a run made of it alone yields two equal
      // points.
      if (o.kind == LineOverlap::Kind::Point) pieces.emplace_back(a, a);
      if (o.kind == LineOverlap::Kind::Line) pieces.emplace_back(a, b);
    }
    // The open run is left as it is here; the next piece found closes it if it starts elsewhere.
    if (pieces.empty()) continue;
    std::stable_sort(pieces.begin(), pieces.end(), [&](const auto& a, const auto& b) {
      return sq_dist(own.start, a.second) < sq_dist(own.start, b.second);
    });
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const auto& p = pieces[k];
      // With own starting at x = 0, a run ending at 4 and a piece starting at 6, 36 > 16 is a gap
      // and the run closes. A piece from 3 to 6 gives 9 > 16, no gap, and extends the run to 6
      // unless every break counts. With no run open the value is not used.
      const bool gap = sq_dist(own.start, p.first) >
                       sq_dist(own.start, run.empty() ? own.start : run.back().second);
      if (!run.empty() && !same_point(p.first, run.back().second, tol) &&
          (k == 0 || apart_at_every_break || gap))
        close_run();
      run.push_back(p);
    }
  }
  if (!run.empty()) close_run();
  return result;
}

// The simplicity test's double loop over the closed ring's edges (Lines of consecutive corners):
// false at the first pair of edges that are not adjacent and meet; the intersection rule's error
// where it raises first.
inline bool is_simple(const Points& pts, const Tol& tol) {
  const std::size_t n = pts.size();
  if (n == 0) throw std::out_of_range("list index out of range");
  std::vector<Segment> edges;
  for (std::size_t i = 0; i < n; ++i) {
    // All edges are built before any pair is tested, so coinciding neighbours raise this error
    // even when other edges cross.
    if (same_point(pts[i], pts[(i + 1) % n], tol))
      throw std::invalid_argument("Start and end point may not coincide");
    edges.push_back({line_end(pts[i]), line_end(pts[(i + 1) % n])});
  }
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      if (i == j) continue;
      const Segment& a = edges[i];
      const Segment& b = edges[j];
      if (!lumora::geometry::algo::intersect_bounded_lines(a, b, true, tol)) continue;
      // Adjacency goes by matching end and start points within the tolerance, not by index. It is
      // asked after the intersection, so an error raised there comes through for neighbours too.
      if (same_point(a.end, b.start, tol) || same_point(b.end, a.start, tol)) continue;
      return false;
    }
  return true;
}

// Cuts pts at s, then cuts the rest at e and keeps what lies between.
inline Points between(const Points& pts, const P3& s, const P3& e, bool inclusive, const Tol& tol) {
  if (!point_on_polyline(pts, s, tol))
    throw std::invalid_argument("start_point not on given polyline");
  if (!point_on_polyline(pts, e, tol))
    throw std::invalid_argument("end_point not on given polyline");
  const Points after = split(pts, s, tol).second.pts;
  Points part;
  try {
    part = split(after, e, tol).first.pts;
  } catch (const std::invalid_argument&) {
    // Both points passed the check on the whole polyline, so a failing second cut is taken to mean
    // that e comes before s, and the answer is empty.
    return {};
  }
  if (inclusive) return part;
  // Without the ends nothing remains of two points or fewer, and the guard keeps the iterators
  // below from crossing.
  if (part.size() <= 2) return {};
  return Points(part.begin() + 1, part.end() - 1);
}

// Joins two polylines along their single shared region ov, running from q to r. The branches
// differ in where ov lies on self, and other is reversed where its direction does not fit.
inline Points combine(const Points& self, const Points& other, const Tol& tol) {
  const auto eq = [&](const P3& a, const P3& b) { return same_point(a, b, tol); };
  const auto count_error = [](std::size_t n) {
    return std::invalid_argument(
        "Only polylines with exactly one overlapping region can be combined, " + std::to_string(n) +
        " were found.");
  };
  const std::invalid_argument branch(
      "The overlapping region of two combined polylines must lie at either end of those "
      "polylines");
  const auto regions = shape_ref::find_overlaps(self, other, tol, true);
  if (regions.size() != 1) {
    // Without exactly one region the two are joined at touching ends, and self keeps its direction
    // in each case. The empty test must come first, since front() and back() need a point; profile
    // relies on it for its first piece.
    if (self.empty() || other.empty() || eq(self.back(), other.front()))
      return concatenate(self, other, tol);
    if (eq(self.back(), other.back())) return concatenate(self, reversed(other), tol);
    if (eq(self.front(), other.back())) return concatenate(other, self, tol);
    if (eq(self.front(), other.front())) return concatenate(reversed(other), self, tol);
    throw count_error(regions.size());
  }
  const Points& ov = regions.front();
  const P3 q = ov.front(), r = ov.back();
  Points c;
  if (eq(r, self.back()) && !eq(q, self.front())) {
    // The region ends self, so the rest of other follows it. For self from x = 0 to 4 and other
    // from 2 to 6, q is at 2 and r at 4: self gives 0 to 2, ov 2 to 4 and other 4 to 6.
    c = concatenate(c, split(self, q, tol).first.pts, tol);
    c = concatenate(c, ov, tol);
    if (eq(q, other.front())) {
      c = concatenate(c, split(other, r, tol).second.pts, tol);
    } else if (eq(q, other.back())) {
      c = concatenate(c, split(reversed(other), r, tol).second.pts, tol);
    } else {
      throw branch;
    }
  } else if (eq(q, self.front()) && !eq(r, self.back())) {
    // The mirrored case: the region starts self, so the part of other before q goes in front and
    // the rest of self after r.
    if (eq(r, other.back())) {
      c = concatenate(c, split(other, q, tol).first.pts, tol);
    } else if (eq(r, other.front())) {
      c = concatenate(c, split(reversed(other), q, tol).first.pts, tol);
    } else {
      throw branch;
    }
    c = concatenate(c, ov, tol);
    c = concatenate(c, split(self, r, tol).second.pts, tol);
  } else if ((eq(q, other.front()) && eq(r, other.back())) ||
             (eq(q, other.back()) && eq(r, other.front()))) {
    // The region is the whole of other, so the result follows self with ov in place of its shared
    // stretch. Two polylines that cover each other completely also end here, ahead of the next
    // branch.
    c = concatenate(c, split(self, q, tol).first.pts, tol);
    c = concatenate(c, ov, tol);
    c = concatenate(c, split(self, r, tol).second.pts, tol);
  } else if (eq(q, self.front()) && eq(r, self.back())) {
    // The region is the whole of self, lying within other. Overlapping other with ov walks the
    // region in other's direction: if the points come out in the order of ov, other runs the same
    // way, otherwise it is reversed first.
    const auto back = shape_ref::find_overlaps(other, ov, tol, true);
    if (back.empty()) throw std::out_of_range("list index out of range");
    bool same = back.front().size() == ov.size();
    // The size comparison above starts same as false for unequal lengths, so the index stays
    // within both.
    for (std::size_t i = 0; same && i < ov.size(); ++i) same = eq(back.front()[i], ov[i]);
    const Points base = same ? other : reversed(other);
    c = concatenate(c, split(base, q, tol).first.pts, tol);
    c = concatenate(c, ov, tol);
    c = concatenate(c, split(base, r, tol).second.pts, tol);
  } else {
    throw branch;
  }
  return c;
}

// Returns 0 for p1 and 1 for p2, decided by the first corner whose height clearly differs from the
// other piece at the same x. If no corner differs, p1 is taken.
inline int lower_or_higher_piece(const Points& p1, const Points& p2, bool lowest, const Tol& tol) {
  const auto y_at = [&](const Points& p, double x) {
    const Points at = intersections_with_x(p, x, tol);
    if (at.empty()) throw std::out_of_range("list index out of range");
    return at.front().y;
  };
  for (const P3& p : p1) {
    const double y = y_at(p2, p.x);
    if (lumora::geometry::algo::is_close(p.y, y, tol.bound)) continue;
    return (lowest ? p.y < y : p.y > y) ? 0 : 1;
  }
  // Needed when p1 has no deciding corner: p1 from (0, 0) to (2, 0) meets p2 through (0, 0), (1,
  // -1), (2, 0) at both its corners, and only p2's corner at x = 1 shows that p2 is lower. The
  // results are swapped because q belongs to p2.
  for (const P3& q : p2) {
    const double y = y_at(p1, q.x);
    if (lumora::geometry::algo::is_close(q.y, y, tol.bound)) continue;
    return (lowest ? q.y < y : q.y > y) ? 1 : 0;
  }
  return 0;
}

// Cuts both profiles to their common x range, splits them where they meet, picks the lower or
// higher piece of each stretch and joins the picks.
inline Points profile(const Points& a, const Points& b, bool lowest, const Tol& tol) {
  if (!monotonic_ascending(a, 0, false))
    throw std::invalid_argument("profile_1 is not monotonic ascending in x direction");
  if (!monotonic_ascending(b, 0, false))
    throw std::invalid_argument("profile_2 is not monotonic ascending in x direction");
  // Comes after the monotonic checks, so a profile that fails them is reported even when the other
  // is empty.
  if (a.empty() || b.empty()) return {};
  const auto lo = [](const Points& p) {
    double v = p.front().x;
    for (const P3& q : p) v = q.x < v ? q.x : v;
    return v;
  };
  const auto hi = [](const Points& p) {
    double v = p.front().x;
    for (const P3& q : p) v = q.x > v ? q.x : v;
    return v;
  };
  const double x_min = std::max(lo(a), lo(b)), x_max = std::min(hi(a), hi(b));
  const auto at = [&](const Points& p, double x, bool last) {
    const Points l = intersections_with_x(p, x, tol);
    if (l.empty()) throw std::out_of_range("list index out of range");
    return last ? l.back() : l.front();
  };
  // The left border takes the last hit and the right border the first, so with hits in path order
  // a vertical stretch on a border stays out of the cut.
  const P3 s1 = at(a, x_min, true), e1 = at(a, x_max, false);
  const P3 s2 = at(b, x_min, true), e2 = at(b, x_max, false);
  const Points c1 = shape_ref::between(a, s1, e1, true, tol),
               c2 = shape_ref::between(b, s2, e2, true, tol);
  const Points meets = shape_ref::intersections_with_polyline(c1, c2, tol);
  // Both lists get the same meeting points between their own borders, so index i names the same
  // stretch in each.
  Points ends1{s1}, ends2{s2};
  for (const P3& m : meets) {
    ends1.push_back(m);
    ends2.push_back(m);
  }
  ends1.push_back(e1);
  ends2.push_back(e2);
  // A join past the pieces joined so far and the two cut profiles together is refused.
  std::size_t bound = c1.size() + c2.size();
  Points result;
  for (std::size_t i = 0; i + 1 < ends1.size(); ++i) {
    std::optional<Points> p1, p2;
    if (!same_point(ends1[i], ends1[i + 1], tol))
      p1 = shape_ref::between(c1, ends1[i], ends1[i + 1], true, tol);
    if (!same_point(ends2[i], ends2[i + 1], tol))
      p2 = shape_ref::between(c2, ends2[i], ends2[i + 1], true, tol);
    // A stretch without length on either profile is skipped, as when they meet right at a border
    // and the start equals the first meeting point.
    if (!p1 || !p2) continue;
    const Points& part = shape_ref::lower_or_higher_piece(*p1, *p2, lowest, tol) == 0 ? *p1 : *p2;
    // The allowance grows before the join, so the new piece itself fits within the limit.
    bound += part.size();
    result = shape_ref::combine(result, part, tol);
    if (result.size() > bound)
      throw std::invalid_argument(
          "The two profiles' vertical parts retrace each other, so their lowest or highest "
          "profile cannot be joined");
  }
  return result;
}

// One ear step of the corner tests on their own: the lowest convex corner that no other
// corner blocks (inside its triangle or on its edges), or none.
inline std::optional<EarStep> rule_ear(const Points& c, const Tol& tol) {
  struct Tests {
    const Points& c;
    const Tol& tol;
    bool clockwise() const {
      Points ring = c;
      // The test takes a closed ring, so the first corner is repeated at the end; c must not be
      // empty.
      ring.push_back(c.front());
      return circumference_is_clockwise(ring, tol);
    }
    bool convex(std::size_t i1, std::size_t i2, std::size_t i3) const {
      return convex_angle_when_ccw(c[i1], c[i2], c[i3]);
    }
    bool blocks(std::size_t i1, std::size_t i2, std::size_t i3, std::size_t k) const {
      const P3& p = c[k];
      // Compares positions, not indices, so the triangle's own corners and other corners
      // coinciding with them do not block.
      if (same_point(p, c[i1], tol) || same_point(p, c[i2], tol) || same_point(p, c[i3], tol))
        return false;
      return in_triangle(c[i1], c[i2], c[i3], p) || on_triangle(c[i1], c[i2], c[i3], p, tol);
    }
  };
  return first_ear(c.size(), Tests{c, tol});
}

// One ear step: the ear of the corner tests, else the exact ear (lowest strictly convex
// corner whose closed triangle holds no other corner, by a literal scan), else the error.
inline EarStep ear_step(const Points& c, const Tol& tol, int* exact_steps = nullptr) {
  if (const auto step = rule_ear(c, tol)) return *step;
  const std::size_t n = c.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Adding n before subtracting keeps the unsigned index from wrapping below zero: for i = 0 and
    // n = 5, i1 is 4.
    const std::size_t i1 = (i + n - 1) % n, i3 = (i + 1) % n;
    // Straight corners give 0 and are passed over along with the reflex ones.
    if (orientation(c[i1], c[i], c[i3]) <= 0) continue;
    bool blocked = false;
    for (std::size_t k = 0; k < n; ++k) {
      if (same_point(c[k], c[i1], tol) || same_point(c[k], c[i], tol) ||
          same_point(c[k], c[i3], tol))
        continue;
      // Zero counts as inside, so a corner lying exactly on an edge of the triangle blocks it.
      if (orientation(c[i1], c[i], c[k]) >= 0 && orientation(c[i], c[i3], c[k]) >= 0 &&
          orientation(c[i3], c[i1], c[k]) >= 0)
        blocked = true;
    }
    if (!blocked) {
      if (exact_steps) ++*exact_steps;
      // last stays false even with three corners left; triangulate then removes one and stops
      // because two remain.
      return {{i1, i, i3}, i, false};
    }
  }
  throw std::invalid_argument("No ear found, unexpected error");
}

// The triangulation by repeated brute-force ear steps, as indices into pts; counts the
// steps that took the exact ear.
inline std::vector<Triangle3> triangulate(const Points& pts, const Tol& tol,
                                          int* exact_steps = nullptr) {
  const std::size_t n = pts.size();
  const bool reverse = has_clockwise_circumference(pts, tol);
  std::vector<std::size_t> index(n);
  Points circ(n);
  for (std::size_t k = 0; k < n; ++k) {
    // index maps places in the working ring to pts; a clockwise ring of four starts as 3, 2, 1, 0,
    // which makes it counter-clockwise.
    index[k] = reverse ? n - 1 - k : k;
    circ[k] = pts[index[k]];
  }
  std::vector<Triangle3> out;
  // Each pass removes one corner, so five corners give triangles at sizes 5, 4 and 3. Fewer than
  // three give none.
  while (circ.size() >= 3) {
    Points ring = circ;
    ring.push_back(circ.front());
    if (circumference_is_clockwise(ring, tol))
      throw std::invalid_argument("Circumference should be counter clockwise");
    const EarStep step = ear_step(circ, tol, exact_steps);
    // The step counts places in the shrinking ring, so they are translated back to indices into
    // pts.
    out.push_back({index[step.ear[0]], index[step.ear[1]], index[step.ear[2]]});
    if (step.last) break;
    // Both lists lose the same place, which keeps circ[k] equal to pts[index[k]].
    circ.erase(circ.begin() + static_cast<long>(step.removed));
    index.erase(index.begin() + static_cast<long>(step.removed));
  }
  return out;
}

// Runs f and returns its result or the text of the exception it raised.
template <class T>
struct Outcome {
  // Empty when f threw; error then holds the text.
  std::optional<T> value;
  std::string error;
};
template <class F>
auto outcome(F&& f) -> Outcome<decltype(f())> {
  Outcome<decltype(f())> o;
  try {
    o.value = f();
  } catch (const std::exception& e) {
    // The type name comes first, so two errors with equal words but different types compare as
    // different. Its spelling depends on the compiler, so it suits comparing outcomes within one
    // build.
    o.error = std::string(typeid(e).name()) + ": " + e.what();
  }
  return o;
}

// Equal coordinates, NaN matching NaN.
inline bool bitwise_equal(const Points& a, const Points& b) {
  // Compares by value, so 0.0 and -0.0 count as equal although their bits differ.
  const auto same = [](double u, double v) { return u == v || (std::isnan(u) && std::isnan(v)); };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(same(a[i].x, b[i].x) && same(a[i].y, b[i].y) && same(a[i].z, b[i].z))) return false;
  return true;
}

}  // namespace shape_ref
