// MorvaneAnalysis: the analysis job on the "morvane" worker queue.
#include "external/morvane/morvane.hpp"

#include <optional>

namespace lumora::morvane {

// Registers the Python-visible bodies of four MorvaneAnalysis methods on the module. The
// constructor body keeps the input on the instance, and the job-content body later reads it back,
// picks a source stream and writes it out as one JSON member. On the way back, one body turns a
// worker's error message into a Python exception and another extracts an output stream from the
// result content.
void analysis_bodies(rt::Module& m) {
  m.body("MorvaneAnalysis.__init__", [](Handle self, Handle input_file) {
    rt::call(rt::getattr(rt::global("Fenwix"_n), "__init__"_n), self, "morvane",
             rt::kw("version"_n, 1));
    rt::setattr(self, "input_file"_n, input_file);
  });
  m.body("MorvaneAnalysis._handle_execution_error", [](Handle, Handle message) {
    // The default pair ("", None) makes a message with no entry pass through silently: without an
    // exception type, nothing is raised.
    py::object entry = rt::call(rt::global("_dudoziz_exception_map"_n), "get"_n, message,
                                py::make_tuple("", py::none()));
    const py::object message_text = rt::steal(PySequence_GetItem(entry.ptr(), 0));
    const py::object error_type = rt::steal(PySequence_GetItem(entry.ptr(), 1));
    if (!error_type.is_none()) {
      rt::raise(rt::call(error_type, message_text));
    }
  });
  m.body("MorvaneAnalysis._write_job_content", [](Handle self, Handle w) {
    py::object input = rt::getattr(self, "input_file"_n);
    py::object source;
    bool own_stream = false;
    if (py::isinstance(input, rt::global("File"_n))) {
      source = rt::call(input, "open_binary"_n);
      own_stream = true;
    } else if (py::isinstance(input, rt::global("BytesIO"_n))) {
      source = input;
    } else {
      PyErr_SetNone(PyExc_NotImplementedError);
      rt::throw_current();
    }
    // A stream opened here is closed again, unless it is an in-memory stream.
    const bool close = own_stream && !py::isinstance(source, rt::global("BytesIO"_n));
    // Declared outside the `if` so that it lives until the body ends, after the writes below; it
    // stays empty for a BytesIO passed in, which remains open for its owner.
    std::optional<rt::Closing> closing;
    if (close) closing.emplace(source);
    // The quotes are written by hand around the content; base64 text holds no character that JSON
    // would need escaped.
    rt::call(w, "write"_n, "\"body\": \"");
    rt::call(rt::getattr(rt::global("Fenwix"_n), "_write_file_content_to_file"_n), w, source,
             rt::kw("base64_encoding"_n, true));
    rt::call(w, "write"_n, "\"");
  });
  m.body("MorvaneAnalysis.get_output_file", [](Handle self, Handle extension, Handle as_file) {
    py::object result = rt::call(self, "_get_result_content"_n);
    py::object stream = rt::call(rt::global("_get_dudoziz_file_body"_n), result, extension);
    // A None stream is returned as it is, even when a File was asked for.
    if (!stream.is_none() && rt::truth(as_file))
      return rt::call(rt::global("File"_n), "from_data"_n, rt::call(stream, "getvalue"_n));
    return stream;
  });
}

}  // namespace lumora::morvane
