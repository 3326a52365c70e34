/*
 * Tests the mesh kernels: merging triangle corners into shared vertices, the side wall of an
 * extrusion, the range check of face indices, and the offsets of repeated patterns. Geometry
 * travels as flat lists of doubles, nine per triangle, and the merge turns them into a vertex list
 * plus three indices per triangle. Its result depends on the order of the corners, so the fast
 * merge is compared with a plain scan on random input as well as with small cases worked out by
 * hand.
 */
#include "geometry/algo/gltf.hpp"
#include "geometry/algo/mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace algo = lumora::geometry::algo;
namespace mesh = lumora::geometry::algo::mesh;
namespace gltf = lumora::geometry::algo::gltf;

namespace {

// The first value is relative, the second absolute: near 1 the limit is 1e-6, and from about 1000
// upwards the relative part is the larger.
const algo::Tolerance kTol{1e-9, 1e-6};

using P = std::array<double, 3>;

// Writes nine numbers per triangle, corner by corner, the layout the merge reads.
std::vector<double> corners(std::initializer_list<std::array<P, 3>> triangles) {
  std::vector<double> out;
  for (const auto& t : triangles)
    for (const auto& p : t) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const P A{0, 0, 0}, B{1, 0, 0}, C{0, 1, 0}, D{1, 1, 0};

}  // namespace

// ---------------------------------------------------------------------------------------
// Triangle assembly

TEST(TriangleMerge, EmptyList) {
  const auto m = mesh::merge_triangle_corners({}, kTol, false);
  EXPECT_TRUE(m.vertices.empty());
  EXPECT_TRUE(m.faces.empty());
}

TEST(TriangleMerge, SharedEdge) {
  // The two triangles share the edge from B to C, so six corners become four vertices. With the
  // last argument true nothing is merged and the corners are simply numbered.
  const auto c = corners({{A, B, C}, {C, B, D}});
  const auto m = mesh::merge_triangle_corners(c, kTol, false);
  EXPECT_EQ(m.vertices, (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}));
  EXPECT_EQ(m.faces, (std::vector<std::int64_t>{0, 1, 2, 2, 1, 3}));
  const auto skipped = mesh::merge_triangle_corners(c, kTol, true);
  EXPECT_EQ(skipped.vertex_count(), 6u);
  EXPECT_EQ(skipped.faces, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5}));
}

TEST(TriangleMerge, CloseCornersKeepTheFirstCoordinates) {
  // The corner is 4e-7 from B and within the limit. It gets index 1, and vertex 1 keeps x = 1.0
  // from its first appearance.
  const P b_near{1 + 4e-7, 0, 0};
  const auto m = mesh::merge_triangle_corners(corners({{A, B, C}, {C, b_near, D}}), kTol, false);
  EXPECT_EQ(m.vertex_count(), 4u);
  EXPECT_EQ(m.vertices[3], 1.0);
  EXPECT_EQ(m.faces[4], 1);
}

TEST(TriangleMerge, DegenerateTriangleStoresTwiceAndLaterMatchTakesTheLastCopy) {
  // Corners of one triangle are not compared with each other, so A is stored as both 1 and 2. The
  // A of the second triangle matches both copies and takes 2.
  const auto m = mesh::merge_triangle_corners(corners({{B, A, A}, {C, D, A}}), kTol, false);
  EXPECT_EQ(m.faces, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 2}));
}

TEST(TriangleMerge, VertexMatchingAnEarlierCornerIsNotComparedWithLaterOnes) {
  const P a_near{2e-7, 0, 0};
  // The stored A equals the first corner, so the second corner (also equal to A) is new.
  const auto m = mesh::merge_triangle_corners(corners({{A, B, C}, {A, a_near, D}}), kTol, false);
  EXPECT_EQ(m.faces, (std::vector<std::int64_t>{0, 1, 2, 0, 3, 4}));
  // The new vertex 3 keeps its own x and does not take that of A.
  EXPECT_EQ(m.vertices[9], 2e-7);
}

TEST(TriangleMerge, RelativeToleranceOnLargeCoordinates) {
  // At 1e6 the relative limit is 1e-3, so a distance of 5e-4 merges and one of 2e-3 does not,
  // although both exceed the absolute limit.
  const P far{1e6, 0, 0}, far_near{1e6 + 5e-4, 0, 0}, far_apart{1e6 + 2e-3, 0, 0};
  const auto m =
      mesh::merge_triangle_corners(corners({{far, B, C}, {far_near, far_apart, D}}), kTol, false);
  EXPECT_EQ(m.faces, (std::vector<std::int64_t>{0, 1, 2, 0, 3, 4}));
}

TEST(TriangleMerge, NonFiniteCoordinates) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const P I{inf, 0, 0}, N{nan, 0, 0};
  const auto m = mesh::merge_triangle_corners(corners({{I, N, A}, {I, N, A}}), kTol, false);
  // An infinity equals the same infinity; NaN equals nothing.
  EXPECT_EQ(m.faces, (std::vector<std::int64_t>{0, 1, 2, 0, 3, 2}));
}

TEST(TriangleMerge, GridGivesTheResultOfTheFullScan) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> lattice(-3, 3);
  std::uniform_real_distribution<double> jitter(-1.5e-6, 1.5e-6);
  // The scales cover lattice steps about as wide as the tolerance (1e-6), where a corner has
  // several candidates and order decides, up to coordinates where the relative limit rules (3e9).
  for (const double scale : {1.0, 1e-6, 1e5, 3e9}) {
    std::vector<double> c;
    for (int i = 0; i < 3000 * 3; ++i) {
      const double base = lattice(rng) * scale;
      // The jitter reaches 1.5 times the limit, so some neighbours merge and others just miss. For
      // large values it grows with the coordinate: at 1e5 it is up to 1.5e-4 against a limit of
      // 1e-4. One coordinate in four stays exact to give true duplicates.
      c.push_back(base + jitter(rng) * (i % 4 == 0 ? 0.0 : std::max(1.0, std::fabs(base) * 1e-3)));
    }
    const auto grid = mesh::merge_triangle_corners(c, kTol, false);
    const auto scan = mesh::merge_triangle_corners_by_scan(c, kTol);
    EXPECT_EQ(grid.vertices, scan.vertices) << "scale " << scale;
    EXPECT_EQ(grid.faces, scan.faces) << "scale " << scale;
    // Without a merge both methods would agree trivially, so this makes sure that the comparison
    // tests something.
    EXPECT_LT(grid.vertex_count(), c.size() / 3) << "nothing merged at scale " << scale;
  }
}

TEST(TriangleMerge, ExactAndHugeRangesFallBackCorrectly) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> pick(0, 4);
  // 0.0 and -0.0 are equal but differ in their bits, so they must not land in different cells. The
  // last two values are 1 apart: they merge under kTol, where the limit at 1e12 is 1000, but not
  // under an absolute limit of 1e-6.
  const double values[] = {0.0, -0.0, 1.0, 1e12, 1e12 + 1};
  std::vector<double> c;
  for (int i = 0; i < 600 * 9; ++i) c.push_back(values[pick(rng)]);
  for (const algo::Tolerance tol : {algo::Tolerance{0, 0}, algo::Tolerance{0, 1e-6}, kTol}) {
    const auto grid = mesh::merge_triangle_corners(c, tol, false);
    const auto scan = mesh::merge_triangle_corners_by_scan(c, tol);
    EXPECT_EQ(grid.faces, scan.faces);
    EXPECT_EQ(grid.vertices, scan.vertices);
  }
}

TEST(TriangleMerge, RefusesPartialTriangles) {
  // Eight numbers are one short of a triangle.
  const std::vector<double> c(8, 0.0);
  EXPECT_THROW(mesh::merge_triangle_corners(c, kTol, false), std::invalid_argument);
}

TEST(Closeness, Rules) {
  EXPECT_TRUE(algo::is_close(1.0, 1.0 + 1e-7, kTol));
  EXPECT_FALSE(algo::is_close(1.0, 1.0 + 2e-6, kTol));
  // The difference of 5e-3 is below 1e-9 * 1e7 = 1e-2.
  EXPECT_TRUE(algo::is_close(1e7, 1e7 + 5e-3, kTol));
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(algo::is_close(inf, inf, kTol));
  // A relative limit scaled by infinity would accept any finite number, so infinities have to be
  // matched by equality.
  EXPECT_FALSE(algo::is_close(inf, 1e308, kTol));
  EXPECT_FALSE(algo::is_close(std::nan(""), std::nan(""), kTol));
}

// ---------------------------------------------------------------------------------------
// Extrusion side wall and outside face lists

TEST(ExtrusionSideWall, UnitSquare) {
  // The ring repeats its first point: five points make four edges, and each edge gives two
  // triangles of nine numbers.
  const std::vector<double> profile{1, 1, 0, 1, 2, 0, 2, 2, 0, 2, 1, 0, 1, 1, 0};
  const auto wall = mesh::extrusion_side_wall(profile, 3.0);
  ASSERT_EQ(wall.size(), 8u * 9);
  // (B, A, B') then (B', A, A') for A = (1, 1), B = (1, 2).
  EXPECT_EQ(std::vector<double>(wall.begin(), wall.begin() + 18),
            (std::vector<double>{1, 2, 0, 1, 1, 0, 1, 2, 3, 1, 2, 3, 1, 1, 0, 1, 1, 3}));
  // Neighbouring wall faces repeat their corners; merged, they are the four profile points at two
  // heights.
  const auto merged = mesh::merge_triangle_corners(wall, kTol, false);
  EXPECT_EQ(merged.vertex_count(), 8u);
  EXPECT_TRUE(mesh::extrusion_side_wall(std::vector<double>{1, 1, 0}, 1.0).empty());
}

TEST(ExtrusionSideWall, KeepsTheProfileHeights) {
  // The profile is open, with A at height 0.5 and B at 0.25. The extrusion adds 2 to each point's
  // own height, so the top edge slopes like the bottom one.
  const auto wall = mesh::extrusion_side_wall(std::vector<double>{0, 0, 0.5, 1, 0, 0.25}, 2.0);
  EXPECT_EQ(wall[2], 0.25);  // B
  EXPECT_EQ(wall[8], 2.25);  // B'
  EXPECT_EQ(wall[17], 2.5);  // A'
}

TEST(FaceIndices, FirstOutOfRange) {
  const std::vector<std::int64_t> faces{0, 1, 2, 2, 3, 1};
  EXPECT_FALSE(mesh::first_face_index_out_of_range(faces, 4).has_value());
  // The result is the position in the list, not the index found there: with three vertices, the 3
  // at position 4 is the first one too large.
  EXPECT_EQ(mesh::first_face_index_out_of_range(faces, 3), 4u);
  const std::vector<std::int64_t> negative{0, -1, 2};
  EXPECT_EQ(mesh::first_face_index_out_of_range(negative, 3), 1u);
}

// ---------------------------------------------------------------------------------------
// Pattern placement

TEST(PatternTranslations, Linear) {
  const std::vector<double> x{1, 0, 0};
  // The count includes the original, which gets no translation: 3 gives two offsets, and a count
  // of 1 or less gives none.
  auto t = gltf::linear_pattern_translations(x, 3, 2.0);
  EXPECT_EQ(t.dimension, 3u);
  EXPECT_EQ(t.values, (std::vector<double>{2, 0, 0, 4, 0, 0}));
  for (const std::int64_t n : {1, 0, -2})
    EXPECT_EQ(gltf::linear_pattern_translations(x, n, 2.0).count(), 0u);
  // The direction is not normalised: a vector of length 2 with spacing 1.5 moves by 3 per step.
  t = gltf::linear_pattern_translations(std::vector<double>{0, 2, 0}, 3, 1.5);
  EXPECT_EQ(t.values, (std::vector<double>{0, 3, 0, 0, 6, 0}));
  t = gltf::linear_pattern_translations(std::vector<double>{1, 1}, 2, 1.0);
  EXPECT_EQ(t.dimension, 2u);
  EXPECT_EQ(t.values, (std::vector<double>{1, 1}));
}

TEST(PatternTranslations, Bidirectional) {
  const std::vector<double> x{1, 0, 0}, y{0, 1, 0};
  // Two by three places less the original leave five offsets. Steps along y run fastest, starting
  // with those at x = 0.
  auto t = gltf::bidirectional_pattern_translations(x, y, 2, 3, 1.0, 2.0);
  EXPECT_EQ(t.values, (std::vector<double>{0, 2, 0, 0, 4, 0, 1, 0, 0, 1, 2, 0, 1, 4, 0}));
  // A count of 0 in one direction empties the whole pattern, even though the other asks for 5.
  EXPECT_EQ(gltf::bidirectional_pattern_translations(x, y, 0, 5, 1.0, 1.0).count(), 0u);
  t = gltf::bidirectional_pattern_translations(x, y, 1, 4, 1.0, 1.0);
  EXPECT_EQ(t.count(), 3u);
  EXPECT_EQ(t.values, (std::vector<double>{0, 1, 0, 0, 2, 0, 0, 3, 0}));
  // With vectors of three and two components, the offsets take the shorter length.
  t = gltf::bidirectional_pattern_translations(x, std::vector<double>{0, 1}, 2, 1, 1.0, 1.0);
  EXPECT_EQ(t.dimension, 2u);
  EXPECT_EQ(t.values, (std::vector<double>{1, 0}));
}
