/*
 * Lists the offsets of pattern copies as one flat array of components, leaving out the original at
 * offset zero. Both patterns set the dimension before any early return, so an empty result still
 * tells its vector size.
 */
#include "geometry/algo/gltf.hpp"

#include <algorithm>

namespace lumora::geometry::algo::gltf {

Translations linear_pattern_translations(std::span<const double> direction, std::int64_t count,
                                         double spacing) {
  Translations out;
  out.dimension = direction.size();
  // Returning here also keeps count - 1 from going negative before the cast to an unsigned size.
  if (count <= 1) return out;
  out.values.reserve(static_cast<std::size_t>(count - 1) * direction.size());
  for (std::int64_t i = 1; i < count; ++i)
    for (const double d : direction) out.values.push_back(spacing * d * static_cast<double>(i));
  return out;
}

Translations bidirectional_pattern_translations(std::span<const double> direction_1,
                                                std::span<const double> direction_2,
                                                std::int64_t count_1, std::int64_t count_2,
                                                double spacing_1, double spacing_2) {
  Translations out;
  out.dimension = std::min(direction_1.size(), direction_2.size());
  if (count_1 <= 0 || count_2 <= 0) return out;
  // The - 1 stands for the skipped base place. Counts 2 and 3 give five vectors, for (i, j) =
  // (0,1), (0,2), (1,0), (1,1), (1,2).
  out.values.reserve(static_cast<std::size_t>(count_1 * count_2 - 1) * out.dimension);
  for (std::int64_t i = 0; i < count_1; ++i)
    for (std::int64_t j = 0; j < count_2; ++j) {
      if (i == 0 && j == 0) continue;
      for (std::size_t k = 0; k < out.dimension; ++k)
        out.values.push_back(spacing_1 * direction_1[k] * static_cast<double>(i) +
                             spacing_2 * direction_2[k] * static_cast<double>(j));
    }
  return out;
}

}  // namespace lumora::geometry::algo::gltf
