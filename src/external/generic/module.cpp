// lumora.external.generic: an arbitrary executable run on a worker of the queue "generic".
#include "external/worker_analysis.hpp"
#include "runtime/rt.hpp"

#include <utility>

namespace lumora::generic {
namespace {

namespace py = pybind11;
namespace worker = lumora::worker;
using rt::Handle;

// `name, content = entry`, with Python's messages for an entry that is not a pair.
std::pair<py::object, py::object> unpack_pair(Handle entry) {
  const py::object iterator = rt::catching(
      PyExc_TypeError, [&] { return rt::iter(entry); },
      [&]() -> py::object {
        rt::raise(PyExc_TypeError, std::string("cannot unpack non-iterable ") +
                                       Py_TYPE(entry.ptr())->tp_name + " object");
      });
  py::object items[2];
  for (int i = 0; i < 3; ++i) {
    py::object next = rt::next(iterator);
    if (!next) {
      if (i < 2)
        rt::raise(PyExc_ValueError,
                  "not enough values to unpack (expected 2, got " + std::to_string(i) + ")");
      break;
    }
    if (i == 2) rt::raise(PyExc_ValueError, "too many values to unpack (expected 2)");
    items[i] = std::move(next);
  }
  return {std::move(items[0]), std::move(items[1])};
}

py::object stored_list(Handle given) {
  if (!given.is_none() && rt::truth(given)) return rt::borrow(given);
  return py::list();
}

void init(Handle self, Handle files, Handle executable_key, Handle output_filenames) {
  if (files.is_none() && executable_key.is_none() && output_filenames.is_none())
    rt::raise(PyExc_ValueError,
              "Invalid call: should define `files`, `executable_key` or `output_filenames`");
  worker::init_fenwix(self, "GenericAnalysis", "generic");
  rt::setattr(self, "_files"_n, stored_list(files));
  rt::setattr(self, "_executable_key"_n,
              !executable_key.is_none() && rt::truth(executable_key) ? rt::borrow(executable_key)
                                                                     : py::str(""));
  rt::setattr(self, "_output_filenames"_n, stored_list(output_filenames));
}

void handle_execution_error(Handle, Handle message) {
  worker::raise_mapped(
      message,
      {
          {"Error converting config.ExecutablePath into absolute path",
           "Error reading path from configuration file, please check the configuration file",
           "ExecutionError"},
          {"Error calling executable",
           "Cannot complete analysis, please check inputs, configuration file and server",
           "ExecutionError"},
          {"DIGW execution error", "DIGW cannot be executed, please check license", "LicenseError"},
      });
}

// JSON text of a name: escapes where JSON needs them, other characters as they are.
py::object json_text(Handle value) {
  return rt::call(rt::global("json"_n), "dumps"_n, value, rt::kw("ensure_ascii"_n, false));
}

// One input file: {"filename": ..., "body": "<base64>"}, its content read block by block.
void write_file_entry(Handle write, Handle w, Handle entry, bool first) {
  auto [name, content] = unpack_pair(entry);
  py::object source;
  bool opened = false;
  if (worker::is_instance(content, rt::global("File"_n))) {
    source = rt::call(content, "open_binary"_n);
    opened = true;
  } else if (worker::is_instance(content, rt::global("BytesIO"_n))) {
    source = content;
  } else {
    PyErr_SetNone(PyExc_NotImplementedError);
    rt::throw_current();
  }
  // A stream opened from a File is closed whatever happens; a BytesIO stays open.
  rt::Closing closing(source);
  if (!opened || worker::is_instance(source, rt::global("BytesIO"_n))) closing.release();

  rt::call(write, py::str(first ? "{\"filename\": " : ", {\"filename\": "));
  rt::call(write, json_text(name));
  rt::call(write, py::str(", \"body\": \""));
  worker::write_base64_content(w, source);
  rt::call(write, py::str("\"}"));
}

void write_job_content(Handle self, Handle w) {
  py::object write = rt::getattr(w, "write"_n);
  rt::call(write, py::str("\"files\": ["));
  bool first = true;
  for (Handle entry : rt::getattr(self, "_files"_n)) {
    write_file_entry(write, w, entry, first);
    first = false;
  }
  rt::call(write, py::str("], "));

  py::list outputs(rt::getattr(self, "_output_filenames"_n));
  rt::call(write, py::str("\"output_filenames\": "));
  rt::call(write, rt::call(rt::global("json"_n), "dumps"_n, outputs));
  rt::call(write, py::str(", \"executable_key\": "));
  rt::call(write, json_text(rt::getattr(self, "_executable_key"_n)));
}

py::object get_output_file(Handle self, Handle filename, bool as_file) {
  py::object result = rt::call(self, "_get_result_content"_n);
  py::object files = result[py::str("files")];
  for (Handle entry : files) {
    const int same = PyObject_RichCompareBool(py::object(entry[py::str("filename")]).ptr(),
                                              filename.ptr(), Py_EQ);
    if (same < 0) rt::throw_current();
    if (same)
      return worker::stream_or_file(worker::decode_body(py::object(entry[py::str("body")])),
                                    as_file);
  }
  return py::none();
}

void load(rt::Module& m) {
  m.set_policy(rt::Policy{.str_args = true});
  m.body("GenericAnalysis.__init__", init);
  m.body("GenericAnalysis._handle_execution_error", handle_execution_error);
  m.body("GenericAnalysis._write_job_content", write_job_content);
  m.body("GenericAnalysis.get_output_file", get_output_file);
}

}  // namespace
}  // namespace lumora::generic

LUMORA_MODULE(generic, "lumora.external.generic", lumora::generic::load)
