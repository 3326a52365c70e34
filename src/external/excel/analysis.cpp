// Excel: the job content, the run with its fallback for older workers, the processing of the
// worker's answer and the getters of its results.
#include "external/excel/excel.hpp"
#include "external/spreadsheet/office.hpp"

#include <string>

namespace lumora::excel {

namespace rt = lumora::rt;
namespace py = pybind11;
using office::equal;
using office::item;
using rt::Handle;

namespace {

constexpr const char* kOldWorker =
    "You are using an old worker, which should be replaced by a newer version.Contact LUMORA to "
    "get a new worker";
constexpr const char* kTypedWithOldWorker =
    "It is not possible to use  typed_results=True together with an old worker. Contact LUMORA to "
    "get a new worker";
constexpr const char* kExecuteFirst = "[Excel] Execute first before trying to get results";

// PySequence_Contains answers -1 when the lookup itself raised; that Python error is passed on
// instead of being read as an absent key.
bool has_key(py::handle map, const char* key) {
  const int r = PySequence_Contains(map.ptr(), py::str(key).ptr());
  if (r < 0) rt::throw_current();
  return r == 1;
}

// An absent key and a key holding None look the same to the caller; process_result relies on this
// for the optional parts of an answer.
py::object get(py::handle map, const char* key) {
  return has_key(map, key) ? item(map, key) : py::object(py::none());
}

// super(Excel, self): the job protocol's side of the analysis.
py::object base_of(Handle self) {
  // A native body has no enclosing class from which a bare super() could take its arguments, so
  // class and instance are passed explicitly.
  return rt::call(rt::global("super"_n), rt::global("Excel"_n), self);
}

// The default flag is a null handle, which means the cell's serialize is called without an
// argument. A Python False is not null, so it is still passed on to the cell.
py::list serialized(py::handle cells, py::handle flag = py::handle()) {
  py::list out;
  for (py::handle cell : cells)
    out.append(flag ? rt::call(cell, "serialize"_n, flag) : rt::call(cell, "serialize"_n));
  return out;
}

// The worker's warning and error as text; empty when it reported neither.
std::string message_parts(py::handle result_content) {
  // A warning "a" with an error "b" gives "Warning: a \nError: b". A key that is present with an
  // empty string counts as nothing reported, just like an absent key.
  std::string text;
  if (has_key(result_content, "warning_message")) {
    py::object warning = item(result_content, "warning_message");
    if (!equal(warning, py::str(""))) text += "Warning: " + rt::str(warning) + " \n";
  }
  if (has_key(result_content, "error_message")) {
    py::object error = item(result_content, "error_message");
    if (!equal(error, py::str(""))) text += "Error: " + rt::str(error);
  }
  return text;
}

// The workbook of the answer's base64 text (standard alphabet); the decoder's own errors pass.
py::object decoded_workbook(py::handle body) {
  return rt::call(rt::global("base64"_n), "b64decode"_n, body);
}

// None becomes a new list on each call, so two analyses built without cells do not share one list.
py::object list_or_new(Handle value) {
  return value.is_none() ? py::object(py::list()) : rt::borrow(value);
}

// The arguments arrive in the order template, named inputs, direct inputs, macros, named outputs,
// direct outputs, extension, typed flag, which is why the indexes below are not ascending. The
// result fields start as None so that the getters can be asked before a run.
void init(rt::Args& a) {
  Handle self = a.self();
  rt::setattr(self, "template"_n, a[1]);
  rt::setattr(self, "_named_input_cells"_n, list_or_new(a[2]));
  rt::setattr(self, "_named_output_cells"_n, list_or_new(a[5]));
  rt::setattr(self, "_direct_input_cells"_n, list_or_new(a[3]));
  rt::setattr(self, "_direct_output_cells"_n, list_or_new(a[6]));
  rt::setattr(self, "_macros"_n, list_or_new(a[4]));
  rt::setattr(self, "_extension"_n, a[7]);
  rt::setattr(self, "_success"_n, py::none());
  rt::setattr(self, "_error_string"_n, py::none());
  rt::setattr(self, "_filled_template"_n, py::none());
  rt::setattr(self, "_typed_results"_n, a[8]);
  // Version 1 is chosen only for ".xlsm" without typed results. For example, ".xlsm" with typed
  // results and ".xlsx" with either setting both give version 2.
  const bool version_one = equal(a[7], py::str(".xlsm")) && !rt::truth(a[8]);
  rt::call(rt::getattr(base_of(self), "__init__"_n), "excel",
           rt::kw("version"_n, py::int_(version_one ? 1 : 2)));
}

// Builds the content that the job protocol sends. The flag reaches only the input cells, since
// they alone carry values whose form depends on the worker; output cells and macros are serialized
// the same way for both.
py::object generate_job_content(Handle self, Handle use_old_worker_interface) {
  py::object workbook = rt::getattr(self, "template"_n);
  // A BytesIO hands out its whole buffer whatever its read position is; any other template object
  // has to offer getvalue_binary.
  py::object data = py::isinstance(workbook, rt::global("BytesIO"_n))
                        ? rt::call(workbook, "getvalue"_n)
                        : rt::call(workbook, "getvalue_binary"_n);
  py::dict inputs;
  inputs["named_cells"] =
      serialized(rt::getattr(self, "_named_input_cells"_n), use_old_worker_interface);
  inputs["direct_cells"] =
      serialized(rt::getattr(self, "_direct_input_cells"_n), use_old_worker_interface);
  py::dict outputs;
  outputs["named_cells"] = serialized(rt::getattr(self, "_named_output_cells"_n));
  outputs["direct_cells"] = serialized(rt::getattr(self, "_direct_output_cells"_n));
  py::dict content;
  // b64encode returns bytes, and decode turns them into a str, so the content holds the workbook
  // as text.
  content["template"] = rt::call(rt::call(rt::global("base64"_n), "b64encode"_n, data), "decode"_n);
  content["input"] = inputs;
  content["macros"] = serialized(rt::getattr(self, "_macros"_n));
  content["output"] = outputs;
  // This limit is part of the content and is independent of the timeout given to execute.
  content["command_execution_timeout_seconds"] = 10;
  content["extension"] = rt::getattr(self, "_extension"_n);
  return rt::call(rt::global("_JobContent"_n), content);
}

// Turns a worker message into an ExecutionError only when it begins with one of the three
// prefixes. Other messages, and values that are not strings, return quietly and leave the reaction
// to the caller.
void handle_execution_error(Handle, Handle message) {
  if (!PyUnicode_Check(message.ptr())) return;
  for (const char* prefix :
       {"Filling named cell ", "Filling direct cell ", "Error running macro "}) {
    // Direction -1 makes PyUnicode_Tailmatch compare at the start of the text, as str.startswith
    // does; 1 is a match and -1 a Python error.
    const Py_ssize_t r =
        PyUnicode_Tailmatch(message.ptr(), py::str(prefix).ptr(), 0, PY_SSIZE_T_MAX, -1);
    if (r < 0) rt::throw_current();
    if (r == 1) rt::raise(rt::call(rt::global("ExecutionError"_n), message));
  }
}

// Runs the job and processes the answer. When _process_result raises _OldExcelWorkerError, the job
// is run a second time with content for an old worker, and that answer is processed with the flag
// set, so the same error cannot ask for a third run.
void execute(Handle self, Handle timeout) {
  rt::call(base_of(self), "execute"_n, timeout);
  const bool old_worker = rt::catching([] { return rt::global("_OldExcelWorkerError"_n); },
                                       [&] {
                                         rt::call(self, "_process_result"_n);
                                         return false;
                                       },
                                       [] { return true; });
  if (!old_worker) return;
  rt::warn(PyExc_UserWarning, kOldWorker);
  // The second run sends the content for an old worker: every input value as text. The job
  // protocol builds its content through the instance, so a bound variant stands in for one run.
  py::object variant = rt::call(rt::getattr(py::module_::import("functools"), "partial"_n),
                                rt::getattr(self, "_generate_job_content"_n),
                                rt::kw("use_old_worker_interface"_n, true));
  // The attribute on the instance hides the class's method of the same name. The partial holds the
  // bound method fetched before this assignment, so it does not call itself.
  rt::setattr(self, "_generate_job_content"_n, variant);
  try {
    rt::call(base_of(self), "execute"_n, timeout);
  } catch (...) {
    // The variant must go after a failed run too, or later runs of this object would keep sending
    // the old content. An error from the removal is dropped here so that the run's own exception
    // is the one that leaves.
    if (PyObject_DelAttrString(self.ptr(), "_generate_job_content") < 0) PyErr_Clear();
    throw;
  }
  // After a successful run there is no other exception to protect, so a failed removal is
  // reported.
  if (PyObject_DelAttrString(self.ptr(), "_generate_job_content") < 0) rt::throw_current();
  rt::call(self, "_process_result"_n, rt::kw("use_old_worker_interface"_n, true));
}

// Takes the answer apart in a fixed order: choose the section, record messages and verdict, stop
// on failure, decode the workbook, then fill the output cells.
void process_result(Handle self, Handle use_old_worker_interface) {
  if (!rt::truth(rt::call(self, "result_available"_n)))
    rt::raise(PyExc_RuntimeError, "[Excel] Run execute first");
  py::object content = rt::getattr(self, "_result_content"_n);
  py::object cells;
  const char* section = "result_v2";
  if (has_key(content, "result_v2")) {
    cells = item(content, "result_v2");
  } else if (!rt::truth(use_old_worker_interface)) {
    // An answer without "result_v2" is the sign of an old worker. The first pass raises this for
    // execute to catch; the second pass has the flag set and reads "result" instead.
    PyErr_SetNone(rt::global("_OldExcelWorkerError"_n).ptr());
    rt::throw_current();
  } else {
    if (rt::truth(rt::getattr(self, "_typed_results"_n)))
      rt::raise(PyExc_ValueError, kTypedWithOldWorker);
    section = "result";
    cells = item(content, "result");
  }
  py::object messages = rt::call(self, "_create_error_string"_n, content);
  // Messages and verdict are stored before the checks below can raise, so error_message and
  // success still tell what happened after a failed run.
  rt::setattr(self, "_error_string"_n, messages);
  py::object success = get(cells, "success");
  rt::setattr(self, "_success"_n, success);
  // Only the value false stops the processing; without a verdict it goes on.
  if (success.ptr() == Py_False)
    rt::raise(PyExc_RuntimeError, "External Excel run failed: " + rt::str(messages));
  if (!has_key(cells, "filled_template"))
    rt::raise(
        PyExc_KeyError,
        std::string("The worker's answer holds no \"filled_template\" in \"") + section + "\"");
  const py::object workbook = decoded_workbook(item(cells, "filled_template"));
  rt::setattr(self, "_filled_template"_n, rt::call(rt::global("BytesIO"_n), workbook));
  // A missing list arrives as None, which fill skips, so an answer without direct cells is
  // accepted.
  rt::call(self, "_fill_output_cells"_n, rt::kw("named_cell_results"_n, get(cells, "named_cells")),
           rt::kw("direct_cell_results"_n, get(cells, "direct_cells")));
}

// Gives a cell the value of an answer entry. A cell takes one value only: a second one for the
// same cell (two entries of the answer naming it) is the cell's own error.
void set_result(py::handle cell, py::handle entry, const char* section, Py_ssize_t index) {
  // The index counts from zero: a second entry without a value is reported as "Entry 1".
  if (!has_key(entry, "value"))
    rt::raise(PyExc_KeyError, "Entry " + std::to_string(index) + " of \"" + section +
                                  "\" in the worker's answer holds no \"value\"");
  rt::setattr(cell, "result"_n, item(entry, "value"));
}

// Fills the cells from the entries of the answer's list `section`.
void fill(py::handle results, py::handle cells, const char* section) {
  // Every entry is compared with every cell through the cell's own equals, so one entry can fill
  // several cells. An entry that matches no cell is ignored without its value being checked, and a
  // cell that no entry matches is left untouched.
  if (results.is_none()) return;
  Py_ssize_t index = 0;
  for (py::handle entry : results) {
    for (py::handle cell : cells) {
      if (rt::truth(rt::call(cell, "equals"_n, entry))) set_result(cell, entry, section, index);
    }
    ++index;
  }
}

py::object filled_template(Handle self) {
  py::object stream = rt::getattr(self, "_filled_template"_n);
  // The stream stays None until process_result has decoded a workbook, so a run that failed
  // earlier ends here as well.
  if (stream.is_none())
    rt::raise(rt::global("SpreadsheetError"_n),
              "Execute calculation first before trying to get the filled template");
  return stream;
}

// Checks only that an answer has arrived, not that the run succeeded; after a failed run the
// getters still go on to look at the cells.
void require_result(Handle self) {
  if (!rt::truth(rt::call(self, "result_available"_n)))
    rt::raise(PyExc_RuntimeError, kExecuteFirst);
}

}  // namespace

// Binds the bodies to their Python names. Bodies reach one another through attributes of self, not
// by direct C++ calls, so an override in a subclass or on the instance takes effect; the second
// run in execute depends on this.
void excel_bodies(rt::Module& m) {
  m.body("Excel.__init__", init);
  m.body("Excel._generate_job_content", generate_job_content);
  m.body("Excel._handle_execution_error", handle_execution_error);
  m.body("Excel.execute", execute);
  m.body("Excel._process_result", process_result);
  m.body("Excel._create_error_string", [](Handle result_content) {
    const std::string parts = message_parts(result_content);
    // An empty text becomes "unknown errors", so the failure message in process_result always has
    // something after its colon.
    return parts.empty() ? std::string("unknown errors") : parts;
  });
  m.body("Excel._fill_output_cells",
         [](Handle self, Handle named_cell_results, Handle direct_cell_results) {
           fill(named_cell_results, rt::getattr(self, "_named_output_cells"_n), "named_cells");
           fill(direct_cell_results, rt::getattr(self, "_direct_output_cells"_n), "direct_cells");
         });
  m.body("Excel.result_available",
         [](Handle self) { return !rt::getattr(self, "_result_content"_n).is_none(); });
  m.body("Excel.get_named_cell_result", [](Handle self, Handle name) -> py::object {
    require_result(self);
    // The first cell with an equal name wins; a later cell of the same name is not reached.
    for (py::handle cell : rt::getattr(self, "_named_output_cells"_n)) {
      if (equal(rt::getattr(cell, "name"_n), name)) return rt::getattr(cell, "result"_n);
    }
    rt::raise(PyExc_RuntimeError,
              "[Excel] Cell with name " + rt::str(name) + " could not be found in output");
  });
  m.body("Excel.get_direct_cell_result",
         [](Handle self, Handle sheet_name, Handle column, Handle row) -> py::object {
           require_result(self);
           for (py::handle cell : rt::getattr(self, "_direct_output_cells"_n)) {
             // Sheet, column and row must all be equal; the first such cell gives the result.
             if (equal(rt::getattr(cell, "sheet_name"_n), sheet_name) &&
                 equal(rt::getattr(cell, "column"_n), column) &&
                 equal(rt::getattr(cell, "row"_n), row))
               return rt::getattr(cell, "result"_n);
           }
           rt::raise(PyExc_RuntimeError, "[Excel] Cell with signature (" + rt::str(sheet_name) +
                                             ", " + rt::str(column) + ", " + rt::str(row) +
                                             ") could not be found in output");
         });
  m.body("Excel.get_filled_template", [](Handle self) {
    // Reading the attribute, not the private field, brings in the error for a missing template.
    // getvalue then takes the whole workbook wherever the stream's position stands.
    py::object stream = rt::getattr(self, "filled_template"_n);
    return rt::call(rt::global("File"_n), "from_data"_n, rt::call(stream, "getvalue"_n));
  });
  m.body("Excel.filled_template", filled_template);
  m.body("Excel.success", [](Handle self) { return rt::getattr(self, "_success"_n); });
  m.body("Excel.error_message", [](Handle self) { return rt::getattr(self, "_error_string"_n); });
}

}  // namespace lumora::excel
