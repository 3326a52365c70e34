// Macro: a macro of the workbook, sent to the worker by name.
#include "external/excel/excel.hpp"

namespace lumora::excel {

namespace py = pybind11;
using rt::Handle;

void macro_bodies(rt::Module& m) {
  m.body("Macro.__init__",
         [](Handle self, Handle command) { rt::setattr(self, "command"_n, command); });
  m.body("Macro.serialize", [](Handle self) {
    py::dict out;
    out["name"] = rt::getattr(self, "command"_n);
    return out;
  });
}

}  // namespace lumora::excel
