// Ready dicts: a dict of fixed text keys made again and again with other values, each a copy of
// one ready dict. With the internals, the copy's values are stored straight into its value slots
// (the split values array, or the value of each entry of its own key table), replacing the
// model's values there, rather than by an insertion each (the keys are neither hashed nor probed
// again); this is the kit's only store into a CPython object's storage, into a dict that nothing
// else has seen yet. Without them, each value goes in by PyDict_SetItem.
#pragma once

#include "runtime/cpython.hpp"
#include "runtime/rt.hpp"

#include <cstdint>
#include <vector>

namespace lumora::rt {

// Whether CPython would start tracking a dict that gets `value`.
inline bool may_be_tracked(PyObject* value) {
  PyTypeObject* type = Py_TYPE(value);
  if (!PyType_IS_GC(type) || (type->tp_is_gc && !type->tp_is_gc(value))) return false;
  return !PyTuple_CheckExact(value) || PyObject_GC_IsTracked(value);
}

// A ready dict of `names` (interned text) with its ready values. Where it can be, it is the
// instance dict of a class of its own (named `class_name`, of the calling module): CPython 3.11
// keeps the names of a class's instances in one key table, and a copy of such a dict shares
// that table and holds only its values (about 40% of a str-keyed table of its own for a dict of
// eight keys), which is less to allocate and for the cyclic collector to visit. Else it is a
// dict grown key by key from empty, whose table is a str-keyed one (a presized dict's is a
// general one, with room for hashes). The copies are ordinary dicts in every other way: a key
// added to one goes into the shared table while there is room and otherwise gives the copy a
// table of its own; a key deleted and set again goes last, as in any dict. The ready dict is
// kept for the process, as the module's classes are.
class ReadyDict {
 public:
  ReadyDict(const std::vector<PyObject*>& names, const std::vector<PyObject*>& values,
            const char* class_name);

  // A copy holding values[i] for the i-th key (its ready value where values[i] is null). The
  // copy is tracked by the cyclic collector when a value may be, as an insertion would do.
  // `fill` borrows the values; `fill_taking` takes their references (also on an error).
  [[gnu::always_inline]] py::object fill(PyObject* const* values) const {
    return fill<false>(values);
  }
  [[gnu::always_inline]] py::object fill_taking(PyObject* const* values) const {
    return fill<true>(values);
  }

  PyObject* model() const { return model_; }
  const std::vector<PyObject*>& names() const { return names_; }

 private:
  enum class Form { Inserted, Table, Shared };
  template <bool take>
  [[gnu::always_inline]] inline py::object fill(PyObject* const* values) const;
  template <bool take>
  py::object fill_by_insertion(PyObject* const* values) const;

  PyObject* model_ = nullptr;
  std::vector<PyObject*> names_;  // kept alive by the model
  Py_ssize_t n_ = 0;
  Form form_ = Form::Inserted;
};

// The public path: a copy of the model whose values are set again (the keys are there, so
// nothing is resized and the order stays the model's).
template <bool take>
py::object ReadyDict::fill_by_insertion(PyObject* const* values) const {
  PyObject* copy = PyDict_Copy(model_);
  int failed = copy ? 0 : 1;
  for (Py_ssize_t i = 0; i < n_; ++i) {
    PyObject* v = values[i];
    if (!v) continue;
    if (!failed && PyDict_SetItem(copy, names_[static_cast<std::size_t>(i)], v) < 0) failed = 1;
    if constexpr (take) Py_DECREF(v);
  }
  if (failed) {
    Py_XDECREF(copy);
    throw_current();
  }
  return py::reinterpret_steal<py::object>(copy);
}

// Here rather than in ready_dict.cpp so that it is inlined where dicts are made (once per dict).
template <bool take>
py::object ReadyDict::fill(PyObject* const* values) const {
#if LUMORA_INTERNALS
  if (form_ == Form::Inserted) return fill_by_insertion<take>(values);
  namespace cp = cpython;
  py::object out = py::reinterpret_steal<py::object>(PyDict_Copy(model_));
  if (!out) {
    if constexpr (take)
      for (Py_ssize_t i = 0; i < n_; ++i) Py_XDECREF(values[i]);
    throw_current();
  }
  // A copy that nothing else has seen: its entries are the model's (which never changes), at
  // the same places; what is checked is that its layout is the one read.
  const Py_ssize_t n = n_;
  PyObject** slots;
  std::size_t step = 1;
  if (form_ == Form::Shared) {
    // A split table: the values array holds entry i's value at i, its keys stay the model's.
    if (!cp::split_values(out.ptr()) || !cp::same_keys(out.ptr(), model_))
      return fill_by_insertion<take>(values);
    slots = cp::split_values(out.ptr());
  } else {
    cp::SharedKeys* keys = cp::keys_of(out.ptr());
    if (cp::split_values(out.ptr()) || cp::same_keys(out.ptr(), model_) ||
        keys->kind != cp::kUnicodeKeys || keys->nentries != n)
      return fill_by_insertion<take>(values);
    slots = &cp::entries_of(keys)[0].value;
    step = 2;  // a key and a value per entry
  }
  bool track = PyObject_GC_IsTracked(out.ptr());
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* v = values[i];
    PyObject*& slot = slots[static_cast<std::size_t>(i) * step];
    if (!v) continue;
    if (v == slot) {
      if constexpr (take) Py_DECREF(v);
      continue;
    }
    if constexpr (!take) Py_INCREF(v);
    Py_SETREF(slot, v);
    if (!track && may_be_tracked(v)) {
      track = true;
      PyObject_GC_Track(out.ptr());
    }
  }
  return out;
#else
  return fill_by_insertion<take>(values);
#endif
}

}  // namespace lumora::rt
