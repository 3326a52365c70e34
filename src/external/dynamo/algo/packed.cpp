/*
 * Converts packed vertices and colours into plain arrays and builds the face indices of a
 * two-sided mesh. No function allocates or keeps state, so a caller sizes each output first and
 * can convert a buffer piece by piece. Unpacking only flags that a coordinate is not finite; a
 * separate scan of the result then finds the vertex that holds it.
 */
#include "external/dynamo/algo/packed.hpp"

#include <bit>
#include <cmath>
#include <cstring>

namespace lumora::dynamo {

std::size_t packed_vertex_count(std::size_t bytes) {
  return bytes / kPackedValueBytes / 3;
}

bool unpack_vertices(const unsigned char* in, std::size_t count, double* out) {
  constexpr std::uint32_t kExponent = 0x7f800000;  // all ones: NaN or infinite
  const std::size_t n = count * 3;
  bool non_finite = false;
  for (std::size_t i = 0; i < n; ++i, in += kPackedValueBytes) {
    const std::uint32_t bits = std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 |
                               std::uint32_t{in[2]} << 16 | std::uint32_t{in[3]} << 24;
    // The flag is gathered without leaving the loop, so `out` is filled completely even when the
    // result is false.
    non_finite |= (bits & kExponent) == kExponent;
    out[i] = static_cast<double>(std::bit_cast<float>(bits));
  }
  return !non_finite;
}

std::size_t first_non_finite(const double* vertices, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, vertices += 3) {
    if (!std::isfinite(vertices[0]) || !std::isfinite(vertices[1]) || !std::isfinite(vertices[2]))
      return i;
  }
  return count;
}

void copy_vertices(const double* in, std::size_t count, double* out, bool negate) {
  const std::size_t n = count * 3;
  if (negate) {
    for (std::size_t i = 0; i < n; ++i) out[i] = -in[i];
  } else {
    std::memcpy(out, in, n * sizeof(double));
  }
}

void unpack_colors(const unsigned char* in, std::size_t count, std::uint8_t* out) {
  // Masking the little-endian value channel by channel gives its bytes in stored order.
  std::memcpy(out, in, count * kPackedValueBytes);
}

void two_sided_faces(std::size_t corners, std::int64_t* out) {
  const std::size_t k = corners / 3;
  const auto n = static_cast<std::int64_t>(corners);
  // Reversed faces follow the k front ones, but their indices shift by n, not 3 * k: with 7
  // corners, k is 2 and the first reversed face is 9, 8, 7.
  std::int64_t* back = out + 3 * k;
  for (std::size_t i = 0; i < k; ++i) {
    const auto a = static_cast<std::int64_t>(3 * i);
    out[3 * i] = a;
    out[3 * i + 1] = a + 1;
    out[3 * i + 2] = a + 2;
    back[3 * i] = a + 2 + n;
    back[3 * i + 1] = a + 1 + n;
    back[3 * i + 2] = a + n;
  }
}

}  // namespace lumora::dynamo
