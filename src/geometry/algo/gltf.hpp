// Placement of the copies of a pattern in an exported scene: the translation of every copy,
// in the order in which the copies are made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lumora::geometry::algo::gltf {

// Translation vectors of `dimension` components each, one after the other.
struct Translations {
  std::size_t dimension = 0;
  std::vector<double> values;

  std::size_t count() const { return dimension == 0 ? 0 : values.size() / dimension; }
};

// Copies 1 .. count - 1 along `direction`: component k of copy i is spacing * direction[k] * i.
// The direction is not normalised; a count of 1 or less gives no copy.
Translations linear_pattern_translations(std::span<const double> direction, std::int64_t count,
                                         double spacing);

// Copies on the grid i = 0 .. count_1 - 1 (outer), j = 0 .. count_2 - 1 (inner), without the
// base place (0, 0): component k is spacing_1 * direction_1[k] * i + spacing_2 *
// direction_2[k] * j, for as many components as the shorter direction has.
Translations bidirectional_pattern_translations(std::span<const double> direction_1,
                                                std::span<const double> direction_2,
                                                std::int64_t count_1, std::int64_t count_2,
                                                double spacing_1, double spacing_2);

}  // namespace lumora::geometry::algo::gltf
