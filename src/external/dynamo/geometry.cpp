// convert_geometry_to_glb: Dynamo's packed triangles, line segments and points as one GLB.
#include "external/dynamo/algo/packed.hpp"
#include "external/dynamo/dynamo.hpp"

#include <pybind11/numpy.h>

#include <exception>

namespace lumora::dynamo {

namespace {

using DoubleArray = py::array_t<double, py::array::c_style>;
using ByteArray = py::array_t<std::uint8_t, py::array::c_style>;

py::object item(py::handle container, const char* key) {
  PyObject* v = PyObject_GetItem(container.ptr(), py::str(key).ptr());
  if (!v) rt::throw_current();
  return py::reinterpret_steal<py::object>(v);
}

// The decoded bytes of a packed member, checked to hold whole 4-byte values.
py::bytes packed(py::handle entry, const char* member) {
  py::object decoded = rt::call(rt::global("base64"_n), "b64decode"_n, item(entry, member));
  if (!PyBytes_Check(decoded.ptr())) expected("bytes", decoded);
  const std::size_t size = static_cast<std::size_t>(PyBytes_GET_SIZE(decoded.ptr()));
  if (size % kPackedValueBytes != 0)
    rt::raise(PyExc_ValueError, std::string("'") + member + "' holds " + std::to_string(size) +
                                    " bytes, which is not a whole number of 4-byte values");
  return py::reinterpret_steal<py::bytes>(decoded.release());
}

const unsigned char* data_of(const py::bytes& b) {
  return reinterpret_cast<const unsigned char*>(PyBytes_AS_STRING(b.ptr()));
}
std::size_t size_of(const py::bytes& b) {
  return static_cast<std::size_t>(PyBytes_GET_SIZE(b.ptr()));
}

// (n, 3) doubles from packed floats.
DoubleArray vertices(py::handle entry, const char* member) {
  const py::bytes b = packed(entry, member);
  const std::size_t n = packed_vertex_count(size_of(b));
  DoubleArray out({static_cast<py::ssize_t>(n), py::ssize_t{3}});
  unpack_vertices(data_of(b), n, out.mutable_data());
  return out;
}

// (n, 4) red, green, blue, alpha bytes, every `step`-th colour from the first.
ByteArray colors(py::handle entry, const char* member, std::size_t expected_count, const char* what,
                 std::size_t step = 1) {
  const py::bytes b = packed(entry, member);
  const std::size_t n = size_of(b) / kPackedValueBytes;
  if (n != expected_count)
    rt::raise(PyExc_ValueError, std::string("'") + member + "' holds " + std::to_string(n) +
                                    " colours for " + std::to_string(expected_count) + " " + what);
  const std::size_t taken = (n + step - 1) / step;
  ByteArray out({static_cast<py::ssize_t>(taken), py::ssize_t{4}});
  std::uint8_t* dst = out.mutable_data();
  for (std::size_t i = 0; i < taken; ++i)
    unpack_colors(data_of(b) + i * step * kPackedValueBytes, 1, dst + i * 4);
  return out;
}

std::size_t rows(const py::array& a) {
  return static_cast<std::size_t>(a.shape(0));
}

py::object trimesh_attr(rt::Name name) {
  return rt::getattr(rt::global("trimesh"_n), name);
}
py::object color_visuals(py::handle vertex_colors) {
  return rt::call(rt::getattr(trimesh_attr("visual"_n), "ColorVisuals"_n),
                  rt::kw("vertex_colors"_n, vertex_colors));
}

py::object number(PyObject* r) {
  if (!r) rt::throw_current();
  return py::reinterpret_steal<py::object>(r);
}

void add_mesh(py::handle scene, py::handle entry) {
  const DoubleArray v = vertices(entry, "TriangleVertices");
  const std::size_t n = rows(v);
  if (n == 0) return;
  const DoubleArray normals = vertices(entry, "TriangleNormals");
  if (rows(normals) != n)
    rt::raise(PyExc_ValueError, "'TriangleNormals' holds " + std::to_string(rows(normals)) +
                                    " normals for " + std::to_string(n) + " triangle vertices");
  const ByteArray c = colors(entry, "TriangleVertexColors", n, "triangle vertices");

  const std::size_t k = n / 3;
  py::array_t<std::int64_t, py::array::c_style> faces(
      {static_cast<py::ssize_t>(k), py::ssize_t{3}});
  std::int64_t* f = faces.mutable_data();
  for (std::size_t i = 0; i < 3 * k; ++i) f[i] = static_cast<std::int64_t>(i);

  py::object trimesh_type = trimesh_attr("Trimesh"_n);
  py::object first = rt::call(trimesh_type, rt::kw("vertices"_n, v),
                              rt::kw("vertex_normals"_n, normals), rt::kw("faces"_n, faces),
                              rt::kw("visual"_n, color_visuals(c)), rt::kw("process"_n, false));

  // Two-sided: a copy of every vertex with its normal reversed carries the faces reversed.
  py::object np = rt::global("np"_n);
  py::object vs = rt::getattr(first, "vertices"_n);
  py::object ns = rt::getattr(first, "vertex_normals"_n);
  py::object fs = rt::getattr(first, "faces"_n);
  py::object cs = rt::getattr(rt::getattr(first, "visual"_n), "vertex_colors"_n);
  py::object minus_one = py::int_(-1);
  py::object offset = py::int_(n);
  py::object reversed_faces =
      number(PyNumber_Add(rt::call(np, "fliplr"_n, fs).ptr(), offset.ptr()));
  py::object reversed_normals = number(PyNumber_Multiply(ns.ptr(), minus_one.ptr()));
  py::object mesh = rt::call(
      trimesh_type, rt::kw("vertices"_n, rt::call(np, "vstack"_n, py::make_tuple(vs, vs))),
      rt::kw("vertex_normals"_n, rt::call(np, "vstack"_n, py::make_tuple(ns, reversed_normals))),
      rt::kw("faces"_n, rt::call(np, "vstack"_n, py::make_tuple(fs, reversed_faces))),
      rt::kw("visual"_n, color_visuals(rt::call(np, "vstack"_n, py::make_tuple(cs, cs)))),
      rt::kw("process"_n, false));
  rt::call(scene, "add_geometry"_n, mesh);
}

void add_path(py::handle scene, py::handle entry) {
  const DoubleArray p = vertices(entry, "LineStripVertices");
  const std::size_t m = rows(p);
  if (m == 0) return;
  if (m % 2 != 0)
    rt::raise(PyExc_ValueError, "'LineStripVertices' holds " + std::to_string(m) +
                                    " vertices, which do not pair up into line segments");
  // Each segment takes the colour of its first end point.
  const ByteArray c = colors(entry, "LineStripColors", m, "line vertices", 2);
  py::object path = trimesh_attr("path"_n);
  py::object line_type = rt::getattr(rt::getattr(path, "entities"_n), "Line"_n);
  py::list entities(m / 2);
  for (std::size_t i = 0; i < m; i += 2) {
    py::list points(2);
    points[0] = py::int_(i);
    points[1] = py::int_(i + 1);
    entities[i / 2] = rt::call(line_type, rt::kw("points"_n, points));
  }
  rt::call(scene, "add_geometry"_n,
           rt::call(rt::getattr(path, "Path3D"_n), rt::kw("entities"_n, entities),
                    rt::kw("vertices"_n, p), rt::kw("colors"_n, c)));
}

void add_points(py::handle scene, py::handle entry) {
  const DoubleArray q = vertices(entry, "PointVertices");
  if (rows(q) == 0) return;
  const ByteArray c = colors(entry, "PointVertexColors", rows(q), "points");
  py::object cloud = rt::getattr(trimesh_attr("points"_n), "PointCloud"_n);
  rt::call(scene, "add_geometry"_n,
           rt::call(cloud, rt::kw("vertices"_n, q), rt::kw("colors"_n, c)));
}

// Switches the mesh library's logger off for the conversion and puts its former state back
// afterwards, also when the conversion fails.
class QuietLogger {
 public:
  explicit QuietLogger(py::object logger)
      : logger_(std::move(logger)),
        was_(rt::getattr(logger_, "disabled"_n)),
        uncaught_(std::uncaught_exceptions()) {
    rt::setattr(logger_, "disabled"_n, py::bool_(true));
  }
  ~QuietLogger() noexcept(false) {
    if (std::uncaught_exceptions() > uncaught_) {
      if (PyObject_SetAttrString(logger_.ptr(), "disabled", was_.ptr()) < 0) PyErr_Clear();
      return;
    }
    rt::setattr(logger_, "disabled"_n, was_);
  }
  QuietLogger(const QuietLogger&) = delete;
  QuietLogger& operator=(const QuietLogger&) = delete;

 private:
  py::object logger_;
  py::object was_;
  int uncaught_;
};

py::object convert(py::handle file, py::handle filter) {
  py::object data = rt::call(rt::global("json"_n), "loads"_n, rt::call(file, "getvalue_binary"_n));
  if (!PyList_Check(data.ptr())) expected("list", data);
  py::object wanted;
  if (!filter.is_none()) {
    PyObject* s = PySet_New(filter.ptr());
    if (!s) rt::throw_current();
    wanted = py::reinterpret_steal<py::object>(s);
    if (PySet_GET_SIZE(s) == 0) wanted = py::object();
  }
  py::object scene = rt::call(trimesh_attr("Scene"_n));
  // Records are walked by index: the list belongs to this call alone.
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(data.ptr()); ++i) {
    py::handle record = PyList_GET_ITEM(data.ptr(), i);
    if (wanted) {
      py::object id = rt::call(item(record, "Id"), "replace"_n, "-", "");
      const int in = PySet_Contains(wanted.ptr(), id.ptr());
      if (in < 0) rt::throw_current();
      if (!in) continue;
    }
    for (py::handle entry : item(record, "GeometryEntries")) {
      add_mesh(scene, entry);
      add_path(scene, entry);
      add_points(scene, entry);
    }
  }
  py::object gltf = rt::getattr(trimesh_attr("exchange"_n), "gltf"_n);
  py::object glb = rt::call(rt::getattr(gltf, "export_glb"_n), scene);
  py::object out = rt::call(rt::global("File"_n));
  rt::Closing stream(rt::call(out, "open_binary"_n));
  rt::call(stream.get(), "write"_n, glb);
  stream.close();
  return out;
}

}  // namespace

void declare_geometry(rt::Module& m) {
  m.body("convert_geometry_to_glb", [](rt::Handle file, rt::Handle filter) {
    QuietLogger quiet(rt::global("trimesh_logger"_n));
    return convert(file, filter);
  });
}

}  // namespace lumora::dynamo
