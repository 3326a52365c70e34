"""Brenko structural objects: their checks, messages, properties and object maps."""
import copy
import gc
import itertools
import json
import pickle
import sys
import tracemalloc

import pytest

import lumora.external.brenko.object as o

M = o.Material(7, "C30/37")
LS = o.LineSupport
F = o.LineSupport.Freedom


def node(i, x=0, y=0, z=0):
    return o.Node(i, f"N{i}", x, y, z)


N1, N2 = node(1), node(2, 5, 0, 0)
CS = o.RectangularCrossSection(3, "R", M, 0.2, 0.4)
BEAM = o.Beam(4, "B", N1, N2, CS)
CORNERS = [node(11), node(12, 1), node(13, 1, 1), node(14, 0, 1)]
INNER = node(15, 0.5, 0.5)
PLANE = o.Plane(3, "P", 0.2, M, corner_nodes=CORNERS, internal_nodes=[INNER])
CIRCLE = o.Plane(5, "C", 0.2, M, center_node=node(20), vertex_node=node(21, 1), axis=(0, 0, 1))
EDGE = o.InternalEdge(8, "E", PLANE, CORNERS[0], INNER)
FN = o.NonLinearFunction(2, "F", o.NonLinearFunction.Type.ROTATION, o.NonLinearFunction.Support.FREE,
                         o.NonLinearFunction.Support.FREE, [(0.0, 0.0), (0.01, 500.0)])
SUBSOIL = o.Subsoil(1, "S", 1000)
LC = o.PermanentLoadCase(6, "LC", "", o.LoadGroup(1, "G", o.LoadGroup.LoadOption.PERMANENT),
                         o.LoadCase.PermanentLoadType.STANDARD)


def encode(obj):
    """The model description's JSON writing: model objects as their own maps."""
    return json.loads(json.dumps(obj._serialize(), default=lambda v: v._serialize()))


MAPS = [
    ("base name none", lambda: o.Layer(1, None), {"Layer": {"object_id": 1, "name": None}}),
    ("layer false flag", lambda: o.Layer(1, "L", structural_model_only=False),
     {"Layer": {"object_id": 1, "name": "L", "structural_model_only": False}}),
    ("layer all", lambda: o.Layer(1, "L", "c", True, False),
     {"Layer": {"object_id": 1, "name": "L", "comment": "c", "structural_model_only": True,
                "current_used_activity": False}}),
    ("material", lambda: o.Material(3, "S235"), {"id": 3, "name": "S235"}),
    ("node ints", lambda: o.Node(2, "n", 0, 2, 3.5), {"Node": {"object_id": 2, "name": "n", "x": 0.0, "y": 2.0, "z": 3.5}}),
    ("beam bare", lambda: o.Beam(4, "B", N1, N2, CS),
     {"Beam": {"object_id": 4, "name": "B", "begin_node": 1, "end_node": 2, "cross_section": 3}}),
    ("beam ez zero", lambda: o.Beam(4, "B", N1, N2, CS, 0, 0, o.Layer(9, "L")),
     {"Beam": {"object_id": 4, "name": "B", "begin_node": 1, "end_node": 2, "cross_section": 3, "ez": 0,
               "lcs_rotation": 0, "layer": 9}}),
    ("rectangular", lambda: o.RectangularCrossSection(1, "R", M, 1, 2),
     {"RectangularCrossSection": {"object_id": 1, "name": "R", "material": {"id": 7, "name": "C30/37"},
                                  "width": 1.0, "height": 2.0}}),
    ("circular no material", lambda: o.CircularCrossSection(1, "C", None, 1),
     {"CircularCrossSection": {"object_id": 1, "name": "C", "material": None, "diameter": 1.0}}),
    ("hollow", lambda: o.CircularHollowCrossSection(1, "H", M, 1, 0.1),
     {"CircularHollowCrossSection": {"object_id": 1, "name": "H", "material": {"id": 7, "name": "C30/37"},
                                     "diameter": 1.0, "thickness": 0.1}}),
    ("composed", lambda: o.CircularComposedCrossSection(1, "CC", M, o.Material(8, "S355"), 1, 0.1),
     {"CircularComposedCrossSection": {"object_id": 1, "name": "CC", "material": {"id": 7, "name": "C30/37"},
                                       "material_2": {"id": 8, "name": "S355"}, "diameter": 1.0, "thickness": 0.1}}),
    ("numerical two", lambda: o.NumericalCrossSection(1, "N", M, Iy=2, A=0),
     {"NumericalCrossSection": {"object_id": 1, "name": "N", "material": {"id": 7, "name": "C30/37"}, "A": 0,
                                "Iy": 2}}),
    ("library", lambda: o.LibraryCrossSection(1, "L", M, o.LibraryCrossSection.Section.I, "SHS30/30/2.0"),
     {"LibraryCrossSection": {"object_id": 1, "name": "L", "material": {"id": 7, "name": "C30/37"}, "section": 1,
                              "profile": "SHS30/30/2.0"}}),
    ("function", lambda: FN,
     {"NonLinearFunction": {"object_id": 2, "name": "F", "function_type": 1, "positive_end": 1, "negative_end": 1,
                            "impulse": [[0.0, 0.0], [0.01, 500.0]]}}),
    ("subsoil bare", lambda: o.Subsoil(1, "S", 1000), {"Subsoil": {"object_id": 1, "name": "S", "stiffness": 1000.0}}),
    ("subsoil flexible with function",
     lambda: o.Subsoil(1, "S", 1, c1z=o.Subsoil.C1z.FLEXIBLE, nonlinear_function=FN, is_drained=False, fi=0.0),
     {"Subsoil": {"object_id": 1, "name": "S", "stiffness": 1.0, "c1z": 0, "nonlinear_function": 2,
                  "is_drained": False, "fi": 0.0}}),
    ("orthotropy", lambda: o.Orthotropy(1, "O", M, 1, D11=0.0, kyx=5.0),
     {"Orthotropy": {"object_id": 1, "name": "O", "type": 3, "material": {"id": 7, "name": "C30/37"},
                     "thickness": 1.0, "D11": 0.0, "kyx": 5.0}}),
    ("concrete", lambda: o.Concrete(5, "C", o.Concrete.ECPart.BRIDGES, fck=3e7),
     {"Concrete": {"object_id": 5, "name": "C", "part": 1, "thermal_expansion": None, "unit_mass": None,
                   "wet_density": None, "e_modulus": None, "poisson": None, "g_modulus": None, "log_decrement": None,
                   "specific_heat": None, "thermal_conductivity": None, "fck": 3e7}}),
    ("cross link", lambda: o.CrossLink(1, "X", o.Beam(4, "a", N1, N2, CS), o.Beam(7, "b", N1, N2, CS)),
     {"CrossLink": {"object_id": 1, "name": "X", "beam_1": 4, "beam_2": 7}}),
    ("profile", lambda: o.ArbitraryProfile(
        1, "AP", BEAM, o.ArbitraryProfile.CDef.RELATIVE, CS,
        [o.ArbitraryProfileSpan(2, o.ArbitraryProfileSpan.TypeOfCss.PRISMATIC, CS, CS,
                                o.ArbitraryProfileSpan.Alignment.TOP_LEFT),
         o.ArbitraryProfileSpan(1.5, o.ArbitraryProfileSpan.TypeOfCss.TWO_CSS, CS, CS,
                                o.ArbitraryProfileSpan.Alignment.BOTTOM_RIGHT)]),
     {"ArbitraryProfile": {"object_id": 1, "name": "AP", "beam": 4, "spans": [
         {"ArbitraryProfileSpan": {"length": 2.0, "type_of_css": 0, "cross_section_start": 3,
                                   "cross_section_end": 3, "alignment": 6}},
         {"ArbitraryProfileSpan": {"length": 1.5, "type_of_css": 2, "cross_section_start": 3,
                                   "cross_section_end": 3, "alignment": 9}}], "c_def": 1, "cross_section": 3}}),
    ("hinge on beam defaults", lambda: o.HingeOnBeam(1, "H", BEAM, o.HingeOnBeam.Position.BEGIN),
     {"HingeOnBeam": {"object_id": 1, "name": "H", "beam": 4, "position": 0, "freedom": [0] * 6,
                      "stiffness": [0.0] * 6}}),
    ("hinge on beam flexible", lambda: o.HingeOnBeam(1, "H", BEAM, o.HingeOnBeam.Position.BOTH,
                                                     freedom_fiy=o.HingeOnBeam.Freedom.FLEXIBLE, stiffness_fiy=250),
     {"HingeOnBeam": {"object_id": 1, "name": "H", "beam": 4, "position": 2, "freedom": [0, 0, 0, 0, 2, 0],
                      "stiffness": [0.0, 0.0, 0.0, 0.0, 250.0, 0.0]}}),
    ("hinge on plane edge", lambda: o.HingeOnPlane(1, "H", (PLANE, 2)),
     {"HingeOnPlane": {"object_id": 1, "name": "H", "edge": [3, 2]}}),
    ("hinge on plane full", lambda: o.HingeOnPlane(1, "H", EDGE, o.HingeOnPlane.Freedom.FREE, 0.0,
                                                   c_def=o.HingeOnPlane.CDef.ABSOLUTE, position_x1=0, position_x2=1,
                                                   origin=o.HingeOnPlane.Origin.FROM_END),
     {"HingeOnPlane": {"object_id": 1, "name": "H", "edge": 8, "ux": 0, "stiffness_ux": 0.0, "c_def": 0,
                       "position_x1": 0, "position_x2": 1, "origin": 1}}),
    ("plane bare", lambda: o.Plane(3, "P", 1, M),
     {"Plane": {"object_id": 3, "name": "P", "material": {"id": 7, "name": "C30/37"}, "thickness": 1.0,
                "corner_nodes": [], "internal_nodes": []}}),
    ("plane options", lambda: o.Plane(3, "P", 0.2, M, plane_type=o.Plane.Type.PLATE, layer=o.Layer(2, "L"),
                                      corner_nodes=CORNERS, swap_orientation=False, lcs_rotation=0,
                                      fem_model=o.Plane.FEMModel.ORTHOTROPIC, orthotropy=o.Orthotropy(6, "O", M, 1)),
     {"Plane": {"object_id": 3, "name": "P", "material": {"id": 7, "name": "C30/37"}, "thickness": 0.2,
                "corner_nodes": [11, 12, 13, 14], "internal_nodes": [], "layer": 2, "plane_type": 0,
                "swap_orientation": False, "lcs_rotation": 0, "fem_model": 1, "orthotropy": 6}}),
    ("circular plane", lambda: CIRCLE,
     {"Plane": {"object_id": 5, "name": "C", "material": {"id": 7, "name": "C30/37"}, "thickness": 0.2,
                "corner_nodes": [], "internal_nodes": [], "center_node": 20, "vertex_node": 21, "axis": [0, 0, 1]}}),
    ("open slab", lambda: o.OpenSlab(1, "O", PLANE, CORNERS[2:] + CORNERS[:1]),
     {"OpenSlab": {"object_id": 1, "name": "O", "plane": 3, "corner_nodes": [13, 14, 11]}}),
    ("internal edge", lambda: EDGE,
     {"InternalEdge": {"object_id": 8, "name": "E", "plane": 3, "node_1": 11, "node_2": 15}}),
    ("surface support", lambda: o.SurfaceSupportSurface(1, "SS", PLANE, SUBSOIL),
     {"SurfaceSupportSurface": {"object_id": 1, "name": "SS", "plane": 3, "subsoil": 1}}),
    ("line support on beam bare", lambda: o.LineSupportLine(1, "LS", BEAM),
     {"LineSupportLine": {"object_id": 1, "name": "LS", "beam": 4, "freedom": [1] * 6}}),
    ("line support on beam nonlinear",
     lambda: o.LineSupportLine(1, "LS", BEAM, rz=F.NONLINEAR, stiffness_rz=1, function_rz=FN, c_sys=LS.CSys.GLOBAL,
                               c_def=LS.CDef.ABSOLUTE),
     {"LineSupportLine": {"object_id": 1, "name": "LS", "beam": 4, "freedom": [1, 1, 1, 1, 1, 7],
                          "stiffness": [None, None, None, None, None, 1], "function_rz": 2, "c_sys": 0, "c_def": 0}}),
    ("line support on edge bare", lambda: o.LineSupportSurface(1, "LS", (PLANE, 2)),
     {"LineSupportSurface": {"object_id": 1, "name": "LS", "edge": [3, 2]}}),
    ("line support on edge values", lambda: o.LineSupportSurface(1, "LS", EDGE, F.FREE, stiffness_z=0.0),
     {"LineSupportSurface": {"object_id": 1, "name": "LS", "edge": 8, "freedom": [0, None, None, None, None, None],
                             "stiffness": [None, None, 0.0, None, None, None]}}),
    ("point support", lambda: o.PointSupport(1, "PS", N1, o.PointSupport.Type.STANDARD,
                                             (o.PointSupport.Freedom.RIGID,) * 6, (0,) * 6, o.PointSupport.CSys.GLOBAL),
     {"PointSupport": {"object_id": 1, "name": "PS", "node": 1, "constraint": 3, "spring_type": 0,
                       "freedom": [1] * 6, "stiffness": [0] * 6, "default_size": 0.2, "c_sys": 0}}),
    ("point support angle", lambda: o.PointSupport(1, "PS", N1, o.PointSupport.Type.COLUMN,
                                                   (o.PointSupport.Freedom.FREE,) * 6, (0,) * 6,
                                                   o.PointSupport.CSys.LOCAL, 1, (0, 0, 0)),
     {"PointSupport": {"object_id": 1, "name": "PS", "node": 1, "constraint": 3, "spring_type": 2,
                       "freedom": [0] * 6, "stiffness": [0] * 6, "default_size": 1.0, "c_sys": 1,
                       "angle": [0, 0, 0]}}),
    ("point support empty angle", lambda: o.PointSupport(1, "PS", N1, o.PointSupport.Type.STANDARD, (), (),
                                                         o.PointSupport.CSys.GLOBAL, angle=()),
     {"PointSupport": {"object_id": 1, "name": "PS", "node": 1, "constraint": 3, "spring_type": 0, "freedom": [],
                       "stiffness": [], "default_size": 0.2, "c_sys": 0}}),
    ("point support on beam bare", lambda: o.PointSupportLine(1, "P", BEAM),
     {"PointSupportLine": {"object_id": 1, "name": "P", "beam": 4}}),
    ("point support on beam z free", lambda: o.PointSupportLine(1, "P", BEAM, z=o.PointSupportLine.Freedom.FREE,
                                                                delta_x=0.5),
     {"PointSupportLine": {"object_id": 1, "name": "P", "beam": 4, "freedom": [None, None, 0, None, None, None],
                           "delta_x": 0.5}}),
    ("point support on beam rz stiffness", lambda: o.PointSupportLine(1, "P", BEAM, stiffness_rz=0.0, repeat=1),
     {"PointSupportLine": {"object_id": 1, "name": "P", "beam": 4,
                           "stiffness": [None, None, None, None, None, 0.0], "repeat": 1}}),
    ("rigid arm default name", lambda: o.RigidArm(3, None, N1, N2, False, False),
     {"RigidArm": {"object_id": 3, "name": "N3", "master_node": 1, "slave_node": 2, "hinge_on_master": False,
                   "hinge_on_slave": False}}),
    ("section on beam", lambda: o.SectionOnBeam(1, "S", BEAM, o.SectionOnBeam.CDef.RELATIVE, 1,
                                                o.SectionOnBeam.Origin.FROM_END, 0, 0),
     {"SectionOnBeam": {"object_id": 1, "name": "S", "beam": 4, "c_def": 1, "position_x": 1.0, "origin": 1,
                        "repeat": 0, "delta_x": 0.0}}),
    ("section on plane bare", lambda: o.SectionOnPlane(1, "S", (0, 0, 0), (1, 0, 0)),
     {"SectionOnPlane": {"object_id": 1, "name": "S", "point_1": [0, 0, 0], "point_2": [1, 0, 0]}}),
    ("section on plane drawn", lambda: o.SectionOnPlane(1, "S", (0, 0, 0), (1, 0, 0), o.SectionOnPlane.Draw.Z_DIRECTION,
                                                        (0, 1, 0)),
     {"SectionOnPlane": {"object_id": 1, "name": "S", "point_1": [0, 0, 0], "point_2": [1, 0, 0], "draw": 4,
                         "direction_of_cut": [0, 1, 0]}}),
    ("integration strip", lambda: o.IntegrationStrip(1, "I", PLANE, (0, 0, 0), (1, 0, 0), 2),
     {"IntegrationStrip": {"object_id": 1, "name": "I", "effective_width_geometry": 0,
                           "effective_width_definition": 0, "width": 2.0, "plane": 3, "point_1": [0, 0, 0],
                           "point_2": [1, 0, 0]}}),
    ("integration strip settings", lambda: o.IntegrationStrip(
        1, "I", PLANE, (0, 0, 0), (1, 0, 0), 2, o.IntegrationStrip._EffectiveWidthGeometry.CONSTANT_ASYMMETRIC,
        o.IntegrationStrip._EffectiveWidthDefinition.NUMBER_OF_THICKNESS),
     {"IntegrationStrip": {"object_id": 1, "name": "I", "effective_width_geometry": 1,
                           "effective_width_definition": 1, "width": 2.0, "plane": 3, "point_1": [0, 0, 0],
                           "point_2": [1, 0, 0]}}),
    ("project data empty", lambda: o.ProjectData(), {"ProjectData": {}}),
    ("project data some", lambda: o.ProjectData(date="2024-01-01", name="Bridge"),
     {"ProjectData": {"name": "Bridge", "date": "2024-01-01"}}),
    ("mesh setup", lambda: o.MeshSetup(average_1d=2),
     {"MeshSetup": {"object_id": 1, "division_2d_1d": 50, "average_2d": 1.0, "average_1d": 2.0}}),
    ("solver setup empty", lambda: o.SolverSetup(), {"SolverSetup": {}}),
    ("solver setup values", lambda: o.SolverSetup(neglect_shear_force_deformation=False, solver_type="",
                                                  bending_theory="kirchhoff"),
     {"SolverSetup": {"neglect_shear_force_deformation": False, "bending_theory": "kirchhoff", "solver_type": ""}}),
]


@pytest.mark.parametrize("make, expected", [case[1:] for case in MAPS], ids=[case[0] for case in MAPS])
def test_object_map(make, expected):
    # Compared as JSON text, so the key order counts too.
    assert json.dumps(encode(make())) == json.dumps(expected)


def test_object_map_key_order_and_plain_values():
    beam = o.Beam(4, "B", N1, N2, CS, 0.25, 3, None)
    assert list(beam._serialize()["Beam"]) == ["object_id", "name", "begin_node", "end_node", "cross_section", "ez",
                                               "lcs_rotation"]
    plane = o.Plane(3, "P", 0.2, M, axis=(0, 0, 1), center_node=N1, vertex_node=N2, orthotropy=None)
    fields = plane._serialize()["Plane"]
    assert fields["material"] is M and list(fields)[-1] == "axis" and fields["axis"] == [0, 0, 1]
    assert o.Material(3, "S")._serialize() == {"id": 3, "name": "S"}


def _grown(d):
    """The same dict made by Python key by key, its dict values made the same way."""
    out = {}
    for k, v in d.items():
        out[k] = _grown(v) if type(v) is dict else v
    return out


@pytest.mark.parametrize("make", [
    lambda: node(1),
    lambda: o.Beam(4, "B", N1, N2, CS, 0.25, 3, None),
    lambda: o.Beam(4, "B", N1, N2, CS),
    lambda: o.Beam(4, "B", N1, N2, CS, lcs_rotation=3),
    lambda: o.HingeOnBeam(1, "H", BEAM, o.HingeOnBeam.Position.BEGIN, stiffness_fiy=250),
    lambda: o.LineLoad(1, "L", LC, BEAM, o.LineLoad.Type.FORCE, o.LineLoad.Distribution.UNIFORM, -5, -5,
                       o.LineLoad.Direction.Z, o.LineLoad.CSys.GLOBAL, 0, 1, o.LineLoad.CDef.RELATIVE,
                       o.LineLoad.Origin.FROM_START, 0, 0),
], ids=["node", "beam all keys", "beam fewest keys", "beam rotation", "hinge lists", "line load"])
def test_object_maps_are_dicts_as_python_makes_them(make):
    for _ in range(3):  # the first map of a kind and the later ones
        made = make()._serialize()
        ref = _grown(made)
        assert made == ref and list(made) == list(ref)
        for m, r in ((made, ref), (*made.values(), *ref.values())):
            assert type(m) is dict and gc.is_tracked(m) == gc.is_tracked(r)
            assert sys.getsizeof(m) <= sys.getsizeof(r)  # it may share its key table
            assert list(m) == list(r)
        made["extra"] = 1  # an ordinary dict: it takes new keys and leaves the next map alone
        next(iter(made.values()))["extra"] = [made]


def test_object_maps_of_many_sets_of_keys_are_dicts_as_python_makes_them():
    optional = ["c1x", "c1y", "c2x", "c2y"]
    for values in itertools.product([None, 5.0], repeat=len(optional)):  # more sets than are kept ready
        made = o.Subsoil(1, "S", 1000, **dict(zip(optional, values)))._serialize()
        for m in (made, *made.values()):
            r = _grown(m)
            assert m == r and list(m) == list(r) and sys.getsizeof(m) <= sys.getsizeof(r)


NUMERICAL = ["A", "Ay", "Az", "AL", "AD", "cYUCS", "cZUCS", "alpha", "Iy", "Iz", "Wely", "Welz", "Wply", "Wplz",
             "Mply_plus", "Mply_min", "Mplz_plus", "Mplz_min", "dy", "dz", "It", "Iw", "beta_y", "beta_z"]


def _pop_and_set_first(d):
    k = next(iter(d))
    d[k] = d.pop(k)


def _set_many(d):
    for i in range(40):
        d[f"k{i}"] = i


@pytest.mark.parametrize("change", [
    lambda d: d.__setitem__("extra", 1),
    _set_many,
    lambda d: d.__setitem__(7, "int key"),
    _pop_and_set_first,
    lambda d: d.__delitem__("name"),
    lambda d: d.popitem(),
    lambda d: d.update({"name": "T", "extra": []}),
    lambda d: d.setdefault("extra", 2),
    lambda d: (d.clear(), d.__setitem__("name", "T")),
], ids=["new key", "many new keys", "int key", "key again", "del", "popitem", "update", "setdefault", "clear"])
@pytest.mark.parametrize("make", [
    lambda: node(1),
    lambda: o.Beam(4, "B", N1, N2, CS, lcs_rotation=3),
    lambda: o.NumericalCrossSection(9, "N", M, **{k: float(i) for i, k in enumerate(NUMERICAL)}),
], ids=["node", "beam", "numerical all keys"])
def test_object_maps_changed_after_return_act_as_python_dicts(make, change):
    for _ in range(3):  # a change to one map leaves the maps made after it alone
        made = make()._serialize()
        fields = next(iter(made.values()))
        ref = _grown(fields)
        assert json.dumps(made, default=id) == json.dumps({next(iter(made)): ref}, default=id)
        change(fields)
        change(ref)
        assert fields == ref and list(fields) == list(ref) and list(fields.values()) == list(ref.values())
        assert gc.is_tracked(fields) == gc.is_tracked(ref)
        for again in (pickle.loads(pickle.dumps(made)), copy.deepcopy(made), copy.copy(fields), dict(fields)):
            inner = next(iter(again.values())) if again.keys() == made.keys() else again
            assert list(inner) == list(ref)


def test_object_maps_survive_pickle_and_deepcopy():
    made = o.HingeOnBeam(1, "H", BEAM, o.HingeOnBeam.Position.BEGIN, stiffness_fiy=250)._serialize()
    for again in (pickle.loads(pickle.dumps(made)), copy.deepcopy(made)):
        assert again == made and json.dumps(again) == json.dumps(made)
        assert list(again["HingeOnBeam"]) == list(made["HingeOnBeam"])


@pytest.mark.parametrize("value", [0, -7, 2 ** 53 + 1, -(2 ** 63) - 1, 10 ** 308, True, 2.5], ids=repr)
def test_float_arguments_are_converted_as_float_does(value):
    x = node(1, value).x
    assert type(x) is float and repr(x) == repr(float(value))


def test_float_argument_too_large_for_a_float():
    with pytest.raises(OverflowError, match="^int too large to convert to float$"):
        node(1, 10 ** 400)


ERRORS = [
    (lambda: o.Node(1, 5, "a", 0, 0), TypeError, "must be real number, not str"),
    (lambda: o.Node(1, 5, 0, 0, 0), TypeError, "Argument 'name' has incorrect type (expected str, got int)"),
    (lambda: o.Layer(1, "L", 3), TypeError, "Argument 'comment' has incorrect type (expected str, got int)"),
    (lambda: o.Material(1, b"x"), TypeError, "Argument 'name' has incorrect type (expected str, got bytes)"),
    (lambda: o.Beam(1, type("S", (str,), {})("x"), N1, N2, CS), TypeError,
     "Argument 'name' has incorrect type (expected str, got S)"),
    (lambda: o.RectangularCrossSection(1, 2, M, None, 1), TypeError, "must be real number, not NoneType"),
    (lambda: o.LibraryCrossSection(1, "L", M, o.LibraryCrossSection.Section.I, 5), TypeError,
     "Argument 'profile' has incorrect type (expected str, got int)"),
    (lambda: o.NumericalCrossSection(1, "N", M, 1), TypeError, "takes exactly 4 positional arguments (5 given)"),
    (lambda: o.Subsoil(1, 2, None), TypeError, "must be real number, not NoneType"),
    (lambda: o.Subsoil(1, "S", 1, c1z=o.Subsoil.C1z.NONLINEAR_FUNCTION), ValueError,
     "nonlinear_function must be set with c1z = NONLINEAR_FUNCTION"),
    (lambda: o.Orthotropy(1, 2, M, None), TypeError, "must be real number, not NoneType"),
    (lambda: o.Concrete(1, "C", o.Concrete.ECPart.GENERAL, *range(9), 1), TypeError,
     "takes at most 13 positional arguments (14 given)"),
    (lambda: o.ArbitraryProfileSpan(None, None, CS, CS, None), TypeError, "must be real number, not NoneType"),
    (lambda: o.HingeOnBeam(1, 2, BEAM, o.HingeOnBeam.Position.END, stiffness_fiz=None), TypeError,
     "must be real number, not NoneType"),
    (lambda: o.Plane(1, "P", 0.2, M, corner_nodes=CORNERS, fem_model=o.Plane.FEMModel.ORTHOTROPIC), ValueError,
     "orthotropy must be defined when fem_model = FEMModel.ORTHOTROPIC"),
    (lambda: o.Plane(1, "P", 0.2, M, None), TypeError, "takes exactly 5 positional arguments (6 given)"),
    (lambda: o.InternalEdge(1, "E", PLANE, node(30), node(31)), ValueError,
     "Node 1 is not found as a corner or internal node of the plane"),
    (lambda: o.InternalEdge(1, "E", PLANE, INNER, node(11)), ValueError,
     "Node 2 is not found as a corner or internal node of the plane"),
    (lambda: o.SectionOnBeam(1, "S", BEAM, None, 0, None, 1, None), TypeError, "must be real number, not NoneType"),
    (lambda: o.PointSupport(1, "P", N1, None, (), (), None, None), TypeError, "must be real number, not NoneType"),
    (lambda: o.PointSupport(1, "P", N1, None, (), (), None, 0.2, None, 1), TypeError,
     "takes at most 10 positional arguments (11 given)"),
    (lambda: o.ProjectData(author=1), TypeError, "Argument 'author' has incorrect type (expected str, got int)"),
    (lambda: o.ProjectData("x"), TypeError, "takes exactly 1 positional argument (2 given)"),
    (lambda: o.MeshSetup(average_2d=None), TypeError, "must be real number, not NoneType"),
    (lambda: o.SolverSetup(bending_theory="Mindlin"), ValueError,
     "'bending_theory' should be one of 'mindlin' | 'kirchhoff'"),
    (lambda: o.SolverSetup(solver_type="fast"), ValueError, "'solver_type' should be one of 'direct' | 'iterative'"),
    (lambda: o.SolverSetup(solver_type=3), TypeError,
     "Argument 'solver_type' has incorrect type (expected str, got int)"),
]


@pytest.mark.parametrize("make, error, message", ERRORS)
def test_constructor_errors(make, error, message):
    with pytest.raises(error) as info:
        make()
    assert message in str(info.value)


EDGE_CLASSES = [
    ("hinge", lambda edge, **kw: o.HingeOnPlane(1, "H", edge, **kw), o.HingeOnPlane.CDef, False),
    ("line support", lambda edge, **kw: o.LineSupportSurface(1, "L", edge, **kw), o.LineSupport.CDef, False),
    ("line moment", lambda edge, **kw: o.LineMomentOnPlane(1, "M", edge, LC, 1, **kw), o.LineMomentOnPlane.CDef,
     False),
    # A line force tests the edge number only on a plane that has corner nodes.
    ("line force", lambda edge, **kw: o.LineForceSurface(1, "F", edge, LC, 1, **kw), o.LineForceSurface.CDef,
     True),
]


@pytest.mark.parametrize("make, cdef, any_on_cornerless", [c[1:] for c in EDGE_CLASSES],
                         ids=[c[0] for c in EDGE_CLASSES])
def test_edge_references(make, cdef, any_on_cornerless):
    for number in (1, 4):
        assert make((PLANE, number))._serialize()  # accepted
        assert make((PLANE, number)).plane is PLANE
    for number in (0, 5):
        with pytest.raises(ValueError, match=r"^edge must be between 1 and number of edges on plane \(4\)\.$"):
            make((PLANE, number))
    for number in (0, 1, 5):
        if any_on_cornerless:
            on_circle = make((CIRCLE, number))
            assert on_circle.plane is CIRCLE and on_circle._serialize()["LineForceSurface"]["edge"] == [5, number]
        else:
            with pytest.raises(ValueError, match=r"^edge must be between 1 and number of edges on plane \(0\)\.$"):
                make((CIRCLE, number))
    on_internal = make(EDGE)
    assert on_internal.plane is PLANE and next(iter(on_internal._serialize().values()))["edge"] == 8
    with pytest.raises(IndexError):
        make((PLANE,))
    with pytest.raises(ValueError, match=r"^position_x1 and position_x2 must be set if c_def = CDef\.ABSOLUTE$"):
        make(EDGE, c_def=cdef.ABSOLUTE, position_x1=0.5)
    # The edge number is tested before the positions.
    with pytest.raises(ValueError, match="^edge must be"):
        make((PLANE, 9), c_def=cdef.ABSOLUTE)
    relative = make(EDGE, c_def=cdef.RELATIVE)
    assert next(iter(relative._serialize().values()))["c_def"] == 1


@pytest.mark.parametrize("kwargs, message", [
    (dict(rx=F.RIGID_PRESS_ONLY), "rx must be of type FREE | RIGID | FLEXIBLE | NONLINEAR"),
    (dict(rz=F.FLEXIBLE_TENSION_ONLY, stiffness_rz=1), "rz must be of type FREE | RIGID | FLEXIBLE | NONLINEAR"),
    (dict(x=F.FLEXIBLE_TENSION_ONLY), "stiffness_x must be defined when x = Freedom.FLEXIBLE_TENSION_ONLY"),
    (dict(x=F.FLEXIBLE_PRESS_ONLY), "stiffness_x must be defined when x = Freedom.FLEXIBLE_PRESS_ONLY"),
    (dict(rx=F.FLEXIBLE, ry=F.RIGID_TENSION_ONLY), "ry must be of type FREE | RIGID | FLEXIBLE | NONLINEAR"),
    (dict(x=F.NONLINEAR, stiffness_x=1, y=F.FLEXIBLE), "stiffness_y must be defined when y = Freedom.FLEXIBLE"),
    (dict(ry=F.NONLINEAR), "stiffness_ry must be defined when ry = Freedom.NONLINEAR"),
    (dict(rz=F.NONLINEAR, stiffness_rz=1), "function_rz must be defined when rz = Freedom.NONLINEAR"),
])
def test_line_support_checks(kwargs, message):
    with pytest.raises(ValueError) as info:
        o.LineSupportLine(1, "L", BEAM, **kwargs)
    assert str(info.value) == message


def test_line_support_details():
    ok = o.LineSupportLine(1, "L", BEAM, x=F.RIGID_PRESS_ONLY, rz=F.NONLINEAR, stiffness_rz=1, function_rz=FN,
                           c_def=LS.CDef.ABSOLUTE)
    assert ok.function_rz is FN and ok.function_x is None
    assert ok.freedom == (F.RIGID_PRESS_ONLY, F.RIGID, F.RIGID, F.RIGID, F.RIGID, F.NONLINEAR)
    assert ok.stiffness == (None, None, None, None, None, 1)
    assert ok.constraint is LS.Constraint.CUSTOM and ok.spring_type is LS.Type.LINE and ok.beam is BEAM
    with pytest.raises(ValueError, match="^function_z must be defined when z = Freedom.NONLINEAR$"):
        o.LineSupportSurface(1, "L", (PLANE, 1), z=F.NONLINEAR, stiffness_z=2)
    with pytest.raises(ValueError, match="^rx must be of type"):
        o.LineSupportSurface(1, "L", (PLANE, 7), rx=F.RIGID_PRESS_ONLY)
    with pytest.raises(TypeError, match="Argument 'name'"):
        o.LineSupportLine(1, 2, BEAM, rx=F.RIGID_PRESS_ONLY)
    surface = o.LineSupportSurface(1, "L", (PLANE, 2))
    assert surface.freedom == (F.RIGID,) * 6 and surface.plane is PLANE
    ok.origin = LS.Origin.FROM_START
    assert ok._serialize()["LineSupportLine"]["origin"] == 0
    ok.origin = None
    assert "origin" not in ok._serialize()["LineSupportLine"]


@pytest.mark.parametrize("kwargs, message", [
    (dict(x=o.PointSupportLine.Freedom.FLEXIBLE, rz=o.PointSupportLine.Freedom.FLEXIBLE),
     "stiffness_x must be defined when x = Freedom.FLEXIBLE"),
    (dict(ry=o.PointSupportLine.Freedom.FLEXIBLE), "stiffness_ry must be defined when ry = Freedom.FLEXIBLE"),
    (dict(repeat=0, delta_x=1), "repeat must be higher than 0"),
    (dict(repeat=3), "delta_x must be defined when repeat is higher than 1"),
])
def test_point_support_on_beam_checks(kwargs, message):
    with pytest.raises(ValueError) as info:
        o.PointSupportLine(1, "P", BEAM, **kwargs)
    assert str(info.value) == message


def test_point_support_on_beam_accepts():
    psl = o.PointSupportLine(1, "P", BEAM, x=o.PointSupportLine.Freedom.RIGID, stiffness_x=25.0, repeat=3, delta_x=1)
    assert psl._serialize()["PointSupportLine"] == {"object_id": 1, "name": "P", "beam": 4,
                                                    "freedom": [1, None, None, None, None, None],
                                                    "stiffness": [25.0, None, None, None, None, None],
                                                    "repeat": 3, "delta_x": 1}


def test_properties_give_copies_and_computed_values():
    assert o.Beam(1, "B", N1, N2, CS).ez == 0.0 and o.Beam(1, "B", N1, N2, CS, 0).ez == 0.0
    assert o.Beam(1, "B", N1, N2, CS, 0.25).ez == 0.25
    plane = o.Plane(1, "P", 0.2, M, corner_nodes=[])
    assert plane.swap_orientation is False and plane.lcs_rotation == 0.0
    assert plane.corner_nodes == [] and plane.corner_nodes is not plane.corner_nodes
    corners = PLANE.corner_nodes
    corners.append(node(99))
    assert len(PLANE.corner_nodes) == 4
    points = FN.impulse
    points.append((1, 1))
    assert FN._serialize()["NonLinearFunction"]["impulse"] == [(0.0, 0.0), (0.01, 500.0)]
    hinge = o.HingeOnBeam(1, "H", BEAM, o.HingeOnBeam.Position.BEGIN, freedom_uz=o.HingeOnBeam.Freedom.RIGID)
    assert hinge.freedom == (o.HingeOnBeam.Freedom.FREE,) * 2 + (o.HingeOnBeam.Freedom.RIGID,) + \
        (o.HingeOnBeam.Freedom.FREE,) * 3
    assert hinge.stiffness == (0.0,) * 6 and hinge.freedom is not hinge.freedom
    profile = o.ArbitraryProfile(1, "A", BEAM, o.ArbitraryProfile.CDef.ABSOLUTE, CS, [])
    assert profile.spans == [] and profile.spans is not profile.spans
    assert o.Subsoil(1, "S", 1).nonlinear_function is None
    with pytest.raises(AttributeError):
        BEAM.begin_node = N2


def test_public_attributes_are_read_at_serialisation():
    n = o.Node(1, "n", 0, 0, 0)
    n.x = 7
    assert n._serialize()["Node"]["x"] == 7
    b = o.Beam(4, "B", N1, N2, CS)
    b.lcs_rotation = 30
    assert b._serialize()["Beam"]["lcs_rotation"] == 30
    b.lcs_rotation = None
    assert "lcs_rotation" not in b._serialize()["Beam"]
    ps = o.PointSupport(1, "P", N1, o.PointSupport.Type.STANDARD, (o.PointSupport.Freedom.FREE,) * 6, (0,) * 6,
                        o.PointSupport.CSys.GLOBAL)
    ps.freedom = (o.PointSupport.Freedom.FLEXIBLE,) * 6
    assert ps._serialize()["PointSupport"]["freedom"] == [2] * 6
    assert ps.constraint is o.PointSupport.Constraint.CUSTOM


def test_serialisation_reads_fields_as_attribute_access_does():
    class Doubled(o.Node):
        @property
        def x(self):
            return self._raw_x * 2

        @x.setter
        def x(self, value):
            self._raw_x = value

    class Tenfold(o.Node):
        def __getattribute__(self, name):
            value = super().__getattribute__(name)
            return value * 10 if name == "z" else value

    class Later(o.Node):
        pass

    doubled = Doubled(1, "d", 1.5, 0, 0)
    doubled.__dict__["x"] = 99.0  # the property still wins, as for doubled.x
    assert doubled._serialize()["Node"]["x"] == doubled.x == 3.0
    assert Tenfold(2, "t", 0, 0, 1)._serialize()["Node"]["z"] == 10.0
    later = Later(3, "l", 0, 2, 0)
    assert later._serialize()["Node"]["y"] == 2.0
    # A member the class gains after a first map is honoured by the next one.
    Later.y = property(lambda self: -1.0)
    assert later._serialize()["Node"]["y"] == -1.0
    assert o.Node(4, "n", 0, 2, 0)._serialize()["Node"]["y"] == 2.0
    gone = o.Node(5, "g", 0, 0, 0)
    gone._serialize()
    del gone.x
    with pytest.raises(AttributeError):
        gone._serialize()


class _Emptying:
    """A reference whose `object_id` empties the list that holds it (and so frees the others)."""

    def __init__(self, holder, object_id):
        self.holder, self.id = holder, object_id

    @property
    def object_id(self):
        self.holder.clear()
        return self.id


@pytest.mark.parametrize("make, key", [
    (lambda refs: o.ResultClass(1, "RC", refs, []), "combinations"),
    (lambda refs: o.OpenSlab(1, "O", PLANE, refs), "corner_nodes"),
], ids=["result class", "open slab"])
def test_a_list_changed_while_its_references_are_read_is_read_as_python_reads_it(make, key):
    def references():
        holder = []
        holder.extend(_Emptying(holder, i) for i in range(1, 6))
        return holder

    (fields,) = make(references())._serialize().values()
    assert fields[key] == [ref.object_id for ref in references()] == [1]


@pytest.mark.parametrize("member", [property(lambda self: -1.0), 5.0, staticmethod(lambda: 0)],
                         ids=["property", "class value", "non-data descriptor"])
def test_serialisation_reads_each_field_as_attribute_access_does_beside_a_class_member(member):
    """A class member named as one field decides that field only; the others are read as
    before, also where the instances keep them inline."""
    class Own(o.Node):
        pass

    first, second = Own(1, "a", 1, 2, 3), Own(2, "b", 4, 5, 6)
    assert first._serialize()["Node"] == {"object_id": 1, "name": "a", "x": 1.0, "y": 2.0, "z": 3.0}
    Own.y = member
    for n in (first, second):
        assert n._serialize()["Node"] == {"object_id": n.object_id, "name": n.name, "x": n.x, "y": n.y, "z": n.z}
    assert first._serialize()["Node"]["y"] == (-1.0 if isinstance(member, property) else 2.0)


def _taken_dict(n):
    vars(n)["x"] = 9.0


def _deleted_and_set(n):
    del n.x
    n.x = 9.0


def _extra_after(n):
    n.extra = [1]
    n.x = 9.0


class _FirstOwn(o.Node):
    def __init__(self, *args):
        self.own = 1  # the subclass's instances hold their attributes in another order
        super().__init__(*args)


@pytest.mark.parametrize("cls,change", [(o.Node, _taken_dict), (o.Node, _deleted_and_set), (o.Node, _extra_after),
                                        (_FirstOwn, _taken_dict), (_FirstOwn, _extra_after)])
def test_serialisation_reads_fields_wherever_the_instance_keeps_them(cls, change):
    first = cls(1, "a", 1, 2, 3)
    assert first._serialize()["Node"] == {"object_id": 1, "name": "a", "x": 1.0, "y": 2.0, "z": 3.0}
    change(first)
    later = cls(2, "b", 4, 5, 6)
    assert first._serialize()["Node"] == {"object_id": 1, "name": "a", "x": 9.0, "y": 2.0, "z": 3.0}
    assert later._serialize()["Node"] == {"object_id": 2, "name": "b", "x": 4.0, "y": 5.0, "z": 6.0}
    assert o.Beam(3, "B", first, later, CS)._serialize()["Beam"]["end_node"] == 2


class _Recorded(o.Beam):
    def __setattr__(self, name, value):
        self.__dict__.setdefault("seen", []).append(name)
        super().__setattr__(name, value)


BEAM_FIELDS = ["_object_id", "_name", "_begin_node", "_end_node", "_cross_section", "_ez", "lcs_rotation", "_layer"]


@pytest.mark.parametrize("cls", [o.Beam, type("FreshBeam", (o.Beam,), {}), _Recorded])
def test_constructors_store_fields_as_assignment_does(cls):
    # The first instance of a class adds the names to its shared keys, the later ones find them.
    first, second = cls(1, "B", N1, N2, CS, 0.1), cls(2, "C", N2, N1, CS)
    for beam, (begin, end, ez) in ((first, (N1, N2, 0.1)), (second, (N2, N1, None))):
        fields = {k: v for k, v in vars(beam).items() if k != "seen"}
        assert list(fields) == BEAM_FIELDS
        assert fields == {"_object_id": beam.object_id, "_name": beam.name, "_begin_node": begin, "_end_node": end,
                          "_cross_section": CS, "_ez": ez, "lcs_rotation": None, "_layer": None}
    if cls is _Recorded:
        assert vars(second)["seen"] == BEAM_FIELDS
    # Constructing again replaces the values and keeps the order.
    o.Beam.__init__(second, 3, "D", N1, N1, CS, lcs_rotation=5)
    assert list(k for k in vars(second) if k != "seen") == BEAM_FIELDS
    assert (second.object_id, second.begin_node, second.end_node, second.lcs_rotation) == (3, N1, N1, 5)
    assert second._serialize()["Beam"]["lcs_rotation"] == 5


def test_name_and_missing_references():
    obj = o._BrenkoObject(5, "base")
    assert (obj.object_id, obj.name) == (5, "base")
    obj._name = 3
    with pytest.raises(TypeError, match=r"^Expected unicode, got int$"):
        obj.name
    with pytest.raises(AttributeError):
        o.Beam(1, "B", None, N2, CS)._serialize()
    with pytest.raises(AttributeError):
        o.LibraryCrossSection(1, "L", M, None, "x")._serialize()
    assert o.ArbitraryProfileSpan(1, None, CS, CS, None).__dict__.get("_object_id") is None
    assert not hasattr(o.ArbitraryProfileSpan(1, None, CS, CS, None), "object_id")


def test_reading_objects_gives_them_no_instance_dict():
    # Fields are read as attributes: serialising and referring to objects allocates nothing that
    # stays with them (a dict made per object would stay for each of them).
    def objects(n):
        nodes = [node(i) for i in range(n)]
        return nodes + [o.Beam(i, "B", a, b, CS) for i, (a, b) in enumerate(zip(nodes, nodes[1:]))]

    for obj in objects(3):  # the first reads of a class make what all its reads share
        obj._serialize()
    read = objects(2000)
    tracemalloc.start()
    try:
        before = tracemalloc.get_traced_memory()[0]
        for obj in read:
            obj._serialize()
        grown = tracemalloc.get_traced_memory()[0] - before
    finally:
        tracemalloc.stop()
    assert grown < 20_000


def test_subclasses_keep_their_own_members():
    class MyNode(o.Node):
        @property
        def object_id(self):
            return 100 + self._object_id

    assert o.Beam(1, "B", MyNode(1, "n", 0, 0, 0), N2, CS)._serialize()["Beam"]["begin_node"] == 101

    class Renumbered(o.Node):
        def __getattribute__(self, name):
            value = super().__getattribute__(name)
            return value + 200 if name == "object_id" else value

    renumbered = Renumbered(1, "n", 0, 0, 0)
    assert renumbered.object_id == 201
    assert o.Beam(1, "B", renumbered, N2, CS)._serialize()["Beam"]["begin_node"] == 201

    class MyBeam(o.Beam):
        def __init__(self, *args):
            super().__init__(*args)
            self.extra = True

    assert MyBeam(1, "B", N1, N2, CS).extra and MyBeam(1, "B", N1, N2, CS).begin_node is N1
