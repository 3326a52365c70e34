// The signature tests of the common image formats.
#include "views/algo/image_type.hpp"

#include <cstring>

namespace lumora::views::algo {
namespace {

bool starts_with(std::span<const unsigned char> h, std::string_view prefix) {
  return h.size() >= prefix.size() && std::memcmp(h.data(), prefix.data(), prefix.size()) == 0;
}

bool at(std::span<const unsigned char> h, std::size_t offset, std::string_view text) {
  return h.size() >= offset + text.size() &&
         std::memcmp(h.data() + offset, text.data(), text.size()) == 0;
}

// A Netpbm header: "P", the format digit, then white space.
bool netpbm(std::span<const unsigned char> h, char plain, char raw) {
  if (h.size() < 3 || h[0] != 'P' || (h[1] != plain && h[1] != raw)) return false;
  return h[2] == ' ' || h[2] == '\t' || h[2] == '\n' || h[2] == '\r';
}

}  // namespace

std::string_view image_type(std::span<const unsigned char> h) {
  using namespace std::string_view_literals;
  // JPEG: a JFIF or Exif marker segment at offset 6, or a file that opens with
  // a quantisation table.
  if (at(h, 6, "JFIF") || at(h, 6, "Exif") || starts_with(h, "\xff\xd8\xff\xdb"sv)) return "jpeg";
  if (starts_with(h, "\x89PNG\r\n\x1a\n"sv)) return "png";
  if (starts_with(h, "GIF87a") || starts_with(h, "GIF89a")) return "gif";
  if (starts_with(h, "MM") || starts_with(h, "II")) return "tiff";
  if (starts_with(h, "\x01\xda"sv)) return "rgb";
  if (netpbm(h, '1', '4')) return "pbm";
  if (netpbm(h, '2', '5')) return "pgm";
  if (netpbm(h, '3', '6')) return "ppm";
  if (starts_with(h, "\x59\xa6\x6a\x95"sv)) return "rast";
  if (starts_with(h, "#define ")) return "xbm";
  if (starts_with(h, "BM")) return "bmp";
  if (starts_with(h, "RIFF") && at(h, 8, "WEBP")) return "webp";
  if (starts_with(h, "\x76\x2f\x31\x01"sv)) return "exr";
  return {};
}

}  // namespace lumora::views::algo
