// Packed geometry buffers of Dynamo: little-endian 32-bit floats and RGBA colours.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumora::dynamo {

inline constexpr std::size_t kPackedValueBytes = 4;

// Whole (x, y, z) vertices in `bytes` bytes of packed floats; one or two floats left over
// form no vertex. `bytes` must be a multiple of kPackedValueBytes.
std::size_t packed_vertex_count(std::size_t bytes);

// Reads `count` vertices (3 * count little-endian floats) from `in` into `out` as doubles.
// Returns false when a coordinate is NaN or infinite.
bool unpack_vertices(const unsigned char* in, std::size_t count, double* out);

// The index of the first of `count` (x, y, z) vertices with a coordinate that is NaN or
// infinite, or `count` when all are finite.
std::size_t first_non_finite(const double* vertices, std::size_t count);

// Copies `count` vertices from `in` to `out`, each coordinate negated when `negate` is set.
void copy_vertices(const double* in, std::size_t count, double* out, bool negate);

// Reads `count` colours (little-endian unsigned 32-bit values, red in bits 0-7, green 8-15,
// blue 16-23, alpha 24-31) from `in` into `out` as red, green, blue, alpha bytes.
void unpack_colors(const unsigned char* in, std::size_t count, std::uint8_t* out);

// The faces of a two-sided mesh over `corners` vertices followed by their copy: corners 3i,
// 3i + 1, 3i + 2 form face i, and face k + i is face i reversed on the copy (each index plus
// `corners`), k = corners / 3. `out` holds 2k rows of three indices.
void two_sided_faces(std::size_t corners, std::int64_t* out);

}  // namespace lumora::dynamo
