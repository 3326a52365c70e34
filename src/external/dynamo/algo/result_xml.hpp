// Streaming search of a Dynamo result document for the first output of one node.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace lumora::dynamo {

// Why a search stopped without a value.
enum class SearchError {
  None,
  Syntax,     // not well-formed XML (expat's error code and text in `code`, `message`)
  Doctype,    // an entity declaration or an external DTD reference: refused
  Undefined,  // a reference to an entity that is not declared: refused
  NoGuid,     // a "Node" element without a "guid" attribute
  NoOutput,   // the matching "Node" has no direct "output0" child
  Defaults,   // the attribute defaults held would pass the bound on them
};

struct SearchState {
  bool done = false;                 // the search has its answer; feed nothing more
  std::optional<std::string> value;  // the "value" of the match's first "output0"
  bool matched = false;              // a "Node" with the id was found
  SearchError error = SearchError::None;
  int code = 0;
  std::string message;
  unsigned long line = 0;
  unsigned long column = 0;
};

// Feeds a document in pieces and stops at the end of the first "Node" element (at any
// depth, tags and attribute names compared exactly, namespaced names never equal) whose
// "guid" without its dashes equals the id. Element-end order is document order, so an inner
// node is examined before the node around it.
class NodeResultSearch {
 public:
  // `id` is UTF-8; without an id nothing matches.
  explicit NodeResultSearch(std::optional<std::string> id);
  ~NodeResultSearch();
  NodeResultSearch(const NodeResultSearch&) = delete;
  NodeResultSearch& operator=(const NodeResultSearch&) = delete;

  // Parses the next piece (`last` for the end of the document); returns the state, whose
  // `done` is set once a match, an error or the end was reached.
  const SearchState& feed(const char* data, std::size_t size, bool last);
  const SearchState& state() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumora::dynamo
