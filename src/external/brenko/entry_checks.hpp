// Entry checks of the Brenko modules' table-driven functions: float-typed arguments without a
// None default are converted first, in argument order, then str-typed arguments are tested
// (exact str or None), in argument order. Both are read from the function's declaration.
#pragma once

#include "runtime/function.hpp"
#include "runtime/rt.hpp"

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
    for (int slot : floats_) {
      PyObject* v = values[slot];
      if (PyFloat_CheckExact(v)) continue;
      const double d = PyFloat_AsDouble(v);
      if (d == -1.0 && PyErr_Occurred()) rt::throw_current();
      owned[slot] = py::reinterpret_steal<py::object>(PyFloat_FromDouble(d));
      if (!owned[slot]) rt::throw_current();
      values[slot] = owned[slot].ptr();
    }
    for (int slot : texts_) {
      PyObject* v = values[slot];
      if (v != Py_None && !PyUnicode_CheckExact(v)) {
        PyErr_Format(PyExc_TypeError,
                     "Argument '%.200s' has incorrect type (expected %.200s, got %.200s)",
                     PyUnicode_AsUTF8(fn.params[slot].name.ptr()), "str", Py_TYPE(v)->tp_name);
        rt::throw_current();
      }
    }
  }

 private:
  bool ready_ = false;
  std::vector<int> floats_;
  std::vector<int> texts_;
};

}  // namespace lumora::brenko
