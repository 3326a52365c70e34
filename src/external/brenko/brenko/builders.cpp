// The builders of Model: each checks its arguments, tests that the objects it is given belong
// to this model, numbers and names the new object, constructs it and registers it. The
// builders differ only in data (the table below); create_layer and create_circular_plane,
// which do more, are in model.cpp.
#include "external/brenko/brenko/brenko.hpp"
#include "external/brenko/entry_checks.hpp"

#include <bitset>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace lumora::brenko {
namespace {

// checks: "|"-separated `param[mode]@collection=message`, run in order. Modes: (none) the
//   object must be registered; `?` only when the argument is true; `*` every item of the
//   argument (`*?` when the argument is true); `^` an edge reference (a tuple's plane among the
//   planes, anything else among the internal edges).
// args: the constructor's arguments: `#` the object number, `name` the (default) name,
//   a parameter, or `kw:param` passed by keyword.
// prefix: default name prefix for a name that is None or empty; "!XX": always XX + number.
// lists: parameters that become a new empty list when they are not true, tested just before
//   their own check.
struct BuilderSpec {
  // Doubles as the lookup key: registration prepends "Model." to it, and slot_of quotes it when a
  // table entry names an unknown parameter.
  const char* method;
  // Used twice per call: its size gives the new object's number, and the finished object is
  // registered in it. Builders that name the same collection therefore share one number sequence.
  const char* collection;
  // Resolved by name through rt::global when the builder runs, not when the table is built.
  const char* cls;
  const char* prefix;
  const char* checks;
  const char* args;
  // Defaulted so that a row without list parameters can leave it out; split then yields no tokens.
  const char* lists = "";
};

// Single check tokens shared by several rows. Each carries its whole error message, so a row can
// use one alone or chain several with join.
const char* const kLoadCase = "load_case@_load_cases=Load case not defined in current model";
const char* const kBeam = "beam@_beams=Beam not defined in current model";
const char* const kPlane = "plane@_planes=Plane not defined in current model";
const char* const kNode = "node@_nodes=Node not defined in current model";

// Joins check tokens with "|", adding the separator only once something has been written, so there
// is no leading "|". The order of the parts becomes the order of the checks, and so decides which
// error is reported first.
std::string join(std::initializer_list<const char*> parts) {
  std::string out;
  for (const char* p : parts) {
    if (!out.empty()) out += "|";
    out += p;
  }
  return out;
}

// Builds the table once, on the first call, and returns a reference to that static vector. Rows
// hold bare const char* pointers, some taken from the static strings below with c_str(). Those
// strings must therefore stay static, be defined before specs and not be modified afterwards. The
// Builder objects in turn keep pointers to the rows, so the vector must not grow or be reordered
// once it has been returned.
const std::vector<BuilderSpec>& builder_specs() {
  // Yields the beam check followed by one optional check per direction, for example
  // "function_rx?@_nonlinear_functions=function_rx is not defined in current model". The `?` lets
  // a direction without a function pass.
  static const std::string line_functions = [] {
    std::string out = "beam@_beams=Beam not defined in current model";
    for (const char* c : {"x", "y", "z", "rx", "ry", "rz"})
      out += std::string("|function_") + c + "?@_nonlinear_functions=function_" + c +
             " is not defined in current model";
    return out;
  }();
  // The order within a pair matters when both arguments are foreign to the model: the first
  // token's message is the one raised. That is why load_and_node and node_and_load both exist.
  static const std::string load_and_beam = join({kLoadCase, kBeam});
  static const std::string load_and_plane = join({kLoadCase, kPlane});
  static const std::string load_and_edge = join({kLoadCase, "edge^"});
  static const std::string load_and_node = join({kLoadCase, kNode});
  static const std::string node_and_load = join({kNode, kLoadCase});
  // Passed positionally, so the sequence must match the constructor: each direction is followed
  // directly by its stiffness. The same holds for six_functions, where the function comes third in
  // each group.
  static const std::string six =
      "x stiffness_x y stiffness_y z stiffness_z rx stiffness_rx ry stiffness_ry rz stiffness_rz";
  static const std::string six_functions =
      "x stiffness_x function_x y stiffness_y function_y z stiffness_z function_z rx stiffness_rx "
      "function_rx "
      "ry stiffness_ry function_ry rz stiffness_rz function_rz";
  // Everything after the material goes by keyword, so the order of this list does not affect the
  // constructor call. Each string serves both as the parameter looked up on the method and as the
  // keyword given to the class, so the two must be spelled alike.
  static const std::string numerical = [] {
    std::string out = "# name material";
    for (const char* p :
         {"A",         "Ay",       "Az",   "AL",   "AD",   "cYUCS", "cZUCS",     "alpha",
          "Iy",        "Iz",       "Wely", "Welz", "Wply", "Wplz",  "Mply_plus", "Mply_min",
          "Mplz_plus", "Mplz_min", "dy",   "dz",   "It",   "Iw",    "beta_y",    "beta_z"})
      out += std::string(" kw:") + p;
    return out;
  }();
  static const std::string psl_args =
      "# name beam " + six + " default_size c_sys c_def position_x origin repeat delta_x";
  static const std::string lsl_args =
      "# name beam " + six_functions + " c_sys extent c_def position_x1 position_x2 origin";
  static const std::string lss_args =
      "# name edge " + six + " c_sys c_def position_x1 position_x2 origin";
  // Adjacent string literals are glued together by the compiler, so a literal split across source
  // lines needs its own trailing space or "|" where a token ends. Rows need not use `#` or `name`:
  // create_arbitrary_profile_span passes neither, and update_concrete_material passes the caller's
  // object_id where the others pass the number.
  static const std::vector<BuilderSpec> specs = {
      {"update_concrete_material", "_concrete_materials", "Concrete", "", "",
       "object_id name part thermal_expansion unit_mass wet_density e_modulus poisson g_modulus "
       "log_decrement "
       "specific_heat thermal_conductivity kw:fck"},
      {"create_nonlinear_function", "_nonlinear_functions", "NonLinearFunction", "", "",
       "# name function_type positive_end negative_end impulse"},
      {"create_subsoil", "_subsoils", "Subsoil", "",
       "nonlinear_function?@_nonlinear_functions=Non-linear function not defined in current model",
       "# name stiffness c1x c1y c1z nonlinear_function c2x c2y is_drained "
       "water_air_in_clay_subgrade "
       "specific_weight fi sigma_oc c cu"},
      {"create_orthotropy", "_orthotropy_objects", "Orthotropy", "", "",
       "# name material thickness D11 D22 D12 D33 D44 D55 d11 d22 d12 d33 kxy kyx"},
      {"create_rectangular_cross_section", "_cross_sections", "RectangularCrossSection", "", "",
       "# name material width height"},
      {"create_circular_cross_section", "_cross_sections", "CircularCrossSection", "", "",
       "# name material diameter"},
      {"create_circular_hollow_cross_section", "_cross_sections", "CircularHollowCrossSection", "",
       "", "# name material diameter thickness"},
      {"create_circular_composed_cross_section", "_cross_sections", "CircularComposedCrossSection",
       "", "", "# name material material_2 diameter thickness"},
      {"create_numerical_cross_section", "_cross_sections", "NumericalCrossSection", "", "",
       numerical.c_str()},
      {"create_library_cross_section", "_cross_sections", "LibraryCrossSection", "CS", "",
       "# name material section profile"},
      {"create_node", "_nodes", "Node", "", "", "# name x y z"},
      {"create_beam", "_beams", "Beam", "B",
       "begin_node@_nodes=Begin node not defined in current model|end_node@_nodes=End node not "
       "defined in current "
       "model|cross_section@_cross_sections=Cross-section not defined in current "
       "model|layer?@_layers=Layer not "
       "defined in current model",
       "# name begin_node end_node cross_section ez lcs_rotation layer"},
      {"create_cross_link", "_cross_links", "CrossLink", "CL",
       "beam_1@_beams=Beam 1 not defined in current model|beam_2@_beams=Beam 2 not defined in "
       "current model",
       "# name beam_1 beam_2"},
      {"create_arbitrary_profile_span", "_arbitrary_profile_spans", "ArbitraryProfileSpan", "",
       "cross_section_start@_cross_sections=Cross-section start not defined in current model|"
       "cross_section_end@_cross_sections=Cross-section end not defined in current model",
       "length type_of_css cross_section_start cross_section_end alignment"},
      {"create_arbitrary_profile", "_arbitrary_profiles", "ArbitraryProfile", "",
       "beam@_beams=Beam not defined in current model|cross_section@_cross_sections=Cross-section "
       "not defined in "
       "current model|spans*@_arbitrary_profile_spans=One or more spans not defined in current "
       "model",
       "# name beam c_def cross_section spans"},
      {"create_hinge_on_beam", "_hinges_on_beam", "HingeOnBeam", "H", kBeam,
       "# name beam position freedom_ux freedom_uy freedom_uz freedom_fix freedom_fiy freedom_fiz "
       "stiffness_ux "
       "stiffness_uy stiffness_uz stiffness_fix stiffness_fiy stiffness_fiz"},
      {"create_section_on_beam", "_sections_on_beam", "SectionOnBeam", "", kBeam,
       "# name beam c_def position_x origin repeat delta_x"},
      {"create_rigid_arm", "_rigid_arms", "RigidArm", "",
       "master_node@_nodes=Master node not defined in current model|slave_node@_nodes=Slave node "
       "not defined in "
       "current model",
       "# name master_node slave_node hinge_on_master hinge_on_slave"},
      {"create_plane", "_planes", "Plane", "S",
       "corner_nodes*@_nodes=One or more corner nodes not defined in current "
       "model|internal_nodes*@_nodes=One or "
       "more internal nodes not defined in current model|layer?@_layers=Layer not defined in "
       "current model|"
       "orthotropy?@_orthotropy_objects=Orthotropy not defined in current model",
       "# name thickness material kw:plane_type kw:corner_nodes kw:layer kw:internal_nodes "
       "kw:swap_orientation "
       "kw:lcs_rotation kw:fem_model kw:orthotropy",
       "internal_nodes"},
      {"create_open_slab", "_open_slabs", "OpenSlab", "",
       "plane@_planes=Plane not defined in current model|corner_nodes*@_nodes=One or more corner "
       "nodes not defined "
       "in current model",
       "# name plane corner_nodes"},
      {"create_internal_edge", "_internal_edges", "InternalEdge", "ES",
       "plane@_planes=Plane not defined in current model|node_1@_nodes=Node 1 not defined in "
       "current model|"
       "node_2@_nodes=Node 2 not defined in current model",
       "# name plane node_1 node_2"},
      {"create_integration_strip", "_integration_strips", "IntegrationStrip", "!CM", kPlane,
       "# name plane point_1 point_2 width"},
      {"create_section_on_plane", "_sections_on_plane", "SectionOnPlane", "SE", "",
       "# name point_1 point_2 draw direction_of_cut"},
      {"create_point_support", "_point_supports", "PointSupport", "", kNode,
       "# name node spring_type freedom stiffness c_sys default_size angle"},
      {"create_point_support_on_beam", "_point_supports_line", "PointSupportLine", "Sb", kBeam,
       psl_args.c_str()},
      {"create_line_support_on_beam", "_line_supports_line", "LineSupportLine", "Slb",
       line_functions.c_str(), lsl_args.c_str()},
      {"create_line_support_on_plane", "_line_supports_surface", "LineSupportSurface", "Sle",
       "edge^", lss_args.c_str()},
      {"create_surface_support", "_surface_supports", "SurfaceSupportSurface", "SS",
       "plane@_planes=Plane not defined in current model|subsoil@_subsoils=Subsoil not defined in "
       "current model",
       "# name plane subsoil"},
      {"create_hinge_on_plane", "_hinges_on_plane", "HingeOnPlane", "L", "edge^",
       "# name edge ux stiffness_ux uy stiffness_uy uz stiffness_uz fix stiffness_fix c_def "
       "position_x1 "
       "position_x2 origin"},
      {"create_load_group", "_load_groups", "LoadGroup", "", "",
       "# name load_option relation load_type"},
      {"create_permanent_load_case", "_load_cases", "PermanentLoadCase", "",
       "load_group@_load_groups=Load group not defined in current "
       "model|primary_effect?@_load_cases=Primary effect "
       "load case not defined in current model",
       "# name description load_group load_type direction primary_effect"},
      {"create_variable_load_case", "_load_cases", "VariableLoadCase", "",
       "load_group@_load_groups=Load group not defined in current "
       "model|primary_effect?@_load_cases=Primary effect "
       "load case not defined in current model",
       "# name description load_group load_type specification duration primary_effect"},
      {"create_load_combination", "_load_combinations", "LoadCombination", "",
       "load_cases*@_load_cases=One or more load cases not defined in current model",
       "# name load_type load_cases kw:description"},
      {"create_nonlinear_load_combination", "_nonlinear_load_combinations",
       "NonLinearLoadCombination", "NC",
       "load_cases*@_load_cases=One or more load cases not defined in current model",
       "# name load_type load_cases kw:description"},
      {"create_result_class", "_result_classes", "ResultClass", "",
       "combinations*@_load_combinations=One or more load combinations not defined in current "
       "model|"
       "nonlinear_combinations*@_nonlinear_load_combinations=One or more nonlinear load "
       "combinations not defined in "
       "current model",
       "# name combinations nonlinear_combinations", "combinations nonlinear_combinations"},
      {"create_point_load_node", "_point_loads_node", "PointLoadNode", "F", load_and_node.c_str(),
       "# name node load_case load direction c_sys angle"},
      {"create_point_load", "_point_loads", "PointLoad", "", load_and_beam.c_str(),
       "# name load_case beam direction load_type load_value c_sys c_def position_x origin repeat "
       "ey ez kw:angle"},
      {"create_point_moment_node", "_point_moments_node", "PointMomentNode", "M",
       node_and_load.c_str(), "# name node load_case load direction c_sys"},
      {"create_line_load", "_line_loads", "LineLoad", "", load_and_beam.c_str(),
       "# name load_case beam load_type distribution load_start load_end direction c_sys "
       "position_start "
       "position_end c_def origin ey ez"},
      {"create_line_moment_on_beam", "_line_moments_on_beam", "LineMomentOnBeam", "LM",
       load_and_beam.c_str(),
       "# name beam load_case m1 m2 direction c_def position_x1 position_x2 origin"},
      {"create_line_moment_on_plane", "_line_moments_on_plane", "LineMomentOnPlane", "LMS",
       load_and_edge.c_str(),
       "# name edge load_case m1 m2 direction c_def position_x1 position_x2 origin"},
      {"create_line_load_on_plane", "_line_force_surface_list", "LineForceSurface", "LFS",
       load_and_edge.c_str(),
       "# name edge load_case p1 p2 direction location c_sys c_def position_x1 position_x2 origin"},
      {"create_surface_load", "_surface_loads", "SurfaceLoad", "", load_and_plane.c_str(),
       "# name load_case plane direction load_type load_value c_sys location"},
      {"create_thermal_load", "_thermal_loads", "ThermalLoad", "", load_and_beam.c_str(),
       "# name load_case beam distribution delta left_delta right_delta top_delta bottom_delta "
       "position_start "
       "position_end c_def origin"},
      {"create_thermal_surface_load", "_thermal_surface_loads", "ThermalSurfaceLoad", "",
       load_and_plane.c_str(), "# name load_case plane delta top_delta bottom_delta"},
      {"create_free_surface_load", "_free_surface_loads", "FreeSurfaceLoad", "",
       "load_case@_load_cases=Load case not defined in current model|selection*?@_planes=One or "
       "more planes are not "
       "defined in current model",
       "# name load_case direction q1 q2 q3 points kw:distribution kw:selection"},
      {"create_free_line_load", "_free_line_loads", "FreeLineLoad", "", kLoadCase,
       "# name load_case point_1 point_2 direction magnitude_1 magnitude_2"},
      {"create_free_point_load", "_free_point_loads", "FreePointLoad", "", kLoadCase,
       "# name load_case direction magnitude position"},
  };
  return specs;
}

// Drops empty pieces, so an empty field gives no tokens and doubled separators do no harm. Since
// checks are split on "|" and args on a space, a message may contain spaces but not "|".
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(s);
  while (std::getline(in, item, sep))
    if (!item.empty()) out.push_back(item);
  return out;
}

// The parsed form of the suffix on a check's parameter; prepare maps the suffixes and
// check_membership acts on the result.
enum class CheckMode { Required, IfTrue, EachItem, EachItemIfTrue, Edge };

// One parsed check. The slot is an index into the method's parameters and equally into the values
// array in build.
struct CheckOp {
  int slot;
  CheckMode mode;
  rt::Name collection;
  // Left empty for Edge, whose two possible messages are chosen in check_membership.
  std::string message;
};

enum class ArgKind { Number, Name, Param, Keyword };

// One constructor argument. The slot stays -1 for Number and Name, because build computes those
// values instead of reading them from the arguments.
struct ArgOp {
  ArgKind kind;
  int slot = -1;
  rt::Name keyword{"_"};
};

// Per-method state: the table row plus its parsed form. It is filled on the method's first call
// and reused afterwards, so the strings are not parsed again for each object.
struct Builder {
  const BuilderSpec* spec;
  bool ready = false;
  EntryChecks entry;
  rt::Name collection{"_"};
  rt::Name cls{"_"};
  // Stays -1 when the method has no parameter called "name"; build then leaves the name as None
  // unless the prefix starts with "!".
  int name_slot = -1;
  std::vector<int> lists;
  std::vector<CheckOp> checks;
  std::vector<ArgOp> args;
};

// Turns a parameter name from the table into its index by a linear search. A misspelt name in a
// row raises RuntimeError with the method and the parameter, but not until that method is first
// called, since that is when prepare runs.
int slot_of(const rt::Function& fn, const std::string& name, const char* method) {
  for (std::size_t i = 0; i < fn.params.size(); ++i)
    if (name == PyUnicode_AsUTF8(fn.params[i].name.ptr())) return static_cast<int>(i);
  rt::raise(PyExc_RuntimeError,
            std::string("builder table of ") + method + ": no parameter '" + name + "'");
}

// Translates the row's strings into slots, modes and interned work lists against the real
// signature in fn. The order of the tokens is kept in checks and args, because build relies on it
// for error precedence and for positional arguments.
void prepare(Builder& b, const rt::Function& fn) {
  const BuilderSpec& s = *b.spec;
  b.entry.prepare(fn);
  b.collection = rt::Name(s.collection);
  b.cls = rt::Name(s.cls);
  for (std::size_t i = 0; i < fn.params.size(); ++i)
    if (PyUnicode_CompareWithASCIIString(fn.params[i].name.ptr(), "name") == 0)
      b.name_slot = static_cast<int>(i);
  for (const std::string& p : split(s.lists, ' ')) b.lists.push_back(slot_of(fn, p, s.method));
  for (const std::string& token : split(s.checks, '|')) {
    // Handled before the general parsing because this token has no "@" or "=" to split at. The
    // collection given here is not consulted: check_membership picks planes or internal edges from
    // the value itself.
    if (token == "edge^") {
      b.checks.push_back({slot_of(fn, "edge", s.method), CheckMode::Edge, rt::Name("_planes"), ""});
      continue;
    }
    // For "layer?@_layers=Layer not defined in current model", at is 6 and eq is 14. The parameter
    // part is "layer?", and the collection is the 14 - 6 - 1 = 7 characters from index 7,
    // "_layers".
    const auto at = token.find('@');
    const auto eq = token.find('=');
    std::string param = token.substr(0, at);
    CheckMode mode = CheckMode::Required;
    // The two-character suffix must be tested first. Otherwise "selection*?" would match the plain
    // `?` branch, leaving "selection*" as the parameter name, which slot_of would reject.
    if (param.size() > 2 && param.compare(param.size() - 2, 2, "*?") == 0) {
      mode = CheckMode::EachItemIfTrue;
      param.resize(param.size() - 2);
    } else if (param.back() == '?') {
      mode = CheckMode::IfTrue;
      param.pop_back();
    } else if (param.back() == '*') {
      mode = CheckMode::EachItem;
      param.pop_back();
    }
    // The suffix has been stripped by now, so the lookup sees the bare parameter name. The message
    // is everything after the first "=".
    b.checks.push_back({slot_of(fn, param, s.method), mode,
                        rt::Name(token.substr(at + 1, eq - at - 1).c_str()), token.substr(eq + 1)});
  }
  for (const std::string& token : split(s.args, ' ')) {
    if (token == "#") {
      b.args.push_back({ArgKind::Number});
    } else if (token == "name") {
      // Separate from an ordinary parameter so that the constructor receives the name worked out
      // in build, with any default applied, and not the raw argument.
      b.args.push_back({ArgKind::Name});
    } else if (token.rfind("kw:", 0) == 0) {
      // Skips the three characters of "kw:"; "kw:layer" reads the slot of layer and passes it as
      // layer=.
      b.args.push_back({ArgKind::Keyword, slot_of(fn, token.substr(3), s.method),
                        rt::Name(token.substr(3).c_str())});
    } else {
      b.args.push_back({ArgKind::Param, slot_of(fn, token, s.method)});
    }
  }
  // Set last, after all the strings have been parsed; later calls go straight to the checks.
  b.ready = true;
}

// Runs one check and returns quietly if it holds. value_error does not return, so the first
// failing check ends the whole build before anything is constructed or registered.
void check_membership(Handle model, const CheckOp& op, PyObject* value) {
  switch (op.mode) {
    case CheckMode::Required:
      if (!in_collection(model, op.collection, value)) value_error(op.message);
      break;
    // An argument that is false in the Python sense, such as None, counts as not given and is
    // accepted.
    case CheckMode::IfTrue:
      if (rt::truth(value) && !in_collection(model, op.collection, value)) value_error(op.message);
      break;
    // A false argument is skipped without being iterated, so None is accepted here; a true one
    // continues into the per-item loop.
    case CheckMode::EachItemIfTrue:
      if (!rt::truth(value)) break;
      [[fallthrough]];
    // An empty sequence passes. The argument is walked here and later handed on to the
    // constructor, so it should be something that can be iterated more than once, such as a list
    // or tuple.
    case CheckMode::EachItem:
      for (Handle item : rt::borrow(value))
        if (!in_collection(model, op.collection, item)) value_error(op.message);
      break;
    case CheckMode::Edge:
      // For a tuple only the first item is tested, as the plane; the remaining items go to the
      // constructor unchecked by this function.
      if (PyTuple_Check(value)) {
        // Returns a new reference, which the steal below takes over. An empty tuple gives null
        // with an IndexError set, and that error is passed on.
        PyObject* plane = PySequence_GetItem(value, 0);
        if (!plane) rt::throw_current();
        py::object plane_obj = rt::steal(plane);
        if (!in_collection(model, "_planes"_n, plane_obj))
          value_error("Plane not defined in current model");
      } else if (!in_collection(model, "_internal_edges"_n, value)) {
        value_error("InternalEdge not defined in current model");
      }
      break;
  }
}

// The shared body of all table-driven builders. It applies the entry checks, runs the membership
// checks, works out number and name, assembles the arguments, then constructs and registers.
// Registration comes last, so a failure in an earlier step leaves the collection without a new
// entry.
py::object build(Builder& b, rt::Args& a) {
  const rt::Function& fn = a.function();
  // Deferred to the first call because the parsing needs the method's signature, which arrives
  // with the arguments.
  if (!b.ready) prepare(b, fn);
  const int n = a.size();
  // Upper bound for the stack arrays and the bitset below. The largest row,
  // create_numerical_cross_section, uses 26 parameters, so there is room; a longer signature is
  // refused before the arrays are filled.
  constexpr int kMax = 48;
  if (n > kMax) rt::raise(PyExc_RuntimeError, "too many builder parameters");
  PyObject* values[kMax];
  // Plain pointers without ownership, indexed by slot. Whatever replaces one must be kept alive in
  // owned at the same index until the constructor has been called.
  for (int i = 0; i < n; ++i) values[i] = a.ptr(i);
  py::object owned[kMax];
  b.entry.apply(fn, values, owned);
  // A parameter of `lists` is tested for truth (and replaced) just before its own check, so
  // that the checks before it run first.
  std::bitset<kMax> listed;
  // A set bit means that the slot has not yet been tested for replacement by an empty list.
  for (int slot : b.lists) listed.set(slot);
  // Clears the slot's bit on its first visit, so repeated calls for one slot do nothing. A true
  // value is kept as it is; a false one, such as None, is swapped for a list created for this
  // call, so two objects do not end up sharing one default list.
  auto as_list = [&](int slot) {
    if (!listed.test(slot)) return;
    listed.reset(slot);
    if (!rt::truth(values[slot])) {
      owned[slot] = rt::steal(PyList_New(0));
      values[slot] = owned[slot].ptr();
    }
  };
  Handle model = a.self();
  // In create_plane, corner_nodes are checked while internal_nodes may still be None;
  // internal_nodes becomes [] only when its own check is reached, and the loop over it then has
  // nothing to reject.
  for (const CheckOp& op : b.checks) {
    as_list(op.slot);
    check_membership(model, op, values[op.slot]);
  }
  // Covers a list parameter that has no check of its own. In the present table each one has a
  // check, so their bits are already cleared and this does nothing.
  for (int slot : b.lists) as_list(slot);

  const BuilderSpec& s = *b.spec;
  // Numbers start at 1: with three nodes registered, the next gets 4. The size must be read before
  // register_object adds the new object. Collections shared by several builders count together, so
  // a circular section made after two rectangular ones gets 3.
  py::object number = py::int_(collection_size(model, b.collection) + 1);
  py::object name = py::none();
  // The caller's name is ignored in this form: "!CM" gives "CM1" for the first strip, with the "!"
  // skipped by the + 1.
  if (s.prefix[0] == '!') {
    name = py::str(std::string(s.prefix + 1) + rt::str(number));
  } else if (b.name_slot >= 0) {
    name = rt::borrow(values[b.name_slot]);
    // A given name wins. With prefix "B", a fourth beam whose name is None or "" becomes "B4".
    // Without a prefix the name goes through unchanged, even when it is None, and the constructor
    // has to deal with it.
    if (s.prefix[0] && !rt::truth(name)) name = py::str(std::string(s.prefix) + rt::str(number));
  }
  // Filled in table order; keyword entries go to the dict wherever they stand in the row, and so
  // do not shift the positional ones.
  py::list positional;
  py::dict keywords;
  for (const ArgOp& op : b.args) {
    switch (op.kind) {
      case ArgKind::Number:
        positional.append(number);
        break;
      case ArgKind::Name:
        positional.append(name);
        break;
      case ArgKind::Param:
        positional.append(values[op.slot]);
        break;
      case ArgKind::Keyword:
        // Takes its own reference to the value, so the borrowed pointer can be passed directly. A
        // negative result means that a Python error is already set.
        if (PyDict_SetItem(keywords.ptr(), op.keyword.ptr(), values[op.slot]) < 0)
          rt::throw_current();
        break;
    }
  }
  py::object cls = rt::global(b.cls);
  py::object obj = rt::call_star(cls, py::tuple(positional), keywords);
  // Reached only if the constructor succeeded. The very object that is returned is the one
  // registered, which matters because later builders test membership by identity.
  register_object(model, b.collection, obj);
  return obj;
}

}  // namespace

// Attaches a body to each "Model." method in the table. No row is parsed here, so a mistake in a
// row shows up at the first call of its method and not at registration.
void builder_bodies(rt::Module& m) {
  for (const BuilderSpec& spec : builder_specs()) {
    // Shared ownership lets the lambda be copied while all copies use one Builder, so the parsed
    // state survives between calls. The raw pointer to spec stays valid because the table is
    // static.
    auto b = std::make_shared<Builder>();
    b->spec = &spec;
    m.body((std::string("Model.") + spec.method).c_str(),
           [b](rt::Args& a) { return build(*b, a); });
  }
}

}  // namespace lumora::brenko
