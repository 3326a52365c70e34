// The streaming node search, fed in pieces of every size.
#include <gtest/gtest.h>

#include <string>

#include "external/dynamo/algo/result_xml.hpp"

using lumora::dynamo::NodeResultSearch;
using lumora::dynamo::SearchError;
using lumora::dynamo::SearchState;

namespace {

// Runs the streaming search over small documents and checks the state it ends in. The text is fed
// in pieces of at most `piece` bytes until the search reports that it is done. The tests then look
// at which output was chosen, how nested nodes and missing values come out, which faults are
// errors, and how namespaces affect matching.
SearchState run(const std::string& doc, std::optional<std::string> id, std::size_t piece) {
  NodeResultSearch search(std::move(id));
  std::size_t pos = 0;
  for (;;) {
    const std::size_t n = std::min(piece, doc.size() - pos);
    // n is 0 only when the text is used up, so the end is signalled by an empty call of its own.
    // The search must be done by then, or the loop would not stop.
    const SearchState& s = search.feed(doc.data() + pos, n, n == 0);
    pos += n;
    if (s.done) return s;
  }
}

const std::string kDoc =
    "<R><Node guid='a-b'><x><output0 value='deep'/></x><output0 value='v&amp;1'/>"
    "<output0 value='second'/></Node><Node guid='c'><output0/></Node>"
    "<Node guid='d'><Node guid='e'><output0 value='inner'/></Node><output0 value='outer'/></Node>"
    "</R>";

}  // namespace

TEST(NodeResultSearch, FindsTheFirstDirectOutputWhateverThePieces) {
  for (std::size_t piece : {1, 2, 3, 7, 64, 100000}) {
    // The guid 'a-b' is found by the id "ab": hyphens in the document's guid do not count.
    const SearchState s = run(kDoc, "ab", piece);
    ASSERT_EQ(s.error, SearchError::None) << piece;
    ASSERT_TRUE(s.value.has_value());
    // 'deep' comes earlier but is not a direct child of the node, and 'second' comes later. The
    // entity must be decoded even when one-byte pieces split it.
    EXPECT_EQ(*s.value, "v&1");
  }
}

TEST(NodeResultSearch, InnerNodesEndFirst) {
  EXPECT_EQ(*run(kDoc, "e", 5).value, "inner");
  // The inner node's output is read before the outer one's, yet it must not be taken for d's own.
  EXPECT_EQ(*run(kDoc, "d", 5).value, "outer");
}

TEST(NodeResultSearch, MatchWithoutValueOrWithoutOutput) {
  const SearchState no_value = run(kDoc, "c", 4);
  EXPECT_TRUE(no_value.matched);
  EXPECT_FALSE(no_value.value.has_value());
  EXPECT_EQ(no_value.error, SearchError::None);
  // An output0 without a value is still a match, but a node that has no output0 at all is an
  // error.
  EXPECT_EQ(run("<Node guid='z'/>", "z", 3).error, SearchError::NoOutput);
}

TEST(NodeResultSearch, NotFoundAndNoId) {
  // The id is compared as given, so "a-b" with its hyphen finds nothing. Neither this nor a
  // missing id is an error.
  for (const std::optional<std::string>& id :
       {std::optional<std::string>("a-b"), std::optional<std::string>()}) {
    const SearchState s = run(kDoc, id, 8);
    EXPECT_TRUE(s.done);
    EXPECT_FALSE(s.matched);
    EXPECT_EQ(s.error, SearchError::None);
  }
}

TEST(NodeResultSearch, Errors) {
  EXPECT_EQ(run("<R><Node><output0 value='1'/></Node></R>", "a", 4).error, SearchError::NoGuid);
  EXPECT_EQ(run("", "a", 4).error, SearchError::Syntax);
  EXPECT_EQ(run("<R><Node guid='q'></R>", "a", 4).error, SearchError::Syntax);
  // A document type declaration is read unless it declares an entity or names an external DTD.
  EXPECT_EQ(run("<!DOCTYPE R [<!ELEMENT R ANY>]><R/>", "a", 4).error, SearchError::None);
  EXPECT_EQ(run("<!DOCTYPE R [<!ENTITY e 'x'>]><R/>", "a", 4).error, SearchError::Doctype);
  EXPECT_EQ(run("<!DOCTYPE R SYSTEM 'r.dtd'><R/>", "a", 4).error, SearchError::Doctype);
  // Nothing behind a match is read.
  EXPECT_EQ(*run("<R><Node guid='a'><output0 value='1'/></Node><<<", "a", 1).value, "1");
}

TEST(NodeResultSearch, NamespacedNamesNeverMatch) {
  // The default namespace covers Node as well, so nothing matches here. With the prefix below,
  // Node itself matches and just its output is missing.
  EXPECT_FALSE(run("<R xmlns='u'><Node guid='a'><output0 value='1'/></Node></R>", "a", 9).matched);
  const SearchState s =
      run("<R xmlns:p='u'><Node guid='a'><p:output0 value='1'/></Node></R>", "a", 9);
  EXPECT_EQ(s.error, SearchError::NoOutput);
}
