// Block-wise base64 decoding, gzip decompression and value extraction.
#include "external/fenwix/algo/codec.hpp"
#include "external/fenwix/algo/extract.hpp"

#include <gtest/gtest.h>

#include <zlib.h>
#include "stream_test_util.hpp"

#include <functional>
#include <random>
#include <string>

using namespace lumora::fenwix;
using stream_test::error_kind;

namespace {

// Exercises the streaming decoders and the extraction of JSON values on data that the tests encode
// themselves. `base64` and `gzip` prepare the input, `decode_split` and `inflate_split` feed it
// back in steps of a chosen size, and the result must not depend on the split. Both of these call
// `finish` after the last piece, since input that stops short can be told from input still to come
// only then. Error cases are compared by the kind of StreamError, and the fixed seeds make a
// failing case repeatable.
std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  // About one byte in seven can have any value and the others are letters from a to d, so the data
  // compresses but still holds bytes outside ASCII.
  for (auto& c : s) c = static_cast<char>(rng() % 7 == 0 ? rng() : 'a' + rng() % 4);
  return s;
}

std::string base64(const std::string& data) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    // The casts must come before the shifts: where char is signed, a negative byte would fill the
    // high bits and v >> 18 would index outside the table.
    const auto v = (static_cast<unsigned char>(data[i]) << 16) |
                   (static_cast<unsigned char>(data[i + 1]) << 8) |
                   static_cast<unsigned char>(data[i + 2]);
    out += a[v >> 18];
    out += a[(v >> 12) & 63];
    out += a[(v >> 6) & 63];
    out += a[v & 63];
  }
  // One byte left gives two characters and two '='. For 'D' (0x44) v is 0x440000, which yields 17
  // and 0, so "RA==".
  if (data.size() - i == 1) {
    const auto v = static_cast<unsigned char>(data[i]) << 16;
    out += a[v >> 18];
    out += a[(v >> 12) & 63];
    out += "==";
  } else if (data.size() - i == 2) {
    const auto v = (static_cast<unsigned char>(data[i]) << 16) |
                   (static_cast<unsigned char>(data[i + 1]) << 8);
    out += a[v >> 18];
    out += a[(v >> 12) & 63];
    out += a[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string gzip(const std::string& data) {
  z_stream zs{};
  // Adding 16 to the window bits asks zlib for a gzip header and trailer instead of its own
  // format.
  deflateInit2(&zs, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The buffer holds the worst case, so a single deflate call can finish the stream; it is cut to
  // total_out afterwards.
  std::string out(deflateBound(&zs, data.size()) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

std::string decode_split(const std::string& text, std::size_t step) {
  Base64Decoder decoder;
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += step) {
    decoder.feed(text.data() + i, std::min(step, text.size() - i), out);
  }
  decoder.finish();
  return out;
}

// The decoded bytes, or "error" when the text does not decode.
std::string outcome(const std::string& text, std::size_t step) {
  try {
    return decode_split(text, step);
  } catch (const StreamError&) {
    return "error";
  }
}

std::string inflate_split(const std::string& data, std::size_t step) {
  StringWriter w;
  // The inflater writes into `w`, which is therefore declared first and outlives it.
  GzipInflater inflater(w);
  for (std::size_t i = 0; i < data.size(); i += step) {
    inflater.feed(data.data() + i, std::min(step, data.size() - i));
  }
  inflater.finish();
  return w.out;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Base64

class Base64Splits : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Base64Splits, DecodeLikeTheWholeText) {
  // The sizes leave every remainder by three. The largest, 70001 bytes, becomes 93336 characters,
  // so even steps of 65536 split it, while 1 << 20 passes it whole.
  for (std::size_t n : {0u, 1u, 2u, 3u, 100u, 59049u, 70001u}) {
    const std::string data = random_bytes(n, static_cast<unsigned>(n));
    EXPECT_EQ(decode_split(base64(data), GetParam()), data) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, Base64Splits, ::testing::Values(1, 3, 4, 7, 65536, 1 << 20));

TEST(Base64, PaddingCompletesTheGroupInAnySplit) {
  for (std::size_t step : {1u, 2u, 7u}) {
    EXPECT_EQ(decode_split("QUJDRA==", step), "ABCD");
    // A line break between the two padding characters must not end the group early.
    EXPECT_EQ(decode_split("QUJDRA=\n=", step), "ABCD");
    EXPECT_EQ(decode_split("QUJDRUY=", step), "ABCEF");
  }
}

TEST(Base64, CharactersOutsideTheAlphabetAreSkipped) {
  // The skipped characters shift the letters against the steps of five, so groups have to be
  // counted in alphabet characters, not in input positions.
  EXPECT_EQ(decode_split("aGVs\nbG8g\r\nd29y bGQ=", 5), "hello world");
}

// Text read sixteen characters at a time decodes as text read one character at a time: every
// character of the alphabet, and a character just outside its ranges or a padding character
// at each place of a block.
TEST(Base64, WideBlocksDecodeLikeSingleCharacters) {
  std::mt19937 rng(7);
  std::string data(3000, '\0');
  for (auto& c : data) c = static_cast<char>(rng());
  // 3000 bytes divide by three, so the text has no padding of its own and the '=' inserted below
  // is the sole one.
  const std::string text = base64(data);
  EXPECT_EQ(decode_split(text, text.size()), data);
  // Forty places cover two whole blocks of sixteen and part of a third.
  for (std::size_t at = 0; at < 40; ++at) {
    for (const char odd :
         {'\n', ' ', '*', ',', '-', '.', ':', '@', '[', '_', '`', '{', '\x7f', '\x80', '\xff'}) {
      std::string t = text;
      t.insert(at, 1, odd);
      EXPECT_EQ(decode_split(t, t.size()), data) << at << " " << static_cast<int>(odd);
    }
    std::string padded = text;
    padded.insert(at, 1, '=');
    // Whether a stray '=' is an error may depend on its place; the test asks just that the wide
    // and the single-character paths agree.
    EXPECT_EQ(outcome(padded, padded.size()), outcome(padded, 1)) << at;
  }
}

// Each text has a whole group followed by an incomplete one. Padding is required in full: "RA"
// with a single '=' fails, even when more characters follow.
TEST(Base64, LeftoverCharactersAreAnError) {
  for (const char* text : {"QUJD"
                           "Q",
                           "QUJD"
                           "QQ",
                           "QUJD"
                           "QUI",
                           "QUJD"
                           "RA=",
                           "QUJD"
                           "RA=QUJD"}) {
    EXPECT_EQ(error_kind([&] { decode_split(text, 4); }), ErrorKind::Base64) << text;
  }
}

// ---------------------------------------------------------------------------------
// Gzip

TEST(Gzip, DecompressesInAnySplit) {
  const std::string data = random_bytes(300000, 3);
  const std::string packed = gzip(data);
  for (std::size_t step : {1u, 13u, 4096u, 1u << 20}) EXPECT_EQ(inflate_split(packed, step), data);
}

TEST(Gzip, EmptyInputGivesNothing) {
  // No input at all counts as a complete stream without members, whereas one byte of a member is
  // already a truncated one.
  EXPECT_EQ(inflate_split("", 1), "");
}

TEST(Gzip, ConcatenatedMembersAndZeroPadding) {
  // Zero bytes behind the last member are accepted as padding; other bytes there, such as "xyz" in
  // the test of trailing data, are an error.
  EXPECT_EQ(inflate_split(gzip("one ") + gzip("two") + std::string(5, '\0'), 3), "one two");
}

TEST(Gzip, TruncatedStreamIsAnError) {
  const std::string packed = gzip(random_bytes(5000, 9));
  // The cuts fall inside the ten-byte header, right behind it, in the middle of the data, and
  // before the last byte of the trailer, when all the content has already been decoded.
  for (std::size_t cut : {std::size_t{1}, std::size_t{10}, packed.size() / 2, packed.size() - 1}) {
    EXPECT_EQ(error_kind([&] { inflate_split(packed.substr(0, cut), 64); }),
              ErrorKind::GzipTruncated)
        << cut;
  }
}

TEST(Gzip, CorruptOrTrailingDataIsAnError) {
  std::string packed = gzip(random_bytes(5000, 11));
  EXPECT_EQ(error_kind([&] { inflate_split("plain text, no gzip", 64); }), ErrorKind::Gzip);
  EXPECT_EQ(error_kind([&] { inflate_split(packed + "xyz", 64); }), ErrorKind::GzipTrailing);
  // The damage comes last because the check of trailing data needs the intact stream. Should the
  // changed bytes still decode, the checksum in the trailer no longer fits.
  packed[packed.size() / 2] ^= 0x55;
  packed[packed.size() / 2 + 1] ^= 0x55;
  EXPECT_EQ(error_kind([&] { inflate_split(packed, 64); }), ErrorKind::Gzip);
}

namespace {

// What zlib's inflate says of `data` as a whole: the text Python's zlib.error gives it, or
// "" when it finds no fault.
std::string zlib_verdict(const std::string& data) {
  z_stream zs{};
  inflateInit2(&zs, 16 + MAX_WBITS);
  // inflate is called once, so the buffer must hold the whole output; with too little room the
  // call would stop early and later damage would go unseen.
  std::string out(1 << 22, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&zs, Z_NO_FLUSH);
  std::string verdict;
  // Z_OK and Z_BUF_ERROR mean that more input or room is wanted, not that the data is damaged.
  // Damaged data gives Z_DATA_ERROR, so the text starts with "Error -3".
  if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
    verdict = "Error " + std::to_string(rc) + " while decompressing data: " + zs.msg;
  }
  inflateEnd(&zs);
  return verdict;
}

// An empty result stands both for no error and for a StreamError of another kind. The caller
// asserts that the expected text is not empty, so neither can pass for a match.
std::string gzip_error_text(const std::function<void()>& f) {
  try {
    f();
  } catch (const StreamError& e) {
    if (e.kind() == ErrorKind::Gzip) return e.what();
  }
  return "";
}

}  // namespace

TEST(Gzip, DamagedDataGivesZlibsOwnTextWithEveryInflate) {
  std::string data;
  for (int i = 0; i < 100; ++i)
    for (int b = 0; b < 256; ++b) data += static_cast<char>(b);
  std::string packed = gzip(data);
  // Starting at 12 leaves the ten-byte gzip header intact, so the fault lies in the compressed
  // data and not in the recognition of the format.
  for (std::size_t i = 12; i < 30; ++i) packed[i] = static_cast<char>(packed[i] ^ 0x55);
  const std::string expected = zlib_verdict(packed);
  ASSERT_NE(expected, "");
  EXPECT_EQ(gzip_error_text([&] {
              StringWriter w;
              GzipInflater inflater(w, Inflate::Zlib);
              // `finish` is not called: the damage has to be reported by `feed` itself.
              inflater.feed(packed.data(), packed.size());
            }),
            expected);
  const std::string doc = "{\"v\": \"" + base64(packed) + "\"}";
  ExtractOptions options;
  options.decompress = true;
  EXPECT_EQ(gzip_error_text([&] {
              MemoryReader reader(doc);
              StringWriter w;
              extract_value(reader, "v", options, w);
            }),
            expected);
}

// ---------------------------------------------------------------------------------
// Extraction

namespace {

std::string extract(const std::string& doc, const std::string& key, ExtractOptions options,
                    Extracted* result = nullptr) {
  MemoryReader reader(doc);
  StringWriter w;
  const Extracted r = extract_value(reader, key, options, w);
  if (result) *result = r;
  return w.out;
}

}  // namespace

TEST(Extract, Base64AndGzipValueBesideNestedNamesakes) {
  const std::string data = random_bytes(200000, 5);
  // The nested "out" comes first in the text, so a search that ignored depth would return the
  // wrong value.
  const std::string doc = "{\"files\": {\"out\": \"bm90IHRoaXM=\"}, \"out\": \"" +
                          base64(gzip(data)) + "\", \"tail\": 1}";
  ExtractOptions options;
  options.decompress = true;
  EXPECT_EQ(extract(doc, "out", options), data);
  // Each option switched off leaves one more layer in place: first the gzip bytes, then the base64
  // text as it stands in the document.
  options.decompress = false;
  EXPECT_EQ(extract(doc, "out", options), gzip(data));
  options.base64_decode = false;
  EXPECT_EQ(extract(doc, "out", options), base64(gzip(data)));
}

TEST(Extract, EscapedSlashesInBase64AreDecoded) {
  // Some JSON writers escape "/" as "\/".
  const std::string data = "\xff\xff\xfe";  // base64 "///+"
  ExtractOptions options;
  EXPECT_EQ(extract(R"({"v": "\/\/\/+"})", "v", options), data);
}

TEST(Extract, NullGivesNoContent) {
  // Starts as the other outcome, so the check below fails unless the call really reports Null.
  Extracted r = Extracted::Written;
  EXPECT_EQ(extract(R"({"v": null})", "v", ExtractOptions{}, &r), "");
  EXPECT_EQ(r, Extracted::Null);
}

TEST(Extract, NonStringValues) {
  ExtractOptions raw;
  raw.base64_decode = false;
  // With decoding off, a value that is not a string comes out as its JSON text, inner space
  // included.
  EXPECT_EQ(extract(R"({"v": [1, 2]})", "v", raw), "[1, 2]");
  EXPECT_EQ(error_kind([] { extract(R"({"v": 12})", "v", ExtractOptions{}); }), ErrorKind::Base64);
}

TEST(Extract, SizeLimit) {
  const std::string data(100000, 'z');
  const std::string doc = "{\"v\": \"" + base64(gzip(data)) + "\"}";
  ExtractOptions options;
  options.decompress = true;
  // The limit is inclusive and applies to the decompressed size: 100000 bytes pass at 100000 and
  // fail at 99999, although the compressed text is far shorter than either.
  options.limit = data.size();
  EXPECT_EQ(extract(doc, "v", options), data);
  options.limit = data.size() - 1;
  EXPECT_EQ(error_kind([&] { extract(doc, "v", options); }), ErrorKind::TooLarge);
}
