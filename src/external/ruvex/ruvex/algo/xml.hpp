// Element trees of the Ruvex result XML and the expat reader that builds them, either for a
// whole document or one section at a time.
//
// The reader reads a document type declaration but refuses entity declarations, parameter-entity
// references (declarations after one would go unreported) and references to undeclared
// entities; nothing external (an external subset or entity) is ever loaded. It bounds the
// memory that attribute defaults of the document type take in the elements it holds (a section
// handed out no longer counts). Elements are read at any depth, the open ones kept in a list. Tags
// and attribute names are interned per document; namespaced names read "{uri}local". An element
// keeps its attributes, its text (character data before its first child) and its tail
// (character data after it inside its parent); comments and processing instructions are not
// kept.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumora::ruvex::xml {

// A failure of the reader: expat's error or one of the reader's own refusals.
struct ParseError {
  std::string message;  // "<reason>: line L, column C"
  int code;             // expat error code
  long line;
  long column;
};

// Interned tag names of one document.
class Names {
 public:
  // The id of an expat name ("uri}local" with namespaces), made on first sight.
  int intern(const char* expat_name);
  // The id of a tag as elements carry it ("{uri}local"), or -1 when no element has it.
  int find(std::string_view tag) const;
  const std::string& tag(int id) const { return tags_[static_cast<std::size_t>(id)]; }
  // The id of a tag, made when missing.
  int add(std::string_view tag);

 private:
  std::deque<std::string> raw_;  // stable storage of the keys below
  std::unordered_map<std::string_view, int> by_raw_;
  std::unordered_map<std::string_view, int> by_tag_;
  std::deque<std::string> tags_;
};

struct Attribute {
  int name;
  std::string value;
};

struct Node {
  int tag = -1;
  std::string text;  // empty: no character data
  std::string tail;
  std::vector<Attribute> attributes;  // in document order, defaults last
  std::vector<Node*> children;
};

// The nodes of one document or one section; nodes keep their addresses.
struct Tree {
  explicit Tree(std::shared_ptr<Names> n) : names(std::move(n)) {}
  Node* make(int tag) {
    nodes.emplace_back();
    nodes.back().tag = tag;
    return &nodes.back();
  }
  std::shared_ptr<Names> names;
  std::deque<Node> nodes;
  Node* root = nullptr;
};

// An element of a tree, kept alive by the tree it points into.
struct Ref {
  std::shared_ptr<Tree> tree;
  Node* node = nullptr;
};

// Builds trees from XML fed in pieces. In document mode it builds the whole document (its
// root is `document()` once the final piece is in); in section mode it builds only the
// elements tagged `section_tag`, at any depth, with what they hold, and suspends after each
// one ends so that the caller takes the sections one at a time.
class Reader {
 public:
  enum class Mode { Document, Sections };
  // `encoding`: forced encoding ("UTF-8" for text already decoded) or null for what the
  // document declares.
  Reader(Mode mode, const char* encoding, std::string section_tag = "SectionConcreteCheckResult");
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Takes the next piece of input (`final` for the last one, possibly empty). Throws
  // ParseError. Returns false when parsing stopped at a finished section (take them, then
  // call resume()), true when the piece is used up. While expat holds an unfinished token
  // (one long attribute, say) input is gathered until it is at least as large as that token,
  // since expat scans the token again at every parse: a token costs time in proportion to its
  // length however small the pieces are.
  bool feed(const char* data, std::size_t size, bool final);
  // Goes on after a stop at a finished section; same result as feed().
  bool resume();
  bool finished() const { return finished_; }

  // Finished sections not taken yet, in document order.
  std::deque<Ref>& sections() { return ready_; }
  // Document mode: the whole document after the final piece.
  Ref document() const { return {tree_, tree_ ? tree_->root : nullptr}; }

  // Called for an encoding expat does not know; fills map[256] as expat's
  // XML_Encoding.map (code point per byte, -1 invalid) and returns false when unknown.
  using EncodingLookup = bool (*)(void* data, const char* name, int* map);
  void set_encoding_lookup(EncodingLookup lookup, void* data) {
    lookup_ = lookup;
    lookup_data_ = data;
  }

  // expat callbacks
  void start(const char* name, const char** attributes);
  void end();
  void characters(const char* s, int len);
  void refuse(const char* reason);
  void doctype(bool external);
  void not_standalone();
  bool lookup_encoding(const char* name, int* map) const {
    return lookup_ && lookup_(lookup_data_, name, map);
  }

 private:
  bool check(int status);
  bool parse();
  [[noreturn]] void fail();

  struct Impl;
  std::unique_ptr<Impl> impl_;
  Mode mode_;
  std::string section_name_;
  int section_tag_ = -1;
  std::shared_ptr<Names> names_;
  std::shared_ptr<Tree> tree_;  // tree being built
  std::vector<Node*> stack_;    // open elements of tree_
  bool stopped_ = false;
  bool finished_ = false;
  bool final_ = false;    // the last piece is in
  bool doctype_ = false;  // the document type declaration has begun
  std::string waiting_;   // input not given to expat yet, from waiting_taken_ on
  std::size_t waiting_taken_ = 0;
  unsigned long long defaults_ = 0;       // memory held in defaulted attributes, in bytes
  unsigned long long tree_defaults_ = 0;  // the part of it in tree_
  std::string refusal_;
  std::deque<Ref> ready_;
  EncodingLookup lookup_ = nullptr;
  void* lookup_data_ = nullptr;
};

}  // namespace lumora::ruvex::xml
