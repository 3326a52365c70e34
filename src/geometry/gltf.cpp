// _GLTF: scene assembly and the GLB export of drawable objects.
#include "geometry/geometry.hpp"

namespace lumora::geometry {
namespace {

py::object extras_of(Handle name) {
  py::dict extras;
  if (PyDict_SetItem(extras.ptr(), "lumora-name"_n.ptr(), name.ptr()) < 0) rt::throw_current();
  return extras;
}

py::object add_geometry_to_scene(Handle scene, Handle geometry, Handle name, Handle transform) {
  py::object scene_cls = rt::getattr(rt::global("trimesh"_n), "Scene"_n);
  const int nested = PyObject_IsInstance(geometry.ptr(), scene_cls.ptr());
  if (nested < 0) rt::throw_current();
  py::object extras = extras_of(name);
  if (nested) {
    // The nested scene's meshes and edges join the scene; its root becomes the object's node.
    py::object table = rt::getattr(scene, "geometry"_n);
    rt::call(table, "update"_n, rt::getattr(geometry, "geometry"_n));
    py::object graph = rt::getattr(scene, "graph"_n);
    py::object nested_graph = rt::getattr(geometry, "graph"_n);
    rt::call(graph, "from_edgelist"_n, rt::call(nested_graph, "to_edgelist"_n));
    py::object node = rt::getattr(nested_graph, "base_frame"_n);
    rt::call(graph, "update"_n, rt::kw("frame_to"_n, node), rt::kw("matrix"_n, transform),
             rt::kw("metadata"_n, extras));
    return node;
  }
  py::object node = fresh_name();
  rt::call(scene, "add_geometry"_n, geometry, rt::kw("node_name"_n, node),
           rt::kw("geom_name"_n, node), rt::kw("transform"_n, transform),
           rt::kw("metadata"_n, extras));
  return node;
}

// `with file.open_binary() as writer: writer.write(data)`, with the statement's handling of
// an error (the context manager may suppress it).
void write_binary(Handle file, Handle data) {
  py::object context = rt::call(file, "open_binary"_n);
  py::object exit = rt::getattr(context, "__exit__"_n);
  py::object writer = rt::call(context, "__enter__"_n);
  const bool suppressed = rt::catching(
      PyExc_BaseException,
      [&] {
        rt::call(writer, "write"_n, data);
        return false;
      },
      [&](py::error_already_set& e) {
        py::object trace = e.trace() ? rt::borrow(e.trace().ptr()) : rt::borrow(Py_None);
        if (!rt::truth(rt::call(exit, e.type(), e.value(), trace))) throw;
        return true;
      });
  if (!suppressed) rt::call(exit, py::none(), py::none(), py::none());
}

py::object export_scene(Handle cls, Handle objects) {
  // The meshes and the scene are many new containers, none of them kept in a cycle.
  const rt::CollectorPause pause;
  py::object scene_cls = rt::getattr(rt::global("trimesh"_n), "Scene"_n);
  py::object scene = rt::call(scene_cls, rt::kw("base_frame"_n, fresh_name()));
  py::object add = rt::getattr(cls, "add_geometry_to_scene"_n);
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(objects.ptr()); ++i) {
    Handle object = PyTuple_GET_ITEM(objects.ptr(), i);
    py::object geometry = rt::call(object, "_to_trimesh"_n);
    py::object transform = rt::getattr(object, "_transformation"_n);
    py::object name = rt::getattr(object, "_name"_n);
    rt::call(add, scene, geometry, rt::kw("transform"_n, transform), rt::kw("name"_n, name));
  }
  py::object file = rt::call(rt::global("File"_n));
  py::object trimesh = rt::global("trimesh"_n);
  py::object exporter =
      rt::getattr(rt::getattr(rt::getattr(trimesh, "exchange"_n), "gltf"_n), "export_glb"_n);
  py::object data = rt::call(exporter, scene);
  write_binary(file, data);
  return file;
}

// Sets an attribute to `during` for the rest of the scope and to `after` when the scope is
// left, also when an error leaves it (a failure to set it is then dropped for the first error).
class Setting {
 public:
  Setting(py::object obj, rt::Name name, py::handle during, py::handle after)
      : obj_(std::move(obj)),
        name_(name),
        after_(rt::borrow(after)),
        uncaught_(std::uncaught_exceptions()) {
    rt::setattr(obj_, name_, during);
  }
  ~Setting() noexcept(false) {
    if (std::uncaught_exceptions() > uncaught_) {
      rt::catching(PyExc_BaseException, [&] { rt::setattr(obj_, name_, after_); }, [] {});
      return;
    }
    rt::setattr(obj_, name_, after_);
  }
  Setting(const Setting&) = delete;
  Setting& operator=(const Setting&) = delete;

 private:
  py::object obj_;
  rt::Name name_;
  py::object after_;
  int uncaught_;
};

}  // namespace

void gltf_bodies(rt::Module& m) {
  m.body("_GLTF.add_geometry_to_scene", add_geometry_to_scene);
  // The mesh library's logger is switched off while a scene is built and exported, and on
  // again afterwards.
  m.body("_GLTF.to_gltf", [](Handle cls, Handle objects) {
    const Setting quiet(rt::global("trimesh_logger"_n), "disabled"_n, Py_True, Py_False);
    return export_scene(cls, objects);
  });
}

}  // namespace lumora::geometry
