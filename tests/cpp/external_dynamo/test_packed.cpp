// Packed little-endian floats and colours.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "external/dynamo/algo/packed.hpp"

using namespace lumora::dynamo;

// Checks the helpers for packed vertices, colours and faces on small arrays with known results. A
// vertex is three floats of four bytes, so 28 bytes hold two vertices and one leftover float.
// Unpacking widens the coordinates to double and tells whether they were all finite, while a
// separate search gives the index of the first vertex that is not. The caller supplies the output
// buffers and must size them beforehand.
TEST(Packed, VertexCountDropsLeftoverFloats) {
  EXPECT_EQ(packed_vertex_count(0), 0u);
  EXPECT_EQ(packed_vertex_count(4), 0u);
  EXPECT_EQ(packed_vertex_count(8), 0u);
  EXPECT_EQ(packed_vertex_count(12), 1u);
  EXPECT_EQ(packed_vertex_count(28), 2u);
}

TEST(Packed, VerticesAreLittleEndianFloats) {
  // 1.0f = 0x3f800000, -2.5f = 0xc0200000, 0.1f = 0x3dcccccd
  const unsigned char in[] = {0x00, 0x00, 0x80, 0x3f, 0x00, 0x00,
                              0x20, 0xc0, 0xcd, 0xcc, 0xcc, 0x3d};
  double out[3];
  EXPECT_TRUE(unpack_vertices(in, 1, out));
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[1], -2.5);
  // Widening keeps the float's rounding, so the expected value is 0.1f as a double, which differs
  // from the double 0.1.
  EXPECT_EQ(out[2], static_cast<double>(0.1f));
}

TEST(Packed, UnpackingTellsOfCoordinatesThatAreNotFinite) {
  // The largest finite float passes; infinities and NaNs of either sign do not.
  for (const std::uint32_t bits : {0x7f7fffffu, 0xff7fffffu, 0x7f800000u, 0xff800000u, 0x7fc00000u,
                                   0xffc00001u, 0x7f800001u}) {
    unsigned char in[12] = {};
    std::memcpy(in + 8, &bits, 4);  // the machine is little-endian, as the packed data
    double out[3];
    // An exponent with all bits set marks an infinity or a NaN. 0x7f7fffff masks to 0x7f000000 and
    // must pass; 0xffc00001 masks to 0x7f800000 and must not.
    EXPECT_EQ(unpack_vertices(in, 1, out), (bits & 0x7f800000u) != 0x7f800000u) << bits;
  }
}

TEST(Packed, ColoursAreRedGreenBlueAlpha) {
  const unsigned char in[] = {255, 0, 0, 128, 1, 2, 3, 4};
  std::uint8_t out[8];
  unpack_colors(in, 2, out);
  EXPECT_EQ(std::vector<int>(out, out + 8), (std::vector<int>{255, 0, 0, 128, 1, 2, 3, 4}));
}

TEST(Packed, FirstNonFiniteVertex) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> finite = {0, 1, 2, -3e38, 3e38, 5};
  // The vertex count itself as the result means that no bad vertex was found, hence 0 for an empty
  // array.
  EXPECT_EQ(first_non_finite(finite.data(), 2), 2u);
  EXPECT_EQ(first_non_finite(finite.data(), 0), 0u);
  for (const double bad : {nan, inf, -inf}) {
    for (std::size_t at = 0; at < 6; ++at) {
      std::vector<double> v = finite;
      v[at] = bad;
      // `at` counts doubles but the result counts vertices: a bad value at 4 lies in vertex 1.
      EXPECT_EQ(first_non_finite(v.data(), 2), at / 3) << at;
    }
  }
}

TEST(Packed, TwoSidedFacesReverseOnTheCopy) {
  std::vector<std::int64_t> faces(12);
  two_sided_faces(7, faces.data());  // two faces; the seventh corner belongs to none
  // The back faces use a second copy of the vertices, shifted by the full count 7 and not by 6:
  // corners 0, 1, 2 become 7, 8, 9 and are written as 9, 8, 7.
  EXPECT_EQ(faces, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 9, 8, 7, 12, 11, 10}));
  std::vector<std::int64_t> none(3, -1);
  two_sided_faces(2, none.data());  // no whole face: nothing written
  EXPECT_EQ(none, (std::vector<std::int64_t>{-1, -1, -1}));
}
