// The one place where the kit reads CPython's private layouts. Everything here is behind
// LUMORA_INTERNALS, which is 1 only on the interpreter whose layout it was written against
// (CPython 3.11, not a free-threaded build) and when the build leaves internals allowed
// (CMake option LUMORA_CPYTHON_INTERNALS). Callers test `rt::cpython::kInternals` and keep the
// public path beside each use, so both compile everywhere and behave the same.
//
// What is read here:
// - a type's attribute through the interpreter's method cache (_PyType_Lookup), and the type's
//   version tag;
// - an instance's inline attribute values and managed dict pointer;
// - the key table and value slots of a dict the kit has just copied and nothing else has seen.
// The one store: a ready dict (ready_dict.hpp) puts its values, with their references, into the
// value slots of that fresh copy, in place of the model's values it holds at the same places (and
// tracks the copy as an insertion would). Nothing is stored into any other object's storage.
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>

#if defined(LUMORA_ALLOW_INTERNALS) && LUMORA_ALLOW_INTERNALS && PY_VERSION_HEX >= 0x030B0000 && \
    PY_VERSION_HEX < 0x030C0000 && !defined(Py_GIL_DISABLED)
#define LUMORA_INTERNALS 1
#else
#define LUMORA_INTERNALS 0
#endif

namespace lumora::rt::cpython {

constexpr bool kInternals = LUMORA_INTERNALS != 0;

#if LUMORA_INTERNALS

// The leading fields of CPython 3.11's dict keys object, and one entry of a str-keyed table.
struct SharedKeys {
  Py_ssize_t refcnt;
  std::uint8_t log2_size;
  std::uint8_t log2_index_bytes;
  std::uint8_t kind;  // one of the kinds below
  std::uint32_t version;
  Py_ssize_t usable;
  Py_ssize_t nentries;
  char indices[1];
};
enum : std::uint8_t { kGeneralKeys = 0, kUnicodeKeys = 1, kSplitKeys = 2 };

struct KeyEntry {
  PyObject* key;
  PyObject* value;
};

inline SharedKeys* keys_of(PyObject* dict) {
  return reinterpret_cast<SharedKeys*>(reinterpret_cast<PyDictObject*>(dict)->ma_keys);
}
inline bool same_keys(PyObject* a, PyObject* b) {
  return reinterpret_cast<PyDictObject*>(a)->ma_keys == reinterpret_cast<PyDictObject*>(b)->ma_keys;
}
inline PyObject** split_values(PyObject* dict) {
  return reinterpret_cast<PyObject**>(reinterpret_cast<PyDictObject*>(dict)->ma_values);
}

// The entries of a str-keyed (or split) key table, after its index array.
inline KeyEntry* entries_of(SharedKeys* keys) {
  return reinterpret_cast<KeyEntry*>(keys->indices +
                                     (static_cast<std::size_t>(1) << keys->log2_index_bytes));
}
inline const KeyEntry* entries_of(const SharedKeys* keys) {
  return entries_of(const_cast<SharedKeys*>(keys));
}

// The shared key table of a class whose instances keep their attributes inline, or null.
inline const SharedKeys* cached_keys(PyTypeObject* type) {
  if (!(type->tp_flags & Py_TPFLAGS_MANAGED_DICT)) return nullptr;
  return reinterpret_cast<const SharedKeys*>(
      reinterpret_cast<PyHeapTypeObject*>(type)->ht_cached_keys);
}

// An instance of a class whose instances share its attribute keys (a managed dict) keeps its
// attributes, until a dict of its own is made, in an array of values indexed as the shared
// keys; the array's pointer lies 4 words before the object, the dict pointer 3 words before.
inline PyObject** inline_values(PyObject* obj) {
  return reinterpret_cast<PyObject***>(obj)[-4];
}
inline PyObject* managed_dict(PyObject* obj) {
  return reinterpret_cast<PyObject**>(obj)[-3];
}

inline PyObject* type_lookup(PyTypeObject* type, PyObject* name) {
  return _PyType_Lookup(type, name);
}

// The type's version tag, or 0 while it holds none. The interpreter takes a tag away when the
// type or one of its bases changes, and never gives the same tag twice.
inline unsigned int version_tag(PyTypeObject* type) {
  return (type->tp_flags & Py_TPFLAGS_VALID_VERSION_TAG) ? type->tp_version_tag : 0;
}

// Gives the type a version tag where it holds none (a lookup through the method cache does, for
// a name short enough to be cached), and returns it; 0 where none can be had.
inline unsigned int give_version_tag(PyTypeObject* type, PyObject* short_name) {
  _PyType_Lookup(type, short_name);
  return version_tag(type);
}

#endif  // LUMORA_INTERNALS

}  // namespace lumora::rt::cpython
