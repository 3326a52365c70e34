// Ear-clipping triangulation of a simple polygon in the x-y plane.
//
// The ear at every step is the corner with the lowest position in the remaining
// circumference whose corner is convex and whose triangle holds no other remaining
// corner inside or on its edges. The result is the same as cutting one ear at a time
// by brute force; the search is incremental (an ear stays an ear until a neighbour
// goes, a blocked corner is looked at again only when its blocker or a neighbour goes)
// and looks for blockers through a kd-tree of the remaining corners.
#pragma once

#include <array>
#include <stdexcept>
#include <vector>

#include "geometry/algo/polyline.hpp"

namespace lumora::geometry::shape {

using Triangle3 = std::array<std::size_t, 3>;

// Whether the corner p2 between p1 and p3 of a counter-clockwise ring is convex
// (collinear corners count).
bool convex_angle_when_ccw(const P3& p1, const P3& p2, const P3& p3);
// Whether p lies inside the triangle by its barycentric coefficients; a term relative
// to the triangle's size keeps the division defined for a degenerate triangle.
bool in_triangle(const P3& p1, const P3& p2, const P3& p3, const P3& p);
// Whether p lies on one of the edges p1-p2, p2-p3, p3-p1.
bool on_triangle(const P3& p1, const P3& p2, const P3& p3, const P3& p, const Tol& tol);

// One ear step on a counter-clockwise open circumference: the ear as positions
// (before, tip, after), and the position removed; `last` when three points were given
// and the new circumference is empty.
struct EarStep {
  Triangle3 ear;
  std::size_t removed = 0;
  bool last = false;
};
EarStep get_ear(const Points& circumference, const Tol& tol);

// The ear step of get_ear on n corners through the corner tests of `tests`: clockwise()
// (whether the closed ring runs clockwise), convex(i1, i2, i3) and blocks(i1, i2, i3, k)
// (whether corner k keeps the corners i1-i2-i3 from being an ear). The ear is the first
// convex corner in circumference order that no corner blocks; every corner is tested
// against each convex candidate.
template <class Tests>
EarStep find_ear(std::size_t n, Tests&& tests) {
  if (n == 0) throw std::out_of_range("list index out of range");
  if (tests.clockwise()) throw std::invalid_argument("Circumference should be counter clockwise");
  if (n < 3) throw std::invalid_argument("Insufficient number of points on circumference, minimum of 3");
  if (n == 3) return {{0, 1, 2}, 0, true};
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t i1 = (i + n - 1) % n, i3 = (i + 1) % n;
    if (!tests.convex(i1, i, i3)) continue;
    bool blocked = false;
    for (std::size_t k = 0; k < n; ++k) blocked = tests.blocks(i1, i, i3, k) || blocked;
    if (!blocked) return {{i1, i, i3}, i, false};
  }
  throw std::invalid_argument("No ear found, unexpected error");
}

// Whether two of the points are the same point (whether first_duplicate_point finds
// one), through a radix sort by x.
bool has_duplicate_point(const Points& pts, const Tol& tol);

// The triangles as indices into `pts`, in the order the ears are cut.
std::vector<Triangle3> triangulate(const Points& pts, const Tol& tol);

}  // namespace lumora::geometry::shape
