// Module functions that turn file values of a worker result into byte streams.
#include "external/fenwix/fenwix.hpp"

namespace lumora::fenwix {

namespace {

bool has_key(Handle map, const char* key) {
  const int found = PySequence_Contains(map.ptr(), py::str(key).ptr());
  if (found < 0) rt::throw_current();
  return found == 1;
}

}  // namespace

void file_bodies(rt::Module& m) {
  m.body("_get_file_body", [](Handle file_content, Handle encoding) -> py::object {
    // The empty text stands for "no content"; a JSON null is no text and fails to encode.
    if (!file_content.is_none() && PyUnicode_GET_LENGTH(file_content.ptr()) == 0) {
      log_error(result_content_not_present());
      return py::none();
    }
    py::object data = rt::call(file_content, "encode"_n, encoding);
    return rt::call(rt::global("BytesIO"_n), rt::call(rt::global("base64"_n), "b64decode"_n, data));
  });

  m.body("_get_dudoziz_file_body", [](Handle result, Handle extension) -> py::object {
    py::object file_body = rt::global("_get_file_body"_n);
    if (has_key(result, "files")) {
      for (Handle entry : py::object(result["files"])) {
        const int same =
            PyObject_RichCompareBool(py::object(entry["extension"]).ptr(), extension.ptr(), Py_EQ);
        if (same < 0) rt::throw_current();
        if (same) return rt::call(file_body, py::object(entry["body"]));
      }
      log_error("No file with extension '" + rt::str(extension) + "' returned by analysis");
      return py::none();
    }
    if (has_key(result, "body")) return rt::call(file_body, py::object(result["body"]));
    log_error(result_content_not_present());
    return py::none();
  });
}

}  // namespace lumora::fenwix
