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

// `format` with str(value) in place of its %S, every character kept (a NUL or a lone surrogate).
py::object text(const char* format, py::handle value);

// TypeError "Expected <type>, got <type of value>" for a value of the wrong kind.
[[noreturn]] void expected(const char* type, py::handle value);

}  // namespace lumora::dynamo
