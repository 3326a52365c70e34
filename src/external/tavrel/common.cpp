// Helpers that every group of the module uses to build recorded calls.
#include "external/tavrel/tavrel.hpp"

namespace lumora::tavrel {

void model_error(const std::string& message) { rt::raise(rt::global("ModelError"_n), message); }

void raise_bare(PyObject* type) {
  PyErr_SetNone(type);
  rt::throw_current();
}

namespace {

Codes* g_codes = nullptr;

py::object member(const char* owner, const char* enumeration, const char* name) {
  return rt::getattr(rt::getattr(rt::global(rt::Name(owner)), rt::Name(enumeration)), rt::Name(name));
}

}  // namespace

const Codes& codes() { return *g_codes; }

void read_codes() {
  auto* c = new Codes();  // kept for the process, like the module
  c->beam = member("Member", "_Type", "BEAM");
  c->rib = member("Member", "_Type", "RIB");
  c->axis_x = member("Load", "Axis", "X");
  c->axis_y = member("Load", "Axis", "Y");
  c->axis_z = member("Load", "Axis", "Z");
  c->constant = member("Domain", "EccentricityType", "CONSTANT");
  c->one_way = member("Domain", "EccentricityType", "ONE_WAY");
  c->two_way = member("Domain", "EccentricityType", "TWO_WAY");
  c->straight_line = rt::getattr(member("Line", "_GeomType", "STRAIGHT_LINE"), "value"_n);
  c->circle_arc = rt::getattr(member("Line", "_GeomType", "CIRCLE_ARC"), "value"_n);
  c->standard = rt::getattr(member("LoadCase", "_Type", "STANDARD"), "value"_n);
  c->segment = rt::getattr(member("Section", "_Type", "SEGMENT"), "value"_n);
  c->linear_distribution = rt::getattr(member("Load", "_LoadDistributionType", "LINEAR"), "value"_n);
  c->auto_correct = rt::getattr(member("_Calculation", "UserInteraction", "AUTO_CORRECT"), "value"_n);
  g_codes = c;
}

namespace {

// numpy.generic and numpy.ndarray once numpy has been imported by anyone (a numpy value cannot
// exist before that, so nothing is imported here).
struct Numpy {
  PyObject* generic = nullptr;
  PyObject* ndarray = nullptr;
  bool ready() {
    if (generic) return true;
    PyObject* np = PyImport_GetModule(py::str("numpy").ptr());
    if (!np) {
      if (PyErr_Occurred()) rt::throw_current();
      return false;
    }
    py::object mod = py::reinterpret_steal<py::object>(np);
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

py::object json_ready(Handle value) {
  PyObject* v = value.ptr();
  if (v == Py_None || PyLong_CheckExact(v) || PyFloat_CheckExact(v) || PyUnicode_CheckExact(v) ||
      PyBool_Check(v))
    return py::reinterpret_borrow<py::object>(value);
  Numpy& np = numpy();
  if (np.ready()) {
    int is = PyObject_IsInstance(v, np.generic);
    if (is < 0) rt::throw_current();
    if (!is) {
      is = PyObject_IsInstance(v, np.ndarray);
      if (is < 0) rt::throw_current();
      if (is && py::cast<long>(rt::getattr(value, "ndim"_n)) != 0) is = 0;
    }
    if (is) return rt::call(value, "item"_n);
  }
  return py::reinterpret_borrow<py::object>(value);
}

py::object item(Handle seq, long i) {
  py::int_ key(i);
  PyObject* r = PyObject_GetItem(seq.ptr(), key.ptr());
  if (!r) rt::throw_current();
  return py::reinterpret_steal<py::object>(r);
}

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
  if (own.used_by(instructions)) {
    py::object list = rt::getattr(instructions, list_name);
    py::tuple pair = py::make_tuple(py::handle(name), second);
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
