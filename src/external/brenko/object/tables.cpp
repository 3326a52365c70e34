// What each Brenko object class stores, writes and gives back, as data for the generic
// bodies of objects.cpp (the token languages are described there). Float-typed arguments
// without a None default are converted and str-typed ones checked as their declarations say.
#include "external/brenko/object/checks.hpp"

namespace lumora::brenko {
namespace {

// Fragments shared by several tables.
const std::string kLsFreedoms = "_x _y _z _rx _ry _rz ";
// The trailing space is part of the value, because these fragments are glued together with + and
// nothing else separates the names. Without it, LineSupport would get the single name
// `_stiffness_rz_function_x` instead of two, and PointSupportLine would get
// `_stiffness_rz_default_size`. The names must stay the same as those in kSixStiffnesses, which
// reads back what the constructors store through this list.
const std::string kLsStiffnesses =
    "_stiffness_x _stiffness_y _stiffness_z _stiffness_rx _stiffness_ry _stiffness_rz ";
// Used for LineSupport and LineSupportLine, whose constructors store these six fields from their
// arguments. The LineSupport.function_x to function_rz properties and the LineSupportLine map name
// the same fields, so a renamed field has to change in all three tables. The list keeps its final
// space because kLsPlace follows it directly.
const std::string kLsFunctions =
    "_function_x _function_y _function_z _function_rx _function_ry _function_rz ";
// Takes the place of kLsFunctions for LineSupportSurface: the same six fields are still listed,
// but each is fixed to None instead of being taken from an argument. Leaving them out would leave
// that constructor without any store for fields that kLsFunctions sets in the sibling rows. The
// LineSupportSurface map accordingly writes no function key. Both string pieces end in a space,
// since adjacent literals join with nothing between them.
const std::string kLsNoFunctions =
    "_function_x=None _function_y=None _function_z=None _function_rx=None _function_ry=None "
    "_function_rz=None ";
// Unlike the fragments above, this one has no final space, because in LineSupport it closes the
// list. Whatever is appended must therefore bring its own leading space, as " _beam extent" and "
// _edge" do; without it the last name would become `origin_edge`. These names have no leading
// underscore, and the maps of the line supports use them in the same form.
const std::string kLsPlace = "c_sys c_def position_x1 position_x2 origin";
// The comma-joined form of the names in kLsStiffnesses, in the same order. It must contain no
// spaces: it is set inside one entry of a space-separated key list, as in
// `stiffness=_stiffness_x,...,_stiffness_rz:vals_any`, and a space would cut that entry apart.
// Three maps and the LineSupport.stiffness property build on it, so the order here is the order in
// which the six values are named everywhere they are read as a group.
const std::string kSixStiffnesses =
    "_stiffness_x,_stiffness_y,_stiffness_z,_stiffness_rx,_stiffness_ry,_stiffness_rz";
const std::string kSixFreedoms = "_x,_y,_z,_rx,_ry,_rz";
// One list feeds both sides of NumericalCrossSection: the constructor stores these names after
// `material`, and the map runs them through optional_keys to turn each into a `:opt` key. A name
// added here is thus stored and written without touching either row. Separate names with exactly
// one space, because optional_keys would turn a doubled space into an entry with no name. Each
// string piece except the last ends in a space to keep neighbouring names apart.
const std::string kNumerical =
    "A Ay Az AL AD cYUCS cZUCS alpha Iy Iz Wely Welz Wply Wplz Mply_plus Mply_min Mplz_plus "
    "Mplz_min dy dz It Iw "
    "beta_y beta_z";
// Opens the key list of most maps, and its final space lets the next key follow at once. The
// exceptions are Material, which writes `id=_object_id`, MeshSetup, which lists `_object_id`
// alone, and ArbitraryProfileSpan, ProjectData and SolverSetup, which list neither field. No
// constructor row stores these two names: they belong to the base fields, which are set before a
// row's `check` runs. The _BrenkoObject.object_id and _BrenkoObject.name properties read them.
const std::string kId = "_object_id _name ";

// Each name of a list as an optional key.
std::string optional_keys(const std::string& names) {
  // Stays empty for an empty list, since the loop below is then never entered.
  std::string out;
  // Index of the first character of the next name still to be copied.
  std::size_t start = 0;
  // The test has to be `<` and not `!=`: after the last name, start is one past the size of the
  // string. A single space at the end of the list is harmless, as start then equals the size and
  // the loop stops. A leading or doubled space is not, because it yields an empty name and so a
  // bare `:opt` entry.
  while (start < names.size()) {
    // Searches from start onwards, so names already copied are not found again. In "A Ay Az" with
    // start at 2, the result is 4, the space after `Ay`.
    std::size_t end = names.find(' ', start);
    // The last name has no space after it, so find gives npos. Replacing that with the size
    // matters for the step at the end of the loop: npos + 1 wraps round to 0, which would restart
    // the scan at the first name and never finish.
    if (end == std::string::npos) end = names.size();
    // The second argument of substr is a length, not an end position, hence the subtraction. With
    // start 2 and end 4 in "A Ay Az", two characters are copied and `Ay:opt ` is added. The space
    // after `:opt` separates this entry from the next one.
    out += names.substr(start, end - start) + ":opt ";
    // Steps over the space just found. After the last name this gives size + 1, which ends the
    // loop; for "A Ay Az", of size 7, start goes 0, 2, 5 and then 8.
    start = end + 1;
  }
  // The result keeps a space after its last entry: "A Ay Az" becomes "A:opt Ay:opt Az:opt ".
  // Further keys could be appended without a separator.
  return out;
}

// Short form that keeps the constructor rows readable. The rows that spell out their base are the
// ones that differ: ArbitraryProfileSpan uses Base::None, RigidArm uses Base::Rigid, and
// ProjectData, MeshSetup and SolverSetup use Base::Settings.
const Base S = Base::Std;

}  // namespace

// Rows are filled by position, so the place of a function decides when it runs: fourth is `check`,
// fifth `post`, sixth `first`. A nullptr holds the place of an unused earlier hook; without it,
// checks::load_group would run before the stores instead of after them. FreeSurfaceLoad uses
// `post` and `first` but not `check`. Its `_select=$` takes a value handed over through
// Ctx::compute, which must happen before the stores, so `first` is the hook in that row that can
// supply it. Hooks return nothing, so they can reject a call only by throwing, as value_error
// does.
const std::vector<CtorSpec>& constructor_specs() {
  // Built on the first call and kept until the program ends. The rows copy from the string
  // constants above, so the first call must come after this file's own static initialisation, not
  // from a static initialiser elsewhere. Adjacent literals join before any + is applied, and no
  // space is added. That is why most pieces end in a space, while HingeOnBeam, which is split
  // inside `stiffness_fiz`, must not have one there. Where + is used, one side must already be a
  // std::string, as in "_beam " + kLsFreedoms.
  static const std::vector<CtorSpec> specs = {
      {"_BrenkoObject.__init__", S, ""},
      {"Layer.__init__", S, "_comment _structural_model_only _current_used_activity"},
      {"Material.__init__", S, ""},
      {"NonLinearFunction.__init__", S, "function_type positive_end negative_end _impulse"},
      {"Subsoil.__init__", S,
       "c1x c1y c1z stiffness _nonlinear_function c2x c2y is_drained water_air_in_clay_subgrade "
       "specific_weight "
       "fi sigma_oc c cu",
       checks::subsoil},
      {"Orthotropy.__init__", S,
       "_type=@Orthotropy._Type.STANDARD _material thickness D11 D22 D12 D33 D44 D55 d11 d22 d12 "
       "d33 kxy kyx"},
      {"CrossSection.__init__", S, "material"},
      {"RectangularCrossSection.__init__", S, "material width height"},
      {"CircularCrossSection.__init__", S, "material diameter"},
      {"CircularHollowCrossSection.__init__", S, "material diameter thickness"},
      {"ComposedCrossSection.__init__", S, "material material_2"},
      {"CircularComposedCrossSection.__init__", S, "material material_2 diameter thickness"},
      {"NumericalCrossSection.__init__", S, "material " + kNumerical},
      {"LibraryCrossSection.__init__", S, "material section profile"},
      {"Node.__init__", S, "x y z"},
      {"Beam.__init__", S, "_begin_node _end_node _cross_section _ez lcs_rotation _layer"},
      {"CrossLink.__init__", S, "beam_1 beam_2"},
      {"ArbitraryProfileSpan.__init__", Base::None,
       "length type_of_css _cross_section_start _cross_section_end alignment"},
      {"ArbitraryProfile.__init__", S, "_beam c_def _cross_section _spans"},
      {"HingeOnBeam.__init__", S,
       "_beam position "
       "_freedom<[freedom_ux,freedom_uy,freedom_uz,freedom_fix,freedom_fiy,freedom_fiz] "
       "_stiffness<[stiffness_ux,stiffness_uy,stiffness_uz,stiffness_fix,stiffness_fiy,stiffness_"
       "fiz]"},
      {"HingeOnPlane.__init__", S,
       "_edge _ux _uy _uz _fix _stiffness_ux _stiffness_uy _stiffness_uz _stiffness_fix _c_def "
       "_position_x1 "
       "_position_x2 _origin",
       checks::hinge_on_plane},
      {"Plane.__init__", S,
       "_layer material plane_type thickness _corner_nodes<corner_nodes? "
       "_internal_nodes<internal_nodes? "
       "_swap_orientation _lcs_rotation _fem_model _orthotropy _center_node _vertex_node _axis",
       checks::plane},
      {"LineSupport.__init__", S, kLsFreedoms + kLsStiffnesses + kLsFunctions + kLsPlace,
       checks::line_support},
      {"LineSupportLine.__init__", S,
       kLsFreedoms + kLsStiffnesses + kLsFunctions + kLsPlace + " _beam extent",
       checks::line_support},
      {"LineSupportSurface.__init__", S,
       kLsFreedoms + kLsStiffnesses + kLsNoFunctions + kLsPlace + " _edge",
       checks::line_support_surface},
      {"SurfaceSupportSurface.__init__", S, "_plane _subsoil"},
      {"OpenSlab.__init__", S, "_plane _corner_nodes"},
      {"InternalEdge.__init__", S, "_plane _node_1 _node_2", checks::internal_edge},
      {"PointSupport.__init__", S, "_node spring_type freedom stiffness default_size c_sys _angle"},
      {"PointSupportLine.__init__", S,
       "_beam " + kLsFreedoms + kLsStiffnesses +
           "_default_size _c_sys _c_def _position_x _origin _repeat _delta_x",
       checks::point_support_line},
      {"RigidArm.__init__", Base::Rigid, "_master_node _slave_node hinge_on_master hinge_on_slave"},
      {"SectionOnBeam.__init__", S, "_beam c_def position_x origin repeat delta_x"},
      {"LoadGroup.__init__", S, "load_option", nullptr, checks::load_group},
      {"LoadCase.__init__", S, "description _load_group action_type"},
      {"PermanentLoadCase.__init__", S,
       "description _load_group action_type=@LoadCase.ActionType.PERMANENT _load_type", nullptr,
       checks::permanent_load_case},
      {"VariableLoadCase.__init__", S,
       "description _load_group action_type=@LoadCase.ActionType.VARIABLE _load_type _master "
       "_primary_effect=None _duration=None",
       nullptr, checks::variable_load_case},
      {"LoadCombination.__init__", S, "combination_type _load_cases _description"},
      {"NonLinearLoadCombination.__init__", S, "combination_type _load_cases _description"},
      {"ResultClass.__init__", S, "_combinations _nonlinear_combinations", checks::result_class},
      {"IntegrationStrip.__init__", S,
       "_plane point_1 point_2 width _effective_width_geometry _effective_width_definition"},
      {"SectionOnPlane.__init__", S, "point_1 point_2 _draw _direction_of_cut"},
      {"ProjectData.__init__", Base::Settings, "name_<name part description author date"},
      {"MeshSetup.__init__", Base::Settings, "average_1d average_2d division_2d_1d"},
      {"SolverSetup.__init__", Base::Settings,
       "neglect_shear_force_deformation bending_theory solver_type number_of_sections "
       "reinforcement_coefficient",
       checks::solver_setup},
      {"Concrete.__init__", S,
       "_part thermal_expansion unit_mass wet_density e_modulus poisson g_modulus log_decrement "
       "specific_heat "
       "thermal_conductivity fck"},
      {"FreeLoad.__init__", S, "_load_case direction _validity _load_type _select _c_sys"},
      {"FreeLineLoad.__init__", S,
       "_load_case direction _validity _load_type _select _c_sys<system point_1 point_2 "
       "magnitude_1 magnitude_2 "
       "_distribution _location"},
      {"FreePointLoad.__init__", S,
       "_load_case direction _validity _load_type _select _c_sys<system magnitude position"},
      {"FreeSurfaceLoad.__init__", S,
       "_load_case direction _validity _load_type _select=$ _c_sys<system q1 _q2 _q3 _points "
       "_distribution "
       "_location _selection",
       nullptr, checks::free_surface_load_q, checks::free_surface_load},
      {"LineLoad.__init__", S,
       "_load_case _beam load_type distribution load_start load_end direction c_sys position_start "
       "position_end "
       "c_def origin ey ez"},
      {"LineMomentOnBeam.__init__", S,
       "_beam _load_case m1 m2 _direction _c_def _position_x1 _position_x2 _origin",
       checks::line_moment_on_beam},
      {"LineMomentOnPlane.__init__", S,
       "_edge _load_case m1 m2 _direction _c_def _position_x1 _position_x2 _origin",
       checks::line_moment_on_plane},
      {"LineForceSurface.__init__", S,
       "_edge _load_case direction p1 p2 _c_sys _location _c_def _position_x1 _position_x2 _origin",
       checks::line_force_surface},
      {"PointLoadNode.__init__", S, "_node _load_case load direction c_sys angle"},
      {"PointLoad.__init__", S,
       "_load_case _beam direction load_type load_value c_sys c_def position_x origin repeat ey ez "
       "angle"},
      {"PointMomentNode.__init__", S, "_node _load_case load direction c_sys"},
      {"SurfaceLoad.__init__", S,
       "_load_case _plane direction load_type load_value c_sys location"},
      {"ThermalLoad.__init__", S,
       "_load_case _beam distribution delta left_delta right_delta top_delta bottom_delta c_def "
       "position_start "
       "position_end origin"},
      {"ThermalSurfaceLoad.__init__", S, "_load_case _plane delta top_delta bottom_delta", nullptr,
       checks::thermal_surface_load},
  };
  // Each call returns the same object, so references and pointers to its rows stay valid between
  // calls, and the const return type keeps callers from changing them.
  return specs;
}

// Class and wrapper name are equal in each row except Material, whose nullptr asks for the bare
// field map. _BrenkoObject, CrossSection, ComposedCrossSection, LineSupport, LoadCase and FreeLoad
// have constructor rows but no map here. A key may name a property rather than a stored field:
// PointSupport lists `constraint`, which its constructor does not store but property_specs gives
// as a constant. When a field is renamed, its entry here must follow the constructor row;
// ProjectData, for example, stores `name_` and maps it with `name=name_:opt`.
const std::vector<MapSpec>& map_specs() {
  // Built once on first use, with the same need for the string constants to exist already. The +
  // chains yield plain strings: NumericalCrossSection becomes `_object_id _name material A:opt
  // Ay:opt` and so on up to `beta_z:opt `, and in LineSupportSurface the freedom entry reads
  // `freedom=_x,_y,_z,_rx,_ry,_rz:enums_any`.
  static const std::vector<MapSpec> specs = {
      {"Layer", "Layer",
       kId + "_comment:opt _structural_model_only:opt _current_used_activity:opt"},
      {"Material", nullptr, "id=_object_id _name"},
      {"NonLinearFunction", "NonLinearFunction",
       kId + "function_type:enum positive_end:enum negative_end:enum impulse"},
      {"Subsoil", "Subsoil",
       kId + "stiffness c1x:opt c1y:opt c1z:optenum _nonlinear_function:optref c2x:opt c2y:opt "
             "is_drained:opt "
             "water_air_in_clay_subgrade:opt specific_weight:opt fi:opt sigma_oc:opt c:opt cu:opt"},
      {"Orthotropy", "Orthotropy",
       kId + "_type:enum _material thickness D11:opt D22:opt D12:opt D33:opt D44:opt D55:opt "
             "d11:opt d22:opt d12:opt "
             "d33:opt kxy:opt kyx:opt"},
      {"RectangularCrossSection", "RectangularCrossSection", kId + "material width height"},
      {"CircularCrossSection", "CircularCrossSection", kId + "material diameter"},
      {"CircularHollowCrossSection", "CircularHollowCrossSection",
       kId + "material diameter thickness"},
      {"CircularComposedCrossSection", "CircularComposedCrossSection",
       kId + "material material_2 diameter thickness"},
      {"NumericalCrossSection", "NumericalCrossSection",
       kId + "material " + optional_keys(kNumerical)},
      {"LibraryCrossSection", "LibraryCrossSection", kId + "material section:enum profile"},
      {"Node", "Node", kId + "x y z"},
      {"Beam", "Beam",
       kId + "_begin_node:ref _end_node:ref _cross_section:ref _ez:opt lcs_rotation:opt "
             "_layer:optref"},
      {"CrossLink", "CrossLink", kId + "beam_1:ref beam_2:ref"},
      {"ArbitraryProfileSpan", "ArbitraryProfileSpan",
       "length type_of_css:enum _cross_section_start:ref _cross_section_end:ref alignment:enum"},
      {"ArbitraryProfile", "ArbitraryProfile",
       kId + "_beam:ref _spans c_def:enum _cross_section:ref"},
      {"HingeOnBeam", "HingeOnBeam",
       kId + "_beam:ref position:enum _freedom:enumlist _stiffness:list"},
      {"HingeOnPlane", "HingeOnPlane",
       kId + "_edge:edge _ux:optenum _stiffness_ux:opt _uy:optenum _stiffness_uy:opt _uz:optenum "
             "_stiffness_uz:opt "
             "_fix:optenum _stiffness_fix:opt _c_def:optenum _position_x1:opt _position_x2:opt "
             "_origin:optenum"},
      {"Plane", "Plane",
       kId + "material thickness _corner_nodes:refs _internal_nodes:refs _layer:optref "
             "plane_type:optenum "
             "_swap_orientation:opt _lcs_rotation:opt _fem_model:optenum _orthotropy:optref "
             "_center_node:optref "
             "_vertex_node:optref _axis:optlist"},
      {"LineSupportLine", "LineSupportLine",
       kId + "_beam:ref freedom:enumlist stiffness=" + kSixStiffnesses +
           ":vals_any _function_x:optref _function_y:optref "
           "_function_z:optref _function_rx:optref _function_ry:optref _function_rz:optref "
           "c_sys:optenum "
           "extent:optenum c_def:optenum position_x1:opt position_x2:opt origin:optenum"},
      {"LineSupportSurface", "LineSupportSurface",
       kId + "_edge:edge freedom=" + kSixFreedoms + ":enums_any stiffness=" + kSixStiffnesses +
           ":vals_any c_sys:optenum "
           "c_def:optenum position_x1:opt position_x2:opt origin:optenum"},
      {"SurfaceSupportSurface", "SurfaceSupportSurface", kId + "_plane:ref _subsoil:ref"},
      {"OpenSlab", "OpenSlab", kId + "_plane:ref _corner_nodes:refs"},
      {"InternalEdge", "InternalEdge", kId + "_plane:ref _node_1:ref _node_2:ref"},
      {"PointSupport", "PointSupport",
       kId + "_node:ref constraint:enum spring_type:enum freedom:enumlist stiffness:list "
             "default_size c_sys:enum "
             "_angle:list_nonempty"},
      {"PointSupportLine", "PointSupportLine",
       kId + "_beam:ref freedom=" + kSixFreedoms + ":enums_any stiffness=" + kSixStiffnesses +
           ":vals_any _default_size:opt "
           "_c_sys:optenum _c_def:optenum _position_x:opt _origin:optenum _repeat:opt "
           "_delta_x:opt"},
      {"RigidArm", "RigidArm",
       kId + "_master_node:ref _slave_node:ref hinge_on_master hinge_on_slave"},
      {"SectionOnBeam", "SectionOnBeam",
       kId + "_beam:ref c_def:enum position_x origin:enum repeat delta_x"},
      {"LoadGroup", "LoadGroup", kId + "relation:nullenum load_option:enum load_type:nullenum"},
      {"PermanentLoadCase", "PermanentLoadCase",
       kId + "action_type:enum description _load_group:ref load_type:enum direction:optenum "
             "primary_effect:optref"},
      {"VariableLoadCase", "VariableLoadCase",
       kId + "action_type:enum description _load_group:ref load_type:enum specification:optenum "
             "duration:optenum "
             "master:opt primary_effect:optref"},
      {"LoadCombination", "LoadCombination",
       kId + "combination_type:enum _load_cases:pairs _description:opt"},
      {"NonLinearLoadCombination", "NonLinearLoadCombination",
       kId + "combination_type:enum _load_cases:pairs _description:opt"},
      {"ResultClass", "ResultClass",
       kId + "_combinations:refs_nonempty _nonlinear_combinations:refs_nonempty"},
      {"IntegrationStrip", "IntegrationStrip",
       kId + "_effective_width_geometry:enum _effective_width_definition:enum width _plane:ref "
             "point_1:list "
             "point_2:list"},
      {"SectionOnPlane", "SectionOnPlane",
       kId + "point_1:list point_2:list _draw:optenum _direction_of_cut:optlist"},
      {"ProjectData", "ProjectData", "name=name_:opt part:opt description:opt author:opt date:opt"},
      {"MeshSetup", "MeshSetup", "_object_id division_2d_1d average_2d average_1d"},
      {"SolverSetup", "SolverSetup",
       "neglect_shear_force_deformation:opt bending_theory:opt solver_type:opt "
       "number_of_sections:opt "
       "reinforcement_coefficient:opt"},
      {"Concrete", "Concrete",
       kId + "_part:enum thermal_expansion unit_mass wet_density e_modulus poisson g_modulus "
             "log_decrement "
             "specific_heat thermal_conductivity fck"},
      {"FreeLineLoad", "FreeLineLoad",
       kId + "point_1 point_2 _load_case:ref direction:enum _distribution:enum magnitude_1 "
             "magnitude_2 _select:enum "
             "_location:enum _load_type:optenum _validity:optenum _c_sys:optenum"},
      {"FreePointLoad", "FreePointLoad",
       kId + "_load_case:ref direction:enum _select:enum magnitude position _load_type:optenum "
             "_validity:optenum "
             "_c_sys:optenum"},
      {"FreeSurfaceLoad", "FreeSurfaceLoad",
       kId + "_load_case:ref direction:enum q1 _points _q2:opt _q3:opt _load_type:optenum "
             "_distribution:optenum "
             "_validity:optenum _selection:refs_nonempty _c_sys:optenum _location:optenum"},
      {"LineLoad", "LineLoad",
       kId + "_beam:ref load_type:enum _load_case:ref direction:enum distribution:enum load_start "
             "load_end "
             "c_sys:enum position_start position_end c_def:enum origin:enum ey ez"},
      {"LineMomentOnBeam", "LineMomentOnBeam",
       kId +
           "_beam:ref _load_case:ref m1 m2:opt _direction:optenum _c_def:optenum _position_x1:opt "
           "_position_x2:opt _origin:optenum"},
      {"LineMomentOnPlane", "LineMomentOnPlane",
       kId +
           "_edge:edge _load_case:ref m1 m2:opt _direction:optenum _c_def:optenum _position_x1:opt "
           "_position_x2:opt _origin:optenum"},
      {"LineForceSurface", "LineForceSurface",
       kId +
           "_edge:edge _load_case:ref p1 p2:opt direction:optenum _c_sys:optenum _location:optenum "
           "_c_def:optenum _position_x1:opt _position_x2:opt _origin:optenum"},
      {"PointLoadNode", "PointLoadNode",
       kId + "_node:ref _load_case:ref load direction:optenum c_sys:optenum angle:opt"},
      {"PointLoad", "PointLoad",
       kId + "_beam:ref _load_case:ref direction:enum load_type:enum load_value c_sys:optenum "
             "c_def:optenum "
             "position_x:opt origin:optenum repeat:opt ey:opt ez:opt angle:opt"},
      {"PointMomentNode", "PointMomentNode",
       kId + "_node:ref _load_case:ref load direction:enum c_sys:enum"},
      {"SurfaceLoad", "SurfaceLoad",
       kId + "_plane:ref _load_case:ref direction:enum load_type:enum load_value c_sys:enum "
             "location:enum"},
      {"ThermalLoad", "ThermalLoad",
       kId + "_beam:ref _load_case:ref distribution:enum delta left_delta right_delta top_delta "
             "bottom_delta "
             "c_def:enum position_start position_end origin:enum"},
      {"ThermalSurfaceLoad", "ThermalSurfaceLoad",
       kId + "_plane:ref _load_case:ref delta top_delta bottom_delta"},
  };
  // The same vector is returned on every call, so its rows, including the `cls` and `wrapper`
  // pointers to string literals, can be referred to for as long as the program runs.
  return specs;
}

// A spec either starts with the attribute to read or, when it begins with `=`, gives a constant
// and names no attribute. Attributes must match what the constructor side sets. Some are not in
// any `stores` list, such as `_relation` of LoadGroup, `_direction` of PermanentLoadCase and
// `_specification` of VariableLoadCase; those three classes have a `post` hook, so look there
// before changing them. Classes that store `_edge` have no `_plane` field, which is why their
// `plane` property goes through `edge_plane`.
const std::vector<PropSpec>& property_specs() {
  // The two load case classes mirror each other: PermanentLoadCase fixes specification, duration
  // and master to None, and VariableLoadCase fixes direction to None. Their maps leave out exactly
  // those keys, so turning such a constant into a real field also needs a new map entry. Specs
  // built with + must keep the suffix directly after the last name, as in `_stiffness_rz:tuple`.
  static const std::vector<PropSpec> specs = {
      {"_BrenkoObject.object_id", "_object_id"},
      {"_BrenkoObject.name", "_name:name"},
      {"NonLinearFunction.impulse", "_impulse:list"},
      {"Subsoil.nonlinear_function", "_nonlinear_function"},
      {"Beam.begin_node", "_begin_node"},
      {"Beam.end_node", "_end_node"},
      {"Beam.cross_section", "_cross_section"},
      {"Beam.ez", "_ez:or_zero"},
      {"ArbitraryProfileSpan.cross_section_start", "_cross_section_start"},
      {"ArbitraryProfileSpan.cross_section_end", "_cross_section_end"},
      {"ArbitraryProfile.beam", "_beam"},
      {"ArbitraryProfile.cross_section", "_cross_section"},
      {"ArbitraryProfile.spans", "_spans:list"},
      {"HingeOnBeam.beam", "_beam"},
      {"HingeOnBeam.freedom", "_freedom:tuple"},
      {"HingeOnBeam.stiffness", "_stiffness:tuple"},
      {"HingeOnPlane.plane", "_edge:edge_plane"},
      {"Plane.corner_nodes", "_corner_nodes:list"},
      {"Plane.internal_nodes", "_internal_nodes:list"},
      {"Plane.swap_orientation", "_swap_orientation:or_false"},
      {"Plane.lcs_rotation", "_lcs_rotation:or_zero"},
      {"LineSupport.constraint", "=@LineSupport.Constraint.CUSTOM"},
      {"LineSupport.freedom", kSixFreedoms + ":tuple_or@LineSupport.Freedom.RIGID"},
      {"LineSupport.stiffness", kSixStiffnesses + ":tuple"},
      {"LineSupport.function_x", "_function_x"},
      {"LineSupport.function_y", "_function_y"},
      {"LineSupport.function_z", "_function_z"},
      {"LineSupport.function_rx", "_function_rx"},
      {"LineSupport.function_ry", "_function_ry"},
      {"LineSupport.function_rz", "_function_rz"},
      {"LineSupportLine.beam", "_beam"},
      {"LineSupportLine.spring_type", "=@LineSupport.Type.LINE"},
      {"LineSupportSurface.plane", "_edge:edge_plane"},
      {"SurfaceSupportSurface.plane", "_plane"},
      {"SurfaceSupportSurface.subsoil", "_subsoil"},
      {"OpenSlab.plane", "_plane"},
      {"OpenSlab.corner_nodes", "_corner_nodes:list"},
      {"InternalEdge.plane", "_plane"},
      {"InternalEdge.node_1", "_node_1"},
      {"InternalEdge.node_2", "_node_2"},
      {"PointSupport.node", "_node"},
      {"PointSupport.constraint", "=@PointSupport.Constraint.CUSTOM"},
      {"RigidArm.master_node", "_master_node"},
      {"RigidArm.slave_node", "_slave_node"},
      {"SectionOnBeam.beam", "_beam"},
      {"LoadGroup.relation", "_relation"},
      {"LoadGroup.load_type", "_load_type"},
      {"LoadCase.load_group", "_load_group"},
      {"PermanentLoadCase.load_type", "_load_type"},
      {"PermanentLoadCase.direction", "_direction"},
      {"PermanentLoadCase.specification", "=None"},
      {"PermanentLoadCase.duration", "=None"},
      {"PermanentLoadCase.master", "=None"},
      {"PermanentLoadCase.primary_effect", "_primary_effect"},
      {"VariableLoadCase.load_type", "_load_type"},
      {"VariableLoadCase.master", "_master"},
      {"VariableLoadCase.specification", "_specification"},
      {"VariableLoadCase.duration", "_duration"},
      {"VariableLoadCase.direction", "=None"},
      {"VariableLoadCase.primary_effect", "_primary_effect"},
      {"LoadCombination.load_cases", "_load_cases:dict"},
      {"NonLinearLoadCombination.load_cases", "_load_cases:dict"},
      {"ResultClass.combinations", "_combinations:list"},
      {"ResultClass.nonlinear_combinations", "_nonlinear_combinations:list"},
      {"IntegrationStrip.plane", "_plane"},
      {"Concrete.ec_part", "_part"},
      {"FreeLoad.load_case", "_load_case"},
      {"FreeSurfaceLoad.q2", "_q2"},
      {"FreeSurfaceLoad.q3", "_q3"},
      {"FreeSurfaceLoad.points", "_points:list_or_empty"},
      {"FreeSurfaceLoad.distribution", "_distribution:none_or@FreeSurfaceLoad.Distribution.POINTS"},
      {"FreeSurfaceLoad.selection", "_selection:list_or_empty"},
      {"LineLoad.beam", "_beam"},
      {"LineLoad.load_case", "_load_case"},
      {"LineMomentOnPlane.plane", "_edge:edge_plane"},
      {"LineForceSurface.plane", "_edge:edge_plane"},
      {"LineForceSurface.load_case", "_load_case"},
      {"LineForceSurface.c_sys", "_c_sys:or@LineForceSurface.CSys.LOCAL"},
      {"LineForceSurface.location", "_location:or@LineForceSurface.Location.LENGTH"},
      {"LineForceSurface.distribution",
       "p2:choice@LineForceSurface.Distribution.UNIFORM@LineForceSurface.Distribution.TRAPEZOIDAL"},
      {"LineForceSurface.c_def", "_c_def:or@LineForceSurface.CDef.RELATIVE"},
      {"LineForceSurface.position_x1", "_position_x1"},
      {"LineForceSurface.position_x2", "_position_x2"},
      {"LineForceSurface.origin", "_origin:or@LineForceSurface.Origin.FROM_START"},
      {"PointLoadNode.node", "_node"},
      {"PointLoadNode.load_case", "_load_case"},
      {"PointLoad.beam", "_beam"},
      {"PointLoad.load_case", "_load_case"},
      {"PointMomentNode.node", "_node"},
      {"PointMomentNode.load_case", "_load_case"},
      {"SurfaceLoad.plane", "_plane"},
      {"SurfaceLoad.load_case", "_load_case"},
      {"ThermalLoad.beam", "_beam"},
      {"ThermalLoad.load_case", "_load_case"},
  };
  // As with the other two tables, the reference stays valid after the call and the rows are
  // read-only, so adding or changing a property means editing the list above.
  return specs;
}

// Abstract members whose declared body gives nothing.
const std::vector<const char*> kAbstractNone = {
    "LoadCase.load_type", "LoadCase.direction",      "LoadCase.specification", "LoadCase.duration",
    "LoadCase.master",    "LoadCase.primary_effect", "LoadCase._serialize",
};

}  // namespace lumora::brenko
