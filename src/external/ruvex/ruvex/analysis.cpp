// RuvexAnalysis: the analysis job on the "ruvex" worker queue.
#include "external/ruvex/ruvex/ruvex.hpp"

#include <utility>

namespace lumora::ruvex {

// The format is filled with a single PyObject pointer, so it needs one object conversion such as
// %R or %S; a C conversion like %s would read the object's memory as characters.
void parsing_error(const char* format, Handle value) {
  py::object message = rt::steal(PyUnicode_FromFormat(format, value.ptr()));
  rt::raise(rt::call(rt::global("ParsingError"_n), message));
}

namespace {

// Worker messages and what the app is told instead.
constexpr std::pair<const char*, const char*> kWorkerMessages[] = {
    {"Lumora Vuri link not found",
     "Lumora Vuri Link not found, please check worker installation on server"},
    {"Missing input", "Input is missing, please check input file"},
    {"Failed creating model",
     "Vuri model cannot be generated, please check correctness of input file"},
};

// Shared by both getters. The flag stored by the constructor is tested before `_get_result` is
// called, so a result that was not asked for ends in ValueError without being looked up.
py::object result_file(Handle self, rt::Name flag, const char* key, const char* unavailable,
                       Handle as_file) {
  if (!rt::truth(rt::getattr(self, flag))) rt::raise(PyExc_ValueError, unavailable);
  return rt::call(self, "_get_result"_n, key, rt::kw("as_file"_n, as_file));
}

}  // namespace

void analysis_bodies(rt::Module& m) {
  m.body("RuvexAnalysis.__init__",
         [](Handle self, Handle input_file, Handle return_result_xml, Handle return_rcs_file) {
           // Asking for the project file at all, even to refuse it, needs the second job format.
           const int version = return_rcs_file.is_none() ? 1 : 2;
           // The initialiser is called through the class with self passed by hand, and before the
           // attributes below, so those win over anything it sets under the same names.
           rt::call(rt::getattr(rt::global("Fenwix"_n), "__init__"_n), self, "ruvex", version);
           rt::setattr(self, "input_file"_n, input_file);
           // Only None turns into True. An explicit False or 0 is stored as passed, and
           // get_output_file then refuses.
           rt::setattr(self, "_return_result_xml"_n,
                       return_result_xml.is_none() ? py::handle(Py_True) : return_result_xml);
           // Falsy values, None among them, are stored as False. None and False thus look alike
           // from here on, though None chose version 1 above and False chose version 2.
           rt::setattr(self, "_return_rcs_file"_n,
                       rt::truth(return_rcs_file) ? return_rcs_file : py::handle(Py_False));
         });

  // Returns normally when nothing matches, which leaves the error to the caller; a match leaves by
  // raising ExecutionError with the user's wording.
  m.body("RuvexAnalysis._handle_execution_error", [](Handle, Handle message) {
    if (!PyUnicode_Check(message.ptr())) return;
    const std::string text = message.cast<std::string>();
    for (const auto& [worker, user] : kWorkerMessages) {
      // The whole text must be equal: "Missing input" is replaced, "Missing input file" is not.
      if (text == worker) rt::raise(rt::global("ExecutionError"_n), user);
    }
  });

  m.body("RuvexAnalysis._generate_job_content", [](Handle self) {
    py::object input = rt::getattr(self, "input_file"_n);
    // A byte stream is sent whole, wherever its position stands (which is left as it is).
    py::object data = py::isinstance(input, rt::global("BytesIO"_n))
                          ? rt::call(input, "getvalue"_n)
                          : rt::call(input, "getvalue_binary"_n);
    // b64encode gives bytes, and the decode turns them into the str that goes into the job
    // content.
    py::object body =
        rt::call(rt::call(rt::global("base64"_n), "b64encode"_n, data), "decode"_n, "utf-8");
    return rt::call(rt::global("_JobContent"_n), rt::kw("body"_n, body),
                    rt::kw("return_result_xml"_n, rt::getattr(self, "_return_result_xml"_n)),
                    rt::kw("return_rcs_file"_n, rt::getattr(self, "_return_rcs_file"_n)));
  });

  m.body("RuvexAnalysis.get_output_file", [](Handle self, Handle as_file) {
    return result_file(self, "_return_result_xml"_n, "body",
                       "The result file is not available when 'return_result_xml' = False",
                       as_file);
  });

  m.body("RuvexAnalysis.get_ruvex_file", [](Handle self, Handle as_file) {
    return result_file(self, "_return_rcs_file"_n, "ruvex_body",
                       "The rcs file is not available when 'return_rcs_file' = False", as_file);
  });
}

}  // namespace lumora::ruvex
