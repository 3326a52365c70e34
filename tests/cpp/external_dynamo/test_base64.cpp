// Canonical base64 decoding in pieces (runtime/base64.hpp), as the geometry members use it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runtime/base64.hpp"

namespace base64 = lumora::base64;

namespace {

// Checks the piecewise decoder against a small reference encoder. `encode` turns groups of three
// bytes into canonical text, and `decode` collects the decoded bytes together with the size of
// each piece handed to the callback. The size of a text is computed separately from its decoding,
// so a text can have a size and still be refused.
std::string encode(const std::vector<unsigned char>& data) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, data.size() - i);
    std::uint32_t v = std::uint32_t{data[i]} << 16;
    if (n > 1) v |= std::uint32_t{data[i + 1]} << 8;
    if (n > 2) v |= data[i + 2];
    // n bytes give n + 1 characters and '=' fills the rest. The single byte 0x41 makes v 0x410000,
    // whose first two groups of six bits are both 16, so the text is "QQ==".
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? alphabet[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

// The decoded bytes and the sizes of the pieces they came in; false when refused.
bool decode(std::string_view text, std::vector<unsigned char>& out,
            std::vector<std::size_t>& pieces) {
  return base64::decode_pieces(text, [&](const unsigned char* p, std::size_t n) {
    out.insert(out.end(), p, p + n);
    pieces.push_back(n);
  });
}

}  // namespace

TEST(Base64, DecodesWhatItEncodedInWholePieces) {
  std::mt19937 rng(5);
  for (std::size_t size : {0, 1, 2, 3, 4, 5, 3071, 3072, 3073, 3074, 3075, 6144, 9000}) {
    std::vector<unsigned char> data(size);
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    const std::string text = encode(data);
    ASSERT_EQ(base64::decoded_size(text), size);
    std::vector<unsigned char> out;
    std::vector<std::size_t> pieces;
    ASSERT_TRUE(decode(text, out, pieces)) << size;
    EXPECT_EQ(out, data) << size;
    // A piece before the last must be full. Writing i + 1 < size() avoids the wrap of size() - 1
    // when empty input gives no pieces.
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_EQ(pieces[i], base64::kPieceBytes);
    if (!pieces.empty()) EXPECT_LE(pieces.back(), base64::kPieceBytes);
  }
}

TEST(Base64, IgnoresThePaddingBits) {
  std::vector<unsigned char> out;
  std::vector<std::size_t> pieces;
  ASSERT_TRUE(
      decode("QR==", out, pieces));  // "Q" holds 010000, "R" 010001: the final 0001 is padding
  EXPECT_EQ(out, std::vector<unsigned char>{'A'});
  // `decode` appends to `out`, so the byte of the first text has to go before the next comparison.
  out.clear();
  // "L" is 001011: its first four bits complete 'B', and the final 11 is padding that must be
  // ignored.
  ASSERT_TRUE(decode("QUL=", out, pieces));
  EXPECT_EQ(out, (std::vector<unsigned char>{'A', 'B'}));
}

TEST(Base64, LengthAndPaddingThatAreNotCanonicalHaveNoSize) {
  for (const char* text : {"Q", "QQ", "QQ=", "QUJDR", "QUJDRA="})
    EXPECT_FALSE(base64::decoded_size(text)) << text;
  EXPECT_EQ(base64::decoded_size(""), 0u);
  EXPECT_EQ(base64::decoded_size("QQ=="), 1u);
  EXPECT_EQ(base64::decoded_size("QUI="), 2u);
}

TEST(Base64, RefusesCharactersOutsideTheAlphabet) {
  std::string long_text = encode(std::vector<unsigned char>(5000, 7));
  long_text[4500] = '-';  // in the second piece: the first one has gone out already
  // The explicit length 4 keeps the text behind the embedded zero byte, where a plain C string
  // would end.
  for (const std::string& text : std::vector<std::string>{
           "QUJ-", "QUJ_", "QU D", "QU\nD", "Q===", "====", "QQ=A", "QQ==QQ==", "QUJ=QUJD",
           std::string("QU\0D", 4), "QUJ\xc3", long_text}) {
    std::vector<unsigned char> out;
    std::vector<std::size_t> pieces;
    // These texts have lengths divisible by four, so they do have a size; the fault must be found
    // while decoding.
    ASSERT_TRUE(base64::decoded_size(text)) << text;
    EXPECT_FALSE(decode(text, out, pieces)) << text;
  }
}
