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

// The entry of the member table that `member` (found as `name` on `type`) reads and stores, where
// it is the member descriptor of an object slot that a class in the resolution order declares
// for itself; else null.
const PyMemberDef* slot_member(PyTypeObject* type, PyObject* member, Name name) {
  if (!Py_IS_TYPE(member, &PyMemberDescr_Type)) return nullptr;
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
    if (found != member) return nullptr;
    // The descriptor the class made for its own member of that name, not one taken elsewhere.
    PyObject* owner = PyObject_GetAttr(member, objclass.ptr());
    Py_XDECREF(owner);
    if (owner != reinterpret_cast<PyObject*>(base)) {
      PyErr_Clear();
      return nullptr;
    }
    for (const PyMemberDef* m = base->tp_members; m && m->name; ++m)
      if (std::strcmp(m->name, name.c_str()) == 0)
        return m->type == kObjectMember && !(m->flags & ~READONLY) && m->offset >= 0 &&
                       m->offset <= INT32_MAX
                   ? m
                   : nullptr;
    return nullptr;
  }
  return nullptr;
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
  l.type = type;
  l.stamp = stamp_for_keeping(type);  // 0: found for the reads of now only
  l.settable = type->tp_setattro == PyObject_GenericSetAttr;
  const std::size_t n = type->tp_getattro == PyObject_GenericGetAttr
                            ? std::min(names_.size(), kMaxNames)
                            : 0;  // reads through getattr alone
  for (std::size_t i = 0; i < n; ++i) {
    if (PyObject* attr = type_lookup(type, names_[i])) {
      // A class attribute of the name: a slot is read there, anything else (a property, say)
      // through getattr.
      if (const PyMemberDef* m = slot_member(type, attr, names_[i])) {
        l.where[i] = static_cast<std::int32_t>(m->offset);
        l.member[i] = m;
      }
    } else {
      l.where[i] = inline_position(type, l, i);
    }
    if (l.where[i] != kGetattr) l.direct = true;
  }
  return l.direct ? &l : nullptr;
}

void InstanceFields::missing(PyObject* obj, std::size_t i) const {
  // The generic getattr's error in the words of the interpreter whose instance dicts are read
  // (see cpython.hpp), with the name and object it attaches for its suggestions.
  const py::object text = steal(PyUnicode_FromFormat("'%.50s' object has no attribute '%U'",
                                                     Py_TYPE(obj)->tp_name, names_[i].ptr()));
  const py::object error = steal(PyObject_CallOneArg(PyExc_AttributeError, text.ptr()));
  if (PyObject_SetAttrString(error.ptr(), "name", names_[i].ptr()) < 0 ||
      PyObject_SetAttrString(error.ptr(), "obj", obj) < 0)
    throw_current();
  PyErr_SetObject(PyExc_AttributeError, error.ptr());
  throw_current();
}

void InstanceFields::set(Handle obj, std::size_t i, PyObject* value) {
  if (const Layout* l = layout(Py_TYPE(obj.ptr())); l && l->settable && i < kMaxNames) {
    if (const PyMemberDef* m = l->member[i]) {
      if (PyMember_SetOne(reinterpret_cast<char*>(obj.ptr()), const_cast<PyMemberDef*>(m), value) <
          0)
        throw_current();
      return;
    }
  }
  if (PyObject_SetAttr(obj.ptr(), names_[i].ptr(), value) < 0) throw_current();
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

}  // namespace lumora::rt
