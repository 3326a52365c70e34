// Entity selection fields: one or several entities, generic, child or sibling, and the
// conversion between entity ids and the API client's lazy entities.
#include "parametrization/parametrization.hpp"

namespace lumora::parametrization {

py::object entity_read(Handle value, Handle api) {
  if (value.is_none()) return py::none();
  if (!PyLong_CheckExact(value.ptr()))
    rt::raise(PyExc_TypeError, "Entity cannot be instantiated from a non-integer entity_id.");
  py::object client =
      rt::truth(api) ? py::reinterpret_borrow<py::object>(api) : rt::call(rt::global("API"_n));
  return rt::call(client, "get_entity"_n, value);
}

py::object entities_read(Handle value, Handle api) {
  PyObject* it = PyObject_GetIter(value.ptr());
  if (!it) {
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) rt::throw_current();
    PyErr_Clear();
    raise_from_none(PyExc_TypeError,
                    "Could not create a list of Entity objects: value is not a sequence.");
  }
  py::object iterator = py::reinterpret_steal<py::object>(it);
  py::list out;
  for (py::handle element : iterator) {
    py::object entity = entity_read(element, api);
    if (entity.is_none())
      rt::raise(PyExc_TypeError,
                "Could not create a list of Entity objects: array value cannot be None.");
    out.append(entity);
  }
  return out;
}

void declare_entity_fields(rt::Module& m) {
  m.body("_EntitySelectField._serialize_param",
         [](Handle value) { return rt::getattr(value, "id"_n); });
  m.body("_EntitySelectField._deserialize_param", entity_read);
  m.body("_EntityMultiField._serialize_param", [](Handle value) {
    py::list out;
    for (py::handle entity : value) out.append(rt::getattr(entity, "id"_n));
    return out;
  });
  m.body("_EntityMultiField._deserialize_param", entities_read);
}

}  // namespace lumora::parametrization
