// Triangle and Polygon, and the polygon helpers circumference_is_clockwise, add_point and
// get_vertices_faces.
#include "geometry/geometry.hpp"

#include "geometry/algo/mesh.hpp"
#include "geometry/algo/polygon.hpp"
#include "geometry/algo/triangulate.hpp"

#include <stdexcept>

namespace lumora::geometry {
namespace {

namespace shape = lumora::geometry::shape;
using shape::Points;
using shape::Triangle3;

const rt::Name n_points("points"), n_material("material"), n_profile("profile"), n_vertices("vertices");
const rt::Name n_surface_orientation("_surface_orientation");
const rt::Name n_skip_duplicates("_skip_duplicate_vertices_check");
const rt::Name n_skip_duplicates_kw("skip_duplicate_vertices_check");
const rt::Name n_verify("_verify"), n_has_clockwise("has_clockwise_circumference");
const rt::Name n_get_ear("_get_ear"), n_triangulate("_triangulate_by_earclipping"), n_triangles("_triangles");
const rt::Name n_vertices_and_faces("_triangle_vertices_and_faces");
const rt::Name n_convex("_convex_angle_when_ccw"), n_in_triangle("_in_triangle"), n_on_triangle("_on_triangle");
const rt::Name n_area("area"), n_centroid("centroid");
const rt::Name n_Triangle("Triangle"), n_TriangleAssembly("TriangleAssembly"), n_Extrusion("Extrusion");
const rt::Name n_get_vertices_and_faces("_get_vertices_and_faces");

// The module's own classes and the members whose overrides change how a polygon is cut.
struct Own {
  PyObject* triangle = nullptr;
  PyObject* polygon = nullptr;
  PyObject* get_ear = nullptr;
  PyObject* triangulate = nullptr;
  PyObject* triangles = nullptr;
  PyObject* vertices_and_faces = nullptr;
  PyObject* convex = nullptr;
  PyObject* in_triangle = nullptr;
  PyObject* on_triangle = nullptr;
};
Own& own() {
  static Own o;
  return o;
}

using rt::truth;

py::object call_method(PyObject* obj, const rt::Name& name) {
  return steal(PyObject_CallMethodNoArgs(obj, name.ptr()));
}

// Whether the class of `self` still has the module's own `name`.
bool has_own(PyObject* self, const rt::Name& name, PyObject* mine) {
  py::object found = rt::getattr(reinterpret_cast<PyObject*>(Py_TYPE(self)), name);
  return found.ptr() == mine;
}

// The coordinates of the items of a sequence of points.
Points coords_of(PyObject* seq) {
  py::object fast = steal(PySequence_Fast(seq, "expected a sequence of points"));
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(fast.ptr());
  Points out;
  out.reserve(static_cast<size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) out.push_back(point_coords(PySequence_Fast_GET_ITEM(fast.ptr(), i)));
  return out;
}

// Kernel calls whose division by zero is Python's ZeroDivisionError.
template <class F>
auto guarded(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::domain_error& e) {
    rt::raise(PyExc_ZeroDivisionError, e.what());
  }
}

// ---------------------------------------------------------------------------------
// Triangle

py::object vertex_list(PyObject* p) {
  py::list v;
  for (const rt::Name* n : {&names::x, &names::y, &names::z}) v.append(float_(attr_double(p, *n)));
  return v;
}

void init_triangle(PyObject* self, PyObject* p1, PyObject* p2, PyObject* p3) {
  py::list profile;
  for (PyObject* p : {p1, p2, p3}) profile.append(borrow(p));
  py::list vertices;
  for (PyObject* p : {p1, p2, p3}) vertices.append(vertex_list(p));
  rt::setattr(self, n_profile, profile);
  rt::setattr(self, n_vertices, vertices);
}

// Point's own x, y and z properties and their getters, taken at load.
struct PointProperties {
  PyObject* property[3] = {nullptr, nullptr, nullptr};
  PyObject* getter[3] = {nullptr, nullptr, nullptr};
};
PointProperties& point_properties() {
  static PointProperties p;
  return p;
}

// Reads a corner's x, y and z as Triangle.__init__ does, but straight from `_x`, `_y`, `_z`
// of the instance when that cannot give anything else: the class still has Point's own
// properties with their own getters (which return those attributes), plain attribute lookup,
// no class attribute `_x`/`_y`/`_z`, and the values are floats. Then the read has no side
// effects, so each corner is read once for all of its triangles.
class CornerReader {
 public:
  // Whether `p` could be read this way; `xyz` is set if so.
  bool read(PyObject* p, double xyz[3]) {
    if (!type_ok(Py_TYPE(p))) return false;
    for (int k = 0; k < 3; ++k) {
      PyObject* v = PyObject_GetAttr(p, coord(k).ptr());
      if (!v) {
        PyErr_Clear();
        return false;
      }
      const bool is_float = PyFloat_CheckExact(v);
      if (is_float) xyz[k] = PyFloat_AS_DOUBLE(v);
      Py_DECREF(v);
      if (!is_float) return false;
    }
    return true;
  }

 private:
  static const rt::Name& coord(int k) {
    static const rt::Name* const n[3] = {&names::_x, &names::_y, &names::_z};
    return *n[k];
  }

  bool type_ok(PyTypeObject* type) {
    if (type == last_type_) return last_ok_;
    last_type_ = type;
    last_ok_ = check_type(type);
    return last_ok_;
  }

  bool check_type(PyTypeObject* type) {
    if (type->tp_getattro != PyObject_GenericGetAttr || !getters_own()) return false;
    const PointProperties& own = point_properties();
    static const rt::Name* const public_names[3] = {&names::x, &names::y, &names::z};
    for (int k = 0; k < 3; ++k) {
      if (_PyType_Lookup(type, public_names[k]->ptr()) != own.property[k]) return false;
      if (_PyType_Lookup(type, coord(k).ptr())) return false;
    }
    return true;
  }

  // Whether the properties still call their own getters (property.__init__ can swap them).
  bool getters_own() {
    if (getters_checked_ < 0) {
      static const rt::Name fget("fget");
      const PointProperties& own = point_properties();
      getters_checked_ = 1;
      for (int k = 0; k < 3; ++k) {
        if (!own.property[k]) {
          getters_checked_ = 0;
          break;
        }
        PyObject* g = PyObject_GetAttr(own.property[k], fget.ptr());
        if (!g) {
          PyErr_Clear();
          getters_checked_ = 0;
          break;
        }
        const bool same = g == own.getter[k];
        Py_DECREF(g);
        if (!same) {
          getters_checked_ = 0;
          break;
        }
      }
    }
    return getters_checked_ == 1;
  }

  PyTypeObject* last_type_ = nullptr;
  bool last_ok_ = false;
  int getters_checked_ = -1;
};

// A corner of a triangle: the point, and its coordinates when they were read already.
struct Corner {
  PyObject* point;
  const double* xyz;  // nullptr: read through the point's attributes
};

PyObject* new_ref(PyObject* p) {
  if (!p) rt::throw_current();
  return p;
}

py::object vertex_list_of(const Corner& c) {
  if (!c.xyz) return vertex_list(c.point);
  py::object v = steal(new_ref(PyList_New(3)));
  for (int k = 0; k < 3; ++k) PyList_SET_ITEM(v.ptr(), k, new_ref(PyFloat_FromDouble(c.xyz[k])));
  return v;
}

// Triangle(p1, p2, p3) of the module namespace; the module's own class is filled directly,
// with the attributes its __init__ sets, in the same order.
py::object new_triangle(const Corner (&c)[3]) {
  PyObject* cls = global(n_Triangle);
  if (cls != own().triangle) {
    PyObject* args[] = {c[0].point, c[1].point, c[2].point};
    return steal(PyObject_Vectorcall(cls, args, 3, nullptr));
  }
  static PyObject* empty = PyTuple_New(0);
  auto* type = reinterpret_cast<PyTypeObject*>(cls);
  py::object t = steal(new_ref(type->tp_new(type, empty, nullptr)));
  py::object profile = steal(new_ref(PyList_New(3)));
  for (int k = 0; k < 3; ++k) PyList_SET_ITEM(profile.ptr(), k, Py_NewRef(c[k].point));
  py::object vertices = steal(new_ref(PyList_New(3)));
  for (int k = 0; k < 3; ++k) PyList_SET_ITEM(vertices.ptr(), k, vertex_list_of(c[k]).release().ptr());
  rt::setattr(t.ptr(), n_profile, profile);
  rt::setattr(t.ptr(), n_vertices, vertices);
  return t;
}

// Whether `cls` is the module's own Triangle with plain instance creation and attribute
// setting, so that building one runs no Python code.
bool plain_own_triangle(PyObject* cls) {
  if (cls != own().triangle) return false;
  auto* type = reinterpret_cast<PyTypeObject*>(cls);
  return type->tp_new == PyBaseObject_Type.tp_new && type->tp_setattro == PyObject_GenericSetAttr;
}

py::object new_triangle(PyObject* p1, PyObject* p2, PyObject* p3) {
  Corner c[3] = {{p1, nullptr}, {p2, nullptr}, {p3, nullptr}};
  double xyz[3][3];
  if (plain_own_triangle(global(n_Triangle))) {
    CornerReader reader;
    // Up to the first corner read through its attributes, which may run code.
    for (int k = 0; k < 3 && reader.read(c[k].point, xyz[k]); ++k) c[k].xyz = xyz[k];
  }
  return new_triangle(c);
}

// The three items of a profile, or the unpacking error.
std::array<PyObject*, 3> three(PyObject* seq, py::object& keep_alive) {
  keep_alive = steal(PySequence_Fast(seq, "cannot unpack non-iterable object"));
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(keep_alive.ptr());
  if (n > 3) rt::raise(PyExc_ValueError, "too many values to unpack (expected 3)");
  if (n < 3)
    rt::raise(PyExc_ValueError, "not enough values to unpack (expected 3, got " + std::to_string(n) + ")");
  return {PySequence_Fast_GET_ITEM(keep_alive.ptr(), 0), PySequence_Fast_GET_ITEM(keep_alive.ptr(), 1),
          PySequence_Fast_GET_ITEM(keep_alive.ptr(), 2)};
}

// profile[0], profile[1], profile[2] by index.
std::array<Vec3, 3> profile_coords(PyObject* self) {
  py::object profile = rt::getattr(self, n_profile);
  std::array<Vec3, 3> c;
  for (int i = 0; i < 3; ++i) {
    py::object key = steal(PyLong_FromLong(i));
    py::object item = steal(PyObject_GetItem(profile.ptr(), key.ptr()));
    c[i] = point_coords(item.ptr());
  }
  return c;
}

std::array<Vec3, 3> vertex_coords(PyObject* self) {
  py::object vertices = rt::getattr(self, n_vertices);
  std::array<Vec3, 3> c;
  for (int i = 0; i < 3; ++i) {
    py::object key = steal(PyLong_FromLong(i));
    py::object v = steal(PyObject_GetItem(vertices.ptr(), key.ptr()));
    double xyz[3];
    for (int k = 0; k < 3; ++k) {
      py::object kk = steal(PyLong_FromLong(k));
      xyz[k] = rt::as_double(steal(PyObject_GetItem(v.ptr(), kk.ptr())));
    }
    c[i] = {xyz[0], xyz[1], xyz[2]};
  }
  return c;
}

double triangle_area_of(PyObject* self) {
  const auto p = profile_coords(self);
  return shape::triangle_area(p[0], p[1], p[2]);
}

// ---------------------------------------------------------------------------------
// Polygon

Points polygon_points(PyObject* self) { return coords_of(rt::getattr(self, n_points).ptr()); }

// The polygon's triangles as corner positions in `points`, when none of the members that
// cut it has been replaced.
bool own_cutting(PyObject* self) {
  return has_own(self, n_triangulate, own().triangulate) && has_own(self, n_get_ear, own().get_ear) &&
         has_own(self, n_convex, own().convex) && has_own(self, n_in_triangle, own().in_triangle) &&
         has_own(self, n_on_triangle, own().on_triangle);
}

py::object triangles_of(PyObject* points, const std::vector<Triangle3>& tris) {
  py::object fast = steal(PySequence_Fast(points, "expected a sequence of points"));
  PyObject** items = PySequence_Fast_ITEMS(fast.ptr());
  const size_t n = static_cast<size_t>(PySequence_Fast_GET_SIZE(fast.ptr()));
  // Each corner is read once, on its first use, while no Python code has run since: up to a
  // replaced Triangle class, a Triangle with its own creation or attribute setting, or a
  // corner read through its attributes. From there on corners are read as Triangle reads them.
  std::vector<char> done(n, 0);
  std::vector<std::array<double, 3>> xyz(n);
  CornerReader reader;
  bool quiet = true;
  py::object out = steal(new_ref(PyList_New(static_cast<Py_ssize_t>(tris.size()))));
  Py_ssize_t i = 0;
  for (const Triangle3& t : tris) {
    Corner c[3];
    if (!plain_own_triangle(global(n_Triangle))) quiet = false;
    for (int k = 0; k < 3; ++k) {
      const size_t j = t[k];
      c[k] = {items[j], nullptr};
      if (quiet && !done[j]) {
        if (!reader.read(items[j], xyz[j].data())) quiet = false;
        done[j] = quiet;
      }
      if (quiet) c[k].xyz = xyz[j].data();
    }
    // The list owns its items as they come; after a failure the rest stays empty.
    PyList_SET_ITEM(out.ptr(), i++, new_triangle(c).release().ptr());
  }
  return out;
}

// Python's `a == b`, the left operand's equality first.
bool py_equal(PyObject* a, PyObject* b) {
  py::object r = steal(PyObject_RichCompare(a, b, Py_EQ));
  return truth(r.ptr());
}

bool call_test(PyObject* self, const rt::Name& name, std::initializer_list<PyObject*> args) {
  std::vector<PyObject*> v{self};
  v.insert(v.end(), args.begin(), args.end());
  py::object r = steal(PyObject_VectorcallMethod(name.ptr(), v.data(), v.size() | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
  return truth(r.ptr());
}

[[noreturn]] void not_ccw() { rt::raise(PyExc_ValueError, "Circumference should be counter clockwise"); }

bool ring_clockwise(PyObject* circumference) {
  Points ring = coords_of(circumference);
  if (ring.empty()) index_out_of_range();
  ring.push_back(ring.front());
  return shape::circumference_is_clockwise(ring, line_tolerances());
}

// One ear step through the polygon's own (possibly replaced) geometric tests.
py::object get_ear_by_tests(PyObject* self, PyObject* circumference) {
  py::object fast = steal(PySequence_Fast(circumference, "expected a sequence of points"));
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(fast.ptr());
  if (n == 0) index_out_of_range();
  if (ring_clockwise(fast.ptr())) not_ccw();
  if (n < 3) rt::raise(PyExc_ValueError, "Insufficient number of points on circumference, minimum of 3");
  PyObject** c = PySequence_Fast_ITEMS(fast.ptr());
  if (n == 3) return py::make_tuple(new_triangle(c[0], c[1], c[2]), py::list());
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* p1 = c[(i + n - 1) % n];
    PyObject* p2 = c[i];
    PyObject* p3 = c[(i + 1) % n];
    if (!call_test(self, n_convex, {p1, p2, p3})) continue;
    bool blocked = false;
    for (Py_ssize_t k = 0; k < n; ++k) {
      PyObject* p = c[k];
      if (py_equal(p, p1) || py_equal(p, p2) || py_equal(p, p3)) continue;
      if (call_test(self, n_in_triangle, {p1, p2, p3, p}) || call_test(self, n_on_triangle, {p1, p2, p3, p}))
        blocked = true;
    }
    if (blocked) continue;
    py::list rest;
    for (Py_ssize_t k = 0; k < n; ++k)
      if (k != i) rest.append(borrow(c[k]));
    return py::make_tuple(new_triangle(p1, p2, p3), rest);
  }
  rt::raise(PyExc_ValueError, "No ear found, unexpected error");
}

// The driver with the polygon's own (possibly replaced) ear step.
py::object triangulate_by_steps(PyObject* self) {
  // A copy: the polygon's own list stays as it is.
  py::list circumference(steal(PySequence_List(rt::getattr(self, n_points).ptr())));
  if (truth(call_method(self, n_has_clockwise).ptr()) && PyList_Reverse(circumference.ptr()) < 0)
    rt::throw_current();
  py::list result;
  py::object circ = circumference;
  while (PyObject_Length(circ.ptr()) >= 3) {
    if (ring_clockwise(circ.ptr())) not_ccw();
    py::object step = steal(PyObject_CallMethodOneArg(self, n_get_ear.ptr(), circ.ptr()));
    py::tuple pair = py::tuple(step);
    result.append(pair[0]);
    circ = pair[1];
  }
  return result;
}

// The section properties from the polygon's triangles.
shape::Section section_of(PyObject* self) {
  if (own_cutting(self) && has_own(self, n_triangles, own().triangles))
    return guarded([&] { return shape::section_properties(polygon_points(self), line_tolerances()); });
  // A replaced triangulation: sum over the Triangles it gives.
  py::object tris = call_method(self, n_triangles);
  py::object fast = steal(PySequence_Fast(tris.ptr(), "expected a list of triangles"));
  shape::Section s;
  std::vector<std::array<Vec3, 3>> corners;
  std::vector<double> areas;
  double x = 0.0, y = 0.0;
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(fast.ptr()); ++i) {
    PyObject* t = PySequence_Fast_GET_ITEM(fast.ptr(), i);
    const double a = rt::as_double(call_method(t, n_area));
    py::object c = rt::getattr(t, n_centroid);
    x += rt::as_double(py::tuple(c)[0]) * a;
    y += rt::as_double(py::tuple(c)[1]) * a;
    s.area += a;
    areas.push_back(a);
    corners.push_back(profile_coords(t));
  }
  s.triangles = areas.size();
  if (s.area == 0.0) return s;
  s.has_centroid = true;
  s.cx = x / s.area;
  s.cy = y / s.area;
  for (size_t k = 0; k < corners.size(); ++k) {
    const auto& p = corners[k];
    const auto [ix, iy] = shape::triangle_second_moments(p[0], p[1], p[2], areas[k], s.cx, s.cy);
    s.ix += ix;
    s.iy += iy;
  }
  return s;
}

shape::Section section_with_centroid(PyObject* self) {
  const shape::Section s = section_of(self);
  if (!s.has_centroid) rt::raise(PyExc_ZeroDivisionError, "float division by zero");
  return s;
}

py::object vertices_faces_lists(const algo::mesh::Buffers& b, bool reverse_faces) {
  py::list vertices, faces;
  for (size_t i = 0; i < b.vertex_count(); ++i)
    vertices.append(py::list(py::make_tuple(b.vertices[3 * i], b.vertices[3 * i + 1], b.vertices[3 * i + 2])));
  for (size_t i = 0; i < b.face_count(); ++i) {
    const auto* f = &b.faces[3 * i];
    faces.append(reverse_faces ? py::list(py::make_tuple(f[2], f[1], f[0])) : py::list(py::make_tuple(f[0], f[1], f[2])));
  }
  return py::make_tuple(vertices, faces);
}

// Whether the faces of the polygon's mesh turn round (the left-hand rule of a
// counter-clockwise ring).
bool faces_reversed(PyObject* self) {
  if (!truth(rt::getattr(self, n_surface_orientation).ptr())) return false;
  return !truth(call_method(self, n_has_clockwise).ptr());
}

algo::mesh::Buffers buffers_of(PyObject* self, bool& reversed) {
  const Points pts = polygon_points(self);
  const std::vector<Triangle3> tris = guarded([&] { return shape::triangulate(pts, line_tolerances()); });
  std::vector<double> corners;
  corners.reserve(tris.size() * 9);
  for (const Triangle3& t : tris)
    for (size_t k : t) corners.insert(corners.end(), {pts[k].x, pts[k].y, pts[k].z});
  const bool skip = truth(rt::getattr(self, n_skip_duplicates).ptr());
  algo::mesh::Buffers b = algo::mesh::merge_triangle_corners(corners, package_tolerance(), skip);
  reversed = faces_reversed(self);
  return b;
}

// TriangleAssembly(triangles, skip_duplicate_vertices_check=flag)._get_vertices_and_faces().
py::object assembly_vertices_faces(PyObject* triangles, PyObject* skip) {
  py::object cls = borrow(global(n_TriangleAssembly));
  py::dict kwargs;
  kwargs[n_skip_duplicates_kw] = borrow(skip);
  py::object assembly = steal(PyObject_Call(cls.ptr(), py::make_tuple(borrow(triangles)).ptr(), kwargs.ptr()));
  return call_method(assembly.ptr(), n_get_vertices_and_faces);
}

// Whether TriangleAssembly is still the module's own, with its own vertex merge: then the
// merge runs here on the same kernel, without building the triangles.
bool assembly_is_own() {
  static const rt::Name module("__module__"), qualname("__qualname__");
  const auto named = [&](PyObject* obj, const char* q) {
    py::object mod = steal(PyObject_GetAttr(obj, module.ptr()));
    py::object qual = steal(PyObject_GetAttr(obj, qualname.ptr()));
    return py::str(mod).cast<std::string>() == "lumora.geometry" && py::str(qual).cast<std::string>() == q;
  };
  PyObject* cls = global(n_TriangleAssembly);
  if (!PyType_Check(cls) || !named(cls, "TriangleAssembly")) return false;
  py::object method = rt::getattr(cls, n_get_vertices_and_faces);
  return named(method.ptr(), "TriangleAssembly._get_vertices_and_faces");
}

py::object triangle_vertices_and_faces(PyObject* self) {
  if (own_cutting(self) && assembly_is_own()) {
    bool reversed = false;
    const algo::mesh::Buffers b = buffers_of(self, reversed);
    return vertices_faces_lists(b, reversed);
  }
  py::object tris = call_method(self, n_triangulate);
  py::object pair = assembly_vertices_faces(tris.ptr(), rt::getattr(self, n_skip_duplicates).ptr());
  py::tuple vf = py::tuple(pair);
  if (!faces_reversed(self)) return py::make_tuple(vf[0], vf[1]);
  py::list faces;
  for (py::handle f : py::list(vf[1])) {
    py::list face = py::list(borrow(f.ptr()));
    faces.append(py::list(py::make_tuple(face[2], face[1], face[0])));
  }
  return py::make_tuple(vf[0], faces);
}

}  // namespace

py::object circumference_is_clockwise(rt::Args& a) {
  return bool_(shape::circumference_is_clockwise(coords_of(a.ptr(0)), line_tolerances()));
}

py::object add_point(rt::Args& a) {
  py::list points(steal(PySequence_List(a.ptr(0))));
  PyObject* point = a.ptr(1);
  const Py_ssize_t n = PyList_GET_SIZE(points.ptr());
  for (Py_ssize_t i = 0; i < n; ++i)
    if (py_equal(PyList_GET_ITEM(points.ptr(), i), point)) return py::make_tuple(points, i);
  points.append(borrow(point));
  return py::make_tuple(points, n);
}

py::object get_vertices_faces(rt::Args& a) { return assembly_vertices_faces(a.ptr(0), Py_False); }

void declare_triangle(rt::Module& m) {
  rt::ClassBuilder c(m, "Triangle", "", "A triangle made from 3D vertices.");
  c.def("__init__", "(self, point1: Point, point2: Point, point3: Point)", [](rt::Args& a) -> py::object {
    init_triangle(a.ptr(0), a.ptr(1), a.ptr(2), a.ptr(3));
    return py::none();
  }, R"(Creates a Triangle object from 3D vertices.

:param point1: First vertex.
:param point2: Second vertex.
:param point3: Third vertex.
)");
  c.def("area", "(self) -> float", [](rt::Args& a) -> py::object { return float_(triangle_area_of(a.ptr(0))); },
        "Returns the area of the triangle.");
  c.property("centroid", "(self) -> Tuple[float, float, float]", [](rt::Args& a) -> py::object {
    const auto v = vertex_coords(a.ptr(0));
    const Vec3 g = shape::triangle_centroid(v[0], v[1], v[2]);
    return py::make_tuple(g.x, g.y, g.z);
  }, "Returns the centroid (X, Y, Z) of the triangle.");
  c.property("moment_of_inertia", "(self) -> Tuple[float, float]", [](rt::Args& a) -> py::object {
    const auto v = vertex_coords(a.ptr(0));
    const auto [ix, iy] = shape::triangle_moment_of_inertia(v[0], v[1], v[2], triangle_area_of(a.ptr(0)));
    return py::make_tuple(ix, iy);
  }, "Returns the moment of inertia (Ix, Iy) (only in x-y plane).");
  c.def("__repr__", "(self) -> str", [](rt::Args& a) -> py::object {
    py::object keep;
    const auto p = three(rt::getattr(a.ptr(0), n_profile).ptr(), keep);
    return py::str("<Triangle (" + rt::repr(p[0]) + ", " + rt::repr(p[1]) + ", " + rt::repr(p[2]) + ")>");
  });
  own().triangle = keep(c.finish());
  // Point's own coordinate properties, for reading corners without calling them.
  PointProperties& props = point_properties();
  static const rt::Name fget("fget");
  const rt::Name* coords[3] = {&names::x, &names::y, &names::z};
  for (int k = 0; k < 3; ++k) {
    props.property[k] = keep(rt::getattr(state().point, *coords[k]));
    props.getter[k] = keep(rt::getattr(props.property[k], fget));
  }
}

void declare_polygon(rt::Module& m) {
  rt::ClassBuilder c(m, "Polygon", "TransformableObject");
  c.def("__init__",
        "(self, points: List[Point], *, surface_orientation: bool = False, material: Material = None, "
        "skip_duplicate_vertices_check: bool = False)",
        [](rt::Args& a) -> py::object {
    PyObject* self = a.ptr(0);
    init_transformable(self);
    rt::setattr(self, n_points, steal(PySequence_List(a.ptr(1))));
    rt::setattr(self, n_material, material_or_default(a.ptr(3)));
    rt::setattr(self, n_surface_orientation, a[2]);
    rt::setattr(self, n_skip_duplicates, a[4]);
    call_method(self, n_verify);
    return py::none();
  }, R"(2D closed polygon without holes in x-y plane.

:param points: Points of the circumference. The polygon is closed automatically, so the start point
    should not be repeated at the end. Only the x and y coordinates are used.
:param surface_orientation: If True, the left-hand rule around the circumference determines the
    direction of the surface; if False, the surface always faces +z.
:param material: Optional material.
:param skip_duplicate_vertices_check: If True, duplicate vertices are not filtered on serialization
    of the triangles, which may boost performance.
:raises ValueError: if less than 3 points are given, if points repeat, if the lines of the polygon
    intersect, or if all points are collinear.
)");
  c.def("_verify", "(self) -> None", [](rt::Args& a) -> py::object {
    shape::verify_polygon(polygon_points(a.ptr(0)), line_tolerances());
    return py::none();
  });
  c.staticmethod("_is_simple", "(points: List[Point]) -> bool", [](rt::Args& a) -> py::object {
    return bool_(shape::is_simple(coords_of(a.ptr(0)), line_tolerances()));
  }, "Checks whether the polygon through the points is simple (no intersecting lines).\n\n"
     "The check takes quadratic time, which is accepted for the small polygons in use.\n");
  c.def("has_clockwise_circumference", "(self) -> bool", [](rt::Args& a) -> py::object {
    return bool_(shape::has_clockwise_circumference(polygon_points(a.ptr(0)), line_tolerances()));
  }, "Returns the direction of the points: True if clockwise, False if counter-clockwise.");
  c.property("cross_sectional_area", "(self) -> float", [](rt::Args& a) -> py::object {
    const shape::Section s = section_of(a.ptr(0));
    if (s.triangles == 0) return py::int_(0);  // the sum of no areas
    return float_(s.area);
  });
  c.property("centroid", "(self) -> Tuple[float, float]", [](rt::Args& a) -> py::object {
    const shape::Section s = section_with_centroid(a.ptr(0));
    return py::make_tuple(s.cx, s.cy);
  }, "Returns the centroid (X, Y) of the polygon.");
  c.property("moment_of_inertia", "(self) -> Tuple[float, float]", [](rt::Args& a) -> py::object {
    const shape::Section s = section_with_centroid(a.ptr(0));
    return py::make_tuple(s.ix, s.iy);
  }, "Returns the moment of inertia (Ix, Iy) in xy-plane.");
  c.def("extrude", "(self, line: Line, *, profile_rotation: float = 0.0, material: Material = None) -> Extrusion",
        [](rt::Args& a) -> py::object {
    PyObject* self = a.ptr(0);
    if (!truth(call_method(self, n_has_clockwise).ptr()))
      rt::raise(PyExc_ValueError, "Polygon must be defined in clockwise direction to support extrusion.");
    py::list profile;
    py::object points = rt::getattr(self, n_points);
    for (py::handle p : points) {
      const Vec3 c = point_coords(p.ptr());
      profile.append(new_point(c.x, c.y));
    }
    if (PyList_GET_SIZE(profile.ptr()) == 0) index_out_of_range();
    profile.append(profile[0]);
    py::dict kwargs;
    kwargs[n_material] = a[3];
    py::tuple args = py::make_tuple(profile, a[1], float_(a.f(2)));
    return steal(PyObject_Call(global(n_Extrusion), args.ptr(), kwargs.ptr()));
  }, R"(Extrude the polygon in the direction of the given line.

:param line: A line object; its length is the length (thickness) of the extrusion.
:param profile_rotation: Rotation of the profile about the z-axis in degrees.
:param material: Optional material.
:raises ValueError: if the polygon is not defined clockwise.
)");
  c.staticmethod("_convex_angle_when_ccw", "(p1: Point, p2: Point, p3: Point) -> bool", [](rt::Args& a) -> py::object {
    return bool_(shape::convex_angle_when_ccw(point_coords(a.ptr(0)), point_coords(a.ptr(1)), point_coords(a.ptr(2))));
  }, "Whether the angle p1-p2-p3 is convex; the points lie on a counter-clockwise circumference.");
  c.staticmethod("_on_triangle", "(p1: Point, p2: Point, p3: Point, p: Point) -> bool", [](rt::Args& a) -> py::object {
    return bool_(shape::on_triangle(point_coords(a.ptr(0)), point_coords(a.ptr(1)), point_coords(a.ptr(2)),
                                    point_coords(a.ptr(3)), line_tolerances()));
  }, "Whether p lies on one of the edges of the triangle p1-p2-p3.");
  c.staticmethod("_in_triangle", "(p1: Point, p2: Point, p3: Point, p: Point) -> bool", [](rt::Args& a) -> py::object {
    return bool_(guarded([&] {
      return shape::in_triangle(point_coords(a.ptr(0)), point_coords(a.ptr(1)), point_coords(a.ptr(2)),
                                point_coords(a.ptr(3)));
    }));
  }, "Whether p lies inside the triangle p1-p2-p3, decided by the barycentric coefficients of p.\n\n"
     "A small tolerance (eps), relative to the size of the triangle, corrects for the denominator tending\n"
     "to zero.\n");
  c.def("_get_ear", "(self, circumference: List[Point]) -> Tuple[Triangle, list]", [](rt::Args& a) -> py::object {
    PyObject* self = a.ptr(0);
    if (!(has_own(self, n_convex, own().convex) && has_own(self, n_in_triangle, own().in_triangle) &&
          has_own(self, n_on_triangle, own().on_triangle)))
      return get_ear_by_tests(self, a.ptr(1));
    py::object fast = steal(PySequence_Fast(a.ptr(1), "expected a sequence of points"));
    const Points circ = coords_of(fast.ptr());
    const shape::EarStep step = guarded([&] { return shape::get_ear(circ, line_tolerances()); });
    PyObject** items = PySequence_Fast_ITEMS(fast.ptr());
    py::list rest;
    if (!step.last)
      for (size_t k = 0; k < circ.size(); ++k)
        if (k != step.removed) rest.append(borrow(items[k]));
    return py::make_tuple(new_triangle(items[step.ear[0]], items[step.ear[1]], items[step.ear[2]]), rest);
  }, "Takes one ear off the (counter-clockwise, not closed) circumference; returns the ear and the new "
     "circumference.");
  c.def("_triangulate_by_earclipping", "(self) -> List[Triangle]", [](rt::Args& a) -> py::object {
    PyObject* self = a.ptr(0);
    if (has_own(self, n_get_ear, own().get_ear) && has_own(self, n_convex, own().convex) &&
        has_own(self, n_in_triangle, own().in_triangle) && has_own(self, n_on_triangle, own().on_triangle)) {
      py::object points = rt::getattr(self, n_points);
      const std::vector<Triangle3> tris =
          guarded([&] { return shape::triangulate(coords_of(points.ptr()), line_tolerances()); });
      return triangles_of(points.ptr(), tris);
    }
    return triangulate_by_steps(self);
  }, "Triangulation of the simple polygon by ear clipping.");
  c.def("_triangle_vertices_and_faces", "(self) -> Tuple[List[List[float]], List[List[int]]]",
        [](rt::Args& a) -> py::object { return triangle_vertices_and_faces(a.ptr(0)); },
        "Vertices and (clockwise) faces of all triangles of the polygon after triangulation.");
  c.def("_triangles", "(self) -> List[Triangle]", [](rt::Args& a) -> py::object {
    return call_method(a.ptr(0), n_triangulate);
  }, "Triangulates the polygon and returns Triangle objects; see _triangle_vertices_and_faces for more "
     "basic data at higher speed.");
  c.def("_check_duplicate_points", "(self) -> None", [](rt::Args& a) -> py::object {
    shape::check_duplicate_points(polygon_points(a.ptr(0)), line_tolerances());
    return py::none();
  }, "Raises a ValueError when a point occurs more than once.");
  c.property("_name", "(self) -> str", [](rt::Args&) -> py::object { return py::str("polygon"); });
  c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", [](rt::Args& a) -> py::object {
    PyObject* self = a.ptr(0);
    py::object visual;
    if (has_own(self, n_vertices_and_faces, own().vertices_and_faces) && own_cutting(self) && assembly_is_own()) {
      bool reversed = false;
      algo::mesh::Buffers b = buffers_of(self, reversed);
      if (reversed)
        for (size_t i = 0; i < b.face_count(); ++i) std::swap(b.faces[3 * i], b.faces[3 * i + 2]);
      visual = call_method(rt::getattr(self, n_material).ptr(), names::_to_trimesh);
      return trimesh_mesh(b.vertices, b.faces, visual);
    }
    py::tuple vf = py::tuple(call_method(self, n_vertices_and_faces));
    visual = call_method(rt::getattr(self, n_material).ptr(), names::_to_trimesh);
    static const rt::Name n_trimesh("trimesh");
    py::object trimesh = borrow(global(n_trimesh));
    return trimesh.attr("Trimesh")(py::arg("vertices") = vf[0], py::arg("faces") = vf[1],
                                   py::arg("visual") = visual, py::arg("process") = false);
  });
  py::object cls = c.finish();
  Own& o = own();
  o.polygon = keep(cls);
  o.get_ear = keep(cls.attr("_get_ear"));
  o.triangulate = keep(cls.attr("_triangulate_by_earclipping"));
  o.triangles = keep(cls.attr("_triangles"));
  o.vertices_and_faces = keep(cls.attr("_triangle_vertices_and_faces"));
  o.convex = keep(cls.attr("_convex_angle_when_ccw"));
  o.in_triangle = keep(cls.attr("_in_triangle"));
  o.on_triangle = keep(cls.attr("_on_triangle"));
}

}  // namespace lumora::geometry
