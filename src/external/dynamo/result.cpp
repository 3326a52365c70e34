// get_dynamo_result: the first output of one node, read from a result XML stream.
#include "external/dynamo/algo/result_xml.hpp"
#include "external/dynamo/dynamo.hpp"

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

[[noreturn]] void raise_parse_error(const std::string& message, const SearchState& s, int code) {
  py::object error_type = rt::getattr(rt::global("ET"_n), "ParseError"_n);
  py::object error = rt::call(error_type, message + ": line " + std::to_string(s.line) +
                                              ", column " + std::to_string(s.column));
  rt::setattr(error, "code"_n, py::int_(code));
  rt::setattr(error, "position"_n, py::make_tuple(s.line, s.column));
  PyErr_SetObject(error_type.ptr(), error.ptr());
  rt::throw_current();
}

// Reads the stream from its start until the search has its answer.
const SearchState& search(py::handle file, NodeResultSearch& reader) {
  py::object read = rt::getattr(file, "read"_n);
  for (;;) {
    py::object block = rt::call(read, kReadBlock);
    Py_buffer view;
    if (PyObject_GetBuffer(block.ptr(), &view, PyBUF_SIMPLE) < 0) rt::throw_current();
    const SearchState* state;
    try {
      state = &reader.feed(static_cast<const char*>(view.buf), static_cast<std::size_t>(view.len),
                           view.len == 0);
    } catch (...) {
      PyBuffer_Release(&view);
      throw;
    }
    PyBuffer_Release(&view);
    if (state->done) return *state;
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
    case SearchError::NoGuid:
      rt::raise(PyExc_AttributeError,
                "a Node element has no attribute 'guid' (line " + std::to_string(s.line) + ")");
    case SearchError::NoOutput:
      rt::raise(PyExc_AttributeError,
                "the Node with id '" + rt::str(id) + "' has no child element 'output0'");
  }
  if (!s.value)
    rt::raise(PyExc_ValueError, "Could not find output Node with id '" + rt::str(id) + "'");
  return py::str(*s.value);
}

}  // namespace

void declare_result(rt::Module& m) {
  m.body("get_dynamo_result", [](rt::Handle file, rt::Handle id) {
    py::object position = rt::call(file, "tell"_n);
    rt::call(file, "seek"_n, 0);
    py::object value;
    try {
      value = result(file, id);
    } catch (...) {
      // The stream goes back where the caller left it; a failing seek yields to the first error.
      PyObject *type, *error, *trace;
      if (PyErr_Occurred())
        PyErr_Fetch(&type, &error, &trace);
      else
        type = error = trace = nullptr;
      PyObject* r = PyObject_CallMethod(file.ptr(), "seek", "O", position.ptr());
      Py_XDECREF(r);
      PyErr_Clear();
      if (type) PyErr_Restore(type, error, trace);
      throw;
    }
    rt::call(file, "seek"_n, position);
    return value;
  });
}

}  // namespace lumora::dynamo
