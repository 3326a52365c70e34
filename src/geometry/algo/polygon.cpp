#include "geometry/algo/polygon.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "geometry/algo/triangulate.hpp"

namespace lumora::geometry::shape {

namespace {

using algo::Segment;

// Whether the bounding boxes of two edges touch, as the segment intersection tests it.
bool boxes_meet(const Segment& a, const Segment& b) {
  const auto lo = [](double u, double v) { return std::min(u, v); };
  const auto hi = [](double u, double v) { return std::max(u, v); };
  return !(hi(a.start.x, a.end.x) < lo(b.start.x, b.end.x) || lo(a.start.x, a.end.x) > hi(b.start.x, b.end.x) ||
           hi(a.start.y, a.end.y) < lo(b.start.y, b.end.y) || lo(a.start.y, a.end.y) > hi(b.start.y, b.end.y));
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
  // Equal points lie within a tolerance window in x: sort by x and compare neighbours.
  std::vector<std::pair<double, std::size_t>> order;
  order.reserve(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i)
    if (!std::isnan(pts[i].x)) order.emplace_back(pts[i].x, i);
  std::sort(order.begin(), order.end());
  std::size_t best = pts.size();
  for (std::size_t a = 0; a < order.size(); ++a) {
    const double xa = order[a].first;
    const double w = close_window(xa, tol.package.rel, tol.package.abs);
    for (std::size_t b = a + 1; b < order.size(); ++b) {
      const double xb = order[b].first;
      if (!(xb == xa || xb - xa <= w)) break;
      if (same_point(pts[order[a].second], pts[order[b].second], tol))
        best = std::min({best, order[a].second, order[b].second});
    }
  }
  return best;
}

bool circumference_is_clockwise(const Points& ring, const Tol& tol) {
  if (ring.empty()) throw std::out_of_range("list index out of range");
  if (!same_point(ring.front(), ring.back(), tol))
    throw std::invalid_argument("Startpoint is not equal to endpoint");
  for (const P3& p : ring)
    if (!algo::is_close(p.z, 0.0, algo::Tolerance{1e-9, 0.0})) throw std::invalid_argument("Points should line in x,y-plane");
  double sum = 0.0;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i)
    sum += (ring[i + 1].x - ring[i].x) * (ring[i + 1].y + ring[i].y);
  return sum >= 0;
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
    if (same_point(e.start, e.end, tol)) throw std::invalid_argument("Start and end point may not coincide");
    edges.push_back(e);
  }

  // Pairs whose boxes meet, found by a sweep in x; edges with NaN are paired with all.
  std::vector<std::size_t> order, odd;
  for (std::size_t i = 0; i < n; ++i) {
    const Segment& e = edges[i];
    if (std::isnan(e.start.x) || std::isnan(e.end.x) || std::isnan(e.start.y) || std::isnan(e.end.y))
      odd.push_back(i);
    else
      order.push_back(i);
  }
  const auto lo = [&](std::size_t i) { return std::min(edges[i].start.x, edges[i].end.x); };
  const auto hi = [&](std::size_t i) { return std::max(edges[i].start.x, edges[i].end.x); };
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lo(a) < lo(b); });
  std::vector<std::pair<std::size_t, std::size_t>> cand;
  for (std::size_t a = 0; a < order.size(); ++a) {
    for (std::size_t b = a + 1; b < order.size() && lo(order[b]) <= hi(order[a]); ++b) {
      const std::size_t i = order[a], j = order[b];
      if (boxes_meet(edges[i], edges[j])) cand.emplace_back(std::min(i, j), std::max(i, j));
    }
  }
  for (std::size_t i : odd)
    for (std::size_t j = 0; j < n; ++j)
      if (j != i) cand.emplace_back(std::min(i, j), std::max(i, j));
  std::sort(cand.begin(), cand.end());
  cand.erase(std::unique(cand.begin(), cand.end()), cand.end());

  // The first pair in the order of a double loop over the edges decides.
  for (const auto& [i, j] : cand) {
    const Segment& a = edges[i];
    const Segment& b = edges[j];
    if (!algo::intersect_bounded_lines(a, b, true, tol)) continue;
    const bool adjacent = same_point(a.end, b.start, tol) || same_point(b.end, a.start, tol);
    if (!adjacent) return false;
  }
  return true;
}

void verify_polygon(const Points& pts, const Tol& tol) {
  check_duplicate_points(pts, tol);
  if (!is_simple(pts, tol))
    throw std::invalid_argument("Constructed polygon has self-intersecting lines, which is not supported.");
  const Segment base{pts[0], pts[1]};
  if (same_point(base.start, base.end, tol)) throw std::invalid_argument("Start and end point may not coincide");
  for (std::size_t i = 2; i < pts.size(); ++i)
    if (!collinear(base, pts[i], tol)) return;
  throw std::invalid_argument("All points of the polygon are collinear.");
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
  Section s;
  s.triangles = tris.size();
  std::vector<double> areas;
  areas.reserve(tris.size());
  double x = 0.0, y = 0.0;
  for (const Triangle3& t : tris) {
    const double a = triangle_area(pts[t[0]], pts[t[1]], pts[t[2]]);
    const P3 c = triangle_centroid(pts[t[0]], pts[t[1]], pts[t[2]]);
    areas.push_back(a);
    s.area += a;
    x += c.x * a;
    y += c.y * a;
  }
  if (s.area == 0.0) return s;
  s.has_centroid = true;
  s.cx = x / s.area;
  s.cy = y / s.area;
  for (std::size_t k = 0; k < tris.size(); ++k) {
    const auto [ix, iy] = triangle_second_moments(pts[tris[k][0]], pts[tris[k][1]], pts[tris[k][2]],
                                                  areas[k], s.cx, s.cy);
    s.ix += ix;
    s.iy += iy;
  }
  return s;
}

}  // namespace lumora::geometry::shape
