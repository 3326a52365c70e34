// TavrelAnalysis: the job document of a Tavrel model and the getters of the worker's result.
#include "external/tavrel/tavrel.hpp"

namespace lumora::tavrel {
namespace {

// Reads the interface by plain iteration, so the ids follow the order in which the objects were
// appended, and an empty interface gives an empty list.
py::list ids_in(Handle interface) {
  py::list ids;
  for (py::handle obj : interface) ids.append(id_of(obj));
  return ids;
}

py::object job_content(Handle self) {
  const bool results = rt::truth(rt::getattr(self, "_return_results"_n));
  const bool model_file = rt::truth(rt::getattr(self, "_return_model"_n));
  // Both flags give RunReturnModel, results alone Run, the model alone CreateModel. With neither,
  // the null pointer leads to the ValueError below before the model is read.
  const char* command = results      ? (model_file ? "RunReturnModel" : "Run")
                        : model_file ? "CreateModel"
                                     : nullptr;
  if (!command)
    rt::raise(PyExc_ValueError,
              "At least one of 'return_results' or 'return_model' should be True.");

  py::object model = rt::getattr(self, "_model"_n);
  py::dict requested;
  put(requested, "LoadCombinations"_n, ids_in(rt::getattr(model, "load_combinations"_n)));
  put(requested, "LoadCases"_n, ids_in(rt::getattr(model, "load_cases"_n)));
  py::object serialized_results = rt::call(rt::getattr(model, "results"_n), "_serialize"_n);
  // These entries go in after the two id lists, so a serialized key equal to LoadCases or
  // LoadCombinations would replace the list put above.
  for (auto entry : rt::call(serialized_results, "items"_n)) {
    py::object key = item(entry, 0);
    if (PyDict_SetItem(requested.ptr(), key.ptr(), item(entry, 1).ptr()) < 0) rt::throw_current();
  }

  // Stays a null handle unless a template is given. The choice of keywords further down depends on
  // that.
  py::object template_text;
  py::object report_template = rt::getattr(self, "_report_template"_n);
  if (rt::truth(report_template)) {
    // The check gives -1 on failure, which C++ would take as true and so pick getvalue; hence the
    // test for a negative value before its use.
    const int is_stream = PyObject_IsInstance(report_template.ptr(), rt::global("BytesIO"_n).ptr());
    if (is_stream < 0) rt::throw_current();
    py::object data = rt::call(report_template, is_stream ? "getvalue"_n : "getvalue_binary"_n);
    // b64encode returns bytes, and the decode step turns them into the str that is passed on.
    template_text =
        rt::call(rt::call(rt::global("base64"_n), "b64encode"_n, data), "decode"_n, "utf-8");
  }

  py::object model_map = rt::call(model, "_serialize"_n);
  py::object make = rt::global("_JobContent"_n);
  // Tests for a null handle and not for empty text, so a template without content is still passed
  // as report_template.
  if (template_text) {
    return rt::call(make, rt::kw("Model"_n, model_map), rt::kw("Results"_n, requested),
                    rt::kw("command"_n, command), rt::kw("report_template"_n, template_text));
  }
  return rt::call(make, rt::kw("Model"_n, model_map), rt::kw("Results"_n, requested),
                  rt::kw("command"_n, command));
}

// The model or result file of the worker's answer; an empty entry gives None (the job protocol
// logs that no file came), and so does a null one, which has nothing to decode.
py::object result_file(Handle self, rt::Name flag, rt::Name key, const char* refusal,
                       Handle as_file) {
  // The flag is tested before the content is asked for, so a refused call fetches nothing.
  if (!rt::truth(rt::getattr(self, flag))) rt::raise(PyExc_ValueError, refusal);
  py::object content = rt::call(self, "_get_result_content"_n);
  const py::object entry = item(content, key);
  if (entry.is_none()) return py::none();
  py::object stream = rt::call(rt::global("_get_file_body"_n), entry);
  // Without as_file the caller gets the stream itself; with it, the stream's bytes are wrapped in
  // a File.
  if (stream.is_none() || !rt::truth(as_file)) return stream;
  return rt::call(rt::global("File"_n), "from_data"_n, rt::call(stream, "getvalue"_n));
}

}  // namespace

void analysis_bodies(rt::Module& m) {
  m.body("TavrelAnalysis.__init__", [](Handle self, Handle model, Handle return_results,
                                       Handle return_model, Handle report_template) {
    // __init__ is taken from the class and not from the instance, so self has to be passed
    // explicitly.
    rt::call(rt::getattr(rt::global("Fenwix"_n), "__init__"_n), self,
             rt::kw("queue_name"_n, "tavrel"), rt::kw("version"_n, 1));
    rt::setattr(self, "_model"_n, model);
    rt::setattr(self, "_return_results"_n, return_results);
    rt::setattr(self, "_return_model"_n, return_model);
    rt::setattr(self, "_report_template"_n, report_template);
  });
  m.body("TavrelAnalysis._generate_job_content", job_content);
  m.body("TavrelAnalysis.get_results", [](Handle self) {
    py::object content = rt::call(self, "_get_result_content"_n);
    // A new dict is filled, so the fetched content keeps its file entries for get_model_file and
    // get_result_file.
    py::dict results;
    for (auto entry : rt::call(content, "items"_n)) {
      py::object key = item(entry, 0);
      // Only a text key can name one of the two file entries; a key of another type is copied
      // without being converted to a string.
      if (PyUnicode_Check(key.ptr())) {
        const std::string k = rt::str(key);
        if (k == "ModelFile" || k == "ResultFile") continue;
      }
      if (PyDict_SetItem(results.ptr(), key.ptr(), item(entry, 1).ptr()) < 0) rt::throw_current();
    }
    return results;
  });
  m.body("TavrelAnalysis.get_model_file", [](Handle self, Handle as_file) {
    return result_file(self, "_return_model"_n, "ModelFile"_n,
                       "The model is not available when return_model = False", as_file);
  });
  m.body("TavrelAnalysis.get_result_file", [](Handle self, Handle as_file) {
    return result_file(self, "_return_results"_n, "ResultFile"_n,
                       "The result file is not available when return_results = False", as_file);
  });
}

}  // namespace lumora::tavrel
