// Solids: revolved solids, extrusions, patterns, cone, sphere, torus and triangle assemblies,
// with the solid helpers convert_points_for_lathe, volume_cone, surface_cone_without_base and
// surface_area_dome.
//
// Shapes and measures are computed by the kernels in algo/ (revolve, mesh, gltf) after one
// conversion of the inputs; the objects keep their state in the attributes apps and the export
// read, and every solid meets the mesh library through unprocessed meshes made from numpy
// buffers, a scene, or the library's own creators where the export relies on their output.
#include "geometry/algo/gltf.hpp"
#include "geometry/algo/mesh.hpp"
#include "geometry/algo/revolve.hpp"
#include "geometry/geometry.hpp"

#include <pybind11/numpy.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace lumora::geometry {
namespace {

namespace rev = algo::revolve;
namespace mesh = algo::mesh;
namespace gltf = algo::gltf;

// Shared by the angle defaults, the degree conversion in Extrusion and the sphere and circle
// measures, so all of them use the same double value of pi.
constexpr double kPi = std::numbers::pi;

// Python names for attribute, method and module lookups. A constant that starts with an underscore
// holds exactly its own spelling, as in _line for "_line". The n_ constants can also hold
// underscored names with the underscore dropped from the constant, as in n_create_cone for
// "_create_cone", so read the string and not the constant when matching against Python code.
const rt::Name n_trimesh("trimesh"), n_uuid("uuid"), n_uuid1("uuid1"), n_copy("copy"), n_logger("logger");
const rt::Name n_Point("Point"), n_Vector("Vector"), n_Line("Line"), n_Arc("Arc");
const rt::Name n_Polygon("Polygon"), n_Triangle("Triangle"), n_TriangleAssembly("TriangleAssembly");
const rt::Name n_Extrusion("Extrusion"), n_GLTF("_GLTF"), n_rotation_matrix("rotation_matrix");
const rt::Name n_circumference_is_clockwise("circumference_is_clockwise");
const rt::Name n_material("material"), _material("_material"), n_density("density");
const rt::Name _thickness("_thickness"), _rotation_angle("_rotation_angle");
const rt::Name n_surface_area("surface_area"), _trimesh_linestring("_trimesh_linestring");
const rt::Name _line("_line"), _arc("_arc"), _profile("_profile"), _profile_rotation("_profile_rotation");
const rt::Name n_line("line"), n_length("length"), n_profile("profile");
const rt::Name n_centre_point("centre_point"), n_radius("radius"), n_short_arc("short_arc");
const rt::Name n_discretize("discretize"), n_translate("translate");
const rt::Name n_normalize("normalize"), n_duplicate("duplicate"), n_add("add");
const rt::Name n_create_visualisation_elements("_create_visualisation_elements");
const rt::Name n_generate_transformation_matrix("_generate_transformation_matrix");
const rt::Name n_construct_segments("_construct_segments"), n_construct_torus("_construct_torus");
const rt::Name n_create_cone("_create_cone"), n_add_base_object_copy("_add_base_object_copy");
const rt::Name n_add_geometry_to_scene("add_geometry_to_scene"), n_cross_sectional_area("cross_sectional_area");
const rt::Name _diameter("_diameter"), _shell_thickness("_shell_thickness"), _width("_width"), _height("_height");
const rt::Name _origin("_origin"), _orientation("_orientation");
const rt::Name _radius_cross_section("_radius_cross_section"), _radius_rotation_axis("_radius_rotation_axis");
const rt::Name n_width_segments("width_segments");
const rt::Name n_height_segments("height_segments"), n_base_object("base_object");
const rt::Name _triangles("_triangles"), _skip_duplicate_vertices_check("_skip_duplicate_vertices_check");
const rt::Name n_get_vertices_and_faces("_get_vertices_and_faces");
const rt::Name n_geometry("geometry"), n_graph("graph"), n_base_frame("base_frame");

// TriangleAssembly._get_vertices_and_faces as declared, to tell when a subclass replaced it.
PyObject* own_vertices_and_faces = nullptr;

// Returns an owning reference, so the looked-up class or module stays alive while the caller holds
// it, even if the Python code being called rebinds the global in the meantime.
py::object module_global(const rt::Name& name) { return borrow(global(name)); }

py::object new_uuid1() { return steal(PyObject_CallMethodNoArgs(global(n_uuid), n_uuid1.ptr())); }

// Calls through normal Python attribute lookup instead of the C++ function behind the method. That
// is what lets a subclass replace hooks such as _create_visualisation_elements, _create_cone or
// _construct_torus and still be used by the constructors and exporters here.
py::object method0(PyObject* obj, const rt::Name& name) {
  return steal(PyObject_CallMethodNoArgs(obj, name.ptr()));
}

using rt::truth;

// MeasureError is a C++ type that Python code cannot catch by name. Kind::value becomes ValueError
// (the numbers given are unacceptable); whatever other kind arrives becomes NotImplementedError.
// The kernel's message is passed on unchanged.
[[noreturn]] void raise_measure(const rev::MeasureError& e) {
  rt::raise(e.kind == rev::MeasureError::Kind::value ? PyExc_ValueError : PyExc_NotImplementedError, e.what());
}

// Runs a kernel call and translates its MeasureError at this boundary. Other exceptions pass
// straight through. The return type is deduced from the callable; the catch branch needs no return
// because raise_measure does not return.
template <typename F>
auto measure(F&& f) {
  // The callable must run inside this try block. Computing the value first and passing the result
  // in would let the exception escape before the handler is active.
  try {
    return f();
  } catch (const rev::MeasureError& e) {
    raise_measure(e);
  }
}

// The groups that are solids hide their children.
[[noreturn]] void no_children(PyObject* self) {
  static const rt::Name name("__name__");
  // The name comes from the object's actual type, so a RectangularExtrusion reports itself and not
  // Extrusion. Raising AttributeError matters as well: Python's hasattr(obj, "children") then
  // answers False, as it does for an attribute that does not exist.
  const std::string cls = rt::str(rt::getattr(reinterpret_cast<PyObject*>(Py_TYPE(self)), name));
  rt::raise(PyExc_AttributeError, "'" + cls + "' has no attribute 'children'");
}

// The module's rotation_matrix for an axis through the origin, or the one an app put there.
Mat4 rotation(double angle, const Vec3& axis) {
  // The builder is looked up on each call and compared by identity. While it is still the function
  // recorded in state(), the matrix is computed in C++ without creating Python objects. Once the
  // global has been rebound, the replacement is called with the angle and a tuple of three floats,
  // and its result is read back as a matrix.
  PyObject* builder = global(n_rotation_matrix);
  if (builder == state().rotation_matrix) return *algo::rotation(angle, axis, nullptr);
  py::object direction = py::make_tuple(axis.x, axis.y, axis.z);
  py::object m = borrow(builder)(angle, direction);
  return read_matrix(m.ptr());
}

// rot(alpha about y) . rot(-beta about x) . inner, translated to the start of the segment: the
// local +z of `inner`'s result onto the segment's direction.
Mat4 segment_placement(const Segment& s, const Mat4& inner) {
  // Heading and tilt come from the difference of the end points. For a segment along +x, d = (1,
  // 0, 0) gives alpha = atan2(1, 0) = pi/2 and beta = 0, so +z turns about y onto +x. For one
  // along +y, alpha = atan2(0, 0) = 0 and beta = pi/2, and the turn of -pi/2 about x takes +z onto
  // +y. A segment of zero length gives both angles as 0, so just `inner` and the translation
  // remain.
  const Vec3 d = s.end - s.start;
  const double alpha = std::atan2(d.x, d.z);
  const double length_xz = std::sqrt(d.x * d.x + d.z * d.z);
  const double beta = std::atan2(d.y, length_xz);
  // The rightmost matrix acts first: `inner` in the local frame, then the tilt about x, then the
  // heading about y. The tilt has to precede the heading because beta is measured in the plane
  // that the heading turns towards the segment; swapping the two sends slanted segments in another
  // direction.
  Mat4 m = algo::multiply(algo::multiply(rotation(alpha, {0, 1, 0}), rotation(-beta, {1, 0, 0})), inner);
  // The translation column is overwritten and not added to, so a translation contained in `inner`
  // would be lost. Callers pass pure rotations.
  m(0, 3) = s.start.x;
  m(1, 3) = s.start.y;
  m(2, 3) = s.start.z;
  return m;
}

// The current end points of a line, its end point read first.
Segment end_first(PyObject* line) {
  // This is an exact type test. A subclass of Line fails it and is read through its attributes, so
  // overridden end point properties take effect. Both attributes are fetched before either is
  // converted to coordinates, which fixes the order in which property code runs and errors appear.
  if (Py_TYPE(line) == reinterpret_cast<PyTypeObject*>(state().line)) return line_segment(line);
  py::object end = rt::getattr(line, names::end_point);
  py::object start = rt::getattr(line, names::start_point);
  return {point_coords(start.ptr()), point_coords(end.ptr())};
}

// The logger is fetched from the module when a message is written, so a logger that was rebound
// after import receives it.
void log_warning(const char* message) {
  py::object logger = module_global(n_logger);
  logger.attr("warning")(message);
}

// Subscripts with a Python int, so negative indices count from the end as in Python and a sequence
// type with its own __getitem__ works too. check_profile uses -1 to reach the closing point.
py::object item(PyObject* seq, Py_ssize_t index) {
  py::object key = steal(PyLong_FromSsize_t(index));
  return steal(PyObject_GetItem(seq, key.ptr()));
}

// Py_None stands for an omitted bound. With stop = -1 this is seq[:-1], and with step = -1 and
// open bounds it is seq[::-1], which is how extrusion_elements drops the closing point and
// reverses a cap.
py::object slice(PyObject* seq, PyObject* start, PyObject* stop, PyObject* step) {
  py::object s = steal(PySlice_New(start, stop, step));
  return steal(PyObject_GetItem(seq, s.ptr()));
}

// Radius and height pairs of a lathe profile.
std::vector<rev::RadiusHeight> lathe_profile(PyObject* linestring) {
  // PySequence_Fast hands back a list or tuple as it is and copies another iterable into a new
  // list, so an overridden _trimesh_linestring may return any of these. The items read from it are
  // borrowed and stay valid as long as `points` is held.
  py::object points = steal(PySequence_Fast(linestring, "a lathe profile must be a sequence of pairs"));
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(points.ptr());
  std::vector<rev::RadiusHeight> out(static_cast<size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    py::object pair = steal(PySequence_Fast(PySequence_Fast_GET_ITEM(points.ptr(), i),
                                            "a lathe profile must be a sequence of pairs"));
    // The length is tested before the two reads below because PySequence_Fast_GET_ITEM does no
    // bounds check. A point with three coordinates is rejected here and not cut down to two.
    if (PySequence_Fast_GET_SIZE(pair.ptr()) != 2)
      rt::raise(PyExc_ValueError, "a lathe profile point must hold a radius and a height");
    out[i] = {rt::as_double(PySequence_Fast_GET_ITEM(pair.ptr(), 0)),
              rt::as_double(PySequence_Fast_GET_ITEM(pair.ptr(), 1))};
  }
  return out;
}

// Produces tuples of two floats, the shape that lathe_profile reads back when the mesh is built.
py::object xy_list(const std::vector<rev::XY>& points) {
  py::list out;
  for (const rev::XY& p : points) out.append(py::make_tuple(p.x, p.y));
  return out;
}

// ---------------------------------------------------------------------------------
// Revolved solids

void init_revolve(PyObject* self, PyObject* rotation_angle, PyObject* material) {
  // Common start of the revolved solids. The subclass constructors call this first and then store
  // their own line or arc, so nothing in here may depend on the revolved shape.
  init_transformable(self);
  // Thickness is not a constructor argument. Until the setter is used it is 0.0, and mass, being a
  // product with it, comes out as zero too.
  rt::setattr(self, _thickness, float_(0.0));
  // None selects the full turn of 2 pi. Another value is stored as the object it is and converted
  // to a double when a measure or mesh reads it, so a value that is not a number fails there and
  // not here.
  rt::setattr(self, _rotation_angle, rotation_angle == Py_None ? float_(2 * kPi) : borrow(rotation_angle));
  rt::setattr(self, n_material, material_or_default(material));
}

// Drops z. The revolve kernels work in the xy-plane with y as the axis of revolution.
rev::XY xy(const Vec3& p) { return {p.x, p.y}; }

// The current end points of a line revolve's line.
Segment revolved_line(PyObject* self) {
  // The line is fetched afresh for each measure or mesh instead of being cached at construction,
  // so a line that was changed or replaced later is reflected in the next result.
  py::object line = rt::getattr(self, _line);
  return line_segment(line.ptr());
}

// The arc of an arc revolve as it reports itself now.
rev::ArcShape revolved_arc(PyObject* self) {
  // Reads the arc through its public attributes, so a subclass that computes its centre, radius or
  // end points is measured with the values it reports. Measures and height each build a new
  // ArcShape; nothing is kept between calls.
  py::object arc = rt::getattr(self, _arc);
  rev::ArcShape shape;
  shape.centre = xy(point_coords(rt::getattr(arc, n_centre_point).ptr()));
  shape.start = xy(point_coords(rt::getattr(arc, names::start_point).ptr()));
  shape.end = xy(point_coords(rt::getattr(arc, names::end_point).ptr()));
  shape.radius = attr_double(arc.ptr(), n_radius);
  shape.short_arc = truth(rt::getattr(arc, n_short_arc).ptr());
  return shape;
}

double rotation_angle_of(PyObject* self) { return rt::as_double(rt::getattr(self, _rotation_angle)); }

// Raises a bare NotImplementedError without a message. Concrete revolves define surface_area,
// inner_volume and _trimesh_linestring themselves, and this is what a call up to the base class
// member runs into.
[[noreturn]] void abstract_member() {
  PyErr_SetNone(PyExc_NotImplementedError);
  rt::throw_current();
}

}  // namespace

void declare_revolve(rt::Module& m) {
  rt::ClassBuilder c(m, "Revolve", "TransformableObject, ABC", "Abstract base class of a revolved object.");
  c.def("__init__", "(self, *args: Any, rotation_angle: float = None, material: Material = None, **kwargs: Any)",
        [](rt::Args& a) -> py::object {
    // Argument positions follow the declared signature: 0 is self, 1 the tuple of extra positional
    // arguments, 2 rotation_angle and 3 material. Adding a parameter to a signature shifts these
    // indices in its lambda.
    init_revolve(a.ptr(0), a.ptr(2), a.ptr(3));
    return py::none();
  });
  c.abstract_property("surface_area", "(self) -> float", [](rt::Args&) -> py::object { abstract_member(); });
  c.abstract_property("inner_volume", "(self) -> float", [](rt::Args&) -> py::object { abstract_member(); });
  c.property("thickness", "(self) -> float", [](rt::Args& a) { return rt::getattr(a[0], _thickness); });
  c.setter("thickness", "(self, thickness: float) -> None", [](rt::Args& a) -> py::object {
    rt::setattr(a[0], _thickness, a[1]);
    return py::none();
  });
  c.property("mass", "(self) -> float", [](rt::Args& a) -> py::object {
    PyObject* self = a.ptr(0);
    // The material is read from the object now, so assigning a new one changes the next result. A
    // density of None is turned into a clear ValueError before the multiplication, which would
    // otherwise fail with a type error about None.
    py::object material = rt::getattr(self, n_material);
    if (rt::getattr(material, n_density).is_none())
      rt::raise(PyExc_ValueError, "Mass can not be calculated, since material does not have a density assigned");
    py::object density = rt::getattr(material, n_density);
    py::object area = rt::getattr(self, n_surface_area);
    py::object thickness = rt::getattr(self, _thickness);
    // Python multiplication keeps the numeric types the app supplied, evaluated as (density *
    // area) * thickness. With density 2000, area 3 and thickness 0.1 the mass is 600. The area
    // comes from the surface_area property, so each subclass contributes its own formula.
    py::object product = steal(PyNumber_Multiply(density.ptr(), area.ptr()));
    return steal(PyNumber_Multiply(product.ptr(), thickness.ptr()));
  }, "Calculates the mass of the object as rho * area * thickness, with rho the density of the Material.");
  c.property("_name", "(self) -> str", [](rt::Args&) -> py::object { return py::str("revolve"); });
  c.abstract_property("_trimesh_linestring", "(self) -> Sequence[Tuple[float, float]]",
                      [](rt::Args&) -> py::object { abstract_member(); });
  c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", [](rt::Args& a) -> py::object {
    // The lathe turns the profile about the y axis in 60 sections; a partial sweep is left open.
    PyObject* self = a.ptr(0);
    // The material is converted to the library's visual before the profile is read. Both steps can
    // run Python code of an app, so this order decides which error surfaces when both would fail.
    py::object visual = method0(rt::getattr(self, n_material).ptr(), names::_to_trimesh);
    const std::vector<rev::RadiusHeight> profile = lathe_profile(rt::getattr(self, _trimesh_linestring).ptr());
    const rev::LatheMesh lathe = rev::lathe(profile, rotation_angle_of(self), 60);
    return trimesh_mesh(lathe.vertices, lathe.faces, visual);
  });
  c.finish();
}

void declare_line_revolve(rt::Module& m) {
  rt::ClassBuilder c(m, "LineRevolve", "Revolve", R"(Returns a revolved object of a Line around the global y-axis.

Example:

.. code-block:: python

   line = Line(Point(1, 1, 0), Point(3, 2, 0))
   line_rev = LineRevolve(line)
)");
  c.def("__init__", "(self, line: Line, *args: Any, material: Material = None, **kwargs: Any)", [](rt::Args& a) -> py::object {
    PyObject* self = a.ptr(0);
    PyObject* line = a.ptr(1);
    // Both ends are checked before any attribute is written, so a line outside the xy-plane raises
    // while the object is still without state. Later steps drop z through xy(), which is why it
    // has to be excluded here.
    for (const rt::Name* end : {&names::start_point, &names::end_point}) {
      const double z = attr_double(rt::getattr(line, *end).ptr(), names::z);
      if (!rev::close_relative(z, 0.0))
        rt::raise(PyExc_NotImplementedError, "Line revolve only implemented in xy plane (z=0)");
    }
    // Passing Py_None fixes the sweep at the full 2 pi, since a line revolve has no rotation_angle
    // parameter. Position 2 holds the extra positional arguments, so the material sits at 3.
    init_revolve(self, Py_None, a.ptr(3));
    rt::setattr(self, _line, a[1]);
    // The identifier is made once per object and stored, so repeated reads give the same value for
    // the lifetime of the solid.
    rt::setattr(self, names::_uuid, new_uuid1());
    return py::none();
  }, R"(
:param line: Line object which is to be revolved.
:param material: optional material
)");
  c.property("_name", "(self) -> str", [](rt::Args&) -> py::object { return py::str("line-revolve"); });
  c.property("line", "(self) -> Line", [](rt::Args& a) { return rt::getattr(a[0], _line); });
  // Gives the UUID object itself, whereas ArcRevolve and Extrusion convert theirs to a string.
  // Code that handles mixed solids should not compare the two forms directly.
  c.property("uuid", "(self) -> uuid.UUID", [](rt::Args& a) { return rt::getattr(a[0], names::_uuid); });
  c.property("height", "(self) -> float", [](rt::Args& a) -> py::object {
    const Segment s = revolved_line(a.ptr(0));
    const Vec3 d = s.end - s.start;
    // A dot product with the unit vector along y, so the result is signed: the line from (1, 1) to
    // (3, 2) gives 1, and the same line reversed gives -1. The terms multiplied by zero still
    // matter for infinite or NaN coordinates, which turn the sum into NaN.
    return float_(d.x * 0.0 + d.y * 1.0 + d.z * 0.0);
  });
  c.property("surface_area", "(self) -> float", [](rt::Args& a) -> py::object {
    const Segment s = revolved_line(a.ptr(0));
    // The kernel gets the two end points in the direction of the line, with z dropped, and a shape
    // it refuses reaches Python as ValueError or NotImplementedError through measure.
    return float_(measure([&] { return rev::line_revolve_surface_area(xy(s.start), xy(s.end)); }));
  }, "Calculates the total exterior area of the revolved object.");
  c.property("inner_volume", "(self) -> float", [](rt::Args& a) -> py::object {
    const Segment s = revolved_line(a.ptr(0));
    return float_(measure([&] { return rev::line_revolve_inner_volume(xy(s.start), xy(s.end)); }));
  }, "Calculates the inner volume of the revolved object; only possible when the line is not "
     "horizontal and runs in positive y direction.");
  c.property("geometries", "(self) -> Tuple[Line, ...]",
             [](rt::Args& a) -> py::object { return py::make_tuple(rt::getattr(a[0], _line)); }, "@private");
  c.property("_trimesh_linestring", "(self) -> List[Tuple[float, float]]", [](rt::Args& a) -> py::object {
    // The two points keep the direction of the line. ArcRevolve differs here: it passes its points
    // through counter_clockwise_profile before they go to the lathe.
    const Segment s = revolved_line(a.ptr(0));
    py::list out;
    out.append(py::make_tuple(s.start.x, s.start.y));
    out.append(py::make_tuple(s.end.x, s.end.y));
    return out;
  });
  c.finish();
}

void declare_arc_revolve(rt::Module& m) {
  rt::ClassBuilder c(m, "ArcRevolve", "Revolve",
                     "Returns a revolved object of an arc around the global y-axis.\n\n"
                     "A partial revolution is made by a rotation_angle smaller than 2pi, e.g. pi/3.\n");
  c.def("__init__", "(self, arc: Arc, *args: Any, rotation_angle: float = None, material: Material = None, **kwargs: Any)",
        [](rt::Args& a) -> py::object {
    PyObject* self = a.ptr(0);
    // The signature has the arc at position 1 and the extra positional arguments at 2, so the
    // angle is at 3 and the material at 4.
    init_revolve(self, a.ptr(3), a.ptr(4));
    rt::setattr(self, _arc, a[1]);
    rt::setattr(self, names::_uuid, new_uuid1());
    return py::none();
  }, R"(
:param arc: Arc object which is to be revolved.
:param rotation_angle: Angle of the revolved object according to the right-hand rule, with the rotation
    starting in the positive z direction, in radians (default: 2pi).
:param material: optional material
)");
  c.property("_name", "(self) -> str", [](rt::Args&) -> py::object { return py::str("arc-revolve"); });
  c.property("arc", "(self) -> Arc", [](rt::Args& a) { return rt::getattr(a[0], _arc); }, "The revolved arc.");
  c.property("uuid", "(self) -> str",
             [](rt::Args& a) -> py::object { return py::str(rt::getattr(a[0], names::_uuid)); });
  c.property("surface_area", "(self) -> float", [](rt::Args& a) -> py::object {
    // Arc and angle are read before entering measure, so errors from the Python attributes keep
    // their own type and just the kernel's refusals are translated.
    const rev::ArcShape arc = revolved_arc(a.ptr(0));
    const double angle = rotation_angle_of(a.ptr(0));
    return float_(measure([&] { return rev::arc_revolve_surface_area(arc, angle); }));
  }, "Calculates the total exterior area of the object.");
  c.property("inner_volume", "(self) -> float", [](rt::Args& a) -> py::object {
    const rev::ArcShape arc = revolved_arc(a.ptr(0));
    const double angle = rotation_angle_of(a.ptr(0));
    return float_(measure([&] { return rev::arc_revolve_inner_volume(arc, angle); }));
  }, "Calculates the inner volume of the revolved object; only possible for a short arc whose "
     "start and end point lie on the same side of the vertical line through its centre point, "
     "defined in clockwise direction.");
  c.property("height", "(self) -> float", [](rt::Args& a) -> py::object {
    return float_(rev::arc_revolve_height(revolved_arc(a.ptr(0))));
  }, "Height of the object.");
  c.property("geometries", "(self) -> Tuple[Arc, ...]",
             [](rt::Args& a) -> py::object { return py::make_tuple(rt::getattr(a[0], _arc)); }, "@private");
  c.property("_trimesh_linestring", "(self) -> List[Tuple[float, float]]", [](rt::Args& a) -> py::object {
    py::object arc = rt::getattr(a[0], _arc);
    // discretize is called as a Python method, so an Arc subclass decides its own sampling. The
    // result is read as a generic sequence and reduced to xy, and the code works with whatever
    // number of points comes back.
    py::object points = borrow(arc.ptr()).attr("discretize")(20);
    py::object seq = steal(PySequence_Fast(points.ptr(), "discretize must give a sequence of points"));
    std::vector<rev::XY> xys;
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(seq.ptr()); ++i)
      xys.push_back(xy(point_coords(PySequence_Fast_GET_ITEM(seq.ptr(), i))));
    // An arc may be drawn in either direction, so the points are brought into one common direction
    // before the lathe sees them.
    return xy_list(rev::counter_clockwise_profile(xys));
  });
  c.finish();
}

// ---------------------------------------------------------------------------------
// Module functions of the revolved solids

py::object convert_points_for_lathe(rt::Args& a) {
  // Accepts any iterable of objects that have x and y, and reads it once. Each point becomes a new
  // dictionary with float values, so Point(1, 2) yields {"x": 1.0, "y": 2.0}; z is not looked at.
  py::list out;
  py::object iter = steal(PyObject_GetIter(a.ptr(0)));
  while (PyObject* raw = PyIter_Next(iter.ptr())) {
    py::object point = steal(raw);
    py::dict entry;
    entry["x"] = steal(PyNumber_Float(rt::getattr(point, names::x).ptr()));
    entry["y"] = steal(PyNumber_Float(rt::getattr(point, names::y).ptr()));
    out.append(entry);
  }
  // PyIter_Next returns null both at the end of the iteration and when the iterator raised.
  // Without this check an error halfway would be taken for the end and a shortened list returned.
  if (PyErr_Occurred()) rt::throw_current();
  return out;
}

py::object volume_cone(rt::Args& a) { return float_(rev::volume_cone(a.f(0), a.f(1))); }

py::object surface_cone_without_base(rt::Args& a) {
  return float_(rev::surface_cone_without_base(a.f(0), a.f(1)));
}

py::object surface_area_dome(rt::Args& a) {
  // The four arguments are converted to doubles inside the callable and handed to the kernel in
  // the order given. Arguments that the kernel turns down come out as Python exceptions through
  // measure.
  return float_(measure([&] { return rev::surface_area_dome(a.f(0), a.f(1), a.f(2), a.f(3)); }));
}

// ---------------------------------------------------------------------------------
// Extrusions

namespace {

// Reports profile problems as warnings and lets construction go on, so the caller must not take a
// normal return as proof of a valid profile.
void check_profile(PyObject* profile) {
  py::object first = item(profile, 0);
  py::object last = item(profile, -1);
  // Compares with Python's ==, so two separate points count as matching when their class says they
  // are equal, and the same object repeated at both ends matches without a call to __eq__. A
  // negative result means the comparison itself raised.
  const int equal = PyObject_RichCompareBool(first.ptr(), last.ptr(), Py_EQ);
  if (equal < 0) rt::throw_current();
  if (!equal) {
    // Returning here means that an open profile gets one warning and its direction is not tested;
    // the clockwise test below runs on closed outlines.
    log_warning("An Extrusion is made with non-matching start and end-point. This is not supported.");
    return;
  }
  py::object clockwise = steal(PyObject_CallOneArg(global(n_circumference_is_clockwise), profile));
  if (!truth(clockwise.ptr()))
    log_warning("An Extrusion is made with a counter-clockwise circumference. This is not supported.");
}

// The order of the steps is fixed by what the hooks read. _create_visualisation_elements needs
// _line, _profile and _material, and _generate_transformation_matrix needs the line and
// _profile_rotation, so the attributes are written before either runs. A subclass that overrides a
// hook can rely on them, and has to store attributes of its own before calling this constructor.
void init_extrusion(PyObject* self, PyObject* profile, PyObject* line, PyObject* rotation, PyObject* material) {
  check_profile(profile);
  rt::setattr(self, names::_uuid, new_uuid1());
  rt::setattr(self, _profile, profile);
  rt::setattr(self, _line, line);
  rt::setattr(self, _profile_rotation, rotation);
  rt::setattr(self, _material, material_or_default(material));
  py::object elements = method0(self, n_create_visualisation_elements);
  // The group is set up with the elements in local coordinates, profile in the xy-plane. The
  // matrix assigned to _transformation afterwards moves the whole group onto the line, so the
  // children themselves are not turned.
  init_group(self, elements.ptr());
  rt::setattr(self, names::_transformation, method0(self, n_generate_transformation_matrix));
}

// Two triangles per consecutive pair of profile points, the upper corners raised by `length`.
py::object side_wall_triangles(PyObject* profile, double length) {
  // Flattens the profile to x, y, z triples for the kernel, which returns 18 numbers for each
  // consecutive pair of points: two triangles of three corners. A closed box profile of 5 points
  // has 4 pairs and gives 8 triangles. No wall joins the last point to the first, which is why the
  // profile must repeat its start.
  py::object points = steal(PySequence_Fast(profile, "a profile must be a sequence of points"));
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(points.ptr());
  std::vector<double> coords(static_cast<size_t>(n) * 3);
  for (Py_ssize_t i = 0; i < n; ++i) {
    const Vec3 p = point_coords(PySequence_Fast_GET_ITEM(points.ptr(), i));
    coords[3 * i] = p.x;
    coords[3 * i + 1] = p.y;
    coords[3 * i + 2] = p.z;
  }
  const std::vector<double> corners = mesh::extrusion_side_wall(coords, length);
  const py::object triangle = module_global(n_Triangle);
  py::list triangles;
  for (Py_ssize_t i = 0; i + 1 < n; ++i) {
    // Corners of pair i: B, A, B' and B', A, A'.
    const double* c = corners.data() + 18 * i;
    PyObject* a_point = PySequence_Fast_GET_ITEM(points.ptr(), i);
    PyObject* b_point = PySequence_Fast_GET_ITEM(points.ptr(), i + 1);
    // c[6] to c[8] are the third corner of the first triangle, B', and c[15] to c[17] the sixth
    // corner of the pair, A'. The lower corners reuse the caller's own point objects; just the
    // raised ones are created, and B' is shared by the two triangles of the pair.
    py::object b_up = new_point(c[6], c[7], c[8]);
    py::object a_up = new_point(c[15], c[16], c[17]);
    // The corner order decides which way each triangle faces by the right-hand rule. For a
    // clockwise profile, B, A, B' faces away from the solid; changing the order of one triangle
    // would turn its surface inwards.
    triangles.append(triangle(borrow(b_point), borrow(a_point), b_up));
    triangles.append(triangle(b_up, borrow(a_point), a_up));
  }
  return triangles;
}

// Builds the solid standing on the xy-plane: bottom cap, side wall and top cap, in that order,
// which becomes the order of the group's children. The line contributes its length here and
// nothing else; its position and direction enter through the transformation.
py::object extrusion_elements(PyObject* self) {
  py::object line = rt::getattr(self, _line);
  const double length = attr_double(line.ptr(), n_length);
  py::object profile = rt::getattr(self, _profile);
  py::object material = rt::getattr(self, _material);
  py::object minus_one = steal(PyLong_FromLong(-1));
  // A polygon takes its corners without the repeated closing point, so a box profile of 5 points
  // gives a cap of 4. The wall below still gets the full profile, because it needs the closing
  // pair.
  py::object cap = slice(profile.ptr(), Py_None, minus_one.ptr(), Py_None);
  py::object reversed = slice(cap.ptr(), Py_None, Py_None, minus_one.ptr());
  py::object polygon = module_global(n_Polygon);
  // Both caps are created with the same surface_orientation flag, so it is the opposite point
  // order that makes them face opposite ways.
  py::object bottom = polygon(reversed, py::arg("surface_orientation") = true, py::arg("material") = material);
  py::object top = polygon(cap, py::arg("surface_orientation") = true, py::arg("material") = material);
  // Moves the top cap up by the same length that the side wall uses for its raised corners, so
  // their edges meet.
  top.attr("translate")(new_vector(0.0, 0.0, length));
  py::object triangles = side_wall_triangles(profile.ptr(), length);
  py::object wall = module_global(n_TriangleAssembly)(triangles, py::arg("material") = material);
  return py::make_tuple(bottom, wall, top);
}

void set_material_of_children(PyObject* self, PyObject* value) {
  // Goes through _children because the public children property of these solids raises. The tuple
  // is a snapshot, so a material setter that changes the group cannot disturb the loop.
  py::object children = steal(PySequence_Tuple(rt::getattr(self, names::_children).ptr()));
  for (py::handle child : py::reinterpret_borrow<py::tuple>(children)) rt::setattr(child, n_material, value);
}

// Shared by RectangularExtrusion and SquareBeam. The sizes are stored as floats before
// init_extrusion, so the hooks it calls can already read _width and _height.
void init_rectangular(PyObject* self, double width, double height, PyObject* line, PyObject* rotation,
                      PyObject* material) {
  rt::setattr(self, _width, float_(width));
  rt::setattr(self, _height, float_(height));
  const double w = width * 0.5, h = height * 0.5;
  py::list points;
  // Runs clockwise from the top left corner and ends where it began, as check_profile expects.
  // Width 2 and height 1 give (-1, 0.5), (1, 0.5), (1, -0.5), (-1, -0.5) and (-1, 0.5) again. The
  // profile is centred on the origin, so the line runs through the middle of the solid.
  points.append(new_point(-w, h));
  points.append(new_point(w, h));
  points.append(new_point(w, -h));
  points.append(new_point(-w, -h));
  points.append(new_point(-w, h));
  init_extrusion(self, points.ptr(), line, rotation, material);
}

}  // namespace

void declare_extrusions(rt::Module& m) {
  {
    rt::ClassBuilder c(m, "Extrusion", "Group");
    c.def("__init__",
          "(self, profile: List[Point], line: Line, profile_rotation: float = 0.0, *, material: Material = None)",
          [](rt::Args& a) -> py::object {
      init_extrusion(a.ptr(0), a.ptr(1), a.ptr(2), a.ptr(3), a.ptr(4));
      return py::none();
    }, R"(Extruded object from a given set of points, which is called the profile.

The profile must meet the following requirements:

- its start point is repeated at its end, so that the profile is closed;
- its points lie in the plane z = 0;
- its circumference runs clockwise.

The profile is defined with respect to the start point of the line (the local coordinate system of
the extrusion).

Example:

.. code-block:: python

   profile = [Point(1, 1), Point(1, 2), Point(2, 2), Point(2, 1), Point(1, 1)]
   line = Line(Point(4, 1, 0), Point(4, 1, 1))
   box_1 = Extrusion(profile, line)

   profile = [Point(-0.5, -0.5), Point(-0.5, 0.5), Point(0.5, 0.5), Point(0.5, -0.5), Point(-0.5, -0.5)]
   line = Line(Point(2, 2, 0), Point(2, 2, 1))
   box_2 = Extrusion(profile, line)  # same box, centred on the line

:param profile: Coordinates of the cross-section.
:param line: A line object that defines the length (thickness) of the extrusion.
:param profile_rotation: Rotation of the profile around the Z-axis in degrees.
:param material: Optional material.
)");
    c.property("children", "(self) -> None", [](rt::Args& a) -> py::object { no_children(a.ptr(0)); }, "@private");
    c.property("profile", "(self) -> List[Point]", [](rt::Args& a) { return rt::getattr(a[0], _profile); });
    c.property("material", "(self) -> Material", [](rt::Args& a) { return rt::getattr(a[0], _material); });
    c.setter("material", "(self, material: Material) -> None", [](rt::Args& a) -> py::object {
      // Caps and wall received the material when they were made, so changing the attribute alone
      // would leave them with the old one. Both have to be updated together.
      rt::setattr(a[0], _material, a[1]);
      set_material_of_children(a.ptr(0), a.ptr(1));
      return py::none();
    });
    c.property("line", "(self) -> Line", [](rt::Args& a) { return rt::getattr(a[0], _line); });
    c.property("length", "(self) -> float",
               [](rt::Args& a) { return rt::getattr(rt::getattr(a[0], _line), n_length); });
    c.property("uuid", "(self) -> str",
               [](rt::Args& a) -> py::object { return py::str(rt::getattr(a[0], names::_uuid)); }, "@private");
    c.property("geometries", "(self) -> Line", [](rt::Args& a) { return rt::getattr(a[0], _line); }, "@private");
    c.property("transformation", "(self) -> np.ndarray",
               [](rt::Args& a) { return rt::getattr(a[0], names::_transformation); }, "@private");
    c.def("_generate_transformation_matrix", "(self) -> np.ndarray", [](rt::Args& a) -> py::object {
      PyObject* self = a.ptr(0);
      // Reads the public line property and not _line, so a subclass that overrides the property
      // also changes the placement.
      const Segment s = line_segment(rt::getattr(self, n_line).ptr());
      const double degrees = attr_double(self, _profile_rotation);
      // Converts degrees to radians, 90 becoming pi/2, and turns about local z before the solid is
      // laid along the line. The profile therefore spins in its own plane, whatever the direction
      // of the line.
      const Mat4 profile_rotation = rotation(degrees * (kPi / 180.0), {0, 0, 1});
      // The matrix is returned and not stored; init_extrusion assigns it. The method of the same
      // name in CircularExtrusion works the other way round: it sets the transformation itself and
      // returns None.
      return new_matrix(segment_placement(s, profile_rotation));
    }, "The extrusion is drawn in the +z direction with its profile in the xy-plane; this calculates the "
       "transformation matrix that rotates it into the right direction.");
    c.def("_create_visualisation_elements", "(self) -> Tuple['Polygon', 'TriangleAssembly', 'Polygon']",
          [](rt::Args& a) { return extrusion_elements(a.ptr(0)); },
          "Creates the elements of an extrusion with its profile in the xy-plane, extruded in the +z direction.");
    c.property("_name", "(self) -> str", [](rt::Args&) -> py::object { return py::str("extrusion"); });
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "ArcExtrusion", "Group");
    c.def("__init__",
          "(self, profile: List[Point], arc: Arc, profile_rotation: float = 0.0, n_segments: int = 50, *, "
          "material: Material = None)",
          [](rt::Args& a) -> py::object {
      PyObject* self = a.ptr(0);
      // _construct_segments reads the profile, arc and rotation from the object, so they are
      // stored before it is called. The segment count and material are handed over as arguments
      // and are not kept as attributes.
      rt::setattr(self, _profile, a[1]);
      rt::setattr(self, _arc, a[2]);
      rt::setattr(self, _profile_rotation, a[3]);
      py::object segments =
          steal(PyObject_CallMethodObjArgs(self, n_construct_segments.ptr(), a.ptr(4), a.ptr(5), nullptr));
      init_group(self, segments.ptr());
      return py::none();
    }, R"(Given an arc and a cross-section, a discretized extrusion along the arc is built.

The profile is given in a local coordinate system tied to the arc: the local z-axis points along the
arc from its start to its end, the local x-axis is the positive global z-axis, and the local y-axis
follows from the right-hand rule. The profile is rotated about the local z-axis by the right-hand rule.

Example:

.. code-block:: python

   profile = [Point(1, 1), Point(1, 2), Point(3, 2), Point(3, 1), Point(1, 1)]
   arc = Arc(Point(1, 1, 0), Point(3, 1, 0), Point(1, 3, 0))
   arc_extrusion = ArcExtrusion(profile, arc, profile_rotation=10, n_segments=10)

:param profile: Coordinates of the cross-section.
:param arc: An arc object that defines the direction of the extrusion.
:param profile_rotation: Rotation of the profile around its local Z-axis in degrees.
:param n_segments: Number of discrete segments of the arc (default: 50).
:param material: Optional material.
)");
    c.property("_name", "(self) -> str", [](rt::Args&) -> py::object { return py::str("arc-extrusion"); });
    c.property("children", "(self) -> None", [](rt::Args& a) -> py::object { no_children(a.ptr(0)); }, "@private");
    c.def("_construct_segments", "(self, n_segments: int, material: Material = None) -> list",
          [](rt::Args& a) -> py::object {
      PyObject* self = a.ptr(0);
      py::object one = steal(PyLong_FromLong(1));
      // A chain of n chords needs n + 1 points, so the default of 50 segments asks for 51. The
      // addition is done in Python, so a count that does not support it raises there.
      py::object count = steal(PyNumber_Add(a.ptr(1), one.ptr()));
      py::object arc = rt::getattr(self, _arc);
      py::object points = steal(PyObject_CallMethodOneArg(arc.ptr(), n_discretize.ptr(), count.ptr()));
      py::object seq = steal(PySequence_Fast(points.ptr(), "discretize must give a sequence of points"));
      py::object profile = rt::getattr(self, _profile);
      py::object rotation_value = rt::getattr(self, _profile_rotation);
      py::object line_cls = module_global(n_Line), extrusion = module_global(n_Extrusion);
      py::list segments;
      // The number of segments follows from the points that came back: each neighbouring pair
      // makes one chord, and fewer than two points give an empty list. Neighbouring chords share
      // the point object between them.
      for (Py_ssize_t i = 0; i + 1 < PySequence_Fast_GET_SIZE(seq.ptr()); ++i) {
        py::object chord = line_cls(borrow(PySequence_Fast_GET_ITEM(seq.ptr(), i)),
                                    borrow(PySequence_Fast_GET_ITEM(seq.ptr(), i + 1)));
        // The segments share one profile and one rotation value. Each is a complete Extrusion with
        // its own caps, and each runs the profile check, so an open or counter-clockwise profile
        // logs a warning once per segment.
        segments.append(extrusion(profile, chord, py::arg("profile_rotation") = rotation_value,
                                  py::arg("material") = a[2]));
      }
      return segments;
    }, "Returns a list of n extrusions along the arc.");
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "CircularExtrusion", "TransformableObject");
    // The decorator comes from the module and wraps the constructor function, which is why that
    // function is built with c.function instead of c.def. It enters the class further down through
    // c.set, after wrapping.
    py::object decorator = m.eval("_removed_argument_deprecation('open_ends', 4, 81)");
    py::object init = c.function(
        "__init__",
        "(self, diameter: float, line: Line, *, shell_thickness: float = None, open_ends: bool = False, "
        "material: Material = None)",
        [](rt::Args& a) -> py::object {
      PyObject* self = a.ptr(0);
      PyObject* thickness = a.ptr(3);
      const double diameter = a.f(1);
      init_transformable(self);
      // None means a solid cylinder and skips the range check. Otherwise the thickness must lie
      // from 0 up to and including the radius: with diameter 2, a thickness of 1 is accepted and
      // 1.5 raises with "(1.5/1.0)" in the message. The comparisons are Python ones, where a
      // negative result signals an error and not an answer.
      if (thickness != Py_None) {
        py::object zero = steal(PyLong_FromLong(0));
        const int negative = PyObject_RichCompareBool(thickness, zero.ptr(), Py_LT);
        if (negative < 0) rt::throw_current();
        if (negative) rt::raise(PyExc_ValueError, "'shell_thickness' of CircularExtrusion cannot be smaller than 0");
        py::object radius = float_(diameter * 0.5);
        const int larger = PyObject_RichCompareBool(thickness, radius.ptr(), Py_GT);
        if (larger < 0) rt::throw_current();
        if (larger)
          rt::raise(PyExc_ValueError, "'shell_thickness' of CircularExtrusion cannot be larger than its radius (" +
                                          rt::str(thickness) + "/" + rt::str(radius) + ")");
      }
      rt::setattr(self, _line, a[2]);
      rt::setattr(self, _diameter, a[1]);
      rt::setattr(self, n_material, material_or_default(a.ptr(5)));
      // A true open_ends stores a thickness of 0, whatever shell_thickness was given. The range
      // check above has already run by then, so an invalid shell_thickness raises even in that
      // case.
      rt::setattr(self, _shell_thickness, truth(a.ptr(4)) ? steal(PyLong_FromLong(0)) : borrow(thickness));
      // Has to come after _line is stored, because the method reads it, and after
      // init_transformable, because it sets the transformation.
      method0(self, n_generate_transformation_matrix);
      return py::none();
    }, R"(Creates an object with a circular base, e.g. a circular foundation pile.

:param diameter: Outer diameter of the cross-section.
:param line: Line along which the circular cross-section is extruded.
:param shell_thickness: Optional shell thickness; None for a solid.

    .. versionadded:: 13.6.0

:param open_ends: Deprecated, use shell_thickness instead; when given, it takes precedence over shell_thickness.
:param material: Optional material.
)");
    c.set("__init__", decorator(init));
    c.property("line", "(self) -> Line", [](rt::Args& a) { return rt::getattr(a[0], _line); });
    c.property("length", "(self) -> float",
               [](rt::Args& a) { return rt::getattr(rt::getattr(a[0], _line), n_length); });
    c.property("diameter", "(self) -> float", [](rt::Args& a) { return rt::getattr(a[0], _diameter); });
    c.property("radius", "(self) -> float",
               [](rt::Args& a) -> py::object { return float_(attr_double(a.ptr(0), _diameter) / 2); });
    c.property("shell_thickness", "(self) -> Optional[float]",
               [](rt::Args& a) { return rt::getattr(a[0], _shell_thickness); });
    c.property("cross_sectional_area", "(self) -> float", [](rt::Args& a) -> py::object {
      const double r = attr_double(a.ptr(0), _diameter) / 2;
      return float_(kPi * (r * r));
    });
    c.def("_generate_transformation_matrix", "(self) -> None", [](rt::Args& a) -> py::object {
      PyObject* self = a.ptr(0);
      // The mesh of this solid stands along local +y from 0 to its length. The inner turn of pi/2
      // about x takes +y onto +z, which is the direction segment_placement then lays along the
      // line.
      const Segment s = end_first(rt::getattr(self, _line).ptr());
      set_transformation(self, segment_placement(s, rotation(kPi / 2, {1, 0, 0})));
      return py::none();
    }, "Constructs the transformation matrix from the definition of the line.");
    c.property("_name", "(self) -> str", [](rt::Args&) -> py::object { return py::str("circular-extrusion"); });
    c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", [](rt::Args& a) -> py::object {
      PyObject* self = a.ptr(0);
      const double height = attr_double(rt::getattr(self, _line).ptr(), n_length);
      const double r_max = attr_double(self, _diameter) / 2;
      py::object thickness = rt::getattr(self, _shell_thickness);
      py::object r_min;
      // The inner radius has three cases. For diameter 2, None gives 0.0 (solid), a thickness of 0
      // gives 1.0, so that inner and outer radius coincide, and 0.25 gives 0.75. None and 0
      // therefore mean opposite things and must not be merged into one falsy test.
      if (thickness.is_none()) {
        r_min = float_(0.0);
      } else {
        py::object zero = steal(PyLong_FromLong(0));
        const int none_thick = PyObject_RichCompareBool(thickness.ptr(), zero.ptr(), Py_EQ);
        if (none_thick < 0) rt::throw_current();
        r_min = none_thick ? float_(r_max) : steal(PyNumber_Subtract(float_(r_max).ptr(), thickness.ptr()));
      }
      py::object visual = method0(rt::getattr(self, n_material).ptr(), names::_to_trimesh);
      py::object tm = module_global(n_trimesh);
      // The library builds the annulus along z, centred on the origin. This matrix turns it onto
      // y, the axis that _generate_transformation_matrix expects.
      py::object z_to_y = tm.attr("geometry").attr("align_vectors")(py::make_tuple(0, 0, 1), py::make_tuple(0, 1, 0));
      py::object tube = tm.attr("creation").attr("annulus")(r_min, r_max, py::arg("height") = height,
                                                             py::arg("transform") = z_to_y);
      // Lifts the centred tube by half its height so that its base lies at y = 0. Without it the
      // solid would extend half its length before the start of the line.
      tube.attr("apply_translation")(py::make_tuple(0.0, height / 2, 0.0));
      tube.attr("visual") = visual;
      return tube;
    });
    c.finish();
  }
  {
    // The base class is given by name, so this block has to stay after the one that finishes
    // Extrusion, and SquareBeam in turn after this one.
    rt::ClassBuilder c(m, "RectangularExtrusion", "Extrusion");
    c.def("__init__",
          "(self, width: float, height: float, line: Line, profile_rotation: float = 0.0, *, material: Material = None)",
          [](rt::Args& a) -> py::object {
      init_rectangular(a.ptr(0), a.f(1), a.f(2), a.ptr(3), a.ptr(4), a.ptr(5));
      return py::none();
    });
    c.property("_name", "(self) -> str", [](rt::Args&) -> py::object { return py::str("rectangular-extrusion"); });
    c.property("width", "(self) -> float", [](rt::Args& a) { return rt::getattr(a[0], _width); },
               "Width of the extrusion.");
    c.property("height", "(self) -> float", [](rt::Args& a) { return rt::getattr(a[0], _height); },
               "Height of the extrusion.");
    c.property("cross_sectional_area", "(self) -> float", [](rt::Args& a) -> py::object {
      return float_(attr_double(a.ptr(0), _width) * attr_double(a.ptr(0), _height));
    }, "Area of the cross-section (width x height).");
    c.property("inner_volume", "(self) -> float", [](rt::Args& a) -> py::object {
      // Reads the property and not the stored sizes, so a subclass with another cross-section gets
      // a matching volume. Width 2, height 1 and length 3 give 6.
      const double area = attr_double(a.ptr(0), n_cross_sectional_area);
      return float_(area * attr_double(rt::getattr(a[0], _line).ptr(), n_length));
    }, "Inner volume of the extruded object.");
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "SquareBeam", "RectangularExtrusion",
                       "High level object to create a rectangular beam object around the origin. The centroid "
                       "of the beam is located at the origin (0, 0, 0).");
    c.def("__init__", "(self, length_x: float, length_y: float, length_z: float, *, material: Material = None)",
          [](rt::Args& a) -> py::object {
      // The line runs along z from -half to +half, which centres the beam because the profile is
      // already centred on the line. A length_z of 4 gives a beam from z = -2 to z = 2.
      const double half = a.f(3) * 0.5;
      py::object point = module_global(n_Point);
      py::object line = module_global(n_Line)(point(0, 0, -half), point(0, 0, half));
      py::object rotation_default = float_(0.0);
      init_rectangular(a.ptr(0), a.f(1), a.f(2), line.ptr(), rotation_default.ptr(), a.ptr(4));
      return py::none();
    }, R"(
:param length_x: Width of the extrusion in x-direction.
:param length_y: Length of the extrusion in y-direction.
:param length_z: Height of the extrusion in z-direction.
:param material: Optional material.
)");
    c.finish();
  }
}

// ---------------------------------------------------------------------------------
// Patterns

namespace {

// The base object becomes child 0 and the copies follow from index 1 in the order of the
// translations. pattern_scene depends on this layout. The group and base_object must both be in
// place before the loop, since _add_base_object_copy reads the one and adds to the other.
void init_pattern(PyObject* self, PyObject* base, PyObject* translations) {
  py::list objects;
  objects.append(borrow(base));
  init_group(self, objects.ptr());
  rt::setattr(self, n_base_object, base);
  const py::object vector = module_global(n_Vector);
  py::object iter = steal(PyObject_GetIter(translations));
  while (PyObject* raw = PyIter_Next(iter.ptr())) {
    py::object element = steal(raw);
    // Unpacks the element as Vector(*element), so the Vector class decides how many components are
    // acceptable.
    py::object components = steal(PySequence_Tuple(element.ptr()));
    py::object translation = steal(PyObject_Call(vector.ptr(), components.ptr(), nullptr));
    steal(PyObject_CallMethodOneArg(self, n_add_base_object_copy.ptr(), translation.ptr()));
  }
  // Separates an iterator that raised from one that simply ended, as both make PyIter_Next return
  // null.
  if (PyErr_Occurred()) rt::throw_current();
}

// An element count as range() takes it.
long long element_count(PyObject* value) {
  // Asks for a real integer through __index__, so 3.0 is refused just as range(3.0) would be. A
  // count too large for a long long raises OverflowError, while one too far below zero is reported
  // as -1, because the callers treat negative counts as no copies at all.
  py::object index = steal(PyNumber_Index(value));
  int overflow = 0;
  const long long n = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  if (overflow > 0) rt::raise(PyExc_OverflowError, "too many elements in a pattern");
  if (overflow < 0) return -1;
  return n;
}

std::vector<double> direction_values(PyObject* direction) {
  py::object items = steal(PySequence_Fast(direction, "a pattern direction must be iterable"));
  std::vector<double> out;
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(items.ptr()); ++i)
    out.push_back(rt::as_double(PySequence_Fast_GET_ITEM(items.ptr(), i)));
  return out;
}

// The kernel stores the vectors one after another in a flat array: with dimension 3, vector 1
// occupies values 3 to 5. An empty set gives an empty list, and init_pattern then leaves the base
// object on its own.
py::object translation_lists(const gltf::Translations& t) {
  py::list out;
  for (size_t i = 0; i < t.count(); ++i) {
    py::list v;
    for (size_t k = 0; k < t.dimension; ++k) v.append(float_(t.values[i * t.dimension + k]));
    out.append(v);
  }
  return out;
}

// The base scene's node tree under fresh names, sharing the base scene's meshes: the root of
// an empty scene gets a fresh name too.
py::object relabelled_scene(PyObject* base_scene) {
  // The edge list describes the tree as parent, child and edge attributes. Names are replaced
  // while the structure and attributes are carried over, so the copy can be put into a scene that
  // already holds the original nodes.
  py::object graph = rt::getattr(base_scene, n_graph);
  py::object edges = graph.attr("to_edgelist")();
  py::dict renamed;
  const auto fresh_for = [&](py::handle name) -> py::object {
    // A node can be the child in one edge and the parent in others, so the first fresh name given
    // to it must be reused or the tree would fall apart. A null result means either a missing key
    // or an error, which the check on PyErr_Occurred tells apart.
    PyObject* known = PyDict_GetItemWithError(renamed.ptr(), name.ptr());
    if (known) return borrow(known);
    if (PyErr_Occurred()) rt::throw_current();
    py::object fresh = fresh_name();
    renamed[name] = fresh;
    return fresh;
  };
  py::list relabelled;
  for (py::handle edge : edges) {
    py::object parent = fresh_for(edge[py::int_(0)]);
    py::object child = fresh_for(edge[py::int_(1)]);
    relabelled.append(py::make_tuple(parent, child, edge[py::int_(2)]));
  }
  // For a scene with edges this normally finds the name given above. It has to be known before the
  // scene is created, because the root is passed in as base_frame.
  py::object root = fresh_for(rt::getattr(graph, n_base_frame));
  py::object copy = module_global(n_trimesh).attr("Scene")(py::arg("base_frame") = root);
  // Copies the references in the geometry dictionary under their existing names, so meshes are
  // shared and not duplicated; the edge attributes copied above still refer to them by those
  // names.
  copy.attr("geometry").attr("update")(rt::getattr(base_scene, n_geometry));
  copy.attr("graph").attr("from_edgelist")(relabelled);
  return copy;
}

py::object pattern_scene(PyObject* self) {
  py::object tm = module_global(n_trimesh);
  py::object scene_cls = tm.attr("Scene");
  py::object scene = scene_cls(py::arg("base_frame") = fresh_name());
  py::object add = rt::getattr(global(n_GLTF), n_add_geometry_to_scene);
  py::object base = rt::getattr(self, n_base_object);
  // The base is converted once, and the result serves for each copy in the pattern. What a child
  // contributes below is just its transformation, so other changes made to a single copy do not
  // show in the scene.
  py::object geometry = method0(base.ptr(), names::_to_trimesh);
  py::object base_name = rt::getattr(base, names::_name);
  py::object node = add(scene, geometry, py::arg("transform") = rt::getattr(base, names::_transformation),
                        py::arg("name") = base_name);
  py::object children = steal(PySequence_Tuple(rt::getattr(self, names::_children).ptr()));
  // The conversion gives either a single mesh or a whole scene, as Cone does. The two need
  // different handling below: a mesh can be referenced again by name, while a scene has a node
  // tree of its own that must be repeated.
  const int nested = PyObject_IsInstance(geometry.ptr(), scene_cls.ptr());
  if (nested < 0) rt::throw_current();
  py::object graph = scene.attr("graph");
  const std::string prefix = rt::str(base_name) + "-";
  // Starts at 1 because child 0 is the base, added above under its plain name. Copies are numbered
  // from there, so a sphere pattern shows "sphere", "sphere-1", "sphere-2".
  for (Py_ssize_t i = 1; i < PyTuple_GET_SIZE(children.ptr()); ++i) {
    PyObject* child = PyTuple_GET_ITEM(children.ptr(), i);
    py::object name = py::str(prefix + std::to_string(i));
    py::object transform = rt::getattr(child, names::_transformation);
    if (!nested) {
      py::dict extras;
      extras["lumora-name"] = name;
      // Adds another node that refers to the geometry returned by the first add, so the mesh data
      // is held once however many copies there are. The node needs a fresh frame name; the
      // readable name travels in the metadata.
      graph.attr("update")(py::arg("frame_to") = fresh_name(), py::arg("geometry") = node,
                           py::arg("matrix") = transform, py::arg("metadata") = extras);
    } else {
      // Node names must be unique within one graph, so each copy gets its own relabelled tree.
      // Adding the same scene again unchanged would make its nodes collide with those of the base.
      add(scene, relabelled_scene(geometry.ptr()), py::arg("transform") = transform, py::arg("name") = name);
    }
  }
  return scene;
}

}  // namespace

void declare_patterns(rt::Module& m) {
  {
    rt::ClassBuilder c(m, "Pattern", "Group");
    c.def("__init__", "(self, base_object: TransformableObject, duplicate_translation_list: List[List[float]])",
          [](rt::Args& a) -> py::object {
      init_pattern(a.ptr(0), a.ptr(1), a.ptr(2));
      return py::none();
    }, R"(Creates a pattern of a base object and several duplicates, each translated by an input vector.

:param base_object: The object to be duplicated.
:param duplicate_translation_list: A list of translation vectors, each of which generates one duplicate.
)");
    c.def("_add_base_object_copy", "(self, translation_vector: Vector) -> None", [](rt::Args& a) -> py::object {
      PyObject* self = a.ptr(0);
      py::object base = rt::getattr(self, n_base_object);
      // Groups provide their own duplicate method and are copied through it; other objects go
      // through copy.deepcopy. A negative result from the instance test means that the test
      // raised.
      const int is_group = PyObject_IsInstance(base.ptr(), state().group);
      if (is_group < 0) rt::throw_current();
      py::object copy = is_group ? method0(base.ptr(), n_duplicate)
                                 : steal(PyObject_CallMethod(global(n_copy), "deepcopy", "O", base.ptr()));
      // The copy is moved before it joins the group and the base stays where it is. Translations
      // are thus relative to the base's position and do not add up from one copy to the next.
      steal(PyObject_CallMethodOneArg(copy.ptr(), n_translate.ptr(), a.ptr(1)));
      steal(PyObject_CallMethodOneArg(self, n_add.ptr(), copy.ptr()));
      return py::none();
    });
    c.property("_name", "(self) -> str", [](rt::Args&) -> py::object { return py::str("pattern"); });
    c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", [](rt::Args& a) { return pattern_scene(a.ptr(0)); });
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "LinearPattern", "Pattern");
    c.def("__init__",
          "(self, base_object: TransformableObject, direction: List[float], number_of_elements: int, spacing: float)",
          [](rt::Args& a) -> py::object {
      // The count includes the base object. With a count of 1, 0 or less, `t` stays empty, the
      // direction and spacing are not read, and the pattern consists of the base alone.
      const long long count = element_count(a.ptr(3));
      gltf::Translations t;
      if (count > 1) t = gltf::linear_pattern_translations(direction_values(a.ptr(2)), count, a.f(4));
      init_pattern(a.ptr(0), a.ptr(1), translation_lists(t).ptr());
      return py::none();
    }, R"(Creates a linear, evenly spaced pattern along a single direction.

:param base_object: The object to be duplicated.
:param direction: A unit vector in the direction in which the pattern propagates.
:param number_of_elements: Total number of elements within the pattern, the base object included.
:param spacing: Spacing between consecutive elements.
)");
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "BidirectionalPattern", "Pattern");
    c.def("__init__",
          "(self, base_object: TransformableObject, direction_1: List[float], direction_2: List[float], "
          "number_of_elements_1: int, number_of_elements_2: int, spacing_1: float, spacing_2: float)",
          [](rt::Args& a) -> py::object {
      const long long count_1 = element_count(a.ptr(4));
      // The second count is converted only when the first is at least 1, so an invalid second
      // count goes unnoticed for an empty first direction, as with nested range loops. A 1 by 1
      // pattern needs no translations and skips the kernel as well.
      const long long count_2 = count_1 >= 1 ? element_count(a.ptr(5)) : 0;
      gltf::Translations t;
      if (count_1 >= 1 && count_2 >= 1 && count_1 * count_2 > 1)
        t = gltf::bidirectional_pattern_translations(direction_values(a.ptr(2)), direction_values(a.ptr(3)),
                                                     count_1, count_2, a.f(6), a.f(7));
      init_pattern(a.ptr(0), a.ptr(1), translation_lists(t).ptr());
      return py::none();
    }, R"(Creates a 2-dimensional pattern, evenly spaced in two separate directions.

:param base_object: The object to be duplicated.
:param direction_1: A unit vector in the first direction.
:param direction_2: A unit vector in the second direction.
:param number_of_elements_1: Total number of elements along direction 1.
:param number_of_elements_2: Total number of elements along direction 2.
:param spacing_1: Spacing applied in direction 1.
:param spacing_2: Spacing applied in direction 2.
)");
    c.finish();
  }
}

// ---------------------------------------------------------------------------------
// Cone, sphere, torus and triangle assemblies

namespace {

// Builds the cone upright around the global y-axis from two line revolves, then turns and moves
// both alike. For diameter 2 and height 3, the base disc comes from the line (0, 0) to (1, 0) and
// the mantle from (1, 0) to (0, 3), so the rim is shared and the tip lies on the axis.
py::object create_cone(PyObject* self) {
  const double d = attr_double(self, _diameter);
  const double h = attr_double(self, _height);
  py::object material = rt::getattr(self, n_material);
  py::object line_cls = module_global(n_Line);
  py::object base = line_cls(new_point(0, 0), new_point(d / 2, 0)).attr("revolve")(py::arg("material") = material);
  py::object mantle = line_cls(new_point(d / 2, 0), new_point(0, h)).attr("revolve")(py::arg("material") = material);
  py::object o = method0(rt::getattr(self, _orientation).ptr(), n_normalize);
  const Vec3 unit = vector_coords(o.ptr());
  const double values[3] = {unit.x, unit.y, unit.z};
  const algo::Tolerance tol = package_tolerance();
  // Works out the axis and angle that take the upright cone to the requested orientation, using
  // the package tolerances. When it reports that no turn is needed, the parts are left as they are
  // and no axis vector is made.
  const rev::AxisAngle turn = rev::cone_rotation(values, tol.rel, tol.abs);
  if (turn.rotate) {
    py::object axis = new_vector(turn.axis[0], turn.axis[1], turn.axis[2]);
    base.attr("rotate")(turn.angle, axis);
    mantle.attr("rotate")(turn.angle, axis);
  }
  // The move to the origin comes after the turn. The parts are turned about the global origin,
  // where the centre of the base still lies at that point; moving first would swing the cone away
  // from its place.
  const Vec3 t = vector_to({0, 0, 0}, rt::getattr(self, _origin).ptr());
  py::object translation = new_vector(t.x, t.y, t.z);
  base.attr("translate")(translation);
  mantle.attr("translate")(translation);
  py::dict parts;
  parts["base"] = base;
  parts["cone"] = mantle;
  return parts;
}

py::object cone_scene(PyObject* self) {
  py::object name = rt::getattr(self, names::_name);
  py::dict metadata;
  metadata["lumora_name"] = name;
  // The scene is assembled from whatever _create_cone returns, so an override may supply other
  // parts. Each key becomes part of a node name: "cone-base" and "cone-cone" for the standard
  // parts. The root frame gets a fresh name so that the scene can be combined with others.
  py::object scene = module_global(n_trimesh).attr("Scene")(py::arg("base_frame") = fresh_name(),
                                                            py::arg("metadata") = metadata);
  py::object parts = method0(self, n_create_cone);
  py::object add = rt::getattr(global(n_GLTF), n_add_geometry_to_scene);
  const std::string prefix = rt::str(name) + "-";
  for (auto [key, part] : py::reinterpret_borrow<py::dict>(parts)) {
    py::object geometry = method0(part.ptr(), names::_to_trimesh);
    add(scene, geometry, py::arg("transform") = rt::getattr(part, names::_transformation),
        py::arg("name") = py::str(prefix + rt::str(key)));
  }
  return scene;
}

// The cross-section is a circle in the xy-plane, made from two arcs because one arc has a distinct
// start and end. With radii 1 and 3, the centre is (3, 0), the start (3, -1) and the end (4, 0).
py::object construct_torus(PyObject* self) {
  const double r = attr_double(self, _radius_cross_section);
  const double big_r = attr_double(self, _radius_rotation_axis);
  py::object centre = new_point(big_r, 0);
  const double cx = attr_double(centre.ptr(), names::x);
  py::object start = new_point(cx, -r);
  py::object end = new_point(cx + r, 0);
  py::object arc = module_global(n_Arc);
  py::object angle = rt::getattr(self, _rotation_angle);
  py::object material = rt::getattr(self, _material);
  // The long arc runs clockwise from the bottom over the left and top to the right; the quarter
  // continues from the right back to the bottom. Swapping the ends of the second arc would break
  // the common clockwise direction, on which ArcRevolve's inner volume depends.
  py::object three_quarters = arc(centre, start, end, py::arg("short_arc") = false);
  py::object quarter = arc(centre, end, start, py::arg("short_arc") = true);
  py::list revolves;
  for (const py::object& part : {three_quarters, quarter})
    revolves.append(part.attr("revolve")(py::arg("rotation_angle") = angle, py::arg("material") = material));
  return revolves;
}

// The corners of the triangles, nine numbers per triangle, read from their profiles.
std::vector<double> triangle_corners(PyObject* triangles) {
  // Asks for a length first, so a generator is refused before anything is consumed. The length
  // just sizes the reservation; the loop below decides how many triangles are read.
  const Py_ssize_t n = PyObject_Length(triangles);
  if (n < 0) rt::throw_current();
  std::vector<double> corners;
  corners.reserve(static_cast<size_t>(n) * 9);
  py::object iter = steal(PyObject_GetIter(triangles));
  while (PyObject* raw = PyIter_Next(iter.ptr())) {
    py::object triangle = steal(raw);
    py::object profile = rt::getattr(triangle, n_profile);
    // The two checks here reproduce the messages Python gives when unpacking a profile into three
    // names. Just a TypeError is reworded, naming the type of the profile; an error of another
    // type raised while iterating is passed on as it is.
    PyObject* fast = PySequence_Fast(profile.ptr(), "");
    if (!fast) {
      if (PyErr_ExceptionMatches(PyExc_TypeError)) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "cannot unpack non-iterable %.200s object", Py_TYPE(profile.ptr())->tp_name);
      }
      rt::throw_current();
    }
    py::object points = steal(fast);
    const Py_ssize_t count = PySequence_Fast_GET_SIZE(points.ptr());
    if (count != 3) {
      if (count > 3) PyErr_SetString(PyExc_ValueError, "too many values to unpack (expected 3)");
      else PyErr_Format(PyExc_ValueError, "not enough values to unpack (expected 3, got %zd)", count);
      rt::throw_current();
    }
    // Corners are stored in profile order, x, y, z each, which keeps the direction of the
    // triangle's surface through to the mesh.
    for (Py_ssize_t k = 0; k < 3; ++k) {
      const Vec3 p = point_coords(PySequence_Fast_GET_ITEM(points.ptr(), k));
      corners.insert(corners.end(), {p.x, p.y, p.z});
    }
  }
  if (PyErr_Occurred()) rt::throw_current();
  return corners;
}

mesh::Buffers assembly_buffers(PyObject* self) {
  // Reads the triangles anew on each call, so changed points show up in the next export. The flag
  // decides whether equal corners are merged into shared vertices, within the package tolerance.
  const std::vector<double> corners = triangle_corners(rt::getattr(self, _triangles).ptr());
  const bool skip = truth(rt::getattr(self, _skip_duplicate_vertices_check).ptr());
  return mesh::merge_triangle_corners(corners, package_tolerance(), skip);
}

// Buffers from the (vertices, faces) pair of an app's own _get_vertices_and_faces.
mesh::Buffers buffers_of_lists(PyObject* pair) {
  py::object items = steal(PySequence_Tuple(pair));
  if (PyTuple_GET_SIZE(items.ptr()) != 2) rt::raise(PyExc_ValueError, "expected a pair of vertices and faces");
  using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;
  using Ints = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;
  // The array types ask for contiguous row-major data and convert element types where needed, so
  // nested lists and arrays of another layout or integer width are accepted, and the plain pointer
  // ranges used below cover the whole array.
  Doubles v = Doubles::ensure(PyTuple_GET_ITEM(items.ptr(), 0));
  Ints f = Ints::ensure(PyTuple_GET_ITEM(items.ptr(), 1));
  if (!v || !f) rt::throw_current();
  // Empty input is let through whatever its shape, since an empty Python list becomes a
  // one-dimensional array. Anything else must have rows of three, as the buffers are read in steps
  // of three; a face with four corners is refused.
  if (v.size() != 0 && (v.ndim() != 2 || v.shape(1) != 3))
    rt::raise(PyExc_ValueError, "vertices must hold three coordinates each");
  if (f.size() != 0 && (f.ndim() != 2 || f.shape(1) != 3))
    rt::raise(PyExc_ValueError, "faces must hold three vertex indices each");
  mesh::Buffers out;
  // The numbers are copied out, so the buffers stay valid after the arrays are released at the end
  // of this function.
  out.vertices.assign(v.data(), v.data() + v.size());
  out.faces.assign(f.data(), f.data() + f.size());
  return out;
}

}  // namespace

void declare_round_solids(rt::Module& m) {
  {
    rt::ClassBuilder c(m, "Cone", "TransformableObject", "Creates a cone object.");
    c.def("__init__",
          "(self, diameter: float, height: float, *, origin: Point = None, orientation: Vector = None, "
          "material: Material = None)",
          [](rt::Args& a) -> py::object {
      PyObject* self = a.ptr(0);
      init_transformable(self);
      // Sizes are compared as doubles, but the caller's own objects are stored below, so the
      // attributes keep their original numeric type. Zero is refused along with negative values.
      if (a.f(1) <= 0) rt::raise(PyExc_ValueError, "Cone diameter should be larger than 0");
      if (a.f(2) <= 0) rt::raise(PyExc_ValueError, "Cone height should be larger than 0");
      rt::setattr(self, _diameter, a[1]);
      rt::setattr(self, _height, a[2]);
      // Tests truth and not just None, so an origin or orientation that evaluates as false also
      // falls back to its default: the global origin and the +z direction.
      rt::setattr(self, _origin, truth(a.ptr(3)) ? borrow(a.ptr(3)) : new_point(0, 0, 0));
      rt::setattr(self, _orientation, truth(a.ptr(4)) ? borrow(a.ptr(4)) : new_vector(0, 0, 1));
      rt::setattr(self, n_material, material_or_default(a.ptr(5)));
      return py::none();
    }, R"(
:param diameter: Diameter of the circular base surface.
:param height: Height from base to tip.
:param origin: Location of the centroid of the base surface (default: Point(0, 0, 0)).
:param orientation: Orientation from the origin to the tip (default: Vector(0, 0, 1)).
:param material: Optional material.
)");
    c.classmethod("from_line", "(cls, diameter: float, line: Line, *, material: Material = None) -> 'Cone'",
                  [](rt::Args& a) -> py::object {
      py::object line = borrow(a.ptr(2));
      py::object length = line.attr("length");
      py::object start = line.attr("start_point");
      py::object direction = line.attr("direction")();
      // Calls the class it was invoked on, so a subclass gets an instance of itself, provided that
      // its constructor accepts the same arguments. The line supplies the height through its
      // length, the origin through its start point and the orientation through its direction.
      return borrow(a.ptr(0))(a[1], length, py::arg("origin") = start, py::arg("orientation") = direction,
                              py::arg("material") = a[3]);
    }, R"(Create a Cone object by a given base diameter and line.

:param diameter: Diameter of the circular base surface.
:param line: Line from the centre of the base to the tip.
:param material: Optional material.
)");
    c.def("_create_cone", "(self) -> Dict[str, LineRevolve]", [](rt::Args& a) { return create_cone(a.ptr(0)); });
    c.property("_name", "(self) -> str", [](rt::Args&) -> py::object { return py::str("cone"); });
    c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", [](rt::Args& a) { return cone_scene(a.ptr(0)); });
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "Sphere", "TransformableObject",
                       "Creates a spherical object around a given centre point. The smoothness of the sphere "
                       "is set by the number of segments in width and height (default: 30; a rough sphere has "
                       "5 segments).");
    c.def("__init__",
          "(self, centre_point: Point, radius: float, width_segments: float = 30.0, "
          "height_segments: float = 30.0, material: Material = None)",
          [](rt::Args& a) -> py::object {
      PyObject* self = a.ptr(0);
      init_transformable(self);
      rt::setattr(self, n_centre_point, a[1]);
      rt::setattr(self, n_radius, a[2]);
      rt::setattr(self, n_width_segments, a[3]);
      rt::setattr(self, n_height_segments, a[4]);
      rt::setattr(self, n_material, material_or_default(a.ptr(5)));
      // The mesh is made around the local origin, so the position of the sphere lives in its
      // transformation. This translation puts it there and needs init_transformable to have run
      // first.
      const Vec3 t = vector_to({0, 0, 0}, a.ptr(1));
      steal(PyObject_CallMethodOneArg(self, n_translate.ptr(), new_vector(t.x, t.y, t.z).ptr()));
      return py::none();
    }, R"(
:param centre_point: Centre point of the sphere.
:param radius: Radius of the sphere.
:param width_segments: Sets the smoothness in xz-plane.
:param height_segments: Sets the smoothness in yz-plane.
:param material: Optional custom material.
)");
    // The measures follow the radius as it is now, also when an app replaced it.
    const auto radius_times = [](rt::Args& a, double factor, long power) -> py::object {
      // Computes factor * radius ** power in Python arithmetic. For a radius of 2, the
      // circumference is 2 pi * 2, about 12.57, the surface area 4 pi * 4, about 50.27, and the
      // volume 4/3 pi * 8, about 33.51. Power 1 skips the exponentiation.
      py::object r = rt::getattr(a[0], n_radius);
      py::object exponent = steal(PyLong_FromLong(power));
      py::object scaled = power == 1 ? r : steal(PyNumber_Power(r.ptr(), exponent.ptr(), Py_None));
      return steal(PyNumber_Multiply(float_(factor).ptr(), scaled.ptr()));
    };
    c.def("diameter", "(self) -> float", [radius_times](rt::Args& a) -> py::object {
      py::object r = rt::getattr(a[0], n_radius);
      // The factor is a Python integer, so a radius given as 3 yields the integer 6 and not 6.0,
      // unlike the measures that multiply by a float.
      py::object two = steal(PyLong_FromLong(2));
      return steal(PyNumber_Multiply(two.ptr(), r.ptr()));
    });
    // The helper is captured by value because this lambda is called long after the enclosing block
    // has ended; a reference would dangle.
    c.def("circumference", "(self) -> float",
          [radius_times](rt::Args& a) { return radius_times(a, 2 * kPi, 1); });
    c.def("surface_area", "(self) -> float",
          [radius_times](rt::Args& a) { return radius_times(a, 4 * kPi, 2); });
    c.def("volume", "(self) -> float",
          [radius_times](rt::Args& a) { return radius_times(a, 1.3333333333333333 * kPi, 3); });
    c.property("_name", "(self) -> str", [](rt::Args&) -> py::object { return py::str("sphere"); });
    c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", [](rt::Args& a) -> py::object {
      PyObject* self = a.ptr(0);
      py::object visual = method0(rt::getattr(self, n_material).ptr(), names::_to_trimesh);
      py::object count = py::make_tuple(rt::getattr(self, n_width_segments), rt::getattr(self, n_height_segments));
      // Radius and segment counts are read at export time and passed on as stored, so the range
      // rules of uv_sphere apply to them here and not in the constructor.
      py::object sphere = module_global(n_trimesh).attr("creation").attr("uv_sphere")(rt::getattr(self, n_radius), count);
      sphere.attr("visual") = visual;
      return sphere;
    });
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "Torus", "Group");
    c.def("__init__",
          "(self, radius_cross_section: float, radius_rotation_axis: float, rotation_angle: float = 2 * math.pi, *, "
          "material: Material = None)",
          [](rt::Args& a) -> py::object {
      PyObject* self = a.ptr(0);
      // The hook _construct_torus reads the radii, angle and material from the object, so they are
      // stored first. The group is initialised afterwards with the revolves it returns.
      rt::setattr(self, _radius_cross_section, a[1]);
      rt::setattr(self, _radius_rotation_axis, a[2]);
      rt::setattr(self, _rotation_angle, a[3]);
      rt::setattr(self, _material, material_or_default(a.ptr(4)));
      py::object revolves = method0(self, n_construct_torus);
      init_group(self, revolves.ptr());
      return py::none();
    }, R"(Create a torus object.

:param radius_cross_section:
:param radius_rotation_axis: Measured from the central axis to the centre of the cross-section.
:param rotation_angle: Rotation angle in radians; controls how large a section of the torus is made
    (2pi gives the complete torus).
:param material: Optional material.
)");
    c.def("_construct_torus", "(self) -> List[ArcRevolve]", [](rt::Args& a) { return construct_torus(a.ptr(0)); });
    c.property("children", "(self) -> None", [](rt::Args& a) -> py::object { no_children(a.ptr(0)); }, "@private");
    c.property("inner_volume", "(self) -> float", [](rt::Args& a) -> py::object {
      PyObject* self = a.ptr(0);
      // The angle is read by the helper of the revolves, which works here because a torus stores
      // its angle under the same attribute name, _rotation_angle.
      return float_(rev::torus_inner_volume(attr_double(self, _radius_cross_section),
                                            attr_double(self, _radius_rotation_axis), rotation_angle_of(self)));
    });
    c.property("material", "(self) -> Material", [](rt::Args& a) { return rt::getattr(a[0], _material); });
    c.setter("material", "(self, value: Material) -> None", [](rt::Args& a) -> py::object {
      // The two revolves hold their own reference to the material, so they are updated along with
      // the attribute; otherwise the export would keep showing the old one.
      rt::setattr(a[0], _material, a[1]);
      set_material_of_children(a.ptr(0), a.ptr(1));
      return py::none();
    });
    c.property("_name", "(self) -> str", [](rt::Args&) -> py::object { return py::str("torus"); });
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "TriangleAssembly", "TransformableObject");
    c.def("__init__",
          "(self, triangles: List[Triangle], *, material: Material = None, skip_duplicate_vertices_check: bool = False)",
          [](rt::Args& a) -> py::object {
      PyObject* self = a.ptr(0);
      // The list is stored without being looked into, so a wrong number of corners or a value that
      // is not a triangle is reported when the vertices are first needed and not on construction.
      rt::setattr(self, _triangles, a[1]);
      rt::setattr(self, n_material, material_or_default(a.ptr(2)));
      rt::setattr(self, _skip_duplicate_vertices_check, a[3]);
      init_transformable(self);
      return py::none();
    }, R"(Fundamental visualisation geometry, built up from triangles. The right-hand rule on the
circumference of a triangle determines the direction of its surface.

:param triangles: Triangles of the assembly.
:param material: Optional material.
:param skip_duplicate_vertices_check: If True, duplicate vertices are not filtered on serialization of
    the triangles, which may boost performance.
)");
    c.def("_get_vertices_and_faces", "(self) -> Tuple[List[List[float]], List[List[int]]]",
          [](rt::Args& a) -> py::object {
      // Gives the same buffers that the export uses, as nested Python lists. Each face holds three
      // indices into the vertex list.
      const mesh::Buffers b = assembly_buffers(a.ptr(0));
      py::list vertices, faces;
      for (size_t i = 0; i < b.vertex_count(); ++i)
        vertices.append(py::list(py::make_tuple(b.vertices[3 * i], b.vertices[3 * i + 1], b.vertices[3 * i + 2])));
      for (size_t i = 0; i < b.face_count(); ++i)
        faces.append(py::list(py::make_tuple(b.faces[3 * i], b.faces[3 * i + 1], b.faces[3 * i + 2])));
      return py::make_tuple(vertices, faces);
    });
    c.property("_name", "(self) -> str", [](rt::Args&) -> py::object { return py::str("assembly"); });
    c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", [](rt::Args& a) -> py::object {
      PyObject* self = a.ptr(0);
      // An app's own _get_vertices_and_faces is honoured; the module's runs in C++ without lists.
      py::object own_method = rt::getattr(reinterpret_cast<PyObject*>(Py_TYPE(self)), n_get_vertices_and_faces);
      mesh::Buffers b;
      if (own_method.ptr() == own_vertices_and_faces)
        b = assembly_buffers(self);
      else
        b = buffers_of_lists(method0(self, n_get_vertices_and_faces).ptr());
      py::object visual = method0(rt::getattr(self, n_material).ptr(), names::_to_trimesh);
      return trimesh_mesh(b.vertices, b.faces, visual);
    });
    py::object cls = c.finish();
    // Recorded after finish, when the class object exists, and read through the class, just as
    // _to_trimesh does, so that the later identity test compares like with like. keep holds the
    // reference for the raw pointer.
    own_vertices_and_faces = keep(cls.attr("_get_vertices_and_faces"));
  }
}

}  // namespace lumora::geometry
