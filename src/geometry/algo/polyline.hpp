// Planar points, straight segments and open polylines.
//
// Everything here works on plain coordinates; the caller converts its objects once
// and applies any transformation before the call. Segments are analysed by the line
// kernel (algo/line.hpp), with its rules of closeness.
//
// Failures are C++ exceptions whose what() is the message the caller shows:
// std::invalid_argument for a value error, std::out_of_range for an index error and
// std::domain_error for a division by zero.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/algo/line.hpp"
#include "geometry/algo/vector.hpp"

namespace lumora::geometry::shape {

using P3 = algo::Vec3;
using Points = std::vector<P3>;
// The package tolerances in force for a call, with the bound tolerance derived from them.
using Tol = algo::LineTolerances;

// Point equality: every coordinate close within the package tolerances.
inline bool same_point(const P3& a, const P3& b, const Tol& tol) {
  return algo::is_close(a, b, tol.package);
}
// An upper bound of |v - w| for every w close to v within (rel, abs): the half-width of
// a search window for close values.
double close_window(double v, double rel, double abs);
// "Point(1.000e+00, -2.500e-01, 0.000e+00)".
std::string point_text(const P3& p);
// "[Point(...), Point(...)]".
std::string points_text(const Points& pts);
// Value error naming the first point with a coordinate that is not a finite number.
void check_finite_points(const Points& pts);

// ---------------------------------------------------------------------------------
// Polylines (the points already transformed).

// A point list whose entries may stand for the caller's own point objects.
enum class Src : unsigned char { Vertex, First, Second };
struct Tagged {
  Points pts;
  std::vector<Src> src;  // one per point: a polyline vertex or computed point, or
                         // the first / second point the caller passed in
  void push(const P3& p, Src s) {
    pts.push_back(p);
    src.push_back(s);
  }
};

// The segments of `lines`: consecutive pairs whose points are not equal.
std::vector<algo::Segment> segments(const Points& pts, const Tol& tol);
bool point_on_polyline(const Points& pts, const P3& p, const Tol& tol);
// Meeting points with `other`, in order along `self`.
Points intersections_with_polyline(const Points& self, const Points& other, const Tol& tol);
// Meeting points with the vertical line through x, from start to end; `pairs`, when
// given, receives the pair (i, i + 1) each point was found on.
Points intersections_with_x(const Points& pts, double x, const Tol& tol,
                            std::vector<std::size_t>* pairs = nullptr);
// The common part of two segments where it is not algo::line_overlap's (a function an app
// put in the place of the module's interval overlap): every pair of segments is compared.
using SegmentOverlap =
    std::function<algo::LineOverlap(const algo::Segment& self, const algo::Segment& other)>;

// Where the stretches along which two polylines run together are kept apart: at a piece that
// does not start where the stretch ended, except that between two pieces found on one segment of
// `self` only a gap does (the later piece starts farther along the segment than the stretch's
// last end); or at every such piece, also where two pieces on one segment overlap.
enum class Apart { AtGaps, AtBreaks };

// The stretches along which the two run together, each in the direction of `self`.
std::vector<Points> find_overlaps(const Points& self, const Points& other, const Tol& tol,
                                  const SegmentOverlap* through = nullptr,
                                  Apart apart = Apart::AtGaps);
// The parts before and after `point` (First marks the given point).
std::pair<Tagged, Tagged> split(const Points& pts, const P3& point, const Tol& tol);
// The piece from `start` (First) to `end` (Second).
Tagged between(const Points& pts, const P3& start, const P3& end, bool inclusive, const Tol& tol);
Points concatenate(const Points& first, const Points& second, const Tol& tol);
// Joins two polylines that share exactly one stretch at an end, or else meet at their ends. The
// stretches are counted apart at every break (Apart::AtBreaks): where `other` folds back along a
// segment of `self`, the two pieces count as two stretches, and the polylines join at their ends
// taken whole, or not at all.
Points combine(const Points& self, const Points& other, const Tol& tol,
               const SegmentOverlap* through = nullptr);

// axis 0 = x, 1 = y.
bool monotonic_ascending(const Points& pts, int axis, bool strict);
Points filter_duplicate_points(const Points& pts, const Tol& tol);

// ---------------------------------------------------------------------------------
// An indexed polyline for repeated local queries: the pairs (i, i + 1) whose x range
// may meet an interval are found by binary search on prefix maxima (and, for a fixed
// polyline, suffix minima) of the pair ranges, so profile-like polylines answer in
// logarithmic time. A growable path may be cut back and extended at its end.
//
// A second index holds only the pairs that can meet a segment: a pair that is not vertical and
// whose slope is not a number (an end whose x or y is NaN, such as a point with an infinite x
// read through a matrix: (inf, NaN, NaN)) has no crossing with any segment and no common stretch
// with one, so the intersection and overlap searches pass it over. The point searches still
// find it at an end whose coordinates a point can equal.

// Whether the pair (a, b) crosses no segment and shares a stretch with none.
bool meets_no_segment(const P3& a, const P3& b, const Tol& tol);

class Path {
 public:
  Path(Points pts, const Tol& tol, bool growable = false);

  const Points& points() const { return pts_; }
  const Tol& tol() const { return tol_; }
  std::size_t size() const { return pts_.size(); }
  bool empty() const { return pts_.empty(); }
  std::size_t pairs() const { return pts_.size() < 2 ? 0 : pts_.size() - 1; }

  // Pair indices, ascending, whose x range may meet [lo, hi] (a superset).
  void pairs_in_x(double lo, double hi, std::vector<std::size_t>& out) const {
    all_.in_x(lo, hi, !growable_, out);
  }
  // The same among the pairs that can meet a segment.
  void meeting_pairs_in_x(double lo, double hi, std::vector<std::size_t>& out) const {
    meeting().in_x(lo, hi, !growable_, out);
  }
  // Whether pair i can meet a segment.
  bool pair_meets(std::size_t i) const { return meeting().lo[i] <= meeting().hi[i]; }
  // The first pair whose x range may reach lo or beyond; every earlier pair lies left.
  std::size_t first_pair_reaching(double lo) const { return all_.first_reaching(lo); }
  // Whether the x range of pair i reaches lo or beyond.
  bool pair_reaches(std::size_t i, double lo) const {
    return all_.hi[i] >= lo && all_.lo[i] <= all_.hi[i];
  }
  // Largest pair length (for tolerance margins).
  double max_pair_length() const { return plen_.empty() ? 0.0 : plen_.back(); }

  void truncate(std::size_t n);
  void push(const P3& p);
  void append(const Points& pts, std::size_t from = 0);
  void assign(Points pts);

 private:
  void rebuild_from(std::size_t pair);

  // The x ranges of the pairs, an empty one where no search is to find the pair.
  struct Ranges {
    std::vector<double> lo, hi;  // per pair
    std::vector<double> pmax;    // prefix max of hi
    std::vector<double> smin;    // suffix min of lo (fixed paths)

    void resize(std::size_t n);
    void set(std::size_t i, double low, double high);  // with the prefix max
    void finish();                                     // the suffix minima
    std::size_t first_reaching(double x) const;
    void in_x(double low, double high, bool fixed, std::vector<std::size_t>& out) const;
  };

  const Ranges& meeting() const { return meeting_apart_ ? meeting_ : all_; }

  Points pts_;
  Tol tol_;
  bool growable_;
  Ranges all_;                  // where one end's x is NaN, the other end's x alone
  Ranges meeting_;              // empty where the pair meets no segment, once one such pair
  bool meeting_apart_ = false;  // has a range in all_ (until then all_ serves)
  std::vector<double> plen_;    // prefix max of pair lengths
};

// Indexed forms used by the profile kernel. `pairs`, when given, receives for each
// meeting point the pair of self and the pair of other it was found on.
Points intersections_with_polyline(
    const Path& self, const Path& other,
    std::vector<std::pair<std::size_t, std::size_t>>* pairs = nullptr);
std::vector<Points> find_overlaps(const Path& self, const Path& other,
                                  const SegmentOverlap* through = nullptr,
                                  Apart apart = Apart::AtGaps);
// `start_pair` / `end_pair` name the pair a point was computed on; it counts as lying
// there when no pair passes the on-segment test (a crossing computed a rounding error
// off a segment, close to a vertex, fails the test's angular tolerance).
Tagged between(const Path& path, const P3& start, const P3& end, bool inclusive,
               std::optional<std::size_t> start_pair = std::nullopt,
               std::optional<std::size_t> end_pair = std::nullopt);
// The first point that intersections_with_x would give, if any.
std::optional<P3> first_intersection_with_x(const Path& path, double x);
// Replaces `self` by its combination with `other`.
void combine_into(Path& self, const Points& other, const SegmentOverlap* through = nullptr);

}  // namespace lumora::geometry::shape
