// Packed little-endian floats and colours.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "external/dynamo/algo/packed.hpp"

using namespace lumora::dynamo;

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
  unpack_vertices(in, 1, out);
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[1], -2.5);
  EXPECT_EQ(out[2], static_cast<double>(0.1f));
}

TEST(Packed, ColoursAreRedGreenBlueAlpha) {
  const unsigned char in[] = {255, 0, 0, 128, 1, 2, 3, 4};
  std::uint8_t out[8];
  unpack_colors(in, 2, out);
  EXPECT_EQ(std::vector<int>(out, out + 8), (std::vector<int>{255, 0, 0, 128, 1, 2, 3, 4}));
}
