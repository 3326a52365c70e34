// A sweep-line certificate that a closed ring is simple, for rings too large for the pairwise
// edge test to stay fast.
#pragma once

#include "geometry/algo/polyline.hpp"

namespace lumora::geometry::shape {

// True when every two non-adjacent edges of the closed ring `pts` lie provably farther apart
// than the segment intersection test can reach with `tol`, and adjacent edges meet only at
// their shared corner, so that the pairwise test would find no meeting pair. False when this
// is not shown: a meeting or near meeting, close corners, coordinates that are not finite,
// very large or (with no absolute tolerance) very small, or an arrangement the sweep cannot
// order with confidence. False is no verdict; the pairwise test then decides. O(n log n) for
// n corners. `slack` widens the reach by the rounding of the test's crossings.
bool certainly_simple(const Points& pts, const Tol& tol, double slack = 0.0);

}  // namespace lumora::geometry::shape
