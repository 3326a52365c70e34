// Reads of a fixed set of instance attributes ("fields"), by their position in the set:
// `get(obj, i)` gives what `obj.<names[i]>` gives at that moment.
//
// For a class that reads attributes the generic way, a field is read where the instance keeps
// it, found once per class and kept as types.hpp says:
// - a field that is a member of a class in its resolution order (a slot named in `__slots__`) is
//   read from the instance's slot, at the offset the class's member table gives for it;
// - where the internals allow, a field of no class attribute (in the class or a base) is read in
//   the instance's inline values, at the position of the name in the class's shared keys (kept
//   while those keys hold the same names), or in its dict where it has one.
// Every other read is getattr.
#pragma once

#include "runtime/rt.hpp"
#include "runtime/types.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumora::rt {

class InstanceFields {
 public:
  static constexpr std::size_t kMaxNames = 64;  // later names are read through getattr

  explicit InstanceFields(std::vector<Name> names);

  std::size_t size() const { return names_.size(); }
  Name name(std::size_t i) const { return names_[i]; }

  // obj.<names[i]>, read now.
  py::object get(Handle obj, std::size_t i) {
    if (PyObject* v = stored(obj.ptr(), i)) return borrow(v);
    return getattr(obj, names_[i]);
  }

  // The fields of one object: `of(obj).get(i)`. Where its class keeps no field in the instance
  // every read is getattr, which stays right whatever Python code a read runs; otherwise each
  // read looks at the class again.
  class Of {
   public:
    Of(InstanceFields& fields, Handle obj)
        : fields_(fields), obj_(obj), direct_(fields.layout(Py_TYPE(obj.ptr())) != nullptr) {}
    py::object get(std::size_t i) const {
      return direct_ ? fields_.get(obj_, i) : getattr(obj_, fields_.names_[i]);
    }

   private:
    InstanceFields& fields_;
    Handle obj_;
    bool direct_;
  };
  Of of(Handle obj) { return Of(*this, obj); }

  // Where the instances of one class keep the fields.
  struct Layout;

  // What obj.<names[i]> gives, borrowed from the instance's own storage, or null where getattr
  // must tell (also for a field the instance does not have, where no lookup ran). A read from an
  // instance's own dict can run Python code (the `__eq__` of a key with the name's hash), which
  // may free what an earlier read gave: take a new reference, or convert the value, before the
  // next read. A field missing from that dict raises the AttributeError that getattr raises
  // there, as getattr's own lookup would run that code again.
  PyObject* stored(PyObject* obj, std::size_t i) {
    const Layout* l = layout(Py_TYPE(obj));
    return l ? read(*l, obj, i) : nullptr;
  }

  // For reads of many instances in turn while no Python code runs: where instances of `type`
  // keep the fields, kept for the class or else found now (then it holds only until Python code
  // runs); null where no field is read from the instance. `read` gives what `stored` gives; a
  // read from an instance dict may run Python code, after which the layout is found again.
  const Layout* layout_now(PyTypeObject* type) {
    if (const Layout* l = kept(type)) return l->direct ? l : nullptr;
    return learn(type, kKeepsTypeAnswers ? slot_of(type) : now_);
  }
  PyObject* read(const Layout& l, PyObject* obj, std::size_t i) const;
  // Raises what getattr raises for field i of an instance whose class has no attribute of the
  // name and whose dict lacks it.
  [[noreturn]] void missing(PyObject* obj, std::size_t i) const;
  // The offset of the slot that holds field i in instances of the layout's class, or -1.
  static Py_ssize_t slot(const Layout& l, std::size_t i) { return i < kMaxNames ? l.where[i] : -1; }

  // obj.<names[i]> = value (null: del obj.<names[i]>), stored into the slot where the field is
  // one and the class stores attributes the generic way (as the slot's member descriptor would
  // store it), else through setattr.
  void set(Handle obj, std::size_t i, PyObject* value);

  struct Layout {
    PyTypeObject* type = nullptr;
    TypeStamp stamp = 0;
    Py_ssize_t keys = -1;                  // the class's key count when a field was not among them
    bool direct = false;                   // some field is read from the instance
    bool settable = false;                 // the class stores attributes the generic way
    std::int32_t where[kMaxNames];         // see kGetattr
    const PyMemberDef* member[kMaxNames];  // of a slot
  };

 private:
  // Where a field is kept: a slot's offset (>= 0), kGetattr, or kInline - k for position k of
  // the inline values.
  static constexpr std::int32_t kGetattr = -1;
  static constexpr std::int32_t kInline = -2;

  // A layout kept for `type` that still holds, else null.
  const Layout* kept(PyTypeObject* type) {
    if constexpr (!kKeepsTypeAnswers) return nullptr;
    const Layout* l = last_;
    if (!l || l->type != type) l = &slot_of(type);
    if (l->type == type && l->stamp != 0 && l->stamp == type_stamp(type) && !grown(type, *l))
        [[likely]] {
      last_ = l;
      return l;
    }
    return nullptr;
  }

  // Where instances of `type` keep the fields: kept, else found now, for one read.
  const Layout* layout(PyTypeObject* type) {
    if constexpr (!kKeepsTypeAnswers) return nullptr;
    if (const Layout* l = kept(type)) [[likely]]
      return l->direct ? l : nullptr;
    return learn(type, slot_of(type));
  }

  // Whether the class's shared keys have gained names since a field was not among them.
  static bool grown([[maybe_unused]] PyTypeObject* type, [[maybe_unused]] const Layout& l) {
#if LUMORA_INTERNALS
    if (l.keys < 0) return false;
    const cpython::SharedKeys* keys = cpython::cached_keys(type);
    return keys && keys->nentries != l.keys;
#else
    return false;
#endif
  }

  Layout& slot_of(PyTypeObject* type);
  const Layout* learn(PyTypeObject* type, Layout& l);
  std::int32_t inline_position(PyTypeObject* type, Layout& l, std::size_t i) const;

  std::vector<Name> names_;
  static constexpr std::size_t kSeen = 32;  // classes remembered, by address
  static constexpr std::size_t kProbes = 4;
  std::vector<Layout> seen_;      // made on the first read
  const Layout* last_ = nullptr;  // the one read last
  Layout now_;                    // where nothing is kept: the layout of the current reads
};

inline PyObject* InstanceFields::read(const Layout& l, PyObject* obj, std::size_t i) const {
  const std::int32_t w = i < kMaxNames ? l.where[i] : kGetattr;
  if (w >= 0) return *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(obj) + w);
#if LUMORA_INTERNALS
  if (w <= kInline) {
    if (PyObject** values = cpython::inline_values(obj)) return values[kInline - w];
    // The instance has a dict of its own.
    PyObject* dict = cpython::managed_dict(obj);
    if (!dict) return nullptr;
    PyObject* v = PyDict_GetItemWithError(dict, names_[i].ptr());
    if (!v) {
      if (PyErr_Occurred()) throw_current();
      missing(obj, i);
    }
    return v;
  }
#endif
  return nullptr;
}

}  // namespace lumora::rt
