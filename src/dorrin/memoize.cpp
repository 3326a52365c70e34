// Request memoisation: `_serialize_target` and `_memoize`.
#include "dorrin/dorrin.hpp"

namespace lumora::dorrin {
namespace {

constexpr Py_ssize_t kCacheLimit = 10;

// "api-memoize-" + md5 of the sorted JSON of {name, api_instance, args, kwargs}.
py::object serialize_target(Handle fun, Handle args, Handle kwargs) {
  const py::tuple positional(rt::borrow(args));  // a tuple as it is, another sequence copied
  if (positional.empty()) rt::raise(PyExc_IndexError, "tuple index out of range");
  py::dict target;
  target["name"] = rt::getattr(fun, "__name__"_n);
  target["api_instance"] = rt::getattr(positional[0], "__dict__"_n);
  py::list rest;
  for (size_t i = 1; i < positional.size(); ++i) rest.append(positional[i]);
  target["args"] = rest;
  target["kwargs"] = kwargs;
  py::object json_text =
      rt::call(rt::global("json"_n), "dumps"_n, target, rt::kw("sort_keys"_n, true));
  py::object digest =
      rt::call(rt::global("hashlib"_n), "md5"_n, rt::call(json_text, "encode"_n, "utf-8"));
  return py::str("api-memoize-" + rt::str(rt::call(digest, "hexdigest"_n)));
}

// The stored result for `key`, or a null object when the cache has none.
py::object lookup(Handle cache, Handle key) {
  if (PyDict_Check(cache.ptr())) {
    PyObject* v = PyDict_GetItemWithError(cache.ptr(), key.ptr());
    if (!v && PyErr_Occurred()) rt::throw_current();
    return rt::borrow(v);
  }
  const int present = PySequence_Contains(cache.ptr(), key.ptr());
  if (present < 0) rt::throw_current();
  if (!present) return py::object();
  return rt::steal(PyObject_GetItem(cache.ptr(), key.ptr()));
}

void store(Handle cache, Handle key, Handle value) {
  if (PyObject_SetItem(cache.ptr(), key.ptr(), value.ptr()) < 0) rt::throw_current();
  const Py_ssize_t size = PyObject_Size(cache.ptr());
  if (size < 0) rt::throw_current();
  if (size > kCacheLimit) {
    py::object oldest = rt::next(rt::iter(cache));
    if (PyObject_DelItem(cache.ptr(), oldest.ptr()) < 0) rt::throw_current();
  }
}

py::object memoized_call(Handle fun, Handle cache, Handle args, Handle kwargs) {
  // Arguments without a JSON form are not cached.
  const py::object key = rt::catching(
      {PyExc_TypeError, PyExc_ValueError}, [&] { return serialize_target(fun, args, kwargs); },
      [] { return py::object(); });
  if (!key) return call_with(fun, args, kwargs);
  if (py::object hit = lookup(cache, key)) return hit;
  // A request without params may be answered by the same request made with params.
  PyObject* include_params = PyDict_GetItemWithError(kwargs.ptr(), "include_params"_n.ptr());
  if (!include_params && PyErr_Occurred()) rt::throw_current();
  if (include_params == Py_False) {
    py::dict with_params = rt::call(kwargs, "copy"_n);
    with_params["include_params"] = py::bool_(true);
    if (py::object hit = lookup(cache, serialize_target(fun, args, with_params))) return hit;
  }
  py::object result = call_with(fun, args, kwargs);
  store(cache, key, result);
  return result;
}

}  // namespace

void memoize_bodies(rt::Module& m) {
  m.body("_serialize_target", serialize_target);

  m.body("_memoize", [](py::object fun) {
    // The cache is taken from the platform context once, when the method is wrapped.
    py::object cache = rt::getattr(rt::global("_Context"_n), "api_local_cache"_n);
    py::object wrapper =
        rt::make_function("_memoize.<locals>.wrapper", "(*args, **kwargs)",
                          rt::Body{[fun, cache](const rt::Function&, PyObject* const* slots) {
                                     return memoized_call(fun, cache, slots[0], slots[1]);
                                   },
                                   2});
    return rt::call(py::module_::import("functools"), "update_wrapper"_n, wrapper, fun);
  });
}

}  // namespace lumora::dorrin
