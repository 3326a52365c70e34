#include "geometry/algo/profile.hpp"

#include <optional>
#include <stdexcept>

namespace lumora::geometry::shape {

namespace {

[[noreturn]] void index_error() {
  throw std::out_of_range("list index out of range");
}

[[noreturn]] void retrace_error() {
  throw std::invalid_argument(
      "The two profiles' vertical parts retrace each other, so their lowest or highest profile "
      "cannot be joined");
}

// x_min / x_max as the polyline reports them: the first strict improvement wins.
double x_extreme(const Points& pts, bool lowest) {
  double v = pts.front().x;
  for (const P3& p : pts)
    if (lowest ? p.x < v : p.x > v) v = p.x;
  return v;
}

// The y of the first point where the piece meets the vertical line through x.
double y_at(const Path& piece, double x) {
  const std::optional<P3> p = first_intersection_with_x(piece, x);
  if (!p) index_error();
  return p->y;
}

int choose(const Path& a, const Path& b, bool lowest, const Tol& tol) {
  for (const P3& p : a.points()) {
    const double y = y_at(b, p.x);
    if (algo::is_close(p.y, y, tol.bound)) continue;
    return (lowest ? p.y < y : p.y > y) ? 0 : 1;
  }
  for (const P3& q : b.points()) {
    const double y = y_at(a, q.x);
    if (algo::is_close(q.y, y, tol.bound)) continue;
    return (lowest ? q.y < y : q.y > y) ? 1 : 0;
  }
  return 0;
}

}  // namespace

int lower_or_higher_piece(const Points& p1, const Points& p2, bool lowest, const Tol& tol) {
  return choose(Path(p1, tol), Path(p2, tol), lowest, tol);
}

Points lowest_or_highest_profile(const Points& profile_1, const Points& profile_2, bool lowest,
                                 const Tol& tol, const SegmentOverlap* through) {
  if (!monotonic_ascending(profile_1, 0, false))
    throw std::invalid_argument("profile_1 is not monotonic ascending in x direction");
  if (!monotonic_ascending(profile_2, 0, false))
    throw std::invalid_argument("profile_2 is not monotonic ascending in x direction");
  if (profile_1.empty() || profile_2.empty()) return {};

  // The common x range, Python's max() and min() of the two extremes.
  const double min1 = x_extreme(profile_1, true), min2 = x_extreme(profile_2, true);
  const double max1 = x_extreme(profile_1, false), max2 = x_extreme(profile_2, false);
  const double x_min = min2 > min1 ? min2 : min1;
  const double x_max = max2 < max1 ? max2 : max1;

  // Ends of the range on each profile; a vertical part at either end is left out.
  // Every point the profile computes keeps the pair it was found on.
  struct End {
    P3 point;
    std::size_t pair;
  };
  const auto end_at = [&](const Points& profile, double x, bool last) {
    std::vector<std::size_t> pairs;
    const Points at = intersections_with_x(profile, x, tol, &pairs);
    if (at.empty()) index_error();
    return last ? End{at.back(), pairs.back()} : End{at.front(), pairs.front()};
  };
  const End p1_start = end_at(profile_1, x_min, true);
  const End p1_end = end_at(profile_1, x_max, false);
  const End p2_start = end_at(profile_2, x_min, true);
  const End p2_end = end_at(profile_2, x_max, false);

  const auto cut = [&](const Points& profile, const End& s, const End& e) {
    return Path(between(Path(profile, tol), s.point, e.point, true, s.pair, e.pair).pts, tol);
  };
  const Path cut_1 = cut(profile_1, p1_start, p1_end);
  const Path cut_2 = cut(profile_2, p2_start, p2_end);
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  const Points meets = intersections_with_polyline(cut_1, cut_2, &pairs);

  // The stretch ends on each cut profile: its first point, the meeting points, its last.
  std::vector<End> ends_1{{p1_start.point, 0}}, ends_2{{p2_start.point, 0}};
  for (std::size_t i = 0; i < meets.size(); ++i) {
    ends_1.push_back({meets[i], pairs[i].first});
    ends_2.push_back({meets[i], pairs[i].second});
  }
  ends_1.push_back({p1_end.point, cut_1.pairs() ? cut_1.pairs() - 1 : 0});
  ends_2.push_back({p2_end.point, cut_2.pairs() ? cut_2.pairs() - 1 : 0});

  // A join that appends its piece leaves the result within the pieces joined so far; joins whose
  // pieces retrace vertical parts that both profiles run along can double the result each time,
  // so a result past the pieces joined so far and the two cut profiles together is refused.
  std::size_t bound = cut_1.size() + cut_2.size();
  Path result(Points{}, tol, true);
  const auto piece = [&](const Path& path, const End& a, const End& b) {
    return Path(between(path, a.point, b.point, true, a.pair, b.pair).pts, tol);
  };
  for (std::size_t i = 0; i + 1 < ends_1.size(); ++i) {
    std::optional<Path> part_1, part_2;
    if (!same_point(ends_1[i].point, ends_1[i + 1].point, tol))
      part_1.emplace(piece(cut_1, ends_1[i], ends_1[i + 1]));
    if (!same_point(ends_2[i].point, ends_2[i + 1].point, tol))
      part_2.emplace(piece(cut_2, ends_2[i], ends_2[i + 1]));
    if (!part_1 || !part_2) continue;
    const Points& part = (choose(*part_1, *part_2, lowest, tol) == 0 ? part_1 : part_2)->points();
    bound += part.size();
    combine_into(result, part, through);
    if (result.size() > bound) retrace_error();
  }
  return result.points();
}

}  // namespace lumora::geometry::shape
