// Internals shared by the declaration files of lumora.geometry.
#pragma once

#include "geometry/algo/line.hpp"
#include "geometry/algo/matrix.hpp"
#include "geometry/algo/vector.hpp"
#include "runtime/rt.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace lumora::geometry {

namespace rt = lumora::rt;
namespace py = pybind11;
using algo::Mat4;
using algo::Segment;
using algo::Vec3;

// ---------------------------------------------------------------------------------
// Declaration steps, called by module.cpp in the module's source order.

void declare_vector(rt::Module& m);                 // vector.cpp
void declare_gltf(rt::Module& m);                   // mesh.cpp
void declare_material(rt::Module& m);               // material.cpp
void declare_transformable_object(rt::Module& m);   // transformable.cpp
void declare_group(rt::Module& m);                  // transformable.cpp
void declare_point(rt::Module& m);                  // vector.cpp
void declare_line(rt::Module& m);                   // line.cpp
void declare_line_functions(rt::Module& m);         // line.cpp
void declare_revolve(rt::Module& m);                // solids.cpp
void declare_line_revolve(rt::Module& m);           // solids.cpp
void declare_arc(rt::Module& m);                    // arc.cpp
void declare_arc_revolve(rt::Module& m);            // solids.cpp
void declare_triangle(rt::Module& m);               // polygon.cpp
void declare_cartesian_axes(rt::Module& m);         // transformable.cpp
void declare_rdwgs_converter(rt::Module& m);        // geo.cpp
void declare_coordinate_functions(rt::Module& m);   // functions.cpp
void declare_extrusions(rt::Module& m);             // solids.cpp
void declare_helper_functions(rt::Module& m);       // functions.cpp
void declare_patterns(rt::Module& m);               // solids.cpp
void declare_polygon(rt::Module& m);                // polygon.cpp
void declare_polyline(rt::Module& m);               // polyline.cpp
void declare_round_solids(rt::Module& m);           // solids.cpp
void declare_current_next(rt::Module& m);           // functions.cpp
void declare_geo_types(rt::Module& m);              // geo.cpp
void declare_meshes(rt::Module& m);                 // mesh.cpp

// Bodies of module functions declared in functions.cpp whose behaviour lives with the
// polygons (polygon.cpp) and the solids (solids.cpp).
py::object circumference_is_clockwise(rt::Args& a);
py::object add_point(rt::Args& a);
py::object get_vertices_faces(rt::Args& a);
py::object convert_points_for_lathe(rt::Args& a);
py::object volume_cone(rt::Args& a);
py::object surface_cone_without_base(rt::Args& a);
py::object surface_area_dome(rt::Args& a);

// ---------------------------------------------------------------------------------
// Interned attribute names.

namespace names {
inline const rt::Name x{"x"}, y{"y"}, z{"z"};
inline const rt::Name _x{"_x"}, _y{"_y"}, _z{"_z"};
inline const rt::Name _transformation{"_transformation"};
inline const rt::Name _orig_start_point{"_orig_start_point"}, _orig_end_point{"_orig_end_point"};
inline const rt::Name start_point{"start_point"}, end_point{"end_point"};
inline const rt::Name color{"color"};
inline const rt::Name _children{"_children"};
inline const rt::Name _name{"_name"}, _to_trimesh{"_to_trimesh"}, _uuid{"_uuid"};
inline const rt::Name coordinates{"coordinates"};
inline const rt::Name lat{"lat"}, lon{"lon"}, _points{"_points"};
inline const rt::Name ISCLOSE_ATOL{"ISCLOSE_ATOL"}, ISCLOSE_RTOL{"ISCLOSE_RTOL"};
}  // namespace names

// ---------------------------------------------------------------------------------
// Module state: the namespace and the classes and functions the bodies create or recognise.

struct State {
  PyObject* globals = nullptr;  // the module dict
  PyObject* vector = nullptr;
  PyObject* point = nullptr;
  PyObject* line = nullptr;
  PyObject* transformable = nullptr;
  PyObject* group = nullptr;
  PyObject* geo_point = nullptr;
  PyObject* geo_polyline = nullptr;
  PyObject* geo_polygon = nullptr;
  PyObject* rdwgs = nullptr;
  // The module's own matrix builders, so that a body can tell whether an app replaced them.
  PyObject* translation_matrix = nullptr;
  PyObject* scaling_matrix = nullptr;
  PyObject* rotation_matrix = nullptr;
  PyObject* reflection_matrix = nullptr;
};
State& state();
// Keeps `obj` for the life of the process and returns it.
PyObject* keep(py::handle obj);

// The module global `name`, looked up now (borrowed); a NameError when it is not bound.
PyObject* global(const rt::Name& name);

// The package tolerances, read from the module at every call.
algo::Tolerance package_tolerance();
double package_atol();
algo::LineTolerances line_tolerances();

// ---------------------------------------------------------------------------------
// Values

inline py::object steal(PyObject* o) {
  if (!o) rt::throw_current();
  return py::reinterpret_steal<py::object>(o);
}
inline py::object borrow(PyObject* o) { return py::reinterpret_borrow<py::object>(o); }
inline py::object float_(double v) { return steal(PyFloat_FromDouble(v)); }
inline py::object bool_(bool v) { return borrow(v ? Py_True : Py_False); }
inline py::object not_implemented() { return borrow(Py_NotImplemented); }
double attr_double(PyObject* obj, const rt::Name& name);

// Instances of the module's own Point and Vector, made without running a constructor.
py::object new_point(double x, double y, double z = 0.0);
py::object new_vector(double x, double y, double z);
// cls(x, y, z) for a class that may be a subclass.
py::object call3(PyObject* cls, double x, double y, double z);
// A new Vector of the receiver's class.
py::object vector_like(PyObject* self, const Vec3& v);

// The coordinates of a Point (fields) or of any object with x, y and z.
Vec3 point_coords(PyObject* p);
Vec3 vector_coords(PyObject* v);
bool is_point(PyObject* p);
bool is_vector(PyObject* v);
// A Point built from the items of `value`, as the Point constructor would take them.
py::object point_from_items(PyObject* value);

// [list index] checks shared by the value types: the int index, or the type error.
long checked_index(PyObject* index);
[[noreturn]] void index_out_of_range();

// numpy arrays
py::object new_array(const double* values, size_t n);
py::object new_matrix(const Mat4& m);
Mat4 read_matrix(PyObject* array);
Mat4 transformation_of(PyObject* obj);
void set_transformation(PyObject* obj, const Mat4& m);

// The transformed end points of a Line, or of any object with start_point and end_point.
Segment line_segment(PyObject* line);

// ".3e" text of a number.
std::string format_e3(double v);

// ValueError "Null vector can't be normalized", caused by the division by zero.
[[noreturn]] void raise_null_vector();
// The differences target[i] - from[i] for i = 0, 1, 2, reading `target` by index.
Vec3 vector_to(const Vec3& from, PyObject* target);

// ---------------------------------------------------------------------------------
// Transformations (functions.cpp, transformable.cpp)

// The module's matrix builders on their Python arguments (a Vector, a Point, a sequence or
// an array), with the errors of the module functions.
Mat4 translation_of(PyObject* direction);
Mat4 scaling_of(PyObject* scaling_vector);
Mat4 rotation_of(double angle, PyObject* direction, PyObject* point);
Mat4 reflection_of(PyObject* point, PyObject* normal);

// The TransformableObject constructor: the identity as `_transformation`.
void init_transformable(PyObject* self);
// The Group constructor: the identity and a new child list from `objects`.
void init_group(PyObject* self, PyObject* objects);

// ---------------------------------------------------------------------------------
// Solids and meshes (mesh.cpp)

// A fresh node name: the 32 hexadecimal digits of a new random UUID.
py::object fresh_name();
// `material` when it is given (tests true), else a new Material("default-material").
py::object material_or_default(PyObject* material);
// An unprocessed trimesh.Trimesh of the buffers (x, y, z per vertex, three vertex positions per
// face), handed over as numpy arrays, drawn with `visual`.
py::object trimesh_mesh(std::span<const double> vertices, std::span<const std::int64_t> faces,
                        py::handle visual);

}  // namespace lumora::geometry

namespace lumora::geometry {

// A body that raises NotImplementedError naming the member, for members still to be built.
inline rt::Body todo(const rt::ClassBuilder& c, const char* member) {
  return rt::not_implemented(c.qualname() + "." + member);
}

}  // namespace lumora::geometry
