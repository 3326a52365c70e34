// Pieces shared by the small worker analyses (generic, zomek, wandro, tevlin, orvast, pindle):
// reading an input file whole, the failure tables and the output getters.
// Each module compiles this header; names a body uses (`File`, `BytesIO`, `Fenwix`,
// `_JobContent`, `_get_file_body`, the exception types) are its own module's globals, looked
// up at call time so that apps and tests can replace them.
#pragma once

#include "external/fenwix/base64_encoder.hpp"
#include "runtime/rt.hpp"

#include <initializer_list>
#include <string>

namespace lumora::worker {

namespace py = pybind11;
namespace rt = lumora::rt;
using rt::Handle;

// ---------------------------------------------------------------------------------
// Small helpers

inline bool is_instance(Handle value, Handle type) {
  const int r = PyObject_IsInstance(value.ptr(), type.ptr());
  if (r < 0) rt::throw_current();
  return r == 1;
}

inline bool contains(Handle map, const char* key) {
  const int found = PySequence_Contains(map.ptr(), py::str(key).ptr());
  if (found < 0) rt::throw_current();
  return found == 1;
}

inline std::string utf8(Handle text) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
  if (!data) rt::throw_current();
  return std::string(data, static_cast<std::size_t>(size));
}

[[noreturn]] inline void raise_global(const char* type_name, const std::string& message) {
  rt::raise(rt::global(rt::Name(type_name)), message);
}

// `super(<cls>, self).__init__(queue, version=1)`: the Fenwix constructor of an analysis.
inline void init_fenwix(Handle self, const char* class_name, const char* queue) {
  py::object base = rt::call(rt::global("super"_n), rt::global(rt::Name(class_name)), self);
  rt::call(base, "__init__"_n, py::str(queue), rt::kw("version"_n, 1));
}

// ---------------------------------------------------------------------------------
// Input files

// The whole content of an input as base64 text: an in-memory byte stream through its whole
// buffer (its read position is neither used nor moved), anything else through
// `getvalue_binary()`.
inline py::object base64_text(Handle input) {
  py::object encoded;
  if (is_instance(input, rt::global("BytesIO"_n))) {
    rt::Closing view(rt::call(input, "getbuffer"_n), "release"_n);
    encoded = fenwix::base64_encode(view.get());
  } else {
    encoded = fenwix::base64_encode(rt::call(input, "getvalue_binary"_n));
  }
  return rt::call(encoded, "decode"_n, "utf-8");
}

inline py::object base64_text_of_bytes(Handle data) {
  return rt::call(fenwix::base64_encode(data), "decode"_n, "utf-8");
}

// Writes the whole content of `stream` into the text stream `w` as base64, block by block,
// with the job protocol's own copy (its position is put back afterwards).
inline void write_base64_content(Handle w, Handle stream) {
  rt::call(rt::global("Fenwix"_n), "_write_file_content_to_file"_n, w, stream,
           rt::kw("base64_encoding"_n, true));
}

// ---------------------------------------------------------------------------------
// Failure tables

struct ErrorRow {
  const char* worker_message;
  const char* user_message;
  const char* exception;  // a global of the module
};

// Raises the row's exception when `message` equals its worker message (whole text,
// case-sensitive); none and any other message return.
inline void raise_mapped(Handle message, std::initializer_list<ErrorRow> rows) {
  if (!PyUnicode_Check(message.ptr())) return;
  const std::string text = utf8(message);
  for (const ErrorRow& row : rows)
    if (text == row.worker_message) raise_global(row.exception, row.user_message);
}

// The same with a map of worker message -> (user message, exception type), such as the
// D-Udoziz table of the job protocol.
inline void raise_mapped(Handle message, Handle table) {
  py::object pair = rt::call(table, "get"_n, message, py::make_tuple("", py::none()));
  py::object user_message = pair[py::int_(0)];
  py::object type = pair[py::int_(1)];
  if (type.is_none()) return;
  rt::raise(type, rt::str(user_message));
}

// ---------------------------------------------------------------------------------
// Output files

// An output file's base64 body as a byte stream at its start, through the job protocol's
// decoder: the empty text is none, with the error logged.
inline py::object decode_body(Handle body) {
  return rt::call(rt::global("_get_file_body"_n), body);
}

// A new `File` of the stream's bytes when `as_file` is set, else the stream; none stays none.
inline py::object stream_or_file(py::object stream, bool as_file) {
  if (stream.is_none() || !as_file) return stream;
  return rt::call(rt::global("File"_n), "from_data"_n, rt::call(stream, "getvalue"_n));
}

// The output file of a D-Udoziz worker result chosen by extension, through the job protocol's
// selection.
inline py::object dudoziz_output(Handle result, Handle extension) {
  return rt::call(rt::global("_get_dudoziz_file_body"_n), result, extension);
}

// ---------------------------------------------------------------------------------
// Analyses of one input file (`input_file`: a BytesIO or a File)

inline std::string member(const char* class_name, const char* name) {
  return std::string(class_name) + "." + name;
}

// `_generate_job_content`: the input's whole content as the one member "body".
inline py::object single_body_job_content(Handle self) {
  return rt::call(rt::global("_JobContent"_n),
                  rt::kw("body"_n, base64_text(rt::getattr(self, "input_file"_n))));
}

// `_write_job_content` of a streamed queue: the member "body", the input read block by block.
inline void write_single_body(Handle self, Handle w) {
  rt::Closing stream(rt::call(rt::getattr(self, "input_file"_n), "open_binary"_n));
  rt::call(w, "write"_n, py::str("\"body\": \""));
  write_base64_content(w, stream.get());
  rt::call(w, "write"_n, py::str("\""));
}

// The constructor that stores `input_file` after the Fenwix constructor.
inline void input_file_init_bodies(rt::Module& m, const char* class_name, const char* queue) {
  m.body(member(class_name, "__init__").c_str(),
         [class_name, queue](Handle self, Handle input_file) {
           init_fenwix(self, class_name, queue);
           rt::setattr(self, "input_file"_n, input_file);
         });
}

// `_handle_execution_error` through the D-Udoziz failure table.
inline void dudoziz_error_bodies(rt::Module& m, const char* class_name) {
  m.body(member(class_name, "_handle_execution_error").c_str(), [](Handle, Handle message) {
    raise_mapped(message, rt::global("_dudoziz_exception_map"_n));
  });
}

// A D-Udoziz program whose job is sent in memory and whose output files are chosen by
// extension (`get_output_file(extension, *, as_file)`).
inline void dudoziz_analysis_bodies(rt::Module& m, const char* class_name, const char* queue) {
  input_file_init_bodies(m, class_name, queue);
  m.body(member(class_name, "_generate_job_content").c_str(), single_body_job_content);
  dudoziz_error_bodies(m, class_name);
  m.body(member(class_name, "get_output_file").c_str(),
         [](Handle self, Handle extension, bool as_file) {
           return stream_or_file(dudoziz_output(rt::call(self, "_get_result_content"_n), extension),
                                 as_file);
         });
}

}  // namespace lumora::worker
