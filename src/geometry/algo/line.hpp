// Planar analysis of straight segments: line functions, bounds, intersections and overlaps.
//
// A segment is given by its two (transformed) end points. All functions but the point-on-
// segment test read only x and y; the points they produce lie at z = 0.
#pragma once

#include "geometry/algo/vector.hpp"

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace lumora::geometry::algo {

struct Segment {
  Vec3 start;
  Vec3 end;
};

struct Point2 {
  double x = 0.0;
  double y = 0.0;
};

// Tolerances of the line analysis: `package` for the line properties and for point and vector
// equality; `bound` (rel 1e-9, abs of the package) for bound tests and slope comparisons.
struct LineTolerances {
  Tolerance package;
  Tolerance bound;
};

LineTolerances line_tolerances(double rtol, double atol);

// x close and y not close (package tolerances).
bool is_vertical(const Segment& s, const Tolerance& package);
// y close and x not close (package tolerances).
bool is_horizontal(const Segment& s, const Tolerance& package);
// (a, b) of y = a x + b; (NaN, NaN) when the x extent is close to 0.
std::pair<double, double> line_function(const Segment& s, const Tolerance& package);
// (a, b) of the line of a segment by another rule than line_function (an app's own), called
// with each segment the intersection functions below pass it, at the steps that take (a, b).
using LineFunction = std::function<std::pair<double, double>(const Segment&)>;

enum class Bound { Outside, Inside, AtBound };
// Whether x lies strictly between x1 and x2 (either order), or at one of them within the
// bound tolerance.
Bound between_bounds(double x, double x1, double x2, const Tolerance& bound);

// x where the extended line reaches the level y; NaN for a vertical line. A slope of exactly 0
// divides by zero: std::domain_error.
double extended_line_at_y(const Segment& s, double y, const Tolerance& package,
                          const LineFunction* through = nullptr);
// x where the segment reaches the level y, if it does (end points count); as above for a slope
// of exactly 0.
std::optional<double> bounded_line_at_y(const Segment& s, double y, const LineTolerances& t,
                                        const LineFunction* through = nullptr);
// The point of the extended line at x (y is NaN for a vertical line).
Point2 extended_line_at_x(const Segment& s, double x, const Tolerance& package,
                          const LineFunction* through = nullptr);

// The intersection of two extended lines; none when they are parallel or both vertical.
std::optional<Point2> intersect_extended_lines(const Segment& l1, const Segment& l2,
                                               const LineTolerances& t,
                                               const LineFunction* through = nullptr);
// The intersection of a segment with an extended line.
std::optional<Point2> intersect_bounded_extended(const Segment& bounded, const Segment& extended,
                                                 bool inclusive, const LineTolerances& t,
                                                 const LineFunction* through = nullptr);
// Thrown where both one-sided crossings of two segments exist but are not equal: the caller
// raises a value error without a message.
struct CrossingsDisagree : std::invalid_argument {
  CrossingsDisagree() : std::invalid_argument("") {}
};

// The intersection of two segments (2D); CrossingsDisagree where the crossing of each segment
// with the other's line differ.
std::optional<Point2> intersect_bounded_lines(const Segment& l1, const Segment& l2, bool inclusive,
                                              const LineTolerances& t,
                                              const LineFunction* through = nullptr);

// Whether `p` lies on the segment, in 3D. `AtBound` when it equals an end point.
Bound point_on_segment(const Vec3& p, const Segment& s, const Tolerance& package);

// Overlap of two 1D regions (bounds in either order). `lo` and `hi` index the bound taken
// from {a0, a1, b0, b1}: the later start and the earlier end, so regions that touch within the
// tolerance but not exactly give `lo` above `hi`.
struct Overlap {
  int lo;
  int hi;
};
std::optional<Overlap> find_overlap(const double (&bounds)[4], bool inclusive);

// The common stretch of two segments on one straight line, running in the direction of
// `self`: nothing, one point, or a segment from `first` to `second`.
struct LineOverlap {
  enum class Kind { None, Point, Line } kind = Kind::None;
  Point2 first;
  Point2 second;
};
LineOverlap line_overlap(const Segment& self, const Segment& other, bool inclusive,
                         const LineTolerances& t);

}  // namespace lumora::geometry::algo
