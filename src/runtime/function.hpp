// Internal layout of the runtime's function objects.
#pragma once

#include "runtime/rt.hpp"

#include <string>
#include <vector>

namespace lumora::rt {

enum class Kind { PosOnly, PosOrKw, VarArgs, KwOnly, VarKw };

struct Param {
  py::object name;  // interned str
  Kind kind;
  Check check = Check::None;
  bool has_default = false;
  py::object default_value;
};

class Function {
 public:
  std::string name;  // for binding messages
  py::object name_obj;
  py::object qualname_obj;
  py::object module_obj;
  py::object doc;
  py::object globals;  // the module dict
  std::vector<Param> params;
  int n_positional = 0;  // positional-only + positional-or-keyword
  int n_posonly = 0;
  int n_required = 0;  // leading positional parameters without default
  int var_args = -1;   // slot of *args
  int var_kw = -1;     // slot of **kwargs
  bool has_checks = false;
  py::object annotations;  // dict
  py::object defaults;     // tuple or None
  py::object kwdefaults;   // dict or None
  py::object signature;    // built on first request
  py::object signature_override;
  bool signature_set = false;
  Body body;
  int n_slots() const { return static_cast<int>(params.size()); }
};

}  // namespace lumora::rt

namespace lumora::rt {

// A runtime function with the parameters, defaults, annotations, names and documentation
// of the Python function `pyfn`, and `body` as its behaviour. `computed_defaults` names
// parameters whose default is not a literal (they are not float-converted).
py::object function_from_python(py::handle pyfn, Body body, const Policy& policy,
                                const std::vector<Override>& overrides,
                                py::handle computed_defaults);
// Lets calls of the class `cls` allocate the instance and run its __init__ directly, where its
// metaclass calls it as type does, object.__new__ makes its instances and its __init__ is a
// runtime function; later changes of the class are seen on each call.
void construct_directly(PyObject* cls);
// The number of argument slots of a Python function (parameters plus *args and **kwargs).
int slot_count(py::handle pyfn);

}  // namespace lumora::rt
