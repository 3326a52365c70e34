// The runtime's function object: a Python-faithful callable implemented in C++.
#include "runtime/function.hpp"

#include <pybind11/eval.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace lumora::rt {
namespace {

// Each field after the header is reached through an offset that function_type sets: the vectorcall
// pointer for calls, dict for attributes such as __wrapped__, weakrefs for weak references. The
// object owns fn, which fn_dealloc deletes.
struct FnObject {
  PyObject_HEAD vectorcallfunc vectorcall;
  Function* fn;
  PyObject* dict;
  PyObject* weakrefs;
};

Function& fn_of(PyObject* self) {
  return *reinterpret_cast<FnObject*>(self)->fn;
}

// Sets the TypeError for a wrong number of positional arguments and returns null, so callers can
// return its result directly. For f(a, b=1), which requires 1 of 2, no argument gives "at least 1
// positional argument (0 given)" and three give "at most 2 positional arguments (3 given)". Where
// no parameter is optional and there is no *args, the word is "exactly".
PyObject* arg_count_error(const Function& f, Py_ssize_t given) {
  const bool exact = f.n_required == f.n_positional && f.var_args < 0;
  Py_ssize_t expected;
  const char* more_or_less;
  if (given < f.n_required) {
    expected = f.n_required;
    more_or_less = "at least";
  } else {
    expected = f.n_positional;
    more_or_less = "at most";
  }
  if (exact) more_or_less = "exactly";
  PyErr_Format(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)",
               f.name.c_str(), more_or_less, expected, expected == 1 ? "" : "s", given);
  return nullptr;
}

// Index of the parameter that keyword `key` names, or -1.
int keyword_slot(const Function& f, PyObject* key) {
  // Names are interned when the function is made, so this first pass usually settles the search by
  // pointer alone. Both passes start after the positional-only parameters, so a keyword with such
  // a name is unknown here and goes to **kwargs or fails.
  const int n = static_cast<int>(f.params.size());
  for (int i = f.n_posonly; i < n; ++i) {
    const Param& p = f.params[i];
    if (p.name.ptr() == key) return (p.kind == Kind::PosOrKw || p.kind == Kind::KwOnly) ? i : -1;
  }
  // A key that is equal but not the same object, such as a string built at run time for a ** call,
  // is found by its text.
  for (int i = f.n_posonly; i < n; ++i) {
    const Param& p = f.params[i];
    if ((p.kind == Kind::PosOrKw || p.kind == Kind::KwOnly) &&
        PyUnicode_Compare(p.name.ptr(), key) == 0)
      return i;
  }
  return -1;
}

// Holds the slots and the references a call owns; on the stack for small functions.
class CallFrame {
 public:
  // Slots start as null, which the binding code reads as "not given yet". They hold borrowed
  // pointers; what must be released is handed to keep() as well.
  explicit CallFrame(size_t n) {
    if (n > kSmall) {
      big_ = std::make_unique<PyObject*[]>(n);
      slots_ = big_.get();
    } else {
      slots_ = small_;
    }
    for (size_t i = 0; i < n; ++i) slots_[i] = nullptr;
  }
  // Runs after the body has returned, so the *args tuple, the **kwargs dict and converted floats
  // outlive each use of the slots in the body.
  ~CallFrame() {
    for (int i = 0; i < n_owned_; ++i) Py_DECREF(owned_[i]);
    if (more_owned_)
      for (PyObject* o : *more_owned_) Py_DECREF(o);
  }
  CallFrame(const CallFrame&) = delete;
  CallFrame& operator=(const CallFrame&) = delete;

  PyObject** slots() { return slots_; }
  // Takes over a new reference for the rest of the call.
  PyObject* keep(PyObject* owned) {
    // Owners are the *args tuple, the **kwargs dict and one float per converted argument. With
    // both containers present, six converted floats fill the eight places and a seventh goes to
    // the vector.
    if (n_owned_ < kOwned) {
      owned_[n_owned_++] = owned;
    } else {
      if (!more_owned_) more_owned_ = std::make_unique<std::vector<PyObject*>>();
      more_owned_->push_back(owned);
    }
    return owned;
  }

 private:
  static constexpr size_t kSmall = 16;
  static constexpr int kOwned = 8;
  PyObject* small_[kSmall];
  std::unique_ptr<PyObject*[]> big_;
  PyObject** slots_;
  PyObject* owned_[kOwned];
  int n_owned_ = 0;
  std::unique_ptr<std::vector<PyObject*>> more_owned_;
};

// Runs after binding, when every slot is filled, so defaults are checked and converted as well as
// arguments. Returns false with the Python error set at the first value that does not fit.
bool apply_checks(const Function& f, CallFrame& frame) {
  PyObject** slots = frame.slots();
  for (size_t i = 0; i < f.params.size(); ++i) {
    const Param& p = f.params[i];
    PyObject* v = slots[i];
    switch (p.check) {
      case Check::Auto:
      case Check::None:
        break;
      case Check::Float: {
        // An exact float passes untouched. An int, a bool or a float subclass becomes a new exact
        // float, so a default of 1 reaches the body as 1.0. None is not exempt here and fails with
        // a TypeError.
        if (PyFloat_CheckExact(v)) break;
        const double d = PyFloat_AsDouble(v);
        // -1.0 is also a valid value, so only a pending error tells a failed conversion from an
        // argument that really is -1.
        if (d == -1.0 && PyErr_Occurred()) return false;
        PyObject* as_float = PyFloat_FromDouble(d);
        if (!as_float) return false;
        // Replaces the pointer in the frame's own slots, never in the caller's argument array; the
        // frame holds the new float until the call ends.
        slots[i] = frame.keep(as_float);
        break;
      }
      case Check::Str:
      case Check::Dict:
      case Check::List: {
        // None passes these three checks whether or not the parameter has a default. Otherwise the
        // type must match exactly: a dict subclass, for instance, is refused for Check::Dict.
        if (v == Py_None) break;
        const char* expected = nullptr;
        if (p.check == Check::Str && !PyUnicode_CheckExact(v)) expected = "str";
        if (p.check == Check::Dict && !PyDict_CheckExact(v)) expected = "dict";
        if (p.check == Check::List && !PyList_CheckExact(v)) expected = "list";
        if (expected) {
          PyErr_Format(PyExc_TypeError,
                       "Argument '%.200s' has incorrect type (expected %.200s, got %.200s)",
                       PyUnicode_AsUTF8(p.name.ptr()), expected, Py_TYPE(v)->tp_name);
          return false;
        }
        break;
      }
    }
  }
  return true;
}

// Calls the body with one borrowed value per parameter, in slot order. An empty result object
// stands for None. C++ exceptions become Python errors here, because none may pass into the
// interpreter's C frames.
PyObject* run_body(const Function& f, PyObject* const* values) {
  try {
    py::object result = f.body.call(f, values);
    if (!result) Py_RETURN_NONE;
    return result.release().ptr();
  } catch (...) {
    set_python_error();
    return nullptr;
  }
}

// Binds the arguments to slots as a Python call does and runs the body. Three routes lead there,
// cheapest first: the caller's array used as it is, a plain stack array filled up with defaults,
// and a CallFrame for keywords, *args, **kwargs, checks or more than 16 parameters.
PyObject* fn_vectorcall(PyObject* self, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
  // Any body may run Python code (a number's __float__, a callback), which may call the kit
  // again: refused before the thread's C stack runs out.
  if (stack_nearly_used()) [[unlikely]]
    return refuse_call();
  const Function& f = fn_of(self);
  // nargsf may carry the PY_VECTORCALL_ARGUMENTS_OFFSET bit, which this macro removes; nargsf
  // itself is not a count.
  const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
  const size_t n = f.params.size();
  const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;

  // Plain positional call of a function without *args, **kwargs or entry checks.
  if (nkw == 0 && nargs == f.n_positional && static_cast<size_t>(nargs) == n && !f.has_checks)
    return run_body(f, args);

  // Functions without *args, **kwargs or checks own no references during binding.
  if (f.var_args < 0 && f.var_kw < 0 && !f.has_checks && n <= 16 && nkw == 0) {
    if (nargs > f.n_positional) return arg_count_error(f, nargs);
    PyObject* slots[16];
    for (Py_ssize_t i = 0; i < nargs; ++i) slots[i] = args[i];
    // Without *args the slots run positional, then keyword-only, so one loop fills both kinds.
    // Required positional parameters come before those with defaults, so a missing one is met at i
    // == nargs and the error reports the true count.
    for (size_t i = nargs; i < n; ++i) {
      const Param& p = f.params[i];
      if (!p.has_default) {
        if (p.kind == Kind::KwOnly) {
          PyErr_Format(PyExc_TypeError, "%s() needs keyword-only argument %U", f.name.c_str(),
                       p.name.ptr());
          return nullptr;
        }
        return arg_count_error(f, static_cast<Py_ssize_t>(i));
      }
      // Borrowed: the function's Param keeps the default alive.
      slots[i] = p.default_value.ptr();
    }
    return run_body(f, slots);
  }

  CallFrame frame(n);
  PyObject** slots = frame.slots();

  // Number of arguments that go to named positional slots; those beyond it go to the *args tuple.
  // With two positional parameters and five arguments, npos is 2 and the tuple takes the other
  // three.
  Py_ssize_t npos = nargs;
  if (nargs > f.n_positional) {
    if (f.var_args < 0) return arg_count_error(f, nargs);
    npos = f.n_positional;
  }
  for (Py_ssize_t i = 0; i < npos; ++i) slots[i] = args[i];
  if (f.var_args >= 0) {
    // Made even when nothing is left over, so the body finds an empty tuple in the *args slot and
    // not null.
    PyObject* rest = PyTuple_New(nargs - npos);
    if (!rest) return nullptr;
    for (Py_ssize_t i = npos; i < nargs; ++i) {
      Py_INCREF(args[i]);
      PyTuple_SET_ITEM(rest, i - npos, args[i]);
    }
    slots[f.var_args] = frame.keep(rest);
  }
  PyObject* extra = nullptr;
  if (f.var_kw >= 0) {
    // Also made for a call without keywords; the body then sees an empty dict.
    extra = PyDict_New();
    if (!extra) return nullptr;
    slots[f.var_kw] = frame.keep(extra);
  }
  for (Py_ssize_t k = 0; k < nkw; ++k) {
    PyObject* key = PyTuple_GET_ITEM(kwnames, k);
    // Keyword values follow the positional ones in args, in the order of kwnames.
    PyObject* value = args[nargs + k];
    if (!PyUnicode_Check(key)) {
      PyErr_Format(PyExc_TypeError, "%.200s() keywords must be strings", f.name.c_str());
      return nullptr;
    }
    const int slot = keyword_slot(f, key);
    if (slot >= 0) {
      // A filled slot means that a positional argument, or an earlier keyword, already gave this
      // parameter. Defaults are filled in only after this loop, so they cannot be mistaken for
      // given values.
      if (slots[slot]) {
        PyErr_Format(PyExc_TypeError, "%s() got multiple values for keyword argument '%U'",
                     f.name.c_str(), key);
        return nullptr;
      }
      slots[slot] = value;
    } else if (extra) {
      if (PyDict_SetItem(extra, key, value) < 0) return nullptr;
    } else {
      PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", f.name.c_str(),
                   key);
      return nullptr;
    }
  }
  // Positional slots left empty by arguments and keywords take their defaults. On a missing one
  // the error's count is its index: f(a, b) called with only b=1 reports 0 given.
  for (int i = 0; i < f.n_positional; ++i) {
    if (slots[i]) continue;
    const Param& p = f.params[i];
    if (!p.has_default) return arg_count_error(f, i);
    slots[i] = p.default_value.ptr();
  }
  // The slots after the positional ones are *args, keyword-only and **kwargs. The two containers
  // were filled above, so only keyword-only parameters can still need a default.
  for (size_t i = f.n_positional; i < n; ++i) {
    if (slots[i]) continue;
    const Param& p = f.params[i];
    if (p.kind != Kind::KwOnly) continue;
    if (!p.has_default) {
      PyErr_Format(PyExc_TypeError, "%s() needs keyword-only argument %U", f.name.c_str(),
                   p.name.ptr());
      return nullptr;
    }
    slots[i] = p.default_value.ptr();
  }
  // Checks must follow the defaults, as they read every slot without testing for null.
  if (f.has_checks && !apply_checks(f, frame)) return nullptr;
  return run_body(f, slots);
}

PyTypeObject* function_type();

// The positional arguments of a vectorcall as a tuple and its keyword arguments as a dict (null
// for none), new references; false with the error set when they cannot be made.
bool tuple_and_dict(PyObject* const* args, size_t nargsf, PyObject* kwnames, PyObject*& tuple,
                    PyObject*& kwargs) {
  const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
  tuple = PyTuple_New(nargs);
  kwargs = nullptr;
  if (!tuple) return false;
  for (Py_ssize_t i = 0; i < nargs; ++i) {
    Py_INCREF(args[i]);
    PyTuple_SET_ITEM(tuple, i, args[i]);
  }
  if (kwnames && PyTuple_GET_SIZE(kwnames) > 0) {
    kwargs = PyDict_New();
    // A failed insertion clears kwargs, which ends the loop and leads to the cleanup below; on
    // failure the caller gets null in both outputs and has nothing to release.
    for (Py_ssize_t k = 0; kwargs && k < PyTuple_GET_SIZE(kwnames); ++k)
      if (PyDict_SetItem(kwargs, PyTuple_GET_ITEM(kwnames, k), args[nargs + k]) < 0)
        Py_CLEAR(kwargs);
    if (!kwargs) {
      Py_CLEAR(tuple);
      return false;
    }
  }
  return true;
}

// type(cls).__call__(cls, *args, **kwargs) from vectorcall arguments.
PyObject* generic_construct(PyObject* cls, PyObject* const* args, size_t nargsf,
                            PyObject* kwnames) {
  PyObject* tuple;
  PyObject* kwargs;
  if (!tuple_and_dict(args, nargsf, kwnames, tuple, kwargs)) return nullptr;
  // Goes straight to the metaclass's tp_call. A general call such as PyObject_Call would prefer
  // the class's tp_vectorcall, which may be construct, and come back here without end.
  PyObject* made = Py_TYPE(cls)->tp_call(cls, tuple, kwargs);
  Py_DECREF(tuple);
  Py_XDECREF(kwargs);
  return made;
}

#if PY_VERSION_HEX < 0x030C0000
// type(self).__init__(self, *args, **kwargs) through the type's init slot, as type.__call__ calls
// it: None, or null with the error set.
PyObject* generic_init(PyObject* self, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
  PyObject* tuple;
  PyObject* kwargs;
  if (!tuple_and_dict(args, nargsf, kwnames, tuple, kwargs)) return nullptr;
  const initproc init = Py_TYPE(self)->tp_init;
  // An init slot returns 0 or -1 and not an object, hence the translation into None or null below.
  const int failed = init ? init(self, tuple, kwargs) : 0;
  Py_DECREF(tuple);
  Py_XDECREF(kwargs);
  if (failed < 0) return nullptr;
  Py_RETURN_NONE;
}
#endif

// A call of a declared class whose instances object.__new__ makes and whose __init__ is a
// runtime function: what type.__call__ does for it (allocate, then __init__ with the instance
// first), without the argument tuple and the method lookup of the generic init slot. A class in
// any other state (a __new__ or __init__ set later, abstract methods, a metaclass __call__) is
// called as its metaclass calls it.
PyObject* construct_now(PyObject* cls, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
  auto* type = reinterpret_cast<PyTypeObject*>(cls);
  // These conditions are tested on every call, since the class may have changed after
  // construct_directly chose this entry. A condition that fails leaves init null and leads to the
  // generic call.
  PyObject* init = Py_TYPE(cls)->tp_call == PyType_Type.tp_call &&
                           type->tp_new == PyBaseObject_Type.tp_new &&
                           !(type->tp_flags & Py_TPFLAGS_IS_ABSTRACT)
                       ? type_lookup(type, "__init__"_n)
                       : nullptr;
  if (!init || !Py_IS_TYPE(init, function_type()))
    return generic_construct(cls, args, nargsf, kwnames);
  // Up to 3.11 an allocation can run a collection, whose finalizers may give the class another
  // __init__: type.__call__, which looks __init__ up once allocated, calls that one. (From 3.12 on
  // an allocation only asks for a collection, which runs later.)
#if PY_VERSION_HEX < 0x030C0000
  const TypeStamp stamp = type_stamp(type);  // 0 where changes of the class are not known
#endif
  // object.__new__ itself: besides allocating, it readies the instance's inline attribute values
  // (up to 3.12 it does that, not the allocator).
  static PyObject* const no_args = PyTuple_New(0);
  // The call's arguments go to __init__ alone, so object.__new__ gets an empty tuple, made once
  // and kept. From here on self is an owned reference, which each failing path must release.
  PyObject* self = no_args ? PyBaseObject_Type.tp_new(type, no_args, nullptr) : nullptr;
  if (!self) return nullptr;
#if PY_VERSION_HEX < 0x030C0000
  // An unchanged nonzero stamp proves that the class is as it was, which saves the second lookup.
  // With a stamp of 0 or a different one, __init__ is looked up again and compared.
  if ((stamp == 0 || type_stamp(type) != stamp) && type_lookup(type, "__init__"_n) != init) {
    // The new __init__ may be any kind of callable, so it is run through the type's init slot and
    // not through fn_vectorcall.
    PyObject* result = generic_init(self, args, nargsf, kwnames);
    if (!result) {
      Py_DECREF(self);
      return nullptr;
    }
    Py_DECREF(result);
    return self;
  }
#endif
  Py_INCREF(init);  // the class may drop it while it runs
  const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
  // Keyword values lie in the same array right after the positional ones, so they move along with
  // them; kwnames itself needs no change.
  const Py_ssize_t total = nargs + (kwnames ? PyTuple_GET_SIZE(kwnames) : 0);
  PyObject* result;
  if (nargsf & PY_VECTORCALL_ARGUMENTS_OFFSET) {
    // The caller lends the place before the arguments for the instance.
    PyObject** stack = const_cast<PyObject**>(args) - 1;
    // The place may hold a value that the caller still needs, so it is put back after the call,
    // whether or not __init__ succeeded.
    PyObject* const lent = stack[0];
    stack[0] = self;
    // The count covers the instance but carries no offset bit, because the place before this stack
    // has not been lent to anyone.
    result = fn_vectorcall(init, stack, static_cast<size_t>(nargs + 1), kwnames);
    stack[0] = lent;
  } else {
    // Room for the instance and seven values. Five positional and two keyword arguments just fit;
    // one more value moves the call to the vector. The pointers are borrowed, as the caller holds
    // its arguments for the whole call.
    PyObject* small[8];
    std::vector<PyObject*> large;
    PyObject** stack = small;
    if (total + 1 > 8) {
      large.resize(static_cast<size_t>(total + 1));
      stack = large.data();
    }
    stack[0] = self;
    for (Py_ssize_t i = 0; i < total; ++i) stack[i + 1] = args[i];
    result = fn_vectorcall(init, stack, static_cast<size_t>(nargs + 1), kwnames);
  }
  Py_DECREF(init);
  if (!result) {
    Py_DECREF(self);
    return nullptr;
  }
  // type.__call__ refuses a result other than None in the same way; the half-made instance is
  // dropped with it.
  if (result != Py_None) {
    PyErr_Format(PyExc_TypeError, "__init__() should return None, not '%.200s'",
                 Py_TYPE(result)->tp_name);
    Py_DECREF(result);
    Py_DECREF(self);
    return nullptr;
  }
  Py_DECREF(result);
  return self;
}

// The class's call, entered as a level of recursion as the interpreter's call of a class is
// (an __init__ that builds another instance of the class comes back here).
PyObject* construct(PyObject* cls, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
  // The catch also covers the argument vector in construct_now, whose allocation can throw.
  try {
    const Recursion level(" while calling a Python object");
    return construct_now(cls, args, nargsf, kwnames);
  } catch (...) {
    set_python_error();
    return nullptr;
  }
}

// Weak references are cleared first, while the object is still whole, since their callbacks can
// run Python code. The type is static, so instances hold no reference to it that would have to be
// released.
void fn_dealloc(PyObject* self) {
  auto* o = reinterpret_cast<FnObject*>(self);
  if (o->weakrefs) PyObject_ClearWeakRefs(self);
  Py_CLEAR(o->dict);
  delete o->fn;
  Py_TYPE(self)->tp_free(self);
}

// Makes the function act as a method: read through an instance it gives a bound method, read
// through the class (obj is null) it gives itself.
PyObject* fn_descr_get(PyObject* self, PyObject* obj, PyObject*) {
  if (obj == nullptr || obj == Py_None) {
    Py_INCREF(self);
    return self;
  }
  return PyMethod_New(self, obj);
}

PyObject* fn_repr(PyObject* self) {
  return PyUnicode_FromFormat("<function %U at %p>", fn_of(self).qualname_obj.ptr(), self);
}

// Returns a new reference to the attribute's value, with None in place of an empty slot.
PyObject* get_obj(py::object& slot) {
  PyObject* v = slot ? slot.ptr() : Py_None;
  Py_INCREF(v);
  return v;
}

// A null value means that the attribute is being deleted, which is refused like a value that is
// not a string; the slot then keeps its old value.
int set_str(py::object& slot, PyObject* value, const char* what) {
  if (!value || !PyUnicode_Check(value)) {
    PyErr_Format(PyExc_TypeError, "%s must be set to a string object", what);
    return -1;
  }
  slot = py::reinterpret_borrow<py::object>(value);
  return 0;
}

PyObject* get_name(PyObject* self, void*) {
  return get_obj(fn_of(self).name_obj);
}
int set_name(PyObject* self, PyObject* value, void*) {
  Function& f = fn_of(self);
  if (set_str(f.name_obj, value, "__name__") < 0) return -1;
  f.name = PyUnicode_AsUTF8(value);
  return 0;
}
PyObject* get_qualname(PyObject* self, void*) {
  return get_obj(fn_of(self).qualname_obj);
}
// Changes what repr shows and the name pickling uses. Argument errors print f.name, which stays as
// it is.
int set_qualname(PyObject* self, PyObject* value, void*) {
  return set_str(fn_of(self).qualname_obj, value, "__qualname__");
}
PyObject* get_module(PyObject* self, void*) {
  return get_obj(fn_of(self).module_obj);
}
// Deleting __module__ stores None and does not fail; __doc__ below does the same.
int set_module(PyObject* self, PyObject* value, void*) {
  fn_of(self).module_obj = py::reinterpret_borrow<py::object>(value ? value : Py_None);
  return 0;
}
PyObject* get_doc(PyObject* self, void*) {
  return get_obj(fn_of(self).doc);
}
int set_doc(PyObject* self, PyObject* value, void*) {
  fn_of(self).doc = py::reinterpret_borrow<py::object>(value ? value : Py_None);
  return 0;
}
PyObject* get_defaults(PyObject* self, void*) {
  return get_obj(fn_of(self).defaults);
}
// Like __defaults__, this has no setter. Calls take defaults from the Params filled when the
// function was made, so changing the returned dict does not change what a call uses.
PyObject* get_kwdefaults(PyObject* self, void*) {
  return get_obj(fn_of(self).kwdefaults);
}
PyObject* get_annotations(PyObject* self, void*) {
  return get_obj(fn_of(self).annotations);
}
// Entry checks were chosen from the annotations when the function was made, so a new dict does not
// alter them.
int set_annotations(PyObject* self, PyObject* value, void*) {
  if (!value || !PyDict_Check(value)) {
    PyErr_SetString(PyExc_TypeError, "__annotations__ must be set to a dict object");
    return -1;
  }
  fn_of(self).annotations = py::reinterpret_borrow<py::object>(value);
  return 0;
}

// Builds an inspect.Signature from the Params, which already stand in the order of kinds that
// Signature demands. Returns a new reference, or null with the error set.
PyObject* build_signature(const Function& f) {
  try {
    py::module_ inspect = py::module_::import("inspect");
    py::object parameter = inspect.attr("Parameter");
    py::object empty = parameter.attr("empty");
    // Indexed by the numeric value of Kind, so the order here must follow the enumerators.
    static const char* kinds[] = {"POSITIONAL_ONLY", "POSITIONAL_OR_KEYWORD", "VAR_POSITIONAL",
                                  "KEYWORD_ONLY", "VAR_KEYWORD"};
    py::dict annotations = py::reinterpret_borrow<py::dict>(f.annotations);
    py::list params;
    for (const Param& p : f.params) {
      py::object kind = parameter.attr(kinds[static_cast<int>(p.kind)]);
      // Parameter.empty says that there is no annotation, or no default, which None could not, as
      // None is a valid value for both.
      py::object annotation = annotations.contains(p.name) ? annotations[p.name] : empty;
      py::object def = p.has_default ? p.default_value : empty;
      params.append(
          parameter(p.name, kind, py::arg("default") = def, py::arg("annotation") = annotation));
    }
    py::str ret("return");
    py::object ret_ann = annotations.contains(ret) ? annotations[ret] : empty;
    py::object sig = inspect.attr("Signature")(params, py::arg("return_annotation") = ret_ann);
    return sig.release().ptr();
  } catch (...) {
    set_python_error();
    return nullptr;
  }
}

// Like a Python function: an explicitly set signature wins, then the signature of the
// function this one wraps (functools.wraps), then the declared one.
PyObject* get_signature(PyObject* self, void*) {
  Function& f = fn_of(self);
  // signature_set is kept apart from the value so that an explicit None counts as set and is
  // returned as None.
  if (f.signature_set) return get_obj(f.signature_override);
  PyObject* dict = reinterpret_cast<FnObject*>(self)->dict;
  // A null result means either that the key is absent or that the lookup failed; the
  // PyErr_Occurred test further down separates the two.
  PyObject* wrapped = dict ? PyDict_GetItemWithError(dict, "__wrapped__"_n.ptr()) : nullptr;
  if (wrapped) {
    try {
      return call(steal(PyImport_ImportModule("inspect")), "signature"_n, wrapped).release().ptr();
    } catch (...) {
      set_python_error();
      return nullptr;
    }
  }
  if (PyErr_Occurred()) return nullptr;
  // Built on the first request and kept, so that inspect is imported only when a signature is
  // asked for.
  if (!f.signature) {
    PyObject* sig = build_signature(f);
    if (!sig) return nullptr;
    f.signature = py::reinterpret_steal<py::object>(sig);
  }
  return get_obj(f.signature);
}

// Deleting __signature__ clears the flag, and get_signature goes back to the wrapped function's
// signature or the declared one.
int set_signature(PyObject* self, PyObject* value, void*) {
  Function& f = fn_of(self);
  f.signature_set = value != nullptr;
  f.signature_override = py::reinterpret_borrow<py::object>(value ? value : Py_None);
  return 0;
}

PyGetSetDef fn_getset[] = {
    {"__name__", get_name, set_name, nullptr, nullptr},
    {"__qualname__", get_qualname, set_qualname, nullptr, nullptr},
    {"__module__", get_module, set_module, nullptr, nullptr},
    {"__doc__", get_doc, set_doc, nullptr, nullptr},
    {"__defaults__", get_defaults, nullptr, nullptr, nullptr},
    {"__kwdefaults__", get_kwdefaults, nullptr, nullptr, nullptr},
    {"__annotations__", get_annotations, set_annotations, nullptr, nullptr},
    {"__signature__", get_signature, set_signature, nullptr, nullptr},
    {"__dict__", PyObject_GenericGetDict, PyObject_GenericSetDict, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// A string returned from __reduce__ tells pickle to store the object as a global of that name, so
// the function is pickled by reference and must be reachable under its __qualname__ in its module.
PyObject* fn_reduce(PyObject* self, PyObject*) {
  return get_obj(fn_of(self).qualname_obj);
}
// Copying gives the same object, as it does for Python's own functions. The second parameter is
// unused: null for __copy__, the memo for __deepcopy__.
PyObject* fn_copy(PyObject* self, PyObject*) {
  Py_INCREF(self);
  return self;
}

PyMethodDef fn_methods[] = {
    {"__reduce__", fn_reduce, METH_NOARGS, nullptr},
    {"__copy__", fn_copy, METH_NOARGS, nullptr},
    {"__deepcopy__", fn_copy, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Readies the type once, on first use. A failure throws out of the static's initialisation, so the
// next call tries again.
PyTypeObject* function_type() {
  static PyTypeObject* type = [] {
    static PyTypeObject t = {PyVarObject_HEAD_INIT(nullptr, 0)};
    t.tp_name = "lumora.function";
    t.tp_basicsize = sizeof(FnObject);
    t.tp_dealloc = fn_dealloc;
    t.tp_vectorcall_offset = offsetof(FnObject, vectorcall);
    t.tp_repr = fn_repr;
    // Calls through tp_call are passed on to the object's vectorcall pointer, so both ways in end
    // in fn_vectorcall.
    t.tp_call = PyVectorcall_Call;
    t.tp_getattro = PyObject_GenericGetAttr;
    t.tp_setattro = PyObject_GenericSetAttr;
    // METHOD_DESCRIPTOR lets the interpreter call obj.f(x) as f(obj, x) without making a bound
    // method, which holds because fn_descr_get binds in just that way. Without BASETYPE the type
    // cannot be subclassed, so the exact type tests on __init__ miss no variant.
    t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_VECTORCALL | Py_TPFLAGS_METHOD_DESCRIPTOR;
    t.tp_weaklistoffset = offsetof(FnObject, weakrefs);
    t.tp_methods = fn_methods;
    t.tp_getset = fn_getset;
    t.tp_descr_get = fn_descr_get;
    t.tp_dictoffset = offsetof(FnObject, dict);
    if (PyType_Ready(&t) < 0) throw py::error_already_set();
    return &t;
  }();
  return type;
}

// Chooses a parameter's check from its annotation and the policy. The annotation may be the type
// itself or its name as a string, as under postponed evaluation; other forms, such as a union with
// None, get no check.
Check auto_check(const Policy& policy, PyObject* ann, bool has_default, bool computed,
                 PyObject* def) {
  auto is = [ann](PyObject* type, const char* text) {
    return ann == type ||
           (PyUnicode_Check(ann) && PyUnicode_CompareWithASCIIString(ann, text) == 0);
  };
  if (!ann) return Check::None;
  if (policy.float_args && is(reinterpret_cast<PyObject*>(&PyFloat_Type), "float")) {
    // The float check refuses None and also runs on defaults, so x: float = None must go without
    // it while x: float = 0 gets it. A computed default is left unchecked too. The other checks
    // let None pass and need no such test.
    if (!has_default || (!computed && def != Py_None)) return Check::Float;
    return Check::None;
  }
  if (policy.str_args && is(reinterpret_cast<PyObject*>(&PyUnicode_Type), "str")) return Check::Str;
  if (policy.dict_args && is(reinterpret_cast<PyObject*>(&PyDict_Type), "dict")) return Check::Dict;
  if (policy.list_args && is(reinterpret_cast<PyObject*>(&PyList_Type), "list")) return Check::List;
  return Check::None;
}

}  // namespace

py::handle Args::name(int i) const {
  return fn_.params[i].name;
}
py::handle Args::qualname() const {
  return fn_.qualname_obj;
}

namespace detail {
int arg_count(const Function& fn) {
  return fn.n_slots();
}
}  // namespace detail

namespace {

// The parameter counts and flags of a Python function's code, read through the code object's
// attributes (its struct's fields are not part of the stable interface).
struct CodeShape {
  int argcount;
  int posonlyargcount;
  int kwonlyargcount;
  bool var_args;
  bool var_kw;
  py::object code;
};

// -1 is an error only when an exception is pending, as the attribute could hold that number.
int code_int(py::handle code, Name name) {
  const long v = PyLong_AsLong(getattr(code, name).ptr());
  if (v == -1 && PyErr_Occurred()) throw_current();
  return static_cast<int>(v);
}

CodeShape code_shape(py::handle pyfn) {
  // Only a plain Python function will do: builtins, bound methods and other callables are refused
  // before their code is read.
  if (!PyFunction_Check(pyfn.ptr())) raise(PyExc_TypeError, "a declaration must be a function");
  py::object code = borrow(PyFunction_GetCode(pyfn.ptr()));
  const int flags = code_int(code, "co_flags"_n);
  // Braced initialisers are evaluated from left to right, so code is moved from only after the
  // counts have been read from it.
  return CodeShape{code_int(code, "co_argcount"_n),       code_int(code, "co_posonlyargcount"_n),
                   code_int(code, "co_kwonlyargcount"_n), (flags & CO_VARARGS) != 0,
                   (flags & CO_VARKEYWORDS) != 0,         std::move(code)};
}

}  // namespace

// The number of values a body receives. For f(a, /, b, *args, c, **kw) co_argcount is 2, as it
// includes positional-only parameters, and one each for c, *args and **kw makes 5.
int slot_count(py::handle pyfn) {
  const CodeShape c = code_shape(pyfn);
  return c.argcount + c.kwonlyargcount + (c.var_args ? 1 : 0) + (c.var_kw ? 1 : 0);
}

// Takes names, defaults, annotations and parameter layout from the Python declaration and pairs
// them with the C++ body; the declaration's own code is never run. Errors are thrown, and the
// unique_ptr frees the half-built Function.
py::object function_from_python(py::handle pyfn, Body body, const Policy& policy,
                                const std::vector<Override>& overrides,
                                py::handle computed_defaults) {
  const CodeShape code = code_shape(pyfn);
  auto fn = std::make_unique<Function>();
  fn->name_obj = getattr(pyfn, "__name__"_n);
  fn->name = str(fn->name_obj);
  fn->qualname_obj = getattr(pyfn, "__qualname__"_n);
  fn->module_obj = getattr(pyfn, "__module__"_n);
  fn->doc = getattr(pyfn, "__doc__"_n);
  fn->globals = py::reinterpret_borrow<py::object>(PyFunction_GetGlobals(pyfn.ptr()));
  fn->annotations = getattr(pyfn, "__annotations__"_n);
  fn->defaults = getattr(pyfn, "__defaults__"_n);
  fn->kwdefaults = getattr(pyfn, "__kwdefaults__"_n);
  fn->body = std::move(body);

  py::object varnames = getattr(code.code, "co_varnames"_n);
  if (!PyTuple_Check(varnames.ptr())) raise(PyExc_TypeError, "co_varnames must be a tuple");
  if (!PyDict_Check(fn->annotations.ptr()))
    raise(PyExc_TypeError, "__annotations__ must be a dict");
  PyObject* annotations = fn->annotations.ptr();
  const int n_pos = code.argcount;
  const int n_posonly = code.posonlyargcount;
  const int n_kwonly = code.kwonlyargcount;
  const bool has_var = code.var_args;
  const bool has_varkw = code.var_kw;
  const Py_ssize_t n_defaults = fn->defaults.is_none() ? 0 : py::len(fn->defaults);
  // PyObject_Length gives -1 for an object without a length, which counts as nonzero here; the
  // pending error is thrown by the test that follows.
  const bool any_computed = computed_defaults && !computed_defaults.is_none() &&
                            PyObject_Length(computed_defaults.ptr()) != 0;
  if (PyErr_Occurred()) throw_current();
  auto is_computed = [&](py::handle name) {
    if (!any_computed) return false;
    const int r = PySequence_Contains(computed_defaults.ptr(), name.ptr());
    if (r < 0) throw_current();
    return r == 1;
  };
  fn->params.reserve(
      static_cast<size_t>(n_pos + n_kwonly + (has_var ? 1 : 0) + (has_varkw ? 1 : 0)));
  auto add = [&](int var_index, Kind kind, bool has_default, py::object def) {
    Param p;
    PyObject* name = PyTuple_GET_ITEM(varnames.ptr(), var_index);
    // PyUnicode_InternInPlace may swap the pointer and trade the reference for one to the interned
    // string, so it needs a reference of its own and not the one the tuple holds.
    Py_INCREF(name);
    PyUnicode_InternInPlace(&name);
    p.name = py::reinterpret_steal<py::object>(name);
    p.kind = kind;
    p.has_default = has_default;
    p.default_value = std::move(def);
    PyObject* ann = PyDict_GetItemWithError(annotations, name);
    if (!ann && PyErr_Occurred()) throw_current();
    // *args and **kwargs are left out, since their annotations describe the single values and
    // their slots hold a tuple and a dict.
    if (kind == Kind::PosOnly || kind == Kind::PosOrKw || kind == Kind::KwOnly)
      p.check = auto_check(policy, ann, has_default, is_computed(p.name), p.default_value.ptr());
    // An override replaces the check that the policy chose. One of Check::Auto leaves that choice
    // alone, and of several for one parameter the last counts.
    if (!overrides.empty()) {
      const char* pname = PyUnicode_AsUTF8(name);
      if (!pname) throw_current();
      for (const Override& o : overrides)
        if (std::strcmp(pname, o.param) == 0 && o.check != Check::Auto) p.check = o.check;
    }
    if (p.check == Check::Auto) p.check = Check::None;
    // One checked parameter is enough to send each call of the function through a CallFrame.
    if (p.check != Check::None) fn->has_checks = true;
    fn->params.push_back(std::move(p));
  };
  for (int i = 0; i < n_pos; ++i) {
    // Defaults belong to the last positional parameters. With three parameters and one default, d
    // is -2, -1 and 0, so only the third takes entry 0 of __defaults__.
    const int d = i - (n_pos - static_cast<int>(n_defaults));
    const bool has_default = d >= 0;
    add(i, i < n_posonly ? Kind::PosOnly : Kind::PosOrKw, has_default,
        has_default ? py::reinterpret_borrow<py::object>(PyTuple_GET_ITEM(fn->defaults.ptr(), d))
                    : py::object());
    if (!has_default) ++fn->n_required;
  }
  fn->n_positional = n_pos;
  fn->n_posonly = n_posonly;
  // Slot order and co_varnames order differ. For f(a, *args, c, **kw) the names are a, c, args,
  // kw, so index starts at 1 for c and var_index is 2 for args, while the slots run a, args, c,
  // kw.
  int index = n_pos;
  int var_index = n_pos + n_kwonly;  // *args follows the keyword-only names in co_varnames
  if (has_var) {
    // The size before the parameter is added is the slot it is about to take.
    fn->var_args = static_cast<int>(fn->params.size());
    add(var_index, Kind::VarArgs, false, py::object());
  }
  for (int k = 0; k < n_kwonly; ++k, ++index) {
    PyObject* name = PyTuple_GET_ITEM(varnames.ptr(), index);
    PyObject* def =
        fn->kwdefaults.is_none() ? nullptr : PyDict_GetItemWithError(fn->kwdefaults.ptr(), name);
    if (!def && PyErr_Occurred()) throw_current();
    add(index, Kind::KwOnly, def != nullptr,
        def ? py::reinterpret_borrow<py::object>(def) : py::object());
  }
  if (has_varkw) {
    fn->var_kw = static_cast<int>(fn->params.size());
    add(var_index + (has_var ? 1 : 0), Kind::VarKw, false, py::object());
  }
  // Slots are in declaration order: positional, *args, keyword-only, **kwargs.
  PyTypeObject* type = function_type();
  auto* obj = PyObject_New(FnObject, type);
  if (!obj) throw py::error_already_set();
  // PyObject_New sets up only the object header, so every other field must be given a value before
  // the object is handed out or released.
  obj->vectorcall = fn_vectorcall;
  // Ownership passes to the object only now that the allocation has succeeded; from here
  // fn_dealloc frees the Function.
  obj->fn = fn.release();
  obj->dict = nullptr;
  obj->weakrefs = nullptr;
  return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(obj));
}

// Makes calls of a class enter construct through tp_vectorcall, which the interpreter prefers to
// tp_call. A class that does not qualify is left as it is, without an error: one with a metaclass
// __call__ or its own __new__, a static type, or one whose __init__ is not a runtime function.
void construct_directly(PyObject* cls) {
  if (!PyType_Check(cls) || Py_TYPE(cls)->tp_call != PyType_Type.tp_call) return;
  auto* type = reinterpret_cast<PyTypeObject*>(cls);
  if (!(type->tp_flags & Py_TPFLAGS_HEAPTYPE) || type->tp_new != PyBaseObject_Type.tp_new) return;
  PyObject* init = type_lookup(type, "__init__"_n);
  if (init && Py_IS_TYPE(init, function_type())) type->tp_vectorcall = construct;
}

}  // namespace lumora::rt
