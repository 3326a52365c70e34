// How far apart two edges of a ring lie, by exact orientation signs and by distance tests whose
// rounding errors are bounded by the differences of the coordinates they are given, not by
// slopes: the sweep certificate and the pairwise edge check decide with the same tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "geometry/algo/polyline.hpp"
#include "geometry/algo/triangulate.hpp"

namespace lumora::geometry::shape {

struct Pt {
  double x, y;
};

// Twice the signed area of the triangle a, b, p: positive when p lies left of a -> b.
inline double signed_area2(const Pt& a, const Pt& b, const Pt& p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Whether p lies farther than sqrt(limit2) from the segment a-b (in squares, without a
// division).
inline bool farther(const Pt& p, const Pt& a, const Pt& b, double limit2) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double px = p.x - a.x, py = p.y - a.y;
  const double along = px * dx + py * dy, length2 = dx * dx + dy * dy;
  if (along <= 0) return px * px + py * py > limit2;
  if (along >= length2) {
    const double qx = p.x - b.x, qy = p.y - b.y;
    return qx * qx + qy * qy > limit2;
  }
  const double across = px * dy - py * dx;
  return across * across > limit2 * length2;
}

// Whether the segments a0-a1 and b0-b1 lie more than `limit` apart. False when that is not
// shown. Coordinates and `limit` must be in the range that meeting_reach accepts.
inline bool segments_apart(const Pt& a0, const Pt& a1, const Pt& b0, const Pt& b1, double limit) {
  // Boxes more than the limit apart hold segments that are.
  if (std::min(a0.y, a1.y) - std::max(b0.y, b1.y) > limit ||
      std::min(b0.y, b1.y) - std::max(a0.y, a1.y) > limit ||
      std::min(a0.x, a1.x) - std::max(b0.x, b1.x) > limit ||
      std::min(b0.x, b1.x) - std::max(a0.x, a1.x) > limit)
    return true;
  // Segments one of which lies wholly on one side of the other's line do not cross, and are as
  // far apart as the nearest of their ends from the other segment.
  const auto side = [](const Pt& u, const Pt& v, const Pt& p) {
    return orientation(P3{u.x, u.y, 0.0}, P3{v.x, v.y, 0.0}, P3{p.x, p.y, 0.0});
  };
  if (side(a0, a1, b0) * side(a0, a1, b1) <= 0 && side(b0, b1, a0) * side(b0, b1, a1) <= 0)
    return false;
  const double limit2 = limit * limit;
  return farther(a0, b0, b1, limit2) && farther(a1, b0, b1, limit2) &&
         farther(b0, a0, a1, limit2) && farther(b1, a0, a1, limit2);
}

// A distance that two edges, with coordinates at most `largest` in magnitude, lie apart by
// only when the segment intersection rule with `tol` finds them apart, whatever their slopes:
// the rule finds a meeting only where a point lies within its tolerances of both edges, which
// puts them a few tolerance widths apart at most; the rounding of the tests above adds to that
// with the coordinates. Nothing when the coordinates are so large or the tolerances so wide
// that those tests could overflow, or the distance so small that its square could underflow.
inline std::optional<double> meeting_reach(const Tol& tol, double largest) {
  constexpr double kEps = 0x1p-52;
  const double rel = std::max(std::fabs(tol.package.rel), std::fabs(tol.bound.rel));
  const double abs = std::max({0.0, tol.package.abs, tol.bound.abs});
  // Within these bounds the squares and products of the tests neither overflow nor underflow.
  if (!(largest < 1e60) || !(rel < 0.1)) return std::nullopt;
  const double reach = 4 * (2 * rel * largest + abs) + 512 * kEps * largest;
  if (!(reach > 1e-70) || !(reach < 1e60)) return std::nullopt;
  return reach;
}

}  // namespace lumora::geometry::shape
