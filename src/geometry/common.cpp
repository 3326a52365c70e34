// Shared helpers of the geometry bodies: module state, tolerances, value construction.
#include "geometry/geometry.hpp"

#include "geometry/algo/mesh.hpp"

#include <pybind11/numpy.h>

#include <climits>
#include <cstring>

namespace lumora::geometry {

// Gives the geometry bodies their common ground: the module's own classes and functions, the
// reading of coordinates and matrices from Python objects, and the building of Python values from
// C++ ones. take_state fills the single state object and has to run before code that builds points
// or asks whether a global was replaced. Reads take a short way for the module's own types and
// fall back to ordinary attribute access for others. Failures travel as Python exceptions thrown
// through C++.
State& state() {
  static State s;
  return s;
}

// Notes which objects the module itself put under these names. The references are never dropped,
// because the pointers serve for identity tests later: were an object freed, a new one could take
// its address and pass for the original.
void take_state() {
  // Kept for the life of the process, like the module.
  const auto keep = [](py::object obj) { return obj.release().ptr(); };
  const py::object module = rt::this_module();
  const auto global = [&](rt::Name name) { return keep(rt::getattr(module, name)); };
  State& s = state();
  s.vector = global("Vector"_n);
  s.point = global("Point"_n);
  s.line = global("Line"_n);
  s.group = global("Group"_n);
  s.rdwgs = global("RDWGSConverter"_n);
  s.geo_point = global("GeoPoint"_n);
  s.geo_polyline = global("GeoPolyline"_n);
  s.geo_polygon = global("GeoPolygon"_n);
  s.translation_matrix = keep(rt::declared("translation_matrix"));
  s.scaling_matrix = keep(rt::declared("scaling_matrix"));
  s.rotation_matrix = keep(rt::declared("rotation_matrix"));
  s.reflection_matrix = keep(rt::declared("reflection_matrix"));
  s.unit_vector = keep(rt::declared("unit_vector"));
  s.circumference_is_clockwise = keep(rt::declared("circumference_is_clockwise"));
  s.find_overlap = keep(rt::declared("find_overlap"));
  s.get_line_function_parameters = keep(rt::declared("get_line_function_parameters"));
  s.surface_area_dome = keep(rt::declared("surface_area_dome"));
  s.current_next = keep(rt::declared("_current_next"));
  s.bounded_lines = keep(rt::declared("calculate_intersection_bounded_lines"));
  s.bounded_extended = keep(rt::declared("calculate_intersection_bounded_line_extended_line"));
  s.point_on_line = keep(rt::declared("point_is_on_bounded_line"));
  s.spherical_to_cartesian = keep(rt::declared("spherical_to_cartesian"));
}

// replaced gives an empty object when nothing changed, and the test is on that pointer, not on
// Python truth. A global set to None therefore counts as replaced.
bool own_point_class() {
  return !replaced("Point"_n, state().point);
}

// True only while each global named here is still the module's. Code that takes a short way on
// this answer must not bypass a global that is absent from the list.
bool own_segment_names() {
  const State& s = state();
  return own_point_class() && !replaced("Line"_n, s.line) &&
         !replaced("_current_next"_n, s.current_next) &&
         !replaced("calculate_intersection_bounded_lines"_n, s.bounded_lines) &&
         !replaced("calculate_intersection_bounded_line_extended_line"_n, s.bounded_extended) &&
         !replaced("point_is_on_bounded_line"_n, s.point_on_line) &&
         !replaced("get_line_function_parameters"_n, s.get_line_function_parameters);
}

// Without z, the module's own Point gets 0.0, while a replacement is called with two arguments and
// so applies its own default.
py::object point_now(const Vec3& p, bool with_z) {
  if (own_point_class()) return new_point(p.x, p.y, with_z ? p.z : 0.0);
  if (!with_z) return rt::call(rt::global("Point"_n), p.x, p.y);
  return rt::call(rt::global("Point"_n), p.x, p.y, p.z);
}

// A ValueError from the Line constructor becomes an empty object, which the caller has to test
// for. Other exceptions pass through.
py::object line_or_null(Handle a, Handle b) {
  return rt::catching(
      PyExc_ValueError, [&] { return rt::call(rt::global("Line"_n), a, b); },
      [](py::error_already_set&) { return py::object(); });
}

// Uses the full comparison and not the boolean shortcut, which treats an object as equal to itself
// without asking. A NaN compared with itself is therefore unequal here.
bool equals(Handle a, Handle b) {
  return rt::truth(rt::steal(PyObject_RichCompare(a.ptr(), b.ptr(), Py_EQ)));
}

// Gives the current global when it is a different object from `own`, else an empty object. The
// comparison is by identity, so an equal copy still counts as a replacement.
py::object replaced(rt::Name name, PyObject* own) {
  py::object now = rt::global(name);
  if (now.ptr() == own) return py::object();
  return now;
}

// Read from the module on each call, so a tolerance changed at run time applies from the next
// comparison on.
algo::Tolerance package_tolerance() {
  return {rt::as_double(rt::global("ISCLOSE_RTOL"_n)), rt::as_double(rt::global("ISCLOSE_ATOL"_n))};
}

double package_atol() {
  return rt::as_double(rt::global("ISCLOSE_ATOL"_n));
}

algo::LineTolerances line_tolerances() {
  const algo::Tolerance t = package_tolerance();
  return algo::line_tolerances(t.rel, t.abs);
}

// An exact float is passed on as the same object. Integers and float subclasses go through a
// conversion, so 3 becomes 3.0.
py::object as_float(Handle v) {
  if (PyFloat_CheckExact(v.ptr())) return rt::borrow(v);
  return float_(rt::as_double(v));
}

double attr_double(Handle obj, rt::Name name) {
  return rt::as_double(rt::getattr(obj, name));
}

// The position in this list is the index k used by the readers and by set_fields, so the order x,
// y, z must stay.
rt::InstanceFields& vector_fields() {
  static rt::InstanceFields f({"x"_n, "y"_n, "z"_n});
  return f;
}

// Points keep their coordinates under underscored names, unlike vectors, so the two field sets
// cannot be exchanged.
rt::InstanceFields& point_fields() {
  static rt::InstanceFields f({"_x"_n, "_y"_n, "_z"_n});
  return f;
}

double field_double(rt::InstanceFields& f, Handle obj, std::size_t k) {
  // Null only where no lookup ran: the field is looked up once.
  PyObject* const v = f.stored(obj.ptr(), k);
  if (v && PyFloat_CheckExact(v)) return PyFloat_AS_DOUBLE(v);
  // The value is held by a reference during the conversion, which may run a __float__ that changes
  // the instance and would otherwise drop the value while it is in use.
  return rt::as_double(v ? rt::borrow(v) : rt::getattr(obj, f.name(k)));
}

void abstract_member() {
  PyErr_SetNone(PyExc_NotImplementedError);
  rt::throw_current();
}

namespace {

// The three fields as floats: read where the instance keeps them through one look at its class,
// else one by one. A read of an instance dict may run Python code (a key's __eq__) that changes
// the instance or its class, so each value is taken at once, and the fields after such a read
// are read afresh.
Vec3 read_fields(Handle obj, rt::InstanceFields& f) {
  double v[3];
  std::size_t k = 0;
  // Without a layout the first loop is skipped, and the last loop reads all three fields singly.
  const rt::InstanceFields::Layout* l =
      rt::kKeepsTypeAnswers ? f.layout_now(Py_TYPE(obj.ptr())) : nullptr;
  while (l && k < 3) {
    PyObject* const x = f.read(*l, obj.ptr(), k);
    if (!x) break;
    const bool slot = rt::InstanceFields::slot(*l, k) >= 0;  // a slot's read runs no Python code
    // Converting a value that is not an exact float may run Python code, after which the layout
    // may no longer fit. k has already moved on, so the value is not converted a second time.
    if (!PyFloat_CheckExact(x)) {
      v[k++] = rt::as_double(rt::borrow(x));
      break;
    }
    v[k++] = PyFloat_AS_DOUBLE(x);
    // With x kept in an instance dict, x is stored and the loop ends at k = 1; y and z are then
    // looked up afresh below.
    if (!slot) break;
  }
  for (; k < 3; ++k) v[k] = field_double(f, obj, k);
  return {v[0], v[1], v[2]};
}

// Creates the instance through tp_new alone, so no __init__ runs. The caller has to set the fields
// before handing the object out.
py::object bare_instance(PyObject* cls) {
  static PyObject* empty = PyTuple_New(0);
  auto* type = reinterpret_cast<PyTypeObject*>(cls);
  return rt::steal(type->tp_new(type, empty, nullptr));
}

}  // namespace

// Always the module's own class, even when the global Point was replaced; point_now is the one
// that respects a replacement. The coordinates are stored as floats.
py::object new_point(double x, double y, double z) {
  py::object p = bare_instance(state().point);
  set_fields(point_fields(), p, float_(x), float_(y), float_(z));
  return p;
}

py::object new_vector(double x, double y, double z) {
  py::object v = bare_instance(state().vector);
  set_fields(vector_fields(), v, float_(x), float_(y), float_(z));
  return v;
}

bool is_point(Handle p) {
  return is_instance_of(p, state().point);
}

bool is_vector(Handle v) {
  return is_instance_of(v, state().vector);
}

void set_fields(rt::InstanceFields& f, Handle obj, Handle x, Handle y, Handle z) {
  f.set(obj, 0, x.ptr());
  f.set(obj, 1, y.ptr());
  f.set(obj, 2, z.ptr());
}

// Works out whether points of this type can be read straight from their slots. That needs a
// subtype of the module's Point with all three coordinates in slots; one field kept elsewhere
// gives a negative offset, which ends the loop and turns the short way off for the type.
void StoredPoints::learn(PyTypeObject* type) {
  type_ = type;
  const rt::InstanceFields::Layout* layout =
      PyType_IsSubtype(type, reinterpret_cast<PyTypeObject*>(state().point))
          ? point_fields().layout_now(type)
          : nullptr;
  slots_ = layout != nullptr;
  for (int k = 0; k < 3 && slots_; ++k) {
    offset_[k] = rt::InstanceFields::slot(*layout, k);
    slots_ = offset_[k] >= 0;
  }
}

// An object that is not a Point only needs attributes x, y and z. A Point is read from its
// underscored fields, so its x, y and z properties are not consulted.
Vec3 point_coords(Handle p) {
  if (!is_point(p)) return {attr_double(p, "x"_n), attr_double(p, "y"_n), attr_double(p, "z"_n)};
  return read_fields(p, point_fields());
}

Vec3 vector_coords(Handle v) {
  return read_fields(v, vector_fields());
}

// Only an exact Point of the module has its coordinates copied directly. Others, subclasses
// included, are iterated and spread into the constructor, so a subclass with its own iteration is
// respected and a wrong number of items fails in the constructor.
py::object point_from_items(Handle value) {
  if (type_object(value) == state().point) return point_of(point_coords(value));
  py::object items = rt::steal(PySequence_Tuple(value.ptr()));
  return rt::call_star(state().point, items);
}

std::vector<Vec3> coords_of(Handle seq) {
  // For a list or tuple this is the same object and not a copy, which is why Python code run
  // during the loop can change its length.
  py::object fast = rt::steal(PySequence_Fast(seq.ptr(), "expected a sequence of points"));
  std::vector<Vec3> out;
  out.reserve(static_cast<size_t>(PySequence_Fast_GET_SIZE(fast.ptr())));
  // Points whose coordinates are read where they keep them run no Python code. Any other read
  // may (a property of one is Python code) and change the list: the item is held while it is
  // read, and the length is taken again.
  StoredPoints stored;
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(fast.ptr()); ++i) {
    PyObject* item = PySequence_Fast_GET_ITEM(fast.ptr(), i);
    Vec3 v;
    if (stored.read(item, v)) {
      out.push_back(v);
      continue;
    }
    const py::object p = rt::borrow(item);
    out.push_back(point_coords(p));
    // The read just done may have run Python code that altered a class, so what was learnt about
    // the point type is dropped and worked out again for the next item.
    stored.forget();
  }
  return out;
}

// Goes through the object's own __getitem__, so a negative index means whatever that object makes
// of it: the last item for a list with -1.
py::object item(Handle seq, Py_ssize_t index) {
  py::object key = rt::steal(PyLong_FromSsize_t(index));
  return rt::steal(PyObject_GetItem(seq.ptr(), key.ptr()));
}

long checked_index(Handle index) {
  if (!PyLong_Check(index.ptr())) {
    rt::raise(PyExc_TypeError, "list indices must be integers, not " + rt::type_name(index));
  }
  int overflow = 0;
  const long i = PyLong_AsLongAndOverflow(index.ptr(), &overflow);
  // An integer that does not fit a long, of either sign, becomes LONG_MAX instead of raising an
  // OverflowError.
  if (overflow) return LONG_MAX;
  if (i == -1 && PyErr_Occurred()) rt::throw_current();
  return i;
}

void index_out_of_range() {
  rt::raise(PyExc_IndexError, "list index out of range");
}

// `got` appears only in the message for too few values. For too many, unpack stops counting at n +
// 1, so the real number is not known.
void unpack_error(Py_ssize_t n, Py_ssize_t got) {
  if (got > n)
    rt::raise(PyExc_ValueError, "too many values to unpack (expected " + std::to_string(n) + ")");
  rt::raise(PyExc_ValueError, "not enough values to unpack (expected " + std::to_string(n) +
                                  ", got " + std::to_string(got) + ")");
}

void raise_not_unpackable(Handle value) {
  rt::raise(PyExc_TypeError, "cannot unpack non-iterable " + rt::type_name(value) + " object");
}

// To be called with a Python error pending. A TypeError is replaced by the message Python gives
// for unpacking; other errors go on unchanged.
void not_unpackable(Handle value) {
  if (PyErr_ExceptionMatches(PyExc_TypeError)) {
    PyErr_Clear();
    raise_not_unpackable(value);
  }
  rt::throw_current();
}

std::vector<py::object> unpack(Handle value, size_t n) {
  // Only the request for an iterator is guarded. A TypeError raised later, while items are
  // produced, reaches the caller as it is.
  const py::object iter = rt::catching(
      PyExc_TypeError, [&] { return rt::iter(value); },
      [&]() -> py::object { raise_not_unpackable(value); });
  std::vector<py::object> items;
  // Reads at most n + 1 items, enough to detect a surplus: with n = 3, an endless iterator is left
  // after its fourth item and reported as too many.
  while (items.size() <= n) {
    py::object next = rt::next(iter);
    if (!next) break;
    items.push_back(std::move(next));
  }
  if (items.size() != n)
    unpack_error(static_cast<Py_ssize_t>(n), static_cast<Py_ssize_t>(items.size()));
  return items;
}

// Unpacking finishes before the first conversion, so a wrong length is reported ahead of an item
// that is not a number.
std::vector<double> unpack_doubles(Handle value, size_t n) {
  std::vector<double> out;
  for (const py::object& o : unpack(value, n)) out.push_back(rt::as_double(o));
  return out;
}

py::object new_array(const double* values, size_t n) {
  py::array_t<double> a(static_cast<py::ssize_t>(n));
  std::memcpy(a.mutable_data(), values, n * sizeof(double));
  return a;
}

py::object new_matrix(const Mat4& m) {
  py::array_t<double> a({4, 4});
  // The sixteen doubles are copied in row order, as numpy lays out this array. Later changes to
  // the array do not reach `m`.
  std::memcpy(a.mutable_data(), m.m.data(), sizeof(m.m));
  return a;
}

Mat4 read_matrix(Handle array) {
  using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;
  // numpy's own conversion, so that a value it cannot convert raises numpy's error.
  Array a = Array::check_(array)
                ? rt::borrow<Array>(array)
                : rt::steal<Array>(rt::call(py::module_::import("numpy"), "ascontiguousarray"_n,
                                            array, "float64")
                                       .release()
                                       .ptr());
  // The copy below takes sixteen doubles whatever the array holds, so the shape has to be settled
  // first; a 3x4 array has only twelve.
  if (a.ndim() != 2 || a.shape(0) != 4 || a.shape(1) != 4)
    rt::raise(PyExc_ValueError, "a transformation must be a 4x4 matrix");
  Mat4 m;
  std::memcpy(m.m.data(), a.data(), sizeof(m.m));
  return m;
}

Mat4 transformation_of(Handle obj) {
  return read_matrix(rt::getattr(obj, "_transformation"_n));
}

// Stores a new array and does not write into the old one, so an array obtained earlier keeps its
// values.
void set_transformation(Handle obj, const Mat4& m) {
  rt::setattr(obj, "_transformation"_n, new_matrix(m));
}

Segment line_segment(Handle line) {
  // An exact Line has its stored points and matrix combined here. Other types, subclasses
  // included, are asked for start_point and end_point, so their overrides count; those values are
  // taken as already transformed.
  if (type_object(line) == state().line) {
    py::object s = rt::getattr(line, "_orig_start_point"_n);
    py::object e = rt::getattr(line, "_orig_end_point"_n);
    const Mat4 m = transformation_of(line);
    return {algo::transform_point(m, point_coords(s)), algo::transform_point(m, point_coords(e))};
  }
  py::object s = rt::getattr(line, "start_point"_n);
  py::object e = rt::getattr(line, "end_point"_n);
  return {point_coords(s), point_coords(e)};
}

void raise_null_vector() {
  // As `raise ... from` the ZeroDivisionError of dividing by the zero length.
  rt::raise_from(rt::call(PyExc_ValueError, "Null vector can't be normalized"),
                 rt::call(PyExc_ZeroDivisionError, "float division by zero"));
}

// The vector from `from` to the target, which may be a Point or anything indexable by 0, 1 and 2:
// from (1, 1, 1) to (4, 5, 1) gives (3, 4, 0).
Vec3 vector_to(const Vec3& from, Handle target) {
  if (is_point(target)) return point_coords(target) - from;
  const double own[] = {from.x, from.y, from.z};
  double d[3];
  for (int i = 0; i < 3; ++i) {
    py::object value = item(target, i);
    if (PyFloat_Check(value.ptr()) || PyLong_Check(value.ptr())) {
      d[i] = rt::as_double(value) - own[i];
    } else {
      // For other number types, such as a Fraction, the subtraction is left to Python, so the
      // type's own operator and its errors apply.
      py::object diff = rt::steal(PyNumber_Subtract(value.ptr(), float_(own[i]).ptr()));
      d[i] = rt::as_double(diff);
    }
  }
  return {d[0], d[1], d[2]};
}

// Appends full opacity: (10, 20, 30) becomes (10, 20, 30, 255). Any sequence is accepted, since it
// is turned into a tuple first.
py::object rgba_of(Handle color) {
  py::object rgb = rt::steal(PySequence_Tuple(color.ptr()));
  return rt::steal(PySequence_Concat(rgb.ptr(), py::make_tuple(255).ptr()));
}

py::object trimesh_path(py::handle vertices, py::handle rgba) {
  py::list colors;
  colors.append(rgba);
  return rt::call(rt::getattr(rt::global("trimesh"_n), "load_path"_n), vertices,
                  rt::kw("colors"_n, colors));
}

// ---------------------------------------------------------------------------------
// Solids and meshes

py::object fresh_name() {
  return rt::getattr(rt::call(rt::global("uuid"_n), "uuid4"_n), "hex"_n);
}

py::object new_uuid1() {
  return rt::call(rt::global("uuid"_n), "uuid1"_n);
}

// Decided by truth value, so None and other false values lead to a new default material on each
// call.
py::object material_or_default(Handle material) {
  if (rt::truth(material)) return rt::borrow(material);
  return rt::call(rt::global("Material"_n), "default-material");
}

py::object visual_of(Handle obj) {
  return rt::call(rt::getattr(obj, "material"_n), "_to_trimesh"_n);
}

py::object trimesh_mesh(std::span<const double> vertices, std::span<const std::int64_t> faces,
                        py::handle visual) {
  // The buffers become arrays of whole rows, and no face may reach outside the vertices.
  if (vertices.size() % 3 != 0)
    rt::raise(PyExc_ValueError, "vertices must hold three coordinates each");
  if (faces.size() % 3 != 0)
    rt::raise(PyExc_ValueError, "faces must hold three vertex indices each");
  const size_t vertex_count = vertices.size() / 3;
  // The result is a position in the flat index list, so dividing by 3 gives the face: position 7
  // belongs to face 2.
  if (const auto at = algo::mesh::first_face_index_out_of_range(faces, vertex_count))
    rt::raise(PyExc_ValueError, "face " + std::to_string(*at / 3) + " refers to vertex " +
                                    std::to_string(faces[*at]) + ", which is out of range for " +
                                    std::to_string(vertex_count) + " vertices");
  py::array_t<double> v({static_cast<py::ssize_t>(vertices.size() / 3), py::ssize_t{3}});
  // An empty span may have a null data pointer, which memcpy does not accept even for zero bytes.
  if (!vertices.empty()) std::memcpy(v.mutable_data(), vertices.data(), vertices.size_bytes());
  py::array_t<std::int64_t> f({static_cast<py::ssize_t>(faces.size() / 3), py::ssize_t{3}});
  if (!faces.empty()) std::memcpy(f.mutable_data(), faces.data(), faces.size_bytes());
  // process=False keeps trimesh from merging equal vertices and renumbering, so the vertices and
  // faces stay as passed in.
  return rt::call(rt::getattr(rt::global("trimesh"_n), "Trimesh"_n), rt::kw("vertices"_n, v),
                  rt::kw("faces"_n, f), rt::kw("visual"_n, visual), rt::kw("process"_n, false));
}

// Names the runtime class, so a subclass appears under its own name. An AttributeError is also
// what hasattr takes as a missing attribute.
void no_children(Handle self) {
  const std::string cls = rt::str(rt::getattr(type_object(self), "__name__"_n));
  rt::raise(PyExc_AttributeError, "'" + cls + "' has no attribute 'children'");
}

}  // namespace lumora::geometry
