// Ear-clipping triangulation of a simple polygon in the x-y plane.
//
// The ear at every step is the corner with the lowest position in the remaining
// circumference whose corner is convex and whose triangle holds no other remaining
// corner inside or on its edges. The result is the same as cutting one ear at a time
// by brute force; the search is incremental (an ear stays an ear until a neighbour
// goes, a blocked corner is looked at again only when its blocker or a neighbour goes)
// and looks for blockers through a kd-tree of the remaining corners.
//
// The inside test widens a small or thin triangle (the fixed term that keeps the division
// defined), so on a long band of dense corners every corner can be blocked by a neighbour
// that lies just outside its triangle. A step where that happens takes the exact ear instead: the
// corner with the lowest position that is strictly convex and whose closed triangle holds no other
// remaining corner, by exact orientation tests. A simple ring always has one, and every step where
// the first rule finds an ear is left as it is.
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

#include "geometry/algo/polyline.hpp"

namespace lumora::geometry::shape {

using Triangle3 = std::array<std::size_t, 3>;

// Whether the corner p2 between p1 and p3 of a counter-clockwise ring is convex
// (collinear corners count).
bool convex_angle_when_ccw(const P3& p1, const P3& p2, const P3& p3);
// Whether p lies inside the triangle by its barycentric coefficients; 1e-7 added to the
// signed denominator keeps the division defined for a degenerate triangle.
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
// The ear of the rule above, or the exact ear where that rule finds none. Without
// `check_orientation` the caller has made the orientation test.
EarStep get_ear(const Points& circumference, const Tol& tol, bool check_orientation = true);

// The ear step of get_ear on n corners through the corner tests of `tests`: clockwise()
// (whether the closed ring runs clockwise), convex(i1, i2, i3) and blocks(i1, i2, i3, k)
// (whether corner k keeps the corners i1-i2-i3 from being an ear). The ear is the first
// convex corner in circumference order that no corner blocks; every corner is tested
// against each convex candidate.
// first_ear gives no step when no corner qualifies; find_ear fails then.
template <class Tests>
std::optional<EarStep> first_ear(std::size_t n, Tests&& tests) {
  if (n == 0) throw std::out_of_range("list index out of range");
  if (tests.clockwise()) throw std::invalid_argument("Circumference should be counter clockwise");
  if (n < 3)
    throw std::invalid_argument("Insufficient number of points on circumference, minimum of 3");
  if (n == 3) return EarStep{{0, 1, 2}, 0, true};
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t i1 = (i + n - 1) % n, i3 = (i + 1) % n;
    if (!tests.convex(i1, i, i3)) continue;
    bool blocked = false;
    for (std::size_t k = 0; k < n; ++k) blocked = tests.blocks(i1, i, i3, k) || blocked;
    if (!blocked) return EarStep{{i1, i, i3}, i, false};
  }
  return std::nullopt;
}

[[noreturn]] inline void no_ear() {
  throw std::invalid_argument("No ear found, unexpected error");
}

template <class Tests>
EarStep find_ear(std::size_t n, Tests&& tests) {
  const std::optional<EarStep> step = first_ear(n, tests);
  if (!step) no_ear();
  return *step;
}

// The sign of the orientation of (a, b, c) in x and y: 1 counter-clockwise, -1 clockwise,
// 0 collinear; exact, also where the coordinates' products would overflow.
int orientation(const P3& a, const P3& b, const P3& c);

// The exact ear of a circumference of at least four corners: the lowest position i whose
// corner is strictly convex and whose closed triangle holds no other corner (corners equal
// to one of its three are passed over), if any.
std::optional<std::size_t> exact_ear(const Points& circumference, const Tol& tol);

// Whether two of the points are the same point (whether first_duplicate_point finds
// one), through a radix sort by x.
bool has_duplicate_point(const Points& pts, const Tol& tol);

// How the blocker searches find the corners near a triangle: a tree of boxes over the
// corners in ring order, handing over to a kd-tree where neighbours along the ring lie far
// apart (automatic), or either one throughout (for tests: the result is the same).
enum class SearchIndex { automatic, ring_tree, kd_tree };

// The triangles as indices into `pts`, in the order the ears are cut.
std::vector<Triangle3> triangulate(const Points& pts, const Tol& tol,
                                   SearchIndex search = SearchIndex::automatic);

}  // namespace lumora::geometry::shape
