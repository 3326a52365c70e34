// Entry checks of the Brenko modules' table-driven functions: float-typed arguments without a
// None default are converted first, in argument order, then str-typed arguments are tested
// (exact str or None), in argument order. Both are read from the function's declaration.
#pragma once

#include "runtime/function.hpp"
#include "runtime/rt.hpp"

#include <memory>
#include <string>
#include <vector>

namespace lumora::brenko {

class EntryChecks {
 public:
  bool ready() const { return ready_; }

  void prepare(const rt::Function& fn) {
    PyObject* annotations = fn.annotations.ptr();
    int slot = 0;
    for (const rt::Param& p : fn.params) {
      PyObject* ann = annotations ? PyDict_GetItemWithError(annotations, p.name.ptr()) : nullptr;
      if (!ann && PyErr_Occurred()) rt::throw_current();
      if (ann == reinterpret_cast<PyObject*>(&PyFloat_Type) &&
          (!p.has_default || p.default_value.ptr() != Py_None))
        floats_.push_back(slot);
      if (ann == reinterpret_cast<PyObject*>(&PyUnicode_Type)) texts_.push_back(slot);
      ++slot;
    }
    ready_ = true;
  }

  // Converts and tests `values` (one per slot); converted floats are kept in `owned`.
  void apply(const rt::Function& fn, PyObject** values, py::object* owned) const {
    apply_with(fn, values,
               [owned](int slot, PyObject* converted) { owned[slot] = rt::steal(converted); });
  }

  // New references a call takes while it converts, released when it ends.
  class Owned {
   public:
    explicit Owned(int capacity) {
      if (capacity <= kSmall) return;
      heap_ = std::make_unique<PyObject*[]>(static_cast<std::size_t>(capacity));
      refs_ = heap_.get();
    }
    ~Owned() {
      for (int i = 0; i < n_; ++i) Py_DECREF(refs_[i]);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    void keep(PyObject* ref) { refs_[n_++] = ref; }

   private:
    static constexpr int kSmall = 16;
    PyObject* small_[kSmall];
    std::unique_ptr<PyObject*[]> heap_;
    PyObject** refs_ = small_;
    int n_ = 0;
  };
  // As above; `owned` holds room for one reference per slot.
  void apply(const rt::Function& fn, PyObject** values, Owned& owned) const {
    apply_with(fn, values, [&owned](int, PyObject* converted) { owned.keep(converted); });
  }

 private:
  template <class Keep>
  void apply_with(const rt::Function& fn, PyObject** values, Keep keep) const {
    for (int slot : floats_) {
      PyObject* v = values[slot];
      if (PyFloat_CheckExact(v)) continue;
      // An int is read at once, as float() does (PyFloat_AsDouble would make a float first).
      const double d = PyLong_CheckExact(v) ? PyLong_AsDouble(v) : PyFloat_AsDouble(v);
      if (d == -1.0 && PyErr_Occurred()) rt::throw_current();
      PyObject* converted = PyFloat_FromDouble(d);
      if (!converted) rt::throw_current();
      keep(slot, converted);
      values[slot] = converted;
    }
    for (int slot : texts_) {
      PyObject* v = values[slot];
      if (v != Py_None && !PyUnicode_CheckExact(v))
        rt::raise(PyExc_TypeError, "Argument '" + rt::str(fn.params[slot].name) +
                                       "' has incorrect type (expected str, got " +
                                       std::string(Py_TYPE(v)->tp_name).substr(0, 200) + ")");
    }
  }

  bool ready_ = false;
  std::vector<int> floats_;
  std::vector<int> texts_;
};

}  // namespace lumora::brenko
