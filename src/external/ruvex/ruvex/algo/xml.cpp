#include "external/ruvex/ruvex/algo/xml.hpp"

#include <expat.h>

#include <algorithm>
#include <cstring>

#include "runtime/xml_feed.hpp"

namespace lumora::ruvex::xml {

int Names::add(std::string_view tag) {
  auto it = by_tag_.find(tag);
  if (it != by_tag_.end()) return it->second;
  tags_.emplace_back(tag);
  const int id = static_cast<int>(tags_.size() - 1);
  by_tag_.emplace(std::string_view(tags_.back()), id);
  return id;
}

int Names::intern(const char* expat_name) {
  const std::string_view raw(expat_name);
  auto it = by_raw_.find(raw);
  if (it != by_raw_.end()) return it->second;
  // With namespace processing expat writes "uri}local"; elements carry "{uri}local".
  int id;
  if (raw.find('}') != std::string_view::npos) {
    std::string tag(1, '{');
    tag.append(raw);
    id = add(tag);
  } else {
    id = add(raw);
  }
  raw_.emplace_back(raw);
  by_raw_.emplace(std::string_view(raw_.back()), id);
  return id;
}

int Names::find(std::string_view tag) const {
  auto it = by_tag_.find(tag);
  return it == by_tag_.end() ? -1 : it->second;
}

struct Reader::Impl {
  XML_Parser parser = nullptr;
  lumora::xml::TokenHold hold;  // the bytes given to expat and what it keeps of them
};

namespace {

// Expat takes sizes as int.
constexpr std::size_t kMaxParse = std::size_t{1} << 30;
// Room for input kept between parses; more is given back once used.
constexpr std::size_t kKeptWaiting = std::size_t{1} << 22;
// Attribute defaults of the document type may take this much memory per byte read, beside a
// fixed allowance, so that a few declared defaults cannot fill memory on many small elements.
constexpr unsigned long long kDefaultsPerByte = 64;
constexpr unsigned long long kDefaultsAllowance = 1 << 20;

Reader* self(void* data) {
  return static_cast<Reader*>(data);
}

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
  self(data)->start(name, attributes);
}
void XMLCALL on_end(void* data, const XML_Char*) {
  self(data)->end();
}
void XMLCALL on_characters(void* data, const XML_Char* s, int len) {
  self(data)->characters(s, len);
}

// A reference to an entity that is not declared: an error, also where an external subset
// (never loaded) might have declared it, so that no text is silently dropped.
void XMLCALL on_skipped_entity(void* data, const XML_Char*, int) {
  self(data)->refuse("undefined entity");
}
// A document type declaration is read unless it names an external DTD, an outside reference.
void XMLCALL on_doctype(void* data, const XML_Char*, const XML_Char* system_id,
                        const XML_Char* public_id, int) {
  self(data)->doctype(system_id || public_id);
}
void XMLCALL on_entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                       const XML_Char*, const XML_Char*, const XML_Char*) {
  self(data)->refuse("entity declarations are not allowed");
}
// Called where the document stops being standalone: at the system id of an external DTD (before
// the document type declaration is reported) or at a parameter-entity reference, after which
// expat reports no further declarations. Returning 0 ends the parse.
int XMLCALL on_not_standalone(void* data) {
  self(data)->not_standalone();
  return 0;
}
int XMLCALL on_external_entity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                               const XML_Char*) {
  return XML_STATUS_ERROR;  // never loaded
}

int XMLCALL on_unknown_encoding(void* data, const XML_Char* name, XML_Encoding* info) {
  if (!self(data)->lookup_encoding(name, info->map)) return XML_STATUS_ERROR;
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

}  // namespace

Reader::Reader(Mode mode, const char* encoding, std::string section_tag)
    : impl_(new Impl),
      mode_(mode),
      section_name_(std::move(section_tag)),
      names_(std::make_shared<Names>()) {
  section_tag_ = names_->add(section_name_);
  XML_Parser p = XML_ParserCreateNS(encoding, '}');
  if (!p) throw std::bad_alloc();
  impl_->parser = p;
  XML_SetUserData(p, this);
  XML_SetElementHandler(p, on_start, on_end);
  XML_SetCharacterDataHandler(p, on_characters);
  XML_SetStartDoctypeDeclHandler(p, on_doctype);
  XML_SetSkippedEntityHandler(p, on_skipped_entity);
  XML_SetEntityDeclHandler(p, on_entity);
  XML_SetExternalEntityRefHandler(p, on_external_entity);
  XML_SetNotStandaloneHandler(p, on_not_standalone);
  XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetUnknownEncodingHandler(p, on_unknown_encoding, this);
  if (mode_ == Mode::Document) tree_ = std::make_shared<Tree>(names_);
}

Reader::~Reader() {
  if (impl_->parser) XML_ParserFree(impl_->parser);
}

void Reader::doctype(bool external) {
  doctype_ = true;
  if (external) refuse("document type declarations are not allowed");
}

void Reader::not_standalone() {
  refuse(doctype_ ? "parameter entity references are not allowed"
                  : "document type declarations are not allowed");
}

void Reader::refuse(const char* reason) {
  if (refusal_.empty()) refusal_ = reason;
  XML_StopParser(impl_->parser, XML_FALSE);
}

void Reader::start(const char* name, const char** attributes) {
  if (!refusal_.empty()) return;  // expat may still report an element after a refusal
  const int tag = names_->intern(name);
  if (mode_ == Mode::Sections && stack_.empty()) {
    if (tag != section_tag_) return;
    tree_ = std::make_shared<Tree>(names_);
  }
  Node* node = tree_->make(tag);
  // Expat lists the attributes written first, then the defaults of the document type.
  const int specified = XML_GetSpecifiedAttributeCount(impl_->parser);
  for (int i = 0; attributes[i]; i += 2) {
    node->attributes.push_back({names_->intern(attributes[i]), attributes[i + 1]});
    if (i < specified) continue;
    const std::size_t bytes = sizeof(Attribute) + node->attributes.back().value.size();
    defaults_ += bytes;
    tree_defaults_ += bytes;
    if (defaults_ > kDefaultsPerByte * impl_->hold.total() + kDefaultsAllowance) {
      refuse("attribute defaults take too much memory");
      return;
    }
  }
  if (stack_.empty()) {
    tree_->root = node;
  } else {
    stack_.back()->children.push_back(node);
  }
  stack_.push_back(node);
}

void Reader::end() {
  if (!refusal_.empty()) return;
  if (stack_.empty()) return;
  Node* node = stack_.back();
  stack_.pop_back();
  if (mode_ != Mode::Sections || node->tag != section_tag_) return;
  ready_.push_back({tree_, node});
  if (stack_.empty()) {
    // The outermost section: its handles own the tree now, with the defaults it holds.
    tree_.reset();
    defaults_ -= tree_defaults_;
    tree_defaults_ = 0;
  }
  if (!stopped_) {
    stopped_ = true;
    XML_StopParser(impl_->parser, XML_TRUE);
  }
}

void Reader::characters(const char* s, int len) {
  if (stack_.empty() || !refusal_.empty()) return;
  Node* node = stack_.back();
  if (node->children.empty()) {
    node->text.append(s, static_cast<std::size_t>(len));
  } else {
    node->children.back()->tail.append(s, static_cast<std::size_t>(len));
  }
}

void Reader::fail() {
  XML_Parser p = impl_->parser;
  const XML_Error code = XML_GetErrorCode(p);
  const long line = static_cast<long>(XML_GetCurrentLineNumber(p));
  const long column = static_cast<long>(XML_GetCurrentColumnNumber(p));
  const XML_LChar* text = XML_ErrorString(code);
  std::string reason = !refusal_.empty() ? refusal_ : text ? text : "parsing failed";
  finished_ = true;
  throw ParseError{reason + ": line " + std::to_string(line) + ", column " + std::to_string(column),
                   static_cast<int>(code), line, column};
}

bool Reader::check(int status) {
  if (status == XML_STATUS_ERROR) fail();
  if (status == XML_STATUS_SUSPENDED) return false;
  XML_ParsingStatus state;
  XML_GetParsingStatus(impl_->parser, &state);
  if (state.parsing == XML_FINISHED) finished_ = true;
  impl_->hold.parsed(impl_->parser);
  return true;
}

bool Reader::parse() {
  XML_Parser p = impl_->parser;
  while (!finished_) {
    const std::size_t waiting = waiting_.size() - waiting_taken_;
    if (!final_ && (waiting == 0 || impl_->hold.holds(waiting))) return true;
    const std::size_t n = std::min(waiting, kMaxParse);
    const XML_Bool last = final_ && n == waiting ? XML_TRUE : XML_FALSE;
    int status;
    if (n == 0) {
      status = XML_Parse(p, "", 0, last);
    } else {
      void* buffer = XML_GetBuffer(p, static_cast<int>(n));
      if (!buffer) fail();
      std::memcpy(buffer, waiting_.data() + waiting_taken_, n);
      waiting_taken_ += n;
      if (waiting_taken_ == waiting_.size()) {
        if (waiting_.capacity() > kKeptWaiting) std::string().swap(waiting_);  // after a long token
        waiting_.clear();
        waiting_taken_ = 0;
      }
      impl_->hold.fed(n);
      status = XML_ParseBuffer(p, static_cast<int>(n), last);
    }
    if (!check(status)) return false;
    if (last) return true;
  }
  return true;
}

bool Reader::feed(const char* data, std::size_t size, bool final) {
  if (finished_) return true;
  stopped_ = false;
  waiting_.append(data, size);
  if (final) final_ = true;
  return parse();
}

bool Reader::resume() {
  if (finished_) return true;
  stopped_ = false;
  if (!check(XML_ResumeParser(impl_->parser))) return false;
  return parse();
}

}  // namespace lumora::ruvex::xml
