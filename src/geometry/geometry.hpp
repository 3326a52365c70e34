// Internals shared by the class groups of lumora.geometry. The module's Python interface is
// geometry.pyi; each class group's bodies live in the file named after it.
#pragma once

#include "geometry/algo/line.hpp"
#include "geometry/algo/matrix.hpp"
#include "geometry/algo/vector.hpp"
#include "runtime/fields.hpp"
#include "runtime/rt.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumora::geometry {

namespace rt = lumora::rt;
namespace py = pybind11;
using algo::Mat4;
using algo::Segment;
using algo::Vec3;
using rt::Handle;

// ---------------------------------------------------------------------------------
// The bodies of each class group, registered by module.cpp.

void vector_bodies(rt::Module& m);    // vector.cpp: Vector, Point
void gltf_bodies(rt::Module& m);      // gltf.cpp: _GLTF
void material_bodies(rt::Module& m);  // material.cpp: Material
void transformable_bodies(
    rt::Module& m);                  // transformable.cpp: TransformableObject, Group, CartesianAxes
void line_bodies(rt::Module& m);     // line.cpp: Line and the line functions
void arc_bodies(rt::Module& m);      // arc.cpp: Arc
void revolve_bodies(rt::Module& m);  // revolve.cpp: Revolve, LineRevolve, ArcRevolve
void polygon_bodies(rt::Module& m);  // polygon.cpp: Triangle, Polygon
void geo_bodies(rt::Module& m);      // geo.cpp: RDWGSConverter, GeoPoint, GeoPolyline, GeoPolygon
void function_bodies(rt::Module& m);   // functions.cpp: coordinates, matrices, helpers
void extrusion_bodies(rt::Module& m);  // extrusion.cpp: the extrusions and SquareBeam
void pattern_bodies(rt::Module& m);    // pattern.cpp: Pattern, LinearPattern, BidirectionalPattern
void polyline_bodies(rt::Module& m);   // polyline.cpp: Polyline
void round_solid_bodies(rt::Module& m);  // round_solids.cpp: Cone, Sphere, Torus
void mesh_bodies(rt::Module& m);         // mesh.cpp: TriangleAssembly, _Mesh, _MeshAssembly, OBJ

// ---------------------------------------------------------------------------------
// Module state: the declared classes and functions the bodies create or recognise, taken
// once the declarations have run.

struct State {
  PyObject* vector = nullptr;
  PyObject* point = nullptr;
  PyObject* line = nullptr;
  PyObject* group = nullptr;
  PyObject* rdwgs = nullptr;
  PyObject* geo_point = nullptr;
  PyObject* geo_polyline = nullptr;
  PyObject* geo_polygon = nullptr;
  // The module's own matrix builders, so that a body can tell whether an app replaced them.
  PyObject* translation_matrix = nullptr;
  PyObject* scaling_matrix = nullptr;
  PyObject* rotation_matrix = nullptr;
  PyObject* reflection_matrix = nullptr;
  // The module's own helpers that other members look up by name when they run.
  PyObject* unit_vector = nullptr;
  PyObject* circumference_is_clockwise = nullptr;
  PyObject* find_overlap = nullptr;
  PyObject* surface_area_dome = nullptr;
  PyObject* get_line_function_parameters = nullptr;
  PyObject* current_next = nullptr;
  PyObject* bounded_lines = nullptr;     // calculate_intersection_bounded_lines
  PyObject* bounded_extended = nullptr;  // calculate_intersection_bounded_line_extended_line
  PyObject* point_on_line = nullptr;     // point_is_on_bounded_line
  PyObject* spherical_to_cartesian = nullptr;
};
State& state();
// Fills the state (run after the declarations).
void take_state();
// The module global `name` where it is no longer the kit's own `own`, else null.
py::object replaced(rt::Name name, PyObject* own);

// Whether the module's Point is still the kit's own class.
bool own_point_class();
// Whether a TriangleAssembly (sub)class still has the kit's own _get_vertices_and_faces.
extern const rt::Own own_assembly_vertices;
// Whether the module's Point, Line, _current_next and the line functions that the segment
// walks of polygons and polylines call (with the line function they use) are still the kit's
// own: then the kernels give what those calls give.
bool own_segment_names();
// A new Point of (x, y, z) (of (x, y) where `with_z` is false) by the module's Point as it is
// now: the kit's own made directly.
py::object point_now(const Vec3& p, bool with_z = true);
// Line(a, b) of the module namespace, or null where it raises a ValueError.
py::object line_or_null(Handle a, Handle b);
// Python's `a == b`.
bool equals(Handle a, Handle b);

// The package tolerances, read from the module at every call.
algo::Tolerance package_tolerance();
double package_atol();
algo::LineTolerances line_tolerances();

// Kernel calls whose division by zero (std::domain_error) is Python's ZeroDivisionError.
template <class F>
auto guarded(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::domain_error& e) {
    rt::raise(PyExc_ZeroDivisionError, e.what());
  }
}

// ---------------------------------------------------------------------------------
// Values

inline py::object float_(double v) {
  return rt::steal(PyFloat_FromDouble(v));
}
inline py::object bool_(bool v) {
  return rt::borrow(v ? Py_True : Py_False);
}
inline py::object not_implemented() {
  return rt::borrow(Py_NotImplemented);
}
// The value as a float object: itself when it is an exact float (no new box).
py::object as_float(Handle v);
double attr_double(Handle obj, rt::Name name);
inline PyObject* type_object(Handle obj) {
  return reinterpret_cast<PyObject*>(Py_TYPE(obj.ptr()));
}
inline bool is_instance_of(Handle obj, PyObject* cls) {
  return PyObject_TypeCheck(obj.ptr(), reinterpret_cast<PyTypeObject*>(cls));
}

// NotImplementedError without a message, the behaviour of the abstract members.
[[noreturn]] void abstract_member();

// The three coordinate fields of a value type: Vector's x, y, z and Point's _x, _y, _z.
rt::InstanceFields& vector_fields();
rt::InstanceFields& point_fields();
// A field of `obj` as a float, with the semantics of a float-typed argument.
double field_double(rt::InstanceFields& f, Handle obj, std::size_t k);

// Instances of the module's own Point and Vector, made without running a constructor.
py::object new_point(double x, double y, double z = 0.0);
py::object new_vector(double x, double y, double z);
inline py::object point_of(const Vec3& p) {
  return new_point(p.x, p.y, p.z);
}

// The coordinates of a Point (fields) or of any object with x, y and z.
Vec3 point_coords(Handle p);
Vec3 vector_coords(Handle v);
bool is_point(Handle p);
bool is_vector(Handle v);
// The three coordinate fields of a value assigned (as its constructor does).
void set_fields(rt::InstanceFields& f, Handle obj, Handle x, Handle y, Handle z);
// The coordinates of Points read in turn from their slots, while no Python code runs between
// the reads (forget() after anything that may run some): true where the point is a Point whose
// three fields are floats found so, without running Python code.
class StoredPoints {
 public:
  bool read(PyObject* p, Vec3& out) {
    if (Py_TYPE(p) != type_) learn(Py_TYPE(p));
    // Only slots: a read of an instance dict may run Python code.
    if (!slots_) return false;
    PyObject* c[3];
    for (int k = 0; k < 3; ++k)
      c[k] = *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(p) + offset_[k]);
    if (!c[0] || !c[1] || !c[2] || !PyFloat_CheckExact(c[0]) || !PyFloat_CheckExact(c[1]) ||
        !PyFloat_CheckExact(c[2]))
      return false;
    out = {PyFloat_AS_DOUBLE(c[0]), PyFloat_AS_DOUBLE(c[1]), PyFloat_AS_DOUBLE(c[2])};
    return true;
  }
  void forget() { type_ = nullptr; }

 private:
  void learn(PyTypeObject* type);

  PyTypeObject* type_ = nullptr;
  bool slots_ = false;  // all three are slots, at these offsets
  Py_ssize_t offset_[3] = {0, 0, 0};
};
// A Point built from the items of `value`, as the Point constructor would take them.
py::object point_from_items(Handle value);
// The coordinates of the items of a sequence of points.
std::vector<Vec3> coords_of(Handle seq);

// seq[index] by an int key, as Python's subscription does it.
py::object item(Handle seq, Py_ssize_t index);

// [list index] checks shared by the value types: the int index, or the type error.
long checked_index(Handle index);
[[noreturn]] void index_out_of_range();
// The errors of unpacking `n` items where `got` were found.
[[noreturn]] void unpack_error(Py_ssize_t n, Py_ssize_t got);
// Raises the pending error of iterating `value` to unpack it; a TypeError in Python's words.
[[noreturn]] void not_unpackable(Handle value);
// The TypeError of unpacking `value`, which is not iterable.
[[noreturn]] void raise_not_unpackable(Handle value);
// Unpacks `value` into exactly `n` items, with Python's unpacking errors.
std::vector<py::object> unpack(Handle value, size_t n);
// f(current, next) for each consecutive pair that the module's _current_next gives of `seq`.
template <class F>
void for_pairs(Handle seq, F&& f) {
  for (py::object& pair : rt::iterate(rt::call(rt::global("_current_next"_n), seq))) {
    const std::vector<py::object> two = unpack(pair, 2);
    f(two[0], two[1]);
  }
}
// The same, each item converted to a float.
std::vector<double> unpack_doubles(Handle value, size_t n);

// numpy arrays
py::object new_array(const double* values, size_t n);
inline py::object array_of(const Vec3& v) {
  const double values[] = {v.x, v.y, v.z};
  return new_array(values, 3);
}
py::object new_matrix(const Mat4& m);
Mat4 read_matrix(Handle array);
Mat4 transformation_of(Handle obj);
void set_transformation(Handle obj, const Mat4& m);

// The transformed end points of a Line, or of any object with start_point and end_point.
Segment line_segment(Handle line);
// Line.find_overlap of two segments with `find_overlap` in the place of the module's interval
// overlap.
algo::LineOverlap line_overlap_through(Handle find_overlap, const Segment& s, const Segment& t,
                                       Handle inclusive);

// f(), with the value error without a message where a segment pair's two one-sided crossings
// disagree (the line kernel's CrossingsDisagree).
template <class F>
decltype(auto) crossings_checked(F&& f) {
  try {
    return f();
  } catch (const algo::CrossingsDisagree&) {
    PyErr_SetNone(PyExc_ValueError);
    rt::throw_current();
  }
}

// ValueError "Null vector can't be normalized", caused by the division by zero.
[[noreturn]] void raise_null_vector();
// The differences target[i] - from[i] for i = 0, 1, 2, reading `target` by index.
Vec3 vector_to(const Vec3& from, Handle target);

// The (r, g, b) of `color` with the alpha 255: the colour of a drawn path.
py::object rgba_of(Handle color);
// trimesh.load_path(vertices, colors=[rgba]).
py::object trimesh_path(py::handle vertices, py::handle rgba);

// ---------------------------------------------------------------------------------
// Transformations (functions.cpp, transformable.cpp)

// The module's matrix builders on their Python arguments (a Vector, a Point, a sequence or
// an array), with the errors of the module functions.
Mat4 translation_of(Handle direction);
Mat4 scaling_of(Handle scaling_vector);
Mat4 rotation_of(double angle, Handle direction, Handle point);
Mat4 reflection_of(Handle point, Handle normal);

// The TransformableObject constructor: the identity as `_transformation`.
void init_transformable(Handle self);
// The Group constructor: the identity and a new child list from `objects`.
void init_group(Handle self, Handle objects);

// ---------------------------------------------------------------------------------
// Solids and meshes

// A fresh node name: the 32 hexadecimal digits of a new random UUID.
py::object fresh_name();
// A new uuid.uuid1().
py::object new_uuid1();
// `material` when it is given (tests true), else a new Material("default-material").
py::object material_or_default(Handle material);
// obj.material._to_trimesh(): the visual of a solid.
py::object visual_of(Handle obj);
// An unprocessed trimesh.Trimesh of the buffers (x, y, z per vertex, three vertex positions per
// face), handed over as numpy arrays, drawn with `visual`.
py::object trimesh_mesh(std::span<const double> vertices, std::span<const std::int64_t> faces,
                        py::handle visual);
// The Triangles of the module namespace's Triangle with corners points[i], points[j],
// points[k] for each (i, j, k) of `tris`, each as Triangle(...) makes it.
py::object triangles_of_points(Handle points, const std::vector<std::array<size_t, 3>>& tris);
// The x, y and z float objects of every point of the tuple `points`, three per point, when each
// is a plain Point of the module (its coordinates read without running code) and Triangle is
// the module's own; a null object otherwise.
py::object plain_corner_values(Handle points);
// triangles_of_points for the module's own Triangle, where the tuple `known` holds the float
// objects (plain_corner_values) of the first len(known) / 3 points of the tuple `points`: the
// triangles hold those, as when they were made while `known` was read.
py::object own_triangles_with_values(Handle points, Handle known,
                                     const std::vector<std::array<size_t, 3>>& tris);
// The corners, nine numbers per triangle, of an extrusion's side wall whose triangles are not
// made yet, as the triangles would give them; false where `triangles` is anything else.
bool unmade_wall_corners(Handle triangles, std::vector<double>& corners);
// Sets `material` on every child of a group.
void set_material_of_children(Handle self, Handle material);
// The groups that are solids hide their children.
[[noreturn]] void no_children(Handle self);

}  // namespace lumora::geometry
