#include "geometry/algo/polyline.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace lumora::geometry::shape {

namespace {

using algo::Segment;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kEps = std::numeric_limits<double>::epsilon();

P3 sub(const P3& a, const P3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double squared(const P3& v) {
  return algo::squared_magnitude(v);
}
double magnitude(const P3& v) {
  return std::sqrt(squared(v));
}
P3 flat(const algo::Point2& p) {
  return {p.x, p.y, 0.0};
}

bool on_segment(const P3& q, const P3& a, const P3& b, bool inclusive, const Tol& tol) {
  const algo::Bound r = algo::point_on_segment(q, Segment{a, b}, tol.package);
  return r == algo::Bound::Inside || (r == algo::Bound::AtBound && inclusive);
}

// Closeness of x to a bound (relative 1e-9, absolute package tolerance).
bool near_bound(double a, double b, const Tol& tol) {
  return algo::is_close(a, b, tol.bound);
}

double max_abs(const P3& p) {
  return std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
}

[[noreturn]] void coincide() {
  throw std::invalid_argument("Start and end point may not coincide");
}

// Tolerance on the components of two unit vectors (package tolerances), widened.
double unit_tol(const Tol& tol) {
  return std::max(tol.package.rel, tol.package.abs) * (1.0 + 1e-6) + 8 * kEps;
}

void append_range(Points& out, const Points& in, std::size_t from) {
  if (from < in.size()) out.insert(out.end(), in.begin() + static_cast<long>(from), in.end());
}

Points reversed(const Points& pts) {
  return Points(pts.rbegin(), pts.rend());
}

// Stable ascending sort of items by key, as an insertion sort by `<` gives it: a NaN key keeps
// its place and nothing passes it, so each run between NaN keys is sorted on its own.
template <class T>
void sort_by_key(std::vector<T>& items, std::vector<double>& keys) {
  const std::size_t n = items.size();
  if (n <= 32) {
    for (std::size_t i = 1; i < n; ++i) {
      for (std::size_t j = i; j > 0 && keys[j] < keys[j - 1]; --j) {
        std::swap(keys[j], keys[j - 1]);
        std::swap(items[j], items[j - 1]);
      }
    }
    return;
  }
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  const auto by_key = [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; };
  for (std::size_t begin = 0; begin < n;) {
    std::size_t end = begin;
    while (end < n && !std::isnan(keys[end])) ++end;
    std::stable_sort(order.begin() + static_cast<long>(begin),
                     order.begin() + static_cast<long>(end), by_key);
    begin = end + 1;
  }
  std::vector<T> sorted;
  std::vector<double> sorted_keys;
  sorted.reserve(n);
  sorted_keys.reserve(n);
  for (std::size_t i : order) {
    sorted.push_back(items[i]);
    sorted_keys.push_back(keys[i]);
  }
  items.swap(sorted);
  keys.swap(sorted_keys);
}

// How a point lies on the pair (a, b) that contains it, as the split walk sees it.
enum class Kind { Skip, Interior, Start, End };

struct Hit {
  std::size_t pair;
  Kind kind;
  bool degenerate;  // a and b equal: not a segment of the polyline
};

// How q, known to lie on the pair (a, b), stands to its ends.
Hit classify(const P3& a, const P3& b, std::size_t pair, const P3& q, bool degenerate,
             const Tol& tol) {
  const bool eqa = same_point(q, a, tol);
  const bool eqb = same_point(q, b, tol);
  Kind kind = Kind::End;
  if (eqa && eqb) {
    kind = Kind::Skip;
  } else if (!eqa && !eqb) {
    kind = Kind::Interior;
  } else if (eqa) {
    kind = Kind::Start;
  }
  return Hit{pair, kind, degenerate};
}

// Whether q lies on the pair (a, b) in the sense of the split walk, and how.
std::optional<Hit> hit_on(const P3& a, const P3& b, std::size_t pair, const P3& q, const Tol& tol) {
  const bool degenerate = same_point(a, b, tol);
  const bool on = degenerate ? same_point(a, q, tol) : on_segment(q, a, b, true, tol);
  if (!on) return std::nullopt;
  return classify(a, b, pair, q, degenerate, tol);
}

// q placed on the pair it was computed on, when that pair is a segment.
std::optional<Hit> placed(const Path& path, std::optional<std::size_t> pair, const P3& q) {
  if (!pair || *pair >= path.pairs()) return std::nullopt;
  const P3& a = path.points()[*pair];
  const P3& b = path.points()[*pair + 1];
  if (same_point(a, b, path.tol())) return std::nullopt;
  return classify(a, b, *pair, q, false, path.tol());
}

// Every pair of the path that q lies on, ascending.
std::vector<Hit> hits(const Path& path, const P3& q) {
  std::vector<Hit> out;
  if (std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z)) return out;
  const Tol& tol = path.tol();
  const double len = path.max_pair_length();
  const double m = len * unit_tol(tol) + 8 * kEps * len +
                   close_window(max_abs(q), tol.package.rel, tol.package.abs) + 1e-12 * max_abs(q);
  std::vector<std::size_t> cand;
  path.pairs_in_x(q.x - m, q.x + m, cand);
  const Points& p = path.points();
  for (std::size_t i : cand) {
    const P3& a = p[i];
    const P3& b = p[i + 1];
    if (q.y < std::min(a.y, b.y) - m || q.y > std::max(a.y, b.y) + m) continue;
    if (q.z < std::min(a.z, b.z) - m || q.z > std::max(a.z, b.z) + m) continue;
    if (auto h = hit_on(a, b, i, q, tol)) out.push_back(*h);
  }
  return out;
}

bool any_segment(const std::vector<Hit>& hs) {
  for (const Hit& h : hs)
    if (!h.degenerate) return true;
  return false;
}

bool is_trigger(Kind k) {
  return k == Kind::Interior || k == Kind::Start;
}

[[noreturn]] void split_error(const P3& q, const Points& pts) {
  throw std::invalid_argument("Trying to split a polyline on point " + point_text(q) +
                              " that is not on the polyline " + points_text(pts));
}

// Where a point lies on a polyline that is cut into pieces: the pairs it passed the
// on-segment test on (or was computed on). On a piece of such a pair that begins or
// ends at the cut point, it lies where it lies on the whole pair, on its side of the
// cut: the angular test, made from the cut point, can miss a point close beyond it.
struct Place {
  std::vector<std::size_t> pairs;  // ascending

  bool on_piece(std::size_t from, const P3& prev, Src prev_src, const P3& cur, Src cur_src,
                const P3& q, const Tol& tol) const {
    if (!std::binary_search(pairs.begin(), pairs.end(), from)) return false;
    if (same_point(prev, cur, tol)) return false;
    const P3 d = sub(cur, prev);
    if (prev_src == Src::First) return algo::dot(sub(q, prev), d) >= 0;
    if (cur_src == Src::First) return algo::dot(sub(cur, q), d) >= 0;
    return true;
  }
};

Place place_of(const std::vector<Hit>& hs) {
  Place p;
  for (const Hit& h : hs)
    if (!h.degenerate) p.pairs.push_back(h.pair);
  return p;
}

// The split walk over a point list whose points carry their origin. With `origin`
// (the pair of the source polyline each point came from) and `place`, q also counts
// as lying where `place` puts it.
std::pair<Tagged, Tagged> split_walk(const Tagged& in, const P3& q, Src qsrc, const Tol& tol,
                                     const std::vector<std::size_t>* origin = nullptr,
                                     const Place* place = nullptr) {
  Tagged before, after;
  bool found = false;
  const Points& p = in.pts;
  for (std::size_t i = 0; i + 1 < p.size(); ++i) {
    if (i == 0) before.push(p[0], in.src[0]);
    std::optional<Hit> h = hit_on(p[i], p[i + 1], i, q, tol);
    if (!h && place &&
        place->on_piece((*origin)[i + 1], p[i], in.src[i], p[i + 1], in.src[i + 1], q, tol))
      h = classify(p[i], p[i + 1], i, q, false, tol);
    if (h) {
      if (h->kind == Kind::Skip) continue;
      if (h->kind == Kind::Interior) {
        before.push(q, qsrc);
        after.push(q, qsrc);
        found = true;
      } else if (h->kind == Kind::Start) {
        after.push(q, qsrc);
        found = true;
      }
    }
    (found ? after : before).push(p[i + 1], in.src[i + 1]);
  }
  return {std::move(before), std::move(after)};
}

Tagged vertices(const Points& pts) {
  Tagged t;
  t.pts = pts;
  t.src.assign(pts.size(), Src::Vertex);
  return t;
}

Tagged trim(Tagged t, bool inclusive) {
  if (inclusive) return t;
  Tagged out;
  for (std::size_t i = 1; i + 1 < t.pts.size(); ++i) out.push(t.pts[i], t.src[i]);
  return out;
}

[[noreturn]] void region_count_error(std::size_t n) {
  throw std::invalid_argument(
      "Only polylines with exactly one overlapping region can be combined, " + std::to_string(n) +
      " were found.");
}

[[noreturn]] void side_branch_error() {
  throw std::invalid_argument(
      "The overlapping region of two combined polylines must lie at either end of those "
      "polylines");
}

// combined = _concatenate(combined, piece), in place.
void append_concat(Path& self, const Points& piece) {
  if (self.empty()) {
    self.assign(piece);
    return;
  }
  if (piece.empty()) return;
  if (!same_point(self.points().back(), piece.front(), self.tol()))
    (void)concatenate(self.points(), piece, self.tol());  // raises the junction error
  self.append(piece, 1);
}

// self = self.split(q).first, in place.
void cut_before(Path& self, const P3& q) {
  const std::vector<Hit> hs = hits(self, q);
  if (!any_segment(hs)) split_error(q, self.points());
  std::size_t k = 0;
  while (k < hs.size() && !is_trigger(hs[k].kind)) ++k;
  const Points& p = self.points();
  const std::size_t keep = k < hs.size() ? hs[k].pair + 1 : p.size();
  std::vector<bool> drop;
  for (std::size_t j = 0; j < k; ++j) {
    if (hs[j].kind != Kind::Skip) continue;
    if (drop.empty()) drop.assign(p.size(), false);
    drop[hs[j].pair + 1] = true;
  }
  Points tail;
  if (k < hs.size()) {
    if (hs[k].kind == Kind::Interior) tail.push_back(q);
    for (std::size_t j = k + 1; j < hs.size(); ++j)
      if (hs[j].kind == Kind::Interior) tail.push_back(q);
  }
  if (drop.empty()) {
    self.truncate(keep);
  } else {
    Points kept;
    for (std::size_t i = 0; i < keep; ++i)
      if (!drop[i]) kept.push_back(p[i]);
    self.assign(std::move(kept));
  }
  self.append(tail);
}

bool equal_points(const Points& a, const Points& b, const Tol& tol) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!same_point(a[i], b[i], tol)) return false;
  return true;
}

}  // namespace

double close_window(double v, double rel, double abs) {
  if (!(rel < 0.5)) return kInf;
  const double r = std::max(abs, rel * std::fabs(v) / (1.0 - rel));
  return r * (1.0 + 1e-9) + 1e-300;
}

// ---------------------------------------------------------------------------------
// Text forms

namespace {
std::string e3(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.3e", v);
  return buf;
}
}  // namespace

std::string point_text(const P3& p) {
  return "Point(" + e3(p.x) + ", " + e3(p.y) + ", " + e3(p.z) + ")";
}

void check_finite_points(const Points& pts) {
  for (const P3& p : pts)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      throw std::invalid_argument(
          "Points with coordinates that are not finite numbers are not supported (" +
          point_text(p) + ")");
}

std::string points_text(const Points& pts) {
  std::string s = "[";
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (i) s += ", ";
    s += point_text(pts[i]);
  }
  return s + "]";
}

// ---------------------------------------------------------------------------------
// Path

Path::Path(Points pts, const Tol& tol, bool growable)
    : pts_(std::move(pts)), tol_(tol), growable_(growable) {
  rebuild_from(0);
}

bool meets_no_segment(const P3& a, const P3& b, const Tol& tol) {
  // Such a pair's crossing with any line has y NaN (x too where neither is vertical), which lies
  // within no bounds and equals no point; and its slope is close to no slope.
  const double dx = b.x - a.x;
  // Finite y over a finite x extent not close to 0: a slope that is a number.
  if (std::isfinite(dx) && std::isfinite(a.y) && std::isfinite(b.y) &&
      !algo::is_close(dx, 0.0, tol.package))
    return false;
  const Segment s{a, b};
  return !algo::is_vertical(s, tol.package) &&
         std::isnan(algo::line_function(s, tol.package).first);
}

void Path::Ranges::resize(std::size_t n) {
  lo.resize(n);
  hi.resize(n);
  pmax.resize(n);
}

void Path::Ranges::set(std::size_t i, double low, double high) {
  lo[i] = low;
  hi[i] = high;
  pmax[i] = i ? std::max(pmax[i - 1], high) : high;
}

void Path::Ranges::finish() {
  const std::size_t np = lo.size();
  smin.resize(np);
  for (std::size_t i = np; i-- > 0;) smin[i] = i + 1 < np ? std::min(smin[i + 1], lo[i]) : lo[i];
}

std::size_t Path::Ranges::first_reaching(double x) const {
  if (std::isnan(x)) return 0;
  return static_cast<std::size_t>(std::lower_bound(pmax.begin(), pmax.end(), x) - pmax.begin());
}

void Path::Ranges::in_x(double low, double high, bool fixed, std::vector<std::size_t>& out) const {
  out.clear();
  const std::size_t np = lo.size();
  if (np == 0) return;
  if (std::isnan(low)) low = -kInf;
  if (std::isnan(high)) high = kInf;
  const std::size_t i0 = first_reaching(low);
  std::size_t end = np;
  if (fixed)
    end = static_cast<std::size_t>(std::upper_bound(smin.begin(), smin.end(), high) - smin.begin());
  // An empty range lies in no interval, an unbounded one too.
  for (std::size_t i = i0; i < end; ++i)
    if (hi[i] >= low && lo[i] <= high && lo[i] <= hi[i]) out.push_back(i);
}

void Path::rebuild_from(std::size_t pair) {
  const std::size_t np = pairs();
  all_.resize(np);
  if (meeting_apart_) meeting_.resize(np);
  plen_.resize(np);
  for (std::size_t i = pair; i < np; ++i) {
    const P3& a = pts_[i];
    const P3& b = pts_[i + 1];
    if (std::isnan(a.x) || std::isnan(b.x)) {
      // A pair with an end whose x is not a number holds a point only where the point equals its
      // other end (an end the point test counts): its range is that end's x, none if it has none.
      const double x = std::isnan(a.x) ? b.x : a.x;
      if (std::isnan(x)) {
        all_.set(i, kInf, -kInf);
      } else {
        all_.set(i, x, x);
      }
    } else {
      all_.set(i, std::min(a.x, b.x), std::max(a.x, b.x));
    }
    const bool meets_none = meets_no_segment(a, b, tol_);
    if (meets_none && !meeting_apart_ && all_.lo[i] <= all_.hi[i]) {
      meeting_ = all_;  // the pairs before this one as they are; from here on set below
      meeting_apart_ = true;
    }
    if (meeting_apart_) {
      if (meets_none) {
        meeting_.set(i, kInf, -kInf);
      } else {
        meeting_.set(i, all_.lo[i], all_.hi[i]);
      }
    }
    double len = magnitude(sub(b, a));
    if (std::isnan(len)) len = 0.0;
    plen_[i] = i ? std::max(plen_[i - 1], len) : len;
  }
  if (!growable_) {
    all_.finish();
    if (meeting_apart_) meeting_.finish();
  }
}

void Path::truncate(std::size_t n) {
  if (n >= pts_.size()) return;
  pts_.resize(n);
  rebuild_from(pairs());
}

void Path::push(const P3& p) {
  pts_.push_back(p);
  rebuild_from(pairs() ? pairs() - 1 : 0);
}

void Path::append(const Points& pts, std::size_t from) {
  if (from >= pts.size()) return;
  const std::size_t first = pairs() ? pairs() : 0;
  const bool had = !pts_.empty();
  append_range(pts_, pts, from);
  rebuild_from(had ? first : 0);
}

void Path::assign(Points pts) {
  pts_ = std::move(pts);
  rebuild_from(0);
}

// ---------------------------------------------------------------------------------
// Polylines

std::vector<Segment> segments(const Points& pts, const Tol& tol) {
  std::vector<Segment> out;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i)
    if (!same_point(pts[i], pts[i + 1], tol)) out.push_back({pts[i], pts[i + 1]});
  return out;
}

bool point_on_polyline(const Points& pts, const P3& p, const Tol& tol) {
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    if (same_point(pts[i], pts[i + 1], tol)) continue;
    if (on_segment(p, pts[i], pts[i + 1], true, tol)) return true;
  }
  return false;
}

namespace {

struct Box {
  double xlo = kInf, xhi = -kInf, ylo = kInf, yhi = -kInf;

  void add(const Box& b) {
    xlo = std::min(xlo, b.xlo);
    xhi = std::max(xhi, b.xhi);
    ylo = std::min(ylo, b.ylo);
    yhi = std::max(yhi, b.yhi);
  }
  // Closed boxes that share a point (an empty box meets nothing).
  bool meets(const Box& o) const {
    return !(xhi < o.xlo || xlo > o.xhi || yhi < o.ylo || ylo > o.yhi);
  }
  Box widened(double mx, double my) const { return {xlo - mx, xhi + mx, ylo - my, yhi + my}; }
};

// The segments that the searches compare: the pairs (i, i + 1) whose points are not equal and
// whose coordinates are all finite numbers. A segment is a Line made of the two points, which
// reads its ends through its matrix: where a coordinate is not finite, 0 x inf or 0 x NaN makes
// every coordinate of that end NaN, and such a segment meets nothing and overlaps nothing.
// Point equality of two points with finite coordinates.
inline bool finite_same_point(const P3& a, const P3& b, const algo::Tolerance& t) {
  const auto close = [&](double u, double v) {
    const double d = std::fabs(v - u);
    return d <= t.abs || d <= std::fabs(t.rel * v) || d <= std::fabs(t.rel * u);
  };
  return close(a.x, b.x) && close(a.y, b.y) && close(a.z, b.z);
}

struct Segs {
  const Points& pts;
  std::vector<std::uint32_t> pairs;  // the index i of each, ascending

  Segs(const Points& p, const Tol& tol) : pts(p) {
    if (p.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("polyline");
    pairs.reserve(p.size());
    bool finite_a = !p.empty() && finite(p[0]);
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
      const bool finite_b = finite(p[i + 1]);
      if (finite_a && finite_b && !finite_same_point(p[i], p[i + 1], tol.package))
        pairs.push_back(static_cast<std::uint32_t>(i));
      finite_a = finite_b;
    }
  }
  // The segments among the given pairs (ascending).
  Segs(const Points& p, const Tol& tol, const std::vector<std::size_t>& among) : pts(p) {
    pairs.reserve(among.size());
    for (const std::size_t i : among)
      if (finite(p[i]) && finite(p[i + 1]) && !finite_same_point(p[i], p[i + 1], tol.package))
        pairs.push_back(static_cast<std::uint32_t>(i));
  }
  std::size_t size() const { return pairs.size(); }
  std::size_t pair(std::size_t k) const { return pairs[k]; }
  Segment seg(std::size_t k) const { return {pts[pairs[k]], pts[pairs[k] + 1]}; }
  Box box(std::size_t k) const {
    const P3& a = pts[pairs[k]];
    const P3& b = pts[pairs[k] + 1];
    return {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)};
  }
  static bool finite(const P3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
  }
};

// The bounding boxes of runs of consecutive segments, in a binary tree over the runs: the
// segments of a polyline follow one another, so a run stays small on the shapes drawn, and a
// search visits the segments whose boxes meet its box in ascending order.
class SegTree {
 public:
  static constexpr std::size_t kRun = 8;

  explicit SegTree(const Segs& s) : s_(s) {
    const std::size_t runs = (s.size() + kRun - 1) / kRun;
    while (leaves_ < runs) leaves_ *= 2;
    box_.assign(2 * leaves_, Box{});
    for (std::size_t k = 0; k < s.size(); ++k) box_[leaves_ + k / kRun].add(s.box(k));
    for (std::size_t v = leaves_ - 1; v >= 1; --v) {
      box_[v] = box_[2 * v];
      box_[v].add(box_[2 * v + 1]);
    }
  }

  const Segs& segs() const { return s_; }
  const Box& root() const { return box_[1]; }

  // The segments whose boxes meet q, ascending.
  void find(const Box& q, std::vector<std::size_t>& out) const {
    out.clear();
    if (s_.size() == 0) return;
    std::size_t stack[64];
    std::size_t top = 0;
    stack[top++] = 1;
    while (top) {
      const std::size_t v = stack[--top];
      if (!box_[v].meets(q)) continue;
      if (v >= leaves_) {
        const std::size_t end = std::min(s_.size(), (v - leaves_ + 1) * kRun);
        for (std::size_t k = (v - leaves_) * kRun; k < end; ++k)
          if (s_.box(k).meets(q)) out.push_back(k);
      } else {
        stack[top++] = 2 * v + 1;
        stack[top++] = 2 * v;
      }
    }
  }

 private:
  const Segs& s_;
  std::size_t leaves_ = 1;
  std::vector<Box> box_;
};

// Calls visit(k, candidates) for the segments k of `own` in order, with the segments of `other`
// whose boxes meet the box reach(k) gives for it, ascending; a segment without any (an empty box
// meets none) may be passed over. The tree is searched once for each run of own segments, with
// the union of their boxes, and the result narrowed per segment.
template <class Reach, class Visit>
void for_candidates(const Segs& own, const SegTree& tree, Reach&& reach, Visit&& visit) {
  const Segs& other = tree.segs();
  std::vector<std::size_t> run_cand, cand;
  Box boxes[SegTree::kRun];
  for (std::size_t first = 0; first < own.size(); first += SegTree::kRun) {
    const std::size_t end = std::min(own.size(), first + SegTree::kRun);
    Box run;
    for (std::size_t k = first; k < end; ++k) run.add(boxes[k - first] = reach(k));
    tree.find(run, run_cand);
    if (run_cand.empty()) continue;
    for (std::size_t k = first; k < end; ++k) {
      const Box& q = boxes[k - first];
      cand.clear();
      for (std::size_t c : run_cand)
        if (other.box(c).meets(q)) cand.push_back(c);
      visit(k, cand);
    }
  }
}

Points intersections(const Points& sp, const Points& op, const Tol& tol,
                     std::vector<std::pair<std::size_t, std::size_t>>* pairs) {
  const Segs own(sp, tol), other(op, tol);
  struct Found {
    P3 p;
    std::size_t j;
  };
  Points result;
  std::vector<Found> found;
  std::vector<double> keys;
  // Segments whose boxes do not meet give no point (the rule's box test, which has no tolerance).
  const SegTree tree(other);
  const auto reach = [&](std::size_t k) { return own.box(k); };
  for_candidates(own, tree, reach, [&](std::size_t k, const std::vector<std::size_t>& cand) {
    const Segment s = own.seg(k);
    found.clear();
    for (std::size_t c : cand) {
      const std::optional<algo::Point2> hit =
          algo::intersect_bounded_lines(s, other.seg(c), true, tol);
      if (!hit) continue;
      const P3 p = flat(*hit);
      if (!result.empty() && same_point(p, result.back(), tol)) continue;
      if (!found.empty() && same_point(p, found.back().p, tol)) continue;
      found.push_back({p, other.pair(c)});
    }
    if (found.empty()) return;
    keys.clear();
    for (const Found& f : found) keys.push_back(squared(sub(f.p, s.start)));
    sort_by_key(found, keys);
    for (const Found& f : found) {
      result.push_back(f.p);
      if (pairs) pairs->emplace_back(own.pair(k), f.j);
    }
  });
  return result;
}

}  // namespace

Points intersections_with_polyline(const Path& self, const Path& other,
                                   std::vector<std::pair<std::size_t, std::size_t>>* pairs) {
  return intersections(self.points(), other.points(), self.tol(), pairs);
}

Points intersections_with_polyline(const Points& self, const Points& other, const Tol& tol) {
  return intersections(self, other, tol, nullptr);
}

namespace {

Segment vertical_reference(double x, const Tol& tol) {
  const Segment ref{{x, 0.0, 0.0}, {x, 1.0, 0.0}};
  if (same_point(ref.start, ref.end, tol)) coincide();
  return ref;
}

// The crossing of pair (a, b) with the vertical reference line, if any.
std::optional<P3> x_crossing(const P3& a, const P3& b, const Segment& ref, const Tol& tol) {
  if (same_point(a, b, tol)) return std::nullopt;
  const std::optional<algo::Point2> p = algo::intersect_bounded_extended({a, b}, ref, true, tol);
  if (!p) return std::nullopt;
  return flat(*p);
}

bool on_x(const P3& a, const P3& b, double x, const Tol& tol) {
  return near_bound(a.x, x, tol) && near_bound(b.x, x, tol);
}

}  // namespace

Points intersections_with_x(const Points& pts, double x, const Tol& tol,
                            std::vector<std::size_t>* pairs) {
  const Segment ref = vertical_reference(x, tol);
  Points result;
  std::size_t i = 0;
  const auto add = [&](const P3& p) {
    if (!result.empty() && same_point(p, result.back(), tol)) return;
    result.push_back(p);
    if (pairs) pairs->push_back(i);
  };
  for (; i + 1 < pts.size(); ++i) {
    const P3& a = pts[i];
    const P3& b = pts[i + 1];
    if (const std::optional<P3> c = x_crossing(a, b, ref, tol)) {
      add(*c);
    } else if (on_x(a, b, x, tol)) {
      add(a);
      add(b);
    }
  }
  return result;
}

std::optional<P3> first_intersection_with_x(const Path& path, double x) {
  const Tol& tol = path.tol();
  const Segment ref = vertical_reference(x, tol);
  const Points& p = path.points();
  // Pairs lying wholly left of x (beyond every tolerance) cannot give a point.
  const double rel = std::max(tol.bound.rel, tol.package.rel);
  const double lo = x - 2 * close_window(x, rel, std::max(tol.bound.abs, tol.package.abs));
  for (std::size_t i = path.first_pair_reaching(lo); i < path.pairs(); ++i) {
    if (!path.pair_reaches(i, lo)) continue;
    if (const std::optional<P3> c = x_crossing(p[i], p[i + 1], ref, tol)) return c;
    if (on_x(p[i], p[i + 1], x, tol)) return p[i];
  }
  return std::nullopt;
}

namespace {

// A point as a Line made of it reads it through its identity matrix: where a coordinate is not
// finite, 0 x inf or 0 x NaN makes the others NaN.
P3 line_end(const P3& p) {
  return {p.x + 0.0 * p.y + 0.0 * p.z, 0.0 * p.x + p.y + 0.0 * p.z, 0.0 * p.x + 0.0 * p.y + p.z};
}

// The box around an own segment in which the segments lie that the overlap rule can find on one
// line with it, from the segment alone (with tolerances of a relative part below 1/4):
// - a vertical segment shares a stretch only with a vertical one whose x is close (bound
//   tolerance) and whose x spread is within the package tolerance, and whose y range overlaps;
// - any other only with a segment whose x range overlaps and whose slope and intercept are close
//   to its own (package tolerances); where its slope is not close to 0, only where their y ranges
//   overlap too, and else within the difference of the two lines in y at an x that both span,
//   plus the rounding of the two line functions. A segment without a line function shares
//   nothing.
// `far` bounds the other segments' coordinates in magnitude.
Box overlap_reach(const Segment& s, const Box& box, const Tol& tol, double far) {
  const algo::Tolerance& p = tol.package;
  const algo::Tolerance& b = tol.bound;
  const double rel = std::max({std::fabs(p.rel), std::fabs(b.rel)});
  const auto window = [](const algo::Tolerance& t, double v) {
    return std::max(std::fabs(t.rel) * v, t.abs);
  };
  const double x_s = std::max(std::fabs(box.xlo), std::fabs(box.xhi));
  if (!(rel < 0.25)) return box.widened(kInf, kInf);
  // Most segments are plainly neither vertical nor level: their x extent is far from close
  // (to 0, and between the ends), and the slope far from 0.
  const double dx = std::fabs(s.end.x - s.start.x), dy = std::fabs(s.end.y - s.start.y);
  if (dx > 2 * std::max(std::fabs(p.rel) * x_s, p.abs) && dy > 2 * std::fabs(p.abs) * dx)
    return box;
  if (algo::is_vertical(s, p)) {
    const double x_t = 2 * x_s + 4 * (std::fabs(p.abs) + std::fabs(b.abs));
    const double mx = (window(b, x_t) + window(p, x_t)) * 1.01;
    return box.widened(std::isfinite(mx) ? mx : kInf, 0.0);
  }
  const auto [a, c] = algo::line_function(s, p);
  if (std::isnan(a)) return Box{};
  // A segment whose slope is not close to 0 shares a stretch only where the y ranges overlap.
  if (!algo::is_close(a, 0.0, p)) return box;
  // A level one takes its intercept for the stretch's y: bounds of the other's slope and
  // intercept in magnitude, where they are close to a and c.
  const double a_t = (std::fabs(a) + std::fabs(p.abs)) / 0.75;
  const double c_t = (std::fabs(c) + std::fabs(p.abs)) / 0.75;
  const double rounding = 64 * kEps * ((1 + a_t) * std::max(x_s, far) + c_t);
  const double my = (window(p, a_t) * x_s + window(p, c_t)) * 1.01 + rounding;
  return box.widened(0.0, std::isfinite(my) ? my : kInf);
}

using Piece = std::pair<P3, P3>;

// The stretches collected along self: each segment's pieces go into the open run, which is
// closed where a piece leaves it.
struct Runs {
  const Tol& tol;
  Apart apart;
  std::vector<Points> result;
  std::vector<Piece> run;
  std::vector<double> keys;

  void close() {
    Points pts{run.front().first};
    for (const Piece& p : run) pts.push_back(p.second);
    result.push_back(std::move(pts));
    run.clear();
  }

  void add(const Segment& s, std::vector<Piece>& pieces) {
    if (pieces.empty()) return;
    keys.clear();
    for (const Piece& p : pieces) keys.push_back(squared(sub(p.second, s.start)));
    sort_by_key(pieces, keys);
    // A piece that does not start where the run ended begins a new stretch; after the first
    // piece of a segment, only where a gap lies before it.
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const Piece& p = pieces[k];
      if (!run.empty() && !same_point(p.first, run.back().second, tol) &&
          (k == 0 || apart == Apart::AtBreaks ||
           squared(sub(p.first, s.start)) > squared(sub(run.back().second, s.start))))
        close();
      run.push_back(p);
    }
  }

  std::vector<Points> finish() {
    if (!run.empty()) close();
    return std::move(result);
  }
};

void add_piece(std::vector<Piece>& pieces, const algo::LineOverlap& o) {
  if (o.kind == algo::LineOverlap::Kind::Point) pieces.emplace_back(flat(o.first), flat(o.first));
  if (o.kind == algo::LineOverlap::Kind::Line) pieces.emplace_back(flat(o.first), flat(o.second));
}

// Every pair of segments compared, through another overlap rule.
std::vector<Points> overlaps_through(const Points& sp, const Points& op, const Tol& tol,
                                     const SegmentOverlap& through, Apart apart) {
  Runs runs{tol, apart, {}, {}, {}};
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i + 1 < sp.size(); ++i) {
    if (same_point(sp[i], sp[i + 1], tol)) continue;
    const Segment s{line_end(sp[i]), line_end(sp[i + 1])};
    pieces.clear();
    for (std::size_t j = 0; j + 1 < op.size(); ++j) {
      if (same_point(op[j], op[j + 1], tol)) continue;
      add_piece(pieces, through(s, {line_end(op[j]), line_end(op[j + 1])}));
    }
    runs.add(s, pieces);
  }
  return runs.finish();
}

}  // namespace

namespace {

std::vector<Points> overlaps(const Segs& own, const SegTree& tree, const Tol& tol, Apart apart) {
  const Segs& other = tree.segs();
  const Box& all = tree.root();
  const double far =
      std::max({std::fabs(all.xlo), std::fabs(all.xhi), std::fabs(all.ylo), std::fabs(all.yhi)});
  const auto reach = [&](std::size_t k) { return overlap_reach(own.seg(k), own.box(k), tol, far); };
  Runs runs{tol, apart, {}, {}, {}};
  std::vector<Piece> pieces;
  for_candidates(own, tree, reach, [&](std::size_t k, const std::vector<std::size_t>& cand) {
    if (cand.empty()) return;  // no pieces: the run stays open
    const Segment s = own.seg(k);
    pieces.clear();
    for (std::size_t c : cand) add_piece(pieces, algo::line_overlap(s, other.seg(c), false, tol));
    runs.add(s, pieces);
  });
  return runs.finish();
}

}  // namespace

std::vector<Points> find_overlaps(const Points& sp, const Points& op, const Tol& tol,
                                  const SegmentOverlap* through, Apart apart) {
  if (through) return overlaps_through(sp, op, tol, *through, apart);
  const Segs own(sp, tol), other(op, tol);
  if (own.size() == 0 || other.size() == 0) return {};
  return overlaps(own, SegTree(other), tol, apart);
}

std::vector<Points> find_overlaps(const Path& self, const Path& other,
                                  const SegmentOverlap* through, Apart apart) {
  const Tol& tol = self.tol();
  if (through) return overlaps_through(self.points(), other.points(), tol, *through, apart);
  const Segs theirs(other.points(), tol);
  if (theirs.size() == 0) return {};
  // Only own pairs that reach the other's x range can share a stretch with it (two vertical
  // segments within the bound tolerance of each other's x): the path's index finds them, so that
  // a long path and a short piece cost the piece's length.
  const SegTree tree(theirs);
  const Box& all = tree.root();
  const double om = 2 * close_window(std::max(std::fabs(all.xlo), std::fabs(all.xhi)),
                                     tol.bound.rel, tol.bound.abs);
  std::vector<std::size_t> near;
  self.meeting_pairs_in_x(all.xlo - om, all.xhi + om, near);
  const Segs own(self.points(), tol, near);
  if (own.size() == 0) return {};
  return overlaps(own, tree, tol, apart);
}

std::pair<Tagged, Tagged> split(const Points& pts, const P3& point, const Tol& tol) {
  if (!point_on_polyline(pts, point, tol)) split_error(point, pts);
  return split_walk(vertices(pts), point, Src::First, tol);
}

Tagged between(const Path& path, const P3& start, const P3& end, bool inclusive,
               std::optional<std::size_t> start_pair, std::optional<std::size_t> end_pair) {
  const Tol& tol = path.tol();
  const Points& p = path.points();
  std::vector<Hit> hs = hits(path, start);
  if (!any_segment(hs))
    if (const std::optional<Hit> h = placed(path, start_pair, start)) hs = {*h};
  if (!any_segment(hs)) throw std::invalid_argument("start_point not on given polyline");
  std::vector<Hit> he = hits(path, end);
  if (!any_segment(he))
    if (const std::optional<Hit> h = placed(path, end_pair, end)) he = {*h};
  if (!any_segment(he)) throw std::invalid_argument("end_point not on given polyline");
  const Place place = place_of(he);

  // `after`, the part behind the cut at `start`, begins at the first pair that sets
  // the split walk's flag.
  std::size_t k = 0;
  while (k < hs.size() && !is_trigger(hs[k].kind)) ++k;
  if (k == hs.size()) return {};
  const std::size_t f = hs[k].pair;
  const std::size_t np = path.pairs();

  // Kind of `start` on pair i > f, if it lies on it.
  std::size_t hk = k + 1;
  const auto start_kind = [&](std::size_t i) -> std::optional<Kind> {
    while (hk < hs.size() && hs[hk].pair < i) ++hk;
    if (hk < hs.size() && hs[hk].pair == i) return hs[hk].kind;
    return std::nullopt;
  };

  // Walk `after` pair by pair, splitting it at `end` as we go: the first part is what
  // lies before the first pair that sets the flag for `end`. Each point of `after`
  // remembers the pair of the polyline it came from.
  Tagged out;
  out.push(start, Src::First);
  P3 prev = start;
  Src prev_src = Src::First;
  bool seen = false;  // `end` lies on a segment of `after`
  const auto visit = [&](const P3& cur, Src src, std::size_t from) {
    std::optional<Hit> h = hit_on(prev, cur, from, end, tol);
    if (!h && place.on_piece(from, prev, prev_src, cur, src, end, tol))
      h = classify(prev, cur, from, end, false, tol);
    prev = cur;
    prev_src = src;
    if (!h) {
      out.push(cur, src);
      return false;
    }
    seen = seen || !h->degenerate;
    if (h->kind == Kind::Skip) return false;
    if (h->kind == Kind::Interior) out.push(end, Src::Second);
    if (is_trigger(h->kind)) return true;
    out.push(cur, src);
    return false;
  };
  std::optional<std::size_t> trigger;
  for (std::size_t i = f; i < np && !trigger; ++i) {
    const std::optional<Kind> ks = i > f ? start_kind(i) : std::nullopt;
    if (ks && is_trigger(*ks) && visit(start, Src::First, i)) {
      trigger = i;
      break;
    }
    if (ks && *ks == Kind::Skip) continue;
    if (visit(p[i + 1], Src::Vertex, i)) trigger = i;
  }
  if (!trigger) return seen ? trim(std::move(out), inclusive) : Tagged{};

  // The rest of `after` only matters when `end` or `start` lies on it again.
  bool again = !seen;
  for (const Hit& h : hs)
    again = again || (h.pair > f && h.pair >= *trigger && h.kind != Kind::End);
  for (const Hit& h : he) again = again || h.pair > *trigger;
  if (!again) return trim(std::move(out), inclusive);

  // Rare: build `after` whole and split it literally.
  Tagged after;
  std::vector<std::size_t> origin{f};
  after.push(start, Src::First);
  hk = k + 1;
  for (std::size_t i = f; i < np; ++i) {
    const std::optional<Kind> ks = i > f ? start_kind(i) : std::nullopt;
    if (ks && is_trigger(*ks)) {
      after.push(start, Src::First);
      origin.push_back(i);
    }
    if (ks && *ks == Kind::Skip) continue;
    after.push(p[i + 1], Src::Vertex);
    origin.push_back(i);
  }
  bool on = point_on_polyline(after.pts, end, tol);
  for (std::size_t i = 0; !on && i + 1 < after.pts.size(); ++i)
    on = place.on_piece(origin[i + 1], after.pts[i], after.src[i], after.pts[i + 1],
                        after.src[i + 1], end, tol);
  if (!on) return {};
  return trim(split_walk(after, end, Src::Second, tol, &origin, &place).first, inclusive);
}

Tagged between(const Points& pts, const P3& start, const P3& end, bool inclusive, const Tol& tol) {
  return between(Path(pts, tol), start, end, inclusive);
}

Points concatenate(const Points& first, const Points& second, const Tol& tol) {
  if (!first.empty() && !second.empty() && !same_point(first.back(), second.front(), tol))
    throw std::invalid_argument(
        "Polylines can only be concatenated if the endpoint of the first line coincides "
        "with the start point of the second");
  if (first.empty()) return second;
  Points out = first;
  append_range(out, second, 1);
  return out;
}

void combine_into(Path& self, const Points& other, const SegmentOverlap* through) {
  const Tol& tol = self.tol();
  const std::vector<Points> regions =
      find_overlaps(self, Path(other, tol), through, Apart::AtBreaks);
  // Without exactly one common stretch the two join at their ends, taken whole.
  if (regions.size() != 1) {
    const Points& s = self.points();
    if (s.empty() || other.empty() || same_point(s.back(), other.front(), tol)) {
      append_concat(self, other);
    } else if (same_point(s.back(), other.back(), tol)) {
      append_concat(self, reversed(other));
    } else if (same_point(s.front(), other.back(), tol)) {
      self.assign(concatenate(other, s, tol));
    } else if (same_point(s.front(), other.front(), tol)) {
      self.assign(concatenate(reversed(other), s, tol));
    } else {
      region_count_error(regions.size());
    }
    return;
  }

  const Points& ov = regions.front();
  const P3 q = ov.front();
  const P3 r = ov.back();
  const auto eq = [&](const P3& a, const P3& b) { return same_point(a, b, tol); };

  if (eq(r, self.points().back()) && !eq(q, self.points().front())) {
    // The region is the tail of self: self up to it, the region, the rest of other.
    cut_before(self, q);
    append_concat(self, ov);
    Points rest;
    if (eq(q, other.front())) {
      rest = split(other, r, tol).second.pts;
    } else if (eq(q, other.back())) {
      rest = split(reversed(other), r, tol).second.pts;
    } else {
      side_branch_error();
    }
    append_concat(self, rest);
    return;
  }

  // Every other case builds the result anew; self stays untouched until then.
  const Points& s = self.points();
  Points combined;
  if (eq(q, s.front()) && !eq(r, s.back())) {
    // The region is the head of self.
    if (eq(r, other.back())) {
      combined = split(other, q, tol).first.pts;
    } else if (eq(r, other.front())) {
      combined = split(reversed(other), q, tol).first.pts;
    } else {
      side_branch_error();
    }
    combined = concatenate(combined, ov, tol);
    combined = concatenate(combined, split(s, r, tol).second.pts, tol);
  } else if ((eq(q, other.front()) && eq(r, other.back())) ||
             (eq(q, other.back()) && eq(r, other.front()))) {
    // Other lies within self.
    combined = split(s, q, tol).first.pts;
    combined = concatenate(combined, ov, tol);
    combined = concatenate(combined, split(s, r, tol).second.pts, tol);
  } else if (eq(q, s.front()) && eq(r, s.back())) {
    // Self lies within other; cut other in its own direction or reversed.
    const std::vector<Points> back = find_overlaps(other, ov, tol, through, Apart::AtBreaks);
    if (back.empty()) throw std::out_of_range("list index out of range");
    const Points base = equal_points(back.front(), ov, tol) ? other : reversed(other);
    combined = split(base, q, tol).first.pts;
    combined = concatenate(combined, ov, tol);
    combined = concatenate(combined, split(base, r, tol).second.pts, tol);
  } else {
    // The region touches no end of self and is not the whole of other, so other
    // leaves it as a side branch.
    side_branch_error();
  }
  self.assign(std::move(combined));
}

Points combine(const Points& self, const Points& other, const Tol& tol,
               const SegmentOverlap* through) {
  Path path(self, tol, true);
  combine_into(path, other, through);
  return path.points();
}

bool monotonic_ascending(const Points& pts, int axis, bool strict) {
  std::optional<double> prev;
  for (const P3& p : pts) {
    const double c = axis == 0 ? p.x : p.y;
    if (prev) {
      const bool close = algo::is_close(c, *prev, algo::Tolerance{1e-9, 0.0});
      if (strict ? (close || c < *prev) : (!close && c < *prev)) return false;
    }
    prev = c;
  }
  return true;
}

Points filter_duplicate_points(const Points& pts, const Tol& tol) {
  if (pts.empty()) throw std::out_of_range("list index out of range");
  Points out{pts.front()};
  for (std::size_t i = 1; i < pts.size(); ++i)
    if (!same_point(pts[i], pts[i - 1], tol)) out.push_back(pts[i]);
  return out;
}

}  // namespace lumora::geometry::shape
