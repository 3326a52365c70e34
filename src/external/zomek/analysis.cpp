// ZomekAnalysis: the job content sent to the queue "zomek", the worker's failure table and the
// getters of the result archive's members.
#include "external/worker_analysis.hpp"
#include "external/zomek/zomek.hpp"

#include <string>

namespace lumora::zomek {
namespace {

namespace worker = lumora::worker;

// Shared by every way zomek_result_content can find no archive: no "model" entry, a model that is
// None, a model without "body", or a body that _get_file_body turns into None.
constexpr const char* kNoArchive =
    "Zip-file with results not available. Call .execute() before calling .get_model() or "
    ".get_result()";

// The assignments build Python strings from the C strings, so a pointer into a local std::string,
// as generate_job_content passes for the configuration names, has to stay valid only during the
// call.
py::dict file_map(const char* filename, const char* type, py::object body) {
  py::dict map;
  map["filename"] = filename;
  map["type"] = type;
  map["body"] = body;
  return map;
}

// json.dumps gives text while the base64 helper takes bytes, hence the UTF-8 step between them. A
// value that json cannot serialise raises here and stops the whole job content.
py::object json_base64(Handle value) {
  py::object text = rt::call(rt::global("json"_n), "dumps"_n, value);
  return worker::base64_text_of_bytes(rt::call(text, "encode"_n, "utf-8"));
}

// The configurations and identifiers are matched by position alone, so both loops must walk the
// same list in the same order. Two actions with identifiers 0 and 4 give config1.json,
// config2.json and an actions.json holding [0, 4].
py::object generate_job_content(Handle self) {
  py::dict model =
      file_map("input.zmx", "zmx", worker::base64_text(rt::getattr(self, "_zmx_file"_n)));
  // Read once, then walked twice: configurations first, identifiers second.
  py::list actions(rt::getattr(self, "_actions"_n));
  py::list configs;
  // File names count from 1, and the post-increment uses the old value: the first action becomes
  // config1.json.
  int position = 1;
  for (Handle action : actions) {
    const std::string name = "config" + std::to_string(position++) + ".json";
    // _config is read as an attribute and not called, so an action has to offer it as a property
    // or a plain value.
    configs.append(file_map(name.c_str(), "json", json_base64(rt::getattr(action, "_config"_n))));
  }
  py::list ids;
  for (Handle action : actions) ids.append(rt::getattr(action, "_id"_n));
  return rt::call(rt::global("_JobContent"_n), rt::kw("model"_n, model),
                  rt::kw("zomek_configs"_n, configs),
                  rt::kw("actions"_n, file_map("actions.json", "json", json_base64(ids))));
}

void handle_execution_error(Handle, Handle message) {
  const char* input =
      "Error creating ZOMEK input file, please check worker installation and permissions";
  // The four failures of preparing the input share one message for the user; only a failure of the
  // analysis run itself gets its own.
  worker::raise_mapped(
      message, {
                   {"Error creating ZOMEK input", input, "ExecutionError"},
                   {"Error creating signature file", input, "ExecutionError"},
                   {"Error hashing file", input, "ExecutionError"},
                   {"Error signing hash", input, "ExecutionError"},
                   {"Error running ZOMEK analysis",
                    "Error running ZOMEK analysis, please check all inputs, license and server",
                    "ExecutionError"},
               });
}

// Goes inward one level at a time, from content to model to body to archive, and each level is
// checked before the next lookup uses it.
py::object zomek_result_content(Handle self) {
  py::object content = rt::call(self, "_get_result_content"_n);
  if (!worker::contains(content, "model")) worker::raise_global("ExecutionError", kNoArchive);
  const py::object model = rt::steal(PyObject_GetItem(content.ptr(), "model"_n.ptr()));
  // The None test comes first so that the short-circuit keeps contains from being asked about
  // None.
  if (model.is_none() || !worker::contains(model, "body"))
    worker::raise_global("ExecutionError", kNoArchive);
  const py::object body = rt::steal(PyObject_GetItem(model.ptr(), "body"_n.ptr()));
  py::object archive = rt::call(rt::global("_get_file_body"_n), body);
  if (archive.is_none()) worker::raise_global("ExecutionError", kNoArchive);
  return archive;
}

// `self._get_file_from_zip(name, as_file=...)`, with a missing member raised by `missing`.
template <class Missing>
py::object member_or(Handle self, const py::object& name, Handle as_file, Missing missing) {
  // Only a KeyError is translated into the getter's own error; other exceptions reach the caller
  // as they were raised.
  return rt::catching(
      PyExc_KeyError,
      [&] { return rt::call(self, "_get_file_from_zip"_n, name, rt::kw("as_file"_n, as_file)); },
      [&]() -> py::object {
        missing();
        // Gives the handler a value to return; both getters pass a `missing` that raises, so they
        // do not get this far.
        return py::none();
      });
}

}  // namespace

void analysis_bodies(rt::Module& m) {
  m.body("ZomekAnalysis.__init__", [](Handle self, Handle zmx_file, Handle actions) {
    worker::init_fenwix(self, "ZomekAnalysis", "zomek");
    rt::setattr(self, "_zmx_file"_n, zmx_file);
    rt::setattr(self, "_actions"_n, actions);
  });
  m.body("ZomekAnalysis.get_model", [](Handle self, Handle as_file) {
    return member_or(self, py::str("results.zmx"), as_file, [] {
      worker::raise_global("ExecutionError", "Could not find model within the result file");
    });
  });
  m.body("ZomekAnalysis.get_result", [](Handle self, Handle load_case, Handle as_file) {
    const std::string number = rt::str(load_case);
    // A load case of 3 asks for "summary_3.json". The callback may capture `number` by reference
    // because member_or runs it before returning.
    return member_or(self, py::str("summary_" + number + ".json"), as_file, [&] {
      rt::raise(PyExc_ValueError,
                "Could not find results for load case/combination " + number +
                    ". Perform a 'WriteResultsAction' on the desired load cases to make it "
                    "available here.");
    });
  });
  m.body("ZomekAnalysis._generate_job_content", generate_job_content);
  m.body("ZomekAnalysis._handle_execution_error", handle_execution_error);
  m.body("ZomekAnalysis._get_zomek_result_content", zomek_result_content);
  m.body("ZomekAnalysis._get_file_from_zip", file_from_zip);
}

}  // namespace lumora::zomek
