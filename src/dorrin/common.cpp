// Helpers shared by the client's bodies: values, ids, requests, errors.
#include "dorrin/dorrin.hpp"

#include <cctype>

namespace lumora::dorrin {

// Holds the helpers that the client's method bodies share: looking up Python values, turning ids
// into path segments, building queries, and raising errors. An id passes through `path_id`, which
// escapes it, and then `refuse_dot_segment`, which catches the two forms that escaping leaves
// alone. Python failures become C++ exceptions at once, so callers need not test for a pending
// error.
py::object parametrization(rt::Name name) {
  static const rt::Name module("lumora.parametrization");
  PyObject* loaded = PyImport_GetModule(module.ptr());
  // A null result without an error just means the module is not loaded yet, and the import below
  // then runs.
  if (!loaded && PyErr_Occurred()) rt::throw_current();
  const py::object mod = loaded ? rt::steal(loaded) : rt::steal(PyImport_Import(module.ptr()));
  return rt::getattr(mod, name);
}

py::object lower_text(Handle value) {
  return rt::call(py::str(value), "lower"_n);
}

py::object item(Handle mapping, rt::Name key) {
  // Only an exact dict takes the short way; a subclass may define its own lookup or `__missing__`,
  // which PyObject_GetItem respects.
  if (PyDict_CheckExact(mapping.ptr())) {
    PyObject* v = PyDict_GetItemWithError(mapping.ptr(), key.ptr());
    if (v) return rt::borrow(v);
    if (PyErr_Occurred()) rt::throw_current();
    rt::raise(rt::call(PyExc_KeyError, key.ptr()));
  }
  return rt::steal(PyObject_GetItem(mapping.ptr(), key.ptr()));
}

py::object item_or_none(Handle mapping, rt::Name key) {
  // Subclasses of dict are included here, so a `get` they override is not called. Other mappings
  // are asked through their own `get`.
  if (PyDict_Check(mapping.ptr())) {
    PyObject* v = PyDict_GetItemWithError(mapping.ptr(), key.ptr());
    if (!v && PyErr_Occurred()) rt::throw_current();
    return rt::borrow(v ? v : Py_None);
  }
  return rt::call(mapping, "get"_n, key);
}

py::object call_with(Handle callable, Handle args, Handle kwargs) {
  return rt::call_star(callable, args, kwargs);
}

namespace {

bool ascii_alnum(unsigned char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
}

// `text` with every byte for which `keep` is false written as a %XX escape.
template <class Keep>
std::string percent_escape(const std::string& text, Keep keep) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // The bytes are read as unsigned, since a negative char would give a negative index into `hex`.
  for (const unsigned char ch : text) {
    if (keep(ch)) {
      out.push_back(static_cast<char>(ch));
    } else {
      out.push_back('%');
      // High half first: "/" is 0x2F, giving 2 and 15, so "%2F". A character of several bytes
      // gives one escape per byte, "é" becoming "%C3%A9".
      out.push_back(hex[ch >> 4]);
      out.push_back(hex[ch & 15]);
    }
  }
  return out;
}

bool unreserved(unsigned char ch) {
  return ascii_alnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~';
}

}  // namespace

PathId path_id(Handle id, const char* what) {
  // Encoded here so that a text that has no UTF-8 form fails with the codec's own error.
  const py::str form(id);
  Py_ssize_t n = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(form.ptr(), &n);
  if (!utf8) rt::throw_current();
  // Built with the explicit length, so a NUL inside the text is kept and escaped as "%00" and does
  // not cut the id short.
  std::string text(utf8, static_cast<size_t>(n));
  // Must be computed before `text` is moved into the result on the next line.
  std::string segment = percent_escape(text, unreserved);
  return {std::move(text), std::move(segment), what};
}

void refuse_dot_segment(const PathId& id) {
  // Dots are unreserved, so escaping leaves them as they are. Only the whole segment is compared:
  // "..." and "a.." pass.
  if (id.segment == "." || id.segment == "..")
    rt::raise(PyExc_ValueError, std::string("Incorrect ") + id.what + " '" + id.text +
                                    "' (a dot segment names another path)");
}

std::string exact_entity_id(Handle id) {
  if (!PyLong_CheckExact(id.ptr()))
    rt::raise(PyExc_TypeError, "Incorrect entity id '" + rt::str(id) + "' (must be integer)");
  return rt::str(id);
}

std::string escape_query_value(const std::string& value) {
  return percent_escape(value, unreserved);
}

void check_result(Handle value, PyTypeObject* expected, const char* expected_name,
                  const char* what) {
  if (value.is_none() || PyObject_TypeCheck(value.ptr(), expected)) return;
  rt::raise(PyExc_TypeError, std::string(what) + " has incorrect type (expected " + expected_name +
                                 ", got " + rt::type_name(value) + ")");
}

// ---------------------------------------------------------------------------------
// Requests

py::dict privileged_query(Handle privileged) {
  py::dict q;
  q["privileged"] = lower_text(privileged);
  return q;
}

py::dict entity_query(Handle include_params, Handle privileged, Handle type_names, Handle limit,
                      Handle offset) {
  if (!offset.is_none() && limit.is_none())
    rt::raise(PyExc_TypeError,
              "Not possible to use offset is not None together with limit is None");
  py::dict q;
  // One flag feeds both keys, so properties and their types are requested together. Python's True
  // becomes "true".
  py::object flag = lower_text(include_params);
  q["properties"] = flag;
  q["param_types"] = flag;
  if (!type_names.is_none()) q["entity_type"] = type_names;
  if (!limit.is_none()) {
    q["limit"] = limit;
    // Nested under the limit; the check at the top has already refused an offset on its own.
    if (!offset.is_none()) q["offset"] = offset;
  }
  q["privileged"] = lower_text(privileged);
  return q;
}

py::object address(Handle api, const std::string& path) {
  // Plain concatenation: no slash is added or removed between host and path.
  return rt::steal(PyNumber_Add(rt::getattr(api, "host"_n).ptr(), py::str(path).ptr()));
}

long status_of(Handle response) {
  return py::cast<long>(rt::getattr(response, "status_code"_n));
}

py::object json_of(Handle response) {
  return rt::call(response, "json"_n);
}

void raise_error(rt::Name cls, const std::string& message) {
  rt::raise(rt::global(cls), message);
}

void unexpected_status(rt::Name method, const std::string& path, long status) {
  std::string verb(method.c_str());
  // Turns "get" into "GET" for the message. The cast to unsigned char is needed because toupper is
  // undefined for negative values.
  for (char& ch : verb) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  raise_error("InternalError"_n, "The platform answered " + verb + " " + path + " with status " +
                                     std::to_string(status));
}

}  // namespace lumora::dorrin
