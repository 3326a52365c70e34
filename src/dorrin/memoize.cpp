// Request memoisation: `_serialize_target` and `_memoize`.
#include "dorrin/dorrin.hpp"

namespace lumora::dorrin {
namespace {

constexpr Py_ssize_t kCacheLimit = 10;

const rt::Name n_dunder_name("__name__");
const rt::Name n_dunder_dict("__dict__");
const rt::Name n_api_local_cache("api_local_cache");
const rt::Name n_dumps("dumps");
const rt::Name n_md5("md5");
const rt::Name n_hexdigest("hexdigest");

const char* kSerializeTargetDoc =
    " Key of a memoised call of an API method.\n"
    "\n"
    "Unlike the kit's general key function it does not add the path of the function (it serves\n"
    "only the API client) and it adds the attributes of the API instance under the key\n"
    "'api_instance'.\n";

const char* kMemoizeDoc =
    " Memoisation decorator specialised for the methods of :class:`_API`.\n"
    "\n"
    "It serves that class only, works on results that cannot be serialised, and keeps its cache\n"
    "in memory only, for the duration of one job.\n"
    "\n"
    ".. warning:: A call that passes an argument by position and the same call that passes it by\n"
    "   keyword make two different cache entries, so functions with keyword-only arguments are\n"
    "   preferred.\n";

// "api-memoize-" + md5 of the sorted JSON of {name, api_instance, args, kwargs}.
py::object serialize_target(py::handle fun, py::handle args, py::handle kwargs) {
  py::tuple positional = PyTuple_Check(args.ptr())
                            ? py::reinterpret_borrow<py::tuple>(args)
                            : py::tuple(py::reinterpret_borrow<py::object>(args));
  if (positional.empty()) rt::raise(PyExc_IndexError, "tuple index out of range");
  py::dict target;
  target["name"] = rt::getattr(fun, n_dunder_name);
  target["api_instance"] = rt::getattr(positional[0], n_dunder_dict);
  py::list rest;
  for (size_t i = 1; i < positional.size(); ++i) rest.append(positional[i]);
  target["args"] = rest;
  target["kwargs"] = kwargs;
  py::dict options;
  options["sort_keys"] = py::bool_(true);
  py::object json_text = call_kw(rt::getattr(global("json"), n_dumps), py::make_tuple(target),
                                 options);
  py::object digest = rt::getattr(global("hashlib"), n_md5)(json_text.attr("encode")("utf-8"));
  py::object hex = rt::getattr(digest, n_hexdigest)();
  return py::str("api-memoize-" + py::cast<std::string>(hex));
}

// The stored result for `key`, or a null object when the cache has none.
py::object lookup(py::handle cache, py::handle key) {
  if (PyDict_Check(cache.ptr())) {
    PyObject* v = PyDict_GetItemWithError(cache.ptr(), key.ptr());
    if (!v && PyErr_Occurred()) rt::throw_current();
    return py::reinterpret_borrow<py::object>(v);
  }
  const int present = PySequence_Contains(cache.ptr(), key.ptr());
  if (present < 0) rt::throw_current();
  if (!present) return py::object();
  PyObject* v = PyObject_GetItem(cache.ptr(), key.ptr());
  if (!v) rt::throw_current();
  return py::reinterpret_steal<py::object>(v);
}

void store(py::handle cache, py::handle key, py::handle value) {
  if (PyObject_SetItem(cache.ptr(), key.ptr(), value.ptr()) < 0) rt::throw_current();
  const Py_ssize_t size = PyObject_Size(cache.ptr());
  if (size < 0) rt::throw_current();
  if (size > kCacheLimit) {
    py::object oldest = py::iter(cache).attr("__next__")();
    if (PyObject_DelItem(cache.ptr(), oldest.ptr()) < 0) rt::throw_current();
  }
}

bool has_no_json_form(py::error_already_set& e) {
  return e.matches(PyExc_TypeError) || e.matches(PyExc_ValueError);
}

py::object memoized_call(py::handle fun, py::handle cache, py::handle args, py::handle kwargs) {
  py::object key;
  try {
    key = serialize_target(fun, args, kwargs);
  } catch (py::error_already_set& e) {
    if (!has_no_json_form(e)) throw;
    return call_kw(fun, args, kwargs);
  }
  if (py::object hit = lookup(cache, key)) return hit;
  // A request without params may be answered by the same request made with params.
  PyObject* include_params = PyDict_GetItemString(kwargs.ptr(), "include_params");
  if (include_params == Py_False) {
    py::dict with_params = py::reinterpret_borrow<py::dict>(kwargs).attr("copy")();
    with_params["include_params"] = py::bool_(true);
    if (py::object hit = lookup(cache, serialize_target(fun, args, with_params))) return hit;
  }
  py::object result = call_kw(fun, args, kwargs);
  store(cache, key, result);
  return result;
}

}  // namespace

void declare_memoize(rt::Module& m) {
  m.def("_serialize_target", "(fun, args, kwargs)",
        [](rt::Args& a) -> py::object { return serialize_target(a[0], a[1], a[2]); },
        kSerializeTargetDoc);

  m.def("_memoize", "(fun)", [](rt::Args& a) -> py::object {
    py::object fun = py::reinterpret_borrow<py::object>(a[0]);
    // The cache is taken from the platform context once, when the method is wrapped.
    py::object cache = rt::getattr(global("_Context"), n_api_local_cache);
    py::object wrapper = make_module_function(
        "_memoize.<locals>.wrapper", "(*args, **kwargs)",
        [fun, cache](rt::Args& w) -> py::object { return memoized_call(fun, cache, w[0], w[1]); });
    return py::module_::import("functools").attr("update_wrapper")(wrapper, fun);
  }, kMemoizeDoc);
}

void memoized(rt::ClassBuilder& c, const char* name, const std::string& sig, rt::Body body,
              const std::string& doc) {
  py::object method = c.function(name, sig, std::move(body), doc);
  c.set(name, global("_memoize")(method));
}

}  // namespace lumora::dorrin
