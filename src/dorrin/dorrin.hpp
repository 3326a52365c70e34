// lumora.dorrin: shared pieces of the platform API client (declared in dorrin.pyi).
#pragma once

#include "runtime/rt.hpp"

#include <string>
#include <utility>

namespace lumora::dorrin {

namespace py = pybind11;
using rt::Handle;

// ---------------------------------------------------------------------------------
// Values

// `name` of the parametrization module, imported (if needed) and looked up now.
py::object parametrization(rt::Name name);

py::object lower_text(Handle value);                    // str(value).lower()
py::object item(Handle mapping, rt::Name key);          // mapping[key]
py::object item_or_none(Handle mapping, rt::Name key);  // mapping.get(key)
// callable(*args, **kwargs) for a tuple of arguments and a dict of keywords.
py::object call_with(Handle callable, Handle args, Handle kwargs);

// An id written into a REST path: `text` is its text form (as error messages quote it),
// `segment` that text as one path segment, every byte of its UTF-8 form outside the
// unreserved characters (ASCII letters, digits, "-", ".", "_", "~") percent-escaped.
struct PathId {
  std::string text;
  std::string segment;
  const char* what;  // "entity id", "source id", ...
};
PathId path_id(Handle id, const char* what);
// Refuses the ids "." and "..", which the HTTP session would collapse onto another path
// (ValueError naming the id's `what`); called just before the request is sent.
void refuse_dot_segment(const PathId& id);

// The decimal text of an entity id that must be exactly an int (not a bool, a text of digits
// or another integer-like kind); anything else raises TypeError "Incorrect entity id
// '<value>' (must be integer)".
std::string exact_entity_id(Handle id);

// Percent-encodes everything but the unreserved characters of RFC 3986.
std::string escape_query_value(const std::string& value);

// Refuses a result that is neither an instance of `expected` nor None.
void check_result(Handle value, PyTypeObject* expected, const char* expected_name,
                  const char* what);

// ---------------------------------------------------------------------------------
// Requests

py::dict privileged_query(Handle privileged);
py::dict entity_query(Handle include_params, Handle privileged, Handle type_names, Handle limit,
                      Handle offset);

// The client's host followed by `path`.
py::object address(Handle api, const std::string& path);

// One call of the platform context's session: `method` of `host + path` with the given
// keyword options (`rt::kw("params"_n, ...)`, `rt::kw("json"_n, ...)`), then the client's
// headers and the request time-out.
template <class... Options>
py::object send(Handle api, rt::Name method, const std::string& path, Options&&... options) {
  py::object session = rt::getattr(rt::global("_Context"_n), "session"_n);
  py::object url = address(api, path);
  py::object headers = rt::getattr(api, "_headers"_n);
  py::object timeout = rt::global("_REQUEST_TIMEOUT"_n);
  return rt::call(session, method, url, std::forward<Options>(options)...,
                  rt::kw("headers"_n, headers), rt::kw("timeout"_n, timeout));
}
long status_of(Handle response);
py::object json_of(Handle response);

// Raises the module's exception class `cls` with `message`.
[[noreturn]] void raise_error(rt::Name cls, const std::string& message);
// InternalError for an answer whose status the request does not expect.
[[noreturn]] void unexpected_status(rt::Name method, const std::string& path, long status);

// ---------------------------------------------------------------------------------
// Bodies of the declarations, by class group

void memoize_bodies(rt::Module& m);
void file_resource_bodies(rt::Module& m);
void user_bodies(rt::Module& m);
void entity_bodies(rt::Module& m);
void revision_bodies(rt::Module& m);
void entity_list_bodies(rt::Module& m);
void api_bodies(rt::Module& m);
void api_change_bodies(rt::Module& m);
void api_storage_bodies(rt::Module& m);

}  // namespace lumora::dorrin
