// The field reader's classes: where each field of a class's instances is kept.
#include "runtime/fields.hpp"

#include <structmember.h>

#include <algorithm>
#include <cstring>

namespace lumora::rt {

namespace {

#if PY_VERSION_HEX >= 0x030C0000
constexpr int kObjectMember = Py_T_OBJECT_EX;
#else
constexpr int kObjectMember = T_OBJECT_EX;
#endif

// The dict of `type`'s own attributes, a new reference.
PyObject* own_dict(PyTypeObject* type) {
#if PY_VERSION_HEX >= 0x030C0000
  return PyType_GetDict(type);
#else
  Py_XINCREF(type->tp_dict);
  return type->tp_dict;
#endif
}

// The offset of the slot that `member` (found as `name` on `type`) reads, where it is the member
// descriptor of an object field that a class in the resolution order declares for itself (in
// its member table); else -1.
Py_ssize_t slot_offset(PyTypeObject* type, PyObject* member, Name name) {
  if (!Py_IS_TYPE(member, &PyMemberDescr_Type)) return -1;
  static const Name objclass("__objclass__");
  PyObject* mro = type->tp_mro;
  for (Py_ssize_t b = 0, n = mro ? PyTuple_GET_SIZE(mro) : 0; b < n; ++b) {
    auto* base = reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(mro, b));
    PyObject* dict = own_dict(base);
    PyObject* found = dict ? PyDict_GetItemWithError(dict, name.ptr()) : nullptr;
    Py_XDECREF(dict);
    if (!found) {
      PyErr_Clear();
      continue;
    }
    if (found != member) return -1;
    // The descriptor the class made for its own member of that name, not one taken elsewhere.
    PyObject* owner = PyObject_GetAttr(member, objclass.ptr());
    Py_XDECREF(owner);
    if (owner != reinterpret_cast<PyObject*>(base)) {
      PyErr_Clear();
      return -1;
    }
    for (const PyMemberDef* m = base->tp_members; m && m->name; ++m)
      if (std::strcmp(m->name, name.c_str()) == 0)
        return m->type == kObjectMember && !(m->flags & ~READONLY) ? m->offset : -1;
    return -1;
  }
  return -1;
}

}  // namespace

InstanceFields::InstanceFields(std::vector<Name> names) : names_(std::move(names)) {}

InstanceFields::Layout& InstanceFields::slot_of(PyTypeObject* type) {
  if (seen_.empty()) seen_.resize(kSeen);
  const std::size_t home = (reinterpret_cast<std::uintptr_t>(type) >> 4) % kSeen;
  for (std::size_t probe = 0; probe < kProbes; ++probe) {
    Layout& l = seen_[(home + probe) % kSeen];
    if (l.type == type || !l.type) return l;
  }
  return seen_[home];
}

const InstanceFields::Layout* InstanceFields::learn(PyTypeObject* type, Layout& l) {
  l = Layout{};
  std::fill(std::begin(l.where), std::end(l.where), kGetattr);
  const TypeStamp stamp = stamp_for_keeping(type);
  if (stamp == 0 || type->tp_getattro != PyObject_GenericGetAttr) return nullptr;
  const std::size_t n = std::min(names_.size(), kMaxNames);
  for (std::size_t i = 0; i < n; ++i) {
    PyObject* member = type_lookup(type, names_[i]);
    if (member) {
      // A class attribute of the name: a slot is read there, anything else (a property, say)
      // through getattr.
      const Py_ssize_t offset = slot_offset(type, member, names_[i]);
      if (offset >= 0 && offset <= INT32_MAX) l.where[i] = static_cast<std::int32_t>(offset);
    } else {
      l.where[i] = inline_position(type, l, i);
    }
    if (l.where[i] != kGetattr) l.direct = true;
  }
  l.type = type;
  l.stamp = stamp;
  return l.direct ? &l : nullptr;
}

std::int32_t InstanceFields::inline_position([[maybe_unused]] PyTypeObject* type,
                                             [[maybe_unused]] Layout& l,
                                             [[maybe_unused]] std::size_t i) const {
#if LUMORA_INTERNALS
  namespace cp = cpython;
  if (!PyType_HasFeature(type, Py_TPFLAGS_HEAPTYPE)) return kGetattr;
  const cp::SharedKeys* keys = cp::cached_keys(type);
  if (!keys || keys->kind != cp::kSplitKeys) return kGetattr;
  const cp::KeyEntry* entries = cp::entries_of(keys);
  for (Py_ssize_t k = 0; k < keys->nentries; ++k)
    if (entries[k].key == names_[i].ptr()) return kInline - static_cast<std::int32_t>(k);
  l.keys = keys->nentries;  // the name may come later
#endif
  return kGetattr;
}

PyObject* InstanceFields::from_dict(PyObject* dict, std::size_t i) const {
  if (!dict) return nullptr;
  PyObject* v = PyDict_GetItemWithError(dict, names_[i].ptr());
  if (!v && PyErr_Occurred()) throw_current();
  return v;
}

}  // namespace lumora::rt
