// lumora.errors: the exception types the kit raises (declared in errors.pyi).
#include "runtime/rt.hpp"

namespace lumora::errors {
namespace {

namespace py = pybind11;
using rt::Handle;

void load(rt::Module& m) {
  m.set_policy(rt::Policy{.str_args = true});
  m.body("_ParamNotFoundError.__init__", [](Handle self, Handle key) {
    // The message stays empty whatever the key: callers read `_key`.
    if (reinterpret_cast<PyTypeObject*>(PyExc_ValueError)
            ->tp_init(self.ptr(), py::tuple().ptr(), nullptr) < 0)
      rt::throw_current();
    rt::setattr(self, "_key"_n, key);
  });
}

}  // namespace
}  // namespace lumora::errors

LUMORA_MODULE(errors, "lumora.errors", lumora::errors::load)
