// lumora.dorrin: the client of the platform's REST interface.
#include "dorrin/dorrin.hpp"

namespace lumora::dorrin {
namespace {

// `from munch import Munch` with every warning suppressed for that one binding.
void bind_munch(rt::Module& m) {
  py::module_ warnings = py::module_::import("warnings");
  py::object guard = warnings.attr("catch_warnings")();
  guard.attr("__enter__")();
  try {
    warnings.attr("simplefilter")("ignore");
    m.from_import("munch", {"Munch"});
  } catch (py::error_already_set& e) {
    guard.attr("__exit__")(e.type(), e.value(), e.trace());
    throw;
  }
  guard.attr("__exit__")(py::none(), py::none(), py::none());
}

void load(rt::Module& m) {
  bind_module(m);
  // Text arguments accept exact str or None; nothing else is checked on entry.
  m.set_policy(rt::Policy{.str_args = true});

  m.import("datetime");
  m.import("hashlib");
  m.import("json");
  m.from_import(".errors", {"EntityNotFoundError", "InternalError", "EntityCreateError",
                            "EntityDeleteError", "EntityReviseError"});
  m.from_import(".core", {"_Context", "File", "_MultipartEncoder", "_get_requests_headers",
                          "_get_requests_user_agent_header", "_get_api_endpoint"});
  bind_munch(m);

  m.set("_DEFAULT_PAGINATION_LIMIT", py::int_(100));
  m.set("_REQUEST_TIMEOUT", py::int_(10));
  m.set("_PRIVILEGED_PARAM_DESCRIPTION", py::str(kPrivilegedParamDescription));

  declare_memoize(m);
  declare_file_resources(m);
  declare_user(m);
  declare_entity_type(m);
  declare_resolved_entity(m);
  declare_entity_revision(m);
  declare_entity(m);
  declare_entity_list(m);
  declare_api(m);
}

}  // namespace
}  // namespace lumora::dorrin

LUMORA_MODULE(dorrin, "lumora.dorrin", lumora::dorrin::load)
