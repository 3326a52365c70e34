"""The Brenko object module as it loads: namespace, classes, enumerations and signatures."""
import enum
import inspect
import subprocess
import sys
import typing
from typing import List, Optional, Tuple, Union

import pytest

import lumora.external.brenko.object as o

CATALOGUE = [
    ("_BrenkoObject", ()), ("Layer", ("_BrenkoObject",)), ("Material", ("_BrenkoObject",)),
    ("NonLinearFunction", ("_BrenkoObject",)), ("Subsoil", ("_BrenkoObject",)),
    ("Orthotropy", ("_BrenkoObject",)), ("CrossSection", ("_BrenkoObject", "ABC")),
    ("RectangularCrossSection", ("CrossSection",)), ("CircularCrossSection", ("CrossSection",)),
    ("CircularHollowCrossSection", ("CrossSection",)), ("ComposedCrossSection", ("CrossSection", "ABC")),
    ("CircularComposedCrossSection", ("ComposedCrossSection",)), ("NumericalCrossSection", ("CrossSection",)),
    ("LibraryCrossSection", ("CrossSection",)), ("Node", ("_BrenkoObject",)), ("Beam", ("_BrenkoObject",)),
    ("CrossLink", ("_BrenkoObject",)), ("ArbitraryProfileSpan", ()), ("ArbitraryProfile", ("_BrenkoObject",)),
    ("HingeOnBeam", ("_BrenkoObject",)), ("HingeOnPlane", ("_BrenkoObject",)), ("Plane", ("_BrenkoObject",)),
    ("LineSupport", ("_BrenkoObject", "ABC")), ("LineSupportLine", ("LineSupport",)),
    ("LineSupportSurface", ("LineSupport",)), ("SurfaceSupportSurface", ("_BrenkoObject",)),
    ("OpenSlab", ("_BrenkoObject",)), ("InternalEdge", ("_BrenkoObject",)), ("PointSupport", ("_BrenkoObject",)),
    ("PointSupportLine", ("_BrenkoObject",)), ("RigidArm", ("_BrenkoObject",)), ("SectionOnBeam", ("_BrenkoObject",)),
    ("LoadGroup", ("_BrenkoObject",)), ("LoadCase", ("ABC", "_BrenkoObject")), ("PermanentLoadCase", ("LoadCase",)),
    ("VariableLoadCase", ("LoadCase",)), ("LoadCombination", ("_BrenkoObject",)),
    ("NonLinearLoadCombination", ("_BrenkoObject",)), ("ResultClass", ("_BrenkoObject",)),
    ("IntegrationStrip", ("_BrenkoObject",)), ("SectionOnPlane", ("_BrenkoObject",)),
    ("ProjectData", ("_BrenkoObject",)), ("MeshSetup", ("_BrenkoObject",)), ("SolverSetup", ("_BrenkoObject",)),
    ("Concrete", ("_BrenkoObject",)), ("FreeLoad", ("_BrenkoObject", "ABC")), ("FreeLineLoad", ("FreeLoad",)),
    ("FreePointLoad", ("FreeLoad",)), ("FreeSurfaceLoad", ("FreeLoad",)), ("LineLoad", ("_BrenkoObject",)),
    ("LineMomentOnBeam", ("_BrenkoObject",)), ("LineMomentOnPlane", ("_BrenkoObject",)),
    ("LineForceSurface", ("_BrenkoObject",)), ("PointLoadNode", ("_BrenkoObject",)), ("PointLoad", ("_BrenkoObject",)),
    ("PointMomentNode", ("_BrenkoObject",)), ("SurfaceLoad", ("_BrenkoObject",)), ("ThermalLoad", ("_BrenkoObject",)),
    ("ThermalSurfaceLoad", ("_BrenkoObject",)),
]

ABSTRACT = {
    "CrossSection": "Abstract base class of all cross sections.",
    "ComposedCrossSection": "Abstract base class of all cross sections, composed of two materials.",
    "LineSupport": " Abstract base class of all line supports. ",
    "LoadCase": " Abstract base class of all load cases. ",
    "FreeLoad": " Abstract base class of all free loads. ",
}

XYZ = "X 0, Y 1, Z 2"
GL = "GLOBAL 0, LOCAL 1"
ABS_REL = "ABSOLUTE 0, RELATIVE 1"
START_END = "FROM_START 0, FROM_END 1"
FREEDOM3 = "FREE 0, RIGID 1, FLEXIBLE 2"

ENUMS = {
    "NonLinearFunction.Type": "TRANSLATION 0, ROTATION 1, NONLINEAR_SUBSOIL 2",
    "NonLinearFunction.Support": "RIGID 0, FREE 1, FLEXIBLE 2",
    "Subsoil.C1z": "FLEXIBLE 0, NONLINEAR_FUNCTION 1",
    "Orthotropy._Type": "STANDARD 3",
    "LibraryCrossSection.Section": (
        "I 1, RECTANGULAR_HOLLOW 2, CIRCULAR_HOLLOW 3, L 4, CHANNEL 5, T 6, FULL_RECTANGULAR 7, FULL_CIRCULAR 11, "
        "ASYMMETRIC_I 101, ROLLED_Z 102, GENERAL_COLD_FORMED 110, COLD_FORMED_ANGLE 111, COLD_FORMED_CHANNEL 112, "
        "COLD_FORMED_Z 113, COLD_FORMED_C 114, COLD_FORMED_OMEGA 115, COLD_FORMED_C_EAVES_BEAM 116, "
        "COLD_FORMED_C_PLUS 117, COLD_FORMED_ZED 118, COLD_FORMED_ZED_ASYMMETRIC_LIPS 119, "
        "COLD_FORMED_ZED_INCLINED_LIP 120, COLD_FORMED_SIGMA 121, COLD_FORMED_SIGMA_STIFFENED 122, "
        "COLD_FORMED_SIGMA_PLUS 123, COLD_FORMED_SIGMA_EAVES_BEAM 124, COLD_FORMED_SIGMA_PLUS_EAVES_BEAM 125, "
        "COLD_FORMED_ZED_BOTH_LIPS_INCLINED 126, COLD_FORMED_I_PLUS 127, COLD_FORMED_IS_PLUS 128, "
        "COLD_FORMED_SIGMA_ASYMMETRIC 129, COLD_FORMED_2C 130, RAIL_TYPE_KA 150, RAIL_TYPE_KF 151, RAIL_TYPE_KG 152, "
        "SFB 153, IFBA 154, IFBB 155, THQ 156, VIRTUAL_JOIST 160, MINUS_L 1002"),
    "ArbitraryProfileSpan.TypeOfCss": "PRISMATIC 0, PARAM_HAUNCH 1, TWO_CSS 2",
    "ArbitraryProfileSpan.Alignment": (
        "DEFAULT 0, CENTER_LINE 1, TOP_SURFACE 2, BOTTOM_SURFACE 3, LEFT_SURFACE 4, RIGHT_SURFACE 5, TOP_LEFT 6, "
        "TOP_RIGHT 7, BOTTOM_LEFT 8, BOTTOM_RIGHT 9"),
    "ArbitraryProfile.CDef": ABS_REL,
    "HingeOnBeam.Position": "BEGIN 0, END 1, BOTH 2",
    "HingeOnBeam.Freedom": FREEDOM3,
    "HingeOnPlane.CDef": ABS_REL, "HingeOnPlane.Freedom": FREEDOM3, "HingeOnPlane.Origin": START_END,
    "Plane.FEMModel": "ISOTROPIC 0, ORTHOTROPIC 1", "Plane.Type": "PLATE 0, WALL 1, SHELL 2",
    "LineSupport.Constraint": "FIXED 0, HINGED 1, SLIDING 2, CUSTOM 3",
    "LineSupport.Type": "LINE 0, FOUNDATION_STRIP 1, WALL 2",
    "LineSupport.Freedom": (
        "FREE 0, RIGID 1, FLEXIBLE 2, RIGID_PRESS_ONLY 3, RIGID_TENSION_ONLY 4, FLEXIBLE_PRESS_ONLY 5, "
        "FLEXIBLE_TENSION_ONLY 6, NONLINEAR 7"),
    "LineSupport.CSys": GL, "LineSupport.CDef": ABS_REL, "LineSupport.Extent": "FULL 0, SPAN 1",
    "LineSupport.Origin": START_END,
    "PointSupport.Constraint": "FIXED 0, HINGED 1, SLIDING 2, CUSTOM 3",
    "PointSupport.Type": "STANDARD 0, PAD_FOUNDATION 1, COLUMN 2",
    "PointSupport.Freedom": FREEDOM3, "PointSupport.CSys": GL,
    "PointSupportLine.Freedom": FREEDOM3, "PointSupportLine.CSys": GL, "PointSupportLine.CDef": ABS_REL,
    "PointSupportLine.Origin": START_END,
    "SectionOnBeam.CDef": ABS_REL, "SectionOnBeam.Origin": START_END,
    "LoadGroup.LoadOption": "PERMANENT 0, VARIABLE 1, ACCIDENTAL 2, SEISMIC 3",
    "LoadGroup.RelationOption": "STANDARD 0, EXCLUSIVE 1, TOGETHER 2",
    "LoadGroup.LoadTypeOption": (
        "CAT_A 0, CAT_B 1, CAT_C 2, CAT_D 3, CAT_E 4, CAT_F 5, CAT_G 6, CAT_H 7, SNOW 8, WIND 11, TEMPERATURE 12, "
        "RAIN_WATER 20, CONSTRUCTION_LOADS 21"),
    "LoadCase.ActionType": "PERMANENT 0, VARIABLE 1",
    "LoadCase.PermanentLoadType": "SELF_WEIGHT 0, STANDARD 1, PRIMARY_EFFECT 2",
    "LoadCase.VariableLoadType": "STATIC 0, PRIMARY_EFFECT 1",
    "LoadCase.Specification": "STANDARD 100, TEMPERATURE 101, STATIC_WIND 102, EARTHQUAKE 103, SNOW 104",
    "LoadCase.Duration": "LONG 0, MEDIUM 1, SHORT 2, INSTANTANEOUS 3",
    "LoadCase.Direction": "NEG_Z 0, POS_Z 1, NEG_Y 2, POS_Y 3, NEG_X 4, POS_X 5",
    "LoadCombination.Type": (
        "ENVELOPE_ULTIMATE 0, ENVELOPE_SERVICEABILITY 1, LINEAR_ULTIMATE 2, LINEAR_SERVICEABILITY 3, "
        "EN_ULS_SET_B 4, EN_ACC_ONE 5, EN_ACC_TWO 6, EN_SEISMIC 7, EN_SLS_CHAR 8, EN_SLS_FREQ 9, EN_SLS_QUASI 10, "
        "EN_ULS_SET_C 11"),
    "NonLinearLoadCombination.Type": "ULTIMATE 0, SERVICEABILITY 1",
    "IntegrationStrip._EffectiveWidthGeometry": "CONSTANT_SYMMETRIC 0, CONSTANT_ASYMMETRIC 1",
    "IntegrationStrip._EffectiveWidthDefinition": "WIDTH 0, NUMBER_OF_THICKNESS 1",
    "SectionOnPlane.Draw": "UPRIGHT_TO_ELEMENT 0, ELEMENT_PLANE 1, X_DIRECTION 2, Y_DIRECTION 3, Z_DIRECTION 4",
    "Concrete.ECPart": "GENERAL 0, BRIDGES 1",
    "FreeLoad.Direction": XYZ, "FreeLoad.Select": "AUTO 0, SELECT 1", "FreeLoad.Type": "FORCE 0",
    "FreeLoad.Validity": "ALL 0, NEG_Z 1, POS_Z 2, FROM_TO 3, ZERO_Z 4, NEG_Z_INCL_ZERO 5, POS_Z_INCL_ZERO 6",
    "FreeLoad.CSys": "GLOBAL 0, MEMBER_LCS 1, LOAD_LCS 2", "FreeLoad.Location": "LENGTH 0, PROJECTION 1",
    "FreeLineLoad.Distribution": "UNIFORM 0, TRAPEZOIDAL 1",
    "FreeSurfaceLoad.Distribution": "UNIFORM 0, DIR_X 1, DIR_Y 2, POINTS 3",
    "LineLoad.CSys": GL, "LineLoad.CDef": ABS_REL, "LineLoad.Direction": XYZ,
    "LineLoad.Distribution": "UNIFORM 0, TRAPEZOIDAL 1", "LineLoad.Origin": START_END,
    "LineLoad.Type": "FORCE 0, SELF_WEIGHT 1",
    "LineMomentOnBeam.CDef": ABS_REL, "LineMomentOnBeam.Direction": XYZ, "LineMomentOnBeam.Origin": START_END,
    "LineMomentOnPlane.CDef": ABS_REL, "LineMomentOnPlane.Direction": XYZ, "LineMomentOnPlane.Origin": START_END,
    "LineForceSurface.CSys": GL, "LineForceSurface.Direction": XYZ,
    "LineForceSurface.Distribution": "UNIFORM 0, TRAPEZOIDAL 1", "LineForceSurface.Location": "LENGTH 0, PROJECTION 1",
    "LineForceSurface.CDef": ABS_REL, "LineForceSurface.Origin": START_END,
    "PointLoadNode.CSys": GL, "PointLoadNode.Direction": XYZ,
    "PointLoad.CSys": GL, "PointLoad.CDef": ABS_REL, "PointLoad.Direction": XYZ,
    "PointLoad.Distribution": "UNIFORM 0, TRAPEZOIDAL 1", "PointLoad.Origin": START_END, "PointLoad.Type": "FORCE 0",
    "PointMomentNode.CSys": GL, "PointMomentNode.Direction": XYZ,
    "SurfaceLoad.Direction": XYZ, "SurfaceLoad.Type": "FORCE 0, SELF_WEIGHT 1", "SurfaceLoad.CSys": GL,
    "SurfaceLoad.Location": "LENGTH 0, PROJECTION 1",
    "ThermalLoad.Distribution": "CONSTANT 0, LINEAR 1", "ThermalLoad.CDef": ABS_REL, "ThermalLoad.Origin": START_END,
    "ThermalSurfaceLoad.Distribution": "CONSTANT 0, LINEAR 1",
}


def resolve(path):
    obj = o
    for part in path.split("."):
        obj = getattr(obj, part)
    return obj


def test_namespace_order():
    names = [n for n in vars(o) if not n.startswith("__")]
    imports = ["ABC", "abstractmethod", "Enum", "Dict", "Tuple", "List", "Union", "Any", "Optional"]
    assert names == imports + [name for name, _ in CATALOGUE]
    assert o.Enum is enum.Enum and o.Optional is typing.Optional


@pytest.mark.parametrize("name, bases", CATALOGUE)
def test_class_statement(name, bases):
    cls = getattr(o, name)
    assert cls.__module__ == "lumora.external.brenko.object"
    assert tuple(b.__name__ for b in cls.__bases__) == (bases or ("object",))
    assert cls.__doc__ == ABSTRACT.get(name)
    assert bool(getattr(cls, "__abstractmethods__", ())) == (name in ABSTRACT)


def test_enumeration_count_and_order():
    found = [f"{c}.{n}" for c, _ in CATALOGUE for n, v in vars(getattr(o, c)).items()
             if isinstance(v, type) and issubclass(v, enum.Enum)]
    assert found == list(ENUMS) and len(found) == 91


@pytest.mark.parametrize("path, members", ENUMS.items())
def test_enumeration_members(path, members):
    cls = resolve(path)
    assert cls.__bases__ == (enum.Enum,)
    assert cls.__qualname__ == path and cls.__module__ == o.__name__
    expected = [(m.split()[0], int(m.split()[1])) for m in members.split(", ")]
    assert [(m.name, m.value) for m in cls] == expected
    for name, value in expected:
        assert cls(value) is cls[name]
        assert cls[name] != value
        assert str(cls[name]) == f"{path.split('.')[-1]}.{name}"
    with pytest.raises(ValueError):
        cls(max(v for _, v in expected) + 1)


@pytest.mark.parametrize("sub, base, names", [
    ("LineSupportLine", "LineSupport", "Constraint Type Freedom CSys CDef Extent Origin"),
    ("LineSupportSurface", "LineSupport", "Constraint Type Freedom CSys CDef Extent Origin"),
    ("PermanentLoadCase", "LoadCase", "ActionType PermanentLoadType VariableLoadType Specification Duration Direction"),
    ("VariableLoadCase", "LoadCase", "ActionType PermanentLoadType VariableLoadType Specification Duration Direction"),
    ("FreeLineLoad", "FreeLoad", "Direction Select Type Validity CSys Location"),
    ("FreePointLoad", "FreeLoad", "Direction Select Type Validity CSys Location"),
    ("FreeSurfaceLoad", "FreeLoad", "Direction Select Type Validity CSys Location"),
])
def test_enumerations_shared_with_subclasses(sub, base, names):
    for n in names.split():
        assert getattr(getattr(o, sub), n) is getattr(getattr(o, base), n)


@pytest.mark.parametrize("a, b", [
    ("HingeOnBeam.Freedom.FREE", "HingeOnPlane.Freedom.FREE"),
    ("PointSupport.Freedom.RIGID", "PointSupportLine.Freedom.RIGID"),
    ("PointSupport.Freedom.RIGID", "LineSupport.Freedom.RIGID"),
    ("ArbitraryProfile.CDef.ABSOLUTE", "HingeOnPlane.CDef.ABSOLUTE"),
    ("SectionOnBeam.CDef.RELATIVE", "HingeOnPlane.CDef.RELATIVE"),
    ("Plane.Type.WALL", "LineSupport.Type.FOUNDATION_STRIP"),
    ("LoadCombination.Type.ENVELOPE_ULTIMATE", "NonLinearLoadCombination.Type.ULTIMATE"),
    ("LineForceSurface.CSys.GLOBAL", "PointLoadNode.CSys.GLOBAL"),
    ("ThermalLoad.Distribution.CONSTANT", "ThermalSurfaceLoad.Distribution.CONSTANT"),
    ("FreeLineLoad.Distribution.TRAPEZOIDAL", "LineLoad.Distribution.TRAPEZOIDAL"),
])
def test_like_named_enumerations_are_distinct(a, b):
    ma, mb = resolve(a), resolve(b)
    assert ma.value == mb.value and ma != mb and type(ma) is not type(mb)


FREEDOM_DOC = """
        - **FREE** - The support is free in the specified direction. That is it imposes no constraint in the direction.
        - **RIGID** - The support in fully rigid in the specified direction.
        - **FLEXIBLE** - The support is flexible (elastic) in the specified direction. The user has to define the
          required stiffness of the support.
        """


def bullets(*lines):
    return "\n" + "".join(f"        - **{line}\n" for line in lines) + "        "


@pytest.mark.parametrize("path, doc", [
    ("HingeOnBeam.Freedom", FREEDOM_DOC), ("HingeOnPlane.Freedom", FREEDOM_DOC),
    ("PointSupport.Freedom", FREEDOM_DOC), ("PointSupportLine.Freedom", FREEDOM_DOC),
    ("ArbitraryProfile.CDef", bullets("ABSOLUTE** - absolute", "RELATIVE** - relative")),
    ("LoadCase.Direction", bullets("NEG_Z** - -Z", "POS_Z** - +Z", "NEG_Y** - -Y", "POS_Y** - +Y",
                                   "NEG_X** - -X", "POS_X** - +X")),
    ("Concrete.ECPart", bullets("GENERAL** - concrete EN 1992-1-1", "BRIDGES** - concrete EN 1992-2")),
    ("LineSupport.Extent", bullets("FULL** - support across the full length", "SPAN** - support across a span")),
    ("HingeOnPlane.Origin", bullets("FROM_START** - position is measured from the beginning of the plane edge",
                                    "FROM_END** - position is measured from the end of the plane edge")),
    ("PointLoad.CDef", bullets(
        "ABSOLUTE** - absolute, where the coordinate must lie between 0 and the length of the beam",
        "RELATIVE** - relative, where the coordinate must lie between 0 and 1")),
    ("LineForceSurface.CDef", bullets(
        "ABSOLUTE** - absolute, where the coordinate must lie between 0 and the length of the plane edge",
        "RELATIVE** - relative, where the coordinate must lie between 0 and 1")),
])
def test_enumeration_docs(path, doc):
    assert resolve(path).__doc__ == doc


def test_alignment_doc_has_no_text_for_the_corners():
    lines = [line.strip() for line in o.ArbitraryProfileSpan.Alignment.__doc__.strip().splitlines()]
    assert lines[1].startswith('- **CENTER_LINE** - see "Centre line" at ')
    assert lines[6:] == ["- **TOP_LEFT** -", "- **TOP_RIGHT** -", "- **BOTTOM_LEFT** -", "- **BOTTOM_RIGHT** -"]


# ---------------------------------------------------------------------------------------
# Signatures: "name: annotation = default", keyword-only parameters after "*".

def render_annotation(a):
    if isinstance(a, str):
        return repr(a)
    if isinstance(a, type):
        return a.__qualname__
    return str(a).replace("lumora.external.brenko.object.", "").replace("typing.", "")


def render(fn):
    parts, star = [], False
    for p in list(inspect.signature(fn).parameters.values())[1:]:
        if p.kind is p.KEYWORD_ONLY and not star:
            parts.append("*")
            star = True
        text = p.name + (": " + render_annotation(p.annotation) if p.annotation is not p.empty else "")
        if p.default is not p.empty:
            d = p.default
            text += " = " + (str(d) if isinstance(d, enum.Enum) else repr(d))
        parts.append(text)
    return ", ".join(parts)


def opt(names, ann="float", default="None"):
    return ", ".join(f"{n}: {ann} = {default}" for n in names.split())


ID = "object_id: int, name: str"
SIX = "x y z rx ry rz"


def ls_components(freedom, functions=True):
    out = []
    for c in SIX.split():
        out.append(f"{c}: {freedom} = None, stiffness_{c}: float = None")
        if functions:
            out.append(f"function_{c}: NonLinearFunction = None")
    return ", ".join(out)


# The annotations that the running interpreter writes in its own way (3.14: Optional[X] as X | None)
# are given as objects and rendered there.
R = render_annotation
EDGE = R(Union[Tuple["Plane", int], "InternalEdge"])
EDGE_PLANE = R(Union[Tuple[o.Plane, int], "InternalEdge"])
P3 = "Tuple[float, float, float]"
NUMERICAL = ("A Ay Az AL AD cYUCS cZUCS alpha Iy Iz Wely Welz Wply Wplz Mply_plus Mply_min Mplz_plus Mplz_min dy dz "
             "It Iw beta_y beta_z")

SIGNATURES = {
    "_BrenkoObject": ID,
    "Layer": f"{ID}, comment: str = None, structural_model_only: bool = None, current_used_activity: bool = None",
    "Material": ID,
    "NonLinearFunction": f"{ID}, function_type: NonLinearFunction.Type, positive_end: NonLinearFunction.Support, "
                         "negative_end: NonLinearFunction.Support, impulse: List[Tuple[float, float]]",
    "Subsoil": f"{ID}, stiffness: float, c1x: float = None, c1y: float = None, c1z: Subsoil.C1z = None, "
               "nonlinear_function: NonLinearFunction = None, c2x: float = None, c2y: float = None, "
               "is_drained: bool = None, water_air_in_clay_subgrade: bool = None, "
               + opt("specific_weight fi sigma_oc c cu"),
    "Orthotropy": f"{ID}, material: Material, thickness: float, " + opt("D11 D22 D12 D33 D44 D55 d11 d22 d12 d33 kxy kyx"),
    "CrossSection": f"{ID}, material: Material",
    "RectangularCrossSection": f"{ID}, material: Material, width: float, height: float",
    "CircularCrossSection": f"{ID}, material: Material, diameter: float",
    "CircularHollowCrossSection": f"{ID}, material: Material, diameter: float, thickness: float",
    "ComposedCrossSection": f"{ID}, material: Material, material_2: Material",
    "CircularComposedCrossSection": f"{ID}, material: Material, material_2: Material, diameter: float, thickness: float",
    "NumericalCrossSection": f"{ID}, material: Material, *, " + opt(NUMERICAL),
    "LibraryCrossSection": f"{ID}, material: Material, section: LibraryCrossSection.Section, profile: str",
    "Node": f"{ID}, x: float, y: float, z: float",
    "Beam": f"{ID}, begin_node: Node, end_node: Node, cross_section: CrossSection, ez: float = None, "
            "lcs_rotation: float = None, layer: Layer = None",
    "CrossLink": f"{ID}, beam_1: Beam, beam_2: Beam",
    "ArbitraryProfileSpan": "length: float, type_of_css: ArbitraryProfileSpan.TypeOfCss, "
                            "cross_section_start: CrossSection, cross_section_end: CrossSection, "
                            "alignment: ArbitraryProfileSpan.Alignment",
    "ArbitraryProfile": f"{ID}, beam: Beam, c_def: ArbitraryProfile.CDef, cross_section: CrossSection, "
                        "spans: List[ArbitraryProfileSpan]",
    "HingeOnBeam": f"{ID}, beam: Beam, position: HingeOnBeam.Position, "
                   + opt("freedom_ux freedom_uy freedom_uz freedom_fix freedom_fiy freedom_fiz",
                         "HingeOnBeam.Freedom", "Freedom.FREE") + ", "
                   + opt("stiffness_ux stiffness_uy stiffness_uz stiffness_fix stiffness_fiy stiffness_fiz",
                         "float", "0.0"),
    "HingeOnPlane": f"{ID}, edge: {EDGE}, "
                    + ", ".join(f"{c}: HingeOnPlane.Freedom = None, stiffness_{c}: float = None"
                                for c in "ux uy uz fix".split())
                    + ", c_def: HingeOnPlane.CDef = None, position_x1: float = None, position_x2: float = None, "
                      "origin: HingeOnPlane.Origin = None",
    "Plane": f"{ID}, thickness: float, material: Material, *, plane_type: Plane.Type = None, layer: Layer = None, "
             "corner_nodes: List[Node] = None, internal_nodes: List[Node] = None, swap_orientation: bool = None, "
             "lcs_rotation: float = None, fem_model: Plane.FEMModel = None, orthotropy: 'Orthotropy' = None, "
             f"center_node: Node = None, vertex_node: Node = None, axis: {P3} = None",
    "LineSupport": f"{ID}, {ls_components('LineSupport.Freedom')}, c_sys: LineSupport.CSys = None, "
                   "c_def: LineSupport.CDef = None, position_x1: float = None, position_x2: float = None, "
                   "origin: LineSupport.Origin = None",
    "LineSupportLine": f"{ID}, beam: Beam, {ls_components('LineSupport.Freedom')}, c_sys: LineSupport.CSys = None, "
                       "extent: LineSupport.Extent = None, c_def: LineSupport.CDef = None, "
                       "position_x1: float = None, position_x2: float = None, origin: LineSupport.Origin = None",
    "LineSupportSurface": f"{ID}, edge: {EDGE_PLANE}, {ls_components('LineSupport.Freedom', False)}, "
                          "c_sys: LineSupport.CSys = None, c_def: LineSupport.CDef = None, "
                          "position_x1: float = None, position_x2: float = None, origin: LineSupport.Origin = None",
    "SurfaceSupportSurface": f"{ID}, plane: Plane, subsoil: Subsoil",
    "OpenSlab": f"{ID}, plane: Plane, corner_nodes: List[Node]",
    "InternalEdge": f"{ID}, plane: Plane, node_1: Node, node_2: Node",
    "PointSupport": f"{ID}, node: Node, spring_type: PointSupport.Type, freedom: Tuple[" + ", ".join(
        ["PointSupport.Freedom"] * 6) + "], stiffness: Tuple[" + ", ".join(["float"] * 6)
        + f"], c_sys: PointSupport.CSys, default_size: float = 0.2, angle: {P3} = None",
    "PointSupportLine": f"{ID}, beam: Beam, " + ", ".join(
        f"{c}: 'PointSupportLine.Freedom' = None, stiffness_{c}: float = None" for c in SIX.split())
        + ", default_size: float = None, c_sys: 'PointSupportLine.CSys' = None, c_def: 'PointSupportLine.CDef' = None, "
          "position_x: float = None, origin: 'PointSupportLine.Origin' = None, repeat: int = None, "
          "delta_x: float = None",
    "RigidArm": f"{ID}, master_node: Node, slave_node: Node, hinge_on_master: bool, hinge_on_slave: bool",
    "SectionOnBeam": f"{ID}, beam: Beam, c_def: SectionOnBeam.CDef, position_x: float, origin: SectionOnBeam.Origin, "
                     "repeat: int, delta_x: float",
    "LoadGroup": f"{ID}, load_option: LoadGroup.LoadOption, relation: LoadGroup.RelationOption = None, "
                 "load_type: LoadGroup.LoadTypeOption = None",
    "LoadCase": f"{ID}, description: str, action_type: LoadCase.ActionType, load_group: LoadGroup",
    "PermanentLoadCase": f"{ID}, description: str, load_group: LoadGroup, load_type: LoadCase.PermanentLoadType, "
                         "direction: LoadCase.Direction = None, primary_effect: LoadCase = None",
    "VariableLoadCase": f"{ID}, description: str, load_group: LoadGroup, load_type: LoadCase.VariableLoadType, "
                        "specification: LoadCase.Specification = None, duration: LoadCase.Duration = None, "
                        "primary_effect: LoadCase = None, master: str = None",
    "LoadCombination": f"{ID}, combination_type: LoadCombination.Type, load_cases: Dict[LoadCase, float], *, "
                       "description: str = None",
    "NonLinearLoadCombination": f"{ID}, combination_type: NonLinearLoadCombination.Type, "
                                "load_cases: Dict[LoadCase, float], *, description: str = None",
    "ResultClass": f"{ID}, combinations: List[LoadCombination], "
                   "nonlinear_combinations: List[NonLinearLoadCombination]",
    "IntegrationStrip": f"{ID}, plane: Plane, point_1: {P3}, point_2: {P3}, width: float, "
                        "effective_width_geometry: IntegrationStrip._EffectiveWidthGeometry = "
                        "_EffectiveWidthGeometry.CONSTANT_SYMMETRIC, "
                        "effective_width_definition: IntegrationStrip._EffectiveWidthDefinition = "
                        "_EffectiveWidthDefinition.WIDTH",
    "SectionOnPlane": f"{ID}, point_1: {P3}, point_2: {P3}, draw: 'SectionOnPlane.Draw' = None, "
                      f"direction_of_cut: {P3} = None",
    "ProjectData": "*, " + opt("name part description author date", "str"),
    "MeshSetup": "*, average_1d: float = 1.0, average_2d: float = 1.0, division_2d_1d: int = 50",
    "SolverSetup": "*, neglect_shear_force_deformation: bool = None, bending_theory: str = None, "
                   "solver_type: str = None, number_of_sections: float = None, reinforcement_coefficient: float = None",
    "Concrete": f"{ID}, part: Concrete.ECPart, " + opt(
        "thermal_expansion unit_mass wet_density e_modulus poisson g_modulus log_decrement specific_heat "
        "thermal_conductivity") + ", *, fck: float = None",
    "FreeLoad": f"{ID}, load_case: LoadCase, direction: FreeLoad.Direction, select: FreeLoad.Select, "
                "validity: FreeLoad.Validity = None, load_type: FreeLoad.Type = None, c_sys: FreeLoad.CSys = None",
    "FreeLineLoad": f"{ID}, load_case: LoadCase, point_1: Tuple[float, float], point_2: Tuple[float, float], "
                    "direction: FreeLoad.Direction, magnitude_1: float, magnitude_2: float, "
                    "distribution: FreeLineLoad.Distribution = Distribution.TRAPEZOIDAL, "
                    "validity: FreeLoad.Validity = Validity.ALL, load_type: FreeLoad.Type = Type.FORCE, "
                    "select: FreeLoad.Select = Select.AUTO, system: FreeLoad.CSys = CSys.GLOBAL, "
                    "location: FreeLoad.Location = Location.LENGTH",
    "FreePointLoad": f"{ID}, load_case: LoadCase, direction: FreeLoad.Direction, magnitude: float, "
                     "position: Tuple[float, float], load_type: FreeLoad.Type = Type.FORCE, "
                     "validity: FreeLoad.Validity = Validity.ALL, select: FreeLoad.Select = Select.AUTO, "
                     "system: FreeLoad.CSys = CSys.GLOBAL",
    "FreeSurfaceLoad": f"{ID}, load_case: LoadCase, direction: FreeLoad.Direction, q1: float, q2: float = None, "
                       "q3: float = None, points: List[Tuple[float, float]] = None, "
                       "distribution: FreeSurfaceLoad.Distribution = None, load_type: FreeLoad.Type = None, "
                       "validity: FreeLoad.Validity = None, system: FreeLoad.CSys = None, "
                       "location: FreeLoad.Location = None, selection: List[Plane] = None",
    "LineLoad": f"{ID}, load_case: LoadCase, beam: Beam, load_type: LineLoad.Type, "
                "distribution: LineLoad.Distribution, load_start: float, load_end: float, "
                "direction: LineLoad.Direction, c_sys: LineLoad.CSys, position_start: float, position_end: float, "
                "c_def: LineLoad.CDef, origin: LineLoad.Origin, ey: float, ez: float",
    "LineMomentOnBeam": f"{ID}, beam: Beam, load_case: LoadCase, m1: float, m2: float = None, "
                        "direction: LineMomentOnBeam.Direction = None, c_def: LineMomentOnBeam.CDef = None, "
                        "position_x1: float = None, position_x2: float = None, origin: LineMomentOnBeam.Origin = None",
    "LineMomentOnPlane": f"{ID}, edge: {EDGE_PLANE}, load_case: LoadCase, m1: float, m2: float = None, "
                         "direction: LineMomentOnPlane.Direction = None, c_def: LineMomentOnPlane.CDef = None, "
                         "position_x1: float = None, position_x2: float = None, "
                         "origin: LineMomentOnPlane.Origin = None",
    "LineForceSurface": f"{ID}, edge: {EDGE}, load_case: LoadCase, p1: float, p2: float = None, "
                        "direction: LineForceSurface.Direction = None, location: LineForceSurface.Location = None, "
                        "c_sys: LineForceSurface.CSys = None, c_def: LineForceSurface.CDef = None, "
                        "position_x1: float = None, position_x2: float = None, origin: LineForceSurface.Origin = None",
    "PointLoadNode": f"{ID}, node: Node, load_case: LoadCase, load: float, direction: PointLoadNode.Direction = None, "
                     f"c_sys: PointLoadNode.CSys = None, angle: {P3} = None",
    "PointLoad": f"{ID}, load_case: LoadCase, beam: Beam, direction: PointLoad.Direction, load_type: PointLoad.Type, "
                 "load_value: float, c_sys: PointLoad.CSys = None, c_def: PointLoad.CDef = None, "
                 "position_x: float = None, origin: PointLoad.Origin = None, repeat: int = None, ey: float = None, "
                 f"ez: float = None, *, angle: {P3} = None",
    "PointMomentNode": f"{ID}, node: Node, load_case: LoadCase, load: float, direction: PointMomentNode.Direction, "
                       "c_sys: PointMomentNode.CSys",
    "SurfaceLoad": f"{ID}, load_case: LoadCase, plane: Plane, direction: SurfaceLoad.Direction, "
                   "load_type: SurfaceLoad.Type, load_value: float, c_sys: SurfaceLoad.CSys, "
                   "location: SurfaceLoad.Location",
    "ThermalLoad": f"{ID}, load_case: LoadCase, beam: Beam, distribution: ThermalLoad.Distribution, "
                   + ", ".join(f"{n}: float" for n in
                               "delta left_delta right_delta top_delta bottom_delta position_start position_end".split())
                   + ", c_def: ThermalLoad.CDef, origin: ThermalLoad.Origin",
    "ThermalSurfaceLoad": f"{ID}, load_case: LoadCase, plane: Plane, " + opt("delta top_delta bottom_delta"),
}


def test_every_class_has_a_signature_row():
    assert list(SIGNATURES) == [name for name, _ in CATALOGUE]


@pytest.mark.parametrize("name, signature", SIGNATURES.items())
def test_constructor_signature(name, signature):
    init = getattr(o, name).__init__
    assert render(init) == signature
    assert "return" not in init.__annotations__


@pytest.mark.parametrize("name, defaults, kwdefaults", [
    ("Beam", (None, None, None), None),
    ("HingeOnBeam", (o.HingeOnBeam.Freedom.FREE,) * 6 + (0.0,) * 6, None),
    ("PointSupport", (0.2, None), None),
    ("LineSupport", (None,) * 23, None),
    ("LineSupportLine", (None,) * 24, None),
    ("LineSupportSurface", (None,) * 17, None),
    ("PointSupportLine", (None,) * 19, None),
    ("SurfaceSupportSurface", None, None),
    ("Plane", None, dict.fromkeys("plane_type layer corner_nodes internal_nodes swap_orientation lcs_rotation "
                                  "fem_model orthotropy center_node vertex_node axis".split())),
    ("PointLoad", (None,) * 7, {"angle": None}),
    ("MeshSetup", None, {"average_1d": 1.0, "average_2d": 1.0, "division_2d_1d": 50}),
    ("LineForceSurface", (None,) * 8, None),
    ("IntegrationStrip", (o.IntegrationStrip._EffectiveWidthGeometry(0),
                          o.IntegrationStrip._EffectiveWidthDefinition(0)), None),
    ("FreeLineLoad", (o.FreeLineLoad.Distribution.TRAPEZOIDAL, o.FreeLoad.Validity.ALL, o.FreeLoad.Type.FORCE,
                      o.FreeLoad.Select.AUTO, o.FreeLoad.CSys.GLOBAL, o.FreeLoad.Location.LENGTH), None),
])
def test_defaults_are_the_objects_themselves(name, defaults, kwdefaults):
    init = getattr(o, name).__init__
    assert init.__kwdefaults__ == kwdefaults
    if defaults is None:
        assert init.__defaults__ is None
    else:
        assert len(init.__defaults__) == len(defaults)
        assert all(a is b or (a == b and type(a) is type(b)) for a, b in zip(init.__defaults__, defaults))


RESULTS = {
    "_BrenkoObject": "object_id: int; name: str",
    "NonLinearFunction": "impulse: List[Tuple[float, float]]",
    "Subsoil": f"nonlinear_function: {R(Optional[o.NonLinearFunction])}",
    "Beam": "begin_node: Node; end_node: Node; cross_section: CrossSection; ez: float",
    "ArbitraryProfileSpan": "cross_section_start: CrossSection; cross_section_end: CrossSection",
    "ArbitraryProfile": "beam: Beam; cross_section: CrossSection; spans: List[ArbitraryProfileSpan]",
    "HingeOnBeam": "beam: Beam; freedom: Tuple[" + ", ".join(["ForwardRef('HingeOnBeam.Freedom')"] * 6)
                   + "]; stiffness: Tuple[" + ", ".join(["float"] * 6) + "]",
    "HingeOnPlane": "plane: 'Plane'",
    "Plane": "corner_nodes: List[Node]; internal_nodes: List[Node]; swap_orientation: bool; lcs_rotation: float",
    "LineSupport": "constraint: 'LineSupport.Constraint'; freedom: Tuple["
                   + ", ".join(["ForwardRef('LineSupport.Freedom')"] * 6) + "]; stiffness: Tuple["
                   + ", ".join([R(Optional[float])] * 6) + "]; "
                   + "; ".join(f"function_{c}: {R(Optional[o.NonLinearFunction])}" for c in SIX.split()),
    "LineSupportLine": "beam: Beam; spring_type: LineSupport.Type",
    "LineSupportSurface": "plane: Plane",
    "SurfaceSupportSurface": "plane: Plane; subsoil: Subsoil",
    "OpenSlab": "plane: Plane; corner_nodes: List[Node]",
    "InternalEdge": "plane: Plane; node_1: Node; node_2: Node",
    "PointSupport": "node: Node; constraint: 'PointSupport.Constraint'",
    "RigidArm": "master_node: Node; slave_node: Node",
    "SectionOnBeam": "beam: Beam",
    "LoadGroup": f"relation: {R(Optional['LoadGroup.RelationOption'])}; "
                 f"load_type: {R(Optional['LoadGroup.LoadTypeOption'])}",
    "LoadCase": "load_group: LoadGroup; "
                f"load_type: {R(Union['LoadCase.PermanentLoadType', 'LoadCase.VariableLoadType'])}; "
                f"direction: {R(Optional['LoadCase.Direction'])}; "
                f"specification: {R(Optional['LoadCase.Specification'])}; "
                f"duration: {R(Optional['LoadCase.Duration'])}; master: {R(Optional[str])}; "
                f"primary_effect: {R(Optional['LoadCase'])}",
    "PermanentLoadCase": f"load_type: LoadCase.PermanentLoadType; direction: {R(Optional[o.LoadCase.Direction])}; "
                         "specification: None; duration: None; master: None; "
                         f"primary_effect: {R(Optional['LoadCase'])}",
    "VariableLoadCase": f"load_type: LoadCase.VariableLoadType; master: {R(Optional[str])}; "
                        f"specification: {R(Optional[o.LoadCase.Specification])}; "
                        f"duration: {R(Optional[o.LoadCase.Duration])}; "
                        f"direction: None; primary_effect: {R(Optional['LoadCase'])}",
    "LoadCombination": "load_cases: Dict[LoadCase, float]",
    "NonLinearLoadCombination": "load_cases: Dict[LoadCase, float]",
    "ResultClass": "combinations: List[LoadCombination]; nonlinear_combinations: List[NonLinearLoadCombination]",
    "IntegrationStrip": "plane: Plane",
    "Concrete": "ec_part: 'Concrete.ECPart'",
    "FreeLoad": "load_case: LoadCase",
    "FreeSurfaceLoad": f"q2: {R(Optional[float])}; q3: {R(Optional[float])}; "
                       f"points: {R(Optional[List[Tuple[float, float]]])}; "
                       f"distribution: 'FreeSurfaceLoad.Distribution'; selection: {R(Optional[List[o.Plane]])}",
    "LineLoad": "beam: Beam; load_case: LoadCase",
    "LineMomentOnPlane": "plane: Plane",
    "LineForceSurface": "plane: Plane; load_case: LoadCase; c_sys: 'LineForceSurface.CSys'; "
                        "location: 'LineForceSurface.Location'; distribution: 'LineForceSurface.Distribution'; "
                        f"c_def: 'LineForceSurface.CDef'; position_x1: {R(Optional[float])}; "
                        f"position_x2: {R(Optional[float])}; "
                        "origin: 'LineForceSurface.Origin'",
    "PointLoadNode": "node: Node; load_case: LoadCase",
    "PointLoad": "beam: Beam; load_case: LoadCase",
    "PointMomentNode": "node: Node; load_case: LoadCase",
    "SurfaceLoad": "plane: Plane; load_case: LoadCase",
    "ThermalLoad": "beam: Beam; load_case: LoadCase",
}


@pytest.mark.parametrize("name", [name for name, _ in CATALOGUE])
def test_properties_and_serialize(name):
    cls = getattr(o, name)
    props = [(k, v) for k, v in vars(cls).items() if isinstance(v, property)]
    rendered = "; ".join(f"{k}: {render_annotation(v.fget.__annotations__['return'])}" for k, v in props)
    assert rendered == RESULTS.get(name, "")
    assert all(p.fset is None and p.fdel is None for _, p in props)
    serialize = vars(cls).get("_serialize")
    no_serialize = {"_BrenkoObject", "CrossSection", "ComposedCrossSection", "LineSupport", "FreeLoad"}
    assert (serialize is None) == (name in no_serialize)
    if serialize is not None:
        assert list(inspect.signature(serialize).parameters) == ["self"]
        expected = "Dict[str, Any]" if name == "Material" else "Dict[str, dict]"
        assert render_annotation(serialize.__annotations__["return"]) == expected


@pytest.mark.parametrize("name", ["CrossSection", "ComposedCrossSection", "LineSupport", "LoadCase", "FreeLoad"])
def test_abstract_bases_refuse_instances(name):
    with pytest.raises(TypeError, match="abstract"):
        getattr(o, name)(1, "x", None, None, None)


def test_load_case_abstract_members():
    assert o.LoadCase.__abstractmethods__ == frozenset(
        "__init__ load_type direction specification duration master primary_effect _serialize".split())
    assert o.LineSupport.__abstractmethods__ == frozenset({"__init__"})
    assert not o.LineSupportLine.__abstractmethods__


@pytest.mark.parametrize("name, builder", [
    ("Node", "create_node"), ("Layer", "create_layer"), ("Orthotropy", "create_orthotropy"),
    ("HingeOnBeam", "create_hinge_on_beam."), ("HingeOnPlane", "create_hinge_on_plane."),
    ("LineSupportLine", "create_line_support_on_beam"), ("LineForceSurface", "create_line_load_on_plane"),
    ("PointMomentNode", "create_point_moment_node."), ("Concrete", "update_concrete_material"),
    ("ThermalSurfaceLoad", "create_thermal_surface_load"),
])
def test_constructor_docs_name_the_builder(name, builder):
    method = builder.rstrip(".")
    assert getattr(o, name).__init__.__doc__ == (
        f"Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.{method}`"
        + ("." if builder.endswith(".") else ""))


def test_other_docs():
    assert o.Plane.__init__.__doc__ == (
        "Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_plane` or\n"
        "        :meth:`~.brenko.Model.create_circular_plane`")
    assert o.HingeOnBeam.freedom.__doc__ == o.HingeOnBeam.stiffness.__doc__ == " ux, uy, uz, fix, fiy, fiz "
    assert o.LineSupport.__init__.__doc__ is None
    for name, title in [("ProjectData", "Basic project data."), ("MeshSetup", "Mesh settings parameters."),
                        ("SolverSetup", "Solver setup.")]:
        assert getattr(o, name).__init__.__doc__.strip().splitlines()[0] == title


@pytest.mark.parametrize("enabled", [True, False])
def test_import_leaves_the_collector_as_it_found_it(enabled):
    """The load pauses the cyclic collector while it makes the module's classes; a fresh
    interpreter finds it as it was before the import, enabled or not."""
    code = ("import gc\n"
            f"gc.enable() if {enabled} else gc.disable()\n"
            "import lumora.external.brenko.object\n"
            "print(gc.isenabled())")
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True).stdout
    assert out.strip() == str(enabled)
