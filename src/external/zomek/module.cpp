// lumora.external.zomek: the Zomek actions and the analysis on a worker of the queue "zomek".
#include "external/worker_analysis.hpp"
#include "runtime/rt.hpp"

#include <vector>

namespace lumora::zomek {
namespace {

namespace py = pybind11;
namespace worker = lumora::worker;
using rt::Handle;

// Also the answer to an empty body, since to the user that is the same situation as a job that has
// not been executed.
constexpr const char* kNoArchive =
    "Zip-file with results not available. Call .execute() before calling .get_model() or "
    ".get_result()";

// ---------------------------------------------------------------------------------
// Actions

void init_action(Handle self, const char* class_name, int id) {
  // The two-argument super needs the class whose __init__ is running, not the type of self: with
  // the latter, a subclass instance would find this same __init__ again and recurse without end.
  py::object base = rt::call(rt::global("super"_n), rt::global(rt::Name(class_name)), self);
  rt::call(base, "__init__"_n, id);
}

// The loading type must carry a `value` attribute, as an enum member does. A plain string is
// accepted by the constructors and fails with an AttributeError only when the configuration is
// read.
py::object loading_value(Handle self) {
  return rt::getattr(rt::getattr(self, "loading_type"_n), "value"_n);
}

void actions_bodies(rt::Module& m) {
  // The identifier set here is what generate_job_content later collects into actions.json; the
  // subclasses below pass 0, 5 and 4 through init_action.
  m.body("ZomekAction.__init__", [](Handle self, Handle id) { rt::setattr(self, "_id"_n, id); });
  // The base action has no configuration of its own, so a subclass that does not define _config
  // fails when the job content is built, not when the action is created.
  m.body("ZomekAction._config", [](Handle) -> py::object {
    PyErr_SetNone(PyExc_NotImplementedError);
    rt::throw_current();
  });

  m.body("EnergyOptimizationAction.__init__",
         [](Handle self, Handle load_cases, Handle loading_type, double goal, double accuracy) {
           init_action(self, "EnergyOptimizationAction", 0);
           rt::setattr(self, "load_cases"_n, load_cases);
           rt::setattr(self, "loading_type"_n, loading_type);
           // Storing a Python float fixes the form of the number in the JSON: a goal of 1 is
           // written as 1.0.
           rt::setattr(self, "goal"_n, py::float_(goal));
           rt::setattr(self, "accuracy"_n, py::float_(accuracy));
         });
  // The spelling of the keys differs between the actions: "loads" and "loadingType" here, "Loads"
  // and "LoadingType" in WriteResultsAction. JSON names are case-sensitive, so do not make them
  // uniform without checking what reads them.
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
           py::object pairs = rt::borrow(copy_from_to);
           // PyIter_Check holds for iterators only, so a list or tuple is kept as the caller's own
           // object, and later changes to that list show in the configuration. Listing an iterator
           // here also uses it up for the caller.
           if (PyIter_Check(copy_from_to.ptr())) pairs = py::list(pairs);
           rt::setattr(self, "copy_from_to"_n, pairs);
           rt::setattr(self, "loading_type"_n, loading_type);
         });
  m.body("CopyNodalLoadAction._config", [](Handle self) {
    // Turns pairs into two parallel lists: [(1, 101), (2, 102)] gives SlsLoads [1, 2] and UlsLoads
    // [101, 102]. Position links a source to its target, so both lists must grow together.
    py::list from, to;
    for (Handle pair : rt::getattr(self, "copy_from_to"_n)) {
      // Any iterable of two items counts as a pair; something that cannot be iterated raises
      // Python's TypeError here.
      py::list items(rt::borrow(pair));
      if (items.size() != 2) {
        // Follows the wording of Python's own unpacking errors: a pair of (7,) reports "expected
        // 2, got 1". The check comes before either append, so items[0] and items[1] exist.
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
    // Must stay in step with get_result, which looks for members named "summary_" plus the load
    // case plus ".json".
    config["FilenamePrefix"] = "summary";
    config["LoadingType"] = loading_value(self);
    py::object load_cases = rt::getattr(self, "load_cases"_n);
    // Both None and an empty list leave the key out altogether, so the configuration then holds
    // just the prefix and the loading type.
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

// The text from dumps has to become bytes before it can be base64-encoded. The same path serves
// each action's configuration and the list of identifiers.
py::object json_base64(Handle value) {
  py::object text = rt::call(rt::global("json"_n), "dumps"_n, value);
  return worker::base64_text_of_bytes(rt::call(text, "encode"_n, "utf-8"));
}

py::object generate_job_content(Handle self) {
  py::dict model =
      file_map("input.zmx", "zmx", worker::base64_text(rt::getattr(self, "_zmx_file"_n)));
  // Read once, then walked twice: configurations first, identifiers second.
  py::list actions(rt::getattr(self, "_actions"_n));
  // Reading _config runs the action's Python code, so an error in one action, such as a malformed
  // pair in CopyNodalLoadAction, ends the loop before _JobContent is built.
  py::list configs;
  int position = 1;
  for (Handle action : actions) {
    const std::string name = "config" + std::to_string(position++) + ".json";
    configs.append(file_map(name.c_str(), "json", json_base64(rt::getattr(action, "_config"_n))));
  }
  py::list ids;
  // Same order as the configurations above: the identifier at index 0 belongs to config1.json.
  for (Handle action : actions) ids.append(rt::getattr(action, "_id"_n));
  return rt::call(rt::global("_JobContent"_n), rt::kw("model"_n, model),
                  rt::kw("zomek_configs"_n, configs),
                  rt::kw("actions"_n, file_map("actions.json", "json", json_base64(ids))));
}

void handle_execution_error(Handle, Handle message) {
  const char* input =
      "Error creating ZOMEK input file, please check worker installation and permissions";
  // The first text of each row is the worker's failure, the second is what the user is told, and
  // the third names the exception class. Four rows share `input` because they all concern
  // preparing the input.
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

// Each lookup relies on the check before it, so the order from content to model to body cannot be
// changed. Every failed check raises the same ExecutionError text.
py::object zomek_result_content(Handle self) {
  py::object content = rt::call(self, "_get_result_content"_n);
  if (!worker::contains(content, "model")) worker::raise_global("ExecutionError", kNoArchive);
  const py::object model = rt::steal(PyObject_GetItem(content.ptr(), "model"_n.ptr()));
  if (model.is_none() || !worker::contains(model, "body"))
    worker::raise_global("ExecutionError", kNoArchive);
  const py::object body = rt::steal(PyObject_GetItem(model.ptr(), "body"_n.ptr()));
  // An empty body is no archive at all.
  if (worker::is_empty_text(body)) worker::raise_global("ExecutionError", kNoArchive);
  py::object archive = rt::call(rt::global("_get_file_body"_n), body);
  if (archive.is_none()) worker::raise_global("ExecutionError", kNoArchive);
  return archive;
}

// A module that is already loaded comes from sys.modules, so importing again on each read costs
// little.
py::object import_module(rt::Name name) {
  return rt::steal(PyImport_Import(name.ptr()));
}

// 1 << 20 is 1,048,576 bytes. It is also how far read_member can run past the size limit before it
// notices, so a larger block loosens that bound.
constexpr Py_ssize_t kReadBlock = 1 << 20;

// The errors by which zipfile, zlib and struct tell of an archive they cannot read: damaged
// data, and encrypted or unsupported members (RuntimeError, NotImplementedError).
class ArchiveErrors {
 public:
  // kinds_ is built from bad_zip_, and members are initialised in the order they are declared, so
  // bad_zip_ must stay declared first. BadZipFile is itself among the kinds, so zipfile's own
  // complaint gets the same message prefix.
  ArchiveErrors()
      : bad_zip_(rt::getattr(import_module("zipfile"_n), "BadZipFile"_n)),
        kinds_(py::make_tuple(bad_zip_, rt::getattr(import_module("zlib"_n), "error"_n),
                              rt::getattr(import_module("struct"_n), "error"_n),
                              rt::borrow(PyExc_EOFError), rt::borrow(PyExc_OSError),
                              rt::borrow(PyExc_ValueError), rt::borrow(PyExc_RuntimeError),
                              rt::borrow(PyExc_NotImplementedError))) {}

  // `step()`, with an archive error raised again as the BadZipFile that says the archive is
  // damaged.
  template <class Step>
  py::object guard(Step step) const {
    // Wrap only the zipfile calls in this. ValueError is among the kinds, so an over_limit raised
    // inside a step would come out as a damaged archive.
    return rt::catching(kinds_, step, [this](py::error_already_set& e) -> py::object {
      std::string reason = rt::str(e.value());
      // Some errors carry no text, such as a bare EOFError; the class name then stands as the
      // reason so that the message does not end at the colon.
      if (reason.empty()) reason = rt::str(rt::getattr(e.type(), "__name__"_n));
      rt::raise(bad_zip_, "The result archive of the Zomek analysis is damaged: " + reason);
    });
  }

 private:
  py::object bad_zip_;
  py::tuple kinds_;  // as an except clause's tuple
};

// Compares as Python objects, so a size too large for a C integer still compares correctly. The
// call gives -1 when the comparison itself raised, which must not be read as true.
bool greater(Handle a, Handle b) {
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_GT);
  if (r < 0) rt::throw_current();
  return r == 1;
}

[[noreturn]] void over_limit(Handle file_name, Handle limit) {
  rt::raise(PyExc_ValueError, "The member '" + rt::str(file_name) +
                                  "' of the result archive is larger than the size limit of " +
                                  rt::str(limit) + " bytes");
}

// The member's bytes, inflated block by block and held to the size limit as they come: a
// member that declares less than it holds stops at its declared size (zipfile then checks its
// CRC), so no more than the limit and one block is ever inflated.
py::object read_member(const ArchiveErrors& errors, Handle member, Handle file_name, Handle limit) {
  // The bound method is looked up once and reused for each block.
  const py::object read = rt::getattr(member, "read"_n);
  py::list blocks;
  Py_ssize_t total = 0;
  for (;;) {
    const py::object block = errors.guard([&] { return rt::call(read, kReadBlock); });
    // A negative length means a Python error is pending, and it has to be thrown before n is used.
    const Py_ssize_t n = PyObject_Length(block.ptr());
    if (n < 0) rt::throw_current();
    // zipfile signals the end of the member with empty bytes; a short block is not the end.
    if (n == 0) break;
    total += n;
    // Checked before the block is kept, and a total equal to the limit passes. With a limit of
    // 2,500,000, two full blocks make 2,097,152 and go on; a third full one makes 3,145,728 and
    // raises. A limit of None turns the check off.
    if (!limit.is_none() && greater(py::int_(total), limit)) over_limit(file_name, limit);
    if (PyList_Append(blocks.ptr(), block.ptr()) < 0) rt::throw_current();
  }
  // An empty member leaves the list empty and gives b"". The join copies, so for a moment the
  // blocks and the result are both in memory.
  return rt::call(py::bytes(), "join"_n, blocks);
}

// The member `file_name` of the result archive, read whole. A member that declares more than
// the job protocol's size limit is refused before anything is inflated, and the bytes inflated
// are held to it too; a damaged, encrypted or unsupported archive is a BadZipFile that says so.
// A missing member is zipfile's KeyError, which the getters translate.
py::object file_from_zip(Handle self, Handle file_name, bool as_file) {
  // Called through self by its Python name, so an override in a subclass takes part, and an absent
  // archive raises before zipfile is involved.
  const py::object archive = rt::call(self, "_get_zomek_result_content"_n);
  const py::object zipfile = import_module("zipfile"_n);
  const ArchiveErrors errors;
  const py::object zip =
      errors.guard([&] { return rt::call(rt::getattr(zipfile, "ZipFile"_n), archive); });
  rt::Closing closing(zip);
  // Left outside the guard because its KeyError is the signal that member_or waits for.
  const py::object info = rt::call(zip, "getinfo"_n, file_name);
  // Looked up on each call, so a changed limit applies to the next read; None means no limit.
  const py::object limit =
      rt::getattr(import_module("lumora.external.fenwix"_n), "_RESULT_SIZE_LIMIT"_n);
  // The declared size comes from the archive itself and may be wrong, which is why read_member
  // counts again. Here too a size equal to the limit is accepted.
  if (!limit.is_none() && greater(rt::getattr(info, "file_size"_n), limit))
    over_limit(file_name, limit);
  py::object data;
  {
    // Opening is guarded as well, because zipfile reports an encrypted member or a bad local
    // header at this point. The inner scope ends the member's Closing before the zip is closed;
    // `data` is declared outside it to survive.
    rt::Closing member(errors.guard([&] { return rt::call(zip, "open"_n, info); }));
    data = read_member(errors, member.get(), file_name, limit);
  }
  closing.close();
  if (as_file) return rt::call(rt::global("File"_n), "from_data"_n, data);
  return rt::call(rt::global("BytesIO"_n), data);
}

// `self._get_file_from_zip(name, as_file=...)`, with a missing member raised by `missing`.
template <class Missing>
py::object member_or(Handle self, const py::object& name, Handle as_file, Missing missing) {
  // The handler returns a null py::object, which is not Python's None, so the test below tells "no
  // such member" from any value the call returned. missing() then runs after rt::catching has
  // finished, not inside its handler.
  const py::object member = rt::catching(
      PyExc_KeyError,
      [&] { return rt::call(self, "_get_file_from_zip"_n, name, rt::kw("as_file"_n, as_file)); },
      [] { return py::object(); });
  if (member) return member;
  missing();
  // Reached only if `missing` returns; both getters pass one that raises.
  return py::none();
}

void analysis_bodies(rt::Module& m) {
  m.body("ZomekAnalysis.__init__", [](Handle self, Handle zmx_file, Handle actions) {
    // The base is set up first, with the class name and the queue; the file and the actions are
    // then merely stored, and nothing in them is checked until _generate_job_content reads them.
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
    // The load case is turned to text once, for both the member name and the error message, so 3
    // and "3" ask for the same summary_3.json.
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
  // member_or finds this body by the name "_get_file_from_zip" and passes `as_file` by keyword, so
  // the name registered here and the one used there must change together.
  m.body("ZomekAnalysis._get_file_from_zip", file_from_zip);
}

void load(rt::Module& m) {
  m.set_policy(rt::Policy{.float_args = true, .str_args = true});
  actions_bodies(m);
  analysis_bodies(m);
}

}  // namespace
}  // namespace lumora::zomek

// Stands outside the namespaces, hence the full name; the unnamed namespace still lets load be
// reached from within this source file.
LUMORA_MODULE(zomek, "lumora.external.zomek", lumora::zomek::load)
