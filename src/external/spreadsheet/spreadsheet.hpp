// Shared pieces of the lumora.external.spreadsheet module.
#pragma once

#include "external/spreadsheet/office.hpp"

namespace lumora::spreadsheet {

namespace rt = lumora::rt;
namespace py = pybind11;
using office::equal;
using office::item;

// Bodies of the declarations in spreadsheet.pyi, by class group.
void cell_bodies(rt::Module& m);
void calculation_bodies(rt::Module& m);
void template_bodies(rt::Module& m);

// Uploads the workbook stream whole to the temporary storage of `api`; returns the download
// address. The stream is left where the caller had it.
py::object upload_whole(py::handle api, py::handle stream);

// A new location in the temporary storage: (upload address, upload fields, download address).
struct Location {
  py::object upload_url;
  py::object upload_fields;
  py::object download_url;
};
Location new_location(py::handle api);

// Python's `value in container`.
bool contains(py::handle container, py::handle value);

}  // namespace lumora::spreadsheet
