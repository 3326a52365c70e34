// _AttrGroup: the container whose attribute assignments become ordered members.
#include "parametrization/parametrization.hpp"

namespace lumora::parametrization {

namespace {

bool is_attrs(Handle name) {
  return PyUnicode_Check(name.ptr()) && PyUnicode_Compare(name.ptr(), "_attrs"_n.ptr()) == 0;
}

// The instance's own `_attrs`, without passing through the attribute hooks.
py::object own_attrs(Handle self) {
  PyObject* dict = PyObject_GenericGetDict(self.ptr(), nullptr);
  if (!dict) rt::throw_current();
  py::object d = py::reinterpret_steal<py::object>(dict);
  PyObject* attrs = PyDict_GetItemWithError(d.ptr(), "_attrs"_n.ptr());
  if (!attrs) {
    if (PyErr_Occurred()) rt::throw_current();
    return py::object();
  }
  return py::reinterpret_borrow<py::object>(attrs);
}

[[noreturn]] void no_attribute(Handle self, Handle name) {
  PyErr_Format(PyExc_AttributeError, "'%.100s' object has no attribute '%U'",
               Py_TYPE(self.ptr())->tp_name, name.ptr());
  rt::throw_current();
}

}  // namespace

void declare_attr_group(rt::Module& m) {
  m.body("_AttrGroup.__init__",
         [](Handle self) { rt::setattr(self, "_attrs"_n, rt::call(rt::global("OrderedDict"_n))); });
  // A member that is not there is an AttributeError, so that getattr() with a default, hasattr(),
  // copying and pickling treat groups like other objects.
  m.body("_AttrGroup.__getattr__", [](Handle self, Handle name) -> py::object {
    py::object attrs = own_attrs(self);
    if (is_attrs(name)) {
      if (!attrs) no_attribute(self, name);
      return attrs;
    }
    if (!attrs) no_attribute(self, name);
    PyObject* v = PyObject_GetItem(attrs.ptr(), name.ptr());
    if (!v) {
      if (!PyErr_ExceptionMatches(PyExc_KeyError)) rt::throw_current();
      PyErr_Clear();
      no_attribute(self, name);
    }
    return py::reinterpret_steal<py::object>(v);
  });
  m.body("_AttrGroup.__setattr__", [](Handle self, Handle name, Handle value) {
    if (is_attrs(name)) {
      if (PyObject_GenericSetAttr(self.ptr(), name.ptr(), value.ptr()) < 0) rt::throw_current();
      return;
    }
    if (PyObject_SetItem(rt::getattr(self, "_attrs"_n).ptr(), name.ptr(), value.ptr()) < 0)
      rt::throw_current();
  });
}

}  // namespace lumora::parametrization
