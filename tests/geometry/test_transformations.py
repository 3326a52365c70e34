"""Matrix builders, transformable objects, groups, materials and Cartesian axes."""
import copy
import math
import pickle

import numpy as np
import pytest

import lumora.core as core
import lumora.geometry as g
from lumora.geometry import Group, Line, Material, Point, Vector


def apply(matrix, point):
    return (matrix @ [*point, 1])[:3]


# ---------------------------------------------------------------------------------------------
# Matrix builders


@pytest.mark.parametrize("direction", [(1, 2, 3), Vector(1, 2, 3), [1, 2, 3], np.array([1, 2, 3])])
def test_translation_matrix(direction):
    m = g.translation_matrix(direction)
    expected = np.identity(4)
    expected[:3, 3] = (1, 2, 3)
    assert m.dtype == np.float64 and m.shape == (4, 4) and (m == expected).all()


def test_translation_matrix_spreads_one_number_as_numpy_does():
    assert g.translation_matrix((5,))[:3, 3].tolist() == [5.0, 5.0, 5.0]
    with pytest.raises(ValueError):
        g.translation_matrix((1, 2))


def test_scaling_matrix():
    assert (g.scaling_matrix((2, 3, 4)) == np.diag([2.0, 3.0, 4.0, 1.0])).all()
    assert (g.scaling_matrix((2, 3, 4, 5)) == np.diag([2.0, 3.0, 4.0, 1.0])).all()
    assert (g.scaling_matrix(Vector(2, 3, 4)) == np.diag([2.0, 3.0, 4.0, 1.0])).all()
    with pytest.raises(IndexError):
        g.scaling_matrix((2, 3))


@pytest.mark.parametrize(
    "args, point, expected",
    [
        ((math.pi / 2, [0, 0, 1], [1, 0, 0]), (0, 0, 0), (1, -1, 0)),
        ((math.pi / 2, (0, 0, 1)), (1, 0, 0), (0, 1, 0)),
        ((math.pi / 2, (1, 0, 0)), (0, 1, 0), (0, 0, 1)),
        ((math.pi / 2, Vector(0, 0, 1), Point(1, 0, 0)), (0, 0, 0), (1, -1, 0)),
    ],
)
def test_rotation_matrix_follows_the_right_hand_rule(args, point, expected):
    assert np.allclose(apply(g.rotation_matrix(*args), point), expected)


def test_rotation_matrix_properties():
    a = 0.7
    assert np.array_equal(g.rotation_matrix(a, (0, 0, 5)), g.rotation_matrix(a, (0, 0, 1)))
    assert np.array_equal(g.rotation_matrix(a, (0, 0, 1, 9)), g.rotation_matrix(a, (0, 0, 1)))
    assert np.array_equal(g.rotation_matrix(a, (1, 2, 3), (0, 0, 0)), g.rotation_matrix(a, (1, 2, 3)))
    assert np.array_equal(g.rotation_matrix(0, (3, -2, 7)), np.identity(4))
    assert np.array_equal(g.rotation_matrix(1, (0, 0, 1)), g.rotation_matrix(angle=1.0, direction=(0, 0, 1)))
    direction = np.array([0.0, 0.0, 2.0])
    g.rotation_matrix(a, direction)
    assert direction.tolist() == [0.0, 0.0, 2.0]


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda: g.rotation_matrix("1", (0, 0, 1)), TypeError),
        (lambda: g.rotation_matrix(1, Point(0, 0, 1)), TypeError),
        (lambda: g.rotation_matrix(1, (0, 1)), ValueError),
        (lambda: g.rotation_matrix(1, (0, 0, 1), (1, 2)), ValueError),
        (lambda: g.reflection_matrix((0, 0), (0, 0, 1)), ValueError),
        # One item each: numpy's steps broadcast them into a matrix, which is no reflection.
        (lambda: g.reflection_matrix((5,), (1,)), ValueError),
        (lambda: g.reflection_matrix([5.0], np.array([[2.0]])), ValueError),
        (lambda: Line((0, 0), (1, 0)).mirror((5,), (1,)), ValueError),
        # Three rows of three: numpy's dot product gives three numbers where p . n is one.
        (lambda: g.reflection_matrix(((1, 2, 3), (4, 5, 6), (7, 8, 9)), (0, 0, 1)), ValueError),
        (lambda: g.reflection_matrix(np.arange(9.0).reshape(3, 3), (0, 0, 1)), ValueError),
        (lambda: g.translation_matrix(direction=(1, 2, 3)), TypeError),
    ],
)
def test_matrix_builder_errors(call, error):
    with pytest.raises(error):
        call()


def numpy_unit(data):
    u = np.array(data.coordinates if isinstance(data, Vector) else data, dtype=float)
    u /= math.sqrt(np.dot(u, u)) if u.ndim == 1 else np.sqrt(np.atleast_1d(np.sum(u * u)))
    return u


def numpy_rotation(angle, direction, point=None):
    """The rotation's steps written out on numpy, to give numpy's own errors."""
    sina, cosa = math.sin(angle), math.cos(angle)
    u = numpy_unit((direction.coordinates if isinstance(direction, Vector) else direction)[:3])
    r = np.diag([cosa, cosa, cosa])
    r += np.outer(u, u) * (1.0 - cosa)
    u *= sina
    r += np.array([[0.0, -u[2], u[1]], [u[2], 0.0, -u[0]], [-u[1], u[0], 0.0]])
    m = np.identity(4)
    m[:3, :3] = r
    if point is not None:
        p = np.array(tuple(point), dtype=float)
        m[:3, 3] = p - np.dot(r, p)
    return m


def numpy_reflection(point, normal):
    n = numpy_unit(normal)
    m = np.identity(4)
    m[:3, :3] -= 2.0 * np.outer(n, n)
    m[:3, 3] = (2.0 * np.dot(tuple(point), n)) * n
    return m


def outcome(call, *args):
    try:
        return call(*args).tolist()
    except Exception as error:  # noqa: BLE001 - the error itself is compared
        return type(error), str(error)


@pytest.mark.parametrize("kit, steps, args", [
    (g.rotation_matrix, numpy_rotation, (1.0, ())),
    (g.rotation_matrix, numpy_rotation, (1.0, (1,))),  # an index error where the rows read u[2]
    (g.rotation_matrix, numpy_rotation, (1.0, [0, 1])),
    (g.rotation_matrix, numpy_rotation, (1.0, ((0, 0, 1),))),
    (g.rotation_matrix, numpy_rotation, (1.0, (0, 0, 1), (1, 2))),
    (g.rotation_matrix, numpy_rotation, (1.0, (0, 0, 1), (1, 2, 3, 4))),
    (g.rotation_matrix, numpy_rotation, (1.0, Vector(0, 0, 1), ((1,), (2,), (3,)))),
    (g.reflection_matrix, numpy_reflection, ((0, 0, 0), (1,))),
    (g.reflection_matrix, numpy_reflection, ((0, 0, 0), (1, 2, 3, 4))),
    (g.reflection_matrix, numpy_reflection, ((0, 0), (0, 0, 1))),
    (g.reflection_matrix, numpy_reflection, ([0, 0, 0, 0], Vector(0, 0, 1))),
    (g.reflection_matrix, numpy_reflection, ((0, 0, 0), ((0, 0, 1),))),
    # A point of one row of three numbers gives p . n as it is: the plain point's matrix.
    (g.reflection_matrix, numpy_reflection, (((0, 0, 1),), (0, 0, 1))),
    (g.reflection_matrix, numpy_reflection, ([(1, 2, 3)], (0, 1, 1))),
    (g.reflection_matrix, numpy_reflection, (np.array([[1.0, 2.0, 3.0]]), (0, 1, 1))),
    (g.reflection_matrix, numpy_reflection, (np.array([[[1.0, 2.0, 3.0]]]), (0, 1, 1))),
    # The point's tuple goes into numpy's dot product whole.
    (g.reflection_matrix, numpy_reflection, ((0, 0, None), (0, 0, 1))),
    (g.reflection_matrix, numpy_reflection, ((0, 0, "1"), (0, 0, 1))),
])
def test_matrix_builders_fail_as_numpy_does(kit, steps, args):
    expected = outcome(steps, *args)
    assert outcome(kit, *args) == expected
    line = Line((0, 0), (1, 0))
    use = line.rotate if kit is g.rotation_matrix else line.mirror
    assert outcome(lambda *a: use(*a)._transformation, *args) == expected


@pytest.mark.parametrize(
    "call",
    [
        lambda: g.rotation_matrix(1.0, (0, 0, 0)),
        lambda: g.rotation_matrix(1.0, Vector(0, 0, 0), (1, 2, 3)),
        lambda: g.reflection_matrix((0, 0, 0), (0, 0, 0)),
        lambda: g.reflection_matrix(Point(1, 2, 3), Vector(0, 0, 0)),
    ],
)
def test_zero_length_axis_or_normal_is_refused(call):
    with pytest.raises(ValueError, match="non-zero length"):
        call()


def test_reflection_matrix():
    assert np.array_equal(g.reflection_matrix((0, 0, 0), (0, 0, 2)), np.diag([1.0, 1.0, -1.0, 1.0]))
    m = g.reflection_matrix((0, 0, 1), (0, 0, 1))
    assert np.array_equal(m[:3, :3], np.diag([1.0, 1.0, -1.0])) and m[:, 3].tolist() == [0, 0, 2, 1]
    assert np.allclose(apply(g.reflection_matrix((0, 0, 0), (1, 1, 0)), (1, 2, 3)), (-2, -1, 3))
    assert np.array_equal(g.reflection_matrix(Point(0, 0, 1), Vector(0, 0, 1)), m)


def test_unit_vector():
    data = [3, 4]
    assert g.unit_vector(data).tolist() == [0.6, 0.8] and data == [3, 4]
    assert np.array_equal(g.unit_vector([1, 2, 3], axis=0), g.unit_vector([1, 2, 3]))
    square = np.array([[3.0, 4.0], [0.0, 2.0]])
    assert np.allclose(g.unit_vector(square, axis=1), [[0.6, 0.8], [0, 1]])
    assert np.allclose(g.unit_vector(square, axis=0), [[1, 0.8944271909999159], [0, 0.4472135954999579]])
    assert np.allclose(g.unit_vector(square), square / math.sqrt(29))
    with np.errstate(invalid="ignore"):
        assert np.isnan(g.unit_vector([0, 0, 0])).all()


def test_unit_vector_into_out():
    v = np.array([3.0, 4.0])
    assert g.unit_vector(v, out=v) is None and v.tolist() == [0.6, 0.8]
    d, o = np.array([0.0, 2.0]), np.zeros(2)
    assert g.unit_vector(d, out=o) is None and o.tolist() == [0.0, 1.0] and d.tolist() == [0.0, 2.0]


# ---------------------------------------------------------------------------------------------
# Transformable objects


def origin_of(obj):
    return tuple(obj._transformation[:3, 3])


def test_new_objects_start_without_transformation():
    assert np.array_equal(Line((0, 0), (1, 0))._transformation, np.identity(4))
    assert np.array_equal(Group([])._transformation, np.identity(4))


def test_transformations_chain_and_multiply_from_the_left():
    line = Line((0, 0), (1, 0))
    assert line.translate((1, 0, 0)) is line
    assert line.rotate(math.pi / 2, (0, 0, 1)) is line
    assert np.allclose(origin_of(line), (0, 1, 0))
    other = Line((0, 0), (1, 0)).rotate(math.pi / 2, (0, 0, 1)).translate((1, 0, 0))
    assert np.allclose(origin_of(other), (1, 0, 0))
    assert line.mirror((0, 0, 0), (0, 1, 0)) is line and line.scale((2, 2, 2)) is line
    assert np.allclose(origin_of(line), (0, -2, 0))


def test_two_translations_equal_one():
    a = Group([]).translate((1, 0, 0)).translate((0, 2, 0))
    b = Group([]).translate(Vector(1, 2, 0))
    assert np.array_equal(a._transformation, b._transformation)


def test_rotate_converts_the_angle_and_refuses_text():
    line = Line((1, 0), (2, 0))
    line.rotate(0, (0, 0, 1))
    before = line._transformation
    for angle in ("1", None):
        with pytest.raises(TypeError):
            line.rotate(angle, (0, 0, 1))
    assert line._transformation is before


def test_failed_transformation_keeps_the_matrix():
    line = Line((1, 0), (2, 0))
    before = line._transformation
    with pytest.raises(ValueError):
        line.rotate(1.0, (0, 0, 0))
    with pytest.raises(ValueError):
        line.mirror((0, 0, 0), (0, 0, 0))
    assert line._transformation is before


def test_transformations_use_a_replaced_matrix_builder(monkeypatch):
    monkeypatch.setattr(g, "translation_matrix", lambda direction: np.diag([1.0, 1.0, 1.0, 1.0]) * 2)
    group = Group([])
    assert np.array_equal(group._transformation, np.identity(4) * 2)
    group.translate((1, 2, 3))
    assert np.array_equal(group._transformation, np.identity(4) * 4)


def test_mirror_object_returns_a_mirrored_deep_copy():
    line = Line((0, 1, 0), (1, 1, 0))
    line._uuid = "original"
    copy = g.mirror_object(line, Point(0, 0, 0), (0, 1, 0))
    assert copy is not line and np.array_equal(line._transformation, np.identity(4))
    assert np.array_equal(copy._transformation, g.reflection_matrix((0, 0, 0), (0, 1, 0)))
    assert copy.start_point == Point(0, -1, 0)
    again = g.mirror_object(line, Point(0, 0, 0), (0, 1, 0))
    assert copy._uuid != again._uuid != "original"


def test_mirror_object_of_a_group_copies_the_children():
    child = Line((0, 0), (1, 0))
    group = Group([child])
    copy = g.mirror_object(group, Point(0, 0, 0), (1, 0, 0))
    assert copy.children[0] is not child
    assert np.array_equal(copy.children[0]._transformation, np.identity(4))


def test_mirror_object_needs_a_mirror_method():
    class Plain:
        pass

    with pytest.raises(AttributeError, match="^Target object has no mirror method$"):
        g.mirror_object(Plain(), Point(0, 0, 0), (0, 0, 1))


CLONES = [copy.deepcopy, lambda value: pickle.loads(pickle.dumps(value))]


@pytest.mark.parametrize("clone", CLONES, ids=["deepcopy", "pickle"])
@pytest.mark.parametrize(
    "value",
    [
        Vector(1, 2, 3), Point(1, 2, 3), g.GeoPoint(52, 4),
        g.GeoPolyline(g.GeoPoint(52, 4), g.GeoPoint(52.1, 4.1)),
        g.GeoPolygon(g.GeoPoint(52, 4), g.GeoPoint(52.1, 4.1), g.GeoPoint(52.2, 4)),
        Line((0, 0), (1, 2), color=core.Color(1, 2, 3)).translate((1, 0, 0)),
    ],
)
def test_values_and_lines_survive_copying_and_pickling(value, clone):
    copied = clone(value)
    assert copied is not value and type(copied) is type(value) and copied == value
    if isinstance(value, Line):
        assert np.array_equal(copied._transformation, value._transformation)
        assert copied.color == value.color and copied.start_point == Point(1, 0, 0)


@pytest.mark.parametrize("clone", CLONES, ids=["deepcopy", "pickle"])
def test_groups_and_materials_survive_copying_and_pickling(clone):
    leaf = Line((0, 0), (1, 0))
    group = Group([leaf, Group([leaf])]).rotate(1.0, (0, 0, 1))
    copied = clone(group)
    assert copied.children[0] is not leaf and copied.children[0] == leaf
    assert copied.children[1].children[0] is copied.children[0]  # shared once, copied once
    assert np.array_equal(copied._transformation, group._transformation)
    material = Material("steel", 7850, threejs_opacity=0.5)
    assert vars(clone(material)) == vars(material)


# ---------------------------------------------------------------------------------------------
# Group


def test_group_children_and_add():
    a, b, c = Line((0, 0), (1, 0)), Line((0, 0), (0, 1)), Line((0, 0), (1, 1))
    given = [a]
    group = Group(given)
    given.append(b)
    assert group.children == [a]
    assert group.add([b, c]) is None and group.children == [a, b, c]
    group.add((a,))
    group.add([])
    group.add(b)
    assert group.children == [a, b, c, a, b]
    group.children.append(c)
    assert len(group.children) == 6
    with pytest.raises(TypeError):
        Group(5)


def test_translating_a_group_leaves_the_children():
    child = Line((0, 0), (1, 0))
    Group([child]).translate((1, 2, 3))
    assert np.array_equal(child._transformation, np.identity(4))


def test_duplicate_shares_leaves_and_duplicates_nested_groups():
    leaf, nested_leaf = Line((0, 0), (1, 0)), Line((0, 0), (0, 1))
    nested = Group([nested_leaf])
    group = Group([leaf, nested]).translate((5, 0, 0))
    twin = group.duplicate()
    assert type(twin) is Group and np.array_equal(twin._transformation, group._transformation)
    assert twin.children[0] is leaf and twin.children[1] is not nested
    assert twin.children[1].children[0] is nested_leaf
    twin.translate((0, 1, 0))
    twin.add(Line((0, 0), (2, 2)))
    assert origin_of(group) == (5.0, 0.0, 0.0) and len(group.children) == 2
    twin.children[0].translate((0, 0, 1))
    assert origin_of(leaf) == (0.0, 0.0, 1.0)


def test_empty_group_exports_its_root_frame_only():
    a, b = Group([])._to_trimesh(), Group([])._to_trimesh()
    assert a.graph.base_frame != b.graph.base_frame
    assert len(a.graph.base_frame) == 32 and int(a.graph.base_frame, 16) >= 0
    assert len(a.geometry) == 0


def test_group_export_places_each_child_with_its_matrix_and_name():
    line = Line((0, 0), (1, 0)).translate((0, 0, 2))
    scene = Group([line])._to_trimesh()
    nodes = [n for n in scene.graph.nodes_geometry]
    assert len(nodes) == 1
    matrix, _ = scene.graph.get(nodes[0])
    assert np.array_equal(matrix, line._transformation)


# ---------------------------------------------------------------------------------------------
# Material


def test_material_defaults_and_export():
    m = Material("steel")
    assert (m.name, m.density, m.price) == ("steel", None, None)
    assert (m._roughness, m._metalness, m._opacity) == (0.7, 0.8, 1.0)
    assert m.color.rgb == (221, 221, 221)
    visual = m._to_trimesh()
    pbr = visual.material
    assert pbr.name == "steel" and pbr.alphaMode == "OPAQUE" and pbr.alphaCutoff == 1.0
    assert np.allclose(pbr.baseColorFactor / 255 if pbr.baseColorFactor.dtype == np.uint8 else pbr.baseColorFactor,
                       [221 / 255, 221 / 255, 221 / 255, 1.0], atol=1 / 255)
    assert (pbr.metallicFactor, pbr.roughnessFactor) == (0.8, 0.7)


@pytest.mark.parametrize(
    "opacity, mode",
    [(0.3, "BLEND"), (0.9999999999, "OPAQUE"), (1.0000000001, "OPAQUE"), (0.99999999, "BLEND")],
)
def test_material_alpha_mode(opacity, mode):
    assert Material("glass", threejs_opacity=opacity)._to_trimesh().material.alphaMode == mode


def test_material_properties_and_identity():
    m = Material(None, 500, threejs_type="anything", threejs_roughness=5, threejs_opacity=-1)
    assert m.name is None and m.density == 500 and m._roughness == 5.0 and m._opacity == -1.0
    assert m._to_trimesh().material.name is None
    m.density = 500
    assert type(m.density) is float and m.density == 500.0
    m.price = 12
    assert m.price == 12.0
    for value in ("500", None):
        with pytest.raises(TypeError):
            m.density = value
    assert m.density == 500.0
    with pytest.raises(AttributeError):
        m.name = "other"
    a, b = Material("a"), Material("b")
    assert a.uuid != b.uuid and a.uuid.version == 1


def test_material_export_needs_a_three_component_colour():
    m = Material("m")
    m.color = None
    with pytest.raises(AttributeError):
        m._to_trimesh()


# ---------------------------------------------------------------------------------------------
# Cartesian axes


@pytest.fixture
def axes_parts(monkeypatch):
    """Records the rods CartesianAxes builds, standing in for the circular extrusion."""
    made = []

    class Rod(g.TransformableObject):
        def __init__(self, diameter, line, *, material=None):
            super().__init__()
            made.append((diameter, line, material))

        _name = "circular-extrusion"

        def _to_trimesh(self):
            return None

    monkeypatch.setattr(g, "CircularExtrusion", Rod)
    return made


def test_cartesian_axes_defaults(axes_parts):
    axes = g.CartesianAxes()
    assert isinstance(axes, Group) and len(axes.children) == 3 and axes._name == "group"
    ends = [tuple(line.end_point) for _, line, _ in axes_parts]
    assert ends == [(1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)]
    assert [d for d, _, _ in axes_parts] == [0.05, 0.05, 0.05]
    assert [m.color.rgb for _, _, m in axes_parts] == [(255, 0, 0), (0, 255, 0), (0, 0, 255)]
    assert {m.name for _, _, m in axes_parts} == {"line"}
    twin = axes.duplicate()
    assert type(twin) is Group and twin.children == axes.children


def test_cartesian_axes_origin_and_length(axes_parts):
    g.CartesianAxes(Point(1, 2, 3), 2)
    assert [tuple(line.end_point) for _, line, _ in axes_parts] == [(3, 2, 3), (1, 4, 3), (1, 2, 5)]
    assert type(axes_parts[0][0]) is float


@pytest.mark.parametrize(
    "kwargs, error",
    [
        ({"origin": (0, 0, 0)}, AttributeError),
        ({"axis_length": 0}, ValueError),
        ({"axis_length": "1"}, TypeError),
        ({"axis_diameter": "0.1"}, TypeError),
    ],
)
def test_cartesian_axes_errors(axes_parts, kwargs, error):
    with pytest.raises(error):
        g.CartesianAxes(**kwargs)


def test_cartesian_axes_with_the_module_extrusion():
    axes = g.CartesianAxes()
    assert [type(c).__name__ for c in axes.children] == ["CircularExtrusion"] * 3


def test_two_default_axes_share_one_origin(axes_parts):
    g.CartesianAxes()
    g.CartesianAxes()
    assert axes_parts[0][1]._orig_start_point == axes_parts[3][1]._orig_start_point
    assert g.CartesianAxes.__init__.__defaults__[0] == Point(0, 0, 0)
    assert isinstance(core.Color.black(), core.Color)


def test_base_versions_of_the_abstract_members_raise_without_a_message():
    class Shape(g.TransformableObject):
        @property
        def _name(self):
            return g.TransformableObject._name.fget(self)

        def _to_trimesh(self):
            return super()._to_trimesh()

    shape = Shape()
    for read in (lambda: shape._name, shape._to_trimesh):
        with pytest.raises(NotImplementedError) as info:
            read()
        assert info.value.args == ()


@pytest.mark.parametrize("bad, error", [("abc", ValueError), (object(), TypeError)])
def test_unconvertible_matrix_raises_numpys_error(bad, error):
    line = Line(Point(0, 0), Point(1, 1))
    line._transformation = bad
    with pytest.raises(error):
        line.translate([1, 0, 0])
