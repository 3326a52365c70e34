// DynamoFile: an input script whose input nodes are found by name and updated.
#include "external/dynamo/dynamo.hpp"

namespace lumora::dynamo {

namespace {

py::object item(py::handle container, rt::Name key) {
  return rt::steal(PyObject_GetItem(container.ptr(), key.ptr()));
}

bool equal(py::handle a, py::handle b) {
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
  // A comparison that raises gives -1; throwing here keeps it from passing as merely unequal.
  if (r < 0) rt::throw_current();
  return r == 1;
}

[[noreturn]] void not_found(py::handle name) {
  rt::raise(
      rt::call(py::handle(PyExc_ValueError), text("Could not find Node with name '%S'", name)));
}

// The "Id" of the first node view whose "Name" equals `name`.
py::object node_id(py::handle self, py::handle name) {
  const py::object views = item(item(rt::getattr(self, "_data"_n), "View"_n), "NodeViews"_n);
  for (py::handle view : views) {
    // With duplicate names the first view wins.
    if (!equal(item(view, "Name"_n), name)) continue;
    py::object id = item(view, "Id"_n);
    // None passes as an id; any other value must be exactly a str, not a subclass.
    if (!id.is_none() && !PyUnicode_CheckExact(id.ptr())) expected("str", id);
    return id;
  }
  not_found(name);
}

}  // namespace

void dynamo_file_bodies(rt::Module& m) {
  // The parsed document stays in `_data`, which the other methods read, so this must run before
  // them.
  m.body("DynamoFile.__init__", [](rt::Handle self, rt::Handle file) {
    const py::object content = rt::call(file, "getvalue_binary"_n);
    rt::setattr(self, "_data"_n, rt::call(rt::global("json"_n), "loads"_n, content));
  });

  m.body("DynamoFile.get_node_id",
         [](rt::Handle self, rt::Handle name) { return node_id(self, name); });

  // The name is resolved to an id through the views, and that id then picks the entry in "Nodes"
  // whose "InputValue" is set in place.
  m.body("DynamoFile.update", [](rt::Handle self, rt::Handle name, rt::Handle value) {
    const py::object id = node_id(self, name);
    const py::object nodes = item(rt::getattr(self, "_data"_n), "Nodes"_n);
    for (py::handle node : nodes) {
      if (!equal(item(node, "Id"_n), id)) continue;
      if (PyObject_SetItem(node.ptr(), "InputValue"_n.ptr(), value.ptr()) < 0) rt::throw_current();
      return;
    }
    // Reached when a view has the name but no node has its id; the error is the same as for an
    // unknown name.
    not_found(name);
  });

  // Writes out `_data` with the updates made so far and leaves it unchanged, so more updates can
  // follow.
  m.body("DynamoFile.generate", [](rt::Handle self) {
    const py::object text = rt::call(rt::global("json"_n), "dumps"_n, rt::getattr(self, "_data"_n),
                                     rt::kw("indent"_n, 2));
    const py::object data = rt::call(text, "encode"_n, "utf-8");
    return rt::call(rt::global("File"_n), "from_data"_n, data);
  });
}

}  // namespace lumora::dynamo
