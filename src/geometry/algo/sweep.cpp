#include "geometry/algo/sweep.hpp"

#include "geometry/algo/edge_gap.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory_resource>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

namespace lumora::geometry::shape {

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();

// The indices of the points by ascending x: a radix sort of the bit patterns of the x values,
// mapped so that their unsigned order is the numbers' order (-0 just before +0).
std::vector<std::size_t> by_x(const std::vector<Pt>& q) {
  struct Item {
    std::uint64_t key;
    std::size_t index;
  };
  const std::size_t n = q.size();
  std::vector<Item> items(n), spare(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto bits = std::bit_cast<std::uint64_t>(q[i].x);
    items[i] = {bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63), i};
  }
  constexpr int kDigit = 11;
  constexpr std::uint64_t kMask = (1 << kDigit) - 1;
  std::vector<std::size_t> start(kMask + 2);
  for (int shift = 0; shift < 64; shift += kDigit) {
    std::fill(start.begin(), start.end(), 0);
    for (const Item& item : items) ++start[((item.key >> shift) & kMask) + 1];
    if (*std::max_element(start.begin(), start.end()) == n) continue;  // one digit for all
    std::partial_sum(start.begin(), start.end(), start.begin());
    for (const Item& item : items) spare[start[(item.key >> shift) & kMask]++] = item;
    items.swap(spare);
  }
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = items[i].index;
  return order;
}

// A Shamos-Hoey sweep over x of the ring's edges (edge e runs from corner e to corner e + 1),
// with the status ordered by y at the sweep position. Every pair of edges that become status
// neighbours is tested: non-adjacent edges must lie more than `margin` apart, and adjacent
// edges must keep each far end more than `margin` from the other edge. Any doubt ends the
// sweep with false: corners at one x, corners closer than `margin` in both coordinates, or an
// order of two edges within `margin` (or within rounding, for two edges leaving one corner).
//
// Two non-adjacent edges within margin / 2 of each other are found, by this sweep or by the
// same sweep with x and y swapped: their closest points include a corner v of one; if the
// other edge rises at most 45 degrees against the sweep's x and spans v's x, the edge next to
// v in the status at v lies at most margin above or below v, and it became the neighbour of
// one of v's edges; if it does not span v's x, its end near v lies within margin of v in both
// coordinates; a steeper edge is the swapped sweep's case.
class Sweep {
 public:
  Sweep(const std::vector<Pt>& q, double margin)
      : q_(q),
        n_(q.size()),
        margin_(margin),
        margin2_(margin * margin),
        status_(Below{this}, &pool_),
        where_(n_) {}
  Sweep(const Sweep&) = delete;
  Sweep& operator=(const Sweep&) = delete;

  bool run(bool check_corners) {
    const std::vector<std::size_t> order = by_x(q_);
    for (std::size_t k = 0; k + 1 < n_; ++k)
      if (!(q_[order[k]].x < q_[order[k + 1]].x)) return false;
    if (check_corners && !corners_apart(order)) return false;
    for (const std::size_t c : order) {
      corner_ = q_[c];
      const double x = corner_.x;
      // The edge from the previous corner and the edge to the next one.
      const std::size_t before = prev(c), after = next(c);
      const bool before_ends = q_[before].x < x, after_ends = q_[after].x < x;
      if (before_ends != after_ends) {
        // One edge ends here and the other goes on: it takes the first one's place.
        const bool ok = before_ends ? pass(before, c, q_[after]) : pass(c, before, q_[before]);
        if (!ok) return false;
      } else if (before_ends) {
        if (!remove(before) || !remove(c)) return false;
      } else if (!insert(before, q_[before], status_.end()) ||
                 !insert(c, q_[after], where_[before])) {
        return false;
      }
    }
    return true;
  }

 private:
  // An edge in the status: its left end and slope. An edge that ends at a corner where the
  // next one starts hands its entry on to it, which keeps the entry's place in the order.
  struct Entry {
    mutable double x, y, slope;
    mutable std::size_t edge;
  };
  struct Below {
    const Sweep* sweep;
    bool operator()(const Entry& a, const Entry& b) const { return sweep->below(a, b); }
  };
  using Status = std::pmr::set<Entry, Below>;

  std::size_t next(std::size_t i) const { return i + 1 == n_ ? 0 : i + 1; }
  std::size_t prev(std::size_t i) const { return i == 0 ? n_ - 1 : i - 1; }

  // The status order at the sweep's corner, where one of the two edges is being entered.
  // Every edge spans the corner's x, so an edge's y there is found within rounding.
  bool below(const Entry& a, const Entry& b) const {
    if (a.x == corner_.x && b.x == corner_.x) {
      // Both leave the corner to the right: the smaller slope runs below.
      if (std::fabs(a.slope - b.slope) > 8 * kEps * (std::fabs(a.slope) + std::fabs(b.slope)))
        return a.slope < b.slope;
    } else {
      const double ya = a.y + (corner_.x - a.x) * a.slope;
      const double yb = b.y + (corner_.x - b.x) * b.slope;
      if (std::fabs(yb - ya) > margin_) return ya < yb;
    }
    unsure_ = true;
    return a.edge < b.edge;
  }

  // Whether p lies more than the margin from the segment a-b.
  bool far_from(const Pt& p, const Pt& a, const Pt& b) const { return farther(p, a, b, margin2_); }

  bool apart(std::size_t a, std::size_t b) const {
    const Pt& a0 = q_[a];
    const Pt& a1 = q_[next(a)];
    const Pt& b0 = q_[b];
    const Pt& b1 = q_[next(b)];
    if (next(a) == b) return far_from(a0, b0, b1) && far_from(b1, a0, a1);
    if (next(b) == a) return far_from(b0, a0, a1) && far_from(a1, b0, b1);
    return segments_apart(a0, a1, b0, b1, margin_);
  }

  bool remove(std::size_t e) {
    const Status::iterator it = where_[e];
    const Status::iterator above = std::next(it);
    const bool has_below = it != status_.begin();
    const std::size_t lower = has_below ? std::prev(it)->edge : 0;
    status_.erase(it);
    return !has_below || above == status_.end() || apart(lower, above->edge);
  }

  // Puts edge e, from the sweep's corner to `end` on its right, in the place of edge `old`,
  // which ends at the corner; the edges around it must stay below and above it.
  bool pass(std::size_t old, std::size_t e, const Pt& end) {
    const double slope = (end.y - corner_.y) / (end.x - corner_.x);
    if (!std::isfinite(slope)) return false;
    const Status::iterator it = where_[old];
    it->x = corner_.x;
    it->y = corner_.y;
    it->slope = slope;
    it->edge = e;
    where_[e] = it;
    if (it != status_.begin()) {
      const Status::iterator lower = std::prev(it);
      if (!below(*lower, *it) || unsure_ || !apart(lower->edge, e)) return false;
    }
    const Status::iterator above = std::next(it);
    return above == status_.end() || (below(*it, *above) && !unsure_ && apart(e, above->edge));
  }

  // Enters the edge e that runs from the sweep's corner to `end`, on its right: next to
  // `beside` (the other edge that leaves the corner) or, when that is end(), where the search
  // from the root puts it.
  bool insert(std::size_t e, const Pt& end, Status::iterator beside) {
    const double slope = (end.y - corner_.y) / (end.x - corner_.x);
    if (!std::isfinite(slope)) return false;
    const Entry entry{corner_.x, corner_.y, slope, e};
    const std::size_t size = status_.size();
    const Status::iterator it =
        beside == status_.end()
            ? status_.insert(entry).first
            : status_.insert(below(entry, *beside) ? beside : std::next(beside), entry);
    if (unsure_ || status_.size() == size) return false;
    where_[e] = it;
    if (it != status_.begin() && !apart(std::prev(it)->edge, e)) return false;
    const Status::iterator above = std::next(it);
    return above == status_.end() || apart(e, above->edge);
  }

  // Whether no two corners lie within the margin of each other in both coordinates. Gives up
  // (false) after a number of comparisons proportional to the corners.
  bool corners_apart(const std::vector<std::size_t>& order) const {
    std::size_t budget = 32 * n_;
    for (std::size_t k = 0; k < n_; ++k) {
      const Pt& p = q_[order[k]];
      for (std::size_t j = k + 1; j < n_ && q_[order[j]].x - p.x <= margin_; ++j) {
        if (budget-- == 0 || std::fabs(q_[order[j]].y - p.y) <= margin_) return false;
      }
    }
    return true;
  }

  const std::vector<Pt>& q_;
  const std::size_t n_;
  const double margin_, margin2_;
  Pt corner_{0.0, 0.0};
  mutable bool unsure_ = false;
  // The status's nodes, reused as edges leave.
  std::pmr::unsynchronized_pool_resource pool_;
  Status status_;
  std::vector<Status::iterator> where_;
};

}  // namespace

bool certainly_simple(const Points& pts, const Tol& tol, double slack) {
  const std::size_t n = pts.size();
  if (n < 4) return false;
  double largest = 0.0;
  for (const P3& p : pts) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    largest = std::max({largest, std::fabs(p.x), std::fabs(p.y)});
  }
  // The sweep detects pairs within half its margin.
  const std::optional<double> reach = meeting_reach(tol, largest);
  if (!reach || !(slack < 1e60)) return false;
  const double margin = 2 * (*reach + slack);

  // Turned by an angle no common drawing uses, so that axis-aligned edges and corners on one
  // vertical or horizontal line, which the sweep would not order, do not stay so.
  const double c = std::cos(0.6180339887), s = std::sin(0.6180339887);
  std::vector<Pt> turned(n), swapped(n);
  for (std::size_t i = 0; i < n; ++i) {
    turned[i] = {c * pts[i].x + s * pts[i].y, c * pts[i].y - s * pts[i].x};
    swapped[i] = {turned[i].y, turned[i].x};
  }
  return Sweep(turned, margin).run(true) && Sweep(swapped, margin).run(false);
}

}  // namespace lumora::geometry::shape
