// Streaming reads of Brenko XML with expat: a parse that can stop early, with DTD entity
// declarations refused and no external entities, over a Python binary stream.
#pragma once

#include "external/brenko/brenko/brenko.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lumora::brenko {

// An element read into memory (only the elements of the table being read are kept). Documents
// are read at any depth: the elements still open are kept in a list, not on the C stack.
struct XmlNode {
  XmlNode() = default;
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;
  // Frees the subtree without recursion, however deep it is.
  ~XmlNode();

  std::string tag;  // "{namespace}local" or "local", as ElementTree writes tags
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;
  std::string tail;
  std::vector<std::unique_ptr<XmlNode>> children;

  const std::string* attribute(const std::string& name) const;
  std::string local_name() const;
  const XmlNode* first_child(const std::string& tag) const;
};

// Finds the table `table_name` (after a table named `parent`, when one is given) in the
// stream, reading no further than that table's end. Nullptr when the document has none;
// a null `table_name` matches no table, so the whole document is read.
std::unique_ptr<XmlNode> find_table(Handle stream, const std::string* table_name,
                                    const std::string* parent);

// The `uri` of the last `def` element in `ns`: "" when there is none, None when that element
// has no `uri`.
py::object last_def_uri(Handle stream, const std::string& ns);

// An ElementTree element with the same content, built without recursion, however deep.
py::object to_element(const XmlNode& node);

}  // namespace lumora::brenko
