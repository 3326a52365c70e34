// Dotted-key access to nested parameter sets: read, replace and add.
#include "parametrization/parametrization.hpp"

#include <unordered_map>

namespace lumora::parametrization {

namespace {

// The components of a dotted key (str.split(".")); a key that is no text answers as `split`
// would (AttributeError for None).
// The split of the texts split lately, by their text (the same keys are read on every walk). The
// lists handed out are only read.
struct SplitCache {
  struct Hash {
    size_t operator()(PyObject* key) const { return static_cast<size_t>(PyObject_Hash(key)); }
  };
  struct Same {
    bool operator()(PyObject* a, PyObject* b) const {
      return a == b || PyUnicode_Compare(a, b) == 0;
    }
  };
  std::unordered_map<PyObject*, py::list, Hash, Same> parts;  // keys held by `keys`
  std::vector<py::object> keys;
};

py::list components(Handle key) {
  if (!PyUnicode_Check(key.ptr())) return py::list(rt::call(key, "split"_n, py::str(".")));
  static PyObject* dot = PyUnicode_InternFromString(".");
  static auto* cache = new SplitCache();  // kept for the process
  const bool cached = PyUnicode_CheckExact(key.ptr()) && PyObject_Hash(key.ptr()) != -1;
  if (!cached) PyErr_Clear();
  if (cached) {
    auto it = cache->parts.find(key.ptr());
    if (it != cache->parts.end()) return it->second;
  }
  PyObject* split = PyUnicode_Split(key.ptr(), dot, -1);
  if (!split) rt::throw_current();
  py::list parts = rt::steal<py::list>(split);
  if (cached) {
    if (cache->keys.size() >= 65536) {
      cache->parts.clear();
      cache->keys.clear();
    }
    // Each part's hash is worked out once, here, for the lookups that follow.
    for (py::handle part : parts)
      if (PyObject_Hash(part.ptr()) == -1) rt::throw_current();
    cache->keys.push_back(rt::borrow(key));
    cache->parts.emplace(key.ptr(), parts);
  }
  return parts;
}

bool plain_subclass_lookup(PyTypeObject* type) {
  // A dict subclass that keeps dict's item lookup and has no __missing__ (Munch, for one). Such a
  // subclass reaches dict's lookup through its inherited `__getitem__` method rather than the
  // slot itself, so the method is what tells.
  if (!type->tp_as_mapping) return false;
  if (type->tp_as_mapping->mp_subscript != PyDict_Type.tp_as_mapping->mp_subscript) {
    static PyObject* dict_getitem = rt::type_lookup(&PyDict_Type, "__getitem__"_n);
    if (rt::type_lookup(type, "__getitem__"_n) != dict_getitem) return false;
  }
  return !rt::type_lookup(type, "__missing__"_n);
}

bool plain_lookup(PyTypeObject* type) {
  if (type == &PyDict_Type) return true;
  if (!PyType_IsSubtype(type, &PyDict_Type)) return false;
  static const char question = 0;
  return class_fact(type, &question, plain_subclass_lookup);
}

}  // namespace

py::object item_or_null_of(PyObject* container, PyObject* component) {
  if (plain_lookup(Py_TYPE(container))) {
    PyObject* v = PyDict_GetItemWithError(container, component);
    if (!v) {
      if (PyErr_Occurred()) rt::throw_current();
      return py::object();
    }
    return rt::borrow(v);
  }
  PyObject* v = PyObject_GetItem(container, component);
  if (!v) {
    if (!PyErr_ExceptionMatches(PyExc_KeyError)) rt::throw_current();
    PyErr_Clear();
    return py::object();
  }
  return rt::steal(v);
}

namespace {

void store(PyObject* container, PyObject* component, PyObject* value) {
  if (PyObject_SetItem(container, component, value) < 0) rt::throw_current();
}

void check_plain_map(PyObject* v) {
  if (v == Py_None || PyDict_CheckExact(v)) return;
  rt::raise(PyExc_TypeError,
            std::string("Argument 'dictionary' has incorrect type (expected dict, got ") +
                Py_TYPE(v)->tp_name + ")");
}

py::object add_from(Handle dictionary, Handle parts, Py_ssize_t start, Handle value) {
  check_plain_map(dictionary.ptr());
  const Py_ssize_t n = length(parts);
  if (n - start > 1) {
    const rt::Recursion nested(" while adding a key");
    py::object first = rt::steal(PySequence_GetItem(parts.ptr(), start));
    py::object level;
    if (dictionary.is_none()) rt::getattr(dictionary, "get"_n);  // None is no map: AttributeError
    PyObject* found = PyDict_GetItemWithError(dictionary.ptr(), first.ptr());
    if (found)
      level = rt::borrow(found);
    else if (PyErr_Occurred())
      rt::throw_current();
    else
      level = py::dict();
    py::object filled = add_from(level, parts, start + 1, value);
    store(dictionary.ptr(), first.ptr(), filled.ptr());
  } else {
    py::object only = rt::steal(PySequence_GetItem(parts.ptr(), start));
    store(dictionary.ptr(), only.ptr(), value.ptr());
  }
  return rt::borrow(dictionary);
}

}  // namespace

py::object get_key(Handle params, Handle key) {
  py::object current = rt::borrow(params);
  if (PyUnicode_Check(key.ptr()) &&
      PyUnicode_FindChar(key.ptr(), '.', 0, PyUnicode_GET_LENGTH(key.ptr()), 1) < 0) {
    py::object v = item_or_null_of(current.ptr(), key.ptr());
    if (!v) raise_param_not_found(key);
    return v;
  }
  py::list parts = components(key);
  for (py::handle part : parts) {
    py::object next = item_or_null_of(current.ptr(), part.ptr());
    if (!next) {
      py::object flat = item_or_null_of(params.ptr(), key.ptr());
      if (!flat) raise_param_not_found(key);
      return flat;
    }
    current = std::move(next);
  }
  return current;
}

void set_key(Handle params, Handle key, Handle value) {
  py::list parts = components(key);
  const Py_ssize_t n = static_cast<Py_ssize_t>(parts.size());
  py::object current = rt::borrow(params);
  for (Py_ssize_t i = 0; i + 1 < n; ++i) {
    py::object next = item_or_null_of(current.ptr(), PyList_GET_ITEM(parts.ptr(), i));
    if (!next) {
      const int has_flat = PySequence_Contains(params.ptr(), key.ptr());
      if (has_flat < 0) rt::throw_current();
      if (has_flat) store(params.ptr(), key.ptr(), value.ptr());
      return;
    }
    current = std::move(next);
  }
  store(current.ptr(), PyList_GET_ITEM(parts.ptr(), n - 1), value.ptr());
}

py::object add_key(Handle dictionary, Handle keys, Handle value) {
  if (PyUnicode_Check(keys.ptr())) return add_from(dictionary, components(keys), 0, value);
  return add_from(dictionary, keys, 0, value);
}

void keys_bodies(rt::Module& m) {
  m.body("_get_key_recursive", [](Handle params, Handle key) { return get_key(params, key); });
  m.body("_set_key_recursive",
         [](Handle params, Handle key, Handle value) { set_key(params, key, value); });
  m.body("_add_key_recursive", [](Handle dictionary, Handle keys, Handle value) {
    return add_key(dictionary, keys, value);
  });
}

}  // namespace lumora::parametrization
