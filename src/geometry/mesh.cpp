// The glTF exporter, meshes given as vertex and face lists or read from OBJ files, and the
// OBJ/MTL readers.
//
// Mesh buffers never pass through Python lists on their way to the mesh library: OBJ text is
// parsed in C++ (algo/obj), and the vertex and face lists of a mesh are read in one pass into
// numpy arrays, every face index checked against the vertex count before the mesh is made.
#include "geometry/algo/mesh.hpp"
#include "geometry/algo/obj.hpp"
#include "geometry/geometry.hpp"

#include <pybind11/numpy.h>

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumora::geometry {
namespace {

namespace obj = algo::obj;

const rt::Name n_trimesh("trimesh"), n_uuid("uuid"), n_uuid4("uuid4"), n_hex("hex");
const rt::Name n_Scene("Scene"), n_Trimesh("Trimesh"), n_geometry("geometry"), n_graph("graph");
const rt::Name n_base_frame("base_frame"), n_update("update"), n_add_geometry("add_geometry");
const rt::Name n_to_edgelist("to_edgelist"), n_from_edgelist("from_edgelist");
const rt::Name n_add_geometry_to_scene("add_geometry_to_scene"), n_trimesh_logger("trimesh_logger");
const rt::Name n_disabled("disabled"), n_File("File"), n_open_binary("open_binary");
const rt::Name n_enter("__enter__"), n_exit("__exit__"), n_write("write"), n_read("read");
const rt::Name n_exchange("exchange"), n_gltf("gltf"), n_export_glb("export_glb");
const rt::Name n_Material("Material"), n_Color("Color"), n_Mesh("_Mesh"), n_material("material");
const rt::Name n_color("color"), n_vertices("vertices"), n_faces("faces"), n_visual("visual");
const rt::Name n_process("process"), n_meshes("meshes"), n_name("name"), n_lumora_name("lumora-name");
const rt::Name n_node_name("node_name"), n_geom_name("geom_name"), n_transform("transform");
const rt::Name n_metadata("metadata"), n_frame_to("frame_to"), n_matrix("matrix");
const rt::Name _vertices("_vertices"), _faces("_faces");

using Kwargs = std::initializer_list<std::pair<const rt::Name*, PyObject*>>;

// callable(*args, **kwargs) with interned keyword names.
py::object call(PyObject* callable, std::initializer_list<PyObject*> args, Kwargs kwargs = {}) {
  std::vector<PyObject*> values(args);
  py::object names;
  if (kwargs.size()) {
    names = steal(PyTuple_New(static_cast<Py_ssize_t>(kwargs.size())));
    Py_ssize_t i = 0;
    for (const auto& [name, value] : kwargs) {
      Py_INCREF(name->ptr());
      PyTuple_SET_ITEM(names.ptr(), i++, name->ptr());
      values.push_back(value);
    }
  }
  return steal(PyObject_Vectorcall(callable, values.data(), args.size(), names ? names.ptr() : nullptr));
}

py::object method0(PyObject* obj, const rt::Name& name) {
  return steal(PyObject_CallMethodNoArgs(obj, name.ptr()));
}

py::object method1(PyObject* obj, const rt::Name& name, PyObject* arg) {
  return steal(PyObject_CallMethodOneArg(obj, name.ptr(), arg));
}

py::object extras_of(PyObject* name) {
  py::dict extras;
  if (PyDict_SetItem(extras.ptr(), n_lumora_name.ptr(), name) < 0) rt::throw_current();
  return extras;
}

// ---------------------------------------------------------------------------------
// Scene assembly and GLB export

py::object add_geometry_to_scene(PyObject* scene, PyObject* geometry, PyObject* name,
                                 PyObject* transform) {
  py::object scene_cls = rt::getattr(global(n_trimesh), n_Scene);
  const int nested = PyObject_IsInstance(geometry, scene_cls.ptr());
  if (nested < 0) rt::throw_current();
  py::object extras = extras_of(name);
  if (nested) {
    // The nested scene's meshes and edges join the scene; its root becomes the object's node.
    py::object table = rt::getattr(scene, n_geometry);
    py::object other = rt::getattr(geometry, n_geometry);
    method1(table.ptr(), n_update, other.ptr());
    py::object graph = rt::getattr(scene, n_graph);
    py::object nested_graph = rt::getattr(geometry, n_graph);
    py::object edges = method0(nested_graph.ptr(), n_to_edgelist);
    method1(graph.ptr(), n_from_edgelist, edges.ptr());
    py::object node = rt::getattr(nested_graph, n_base_frame);
    py::object update = rt::getattr(graph, n_update);
    call(update.ptr(), {}, {{&n_frame_to, node.ptr()}, {&n_matrix, transform}, {&n_metadata, extras.ptr()}});
    return node;
  }
  py::object node = fresh_name();
  py::object add = rt::getattr(scene, n_add_geometry);
  call(add.ptr(), {geometry},
       {{&n_node_name, node.ptr()}, {&n_geom_name, node.ptr()}, {&n_transform, transform},
        {&n_metadata, extras.ptr()}});
  return node;
}

// `with file.open_binary() as writer: writer.write(data)`.
void write_binary(PyObject* file, PyObject* data) {
  py::object context = method0(file, n_open_binary);
  py::object exit = rt::getattr(context, n_exit);
  py::object writer = method0(context.ptr(), n_enter);
  try {
    method1(writer.ptr(), n_write, data);
  } catch (py::error_already_set& e) {
    py::object trace = e.trace() ? borrow(e.trace().ptr()) : borrow(Py_None);
    py::object suppress = call(exit.ptr(), {e.type().ptr(), e.value().ptr(), trace.ptr()});
    const int truth = PyObject_IsTrue(suppress.ptr());
    if (truth < 0) rt::throw_current();
    if (!truth) throw;
    return;
  }
  call(exit.ptr(), {Py_None, Py_None, Py_None});
}

py::object export_scene(PyObject* cls, PyObject* objects) {
  py::object scene_cls = rt::getattr(global(n_trimesh), n_Scene);
  py::object frame = fresh_name();
  py::object scene = call(scene_cls.ptr(), {}, {{&n_base_frame, frame.ptr()}});
  py::object add = rt::getattr(cls, n_add_geometry_to_scene);
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(objects); ++i) {
    PyObject* object = PyTuple_GET_ITEM(objects, i);
    py::object geometry = method0(object, names::_to_trimesh);
    py::object transform = rt::getattr(object, names::_transformation);
    py::object name = rt::getattr(object, names::_name);
    call(add.ptr(), {scene.ptr(), geometry.ptr()}, {{&n_transform, transform.ptr()}, {&n_name, name.ptr()}});
  }
  py::object file = call(global(n_File), {});
  py::object exporter = rt::getattr(rt::getattr(rt::getattr(global(n_trimesh), n_exchange), n_gltf), n_export_glb);
  py::object data = call(exporter.ptr(), {scene.ptr()});
  write_binary(file.ptr(), data.ptr());
  return file;
}

// The mesh library's logger is switched off while a scene is built and exported, and is back
// in its former state afterwards, also when the export fails.
py::object to_gltf(PyObject* cls, PyObject* objects) {
  py::object logger = borrow(global(n_trimesh_logger));
  py::object former = rt::getattr(logger, n_disabled);
  rt::setattr(logger, n_disabled, Py_True);
  py::object file;
  try {
    file = export_scene(cls, objects);
  } catch (...) {
    if (PyObject_SetAttr(logger.ptr(), n_disabled.ptr(), former.ptr()) < 0) PyErr_Clear();
    throw;
  }
  rt::setattr(logger, n_disabled, former);
  return file;
}

// ---------------------------------------------------------------------------------
// Vertex and face lists to buffers

[[noreturn]] void raise_value(const std::string& message) { rt::raise(PyExc_ValueError, message); }

// The items of a row that must hold exactly three values.
py::object row_items(PyObject* row, const char* what, Py_ssize_t index) {
  py::object items = steal(PySequence_Fast(row, "a mesh entry must be a sequence"));
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(items.ptr());
  if (n != 3)
    raise_value(std::string(what) + " " + std::to_string(index) + " has " + std::to_string(n) +
                " values, expected 3");
  return items;
}

double coordinate(PyObject* v) {
  if (PyFloat_CheckExact(v)) return PyFloat_AS_DOUBLE(v);
  return rt::as_double(v);
}

std::int64_t vertex_index(PyObject* v) {
  if (PyLong_CheckExact(v)) {
    int overflow = 0;
    const long long i = PyLong_AsLongLongAndOverflow(v, &overflow);
    if (overflow) return overflow > 0 ? INT64_MAX : INT64_MIN;
    return i;
  }
  py::object index = steal(PyNumber_Index(v));
  int overflow = 0;
  const long long i = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  if (overflow) return overflow > 0 ? INT64_MAX : INT64_MIN;
  return i;
}

std::vector<double> read_vertices(PyObject* vertices) {
  using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;
  std::vector<double> out;
  if (py::isinstance<py::array>(vertices)) {
    Array a = Array::ensure(vertices);
    if (!a) rt::throw_current();
    if (a.size() == 0) return out;
    if (a.ndim() != 2 || a.shape(1) != 3) raise_value("vertices must hold three coordinates each");
    out.assign(a.data(), a.data() + a.size());
    return out;
  }
  py::object rows = steal(PySequence_Fast(vertices, "vertices must be a sequence"));
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(rows.ptr());
  out.resize(static_cast<size_t>(n) * 3);
  PyObject** items = PySequence_Fast_ITEMS(rows.ptr());
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* row = items[i];
    double* v = out.data() + 3 * i;
    if (PyList_CheckExact(row) && PyList_GET_SIZE(row) == 3) {
      for (int k = 0; k < 3; ++k) v[k] = coordinate(PyList_GET_ITEM(row, k));
    } else {
      py::object values = row_items(row, "vertex", i);
      for (int k = 0; k < 3; ++k) v[k] = coordinate(PySequence_Fast_GET_ITEM(values.ptr(), k));
    }
  }
  return out;
}

std::vector<std::int64_t> read_faces(PyObject* faces) {
  using Array = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;
  std::vector<std::int64_t> out;
  if (py::isinstance<py::array>(faces)) {
    Array a = Array::ensure(faces);
    if (!a) rt::throw_current();
    if (a.size() == 0) return out;
    if (a.ndim() != 2 || a.shape(1) != 3) raise_value("faces must hold three vertex indices each");
    out.assign(a.data(), a.data() + a.size());
    return out;
  }
  py::object rows = steal(PySequence_Fast(faces, "faces must be a sequence"));
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(rows.ptr());
  out.resize(static_cast<size_t>(n) * 3);
  PyObject** items = PySequence_Fast_ITEMS(rows.ptr());
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* row = items[i];
    std::int64_t* f = out.data() + 3 * i;
    if (PyList_CheckExact(row) && PyList_GET_SIZE(row) == 3) {
      for (int k = 0; k < 3; ++k) f[k] = vertex_index(PyList_GET_ITEM(row, k));
    } else {
      py::object values = row_items(row, "face", i);
      for (int k = 0; k < 3; ++k) f[k] = vertex_index(PySequence_Fast_GET_ITEM(values.ptr(), k));
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------
// OBJ and MTL reading

// Feeds the whole stream to `reader` in pieces; text is read as UTF-8, bytes as they are.
template <typename Reader>
void feed_stream(PyObject* file, Reader& reader) {
  constexpr long kPiece = 1 << 20;
  py::object size = steal(PyLong_FromLong(kPiece));
  py::object read = rt::getattr(file, n_read);
  while (true) {
    py::object piece = steal(PyObject_CallOneArg(read.ptr(), size.ptr()));
    std::string_view text;
    if (PyUnicode_Check(piece.ptr())) {
      Py_ssize_t n = 0;
      const char* data = PyUnicode_AsUTF8AndSize(piece.ptr(), &n);
      if (!data) rt::throw_current();
      text = {data, static_cast<size_t>(n)};
    } else if (PyBytes_Check(piece.ptr())) {
      text = {PyBytes_AS_STRING(piece.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(piece.ptr()))};
    } else {
      PyErr_Format(PyExc_TypeError, "the file must be a readable stream, its read() gave %.200s",
                   Py_TYPE(piece.ptr())->tp_name);
      rt::throw_current();
    }
    if (text.empty()) return;
    try {
      reader.feed(text);
    } catch (const obj::ParseError& e) {
      raise_value(e.what());
    }
  }
}

obj::ObjContent read_obj_stream(PyObject* file, bool grouped) {
  obj::ObjReader reader(grouped);
  feed_stream(file, reader);
  try {
    return reader.finish();
  } catch (const obj::ParseError& e) {
    raise_value(e.what());
  }
}

std::vector<obj::MtlMaterial> read_mtl_stream(PyObject* file) {
  obj::MtlReader reader;
  feed_stream(file, reader);
  try {
    return reader.finish();
  } catch (const obj::ParseError& e) {
    raise_value(e.what());
  }
}

// Pauses the cyclic collector while the lists of a file are built: they hold only numbers, and
// collections during their creation would walk every list made so far again and again.
class CollectorPause {
 public:
  CollectorPause() : was_enabled_(PyGC_Disable()) {}
  ~CollectorPause() {
    if (was_enabled_) PyGC_Enable();
  }
  CollectorPause(const CollectorPause&) = delete;
  CollectorPause& operator=(const CollectorPause&) = delete;

 private:
  int was_enabled_;
};

py::object float_list(const double* v, int n) {
  py::object list = steal(PyList_New(n));
  for (int k = 0; k < n; ++k) PyList_SET_ITEM(list.ptr(), k, float_(v[k]).release().ptr());
  return list;
}

// [[x, y, z], ...]
py::object vertex_list(const std::vector<double>& vertices) {
  const CollectorPause pause;
  const Py_ssize_t n = static_cast<Py_ssize_t>(vertices.size() / 3);
  py::object list = steal(PyList_New(n));
  for (Py_ssize_t i = 0; i < n; ++i)
    PyList_SET_ITEM(list.ptr(), i, float_list(vertices.data() + 3 * i, 3).release().ptr());
  return list;
}

// [[i, j, k], ...] for the faces first .. first + count - 1.
py::object face_list(const std::vector<std::int64_t>& faces, size_t first, size_t count) {
  const CollectorPause pause;
  py::object list = steal(PyList_New(static_cast<Py_ssize_t>(count)));
  for (size_t i = 0; i < count; ++i) {
    PyObject* face = PyList_New(3);
    if (!face) rt::throw_current();
    PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), face);
    for (int k = 0; k < 3; ++k) {
      PyObject* index = PyLong_FromLongLong(faces[3 * (first + i) + k]);
      if (!index) rt::throw_current();
      PyList_SET_ITEM(face, k, index);
    }
  }
  return list;
}

py::object optional_text(const std::optional<std::string>& text) {
  if (!text) return py::none();
  return steal(PyUnicode_DecodeUTF8(text->data(), static_cast<Py_ssize_t>(text->size()), "surrogateescape"));
}

py::object mtl_value(const obj::MtlValue& value) {
  if (const double* d = std::get_if<double>(&value)) return float_(*d);
  return float_list(std::get<std::array<double, 3>>(value).data(), 3);
}

py::object material_library(const std::vector<obj::MtlMaterial>& materials) {
  py::dict library;
  for (const obj::MtlMaterial& m : materials) {
    py::dict properties;
    for (const auto& [key, value] : m.properties) properties[py::str(key)] = mtl_value(value);
    library[optional_text(m.name)] = properties;
  }
  return library;
}

// A mesh material of the diffuse colour of a library material: each component times 255,
// truncated. A library material without a diffuse colour keeps the default colour.
py::object library_material(const obj::MtlMaterial& m) {
  py::object name = py::str("mesh_material");
  const obj::MtlValue* kd = m.find("Kd");
  if (!kd) return call(global(n_Material), {name.ptr()});
  const auto& rgb = std::get<std::array<double, 3>>(*kd);
  py::object parts[3];
  for (int k = 0; k < 3; ++k) parts[k] = steal(PyLong_FromDouble(rgb[k] * 255));
  py::object color = call(global(n_Color), {parts[0].ptr(), parts[1].ptr(), parts[2].ptr()});
  return call(global(n_Material), {name.ptr()}, {{&n_color, color.ptr()}});
}

}  // namespace

// ---------------------------------------------------------------------------------
// Shared helpers

py::object fresh_name() {
  py::object id = method0(global(n_uuid), n_uuid4);
  return rt::getattr(id, n_hex);
}

py::object material_or_default(PyObject* material) {
  const int given = PyObject_IsTrue(material);
  if (given < 0) rt::throw_current();
  if (given) return borrow(material);
  py::object name = py::str("default-material");
  return call(global(n_Material), {name.ptr()});
}

py::object trimesh_mesh(std::span<const double> vertices, std::span<const std::int64_t> faces,
                        py::handle visual) {
  // The buffers become arrays of whole rows, and no face may reach outside the vertices.
  if (vertices.size() % 3 != 0) raise_value("vertices must hold three coordinates each");
  if (faces.size() % 3 != 0) raise_value("faces must hold three vertex indices each");
  const size_t vertex_count = vertices.size() / 3;
  if (const auto at = algo::mesh::first_face_index_out_of_range(faces, vertex_count))
    raise_value("face " + std::to_string(*at / 3) + " refers to vertex " + std::to_string(faces[*at]) +
                ", which is out of range for " + std::to_string(vertex_count) + " vertices");
  py::array_t<double> v({static_cast<py::ssize_t>(vertices.size() / 3), py::ssize_t{3}});
  if (!vertices.empty()) std::memcpy(v.mutable_data(), vertices.data(), vertices.size_bytes());
  py::array_t<std::int64_t> f({static_cast<py::ssize_t>(faces.size() / 3), py::ssize_t{3}});
  if (!faces.empty()) std::memcpy(f.mutable_data(), faces.data(), faces.size_bytes());
  py::object cls = rt::getattr(global(n_trimesh), n_Trimesh);
  return call(cls.ptr(), {},
              {{&n_vertices, v.ptr()}, {&n_faces, f.ptr()}, {&n_visual, visual.ptr()}, {&n_process, Py_False}});
}

// ---------------------------------------------------------------------------------
// Declarations

void declare_gltf(rt::Module& m) {
  rt::ClassBuilder c(m, "_GLTF");
  c.staticmethod("add_geometry_to_scene",
                 "(scene: trimesh.Scene, geometry: trimesh.parent.Geometry3D, *, name: str, "
                 "transform: np.ndarray = None) -> str",
                 [](rt::Args& a) { return add_geometry_to_scene(a.ptr(0), a.ptr(1), a.ptr(2), a.ptr(3)); },
                 " Method to add geometry to an existing scene. ");
  c.classmethod("to_gltf", "(cls, *objects: 'TransformableObject') -> File",
                [](rt::Args& a) { return to_gltf(a.ptr(0), a.ptr(1)); });
  c.finish();
}

void declare_meshes(rt::Module& m) {
  {
    rt::ClassBuilder c(m, "_Mesh", "TransformableObject");
    c.def("__init__", "(self, vertices: List[List[float]], faces: List[List[int]], material: Material = None)",
          [](rt::Args& a) -> py::object {
      PyObject* self = a.ptr(0);
      init_transformable(self);
      rt::setattr(self, _vertices, a[1]);
      rt::setattr(self, _faces, a[2]);
      if (a.is_none(3)) {
        py::object name = py::str("default-material");
        rt::setattr(self, n_material, call(global(n_Material), {name.ptr()}));
      } else {
        rt::setattr(self, n_material, a[3]);
      }
      return py::none();
    }, R"(Fundamental visualisation geometry, built up from vertices and faces.

:param vertices: List of vertices.
:param faces: List of faces.
:param material: Optional material.
)");
    c.classmethod("from_obj", "(cls, file: TextIO, material: Material = None) -> '_Mesh'",
                  [](rt::Args& a) -> py::object {
      const obj::ObjContent content = read_obj_stream(a.ptr(1), false);
      py::object vertices = vertex_list(content.vertices);
      py::object faces = face_list(content.faces, 0, content.face_count());
      return call(a.ptr(0), {}, {{&n_vertices, vertices.ptr()}, {&n_faces, faces.ptr()}, {&n_material, a.ptr(2)}});
    }, R"(Create a _Mesh object from an OBJ file. All vertices and faces go into one mesh; groups in the
file are not taken into account (use _MeshAssembly to get the groups as separate meshes).

:param file: Stream of the OBJ file.
:param material: Material of the mesh.
)");
    c.property("_name", "(self) -> str", [](rt::Args&) -> py::object { return py::str("mesh"); });
    c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", [](rt::Args& a) -> py::object {
      PyObject* self = a.ptr(0);
      py::object material = rt::getattr(self, n_material);
      py::object visual = method0(material.ptr(), names::_to_trimesh);
      const std::vector<double> vertices = read_vertices(rt::getattr(self, _vertices).ptr());
      const std::vector<std::int64_t> faces = read_faces(rt::getattr(self, _faces).ptr());
      return trimesh_mesh(vertices, faces, visual);
    });
    c.finish();
  }
  m.def("_parse_vertices_and_faces_from_obj", "(file: TextIO) -> Tuple[list, list]",
        [](rt::Args& a) -> py::object {
    const obj::ObjContent content = read_obj_stream(a.ptr(0), false);
    return py::make_tuple(vertex_list(content.vertices), face_list(content.faces, 0, content.face_count()));
  }, "Read the vertices and faces of an OBJ file, without regard to the groups defined in the file.\n\n"
     ":returns: vertices, faces\n");
  {
    rt::ClassBuilder c(m, "_MeshAssembly", "Group");
    c.def("__init__", "(self, meshes: List[_Mesh])", [](rt::Args& a) -> py::object {
      init_group(a.ptr(0), a.ptr(1));
      return py::none();
    }, "Group of meshes.\n\n:param meshes: Meshes of the assembly.\n");
    c.classmethod("from_obj",
                  "(cls, file: TextIO, material_library: TextIO = None, default_material: Material = None) "
                  "-> '_MeshAssembly'",
                  [](rt::Args& a) -> py::object {
      const obj::ObjContent content = read_obj_stream(a.ptr(1), true);
      std::optional<std::vector<obj::MtlMaterial>> library;
      std::unordered_map<std::string_view, const obj::MtlMaterial*> by_name;  // names are unique
      if (!a.is_none(2)) {
        library = read_mtl_stream(a.ptr(2));
        for (const obj::MtlMaterial& entry : *library)
          if (entry.name) by_name.emplace(*entry.name, &entry);
      }
      py::object vertices = vertex_list(content.vertices);
      const py::object mesh_cls = borrow(global(n_Mesh));
      py::list meshes;
      for (const obj::FaceGroup& group : content.groups) {
        py::object faces = face_list(content.faces, group.first_face, group.face_count);
        py::object material;
        if (library) {
          const auto found = group.material ? by_name.find(*group.material) : by_name.end();
          material = found != by_name.end() ? library_material(*found->second) : py::none();
        } else {
          material = borrow(a.ptr(3));
        }
        meshes.append(call(mesh_cls.ptr(), {},
                           {{&n_vertices, vertices.ptr()}, {&n_faces, faces.ptr()}, {&n_material, material.ptr()}}));
      }
      return call(a.ptr(0), {}, {{&n_meshes, meshes.ptr()}});
    }, R"(Create a _MeshAssembly object from an OBJ file, taking its groups into account: each group
becomes a separate _Mesh, added as a child of the assembly.

:param file: Stream of the OBJ file.
:param material_library: Stream of the material library (MTL file).
:param default_material: Material of a mesh whose material is not found in the material library.
)");
    c.finish();
  }
  m.def("_parse_vertices_and_grouped_faces_from_obj",
        "(file: TextIO) -> Tuple[List[List[float]], List[Tuple[List[List[int]], Optional[str]]]]",
        [](rt::Args& a) -> py::object {
    const obj::ObjContent content = read_obj_stream(a.ptr(0), true);
    py::list groups;
    for (const obj::FaceGroup& group : content.groups)
      groups.append(py::make_tuple(face_list(content.faces, group.first_face, group.face_count),
                                   optional_text(group.material)));
    return py::make_tuple(vertex_list(content.vertices), groups);
  }, "Read the vertices and faces of an OBJ file, keeping each group defined in the file as a separate "
     "entry of the face groups.\n\n:returns: vertices, face groups (faces, material name)\n");
  m.def("_parse_obj_material_library", "(file: TextIO) -> dict",
        [](rt::Args& a) -> py::object { return material_library(read_mtl_stream(a.ptr(0))); },
        "Read the material library (MTL file) of an OBJ file.\n\n"
        ":returns: dictionary with the material names as keys and their properties as values\n");
}

}  // namespace lumora::geometry
