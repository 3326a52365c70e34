// The .sld reader on malformed numbers (a FormatError naming the line) and on truncated and
// cut-up files: it reads nothing outside the text (a sanitizer build checks every read) and
// every block it hands out lies inside it.
#include "external/kestrum/algo/sld.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace lumora::kestrum::sld;

// Only the fast grammar's numbers: every other text is no number.
const SlowNumber kNoSlowNumbers = [](std::string_view) { return std::optional<double>(); };

// The predicate says no to whatever character it is asked about, so it lets nothing in beyond the
// reader's own rules.
OwnMatcher matcher() {
  return OwnMatcher([](char32_t) { return false; });
}

// The counts agree with the lines that follow them, and tests replace exact substrings of this
// text, so changing a number or even the spacing can break them. The end tag of the Time-dependent
// section has a blank instead of the hyphen, and the reader is expected to accept it so.
const std::string kVertical =
    "[Vertical]\n"
    "     1.500  =  X co-ordinate\n"
    "[Depths]\n   2 = Number of items\n  0.0\n  -1.0\n[End of Depths]\n"
    "[Stresses]\n[Column Indication]\nDepth\nStress\n[End of Column Indication]\n[Stress Data]\n"
    "   2 = Depth step count\n0.0 0.0\n-1.0 18.0\n[End of Stress Data]\n[End of Stresses]\n"
    "[Time-Settlement per Load]\n      2 = Time step count \n        1 = Load step count \n"
    "0.0   0.0\n10.0   0.05\n[End of Time-Settlement per Load]\n"
    "[Time-dependent Data]\n[Column Indication]\nDepth\nSettlement\n[End of Column Indication]\n"
    "[Vertical Data at Time]\n   10.000 = Time in days\n0.0 0.05\n[End of Vertical Data at Time]\n"
    "[End of Time dependent Data]\n"
    "[End of Vertical]";

const std::string kResiduals =
    "[RESIDUAL SETTLEMENTS]\n[Column Indication]\nV\nT\n[End of Column Indication]\n[DATA COUNT]\n"
    "  1\n[END OF DATA COUNT]\n[RESIDUAL SETTLEMENT DATA]\n1 0.5\n[END OF RESIDUAL SETTLEMENT "
    "DATA]";

// Only the first occurrence is changed. If `from` is missing, the check reports it and replace()
// then throws out_of_range, so a stale case cannot pass unnoticed on unmodified text.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(SldReader, ReadsTheVertical) {
  OwnMatcher m = matcher();
  const VerticalResult r = parse_vertical(m, kVertical, kNoSlowNumbers);
  EXPECT_EQ(r.coordinates.size(), 1u);
  EXPECT_EQ(r.depths, (std::vector<double>{0.0, -1.0}));
  ASSERT_EQ(r.stresses.size(), 2u);
  // Rows of the file become columns in the result: the second fields of "0.0 0.0" and "-1.0 18.0"
  // make up stresses[1].
  EXPECT_EQ(r.stresses[1].values, (std::vector<double>{0.0, 18.0}));
  ASSERT_EQ(r.vertical_data.size(), 1u);
  EXPECT_EQ(r.vertical_data[0].time, 10.0);
}

struct NotANumber {
  std::string from, to;
  const char* line;  // the line the error names
  const char* problem;
};

TEST(SldReader, TextThatIsNoNumberNamesItsLine) {
  // The cases cover decimal commas, a percent sign, a bare minus, a letter O for a zero, and an
  // empty line where a depth belongs. For that one the error must name the empty line itself, not
  // the number below it.
  const NotANumber cases[] = {
      {"-1.0 18.0", "-1.0 4,5", "-1.0 4,5", "field 2 of the row is not a number"},
      {"0.0 0.0\n-1.0", "x 0.0\n-1.0", "x 0.0", "field 1 of the row is not a number"},
      {"10.0   0.05", "10.0   5%", "10.0   5%", "field 2 of the row is not a number"},
      {"0.0 0.05", "0.0 -", "0.0 -", "field 2 of the row is not a number"},
      {"  -1.0\n", "  -1.O\n", "  -1.O", "the Depths line is not a number"},
      {"  -1.0\n", "\n  -1.0\n", "", "the Depths line is not a number"},
      {"     1.500", "     1,5", "     1,5  =  X co-ordinate", "the co-ordinate is not a number"},
  };
  for (const NotANumber& c : cases) {
    const std::string block = replaced(kVertical, c.from, c.to);
    OwnMatcher m = matcher();
    try {
      parse_vertical(m, block, kNoSlowNumbers);
      ADD_FAILURE() << "read: " << c.to;
    } catch (const FormatError& e) {
      EXPECT_EQ(e.problem, c.problem) << c.to;
      // The offset counts from the beginning of the block given to parse_vertical, so the line is
      // looked up in that same block.
      EXPECT_EQ(line_at(block, e.offset), c.line) << c.to;
      // short_row must stay false here: the faulty text is present but unreadable, and no row
      // lacks a field.
      EXPECT_FALSE(e.short_row) << c.to;
    }
  }
}

// Everything the reader reads of a Results block; FormatError is an answer like any other.
void read_all(const std::string& text) {
  OwnMatcher m = matcher();
  try {
    Span results;
    // Cut texts often have no complete Results block, and false is then a proper answer that ends
    // the check.
    if (!find_results(m, text, results)) return;
    ASSERT_LE(results.end, text.size()) << text;
    const std::string_view block = results.in(text);
    // The spans passed to the callback are relative to `block`, not to `text`, so they are both
    // checked and resolved against the block.
    for_each_vertical(m, block, [&](std::size_t, Span vertical) {
      ASSERT_LE(vertical.end, block.size()) << text;
      // The walk over the verticals is still using `m` while this callback runs, so the parse
      // inside gets a matcher of its own.
      OwnMatcher inner = matcher();
      parse_vertical(inner, vertical.in(block), kNoSlowNumbers);
    });
    read_residuals(m, block);
  } catch (const FormatError& e) {
    // An offset may count from a vertical or from the block, and neither is longer than the text,
    // so this bound holds for both.
    EXPECT_LE(e.offset, text.size()) << text;
  }
}

const std::string kResults = "[Results]\n" + kVertical + "\n" + kResiduals + "\n[End of Results]";

TEST(SldReader, EveryPrefixAndEveryByteLeftOut) {
  std::string crlf;
  // The same text with CRLF line ends, so that cuts also fall between the two characters of a line
  // end.
  for (char c : kResults) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& text : {kResults, crlf}) {
    for (std::size_t n = 0; n <= text.size(); ++n) {
      read_all(text.substr(0, n));
      std::string cut = text;
      // At n equal to the size there is no byte to remove, and the complete text is read instead.
      if (n < cut.size()) cut.erase(n, 1);
      read_all(cut);
    }
  }
}

TEST(SldReader, RandomSplices) {
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < kResults.size();) {
    // The last line has no line feed, so find() gives npos and the minimum turns it into the
    // text's end. The position then becomes size + 1, which ends the loop.
    const std::size_t lf = std::min(kResults.find('\n', pos), kResults.size());
    lines.push_back(kResults.substr(pos, lf - pos));
    pos = lf + 1;
  }
  // Extra lines that stress line and blank handling: a lone carriage return, a no-break space, a
  // line separator, the first byte of an unfinished character, and a second co-ordinate line.
  lines.insert(lines.end(), {"\r", "\xc2\xa0", "\xe2\x80\xa8", "\xe2", "  =  Z co-ordinate"});
  std::mt19937 rng(27);
  for (int i = 0; i < 3000; ++i) {
    std::string text = "[Results]\n";
    const int count = std::uniform_int_distribution<int>(0, 30)(rng);
    for (int k = 0; k < count; ++k) {
      const std::string& line = lines[rng() % lines.size()];
      // About one line in four is cut to a random prefix, possibly an empty one; the next draw
      // ends about one in five with a carriage return alone.
      text += line.substr(0, rng() % 4 == 0 ? rng() % (line.size() + 1) : line.size());
      text += rng() % 5 ? "\n" : "\r";
    }
    read_all(text + "[End of Results]");
  }
}

}  // namespace
