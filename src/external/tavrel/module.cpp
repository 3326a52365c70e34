// lumora.external.tavrel: Tavrel models recorded as calls of the program's object model, and the
// analysis job that replays them on a worker (declared in tavrel.pyi).
#include "external/tavrel/tavrel.hpp"

namespace {

namespace rt = lumora::rt;
namespace py = pybind11;

// The `__import__` of the builtins the module is loaded with (the capsule's pointer).
PyObject* real_import(PyObject* capsule) {
  return static_cast<PyObject*>(PyCapsule_GetPointer(capsule, nullptr));
}

// `__import__` while the declarations run: the builtins' own, after which a name of the from-list
// that the imported module lacks is refused with the module's own import error text.
PyObject* import_names(PyObject* capsule, PyObject* args, PyObject* kwargs) {
  PyObject* real = real_import(capsule);
  if (!real) return nullptr;
  PyObject* module = PyObject_Call(real, args, kwargs);
  if (!module) return nullptr;
  PyObject* names = PyTuple_GET_SIZE(args) > 3 ? PyTuple_GET_ITEM(args, 3) : nullptr;
  if (!names && kwargs) names = PyDict_GetItemString(kwargs, "fromlist");
  if (!names || names == Py_None || !PyTuple_Check(names)) return module;
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(names); ++i) {
    PyObject* name = PyTuple_GET_ITEM(names, i);
    if (!PyUnicode_Check(name) || PyUnicode_CompareWithASCIIString(name, "*") == 0) continue;
    PyObject* value = PyObject_GetAttr(module, name);
    if (value) {
      Py_DECREF(value);
      continue;
    }
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) {
      Py_DECREF(module);
      return nullptr;
    }
    PyErr_Clear();
    PyErr_Format(PyExc_ImportError, "cannot import name %S", name);
    Py_DECREF(module);
    return nullptr;
  }
  return module;
}

PyMethodDef import_def = {"__import__",
                          reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(import_names)),
                          METH_VARARGS | METH_KEYWORDS, nullptr};

// The namespace's builtins while the declarations run: the loading builtins, with `import_names`
// as `__import__`; the loading builtins come back once the module is loaded.
void import_through_names(rt::Module& m) {
  py::dict loading = py::reinterpret_borrow<py::dict>(PyEval_GetBuiltins());
  // The capsule owns a reference to the builtins' own `__import__`.
  py::object real = loading["__import__"];
  py::object capsule = py::reinterpret_steal<py::object>(PyCapsule_New(
      real.release().ptr(), nullptr,
      [](PyObject* c) { Py_XDECREF(static_cast<PyObject*>(PyCapsule_GetPointer(c, nullptr))); }));
  if (!capsule) throw py::error_already_set();
  py::object hook = py::reinterpret_steal<py::object>(PyCFunction_New(&import_def, capsule.ptr()));
  if (!hook) throw py::error_already_set();
  py::dict builtins = loading.attr("copy")();
  builtins["__import__"] = hook;
  m.dict()["__builtins__"] = builtins;
  m.after([dict = m.dict(), loading]() mutable { dict["__builtins__"] = loading; });
}

void load(rt::Module& m) {
  // Float parameters without a None default are converted on entry; text parameters accept
  // exactly str or None.
  m.set_policy(rt::Policy{.float_args = true, .str_args = true});
  import_through_names(m);
  lumora::tavrel::objects_bodies(m);
  lumora::tavrel::interfaces_bodies(m);
  lumora::tavrel::model_bodies(m);
  lumora::tavrel::analysis_bodies(m);
  m.after(lumora::tavrel::read_codes);
  m.after(lumora::tavrel::track_objects);
}

}  // namespace

LUMORA_MODULE(tavrel, "lumora.external.tavrel", load)
