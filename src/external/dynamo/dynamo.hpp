// Shared pieces of the lumora.external.dynamo module.
#pragma once

#include "runtime/rt.hpp"

#include <string>

namespace lumora::dynamo {

namespace rt = lumora::rt;
namespace py = pybind11;

void dynamo_file_bodies(rt::Module& m);
void result_bodies(rt::Module& m);
void geometry_bodies(rt::Module& m);

// TypeError "Expected <type>, got <type of value>" for a value of the wrong kind.
[[noreturn]] void expected(const char* type, py::handle value);

}  // namespace lumora::dynamo
