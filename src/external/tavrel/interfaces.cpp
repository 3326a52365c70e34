// The object interfaces: the container protocol over the objects each one created, and the
// operations that record calls of the Tavrel object model.
#include "external/tavrel/tavrel.hpp"

namespace lumora::tavrel {
namespace {

const char* const kInterfaces[] = {
    "ReferenceInterface", "MaterialInterface",    "NodeInterface",        "CrossSectionInterface",
    "LineInterface",      "DomainInterface",      "NodeSupportInterface", "LineSupportInterface",
    "LoadCaseInterface",  "LoadInterface",        "LoadCombinationInterface", "SectionInterface"};

// Identity membership in constant time: the interface keeps the ids of the objects it holds
// beside its ordered list.
bool holds(Handle self, Handle o) {
  py::object ids = rt::getattr_or_null(self, "_object_ids"_n);
  if (ids && PyAnySet_Check(ids.ptr())) {
    py::object key = py::reinterpret_steal<py::object>(PyLong_FromVoidPtr(o.ptr()));
    const int found = PySet_Contains(ids.ptr(), key.ptr());
    if (found < 0) rt::throw_current();
    return found;
  }
  for (py::handle obj : rt::getattr(self, "_objects"_n))
    if (obj.ptr() == o.ptr()) return true;
  return false;
}

void declare_container(rt::Module& m) {
  m.body("_Interface.__init__", [](Handle self) {
    rt::setattr(self, "_instructions"_n, rt::call(rt::global("_InstructionList"_n)));
    rt::setattr(self, "_objects"_n, py::list());
    rt::setattr(self, "_object_ids"_n, py::set());
  });
  for (const char* op : {"__contains__", "__getitem__", "__iter__", "__len__"}) {
    const std::string q = std::string("_Interface.") + op;
    m.add_body(q.c_str(),
               rt::Body{[](const rt::Function&, PyObject* const*) -> py::object {
                          raise_bare(PyExc_NotImplementedError);
                        },
                        std::string(op) == "__iter__" || std::string(op) == "__len__" ? 1 : 2},
               {});
  }
  m.body("_Interface._serialize",
         [](Handle self) { return rt::call(rt::getattr(self, "_instructions"_n), "serialize"_n); });

  for (const char* cls : kInterfaces) {
    const std::string c(cls);
    m.body((c + ".__contains__").c_str(), [](Handle self, Handle o) { return holds(self, o); });
    m.body((c + ".__getitem__").c_str(), [](Handle self, Handle i) {
      py::object objects = rt::getattr(self, "_objects"_n);
      PyObject* r = PyObject_GetItem(objects.ptr(), i.ptr());
      if (!r) rt::throw_current();
      return py::reinterpret_steal<py::object>(r);
    });
    m.body((c + ".__iter__").c_str(), [](Handle self) {
      PyObject* it = PyObject_GetIter(rt::getattr(self, "_objects"_n).ptr());
      if (!it) rt::throw_current();
      return py::reinterpret_steal<py::object>(it);
    });
    m.body((c + ".__len__").c_str(), [](Handle self) {
      const Py_ssize_t n = PyObject_Length(rt::getattr(self, "_objects"_n).ptr());
      if (n < 0) rt::throw_current();
      return py::int_(n);
    });
  }

  m.body("LineInterface.__init__", [](Handle self) {
    rt::call(rt::getattr(rt::global("_Interface"_n), "__init__"_n), self);
    rt::setattr(self, "_members"_n, py::dict());
    // Which members end at each node (by the node's identity), for the support look-up.
    rt::setattr(self, "_node_members"_n, py::dict());
  });
  m.body("NodeSupportInterface.__init__", [](Handle self, Handle lines) {
    rt::call(rt::getattr(rt::global("_Interface"_n), "__init__"_n), self);
    rt::setattr(self, "_lines"_n, lines);
  });
}

}  // namespace

void declare_interfaces(rt::Module& m) {
  declare_container(m);
  m.not_implemented({
      "ReferenceInterface.create_point", "ReferenceInterface.create_vector",
      "ReferenceInterface.create_axis", "ReferenceInterface.create_plane",
      "ReferenceInterface.create_angle", "ReferenceInterface._add_reference",
      "MaterialInterface.create_concrete_eurocode", "MaterialInterface.add_from_catalog",
      "NodeInterface.create", "CrossSectionInterface.create_circular",
      "CrossSectionInterface.create_rectangular", "LineInterface.create",
      "LineInterface.define_as_beam", "LineInterface.split_by_number",
      "LineInterface._set_reference", "DomainInterface.create",
      "DomainInterface.generate_mesh_on_domains", "DomainInterface.set_eccentricity",
      "NodeSupportInterface._find_node_member", "NodeSupportInterface.create_relative_to_member",
      "LineSupportInterface.create_on_member", "LoadCaseInterface.create",
      "LoadInterface.create_domain_linear", "LoadInterface.create_domain_constant",
      "LoadInterface.create_domain_self_weight", "LoadInterface.create_beam_self_weight",
      "LoadCombinationInterface.create", "SectionInterface.create",
  });
}

}  // namespace lumora::tavrel
