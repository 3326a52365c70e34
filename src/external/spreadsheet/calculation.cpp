// SpreadsheetCalculation over the spreadsheet evaluation service, and SpreadsheetResult.
#include "external/spreadsheet/spreadsheet.hpp"

namespace lumora::spreadsheet {

namespace {

using rt::Handle;

constexpr const char* kEvaluateFirst =
    "Run evaluate spreadsheet first before trying to get results.";

// Uploads the workbook, a File (opened and closed here) or an in-memory byte stream. The
// in-memory stream is handed over as it stands, neither rewound nor copied: the upload sends
// its whole buffer from any position.
py::object upload_workbook(py::handle api, py::handle file) {
  if (py::isinstance(file, rt::global("File"_n))) {
    rt::Closing stream(rt::call(file, "open_binary"_n));
    py::object url = upload_whole(api, stream.get());
    stream.close();
    return url;
  }
  if (py::isinstance(file, rt::global("BytesIO"_n)))
    return rt::call(api, "_upload_temporary_file"_n, file);
  PyErr_SetNone(PyExc_NotImplementedError);
  rt::throw_current();
}

py::dict create_request_body(Handle self, Handle inputs, Handle include_filled_file) {
  // A name already stored, or one that meets another as a key of the JSON body: two inputs
  // never collapse into one.
  py::dict variables;
  py::set seen;
  for (py::handle input : inputs) {
    py::object name = rt::getattr(input, "name"_n);
    py::object key = office::json_key(name);
    if (contains(variables, name) || contains(seen, key))
      rt::raise(rt::global("SpreadsheetError"_n),
                "There are two equal named cell input names for name: " + rt::str(name));
    seen.add(key);
    variables[name] = rt::getattr(input, "value"_n);
  }
  py::object api = rt::call(rt::global("API"_n));
  py::object download_url = upload_workbook(api, rt::getattr(self, "_file"_n));
  const Location result = new_location(api);
  py::dict body;
  body["download_url"] = download_url;
  body["result_upload_url"] = result.upload_url;
  body["result_upload_fields"] = result.upload_fields;
  body["result_download_url"] = result.download_url;
  body["input"] = variables;
  body["include_filled_file"] = include_filled_file;
  return body;
}

py::object evaluate(Handle self, Handle include_filled_file) {
  py::object body =
      rt::call(self, "_create_request_body"_n, rt::getattr(self, "_inputs"_n), include_filled_file);
  py::dict mapping;
  mapping["InvalidInputError"] = rt::global("SpreadsheetError"_n);
  py::object answer =
      rt::call(rt::global("_post_on_addon_endpoint"_n), "evaluatespreadsheet/v3/jobs/", body,
               rt::kw("timeout"_n, 60), rt::kw("error_mapping"_n, mapping));
  py::object values = item(answer, "output");
  py::object result_type = rt::global("SpreadsheetResult"_n);
  py::object result;
  if (rt::truth(include_filled_file)) {
    py::object file =
        rt::call(rt::global("File"_n), "from_url"_n, item(body, "result_download_url"));
    py::object content = rt::call(file, "getvalue_binary"_n);
    result = rt::call(result_type, rt::kw("values"_n, values), rt::kw("file_content"_n, content));
  } else {
    result = rt::call(result_type, rt::kw("values"_n, values));
  }
  rt::setattr(self, "_result"_n, result);
  return result;
}

void spreadsheet_calculation_bodies(rt::Module& m) {
  m.body("SpreadsheetCalculation.__init__", [](Handle self, Handle file, Handle inputs) {
    rt::setattr(self, "_file"_n, file);
    rt::setattr(self, "_inputs"_n, inputs);
    rt::setattr(self, "_result"_n, py::none());
  });
  m.body("SpreadsheetCalculation.from_path", [](Handle cls, Handle file_path, Handle inputs) {
    py::object file = rt::call(rt::global("File"_n), "from_path"_n, file_path);
    return rt::call(cls, rt::kw("file"_n, file), rt::kw("inputs"_n, inputs));
  });
  m.body("SpreadsheetCalculation.evaluate", evaluate);
  m.body("SpreadsheetCalculation.result", [](Handle self) {
    py::object result = rt::getattr(self, "_result"_n);
    if (result.is_none()) rt::raise(rt::global("SpreadsheetError"_n), kEvaluateFirst);
    return result;
  });
  m.body("SpreadsheetCalculation._create_request_body", create_request_body);
}

void spreadsheet_result_bodies(rt::Module& m) {
  m.body("SpreadsheetResult.__init__", [](Handle self, Handle values, Handle file_content) {
    office::check_bytes("file_content", file_content);
    rt::setattr(self, "_values"_n, values);
    rt::setattr(self, "_file_content"_n, file_content);
  });
  m.body("SpreadsheetResult.values", [](Handle self) {
    py::object values = rt::getattr(self, "_values"_n);
    if (values.is_none()) rt::raise(PyExc_ValueError, "This result does not contain values");
    return values;
  });
  m.body("SpreadsheetResult.file_content", [](Handle self) {
    py::object content = rt::getattr(self, "_file_content"_n);
    if (content.is_none()) rt::raise(PyExc_ValueError, "This result does not have file_content");
    return content;
  });
  m.body("SpreadsheetResult.get_value", [](Handle self, Handle name) -> py::object {
    py::object values = rt::getattr(self, "_values"_n);
    if (values.is_none()) rt::raise(rt::global("SpreadsheetError"_n), kEvaluateFirst);
    PyObject* value = PyObject_GetItem(values.ptr(), name.ptr());
    if (!value) {
      if (!PyErr_ExceptionMatches(PyExc_KeyError)) rt::throw_current();
      PyErr_Clear();
      rt::raise(rt::global("SpreadsheetError"_n), "Unknown cell: " + rt::str(name));
    }
    return rt::steal(value);
  });
}

}  // namespace

void calculation_bodies(rt::Module& m) {
  spreadsheet_calculation_bodies(m);
  spreadsheet_result_bodies(m);
}

}  // namespace lumora::spreadsheet
