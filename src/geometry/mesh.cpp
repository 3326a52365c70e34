// Meshes: TriangleAssembly, _Mesh and _MeshAssembly, and the OBJ/MTL readers.
//
// Mesh buffers never pass through Python lists on their way to the mesh library: OBJ text is
// parsed in C++ (algo/obj), and the vertex and face lists of a mesh are read in one pass into
// numpy arrays, every face index checked against the vertex count before the mesh is made.
#include "geometry/algo/mesh.hpp"
#include "geometry/algo/obj.hpp"
#include "geometry/geometry.hpp"

#include <pybind11/numpy.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace lumora::geometry {

const rt::Own own_assembly_vertices("_get_vertices_and_faces"_n,
                                    "TriangleAssembly._get_vertices_and_faces");

namespace {

namespace mesh = algo::mesh;
namespace obj = algo::obj;

// ---------------------------------------------------------------------------------
// Vertex and face rows to buffers

// What the rows of a buffer hold: coordinates (double) or vertex indices (int64).
template <class T>
struct Rows;
template <>
struct Rows<double> {
  static constexpr const char* plural = "vertices";
  static constexpr const char* singular = "vertex";
  static constexpr const char* shape_error = "vertices must hold three coordinates each";
  static double value(PyObject* v) {
    return PyFloat_CheckExact(v) ? PyFloat_AS_DOUBLE(v) : rt::as_double(v);
  }
  // Whether converting `v` runs no Python code.
  static bool plain(PyObject* v) { return PyFloat_CheckExact(v) || PyLong_CheckExact(v); }
};
template <>
struct Rows<std::int64_t> {
  static constexpr const char* plural = "faces";
  static constexpr const char* singular = "face";
  static constexpr const char* shape_error = "faces must hold three vertex indices each";
  static std::int64_t value(PyObject* v) {
    py::object index = PyLong_CheckExact(v) ? rt::borrow(v) : rt::steal(PyNumber_Index(v));
    int overflow = 0;
    const long long i = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (overflow) return overflow > 0 ? INT64_MAX : INT64_MIN;
    return i;
  }
  static bool plain(PyObject* v) { return PyLong_CheckExact(v); }
};

// The rows as numpy converts them (any array-like), three values each.
template <class T>
std::vector<T> array_rows(Handle rows) {
  using Array = py::array_t<T, py::array::c_style | py::array::forcecast>;
  Array a = Array::ensure(rows);
  if (!a) rt::throw_current();
  if (a.size() == 0) return {};
  if (a.ndim() != 2 || a.shape(1) != 3) rt::raise(PyExc_ValueError, Rows<T>::shape_error);
  return std::vector<T>(a.data(), a.data() + a.size());
}

// The rows of a numpy array, or of a sequence of rows of three values each (a row that is not
// is named in the error).
template <class T>
std::vector<T> read_rows(Handle rows) {
  if (py::isinstance<py::array>(rows)) return array_rows<T>(rows);
  const std::string not_sequence = std::string(Rows<T>::plural) + " must be a sequence";
  py::object fast = rt::steal(PySequence_Fast(rows.ptr(), not_sequence.c_str()));
  std::vector<T> out;
  out.reserve(static_cast<size_t>(PySequence_Fast_GET_SIZE(fast.ptr())) * 3);
  // Converting a value that is not a plain number may run Python code that changes the lists:
  // the rows are read as a for loop reads them, and such a row's values from a tuple of them.
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(fast.ptr()); ++i) {
    PyObject* const item = PySequence_Fast_GET_ITEM(fast.ptr(), i);
    if (PyList_CheckExact(item) && PyList_GET_SIZE(item) == 3) {
      PyObject** v = PySequence_Fast_ITEMS(item);
      if (Rows<T>::plain(v[0]) && Rows<T>::plain(v[1]) && Rows<T>::plain(v[2])) {
        for (int k = 0; k < 3; ++k) out.push_back(Rows<T>::value(v[k]));
        continue;
      }
    }
    const py::object row = rt::borrow(item);
    py::object values = rt::steal(PySequence_Fast(row.ptr(), "a mesh entry must be a sequence"));
    const Py_ssize_t count = PySequence_Fast_GET_SIZE(values.ptr());
    if (count != 3)
      rt::raise(PyExc_ValueError, std::string(Rows<T>::singular) + " " + std::to_string(i) +
                                      " has " + std::to_string(count) + " values, expected 3");
    if (PyList_CheckExact(values.ptr())) values = rt::steal(PyList_AsTuple(values.ptr()));
    PyObject** v = PySequence_Fast_ITEMS(values.ptr());
    for (int k = 0; k < 3; ++k) out.push_back(Rows<T>::value(v[k]));
  }
  return out;
}

// ---------------------------------------------------------------------------------
// TriangleAssembly

// The corners of the triangles, nine numbers per triangle, read from their profiles.
std::vector<double> triangle_corners(Handle triangles) {
  std::vector<double> wall;
  if (unmade_wall_corners(triangles, wall)) return wall;
  const Py_ssize_t n = PyObject_Length(triangles.ptr());
  if (n < 0) rt::throw_current();
  std::vector<double> corners;
  corners.reserve(static_cast<size_t>(n) * 9);
  for (const py::object& triangle : rt::iterate(triangles)) {
    py::object profile = rt::getattr(triangle, "profile"_n);
    PyObject* fast = PySequence_Fast(profile.ptr(), "");
    if (!fast) not_unpackable(profile);
    py::object points = rt::steal(fast);
    const Py_ssize_t count = PySequence_Fast_GET_SIZE(points.ptr());
    if (count != 3) unpack_error(3, count);
    // The corners as they are now, held: reading one may run Python code that changes the list.
    if (PyList_CheckExact(points.ptr())) points = rt::steal(PyList_AsTuple(points.ptr()));
    for (Py_ssize_t k = 0; k < 3; ++k) {
      const Vec3 p = point_coords(rt::borrow(PySequence_Fast_GET_ITEM(points.ptr(), k)));
      corners.insert(corners.end(), {p.x, p.y, p.z});
    }
  }
  return corners;
}

mesh::Buffers assembly_buffers(Handle self) {
  const std::vector<double> corners = triangle_corners(rt::getattr(self, "_triangles"_n));
  const bool skip = rt::truth(rt::getattr(self, "_skip_duplicate_vertices_check"_n));
  return mesh::merge_triangle_corners(corners, package_tolerance(), skip);
}

// Buffers from the (vertices, faces) pair of an app's own _get_vertices_and_faces.
mesh::Buffers buffers_of_pair(Handle pair) {
  py::object items = rt::steal(PySequence_Tuple(pair.ptr()));
  if (PyTuple_GET_SIZE(items.ptr()) != 2)
    rt::raise(PyExc_ValueError, "expected a pair of vertices and faces");
  mesh::Buffers out;
  out.vertices = array_rows<double>(PyTuple_GET_ITEM(items.ptr(), 0));
  out.faces = array_rows<std::int64_t>(PyTuple_GET_ITEM(items.ptr(), 1));
  return out;
}

void triangle_assembly_bodies(rt::Module& m) {
  m.body("TriangleAssembly.__init__",
         [](Handle self, Handle triangles, Handle material, Handle skip_duplicate_vertices_check) {
           rt::setattr(self, "_triangles"_n, triangles);
           rt::setattr(self, "material"_n, material_or_default(material));
           rt::setattr(self, "_skip_duplicate_vertices_check"_n, skip_duplicate_vertices_check);
           init_transformable(self);
         });
  m.body("TriangleAssembly._get_vertices_and_faces", [](Handle self) {
    const mesh::Buffers b = assembly_buffers(self);
    py::list vertices, faces;
    for (size_t i = 0; i < b.vertex_count(); ++i)
      vertices.append(py::list(
          py::make_tuple(b.vertices[3 * i], b.vertices[3 * i + 1], b.vertices[3 * i + 2])));
    for (size_t i = 0; i < b.face_count(); ++i)
      faces.append(
          py::list(py::make_tuple(b.faces[3 * i], b.faces[3 * i + 1], b.faces[3 * i + 2])));
    return py::make_tuple(vertices, faces);
  });
  m.body("TriangleAssembly._name", [](Handle) { return py::str("assembly"); });
  m.body("TriangleAssembly._to_trimesh", [](Handle self) {
    // An app's own _get_vertices_and_faces is honoured; the module's runs in C++ without lists.
    const mesh::Buffers b = own_assembly_vertices.used_by(self)
                                ? assembly_buffers(self)
                                : buffers_of_pair(rt::call(self, "_get_vertices_and_faces"_n));
    return trimesh_mesh(b.vertices, b.faces, visual_of(self));
  });
}

// ---------------------------------------------------------------------------------
// OBJ and MTL reading

// A record cut short reads past the end of its line: an index error; every other fault is a
// value error.
[[noreturn]] void parse_error(const obj::ParseError& e) {
  rt::raise(e.kind == obj::ParseError::Kind::truncated ? PyExc_IndexError : PyExc_ValueError,
            e.what());
}

// Feeds the whole stream to `reader` in pieces; text is read as UTF-8, bytes as they are.
template <typename Reader>
void feed_stream(Handle file, Reader& reader) {
  constexpr long kPiece = 1 << 20;
  py::object size = rt::steal(PyLong_FromLong(kPiece));
  py::object read = rt::getattr(file, "read"_n);
  while (true) {
    py::object piece = rt::call(read, size);
    std::string_view text;
    if (PyUnicode_Check(piece.ptr())) {
      Py_ssize_t n = 0;
      const char* data = PyUnicode_AsUTF8AndSize(piece.ptr(), &n);
      if (!data) rt::throw_current();
      text = {data, static_cast<size_t>(n)};
    } else if (PyBytes_Check(piece.ptr())) {
      text = {PyBytes_AS_STRING(piece.ptr()), static_cast<size_t>(PyBytes_GET_SIZE(piece.ptr()))};
    } else {
      rt::raise(PyExc_TypeError,
                "the file must be a readable stream, its read() gave " + rt::type_name(piece));
    }
    if (text.empty()) return;
    try {
      reader.feed(text);
    } catch (const obj::ParseError& e) {
      parse_error(e);
    }
  }
}

// The content of a whole stream read by `reader`.
template <typename Reader>
auto read_stream(Handle file, Reader reader) {
  feed_stream(file, reader);
  try {
    return reader.finish();
  } catch (const obj::ParseError& e) {
    parse_error(e);
  }
}

obj::ObjContent read_obj_stream(Handle file, bool grouped) {
  return read_stream(file, obj::ObjReader(grouped));
}

std::vector<obj::MtlMaterial> read_mtl_stream(Handle file) {
  return read_stream(file, obj::MtlReader());
}

py::object float_list(const double* v, int n) {
  py::object list = rt::steal(PyList_New(n));
  for (int k = 0; k < n; ++k) PyList_SET_ITEM(list.ptr(), k, float_(v[k]).release().ptr());
  return list;
}

// [[x, y, z], ...]
py::object vertex_list(const std::vector<double>& vertices) {
  // The lists hold only numbers: collections while they are made would walk every list
  // made so far again and again.
  const rt::CollectorPause pause;
  const Py_ssize_t n = static_cast<Py_ssize_t>(vertices.size() / 3);
  py::object list = rt::steal(PyList_New(n));
  for (Py_ssize_t i = 0; i < n; ++i)
    PyList_SET_ITEM(list.ptr(), i, float_list(vertices.data() + 3 * i, 3).release().ptr());
  return list;
}

// A face index beyond 64 bits as the Python integer it reads as.
PyObject* wide_index(const obj::WideIndex& wide) {
  PyObject* read = PyLong_FromString(wide.digits.c_str(), nullptr, 10);
  if (!read) rt::throw_current();
  py::object digits = rt::steal(read);
  py::object offset = rt::steal(PyLong_FromLongLong(wide.offset));
  PyObject* index = PyNumber_Add(digits.ptr(), offset.ptr());
  if (!index) rt::throw_current();
  return index;
}

// [[i, j, k], ...] for the faces first .. first + count - 1.
py::object face_list(const obj::ObjContent& content, size_t first, size_t count) {
  const rt::CollectorPause pause;
  py::object list = rt::steal(PyList_New(static_cast<Py_ssize_t>(count)));
  auto wide = std::lower_bound(
      content.wide.begin(), content.wide.end(), 3 * first,
      [](const obj::WideIndex& w, size_t position) { return w.position < position; });
  for (size_t i = 0; i < count; ++i) {
    PyObject* face = PyList_New(3);
    if (!face) rt::throw_current();
    PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), face);
    for (int k = 0; k < 3; ++k) {
      const size_t position = 3 * (first + i) + k;
      PyObject* index = nullptr;
      if (wide != content.wide.end() && wide->position == position)
        index = wide_index(*wide++);
      else
        index = PyLong_FromLongLong(content.faces[position]);
      if (!index) rt::throw_current();
      PyList_SET_ITEM(face, k, index);
    }
  }
  return list;
}

py::object optional_text(const std::optional<std::string>& text) {
  if (!text) return py::none();
  return rt::steal(
      PyUnicode_DecodeUTF8(text->data(), static_cast<Py_ssize_t>(text->size()), "surrogateescape"));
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
// truncated. A library material without a diffuse colour is the KeyError of its "Kd".
py::object library_material(const obj::MtlMaterial& m) {
  const obj::MtlValue* kd = m.find("Kd");
  if (!kd) rt::raise(PyExc_KeyError, "Kd");
  const auto& rgb = std::get<std::array<double, 3>>(*kd);
  py::object parts[3];
  for (int k = 0; k < 3; ++k) parts[k] = rt::steal(PyLong_FromDouble(rgb[k] * 255));
  py::object color = rt::call(rt::global("Color"_n), parts[0], parts[1], parts[2]);
  return rt::call(rt::global("Material"_n), "mesh_material", rt::kw("color"_n, color));
}

void mesh_type_bodies(rt::Module& m) {
  m.body("_Mesh.__init__", [](Handle self, Handle vertices, Handle faces, Handle material) {
    init_transformable(self);
    rt::setattr(self, "_vertices"_n, vertices);
    rt::setattr(self, "_faces"_n, faces);
    rt::setattr(self, "material"_n,
                material.is_none() ? rt::call(rt::global("Material"_n), "default-material")
                                   : rt::borrow(material));
  });
  m.body("_Mesh.from_obj", [](Handle cls, Handle file, Handle material) {
    const obj::ObjContent content = read_obj_stream(file, false);
    py::object vertices = vertex_list(content.vertices);
    py::object faces = face_list(content, 0, content.face_count());
    return rt::call(cls, rt::kw("vertices"_n, vertices), rt::kw("faces"_n, faces),
                    rt::kw("material"_n, material));
  });
  m.body("_Mesh._name", [](Handle) { return py::str("mesh"); });
  m.body("_Mesh._to_trimesh", [](Handle self) {
    py::object visual = visual_of(self);
    const std::vector<double> vertices = read_rows<double>(rt::getattr(self, "_vertices"_n));
    const std::vector<std::int64_t> faces = read_rows<std::int64_t>(rt::getattr(self, "_faces"_n));
    return trimesh_mesh(vertices, faces, visual);
  });
  m.body("_parse_vertices_and_faces_from_obj", [](Handle file) {
    const obj::ObjContent content = read_obj_stream(file, false);
    return py::make_tuple(vertex_list(content.vertices),
                          face_list(content, 0, content.face_count()));
  });
}

void mesh_assembly_bodies(rt::Module& m) {
  m.body("_MeshAssembly.__init__", [](Handle self, Handle meshes) { init_group(self, meshes); });
  m.body("_MeshAssembly.from_obj", [](Handle cls, Handle file, Handle material_library,
                                      Handle default_material) {
    const obj::ObjContent content = read_obj_stream(file, true);
    std::optional<std::vector<obj::MtlMaterial>> library;
    std::unordered_map<std::string_view, const obj::MtlMaterial*> by_name;  // names are unique
    if (!material_library.is_none()) {
      library = read_mtl_stream(material_library);
      for (const obj::MtlMaterial& entry : *library)
        if (entry.name) by_name.emplace(*entry.name, &entry);
    }
    py::object vertices = vertex_list(content.vertices);
    const py::object mesh_cls = rt::global("_Mesh"_n);
    py::list meshes;
    for (const obj::FaceGroup& group : content.groups) {
      py::object faces = face_list(content, group.first_face, group.face_count);
      py::object material;
      if (library) {
        const auto found = group.material ? by_name.find(*group.material) : by_name.end();
        material = found != by_name.end() ? library_material(*found->second) : py::none();
      } else {
        material = rt::borrow(default_material);
      }
      meshes.append(rt::call(mesh_cls, rt::kw("vertices"_n, vertices), rt::kw("faces"_n, faces),
                             rt::kw("material"_n, material)));
    }
    return rt::call(cls, rt::kw("meshes"_n, meshes));
  });
  m.body("_parse_vertices_and_grouped_faces_from_obj", [](Handle file) {
    const obj::ObjContent content = read_obj_stream(file, true);
    py::list groups;
    for (const obj::FaceGroup& group : content.groups)
      groups.append(py::make_tuple(face_list(content, group.first_face, group.face_count),
                                   optional_text(group.material)));
    return py::make_tuple(vertex_list(content.vertices), groups);
  });
  m.body("_parse_obj_material_library",
         [](Handle file) { return material_library(read_mtl_stream(file)); });
}

}  // namespace

void mesh_bodies(rt::Module& m) {
  triangle_assembly_bodies(m);
  mesh_type_bodies(m);
  mesh_assembly_bodies(m);
}

}  // namespace lumora::geometry
