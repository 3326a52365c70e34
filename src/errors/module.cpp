// lumora.errors: the exception types the kit raises (declared in errors.pyi).
#include "runtime/rt.hpp"

namespace lumora::errors {
namespace {

using rt::Handle;

void load(rt::Module& m) {
  m.set_policy(rt::Policy{.str_args = true});
  m.body("_ParamNotFoundError.__init__", [](Handle self, Handle key) {
    // The message stays empty whatever the key: callers read `_key`.
    rt::call(rt::getattr(PyExc_ValueError, "__init__"_n), self);
    rt::setattr(self, "_key"_n, key);
  });
}

}  // namespace
}  // namespace lumora::errors

LUMORA_MODULE(errors, "lumora.errors", lumora::errors::load)
