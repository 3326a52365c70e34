#include "geometry/algo/triangulate.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "geometry/algo/polygon.hpp"

namespace lumora::geometry::shape {

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kInf = std::numeric_limits<double>::infinity();

[[noreturn]] void not_ccw() {
  throw std::invalid_argument("Circumference should be counter clockwise");
}

double size_of(const P3& p1, const P3& p2, const P3& p3) {
  const double w = std::max({p1.x, p2.x, p3.x}) - std::min({p1.x, p2.x, p3.x});
  const double h = std::max({p1.y, p2.y, p3.y}) - std::min({p1.y, p2.y, p3.y});
  return std::max(w, h);
}

// The term added to the signed barycentric denominator, whatever the triangle's size: it keeps
// the division defined for a degenerate triangle.
constexpr double kInsideTerm = 1e-7;

double twice_area(const P3& p1, const P3& p2, const P3& p3) {
  return (p2.y - p3.y) * (p1.x - p3.x) + (p3.x - p2.x) * (p1.y - p3.y);
}

// The sign of a sum of doubles, exactly: the terms are gathered into a nonoverlapping
// expansion (each two-sum exact), whose largest component has the sign of the sum.
int exact_sign(const double* terms, int count) {
  double h[16];
  int len = 0;
  for (int i = 0; i < count; ++i) {
    double q = terms[i];
    int k = 0;
    for (int j = 0; j < len; ++j) {
      const double sum = q + h[j];
      const double virt = sum - q;
      const double err = (q - (sum - virt)) + (h[j] - virt);
      q = sum;
      if (err != 0) h[k++] = err;
    }
    if (q != 0) h[k++] = q;
    len = k;
  }
  return len == 0 ? 0 : h[len - 1] > 0 ? 1 : -1;
}

// Whether p lies in the closed triangle (a, v, b) of a counter-clockwise corner.
bool in_closed_triangle(const P3& a, const P3& v, const P3& b, const P3& p) {
  return orientation(a, v, p) >= 0 && orientation(v, b, p) >= 0 && orientation(b, a, p) >= 0;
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

struct Region;
#if defined(__x86_64__) && defined(__GNUC__)
// Set up by a constructor, which may run before the one that fills in the processor's features.
const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
template <std::size_t N>
__attribute__((target("avx2"))) std::uint32_t holds_avx2(const Region& region, const double* xs,
                                                         const double* ys, std::uint32_t live);
#endif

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
  // The bits of the kLeaf points (xs[i], ys[i]) in the three half-planes.
  template <std::size_t N>
  std::uint32_t holds_n(const double* xs, const double* ys) const {
#if defined(__SSE2__)
    const __m128d a0 = _mm_set1_pd(edges[0].a), b0 = _mm_set1_pd(edges[0].b),
                  k0 = _mm_set1_pd(edges[0].k), l0 = _mm_set1_pd(edges[0].limit);
    const __m128d a1 = _mm_set1_pd(edges[1].a), b1 = _mm_set1_pd(edges[1].b),
                  k1 = _mm_set1_pd(edges[1].k), l1 = _mm_set1_pd(edges[1].limit);
    const __m128d a2 = _mm_set1_pd(edges[2].a), b2 = _mm_set1_pd(edges[2].b),
                  k2 = _mm_set1_pd(edges[2].k), l2 = _mm_set1_pd(edges[2].limit);
    std::uint32_t out = 0;
    for (std::size_t i = 0; i < N; i += 2) {
      const __m128d x = _mm_loadu_pd(xs + i), y = _mm_loadu_pd(ys + i);
      const __m128d v0 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(a0, x), _mm_mul_pd(b0, y)), k0);
      const __m128d v1 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(a1, x), _mm_mul_pd(b1, y)), k1);
      const __m128d v2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(a2, x), _mm_mul_pd(b2, y)), k2);
      const __m128d out_mask =
          _mm_or_pd(_mm_or_pd(_mm_cmplt_pd(v0, l0), _mm_cmplt_pd(v1, l1)), _mm_cmplt_pd(v2, l2));
      out |= static_cast<std::uint32_t>(_mm_movemask_pd(out_mask) ^ 3) << i;
    }
    return out;
#else
    std::uint32_t out = 0;
    for (std::size_t i = 0; i < N; ++i) out |= static_cast<std::uint32_t>(holds(xs[i], ys[i])) << i;
    return out;
#endif
  }
  // The bits of `live` (N points) whose points lie in the three half-planes.
  template <std::size_t N>
  std::uint32_t holds_mask(const double* xs, const double* ys, std::uint32_t live) const {
#if defined(__x86_64__) && defined(__GNUC__)
    if (kHasAvx2) return holds_avx2<N>(*this, xs, ys, live);
#endif
    return holds_n<N>(xs, ys) & live;
  }

  // Whether a box (x0, y0, x1, y1) may meet the region; false only when it lies wholly
  // outside.
  bool meets(const std::array<double, 4>& box) const {
#if defined(__SSE2__)
    // One branch for the four comparisons: box x1, y1 below the region's x0, y0, or box
    // x0, y0 above its x1, y1.
    const __m128d lo = _mm_set_pd(y0, x0), hi = _mm_set_pd(y1, x1);
    const __m128d blo = _mm_loadu_pd(box.data()), bhi = _mm_loadu_pd(box.data() + 2);
    if (_mm_movemask_pd(_mm_or_pd(_mm_cmplt_pd(bhi, lo), _mm_cmpgt_pd(blo, hi)))) return false;
#else
    if (box[2] < x0 || box[0] > x1 || box[3] < y0 || box[1] > y1) return false;
#endif
    // Only the part within the region's box counts; its corners are as near as the
    // region's own, so the half-plane values keep the accuracy the margins allow for.
    const std::array<double, 4> c = {std::max(box[0], x0), std::max(box[1], y0),
                                     std::min(box[2], x1), std::min(box[3], y1)};
    for (const Edge& e : edges)
      if (e.a * c[e.cx] + e.b * c[e.cy] + e.k < e.limit) return false;
    return true;
  }
};

#if defined(__x86_64__) && defined(__GNUC__)
// Region::holds_n<N> & live four points at a time (the same products and sums, so the same
// bits), from the group of four holding the first live point to that of the last.
template <std::size_t N>
__attribute__((target("avx2"))) std::uint32_t holds_avx2(const Region& region, const double* xs,
                                                         const double* ys, std::uint32_t live) {
  const Region::Edge* e = region.edges;
  const __m256d a0 = _mm256_set1_pd(e[0].a), b0 = _mm256_set1_pd(e[0].b),
                k0 = _mm256_set1_pd(e[0].k), l0 = _mm256_set1_pd(e[0].limit);
  const __m256d a1 = _mm256_set1_pd(e[1].a), b1 = _mm256_set1_pd(e[1].b),
                k1 = _mm256_set1_pd(e[1].k), l1 = _mm256_set1_pd(e[1].limit);
  const __m256d a2 = _mm256_set1_pd(e[2].a), b2 = _mm256_set1_pd(e[2].b),
                k2 = _mm256_set1_pd(e[2].k), l2 = _mm256_set1_pd(e[2].limit);
  static_assert(N % 4 == 0 && N <= 32);
  if (live == 0) return 0;
  std::uint32_t out = 0;
  const int end = 32 - std::countl_zero(live);
  for (int i = std::countr_zero(live) & ~3; i < end; i += 4) {
    const __m256d x = _mm256_loadu_pd(xs + i), y = _mm256_loadu_pd(ys + i);
    const __m256d v0 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a0, x), _mm256_mul_pd(b0, y)), k0);
    const __m256d v1 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a1, x), _mm256_mul_pd(b1, y)), k1);
    const __m256d v2 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a2, x), _mm256_mul_pd(b2, y)), k2);
    const __m256d out_mask = _mm256_or_pd(
        _mm256_or_pd(_mm256_cmp_pd(v0, l0, _CMP_LT_OQ), _mm256_cmp_pd(v1, l1, _CMP_LT_OQ)),
        _mm256_cmp_pd(v2, l2, _CMP_LT_OQ));
    out |= static_cast<std::uint32_t>(_mm256_movemask_pd(out_mask) ^ 15) << i;
  }
  return out & live;
}
#endif

// A tree of boxes over the corners in ring order for blocker searches, laid out
// implicitly: leaf j holds the corners 32 j to 32 j + 31 with their coordinates side by
// side, node k has children 2k and 2k + 1, and each node keeps the box of its corners and
// the count of those still there, so searches skip the parts already cut away. Neighbours
// along a ring lie close together, so the boxes stay small, and the tree is made in one
// pass.
class RingTree {
 public:
  static constexpr std::size_t kLeaf = 32;
  using Box = std::array<double, 4>;  // x0, y0, x1, y1; empty: inverted
  static constexpr Box kNoBox = {kInf, kInf, -kInf, -kInf};

  explicit RingTree(const Points& c) {
    const std::size_t n = c.size();
    while (first_leaf_ * kLeaf < n) first_leaf_ *= 2;
    const std::size_t slots = first_leaf_ * kLeaf;
    sx_.assign(slots, 0.0);
    sy_.assign(slots, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      sx_[i] = c[i].x;
      sy_[i] = c[i].y;
    }
    live_.assign(first_leaf_, 0);
    box_.assign(2 * first_leaf_, kNoBox);
    count_.assign(2 * first_leaf_, 0);
    for (std::size_t leaf = 0; leaf < first_leaf_; ++leaf) {
      const std::size_t begin = leaf * kLeaf, end = std::min(n, begin + kLeaf);
      if (begin >= end) continue;
      Box b = kNoBox;
      for (std::size_t i = begin; i < end; ++i) {
        b = {std::min(b[0], sx_[i]), std::min(b[1], sy_[i]), std::max(b[2], sx_[i]),
             std::max(b[3], sy_[i])};
      }
      box_[first_leaf_ + leaf] = b;
      count_[first_leaf_ + leaf] = static_cast<std::uint32_t>(end - begin);
      live_[leaf] = end - begin == kLeaf ? ~std::uint32_t{0} >> (32 - kLeaf)
                                         : (std::uint32_t{1} << (end - begin)) - 1;
    }
    for (std::size_t k = first_leaf_ - 1; k >= 1; --k) {
      const Box& l = box_[2 * k];
      const Box& r = box_[2 * k + 1];
      box_[k] = {std::min(l[0], r[0]), std::min(l[1], r[1]), std::max(l[2], r[2]),
                 std::max(l[3], r[3])};
      count_[k] = count_[2 * k] + count_[2 * k + 1];
    }
  }

  // Leaves looked at by all searches so far.
  std::size_t leaves_seen() const { return leaves_seen_; }

  void remove(std::size_t id) {
    live_[id / kLeaf] &= ~(std::uint32_t{1} << (id % kLeaf));
    for (std::size_t k = first_leaf_ + id / kLeaf; k >= 1; k /= 2) --count_[k];
  }

  // Calls f(id) on the live corners in the half-planes of `region` under nodes whose
  // box may meet it, until f returns true. `inside` are live corners in the region: the
  // leaf of the middle one is looked at first, then, from its parent up, the other child of
  // each node; the nodes above the leaves of all three are entered without a test.
  template <class F>
  bool any(const std::array<std::size_t, 3>& inside, const Region& region, F&& f) const {
    const Path path{inside, first_leaf_};
    std::size_t k = path.leaf[1];
    if (scan(k, region, path, f)) return true;
    for (int shift = 0; k > 1; k /= 2, ++shift) {
      const std::size_t other = k ^ 1;
      if (count_[other] != 0 && (path.holds(other, shift) || region.meets(box_[other])) &&
          below(other, shift, region, path, f))
        return true;
    }
    return false;
  }

 private:
  // The leaves of the three corners of a search, and their bits there.
  struct Path {
    std::size_t leaf[3];
    std::uint32_t bit[3];
    Path(const std::array<std::size_t, 3>& inside, std::size_t first_leaf) {
      for (int i = 0; i < 3; ++i) {
        leaf[i] = first_leaf + inside[i] / kLeaf;
        bit[i] = std::uint32_t{1} << (inside[i] % kLeaf);
      }
    }
    // Whether node k, `shift` levels above the leaves, lies above the first or the last.
    bool holds(std::size_t k, int shift) const {
      return (leaf[0] >> shift) == k || (leaf[2] >> shift) == k;
    }
    // The bits of the three corners in leaf k.
    std::uint32_t own(std::size_t k) const {
      return (leaf[0] == k ? bit[0] : 0) | (leaf[1] == k ? bit[1] : 0) |
             (leaf[2] == k ? bit[2] : 0);
    }
  };

  // The corners of leaf k in the region, but for the three of the search.
  template <class F>
  bool scan(std::size_t k, const Region& region, const Path& path, F&& f) const {
    const std::size_t begin = (k - first_leaf_) * kLeaf;
    ++leaves_seen_;
    std::uint32_t hits =
        region.holds_mask<kLeaf>(&sx_[begin], &sy_[begin], live_[k - first_leaf_] & ~path.own(k));
    for (; hits; hits &= hits - 1)
      if (f(begin + static_cast<std::size_t>(std::countr_zero(hits)))) return true;
    return false;
  }

  // The search under node k, `shift` levels above the leaves, whose box meets the region.
  template <class F>
  bool below(std::size_t k, int shift, const Region& region, const Path& path, F&& f) const {
    std::size_t stack[64];
    int shifts[64];
    int top = 0;
    stack[top] = k;
    shifts[top++] = shift;
    while (top > 0) {
      --top;
      k = stack[top];
      const int s = shifts[top] - 1;
      if (s < 0) {
        if (scan(k, region, path, f)) return true;
        continue;
      }
      for (std::size_t c : {2 * k + 1, 2 * k}) {
        stack[top] = c;
        shifts[top] = s;
        top += count_[c] != 0 && (path.holds(c, s) || region.meets(box_[c]));
      }
    }
    return false;
  }

  std::size_t first_leaf_ = 1;
  std::vector<double> sx_, sy_;      // per corner, padded to whole leaves
  std::vector<std::uint32_t> live_;  // per leaf, a bit per live corner
  std::vector<Box> box_;             // bounds of the corners under each node
  std::vector<std::uint32_t> count_;
  mutable std::size_t leaves_seen_ = 0;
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

  // Of the corners c[i] with alive[i].
  KdTree(const Points& c, const std::vector<unsigned char>& alive) : slot_of_(c.size()) {
    std::vector<Item> items;
    for (std::size_t i = 0; i < c.size(); ++i)
      if (alive[i]) items.push_back({c[i].x, c[i].y, i});
    const std::size_t n = items.size();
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
    live_.assign(first_leaf_, 0);
    build(items, 0, n, 1);
    for (std::size_t k = first_leaf_ - 1; k >= 1; --k) fit_inner(k);
  }

  void remove(std::size_t id) {
    const std::size_t slot = slot_of_[id];
    live_[slot / kLeaf] &= ~(std::uint32_t{1} << (slot % kLeaf));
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
      std::uint32_t hits =
          region.holds_mask<kLeaf>(&sx_[begin], &sy_[begin], live_[k - first_leaf_]);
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
        live_[slot / kLeaf] |= std::uint32_t{1} << (slot % kLeaf);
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
    box_[k] = {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]),
               std::max(a[3], b[3])};
  }

  std::vector<std::size_t> slot_of_;
  std::size_t first_leaf_ = 1;
  int depth_ = 0;                // levels below the root
  std::vector<double> sx_, sy_;  // per slot
  std::vector<std::size_t> id_;
  std::vector<unsigned char> alive_;
  std::vector<std::uint32_t> live_;  // per leaf, a bit per live slot
  std::vector<Box> box_;             // bounds of the live corners under each node
  std::vector<std::uint32_t> count_;
};

// A set of positions with fast lowest-member search (a two-level bitmap).
class PositionSet {
 public:
  explicit PositionSet(std::size_t n)
      : words_((n + 63) / 64, 0), summary_((words_.size() + 63) / 64, 0) {}

  void insert(std::size_t i) {
    words_[i / 64] |= bit(i % 64);
    summary_[i / 4096] |= bit(i / 64 % 64);
  }
  // Inserts 0..n-1 into an empty set.
  void insert_all(std::size_t n) {
    for (std::size_t i = 0; i < n; i += 64) insert(i);
    for (std::size_t w = 0; w < n / 64; ++w) words_[w] = ~std::uint64_t{0};
    if (n % 64) words_[n / 64] = (std::uint64_t{1} << (n % 64)) - 1;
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

// Compensated running sum (Neumaier). Its error is below 2u |sum| plus a term of order
// u^2 times everything ever added, which `error()` bounds generously: after large values
// are taken out again, what is left may be far smaller than that term. A last term covers
// what products in the subnormal range lose (at most 2^-1075 each), taken as 2^-1022 a term:
// a subnormal result would cost a slow floating-point assist at every step.
struct Sum {
  double s = 0.0, c = 0.0;
  double added = 0.0;  // the sum of the magnitudes of all values added
  double count = 0.0;
  void add(double x) {
    const double t = s + x;
    c += std::fabs(s) >= std::fabs(x) ? (s - t) + x : (x - t) + s;
    s = t;
    added += std::fabs(x);
    ++count;
  }
  double value() const { return s + c; }
  double error() const {
    constexpr double u = kEps / 2;
    return 4 * u * std::fabs(value()) + 8 * (count + 2) * u * u * added * (1 + 1e-6) +
           (count + 2) * 0x1p-1022;
  }
};

// Thrown by the incremental search where two corners that are the same point meet in an ear
// test: the one-ear-at-a-time rule takes over from the start.
struct SamePoints {};

// Incremental ear clipping on a counter-clockwise ring of finite corners. Its searches tell
// corners apart by position; that gives the rule's answers as long as no corner that is the
// same point as a triangle's corner comes near the triangle, and no two of a triangle's
// corners are the same point. Where either happens, SamePoints is thrown.
class EarClipper {
 public:
  EarClipper(const Points& c, const Tol& tol, SearchIndex index)
      : c_(c),
        tol_(tol),
        n_(c.size()),
        index_(index),
        tree_(c),
        prev_(n_),
        next_(n_),
        alive_(n_, 1),
        rule_(n_),
        open_(n_),
        scale_(orientation_scale(c)) {
    if (index_ == SearchIndex::kd_tree) kd_.emplace(c_, alive_);
    if (scale_ > 0) {
      scaled_.resize(2 * n_);
      for (std::size_t i = 0; i < n_; ++i) {
        scaled_[2 * i] = std::ldexp(c[i].x, -scale_);
        scaled_[2 * i + 1] = std::ldexp(c[i].y, -scale_);
      }
    }
    open_.insert_all(n_);
    for (std::size_t i = 0; i < n_; ++i) {
      prev_[i] = i == 0 ? n_ - 1 : i - 1;
      next_[i] = i + 1 == n_ ? 0 : i + 1;
      const double t = edge_term(i, next_[i]);
      sum_.add(t);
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
      for (std::size_t k = rule_.watch_head[v]; k != kNone; k = rule_.watch_next[k]) {
        const std::size_t w = rule_.watch_who[k];
        if (alive_[w] && rule_.state[w] == kBlocked && rule_.witness[w] == v) invalidate(w);
      }
      if (exact_) exact_->released(v, alive_);
    }
  }

 private:
  enum State : unsigned char { kUnknown, kReflex, kEar, kBlocked };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // What is known of each corner under one rule: its state, the corner that blocked it,
  // and for each corner the corners it was found to block (a list threaded through arrays).
  struct Knowledge {
    explicit Knowledge(std::size_t n) : state(n, kUnknown), witness(n, 0), watch_head(n, kNone) {}
    std::vector<unsigned char> state;
    std::vector<std::size_t> witness;
    std::vector<std::size_t> watch_head, watch_next, watch_who;

    void blocked(std::size_t v, std::size_t by) {
      state[v] = kBlocked;
      witness[v] = by;
      watch_who.push_back(v);
      watch_next.push_back(watch_head[by]);
      watch_head[by] = watch_who.size() - 1;
    }
  };

  // The exact rule, set up at the first step where the rule of the tests finds no ear.
  struct ExactRule : Knowledge {
    ExactRule(std::size_t n, const std::vector<unsigned char>& alive) : Knowledge(n), open(n) {
      for (std::size_t i = 0; i < n; ++i)
        if (alive[i]) open.insert(i);
    }
    PositionSet open;  // positions that may be the lowest exact ear: unknown or ear

    void forget(std::size_t v) {
      state[v] = kUnknown;
      open.insert(v);
    }
    // Corner v has gone: the corners it blocked are looked at again.
    void released(std::size_t v, const std::vector<unsigned char>& alive) {
      for (std::size_t k = watch_head[v]; k != kNone; k = watch_next[k]) {
        const std::size_t w = watch_who[k];
        if (alive[w] && state[w] == kBlocked && witness[w] == v) forget(w);
      }
    }
  };

  // The live corners in the region's half-planes, to f until it returns true. The tree
  // in ring order serves rings whose neighbours lie close together; where its searches look
  // at many leaves (corners that fill an area out of ring order), a kd-tree of the corners
  // still there takes over.
  template <class F>
  void search(const std::array<std::size_t, 3>& inside, const Region& region, F&& f) const {
    if (!kd_) {
      tree_.any(inside, region, f);
      ++searches_;
      if (index_ == SearchIndex::automatic && searches_ % 256 == 0 &&
          tree_.leaves_seen() > 8 * searches_)
        kd_.emplace(c_, alive_);
      return;
    }
    kd_->any(inside, region, f);
  }

  double plain_edge_term(std::size_t u, std::size_t w) const {
    return (c_[w].x - c_[u].x) * (c_[w].y + c_[u].y);
  }
  // The term of the running sums: scaled by 2^-2 scale_ where plain terms could overflow.
  double edge_term(std::size_t u, std::size_t w) const {
    if (scale_ == 0) return plain_edge_term(u, w);
    const double* su = &scaled_[2 * u];
    const double* sw = &scaled_[2 * w];
    return (sw[0] - su[0]) * (sw[1] + su[1]);
  }

  // The orientation test of the remaining ring, as summed from its first position (and
  // where that sum overflows, scaled as circumference_is_clockwise does). The compensated
  // running sum decides unless it is too close to zero to be sure.
  bool clockwise(std::size_t m) const {
    // The plain sum in ring order is off the exact one by at most gamma times the sum of
    // the magnitudes, which is at most everything the running sum took in; past that (and
    // the running sum's own error) the sign is sure. gamma grows with the number of terms,
    // so that of the whole ring bounds it at every step.
    const double est = sum_.value();
    const double bound = 4 * gamma_ * sum_.added * (1 + 1e-6) + 2 * sum_.error();
    if (est > bound) return true;
    if (est < -bound) return false;
    const auto ring_sum = [&](auto&& term) {
      double s = 0.0;
      std::size_t p = first_;
      for (std::size_t k = 0; k < m; ++k) {
        s += term(p, next_[p]);
        p = next_[p];
      }
      return s;
    };
    double s = ring_sum([&](std::size_t a, std::size_t b) { return plain_edge_term(a, b); });
    if (!std::isfinite(s))
      s = ring_sum([&](std::size_t a, std::size_t b) { return edge_term(a, b); });
    return s >= 0;
  }

  void remove(std::size_t v) {
    const std::size_t a = prev_[v], b = next_[v];
    const double ta = edge_term(a, v), tb = edge_term(v, b), tn = edge_term(a, b);
    sum_.add(-ta);
    sum_.add(-tb);
    sum_.add(tn);
    alive_[v] = 0;
    tree_.remove(v);
    if (kd_) kd_->remove(v);
    open_.erase(v);
    if (exact_) exact_->open.erase(v);
    next_[a] = b;
    prev_[b] = a;
    if (first_ == v) first_ = b;
    if (same_point(c_[a], c_[b], tol_)) throw SamePoints{};
  }

  // The ear with the lowest position: corners are looked at in position order, and
  // only as far as needed; what is known of each is kept until it may change.
  std::size_t lowest_ear() {
    while (true) {
      const std::size_t v = open_.first();
      if (v == PositionSet::npos) return lowest_exact_ear();
      if (rule_.state[v] == kUnknown) evaluate(v);
      if (rule_.state[v] == kEar) return v;
      open_.erase(v);
    }
  }

  std::size_t lowest_exact_ear() {
    if (!exact_) exact_ = std::make_unique<ExactRule>(n_, alive_);
    ExactRule& x = *exact_;
    while (true) {
      const std::size_t v = x.open.first();
      if (v == PositionSet::npos) no_ear();
      if (x.state[v] == kUnknown) evaluate_exact(v);
      if (x.state[v] == kEar) return v;
      x.open.erase(v);
    }
  }

  // A neighbour of v, or the corner that blocked v, has gone.
  void invalidate(std::size_t v) {
    rule_.state[v] = kUnknown;
    open_.insert(v);
    if (exact_) exact_->forget(v);
  }

  void evaluate_exact(std::size_t v) {
    const std::size_t a = prev_[v], b = next_[v];
    if (orientation(c_[a], c_[v], c_[b]) <= 0) {
      exact_->state[v] = kReflex;
      return;
    }
    const std::optional<std::size_t> blocker = find_exact_blocker(a, v, b);
    if (blocker)
      exact_->blocked(v, *blocker);
    else
      exact_->state[v] = kEar;
  }

  // A remaining corner in the closed triangle (a, v, b), if any.
  std::optional<std::size_t> find_exact_blocker(std::size_t a, std::size_t v, std::size_t b) const {
    const P3& p1 = c_[a];
    const P3& p2 = c_[v];
    const P3& p3 = c_[b];
    std::optional<std::size_t> found;
    const auto test = [&](std::size_t id) {
      if (!alive_[id] || id == a || id == v || id == b) return false;
      if (same_point(c_[id], p1, tol_) || same_point(c_[id], p2, tol_) ||
          same_point(c_[id], p3, tol_))
        throw SamePoints{};
      if (!in_closed_triangle(p1, p2, p3, c_[id])) return false;
      found = id;
      return true;
    };
    // The half-planes of the triangle's edges, widened by more than the rounding of their
    // values at points near the triangle; the exact test decides for what they hold.
    const double big = std::max({std::fabs(p1.x), std::fabs(p1.y), std::fabs(p2.x), std::fabs(p2.y),
                                 std::fabs(p3.x), std::fabs(p3.y)});
    const double slack = 256 * kEps * big + std::numeric_limits<double>::min();
    Region region;
    const auto edge = [&](const P3& u, const P3& w) {
      const double ex = w.x - u.x, ey = w.y - u.y;
      return Region::Edge{-ey,
                          ex,
                          ey * u.x - ex * u.y,
                          -slack * (std::fabs(ex) + std::fabs(ey)),
                          -ey > 0 ? 2 : 0,
                          ex > 0 ? 3 : 1};
    };
    region.edges[0] = edge(p1, p2);
    region.edges[1] = edge(p2, p3);
    region.edges[2] = edge(p3, p1);
    region.x0 = std::min({p1.x, p2.x, p3.x}) - slack;
    region.x1 = std::max({p1.x, p2.x, p3.x}) + slack;
    region.y0 = std::min({p1.y, p2.y, p3.y}) - slack;
    region.y1 = std::max({p1.y, p2.y, p3.y}) + slack;
    bool finite = std::isfinite(region.x0) && std::isfinite(region.x1) &&
                  std::isfinite(region.y0) && std::isfinite(region.y1);
    for (const Region::Edge& e : region.edges)
      finite = finite && std::isfinite(e.a) && std::isfinite(e.b) && std::isfinite(e.k) &&
               std::isfinite(e.limit);
    if (finite) {
      search({a, v, b}, region, test);
      return found;
    }
    std::size_t id = v;
    do {
      if (test(id)) return found;
      id = next_[id];
    } while (id != v);
    return found;
  }

  void evaluate(std::size_t v) {
    const std::size_t a = prev_[v], b = next_[v];
    if (!convex_angle_when_ccw(c_[a], c_[v], c_[b])) {
      rule_.state[v] = kReflex;
      return;
    }
    // Two triangle corners that are the same point make the rule's edge test fail.
    if (same_point(c_[a], c_[b], tol_)) throw SamePoints{};
    const std::optional<std::size_t> blocker = find_blocker(a, v, b);
    if (blocker)
      rule_.blocked(v, *blocker);
    else
      rule_.state[v] = kEar;
  }

  // A remaining corner inside or on the triangle (a, v, b), if any.
  std::optional<std::size_t> find_blocker(std::size_t a, std::size_t v, std::size_t b) const {
    const P3& p1 = c_[a];
    const P3& p2 = c_[v];
    const P3& p3 = c_[b];
    std::optional<std::size_t> found;
    // The coincidence test of `blocks` passes over the triangle's own corners; any other
    // corner it would pass over ends the incremental search.
    const auto test = [&](std::size_t id) {
      if (!alive_[id] || id == a || id == v || id == b) return false;
      if (same_point(c_[id], p1, tol_) || same_point(c_[id], p2, tol_) ||
          same_point(c_[id], p3, tol_))
        throw SamePoints{};
      if (!in_triangle(p1, p2, p3, c_[id]) && !on_triangle(p1, p2, p3, c_[id], tol_)) return false;
      found = id;
      return true;
    };

    const double d = twice_area(p1, p2, p3);
    const double size = size_of(p1, p2, p3);
    const double term = kInsideTerm;
    if (d > 0 && term <= 1e3 * d) {
      // The inside test accepts the triangle scaled about p3 by s; the edge test a
      // band of the tolerances around the edges. Margins cover both and rounding (also
      // that of s and `round` through one reciprocal: a few units in the last place).
      const double inv_d = 1 / d;
      const double s = 1 + term * inv_d;
      const double big = std::max({std::fabs(p1.x), std::fabs(p1.y), std::fabs(p2.x),
                                   std::fabs(p2.y), std::fabs(p3.x), std::fabs(p3.y)}) +
                         s * size;
      const double round = 64 * kEps * size * (s * size * size + big * size) * inv_d;
      const algo::Tolerance& pt = tol_.package;
      const double band = 2 * size * (std::max(pt.rel, pt.abs) + 8 * kEps) +
                          std::max(pt.abs, pt.rel * big) * 2 + 8 * kEps * big;
      const double margin = std::max(round, band) + 1e-12 * big;
      const P3 q1{p3.x + s * (p1.x - p3.x), p3.y + s * (p1.y - p3.y), 0.0};
      const P3 q2{p3.x + s * (p2.x - p3.x), p3.y + s * (p2.y - p3.y), 0.0};
      if (std::isfinite(q1.x) && std::isfinite(q1.y) && std::isfinite(q2.x) &&
          std::isfinite(q2.y) && std::isfinite(margin)) {
        // Both regions lie in the scaled triangle (q1, q2, p3); a corner farther than
        // the margin outside it cannot block, so the exact tests are skipped for it.
        const double slack = 2 * margin;
        // Each edge as a linear function a x + b y + k, at least `limit` inside; its
        // largest value over a box is at the corner farthest inside.
        Region region;
        const auto edge = [&](const P3& u, const P3& w) {
          const double ex = w.x - u.x, ey = w.y - u.y;
          const double ea = -ey, eb = ex;
          return Region::Edge{ea,
                              eb,
                              ey * u.x - ex * u.y,
                              -slack * (std::fabs(ex) + std::fabs(ey)),
                              ea > 0 ? 2 : 0,
                              eb > 0 ? 3 : 1};
        };
        region.edges[0] = edge(q1, q2);
        region.edges[1] = edge(q2, p3);
        region.edges[2] = edge(p3, q1);
        region.x0 = std::min({q1.x, q2.x, p3.x}) - slack;
        region.x1 = std::max({q1.x, q2.x, p3.x}) + slack;
        region.y0 = std::min({q1.y, q2.y, p3.y}) - slack;
        region.y1 = std::max({q1.y, q2.y, p3.y}) + slack;
        search({a, v, b}, region, test);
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
  SearchIndex index_;
  RingTree tree_;
  mutable std::optional<KdTree> kd_;
  mutable std::size_t searches_ = 0;
  std::vector<std::size_t> prev_, next_;
  std::vector<unsigned char> alive_;
  Knowledge rule_;    // under the corner tests
  PositionSet open_;  // positions that may be the lowest ear: unknown or ear
  std::unique_ptr<ExactRule> exact_;
  int scale_;                   // see orientation_scale
  std::vector<double> scaled_;  // x, y per corner, scaled by 2^-scale_ when it is not 0
  std::size_t first_ = 0;
  Sum sum_;
  double gamma_ = static_cast<double>(n_) * (kEps / 2) / (1 - static_cast<double>(n_) * (kEps / 2));
};

}  // namespace

namespace {

// Whether two of the points (finite, in the plane z = 0) are the same point, through a hash
// of cells a few closeness windows wide: close points share a cell or lie within the window
// of a cell's border. None when the windows are too wide for such cells.
std::optional<bool> duplicate_in_cells(const Points& pts, const Tol& tol) {
  const std::size_t n = pts.size();
  if (n > std::numeric_limits<std::uint32_t>::max() / 2) return std::nullopt;
  double largest = 0.0, x0 = kInf, y0 = kInf, x1 = -kInf, y1 = -kInf;
  for (const P3& p : pts) {
    largest = std::max({largest, std::fabs(p.x), std::fabs(p.y)});
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  // The window grows with the magnitude: the largest one holds for every pair.
  const double window = close_window(largest, tol.package.rel, tol.package.abs) * 1.001;
  const double extent = std::max(x1 - x0, y1 - y0);
  const double size = std::max(256 * window, extent * 0x1p-40);
  if (!std::isfinite(size) || !(size > 0)) return std::nullopt;
  const double inv = 1 / size;
  // Monotone in v, and clamped (v +- window may round to an infinity); the offset keeps
  // the argument of the truncation positive.
  const auto cell = [&](double v, double origin) {
    const double t = (v - origin) * inv + 1.0;
    return static_cast<std::int64_t>(t > 0 ? std::min(t, 0x1p42) : 0.0);
  };
  std::size_t capacity = 16;
  while (capacity < 2 * n) capacity *= 2;
  constexpr std::uint64_t kFree = ~std::uint64_t{0};
  std::vector<std::uint64_t> keys(capacity, kFree);
  std::vector<std::uint32_t> head(capacity), next(n);
  const auto key_of = [](std::int64_t cx, std::int64_t cy) {
    return static_cast<std::uint64_t>(cx + 1) << 32 | static_cast<std::uint64_t>(cy + 1);
  };
  const auto find = [&](std::uint64_t key) {
    std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & (capacity - 1);
    while (keys[at] != kFree && keys[at] != key) at = (at + 1) & (capacity - 1);
    return at;
  };
  constexpr std::uint32_t kNone = ~std::uint32_t{0};
  long budget = 16 * static_cast<long>(n) + 1024;  // comparisons; past it the cells are too full
  for (std::uint32_t i = 0; i < n; ++i) {
    const P3& p = pts[i];
    // The window is below a cell, so the neighbours bound the range where p +- window
    // rounds or overflows.
    const std::int64_t cx = cell(p.x, x0), cy = cell(p.y, y0);
    const std::int64_t cx0 = std::max(cell(p.x - window, x0), cx - 1),
                       cx1 = std::min(cell(p.x + window, x0), cx + 1);
    const std::int64_t cy0 = std::max(cell(p.y - window, y0), cy - 1),
                       cy1 = std::min(cell(p.y + window, y0), cy + 1);
    for (std::int64_t x = cx0; x <= cx1; ++x)
      for (std::int64_t y = cy0; y <= cy1; ++y) {
        const std::size_t at = find(key_of(x, y));
        if (keys[at] == kFree) continue;
        for (std::uint32_t j = head[at]; j != kNone; j = next[j]) {
          if (same_point(p, pts[j], tol)) return true;
          if (--budget < 0) return std::nullopt;
        }
      }
    const std::size_t at = find(key_of(cx, cy));
    if (keys[at] == kFree) {
      keys[at] = key_of(cx, cy);
      head[at] = kNone;
    }
    next[i] = head[at];
    head[at] = i;
  }
  return false;
}

}  // namespace

bool has_duplicate_point(const Points& pts, const Tol& tol) {
  bool planar = true;
  for (const P3& p : pts) planar = planar && std::isfinite(p.x) && std::isfinite(p.y) && p.z == 0;
  if (planar)
    if (const std::optional<bool> found = duplicate_in_cells(pts, tol)) return *found;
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

int orientation(const P3& a, const P3& b, const P3& c) {
  constexpr double u = kEps / 2;
  // The plain determinant decides when it is well clear of its rounding error (and the
  // products neither overflow nor come near the subnormal range).
  const double left = (b.x - a.x) * (c.y - a.y), right = (b.y - a.y) * (c.x - a.x);
  const double det = left - right;
  const double size = std::fabs(left) + std::fabs(right);
  const double bound = (3 + 16 * u) * u * size;
  if (std::isfinite(size) && size > 0x1p-900) {
    if (det > bound) return 1;
    if (-det > bound) return -1;
  }
  // Exactly: the determinant is the sum of six products, each split into its rounded value
  // and its error. That split is exact unless a product overflows or comes near the
  // subnormal range; then the coordinates are scaled by a power of two, which keeps the
  // sign and is exact unless they span more than about 2^1000.
  double v[6] = {a.x, a.y, b.x, b.y, c.x, c.y};
  double terms[12];
  const auto split = [&] {
    const auto [ax, ay, bx, by, cx, cy] = v;
    const double pairs[6][2] = {{ax, by}, {-ax, cy}, {-ay, bx}, {ay, cx}, {bx, cy}, {-by, cx}};
    bool exact = true;
    for (int i = 0; i < 6; ++i) {
      const double x = pairs[i][0], y = pairs[i][1], p = x * y;
      terms[2 * i] = p;
      terms[2 * i + 1] = std::fma(x, y, -p);
      exact = exact && std::isfinite(p) && (p == 0 ? x == 0 || y == 0 : std::fabs(p) >= 0x1p-968);
    }
    return exact;
  };
  if (!split()) {
    double largest = 0;
    for (double x : v) largest = std::max(largest, std::fabs(x));
    const int e = 510 - std::ilogb(largest);
    for (double& x : v) x = std::ldexp(x, e);
    split();
  }
  return exact_sign(terms, 12);
}

std::optional<std::size_t> exact_ear(const Points& c, const Tol& tol) {
  const std::size_t n = c.size();
  for (std::size_t i = 0; i < n; ++i) {
    const P3& a = c[(i + n - 1) % n];
    const P3& v = c[i];
    const P3& b = c[(i + 1) % n];
    if (orientation(a, v, b) <= 0) continue;
    bool blocked = false;
    for (std::size_t k = 0; k < n && !blocked; ++k) {
      const P3& p = c[k];
      if (same_point(p, a, tol) || same_point(p, v, tol) || same_point(p, b, tol)) continue;
      blocked = in_closed_triangle(a, v, b, p);
    }
    if (!blocked) return i;
  }
  return std::nullopt;
}

bool in_triangle(const P3& p1, const P3& p2, const P3& p3, const P3& p) {
  const double den = twice_area(p1, p2, p3) + kInsideTerm;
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

EarStep get_ear(const Points& circumference, const Tol& tol, bool check_orientation) {
  struct Tests {
    const Points& c;
    const Tol& tol;
    bool check_orientation;
    bool clockwise() const {
      return check_orientation && circumference_is_clockwise(closed(c), tol);
    }
    bool convex(std::size_t i1, std::size_t i2, std::size_t i3) const {
      return convex_angle_when_ccw(c[i1], c[i2], c[i3]);
    }
    bool blocks(std::size_t i1, std::size_t i2, std::size_t i3, std::size_t k) const {
      return shape::blocks(c[i1], c[i2], c[i3], c[k], tol);
    }
  };
  if (const std::optional<EarStep> step =
          first_ear(circumference.size(), Tests{circumference, tol, check_orientation}))
    return *step;
  const std::optional<std::size_t> i = exact_ear(circumference, tol);
  if (!i) no_ear();
  const std::size_t n = circumference.size();
  return {{(*i + n - 1) % n, *i, (*i + 1) % n}, *i, false};
}

std::vector<Triangle3> triangulate(const Points& pts, const Tol& tol, SearchIndex search) {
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
  for (std::size_t k = 0; k < n && fast; ++k)
    fast = std::isfinite(circ[k].x) && std::isfinite(circ[k].y) &&
           !same_point(circ[k], circ[k + 1 == n ? 0 : k + 1], tol);
  if (!fast) return triangulate_by_steps(std::move(circ), std::move(index), tol);

  std::vector<Triangle3> out;
  try {
    out = EarClipper(circ, tol, search).run();
  } catch (const SamePoints&) {
    return triangulate_by_steps(std::move(circ), std::move(index), tol);
  }
  for (Triangle3& t : out)
    for (std::size_t& k : t) k = index[k];
  return out;
}

}  // namespace lumora::geometry::shape
