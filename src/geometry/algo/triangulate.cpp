#include "geometry/algo/triangulate.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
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

// A kd-tree of the corners for blocker searches; it keeps their x and y in tree order
// and counts the live corners under each node, so that searches skip the parts
// already cut away.
class KdTree {
 public:
  struct Item {
    double x, y;
    std::size_t id;
  };

  explicit KdTree(const Points& c) : items_(c.size()), leaf_of_(c.size()) {
    for (std::size_t i = 0; i < c.size(); ++i) items_[i] = {c[i].x, c[i].y, i};
    nodes_.reserve(2 * c.size() / kLeaf + 2);
    build(0, c.size(), -1);
  }

  void remove(std::size_t id) {
    for (int n = leaf_of_[id]; n >= 0; n = nodes_[n].parent) --nodes_[n].alive;
  }

  // Calls f on the items in live nodes that `outside` does not rule out, until f
  // returns true. `outside(x0, y0, x1, y1)` tells whether a box lies wholly outside.
  template <class Outside, class F>
  bool any(Outside&& outside, F&& f) const {
    int stack[128];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
      const Node& n = nodes_[stack[--top]];
      if (n.alive == 0 || outside(n.x0, n.y0, n.x1, n.y1)) continue;
      if (n.left < 0) {
        for (std::size_t k = n.begin; k < n.end; ++k)
          if (f(items_[k])) return true;
        continue;
      }
      stack[top++] = n.right;
      stack[top++] = n.left;
    }
    return false;
  }

 private:
  static constexpr std::size_t kLeaf = 8;
  struct Node {
    double x0, y0, x1, y1;
    std::size_t begin, end;
    int left = -1, right = -1, parent = -1;
    std::size_t alive = 0;
  };

  // Splits at the median of the wider extent; the depth stays far below the size of
  // the search stack for any size a vector can hold.
  int build(std::size_t begin, std::size_t end, int parent) {
    const int id = static_cast<int>(nodes_.size());
    nodes_.push_back({});
    Node n;
    n.begin = begin;
    n.end = end;
    n.parent = parent;
    n.alive = end - begin;
    n.x0 = n.y0 = kInf;
    n.x1 = n.y1 = -kInf;
    for (std::size_t k = begin; k < end; ++k) {
      n.x0 = std::min(n.x0, items_[k].x);
      n.y0 = std::min(n.y0, items_[k].y);
      n.x1 = std::max(n.x1, items_[k].x);
      n.y1 = std::max(n.y1, items_[k].y);
    }
    if (end - begin <= kLeaf) {
      for (std::size_t k = begin; k < end; ++k) leaf_of_[items_[k].id] = id;
    } else {
      const std::size_t mid = begin + (end - begin) / 2;
      const auto first = items_.begin() + static_cast<long>(begin);
      const auto nth = items_.begin() + static_cast<long>(mid);
      const auto last = items_.begin() + static_cast<long>(end);
      if (n.x1 - n.x0 >= n.y1 - n.y0) {
        std::nth_element(first, nth, last, [](const Item& a, const Item& b) { return a.x < b.x; });
      } else {
        std::nth_element(first, nth, last, [](const Item& a, const Item& b) { return a.y < b.y; });
      }
      n.left = build(begin, mid, id);
      n.right = build(mid, end, id);
    }
    nodes_[id] = n;
    return id;
  }

  std::vector<Item> items_;
  std::vector<int> leaf_of_;
  std::vector<Node> nodes_;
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
    const auto test = [&](std::size_t id) {
      if (!alive_[id] || !blocks(p1, p2, p3, c_[id], tol_)) return false;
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
        // Each edge as a linear function a x + b y + k, at least `limit` inside.
        struct Edge {
          double a, b, k, limit;
        };
        const auto edge = [&](const P3& u, const P3& w) {
          const double ex = w.x - u.x, ey = w.y - u.y;
          return Edge{-ey, ex, ey * u.x - ex * u.y, -slack * std::sqrt(ex * ex + ey * ey)};
        };
        const Edge edges[3] = {edge(q1, q2), edge(q2, p3), edge(p3, q1)};
        const double bx0 = std::min({q1.x, q2.x, p3.x}) - slack, bx1 = std::max({q1.x, q2.x, p3.x}) + slack;
        const double by0 = std::min({q1.y, q2.y, p3.y}) - slack, by1 = std::max({q1.y, q2.y, p3.y}) + slack;
        const auto outside = [&](double x0, double y0, double x1, double y1) {
          if (x1 < bx0 || x0 > bx1 || y1 < by0 || y0 > by1) return true;
          for (const Edge& e : edges) {
            // The largest value over the box, at the corner farthest inside.
            const double best = std::max(e.a * x0, e.a * x1) + std::max(e.b * y0, e.b * y1) + e.k;
            if (best < e.limit) return true;
          }
          return false;
        };
        tree_.any(outside, [&](const KdTree::Item& p) {
          for (const Edge& e : edges)
            if (e.a * p.x + e.b * p.y + e.k < e.limit) return false;
          return test(p.id);
        });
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
  const std::size_t n = circumference.size();
  if (n == 0) throw std::out_of_range("list index out of range");
  if (circumference_is_clockwise(closed(circumference), tol)) not_ccw();
  if (n < 3) throw std::invalid_argument("Insufficient number of points on circumference, minimum of 3");
  if (n == 3) return {{0, 1, 2}, 0, true};
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t i1 = (i + n - 1) % n, i3 = (i + 1) % n;
    const P3& p1 = circumference[i1];
    const P3& p2 = circumference[i];
    const P3& p3 = circumference[i3];
    if (!convex_angle_when_ccw(p1, p2, p3)) continue;
    bool blocked = false;
    for (const P3& p : circumference) blocked = blocks(p1, p2, p3, p, tol) || blocked;
    if (!blocked) return {{i1, i, i3}, i, false};
  }
  throw std::invalid_argument("No ear found, unexpected error");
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
  fast = fast && first_duplicate_point(circ, tol) == n;
  if (!fast) return triangulate_by_steps(std::move(circ), std::move(index), tol);

  std::vector<Triangle3> out = EarClipper(circ, tol).run();
  for (Triangle3& t : out)
    for (std::size_t& k : t) k = index[k];
  return out;
}

}  // namespace lumora::geometry::shape
