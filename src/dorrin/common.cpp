// Helpers shared by the client's declarations: globals, values, requests, errors.
#include "dorrin/dorrin.hpp"

#include <cctype>

namespace lumora::dorrin {
namespace {

// The module lives for the process; its namespace and names are kept past the load.
PyObject* g_globals = nullptr;
std::string g_module_name;
std::string g_parametrization;  // dotted name of the parametrization module

}  // namespace

void bind_module(rt::Module& m) {
  g_globals = m.dict().inc_ref().ptr();
  g_module_name = m.name();
  g_parametrization = m.absolute(".parametrization");
}

py::object make_module_function(const char* qualname, const std::string& sig, rt::Body body) {
  return rt::make_function(g_module_name, qualname, sig, std::move(body), "",
                           py::handle(g_globals), py::handle(), rt::Policy{.str_args = true});
}

py::object global(const char* name) {
  PyObject* v = PyDict_GetItemString(g_globals, name);
  if (!v) {
    PyErr_Format(PyExc_NameError, "name '%s' is not defined", name);
    throw py::error_already_set();
  }
  return py::reinterpret_borrow<py::object>(v);
}

py::object global(const rt::Name& name) {
  PyObject* v = PyDict_GetItemWithError(g_globals, name.ptr());
  if (!v) {
    if (!PyErr_Occurred()) PyErr_Format(PyExc_NameError, "name '%U' is not defined", name.ptr());
    throw py::error_already_set();
  }
  return py::reinterpret_borrow<py::object>(v);
}

py::object parametrization(const char* name) {
  py::object mod = py::reinterpret_steal<py::object>(PyImport_GetModule(
      py::str(g_parametrization).ptr()));
  if (!mod) {
    if (PyErr_Occurred()) rt::throw_current();
    mod = py::module_::import(g_parametrization.c_str());
  }
  PyObject* v = PyObject_GetAttrString(mod.ptr(), name);
  if (!v) rt::throw_current();
  return py::reinterpret_steal<py::object>(v);
}

std::string text(py::handle value) { return rt::str(value); }

py::object lower_text(py::handle value) { return py::str(value).attr("lower")(); }

py::object item(py::handle mapping, const char* key) {
  PyObject* k = PyUnicode_FromString(key);
  if (!k) rt::throw_current();
  PyObject* v = PyObject_GetItem(mapping.ptr(), k);
  Py_DECREF(k);
  if (!v) rt::throw_current();
  return py::reinterpret_steal<py::object>(v);
}

py::object item(py::handle mapping, const rt::Name& key) {
  if (PyDict_CheckExact(mapping.ptr())) {
    PyObject* v = PyDict_GetItemWithError(mapping.ptr(), key.ptr());
    if (v) return py::reinterpret_borrow<py::object>(v);
    if (!PyErr_Occurred()) PyErr_SetObject(PyExc_KeyError, key.ptr());
    rt::throw_current();
  }
  PyObject* v = PyObject_GetItem(mapping.ptr(), key.ptr());
  if (!v) rt::throw_current();
  return py::reinterpret_steal<py::object>(v);
}

py::object item_or_none(py::handle mapping, const rt::Name& key) {
  if (PyDict_Check(mapping.ptr())) {
    PyObject* v = PyDict_GetItemWithError(mapping.ptr(), key.ptr());
    if (!v && PyErr_Occurred()) rt::throw_current();
    return py::reinterpret_borrow<py::object>(v ? v : Py_None);
  }
  return mapping.attr("get")(key);
}

py::object item_or_none(py::handle mapping, const char* key) {
  if (PyDict_Check(mapping.ptr())) {
    PyObject* v = PyDict_GetItemString(mapping.ptr(), key);
    return py::reinterpret_borrow<py::object>(v ? v : Py_None);
  }
  return mapping.attr("get")(key);
}

py::object call_kw(py::handle callable, py::handle args, py::handle kwargs) {
  PyObject* r = PyObject_Call(callable.ptr(), args.ptr(), kwargs.ptr());
  if (!r) rt::throw_current();
  return py::reinterpret_steal<py::object>(r);
}

std::string path_id(py::handle id, const char* what) {
  PyObject* v = id.ptr();
  if (PyLong_CheckExact(v)) return text(id);
  if (PyUnicode_Check(v)) {
    Py_ssize_t n = 0;
    const char* s = PyUnicode_AsUTF8AndSize(v, &n);
    if (!s) rt::throw_current();
    bool digits = n > 0;
    for (Py_ssize_t i = 0; i < n && digits; ++i) digits = s[i] >= '0' && s[i] <= '9';
    if (digits) return std::string(s, static_cast<size_t>(n));
  } else if (!PyBool_Check(v) && PyIndex_Check(v)) {
    // Integer types of other libraries (numpy) write their decimal value.
    PyObject* as_int = PyNumber_Index(v);
    if (!as_int) rt::throw_current();
    return text(py::reinterpret_steal<py::object>(as_int));
  }
  rt::raise(PyExc_TypeError,
            std::string("Incorrect ") + what + " '" + text(id) + "' (must be integer)");
}

std::string exact_entity_id(py::handle id) {
  if (!PyLong_CheckExact(id.ptr()))
    rt::raise(PyExc_TypeError, "Incorrect entity id '" + text(id) + "' (must be integer)");
  return text(id);
}

std::string escape_query_value(const std::string& value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (unsigned char ch : value) {
    const bool unreserved = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                            (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == '_' ||
                            ch == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(ch));
    } else {
      out.push_back('%');
      out.push_back(hex[ch >> 4]);
      out.push_back(hex[ch & 15]);
    }
  }
  return out;
}

void check_result(py::handle value, PyTypeObject* expected, const char* expected_name,
                  const char* what) {
  if (value.is_none() || PyObject_TypeCheck(value.ptr(), expected)) return;
  rt::raise(PyExc_TypeError, std::string(what) + " has incorrect type (expected " +
                                 expected_name + ", got " + rt::type_name(value) + ")");
}

// ---------------------------------------------------------------------------------
// Requests

py::dict privileged_query(py::handle privileged) {
  py::dict q;
  q["privileged"] = lower_text(privileged);
  return q;
}

py::dict entity_query(py::handle include_params, py::handle privileged, py::handle type_names,
                      py::handle limit, py::handle offset) {
  if (!offset.is_none() && limit.is_none())
    rt::raise(PyExc_TypeError, "Not possible to use offset is not None together with limit is None");
  py::dict q;
  py::object flag = lower_text(include_params);
  q["properties"] = flag;
  q["param_types"] = flag;
  if (!type_names.is_none()) q["entity_type"] = type_names;
  if (!limit.is_none()) {
    q["limit"] = limit;
    if (!offset.is_none()) q["offset"] = offset;
  }
  q["privileged"] = lower_text(privileged);
  return q;
}

py::object send(py::handle api, const char* method, const std::string& path, py::handle params,
                py::handle json) {
  py::object session = rt::getattr(global("_Context"), n_session);
  py::object host = rt::getattr(api, n_host);
  PyObject* url = PyNumber_Add(host.ptr(), py::str(path).ptr());
  if (!url) rt::throw_current();
  py::tuple args = py::reinterpret_steal<py::tuple>(PyTuple_Pack(1, url));
  Py_DECREF(url);
  py::dict kwargs;
  if (params) kwargs["params"] = params;
  if (json) kwargs["json"] = json;
  kwargs["headers"] = rt::getattr(api, n_headers);
  kwargs["timeout"] = global("_REQUEST_TIMEOUT");
  return call_kw(session.attr(method), args, kwargs);
}

long status_of(py::handle response) {
  return py::cast<long>(rt::getattr(response, n_status_code));
}

py::object json_of(py::handle response) { return rt::getattr(response, n_json)(); }

void raise_error(const char* cls, const std::string& message) {
  rt::raise(global(cls), message);
}

void unexpected_status(const char* method, const std::string& path, long status) {
  std::string verb(method);
  for (char& ch : verb) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  raise_error("InternalError", "The platform answered " + verb + " " + path + " with status " +
                                   std::to_string(status));
}

// ---------------------------------------------------------------------------------
// Documentation

const char* const kPrivilegedParamDescription =
    "\n"
    ":param privileged: bypass the user access restrictions managed by the admin of an "
    "application.\n"
    "\n"
    "    .. warning:: Use this option with care: carelessly used, it may leak confidential\n"
    "       information that a user should not see, for instance by including such data in a\n"
    "       view. The admin of the application must be aware that the code circumvents\n"
    "       certain permissions at specific places, and the implementation must be tested\n"
    "       thoroughly so that no confidential data leaks.\n"
    "\n"
    "       API calls can only bypass the user restrictions if the key `uses_privileged_api`\n"
    "       is set to `true` in the manifest of the app, as an additional layer of security\n"
    "       and awareness.\n";

std::string with_privileged(const std::string& own) {
  return own + kPrivilegedParamDescription + "\n";
}

}  // namespace lumora::dorrin
