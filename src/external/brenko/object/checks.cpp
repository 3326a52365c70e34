// Value checks of the Brenko object constructors, each in the order the program needs them.
#include "external/brenko/object/checks.hpp"

#include <array>
#include <unordered_set>

namespace lumora::brenko::checks {
namespace {

py::object item(Handle seq, Py_ssize_t i) {
  return rt::steal(PySequence_GetItem(seq.ptr(), i));
}

bool less(Handle a, Handle b, int op) {
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), op);
  if (r < 0) rt::throw_current();
  return r == 1;
}

bool is_instance(Handle value, const Member& type) {
  const int r = PyObject_IsInstance(value.ptr(), type.get());
  if (r < 0) rt::throw_current();
  return r == 1;
}

Py_ssize_t length(Handle value) {
  const Py_ssize_t n = PyObject_Length(value.ptr());
  if (n < 0) rt::throw_current();
  return n;
}

// A (plane, edge number) pair must name one of the plane's outer edges, counted from 1 by
// its corner nodes; an internal edge is not tested. With `unless_cornerless`, a plane without
// corner nodes (a circular plane) takes any edge number.
void edge_number(Ctx& c, bool unless_cornerless = false) {
  PyObject* edge = c.arg("edge"_n);
  if (!PyTuple_Check(edge)) return;
  py::object plane = item(edge, 0);
  const Py_ssize_t count = length(rt::getattr(plane, "corner_nodes"_n));
  if (unless_cornerless && count == 0) return;
  py::object number = item(edge, 1);
  const py::int_ zero(0);
  const py::int_ edges(count);
  if (!(less(zero, number, Py_LT) && less(number, edges, Py_LE)))
    value_error("edge must be between 1 and number of edges on plane (" + std::to_string(count) +
                ").");
}

// Absolute positions need both ends.
void absolute_positions(Ctx& c, const Member& absolute) {
  PyObject* c_def = c.arg("c_def"_n);
  if (equals(c_def, absolute) && (c.is_none("position_x1"_n) || c.is_none("position_x2"_n)))
    value_error("position_x1 and position_x2 must be set if c_def = " + text(c_def));
}

struct Component {
  rt::Name freedom;
  rt::Name stiffness;
  rt::Name function;
};

const std::array<Component, 6>& components() {
  static const std::array<Component, 6> all = {
      Component{"x"_n, "stiffness_x"_n, "function_x"_n},
      Component{"y"_n, "stiffness_y"_n, "function_y"_n},
      Component{"z"_n, "stiffness_z"_n, "function_z"_n},
      Component{"rx"_n, "stiffness_rx"_n, "function_rx"_n},
      Component{"ry"_n, "stiffness_ry"_n, "function_ry"_n},
      Component{"rz"_n, "stiffness_rz"_n, "function_rz"_n},
  };
  return all;
}

bool any_of(Handle value, std::initializer_list<const Member*> members) {
  for (const Member* m : members)
    if (equals(value, *m)) return true;
  return false;
}

}  // namespace

void subsoil(Ctx& c) {
  static const Member nonlinear("Subsoil.C1z.NONLINEAR_FUNCTION");
  if (equals(c.arg("c1z"_n), nonlinear) && c.is_none("nonlinear_function"_n))
    value_error("nonlinear_function must be set with c1z = NONLINEAR_FUNCTION");
}

void plane(Ctx& c) {
  static const Member orthotropic("Plane.FEMModel.ORTHOTROPIC");
  PyObject* fem_model = c.arg("fem_model"_n);
  if (c.is_none("orthotropy"_n) && equals(fem_model, orthotropic))
    value_error("orthotropy must be defined when fem_model = " + text(fem_model));
}

void internal_edge(Ctx& c) {
  PyObject* plane = c.arg("plane"_n);
  // The plane's nodes, compared by identity with the two given ones while each is held.
  const py::object corners = rt::getattr(plane, "corner_nodes"_n);
  const py::object internals = rt::getattr(plane, "internal_nodes"_n);
  PyObject* node_1 = c.arg("node_1"_n);
  PyObject* node_2 = c.arg("node_2"_n);
  bool found_1 = false;
  bool found_2 = false;
  for (const py::object* list : {&corners, &internals})
    for (Handle node : *list) {
      found_1 = found_1 || node.ptr() == node_1;
      found_2 = found_2 || node.ptr() == node_2;
    }
  if (!found_1) value_error("Node 1 is not found as a corner or internal node of the plane");
  if (!found_2) value_error("Node 2 is not found as a corner or internal node of the plane");
}

void hinge_on_plane(Ctx& c) {
  static const Member absolute("HingeOnPlane.CDef.ABSOLUTE");
  edge_number(c);
  absolute_positions(c, absolute);
}

void line_support(Ctx& c) {
  static const Member free_("LineSupport.Freedom.FREE");
  static const Member rigid("LineSupport.Freedom.RIGID");
  static const Member flexible("LineSupport.Freedom.FLEXIBLE");
  static const Member flexible_press("LineSupport.Freedom.FLEXIBLE_PRESS_ONLY");
  static const Member flexible_tension("LineSupport.Freedom.FLEXIBLE_TENSION_ONLY");
  static const Member nonlinear("LineSupport.Freedom.NONLINEAR");
  const auto& comps = components();
  // Rotations take only the four kinds the program allows for them.
  for (std::size_t i = 3; i < 6; ++i) {
    PyObject* v = c.arg(comps[i].freedom);
    if (v != Py_None && !any_of(v, {&free_, &rigid, &flexible, &nonlinear}))
      value_error(std::string(comps[i].freedom.c_str()) +
                  " must be of type FREE | RIGID | FLEXIBLE | NONLINEAR");
  }
  for (const Component& comp : comps) {
    PyObject* v = c.arg(comp.freedom);
    if (c.is_none(comp.stiffness) &&
        any_of(v, {&flexible, &flexible_press, &flexible_tension, &nonlinear}))
      value_error(std::string(comp.stiffness.c_str()) + " must be defined when " +
                  comp.freedom.c_str() + " = " + text(v));
  }
  for (const Component& comp : comps) {
    PyObject* v = c.arg(comp.freedom);
    if (c.is_none(comp.function) && equals(v, nonlinear))
      value_error(std::string(comp.function.c_str()) + " must be defined when " +
                  comp.freedom.c_str() + " = " + text(v));
  }
}

void line_support_surface(Ctx& c) {
  static const Member absolute("LineSupport.CDef.ABSOLUTE");
  line_support(c);
  edge_number(c);
  absolute_positions(c, absolute);
}

void point_support_line(Ctx& c) {
  static const Member flexible("PointSupportLine.Freedom.FLEXIBLE");
  for (const Component& comp : components()) {
    PyObject* v = c.arg(comp.freedom);
    if (c.is_none(comp.stiffness) && equals(v, flexible))
      value_error(std::string(comp.stiffness.c_str()) + " must be defined when " +
                  comp.freedom.c_str() + " = " + text(v));
  }
  PyObject* repeat = c.arg("repeat"_n);
  if (repeat == Py_None) return;
  const py::int_ one(1);
  if (less(repeat, one, Py_LT)) value_error("repeat must be higher than 0");
  if (less(repeat, one, Py_GT) && c.is_none("delta_x"_n))
    value_error("delta_x must be defined when repeat is higher than 1");
}

void load_group(Ctx& c) {
  static const Member permanent("LoadGroup.LoadOption.PERMANENT");
  static const Member variable("LoadGroup.LoadOption.VARIABLE");
  static const Member accidental("LoadGroup.LoadOption.ACCIDENTAL");
  static const Member seismic("LoadGroup.LoadOption.SEISMIC");
  static const Member relation_type("LoadGroup.RelationOption");
  static const Member load_type_type("LoadGroup.LoadTypeOption");
  static const Member exclusive("LoadGroup.RelationOption.EXCLUSIVE");
  static const Member together("LoadGroup.RelationOption.TOGETHER");
  Handle self = c.self();
  PyObject* option = c.arg("load_option"_n);
  PyObject* relation = c.arg("relation"_n);
  PyObject* load_type = c.arg("load_type"_n);
  if (equals(option, permanent)) {
    rt::setattr(self, "_relation"_n, Py_None);
    rt::setattr(self, "_load_type"_n, Py_None);
  } else if (equals(option, variable)) {
    if (!is_instance(relation, relation_type))
      value_error("Relation type '" + text(relation) + "' is not a valid option'");
    rt::setattr(self, "_relation"_n, relation);
    if (!is_instance(load_type, load_type_type))
      value_error("Load type '" + text(load_type) + "' is not a valid option'");
    rt::setattr(self, "_load_type"_n, load_type);
  } else if (equals(option, accidental)) {
    rt::setattr(self, "_relation"_n, exclusive.get());
    rt::setattr(self, "_load_type"_n, Py_None);
  } else if (equals(option, seismic)) {
    if (!any_of(relation, {&exclusive, &together}))
      value_error("Relation type '" + text(relation) +
                  "' is not valid in combination with load type 'seismic'");
    rt::setattr(self, "_relation"_n, relation);
    rt::setattr(self, "_load_type"_n, Py_None);
  } else {
    value_error("Load option '" + text(option) + "' is currently not implemented");
  }
}

void permanent_load_case(Ctx& c) {
  static const Member self_weight("LoadCase.PermanentLoadType.SELF_WEIGHT");
  static const Member primary("LoadCase.PermanentLoadType.PRIMARY_EFFECT");
  Handle self = c.self();
  PyObject* load_type = c.arg("load_type"_n);
  if (equals(load_type, self_weight)) {
    rt::setattr(self, "_direction"_n, c.arg("direction"_n));
    rt::setattr(self, "_primary_effect"_n, Py_None);
  } else if (equals(load_type, primary)) {
    if (c.is_none("primary_effect"_n)) value_error("Primary effect must be a valid load case'");
    rt::setattr(self, "_direction"_n, Py_None);
    rt::setattr(self, "_primary_effect"_n, c.arg("primary_effect"_n));
  } else {
    rt::setattr(self, "_direction"_n, Py_None);
    rt::setattr(self, "_primary_effect"_n, Py_None);
  }
}

void variable_load_case(Ctx& c) {
  static const Member primary("LoadCase.VariableLoadType.PRIMARY_EFFECT");
  static const Member standard("LoadCase.Specification.STANDARD");
  Handle self = c.self();
  PyObject* specification = c.arg("specification"_n);
  if (equals(c.arg("load_type"_n), primary)) {
    if (c.is_none("primary_effect"_n)) value_error("Primary effect must be a valid load case'");
    rt::setattr(self, "_primary_effect"_n, c.arg("primary_effect"_n));
    rt::setattr(self, "_specification"_n, standard.get());
  } else {
    if (specification == Py_None)
      value_error("Specification '" + text(specification) + "' is not a valid option'");
    rt::setattr(self, "_specification"_n, specification);
  }
  if (equals(specification, standard)) {
    PyObject* duration = c.arg("duration"_n);
    if (duration == Py_None)
      value_error("Duration '" + text(duration) + "' is not a valid option'");
    rt::setattr(self, "_duration"_n, duration);
  }
}

void result_class(Ctx& c) {
  PyObject* combinations = c.arg("combinations"_n);
  PyObject* nonlinear = c.arg("nonlinear_combinations"_n);
  if (!rt::truth(combinations) && !rt::truth(nonlinear))
    value_error(
        "A result class should at least consist of 'combinations' or 'nonlinear_combinations'.");
  // Distinct by identity. The items are held while they are compared: an iterator that makes
  // each item anew would otherwise free one before the next, which can then take its address.
  auto unique = [](PyObject* list) {
    const Py_ssize_t n = length(list);
    const py::object items = rt::steal(PySequence_List(list));
    std::unordered_set<PyObject*> seen;
    for (Handle item : items) seen.insert(item.ptr());
    return static_cast<Py_ssize_t>(seen.size()) == n;
  };
  if (!unique(combinations))
    value_error("A result class can only consist of a unique set of load combinations.");
  if (!unique(nonlinear))
    value_error("A result class can only consist of a unique set of nonlinear load combinations.");
}

void solver_setup(Ctx& c) {
  auto one_of = [](PyObject* v, const char* a, const char* b) {
    return v == Py_None || PyUnicode_GetLength(v) == 0 ||
           PyUnicode_CompareWithASCIIString(v, a) == 0 ||
           PyUnicode_CompareWithASCIIString(v, b) == 0;
  };
  if (!one_of(c.arg("bending_theory"_n), "mindlin", "kirchhoff"))
    value_error("'bending_theory' should be one of 'mindlin' | 'kirchhoff'");
  if (!one_of(c.arg("solver_type"_n), "direct", "iterative"))
    value_error("'solver_type' should be one of 'direct' | 'iterative'");
}

void free_surface_load(Ctx& c) {
  static const Member select("FreeLoad.Select.SELECT");
  static const Member automatic("FreeLoad.Select.AUTO");
  PyObject* points = c.arg("points"_n);
  if (points == Py_None || length(points) < 3) value_error("Polygon must have at least 3 points");
  const bool selected = rt::truth(c.arg("selection"_n));
  c.compute("_select"_n, rt::borrow(selected ? select.get() : automatic.get()));
}

void free_surface_load_q(Ctx& c) {
  static const Member dir_x("FreeSurfaceLoad.Distribution.DIR_X");
  static const Member dir_y("FreeSurfaceLoad.Distribution.DIR_Y");
  static const Member points("FreeSurfaceLoad.Distribution.POINTS");
  py::object effective = rt::getattr(c.self(), "distribution"_n);
  const std::string given = text(c.arg("distribution"_n));
  if (c.is_none("q2"_n) && any_of(effective, {&dir_x, &dir_y, &points}))
    value_error("q2 should be defined with distribution = " + given + ".");
  if (c.is_none("q3"_n) && equals(effective, points))
    value_error("q3 should be defined with distribution = " + given + ".");
}

void line_moment_on_beam(Ctx& c) {
  static const Member absolute("LineMomentOnBeam.CDef.ABSOLUTE");
  absolute_positions(c, absolute);
}

void line_moment_on_plane(Ctx& c) {
  static const Member absolute("LineMomentOnPlane.CDef.ABSOLUTE");
  edge_number(c);
  absolute_positions(c, absolute);
}

void line_force_surface(Ctx& c) {
  static const Member absolute("LineForceSurface.CDef.ABSOLUTE");
  static const Member local("LineForceSurface.CSys.LOCAL");
  static const Member length_("LineForceSurface.Location.LENGTH");
  edge_number(c, true);
  absolute_positions(c, absolute);
  PyObject* c_sys = c.arg("c_sys"_n);
  if (equals(c_sys, local) && !equals(c.arg("location"_n), length_))
    value_error("location must be " + text(length_.get()) + " with c_sys = " + text(c_sys) + ".");
}

void thermal_surface_load(Ctx& c) {
  static const Member constant("ThermalSurfaceLoad.Distribution.CONSTANT");
  static const Member linear("ThermalSurfaceLoad.Distribution.LINEAR");
  PyObject* distribution = constant.get();
  if (c.is_none("delta"_n)) {
    if (c.is_none("top_delta"_n) || c.is_none("bottom_delta"_n))
      value_error("top_delta and bottom_delta must be defined if delta = None");
    distribution = linear.get();
  }
  rt::setattr(c.self(), "_distribution"_n, distribution);
}

}  // namespace lumora::brenko::checks
