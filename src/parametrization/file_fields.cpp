// File fields: one or several uploaded files, and the conversion between source ids and the API
// client's lazy file resources.
#include "parametrization/parametrization.hpp"

namespace lumora::parametrization {

py::object file_read(Handle value, Handle api) {
  if (value.is_none()) return py::none();
  if (!PyLong_CheckExact(value.ptr()))
    rt::raise(PyExc_TypeError, "FileResource cannot be instantiated from a non-integer source id.");
  return rt::call(rt::global("FileResource"_n), value, api);
}

py::object files_read(Handle value, Handle api) {
  PyObject* it = PyObject_GetIter(value.ptr());
  if (!it) {
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) rt::throw_current();
    PyErr_Clear();
    raise_from_none(PyExc_TypeError,
                    "Could not create a list of FileResource objects: value is not a sequence.");
  }
  py::object iterator = py::reinterpret_steal<py::object>(it);
  py::list out;
  for (py::handle element : iterator) {
    py::object file = file_read(element, api);
    if (file.is_none())
      rt::raise(PyExc_TypeError,
                "Could not create a list of FileResource objects: array value cannot be None.");
    out.append(file);
  }
  return out;
}

void declare_file_fields(rt::Module& m) {
  m.body("FileField._serialize_param",
         [](Handle value) { return rt::getattr(value, "_source_id"_n); });
  m.body("FileField._deserialize_param", file_read);
  m.body("MultiFileField._serialize_param", [](Handle value) {
    py::list out;
    for (py::handle file : value) out.append(rt::getattr(file, "_source_id"_n));
    return out;
  });
  m.body("MultiFileField._deserialize_param", files_read);
}

}  // namespace lumora::parametrization
