// Triangle and Polygon, and the polygon helpers circumference_is_clockwise, add_point and
// get_vertices_faces.
#include "geometry/geometry.hpp"

#include "geometry/algo/mesh.hpp"
#include "geometry/algo/polygon.hpp"
#include "geometry/algo/triangulate.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace lumora::geometry {
namespace {

namespace shape = lumora::geometry::shape;
using shape::Points;
using shape::Triangle3;

// The module's own Triangle, and Point's own coordinate properties, their getters and the
// members of its fields, taken once the declarations have run.
struct Own {
  PyObject* triangle = nullptr;
  PyObject* triangle_assembly = nullptr;
  PyObject* property[3] = {nullptr, nullptr, nullptr};
  PyObject* getter[3] = {nullptr, nullptr, nullptr};
  PyObject* field[3] = {nullptr, nullptr, nullptr};
};
Own& own() {
  static Own o;
  return o;
}

void take_own() {
  Own& o = own();
  o.triangle = rt::getattr(rt::this_module(), "Triangle"_n).release().ptr();
  o.triangle_assembly = rt::getattr(rt::this_module(), "TriangleAssembly"_n).release().ptr();
  const rt::Name coords[3] = {"x"_n, "y"_n, "z"_n};
  const rt::Name fields[3] = {"_x"_n, "_y"_n, "_z"_n};
  auto* point = reinterpret_cast<PyTypeObject*>(state().point);
  for (int k = 0; k < 3; ++k) {
    o.property[k] = rt::getattr(state().point, coords[k]).release().ptr();
    o.getter[k] = rt::getattr(o.property[k], "fget"_n).release().ptr();
    o.field[k] = rt::type_lookup(point, fields[k]);  // held by Point, as the module holds it
  }
}

// The members whose replacement changes how a polygon is cut.
const rt::Own own_triangulate("_triangulate_by_earclipping"_n,
                              "Polygon._triangulate_by_earclipping");
const rt::Own own_get_ear("_get_ear"_n, "Polygon._get_ear");
const rt::Own own_convex("_convex_angle_when_ccw"_n, "Polygon._convex_angle_when_ccw");
const rt::Own own_in_triangle("_in_triangle"_n, "Polygon._in_triangle");
const rt::Own own_on_triangle("_on_triangle"_n, "Polygon._on_triangle");
const rt::Own own_triangles("_triangles"_n, "Polygon._triangles");
const rt::Own own_vertices_and_faces("_triangle_vertices_and_faces"_n,
                                     "Polygon._triangle_vertices_and_faces");

const rt::Own own_has_clockwise("has_clockwise_circumference"_n,
                                "Polygon.has_clockwise_circumference");

// circumference_is_clockwise of the module namespace where it is not the kit's own or where an
// app replaced the _current_next it walks with, else null.
py::object replaced_orientation() {
  py::object now = rt::global("circumference_is_clockwise"_n);
  if (now.ptr() == state().circumference_is_clockwise &&
      !replaced("_current_next"_n, state().current_next))
    return py::object();
  return now;
}

// Whether the polygon still tests corners with the module's own tests, on the module's own
// lines and line functions.
bool own_ear_tests(Handle self) {
  return own_convex.used_by(self) && own_in_triangle.used_by(self) &&
         own_on_triangle.used_by(self) && own_segment_names();
}

// Whether the polygon's orientation is still the module's own test.
bool own_orientation(Handle self) {
  return own_has_clockwise.used_by(self) && !replaced_orientation();
}

// Whether none of the members that cut the polygon has been replaced.
bool own_cutting(Handle self) {
  return own_triangulate.used_by(self) && own_get_ear.used_by(self) && own_ear_tests(self) &&
         own_orientation(self);
}

// ---------------------------------------------------------------------------------
// Triangle

py::object vertex_list(Handle p) {
  py::list v;
  for (rt::Name n : {"x"_n, "y"_n, "z"_n}) v.append(float_(attr_double(p, n)));
  return v;
}

// Reads a corner's x, y and z as Triangle.__init__ does, but straight from `_x`, `_y`, `_z`
// of the instance when that cannot give anything else: the class still has Point's own
// properties with their own getters (which return those attributes), plain attribute lookup,
// Point's own `_x`/`_y`/`_z` (no other class attribute of those names), and the values are
// floats. Then the read has no side effects, so each corner is read once for all of its
// triangles.
class CornerReader {
 public:
  // Whether `p` could be read this way; if so, `values` holds the three floats (new
  // references), the objects that the properties return.
  bool read(PyObject* p, PyObject* values[3]) {
    if (!reads(Py_TYPE(p))) return false;
    const rt::InstanceFields::Layout* layout = layout_;
    for (int k = 0; k < 3; ++k) {
      PyObject* stored = layout ? reads_.read(*layout, p, k) : nullptr;
      py::object v = stored ? rt::borrow(stored) : rt::getattr_or_null(p, field(k));
      if (!v || !PyFloat_CheckExact(v.ptr())) {
        for (int i = 0; i < k; ++i) Py_DECREF(values[i]);
        return false;
      }
      values[k] = v.release().ptr();
    }
    return true;
  }

  // Whether instances of `type` are read this way (when their values are floats).
  bool reads(PyTypeObject* type) {
    if (type == last_type_) return last_ok_;
    last_type_ = type;
    last_ok_ = check_type(type);
    layout_ = last_ok_ ? reads_.layout_now(type) : nullptr;
    return last_ok_;
  }

 private:
  static rt::Name field(int k) {
    const rt::Name n[3] = {"_x"_n, "_y"_n, "_z"_n};
    return n[k];
  }

  bool check_type(PyTypeObject* type) {
    if (type->tp_getattro != PyObject_GenericGetAttr || !getters_own()) return false;
    const rt::Name public_names[3] = {"x"_n, "y"_n, "z"_n};
    for (int k = 0; k < 3; ++k) {
      if (rt::type_lookup(type, public_names[k]) != own().property[k]) return false;
      if (rt::type_lookup(type, field(k)) != own().field[k]) return false;
    }
    return true;
  }

  // Whether the properties still call their own getters (property.__init__ can swap them).
  bool getters_own() {
    if (getters_checked_ < 0) {
      getters_checked_ = 1;
      for (int k = 0; k < 3 && getters_checked_; ++k) {
        const py::object g =
            own().property[k] ? rt::getattr_or_null(own().property[k], "fget"_n) : py::object();
        if (!g) {
          getters_checked_ = 0;
          break;
        }
        if (g.ptr() != own().getter[k]) getters_checked_ = 0;
      }
    }
    return getters_checked_ == 1;
  }

  rt::InstanceFields& reads_ = point_fields();
  PyTypeObject* last_type_ = nullptr;
  bool last_ok_ = false;
  const rt::InstanceFields::Layout* layout_ = nullptr;  // where the type's fields are kept
  int getters_checked_ = -1;
};

// A corner of a triangle: the point, and its coordinates when they were read already.
struct Corner {
  PyObject* point;
  PyObject* const* values;  // its x, y, z; nullptr: read through the point's attributes
};

// The coordinates read of corners, held until the triangles are made.
class CornerValues {
 public:
  explicit CornerValues(size_t n) : values_(n, {nullptr, nullptr, nullptr}) {}
  ~CornerValues() {
    for (auto& v : values_)
      for (PyObject* o : v) Py_XDECREF(o);
  }
  CornerValues(const CornerValues&) = delete;
  CornerValues& operator=(const CornerValues&) = delete;
  PyObject** of(size_t j) { return values_[j].data(); }
  bool read(size_t j) const { return values_[j][0] != nullptr; }

 private:
  std::vector<std::array<PyObject*, 3>> values_;
};

py::object vertex_list_of(const Corner& c) {
  if (!c.values) return vertex_list(c.point);
  py::object v = rt::steal(PyList_New(3));
  for (int k = 0; k < 3; ++k) PyList_SET_ITEM(v.ptr(), k, Py_NewRef(c.values[k]));
  return v;
}

void init_triangle(Handle self, Handle p1, Handle p2, Handle p3) {
  py::list profile;
  for (Handle p : {p1, p2, p3}) profile.append(p);
  py::list vertices;
  for (Handle p : {p1, p2, p3}) vertices.append(vertex_list(p));
  rt::setattr(self, "profile"_n, profile);
  rt::setattr(self, "vertices"_n, vertices);
}

// Triangle(p1, p2, p3) of the module namespace; the module's own class is filled directly,
// with the attributes its __init__ sets, in the same order.
py::object new_triangle(const Corner (&c)[3]) {
  py::object cls = rt::global("Triangle"_n);
  if (cls.ptr() != own().triangle)
    return rt::call(cls, Handle(c[0].point), Handle(c[1].point), Handle(c[2].point));
  static PyObject* empty = PyTuple_New(0);
  auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
  py::object t = rt::steal(type->tp_new(type, empty, nullptr));
  py::object profile = rt::steal(PyList_New(3));
  for (int k = 0; k < 3; ++k) PyList_SET_ITEM(profile.ptr(), k, Py_NewRef(c[k].point));
  py::object vertices = rt::steal(PyList_New(3));
  for (int k = 0; k < 3; ++k)
    PyList_SET_ITEM(vertices.ptr(), k, vertex_list_of(c[k]).release().ptr());
  rt::setattr(t, "profile"_n, profile);
  rt::setattr(t, "vertices"_n, vertices);
  return t;
}

// Whether `cls` is the module's own Triangle with plain instance creation and attribute
// setting, so that building one runs no Python code: no class attribute that intercepts
// setting `profile` or `vertices` either (a property's setter is Python code).
bool plain_own_triangle(Handle cls) {
  if (cls.ptr() != own().triangle) return false;
  auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
  if (type->tp_new != PyBaseObject_Type.tp_new || type->tp_setattro != PyObject_GenericSetAttr)
    return false;
  for (rt::Name name : {"profile"_n, "vertices"_n}) {
    PyObject* attr = rt::type_lookup(type, name);
    if (attr && Py_TYPE(attr)->tp_descr_set) return false;
  }
  return true;
}

py::object new_triangle(PyObject* p1, PyObject* p2, PyObject* p3) {
  Corner c[3] = {{p1, nullptr}, {p2, nullptr}, {p3, nullptr}};
  CornerValues values(3);
  if (plain_own_triangle(rt::global("Triangle"_n))) {
    CornerReader reader;
    // Up to the first corner read through its attributes, which may run code.
    for (int k = 0; k < 3 && reader.read(c[k].point, values.of(k)); ++k) c[k].values = values.of(k);
  }
  return new_triangle(c);
}

// profile[0], profile[1], profile[2] by index.
std::array<Vec3, 3> profile_coords(Handle triangle) {
  py::object profile = rt::getattr(triangle, "profile"_n);
  std::array<Vec3, 3> c;
  for (int i = 0; i < 3; ++i) c[i] = point_coords(item(profile, i));
  return c;
}

std::array<Vec3, 3> vertex_coords(Handle triangle) {
  py::object vertices = rt::getattr(triangle, "vertices"_n);
  std::array<Vec3, 3> c;
  for (int i = 0; i < 3; ++i) {
    py::object v = item(vertices, i);
    double xyz[3];
    for (int k = 0; k < 3; ++k) xyz[k] = rt::as_double(item(v, k));
    c[i] = {xyz[0], xyz[1], xyz[2]};
  }
  return c;
}

double triangle_area_of(Handle self) {
  const auto p = profile_coords(self);
  return shape::triangle_area(p[0], p[1], p[2]);
}

void triangle_bodies(rt::Module& m) {
  m.body("Triangle.__init__", init_triangle);
  m.body("Triangle.area", triangle_area_of);
  m.body("Triangle.centroid", [](Handle self) {
    const auto v = vertex_coords(self);
    const Vec3 g = shape::triangle_centroid(v[0], v[1], v[2]);
    return py::make_tuple(g.x, g.y, g.z);
  });
  m.body("Triangle.moment_of_inertia", [](Handle self) {
    const auto v = vertex_coords(self);
    const auto [ix, iy] =
        shape::triangle_moment_of_inertia(v[0], v[1], v[2], triangle_area_of(self));
    return py::make_tuple(ix, iy);
  });
  m.body("Triangle.__repr__", [](Handle self) {
    py::object profile = rt::steal(
        PySequence_Fast(rt::getattr(self, "profile"_n).ptr(), "cannot unpack non-iterable object"));
    // The corners as they are now, held: a corner's repr may change the list.
    if (PyList_Check(profile.ptr())) profile = rt::steal(PyList_AsTuple(profile.ptr()));
    const Py_ssize_t n = PySequence_Fast_GET_SIZE(profile.ptr());
    if (n != 3) unpack_error(3, n);
    PyObject** p = PySequence_Fast_ITEMS(profile.ptr());
    // The corners' texts in turn.
    std::string text = "<Triangle (" + rt::repr(p[0]);
    text += ", " + rt::repr(p[1]);
    text += ", " + rt::repr(p[2]);
    return py::str(text + ")>");
  });
}

// ---------------------------------------------------------------------------------
// Polygon

// TriangleAssembly(triangles, skip_duplicate_vertices_check=flag)._get_vertices_and_faces().
py::object triangle_vertices_faces(Handle triangles, Handle skip_duplicates) {
  py::object assembly = rt::call(rt::global("TriangleAssembly"_n), triangles,
                                 rt::kw("skip_duplicate_vertices_check"_n, skip_duplicates));
  return rt::call(assembly, "_get_vertices_and_faces"_n);
}

Points polygon_points(Handle self) {
  return coords_of(rt::getattr(self, "points"_n));
}

py::object triangles_of(Handle points, const std::vector<Triangle3>& tris) {
  py::object fast = rt::steal(PySequence_Fast(points.ptr(), "expected a sequence of points"));
  // The corners as they are now, held: a replaced Triangle may change the list meanwhile.
  if (PyList_Check(fast.ptr())) fast = rt::steal(PyList_AsTuple(fast.ptr()));
  PyObject** items = PySequence_Fast_ITEMS(fast.ptr());
  const size_t n = static_cast<size_t>(PySequence_Fast_GET_SIZE(fast.ptr()));
  // Each corner is read once, on its first use, while no Python code has run since: up to a
  // replaced Triangle class, a Triangle with its own creation or attribute setting, or a
  // corner read through its attributes. From there on corners are read as Triangle reads them.
  CornerValues values(n);
  CornerReader reader;
  bool quiet = true;
  const rt::CollectorPause pause;
  py::object out = rt::steal(PyList_New(static_cast<Py_ssize_t>(tris.size())));
  Py_ssize_t i = 0;
  for (const Triangle3& t : tris) {
    Corner c[3];
    if (!plain_own_triangle(rt::global("Triangle"_n))) quiet = false;
    for (int k = 0; k < 3; ++k) {
      const size_t j = t[k];
      c[k] = {items[j], nullptr};
      if (quiet && !values.read(j) && !reader.read(items[j], values.of(j))) quiet = false;
      if (quiet) c[k].values = values.of(j);
    }
    // The list owns its items as they come; after a failure the rest stays empty.
    PyList_SET_ITEM(out.ptr(), i++, new_triangle(c).release().ptr());
  }
  return out;
}

// The corners of a polygon read once for both the kernel and the triangles: when every
// corner is a Point that CornerReader reads (its x, y and z are Point's own properties, which
// give `_x`, `_y` and `_z`, and those are floats), `values` gets the float objects and `pts`
// their values. Reading this way runs no Python code; false where one corner does not qualify.
bool read_plain_corners(PyObject* const* items, size_t n, CornerValues& values, Points& pts) {
  CornerReader reader;
  auto* point_type = reinterpret_cast<PyTypeObject*>(state().point);
  PyTypeObject* checked = nullptr;
  for (size_t j = 0; j < n; ++j) {
    PyTypeObject* type = Py_TYPE(items[j]);
    if (type == checked) continue;
    if (!PyType_IsSubtype(type, point_type) || !reader.reads(type)) return false;
    checked = type;
  }
  pts.resize(n);
  for (size_t j = 0; j < n; ++j) {
    PyObject** xyz = values.of(j);
    if (!reader.read(items[j], xyz)) return false;
    pts[j] = {PyFloat_AS_DOUBLE(xyz[0]), PyFloat_AS_DOUBLE(xyz[1]), PyFloat_AS_DOUBLE(xyz[2])};
  }
  return true;
}

// The module's own Triangle, made as new_triangle makes it (its attributes set through the
// generic attribute store, in its __init__'s order), from corners whose coordinates were read
// already: no Python code runs, so the class is checked once for all of them.
class OwnTriangles {
 public:
  // Whether the module namespace's Triangle is the module's own, plain one.
  static bool usable() { return plain_own_triangle(rt::global("Triangle"_n)); }

  PyObject* make(PyObject* const (&point)[3], PyObject* const* const (&xyz)[3]) const {
    py::object t = rt::steal(type_->tp_new(type_, empty(), nullptr));
    py::object profile = rt::steal(PyList_New(3));
    for (int k = 0; k < 3; ++k) PyList_SET_ITEM(profile.ptr(), k, Py_NewRef(point[k]));
    py::object vertices = rt::steal(PyList_New(3));
    for (int k = 0; k < 3; ++k) {
      PyObject* v = PyList_New(3);
      if (!v) rt::throw_current();
      for (int i = 0; i < 3; ++i) PyList_SET_ITEM(v, i, Py_NewRef(xyz[k][i]));
      PyList_SET_ITEM(vertices.ptr(), k, v);
    }
    if (PyObject_GenericSetAttr(t.ptr(), "profile"_n.ptr(), profile.ptr()) < 0 ||
        PyObject_GenericSetAttr(t.ptr(), "vertices"_n.ptr(), vertices.ptr()) < 0)
      rt::throw_current();
    return t.release().ptr();
  }

 private:
  static PyObject* empty() {
    static PyObject* e = PyTuple_New(0);
    return e;
  }

  PyTypeObject* type_ = reinterpret_cast<PyTypeObject*>(own().triangle);
};

// The triangles of the kernel on corners read by read_plain_corners, by the module's own
// Triangle (OwnTriangles::usable).
py::object own_triangles_of(PyObject* const* items, const std::vector<Triangle3>& tris,
                            CornerValues& values) {
  const OwnTriangles make;
  py::object out = rt::steal(PyList_New(static_cast<Py_ssize_t>(tris.size())));
  Py_ssize_t i = 0;
  for (const Triangle3& t : tris) {
    PyObject* const point[3] = {items[t[0]], items[t[1]], items[t[2]]};
    PyObject* const* const xyz[3] = {values.of(t[0]), values.of(t[1]), values.of(t[2])};
    PyList_SET_ITEM(out.ptr(), i++, make.make(point, xyz));
  }
  return out;
}

std::vector<Triangle3> triangles_of_corners(Handle self, const Points& pts,
                                            const algo::LineTolerances& tol);

// _triangulate_by_earclipping by the kernel (the ear step and corner tests are the module's
// own).
py::object triangulate_own(Handle self) {
  py::object points = rt::getattr(self, "points"_n);
  const algo::LineTolerances tol = line_tolerances();
  if (PyList_CheckExact(points.ptr()) || PyTuple_CheckExact(points.ptr())) {
    // The corners as they are now, held: the triangles are made of these.
    py::object held =
        PyList_CheckExact(points.ptr()) ? rt::steal(PyList_AsTuple(points.ptr())) : points;
    PyObject* const* items = PySequence_Fast_ITEMS(held.ptr());
    const size_t n = static_cast<size_t>(PySequence_Fast_GET_SIZE(held.ptr()));
    // Many small lists are made at once, none of them in a cycle.
    const rt::CollectorPause pause;
    CornerValues values(n);
    Points pts;
    if (read_plain_corners(items, n, values, pts)) {
      const std::vector<Triangle3> tris = triangles_of_corners(self, pts, tol);
      if (OwnTriangles::usable()) return own_triangles_of(items, tris, values);
      return triangles_of(points, tris);
    }
  }
  const std::vector<Triangle3> tris = triangles_of_corners(self, coords_of(points), tol);
  return triangles_of(points, tris);
}

}  // namespace

py::object triangles_of_points(Handle points, const std::vector<std::array<size_t, 3>>& tris) {
  const py::object items = rt::steal(PySequence_Tuple(points.ptr()));
  PyObject* const* corners = PySequence_Fast_ITEMS(items.ptr());
  const size_t n = static_cast<size_t>(PyTuple_GET_SIZE(items.ptr()));
  const rt::CollectorPause pause;
  CornerValues values(n);
  Points pts;
  if (OwnTriangles::usable() && read_plain_corners(corners, n, values, pts))
    return own_triangles_of(corners, tris, values);
  return triangles_of(items, tris);
}

py::object plain_corner_values(Handle points) {
  if (!OwnTriangles::usable()) return py::object();
  PyObject* const* items = PySequence_Fast_ITEMS(points.ptr());
  const size_t n = static_cast<size_t>(PyTuple_GET_SIZE(points.ptr()));
  CornerValues values(n);
  Points pts;
  if (!read_plain_corners(items, n, values, pts)) return py::object();
  py::object out = rt::steal(PyTuple_New(static_cast<Py_ssize_t>(3 * n)));
  for (size_t j = 0; j < n; ++j)
    for (size_t k = 0; k < 3; ++k)
      PyTuple_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(3 * j + k), Py_NewRef(values.of(j)[k]));
  return out;
}

py::object own_triangles_with_values(Handle points, Handle known,
                                     const std::vector<std::array<size_t, 3>>& tris) {
  PyObject* const* items = PySequence_Fast_ITEMS(points.ptr());
  const size_t n = static_cast<size_t>(PyTuple_GET_SIZE(points.ptr()));
  const size_t m = static_cast<size_t>(PyTuple_GET_SIZE(known.ptr())) / 3;
  const rt::CollectorPause pause;
  CornerValues values(n), rest(n - m);
  Points pts;
  if (!read_plain_corners(items + m, n - m, rest, pts)) return triangles_of(points, tris);
  for (size_t j = 0; j < n; ++j)
    for (size_t k = 0; k < 3; ++k)
      values.of(j)[k] =
          Py_NewRef(j < m ? PyTuple_GET_ITEM(known.ptr(), 3 * j + k) : rest.of(j - m)[k]);
  return own_triangles_of(items, tris, values);
}

namespace {

// circumference_is_clockwise on the pairs of the module's _current_next.
bool clockwise_by_steps(Handle circumference) {
  if (!equals(item(circumference, 0), item(circumference, -1)))
    rt::raise(PyExc_ValueError, "Startpoint is not equal to endpoint");
  for (py::object& p : rt::iterate(circumference))
    if (!algo::is_close(point_coords(p).z, 0.0, algo::Tolerance{1e-9, 0.0}))
      rt::raise(PyExc_ValueError, "Points should line in x,y-plane");
  Points ends;  // the two points of each pair in turn
  double sum = 0.0;
  for_pairs(circumference, [&](Handle current, Handle next) {
    const Vec3 c = point_coords(current), n = point_coords(next);
    ends.insert(ends.end(), {c, n});
    sum += (n.x - c.x) * (n.y + c.y);
  });
  if (!std::isfinite(sum)) {
    // Terms that overflow are summed again on coordinates scaled down alike.
    const int k = shape::orientation_scale(ends);
    sum = 0.0;
    for (size_t i = 0; i < ends.size(); i += 2)
      sum += shape::orientation_sum_scaled({ends[i], ends[i + 1]}, k);
  }
  return sum >= 0;
}

// circumference_is_clockwise of the ring closed with its first point, by the module's function
// (an app's where it replaced it).
bool ring_clockwise(Handle circumference) {
  if (py::object orientation = replaced_orientation()) {
    py::list ring(rt::steal(PySequence_List(circumference.ptr())));
    if (PyList_GET_SIZE(ring.ptr()) == 0) index_out_of_range();
    ring.append(ring[0]);
    return rt::truth(rt::call(orientation, ring));
  }
  Points ring = coords_of(circumference);
  if (ring.empty()) index_out_of_range();
  ring.push_back(ring.front());
  return shape::circumference_is_clockwise(ring, line_tolerances());
}

// The corner tests of the ear search through the polygon's own (possibly replaced) methods.
struct MethodTests {
  Handle self;
  Handle circumference;
  PyObject** c;
  bool clockwise() const { return ring_clockwise(circumference); }
  bool convex(size_t i1, size_t i2, size_t i3) const {
    return rt::truth(
        rt::call(self, "_convex_angle_when_ccw"_n, Handle(c[i1]), Handle(c[i2]), Handle(c[i3])));
  }
  bool blocks(size_t i1, size_t i2, size_t i3, size_t k) const {
    PyObject* p = c[k];
    if (equals(p, c[i1]) || equals(p, c[i2]) || equals(p, c[i3])) return false;
    return rt::truth(rt::call(self, "_in_triangle"_n, Handle(c[i1]), Handle(c[i2]), Handle(c[i3]),
                              Handle(p))) ||
           rt::truth(rt::call(self, "_on_triangle"_n, Handle(c[i1]), Handle(c[i2]), Handle(c[i3]),
                              Handle(p)));
  }
};

// _get_ear: one ear off the circumference, by the module's own corner tests or by the
// polygon's replaced ones.
py::object get_ear(Handle self, Handle circumference) {
  py::object fast =
      rt::steal(PySequence_Fast(circumference.ptr(), "expected a sequence of points"));
  // The corners as they are now, held: the corner tests may change the list meanwhile.
  if (PyList_Check(fast.ptr())) fast = rt::steal(PyList_AsTuple(fast.ptr()));
  const size_t n = static_cast<size_t>(PySequence_Fast_GET_SIZE(fast.ptr()));
  PyObject** items = PySequence_Fast_ITEMS(fast.ptr());
  shape::EarStep step;
  if (own_ear_tests(self)) {
    // The orientation test first, by an app's function where it replaced the module's.
    const bool own = !replaced_orientation();
    if (!own && ring_clockwise(fast))
      rt::raise(PyExc_ValueError, "Circumference should be counter clockwise");
    const Points circ = coords_of(fast);
    step = guarded([&] { return shape::get_ear(circ, line_tolerances(), own); });
  } else {
    step = shape::find_ear(n, MethodTests{self, fast, items});
  }
  py::list rest;
  if (!step.last)
    for (size_t k = 0; k < n; ++k)
      if (k != step.removed) rest.append(items[k]);
  return py::make_tuple(new_triangle(items[step.ear[0]], items[step.ear[1]], items[step.ear[2]]),
                        rest);
}

// Ear clipping with the polygon's own (possibly replaced) ear step.
py::object triangulate_by_steps(Handle self) {
  // A copy: the polygon's own list stays as it is.
  py::list circumference(rt::steal(PySequence_List(rt::getattr(self, "points"_n).ptr())));
  if (rt::truth(rt::call(self, "has_clockwise_circumference"_n)) &&
      PyList_Reverse(circumference.ptr()) < 0)
    rt::throw_current();
  py::list result;
  py::object circ = circumference;
  while (PyObject_Length(circ.ptr()) >= 3) {
    if (ring_clockwise(circ))
      rt::raise(PyExc_ValueError, "Circumference should be counter clockwise");
    py::tuple pair = py::tuple(rt::call(self, "_get_ear"_n, circ));
    result.append(pair[0]);
    circ = pair[1];
  }
  return result;
}

// ---------------------------------------------------------------------------------
// What a polygon knows of its corners

bool same_bits(const Points& a, const Points& b) {
  // Compared bit for bit: a coordinate that is NaN matches itself, -0.0 does not match 0.0.
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0);
}

bool same_tolerance(const algo::Tolerance& a, const algo::Tolerance& b) {
  return a.rel == b.rel && a.abs == b.abs;
}

// What a polygon's section was derived from: the coordinates of its corners as they were read
// for it, and the tolerances. The section is a function of these alone, so a record whose
// coordinates match those read again gives the section without cutting the polygon again.
struct SectionSource {
  Points coords;
  algo::Tolerance tol{};

  bool same(const Points& now, const algo::Tolerance& t) const {
    return same_tolerance(t, tol) && same_bits(now, coords);
  }
};

// A ring of corners as they were read, with the tolerances, and what is known of exactly these
// corners: whether they passed the polygon checks, and the kernel's triangles of them. Polygons
// with these corners in either order share it (an extrusion's caps and its profile polygon).
struct Ring {
  Points coords;
  algo::Tolerance tol{};
  bool checked = false;
  std::optional<std::vector<Triangle3>> triangles;  // of `coords` in their order
  std::optional<bool> turns;

  // Whether the kernel's triangles of the reverse ring are these, turned: it cuts a clockwise
  // ring in the opposite order, so that holds where exactly one of the two is clockwise.
  bool turns_with_reverse(const algo::LineTolerances& t) {
    if (!turns) {
      const Points back(coords.rbegin(), coords.rend());
      turns = shape::has_clockwise_circumference(coords, t) !=
              shape::has_clockwise_circumference(back, t);
    }
    return *turns;
  }

  // Whether `now` are these corners under `t`, in the opposite order where `reversed`.
  bool is(const Points& now, const algo::Tolerance& t, bool reversed) const {
    if (!same_tolerance(t, tol) || now.size() != coords.size()) return false;
    if (!reversed) return same_bits(now, coords);
    const size_t n = now.size();
    for (size_t i = 0; i < n; ++i)
      if (std::memcmp(&now[i], &coords[n - 1 - i], sizeof(Vec3)) != 0) return false;
    return true;
  }
};

// What a live polygon knows: the ring of its corners (and whether it has them in the ring's
// order), its section with what that was derived from. The entry goes with its polygon
// (through a weak reference's callback).
struct Known {
  std::shared_ptr<Ring> ring;
  bool reversed = false;
  SectionSource source;  // what `section` was derived from, where `has_section`
  bool has_section = false;
  shape::Section section;
  py::object weak;  // the weak reference to the polygon
};
std::unordered_map<PyObject*, Known>& known_polygons() {
  static auto* known = new std::unordered_map<PyObject*, Known>();
  return *known;
}

// The weak reference's callback, bound to the polygon's address.
PyObject* forget_polygon(PyObject* key, PyObject*) {
  auto& known = known_polygons();
  const auto it = known.find(static_cast<PyObject*>(PyLong_AsVoidPtr(key)));
  if (it != known.end()) {
    // The entry's references go after it has left the map.
    Known gone = std::move(it->second);
    known.erase(it);
  }
  Py_RETURN_NONE;
}

// The polygon's entry, null where it has none.
Known* known_of(Handle self) {
  auto& known = known_polygons();
  const auto it = known.find(self.ptr());
  return it == known.end() ? nullptr : &it->second;
}

// The polygon's entry, made where it has none; null for a polygon without weak references.
Known* known_entry(Handle self) {
  if (Known* k = known_of(self)) return k;
  static PyMethodDef forget{"_forget_polygon", forget_polygon, METH_O, nullptr};
  py::object key = rt::steal(PyLong_FromVoidPtr(self.ptr()));
  py::object callback = rt::steal(PyCFunction_New(&forget, key.ptr()));
  PyObject* weak = PyWeakref_NewRef(self.ptr(), callback.ptr());
  if (!weak) {
    PyErr_Clear();  // a polygon without weak references keeps no record
    return nullptr;
  }
  Known& k = known_polygons()[self.ptr()];
  k.weak = rt::steal(weak);
  return &k;
}

// The rings offered to the polygons made while an extrusion of a known polygon is built.
std::vector<std::shared_ptr<Ring>>& offered_rings() {
  static auto* rings = new std::vector<std::shared_ptr<Ring>>();
  return *rings;
}

// Offers a ring for the rest of the scope.
class RingOffer {
 public:
  explicit RingOffer(std::shared_ptr<Ring> ring) { offered_rings().push_back(std::move(ring)); }
  ~RingOffer() { offered_rings().pop_back(); }
  RingOffer(const RingOffer&) = delete;
  RingOffer& operator=(const RingOffer&) = delete;
};

// The polygon's own ring where it still has these corners, else an offered ring of these
// corners (in either order), else null.
std::pair<std::shared_ptr<Ring>, bool> ring_of(Handle self, const Points& coords,
                                               const algo::Tolerance& tol) {
  if (const Known* k = known_of(self); k && k->ring && k->ring->is(coords, tol, k->reversed))
    return {k->ring, k->reversed};
  for (const auto& ring : offered_rings())
    for (const bool reversed : {false, true})
      if (ring->is(coords, tol, reversed)) return {ring, reversed};
  return {nullptr, false};
}

// Gives the polygon the ring (and drops a section derived from other corners).
void remember_ring(Handle self, std::shared_ptr<Ring> ring, bool reversed) {
  Known* k = known_entry(self);
  if (!k || k->ring == ring) return;
  k->ring = std::move(ring);
  k->reversed = reversed;
}

// _is_simple on the module's Line, _current_next and calculate_intersection_bounded_lines.
bool simple_by_steps(Handle points) {
  py::list ring(rt::steal(PySequence_List(points.ptr())));
  ring.append(item(points, 0));
  std::vector<py::object> edges;
  for_pairs(ring, [&](Handle current, Handle next) {
    edges.push_back(rt::call(rt::global("Line"_n), current, next));
  });
  for (const py::object& a : edges)
    for (const py::object& b : edges) {
      if (a.is(b)) continue;
      py::object crossing = rt::call(rt::global("calculate_intersection_bounded_lines"_n), a, b);
      if (crossing.is_none()) continue;
      const auto at = [](Handle line, bool start) {
        return rt::getattr(line, start ? "start_point"_n : "end_point"_n);
      };
      if (!equals(at(a, false), at(b, true)) && !equals(at(b, false), at(a, true))) return false;
    }
  return true;
}

// _verify's checks through the polygon's members and the module's Line.
void verify_by_steps(Handle self) {
  rt::call(self, "_check_duplicate_points"_n);
  py::object points = rt::getattr(self, "points"_n);
  if (!rt::truth(rt::call(self, "_is_simple"_n, points)))
    rt::raise(PyExc_ValueError,
              "Constructed polygon has self-intersecting lines, which is not supported.");
  py::object base = rt::call(rt::global("Line"_n), item(points, 0), item(points, 1));
  const Py_ssize_t n = PyObject_Length(points.ptr());
  if (n < 0) rt::throw_current();
  bool off_line = false;
  for (Py_ssize_t i = 2; i < n && !off_line; ++i)
    off_line = !rt::truth(rt::call(base, "collinear"_n, item(points, i)));
  if (!off_line) rt::raise(PyExc_ValueError, "All points of the polygon are collinear.");
  // Corners that are not finite numbers are refused after these checks.
  shape::check_finite_points(coords_of(points));
}

// The polygon checks of the polygon's corners, once per ring of corners.
void verify(Handle self) {
  if (!own_segment_names()) return verify_by_steps(self);
  const Points coords = polygon_points(self);
  const algo::LineTolerances tol = line_tolerances();
  auto [ring, reversed] = ring_of(self, coords, tol.package);
  if (!ring || !ring->checked) {
    crossings_checked([&] { shape::verify_polygon(coords, tol); });
    if (!ring)
      ring = std::make_shared<Ring>(Ring{coords, tol.package, false, std::nullopt, std::nullopt});
    ring->checked = true;
  }
  remember_ring(self, std::move(ring), reversed);
}

// Triangles of a ring of n corners as the corners of the same ring read in the opposite order.
std::vector<Triangle3> turned(std::vector<Triangle3> tris, size_t n) {
  for (Triangle3& t : tris)
    for (size_t& k : t) k = n - 1 - k;
  return tris;
}

// The kernel's triangles of the polygon's corners `pts`, known from its ring where it has one.
std::vector<Triangle3> triangles_of_corners(Handle self, const Points& pts,
                                            const algo::LineTolerances& tol) {
  const auto [ring, reversed] = ring_of(self, pts, tol.package);
  if (ring && ring->triangles) {
    if (!reversed) return *ring->triangles;
    if (ring->turns_with_reverse(tol)) return turned(*ring->triangles, pts.size());
  }
  const std::vector<Triangle3> tris = guarded([&] { return shape::triangulate(pts, tol); });
  if (!ring)
    remember_ring(self, std::make_shared<Ring>(Ring{pts, tol.package, false, tris, std::nullopt}),
                  false);
  else if (!ring->triangles && !reversed)
    ring->triangles = tris;
  else if (!ring->triangles && ring->turns_with_reverse(tol))
    ring->triangles = turned(tris, pts.size());
  return tris;
}

// The polygon's own section: derived once per set of point coordinates (and tolerances),
// then given from the record while the points are unchanged.
shape::Section own_section(Handle self) {
  py::object points = rt::getattr(self, "points"_n);
  const algo::LineTolerances tol = line_tolerances();
  // Reading the points may run Python code, which may change the records: they are read after.
  Points coords = coords_of(points);
  if (const Known* k = known_of(self); k && k->has_section && k->source.same(coords, tol.package))
    return k->section;
  const shape::Section section = guarded([&] { return shape::section_properties(coords, tol); });
  if (Known* k = known_entry(self)) {
    k->source = SectionSource{std::move(coords), tol.package};
    k->has_section = true;
    k->section = section;
  }
  return section;
}

// The section properties from the polygon's triangles.
shape::Section section_of(Handle self) {
  if (own_cutting(self) && own_triangles.used_by(self)) return own_section(self);
  // A replaced triangulation: sum over the Triangles it gives.
  py::object tris = rt::call(self, "_triangles"_n);
  py::object fast = rt::steal(PySequence_Fast(tris.ptr(), "expected a list of triangles"));
  std::vector<shape::SectionTriangle> parts;
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(fast.ptr()); ++i) {
    const py::object t = rt::borrow(PySequence_Fast_GET_ITEM(fast.ptr(), i));  // held: calls follow
    shape::SectionTriangle part;
    part.area = rt::as_double(rt::call(t, "area"_n));
    py::tuple c = py::tuple(rt::getattr(t, "centroid"_n));
    part.cx = rt::as_double(c[0]);
    part.cy = rt::as_double(c[1]);
    part.corners = profile_coords(t);
    parts.push_back(part);
  }
  return shape::section_of_triangles(parts);
}

shape::Section section_with_centroid(Handle self) {
  const shape::Section s = section_of(self);
  if (!s.has_centroid) rt::raise(PyExc_ZeroDivisionError, "float division by zero");
  return s;
}

py::object vertices_faces_lists(const algo::mesh::Buffers& b, bool reverse_faces) {
  py::list vertices, faces;
  for (size_t i = 0; i < b.vertex_count(); ++i)
    vertices.append(
        py::list(py::make_tuple(b.vertices[3 * i], b.vertices[3 * i + 1], b.vertices[3 * i + 2])));
  for (size_t i = 0; i < b.face_count(); ++i) {
    const auto* f = &b.faces[3 * i];
    faces.append(reverse_faces ? py::list(py::make_tuple(f[2], f[1], f[0]))
                               : py::list(py::make_tuple(f[0], f[1], f[2])));
  }
  return py::make_tuple(vertices, faces);
}

// Whether the faces of the polygon's mesh turn round (the left-hand rule of a
// counter-clockwise ring).
bool faces_reversed(Handle self) {
  if (!rt::truth(rt::getattr(self, "_surface_orientation"_n))) return false;
  return !rt::truth(rt::call(self, "has_clockwise_circumference"_n));
}

algo::mesh::Buffers buffers_of(Handle self, bool& reversed) {
  const Points pts = polygon_points(self);
  const std::vector<Triangle3> tris = triangles_of_corners(self, pts, line_tolerances());
  std::vector<double> corners;
  corners.reserve(tris.size() * 9);
  for (const Triangle3& t : tris)
    for (size_t k : t) corners.insert(corners.end(), {pts[k].x, pts[k].y, pts[k].z});
  const bool skip = rt::truth(rt::getattr(self, "_skip_duplicate_vertices_check"_n));
  algo::mesh::Buffers b = algo::mesh::merge_triangle_corners(corners, package_tolerance(), skip);
  reversed = faces_reversed(self);
  return b;
}

// Whether TriangleAssembly is still the module's own class, with its own vertex merge: then the
// merge runs here on the same kernel, without building the triangles.
bool assembly_is_own() {
  py::object cls = rt::global("TriangleAssembly"_n);
  return cls.ptr() == own().triangle_assembly &&
         own_assembly_vertices.used_by_type(reinterpret_cast<PyTypeObject*>(cls.ptr()));
}

py::object triangle_vertices_and_faces(Handle self) {
  if (own_cutting(self) && assembly_is_own()) {
    bool reversed = false;
    const algo::mesh::Buffers b = buffers_of(self, reversed);
    return vertices_faces_lists(b, reversed);
  }
  py::object tris = rt::call(self, "_triangulate_by_earclipping"_n);
  py::tuple vf = py::tuple(
      triangle_vertices_faces(tris, rt::getattr(self, "_skip_duplicate_vertices_check"_n)));
  if (!faces_reversed(self)) return py::make_tuple(vf[0], vf[1]);
  py::list faces;
  for (py::handle f : py::list(vf[1])) {
    py::list face = py::list(rt::borrow(f));
    faces.append(py::list(py::make_tuple(face[2], face[1], face[0])));
  }
  return py::make_tuple(vf[0], faces);
}

// Polygon.extrude: an Extrusion of the polygon's corners in the x-y plane, closed. Its caps are
// polygons of these corners: they are given the ring of corners the polygon knows (checked, and
// triangulated where it was), so that they are not checked again.
py::object extrude(Handle self, Handle line, double profile_rotation, Handle material) {
  if (!rt::truth(rt::call(self, "has_clockwise_circumference"_n)))
    rt::raise(PyExc_ValueError,
              "Polygon must be defined in clockwise direction to support extrusion.");
  py::list profile;
  Points coords;
  for (py::handle p : rt::getattr(self, "points"_n)) {
    const Vec3 c = point_coords(p);
    profile.append(point_now(c, false));
    coords.push_back({c.x, c.y, 0.0});
  }
  if (PyList_GET_SIZE(profile.ptr()) == 0) index_out_of_range();
  profile.append(profile[0]);
  const algo::Tolerance tol = line_tolerances().package;
  // The polygon's own ring where it still has these corners (the caps have them in either
  // order), else a new one that the first cap checks for the second.
  std::shared_ptr<Ring> ring = ring_of(self, coords, tol).first;
  if (!ring) ring = std::make_shared<Ring>(Ring{coords, tol, false, {}, {}});
  const RingOffer offer(std::move(ring));
  py::dict kwargs;
  kwargs["material"_n] = material;
  py::tuple args = py::make_tuple(profile, line, float_(profile_rotation));
  return rt::call_star(rt::global("Extrusion"_n), args, kwargs);
}

void polygon_type_bodies(rt::Module& m) {
  m.body("Polygon.__init__", [](Handle self, Handle points, Handle surface_orientation,
                                Handle material, Handle skip_duplicate_vertices_check) {
    init_transformable(self);
    rt::setattr(self, "points"_n, rt::steal(PySequence_List(points.ptr())));
    rt::setattr(self, "material"_n, material_or_default(material));
    rt::setattr(self, "_surface_orientation"_n, surface_orientation);
    rt::setattr(self, "_skip_duplicate_vertices_check"_n, skip_duplicate_vertices_check);
    rt::call(self, "_verify"_n);
  });
  m.body("Polygon._verify", verify);
  m.body("Polygon._is_simple", [](Handle points) {
    if (!own_segment_names()) return simple_by_steps(points);
    const Points coords = coords_of(points);
    return crossings_checked([&] { return shape::is_simple(coords, line_tolerances()); });
  });
  m.body("Polygon.has_clockwise_circumference", [](Handle self) {
    if (replaced_orientation()) return ring_clockwise(rt::getattr(self, "points"_n));
    return shape::has_clockwise_circumference(polygon_points(self), line_tolerances());
  });
  m.body("Polygon.cross_sectional_area", [](Handle self) -> py::object {
    const shape::Section s = section_of(self);
    if (s.triangles == 0) return py::int_(0);  // the sum of no areas
    return float_(s.area);
  });
  m.body("Polygon.centroid", [](Handle self) {
    const shape::Section s = section_with_centroid(self);
    return py::make_tuple(s.cx, s.cy);
  });
  m.body("Polygon.moment_of_inertia", [](Handle self) {
    const shape::Section s = section_with_centroid(self);
    return py::make_tuple(s.ix, s.iy);
  });
  m.body("Polygon.extrude", extrude);
  m.body("Polygon._convex_angle_when_ccw", [](Handle p1, Handle p2, Handle p3) {
    const Vec3 a = point_coords(p1);
    const Vec3 b = point_coords(p2);
    return shape::convex_angle_when_ccw(a, b, point_coords(p3));
  });
  m.body("Polygon._on_triangle", [](Handle p1, Handle p2, Handle p3, Handle p) {
    if (!own_segment_names()) {
      for (const auto& [a, b] : {std::pair{p1, p2}, std::pair{p2, p3}, std::pair{p3, p1}}) {
        py::object edge = rt::call(rt::global("Line"_n), a, b);
        if (rt::truth(rt::call(rt::global("point_is_on_bounded_line"_n), p, edge))) return true;
      }
      return false;
    }
    const Vec3 a = point_coords(p1);
    const Vec3 b = point_coords(p2);
    const Vec3 c = point_coords(p3);
    return shape::on_triangle(a, b, c, point_coords(p), line_tolerances());
  });
  m.body("Polygon._in_triangle", [](Handle p1, Handle p2, Handle p3, Handle p) {
    const Vec3 a = point_coords(p1);
    const Vec3 b = point_coords(p2);
    const Vec3 c = point_coords(p3);
    const Vec3 q = point_coords(p);
    return guarded([&] { return shape::in_triangle(a, b, c, q); });
  });
  m.body("Polygon._get_ear", get_ear);
  m.body("Polygon._triangulate_by_earclipping", [](Handle self) {
    if (!(own_get_ear.used_by(self) && own_ear_tests(self) && own_orientation(self)))
      return triangulate_by_steps(self);
    return triangulate_own(self);
  });
  m.body("Polygon._triangle_vertices_and_faces", triangle_vertices_and_faces);
  m.body("Polygon._triangles",
         [](Handle self) { return rt::call(self, "_triangulate_by_earclipping"_n); });
  m.body("Polygon._check_duplicate_points", [](Handle self) {
    shape::check_duplicate_points(polygon_points(self), line_tolerances());
  });
  m.body("Polygon._name", [](Handle) { return py::str("polygon"); });
  m.body("Polygon._to_trimesh", [](Handle self) {
    if (own_vertices_and_faces.used_by(self) && own_cutting(self) && assembly_is_own()) {
      bool reversed = false;
      algo::mesh::Buffers b = buffers_of(self, reversed);
      if (reversed)
        for (size_t i = 0; i < b.face_count(); ++i) std::swap(b.faces[3 * i], b.faces[3 * i + 2]);
      return trimesh_mesh(b.vertices, b.faces, visual_of(self));
    }
    py::tuple vf = py::tuple(rt::call(self, "_triangle_vertices_and_faces"_n));
    py::object visual = visual_of(self);
    return rt::call(rt::getattr(rt::global("trimesh"_n), "Trimesh"_n),
                    rt::kw("vertices"_n, py::object(vf[0])), rt::kw("faces"_n, py::object(vf[1])),
                    rt::kw("visual"_n, visual), rt::kw("process"_n, false));
  });
}

void polygon_function_bodies(rt::Module& m) {
  m.body("circumference_is_clockwise", [](Handle circumference) {
    if (replaced("_current_next"_n, state().current_next)) return clockwise_by_steps(circumference);
    return shape::circumference_is_clockwise(coords_of(circumference), line_tolerances());
  });
  m.body("add_point", [](Handle unique_points, Handle point) {
    py::list points(rt::steal(PySequence_List(unique_points.ptr())));
    const Py_ssize_t n = PyList_GET_SIZE(points.ptr());
    for (Py_ssize_t i = 0; i < n; ++i)
      if (equals(PyList_GET_ITEM(points.ptr(), i), point))
        return py::object(py::make_tuple(points, i));
    points.append(point);
    return py::object(py::make_tuple(points, n));
  });
  m.body("get_vertices_faces",
         [](Handle triangles) { return triangle_vertices_faces(triangles, Py_False); });
}

}  // namespace

void polygon_bodies(rt::Module& m) {
  triangle_bodies(m);
  polygon_type_bodies(m);
  polygon_function_bodies(m);
  m.after(take_own);
}

}  // namespace lumora::geometry
