#include "external/dynamo/algo/result_xml.hpp"

#include <expat.h>

#include "runtime/xml_feed.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace lumora::dynamo {

namespace {

// Expat reports namespaced names as "uri" + separator + "local"; such a name never equals
// a plain tag.
constexpr XML_Char kNamespaceSeparator = '}';

struct NodeRecord {
  bool has_guid = false;
  bool matches = false;  // the "guid" without its dashes equals the id
  bool has_output = false;
  std::optional<std::string> value;
  std::size_t default_bytes = 0;  // of the above, the bytes that came from attribute defaults
};

struct Frame {
  int node = -1;  // index into the open node records, or -1
};

// Whether `text` without its dashes equals `id`; stops at the first character that differs.
bool equal_without_dashes(const char* text, const std::string& id) {
  std::size_t i = 0;
  for (const char* p = text; *p; ++p) {
    if (*p == '-') continue;
    if (i == id.size() || *p != id[i]) return false;
    ++i;
  }
  return i == id.size();
}

// The position of the attribute `name` in the list of names and values, or -1.
std::ptrdiff_t attribute(const XML_Char** atts, const char* name) {
  for (const XML_Char** a = atts; *a; a += 2)
    if (std::strcmp(a[0], name) == 0) return a - atts;
  return -1;
}

}  // namespace

struct NodeResultSearch::Impl {
  XML_Parser parser = nullptr;
  std::unique_ptr<xml::PendingFeed> pending;
  std::optional<std::string> id;
  std::vector<Frame> frames;
  std::vector<NodeRecord> nodes;
  xml::HeldDefaults defaults;  // in the records of the open nodes
  // The last defaulted "guid" compared and its outcome. expat hands every element that takes
  // a default the text it keeps for the whole parse, so one text is compared only once.
  const XML_Char* default_guid = nullptr;
  bool default_guid_matches = false;
  bool doctype_read = false;
  SearchState state;

  void stop(SearchError error) {
    state.error = error;
    state.line = XML_GetCurrentLineNumber(parser);
    state.column = XML_GetCurrentColumnNumber(parser);
    state.done = true;
    XML_StopParser(parser, XML_FALSE);
  }

  // Counts the value of attribute `index` as held by `record` when it is a default; false,
  // with the search stopped, past the bound.
  bool hold(NodeRecord& record, const XML_Char** atts, std::ptrdiff_t index) {
    if (!xml::HeldDefaults::defaulted(parser, index)) return true;
    const std::size_t held = std::strlen(atts[index + 1]);
    if (!defaults.take(parser, held)) {
      stop(SearchError::Defaults);
      return false;
    }
    record.default_bytes += held;
    return true;
  }

  // Whether the "guid" at attribute `index` matches the id; nothing of it is kept.
  bool guid_matches(const XML_Char** atts, std::ptrdiff_t index) {
    const XML_Char* guid = atts[index + 1];
    if (!id) return false;
    if (!xml::HeldDefaults::defaulted(parser, index)) return equal_without_dashes(guid, *id);
    if (guid != default_guid) {
      default_guid = guid;
      default_guid_matches = equal_without_dashes(guid, *id);
    }
    return default_guid_matches;
  }

  void start(const XML_Char* name, const XML_Char** atts) {
    if (state.done) return;  // expat may still report an element after a stop
    Frame frame;
    if (!frames.empty() && frames.back().node >= 0 && std::strcmp(name, "output0") == 0) {
      NodeRecord& parent = nodes[frames.back().node];
      if (!parent.has_output) {
        parent.has_output = true;
        const std::ptrdiff_t v = attribute(atts, "value");
        if (v >= 0) {
          if (!hold(parent, atts, v)) return;
          parent.value = atts[v + 1];
        }
      }
    }
    if (std::strcmp(name, "Node") == 0) {
      NodeRecord record;
      const std::ptrdiff_t g = attribute(atts, "guid");
      if (g >= 0) {
        record.has_guid = true;
        record.matches = guid_matches(atts, g);
      }
      frame.node = static_cast<int>(nodes.size());
      nodes.push_back(std::move(record));
    }
    frames.push_back(frame);
  }

  void end() {
    if (state.done) return;
    const Frame frame = frames.back();
    frames.pop_back();
    if (frame.node < 0) return;
    NodeRecord record = std::move(nodes.back());
    nodes.pop_back();
    defaults.release(record.default_bytes);
    if (!record.has_guid) return stop(SearchError::NoGuid);
    if (!record.matches) return;
    state.matched = true;
    if (!record.has_output) return stop(SearchError::NoOutput);
    state.value = std::move(record.value);
    state.done = true;
    XML_StopParser(parser, XML_FALSE);
  }

  static void on_start(void* self, const XML_Char* name, const XML_Char** atts) {
    static_cast<Impl*>(self)->start(name, atts);
  }
  static void on_end(void* self, const XML_Char*) { static_cast<Impl*>(self)->end(); }
  // A document type declaration is read unless it names an external DTD; the entities it
  // declares are refused one by one.
  static void on_doctype(void* self, const XML_Char*, const XML_Char* system_id,
                         const XML_Char* public_id, int) {
    static_cast<Impl*>(self)->doctype_read = true;
    if (system_id || public_id) static_cast<Impl*>(self)->stop(SearchError::Doctype);
  }
  // A document that is not standalone is refused: before its declaration has been reported
  // it names an external DTD; after it, its internal subset holds a parameter-entity
  // reference, behind which expat reports no more declarations, so that an entity
  // declaration there would pass unseen.
  static int on_not_standalone(void* self) {
    if (!static_cast<Impl*>(self)->doctype_read)
      static_cast<Impl*>(self)->stop(SearchError::Doctype);
    return 0;
  }
  static void on_entity(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                        const XML_Char*, const XML_Char*, const XML_Char*) {
    static_cast<Impl*>(self)->stop(SearchError::Doctype);
  }
  static void on_skipped_entity(void* self, const XML_Char*, int) {
    static_cast<Impl*>(self)->stop(SearchError::Undefined);
  }

  // Parses one piece; expat takes int lengths, so larger pieces go in parts.
  void parse(const char* data, std::size_t size, bool last) {
    do {
      const std::size_t part = std::min<std::size_t>(size, std::numeric_limits<int>::max() / 2);
      const bool final_part = last && part == size;
      const XML_Status status =
          XML_Parse(parser, data, static_cast<int>(part), final_part ? XML_TRUE : XML_FALSE);
      if (state.done) return;  // stopped by a handler
      if (status == XML_STATUS_ERROR) {
        const XML_Error code = XML_GetErrorCode(parser);
        state.error = SearchError::Syntax;
        state.code = static_cast<int>(code);
        state.message = XML_ErrorString(code);
        state.line = XML_GetErrorLineNumber(parser);
        state.column = XML_GetErrorColumnNumber(parser);
        state.done = true;
        return;
      }
      data += part;
      size -= part;
    } while (size > 0);
    if (last) state.done = true;  // the whole document without a match
  }
};

NodeResultSearch::NodeResultSearch(std::optional<std::string> id) : impl_(new Impl) {
  impl_->id = std::move(id);
  impl_->parser = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
  if (!impl_->parser) throw std::bad_alloc();
  XML_SetUserData(impl_->parser, impl_.get());
  XML_SetElementHandler(impl_->parser, Impl::on_start, Impl::on_end);
  XML_SetStartDoctypeDeclHandler(impl_->parser, Impl::on_doctype);
  XML_SetEntityDeclHandler(impl_->parser, Impl::on_entity);
  XML_SetSkippedEntityHandler(impl_->parser, Impl::on_skipped_entity);
  XML_SetNotStandaloneHandler(impl_->parser, Impl::on_not_standalone);
  // External entities and parameter entities are never loaded.
  XML_SetParamEntityParsing(impl_->parser, XML_PARAM_ENTITY_PARSING_NEVER);
  impl_->pending = std::make_unique<xml::PendingFeed>(impl_->parser);
}

NodeResultSearch::~NodeResultSearch() {
  if (impl_ && impl_->parser) XML_ParserFree(impl_->parser);
}

const SearchState& NodeResultSearch::state() const {
  return impl_->state;
}

const SearchState& NodeResultSearch::feed(const char* data, std::size_t size, bool last) {
  Impl& s = *impl_;
  if (!s.state.done)
    (*s.pending)(data, size, last,
                 [&s](const char* d, std::size_t n, bool l) { s.parse(d, n, l); });
  return s.state;
}

}  // namespace lumora::dynamo
