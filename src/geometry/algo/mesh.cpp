#include "geometry/algo/mesh.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace lumora::geometry::algo::mesh {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool points_equal(const double* a, const double* b, const Tolerance& tol) {
  return algo::is_close(a[0], b[0], tol) && algo::is_close(a[1], b[1], tol) &&
         algo::is_close(a[2], b[2], tol);
}

bool finite_point(const double* p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// Applies one stored vertex to the positions of a triangle's corners, as a scan from the
// first stored vertex to the last does: a later match overwrites an earlier one, and a vertex
// that equals an earlier corner is not compared with the later ones.
void apply_candidate(const double* stored, std::size_t j, const double* tri, std::size_t pos[3],
                     const Tolerance& tol) {
  for (int k = 0; k < 3; ++k) {
    if (points_equal(stored, tri + 3 * k, tol)) {
      pos[k] = j;
      return;
    }
  }
}

// Stores the corners that matched nothing and appends the face.
template <typename OnStore>
void finish_triangle(const double* tri, std::size_t pos[3], Buffers& out, OnStore&& on_store) {
  for (int k = 0; k < 3; ++k) {
    if (pos[k] == kNone) {
      pos[k] = out.vertex_count();
      out.vertices.insert(out.vertices.end(), tri + 3 * k, tri + 3 * k + 3);
      on_store(pos[k]);
    }
  }
  for (int k = 0; k < 3; ++k) out.faces.push_back(static_cast<std::int64_t>(pos[k]));
}

void check_size(std::span<const double> corners) {
  if (corners.size() % 9 != 0) throw std::invalid_argument("corner buffer is not whole triangles");
}

Buffers without_merge(std::span<const double> corners) {
  Buffers out;
  out.vertices.assign(corners.begin(), corners.end());
  const std::size_t n = corners.size() / 3;
  out.faces.resize(n);
  for (std::size_t i = 0; i < n; ++i) out.faces[i] = static_cast<std::int64_t>(i);
  return out;
}

// Cells of edge `size` hold the finite stored vertices; a search looks at every cell within
// `reach` of the point. A size of 0 means exact equality and keys the coordinate itself.
class Grid {
 public:
  Grid(double size, double reach, std::size_t expected) : size_(size), reach_(reach) {
    std::size_t capacity = 16;
    while (capacity < 2 * expected) capacity *= 2;
    slots_.assign(capacity, Slot{});
  }

  void insert(const double* p, std::size_t j) {
    const Key key{cell(p[0]), cell(p[1]), cell(p[2])};
    next_.resize(j + 1, kNone);
    std::size_t& head = head_of(key);
    if (head != kNone) next_[j] = head;
    head = j;
  }

  // Appends every stored vertex whose cell is within reach of p.
  void collect(const double* p, std::vector<std::size_t>& out) const {
    std::int64_t lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
      lo[a] = hi[a] = cell(p[a]);
      if (size_ == 0.0) continue;
      // The reach is below one cell, so the neighbours bound the range also where p +- reach
      // rounds or overflows.
      lo[a] = std::max(cell(p[a] - reach_), lo[a] - 1);
      hi[a] = std::min(cell(p[a] + reach_), hi[a] + 1);
    }
    for (std::int64_t x = lo[0]; x <= hi[0]; ++x)
      for (std::int64_t y = lo[1]; y <= hi[1]; ++y)
        for (std::int64_t z = lo[2]; z <= hi[2]; ++z) {
          for (std::size_t j = find(Key{x, y, z}); j != kNone; j = next_[j]) out.push_back(j);
        }
  }

 private:
  struct Key {
    std::int64_t x, y, z;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      std::uint64_t h = static_cast<std::uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
      h ^= static_cast<std::uint64_t>(k.y) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
      h ^= static_cast<std::uint64_t>(k.z) + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
      return static_cast<std::size_t>(h ^ (h >> 31));
    }
  };

  std::int64_t cell(double v) const {
    if (size_ == 0.0) {
      const double normal = v == 0.0 ? 0.0 : v;  // -0.0 equals 0.0
      std::int64_t bits;
      std::memcpy(&bits, &normal, sizeof bits);
      return bits;
    }
    // Clamped, so that no value converts out of range; the caller keeps the coordinates
    // within 1e15 cells.
    constexpr double kLimit = 4611686018427387904.0;  // 2^62
    const double q = std::floor(v / size_);
    if (!(q > -kLimit)) return -static_cast<std::int64_t>(kLimit);  // NaN too
    return static_cast<std::int64_t>(std::min(q, kLimit));
  }

  // The cells in use, in an open-addressed table (linear probing; an empty slot's head is kNone).
  struct Slot {
    Key key{0, 0, 0};
    std::size_t head = kNone;
  };

  std::size_t find(const Key& key) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = KeyHash{}(key)&mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.head == kNone) return kNone;
      if (slot.key == key) return slot.head;
    }
  }

  // The head of `key`'s cell, a new empty one where the cell is not in use yet.
  std::size_t& head_of(const Key& key) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = KeyHash{}(key)&mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.head == kNone) {
        slot.key = key;
        ++used_;
        return slot.head;
      }
      if (slot.key == key) return slot.head;
    }
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{});
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.head == kNone) continue;
      std::size_t i = KeyHash{}(slot.key) & mask;
      while (slots_[i].head != kNone) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  double size_;
  double reach_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::vector<std::size_t> next_;
};

}  // namespace

Buffers merge_triangle_corners_by_scan(std::span<const double> corners, const Tolerance& tol) {
  check_size(corners);
  Buffers out;
  out.vertices.reserve(corners.size());
  out.faces.reserve(corners.size() / 3);
  for (std::size_t t = 0; t < corners.size(); t += 9) {
    const double* tri = corners.data() + t;
    std::size_t pos[3] = {kNone, kNone, kNone};
    for (std::size_t j = 0; j < out.vertex_count(); ++j)
      apply_candidate(out.vertices.data() + 3 * j, j, tri, pos, tol);
    finish_triangle(tri, pos, out, [](std::size_t) {});
  }
  return out;
}

Buffers merge_triangle_corners(std::span<const double> corners, const Tolerance& tol,
                               bool skip_merge) {
  check_size(corners);
  if (skip_merge) return without_merge(corners);

  // Two close finite coordinates differ by at most max(rel * largest magnitude, abs).
  double largest = 0.0;
  for (const double v : corners)
    if (std::isfinite(v)) largest = std::max(largest, std::fabs(v));
  // Cells sixteen times that wide keep most searches within one cell per axis.
  const double reach = std::max(tol.rel * largest, tol.abs) * 1.01;
  const double size = 16.0 * reach;
  if (!(reach >= 0.0) || !std::isfinite(size) || (reach > 0.0 && largest / size > 1e15))
    return merge_triangle_corners_by_scan(corners, tol);

  Buffers out;
  out.vertices.reserve(corners.size());
  out.faces.reserve(corners.size() / 3);
  Grid grid(size, reach, corners.size() / 9);
  std::vector<std::size_t> special;  // stored vertices with a coordinate that is not finite
  std::vector<std::size_t> candidates;
  for (std::size_t t = 0; t < corners.size(); t += 9) {
    const double* tri = corners.data() + t;
    candidates.clear();
    bool any_special = false;
    for (int k = 0; k < 3; ++k) {
      if (finite_point(tri + 3 * k))
        grid.collect(tri + 3 * k, candidates);
      else
        any_special = true;
    }
    if (any_special) candidates.insert(candidates.end(), special.begin(), special.end());
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    std::size_t pos[3] = {kNone, kNone, kNone};
    for (const std::size_t j : candidates)
      apply_candidate(out.vertices.data() + 3 * j, j, tri, pos, tol);
    finish_triangle(tri, pos, out, [&](std::size_t j) {
      const double* p = out.vertices.data() + 3 * j;
      if (finite_point(p))
        grid.insert(p, j);
      else
        special.push_back(j);
    });
  }
  return out;
}

std::vector<double> extrusion_side_wall(std::span<const double> profile, double length) {
  if (profile.size() % 3 != 0) throw std::invalid_argument("profile buffer is not whole points");
  std::vector<double> out;
  const std::size_t n = profile.size() / 3;
  if (n < 2) return out;
  out.reserve((n - 1) * 18);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double* a = profile.data() + 3 * i;
    const double* b = a + 3;
    const double a_up[3] = {a[0], a[1], a[2] + length};
    const double b_up[3] = {b[0], b[1], b[2] + length};
    for (const double* p : {b, a, static_cast<const double*>(b_up),
                            static_cast<const double*>(b_up), a, static_cast<const double*>(a_up)})
      out.insert(out.end(), p, p + 3);
  }
  return out;
}

std::optional<std::size_t> first_face_index_out_of_range(std::span<const std::int64_t> faces,
                                                         std::size_t vertex_count) {
  const auto limit = static_cast<std::int64_t>(vertex_count);
  for (std::size_t i = 0; i < faces.size(); ++i)
    if (faces[i] < 0 || faces[i] >= limit) return i;
  return std::nullopt;
}

}  // namespace lumora::geometry::algo::mesh
