#include "geometry/algo/triangulate.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "geometry/algo/polygon.hpp"

namespace lumora::geometry::shape {

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kInf = std::numeric_limits<double>::infinity();

[[noreturn]] void not_ccw() { throw std::invalid_argument("Circumference should be counter clockwise"); }

double size_of(const P3& p1, const P3& p2, const P3& p3) {
  const double w = std::max({p1.x, p2.x, p3.x}) - std::min({p1.x, p2.x, p3.x});
  const double h = std::max({p1.y, p2.y, p3.y}) - std::min({p1.y, p2.y, p3.y});
  return std::max(w, h);
}

// The term added to the barycentric denominator: 1e-7 of the squared size of the
// triangle, so the test does not depend on the unit (1e-7 for a unit triangle).
double size_term(const P3& p1, const P3& p2, const P3& p3) {
  const double size = size_of(p1, p2, p3);
  const double t = 1e-7 * size * size;
  return t > 0 ? t : 1e-7;
}

double twice_area(const P3& p1, const P3& p2, const P3& p3) {
  return (p2.y - p3.y) * (p1.x - p3.x) + (p3.x - p2.x) * (p1.y - p3.y);
}

bool blocks(const P3& p1, const P3& p2, const P3& p3, const P3& p, const Tol& tol) {
  if (same_point(p, p1, tol) || same_point(p, p2, tol) || same_point(p, p3, tol)) return false;
  return in_triangle(p1, p2, p3, p) || on_triangle(p1, p2, p3, p, tol);
}

Points closed(const Points& circumference) {
  Points ring = circumference;
  ring.push_back(circumference.front());
  return ring;
}

// Brute-force ear cutting, one step at a time; for inputs outside the fast path.
std::vector<Triangle3> triangulate_by_steps(Points circ, std::vector<std::size_t> index,
                                            const Tol& tol) {
  std::vector<Triangle3> out;
  while (circ.size() >= 3) {
    if (circumference_is_clockwise(closed(circ), tol)) not_ccw();
    const EarStep step = get_ear(circ, tol);
    out.push_back({index[step.ear[0]], index[step.ear[1]], index[step.ear[2]]});
    if (step.last) break;
    circ.erase(circ.begin() + static_cast<long>(step.removed));
    index.erase(index.begin() + static_cast<long>(step.removed));
  }
  return out;
}

// Indices 0..n-1 (n < 2^32) in ascending order of their keys, equal keys in index
// order (an LSD radix sort, one pass per byte that is not the same in every key).
std::vector<std::uint32_t> sorted_by_key(std::vector<std::uint64_t> k1) {
  const std::size_t n = k1.size();
  std::vector<std::uint32_t> order(n), other(n);
  std::vector<std::uint64_t> k2(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
  for (unsigned shift = 0; shift < 64; shift += 8) {
    std::size_t count[257] = {};
    for (std::size_t i = 0; i < n; ++i) ++count[((k1[i] >> shift) & 0xff) + 1];
    if (n == 0 || count[((k1[0] >> shift) & 0xff) + 1] == n) continue;
    for (int d = 0; d < 256; ++d) count[d + 1] += count[d];
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t to = count[(k1[i] >> shift) & 0xff]++;
      k2[to] = k1[i];
      other[to] = order[i];
    }
    k1.swap(k2);
    order.swap(other);
  }
  return order;
}

// A key that sorts doubles in ascending order (-0 just below 0; NaN beyond the
// infinities).
std::uint64_t order_key(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  return bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// A convex search region: a box and three half-planes a x + b y + k >= limit. Values
// that compare false (NaN) count as inside.
struct Region {
  double x0, y0, x1, y1;
  struct Edge {
    double a, b, k, limit;
    int cx, cy;  // the box corner farthest inside: indices into a Box
  };
  Edge edges[3];

  // Whether a point lies in the three half-planes.
  bool holds(double x, double y) const {
    const Edge& e0 = edges[0];
    const Edge& e1 = edges[1];
    const Edge& e2 = edges[2];
    return !((e0.a * x + e0.b * y + e0.k < e0.limit) | (e1.a * x + e1.b * y + e1.k < e1.limit) |
             (e2.a * x + e2.b * y + e2.k < e2.limit));
  }
  // Whether a box (x0, y0, x1, y1) may meet the region; false only when it lies wholly
  // outside.
  bool meets(const std::array<double, 4>& c) const {
    if (c[2] < x0 || c[0] > x1 || c[3] < y0 || c[1] > y1) return false;
    for (const Edge& e : edges)
      if (e.a * c[e.cx] + e.b * c[e.cy] + e.k < e.limit) return false;
    return true;
  }
};

// A kd-tree of the corners for blocker searches, laid out implicitly: node k has
// children 2k and 2k + 1 and the leaves follow the inner nodes; each leaf holds up to
// kLeaf slots of corners with their coordinates side by side. Each node counts its live
// corners, so searches skip the parts already cut away.
class KdTree {
 public:
  static constexpr std::size_t kLeaf = 16;
  static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);
  using Box = std::array<double, 4>;  // x0, y0, x1, y1; empty: inverted
  static constexpr Box kNoBox = {kInf, kInf, -kInf, -kInf};

  explicit KdTree(const Points& c) : slot_of_(c.size()) {
    const std::size_t n = c.size();
    while (first_leaf_ * kLeaf < n) {
      first_leaf_ *= 2;
      ++depth_;
    }
    const std::size_t slots = first_leaf_ * kLeaf;
    sx_.assign(slots, 0.0);
    sy_.assign(slots, 0.0);
    id_.assign(slots, kEmpty);
    alive_.assign(slots, 0);
    const std::size_t nodes = 2 * first_leaf_;
    box_.assign(nodes, kNoBox);
    count_.assign(nodes, 0);
    std::vector<Item> items(n);
    for (std::size_t i = 0; i < n; ++i) items[i] = {c[i].x, c[i].y, i};
    build(items, 0, n, 1);
    for (std::size_t k = first_leaf_ - 1; k >= 1; --k) fit_inner(k);
  }

  void remove(std::size_t id) {
    const std::size_t slot = slot_of_[id];
    alive_[slot] = 0;
    std::size_t k = first_leaf_ + slot / kLeaf;
    for (; k >= 1; k /= 2) --count_[k];
  }

  // Calls f(id) on the live corners in the half-planes of `region` under nodes whose
  // box may meet it, until f returns true. `inside` are live corners in the region:
  // the nodes above them are entered without a test.
  template <class F>
  bool any(const std::array<std::size_t, 3>& inside, const Region& region, F&& f) const {
    std::size_t leaf[3];
    for (int i = 0; i < 3; ++i) leaf[i] = first_leaf_ + slot_of_[inside[i]] / kLeaf;
    // Nodes to look at, and for each the number of levels between it and the leaves
    // when it lies above one of `inside` (else -1).
    std::size_t stack[2 * 64];
    int shift[2 * 64];
    stack[0] = 1;
    shift[0] = depth_;
    int top = 1;
    while (top > 0) {
      --top;
      const std::size_t k = stack[top];
      const int s = shift[top];
      if (k < first_leaf_) {
        for (std::size_t c : {2 * k + 1, 2 * k}) {
          const bool path = s > 0 && ((leaf[0] >> (s - 1)) == c || (leaf[1] >> (s - 1)) == c ||
                                      (leaf[2] >> (s - 1)) == c);
          stack[top] = c;
          shift[top] = path ? s - 1 : -1;
          top += path || (count_[c] != 0 && region.meets(box_[c]));
        }
        continue;
      }
      const std::size_t begin = (k - first_leaf_) * kLeaf;
      std::uint32_t hits = 0;
      for (std::size_t i = 0; i < kLeaf; ++i)
        hits |= static_cast<std::uint32_t>(alive_[begin + i] && region.holds(sx_[begin + i], sy_[begin + i])) << i;
      for (; hits; hits &= hits - 1)
        if (f(id_[begin + static_cast<std::size_t>(std::countr_zero(hits))])) return true;
    }
    return false;
  }

 private:
  struct Item {
    double x, y;
    std::size_t id;
  };

  // Places items[begin, end) under node k, split at the median of the wider extent;
  // halving the corners with the leaves keeps at most kLeaf corners in a leaf.
  void build(std::vector<Item>& items, std::size_t begin, std::size_t end, std::size_t k) {
    if (k >= first_leaf_) {
      std::size_t slot = (k - first_leaf_) * kLeaf;
      for (std::size_t i = begin; i < end; ++i, ++slot) {
        sx_[slot] = items[i].x;
        sy_[slot] = items[i].y;
        id_[slot] = items[i].id;
        alive_[slot] = 1;
        slot_of_[items[i].id] = slot;
      }
      fit_leaf(k);
      return;
    }
    double x0 = kInf, y0 = kInf, x1 = -kInf, y1 = -kInf;
    for (std::size_t i = begin; i < end; ++i) {
      x0 = std::min(x0, items[i].x);
      y0 = std::min(y0, items[i].y);
      x1 = std::max(x1, items[i].x);
      y1 = std::max(y1, items[i].y);
    }
    const std::size_t mid = begin + (end - begin + 1) / 2;
    if (end - begin > 1) {
      const auto first = items.begin() + static_cast<long>(begin);
      const auto nth = items.begin() + static_cast<long>(mid);
      const auto last = items.begin() + static_cast<long>(end);
      if (x1 - x0 >= y1 - y0) {
        std::nth_element(first, nth, last, [](const Item& a, const Item& b) { return a.x < b.x; });
      } else {
        std::nth_element(first, nth, last, [](const Item& a, const Item& b) { return a.y < b.y; });
      }
    }
    build(items, begin, mid, 2 * k);
    build(items, mid, end, 2 * k + 1);
  }

  void fit_leaf(std::size_t k) {
    const std::size_t begin = (k - first_leaf_) * kLeaf;
    double x0 = kInf, y0 = kInf, x1 = -kInf, y1 = -kInf;
    std::uint32_t n = 0;
    for (std::size_t i = begin; i < begin + kLeaf; ++i) {
      if (!alive_[i]) continue;
      ++n;
      x0 = std::min(x0, sx_[i]);
      y0 = std::min(y0, sy_[i]);
      x1 = std::max(x1, sx_[i]);
      y1 = std::max(y1, sy_[i]);
    }
    count_[k] = n;
    box_[k] = {x0, y0, x1, y1};
  }

  void fit_inner(std::size_t k) {
    const std::size_t l = 2 * k, r = 2 * k + 1;
    count_[k] = count_[l] + count_[r];
    const Box& a = box_[l];
    const Box& b = box_[r];
    box_[k] = {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]), std::max(a[3], b[3])};
  }

  std::vector<std::size_t> slot_of_;
  std::size_t first_leaf_ = 1;
  int depth_ = 0;  // levels below the root
  std::vector<double> sx_, sy_;  // per slot
  std::vector<std::size_t> id_;
  std::vector<unsigned char> alive_;
  std::vector<Box> box_;  // bounds of the live corners under each node
  std::vector<std::uint32_t> count_;
};

// A set of positions with fast lowest-member search (a two-level bitmap).
class PositionSet {
 public:
  explicit PositionSet(std::size_t n) : words_((n + 63) / 64, 0), summary_((words_.size() + 63) / 64, 0) {}

  void insert(std::size_t i) {
    words_[i / 64] |= bit(i % 64);
    summary_[i / 4096] |= bit(i / 64 % 64);
  }
  void erase(std::size_t i) {
    std::uint64_t& w = words_[i / 64];
    w &= ~bit(i % 64);
    if (w == 0) summary_[i / 4096] &= ~bit(i / 64 % 64);
  }
  // The lowest member, or npos.
  std::size_t first() const {
    for (std::size_t s = 0; s < summary_.size(); ++s) {
      if (!summary_[s]) continue;
      const std::size_t w = s * 64 + static_cast<std::size_t>(__builtin_ctzll(summary_[s]));
      return w * 64 + static_cast<std::size_t>(__builtin_ctzll(words_[w]));
    }
    return npos;
  }
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

 private:
  static std::uint64_t bit(std::size_t k) { return std::uint64_t{1} << k; }
  std::vector<std::uint64_t> words_, summary_;
};

// Compensated running sum (Neumaier).
struct Sum {
  double s = 0.0, c = 0.0;
  void add(double x) {
    const double t = s + x;
    c += std::fabs(s) >= std::fabs(x) ? (s - t) + x : (x - t) + s;
    s = t;
  }
  double value() const { return s + c; }
};

// Incremental ear clipping on a counter-clockwise ring of distinct finite corners.
class EarClipper {
 public:
  EarClipper(const Points& c, const Tol& tol)
      : c_(c), tol_(tol), n_(c.size()), tree_(c), prev_(n_), next_(n_), alive_(n_, 1),
        state_(n_, kUnknown), witness_(n_, 0), watch_head_(n_, kNone), open_(n_) {
    for (std::size_t i = 0; i < n_; ++i) {
      open_.insert(i);
      prev_[i] = (i + n_ - 1) % n_;
      next_[i] = (i + 1) % n_;
      const double t = edge_term(i, next_[i]);
      sum_.add(t);
      abs_.add(std::fabs(t));
    }
  }

  std::vector<Triangle3> run() {
    std::vector<Triangle3> out;
    out.reserve(n_ - 2);
    std::size_t m = n_;
    while (true) {
      if (clockwise(m)) not_ccw();
      if (m == 3) {
        out.push_back({first_, next_[first_], next_[next_[first_]]});
        return out;
      }
      const std::size_t v = lowest_ear();
      const std::size_t a = prev_[v], b = next_[v];
      out.push_back({a, v, b});
      remove(v);
      --m;
      invalidate(a);
      invalidate(b);
      for (std::size_t k = watch_head_[v]; k != kNone; k = watch_next_[k]) {
        const std::size_t w = watch_who_[k];
        if (alive_[w] && state_[w] == kBlocked && witness_[w] == v) invalidate(w);
      }
    }
  }

 private:
  enum State : unsigned char { kUnknown, kReflex, kEar, kBlocked };

  double edge_term(std::size_t u, std::size_t w) const {
    return (c_[w].x - c_[u].x) * (c_[w].y + c_[u].y);
  }

  // The orientation test of the remaining ring, as summed from its first position.
  // The compensated running sum decides unless it is too close to zero to be sure.
  bool clockwise(std::size_t m) const {
    const double u = kEps / 2;
    const double gamma = m * u / (1 - m * u);
    const double est = sum_.value();
    const double bound = 4 * gamma * abs_.value() + 8 * u * std::fabs(est);
    if (est > bound) return true;
    if (est < -bound) return false;
    double s = 0.0;
    std::size_t p = first_;
    for (std::size_t k = 0; k < m; ++k) {
      s += edge_term(p, next_[p]);
      p = next_[p];
    }
    return s >= 0;
  }

  void remove(std::size_t v) {
    const std::size_t a = prev_[v], b = next_[v];
    const double ta = edge_term(a, v), tb = edge_term(v, b), tn = edge_term(a, b);
    sum_.add(-ta);
    sum_.add(-tb);
    sum_.add(tn);
    abs_.add(-std::fabs(ta));
    abs_.add(-std::fabs(tb));
    abs_.add(std::fabs(tn));
    alive_[v] = 0;
    tree_.remove(v);
    open_.erase(v);
    next_[a] = b;
    prev_[b] = a;
    if (first_ == v) first_ = b;
  }

  // The ear with the lowest position: corners are looked at in position order, and
  // only as far as needed; what is known of each is kept until it may change.
  std::size_t lowest_ear() {
    while (true) {
      const std::size_t v = open_.first();
      if (v == PositionSet::npos) throw std::invalid_argument("No ear found, unexpected error");
      if (state_[v] == kUnknown) evaluate(v);
      if (state_[v] == kEar) return v;
      open_.erase(v);
    }
  }

  // A neighbour of v, or the corner that blocked v, has gone.
  void invalidate(std::size_t v) {
    state_[v] = kUnknown;
    open_.insert(v);
  }

  void evaluate(std::size_t v) {
    const std::size_t a = prev_[v], b = next_[v];
    if (!convex_angle_when_ccw(c_[a], c_[v], c_[b])) {
      state_[v] = kReflex;
      return;
    }
    const std::optional<std::size_t> blocker = find_blocker(a, v, b);
    if (blocker) {
      state_[v] = kBlocked;
      witness_[v] = *blocker;
      watch_who_.push_back(v);
      watch_next_.push_back(watch_head_[*blocker]);
      watch_head_[*blocker] = watch_who_.size() - 1;
    } else {
      state_[v] = kEar;
    }
  }

  // A remaining corner inside or on the triangle (a, v, b), if any.
  std::optional<std::size_t> find_blocker(std::size_t a, std::size_t v, std::size_t b) const {
    const P3& p1 = c_[a];
    const P3& p2 = c_[v];
    const P3& p3 = c_[b];
    std::optional<std::size_t> found;
    // The corners are distinct (no two are the same point), so only the corners of the
    // triangle themselves are passed over by the coincidence test of `blocks`.
    const auto test = [&](std::size_t id) {
      if (!alive_[id] || id == a || id == v || id == b) return false;
      if (!in_triangle(p1, p2, p3, c_[id]) && !on_triangle(p1, p2, p3, c_[id], tol_)) return false;
      found = id;
      return true;
    };

    const double d = twice_area(p1, p2, p3);
    const double term = size_term(p1, p2, p3);
    const double size = size_of(p1, p2, p3);
    if (d > 0 && term <= 1e3 * d) {
      // The inside test accepts the triangle scaled about p3 by s; the edge test a
      // band of the tolerances around the edges. Margins cover both and rounding.
      const double s = 1 + term / d;
      const double big = std::max({std::fabs(p1.x), std::fabs(p1.y), std::fabs(p2.x),
                                   std::fabs(p2.y), std::fabs(p3.x), std::fabs(p3.y)}) +
                         s * size;
      const double round = 64 * kEps * size * (s * size * size + big * size) / d;
      const algo::Tolerance& pt = tol_.package;
      const double band = 2 * size * (std::max(pt.rel, pt.abs) + 8 * kEps) +
                          std::max(pt.abs, pt.rel * big) * 2 + 8 * kEps * big;
      const double margin = std::max(round, band) + 1e-12 * big;
      const P3 q1{p3.x + s * (p1.x - p3.x), p3.y + s * (p1.y - p3.y), 0.0};
      const P3 q2{p3.x + s * (p2.x - p3.x), p3.y + s * (p2.y - p3.y), 0.0};
      if (std::isfinite(q1.x) && std::isfinite(q1.y) && std::isfinite(q2.x) && std::isfinite(q2.y) &&
          std::isfinite(margin)) {
        // Both regions lie in the scaled triangle (q1, q2, p3); a corner farther than
        // the margin outside it cannot block, so the exact tests are skipped for it.
        const double slack = 2 * margin;
        // Each edge as a linear function a x + b y + k, at least `limit` inside; its
        // largest value over a box is at the corner farthest inside.
        Region region;
        const auto edge = [&](const P3& u, const P3& w) {
          const double ex = w.x - u.x, ey = w.y - u.y;
          const double ea = -ey, eb = ex;
          return Region::Edge{ea, eb, ey * u.x - ex * u.y, -slack * std::sqrt(ex * ex + ey * ey), ea > 0 ? 2 : 0,
                              eb > 0 ? 3 : 1};
        };
        region.edges[0] = edge(q1, q2);
        region.edges[1] = edge(q2, p3);
        region.edges[2] = edge(p3, q1);
        region.x0 = std::min({q1.x, q2.x, p3.x}) - slack;
        region.x1 = std::max({q1.x, q2.x, p3.x}) + slack;
        region.y0 = std::min({q1.y, q2.y, p3.y}) - slack;
        region.y1 = std::max({q1.y, q2.y, p3.y}) + slack;
        tree_.any({a, v, b}, region, test);
        return found;
      }
    }
    // Degenerate or nearly degenerate triangle: look at every remaining corner.
    std::size_t id = v;
    do {
      if (test(id)) return found;
      id = next_[id];
    } while (id != v);
    return found;
  }

  const Points& c_;
  const Tol& tol_;
  std::size_t n_;
  KdTree tree_;
  std::vector<std::size_t> prev_, next_;
  std::vector<unsigned char> alive_;
  std::vector<unsigned char> state_;
  std::vector<std::size_t> witness_;
  // For each corner, the corners it was found to block (a list threaded through arrays).
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> watch_head_, watch_next_, watch_who_;
  PositionSet open_;  // positions that may be the lowest ear: unknown or ear
  std::size_t first_ = 0;
  Sum sum_, abs_;
};

}  // namespace

bool has_duplicate_point(const Points& pts, const Tol& tol) {
  const double rel = tol.package.rel, abs = tol.package.abs;
  if (!(rel < 0.5) || pts.size() > std::numeric_limits<std::uint32_t>::max())
    return first_duplicate_point(pts, tol) < pts.size();
  std::vector<std::uint64_t> keys(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) keys[i] = order_key(pts[i].x);
  const std::vector<std::uint32_t> order = sorted_by_key(std::move(keys));
  // Equal points lie within a window in x: an upper bound of |xa - xb| for any xb
  // close to xa.
  for (std::size_t i = 0; i < order.size(); ++i) {
    const double xa = pts[order[i]].x;
    const double w = std::max(abs, rel * std::fabs(xa) / (1.0 - rel)) * (1.0 + 1e-9) + 1e-300;
    for (std::size_t j = i + 1; j < order.size(); ++j) {
      const double xb = pts[order[j]].x;
      if (!(xb == xa || xb - xa <= w)) break;
      if (same_point(pts[order[i]], pts[order[j]], tol)) return true;
    }
  }
  return false;
}

bool convex_angle_when_ccw(const P3& p1, const P3& p2, const P3& p3) {
  const double k = (p2.x - p1.x) * (p3.y - p1.y) - (p2.y - p1.y) * (p3.x - p1.x);
  return k >= 0;
}

bool in_triangle(const P3& p1, const P3& p2, const P3& p3, const P3& p) {
  const double den = twice_area(p1, p2, p3) + size_term(p1, p2, p3);
  if (den == 0) throw std::domain_error("float division by zero");
  const double a = ((p2.y - p3.y) * (p.x - p3.x) + (p3.x - p2.x) * (p.y - p3.y)) / den;
  const double b = ((p3.y - p1.y) * (p.x - p3.x) + (p1.x - p3.x) * (p.y - p3.y)) / den;
  const double c = 1 - a - b;
  for (double v : {a, b, c})
    if (v >= 1 || v <= 0) return false;
  return true;
}

bool on_triangle(const P3& p1, const P3& p2, const P3& p3, const P3& p, const Tol& tol) {
  // Each edge is a line of its own, which two coinciding corners cannot form.
  const auto on_edge = [&](const P3& a, const P3& b) {
    if (same_point(a, b, tol)) throw std::invalid_argument("Start and end point may not coincide");
    return algo::point_on_segment(p, {a, b}, tol.package) != algo::Bound::Outside;
  };
  return on_edge(p1, p2) || on_edge(p2, p3) || on_edge(p3, p1);
}

EarStep get_ear(const Points& circumference, const Tol& tol) {
  struct Tests {
    const Points& c;
    const Tol& tol;
    bool clockwise() const { return circumference_is_clockwise(closed(c), tol); }
    bool convex(std::size_t i1, std::size_t i2, std::size_t i3) const {
      return convex_angle_when_ccw(c[i1], c[i2], c[i3]);
    }
    bool blocks(std::size_t i1, std::size_t i2, std::size_t i3, std::size_t k) const {
      return shape::blocks(c[i1], c[i2], c[i3], c[k], tol);
    }
  };
  return find_ear(circumference.size(), Tests{circumference, tol});
}

std::vector<Triangle3> triangulate(const Points& pts, const Tol& tol) {
  const std::size_t n = pts.size();
  const bool reverse = has_clockwise_circumference(pts, tol);
  if (n < 3) return {};
  Points circ(n);
  std::vector<std::size_t> index(n);
  for (std::size_t k = 0; k < n; ++k) {
    index[k] = reverse ? n - 1 - k : k;
    circ[k] = pts[index[k]];
  }

  bool fast = n > 3;
  for (const P3& p : circ) fast = fast && std::isfinite(p.x) && std::isfinite(p.y);
  fast = fast && !has_duplicate_point(circ, tol);
  if (!fast) return triangulate_by_steps(std::move(circ), std::move(index), tol);

  std::vector<Triangle3> out = EarClipper(circ, tol).run();
  for (Triangle3& t : out)
    for (std::size_t& k : t) k = index[k];
  return out;
}

}  // namespace lumora::geometry::shape
