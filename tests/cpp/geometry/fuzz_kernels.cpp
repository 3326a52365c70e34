// Fuzz target for the polygon and mesh kernels: the bytes become a tolerance, a ring of
// corners (plain or star-shaped, with special values, huge and tiny magnitudes) and face
// indices, and every kernel runs on them. Expected failures are the kernels' own errors;
// anything else, a disagreement between a fast kernel and its step-by-step form, a valid
// polygon that does not triangulate, or a memory fault under the sanitizers is a finding.
//
// Built into the kernel test binary, where test_fuzz.cpp feeds it random bytes. With clang
// it is a libFuzzer target as it stands:
//   clang++ -std=c++20 -O1 -g -ffp-contract=off -fsanitize=fuzzer,address,undefined -Isrc \
//     -Itests/cpp/geometry tests/cpp/geometry/fuzz_kernels.cpp src/geometry/algo/*.cpp -o
//     fuzz_geometry
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/algo/mesh.hpp"
#include "geometry/algo/polygon.hpp"
#include "shape_reference.hpp"

namespace {

namespace algo = lumora::geometry::algo;
namespace mesh = lumora::geometry::algo::mesh;
using namespace lumora::geometry::shape;

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  double raw() {
    std::uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits = bits << 8 | byte();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kSpecial[] = {0.0,      -0.0,      1.0,    -1.0,
                               kMax,     -kMax,     1e308,  1e300,
                               -1e300,   1e-300,    5e-324, std::numeric_limits<double>::min(),
                               1e15,     4.5e15,    1e-9,   1e-6,
                               INFINITY, -INFINITY, NAN};
constexpr double kScale[] = {1.0, 1e-3, 1e-7, 1e-12, 1e3, 1e6, 1e9, 1e15, 1e100, 1e300};

double coordinate(Bytes& in) {
  const std::uint8_t kind = in.byte();
  switch (kind % 4) {
    case 0:
      return static_cast<std::int8_t>(in.byte());
    case 1:
      return in.raw();
    case 2:
      return kSpecial[in.byte() % std::size(kSpecial)];
    default:
      return static_cast<std::int8_t>(in.byte()) * kScale[kind / 4 % std::size(kScale)];
  }
}

// Corners straight from the bytes: often invalid, duplicated or not finite.
Points plain_ring(Bytes& in, std::size_t n) {
  Points pts;
  for (std::size_t i = 0; i < n && !in.empty(); ++i) {
    const double x = coordinate(in), y = coordinate(in);
    const double z = in.byte() < 240 ? 0.0 : coordinate(in);
    pts.push_back({x, y, z});
  }
  return pts;
}

// A star around a centre, corners at rising angles: mostly valid polygons, with slivers,
// straight corners and clusters where the bytes ask for them.
Points star_ring(Bytes& in, std::size_t n) {
  const double scale = kScale[in.byte() % std::size(kScale)];
  const double cx = coordinate(in), cy = coordinate(in);
  const bool clockwise = in.byte() & 1;
  Points pts;
  for (std::size_t i = 0; i < n && !in.empty(); ++i) {
    const std::uint8_t a = in.byte(), r = in.byte();
    const double angle =
        2 * M_PI * (static_cast<double>(i) + a / 256.0 * 0.9) / static_cast<double>(n);
    const double radius = (r < 16 ? 1.0 : 0.2 + r / 64.0) * scale;
    pts.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle), 0.0});
  }
  if (clockwise) pts = shape_ref::reversed(pts);
  return pts;
}

Tol tolerance(std::uint8_t choice) {
  switch (choice % 5) {
    case 0:
    case 1:
      return shape_ref::kTol;
    case 2:
      return algo::line_tolerances(0.0, 0.0);
    case 3:
      return algo::line_tolerances(1e-3, 0.0);
    default:
      return algo::line_tolerances(0.0, 0.25);
  }
}

const Points* g_ring = nullptr;  // the ring under test, shown with a finding

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what.c_str());
  if (g_ring)
    for (const P3& p : *g_ring)
      std::fprintf(stderr, "  P(%a, %a, %a),  // %.17g %.17g\n", p.x, p.y, p.z, p.x, p.y);
  std::abort();
}

// The error text of f, or "" when it returns; errors other than the kernels' own are findings.
template <class F>
std::string error_of(F&& f) {
  try {
    f();
  } catch (const std::invalid_argument& e) {
    return std::string("value: ") + e.what();
  } catch (const std::out_of_range& e) {
    return std::string("index: ") + e.what();
  } catch (const std::domain_error& e) {
    return std::string("zero: ") + e.what();
  } catch (const std::exception& e) {
    finding(std::string("unexpected exception: ") + e.what());
  }
  return "";
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool on_segment(const P3& a, const P3& b, const P3& p) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// Whether the closed segments a-b and c-d share a point, by exact orientations.
bool segments_meet(const P3& a, const P3& b, const P3& c, const P3& d) {
  const int o1 = orientation(a, b, c), o2 = orientation(a, b, d);
  const int o3 = orientation(c, d, a), o4 = orientation(c, d, b);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  return (o1 == 0 && on_segment(a, b, c)) || (o2 == 0 && on_segment(a, b, d)) ||
         (o3 == 0 && on_segment(c, d, a)) || (o4 == 0 && on_segment(c, d, b));
}

// Whether the ring is a simple polygon in exact arithmetic: finite, at least three corners,
// no edge meets another except where neighbours share their corner, and no corner folds
// its edges onto each other.
bool exactly_simple(const Points& pts) {
  const std::size_t n = pts.size();
  if (n < 3) return false;
  for (const P3& p : pts)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const P3& p = pts[(i + n - 1) % n];
    const P3& q = pts[i];
    const P3& r = pts[(i + 1) % n];
    if (q.x == r.x && q.y == r.y) return false;
    if (orientation(p, q, r) == 0 && (r.x - q.x) * (p.x - q.x) + (r.y - q.y) * (p.y - q.y) > 0)
      return false;
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      if (segments_meet(q, r, pts[j], pts[(j + 1) % n])) return false;
    }
  }
  return true;
}

// Whether every coordinate is 0 or lies far enough from the ends of the double range that
// no sum or product of the kernels over- or underflows (after the scaling of orientation
// sums): there the fast kernels must agree with their literal forms and every simple ring
// must triangulate. Elsewhere they need only stay memory-safe and finish.
bool tame(const Points& pts) {
  double largest = 0;
  for (const P3& p : pts) largest = std::max({largest, std::fabs(p.x), std::fabs(p.y)});
  if (!std::isfinite(largest)) return false;
  const double low = std::max(0x1p-400, largest * 0x1p-880);
  for (const P3& p : pts)
    for (double c : {p.x, p.y})
      if (c != 0 && std::fabs(c) < low) return false;
  return true;
}

// Whether the orientation sum of the ring (as the rule forms it, scaled where it would
// overflow) has the sign of the exact one: beyond its rounding bound. Thin rings far from the
// origin can cancel below it, and then the rule may reverse a counter-clockwise ring.
bool orientation_certain(const Points& pts) {
  const int k = orientation_scale(pts);
  double sum = 0.0, magnitudes = 0.0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const P3& a = pts[i];
    const P3& b = pts[(i + 1) % pts.size()];
    const double t =
        (std::ldexp(b.x, -k) - std::ldexp(a.x, -k)) * (std::ldexp(b.y, -k) + std::ldexp(a.y, -k));
    sum += t;
    magnitudes += std::fabs(t);
  }
  return std::fabs(sum) > 8.0 * static_cast<double>(pts.size() + 2) * 0x1p-53 * magnitudes;
}

// The grid merge and the plain scan give the same buffers.
void check_merge(const std::vector<double>& corners, const algo::Tolerance& tol) {
  const mesh::Buffers fast = mesh::merge_triangle_corners(corners, tol, false);
  const mesh::Buffers slow = mesh::merge_triangle_corners_by_scan(corners, tol);
  if (!same_bits(fast.vertices, slow.vertices) || fast.faces != slow.faces)
    finding("grid merge differs from scan");
  if (mesh::first_face_index_out_of_range(fast.faces, fast.vertex_count()))
    finding("merge made a face out of range");
  const mesh::Buffers all = mesh::merge_triangle_corners(corners, tol, true);
  if (all.vertices.size() != corners.size() || all.faces.size() != corners.size() / 3)
    finding("unmerged buffers have the wrong size");
}

void run_polygon(const Points& pts, const Tol& tol) {
  g_ring = &pts;
  const bool valid = error_of([&] { verify_polygon(pts, tol); }).empty();
  error_of([&] { (void)is_simple(pts, tol); });
  error_of([&] { (void)has_clockwise_circumference(pts, tol); });
  const bool checked = tame(pts);
  EarStep step, ref_step;
  const std::string ear_failed = error_of([&] { step = get_ear(pts, tol); });
  if (checked && pts.size() <= 24) {
    const std::string ref_ear_failed = error_of([&] { ref_step = shape_ref::ear_step(pts, tol); });
    if (ear_failed != ref_ear_failed ||
        (ear_failed.empty() && (step.ear != ref_step.ear || step.removed != ref_step.removed ||
                                step.last != ref_step.last)))
      finding("ear step differs from its literal form: '" + ear_failed + "' / '" + ref_ear_failed +
              "'");
  }
  if (has_duplicate_point(pts, tol) != (first_duplicate_point(pts, tol) < pts.size()))
    finding("the two duplicate searches disagree");

  std::vector<Triangle3> tris;
  const std::string failed = error_of([&] { tris = triangulate(pts, tol); });
  if (checked && valid && failed.find("No ear found") != std::string::npos && exactly_simple(pts) &&
      orientation_certain(pts))
    finding("a simple polygon found no ear");
  if (failed.empty()) {
    if (pts.size() >= 3 && tris.size() != pts.size() - 2) finding("wrong number of triangles");
    for (const Triangle3& t : tris)
      for (std::size_t k : t)
        if (k >= pts.size()) finding("triangle corner out of range");
  }
  if (checked && pts.size() <= 24) {
    std::vector<Triangle3> ref;
    const std::string ref_failed = error_of([&] { ref = shape_ref::triangulate(pts, tol); });
    if (failed != ref_failed || (failed.empty() && tris != ref))
      finding("triangulation differs from one ear at a time: '" + failed + "' / '" + ref_failed +
              "'");
  }
  error_of([&] { (void)section_properties(pts, tol); });

  std::vector<double> corners;
  for (const Triangle3& t : tris)
    for (std::size_t k : t) corners.insert(corners.end(), {pts[k].x, pts[k].y, pts[k].z});
  check_merge(corners, tol.package);
  g_ring = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  const std::uint8_t head = in.byte();
  const Tol tol = tolerance(head >> 4);
  const std::size_t n = in.byte() % 64;
  const Points pts = head & 1 ? star_ring(in, n) : plain_ring(in, n);
  run_polygon(pts, tol);

  // The corners as triangles of their own, with the faces of the rest of the bytes.
  std::vector<double> corners;
  for (std::size_t i = 0; i + 3 <= pts.size(); i += 3)
    for (std::size_t k = i; k < i + 3; ++k)
      corners.insert(corners.end(), {pts[k].x, pts[k].y, pts[k].z});
  check_merge(corners, tol.package);
  std::vector<std::int64_t> faces;
  while (!in.empty()) faces.push_back(static_cast<std::int64_t>(in.raw()));
  (void)mesh::first_face_index_out_of_range(faces, pts.size());
  std::vector<double> profile;
  for (const P3& p : pts) profile.insert(profile.end(), {p.x, p.y, p.z});
  const double length = pts.empty() ? 1.0 : pts.front().x;
  check_merge(mesh::extrusion_side_wall(profile, length), tol.package);
  return 0;
}
