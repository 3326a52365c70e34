/*
 * Decides where straight segments and their lines meet, touch or overlap in the plane, within
 * tolerances. Lines are handled as slope and intercept, so vertical ones, which have no finite
 * slope, are split off first. Segment crossings build on line crossings, which are then tested
 * against the segment's bounds; overlaps instead reduce to comparing 1D ranges in x and y.
 */
#include "geometry/algo/line.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace lumora::geometry::algo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool truth(Bound b, bool inclusive) {
  return b == Bound::Inside || (b == Bound::AtBound && inclusive);
}

bool same_point(const Point2& a, const Point2& b, const Tolerance& package) {
  return is_close(a.x, b.x, package) && is_close(a.y, b.y, package);
}

// Reverses an ascending (lo, hi) pair when `delta` (the segment's extent in that
// coordinate) does not ascend, so that the pair runs in the segment's direction.
std::pair<double, double> orient(double lo, double hi, double delta) {
  // Also puts right a pair whose lo lies slightly above hi, as touching regions can give: only the
  // actual order of the values is compared with the direction.
  const bool overlap_ascends = hi - lo > 0;
  const bool self_ascends = delta > 0;
  if (overlap_ascends != self_ascends) return {hi, lo};
  return {lo, hi};
}

std::pair<double, double> line_function_of(const Segment& s, const Tolerance& package,
                                           const LineFunction* through) {
  // A caller's own rule replaces the slope and intercept only; the vertical and horizontal tests
  // still look at the end points.
  return through ? (*through)(s) : line_function(s, package);
}

LineOverlap point_or_line(const Point2& first, const Point2& second, const Tolerance& package) {
  LineOverlap r;
  r.first = first;
  r.second = second;
  r.kind = same_point(first, second, package) ? LineOverlap::Kind::Point : LineOverlap::Kind::Line;
  return r;
}

}  // namespace

LineTolerances line_tolerances(double rtol, double atol) {
  return {Tolerance{rtol, atol}, Tolerance{1e-9, atol}};
}

bool is_vertical(const Segment& s, const Tolerance& package) {
  // A segment whose ends are close in both coordinates is neither vertical nor horizontal.
  if (!is_close(s.start.x, s.end.x, package)) return false;
  return !is_close(s.start.y, s.end.y, package);
}

bool is_horizontal(const Segment& s, const Tolerance& package) {
  if (!is_close(s.start.y, s.end.y, package)) return false;
  return !is_close(s.start.x, s.end.x, package);
}

std::pair<double, double> line_function(const Segment& s, const Tolerance& package) {
  const double dx = s.end.x - s.start.x;
  // Tests the difference against 0, while is_vertical compares the two coordinates themselves, so
  // the relative tolerance enters the two tests differently.
  if (is_close(dx, 0.0, package)) return {kNaN, kNaN};
  const double a = (s.end.y - s.start.y) / dx;
  return {a, s.start.y - a * s.start.x};
}

Bound between_bounds(double x, double x1, double x2, const Tolerance& bound) {
  // Closeness is tested before order, so a value just outside a bound still counts as AtBound, and
  // one just inside is not Inside. That matters to exclusive callers, which accept Inside alone.
  if (is_close(x, x1, bound) || is_close(x, x2, bound)) return Bound::AtBound;
  if ((x1 < x && x < x2) || (x2 < x && x < x1)) return Bound::Inside;
  return Bound::Outside;
}

double extended_line_at_y(const Segment& s, double y, const Tolerance& package,
                          const LineFunction* through) {
  const auto [a, b] = line_function_of(s, package, through);
  // Floating-point division would yield an infinity or NaN without any error, so the exact zero is
  // caught by hand.
  if (a == 0.0) throw std::domain_error("float division by zero");
  return (y - b) / a;
}

std::optional<double> bounded_line_at_y(const Segment& s, double y, const LineTolerances& t,
                                        const LineFunction* through) {
  const double x = extended_line_at_y(s, y, t.package, through);
  if (truth(between_bounds(x, s.start.x, s.end.x, t.bound), true)) return x;
  return std::nullopt;
}

Point2 extended_line_at_x(const Segment& s, double x, const Tolerance& package,
                          const LineFunction* through) {
  const auto [a, b] = line_function_of(s, package, through);
  return {x, a * x + b};
}

std::optional<Point2> intersect_extended_lines(const Segment& l1, const Segment& l2,
                                               const LineTolerances& t,
                                               const LineFunction* through) {
  const bool v1 = is_vertical(l1, t.package);
  const bool v2 = is_vertical(l2, t.package);
  if (v1 && v2) return std::nullopt;
  // The vertical line fixes x, and the other line supplies y there.
  if (v1) return extended_line_at_x(l2, l1.start.x, t.package, through);
  if (v2) return extended_line_at_x(l1, l2.start.x, t.package, through);
  const auto [a1, b1] = line_function_of(l1, t.package, through);
  const auto [a2, b2] = line_function_of(l2, t.package, through);
  // Coincident lines end here too, since only slopes are compared; line_overlap is what finds
  // their common stretch.
  if (is_close(a1, a2, t.bound)) return std::nullopt;
  // Follows from a1 x + b1 = a2 x + b2. For y = x and y = -x + 2 it gives (0 - 2) / (-1 - 1) = 1,
  // hence the point (1, 1).
  const double x = (b1 - b2) / (a2 - a1);
  return Point2{x, a1 * x + b1};
}

std::optional<Point2> intersect_bounded_extended(const Segment& bounded, const Segment& extended,
                                                 bool inclusive, const LineTolerances& t,
                                                 const LineFunction* through) {
  const std::optional<Point2> p = intersect_extended_lines(bounded, extended, t, through);
  if (!p) return std::nullopt;
  const Segment& b = bounded;
  auto in_x = [&] { return truth(between_bounds(p->x, b.start.x, b.end.x, t.bound), inclusive); };
  auto in_y = [&] { return truth(between_bounds(p->y, b.start.y, b.end.y, t.bound), inclusive); };
  // On a horizontal segment the crossing's y coincides with both y bounds, so an exclusive y test
  // would reject every crossing. Only x is tested here, and only y for a vertical segment below.
  if (is_horizontal(b, t.package) && in_x()) return p;
  if (is_vertical(b, t.package) && in_y()) return p;
  if (in_x() && in_y()) return p;
  // Accepts a crossing that misses a bound test but equals an end point under the package
  // tolerance.
  if (inclusive) {
    const Vec3 q{p->x, p->y, 0.0};
    if (is_close(q, b.start, t.package) || is_close(q, b.end, t.package)) return p;
  }
  return std::nullopt;
}

std::optional<Point2> intersect_bounded_lines(const Segment& l1, const Segment& l2, bool inclusive,
                                              const LineTolerances& t,
                                              const LineFunction* through) {
  const double x1_min = std::min(l1.start.x, l1.end.x), x1_max = std::max(l1.start.x, l1.end.x);
  const double y1_min = std::min(l1.start.y, l1.end.y), y1_max = std::max(l1.start.y, l1.end.y);
  const double x2_min = std::min(l2.start.x, l2.end.x), x2_max = std::max(l2.start.x, l2.end.x);
  const double y2_min = std::min(l2.start.y, l2.end.y), y2_max = std::max(l2.start.y, l2.end.y);
  if (inclusive) {
    // Quick rejection by bounding boxes, compared without tolerance. Boxes that merely touch pass
    // in the inclusive case and are dropped in the exclusive one.
    if (x1_max < x2_min || x1_min > x2_max || y1_max < y2_min || y1_min > y2_max)
      return std::nullopt;
  } else {
    if (x1_max <= x2_min || x1_min >= x2_max || y1_max <= y2_min || y1_min >= y2_max)
      return std::nullopt;
  }
  // Each segment is bounded once against the other's infinite line. Both tests must succeed, since
  // a crossing can lie on one segment and beyond the end of the other.
  const std::optional<Point2> i1 = intersect_bounded_extended(l1, l2, inclusive, t, through);
  const std::optional<Point2> i2 = intersect_bounded_extended(l2, l1, inclusive, t, through);
  if (!i1 || !i2) return std::nullopt;
  if (same_point(*i1, *i2, t.package)) return i1;
  throw CrossingsDisagree();
}

Bound point_on_segment(const Vec3& p, const Segment& s, const Tolerance& package) {
  if (is_close(p, s.start, package) || is_close(p, s.end, package)) return Bound::AtBound;
  const Vec3 v = p - s.start;
  const Vec3 d = s.end - s.start;
  Vec3 v_unit, d_unit;
  // Neither direction may have zero length, because the comparison below needs unit vectors.
  if (!normalized(v, v_unit) || !normalized(d, d_unit)) return Bound::Outside;
  // Equal unit vectors mean that p lies on the ray from start through end; a point behind start
  // has the opposite direction and fails. The length then decides: on a segment of length 4, a
  // point 2 along is Inside and one 6 along is Outside.
  if (!is_close(v_unit, d_unit, package)) return Bound::Outside;
  return std::sqrt(squared_magnitude(v)) < std::sqrt(squared_magnitude(d)) ? Bound::Inside
                                                                           : Bound::Outside;
}

std::optional<Overlap> find_overlap(const double (&bounds)[4], bool inclusive) {
  // Indices are swapped instead of values, so the result still refers to the caller's array. For
  // {5, 1, 3, 9} the regions are 1 to 5 and 3 to 9, and the answer is lo = 2, hi = 0, meaning 3 to
  // 5.
  int a0 = 0, a1 = 1, b0 = 2, b1 = 3;
  if (bounds[a0] > bounds[a1]) std::swap(a0, a1);
  if (bounds[b0] > bounds[b1]) std::swap(b0, b1);
  const double start_a = bounds[a0], end_a = bounds[a1];
  const double start_b = bounds[b0], end_b = bounds[b1];
  const Tolerance exact{};
  // Touching within the tolerance overrides the order tests: it rescues a tiny gap when inclusive
  // and rejects a tiny overlap when exclusive.
  const bool touch = is_close(start_a, end_b, exact) || is_close(start_b, end_a, exact);
  if (inclusive) {
    if (!touch && (start_a > end_b || start_b > end_a)) return std::nullopt;
  } else {
    if (touch || start_a >= end_b || start_b >= end_a) return std::nullopt;
  }
  // Regions that touch within the tolerance but not exactly give a start above the end.
  return Overlap{start_b > start_a ? b0 : a0, end_b < end_a ? b1 : a1};
}

LineOverlap line_overlap(const Segment& self, const Segment& other, bool inclusive,
                         const LineTolerances& t) {
  const bool self_vertical = is_vertical(self, t.package);
  if (self_vertical && is_vertical(other, t.package)) {
    if (!is_close(self.start.x, other.start.x, t.bound)) return {};
    const double x = self.start.x;
    const double ys[4] = {self.start.y, self.end.y, other.start.y, other.end.y};
    const std::optional<Overlap> oy = find_overlap(ys, inclusive);
    if (!oy) return {};
    const auto [y0, y1] = orient(ys[oy->lo], ys[oy->hi], self.end.y - self.start.y);
    return point_or_line({x, y0}, {x, y1}, t.package);
  }
  // Exactly one vertical segment means different directions, so no common stretch. Past this point
  // neither is vertical.
  if (self_vertical || is_vertical(other, t.package)) return {};
  const auto [a, b] = line_function(self, t.package);
  const auto [other_a, other_b] = line_function(other, t.package);
  // Equal slope and equal intercept together put both segments on one line.
  if (!is_close(a, other_a, t.package)) return {};
  if (!is_close(b, other_b, t.package)) return {};
  const double xs[4] = {self.start.x, self.end.x, other.start.x, other.end.x};
  const std::optional<Overlap> ox = find_overlap(xs, inclusive);
  const double ys[4] = {self.start.y, self.end.y, other.start.y, other.end.y};
  std::optional<std::pair<double, double>> oy;
  // A horizontal line has a y range of zero width, which find_overlap would treat as touching and
  // reject when exclusive. The intercept serves as both y values instead.
  if (is_close(a, 0.0, t.package)) {
    oy = std::make_pair(b, b);
  } else if (const std::optional<Overlap> o = find_overlap(ys, inclusive)) {
    oy = std::make_pair(ys[o->lo], ys[o->hi]);
  }
  if (!ox || !oy) return {};
  // The x and y ranges were found separately, so each must be turned to self's direction before
  // they pair up as points. With self from (4, 0) to (0, 4) and both ranges 1 to 3, this gives (3,
  // 1) and (1, 3); unturned, (1, 1) would lie off the line.
  const auto [x0, x1] = orient(xs[ox->lo], xs[ox->hi], self.end.x - self.start.x);
  const auto [y0, y1] = orient(oy->first, oy->second, self.end.y - self.start.y);
  return point_or_line({x0, y0}, {x1, y1}, t.package);
}

}  // namespace lumora::geometry::algo
