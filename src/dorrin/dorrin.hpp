// lumora.dorrin: shared pieces of the platform API client.
#pragma once

#include "runtime/rt.hpp"

#include <string>

namespace lumora::dorrin {

namespace rt = lumora::rt;
namespace py = pybind11;

// Attribute names used across the module.
inline const rt::Name n_api("_api");
inline const rt::Name n_host("host");
inline const rt::Name n_headers("_headers");
inline const rt::Name n_session("session");
inline const rt::Name n_status_code("status_code");
inline const rt::Name n_json("json");
inline const rt::Name n_name("name");
inline const rt::Name n_id("id");
inline const rt::Name n_entity_type("entity_type");
inline const rt::Name n_origin_id("_origin_id");
inline const rt::Name n_operations("_operations");
inline const rt::Name n_resolved("_resolved");
inline const rt::Name n_last_saved_params("_last_saved_params");
inline const rt::Name n_last_saved_summary("_last_saved_summary");
inline const rt::Name n_source_id("_source_id");
inline const rt::Name n_relation("_relation");
inline const rt::Name n_origin("_origin");
inline const rt::Name n_include_params("_include_params");
inline const rt::Name n_entity_type_names("_entity_type_names");
inline const rt::Name n_privileged("_privileged");
inline const rt::Name n_resolve("_resolve");
inline const rt::Name n_from_json("from_json");
inline const rt::Name n_from_json_private("_from_json");
inline const rt::Name n_from_resolved("_from_resolved");
inline const rt::Name n_g_entity("Entity");
inline const rt::Name n_g_entity_type("EntityType");
inline const rt::Name n_g_resolved_entity("_ResolvedEntity");

// ---------------------------------------------------------------------------------
// Module state and names looked up at call time

// Records the module being loaded; called first by the load sequence.
void bind_module(rt::Module& m);
// A function of this module made after the load (e.g. by a decorator).
py::object make_module_function(const char* qualname, const std::string& sig, rt::Body body);
// The module global `name`, looked up now so that apps and tests can replace it.
py::object global(const char* name);
py::object global(const rt::Name& name);
// `name` of the parametrization module, imported (if needed) and looked up now.
py::object parametrization(const char* name);

// ---------------------------------------------------------------------------------
// Values

std::string text(py::handle value);            // str(value)
py::object lower_text(py::handle value);       // str(value).lower()
py::object item(py::handle mapping, const char* key);          // mapping[key]
py::object item(py::handle mapping, const rt::Name& key);
py::object item_or_none(py::handle mapping, const char* key);  // mapping.get(key)
py::object item_or_none(py::handle mapping, const rt::Name& key);
py::object call_kw(py::handle callable, py::handle args, py::handle kwargs);

// The text of an id inside a REST path: the decimal digits of an integer, or a text of
// ASCII digits as it is. Anything else raises TypeError "Incorrect <what> '<value>' (must
// be integer)" before a request is built.
std::string path_id(py::handle id, const char* what);

// The decimal text of an entity id that must be exactly an int (not a bool, a text of digits
// or another integer-like kind); anything else raises TypeError "Incorrect entity id
// '<value>' (must be integer)".
std::string exact_entity_id(py::handle id);

// Percent-encodes everything but the unreserved characters of RFC 3986.
std::string escape_query_value(const std::string& value);

// Refuses a result that is neither an instance of `expected` nor None.
void check_result(py::handle value, PyTypeObject* expected, const char* expected_name,
                  const char* what);

// ---------------------------------------------------------------------------------
// Requests

py::dict privileged_query(py::handle privileged);
py::dict entity_query(py::handle include_params, py::handle privileged, py::handle type_names,
                      py::handle limit, py::handle offset);

// One call of the platform context's session: `method` of `host + path`, with the query
// and JSON body when given (null handles are left out), the client's headers and the
// request time-out.
py::object send(py::handle api, const char* method, const std::string& path, py::handle params,
                py::handle json);
long status_of(py::handle response);
py::object json_of(py::handle response);

// Raises the module's exception class `cls` with `message`.
[[noreturn]] void raise_error(const char* cls, const std::string& message);
// InternalError for an answer whose status the request does not expect.
[[noreturn]] void unexpected_status(const char* method, const std::string& path, long status);

// ---------------------------------------------------------------------------------
// Documentation

// A public method's own text followed by the description of the `privileged` option.
std::string with_privileged(const std::string& own);
extern const char* const kPrivilegedParamDescription;
// Parameter lines shared by the list operations of `_API` and `Entity`; the first is
// completed with the kind of entity ("child entities.\n").
inline const char* const kIncludeParamsDoc =
    ":param include_params: True to include the parameters of the ";
inline const char* const kEntityTypeNamesDoc =
    ":param entity_type_names: Only filters the entities of the defined type(s) (default = None, "
    "returns all).\n";

// ---------------------------------------------------------------------------------
// Declarations, in the module's source order

void declare_memoize(rt::Module& m);
void declare_file_resources(rt::Module& m);
void declare_user(rt::Module& m);
void declare_entity_type(rt::Module& m);
void declare_resolved_entity(rt::Module& m);
void declare_entity_revision(rt::Module& m);
void declare_entity(rt::Module& m);
void declare_entity_list(rt::Module& m);
void declare_api(rt::Module& m);

// Members of `_API`, by group, in class order.
void declare_api_changes(rt::ClassBuilder& c);
void declare_api_files(rt::ClassBuilder& c);
void declare_api_storage(rt::ClassBuilder& c);
// Wraps a method with the module's `_memoize` and stores it in the class.
void memoized(rt::ClassBuilder& c, const char* name, const std::string& sig, rt::Body body,
              const std::string& doc = "");

}  // namespace lumora::dorrin
