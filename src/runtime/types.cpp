// Stamps of classes: their version tags with the internals, else the count of class changes
// that the interpreter told of (type watchers).
#include "runtime/types.hpp"

#include "runtime/rt.hpp"

#include <unordered_map>

namespace lumora::rt {

namespace detail {
TypeStamp g_type_changes = 1;
}

#if LUMORA_INTERNALS

TypeStamp stamp_for_keeping(PyTypeObject* type) {
  static const Name short_name("__class__");
  return cpython::give_version_tag(type, short_name.ptr());
}

#elif PY_VERSION_HEX >= 0x030C0000

namespace {

// Every class change makes every kept answer of this module old.
void changed() {
  ++detail::g_type_changes;
}

// An interpreter has room for a few type watchers only, and every kit module links its own copy
// of this runtime: one watcher serves them all. The first module to need it adds it and keeps,
// in the interpreter's dict, the table of the modules' listeners, which every module joins.
struct Hub {
  static constexpr int kMaxListeners = 64;
  int watcher = -1;
  int listeners = 0;
  void (*listener[kMaxListeners])() = {};
};

constexpr const char* kHubKey = "lumora.rt.type_changes";
Hub* g_own_hub = nullptr;  // the hub this module made, if it made it

int on_type_change(PyTypeObject*) {
  for (int i = 0; i < g_own_hub->listeners; ++i) g_own_hub->listener[i]();
  return 0;
}

// The hub this module listens to, made where no module made one; null where none can be had.
Hub* joined_hub() {
  static Hub* hub = nullptr;
  static bool tried = false;
  if (tried) return hub;
  tried = true;
  PyObject* dict = PyInterpreterState_GetDict(PyInterpreterState_Get());
  if (!dict) return nullptr;
  PyObject* capsule = PyDict_GetItemString(dict, kHubKey);
  Hub* found = capsule ? static_cast<Hub*>(PyCapsule_GetPointer(capsule, kHubKey)) : nullptr;
  if (!found) {
    PyErr_Clear();
    auto* made = new Hub();  // kept for the process, as the modules are
    made->watcher = PyType_AddWatcher(on_type_change);
    if (made->watcher < 0) {
      PyErr_Clear();
      delete made;
      return nullptr;
    }
    PyObject* c = PyCapsule_New(made, kHubKey, nullptr);
    if (!c || PyDict_SetItemString(dict, kHubKey, c) < 0) {
      PyErr_Clear();
      Py_XDECREF(c);
      PyType_ClearWatcher(made->watcher);
      delete made;
      return nullptr;
    }
    Py_DECREF(c);
    g_own_hub = made;
    found = made;
  }
  if (found->listeners == Hub::kMaxListeners) return nullptr;
  found->listener[found->listeners++] = changed;
  hub = found;
  return hub;
}

// The classes this module keeps answers for, each with the weak reference whose callback tells
// of its end (a change is told by the watcher).
std::unordered_map<PyTypeObject*, PyObject*>& watched() {
  static auto* map = new std::unordered_map<PyTypeObject*, PyObject*>();  // kept for the process
  return *map;
}

PyObject* class_gone(PyObject* address, PyObject*) {
  auto& map = watched();
  const auto it = map.find(static_cast<PyTypeObject*>(PyLong_AsVoidPtr(address)));
  if (it != map.end()) {
    PyObject* weak = it->second;
    map.erase(it);
    changed();
    Py_DECREF(weak);
  }
  Py_RETURN_NONE;
}

// Whether the end of `type` will be told: it is in the table with its weak reference.
bool follows_end(PyTypeObject* type) {
  auto& map = watched();
  if (map.count(type)) return true;
  static PyMethodDef gone{"_class_gone", class_gone, METH_O, nullptr};
  PyObject* address = PyLong_FromVoidPtr(type);
  PyObject* callback = address ? PyCFunction_New(&gone, address) : nullptr;
  PyObject* weak =
      callback ? PyWeakref_NewRef(reinterpret_cast<PyObject*>(type), callback) : nullptr;
  Py_XDECREF(callback);
  Py_XDECREF(address);
  if (!weak) {
    PyErr_Clear();
    return false;
  }
  map.emplace(type, weak);
  return true;
}

// Whether a change of `type` (or of a base) will be told: the class is watched and holds a
// version tag (a change is told only of a class that holds one, and takes it away, so it is
// given again), and its end will be told.
bool told_of(Hub* hub, PyTypeObject* type) {
  if (PyType_Watch(hub->watcher, reinterpret_cast<PyObject*>(type)) < 0) {
    PyErr_Clear();
    return false;
  }
  return PyUnstable_Type_AssignVersionTag(type) == 1 && follows_end(type);
}

// The attribute `name` of the metaclass `meta` (or a base), as the metaclass's dicts hold it.
PyObject* meta_member(PyTypeObject* meta, PyObject* name) {
  PyObject* mro = meta->tp_mro;
  for (Py_ssize_t i = 0, n = mro ? PyTuple_GET_SIZE(mro) : 0; i < n; ++i) {
    PyObject* dict = PyType_GetDict(reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(mro, i)));
    PyObject* found = dict ? PyDict_GetItemWithError(dict, name) : nullptr;
    Py_XDECREF(dict);  // the metaclass keeps `found` alive
    if (found) return found;
    PyErr_Clear();
  }
  return nullptr;
}

}  // namespace

TypeStamp stamp_for_keeping(PyTypeObject* type) {
  Hub* hub = joined_hub();
  if (!hub) return 0;
  const TypeStamp stamp = detail::g_type_changes;
  if (!told_of(hub, type)) return 0;
  // A class whose metaclass gives it a resolution order of its own loses its version tag
  // untold when its bases change: none is kept for it. The metaclass is watched too, so that
  // such a method given to it later is told.
  PyTypeObject* meta = Py_TYPE(type);
  if (meta != &PyType_Type) {
    static const Name mro("mro");
    static PyObject* const own_mro = meta_member(&PyType_Type, mro.ptr());
    if (!told_of(hub, meta) || meta_member(meta, mro.ptr()) != own_mro) return 0;
  }
  return stamp == detail::g_type_changes ? stamp : 0;
}

#else

TypeStamp stamp_for_keeping(PyTypeObject*) {
  return 0;
}

#endif

}  // namespace lumora::rt
