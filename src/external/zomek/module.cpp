// lumora.external.zomek: the Zomek actions and the analysis on a worker of the queue "zomek".
#include "external/worker_analysis.hpp"
#include "runtime/rt.hpp"

#include <vector>

namespace lumora::zomek {
namespace {

namespace py = pybind11;
namespace worker = lumora::worker;
using rt::Handle;

constexpr const char* kNoArchive =
    "Zip-file with results not available. Call .execute() before calling .get_model() or "
    ".get_result()";

// ---------------------------------------------------------------------------------
// Actions

void init_action(Handle self, const char* class_name, int id) {
  py::object base = rt::call(rt::global("super"_n), rt::global(rt::Name(class_name)), self);
  rt::call(base, "__init__"_n, id);
}

py::object loading_value(Handle self) {
  return rt::getattr(rt::getattr(self, "loading_type"_n), "value"_n);
}

void declare_actions(rt::Module& m) {
  m.body("ZomekAction.__init__", [](Handle self, Handle id) { rt::setattr(self, "_id"_n, id); });
  m.body("ZomekAction._config", [](Handle) -> py::object {
    PyErr_SetNone(PyExc_NotImplementedError);
    rt::throw_current();
  });

  m.body("EnergyOptimizationAction.__init__",
         [](Handle self, Handle load_cases, Handle loading_type, double goal, double accuracy) {
           init_action(self, "EnergyOptimizationAction", 0);
           rt::setattr(self, "load_cases"_n, load_cases);
           rt::setattr(self, "loading_type"_n, loading_type);
           rt::setattr(self, "goal"_n, py::float_(goal));
           rt::setattr(self, "accuracy"_n, py::float_(accuracy));
         });
  m.body("EnergyOptimizationAction._config", [](Handle self) {
    py::dict config;
    config["goal"] = rt::getattr(self, "goal"_n);
    config["accuracy"] = rt::getattr(self, "accuracy"_n);
    config["loads"] = rt::getattr(self, "load_cases"_n);
    config["loadingType"] = loading_value(self);
    return config;
  });

  m.body("CopyNodalLoadAction.__init__",
         [](Handle self, Handle copy_from_to, Handle loading_type, double factor) {
           init_action(self, "CopyNodalLoadAction", 5);
           rt::setattr(self, "factor"_n, py::float_(factor));
           // A one-shot iterator (such as a zip of two lists) is kept as a list, so that every
           // reading of the configuration sees all pairs.
           py::object pairs = py::reinterpret_borrow<py::object>(copy_from_to);
           if (PyIter_Check(copy_from_to.ptr())) pairs = py::list(pairs);
           rt::setattr(self, "copy_from_to"_n, pairs);
           rt::setattr(self, "loading_type"_n, loading_type);
         });
  m.body("CopyNodalLoadAction._config", [](Handle self) {
    py::list from, to;
    for (Handle pair : rt::getattr(self, "copy_from_to"_n)) {
      py::list items(py::reinterpret_borrow<py::object>(pair));
      if (items.size() != 2) {
        rt::raise(PyExc_ValueError, items.size() < 2
                                        ? "not enough values to unpack (expected 2, got " +
                                              std::to_string(items.size()) + ")"
                                        : std::string("too many values to unpack (expected 2)"));
      }
      from.append(items[0]);
      to.append(items[1]);
    }
    py::dict config;
    config["Factor"] = rt::getattr(self, "factor"_n);
    config["SlsLoads"] = from;
    config["UlsLoads"] = to;
    config["loadingType"] = loading_value(self);
    return config;
  });

  m.body("WriteResultsAction.__init__", [](Handle self, Handle load_cases, Handle loading_type) {
    init_action(self, "WriteResultsAction", 4);
    rt::setattr(self, "load_cases"_n, load_cases);
    rt::setattr(self, "loading_type"_n, loading_type);
  });
  m.body("WriteResultsAction._config", [](Handle self) {
    py::dict config;
    config["FilenamePrefix"] = "summary";
    config["LoadingType"] = loading_value(self);
    py::object load_cases = rt::getattr(self, "load_cases"_n);
    if (!load_cases.is_none() && rt::truth(load_cases)) config["Loads"] = load_cases;
    return config;
  });
}

// ---------------------------------------------------------------------------------
// Analysis

py::dict file_map(const char* filename, const char* type, py::object body) {
  py::dict map;
  map["filename"] = filename;
  map["type"] = type;
  map["body"] = body;
  return map;
}

py::object json_base64(Handle value) {
  py::object text = rt::call(rt::global("json"_n), "dumps"_n, value);
  return worker::base64_text_of_bytes(rt::call(text, "encode"_n, "utf-8"));
}

py::object generate_job_content(Handle self) {
  py::dict model =
      file_map("input.zmx", "zmx", worker::base64_text(rt::getattr(self, "_zmx_file"_n)));
  // Read once, then walked twice: configurations first, identifiers second.
  py::list actions(rt::getattr(self, "_actions"_n));
  py::list configs;
  int position = 1;
  for (Handle action : actions) {
    const std::string name = "config" + std::to_string(position++) + ".json";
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

py::object zomek_result_content(Handle self) {
  py::object content = rt::call(self, "_get_result_content"_n);
  if (!worker::contains(content, "model")) worker::raise_global("ExecutionError", kNoArchive);
  py::object model = content[py::str("model")];
  if (model.is_none() || !worker::contains(model, "body"))
    worker::raise_global("ExecutionError", kNoArchive);
  py::object body = model[py::str("body")];
  // An empty body is no archive at all.
  if (worker::is_empty_text(body)) worker::raise_global("ExecutionError", kNoArchive);
  py::object archive = rt::call(rt::global("_get_file_body"_n), body);
  if (archive.is_none()) worker::raise_global("ExecutionError", kNoArchive);
  return archive;
}

bool matches_any(const py::error_already_set& e, const std::vector<py::object>& types) {
  for (const py::object& t : types)
    if (e.matches(t)) return true;
  return false;
}

// The member `file_name` of the result archive, read whole. Its declared size is held to the
// job protocol's size limit before anything is decompressed (the reader stops at the declared
// size, so a member cannot grow past it); a damaged archive is a BadZipFile that says so. A
// missing member is zipfile's KeyError, which the getters translate.
py::object file_from_zip(Handle self, Handle file_name, bool as_file) {
  py::object archive = rt::call(self, "_get_zomek_result_content"_n);
  py::module_ zipfile = py::module_::import("zipfile");
  py::object bad_zip = zipfile.attr("BadZipFile");
  const std::vector<py::object> damage = {bad_zip,
                                          py::module_::import("zlib").attr("error"),
                                          py::reinterpret_borrow<py::object>(PyExc_EOFError),
                                          py::reinterpret_borrow<py::object>(PyExc_OSError),
                                          py::reinterpret_borrow<py::object>(PyExc_ValueError),
                                          py::module_::import("struct").attr("error")};
  auto corrupt = [&](const py::error_already_set& e) {
    const std::string reason = rt::str(e.value());
    rt::raise(bad_zip,
              "The result archive of the Zomek analysis is damaged: " +
                  (reason.empty() ? std::string(py::str(e.type().attr("__name__"))) : reason));
  };

  py::object zip;
  try {
    zip = rt::call(zipfile.attr("ZipFile"), archive);
  } catch (py::error_already_set& e) {
    if (!matches_any(e, damage)) throw;
    corrupt(e);
  }
  rt::Closing closing(zip);
  py::object info = rt::call(zip, "getinfo"_n, file_name);
  py::object limit = py::module_::import("lumora.external.fenwix").attr("_RESULT_SIZE_LIMIT");
  if (!limit.is_none()) {
    const int over =
        PyObject_RichCompareBool(rt::getattr(info, "file_size"_n).ptr(), limit.ptr(), Py_GT);
    if (over < 0) rt::throw_current();
    if (over)
      rt::raise(PyExc_ValueError, "The member '" + rt::str(file_name) +
                                      "' of the result archive is larger than the size limit of " +
                                      rt::str(limit) + " bytes");
  }
  py::object data;
  try {
    py::object member = rt::call(zip, "open"_n, info);
    rt::Closing member_closing(member);
    data = rt::call(member, "read"_n);
  } catch (py::error_already_set& e) {
    if (!matches_any(e, damage)) throw;
    corrupt(e);
  }
  closing.close();
  if (as_file) return rt::call(rt::global("File"_n), "from_data"_n, data);
  return rt::call(rt::global("BytesIO"_n), data);
}

// `self._get_file_from_zip(name, as_file=...)`, with a missing member raised by `missing`.
template <class Missing>
py::object member_or(Handle self, const py::object& name, Handle as_file, Missing missing) {
  try {
    return rt::call(self, "_get_file_from_zip"_n, name, rt::kw("as_file"_n, as_file));
  } catch (py::error_already_set& e) {
    if (!e.matches(PyExc_KeyError)) throw;
  }
  missing();
  return py::none();
}

void declare_analysis(rt::Module& m) {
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

void load(rt::Module& m) {
  m.set_policy(rt::Policy{.float_args = true, .str_args = true});
  declare_actions(m);
  declare_analysis(m);
}

}  // namespace
}  // namespace lumora::zomek

LUMORA_MODULE(zomek, "lumora.external.zomek", lumora::zomek::load)
