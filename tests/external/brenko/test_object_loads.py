"""Brenko loading objects: load groups, load cases, combinations, result classes and loads."""
import json

import pytest

import lumora.external.brenko.object as o

G = o.LoadGroup
LC = o.LoadCase
M = o.Material(7, "C30/37")
N1, N2 = o.Node(1, "a", 0, 0, 0), o.Node(2, "b", 5, 0, 0)
BEAM = o.Beam(4, "B", N1, N2, o.CircularCrossSection(3, "C", M, 0.3))
CORNERS = [o.Node(10 + i, "c", i % 2, i // 2, 0) for i in range(4)]
PLANE = o.Plane(3, "P", 0.2, M, corner_nodes=CORNERS)
PERM_GROUP = G(1, "G1", G.LoadOption.PERMANENT)
VAR_GROUP = G(2, "G2", G.LoadOption.VARIABLE, G.RelationOption.STANDARD, G.LoadTypeOption.SNOW)
DEAD = o.PermanentLoadCase(1, "DL", "dead", PERM_GROUP, LC.PermanentLoadType.SELF_WEIGHT, LC.Direction.NEG_Z)
LIVE = o.VariableLoadCase(2, "LL", None, VAR_GROUP, LC.VariableLoadType.STATIC, LC.Specification.STANDARD,
                          LC.Duration.LONG)


def fields(obj):
    return next(iter(obj._serialize().values()))


@pytest.mark.parametrize("option, relation, load_type, expected", [
    (G.LoadOption.PERMANENT, G.RelationOption.TOGETHER, G.LoadTypeOption.WIND, (None, 0, None)),
    (G.LoadOption.VARIABLE, G.RelationOption.STANDARD, G.LoadTypeOption.SNOW, (0, 1, 8)),
    (G.LoadOption.ACCIDENTAL, G.RelationOption.TOGETHER, None, (1, 2, None)),
    (G.LoadOption.ACCIDENTAL, None, None, (1, 2, None)),
    (G.LoadOption.SEISMIC, G.RelationOption.TOGETHER, G.LoadTypeOption.CAT_A, (2, 3, None)),
])
def test_load_group_rules(option, relation, load_type, expected):
    group = G(1, "G", option, relation, load_type)
    assert group._serialize() == {"LoadGroup": {"object_id": 1, "name": "G", "relation": expected[0],
                                                "load_option": expected[1], "load_type": expected[2]}}
    assert (group.relation.value if group.relation else None) == expected[0]


@pytest.mark.parametrize("option, relation, load_type, message", [
    (G.LoadOption.VARIABLE, None, G.LoadTypeOption.SNOW, "Relation type 'None' is not a valid option'"),
    (G.LoadOption.VARIABLE, 1, G.LoadTypeOption.SNOW, "Relation type '1' is not a valid option'"),
    (G.LoadOption.VARIABLE, o.LineSupport.Type.LINE, None, "Relation type 'Type.LINE' is not a valid option'"),
    (G.LoadOption.VARIABLE, G.RelationOption.STANDARD, None, "Load type 'None' is not a valid option'"),
    (G.LoadOption.SEISMIC, G.RelationOption.STANDARD, None,
     "Relation type 'RelationOption.STANDARD' is not valid in combination with load type 'seismic'"),
    (G.LoadOption.SEISMIC, None, None, "Relation type 'None' is not valid in combination with load type 'seismic'"),
    (0, None, None, "Load option '0' is currently not implemented"),
    (None, None, None, "Load option 'None' is currently not implemented"),
])
def test_load_group_errors(option, relation, load_type, message):
    with pytest.raises(ValueError) as info:
        G(1, "G", option, relation, load_type)
    assert str(info.value) == message


def test_permanent_load_cases():
    assert DEAD._serialize() == {"PermanentLoadCase": {
        "object_id": 1, "name": "DL", "action_type": 0, "description": "dead", "load_group": 1, "load_type": 0,
        "direction": 0}}
    bare = o.PermanentLoadCase(2, "S", None, PERM_GROUP, LC.PermanentLoadType.SELF_WEIGHT)
    assert list(fields(bare)) == ["object_id", "name", "action_type", "description", "load_group", "load_type"]
    standard = o.PermanentLoadCase(3, "S", "d", PERM_GROUP, LC.PermanentLoadType.STANDARD, LC.Direction.POS_X, DEAD)
    assert standard.direction is None and standard.primary_effect is None and "direction" not in fields(standard)
    primary = o.PermanentLoadCase(4, "P", "d", PERM_GROUP, LC.PermanentLoadType.PRIMARY_EFFECT, LC.Direction.POS_X,
                                  standard)
    assert fields(primary)["primary_effect"] == 3 and "direction" not in fields(primary)
    assert primary.specification is None and primary.duration is None and primary.master is None
    assert primary.load_group is PERM_GROUP and primary.action_type is LC.ActionType.PERMANENT
    with pytest.raises(ValueError, match="^Primary effect must be a valid load case'$"):
        o.PermanentLoadCase(5, "P", "d", PERM_GROUP, LC.PermanentLoadType.PRIMARY_EFFECT)


def test_variable_load_cases():
    assert LIVE._serialize() == {"VariableLoadCase": {
        "object_id": 2, "name": "LL", "action_type": 1, "description": None, "load_group": 2, "load_type": 0,
        "specification": 100, "duration": 0}}
    snow = o.VariableLoadCase(3, "S", "s", VAR_GROUP, LC.VariableLoadType.STATIC, LC.Specification.SNOW,
                              LC.Duration.SHORT, None, "M1")
    assert fields(snow) == {"object_id": 3, "name": "S", "action_type": 1, "description": "s", "load_group": 2,
                            "load_type": 0, "specification": 104, "master": "M1"}
    assert snow.duration is None and snow.direction is None and snow.master == "M1"
    primary = o.VariableLoadCase(4, "P", "p", VAR_GROUP, LC.VariableLoadType.PRIMARY_EFFECT, primary_effect=LIVE)
    assert fields(primary)["specification"] == 100 and "duration" not in fields(primary)
    assert fields(primary)["primary_effect"] == 2
    for args, message in [
        ((LC.VariableLoadType.STATIC,), "Specification 'None' is not a valid option'"),
        ((LC.VariableLoadType.STATIC, LC.Specification.STANDARD), "Duration 'None' is not a valid option'"),
        ((LC.VariableLoadType.PRIMARY_EFFECT,), "Primary effect must be a valid load case'"),
        ((LC.VariableLoadType.PRIMARY_EFFECT, LC.Specification.STANDARD, None, LIVE),
         "Duration 'None' is not a valid option'"),
    ]:
        with pytest.raises(ValueError) as info:
            o.VariableLoadCase(5, "V", "v", VAR_GROUP, *args)
        assert str(info.value) == message
    with pytest.raises(TypeError, match="Argument 'master' has incorrect type"):
        o.VariableLoadCase(5, "V", "v", VAR_GROUP, LC.VariableLoadType.STATIC, LC.Specification.SNOW, master=1)
    with pytest.raises(TypeError, match="Argument 'description' has incorrect type"):
        o.PermanentLoadCase(5, "V", 3, PERM_GROUP, LC.PermanentLoadType.STANDARD)


def test_combinations_and_result_classes():
    cases = {DEAD: 1.35, LIVE: 1.5}
    combo = o.LoadCombination(1, "C", o.LoadCombination.Type.EN_ULS_SET_B, cases)
    assert combo._serialize() == {"LoadCombination": {"object_id": 1, "name": "C", "combination_type": 4,
                                                      "load_cases": [[1, 1.35], [2, 1.5]]}}
    reverse = o.LoadCombination(2, "R", o.LoadCombination.Type.ENVELOPE_ULTIMATE, {LIVE: 1, DEAD: 2}, description="")
    assert fields(reverse)["load_cases"] == [[2, 1], [1, 2]] and fields(reverse)["description"] == ""
    copy = combo.load_cases
    copy[object()] = 3
    assert len(fields(combo)["load_cases"]) == 2
    cases[o.PermanentLoadCase(9, "x", "", PERM_GROUP, LC.PermanentLoadType.STANDARD)] = 1.0
    assert len(fields(combo)["load_cases"]) == 3  # the map given is kept, not copied
    empty = o.NonLinearLoadCombination(1, "N", o.NonLinearLoadCombination.Type.SERVICEABILITY, {})
    assert empty._serialize() == {"NonLinearLoadCombination": {"object_id": 1, "name": "N", "combination_type": 1,
                                                               "load_cases": []}}
    with pytest.raises(TypeError, match="takes exactly 5 positional arguments"):
        o.LoadCombination(1, "C", o.LoadCombination.Type.EN_ULS_SET_B, {}, "d")
    result = o.ResultClass(1, "RC", [combo, reverse], [])
    assert result._serialize() == {"ResultClass": {"object_id": 1, "name": "RC", "combinations": [1, 2]}}
    assert result.combinations == [combo, reverse] and result.combinations is not result.combinations
    twin = o.LoadCombination(1, "C", o.LoadCombination.Type.EN_ULS_SET_B, {})
    assert o.ResultClass(2, "RC", [combo, twin], [empty])  # same number and name, different objects
    for args, error, message in [
        (([], []), ValueError, "A result class should at least consist of 'combinations' or 'nonlinear_combinations'."),
        (([combo, combo], [empty, empty]), ValueError,
         "A result class can only consist of a unique set of load combinations."),
        (([], [empty, empty]), ValueError,
         "A result class can only consist of a unique set of nonlinear load combinations."),
        ((None, [empty]), TypeError, "object of type 'NoneType' has no len()"),
    ]:
        with pytest.raises(error) as info:
            o.ResultClass(3, "RC", *args)
        assert str(info.value) == message


class Fresh(list):
    """A list whose iterator makes each item anew, so that none outlives its step."""

    def __init__(self, make, n):
        super().__init__(range(n))
        self.make = make

    def __iter__(self):
        return (self.make(i) for i in range(len(self)))


@pytest.mark.parametrize("position, make", [
    (0, lambda i: o.LoadCombination(i, "C", o.LoadCombination.Type.EN_ULS_SET_B, {})),
    (1, lambda i: o.NonLinearLoadCombination(i, "N", o.NonLinearLoadCombination.Type.SERVICEABILITY, {})),
])
def test_result_class_items_made_by_the_iterator_are_distinct(position, make):
    # Each item is freed by the generator once the next is made; a freed one's address is
    # taken by a later one unless the check holds them all.
    args = [[], []]
    args[position] = Fresh(make, 3)
    assert o.ResultClass(1, "RC", *args)


FS = o.FreeSurfaceLoad
SQUARE = [(0, 0), (1, 0), (1, 1)]


def test_free_loads():
    point = o.FreePointLoad(1, "FP", DEAD, o.FreeLoad.Direction.Z, 5, (1.0, 2.0))
    assert json.dumps(point._serialize()) == json.dumps({"FreePointLoad": {
        "object_id": 1, "name": "FP", "load_case": 1, "direction": 2, "select": 0, "magnitude": 5.0,
        "position": [1.0, 2.0], "load_type": 0, "validity": 0, "c_sys": 0}})
    line = o.FreeLineLoad(2, "FL", DEAD, (0, 0), (1, 0), o.FreeLoad.Direction.X, 1, 2)
    assert json.dumps(line._serialize()) == json.dumps({"FreeLineLoad": {
        "object_id": 2, "name": "FL", "point_1": [0, 0], "point_2": [1, 0], "load_case": 1, "direction": 0,
        "distribution": 1, "magnitude_1": 1.0, "magnitude_2": 2.0, "select": 0, "location": 0, "load_type": 0,
        "validity": 0, "c_sys": 0}})
    assert line.load_case is DEAD
    none_given = o.FreeLineLoad(2, "FL", DEAD, (0, 0), (1, 0), o.FreeLoad.Direction.X, 1, 2, validity=None,
                                load_type=None, system=None)
    assert not {"validity", "load_type", "c_sys"} & set(fields(none_given))
    surface = FS(3, "FS", DEAD, o.FreeLoad.Direction.Z, 1, distribution=FS.Distribution.UNIFORM, points=SQUARE,
                 selection=[PLANE])
    assert json.dumps(surface._serialize()) == json.dumps({"FreeSurfaceLoad": {
        "object_id": 3, "name": "FS", "load_case": 1, "direction": 2, "q1": 1.0, "points": SQUARE,
        "distribution": 0, "selection": [3]}})
    assert surface._select is o.FreeLoad.Select.SELECT and surface.selection == [PLANE]
    full = FS(3, "FS", DEAD, o.FreeLoad.Direction.Z, 1, 2, 3, SQUARE, selection=[])
    assert full.distribution is FS.Distribution.POINTS and "distribution" not in fields(full)
    assert full._select is o.FreeLoad.Select.AUTO and full.selection == [] and full.points == SQUARE
    assert full.q2 == 2 and full.q3 == 3


@pytest.mark.parametrize("kwargs, message", [
    (dict(points=SQUARE[:2]), "Polygon must have at least 3 points"),
    (dict(points=[]), "Polygon must have at least 3 points"),
    (dict(), "Polygon must have at least 3 points"),
    (dict(points=SQUARE), "q2 should be defined with distribution = None."),
    (dict(points=SQUARE, q2=1), "q3 should be defined with distribution = None."),
    (dict(points=SQUARE, distribution=FS.Distribution.DIR_Y), "q2 should be defined with distribution = Distribution.DIR_Y."),
    (dict(points=SQUARE, q2=1, distribution=FS.Distribution.POINTS),
     "q3 should be defined with distribution = Distribution.POINTS."),
])
def test_free_surface_load_checks(kwargs, message):
    with pytest.raises(ValueError) as info:
        FS(1, "F", DEAD, o.FreeLoad.Direction.Z, 1, **kwargs)
    assert str(info.value) == message


@pytest.mark.parametrize("points", [None, [], SQUARE[:2]])
def test_a_refused_polygon_stores_nothing(points):
    seen = []

    class Watched(FS):
        def __setattr__(self, name, value):
            seen.append(name)
            super().__setattr__(name, value)

    with pytest.raises(ValueError, match="^Polygon must have at least 3 points$"):
        Watched(1, "F", DEAD, o.FreeLoad.Direction.Z, 1, points=points)
    assert seen == []
    load = FS(7, "kept", DEAD, o.FreeLoad.Direction.Z, 1, q2=2, q3=3, points=SQUARE)
    with pytest.raises(ValueError, match="^Polygon must have at least 3 points$"):
        load.__init__(8, "other", DEAD, o.FreeLoad.Direction.Z, 1, points=points)
    assert (load._object_id, load._name) == (7, "kept")
    assert FS(1, "F", DEAD, o.FreeLoad.Direction.Z, 1, q2=1, points=SQUARE, distribution=FS.Distribution.DIR_X)


LOAD_MAPS = [
    ("point load node bare", lambda: o.PointLoadNode(1, "P", N1, DEAD, 5),
     {"PointLoadNode": {"object_id": 1, "name": "P", "node": 1, "load_case": 1, "load": 5.0}}),
    ("point load node full", lambda: o.PointLoadNode(1, "P", N1, DEAD, 5, o.PointLoadNode.Direction.Z,
                                                     o.PointLoadNode.CSys.GLOBAL, (0.0, 0.0, 30.0)),
     {"PointLoadNode": {"object_id": 1, "name": "P", "node": 1, "load_case": 1, "load": 5.0, "direction": 2,
                        "c_sys": 0, "angle": [0.0, 0.0, 30.0]}}),
    ("point moment", lambda: o.PointMomentNode(1, "M", N2, LIVE, 2, o.PointMomentNode.Direction.X,
                                               o.PointMomentNode.CSys.LOCAL),
     {"PointMomentNode": {"object_id": 1, "name": "M", "node": 2, "load_case": 2, "load": 2.0, "direction": 0,
                          "c_sys": 1}}),
    ("line load", lambda: o.LineLoad(1, "L", DEAD, BEAM, o.LineLoad.Type.FORCE, o.LineLoad.Distribution.UNIFORM, 5,
                                     5, o.LineLoad.Direction.Z, o.LineLoad.CSys.GLOBAL, 0, 1, o.LineLoad.CDef.RELATIVE,
                                     o.LineLoad.Origin.FROM_START, 0, 0),
     {"LineLoad": {"object_id": 1, "name": "L", "beam": 4, "load_type": 0, "load_case": 1, "direction": 2,
                   "distribution": 0, "load_start": 5.0, "load_end": 5.0, "c_sys": 0, "position_start": 0.0,
                   "position_end": 1.0, "c_def": 1, "origin": 0, "ey": 0.0, "ez": 0.0}}),
    ("line moment on beam bare", lambda: o.LineMomentOnBeam(1, "M", BEAM, DEAD, 3),
     {"LineMomentOnBeam": {"object_id": 1, "name": "M", "beam": 4, "load_case": 1, "m1": 3.0}}),
    ("line moment on beam full", lambda: o.LineMomentOnBeam(1, "M", BEAM, DEAD, 3, 0.0, o.LineMomentOnBeam.Direction.X,
                                                            o.LineMomentOnBeam.CDef.ABSOLUTE, 0, 2,
                                                            o.LineMomentOnBeam.Origin.FROM_END),
     {"LineMomentOnBeam": {"object_id": 1, "name": "M", "beam": 4, "load_case": 1, "m1": 3.0, "m2": 0.0,
                           "direction": 0, "c_def": 0, "position_x1": 0, "position_x2": 2, "origin": 1}}),
    ("line moment other cdef", lambda: o.LineMomentOnBeam(1, "M", BEAM, DEAD, 3, c_def=o.LineLoad.CDef.ABSOLUTE),
     {"LineMomentOnBeam": {"object_id": 1, "name": "M", "beam": 4, "load_case": 1, "m1": 3.0, "c_def": 0}}),
    ("point load bare", lambda: o.PointLoad(1, "P", DEAD, BEAM, o.PointLoad.Direction.Z, o.PointLoad.Type.FORCE, 2),
     {"PointLoad": {"object_id": 1, "name": "P", "beam": 4, "load_case": 1, "direction": 2, "load_type": 0,
                    "load_value": 2.0}}),
    ("point load full", lambda: o.PointLoad(1, "P", DEAD, BEAM, o.PointLoad.Direction.Y, o.PointLoad.Type.FORCE, 2,
                                            o.PointLoad.CSys.LOCAL, o.PointLoad.CDef.RELATIVE, 0,
                                            o.PointLoad.Origin.FROM_START, 3, 0, 0, angle=(0.0, 0.0, 90.0)),
     {"PointLoad": {"object_id": 1, "name": "P", "beam": 4, "load_case": 1, "direction": 1, "load_type": 0,
                    "load_value": 2.0, "c_sys": 1, "c_def": 1, "position_x": 0, "origin": 0, "repeat": 3, "ey": 0,
                    "ez": 0, "angle": [0.0, 0.0, 90.0]}}),
    ("surface load", lambda: o.SurfaceLoad(1, "S", DEAD, PLANE, o.SurfaceLoad.Direction.Z, o.SurfaceLoad.Type.SELF_WEIGHT,
                                           10, o.SurfaceLoad.CSys.GLOBAL, o.SurfaceLoad.Location.PROJECTION),
     {"SurfaceLoad": {"object_id": 1, "name": "S", "plane": 3, "load_case": 1, "direction": 2, "load_type": 1,
                      "load_value": 10.0, "c_sys": 0, "location": 1}}),
    ("line moment on plane", lambda: o.LineMomentOnPlane(1, "M", (PLANE, 4), DEAD, 1, 0),
     {"LineMomentOnPlane": {"object_id": 1, "name": "M", "edge": [3, 4], "load_case": 1, "m1": 1.0, "m2": 0}}),
    ("line force bare", lambda: o.LineForceSurface(1, "F", (PLANE, 4), DEAD, 1),
     {"LineForceSurface": {"object_id": 1, "name": "F", "edge": [3, 4], "load_case": 1, "p1": 1.0}}),
    ("line force full", lambda: o.LineForceSurface(1, "F", (PLANE, 1), DEAD, 1, 2, o.LineForceSurface.Direction.X,
                                                   o.LineForceSurface.Location.LENGTH, o.LineForceSurface.CSys.LOCAL,
                                                   o.LineForceSurface.CDef.RELATIVE, 0, 1,
                                                   o.LineForceSurface.Origin.FROM_END),
     {"LineForceSurface": {"object_id": 1, "name": "F", "edge": [3, 1], "load_case": 1, "p1": 1.0, "p2": 2,
                           "direction": 0, "c_sys": 1, "location": 0, "c_def": 1, "position_x1": 0, "position_x2": 1,
                           "origin": 1}}),
    ("thermal", lambda: o.ThermalLoad(1, "T", DEAD, BEAM, o.ThermalLoad.Distribution.LINEAR, 5, 1, 2, 3, 4, 0, 1,
                                      o.ThermalLoad.CDef.RELATIVE, o.ThermalLoad.Origin.FROM_START),
     {"ThermalLoad": {"object_id": 1, "name": "T", "beam": 4, "load_case": 1, "distribution": 1, "delta": 5.0,
                      "left_delta": 1.0, "right_delta": 2.0, "top_delta": 3.0, "bottom_delta": 4.0, "c_def": 1,
                      "position_start": 0.0, "position_end": 1.0, "origin": 0}}),
    ("thermal surface delta", lambda: o.ThermalSurfaceLoad(1, "T", DEAD, PLANE, 20),
     {"ThermalSurfaceLoad": {"object_id": 1, "name": "T", "plane": 3, "load_case": 1, "delta": 20, "top_delta": None,
                             "bottom_delta": None}}),
    ("thermal surface faces", lambda: o.ThermalSurfaceLoad(1, "T", DEAD, PLANE, None, 1, 2),
     {"ThermalSurfaceLoad": {"object_id": 1, "name": "T", "plane": 3, "load_case": 1, "delta": None, "top_delta": 1,
                             "bottom_delta": 2}}),
]


@pytest.mark.parametrize("make, expected", [c[1:] for c in LOAD_MAPS], ids=[c[0] for c in LOAD_MAPS])
def test_load_maps(make, expected):
    assert json.dumps(make()._serialize()) == json.dumps(expected)


@pytest.mark.parametrize("make, error, message", [
    (lambda: o.LineLoad(1, "L", DEAD, BEAM, None, None, None, 5, None, None, 0, 1, None, None, 0, 0), TypeError,
     "must be real number, not NoneType"),
    (lambda: o.LineMomentOnBeam(1, "M", BEAM, DEAD, 3, c_def=o.LineMomentOnBeam.CDef.ABSOLUTE, position_x1=0.5),
     ValueError, "position_x1 and position_x2 must be set if c_def = CDef.ABSOLUTE"),
    (lambda: o.PointLoad(1, "P", DEAD, BEAM, None, None, 1, *range(7), (0, 0, 0)), TypeError,
     "takes at most 15 positional arguments (16 given)"),
    (lambda: o.PointMomentNode(1, "M", N1, DEAD, 1, None), TypeError, "takes exactly 8 positional arguments (7 given)"),
    (lambda: o.PointLoadNode(1, 2, N1, DEAD, 1), TypeError, "Argument 'name' has incorrect type (expected str, got int)"),
    (lambda: o.LineForceSurface(1, "F", (PLANE, 1), DEAD, 1, c_sys=o.LineForceSurface.CSys.LOCAL,
                                location=o.LineForceSurface.Location.PROJECTION), ValueError,
     "location must be Location.LENGTH with c_sys = CSys.LOCAL."),
    (lambda: o.LineForceSurface(1, "F", (PLANE, 1), DEAD, 1, c_sys=o.LineForceSurface.CSys.LOCAL), ValueError,
     "location must be Location.LENGTH with c_sys = CSys.LOCAL."),
    (lambda: o.LineForceSurface(1, "F", (PLANE, 1), DEAD, 1, c_sys=o.LineForceSurface.CSys.LOCAL,
                                c_def=o.LineForceSurface.CDef.ABSOLUTE, position_x1=0), ValueError,
     "position_x1 and position_x2 must be set if c_def = CDef.ABSOLUTE"),
    (lambda: o.ThermalSurfaceLoad(1, "T", DEAD, PLANE, top_delta=1), ValueError,
     "top_delta and bottom_delta must be defined if delta = None"),
    (lambda: o.ThermalLoad(1, "T", DEAD, BEAM, o.ThermalLoad.Distribution.LINEAR, None, 1, 2, 3, 4, 0, 1, None, None),
     TypeError, "must be real number, not NoneType"),
    (lambda: o.SurfaceLoad(1, "S", DEAD, PLANE, None, None, 1, None), TypeError,
     "takes exactly 10 positional arguments (9 given)"),
])
def test_load_errors(make, error, message):
    with pytest.raises(error) as info:
        make()
    assert str(info.value).endswith(message)


def test_line_force_defaulting_properties():
    bare = o.LineForceSurface(1, "F", (PLANE, 4), DEAD, 1)
    F = o.LineForceSurface
    assert (bare.c_sys, bare.location, bare.c_def, bare.origin, bare.distribution) == (
        F.CSys.LOCAL, F.Location.LENGTH, F.CDef.RELATIVE, F.Origin.FROM_START, F.Distribution.UNIFORM)
    assert bare.position_x1 is None and bare.load_case is DEAD and bare.plane is PLANE
    given = o.LineForceSurface(1, "F", (PLANE, 4), DEAD, 1, c_sys=F.CSys.GLOBAL, location=F.Location.PROJECTION)
    assert given.c_sys is F.CSys.GLOBAL and given.location is F.Location.PROJECTION
    bare.p2 = 3
    assert bare.distribution is F.Distribution.TRAPEZOIDAL and fields(bare)["p2"] == 3
    assert o.ThermalSurfaceLoad(1, "T", DEAD, PLANE, 0)._distribution is o.ThermalSurfaceLoad.Distribution.CONSTANT
    assert o.ThermalSurfaceLoad(1, "T", DEAD, PLANE, None, 1, 2)._distribution is \
        o.ThermalSurfaceLoad.Distribution.LINEAR
    assert not hasattr(o.ThermalSurfaceLoad, "plane") and not hasattr(o.ThermalSurfaceLoad, "load_case")
    line = o.LineLoad(1, "L", DEAD, BEAM, o.LineLoad.Type.FORCE, o.LineLoad.Distribution.UNIFORM, 5, 5,
                      o.LineLoad.Direction.Z, o.LineLoad.CSys.GLOBAL, 0, 1, o.LineLoad.CDef.RELATIVE,
                      o.LineLoad.Origin.FROM_START, 0, 0)
    line.load_end = 7
    assert fields(line)["load_end"] == 7 and line.beam is BEAM
    with pytest.raises(AttributeError):
        line.load_case = LIVE
