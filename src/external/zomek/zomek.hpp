// lumora.external.zomek internals: the declaration groups and the reader of the result archive.
#pragma once

#include "runtime/rt.hpp"

namespace lumora::zomek {

namespace rt = lumora::rt;
namespace py = pybind11;
using rt::Handle;

void actions_bodies(rt::Module& m);   // ZomekAction and the three actions
void analysis_bodies(rt::Module& m);  // ZomekAnalysis

// The member `file_name` of the analysis's result archive, read whole, as a `File` or a new
// in-memory byte stream (`ZomekAnalysis._get_file_from_zip`).
py::object file_from_zip(Handle self, Handle file_name, bool as_file);

}  // namespace lumora::zomek
