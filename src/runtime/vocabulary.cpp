// Raising with Python's chaining rules, and attributes by run-time name.
#include "runtime/rt.hpp"

namespace lumora::rt {
namespace {

void check_exception(py::handle error) {
  if (!PyExceptionInstance_Check(error.ptr()))
    raise(PyExc_TypeError, "exceptions must derive from BaseException");
}

// The caught exception object, its traceback attached as an except clause sees it.
py::handle caught_object(const py::error_already_set& e) {
  if (e.trace() && PyException_SetTraceback(e.value().ptr(), e.trace().ptr()) < 0) throw_current();
  return e.value();
}

// error.__context__ = context, as Python's raise sets it: `error` is first cut out of the context
// chain of `context`, so that the chain gets no cycle (a cycle already in it is left alone).
void set_context(PyObject* error, PyObject* context) {
  if (context == error) return;
  PyObject* o = context;
  PyObject* slow = context;
  bool move_slow = false;
  for (;;) {
    PyObject* next = PyException_GetContext(o);  // a new reference, or null at the end
    if (!next) break;
    Py_DECREF(next);  // still held by `o`
    if (next == error) {
      PyException_SetContext(o, nullptr);
      break;
    }
    o = next;
    if (o == slow) break;  // a cycle that does not pass `error`
    if (move_slow) {
      PyObject* s = PyException_GetContext(slow);
      Py_DECREF(s);
      slow = s;
    }
    move_slow = !move_slow;
  }
  Py_INCREF(context);
  PyException_SetContext(error, context);
}

// Makes `error` the current Python error as it stands, and throws it on to the call boundary
// (PyErr_SetObject would replace the context set here by the exception being handled).
[[noreturn]] void throw_as_is(PyObject* error) {
#if PY_VERSION_HEX >= 0x030C0000
  Py_INCREF(error);
  PyErr_SetRaisedException(error);
#else
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(error));
  Py_INCREF(type);
  Py_INCREF(error);
  PyErr_Restore(type, error, PyException_GetTraceback(error));
#endif
  throw_current();
}

}  // namespace

py::object getattr(py::handle obj, py::handle name) {
  return steal(PyObject_GetAttr(obj.ptr(), name.ptr()));
}

void setattr(py::handle obj, py::handle name, py::handle value) {
  if (PyObject_SetAttr(obj.ptr(), name.ptr(), value.ptr()) < 0) throw_current();
}

void raise(py::handle error) {
  check_exception(error);
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  throw_current();
}

void raise_from(py::handle error, py::handle cause) {
  check_exception(error);
  check_exception(cause);
  Py_INCREF(cause.ptr());
  PyException_SetCause(error.ptr(), cause.ptr());  // also sets __suppress_context__
  set_context(error.ptr(), cause.ptr());
  throw_as_is(error.ptr());
}

void raise_from(py::handle error, const py::error_already_set& cause) {
  raise_from(error, caught_object(cause));
}

void raise_from_none(py::handle error, const py::error_already_set& caught) {
  check_exception(error);
  PyException_SetCause(error.ptr(), nullptr);  // also sets __suppress_context__
  set_context(error.ptr(), caught_object(caught).ptr());
  throw_as_is(error.ptr());
}

}  // namespace lumora::rt
