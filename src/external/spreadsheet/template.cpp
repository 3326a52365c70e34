// Spreadsheet template filling over the filling service: render_spreadsheet and
// SpreadsheetTemplate.
#include "external/spreadsheet/spreadsheet.hpp"

namespace lumora::spreadsheet {

namespace {

using rt::Handle;

py::dict create_fill_request_body(Handle template_, Handle cells) {
  py::list direct_cells;
  py::set direct_cell_addresses;
  py::dict named_cells;
  py::set named_keys;  // the JSON keys of the named cells, which must differ
  py::list cell_ranges;
  py::object direct_type = rt::global("DirectInputCell"_n);
  py::object named_type = rt::global("NamedInputCell"_n);
  py::object range_type = rt::global("InputCellRange"_n);
  for (py::handle cell : cells) {
    if (py::isinstance(cell, direct_type)) {
      py::tuple address = py::make_tuple(rt::getattr(cell, "sheet_name"_n),
                                         rt::getattr(cell, "row"_n), rt::getattr(cell, "column"_n));
      py::object entry = rt::call(cell, "serialize"_n);
      if (contains(direct_cell_addresses, address))
        rt::raise(rt::global("SpreadsheetError"_n),
                  "There are two equal direct cell addresses for address: " + rt::repr(address));
      direct_cell_addresses.add(address);
      direct_cells.append(entry);
    } else if (py::isinstance(cell, named_type)) {
      py::object entry = rt::call(cell, "serialize_for_fill_spreadsheet"_n);
      py::object name = rt::getattr(cell, "name"_n);
      py::object key = office::json_key(name);
      // A name already in the map, or one that meets another as a key of the JSON body.
      if (contains(named_cells, name) || contains(named_keys, key))
        rt::raise(rt::global("SpreadsheetError"_n),
                  "There are two equal named cells for name: " + rt::str(name));
      named_keys.add(key);
      if (PyDict_Update(named_cells.ptr(), entry.ptr()) < 0) rt::throw_current();
    } else if (py::isinstance(cell, range_type)) {
      cell_ranges.append(rt::call(cell, "serialize"_n));
    } else {
      rt::raise(PyExc_ValueError, "Undefined cell type");
    }
  }
  py::object api = rt::call(rt::global("API"_n));
  py::object download_url = upload_whole(api, template_);
  const Location result = new_location(api);
  py::dict body;
  body["download_url"] = download_url;
  body["result_upload_url"] = result.upload_url;
  body["result_upload_fields"] = result.upload_fields;
  body["result_download_url"] = result.download_url;
  body["named_cells"] = named_cells;
  body["direct_cells"] = direct_cells;
  body["cell_ranges"] = cell_ranges;
  return body;
}

py::object call_fill_addon(Handle body) {
  py::dict mapping;
  mapping["TypeError"] = rt::global("SpreadsheetError"_n);
  mapping["InvalidInputError"] = rt::global("SpreadsheetError"_n);
  py::object answer = rt::call(rt::global("_post_on_addon_endpoint"_n), "fillspreadsheet/v2/jobs/",
                               body, rt::kw("timeout"_n, 60), rt::kw("error_mapping"_n, mapping));
  if (!answer.is_none() && !PyUnicode_CheckExact(answer.ptr()))
    rt::raise(PyExc_TypeError, "Expected str, got " + rt::type_name(answer));
  return answer;
}

py::object render_spreadsheet(Handle template_, Handle cells) {
  py::object body =
      rt::call(rt::global("_create_fill_spreadsheet_request_body"_n), template_, cells);
  rt::call(rt::global("_call_fill_spreadsheet_addon"_n), body);
  return rt::call(rt::global("File"_n), "from_url"_n, item(body, "result_download_url"));
}

// The whole file at `path` in a new in-memory byte stream (left positioned at its end).
py::object read_into_stream(Handle path) {
  py::object stream = rt::call(rt::global("BytesIO"_n));
  rt::Closing file(rt::call(rt::global("open"_n), path, "rb"));
  rt::call(stream, "write"_n, rt::call(file.get(), "read"_n));
  file.close();
  return stream;
}

}  // namespace

void template_bodies(rt::Module& m) {
  m.body("render_spreadsheet", render_spreadsheet);
  m.body("_create_fill_spreadsheet_request_body", create_fill_request_body);
  m.body("_call_fill_spreadsheet_addon", call_fill_addon);

  m.body("SpreadsheetTemplate.__init__", [](Handle self, Handle file, Handle input_cells) {
    rt::setattr(self, "_file"_n, file);
    rt::setattr(self, "_input_cells"_n, input_cells);
    rt::setattr(self, "_result"_n, py::none());
  });
  m.body("SpreadsheetTemplate.from_path", [](Handle cls, Handle file_path, Handle input_cells) {
    return rt::call(cls, rt::kw("file"_n, read_into_stream(file_path)),
                    rt::kw("input_cells"_n, input_cells));
  });
  m.body("SpreadsheetTemplate.render", [](Handle self) {
    py::object file = rt::call(rt::global("render_spreadsheet"_n), rt::getattr(self, "_file"_n),
                               rt::getattr(self, "_input_cells"_n));
    py::object content = rt::call(file, "getvalue_binary"_n);
    py::object result =
        rt::call(rt::global("SpreadsheetResult"_n), rt::kw("file_content"_n, content));
    rt::setattr(self, "_result"_n, result);
    return result;
  });
  m.body("SpreadsheetTemplate.result", [](Handle self) {
    py::object result = rt::getattr(self, "_result"_n);
    if (result.is_none())
      rt::raise(rt::global("SpreadsheetError"_n),
                "Render template first before trying to get results");
    return result;
  });
}

}  // namespace lumora::spreadsheet
