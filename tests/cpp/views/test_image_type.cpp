// Image format recognition from leading bytes.
#include "views/algo/image_type.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using lumora::views::algo::image_type;
using namespace std::string_literals;

// Passes the length along with the pointer, so zero bytes inside a signature count as content
// instead of ending it.
std::string_view of(const std::string& bytes) {
  return image_type({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

TEST(ImageType, RecognisesEachSignature) {
  // The s suffix keeps embedded zeros: "II*\x00"s has four bytes, while a plain literal would stop
  // after three. "Exif" stands in a literal of its own because its E would otherwise be read as
  // another hex digit of \x34.
  const std::pair<std::string, std::string_view> cases[] = {
      {"\x89PNG\r\n\x1a\nrest"s, "png"},
      {"\xff\xd8\xff\xe0\x00\x10JFIF\x00"s, "jpeg"},
      {"\xff\xd8\xff\xe1\x12\x34"
       "Exif\x00\x00"s,
       "jpeg"},
      {"\xff\xd8\xff\xdb\x00\x43"s, "jpeg"},
      {"GIF89a....", "gif"},
      {"GIF87a", "gif"},
      {"II*\x00"s, "tiff"},
      {"MM\x00*"s, "tiff"},
      {"\x01\xda\x01", "rgb"},
      {"P4\n1 1\n", "pbm"},
      {"P2 3", "pgm"},
      {"P6\r", "ppm"},
      {"\x59\xa6\x6a\x95", "rast"},
      {"#define x_width 1", "xbm"},
      {"BM\x36\x00"s, "bmp"},
      {"RIFF\x24\x00\x00\x00WEBPVP8 "s, "webp"},
      {"\x76\x2f\x31\x01", "exr"},
  };
  for (const auto& [bytes, type] : cases) EXPECT_EQ(of(bytes), type) << bytes;
}

TEST(ImageType, UnknownShortAndEmptyContent) {
  EXPECT_TRUE(of("").empty());
  EXPECT_TRUE(of("<svg xmlns='http://www.w3.org/2000/svg'/>").empty());
  // Six of the eight PNG signature bytes are not enough.
  EXPECT_TRUE(of("\x89PNG\r\n"s).empty());
  EXPECT_TRUE(of("P7 1").empty());
  // RIFF is a container shared with other formats, so the tag at offset 8 decides.
  EXPECT_TRUE(of("RIFF\x24\x00\x00\x00WAVE"s).empty());
  // The JFIF marker must stand at offset 6 exactly.
  EXPECT_TRUE(of("\xff\xd8\xff\xe0\x00JFIF"s).empty());
}

}  // namespace
