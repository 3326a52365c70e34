// The section scanners on short, truncated and cut-up texts: they read nothing outside the
// text (a sanitizer build checks every read), every span they give lies inside it, and the
// crafted texts give what the module's patterns find in them.
#include "external/morvane/algo/sections.hpp"
#include "external/morvane/algo/tension.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace lumora::morvane;

bool never(char32_t) {
  return false;
}
// Both slots hold `never`, so the answer is no for any character the scanners ask these classes
// about.
const CharClasses kAsciiClasses{never, never};

// Both comparisons are needed: the second alone would pass a span whose begin lies behind its end.
// Empty spans are accepted.
void expect_inside(Span s, std::size_t size, const std::string& text) {
  EXPECT_LE(s.begin, s.end) << text;
  EXPECT_LE(s.end, size) << text;
}

// The tension sections of `text`, with every span checked; TooComplex counts as no section.
std::vector<TensionSection> tension(const std::string& text) {
  std::vector<TensionSection> found;
  try {
    found = find_tension_sections(text, kAsciiClasses);
  } catch (const TooComplex&) {
    return {};
  }
  for (const TensionSection& s : found) {
    expect_inside(s.name, text.size(), text);
    // The cpt span is checked even when has_cpt is false, so a block without that line must still
    // carry a span that lies inside the text.
    for (const TensionBlock& b : s.blocks)
      for (Span span : {b.cpt, b.pile_type, b.pile_group, b.piles, b.columns, b.frame})
        expect_inside(span, text.size(), text);
  }
  return found;
}

// Both counts are 1 and agree with what follows them: the single pile line "7", and one data row
// "1 2" below the column line. The empty line at the end lets copies of the block be joined
// directly.
const std::string kBlock =
    "PT\n   PILE GROUP 1\n     1 : Number of piles in group\n     7\n     1 : Number of data "
    "rows\nA B\n1 2\n\n";

// `blocks` and `cpt` describe the first section and its first block. They are not looked at when
// `sections` is 0.
struct TensionCase {
  std::string text;
  std::size_t sections, blocks;
  bool cpt;
};

// A section counts only if it has a closing tag and at least one complete block: tags around
// nothing, a block cut short, and a complete block without the closing tag all give none. The
// closing tag itself needs no line end and may have text behind it.
TEST(TensionScanner, ShortAndTruncatedTexts) {
  // What the module's section and block patterns find in each text.
  const TensionCase cases[] = {
      {"[S]\n[END OF S]\n", 0, 0, false},
      {"[S]\n[END OF S]", 0, 0, false},
      {"[S]\n", 0, 0, false},
      {"[S]", 0, 0, false},
      {"[S]\n\n", 0, 0, false},
      {"\n", 0, 0, false},
      {"[", 0, 0, false},
      {"   \n\n  ", 0, 0, false},
      {"[S]\nPT\n[END OF S]\n", 0, 0, false},
      {"[S]\nPT\n   PILE GROUP 1\n[END OF S]\n", 0, 0, false},
      {"[S]\nPT\n   PILE GROUP 1", 0, 0, false},
      {"[S]\nPT\n   PILE GROUP 1\n   \n   ", 0, 0, false},
      {"[S]\nPT\n   PILE GROUP 1\n     0 : Number of piles in group\n", 0, 0, false},
      {"[S]\nPT\n   PILE GROUP 1\n     0 : Number of piles in group\n     1 : Number of data "
       "rows\nA B\n",
       0, 0, false},
      {"[S]\n" + kBlock, 0, 0, false},
      {"[S]\n" + kBlock + "[END OF S]", 1, 1, false},
      {"[S]\n" + kBlock + "[END OF S]\n", 1, 1, false},
      {"[S]\nCPT\n" + kBlock + "extra\n\n[END OF S]\n", 1, 1, true},
      {"[S]\n" + kBlock + kBlock + "[END OF S] tail", 1, 2, false},
  };
  for (const TensionCase& c : cases) {
    const std::vector<TensionSection> found = tension(c.text);
    ASSERT_EQ(found.size(), c.sections) << c.text;
    // With no section expected there is no found[0] to look into. The ASSERT before it has already
    // ended the test if the number differs.
    if (!c.sections) continue;
    ASSERT_EQ(found[0].blocks.size(), c.blocks) << c.text;
    EXPECT_EQ(found[0].blocks[0].has_cpt, c.cpt) << c.text;
  }
}

const std::string kTensionText =
    "[R]\nCPT-1\n" + kBlock + "extra\n\n" + kBlock + "[END OF R]\n[S]\n" + kBlock + "[END OF S]\n";

TEST(TensionScanner, EveryPrefixAndEveryByteLeftOut) {
  // The uncut text must give both sections first; otherwise the loop could pass on a text in which
  // nothing is ever found.
  ASSERT_EQ(tension(kTensionText).size(), 2u);
  for (std::size_t n = 0; n <= kTensionText.size(); ++n) {
    const std::string prefix = kTensionText.substr(0, n);
    // Shortening the text at its end can lose sections but must not bring in a third.
    EXPECT_LE(tension(prefix).size(), 2u) << prefix;
    std::string cut = kTensionText;
    if (n < cut.size()) cut.erase(n, 1);
    // The result is dropped because tension() checks the spans itself.
    tension(cut);
  }
}

// Texts spliced together from the lines of a dump and pieces of them, cut anywhere.
std::string random_text(std::mt19937& rng, const std::vector<std::string>& pieces) {
  std::string text;
  const int count = std::uniform_int_distribution<int>(0, 24)(rng);
  for (int i = 0; i < count; ++i) {
    const std::string& piece = pieces[rng() % pieces.size()];
    // About one piece in three is cut to a random prefix, and only about three in four get a line
    // feed, so tags, counts and rows also run into each other.
    text += piece.substr(0, rng() % 3 == 0 ? rng() % (piece.size() + 1) : piece.size());
    if (rng() % 4) text += "\n";
  }
  return text;
}

TEST(TensionScanner, RandomSplices) {
  // A matching pair of tags lets some splices form whole sections, while the count of 2 can
  // disagree with the lines drawn after it. The last piece is a character that lacks its final
  // byte.
  const std::vector<std::string> pieces = {"[R]",
                                           "[END OF R]",
                                           "CPT-1",
                                           "PT",
                                           "   PILE GROUP 1",
                                           "     2 : Number of piles in group",
                                           "     1",
                                           "   ",
                                           "",
                                           "     1 : Number of data rows",
                                           "A B",
                                           "1 2",
                                           "\xc2\xa0",
                                           "\xe2\x80"};
  std::mt19937 rng(17);
  for (int i = 0; i < 4000; ++i) tension(random_text(rng, pieces));
}

// The other scanners on every prefix of a text that holds what each of them looks for.
const std::string kDumpText =
    "[END OF INPUT DATA]\r\n[DUMPFILE]\r\n[CALCULATION PARAMETERS TENSION PILES]\r\n1 : A\r\n"
    "[END OF CALCULATION PARAMETERS TENSION PILES]\r\n[T1]\r\n[TABLE]\r\n[COLUMN INDICATION]\r\n"
    "A\r\nB\r\n[END OF COLUMN INDICATION]\r\n[DATA]\r\n1 '2 3'\r\n\"4\" 5\r\n[END OF DATA]\r\n"
    "[END OF TABLE]\r\n[END OF T1]\r\n[END OF DUMPFILE]\r\n";

void scan_all(const std::string& text) {
  // The opener spans two lines, so it is listed once for each kind of line end.
  const std::vector<std::string_view> openers = {"[END OF INPUT DATA]\r\n[DUMPFILE]",
                                                 "[END OF INPUT DATA]\n[DUMPFILE]"};
  const std::vector<std::string_view> closers = {"[END OF DUMPFILE]"};
  // Steps of 7 put the search start in the middle of tags and lines too, not just at the
  // beginning.
  for (std::size_t from = 0; from <= text.size(); from += 7)
    if (const std::optional<Section> s = find_section(text, openers, closers, from)) {
      expect_inside(s->data, text.size(), text);
      EXPECT_LE(s->end, text.size()) << text;
    }
  std::vector<TableBlock> tables;
  try {
    // If this throws, `tables` stays empty, and the line splitting at the end is still checked.
    tables = find_tables(text);
  } catch (const TooComplex&) {
  }
  std::vector<std::string_view> words;
  for (const TableBlock& t : tables) {
    for (Span s : {t.name, t.columns, t.data}) expect_inside(s, text.size(), text);
    // The line spans count from the beginning of `text`, not of the table's data, which is why
    // substr() below is applied to the whole text.
    for (const Span& line : split_lines(text, t.data)) {
      expect_inside(line, t.data.end, text);
      // The return value is ignored, since a cut can leave a quote open. The call matters for its
      // reads, and the words are views into `text`, valid no longer than it is.
      split_words(std::string_view(text).substr(line.begin, line.end - line.begin), words);
    }
  }
  for (const Span& line : split_lines(text, Span{0, text.size()}))
    expect_inside(line, text.size(), text);
}

TEST(SectionScanners, EveryPrefixAndEveryByteLeftOut) {
  // One table in the whole text proves that the cuts below start from something the scanner
  // recognises.
  ASSERT_EQ(find_tables(kDumpText + "\n").size(), 1u);
  for (std::size_t n = 0; n <= kDumpText.size(); ++n) {
    scan_all(kDumpText.substr(0, n));
    std::string cut = kDumpText;
    if (n < cut.size()) cut.erase(n, 1);
    scan_all(cut);
  }
}

TEST(SectionScanners, ShortTexts) {
  // Texts that stop right after a bracket, inside a line end, within an end tag or in the middle
  // of a character, where looking one byte ahead would leave the text.
  for (const char* text :
       {"", "[", "]", "\r", "\n", "\r\n", "[]\r\n[TABLE]", "[A]\n[TABLE]\n[COLUMN INDICATION]",
        "[A]\n[TABLE]\n[COLUMN INDICATION]\n", "\n[END OF DATA]\n[END OF TABLE]\n[END OF ",
        "[END OF INPUT DATA]\n[DUMPFILE]", "[END OF INPUT DATA]\r\n[DUMPFILE]\r", "\xe2\x80",
        "\xc2"})
    scan_all(text);
  std::vector<std::string_view> words;
  // An unclosed quote of either kind makes the split fail, even with a good word in front of it.
  EXPECT_FALSE(split_words("'", words));
  EXPECT_FALSE(split_words("a \"b", words));
  // The empty quotes count as a word and the trailing blanks add none, which makes two. The vector
  // was already used by the failed calls, so the count also shows that nothing of theirs remains.
  EXPECT_TRUE(split_words("a '' \t", words));
  EXPECT_EQ(words.size(), 2u);
}

}  // namespace
