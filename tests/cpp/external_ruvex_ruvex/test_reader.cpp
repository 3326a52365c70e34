// The section reader and the number reading of the Ruvex result kernels.
#include "external/ruvex/ruvex/algo/checks.hpp"
#include "external/ruvex/ruvex/algo/xml.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using lumora::ruvex::xml::Reader;

// Sections 1 and 3 are direct children of r, while section 2 sits one level deeper inside g, so
// sections must be found at different depths. The x element has text on both sides of y, which the
// text and tail test reads.
const std::string kDocument =
    "<?xml "
    "version=\"1.0\"?><r><SectionConcreteCheckResult><SectionId>1</SectionId></"
    "SectionConcreteCheckResult>"
    "<g><SectionConcreteCheckResult><SectionId>2</SectionId><x>a<y/>b</x></"
    "SectionConcreteCheckResult></g>"
    "<SectionConcreteCheckResult><SectionId>3</SectionId></SectionConcreteCheckResult></r>";

// The id texts of the sections, taking them after each piece and after each stop.
std::vector<std::string> ids(const std::string& doc, std::size_t split) {
  Reader reader(Reader::Mode::Sections, nullptr);
  std::vector<std::string> out;
  auto take = [&] {
    while (!reader.sections().empty()) {
      const auto& ref = reader.sections().front();
      EXPECT_EQ(ref.tree->names->tag(ref.node->tag), "SectionConcreteCheckResult");
      // The text is copied before the pop, because ref refers into the queue and dies with its
      // front entry.
      out.push_back(ref.node->children.at(0)->text);
      reader.sections().pop_front();
    }
  };
  const std::string parts[] = {doc.substr(0, split), doc.substr(split)};
  for (int i = 0; i < 2; ++i) {
    // A false result from feed or resume means the piece is not used up yet: the loop takes the
    // waiting sections, then resumes the same piece until it is.
    bool used = reader.feed(parts[i].data(), parts[i].size(), false);
    while (true) {
      take();
      if (used) break;
      used = reader.resume();
    }
  }
  // An empty piece with the last flag set ends the document, since neither part above was fed as
  // the last one.
  bool used = reader.feed("", 0, true);
  while (!used) {
    take();
    used = reader.resume();
  }
  take();
  EXPECT_TRUE(reader.finished());
  return out;
}

TEST(SectionReader, SameSectionsWhereverThePiecesEnd) {
  // Both bounds count: at 0 the first piece is empty, at size() the second is, and between them
  // the cut falls inside tags, texts and the declaration.
  for (std::size_t split = 0; split <= kDocument.size(); ++split)
    EXPECT_EQ(ids(kDocument, split), (std::vector<std::string>{"1", "2", "3"})) << split;
}

TEST(SectionReader, KeepsTextAndTail) {
  Reader reader(Reader::Mode::Document, nullptr);
  reader.feed(kDocument.data(), kDocument.size(), true);
  const auto doc = reader.document();
  // From r this goes to g, then section 2, then x, which follows SectionId.
  const auto* x = doc.node->children.at(1)->children.at(0)->children.at(1);
  EXPECT_EQ(doc.tree->names->tag(x->tag), "x");
  EXPECT_EQ(x->text, "a");
  EXPECT_EQ(x->children.at(0)->tail, "b");
}

TEST(SectionReader, RefusesDeclarations) {
  const std::string doc = "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>";
  Reader reader(Reader::Mode::Document, nullptr);
  EXPECT_THROW(reader.feed(doc.data(), doc.size(), true), lumora::ruvex::xml::ParseError);
}

TEST(SectionReader, ReadsADocumentAtAnyDepth) {
  // Deep enough that work recursing once per level would risk exhausting the stack.
  constexpr int kLevels = 100'000;
  std::string deep;
  for (int i = 0; i < kLevels; ++i) deep += "<e>";
  deep += "x";
  for (int i = 0; i < kLevels; ++i) deep += "</e>";
  Reader reader(Reader::Mode::Document, nullptr);
  reader.feed(deep.data(), deep.size(), true);
  const lumora::ruvex::xml::Node* node = reader.document().node;
  // Starts at 1 because the outermost element is counted before the first step down.
  int levels = 1;
  for (; !node->children.empty(); ++levels) node = node->children.front();
  EXPECT_EQ(levels, kLevels);
  EXPECT_EQ(node->text, "x");
}

TEST(Numbers, ReadAsPythonFloatDoes) {
  using lumora::ruvex::checks::parse_number;
  double d = 0;
  // Out-of-range exponents still count as numbers: 1e400 becomes infinity and 1e-400 becomes zero.
  const std::pair<const char*, double> good[] = {
      {"1", 1.0},        {" -2.5e3\n", -2500.0},   {"+.5", 0.5},        {"5.", 5.0},
      {"INF", INFINITY}, {"-infinity", -INFINITY}, {"1e400", INFINITY}, {"1e-400", 0.0},
  };
  for (const auto& [text, expected] : good) {
    ASSERT_TRUE(parse_number(text, d)) << text;
    EXPECT_EQ(d, expected) << text;
  }
  ASSERT_TRUE(parse_number(" nan ", d));
  // NaN is unequal even to itself, so it cannot go through the EXPECT_EQ table above.
  EXPECT_TRUE(std::isnan(d));
  // The whole text must be one decimal number: a readable start, such as the 1 of "1,5" or "1e",
  // is not enough.
  for (const char* bad : {"", " ", "1,5", "0x10", "1e", "--1", "n a n", "e5", "1 2"})
    EXPECT_FALSE(parse_number(bad, d)) << bad;
}

}  // namespace
