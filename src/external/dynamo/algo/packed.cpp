#include "external/dynamo/algo/packed.hpp"

#include <bit>
#include <cstring>

namespace lumora::dynamo {

std::size_t packed_vertex_count(std::size_t bytes) {
  return bytes / kPackedValueBytes / 3;
}

void unpack_vertices(const unsigned char* in, std::size_t count, double* out) {
  const std::size_t n = count * 3;
  for (std::size_t i = 0; i < n; ++i, in += kPackedValueBytes) {
    std::uint32_t bits = std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 |
                         std::uint32_t{in[2]} << 16 | std::uint32_t{in[3]} << 24;
    out[i] = static_cast<double>(std::bit_cast<float>(bits));
  }
}

void unpack_colors(const unsigned char* in, std::size_t count, std::uint8_t* out) {
  // Masking the little-endian value channel by channel gives its bytes in stored order.
  std::memcpy(out, in, count * kPackedValueBytes);
}

}  // namespace lumora::dynamo
