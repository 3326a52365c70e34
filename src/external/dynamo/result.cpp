// get_dynamo_result: the first output of one node, read from a result XML stream.
#include "external/dynamo/algo/result_xml.hpp"
#include "external/dynamo/dynamo.hpp"
#include "runtime/buffer.hpp"
#include "runtime/xml_feed.hpp"

#include <optional>

namespace lumora::dynamo {

namespace {

constexpr Py_ssize_t kReadBlock = 1 << 18;

std::optional<std::string> utf8_id(py::handle id) {
  if (id.is_none()) return std::nullopt;
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(id.ptr(), &size);
  if (!text) {  // lone surrogates: no document text can equal the id
    PyErr_Clear();
    return std::nullopt;
  }
  return std::string(text, static_cast<std::size_t>(size));
}

// ElementTree's ParseError with expat's code and position, as ElementTree's own reader raises it.
[[noreturn]] void raise_parse_error(const std::string& message, const SearchState& s, int code) {
  const py::object error_type = rt::getattr(rt::global("ET"_n), "ParseError"_n);
  const py::object error = rt::call(error_type, message + ": line " + std::to_string(s.line) +
                                                    ", column " + std::to_string(s.column));
  rt::setattr(error, "code"_n, py::int_(code));
  rt::setattr(error, "position"_n, py::make_tuple(s.line, s.column));
  rt::raise(error);
}

// Reads the stream from its start until the search has its answer.
const SearchState& search(py::handle file, NodeResultSearch& reader) {
  const py::object read = rt::getattr(file, "read"_n);
  for (;;) {
    const rt::BufferView block(rt::call(read, kReadBlock));
    const SearchState& state = reader.feed(block.data(), block.size(), block.size() == 0);
    if (state.done) return state;
  }
}

py::object result(py::handle file, py::handle id) {
  NodeResultSearch reader(utf8_id(id));
  const SearchState& s = search(file, reader);
  switch (s.error) {
    case SearchError::None:
      break;
    case SearchError::Syntax:
      raise_parse_error(s.message, s, s.code);
    case SearchError::Doctype:
      raise_parse_error("document type declarations are not allowed", s, 0);
    case SearchError::Undefined:
      raise_parse_error("undefined entity", s, 0);
    case SearchError::Defaults:
      raise_parse_error(xml::HeldDefaults::kRefusal, s, 0);
    case SearchError::NoGuid:
      rt::raise(PyExc_AttributeError,
                "a Node element has no attribute 'guid' (line " + std::to_string(s.line) + ")");
    case SearchError::NoOutput:
      rt::raise(rt::call(py::handle(PyExc_AttributeError),
                         text("the Node with id '%S' has no child element 'output0'", id)));
  }
  if (!s.value)
    rt::raise(rt::call(py::handle(PyExc_ValueError),
                       text("Could not find output Node with id '%S'", id)));
  return py::str(*s.value);
}

}  // namespace

py::object text(const char* format, py::handle value) {
  return rt::steal(PyUnicode_FromFormat(format, value.ptr()));
}

void result_bodies(rt::Module& m) {
  m.body("get_dynamo_result", [](rt::Handle file, rt::Handle id) {
    // The position is put back after a success only; a failure leaves the stream where the
    // reader stopped.
    const py::object position = rt::call(file, "tell"_n);
    rt::call(file, "seek"_n, 0);
    py::object value = result(file, id);
    rt::call(file, "seek"_n, position);
    return value;
  });
}

}  // namespace lumora::dynamo
