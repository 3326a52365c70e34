// Runs the kernel fuzz target (fuzz_kernels.cpp) on deterministic random bytes, and keeps
// the inputs it found as tests of their own. LUMORA_FUZZ_ITERATIONS and LUMORA_FUZZ_SEED
// make a longer or another run, e.g. in a build with -fsanitize=address,undefined:
//   LUMORA_FUZZ_ITERATIONS=1000000 ./test_geometry --gtest_filter='Fuzz*'
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "geometry/algo/mesh.hpp"
#include "shape_reference.hpp"
#include "shape_test_util.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using namespace lumora::geometry::shape;
using shape_ref::kTol;
using shape_test::P;
using shape_test::value_error;

unsigned long setting(const char* name, unsigned long fallback) {
  const char* v = std::getenv(name);
  return v ? std::strtoul(v, nullptr, 10) : fallback;
}

TEST(Fuzz, PolygonAndMeshKernelsOnRandomBytes) {
  const unsigned long iterations = setting("LUMORA_FUZZ_ITERATIONS", 3000);
  std::mt19937_64 rng(setting("LUMORA_FUZZ_SEED", 20));
  std::vector<std::uint8_t> bytes;
  for (unsigned long i = 0; i < iterations; ++i) {
    bytes.resize(rng() % 600);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(rng());
    // Star-shaped rings half of the time: mostly valid polygons.
    if (!bytes.empty() && i % 2) bytes[0] |= 1;
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
}

// A one-point ring whose point is not a number passed the start-equals-end test of the
// simplicity check and was then read past its end: the collinearity check reads a second point.
TEST(FuzzFound, RingOfOneCornerThatIsNotANumber) {
  EXPECT_THROW(verify_polygon({P(NAN, 0)}, kTol), std::out_of_range);
  EXPECT_EQ(value_error([] { verify_polygon({P(0, 0), P(1, INFINITY), P(0, 1)}, kTol); }),
            "Points with coordinates that are not finite numbers are not supported "
            "(Point(1.000e+00, inf, 0.000e+00))");
  EXPECT_EQ(value_error([] { check_finite_points({P(0, 0, -INFINITY)}); }),
            "Points with coordinates that are not finite numbers are not supported "
            "(Point(0.000e+00, 0.000e+00, -inf))");
  EXPECT_NO_THROW(check_finite_points({P(0, 0), P(std::numeric_limits<double>::max(), 5e-324)}));
}

// A coordinate next to the largest double overflowed the search range of the corner merge's
// grid, which then walked about 9e18 cells.
TEST(FuzzFound, CornerNextToTheLargestDoubleStaysInTheMergeGrid) {
  const double big = -std::numeric_limits<double>::max();
  const Points pts = {P(0, -3), P(big, 0), P(0, 0)};
  const std::vector<Triangle3> tris = triangulate(pts, kTol);
  ASSERT_EQ(tris.size(), 1u);
  std::vector<double> corners;
  for (std::size_t k : tris[0]) corners.insert(corners.end(), {pts[k].x, pts[k].y, pts[k].z});
  const auto merged =
      lumora::geometry::algo::mesh::merge_triangle_corners(corners, kTol.package, false);
  EXPECT_EQ(merged.vertices, (std::vector<double>{0, 0, 0, big, 0, 0, 0, -3, 0}));
  EXPECT_EQ(merged.faces, (std::vector<std::int64_t>{0, 1, 2}));
  // Corners at both ends of the range, close to each other only where they are equal.
  const std::vector<double> extremes = {big, big, 0, -big, -big, 0, big, -big, 0,
                                        big, big, 0, -big, -big, 0, 1,   1,    0};
  const auto both =
      lumora::geometry::algo::mesh::merge_triangle_corners(extremes, kTol.package, false);
  EXPECT_EQ(both.vertex_count(), 4u);
  EXPECT_EQ(both.faces, (std::vector<std::int64_t>{0, 1, 2, 0, 1, 3}));
}

}  // namespace
