#include "geometry/algo/polygon.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "geometry/algo/sweep.hpp"
#include "geometry/algo/triangulate.hpp"

namespace lumora::geometry::shape {

namespace {

using algo::Segment;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Rings of at least this many corners are first offered to the sweep, which certifies most
// simple ones in O(n log n); the grid below decides whatever it leaves open. On dense outlines
// with long edges the grid visits nearly every pair.
constexpr std::size_t kSweepFrom = 500;

// Whether the bounding boxes of two edges touch, as the segment intersection tests it.
bool boxes_meet(const Segment& a, const Segment& b) {
  const auto lo = [](double u, double v) { return std::min(u, v); };
  const auto hi = [](double u, double v) { return std::max(u, v); };
  return !(hi(a.start.x, a.end.x) < lo(b.start.x, b.end.x) ||
           lo(a.start.x, a.end.x) > hi(b.start.x, b.end.x) ||
           hi(a.start.y, a.end.y) < lo(b.start.y, b.end.y) ||
           lo(a.start.y, a.end.y) > hi(b.start.y, b.end.y));
}

bool finite_corner(const P3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Whether an edge meets no other edge whatever it is: one of its ends has a coordinate that is
// not finite, so that the end read through the edge's line (0 x inf or 0 x NaN in its matrix
// product) has x or y NaN, and the intersection rule finds no crossing on it.
bool meets_nothing(const Segment& e) {
  return !finite_corner(e.start) || !finite_corner(e.end);
}

// Calls visit(i, j) for every pair i < j of edges whose bounding boxes meet, leaving out the
// edges that meet nothing, until visit returns false; returns whether every pair was visited.
// The edges are entered in a uniform grid of about as many cells as edges over their common box
// (made coarser when long edges would fill too many cells), and each pair is looked at in the
// first cell the two share.
template <class Visit>
bool for_meeting_boxes(const std::vector<Segment>& edges, Visit&& visit) {
  const std::size_t n = edges.size();
  std::vector<std::size_t> live;
  double x0 = kInf, x1 = -kInf, y0 = kInf, y1 = -kInf;
  for (std::size_t i = 0; i < n; ++i) {
    const Segment& e = edges[i];
    if (meets_nothing(e)) continue;
    live.push_back(i);
    x0 = std::min({x0, e.start.x, e.end.x});
    x1 = std::max({x1, e.start.x, e.end.x});
    y0 = std::min({y0, e.start.y, e.end.y});
    y1 = std::max({y1, e.start.y, e.end.y});
  }

  const std::size_t m = live.size();
  const double w = x1 - x0, h = y1 - y0;
  std::size_t nx = 1, ny = 1;
  if (m > 1 && std::isfinite(w) && std::isfinite(h)) {
    // About square cells, nx * ny close to m.
    const double dm = static_cast<double>(m);
    const auto count = [&](double v) {
      return static_cast<std::size_t>(std::clamp(std::ceil(v), 1.0, dm));
    };
    if (w > 0 && h > 0) {
      nx = count(std::sqrt(dm * (w / h)));
      ny = count(std::sqrt(dm * (h / w)));
    } else if (w > 0) {
      nx = m;
    } else if (h > 0) {
      ny = m;
    }
  }
  // Monotone in the coordinate, so boxes that meet get cell ranges that meet.
  const auto cell = [](double v, double lo, double extent, std::size_t count) -> std::size_t {
    if (count == 1) return 0;
    return std::min(count - 1,
                    static_cast<std::size_t>((v - lo) / extent * static_cast<double>(count)));
  };
  struct Range {
    std::size_t x0, x1, y0, y1;
  };
  std::vector<Range> range(m);
  for (;;) {
    std::size_t cover = 0;
    for (std::size_t k = 0; k < m; ++k) {
      const Segment& e = edges[live[k]];
      range[k] = {cell(std::min(e.start.x, e.end.x), x0, w, nx),
                  cell(std::max(e.start.x, e.end.x), x0, w, nx),
                  cell(std::min(e.start.y, e.end.y), y0, h, ny),
                  cell(std::max(e.start.y, e.end.y), y0, h, ny)};
      cover += (range[k].x1 - range[k].x0 + 1) * (range[k].y1 - range[k].y0 + 1);
    }
    if (cover <= 16 * m || (nx == 1 && ny == 1)) break;
    nx = (nx + 1) / 2;
    ny = (ny + 1) / 2;
  }
  std::vector<std::size_t> start(nx * ny + 1, 0);
  for (const Range& r : range)
    for (std::size_t cy = r.y0; cy <= r.y1; ++cy)
      for (std::size_t cx = r.x0; cx <= r.x1; ++cx) ++start[cy * nx + cx + 1];
  for (std::size_t c = 0; c < nx * ny; ++c) start[c + 1] += start[c];
  std::vector<std::size_t> fill(start.begin(), start.end() - 1), members(start.back());
  for (std::size_t k = 0; k < m; ++k)
    for (std::size_t cy = range[k].y0; cy <= range[k].y1; ++cy)
      for (std::size_t cx = range[k].x0; cx <= range[k].x1; ++cx) members[fill[cy * nx + cx]++] = k;
  for (std::size_t c = 0; c < nx * ny; ++c) {
    const std::size_t cx = c % nx, cy = c / nx;
    for (std::size_t a = start[c]; a < start[c + 1]; ++a) {
      for (std::size_t b = a + 1; b < start[c + 1]; ++b) {
        const Range& ra = range[members[a]];
        const Range& rb = range[members[b]];
        if (std::max(ra.x0, rb.x0) != cx || std::max(ra.y0, rb.y0) != cy) continue;
        const std::size_t i = live[members[a]], j = live[members[b]];
        if (boxes_meet(edges[i], edges[j]) && !visit(i, j)) return false;
      }
    }
  }
  return true;
}

// What the pair of edges i < j decides, by the segment intersection rule with its ends
// included: nothing, that the ring is not simple (two edges that are not adjacent meet), or the
// rule's error (the two one-sided crossings disagree).
enum class Verdict { None, NotSimple, Disagree };

Verdict pair_verdict(const Segment& a, const Segment& b, const Tol& tol) {
  try {
    if (!algo::intersect_bounded_lines(a, b, true, tol)) return Verdict::None;
  } catch (const algo::CrossingsDisagree&) {
    return Verdict::Disagree;
  }
  if (same_point(a.end, b.start, tol) || same_point(b.end, a.start, tol)) return Verdict::None;
  return Verdict::NotSimple;
}

// How far the rule's crossings, from y = a x + b in doubles, may lie off the lines of edges by
// rounding: a bound that grows with the largest slope and the largest coordinate.
double rounding_reach(double slope, double largest) {
  constexpr double kEps = 0x1p-52;
  return 256 * kEps * (1 + slope) * largest;
}

// The slope of an edge's line function in magnitude, 0 where it has none (a vertical edge's
// crossing is the other's line at its x).
double slope_of(const Segment& e, const Tol& tol) {
  const double a = std::fabs(algo::line_function(e, tol.package).first);
  return std::isfinite(a) ? a : 0.0;
}

double largest_coordinate(const Segment& e) {
  return std::max(
      {std::fabs(e.start.x), std::fabs(e.start.y), std::fabs(e.end.x), std::fabs(e.end.y)});
}

double rounding_reach(const std::vector<Segment>& edges, const Tol& tol) {
  double slope = 0.0, largest = 0.0;
  for (const Segment& e : edges) {
    slope = std::max(slope, slope_of(e, tol));
    largest = std::max(largest, largest_coordinate(e));
  }
  return rounding_reach(slope, largest);
}

// Whether p lies on the unbounded line through the segment.
bool collinear(const Segment& l, const P3& p, const Tol& tol) {
  const P3& ref = same_point(l.start, p, tol) ? l.end : l.start;
  P3 u, d;
  if (!algo::normalized(p - ref, u) || !algo::normalized(l.end - l.start, d))
    throw std::invalid_argument("Null vector can't be normalized");
  return algo::is_close(d, u, tol.package) || algo::is_close(d, P3{-u.x, -u.y, -u.z}, tol.package);
}

}  // namespace

std::size_t first_duplicate_point(const Points& pts, const Tol& tol) {
  const std::size_t n = pts.size();
  std::size_t best = n;
  // A point with a NaN coordinate equals no point; an infinite coordinate equals only the same
  // infinity.
  double w = 0.0, reach_x = 0.0;
  for (const P3& p : pts) {
    if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) continue;
    for (const double c : {p.x, p.y})
      if (std::isfinite(c))
        w = std::max(w, close_window(std::fabs(c), tol.package.rel, tol.package.abs));
    if (std::isfinite(p.x)) reach_x = std::max(reach_x, std::fabs(p.x));
  }

  // Equal points differ by at most `w` in x and in y: bucket x by a little more than `w` (an
  // infinite x is a bucket of its own), sort by (bucket, y) and compare each point with the
  // points of its own and the next bucket whose y lies within the window.
  w *= 1.001;
  const bool bucketed = std::isfinite(w) && reach_x / w < 1e12;
  struct Key {
    double bucket, y;
    std::size_t i;
    bool operator<(const Key& o) const {
      return bucket != o.bucket ? bucket < o.bucket : y != o.y ? y < o.y : i < o.i;
    }
  };
  std::vector<Key> keys;
  keys.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const P3& p = pts[i];
    if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) continue;
    const double bucket = std::isinf(p.x) ? p.x : bucketed ? std::floor(p.x / w) : 0.0;
    keys.push_back({bucket, p.y, i});
  }
  std::sort(keys.begin(), keys.end());
  for (std::size_t a = 0; a < keys.size(); ++a) {
    const Key& ka = keys[a];
    for (const double next : {0.0, 1.0}) {
      if (next != 0.0 && std::isinf(ka.bucket)) continue;
      const Key from{ka.bucket + next, ka.y - w, 0};
      auto it = next == 0.0 ? keys.begin() + static_cast<long>(a) + 1
                            : std::lower_bound(keys.begin(), keys.end(), from);
      for (; it != keys.end() && it->bucket == from.bucket && it->y <= ka.y + w; ++it)
        if (same_point(pts[ka.i], pts[it->i], tol)) best = std::min({best, ka.i, it->i});
    }
  }
  return best;
}

bool circumference_is_clockwise(const Points& ring, const Tol& tol) {
  if (ring.empty()) throw std::out_of_range("list index out of range");
  if (!same_point(ring.front(), ring.back(), tol))
    throw std::invalid_argument("Startpoint is not equal to endpoint");
  for (const P3& p : ring)
    if (!algo::is_close(p.z, 0.0, algo::Tolerance{1e-9, 0.0}))
      throw std::invalid_argument("Points should line in x,y-plane");
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i)
    sum += (ring[i + 1].x - ring[i].x) * (ring[i + 1].y + ring[i].y);
  if (!std::isfinite(sum)) sum = orientation_sum_scaled(ring, orientation_scale(ring));
  return sum >= 0;
}

int orientation_scale(const Points& pts) {
  double largest = 0.0;
  for (const P3& p : pts) largest = std::max({largest, std::fabs(p.x), std::fabs(p.y)});
  if (!std::isfinite(largest) || largest <= 0x1p480) return 0;
  return std::ilogb(largest) - 480;
}

double orientation_sum_scaled(const Points& ring, int k) {
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    const double x0 = std::ldexp(ring[i].x, -k), y0 = std::ldexp(ring[i].y, -k);
    const double x1 = std::ldexp(ring[i + 1].x, -k), y1 = std::ldexp(ring[i + 1].y, -k);
    sum += (x1 - x0) * (y1 + y0);
  }
  return sum;
}

bool has_clockwise_circumference(const Points& pts, const Tol& tol) {
  if (pts.empty()) throw std::out_of_range("list index out of range");
  Points ring = pts;
  ring.push_back(pts.front());
  return circumference_is_clockwise(ring, tol);
}

void check_duplicate_points(const Points& pts, const Tol& tol) {
  const std::size_t i = first_duplicate_point(pts, tol);
  if (i < pts.size())
    throw std::invalid_argument("Duplicate points are not supported (" + point_text(pts[i]) + ")");
}

bool is_simple(const Points& pts, const Tol& tol) {
  const std::size_t n = pts.size();
  if (n == 0) throw std::out_of_range("list index out of range");
  std::vector<Segment> edges;
  edges.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Segment e{pts[i], pts[(i + 1) % n]};
    if (same_point(e.start, e.end, tol))
      throw std::invalid_argument("Start and end point may not coincide");
    edges.push_back(e);
  }

  // The double loop over the edges meets the pairs i < j in their order, and the first that
  // decides gives the answer; adjacent edges decide only by the rule's error.
  std::size_t best_i = n, best_j = n;
  Verdict best = Verdict::None;
  const auto consider = [&](std::size_t i, std::size_t j) {
    if (i > j) std::swap(i, j);
    if (i > best_i || (i == best_i && j >= best_j)) return;
    const Verdict v = pair_verdict(edges[i], edges[j], tol);
    if (v == Verdict::None) return;
    best_i = i;
    best_j = j;
    best = v;
  };
  const double rounding = n >= kSweepFrom ? rounding_reach(edges, tol) : kInf;
  if (n >= kSweepFrom && certainly_simple(pts, tol, rounding)) {
    // No two edges that are not adjacent come near each other. Two adjacent ones have one
    // computed x for both crossings, and y values apart by no more than the rounding bound of
    // the two: where that lies within the absolute tolerance, they are equal.
    if (rounding < tol.package.abs) return true;
    for (std::size_t i = 0; i < n; ++i) {
      const Segment& a = edges[i];
      const Segment& b = edges[(i + 1) % n];
      const double local = rounding_reach(std::max(slope_of(a, tol), slope_of(b, tol)),
                                          std::max(largest_coordinate(a), largest_coordinate(b)));
      if (!(local < tol.package.abs)) consider(i, (i + 1) % n);
    }
  } else {
    for_meeting_boxes(edges, [&](std::size_t i, std::size_t j) {
      consider(i, j);
      return true;
    });
  }
  if (best == Verdict::Disagree) throw algo::CrossingsDisagree();
  return best == Verdict::None;
}

void verify_polygon(const Points& pts, const Tol& tol) {
  check_duplicate_points(pts, tol);
  if (!is_simple(pts, tol))
    throw std::invalid_argument(
        "Constructed polygon has self-intersecting lines, which is not supported.");
  if (pts.size() < 2) throw std::out_of_range("list index out of range");
  const Segment base{pts[0], pts[1]};
  if (same_point(base.start, base.end, tol))
    throw std::invalid_argument("Start and end point may not coincide");
  bool off_line = false;
  for (std::size_t i = 2; i < pts.size() && !off_line; ++i)
    off_line = !collinear(base, pts[i], tol);
  if (!off_line) throw std::invalid_argument("All points of the polygon are collinear.");
  // A corner that is not a finite number passes the checks above (its edges meet nothing and it
  // is on no line), but it has no place in a triangle or a mesh: such a ring is refused after them.
  check_finite_points(pts);
}

double triangle_area(const P3& a, const P3& b, const P3& c) {
  const P3 u{b.x - a.x, b.y - a.y, b.z - a.z};
  const P3 w{c.x - a.x, c.y - a.y, c.z - a.z};
  const P3 n{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
  return std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) / 2;
}

P3 triangle_centroid(const P3& a, const P3& b, const P3& c) {
  return {(a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0, (a.z + b.z + c.z) / 3.0};
}

std::pair<double, double> triangle_moment_of_inertia(const P3& p1, const P3& p2, const P3& p3,
                                                     double area) {
  const double dx = p1.x - p2.x;
  const double dy = p1.y - p2.y;
  const double theta = M_PI + std::atan2(dy, dx);
  const double b = std::sqrt(dx * dx + dy * dy);
  const double h = 2.0 * area / b;
  const double i_base = b * std::pow(h, 3.0) / 36.0;
  const double c = std::sqrt((p1.x - p3.x) * (p1.x - p3.x) + (p1.y - p3.y) * (p1.y - p3.y));
  const double a = std::sqrt((p2.x - p3.x) * (p2.x - p3.x) + (p2.y - p3.y) * (p2.y - p3.y));
  const double m = a > c ? a : c;
  const double d = b - std::sqrt(m * m - h * h);
  const double i_perp = b * h * (b * b - d * b + d * d) / 36.0;
  const double cos2 = std::cos(theta) * std::cos(theta);
  const double sin2 = std::sin(theta) * std::sin(theta);
  return {i_base * cos2 + i_perp * sin2, i_base * sin2 + i_perp * cos2};
}

std::pair<double, double> triangle_second_moments(const P3& a, const P3& b, const P3& c,
                                                  double area, double cx, double cy) {
  // The integral of y^2 over a triangle is A/6 (y1^2 + y2^2 + y3^2 + y1 y2 + y2 y3 + y3 y1).
  const double y1 = a.y - cy, y2 = b.y - cy, y3 = c.y - cy;
  const double x1 = a.x - cx, x2 = b.x - cx, x3 = c.x - cx;
  return {area / 6 * (y1 * y1 + y2 * y2 + y3 * y3 + y1 * y2 + y2 * y3 + y3 * y1),
          area / 6 * (x1 * x1 + x2 * x2 + x3 * x3 + x1 * x2 + x2 * x3 + x3 * x1)};
}

Section section_properties(const Points& pts, const Tol& tol) {
  const std::vector<Triangle3> tris = triangulate(pts, tol);
  std::vector<SectionTriangle> parts;
  parts.reserve(tris.size());
  for (const Triangle3& t : tris) {
    const std::array<P3, 3> corners{pts[t[0]], pts[t[1]], pts[t[2]]};
    const P3 c = triangle_centroid(corners[0], corners[1], corners[2]);
    parts.push_back({corners, triangle_area(corners[0], corners[1], corners[2]), c.x, c.y});
  }
  return section_of_triangles(parts);
}

Section section_of_triangles(const std::vector<SectionTriangle>& tris) {
  Section s;
  s.triangles = tris.size();
  double x = 0.0, y = 0.0;
  for (const SectionTriangle& t : tris) {
    s.area += t.area;
    x += t.cx * t.area;
    y += t.cy * t.area;
  }
  if (s.area == 0.0) return s;
  s.has_centroid = true;
  s.cx = x / s.area;
  s.cy = y / s.area;
  for (const SectionTriangle& t : tris) {
    const auto [ix, iy] =
        triangle_second_moments(t.corners[0], t.corners[1], t.corners[2], t.area, s.cx, s.cy);
    s.ix += ix;
    s.iy += iy;
  }
  return s;
}

}  // namespace lumora::geometry::shape
