// Recognition of an image file's format from its leading bytes.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace lumora::views::algo {

// How many leading bytes the recognition looks at.
inline constexpr std::size_t kImageHeadSize = 32;

// The lower-case name of the format whose signature `head` starts with ("png",
// "jpeg", "gif", "tiff", "rgb", "pbm", "pgm", "ppm", "rast", "xbm", "bmp",
// "webp", "exr"), tested in this order, or an empty view when the bytes match
// none.
std::string_view image_type(std::span<const unsigned char> head);

}  // namespace lumora::views::algo
