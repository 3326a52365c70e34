"""The geometry module's load sequence, namespace and declarations."""
import abc
import inspect
import logging
import math
import subprocess
import sys
import typing
import uuid

import numpy as np
import pytest

import lumora.core as core
import lumora.geometry as g
from lumora._vendor import trimesh

NAMES = [
    "copy", "logging", "math", "uuid", "warnings", "abstractmethod", "ABC", "tee",
    "Iterator", "TextIO", "Dict", "List", "Optional", "Tuple", "TypeVar", "Union", "cast",
    "Sequence", "Any", "Color", "ISCLOSE_ATOL", "ISCLOSE_RTOL", "File",
    "_removed_argument_deprecation", "np", "trimesh", "trimesh_logger", "logger", "T",
    "Vector", "_GLTF", "Material", "TransformableObject", "Group", "Point", "Line",
    "calculate_intersection_bounded_line_with_y", "calculate_intersection_extended_line_with_y",
    "line_is_horizontal", "line_is_vertical", "_between_bounds", "x_between_bounds",
    "y_between_bounds", "point_is_on_bounded_line", "calculate_intersection_extended_line_with_x",
    "get_line_function_parameters", "calculate_intersection_extended_lines",
    "calculate_intersection_bounded_line_extended_line", "calculate_intersection_bounded_lines",
    "Revolve", "LineRevolve", "Arc", "ArcRevolve", "Triangle", "CartesianAxes", "RDWGSConverter",
    "spherical_to_cartesian", "cartesian_to_spherical", "cylindrical_to_cartesian",
    "cartesian_to_cylindrical", "Extrusion", "ArcExtrusion", "CircularExtrusion",
    "RectangularExtrusion", "SquareBeam", "points_are_coplanar", "lines_in_same_plane",
    "calculate_distance_vector", "convert_points_for_lathe", "translation_matrix",
    "scaling_matrix", "rotation_matrix", "reflection_matrix", "unit_vector", "mirror_object",
    "volume_cone", "surface_cone_without_base", "surface_area_dome", "hex_to_rgb", "rgb_to_hex",
    "circumference_is_clockwise", "add_point", "get_vertices_faces", "find_overlap", "Pattern",
    "LinearPattern", "BidirectionalPattern", "Polygon", "Polyline", "Cone", "Sphere", "Torus",
    "TriangleAssembly", "_current_next", "GeoPoint", "GeoPolyline", "GeoPolygon", "_Mesh",
    "_parse_vertices_and_faces_from_obj", "_MeshAssembly",
    "_parse_vertices_and_grouped_faces_from_obj", "_parse_obj_material_library",
]

CLASSES = [n for n in NAMES[29:] if n[0].isupper() or n in ("_GLTF", "_Mesh", "_MeshAssembly")]
FUNCTIONS = [n for n in NAMES[29:] if n not in CLASSES]


def own_names(module):
    return [n for n in vars(module) if not (n.startswith("__") and n.endswith("__"))]


def test_namespace_holds_the_102_names_in_order():
    assert own_names(g) == NAMES
    assert len(CLASSES) == 33 and len(FUNCTIONS) == 40


@pytest.mark.parametrize(
    "name, value",
    [
        ("copy", __import__("copy")), ("math", math), ("uuid", uuid), ("np", np),
        ("trimesh", trimesh), ("abstractmethod", abc.abstractmethod), ("ABC", abc.ABC),
        ("Optional", typing.Optional), ("Any", typing.Any), ("Color", core.Color),
        ("File", core.File), ("ISCLOSE_ATOL", core.ISCLOSE_ATOL),
        ("_removed_argument_deprecation", core._removed_argument_deprecation),
    ],
)
def test_imported_names_are_the_imported_objects(name, value):
    assert getattr(g, name) is value


def test_loggers_and_type_variable():
    assert g.trimesh_logger is logging.getLogger("trimesh")
    assert g.logger is logging.getLogger("lumora")
    assert isinstance(g.T, typing.TypeVar) and g.T.__name__ == "T"


@pytest.mark.parametrize("name", FUNCTIONS)
def test_functions_carry_name_module_and_qualname(name):
    f = getattr(g, name)
    assert (f.__name__, f.__qualname__, f.__module__) == (name, name, "lumora.geometry")


@pytest.mark.parametrize(
    "name, bases",
    [
        ("Vector", (object,)), ("_GLTF", (object,)), ("Material", (object,)),
        ("TransformableObject", (abc.ABC,)), ("Group", ("TransformableObject",)),
        ("Point", (object,)), ("Line", ("TransformableObject",)),
        ("Revolve", ("TransformableObject", abc.ABC)), ("LineRevolve", ("Revolve",)),
        ("Arc", ("TransformableObject",)), ("ArcRevolve", ("Revolve",)), ("Triangle", (object,)),
        ("CartesianAxes", ("Group",)), ("RDWGSConverter", (object,)), ("Extrusion", ("Group",)),
        ("ArcExtrusion", ("Group",)), ("CircularExtrusion", ("TransformableObject",)),
        ("RectangularExtrusion", ("Extrusion",)), ("SquareBeam", ("RectangularExtrusion",)),
        ("Pattern", ("Group",)), ("LinearPattern", ("Pattern",)),
        ("BidirectionalPattern", ("Pattern",)), ("Polygon", ("TransformableObject",)),
        ("Polyline", ("TransformableObject",)), ("Cone", ("TransformableObject",)),
        ("Sphere", ("TransformableObject",)), ("Torus", ("Group",)),
        ("TriangleAssembly", ("TransformableObject",)), ("GeoPoint", (object,)),
        ("GeoPolyline", (object,)), ("GeoPolygon", (object,)),
        ("_Mesh", ("TransformableObject",)), ("_MeshAssembly", ("Group",)),
    ],
)
def test_class_bases_and_metaclass(name, bases):
    cls = getattr(g, name)
    expected = tuple(getattr(g, b) if isinstance(b, str) else b for b in bases)
    assert cls.__bases__ == expected
    assert (cls.__module__, cls.__qualname__) == ("lumora.geometry", name)
    drawable = issubclass(cls, g.TransformableObject)
    assert type(cls) is (abc.ABCMeta if drawable else type)


@pytest.mark.parametrize(
    "name, abstract",
    [
        ("TransformableObject", {"_name", "_to_trimesh"}),
        ("Revolve", {"surface_area", "inner_volume", "_trimesh_linestring"}),
    ],
)
def test_abstract_members(name, abstract):
    cls = getattr(g, name)
    assert cls.__abstractmethods__ == frozenset(abstract)
    with pytest.raises(TypeError, match="abstract"):
        cls()


def test_every_other_drawable_class_is_concrete():
    for name in CLASSES:
        cls = getattr(g, name)
        if name not in ("TransformableObject", "Revolve"):
            assert not getattr(cls, "__abstractmethods__", frozenset()), name


def test_subclass_missing_a_name_cannot_be_instantiated():
    class Nameless(g.TransformableObject):
        def _to_trimesh(self):
            return None

    with pytest.raises(TypeError, match="_name"):
        Nameless()
    assert g.Group([])._name == "group"


@pytest.mark.parametrize("name", ["Vector", "Point", "Line", "GeoPoint", "GeoPolyline", "GeoPolygon"])
def test_value_types_declare_equality_without_hash(name):
    cls = getattr(g, name)
    assert "__eq__" in vars(cls) and cls.__hash__ is None


def _signature(obj):
    """The parameter list with kinds and defaults, without annotations."""
    params = list(inspect.signature(obj).parameters.values())
    parts, star = [], False
    for i, p in enumerate(params):
        text = p.name
        if p.kind is p.VAR_POSITIONAL:
            text, star = "*" + text, True
        elif p.kind is p.VAR_KEYWORD:
            text = "**" + text
        elif p.kind is p.KEYWORD_ONLY and not star:
            parts.append("*")
            star = True
        if p.default is not p.empty:
            text += "=" + repr(p.default)
        parts.append(text)
        if p.kind is p.POSITIONAL_ONLY and (i + 1 == len(params) or params[i + 1].kind is not p.POSITIONAL_ONLY):
            parts.append("/")
    return "(" + ", ".join(parts) + ")"


BLACK = repr(core.Color.black())
SIGNATURES = {
    "Vector.__init__": "(self, x, y, z=0.0)",
    "Vector.__mul__": "(self, other)",
    "_GLTF.add_geometry_to_scene": "(scene, geometry, *, name, transform=None)",
    "_GLTF.to_gltf": "(*objects)",
    "Material.__init__": "(self, name, density=None, price=None, *, threejs_type='MeshStandardMaterial', "
    "threejs_roughness=0.7, threejs_metalness=0.8, threejs_opacity=1.0, color=Color(r=221, g=221, b=221))",
    "TransformableObject.__init__": "(self)",
    "TransformableObject.rotate": "(self, angle, direction, point=None)",
    "TransformableObject.mirror": "(self, point, normal)",
    "Group.__init__": "(self, objects)",
    "Point.__init__": "(self, x, y, z=0.0)",
    "Point.get_local_coordinates": "(self, local_origin, spherical=False)",
    "Line.__init__": f"(self, start_point, end_point, *, color={BLACK})",
    "Line.direction": "(self, normalize=True)",
    "Line.discretize": "(self, num=2)",
    "Line.revolve": "(self, *, material=None, **kwargs)",
    "Line.find_overlap": "(self, other, inclusive=False)",
    "calculate_intersection_bounded_line_with_y": "(line, y_intersection)",
    "calculate_intersection_extended_line_with_y": "(line, y_intersection)",
    "line_is_horizontal": "(line, /)",
    "line_is_vertical": "(line, /)",
    "_between_bounds": "(x, x1, x2, inclusive=True)",
    "x_between_bounds": "(x, x1, x2, inclusive=True)",
    "y_between_bounds": "(y, y1, y2, inclusive=True)",
    "point_is_on_bounded_line": "(point, line, inclusive=True)",
    "calculate_intersection_extended_line_with_x": "(line, x)",
    "get_line_function_parameters": "(line, /)",
    "calculate_intersection_extended_lines": "(extended_line1, extended_line2)",
    "calculate_intersection_bounded_line_extended_line": "(bounded_line, extended_line, inclusive=True)",
    "calculate_intersection_bounded_lines": "(bounded_line1, bounded_line2, inclusive=True)",
    "Revolve.__init__": "(self, *args, rotation_angle=None, material=None, **kwargs)",
    "LineRevolve.__init__": "(self, line, *args, material=None, **kwargs)",
    "Arc.__init__": f"(self, centre_point, start_point, end_point, short_arc=True, *, n_segments=30, color={BLACK})",
    "Arc.revolve": "(self, *, rotation_angle=None, material=None, **kwargs)",
    "ArcRevolve.__init__": "(self, arc, *args, rotation_angle=None, material=None, **kwargs)",
    "Triangle.__init__": "(self, point1, point2, point3)",
    "CartesianAxes.__init__": "(self, origin=Point(0.000e+00, 0.000e+00, 0.000e+00), axis_length=1.0, axis_diameter=0.05)",
    "RDWGSConverter.from_rd_to_wgs": "(coords)",
    "spherical_to_cartesian": "(spherical_coordinates, /)",
    "cartesian_to_spherical": "(cartesian_coordinates, /)",
    "cylindrical_to_cartesian": "(cylindrical_coordinates, /)",
    "cartesian_to_cylindrical": "(cartesian_coordinates, /)",
    "Extrusion.__init__": "(self, profile, line, profile_rotation=0.0, *, material=None)",
    "ArcExtrusion.__init__": "(self, profile, arc, profile_rotation=0.0, n_segments=50, *, material=None)",
    "ArcExtrusion._construct_segments": "(self, n_segments, material=None)",
    "CircularExtrusion.__init__": "(self, diameter, line, *, shell_thickness=None, open_ends=False, material=None)",
    "RectangularExtrusion.__init__": "(self, width, height, line, profile_rotation=0.0, *, material=None)",
    "SquareBeam.__init__": "(self, length_x, length_y, length_z, *, material=None)",
    "points_are_coplanar": "(points, /)",
    "lines_in_same_plane": "(line1, line2)",
    "calculate_distance_vector": "(start_point, end_point)",
    "convert_points_for_lathe": "(points)",
    "translation_matrix": "(direction, /)",
    "scaling_matrix": "(scaling_vector, /)",
    "rotation_matrix": "(angle, direction, point=None)",
    "reflection_matrix": "(point, normal)",
    "unit_vector": "(data, axis=None, out=None)",
    "mirror_object": "(obj, point, normal)",
    "volume_cone": "(r, h)",
    "surface_cone_without_base": "(r, h)",
    "surface_area_dome": "(theta1, theta2, r, R)",
    "hex_to_rgb": "(value)",
    "rgb_to_hex": "(red, green, blue, include_hashtag=True)",
    "circumference_is_clockwise": "(circumference)",
    "add_point": "(unique_points, point)",
    "get_vertices_faces": "(triangles, /)",
    "find_overlap": "(region_a, region_b, inclusive=False)",
    "Pattern.__init__": "(self, base_object, duplicate_translation_list)",
    "LinearPattern.__init__": "(self, base_object, direction, number_of_elements, spacing)",
    "BidirectionalPattern.__init__": "(self, base_object, direction_1, direction_2, number_of_elements_1, "
    "number_of_elements_2, spacing_1, spacing_2)",
    "Polygon.__init__": "(self, points, *, surface_orientation=False, material=None, skip_duplicate_vertices_check=False)",
    "Polygon.extrude": "(self, line, *, profile_rotation=0.0, material=None)",
    "Polygon._in_triangle": "(p1, p2, p3, p)",
    "Polyline.__init__": f"(self, points, *, color={BLACK})",
    "Polyline.get_polyline_between": "(self, start_point, end_point, inclusive=False)",
    "Polyline.get_lowest_or_highest_profile_x": "(profile_1, profile_2, lowest)",
    "Cone.__init__": "(self, diameter, height, *, origin=None, orientation=None, material=None)",
    "Cone.from_line": "(diameter, line, *, material=None)",
    "Sphere.__init__": "(self, centre_point, radius, width_segments=30.0, height_segments=30.0, material=None)",
    "Torus.__init__": "(self, radius_cross_section, radius_rotation_axis, rotation_angle=6.283185307179586, *, material=None)",
    "TriangleAssembly.__init__": "(self, triangles, *, material=None, skip_duplicate_vertices_check=False)",
    "_current_next": "(lst, /)",
    "GeoPoint.__init__": "(self, lat, lon)",
    "GeoPoint.from_rd": "(coords)",
    "GeoPolyline.__init__": "(self, *points)",
    "GeoPolygon.__init__": "(self, *points)",
    "_Mesh.__init__": "(self, vertices, faces, material=None)",
    "_Mesh.from_obj": "(file, material=None)",
    "_parse_vertices_and_faces_from_obj": "(file)",
    "_MeshAssembly.__init__": "(self, meshes)",
    "_MeshAssembly.from_obj": "(file, material_library=None, default_material=None)",
    "_parse_obj_material_library": "(file)",
}


def _resolve(path):
    obj = g
    for part in path.split("."):
        obj = getattr(obj, part)
    return obj


@pytest.mark.parametrize("path, expected", SIGNATURES.items())
def test_signatures(path, expected):
    assert _signature(_resolve(path)) == expected


@pytest.mark.parametrize(
    "path, annotations",
    [
        ("Vector.__add__", {"other": "Vector", "return": "Vector"}),
        ("Point.copy", {"return": "Point"}),
        ("Line.find_overlap", {"other": "Line", "inclusive": bool}),
        ("Line.revolve", {"material": g.Material, "kwargs": typing.Any, "return": "LineRevolve"}),
        ("Arc.revolve", {"rotation_angle": float, "return": "ArcRevolve"}),
        ("TransformableObject.translate", {"return": "TransformableObject"}),
        ("Polyline.is_equal_to", {"other": "Polyline", "return": bool}),
        ("Polyline.find_overlaps", {"return": typing.List["Polyline"]}),
        ("Cone.from_line", {"return": "Cone"}),
        ("GeoPoint.from_rd", {"return": "GeoPoint"}),
        ("GeoPolyline.points", {"return": typing.List["GeoPoint"]}),
        ("_Mesh.from_obj", {"return": "_Mesh"}),
        ("_MeshAssembly.from_obj", {"return": "_MeshAssembly"}),
        ("Extrusion._create_visualisation_elements", {"return": typing.Tuple["Polygon", "TriangleAssembly", "Polygon"]}),
        ("_GLTF.to_gltf", {"objects": "TransformableObject", "return": core.File}),
        ("_current_next", {"lst": typing.List[g.T], "return": typing.Iterator[typing.Tuple[g.T, g.T]]}),
        ("LineRevolve.uuid", {"return": uuid.UUID}),
        ("ArcRevolve.uuid", {"return": str}),
        ("Material._to_trimesh", {"return": trimesh.visual.TextureVisuals}),
        ("Group._to_trimesh", {"return": trimesh.parent.Geometry3D}),
        ("Point.coordinates", {"return": np.ndarray}),
        ("Material.density", {"return": typing.Optional[float]}),
    ],
)
def test_annotations(path, annotations):
    obj = _resolve(path)
    if isinstance(obj, property):
        obj = obj.fget
    elif isinstance(obj, (classmethod, staticmethod)):
        obj = obj.__func__
    recorded = obj.__annotations__
    for key, value in annotations.items():
        assert recorded[key] == value, (path, key)


def test_constructors_declare_no_result():
    for name in CLASSES:
        init = vars(getattr(g, name)).get("__init__")
        if init is not None and hasattr(init, "__annotations__"):
            assert "return" not in init.__annotations__, name


@pytest.mark.parametrize(
    "path, defaults, kwdefaults",
    [
        ("Vector.__init__", (0.0,), None),
        ("Point.__init__", (0.0,), None),
        ("TransformableObject.rotate", (None,), None),
        ("Point.get_local_coordinates", (False,), None),
        ("_GLTF.add_geometry_to_scene", None, {"transform": None}),
        ("Polygon.__init__", None, {"surface_orientation": False, "material": None, "skip_duplicate_vertices_check": False}),
        ("Polygon.extrude", None, {"profile_rotation": 0.0, "material": None}),
        ("Sphere.__init__", (30.0, 30.0, None), None),
        ("_MeshAssembly.from_obj", (None, None), None),
    ],
)
def test_constant_defaults(path, defaults, kwdefaults):
    f = _resolve(path)
    f = getattr(f, "__func__", f)
    assert f.__defaults__ == defaults
    assert f.__kwdefaults__ == kwdefaults


def test_computed_defaults_are_made_once_and_shared():
    material_kw = g.Material.__init__.__kwdefaults__
    assert list(material_kw) == ["threejs_type", "threejs_roughness", "threejs_metalness", "threejs_opacity", "color"]
    assert material_kw["color"].rgb == (221, 221, 221)
    assert g.Material("a").color is g.Material("b").color is material_kw["color"]
    black = g.Line.__init__.__kwdefaults__["color"]
    assert black == core.Color.black()
    assert g.Line((0, 0), (1, 0)).color is g.Line((0, 0), (2, 0)).color is black
    assert g.Arc.__init__.__kwdefaults__["color"] == black
    assert g.Polyline.__init__.__kwdefaults__["color"] == black
    origin = g.CartesianAxes.__init__.__defaults__[0]
    assert isinstance(origin, g.Point) and tuple(origin) == (0.0, 0.0, 0.0)
    assert g.CartesianAxes.__init__.__defaults__ is g.CartesianAxes.__init__.__defaults__
    assert g.Torus.__init__.__defaults__[0] == 2 * math.pi


@pytest.mark.parametrize(
    "call",
    [
        lambda: g.Vector(None, 1),
        lambda: g.Vector("1", 1),
        lambda: g.Vector(g.Vector(1, 1), 1),
        lambda: g.Material("m", threejs_roughness="0.5"),
        lambda: g.Material(1),
        lambda: g.Material("m", threejs_type=3),
        lambda: g.Material("m", 1, 2, "MeshStandardMaterial"),
        lambda: g.TransformableObject.rotate(g.Group([]), "1", (0, 0, 1)),
        lambda: g.x_between_bounds("1", 0, 2),
        lambda: g.hex_to_rgb(1),
        lambda: g.surface_area_dome(1, 2, 3, None),
        lambda: g.CartesianAxes(axis_length="2"),
        lambda: g.GeoPoint("52", 4),
        lambda: g.Line((0, 0), (1, 0), core.Color.black()),
        lambda: g.Polygon([], True),
        lambda: g.Polyline.get_lowest_or_highest_profile_x(None, None),
        lambda: g.LinearPattern(None, [1, 0, 0], 2, None),
        lambda: g.Cone(1, 2, None),
        lambda: g.spherical_to_cartesian(spherical_coordinates=(1, 0, 0)),
        lambda: g.GeoPolyline(points=[]),
        lambda: g._GLTF.add_geometry_to_scene(None, None),
        lambda: g._GLTF.add_geometry_to_scene(None, None, name=1),
        lambda: g.Group(),
    ],
)
def test_entry_checks_refuse_before_the_body(call):
    with pytest.raises(TypeError):
        call()


def test_text_check_message_names_the_parameter():
    with pytest.raises(TypeError, match=r"Argument 'value' has incorrect type \(expected str, got int\)"):
        g.hex_to_rgb(1)


def test_float_parameters_arrive_as_floats_and_others_are_passed_on():
    assert g.Vector(1, 2).z == 0.0 and isinstance(g.Vector(1, 2, 3).x, float)
    assert g.Material("m", 500).density == 500 and type(g.Material("m", 500).density) is int
    assert g.Material(None).name is None


@pytest.mark.parametrize(
    "path, error, message",
    [
        ("Arc.__init__", AttributeError, "'NoneType' object has no attribute '_transformation'"),
        ("Polygon.__init__", AttributeError, "'NoneType' object has no attribute '_transformation'"),
        ("Polyline.__init__", AttributeError, "'NoneType' object has no attribute '_transformation'"),
        ("Triangle.__init__", AttributeError, "'NoneType' object has no attribute 'x'"),
        ("Extrusion.__init__", TypeError, "'NoneType' object is not subscriptable"),
        ("Sphere.__init__", TypeError, "must be real number, not NoneType"),
        ("_GLTF.to_gltf", AttributeError, "'NoneType' object has no attribute 'add_geometry_to_scene'"),
        ("volume_cone", TypeError, "must be real number, not NoneType"),
        ("circumference_is_clockwise", TypeError, "expected a sequence of points"),
        ("_parse_obj_material_library", AttributeError, "'NoneType' object has no attribute 'read'"),
    ],
)
def test_members_given_none_fail_where_they_first_use_it(path, error, message):
    # None for every required positional parameter, self included.
    f = _resolve(path)
    f = getattr(f, "__func__", f)
    required = [p for p in inspect.signature(f).parameters.values()
                if p.default is p.empty and p.kind in (p.POSITIONAL_ONLY, p.POSITIONAL_OR_KEYWORD)]
    with pytest.raises(error) as caught:
        f(*[None] * len(required))
    # From 3.13 on an attribute that cannot be set also says why.
    assert str(caught.value) in (message, message + " and no __dict__ for setting new attributes")


def test_load_discards_warnings_of_numpy_and_trimesh_and_restores_the_filters():
    code = (
        "import warnings, sys\n"
        "import lumora.core\n"
        "warnings.simplefilter('error')\n"
        "saved = list(warnings.filters)\n"
        "import builtins\n"
        "real_import = builtins.__import__\n"
        "def noisy(name, *args, **kwargs):\n"
        "    if name == 'numpy':\n"
        "        warnings.warn('numpy is noisy', UserWarning)\n"
        "    return real_import(name, *args, **kwargs)\n"
        "builtins.__import__ = noisy\n"
        "import lumora.geometry\n"
        "builtins.__import__ = real_import\n"
        "assert 'numpy' in sys.modules and warnings.filters == saved, warnings.filters\n"
        "print('ok')\n"
    )
    result = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert result.stdout.strip() == "ok", result.stderr


def test_reimport_gives_the_same_module():
    import importlib

    assert importlib.import_module("lumora.geometry") is g
