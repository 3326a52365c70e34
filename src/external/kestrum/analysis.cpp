// KestrumAnalysis: a prepared input file (.sli) run on the worker queue "kestrum".
#include "external/kestrum/kestrum.hpp"

namespace lumora::kestrum {

namespace {

// binascii, kept for the process.
py::handle binascii() {
  // The reference is released into a raw static pointer, so no destructor drops it at process
  // exit, when the interpreter may already be gone.
  static PyObject* const module = py::module_::import("binascii").release().ptr();
  return module;
}

// The whole input as base64 text: a byte stream through its whole buffer (its position is
// neither used nor moved), anything else through getvalue_binary().
py::object base64_text(Handle input) {
  py::object encoded;
  if (is_instance(input, rt::global("BytesIO"_n))) {
    // While this view exists the BytesIO refuses to be resized or closed, so it is released
    // explicitly on both the normal and the failing path.
    py::object view = rt::call(input, "getbuffer"_n);
    try {
      encoded = rt::call(binascii(), "b2a_base64"_n, view, rt::kw("newline"_n, false));
    } catch (...) {
      rt::call(view, "release"_n);
      throw;
    }
    rt::call(view, "release"_n);
  } else {
    encoded = rt::call(binascii(), "b2a_base64"_n, rt::call(input, "getvalue_binary"_n),
                       rt::kw("newline"_n, false));
  }
  // b2a_base64 gives bytes; the decode makes them a str, with no trailing newline because of
  // newline=False.
  return rt::call(encoded, "decode"_n, "utf-8");
}

}  // namespace

void analysis_bodies(rt::Module& m) {
  m.body("KestrumAnalysis.__init__", [](Handle self, Handle input_file) {
    rt::setattr(self, "input_file"_n, input_file);
    // The two-argument form of super is spelled out because a C++ body has no `__class__` cell for
    // the bare call to read.
    py::object base = rt::call(rt::global("super"_n), rt::global("KestrumAnalysis"_n), self);
    rt::call(base, "__init__"_n, "kestrum", rt::kw("version"_n, 1));
  });

  m.body("KestrumAnalysis._handle_execution_error", [](Handle, Handle message) {
    // A message that is not in the map yields ("", None), and the None type makes the body return
    // without raising.
    py::object pair = rt::call(rt::global("_dudoziz_exception_map"_n), "get"_n, message,
                               py::make_tuple("", py::none()));
    py::object user_message = pair[py::int_(0)];
    py::object type = pair[py::int_(1)];
    if (type.is_none()) return;
    rt::raise(rt::call(type, user_message));
  });

  m.body("KestrumAnalysis._generate_job_content", [](Handle self) {
    return rt::call(rt::global("_JobContent"_n),
                    rt::kw("body"_n, base64_text(rt::getattr(self, "input_file"_n))));
  });

  m.body("KestrumAnalysis.get_output_file",
         [](Handle self, Handle extension, Handle as_file) -> py::object {
           py::object result = rt::call(self, "_get_result_content"_n);
           py::object stream = rt::call(rt::global("_get_dudoziz_file_body"_n), result, extension);
           // A None stream is handed on even when a File was asked for, which lets get_sld_file
           // turn it into its ValueError.
           if (!rt::truth(as_file) || stream.is_none()) return stream;
           return rt::call(rt::global("File"_n), "from_data"_n, rt::call(stream, "getvalue"_n));
         });

  m.body("KestrumAnalysis.get_sld_file", [](Handle self, Handle as_file) -> py::object {
    py::object file = rt::call(self, "get_output_file"_n, rt::kw("extension"_n, ".sld"),
                               rt::kw("as_file"_n, as_file));
    if (file.is_none()) rt::raise(PyExc_ValueError, "sld file could not be obtained.");
    if (rt::truth(as_file)) return file;
    // Without as_file the bytes are decoded as UTF-8 and wrapped anew, so the caller gets a text
    // stream positioned at its start.
    py::object text = rt::call(rt::call(file, "getvalue"_n), "decode"_n, "utf-8");
    return rt::call(rt::global("StringIO"_n), text);
  });
}

}  // namespace lumora::kestrum
