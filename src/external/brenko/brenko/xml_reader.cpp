// Streaming XML reads with expat (see xml_reader.hpp).
#include "external/brenko/brenko/xml_reader.hpp"

#include <expat.h>

#include <cstring>
#include <limits>
#include <unordered_map>

#include "runtime/buffer.hpp"
#include "runtime/xml_feed.hpp"

namespace lumora::brenko {

XmlNode::~XmlNode() {
  std::vector<std::unique_ptr<XmlNode>> pending = std::move(children);
  while (!pending.empty()) {
    std::unique_ptr<XmlNode> node = std::move(pending.back());
    pending.pop_back();
    if (!node) continue;  // a child moved out of the tree
    for (auto& child : node->children) pending.push_back(std::move(child));
    node->children.clear();
  }
}

const std::string* XmlNode::attribute(const std::string& name) const {
  for (const auto& [key, value] : attributes)
    if (key == name) return &value;
  return nullptr;
}

std::string XmlNode::local_name() const {
  const auto brace = tag.rfind('}');
  return brace == std::string::npos ? tag : tag.substr(brace + 1);
}

const XmlNode* XmlNode::first_child(const std::string& wanted) const {
  for (const auto& child : children)
    if (child->tag == wanted) return child.get();
  return nullptr;
}

namespace {

// expat writes a namespaced name as "uri}local" (separator '}'); ElementTree as "{uri}local".
std::string element_tag(const XML_Char* name) {
  const char* brace = std::strchr(name, '}');
  return brace ? "{" + std::string(name) : std::string(name);
}

// Drives one expat parser over a Python stream; subclasses handle the events.
class Reader {
 public:
  Reader() : parser_(XML_ParserCreateNS(nullptr, '}')) {
    if (!parser_) rt::raise(PyExc_MemoryError, "the XML parser could not be created");
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &Reader::on_start, &Reader::on_end);
    XML_SetCharacterDataHandler(parser_, &Reader::on_text);
    XML_SetEntityDeclHandler(parser_, &Reader::on_entity);
    XML_SetStartDoctypeDeclHandler(parser_, &Reader::on_doctype);
    XML_SetSkippedEntityHandler(parser_, &Reader::on_skipped_entity);
    XML_SetNotStandaloneHandler(parser_, &Reader::on_not_standalone);
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
  }
  virtual ~Reader() { XML_ParserFree(parser_); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Reads the stream until the document ends or a handler stops the parse.
  void run(Handle stream) {
    py::object read = rt::getattr(stream, "read"_n);
    xml::PendingFeed pending(parser_);
    const auto give = [this](const char* data, std::size_t size, bool last) {
      feed(data, size, last);
    };
    while (!stopped_) {
      const rt::BufferView chunk(rt::call(read, 1 << 16));
      pending(chunk.data(), chunk.size(), chunk.size() == 0, give);
      if (chunk.size() == 0) break;
    }
  }

 protected:
  virtual void start(const XML_Char* name, const XML_Char** attributes) = 0;
  virtual void end(const XML_Char* name) = 0;
  virtual void text(const XML_Char*, int) {}
  void stop() {
    stopped_ = true;
    XML_StopParser(parser_, XML_FALSE);
  }
  XML_Parser parser() const { return parser_; }
  // Handlers must not let C++ exceptions through expat: they keep the first one. Events that
  // expat still reports after a stop are ignored.
  template <class F>
  static void guarded(void* self, F f) {
    auto* r = static_cast<Reader*>(self);
    if (r->error_ || r->stopped_) return;
    try {
      f(r);
    } catch (...) {
      r->error_ = std::current_exception();
      r->stopped_ = true;
      XML_StopParser(r->parser_, XML_FALSE);
    }
  }
  // Stops the parse with a ParseError "<what>: line L, column C".
  void refuse(const char* what) {
    refused_ = what;
    stopped_ = true;
    XML_StopParser(parser_, XML_FALSE);
  }
  // Where the parser is, as parse errors name it.
  std::string position() const {
    return ": line " + std::to_string(XML_GetCurrentLineNumber(parser_)) + ", column " +
           std::to_string(XML_GetCurrentColumnNumber(parser_));
  }

 private:
  // Parses one piece; expat takes int lengths, so larger pieces go in parts.
  void feed(const char* data, std::size_t size, bool last) {
    constexpr std::size_t most = std::numeric_limits<int>::max() / 2;
    for (; size > most && !stopped_; data += most, size -= most) parse(data, most, false);
    if (!stopped_) parse(data, size, last);
  }
  void parse(const char* data, std::size_t size, bool last) {
    if (XML_Parse(parser_, data, static_cast<int>(size), last) != XML_STATUS_ERROR) return;
    if (stopped_ && !refused_ && !error_) return;
    if (error_) std::rethrow_exception(error_);
    const int line = static_cast<int>(XML_GetCurrentLineNumber(parser_));
    const int column = static_cast<int>(XML_GetCurrentColumnNumber(parser_));
    const std::string what = refused_ ? refused_ : XML_ErrorString(XML_GetErrorCode(parser_));
    py::object parse_error =
        rt::getattr(py::module_::import("xml.etree.ElementTree"), "ParseError"_n);
    py::object error = rt::call(parse_error, what + position());
    rt::setattr(error, "code"_n, py::int_(static_cast<int>(XML_GetErrorCode(parser_))));
    rt::setattr(error, "position"_n, py::make_tuple(line, column));
    rt::raise(error);
  }

  static void on_start(void* self, const XML_Char* name, const XML_Char** attributes) {
    guarded(self, [&](Reader* r) { r->start(name, attributes); });
  }
  static void on_end(void* self, const XML_Char* name) {
    guarded(self, [&](Reader* r) { r->end(name); });
  }
  static void on_text(void* self, const XML_Char* s, int len) {
    guarded(self, [&](Reader* r) { r->text(s, len); });
  }
  static void refuse(void* self, const char* what) { static_cast<Reader*>(self)->refuse(what); }
  static void on_entity(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                        const XML_Char*, const XML_Char*, const XML_Char*) {
    refuse(self, "entity declarations are not allowed");
  }
  static void on_skipped_entity(void* self, const XML_Char*, int) {
    refuse(self, "undefined entity");
  }
  // A document type declaration is read unless it names an external DTD, an outside reference.
  static void on_doctype(void* self, const XML_Char*, const XML_Char* system_id,
                         const XML_Char* public_id, int) {
    static_cast<Reader*>(self)->doctype_read_ = true;
    if (system_id || public_id) refuse(self, "external document type declarations are not allowed");
  }
  // A document that is not standalone is refused: before its declaration has been reported
  // it names an external DTD; after it, its internal subset holds a parameter-entity
  // reference, behind which expat reports no more declarations, so that an entity
  // declaration there would pass unseen.
  static int on_not_standalone(void* self) {
    if (!static_cast<Reader*>(self)->doctype_read_)
      refuse(self, "external document type declarations are not allowed");
    return 0;
  }

  XML_Parser parser_;
  bool stopped_ = false;
  bool doctype_read_ = false;
  const char* refused_ = nullptr;
  std::exception_ptr error_;
};

// Finds one table; only elements inside a table of the wanted name are kept.
class TableFinder : public Reader {
 public:
  TableFinder(const std::string* table_name, const std::string* parent)
      : table_name_(table_name), parent_(parent) {}
  std::unique_ptr<XmlNode> answer;

 protected:
  void start(const XML_Char* name, const XML_Char** attributes) override {
    const char* brace = std::strrchr(name, '}');
    const bool is_table = std::strcmp(brace ? brace + 1 : name, "table") == 0;
    const char* table = nullptr;
    if (is_table)
      for (int i = 0; attributes[i]; i += 2)
        if (std::strcmp(attributes[i], "name") == 0) table = attributes[i + 1];
    Open open{is_table, is_table && table && table_name_ && *table_name_ == table,
              is_table && table && parent_ && *parent_ == table};
    if (!building_.empty() || open.candidate) {
      open.held_defaults = defaults_.held();
      if (!defaults_within_bound(attributes)) return;
      auto node = std::make_unique<XmlNode>();
      node->tag = element_tag(name);  // only for the elements kept
      for (int i = 0; attributes[i]; i += 2)
        node->attributes.emplace_back(element_tag(attributes[i]), attributes[i + 1]);
      XmlNode* raw = node.get();
      if (building_.empty())
        root_ = std::move(node);
      else
        building_.back()->children.push_back(std::move(node));
      building_.push_back(raw);
      open.node = raw;
    }
    open_.push_back(open);
  }

  void end(const XML_Char*) override {
    const Open open = open_.back();
    open_.pop_back();
    if (open.node) building_.pop_back();
    const bool searching = ended_;  // the first element to end is held aside: never a candidate
    ended_ = true;
    if (searching && open.parent) {
      parent_found_ = true;  // a parent table is never the answer itself
    } else if (searching && open.candidate && (!parent_ || parent_found_)) {
      // A kept table inside another one is moved out of the tree of the outer one.
      answer = building_.empty() ? std::move(root_) : take_child(*building_.back(), open.node);
      stop();
      return;
    }
    if (open.node && building_.empty()) {
      root_.reset();  // a table passed over is dropped
      release_defaults(open);
    } else if (open.node && open.table) {
      // A table passed over inside a kept one is cleared: children, attributes and text.
      open.node->children.clear();
      open.node->attributes.clear();
      open.node->text.clear();
      release_defaults(open);
    }
  }

  void text(const XML_Char* s, int len) override {
    if (building_.empty()) return;
    XmlNode* node = building_.back();
    if (node->children.empty())
      node->text.append(s, static_cast<std::size_t>(len));
    else
      node->children.back()->tail.append(s, static_cast<std::size_t>(len));
  }

 private:
  struct Open {
    bool table;
    bool candidate;
    bool parent;
    XmlNode* node = nullptr;
    std::size_t held_defaults = 0;  // defaults held when the element began
  };

  // Attribute defaults of the document type declaration are copied into every element that
  // omits them, so a short document could fill memory with them: the defaulted attributes kept
  // stay within a multiple of the document read so far.
  bool defaults_within_bound(const XML_Char** attributes) {
    std::size_t bytes = 0;
    for (int i = XML_GetSpecifiedAttributeCount(parser()); attributes[i]; i += 2)
      bytes += std::strlen(attributes[i]) + std::strlen(attributes[i + 1]) + 1;
    if (bytes == 0 || defaults_.take(parser(), bytes)) return true;
    refuse(xml::HeldDefaults::kRefusal);
    return false;
  }

  // The defaults of an element dropped or cleared, and of everything inside it, are no
  // longer held.
  void release_defaults(const Open& open) {
    defaults_.release(defaults_.held() - open.held_defaults);
  }

  static std::unique_ptr<XmlNode> take_child(XmlNode& parent, XmlNode* node) {
    for (auto& child : parent.children)
      if (child.get() == node) return std::move(child);
    return nullptr;
  }

  const std::string* table_name_;  // nullptr: no table is the answer
  const std::string* parent_;
  bool parent_found_ = false;
  bool ended_ = false;
  xml::HeldDefaults defaults_;  // the defaults copied into the elements kept
  std::unique_ptr<XmlNode> root_;
  std::vector<XmlNode*> building_;
  std::vector<Open> open_;
};

class DefFinder : public Reader {
 public:
  explicit DefFinder(std::string tag) : tag_(std::move(tag)) {
    XML_SetAttlistDeclHandler(parser(), &DefFinder::on_attlist);
  }
  py::object uri = py::str("");

 protected:
  void start(const XML_Char* name, const XML_Char** attributes) override {
    if (tag_ != name) return;
    int index = -1;
    for (int i = 0; attributes[i]; i += 2)
      if (std::strcmp(attributes[i], "uri") == 0) index = i;
    pending_.push_back(index < 0 ? py::object(py::none()) : uri_text(attributes, index));
  }
  void end(const XML_Char* name) override {
    if (tag_ != name) return;
    uri = pending_.back();  // the last def element to end decides
    pending_.pop_back();
  }

 private:
  // The value of attribute `index`. A declared default is made into text once and shared by
  // every element that takes it, so that deep nesting holds one copy of it.
  py::object uri_text(const XML_Char** attributes, int index) {
    const XML_Char* value = attributes[index + 1];
    if (xml::HeldDefaults::defaulted(parser(), index)) {
      const auto declared = declared_.find(value);
      if (declared != declared_.end()) {
        if (!declared->second) declared->second = py::str(value);
        return declared->second;
      }
    }
    return py::str(value);
  }

  // expat hands every element that takes a declared default the copy that it stored with the
  // declaration, which lives as long as the parser: its address names the default.
  static void on_attlist(void* self, const XML_Char*, const XML_Char* attribute, const XML_Char*,
                         const XML_Char* value, int) {
    if (!value || std::strcmp(attribute, "uri") != 0) return;
    guarded(self, [&](Reader* r) { static_cast<DefFinder*>(r)->declared_.try_emplace(value); });
  }

  std::string tag_;                  // "uri}def", as expat names it
  std::vector<py::object> pending_;  // the uri of each def element still open
  std::unordered_map<const XML_Char*, py::object> declared_;  // declared uri defaults, as text
};

}  // namespace

std::unique_ptr<XmlNode> find_table(Handle stream, const std::string* table_name,
                                    const std::string* parent) {
  TableFinder finder(table_name, parent);
  finder.run(stream);
  return std::move(finder.answer);
}

py::object last_def_uri(Handle stream, const std::string& ns) {
  DefFinder finder(ns + "}def");
  finder.run(stream);
  return finder.uri;
}

py::object to_element(const XmlNode& node) {
  py::object make = rt::getattr(py::module_::import("xml.etree.ElementTree"), "Element"_n);
  const auto convert = [&make](const XmlNode& from) {
    py::dict attrib;
    for (const auto& [key, value] : from.attributes) attrib[py::str(key)] = py::str(value);
    py::object element = rt::call(make, from.tag, attrib);
    if (!from.text.empty()) rt::setattr(element, "text"_n, py::str(from.text));
    if (!from.tail.empty()) rt::setattr(element, "tail"_n, py::str(from.tail));
    return element;
  };
  // Each element is made before its children and appended to its parent as it is made.
  struct Open {
    const XmlNode* node;
    py::object element;
    std::size_t next = 0;
  };
  py::object root = convert(node);
  std::vector<Open> open{{&node, root}};
  while (!open.empty()) {
    Open& top = open.back();
    if (top.next == top.node->children.size()) {
      open.pop_back();
      continue;
    }
    const XmlNode& child = *top.node->children[top.next++];
    py::object element = convert(child);
    rt::call(top.element, "append"_n, element);
    open.push_back({&child, std::move(element)});
  }
  return root;
}

}  // namespace lumora::brenko
