// Kernels of the streamed result reader: pattern search, JSON value location and streaming.
#include "external/fenwix/algo/json_scan.hpp"
#include "external/fenwix/algo/stream.hpp"

#include <gtest/gtest.h>

#include "stream_test_util.hpp"

#include <random>
#include <string>
#include <vector>

using namespace lumora::fenwix;
using stream_test::error_kind;

namespace {

// Each call gets a fresh MemoryReader, so no search depends on where an earlier one left its
// reader. The result is a byte offset from the beginning of the text, not from `start`, and -1
// means not found.
std::int64_t find(const std::string& doc, const std::string& word, std::int64_t start,
                  std::size_t buffer) {
  MemoryReader reader(doc);
  return find_word_position(reader, word, start, buffer);
}

// All pieces of the value of `key`, and the pieces themselves.
std::string stream_value(const std::string& doc, const std::string& key, std::size_t max,
                         std::vector<std::string>* pieces = nullptr) {
  // The stream reads through this very reader, as the tell() checks further down show, so the
  // reader is declared first and outlives it.
  MemoryReader reader(doc);
  ValueStream stream(reader, key);
  std::string piece, all;
  // next() returns false once the value is used up. Errors are thrown out of it, so a bad value
  // leaves this function without a result, although `pieces` keeps what came before.
  while (stream.next(piece, max)) {
    if (pieces) pieces->push_back(piece);
    all += piece;
  }
  return all;
}

}  // namespace

// ---------------------------------------------------------------------------------
// find_word_position

TEST(FindWord, StraddlingTwoReadsIsFoundAtItsAbsolutePosition) {
  // Reads of 8 bytes: the word occupies bytes 6..9.
  EXPECT_EQ(find("abcdefWORDxyz", "WORD", 0, 8), 6);
}

// The word fills bytes 10 to 12 of a 13-byte text, so with 4-byte reads a match must still be
// recognised when the text ends right behind it.
TEST(FindWord, WordEndingAtTheLastByte) {
  EXPECT_EQ(find("0123456789end", "end", 0, 4), 10);
}

// Two of the three bytes match when the text runs out at byte 12. Such a partial match must give
// -1, not position 10.
TEST(FindWord, WordRunningPastTheEndIsNotFound) {
  EXPECT_EQ(find("0123456789en", "end", 0, 4), -1);
}

// The buffer has to hold the whole word: three bytes do for "key". Two are refused with an
// Argument error although the word is in the text, so a caller never mistakes a useless buffer for
// a missing word.
TEST(FindWord, BufferEqualToWordIsAcceptedOneLessIsRefused) {
  EXPECT_EQ(find("xxkeyxx", "key", 0, 3), 2);
  EXPECT_EQ(error_kind([] { find("xxkeyxx", "key", 0, 2); }), ErrorKind::Argument);
}

// A start of 3 is the first offset behind "abc", and 10 is far behind it. Both are ordinary
// misses, in contrast to a negative start, which raises an error.
TEST(FindWord, StartAtOrPastTheEnd) {
  EXPECT_EQ(find("abc", "c", 3, 16), -1);
  EXPECT_EQ(find("abc", "c", 10, 16), -1);
}

TEST(FindWord, NegativeStartIsTheReadersSeekError) {
  EXPECT_EQ(error_kind([] { find("abc", "b", -1, 16); }), ErrorKind::Argument);
}

TEST(FindWord, FirstReadStartsTheOverlapBeforeStart) {
  // "ab" begins at 1, one byte before start 2: the first read starts there and finds it.
  EXPECT_EQ(find("xabxxab", "ab", 2, 4), 1);
  // A three-byte word has an overlap of two, so start 4 searches from byte 2 and meets the word at
  // 3, while start 6 searches from byte 4 and has already passed it. The buffer is larger than the
  // text, so the result depends on the starting point alone.
  EXPECT_EQ(find("0123456789abcdefghij", "345", 4, 65536), 3);
  EXPECT_EQ(find("0123456789abcdefghij", "345", 6, 65536), -1);
  // A start below the overlap reads from the start; a one-byte word from the start exactly.
  EXPECT_EQ(find("abcabc", "abc", 1, 8), 3);
  // One byte has an overlap of zero: the search begins at byte 2, and the "a" at byte 1 stays
  // unseen.
  EXPECT_EQ(find("xax", "a", 2, 8), -1);
}

// std::string::find serves as the reference. Three letters and words of one to four bytes make
// matches, near matches and repeats frequent, which is where a search across read boundaries is
// easily wrong.
TEST(FindWord, AgreesWithPlainSearchOnRandomDocuments) {
  // A fixed seed gives the same documents on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::string doc(rng() % 200, 'a');
    for (auto& c : doc) c = static_cast<char>('a' + rng() % 3);
    std::string word(1 + rng() % 4, 'a');
    for (auto& c : word) c = static_cast<char>('a' + rng() % 3);
    // Sizes run from the smallest one accepted, the word's own length, to eight bytes more, so
    // that many words straddle two reads.
    const std::size_t buffer = word.size() + rng() % 9;
    // The remainder reaches size + 1, so starts at the end and one past it occur too. For the
    // reference, a four-byte word with start 5 in a ten-byte document is searched from 2, but with
    // start 1 from 1, as the overlap would reach below zero.
    const std::uint64_t start = doc.empty() ? 0 : rng() % (doc.size() + 2);
    // The search begins len(word) - 1 bytes before a start inside the document.
    const std::uint64_t from =
        start >= word.size() - 1 && start < doc.size() ? start - (word.size() - 1) : start;
    const std::size_t expected = from <= doc.size() ? doc.find(word, from) : std::string::npos;
    const std::int64_t want = expected == std::string::npos || start >= doc.size()
                                  ? -1
                                  : static_cast<std::int64_t>(expected);
    ASSERT_EQ(find(doc, word, static_cast<std::int64_t>(start), buffer), want)
        << "doc=" << doc << " word=" << word << " start=" << start << " buffer=" << buffer;
  }
}

// ---------------------------------------------------------------------------------
// Value location and streaming

TEST(ValueStream, TopLevelKeyWinsOverAnEarlierNestedKey) {
  // Both nested "data" keys come first in the text, one in an object and one in an object inside a
  // list. A search that ignored depth would return "nested".
  const std::string doc =
      R"({"meta": {"data": "nested", "list": [{"data": "deeper"}]}, "data": "top"})";
  EXPECT_EQ(stream_value(doc, "data", 64), "top");
}

TEST(ValueStream, KeyOnlyNestedIsNotFound) {
  const std::string doc = R"({"meta": {"data": "nested"}, "other": 1})";
  EXPECT_EQ(error_kind([&] { stream_value(doc, "data", 64); }), ErrorKind::NotFound);
}

// Keys are compared with the raw bytes between the quotes, without decoding either side. A blank
// before the colon, an unescaped quote in the key, or é given as UTF-8 where the document writes
// an escape all miss. The Values cases below pass the escaped spellings and find them.
TEST(ValueStream, KeyIsMatchedAsWrittenWithItsColonRightAfterIt) {
  const std::pair<const char*, const char*> cases[] = {{R"({"k" : "v"})", "k"},
                                                       {R"({"a\"b": "v"})", "a\"b"},
                                                       {R"({"caf\u00e9": "v"})", "caf\xc3\xa9"}};
  for (const auto& [doc, key] : cases) {
    EXPECT_EQ(error_kind([&] { stream_value(doc, key, 64); }), ErrorKind::NotFound) << doc;
  }
}

// The document is over 1 MiB, but the first piece needs no more than the first 4096-byte buffer.
// Reading on to look for a later duplicate of the key, or to check the rest, would push tell()
// past that bound.
TEST(ValueStream, ReadsNothingPastTheFirstPieceOfTheFirstMatch) {
  const std::string doc =
      R"({"k": "abc", "big": ")" + std::string(1 << 20, 'x') + R"(", "k": "z"})";
  MemoryReader reader(doc);
  ValueStream stream(reader, "k", 4096);
  std::string piece;
  ASSERT_TRUE(stream.next(piece, 3));
  EXPECT_EQ(piece, "abc");
  EXPECT_LE(reader.tell(), 4096u);
}

// `key` is spelled as the document spells it, escapes included. `value` is the decoded text for a
// string, and the unchanged source text for any other kind.
struct Case {
  const char* doc;
  const char* key;
  const char* value;
};

class Values : public ::testing::TestWithParam<Case> {};

// Joined pieces must not depend on the piece size: 3 bytes forces many cuts, some next to escapes,
// and 65536 takes each value in one go.
TEST_P(Values, AreHandedOutDecoded) {
  const Case& c = GetParam();
  EXPECT_EQ(stream_value(c.doc, c.key, 3), c.value);
  EXPECT_EQ(stream_value(c.doc, c.key, 65536), c.value);
}

// A surrogate pair must become one four-byte character. Inside the object value the escaped quote
// and the bracket in "a\"]" must neither end the string nor close the list, and both stay as
// written. Of two equal keys the first counts.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Values,
    ::testing::Values(Case{R"({"k": "say \"hi\" \\ /\/"})", "k", "say \"hi\" \\ //"},
                      Case{R"({"k": "tab\tnl\nu\u00e9 pair\ud83d\ude00"})", "k",
                           "tab\tnl\nu\xc3\xa9 pair\xf0\x9f\x98\x80"},
                      Case{R"({"k":   "spaced"})", "k", "spaced"},
                      Case{R"({"a\"b": "escaped key"})", "a\\\"b", "escaped key"},
                      Case{R"({"caf\u00e9": "unicode key"})", "caf\\u00e9", "unicode key"},
                      Case{R"({"k": ""})", "k", ""},
                      Case{R"({"k": -12.5e+3, "n": 1})", "k", "-12.5e+3"},
                      Case{R"({"k": {"x": [1, "a\"]"], "y": null}, "z": 0})", "k",
                           R"({"x": [1, "a\"]"], "y": null})"},
                      Case{R"({"k": [true, false]})", "k", "[true, false]"},
                      Case{R"({"k": true})", "k", "true"}, Case{R"({"k": null})", "k", "null"},
                      Case{R"({"first": "x", "k": "second"})", "k", "second"},
                      Case{R"({"k": "first", "k": "second"})", "k", "first"},
                      Case{"\xEF\xBB\xBF{\"k\": \"after a byte-order mark\"}", "k",
                           "after a byte-order mark"}));

TEST(ValueStream, RestartHandsTheValueOutAgainFromItsFirstByte) {
  const std::string doc = R"({"s": "abcdefgh", "r": [1, "x"], "t": 0})";
  // One string, which is decoded, and one array, which is copied as written, so that restart() is
  // tried on both.
  for (const auto& [key, value] : {std::pair<const char*, const char*>{"s", "abcdefgh"},
                                   std::pair<const char*, const char*>{"r", R"([1, "x"])"}}) {
    MemoryReader reader(doc);
    ValueStream stream(reader, key);
    std::string piece, first, all;
    ASSERT_TRUE(stream.next(first, 3));
    // The stream stands three bytes into the value here. Without the restart the loop would
    // collect "defgh" for the first key.
    stream.restart();
    while (stream.next(piece, 3)) all += piece;
    EXPECT_EQ(all, value);
    EXPECT_EQ(first, std::string(value).substr(0, 3));
  }
}

// key_found() tells a missing key from a key whose value is broken. It must stay true after the
// Json error, since the unclosed array is met only after the key was matched.
TEST(ValueStream, KeyFoundIsKeptWhenTheValueFails) {
  MemoryReader broken(R"({"a" 1, "b": [1})");
  ValueStream before(broken, "k");
  EXPECT_EQ(error_kind([&] { before.open(); }), ErrorKind::NotFound);
  EXPECT_FALSE(before.key_found());
  MemoryReader unterminated(R"({"k": [1, )");
  ValueStream after(unterminated, "k");
  EXPECT_EQ(error_kind([&] { after.open(); }), ErrorKind::Json);
  EXPECT_TRUE(after.key_found());
}

TEST(ValueStream, PiecesNeverSplitACharacter) {
  const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z\xc3\xa9";
  const std::string doc = "{\"k\": \"" + text + "\", \"r\": [\"" + text + "\"]}";
  // The text mixes characters of one to four bytes, so sizes 1 to 11 put the limit inside each
  // kind of character at some point.
  for (std::size_t max = 1; max < 12; ++max) {
    for (const char* key : {"k", "r"}) {
      std::vector<std::string> pieces;
      const std::string all = stream_value(doc, key, max, &pieces);
      EXPECT_EQ(all, std::string(key) == "k" ? text : "[\"" + text + "\"]");
      for (const auto& p : pieces) {
        // A complete prefix as long as the piece means that it ends on a character boundary.
        EXPECT_EQ(utf8_complete_prefix(p), p.size()) << "max " << max;
        // A character larger than the limit is still handed out whole, so with max 1 the emoji
        // makes a piece of four bytes. The bound is therefore the larger of max and 4.
        EXPECT_TRUE(p.size() <= std::max<std::size_t>(max, 4));
      }
    }
  }
}

// 1000 bytes at 256 a piece give three full pieces and a last one of 232. Single-byte characters
// leave no reason to stop short of the limit.
TEST(ValueStream, AsciiPiecesAreFullExceptTheLast) {
  const std::string value(1000, 'Q');
  std::vector<std::string> pieces;
  stream_value("{\"k\": \"" + value + "\"}", "k", 256, &pieces);
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0].size(), 256u);
  EXPECT_EQ(pieces[3].size(), 1000u - 3 * 256);
}

// Constructing the stream must not move the reader. The text is examined on the first next(),
// which reports a missing key rather than bad JSON.
TEST(ValueStream, NothingIsReadBeforeTheFirstPiece) {
  MemoryReader reader("not json at all");
  ValueStream stream(reader, "k");
  EXPECT_EQ(reader.tell(), 0u);
  std::string piece;
  EXPECT_EQ(error_kind([&] { stream.next(piece, 16); }), ErrorKind::NotFound);
}

// While looking for the key, the search steps over a missing comma, a misspelt literal, an array
// closed by a brace, invalid bytes and a lone surrogate. Full checking is left to validate_json,
// so finding a key says nothing about the rest of the document.
TEST(ValueStream, TheSearchChecksNothingButStringsBracketsAndBraces) {
  const char* docs[] = {R"({"a": 1 "k": "v"})", R"({"a": tru, "k": "v"})",
                        R"({"a": [1, 2}, "k": "v"})", "{\"a\": \"\xff\\q\", \"k\": \"v\"}",
                        R"({"a": "\ud800", "b": {"k": 1}, "k": "v"})"};
  for (const char* doc : docs) EXPECT_EQ(stream_value(doc, "k", 16), "v") << doc;
}

// Two bytes for every character, four for one outside the basic plane, as UTF-16 counts them.
struct TwoByteWidth : TextWidth {
  std::size_t ascii() const override { return 2; }
  std::size_t of(std::uint32_t cp) const override { return cp < 0x10000 ? 2 : 4; }
};

// The limit counts what the document's own spelling takes up in the given width, not the decoded
// UTF-8. An escape of six characters therefore costs 12, although it decodes to a single é.
TEST(ValueStream, PiecesHoldWhatFitsInTheDocumentsBytes) {
  const TwoByteWidth width;
  // "ab", then é, then an escape of six characters, then a pair outside the basic plane.
  const std::string doc =
      "{\"k\": \"ab\xc3\xa9\\u00e9\xf0\x9f\x98\x80z\", \"r\": [\"ab\xc3\xa9\"]}";
  auto pieces = [&](const char* key, std::size_t max) {
    MemoryReader reader(doc);
    ValueStream stream(reader, key, kDefaultBuffer, width);
    std::vector<std::string> out;
    for (std::string piece; stream.next(piece, max);) out.push_back(piece);
    return out;
  };
  using V = std::vector<std::string>;
  // With 4, "ab" fills a piece; é costs 2 and the escape's 12 no longer fit, so é goes alone. The
  // escape exceeds the limit by itself and still comes out whole.
  EXPECT_EQ(pieces("k", 4), (V{"ab", "\xc3\xa9", "\xc3\xa9", "\xf0\x9f\x98\x80", "z"}));
  EXPECT_EQ(pieces("k", 6), (V{"ab\xc3\xa9", "\xc3\xa9", "\xf0\x9f\x98\x80z"}));
  // "ab" and é make 6, and 12 more would pass 16. The escape and the emoji make 12 + 4 = 16
  // exactly, which leaves "z" for the last piece.
  EXPECT_EQ(pieces("k", 16), (V{"ab\xc3\xa9", "\xc3\xa9\xf0\x9f\x98\x80", "z"}));
  // Text copied from an array is measured alike: bracket and quote cost 2 each and fill the first
  // piece.
  EXPECT_EQ(pieces("r", 4), (V{"[\"", "ab", "\xc3\xa9\"", "]"}));
}

// The error carries the piece's source bytes, with the escape undecoded. At 4 the two-byte escape
// just fits behind "a" and the bad byte; at 3 it does not, so the input ends before the backslash.
TEST(ValueStream, APieceThatIsNotValidTextComesWholeWithItsError) {
  const std::pair<std::size_t, const char*> cases[] = {
      {65536, "a\xff\\\"b"}, {4, "a\xff\\\""}, {3, "a\xff"}};
  for (const auto& [max, input] : cases) {
    MemoryReader reader("{\"k\": \"a\xff\\\"b\", \"n\": 1}");
    ValueStream stream(reader, "k");
    std::string piece;
    try {
      stream.next(piece, max);
      ADD_FAILURE() << "no error at " << max;
    } catch (const TextError& e) {
      EXPECT_EQ(e.input(), input) << max;
    }
  }
  // A character that does not fit waits for the next piece, which it makes invalid.
  MemoryReader reader("{\"k\": \"ab\xc3(\"}");
  ValueStream stream(reader, "k");
  std::string piece;
  // The byte \xc3 opens a two-byte character, so "ab" plus two bytes would pass the limit of 3.
  // The good text is delivered first and the error follows on the next call.
  ASSERT_TRUE(stream.next(piece, 3));
  EXPECT_EQ(piece, "ab");
  try {
    stream.next(piece, 3);
    ADD_FAILURE() << "no error";
  } catch (const TextError& e) {
    EXPECT_EQ(e.input(), "\xc3(");
  }
}

struct Bad {
  const char* doc;
  ErrorKind kind;
};

class BadDocuments : public ::testing::TestWithParam<Bad> {};

TEST_P(BadDocuments, RaiseTheirKindOfError) {
  const Bad& b = GetParam();
  EXPECT_EQ(error_kind([&] { stream_value(b.doc, "k", 16); }), b.kind) << b.doc;
}

// NotFound covers documents without the key at top level, even a malformed one. Broken syntax in
// the value itself, such as a missing end quote, a control character, an unknown escape or a cut
// literal, is Json. Bytes that are not UTF-8, overlong forms included, and lone surrogates are
// Text.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadDocuments,
    ::testing::Values(Bad{"[1, 2]", ErrorKind::NotFound}, Bad{R"({"k": "open)", ErrorKind::Json},
                      Bad{"{\"k\": \"ctl\x01\"}", ErrorKind::Json},
                      Bad{"{\"k\": \"bad\xff\"}", ErrorKind::Text},
                      Bad{"{\"k\": \"over\xc0\xaf\"}", ErrorKind::Text},
                      Bad{R"({"k": "\ud800 lone"})", ErrorKind::Text},
                      Bad{R"({"k": "\q"})", ErrorKind::Json}, Bad{R"({"k": tru})", ErrorKind::Json},
                      Bad{R"({"a": [1, 2}, "b": 1})", ErrorKind::NotFound},
                      Bad{R"({"a": 1})", ErrorKind::NotFound}, Bad{"{}", ErrorKind::NotFound}));

// ---------------------------------------------------------------------------------
// Whole-document validation

class Validation : public ::testing::TestWithParam<std::pair<const char*, bool>> {};

TEST_P(Validation, AcceptsJsonOnly) {
  MemoryReader reader(GetParam().first);
  if (GetParam().second) {
    EXPECT_NO_THROW(validate_json(reader)) << GetParam().first;
  } else {
    EXPECT_EQ(error_kind([&] { validate_json(reader); }), ErrorKind::Json) << GetParam().first;
  }
}

// Unlike the key search, validation covers the whole text: trailing commas, a second document, an
// empty text, leading zeros, a point without digits, NaN and Infinity all fail. A bare number or
// array is a document too, and blanks may surround it.
INSTANTIATE_TEST_SUITE_P(
    Documents, Validation,
    ::testing::Values(std::pair{R"({"a": 1, "version": 2, "execution_timeout": 25})", true},
                      std::pair{R"( {"a": [1, {"b": null}], "c": "\"}"} )", true},
                      std::pair{"[]", true}, std::pair{"0", true}, std::pair{"-0.5E-7", true},
                      std::pair{R"({, "version": 2})", false}, std::pair{R"({"a": 1,})", false},
                      std::pair{R"({"a": 1} {})", false}, std::pair{"", false},
                      std::pair{"01", false}, std::pair{"1.", false}, std::pair{"NaN", false},
                      std::pair{"{\"a\": Infinity}", false}, std::pair{"[1 2]", false},
                      std::pair{"{\"a\" 1}", false}));

// Nesting past kMaxDepth has to end in a Json error that a caller can catch, instead of using up
// the call stack.
TEST(Validation, DeepNestingIsRefusedNotOverflowed) {
  std::string doc(JsonScanner::kMaxDepth + 5, '[');
  MemoryReader reader(doc);
  EXPECT_EQ(error_kind([&] { validate_json(reader); }), ErrorKind::Json);
}
