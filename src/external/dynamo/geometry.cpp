// convert_geometry_to_glb: Dynamo's packed triangles, line segments and points as one GLB.
#include "external/dynamo/algo/packed.hpp"
#include "external/dynamo/dynamo.hpp"
#include "runtime/base64.hpp"

#include <pybind11/numpy.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace lumora::dynamo {

namespace {

using DoubleArray = py::array_t<double, py::array::c_style>;
using ByteArray = py::array_t<std::uint8_t, py::array::c_style>;
using IndexArray = py::array_t<std::int64_t, py::array::c_style>;

// Where a geometry entry sits in the file, for the messages about it.
struct Place {
  Py_ssize_t record = 0;
  Py_ssize_t entry = -1;  // -1: the record itself

  std::string text() const {
    const std::string r = "record " + std::to_string(record);
    return entry < 0 ? "geometry " + r : "geometry entry " + std::to_string(entry) + " of " + r;
  }
};

// What a JSON value is, for the messages about a value of the wrong kind.
const char* json_kind(py::handle value) {
  if (value.is_none()) return "null";
  if (PyBool_Check(value.ptr())) return "a boolean";
  if (PyLong_Check(value.ptr()) || PyFloat_Check(value.ptr())) return "a number";
  if (PyUnicode_Check(value.ptr())) return "a string";
  if (PyList_Check(value.ptr())) return "an array";
  if (PyDict_Check(value.ptr())) return "an object";
  return Py_TYPE(value.ptr())->tp_name;
}

std::string capitalised(std::string text) {
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// `container[key]` of a record or entry, which must be an object: another value is a TypeError
// and a missing key a KeyError, each saying which record or entry it is.
py::object member(py::handle container, rt::Name key, const Place& at) {
  if (!PyDict_Check(container.ptr()))
    rt::raise(PyExc_TypeError,
              capitalised(at.text()) + " is " + json_kind(container) + ", not an object");
  PyObject* v = PyDict_GetItemWithError(container.ptr(), key.ptr());
  if (v) return rt::borrow(v);
  if (PyErr_Occurred()) rt::throw_current();
  rt::raise(PyExc_KeyError, capitalised(at.text()) + " has no member '" + key.c_str() + "'");
}

// The text of a packed member that is decoded here: an exact str of ASCII characters whose
// length and padding are those of canonical base64 and whose bytes make whole 4-byte values.
std::optional<std::string_view> canonical_text(py::handle value) {
  if (!PyUnicode_CheckExact(value.ptr()) || !PyUnicode_IS_ASCII(value.ptr())) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(PyUnicode_1BYTE_DATA(value.ptr())),
                              static_cast<std::size_t>(PyUnicode_GET_LENGTH(value.ptr())));
  const auto size = base64::decoded_size(text);
  if (!size || *size % kPackedValueBytes != 0) return std::nullopt;
  return text;
}

// The bytes of a packed member as Python's base64.b64decode gives them, and their size in
// whole 4-byte values. A short last group is unpacked with `format` by the struct module, whose
// error it is.
std::pair<py::object, std::size_t> python_decoded(py::handle value, const char* format) {
  py::object decoded = rt::call(rt::global("base64"_n), "b64decode"_n, value);
  if (!PyBytes_Check(decoded.ptr())) expected("bytes", decoded);
  const auto size = static_cast<std::size_t>(PyBytes_GET_SIZE(decoded.ptr()));
  const std::size_t whole = size - size % kPackedValueBytes;
  if (whole != size) {
    const py::bytes last(PyBytes_AS_STRING(decoded.ptr()) + whole, size - whole);
    rt::call(rt::global("struct"_n), "unpack"_n, format, last);
  }
  return {std::move(decoded), whole};
}

// Decodes a packed member into `target`: `target.start(bytes)` gets the byte count and makes
// room, then `target(piece, n)` takes the bytes piece by piece (base64::decode_pieces). Canonical
// text is decoded here; any other value, and text that holds a character outside the alphabet,
// goes to Python's decoder, so its lenient rules and its errors hold as they are. Checks that
// can fail come after the decoding, so that a fault in the text is reported first.
template <class Target>
void decode(py::handle entry, rt::Name name, const Place& at, Target& target) {
  const py::object value = member(entry, name, at);
  if (const auto text = canonical_text(value)) {
    target.start(*base64::decoded_size(*text));
    if (base64::decode_pieces(*text, target)) return;
  }
  const auto [b, size] = python_decoded(value, Target::kFormat);
  const auto* data = reinterpret_cast<const unsigned char*>(PyBytes_AS_STRING(b.ptr()));
  target.start(size);
  target(data, size);
}

// A NaN or infinite coordinate of a mesh or a point cloud would be exported into a GLB whose
// JSON cannot hold it, as if the export had succeeded; it is refused here, naming the member
// and the vertex `bad` of `v`.
void refuse_non_finite(const double* v, std::size_t bad, rt::Name name, const Place& at,
                       const char* what) {
  const double* c = v + 3 * bad;
  const bool nan = std::isnan(c[0]) || std::isnan(c[1]) || std::isnan(c[2]);
  rt::raise(PyExc_ValueError, std::string("'") + name.c_str() + "' of " + at.text() + ": " + what +
                                  " " + std::to_string(bad) + " has a coordinate that is " +
                                  (nan ? "not a number (NaN)" : "infinite"));
}

// Packed vertices as (copies * n, 3) doubles, the copy negated when `negate_copy` is set; the
// first vertex with a coordinate that is not finite is noted on the way.
class VertexTarget {
 public:
  static constexpr const char* kFormat = "<f";  // one packed coordinate

  VertexTarget(int copies, bool negate_copy) : copies_(copies), negate_(negate_copy) {}

  void start(std::size_t bytes) {
    n_ = packed_vertex_count(bytes);
    out_ = DoubleArray({static_cast<py::ssize_t>(copies_ * n_), py::ssize_t{3}});
    done_ = 0;
    first_bad_ = n_;
  }
  // Each piece but the last holds whole vertices; one or two floats left over are dropped.
  void operator()(const unsigned char* in, std::size_t bytes) {
    const std::size_t k = std::min(bytes / (3 * kPackedValueBytes), n_ - done_);
    double* dst = out_.mutable_data() + 3 * done_;
    if (!unpack_vertices(in, k, dst) && first_bad_ == n_) {
      const std::size_t bad = first_non_finite(dst, k);
      if (bad < k) first_bad_ = done_ + bad;
    }
    if (copies_ == 2) copy_vertices(dst, k, dst + 3 * n_, negate_);
    done_ += k;
  }

  DoubleArray take(rt::Name name, const Place& at, const char* what) {
    if (first_bad_ < n_) refuse_non_finite(out_.data(), first_bad_, name, at, what);
    return take();
  }
  // The vertices, whatever their coordinates.
  DoubleArray take() { return std::move(out_); }

 private:
  int copies_;
  bool negate_;
  DoubleArray out_;
  std::size_t n_ = 0, done_ = 0, first_bad_ = 0;
};

// `copies` times the n packed vertices of a member as (copies * n, 3) doubles; the copy is
// negated when `negate_copy` is set.
DoubleArray vertices(py::handle entry, rt::Name name, const Place& at, const char* what,
                     int copies = 1, bool negate_copy = false) {
  VertexTarget target(copies, negate_copy);
  decode(entry, name, at, target);
  return target.take(name, at, what);
}

std::size_t rows(const py::array& a) {
  return static_cast<std::size_t>(a.shape(0));
}

// Packed colours, every `step`-th from the first, `copies` times over, as (rows, 4) red,
// green, blue, alpha bytes.
class ColorTarget {
 public:
  static constexpr const char* kFormat = "<I";  // one packed colour

  ColorTarget(std::size_t step, int copies) : step_(step), copies_(copies) {}

  void start(std::size_t bytes) {
    n_ = bytes / kPackedValueBytes;
    taken_ = (n_ + step_ - 1) / step_;
    out_ = ByteArray({static_cast<py::ssize_t>(copies_ * taken_), py::ssize_t{4}});
    done_ = 0;
  }
  void operator()(const unsigned char* in, std::size_t bytes) {
    const std::size_t count = bytes / kPackedValueBytes;
    std::uint8_t* dst = out_.mutable_data();
    if (step_ == 1) {
      unpack_colors(in, count, dst + 4 * done_);
      if (copies_ == 2) unpack_colors(in, count, dst + 4 * (taken_ + done_));
    } else {
      // The first colour of this piece that is taken, counted over the whole member.
      for (std::size_t i = (step_ - done_ % step_) % step_; i < count; i += step_)
        unpack_colors(in + i * kPackedValueBytes, 1, dst + 4 * ((done_ + i) / step_));
    }
    done_ += count;
  }

  // Whether the member holds no colours at all.
  bool empty() const { return n_ == 0; }
  // The colours taken, whatever their count. With none at all, the empty list that the
  // mesh library refuses with its own error, not the empty array whose count it checks.
  py::object take() {
    if (n_ == 0) return py::list();
    return std::move(out_);
  }
  // The colours; they must be one per each of the `expected_count` `what`.
  ByteArray take(rt::Name name, std::size_t expected_count, const char* what) {
    if (n_ != expected_count)
      rt::raise(PyExc_ValueError, std::string("'") + name.c_str() + "' holds " +
                                      std::to_string(n_) + " colours for " +
                                      std::to_string(expected_count) + " " + what);
    return std::move(out_);
  }

 private:
  std::size_t step_;
  int copies_;
  ByteArray out_;
  std::size_t n_ = 0, taken_ = 0, done_ = 0;
};

// The colours of a member, which must be one per vertex, `copies` times over, as (rows, 4)
// red, green, blue, alpha bytes.
ByteArray colors(py::handle entry, rt::Name name, const Place& at, std::size_t expected_count,
                 const char* what, int copies = 1) {
  ColorTarget target(1, copies);
  decode(entry, name, at, target);
  return target.take(name, expected_count, what);
}

py::object trimesh_attr(rt::Name name) {
  return rt::getattr(rt::global("trimesh"_n), name);
}
py::object color_visuals(py::handle vertex_colors) {
  return rt::call(rt::getattr(trimesh_attr("visual"_n), "ColorVisuals"_n),
                  rt::kw("vertex_colors"_n, vertex_colors));
}

// The triangles of an entry as one two-sided mesh: the corners followed by a copy of them with
// the normals reversed, which carries every face reversed. Built in one pass, these are the
// arrays a first one-sided mesh (processing off) would give back to be stacked.
void add_mesh(py::handle scene, py::handle entry, const Place& at) {
  const DoubleArray v = vertices(entry, "TriangleVertices"_n, at, "vertex", /*copies=*/2);
  const std::size_t n = rows(v) / 2;
  if (n == 0) return;

  const DoubleArray normals = vertices(entry, "TriangleNormals"_n, at, "normal", 2, true);
  if (rows(normals) != 2 * n)
    rt::raise(PyExc_ValueError, "'TriangleNormals' holds " + std::to_string(rows(normals) / 2) +
                                    " normals for " + std::to_string(n) + " triangle vertices");
  const ByteArray c =
      colors(entry, "TriangleVertexColors"_n, at, n, "triangle vertices", /*copies=*/2);

  const std::size_t k = n / 3;
  IndexArray faces({static_cast<py::ssize_t>(2 * k), py::ssize_t{3}});
  two_sided_faces(n, faces.mutable_data());

  rt::call(scene, "add_geometry"_n,
           rt::call(trimesh_attr("Trimesh"_n), rt::kw("vertices"_n, v),
                    rt::kw("vertex_normals"_n, normals), rt::kw("faces"_n, faces),
                    rt::kw("visual"_n, color_visuals(c)), rt::kw("process"_n, false)));
}

// The line segments of an entry as one path. The path refuses coordinates that are not finite
// itself, with its own error.
void add_path(py::handle scene, py::handle entry, const Place& at) {
  VertexTarget vertex_target(1, false);
  decode(entry, "LineStripVertices"_n, at, vertex_target);
  const DoubleArray p = vertex_target.take();
  const std::size_t m = rows(p);
  if (m == 0) return;
  if (m % 2 != 0)
    rt::raise(PyExc_ValueError, "'LineStripVertices' holds " + std::to_string(m) +
                                    " vertices, which do not pair up into line segments");
  // Each segment takes the colour of its first end point; the path itself refuses a count
  // that is not one per segment.
  ColorTarget target(2, 1);
  decode(entry, "LineStripColors"_n, at, target);
  const py::object c = target.take();
  const py::object path = trimesh_attr("path"_n);
  const py::object line_type = rt::getattr(rt::getattr(path, "entities"_n), "Line"_n);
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

// The points of an entry as one cloud. No colours at all go to the cloud, which refuses them
// itself; another count that is not one per point is refused here, as the cloud would write
// every point black.
void add_points(py::handle scene, py::handle entry, const Place& at) {
  const DoubleArray q = vertices(entry, "PointVertices"_n, at, "vertex");
  if (rows(q) == 0) return;
  ColorTarget target(1, 1);
  decode(entry, "PointVertexColors"_n, at, target);
  const py::object c = target.empty()
                           ? target.take()
                           : py::object(target.take("PointVertexColors"_n, rows(q), "points"));
  const py::object cloud = rt::getattr(trimesh_attr("points"_n), "PointCloud"_n);
  rt::call(scene, "add_geometry"_n,
           rt::call(cloud, rt::kw("vertices"_n, q), rt::kw("colors"_n, c)));
}

// The set of wanted ids, or null for all (no filter or an empty one).
py::object wanted_ids(py::handle filter) {
  if (filter.is_none()) return py::object();
  py::object wanted = rt::steal(PySet_New(filter.ptr()));
  return PySet_GET_SIZE(wanted.ptr()) == 0 ? py::object() : wanted;
}

// Whether the record's "Id", without its dashes, is wanted. An "Id" that is not a string is an
// AttributeError, the error its missing `replace` would give, naming the record.
bool passes(py::handle record, const py::object& wanted, const Place& at) {
  if (!wanted) return true;
  const py::object raw = member(record, "Id"_n, at);
  if (!PyUnicode_Check(raw.ptr()))
    rt::raise(PyExc_AttributeError,
              "'Id' of " + at.text() + " is " + json_kind(raw) + ", not a string");
  const py::object id = rt::call(raw, "replace"_n, "-", "");
  const int in = PySet_Contains(wanted.ptr(), id.ptr());
  if (in < 0) rt::throw_current();
  return in == 1;
}

py::object convert(py::handle file, py::handle filter) {
  const py::object data =
      rt::call(rt::global("json"_n), "loads"_n, rt::call(file, "getvalue_binary"_n));
  if (!PyList_Check(data.ptr())) expected("list", data);
  const py::object wanted = wanted_ids(filter);
  const py::object scene = rt::call(trimesh_attr("Scene"_n));
  // Records are walked by index: the list belongs to this call alone.
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(data.ptr()); ++i) {
    const py::handle record = PyList_GET_ITEM(data.ptr(), i);
    Place at{i};
    if (!passes(record, wanted, at)) continue;
    at.entry = 0;
    for (py::handle entry : member(record, "GeometryEntries"_n, Place{i})) {
      add_mesh(scene, entry, at);
      add_path(scene, entry, at);
      add_points(scene, entry, at);
      ++at.entry;
    }
  }
  const py::object gltf = rt::getattr(trimesh_attr("exchange"_n), "gltf"_n);
  const py::object glb = rt::call(rt::getattr(gltf, "export_glb"_n), scene);
  const py::object out = rt::call(rt::global("File"_n));
  rt::Closing stream(rt::call(out, "open_binary"_n));
  rt::call(stream.get(), "write"_n, glb);
  stream.close();
  return out;
}

}  // namespace

void geometry_bodies(rt::Module& m) {
  m.body("convert_geometry_to_glb", [](rt::Handle file, rt::Handle filter) {
    // The mesh library's logger is off while the conversion runs; a failed conversion leaves
    // it off, a successful one switches it on.
    rt::setattr(rt::global("trimesh_logger"_n), "disabled"_n, py::bool_(true));
    py::object glb = convert(file, filter);
    rt::setattr(rt::global("trimesh_logger"_n), "disabled"_n, py::bool_(false));
    return glb;
  });
}

}  // namespace lumora::dynamo
