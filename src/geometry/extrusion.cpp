// Extrusions: Extrusion, ArcExtrusion, CircularExtrusion, RectangularExtrusion and SquareBeam.
#include "geometry/algo/mesh.hpp"
#include "geometry/geometry.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

namespace lumora::geometry {
namespace {

// Builds extruded solids and their export data. A profile extrusion makes two caps and a side wall
// in local coordinates along +z, stores them as a group, and then computes the matrix that carries
// +z onto its line. Rectangular extrusions prepare a profile and follow the same path, and arc
// extrusions chain one extrusion per chord. A circular extrusion keeps only its line and sizes
// until a mesh is asked for. Side walls over plain points are held by a small Python type that
// turns into a list of triangles at first use, and export can read their corners without that
// step.
constexpr double kPi = std::numbers::pi;

// The module's rotation_matrix for an axis through the origin (with the module's unit_vector),
// or the one an app put there.
Mat4 rotation_about(double angle, const Vec3& axis) {
  // The global is looked up on each call. While the builder is the module's own, only a replaced
  // unit_vector needs the slower rotation_of; a replaced builder is called, and its result must be
  // a 4x4 matrix.
  py::object builder = rt::global("rotation_matrix"_n);
  if (builder.ptr() == state().rotation_matrix) {
    if (!replaced("unit_vector"_n, state().unit_vector))
      return *algo::rotation(angle, axis, nullptr);
    return rotation_of(angle, py::make_tuple(axis.x, axis.y, axis.z), py::none());
  }
  return read_matrix(rt::call(builder, angle, py::make_tuple(axis.x, axis.y, axis.z)));
}

// rot(alpha about y) . rot(-beta about x) . inner, translated to the start of the segment: the
// local +z of `inner`'s result onto the segment's direction.
Mat4 segment_placement(const Segment& s, const Mat4& inner) {
  const Vec3 d = s.end - s.start;
  // Heading of the segment about the y axis. For d = (3, 0, 0) alpha is pi/2 and beta 0, and the
  // turn about y carries +z onto +x.
  const double alpha = std::atan2(d.x, d.z);
  const double length_xz = std::sqrt(d.x * d.x + d.z * d.z);
  // Elevation above the x-z plane. For d = (0, 3, 0) length_xz is 0, alpha is 0 and beta is pi/2;
  // the turn by -pi/2 about x then carries +z onto +y, so a vertical segment needs no special
  // case.
  const double beta = std::atan2(d.y, length_xz);
  // Applied to a point from right to left: `inner` first, then the tilt, then the heading. Another
  // order would tilt about an axis that has already been turned.
  Mat4 m = algo::multiply(
      algo::multiply(rotation_about(alpha, {0, 1, 0}), rotation_about(-beta, {1, 0, 0})), inner);
  // The translation column is overwritten and not added to, so a translation in `inner` has no
  // effect. The matrix does not stretch anything either: the length must already be in the
  // geometry.
  m(0, 3) = s.start.x;
  m(1, 3) = s.start.y;
  m(2, 3) = s.start.z;
  return m;
}

// The current end points of a line, its end point read first.
Segment end_first(Handle line) {
  // The order of the two reads can be observed only where they are properties running Python code.
  // An exact Line takes the shared route instead.
  if (type_object(line) == state().line) return line_segment(line);
  py::object end = rt::getattr(line, "end_point"_n);
  py::object start = rt::getattr(line, "start_point"_n);
  return {point_coords(start), point_coords(end)};
}

void log_warning(const char* message) {
  rt::call(rt::global("logger"_n), "warning"_n, message);
}

// The sequence answers the slice itself, so a list gives a new list and a tuple a tuple. Py_None
// stands for an omitted bound.
py::object slice(Handle seq, PyObject* start, PyObject* stop, PyObject* step) {
  py::object s = rt::steal(PySlice_New(start, stop, step));
  return rt::steal(PyObject_GetItem(seq.ptr(), s.ptr()));
}

// Both findings are only logged and the extrusion is still made. An open outline returns before
// the direction test, so it gets one warning and not two. An empty profile raises at its first
// item.
void check_profile(Handle profile) {
  py::object first = item(profile, 0);
  py::object last = item(profile, -1);
  const int equal = PyObject_RichCompareBool(first.ptr(), last.ptr(), Py_EQ);
  if (equal < 0) rt::throw_current();
  if (!equal) {
    log_warning(
        "An Extrusion is made with non-matching start and end-point. This is not supported.");
    return;
  }
  if (!rt::truth(rt::call(rt::global("circumference_is_clockwise"_n), profile)))
    log_warning(
        "An Extrusion is made with a counter-clockwise circumference. This is not supported.");
}

// The order matters: _create_visualisation_elements reads _line, _profile and _material, and the
// matrix method reads the line and _profile_rotation. Both are called through the Python object,
// so overrides in a subclass take part. The matrix is stored last, after init_group, so it is the
// one the object ends up with.
void init_extrusion(Handle self, Handle profile, Handle line, Handle rotation, Handle material) {
  check_profile(profile);
  rt::setattr(self, "_uuid"_n, new_uuid1());
  rt::setattr(self, "_profile"_n, profile);
  rt::setattr(self, "_line"_n, line);
  rt::setattr(self, "_profile_rotation"_n, rotation);
  rt::setattr(self, "_material"_n, material_or_default(material));
  init_group(self, rt::call(self, "_create_visualisation_elements"_n));
  rt::setattr(self, "_transformation"_n, rt::call(self, "_generate_transformation_matrix"_n));
}

// The corners of a side wall's triangles: the profile's points, then B' and A' of each pair A,
// B, raised by `length`; `tris` gets the corners of pair i, B, A, B' and B', A, A'.
py::object wall_corner_points(Handle points, std::span<const double> coords, double length,
                              std::vector<std::array<size_t, 3>>& tris) {
  const size_t n = coords.size() / 3;
  const std::vector<double> corners = algo::mesh::extrusion_side_wall(coords, length);
  // A closed square has n = 5 points, hence 4 pairs, 5 + 2 * 4 = 13 corners and 8 triangles. Fewer
  // than two points give no pairs, and the test also keeps n - 1 from wrapping round at zero.
  const size_t pairs = n < 2 ? 0 : n - 1;
  py::object all = rt::steal(PyTuple_New(static_cast<Py_ssize_t>(n + 2 * pairs)));
  // Setting a tuple item takes over a reference, so the existing points need a new one each, while
  // the fresh points below release theirs.
  for (size_t i = 0; i < n; ++i)
    PyTuple_SET_ITEM(all.ptr(), i, Py_NewRef(PyTuple_GET_ITEM(points.ptr(), i)));
  tris.reserve(2 * pairs);
  for (size_t i = 0; i < pairs; ++i) {
    // A pair occupies 18 doubles, six corners of three. Corner 2 (B') begins at 6 and corner 5
    // (A') at 15; the other corners are either repeats or points already in the profile.
    const double* c = corners.data() + 18 * i;
    // With n = 5, pair 1 has its raised corners at 7 and 8, and its triangles are (2, 1, 7) and
    // (7, 1, 8). Both triangles share the raised B', but neighbouring pairs each have their own
    // raised points.
    const size_t b_up = n + 2 * i, a_up = b_up + 1;
    PyTuple_SET_ITEM(all.ptr(), b_up, new_point(c[6], c[7], c[8]).release().ptr());
    PyTuple_SET_ITEM(all.ptr(), a_up, new_point(c[15], c[16], c[17]).release().ptr());
    tris.push_back({i + 1, i, b_up});
    tris.push_back({b_up, i, a_up});
  }
  return all;
}

// The side wall's triangles, made when they are first looked at. An extrusion that is only
// drawn never needs them: its export reads the wall's corners from the profile (unmade_wall_
// corners). Made, they are the very triangles the extrusion would have made at once, of the
// profile's points and of the coordinates those had when the extrusion was made; the object
// then acts as the list of them.
struct WallTriangles {
  PyObject_HEAD PyObject* points;  // tuple: the profile's points
  PyObject* values;                // tuple: their x, y and z float objects, three per point
  PyObject* made;                  // the list of triangles once made, else null
  // The height the wall was made with. A later change to the line does not reach it.
  double length;
};

// The cast is not checked, so the caller must already know that the object is of wall_type.
WallTriangles* wall_of(PyObject* self) {
  return reinterpret_cast<WallTriangles*>(self);
}

// Reads the floats without a type test, which relies on `values` holding nothing but float
// objects, as the field's rule says.
std::vector<double> wall_coords(const WallTriangles* w) {
  const Py_ssize_t count = PyTuple_GET_SIZE(w->values);
  std::vector<double> coords(static_cast<size_t>(count));
  for (Py_ssize_t i = 0; i < count; ++i)
    coords[i] = PyFloat_AS_DOUBLE(PyTuple_GET_ITEM(w->values, i));
  return coords;
}

// Gives a borrowed reference, or null with a Python error set. The list stays with the object once
// made, so changes made through one access are seen by the next.
PyObject* made_list(PyObject* self) {
  WallTriangles* w = wall_of(self);
  if (!w->made) {
    try {
      std::vector<std::array<size_t, 3>> tris;
      py::object all = wall_corner_points(w->points, wall_coords(w), w->length, tris);
      // `made` is assigned only after everything succeeded, so a failed attempt leaves the object
      // unmade and the next access tries again.
      w->made = own_triangles_with_values(all, w->values, tris).release().ptr();
    } catch (...) {
      // Python calls these functions from C, through which a C++ exception must not pass, so it is
      // turned into a Python error.
      rt::set_python_error();
      return nullptr;
    }
  }
  return w->made;
}

// Counts without making the triangles: 5 points give 2 * 4 = 8. Once the list exists its own size
// is used, since the list may have been changed.
Py_ssize_t wall_length(PyObject* self) {
  const WallTriangles* w = wall_of(self);
  if (w->made) return PyList_GET_SIZE(w->made);
  const Py_ssize_t n = PyTuple_GET_SIZE(w->points);
  return n < 2 ? 0 : 2 * (n - 1);
}

// The rest of the slots act on the list of the made triangles.
template <class R, class... A>
R on_list(PyObject* self, R failed, R (*act)(PyObject*, A...), A... args) {
  // `failed` is the error value of the particular slot: null where an object is expected, -1 where
  // an int is.
  PyObject* list = made_list(self);
  return list ? act(list, args...) : failed;
}

PyTypeObject* wall_type();

PyObject* wall_compare(PyObject* self, PyObject* other, int op) {
  if (rt::stack_nearly_used()) return rt::refuse_call();  // the other side's __eq__ is Python code
  PyObject* list = made_list(self);
  if (!list) return nullptr;
  // Another wall is replaced by its own list, so that two walls compare as two lists, triangle by
  // triangle.
  if (Py_TYPE(other) == wall_type()) {
    other = made_list(other);
    if (!other) return nullptr;
  }
  return PyObject_RichCompare(list, other, op);
}

// `act(list)` as a slot gives it: a new reference, or null with the error set.
template <class Act>
PyObject* object_on_list(PyObject* self, Act act) {
  PyObject* list = made_list(self);
  if (!list) return nullptr;
  try {
    // The list is passed on with a reference of its own, which keeps it alive if the action runs
    // Python code that clears the wall.
    return act(rt::borrow(list)).release().ptr();
  } catch (...) {
    rt::set_python_error();
    return nullptr;
  }
}

// What the type itself defines comes first, and only an AttributeError leads on to the list.
// wall.append, for example, is not found on the type, so the triangles are made and the list's
// bound method is returned.
PyObject* wall_getattro(PyObject* self, PyObject* name) {
  PyObject* found = PyObject_GenericGetAttr(self, name);
  if (found || !PyErr_ExceptionMatches(PyExc_AttributeError)) return found;
  PyErr_Clear();
  return object_on_list(self, [name](const py::object& list) { return rt::getattr(list, name); });
}

// Pickled as a call of list on the triangles, so unpickling gives an ordinary list that needs no
// knowledge of this type.
PyObject* wall_reduce(PyObject* self, PyObject*) {
  PyObject* list = made_list(self);
  if (!list) return nullptr;
  return Py_BuildValue("(O(O))", reinterpret_cast<PyObject*>(&PyList_Type), list);
}

// Reports each reference the object owns, so that the collector can find cycles through them. A
// field added to the struct that holds a Python object has to be handled here and in wall_clear;
// null fields are skipped.
int wall_traverse(PyObject* self, visitproc visit, void* arg) {
  WallTriangles* w = wall_of(self);
  Py_VISIT(w->points);
  Py_VISIT(w->values);
  Py_VISIT(w->made);
  return 0;
}

// Py_CLEAR empties a field before dropping its reference, so code run by that drop finds null and
// not a dying object. The deallocator uses this function too.
int wall_clear(PyObject* self) {
  WallTriangles* w = wall_of(self);
  Py_CLEAR(w->points);
  Py_CLEAR(w->values);
  Py_CLEAR(w->made);
  return 0;
}

void wall_type_dealloc(PyObject* self) {
  // Must come first: dropping the fields can start a collection, which must not visit a
  // half-cleared object.
  PyObject_GC_UnTrack(self);
  wall_clear(self);
  rt::free_instance(self);
}

PyTypeObject* wall_type() {
  // Static because the type refers to this table for as long as it exists.
  static PyMethodDef methods[] = {
      {"__reduce__", wall_reduce, METH_NOARGS, nullptr},
      {nullptr, nullptr, 0, nullptr},
  };
  const auto slot = [](int id, auto* f) { return PyType_Slot{id, reinterpret_cast<void*>(f)}; };
  // Made on the first call and kept, so the identity tests against wall_type() compare with one
  // and the same type. Hashing is turned off, as for a list, because the contents can change.
  static PyTypeObject* const type = rt::new_type(
      "lumora.geometry.side_wall_triangles", sizeof(WallTriangles),
      {slot(Py_tp_dealloc, wall_type_dealloc), slot(Py_tp_traverse, wall_traverse),
       slot(Py_tp_clear, wall_clear), slot(Py_tp_getattro, wall_getattro),
       slot(Py_tp_richcompare, wall_compare), slot(Py_tp_hash, PyObject_HashNotImplemented),
       slot(Py_tp_methods, methods),
       slot(
           Py_tp_repr,
           +[](PyObject* self) {
             return on_list(self, static_cast<PyObject*>(nullptr), PyObject_Repr);
           }),
       slot(
           Py_tp_iter,
           +[](PyObject* self) {
             return object_on_list(self, [](const py::object& list) { return rt::iter(list); });
           }),
       slot(Py_sq_length, wall_length), slot(Py_mp_length, wall_length),
       slot(
           Py_sq_item,
           +[](PyObject* self, Py_ssize_t i) {
             return on_list(self, static_cast<PyObject*>(nullptr), PySequence_GetItem, i);
           }),
       slot(
           Py_mp_subscript,
           +[](PyObject* self, PyObject* key) {
             // The key goes to the list unchanged, so negative indices and slices behave as they
             // do there; a slice gives a plain list.
             return on_list(self, static_cast<PyObject*>(nullptr), PyObject_GetItem, key);
           }),
       slot(
           Py_mp_ass_subscript,
           +[](PyObject* self, PyObject* key, PyObject* value) {
             PyObject* list = made_list(self);
             if (!list) return -1;
             // Python uses this one slot for assignment and deletion. A null value means `del
             // wall[key]`.
             return value ? PyObject_SetItem(list, key, value) : PyObject_DelItem(list, key);
           }),
       slot(
           Py_sq_contains,
           +[](PyObject* self, PyObject* item) {
             return on_list(self, -1, PySequence_Contains, item);
           }),
       slot(
           Py_sq_concat,
           +[](PyObject* self, PyObject* other) {
             return on_list(self, static_cast<PyObject*>(nullptr), PySequence_Concat, other);
           })},
      Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC);
  return type;
}

// Two triangles per consecutive pair of profile points, the upper corners raised by `length`:
// made when first looked at where the profile's points are the module's plain Points, at once
// otherwise.
py::object side_wall_triangles(Handle profile, double length) {
  py::object points =
      rt::steal(PySequence_Fast(profile.ptr(), "a profile must be a sequence of points"));
  // A tuple of its own fixes the set of points, so a later change to the profile list neither adds
  // to nor removes from this wall.
  points = rt::steal(PySequence_Tuple(points.ptr()));
  // An empty result means that the points are not plain, in which case the triangles are made at
  // once below.
  if (py::object values = plain_corner_values(points)) {
    PyTypeObject* const type = wall_type();
    // tp_alloc gives zeroed memory, so the object's references are null until set, which the
    // collector's functions accept.
    py::object wall = rt::steal(type->tp_alloc(type, 0));
    WallTriangles* w = wall_of(wall.ptr());
    // Ownership of both tuples passes to the wall, whose deallocator drops them.
    w->points = points.release().ptr();
    w->values = values.release().ptr();
    w->made = nullptr;
    w->length = length;
    return wall;
  }
  // The profile's points as they are now, held: making the triangles may run Python code.
  const std::vector<Vec3> pts = coords_of(points);
  std::vector<double> coords;
  coords.reserve(pts.size() * 3);
  for (const Vec3& p : pts) coords.insert(coords.end(), {p.x, p.y, p.z});
  std::vector<std::array<size_t, 3>> tris;
  const rt::CollectorPause pause;
  return triangles_of_points(wall_corner_points(points, coords, length, tris), tris);
}

py::object extrusion_elements(Handle self) {
  const double length = attr_double(rt::getattr(self, "_line"_n), "length"_n);
  py::object profile = rt::getattr(self, "_profile"_n);
  py::object material = rt::getattr(self, "_material"_n);
  py::object minus_one = rt::steal(PyLong_FromLong(-1));
  // Drops the repeated closing point: A, B, C, D, A becomes A, B, C, D. The side wall below still
  // gets the full profile, because its last pair, D and A, forms the closing side.
  py::object cap = slice(profile, Py_None, minus_one.ptr(), Py_None);
  // The bottom cap runs the other way round, D, C, B, A, so that it faces away from the top one.
  py::object reversed = slice(cap, Py_None, Py_None, minus_one.ptr());
  py::object polygon = rt::global("Polygon"_n);
  py::object bottom = rt::call(polygon, reversed, rt::kw("surface_orientation"_n, true),
                               rt::kw("material"_n, material));
  py::object top =
      rt::call(polygon, cap, rt::kw("surface_orientation"_n, true), rt::kw("material"_n, material));
  // The caps are made at the same height and the top one is then raised along local +z. The
  // placement along the real line is left to the transformation matrix.
  rt::call(top, "translate"_n, new_vector(0.0, 0.0, length));
  py::object triangles = side_wall_triangles(profile, length);
  py::object wall =
      rt::call(rt::global("TriangleAssembly"_n), triangles, rt::kw("material"_n, material));
  return py::make_tuple(bottom, wall, top);
}

// The sizes are stored before init_extrusion, so methods it calls on the object can already read
// them.
void init_rectangular(Handle self, double width, double height, Handle line, Handle rotation,
                      Handle material) {
  rt::setattr(self, "_width"_n, float_(width));
  rt::setattr(self, "_height"_n, float_(height));
  // The corners lie symmetrically about the origin, so the line runs through the middle of the
  // section. Width 4 and height 2 give (-2, 1), (2, 1), (2, -1), (-2, -1) and again (-2, 1):
  // closed and clockwise, as check_profile wants.
  const double w = width * 0.5, h = height * 0.5;
  py::list points;
  points.append(new_point(-w, h));
  points.append(new_point(w, h));
  points.append(new_point(w, -h));
  points.append(new_point(-w, -h));
  points.append(new_point(-w, h));
  init_extrusion(self, points, line, rotation, material);
}

void extrusion_type_bodies(rt::Module& m) {
  m.body("Extrusion.__init__",
         [](Handle self, Handle profile, Handle line, Handle profile_rotation, Handle material) {
           init_extrusion(self, profile, line, profile_rotation, material);
         });
  m.body("Extrusion.children", [](Handle self) { no_children(self); });
  m.body("Extrusion.profile", [](Handle self) { return rt::getattr(self, "_profile"_n); });
  m.body("Extrusion.material", [](Handle self) { return rt::getattr(self, "_material"_n); });
  m.body("Extrusion.material.setter", [](Handle self, Handle material) {
    rt::setattr(self, "_material"_n, material);
    // The children were given the material when they were made, so storing the new one on the
    // extrusion alone would not change them.
    set_material_of_children(self, material);
  });
  m.body("Extrusion.line", [](Handle self) { return rt::getattr(self, "_line"_n); });
  m.body("Extrusion.length",
         [](Handle self) { return rt::getattr(rt::getattr(self, "_line"_n), "length"_n); });
  m.body("Extrusion.uuid", [](Handle self) { return py::str(rt::getattr(self, "_uuid"_n)); });
  m.body("Extrusion.geometries", [](Handle self) { return rt::getattr(self, "_line"_n); });
  m.body("Extrusion.transformation",
         [](Handle self) { return rt::getattr(self, "_transformation"_n); });
  m.body("Extrusion._generate_transformation_matrix", [](Handle self) {
    // Goes through the `line` property and not the stored field, so a subclass that overrides the
    // property decides the placement.
    const Segment s = line_segment(rt::getattr(self, "line"_n));
    const double degrees = attr_double(self, "_profile_rotation"_n);
    // The rotation is given in degrees: 90 becomes pi/2. It turns the profile about its own z axis
    // before the segment placement tilts it.
    const Mat4 profile_rotation = rotation_about(degrees * (kPi / 180.0), {0, 0, 1});
    return new_matrix(segment_placement(s, profile_rotation));
  });
  m.body("Extrusion._create_visualisation_elements", extrusion_elements);
  m.body("Extrusion._name", [](Handle) { return py::str("extrusion"); });
}

void arc_extrusion_bodies(rt::Module& m) {
  m.body("ArcExtrusion.__init__", [](Handle self, Handle profile, Handle arc,
                                     Handle profile_rotation, Handle n_segments, Handle material) {
    // The three fields are stored first because _construct_segments reads them. The segment count
    // and the material are only passed on.
    rt::setattr(self, "_profile"_n, profile);
    rt::setattr(self, "_arc"_n, arc);
    rt::setattr(self, "_profile_rotation"_n, profile_rotation);
    init_group(self, rt::call(self, "_construct_segments"_n, n_segments, material));
  });
  m.body("ArcExtrusion._name", [](Handle) { return py::str("arc-extrusion"); });
  m.body("ArcExtrusion.children", [](Handle self) { no_children(self); });
  m.body("ArcExtrusion._construct_segments", [](Handle self, Handle n_segments, Handle material) {
    // n chords need n + 1 points: 4 segments ask the arc for 5.
    py::object count = rt::steal(PyNumber_Add(n_segments.ptr(), py::int_(1).ptr()));
    py::object points = rt::call(rt::getattr(self, "_arc"_n), "discretize"_n, count);
    py::object seq =
        rt::steal(PySequence_Fast(points.ptr(), "discretize must give a sequence of points"));
    py::object profile = rt::getattr(self, "_profile"_n);
    py::object rotation = rt::getattr(self, "_profile_rotation"_n);
    py::object line_cls = rt::global("Line"_n), extrusion = rt::global("Extrusion"_n);
    py::list segments;
    // Each step joins a point to its successor, so 5 points give 4 chords, and none or one gives
    // no segments. The size is read again on each pass, since the calls inside run Python code.
    for (Py_ssize_t i = 0; i + 1 < PySequence_Fast_GET_SIZE(seq.ptr()); ++i) {
      py::object chord = rt::call(line_cls, Handle(PySequence_Fast_GET_ITEM(seq.ptr(), i)),
                                  Handle(PySequence_Fast_GET_ITEM(seq.ptr(), i + 1)));
      // Each chord becomes a straight extrusion with its own placement, so the bend is
      // approximated by straight pieces of one profile.
      segments.append(rt::call(extrusion, profile, chord, rt::kw("profile_rotation"_n, rotation),
                               rt::kw("material"_n, material)));
    }
    return segments;
  });
}

// shell_thickness < 0 or > the radius is refused, compared as Python numbers.
void check_shell(Handle thickness, double diameter) {
  const int negative = PyObject_RichCompareBool(thickness.ptr(), py::int_(0).ptr(), Py_LT);
  if (negative < 0) rt::throw_current();
  if (negative)
    rt::raise(PyExc_ValueError, "'shell_thickness' of CircularExtrusion cannot be smaller than 0");
  py::object radius = float_(diameter * 0.5);
  // Both limits are allowed: for diameter 2 the radius is 1.0, so a thickness of 0 or 1 passes and
  // 1.5 is refused.
  const int larger = PyObject_RichCompareBool(thickness.ptr(), radius.ptr(), Py_GT);
  if (larger < 0) rt::throw_current();
  if (larger)
    rt::raise(PyExc_ValueError,
              "'shell_thickness' of CircularExtrusion cannot be larger than its radius (" +
                  rt::str(thickness) + "/" + rt::str(radius) + ")");
}

void circular_extrusion_bodies(rt::Module& m) {
  m.body("CircularExtrusion.__init__", [](Handle self, Handle diameter, Handle line,
                                          Handle shell_thickness, Handle open_ends,
                                          Handle material) {
    init_transformable(self);
    // None means a solid cylinder and skips the check.
    if (!shell_thickness.is_none()) check_shell(shell_thickness, PyFloat_AS_DOUBLE(diameter.ptr()));
    rt::setattr(self, "_line"_n, line);
    rt::setattr(self, "_diameter"_n, diameter);
    rt::setattr(self, "material"_n, material_or_default(material));
    // Open ends override the thickness with 0, though the thickness given has still been checked
    // above. _to_trimesh turns that 0 into an inner radius equal to the outer one.
    rt::setattr(self, "_shell_thickness"_n,
                rt::truth(open_ends) ? rt::steal(PyLong_FromLong(0)) : rt::borrow(shell_thickness));
    // Needs _line, so it comes after that is stored.
    rt::call(self, "_generate_transformation_matrix"_n);
  });
  m.body("CircularExtrusion.line", [](Handle self) { return rt::getattr(self, "_line"_n); });
  m.body("CircularExtrusion.length",
         [](Handle self) { return rt::getattr(rt::getattr(self, "_line"_n), "length"_n); });
  m.body("CircularExtrusion.diameter",
         [](Handle self) { return rt::getattr(self, "_diameter"_n); });
  m.body("CircularExtrusion.radius",
         [](Handle self) { return attr_double(self, "_diameter"_n) / 2; });
  m.body("CircularExtrusion.shell_thickness",
         [](Handle self) { return rt::getattr(self, "_shell_thickness"_n); });
  m.body("CircularExtrusion.cross_sectional_area", [](Handle self) {
    const double r = attr_double(self, "_diameter"_n) / 2;
    // The area of the full disc, whatever the shell thickness: diameter 2 gives about 3.14.
    return kPi * (r * r);
  });
  m.body("CircularExtrusion._generate_transformation_matrix", [](Handle self) {
    const Segment s = end_first(rt::getattr(self, "_line"_n));
    // The mesh of this shape extends along local +y, while segment_placement carries +z onto the
    // line. The quarter turn about x bridges the two by taking +y to +z.
    set_transformation(self, segment_placement(s, rotation_about(kPi / 2, {1, 0, 0})));
  });
  m.body("CircularExtrusion._name", [](Handle) { return py::str("circular-extrusion"); });
  m.body("CircularExtrusion._to_trimesh", [](Handle self) {
    const double height = attr_double(rt::getattr(self, "_line"_n), "length"_n);
    const double r_max = attr_double(self, "_diameter"_n) / 2;
    py::object thickness = rt::getattr(self, "_shell_thickness"_n);
    py::object r_min;
    // Three cases: None gives an inner radius of 0, a thickness of 0 gives the outer radius, and
    // any other value is subtracted from it. Diameter 2 with thickness 0.25 gives 1 - 0.25 = 0.75.
    if (thickness.is_none()) {
      r_min = float_(0.0);
    } else {
      const int none_thick = PyObject_RichCompareBool(thickness.ptr(), py::int_(0).ptr(), Py_EQ);
      if (none_thick < 0) rt::throw_current();
      r_min = none_thick ? float_(r_max)
                         : rt::steal(PyNumber_Subtract(float_(r_max).ptr(), thickness.ptr()));
    }
    py::object visual = visual_of(self);
    py::object tm = rt::global("trimesh"_n);
    // trimesh builds the annulus along z; this matrix turns it to run along y, the axis the
    // transformation above expects.
    py::object z_to_y = rt::call(rt::getattr(tm, "geometry"_n), "align_vectors"_n,
                                 py::make_tuple(0, 0, 1), py::make_tuple(0, 1, 0));
    py::object tube = rt::call(rt::getattr(tm, "creation"_n), "annulus"_n, r_min, r_max,
                               rt::kw("height"_n, height), rt::kw("transform"_n, z_to_y));
    // The annulus is centred on the origin, so a height of 3 covers -1.5 to 1.5. The shift makes
    // it 0 to 3, and the mesh then begins at the line's start point.
    rt::call(tube, "apply_translation"_n, py::make_tuple(0.0, height / 2, 0.0));
    rt::setattr(tube, "visual"_n, visual);
    return tube;
  });
}

void rectangular_extrusion_bodies(rt::Module& m) {
  m.body("RectangularExtrusion.__init__", [](Handle self, double width, double height, Handle line,
                                             Handle profile_rotation, Handle material) {
    init_rectangular(self, width, height, line, profile_rotation, material);
  });
  m.body("RectangularExtrusion._name", [](Handle) { return py::str("rectangular-extrusion"); });
  m.body("RectangularExtrusion.width", [](Handle self) { return rt::getattr(self, "_width"_n); });
  m.body("RectangularExtrusion.height", [](Handle self) { return rt::getattr(self, "_height"_n); });
  m.body("RectangularExtrusion.cross_sectional_area", [](Handle self) {
    const double width = attr_double(self, "_width"_n);
    return width * attr_double(self, "_height"_n);
  });
  m.body("RectangularExtrusion.inner_volume", [](Handle self) {
    // The area is read as a property of the object, so a subclass that overrides it changes the
    // volume too. Width 4, height 2 and length 3 give 24.
    const double area = attr_double(self, "cross_sectional_area"_n);
    return area * attr_double(rt::getattr(self, "_line"_n), "length"_n);
  });
  m.body("SquareBeam.__init__",
         [](Handle self, double length_x, double length_y, double length_z, Handle material) {
           // The line runs from -half to half on the z axis, which centres the beam on the origin.
           // Its direction is already +z, so the placement turns nothing and the x and y lengths
           // stay on their axes.
           const double half = length_z * 0.5;
           py::object point = rt::global("Point"_n);
           py::object start = rt::call(point, 0, 0, -half);
           py::object end = rt::call(point, 0, 0, half);
           py::object line = rt::call(rt::global("Line"_n), start, end);
           init_rectangular(self, length_x, length_y, line, float_(0.0), material);
         });
}

}  // namespace

// Gives the wall's corners, nine doubles per triangle, without making the triangles. On false,
// `corners` is untouched and the caller has to go through the triangles themselves.
bool unmade_wall_corners(Handle triangles, std::vector<double>& corners) {
  if (Py_TYPE(triangles.ptr()) != wall_type()) return false;
  const WallTriangles* w = wall_of(triangles.ptr());
  // Once the list exists it may have been changed by its users, so the recorded coordinates no
  // longer speak for it.
  if (w->made) return false;
  corners = algo::mesh::extrusion_side_wall(wall_coords(w), w->length);
  // B and A are the profile's own points, read now as a made triangle's corners would be; the
  // raised corners are new points of the coordinates the extrusion was made with.
  const std::vector<Vec3> now = coords_of(rt::borrow(w->points));
  const auto put = [&](size_t slot, const Vec3& p) {
    corners[3 * slot] = p.x;
    corners[3 * slot + 1] = p.y;
    corners[3 * slot + 2] = p.z;
  };
  // A pair fills six slots in the order B, A, B', B', A, A'. Slots 0, 1 and 4 are replaced by the
  // points' present coordinates; 2, 3 and 5 keep the raised values. For pair 1 the replaced slots
  // are 6, 7 and 10.
  for (size_t i = 0; i + 1 < now.size(); ++i) {
    put(6 * i, now[i + 1]);
    put(6 * i + 1, now[i]);
    put(6 * i + 4, now[i]);
  }
  return true;
}

void set_material_of_children(Handle self, Handle material) {
  // A tuple is taken first, so a material setter that alters the list of children does not disturb
  // the loop.
  py::object children = rt::steal(PySequence_Tuple(rt::getattr(self, "_children"_n).ptr()));
  for (py::handle child : rt::borrow<py::tuple>(children))
    rt::setattr(child, "material"_n, material);
}

void extrusion_bodies(rt::Module& m) {
  extrusion_type_bodies(m);
  arc_extrusion_bodies(m);
  circular_extrusion_bodies(m);
  rectangular_extrusion_bodies(m);
}

}  // namespace lumora::geometry
