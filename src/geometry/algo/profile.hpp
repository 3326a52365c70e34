// The lower or upper envelope of two profiles: polylines whose x never steps back.
#pragma once

#include "geometry/algo/polyline.hpp"

namespace lumora::geometry::shape {

// The envelope over the common x range of the two profiles, following whichever lies
// lower (`lowest`) or higher on every stretch between their meeting points.
// Profiles whose x ranges do not overlap leave one end of the range on neither of them: an
// index error (std::out_of_range), as for a profile of one point. A join that would hold more
// points than the two cut profiles and their meeting points (vertical parts that retrace each
// other) is refused with std::invalid_argument.
Points lowest_or_highest_profile(const Points& profile_1, const Points& profile_2, bool lowest,
                                 const Tol& tol, const SegmentOverlap* through = nullptr);

// Of two pieces over one stretch that do not cross in between, 0 when the first lies
// lower (`lowest`) or higher, or when the two coincide; 1 for the second.
int lower_or_higher_piece(const Points& p1, const Points& p2, bool lowest, const Tol& tol);

}  // namespace lumora::geometry::shape
