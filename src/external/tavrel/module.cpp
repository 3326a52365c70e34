// lumora.external.tavrel: Tavrel models recorded as calls of the program's object model, and the
// analysis job that replays them on a worker (declared in tavrel.pyi).
#include "external/tavrel/tavrel.hpp"

namespace {

namespace rt = lumora::rt;
namespace py = pybind11;
using namespace lumora::rt::literals;

// `__import__` while the declarations run: the builtins' own (the capsule's pointer), after which
// a name of the from-list that the imported module lacks is refused with the module's own import
// error text.
PyObject* import_names(PyObject* capsule, PyObject* args, PyObject* kwargs) {
  try {
    auto* real = static_cast<PyObject*>(PyCapsule_GetPointer(capsule, nullptr));
    if (!real) rt::throw_current();
    py::object module = rt::steal(PyObject_Call(real, args, kwargs));
    PyObject* names = PyTuple_GET_SIZE(args) > 3 ? PyTuple_GET_ITEM(args, 3) : nullptr;
    if (!names && kwargs) names = PyDict_GetItemString(kwargs, "fromlist");
    if (!names || !PyTuple_Check(names)) return module.release().ptr();
    for (py::handle name : rt::borrow(names)) {
      if (!PyUnicode_Check(name.ptr()) || PyUnicode_CompareWithASCIIString(name.ptr(), "*") == 0)
        continue;
      if (!rt::getattr_or_null(module, rt::Name(name.ptr())))
        rt::raise(PyExc_ImportError, "cannot import name " + rt::str(name));
    }
    return module.release().ptr();
  } catch (...) {
    rt::set_python_error();
    return nullptr;
  }
}

PyMethodDef import_def = {"__import__",
                          reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(import_names)),
                          METH_VARARGS | METH_KEYWORDS, nullptr};

// The namespace's builtins while the declarations run: the loading builtins, with `import_names`
// as `__import__`; the loading builtins come back once the module is loaded.
void import_through_names(rt::Module& m) {
  const py::object loading = rt::borrow(PyEval_GetBuiltins());
  // The capsule owns a reference to the builtins' own `__import__`.
  py::object real = loading["__import__"];
  py::object capsule = rt::steal(PyCapsule_New(real.release().ptr(), nullptr, [](PyObject* c) {
    Py_XDECREF(static_cast<PyObject*>(PyCapsule_GetPointer(c, nullptr)));
  }));
  py::object hook = rt::steal(PyCFunction_New(&import_def, capsule.ptr()));
  py::object builtins = rt::call(loading, "copy"_n);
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
}

}  // namespace

LUMORA_MODULE(tavrel, "lumora.external.tavrel", load)
