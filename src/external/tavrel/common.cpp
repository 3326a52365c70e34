// Helpers that every group of the module uses to build recorded calls.
#include "external/tavrel/tavrel.hpp"

namespace lumora::tavrel {

void model_error(const std::string& message) {
  rt::raise(rt::global("ModelError"_n), message);
}

// Sets the exception type without a value, then turns the pending Python error into the C++
// exception that unwinds to the caller.
void raise_bare(PyObject* type) {
  PyErr_SetNone(type);
  rt::throw_current();
}

namespace {

// Holds default handles until read_codes has run, so codes() and name_property give useful answers
// only after that.
Codes g_codes;

py::object member(const char* owner, const char* enumeration, const char* name) {
  return rt::getattr(rt::getattr(rt::global(rt::Name(owner)), rt::Name(enumeration)),
                     rt::Name(name));
}
// Gives up ownership without dropping the reference. The object then stays alive for the rest of
// the process, and the plain handle can be copied freely and needs no cleanup at exit.
py::handle kept(py::object value) {
  return value.release();
}
// Keeps the `value` of an enumeration member and not the member, so it can be put straight into a
// parameter map, as LineInterface.create does with circle_arc.
py::handle kept_value(const char* owner, const char* enumeration, const char* name) {
  return kept(rt::getattr(member(owner, enumeration, name), "value"_n));
}

}  // namespace

const Codes& codes() {
  return g_codes;
}

void read_codes() {
  // Filled as a local and assigned at the end: if a look-up fails halfway, g_codes keeps its
  // former contents.
  Codes c;
  c.beam = kept(member("Member", "_Type", "BEAM"));
  c.rib = kept(member("Member", "_Type", "RIB"));
  c.axis_x = kept(member("Load", "Axis", "X"));
  c.axis_y = kept(member("Load", "Axis", "Y"));
  c.axis_z = kept(member("Load", "Axis", "Z"));
  c.constant = kept(member("Domain", "EccentricityType", "CONSTANT"));
  c.one_way = kept(member("Domain", "EccentricityType", "ONE_WAY"));
  c.two_way = kept(member("Domain", "EccentricityType", "TWO_WAY"));
  c.straight_line = kept_value("Line", "_GeomType", "STRAIGHT_LINE");
  c.circle_arc = kept_value("Line", "_GeomType", "CIRCLE_ARC");
  c.standard = kept_value("LoadCase", "_Type", "STANDARD");
  c.segment = kept_value("Section", "_Type", "SEGMENT");
  c.linear_distribution = kept_value("Load", "_LoadDistributionType", "LINEAR");
  c.auto_correct = kept_value("_Calculation", "UserInteraction", "AUTO_CORRECT");
  auto name_of_class = [](const char* cls) {
    const py::object type = rt::global(rt::Name(cls));
    PyObject* name = rt::type_lookup(reinterpret_cast<PyTypeObject*>(type.ptr()), "name"_n);
    if (!name) rt::raise(PyExc_ImportError, std::string(cls) + " declares no name");
    // The look-up gives a borrowed pointer, so a reference is taken first; kept then makes that
    // one permanent.
    return kept(rt::borrow(name));
  };
  c.plain_names[0] = name_of_class("Material");
  c.plain_names[1] = name_of_class("CrossSection");
  c.checked_names[0] = name_of_class("LoadCase");
  c.checked_names[1] = name_of_class("LoadCombination");
  c.checked_names[2] = name_of_class("Section");
  g_codes = c;
}

// Compares addresses, not names. A subclass that defines its own `name` holds another object there
// and gets `none`, as does a null attribute. The references held in g_codes keep these addresses
// from being reused.
NameProperty name_property(PyObject* attribute) {
  if (!attribute) return NameProperty::none;
  for (py::handle p : g_codes.plain_names)
    if (p.ptr() == attribute) return NameProperty::plain;
  for (py::handle p : g_codes.checked_names)
    if (p.ptr() == attribute) return NameProperty::checked;
  return NameProperty::none;
}

namespace {

// numpy.generic and numpy.ndarray once numpy has been imported by anyone (a numpy value cannot
// exist before that, so nothing is imported here).
struct Numpy {
  PyObject* generic = nullptr;
  PyObject* ndarray = nullptr;
  bool ready() {
    // Once both types are found they are cached for good; until then each call looks again,
    // because numpy may be imported later.
    if (generic) return true;
    PyObject* np = PyImport_GetModule("numpy"_n.ptr());
    if (!np) {
      // A null result means either that numpy is not imported or that the look-up failed; only the
      // pending error tells the two apart.
      if (PyErr_Occurred()) rt::throw_current();
      return false;
    }
    const py::object mod = rt::steal(np);
    py::object g = rt::getattr_or_null(mod, "generic"_n);
    py::object a = rt::getattr_or_null(mod, "ndarray"_n);
    if (!g || !a) return false;  // a partly imported numpy
    generic = g.release().ptr();
    ndarray = a.release().ptr();
    return true;
  }
};

Numpy& numpy() {
  static Numpy n;
  return n;
}

}  // namespace

// Turns numpy scalars and zero-dimensional arrays into plain Python values and hands anything else
// back unchanged. For example, numpy.float64(2.5) is a float subclass, so it fails the exact
// check, matches numpy.generic and comes back as the float 2.5.
py::object json_ready(Handle value) {
  PyObject* v = value.ptr();
  if (v == Py_None || PyLong_CheckExact(v) || PyFloat_CheckExact(v) || PyUnicode_CheckExact(v) ||
      PyBool_Check(v))
    return rt::borrow(value);
  Numpy& np = numpy();
  if (np.ready()) {
    int is = PyObject_IsInstance(v, np.generic);
    if (is < 0) rt::throw_current();
    if (!is) {
      is = PyObject_IsInstance(v, np.ndarray);
      if (is < 0) rt::throw_current();
      // An array with dimensions is left as it is, since item() without an index fails on an array
      // of several elements.
      if (is && py::cast<long>(rt::getattr(value, "ndim"_n)) != 0) is = 0;
    }
    if (is) return rt::call(value, "item"_n);
  }
  return rt::borrow(value);
}

py::object item(Handle seq, long i) {
  const py::int_ key(i);
  return rt::steal(PyObject_GetItem(seq.ptr(), key.ptr()));
}

py::object item(Handle map, rt::Name key) {
  return rt::steal(PyObject_GetItem(map.ptr(), key.ptr()));
}

// Builds a new dict at each call, so no two places in a document share one map. The float can be
// shared because it is immutable.
py::dict zero_point() {
  py::dict d;
  py::float_ zero(0.0);
  put(d, "x"_n, zero);
  put(d, "y"_n, zero);
  put(d, "z"_n, zero);
  return d;
}

py::object point_map(Handle xyz) {
  py::object point = rt::call(rt::global("_Point3D"_n), "from_tuple"_n, xyz);
  return rt::call(point, "serialize"_n);
}

namespace {

void record(Handle instructions, rt::Name list_name, const rt::Own& own, rt::Name method,
            rt::Name name, Handle second) {
  // When the instruction list uses the kit's own method, the pair goes straight into the list;
  // otherwise the method is called, so a replacement still sees the call.
  if (own.used_by(instructions)) {
    py::object list = rt::getattr(instructions, list_name);
    py::tuple pair = py::make_tuple(py::handle(name), second);
    // A list subclass may override append, so only an exact list takes the direct route.
    if (PyList_CheckExact(list.ptr())) {
      if (PyList_Append(list.ptr(), pair.ptr()) < 0) rt::throw_current();
    } else {
      rt::call(list, "append"_n, pair);
    }
    return;
  }
  rt::call(instructions, method, py::handle(name), second);
}

}  // namespace

void record_function(Handle instructions, rt::Name name, Handle parameters) {
  static const rt::Own own("add_function"_n, "_InstructionList.add_function");
  record(instructions, "_functions"_n, own, "add_function"_n, name, parameters);
}

void record_property(Handle instructions, rt::Name name, Handle value) {
  static const rt::Own own("add_property"_n, "_InstructionList.add_property");
  record(instructions, "_properties"_n, own, "add_property"_n, name, value);
}

}  // namespace lumora::tavrel
