// DynamoFile: an input script whose input nodes are found by name and updated.
#include "external/dynamo/dynamo.hpp"

namespace lumora::dynamo {

namespace {

py::object item(py::handle container, const char* key) {
  PyObject* v = PyObject_GetItem(container.ptr(), py::str(key).ptr());
  if (!v) rt::throw_current();
  return py::reinterpret_steal<py::object>(v);
}

bool equal(py::handle a, py::handle b) {
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
  if (r < 0) rt::throw_current();
  return r == 1;
}

[[noreturn]] void not_found(py::handle name) {
  rt::raise(PyExc_ValueError, "Could not find Node with name '" + rt::str(name) + "'");
}

// The "Id" of the first node view whose "Name" equals `name`.
py::object node_id(py::handle self, py::handle name) {
  py::object views = item(item(rt::getattr(self, "_data"_n), "View"), "NodeViews");
  for (py::handle view : views) {
    if (!equal(item(view, "Name"), name)) continue;
    py::object id = item(view, "Id");
    if (!id.is_none() && !PyUnicode_CheckExact(id.ptr())) expected("str", id);
    return id;
  }
  not_found(name);
}

}  // namespace

void declare_dynamo_file(rt::Module& m) {
  m.body("DynamoFile.__init__", [](rt::Handle self, rt::Handle file) {
    py::object content = rt::call(file, "getvalue_binary"_n);
    py::object data = rt::call(rt::global("json"_n), "loads"_n, content);
    rt::setattr(self, "_data"_n, data);
  });

  m.body("DynamoFile.get_node_id",
         [](rt::Handle self, rt::Handle name) { return node_id(self, name); });

  m.body("DynamoFile.update", [](rt::Handle self, rt::Handle name, rt::Handle value) {
    py::object id = node_id(self, name);
    py::object nodes = item(rt::getattr(self, "_data"_n), "Nodes");
    static const py::str input_value("InputValue");
    for (py::handle node : nodes) {
      if (!equal(item(node, "Id"), id)) continue;
      if (PyObject_SetItem(node.ptr(), input_value.ptr(), value.ptr()) < 0) rt::throw_current();
      return;
    }
    not_found(name);
  });

  m.body("DynamoFile.generate", [](rt::Handle self) {
    py::object text = rt::call(rt::global("json"_n), "dumps"_n, rt::getattr(self, "_data"_n),
                               rt::kw("indent"_n, 2));
    py::object data = rt::call(text, "encode"_n, "utf-8");
    return rt::call(rt::global("File"_n), "from_data"_n, data);
  });
}

}  // namespace lumora::dynamo
