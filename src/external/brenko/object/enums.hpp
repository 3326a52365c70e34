// Plain enumerations of the declarations, made without EnumType's Python steps.
#pragma once

#include "runtime/rt.hpp"

namespace lumora::brenko {

namespace py = pybind11;

// While the declarations run, a class statement `class X(Enum):` whose body only binds int
// or str constants to member names (besides __module__, __qualname__ and a docstring) is
// made directly: the same class, namespace order and members as EnumType makes. Every other
// class statement goes to Python's own __build_class__, and the module's builtins are its
// own again once the declarations have run.
void lean_enum_classes(rt::Module& m);

}  // namespace lumora::brenko
