// Module functions that turn file values of a worker result into byte streams.
#include "external/fenwix/fenwix.hpp"

namespace lumora::fenwix {

namespace {

bool has_key(py::handle map, const char* key) {
  const int found = PySequence_Contains(map.ptr(), py::str(key).ptr());
  if (found < 0) rt::throw_current();
  return found == 1;
}

}  // namespace

void declare_file_bodies(rt::Module& m) {
  m.def("_get_file_body", "(file_content: str, encoding: str = 'utf-8') -> Optional[BytesIO]",
        [](rt::Args& a) -> py::object {
          // The empty text, and a JSON null, stand for "no content".
          if (a.is_none(0) || PyUnicode_GET_LENGTH(a.ptr(0)) == 0) {
            log_error(a, kResultContentNotPresent);
            return py::none();
          }
          py::object data = a[0].attr("encode")(a[1]);
          return a.global("BytesIO")(a.global("base64").attr("b64decode")(data));
        },
        "Method checks the null value of the file content and returns the corresponding file body. "
        "If the file content is equal to the null value, an error is sent to the logger.");

  m.def("_get_dudoziz_file_body", "(result_content: dict, extension: str) -> Optional[BytesIO]",
        [](rt::Args& a) -> py::object {
          py::handle result = a[0];
          py::object file_body = a.global("_get_file_body");
          if (has_key(result, "files")) {
            for (py::handle entry : py::object(result["files"])) {
              const int same = PyObject_RichCompareBool(py::object(entry["extension"]).ptr(), a.ptr(1), Py_EQ);
              if (same < 0) rt::throw_current();
              if (same) return file_body(entry["body"]);
            }
            log_error(a, "No file with extension '" + text(a[1]) + "' returned by analysis");
            return py::none();
          }
          if (has_key(result, "body")) return file_body(result["body"]);
          log_error(a, kResultContentNotPresent);
          return py::none();
        });
}

}  // namespace lumora::fenwix
