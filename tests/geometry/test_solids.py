"""Solids: spheres, cones, revolved lines and arcs, circular and straight extrusions, tori,
patterns and triangle assemblies, with their measures and their exported scenes."""
import copy
import logging
import math
import warnings

import numpy as np
import pytest
import trimesh

import lumora.geometry as g
from lumora.geometry import (
    ArcRevolve,
    CircularExtrusion,
    Cone,
    Group,
    Line,
    LineRevolve,
    Material,
    Point,
    Sphere,
    Vector,
    _GLTF,
    _Mesh,
)
from solids_fixtures import gltf_of, node_matrix, scene_of, square, tree

PI = math.pi


def apply(matrix, point):
    return (np.asarray(matrix) @ [*point, 1.0])[:3]


def turn(matrix, vector):
    return np.asarray(matrix)[:3, :3] @ vector


def mesh():
    return _Mesh([[0.0, 0.0, 0.0], [1.0, 0.0, 0.0], [0.0, 1.0, 0.0]], [[0, 1, 2]])


def arc(centre, start, end, short_arc=True):
    return g.Arc(Point(*centre), Point(*start), Point(*end), short_arc)


def lathe_reference(profile, angle):
    align = trimesh.geometry.align_vectors([0, 0, 1], [0, 1, 0])
    return trimesh.creation.revolve(np.array(profile, dtype=float), angle=angle, sections=60, transform=align,
                                    process=False)


class Profiled(g.Revolve):
    """A revolve of a fixed profile."""

    profile = [(1.0, 0.0), (2.0, 1.0), (1.5, 2.0)]

    @property
    def surface_area(self):
        return 10.0

    @property
    def inner_volume(self):
        return 0.0

    @property
    def _trimesh_linestring(self):
        return self.profile


# ---------------------------------------------------------------------------------------------
# Sphere


def test_sphere_measures_placement_and_mesh():
    s = Sphere(Point(1, 2, 3), 2)
    assert (s.radius, s.width_segments, s.height_segments) == (2.0, 30.0, 30.0) and type(s.radius) is float
    assert s.diameter() == 4.0
    assert s.circumference() == pytest.approx(4 * PI)
    assert s.surface_area() == pytest.approx(16 * PI)
    assert s.volume() == pytest.approx(32 * PI / 3)
    assert np.array_equal(s._transformation, g.translation_matrix((1, 2, 3)))
    m = s._to_trimesh()
    reference = trimesh.creation.uv_sphere(2.0, (30.0, 30.0))
    assert np.allclose(m.vertices, reference.vertices) and np.array_equal(m.faces, reference.faces)
    assert m.visual.material.name == "default-material" and s._name == "sphere"


@pytest.mark.parametrize(
    "radius, diameter, circumference, area, volume",
    [(1, 2.0, 2 * PI, 4 * PI, 4 * PI / 3), (-1, -2.0, -2 * PI, 4 * PI, -4 * PI / 3), (0, 0.0, 0.0, 0.0, 0.0)],
)
def test_sphere_measures_follow_the_formulas_for_any_radius(radius, diameter, circumference, area, volume):
    s = Sphere(Point(0, 0, 0), radius)
    assert (s.diameter(), s.circumference(), s.surface_area(), s.volume()) == pytest.approx(
        (diameter, circumference, area, volume))


def test_sphere_follows_its_attributes_but_not_a_new_centre():
    s = Sphere(Point(0, 0, 0), 1, 5, 5).translate((0, 0, 1))
    assert len(s._to_trimesh().vertices) == len(trimesh.creation.uv_sphere(1.0, (5, 5)).vertices)
    s.radius = 3.0
    s.centre_point = Point(9, 9, 9)
    assert s.diameter() == 6.0 and np.allclose(np.linalg.norm(s._to_trimesh().vertices, axis=1), 3.0)
    assert s._transformation[:3, 3].tolist() == [0.0, 0.0, 1.0]


@pytest.mark.parametrize("args", [(Point(0, 0), "1"), (Point(0, 0), 1, "5"), (Point(0, 0), 1, 5, None)])
def test_sphere_sizes_must_be_numbers(args):
    with pytest.raises(TypeError):
        Sphere(*args)


# ---------------------------------------------------------------------------------------------
# Cone


@pytest.mark.parametrize(
    "kwargs, base, tip",
    [
        ({}, (0, 0, 0), (0, 0, 3)),
        ({"origin": Point(1, 2, 3), "orientation": Vector(0, 5, 0)}, (1, 2, 3), (1, 5, 3)),
        ({"orientation": Vector(0, -2, 0)}, (0, 0, 0), (0, -3, 0)),
        ({"orientation": Vector(1, 0, 0)}, (0, 0, 0), (3, 0, 0)),
        ({"orientation": Vector(1, 1, 1)}, (0, 0, 0), tuple(np.full(3, 3 / math.sqrt(3)))),
    ],
)
def test_cone_parts_are_placed_from_the_origin_to_the_tip(kwargs, base, tip):
    cone = Cone(2, 3, **kwargs)
    parts = cone._create_cone()
    assert list(parts) == ["base", "cone"] and all(type(p) is LineRevolve for p in parts.values())
    assert np.array_equal(parts["base"]._transformation, parts["cone"]._transformation)
    matrix = parts["cone"]._transformation
    assert apply(matrix, (0, 0, 0)) == pytest.approx(base)
    assert apply(matrix, (0, 3, 0)) == pytest.approx(tip, abs=1e-12)
    rim = parts["base"]._to_trimesh().vertices
    assert np.allclose(np.linalg.norm(rim, axis=1).max(), 1.0)
    assert all(p.material is cone.material for p in parts.values())


def test_a_cone_along_plus_y_is_only_translated():
    parts = Cone(2, 3, origin=Point(1, 2, 3), orientation=Vector(0, 5, 0))._create_cone()
    assert np.allclose(parts["base"]._transformation, g.translation_matrix((1, 2, 3)))


def test_cone_from_line():
    cone = Cone.from_line(2, Line(Point(1, 1, 1), Point(1, 1, 4)))
    assert (cone._diameter, cone._height) == (2.0, 3.0)
    assert apply(cone._create_cone()["cone"]._transformation, (0, 3, 0)) == pytest.approx((1, 1, 4))

    class Own(Cone):
        pass

    assert type(Own.from_line(1, Line(Point(0, 0), Point(0, 1)))) is Own


@pytest.mark.parametrize(
    "args, kwargs, error, message",
    [
        ((0, 0), {}, ValueError, "Cone diameter should be larger than 0"),
        ((1, -1), {}, ValueError, "Cone height should be larger than 0"),
        (("1", 1), {}, TypeError, None),
        ((1, 1, Point(0, 0)), {}, TypeError, None),
    ],
)
def test_cone_argument_errors(args, kwargs, error, message):
    with pytest.raises(error) as info:
        Cone(*args, **kwargs)
    if message:
        assert str(info.value) == message


def test_a_null_orientation_fails_at_export():
    cone = Cone(1, 1, orientation=Vector(0, 0, 0))
    with pytest.raises(ValueError, match="Null vector can't be normalized"):
        _GLTF.to_gltf(cone)


def test_cone_scene_and_export():
    cone = Cone(2, 3).translate((0, 0, 1))
    scene = cone._to_trimesh()
    assert scene.metadata == {"lumora_name": "cone"}
    edges = scene.graph.to_edgelist()
    assert [e[0] for e in edges] == [scene.graph.base_frame] * 2
    assert [e[2]["metadata"] for e in edges] == [{"lumora-name": "cone-base"}, {"lumora-name": "cone-cone"}]
    gltf = gltf_of(_GLTF.to_gltf(cone))
    assert tree(gltf) == [("cone", [("cone-base", []), ("cone-cone", [])])]
    assert np.allclose(node_matrix(gltf.nodes[gltf.scenes[0].nodes[0]]), cone._transformation)
    assert scene_of(_GLTF.to_gltf(cone)).bounds[:, 2].tolist() == pytest.approx([1.0, 4.0])


def test_a_new_cone_material_reaches_both_meshes_at_the_next_export():
    cone = Cone(2, 3)
    cone.material = Material("brass")
    assert {m.visual.material.name for m in cone._to_trimesh().geometry.values()} == {"brass"}


# ---------------------------------------------------------------------------------------------
# Revolve base


def test_revolve_is_abstract():
    with pytest.raises(TypeError):
        g.Revolve()


@pytest.mark.parametrize("angle, stored", [(None, 2 * PI), (0, 0), (-1.0, -1.0), ("x", "x")])
def test_the_sweep_angle_is_stored_as_given(angle, stored):
    assert Profiled(1, 2, rotation_angle=angle, other=3)._rotation_angle == stored


def test_thickness_and_mass():
    r = Profiled(material=Material("steel", density=2))
    assert r.thickness == 0.0 and r.mass == 0.0
    r.thickness = 2
    assert r.thickness == 2.0 and type(r.thickness) is float and r.mass == 40.0
    with pytest.raises(TypeError):
        r.thickness = "thick"
    assert r.thickness == 2.0


def test_mass_needs_a_density():
    r = Profiled()
    r.thickness = 1
    assert r.material.name == "default-material" and r.material is not Profiled().material
    with pytest.raises(ValueError, match="Mass can not be calculated, since material does not have a density"):
        r.mass


@pytest.mark.parametrize("angle", [None, 2 * PI, 2 * PI * (1 + 1e-12), PI / 3, 1.0])
def test_the_lathe_mesh_is_the_mesh_librarys_revolve(angle):
    r = Profiled(rotation_angle=angle)
    ours = r._to_trimesh()
    reference = lathe_reference(Profiled.profile, 2 * PI if angle is None else angle)
    assert np.allclose(ours.vertices, reference.vertices)
    assert np.array_equal(ours.faces, reference.faces)


def test_a_partial_sweep_stays_open():
    m = Profiled(rotation_angle=PI / 3)._to_trimesh()
    per = len(Profiled.profile)
    first, last = set(range(per)), set(range(60 * per, 61 * per))
    assert len(m.vertices) == 61 * per
    assert not any(set(f) & first and set(f) & last for f in m.faces.tolist())
    assert len(m.faces) == 60 * 2 * (per - 1)


def test_a_full_sweep_closes_around_the_axis():
    m = Profiled()._to_trimesh()
    per = len(Profiled.profile)
    first, last = set(range(per)), set(range(59 * per, 60 * per))
    assert len(m.vertices) == 60 * per
    assert sum(1 for f in m.faces.tolist() if set(f) & first and set(f) & last) == 2 * (per - 1)
    assert trimesh.Trimesh(m.vertices, m.faces).is_winding_consistent


# ---------------------------------------------------------------------------------------------
# Line revolve

R5 = math.sqrt(5)


@pytest.mark.parametrize(
    "start, end, height, area, volume",
    [
        ((1, 1), (3, 2), 1.0, 4 * R5 * PI, 13 * PI / 3),
        ((0, 0), (1, 2), 2.0, R5 * PI, 2 * PI / 3),
        ((2, 0), (2, 3), 3.0, 12 * PI, 12 * PI),
        ((1, 2), (3, 2), 0.0, 8 * PI, ValueError),
        ((3, 2), (1, 2), 0.0, 8 * PI, ValueError),
        ((0, 0), (2, 0), 0.0, 4 * PI, ValueError),
        # Downward lines and segments left of or across the axis: the true, non-negative areas;
        # a downward line has no inner volume.
        ((2, 3), (2, 0), -3.0, 12 * PI, NotImplementedError),
        ((3, 2), (1, 1), -1.0, 4 * R5 * PI, NotImplementedError),
        ((1, 2), (0, 0), -2.0, R5 * PI, NotImplementedError),
        ((-2, 0), (-2, 3), 3.0, 12 * PI, 12 * PI),
        ((-1, 1), (-3, 2), 1.0, 4 * R5 * PI, 13 * PI / 3),
        ((-1, 0), (1, 2), 2.0, math.sqrt(8) * PI, 2 * PI / 3),
        ((-1, 2), (2, 2), 0.0, 5 * PI, ValueError),
    ],
)
def test_line_revolve_measures(start, end, height, area, volume):
    r = LineRevolve(Line(Point(*start), Point(*end)))
    assert r.height == pytest.approx(height) and type(r.height) is float
    assert r.surface_area == pytest.approx(area)
    if volume is ValueError:
        with pytest.raises(ValueError, match=r"Horizontal line-revolve \(equal y\) does not have an inner volume"):
            r.inner_volume
    elif volume is NotImplementedError:
        with pytest.raises(NotImplementedError, match="^Inner volume of line-revolve is not defined with inner oriented surface$"):
            r.inner_volume
    else:
        assert r.inner_volume == pytest.approx(volume)


@pytest.mark.parametrize("start, end", [((1, 1), (3, 2)), ((2, 3), (2, 0)), ((-3, 4), (-1, 1))])
def test_line_revolve_area_matches_the_mesh(start, end):
    r = LineRevolve(Line(Point(*start), Point(*end)))
    assert r._to_trimesh().area == pytest.approx(r.surface_area, rel=3e-3)


@pytest.mark.parametrize("start, end", [((0, 0, 1e-12), (1, 1, 0)), ((0, 0, 0), (1, 1, -1)), ((0, 0, math.nan), (1, 1))])
def test_line_revolve_needs_a_line_in_the_xy_plane(start, end):
    with pytest.raises(NotImplementedError, match=r"Line revolve only implemented in xy plane \(z=0\)"):
        LineRevolve(Line(Point(*start), Point(*end)))


def test_line_revolve_members():
    line = Line(Point(1, 1), Point(3, 2))
    steel = Material("steel")
    a, b = LineRevolve(line, 1, 2, rotation_angle=1.0, material=steel, other=3), line.revolve()
    assert a._rotation_angle == 2 * PI and a.material is steel and b.material.name == "default-material"
    assert a.line is line and a.geometries == (line,) and a.uuid != b.uuid and a.uuid.version == 1
    assert a._trimesh_linestring == [(1.0, 1.0), (3.0, 2.0)] and a._name == "line-revolve"
    assert len(a._to_trimesh().faces) == 120


def test_line_revolve_follows_its_line():
    line = Line(Point(1, 0), Point(1, 1))
    r = LineRevolve(line)
    line.translate((1, 0, 0))
    assert r.surface_area == pytest.approx(4 * PI) and r._trimesh_linestring == [(2.0, 0.0), (2.0, 1.0)]


@pytest.mark.parametrize(
    "function, args, expected",
    [
        (g.volume_cone, (3, 4), 12 * PI),
        (g.surface_cone_without_base, (3, 4), 15 * PI),
        (g.volume_cone, (1, 2), 2 * PI / 3),
        (g.surface_cone_without_base, (1, 2), R5 * PI),
        (g.volume_cone, (-1, 2), 2 * PI / 3),
        (g.surface_area_dome, (0.0, PI / 2, 1.0, 0.0), 2 * PI),
        (g.surface_area_dome, (PI / 2, 0.0, 1.0, 0.0), 2 * PI),
        (g.surface_area_dome, (0, 1e-12, 1, 2), 2 * PI * 3e-12),
    ],
)
def test_solid_formulas(function, args, expected):
    assert function(*args) == pytest.approx(expected)


@pytest.mark.parametrize("call", [lambda: g.volume_cone("1", 2), lambda: g.surface_cone_without_base(1),
                                  lambda: g.surface_area_dome(0, 1, "r", 1)])
def test_solid_formula_argument_errors(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize("theta1, theta2", [(1.0, 1.0), (0.0, 0.0)])
def test_a_dome_of_one_angle_has_no_area(theta1, theta2):
    with pytest.raises(ValueError, match=r"Point revolve \(two equal points\) does not have a surface area"):
        g.surface_area_dome(theta1, theta2, 1.0, 2.0)


def test_convert_points_for_lathe():
    assert g.convert_points_for_lathe([Point(1, 2, 3), Point(-1, 0)]) == [{"x": 1.0, "y": 2.0}, {"x": -1.0, "y": 0.0}]
    assert g.convert_points_for_lathe([]) == []
    with pytest.raises(AttributeError):
        g.convert_points_for_lathe([(1, 2)])


# ---------------------------------------------------------------------------------------------
# Arc revolve


def trapezoid(y, t):
    """The trapezoidal rule, written out: numpy names it differently across the versions used."""
    return float(np.sum((y[1:] + y[:-1]) * np.diff(t)) / 2)


def arc_integrals(centre, start, end, short_arc):
    """Area (2 pi |x| ds) and volume (pi x^2 dy) of the arc's actual path, by quadrature."""
    cx, cy = centre
    r = math.dist(centre, start)
    a0 = math.atan2(start[1] - cy, start[0] - cx)
    a1 = math.atan2(end[1] - cy, end[0] - cx)
    sweep = (a1 - a0) % (2 * PI)
    if short_arc != (sweep <= PI):
        sweep -= 2 * PI
    t = np.linspace(a0, a0 + sweep, 400001)
    x = cx + r * np.cos(t)
    area = 2 * PI * trapezoid(np.abs(x) * r, t) * np.sign(sweep)
    volume = abs(PI * trapezoid(x**2 * r * np.cos(t), t))
    return area, volume


@pytest.mark.parametrize(
    "centre, start, end, angle, area, volume, height",
    [
        ((0, 0), (0, 1), (1, 0), None, 2 * PI, 2 * PI / 3, 1.0),
        ((0, 0), (0, 1), (1, 0), PI, PI, PI / 3, 1.0),
        ((2, 0), (2, 1), (3, 0), None, 2 * PI * (PI + 1), PI * (14 / 3 + PI), 1.0),
        ((0, 0), (1, 0), (0, 1), None, 2 * PI, NotImplementedError, 1.0),
    ],
)
def test_arc_revolve_measures(centre, start, end, angle, area, volume, height):
    r = ArcRevolve(arc(centre, start, end), rotation_angle=angle)
    assert r.surface_area == pytest.approx(area)
    assert r.height == pytest.approx(height)
    if volume is NotImplementedError:
        with pytest.raises(NotImplementedError, match="Inner volume of arc-revolve is not defined with inner oriented"):
            r.inner_volume
    else:
        assert r.inner_volume == pytest.approx(volume)


@pytest.mark.parametrize(
    "centre, start, end, short_arc",
    [
        # Short arcs left of their centre that pass the angle +-pi.
        ((3, 0), (2.4, 0.8), (2.4, -0.8), True),
        ((-3, 0), (-3.6, -0.8), (-3.6, 0.8), True),
        ((1, 0), (0.4, 0.8), (0.4, -0.8), True),
    ],
)
def test_arc_revolve_measures_follow_the_arc_past_the_angle_pi(centre, start, end, short_arc):
    r = ArcRevolve(arc(centre, start, end, short_arc))
    area, volume = arc_integrals(centre, start, end, short_arc)
    assert r.surface_area == pytest.approx(abs(area), rel=1e-6)
    assert r.inner_volume == pytest.approx(volume, rel=1e-6)
    assert r.height == pytest.approx(1.6)


def test_a_long_arc_area_follows_the_long_way():
    r = ArcRevolve(arc((3, 0), (3, 1), (4, 0), short_arc=False))
    area, _ = arc_integrals((3, 0), (3, 1), (4, 0), False)
    assert r.surface_area == pytest.approx(abs(area), rel=1e-6) and r.height == pytest.approx(2.0)
    with pytest.raises(NotImplementedError, match="Inner volume of arc-revolve is not defined when using long arc"):
        r.inner_volume


def test_an_arc_over_the_top_has_no_inner_volume():
    r = ArcRevolve(arc((0, 0), (-0.6, 0.8), (0.6, 0.8)))
    assert r.height == pytest.approx(0.2)
    with pytest.raises(NotImplementedError, match="Start- and end-point should lie on the same vertical side"):
        r.inner_volume


def test_arc_revolve_members_and_profile():
    a = arc((0, 0), (0, 1), (1, 0))
    r, other = ArcRevolve(a), ArcRevolve(a, rotation_angle=PI / 3)
    assert r.arc is a and r.geometries == (a,) and r._name == "arc-revolve"
    assert r.uuid == r.uuid and len(r.uuid) == 36 and r.uuid != other.uuid
    profile = r._trimesh_linestring
    assert len(profile) == 20 and profile[0] == pytest.approx((1, 0)) and profile[-1] == pytest.approx((0, 1), abs=1e-12)
    assert np.allclose(ArcRevolve(arc((0, 0), (1, 0), (0, 1)))._trimesh_linestring, profile)
    assert r._to_trimesh().area == pytest.approx(2 * PI, rel=1e-2)
    assert len(other._to_trimesh().faces) == len(lathe_reference(other._trimesh_linestring, PI / 3).faces)


def test_arc_revolve_measures_ignore_its_own_transformation():
    r = ArcRevolve(arc((2, 0), (2, 1), (3, 0)))
    before = (r.surface_area, r.inner_volume, r.height)
    r.translate((5, 5, 5)).rotate(1.0, (0, 0, 1))
    assert (r.surface_area, r.inner_volume, r.height) == before


# ---------------------------------------------------------------------------------------------
# Circular extrusion


@pytest.mark.parametrize(
    "start, end, local_x",
    [
        ((0, 0, 0), (1, 0, 0), (0, 0, -1)),
        ((0, 0, 0), (0, 1, 0), (1, 0, 0)),
        ((0, 0, 0), (0, 0, -2), (-1, 0, 0)),
        ((1, 2, 3), (4, 6, 3), None),
    ],
)
def test_circular_extrusion_placement(start, end, local_x):
    line = Line(Point(*start), Point(*end))
    c = CircularExtrusion(0.5, line)
    m = c._transformation
    assert apply(m, (0, 0, 0)) == pytest.approx(start)
    assert apply(m, (0, line.length, 0)) == pytest.approx(end, abs=1e-12)
    if local_x:
        assert turn(m, (1, 0, 0)) == pytest.approx(local_x, abs=1e-12)
    tube = c._to_trimesh()
    assert tube.bounds[:, 1] == pytest.approx([0, line.length])
    assert np.hypot(tube.vertices[:, 0], tube.vertices[:, 2]).max() == pytest.approx(0.25)


def test_the_y_axis_line_gives_the_identity():
    assert np.allclose(CircularExtrusion(1, Line(Point(0, 0, 0), Point(0, 1, 0)))._transformation, np.identity(4))


@pytest.mark.parametrize(
    "diameter, kwargs, kept, inner",
    [
        (1, {}, None, 0.0),
        (1, {"shell_thickness": 0.5}, 0.5, 0.0),
        (1, {"shell_thickness": 0.2}, 0.2, 0.3),
        (1, {"shell_thickness": 0}, 0, 0.5),
        (0, {"shell_thickness": 0}, 0, 0.0),
    ],
)
def test_shell_thickness(diameter, kwargs, kept, inner):
    c = CircularExtrusion(diameter, Line(Point(0, 0), Point(0, 0, 2)), **kwargs)
    assert c.shell_thickness == kept
    assert (c.diameter, c.radius, c.length) == (float(diameter), diameter / 2, 2.0)
    assert c.cross_sectional_area == pytest.approx(PI * (diameter / 2) ** 2)
    if diameter:
        radial = np.hypot(c._to_trimesh().vertices[:, 0], c._to_trimesh().vertices[:, 2])
        on_axis = radial < 1e-9
        assert radial[~on_axis].min() == pytest.approx(inner) if inner else on_axis.any()


@pytest.mark.parametrize(
    "diameter, kwargs, message",
    [
        (1, {"shell_thickness": 0.6}, r"cannot be larger than its radius \(0.6/0.5\)"),
        (1, {"shell_thickness": 1}, r"cannot be larger than its radius \(1/0.5\)"),
        (0, {"shell_thickness": 0.1}, r"cannot be larger than its radius \(0.1/0.0\)"),
        (1, {"shell_thickness": -0.1}, "cannot be smaller than 0"),
        (1, {"shell_thickness": -0.1, "open_ends": True}, "cannot be smaller than 0"),
        (1, {"shell_thickness": 10, "open_ends": True}, r"cannot be larger than its radius \(10/0.5\)"),
    ],
)
def test_shell_thickness_errors(diameter, kwargs, message):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        with pytest.raises(ValueError, match="'shell_thickness' of CircularExtrusion " + message):
            CircularExtrusion(diameter, Line(Point(0, 0), Point(0, 1)), **kwargs)


def test_open_ends_is_still_honoured_with_the_deprecation_notice():
    with pytest.warns(DeprecationWarning, match="open_ends"):
        c = CircularExtrusion(1, Line(Point(0, 0), Point(0, 1)), shell_thickness=0.2, open_ends=True)
    assert c.shell_thickness == 0 and type(c.shell_thickness) is int
    radial = np.hypot(c._to_trimesh().vertices[:, 0], c._to_trimesh().vertices[:, 2])
    assert radial == pytest.approx(0.5)


def test_circular_extrusion_arguments():
    with pytest.raises(TypeError):
        CircularExtrusion("1", Line(Point(0, 0), Point(0, 1)))
    with pytest.raises(TypeError):
        CircularExtrusion(1, Line(Point(0, 0), Point(0, 1)), 0.1)
    with pytest.raises(AttributeError, match="end_point"):
        CircularExtrusion(1, object())


def test_circular_extrusion_placement_is_fixed_and_its_length_follows_the_line():
    line = Line(Point(0, 0), Point(0, 1))
    a, b = CircularExtrusion(1, line), CircularExtrusion(1, line)
    assert a.material is not b.material and a._name == "circular-extrusion" and a.line is line
    line.translate((5, 0, 0))
    assert np.allclose(a._transformation, np.identity(4))
    a.material = Material("copper")
    assert a._to_trimesh().visual.material.name == "copper"


# ---------------------------------------------------------------------------------------------
# Patterns


def offsets(pattern):
    return [tuple(c._transformation[:3, 3]) for c in pattern.children[1:]]


@pytest.mark.parametrize(
    "direction, count, spacing, expected",
    [
        ([1, 0, 0], 3, 2.0, [(2, 0, 0), (4, 0, 0)]),
        ([1, 0, 0], 1, 2.0, []),
        ([1, 0, 0], 0, 2.0, []),
        ([1, 0, 0], -2, 2.0, []),
        ([0, 2, 0], 3, 1.5, [(0, 3, 0), (0, 6, 0)]),
        ([1, 1], 2, 1, [(1, 1, 0)]),
        (Vector(0, 0, 1), 2, 1, [(0, 0, 1)]),
        ([1, 0, 0, 0], 1, 1, []),
    ],
)
def test_linear_pattern(direction, count, spacing, expected):
    base = Sphere(Point(0, 0, 0), 1)
    p = g.LinearPattern(base, direction, count, spacing)
    assert p.children[0] is base and p.base_object is base and p._name == "pattern"
    assert offsets(p) == expected


@pytest.mark.parametrize(
    "d1, d2, n1, n2, s1, s2, expected",
    [
        ([1, 0, 0], [0, 1, 0], 2, 3, 1.0, 2.0, [(0, 2, 0), (0, 4, 0), (1, 0, 0), (1, 2, 0), (1, 4, 0)]),
        ([1, 0, 0], [0, 1, 0], 0, 5, 1.0, 2.0, []),
        ([1, 0, 0], [0, 1, 0], 0, "five", 1.0, 2.0, []),
        ([1, 0, 0], [0, 1, 0], 1, 4, 1.0, 2.0, [(0, 2, 0), (0, 4, 0), (0, 6, 0)]),
        ([1, 0, 0], [0, 1], 2, 2, 1.0, 1.0, [(0, 1, 0), (1, 0, 0), (1, 1, 0)]),
    ],
)
def test_bidirectional_pattern(d1, d2, n1, n2, s1, s2, expected):
    p = g.BidirectionalPattern(mesh(), d1, d2, n1, n2, s1, s2)
    assert offsets(p) == expected


@pytest.mark.parametrize(
    "build",
    [
        lambda b: g.LinearPattern(b, [1, 0, 0, 0], 2, 1.0),
        lambda b: g.LinearPattern(b, 5, 2, 1.0),
        lambda b: g.LinearPattern(b, [1, 0, 0], 2.0, 1.0),
        lambda b: g.LinearPattern(b, [1, 0, 0], 2, "wide"),
        lambda b: g.Pattern(b, [[1, 2, 3, 4]]),
        lambda b: g.Pattern(b, [[1, "a"]]),
        lambda b: g.Pattern(b, [7]),
    ],
)
def test_pattern_argument_errors(build):
    with pytest.raises(TypeError):
        build(mesh())


def test_copies_are_made_once_from_the_base_as_it_was():
    base = mesh().translate((0, 0, 1))
    p = g.Pattern(base, [[1, 0, 0], (0, 1)])
    first = p.children[1]
    assert type(first) is _Mesh and first is not base and first.material is not base.material
    assert offsets(p) == [(1, 0, 1), (0, 1, 1)]
    base.translate((5, 0, 0))
    assert offsets(p) == [(1, 0, 1), (0, 1, 1)]
    assert g.Pattern(base, []).children == [base]


def test_a_group_base_is_copied_with_duplicate():
    leaf = mesh()
    base = Group([leaf])
    copy = g.LinearPattern(base, [1, 0, 0], 2, 1.0).children[1]
    assert type(copy) is Group and copy.children[0] is leaf
    assert np.array_equal(base._transformation, np.identity(4))


def test_a_single_mesh_base_is_stored_once():
    base = Sphere(Point(0, 0, 0), 1, 5, 5)
    p = g.LinearPattern(base, [1, 0, 0], 4, 2.0)
    scene = p._to_trimesh()
    assert len(scene.geometry) == 1
    nodes = scene.graph.nodes_geometry
    assert len(nodes) == 4 and {scene.graph[n][1] for n in nodes} == set(scene.geometry)
    gltf = gltf_of(_GLTF.to_gltf(p))
    assert tree(gltf) == [("pattern", [("sphere", []), ("sphere-1", []), ("sphere-2", []), ("sphere-3", [])])]
    assert len(gltf.meshes) == 1
    positions = sorted(tuple(node_matrix(n)[:3, 3]) for n in gltf.nodes if n.mesh is not None)
    assert positions == [(0, 0, 0), (2, 0, 0), (4, 0, 0), (6, 0, 0)]


def test_a_scene_base_is_relabelled_per_copy_and_keeps_its_meshes_once():
    base = Group([mesh(), mesh().translate((0, 1, 0))])
    p = g.LinearPattern(base, [0, 0, 1], 3, 1.0)
    scene = p._to_trimesh()
    assert len(scene.geometry) == 2
    gltf = gltf_of(_GLTF.to_gltf(p))
    group = [("mesh", []), ("mesh", [])]
    assert tree(gltf) == [("pattern", [("group", group), ("group-1", group), ("group-2", group)])]
    assert len({n.name for n in gltf.nodes}) == len(gltf.nodes) and len(gltf.meshes) == 2
    reopened = scene_of(_GLTF.to_gltf(p))
    assert reopened.bounds[:, 2].tolist() == pytest.approx([0.0, 2.0])


def test_an_empty_group_base_exports_as_nothing():
    p = g.LinearPattern(Group([]), [1, 0, 0], 3, 2.0)
    scene = p._to_trimesh()
    assert len(scene.geometry) == 0
    gltf = gltf_of(_GLTF.to_gltf(p))
    assert gltf.meshes == []
    assert tree(gltf) == [("pattern", [("group", []), ("group-1", []), ("group-2", [])])]


def test_later_additions_and_copy_materials_draw_with_the_base():
    base = mesh()
    p = g.LinearPattern(base, [1, 0, 0], 2, 1.0)
    p.children[1].material = Material("ignored")
    p.add(Sphere(Point(0, 0, 3), 1))
    base._vertices = [[0.0, 0.0, 0.0], [2.0, 0.0, 0.0], [0.0, 2.0, 0.0]]
    scene = p._to_trimesh()
    (only,) = scene.geometry.values()
    assert only.visual.material.name == "default-material" and only.vertices.max() == 2.0
    assert tree(gltf_of(_GLTF.to_gltf(p))) == [("pattern", [("mesh", []), ("mesh-1", []), ("mesh-2", [])])]


def test_a_pattern_of_cones():
    p = g.LinearPattern(Cone(1, 1), [1, 0, 0], 2, 3.0)
    gltf = gltf_of(_GLTF.to_gltf(p))
    parts = [("cone-base", []), ("cone-cone", [])]
    assert tree(gltf) == [("pattern", [("cone", parts), ("cone-1", parts)])]


# ---------------------------------------------------------------------------------------------
# Extrusions (made of polygons and triangles)


def test_the_documented_unit_cube(caplog):
    profile = [Point(1, 1), Point(1, 2), Point(2, 2), Point(2, 1), Point(1, 1)]
    line = Line(Point(4, 1, 0), Point(4, 1, 1))
    with caplog.at_level(logging.WARNING, logger="lumora"):
        e = g.Extrusion(profile, line)
    assert caplog.records == []
    assert np.allclose(e._transformation, g.translation_matrix((4, 1, 0)))
    bottom, wall, top = e._children
    assert (type(bottom).__name__, type(wall).__name__, type(top).__name__) == ("Polygon", "TriangleAssembly", "Polygon")
    assert len(wall._triangles) == 8
    assert np.allclose(top._transformation, g.translation_matrix((0, 0, 1)))
    assert np.allclose(bottom._transformation, np.identity(4))
    scene = scene_of(_GLTF.to_gltf(e))
    assert np.allclose(scene.bounds, [[5, 2, 0], [6, 3, 1]])
    assert tree(gltf_of(_GLTF.to_gltf(e))) == [("extrusion", [(bottom._name, []), ("assembly", []), (top._name, [])])]


@pytest.mark.parametrize(
    "end, rotation, mapping",
    [
        ((3, 0, 0), 0, {(0, 0, 1): (1, 0, 0), (1, 0, 0): (0, 0, -1), (0, 1, 0): (0, 1, 0)}),
        ((0, 0, -2), 0, {(0, 0, 1): (0, 0, -1), (1, 0, 0): (-1, 0, 0)}),
        ((0, 5, 0), 0, {(0, 0, 1): (0, 1, 0), (0, 1, 0): (0, 0, -1), (1, 0, 0): (1, 0, 0)}),
        ((0, 0, 1), 90, {(1, 0, 0): (0, 1, 0)}),
    ],
)
def test_extrusion_placement(end, rotation, mapping):
    e = g.Extrusion(square(), Line(Point(0, 0, 0), Point(*end)), rotation)
    for local, expected in mapping.items():
        assert turn(e._transformation, local) == pytest.approx(expected, abs=1e-12)
    assert e._transformation[:3, 3].tolist() == [0.0, 0.0, 0.0]


@pytest.mark.parametrize(
    "profile, message",
    [
        (square()[:-1], "An Extrusion is made with non-matching start and end-point. This is not supported."),
        (square()[::-1], "An Extrusion is made with a counter-clockwise circumference. This is not supported."),
    ],
)
def test_faulty_profiles_log_once_and_still_build(caplog, profile, message):
    with caplog.at_level(logging.WARNING, logger="lumora"):
        e = g.Extrusion(profile, Line(Point(0, 0), Point(0, 0, 1)))
    assert [r.getMessage() for r in caplog.records] == [message]
    assert len(e._children[1]._triangles) == 2 * (len(profile) - 1)


def test_a_closed_profile_off_the_plane_is_refused():
    profile = [Point(0, 0, 0.5), Point(0, 1, 0.5), Point(1, 1, 0.5), Point(0, 0, 0.5)]
    with pytest.raises(ValueError, match="Points should line in x,y-plane"):
        g.Extrusion(profile, Line(Point(0, 0), Point(0, 0, 1)))


def test_extrusion_members():
    profile = square()
    line = Line(Point(0, 0), Point(0, 0, 2))
    e = g.Extrusion(profile, line)
    assert e.profile is profile and e.line is line and e.geometries is line and e.length == 2.0
    assert e.transformation is e._transformation and len(e.uuid) == 36 and e._name == "extrusion"
    assert not hasattr(e, "children")
    with pytest.raises(AttributeError, match="^'Extrusion' has no attribute 'children'$"):
        e.children
    assert e.material.name == "default-material" and all(c.material is e.material for c in e._children)
    copper = Material("copper")
    e.material = copper
    assert e.material is copper and all(c.material is copper for c in e._children)
    e.translate((1, 0, 0))
    assert e._transformation[:3, 3].tolist() == [1.0, 0.0, 0.0] and e.length == 2.0


def star_profile(n):
    """A closed clockwise profile of n corners with a ragged outline."""
    corners = [(5 * (1 + 0.3 * (k % 3)) * math.cos(-2 * math.pi * k / n),
                5 * (1 + 0.3 * (k % 3)) * math.sin(-2 * math.pi * k / n)) for k in range(n)]
    return [Point(x, y) for x, y in corners] + [Point(*corners[0])]


def mesh_lists(assembly):
    mesh = assembly._to_trimesh()
    return mesh.vertices.tolist(), mesh.faces.tolist()


@pytest.mark.parametrize("profile", [square, lambda: square()[:-1], lambda: star_profile(60)],
                         ids=["square", "open", "star"])
def test_the_side_wall_is_drawn_as_its_triangles_are(profile):
    line = Line(Point(0, 0), Point(0, 0, 2.5))
    drawn = g.Extrusion(profile(), line)._children[1]
    made = g.Extrusion(profile(), line)._children[1]
    assert mesh_lists(drawn) == mesh_lists(g.TriangleAssembly(list(made._triangles)))
    assert drawn._get_vertices_and_faces() == made._get_vertices_and_faces()


def test_the_side_wall_triangles_are_made_of_the_profile_as_it_was():
    line = Line(Point(0, 0), Point(0, 0, 2))
    profiles = square(), square()
    drawn, made = (g.Extrusion(p, line)._children[1] for p in profiles)
    for p in profiles:
        p[1]._y = 3.0  # moved after the extrusion was made
    first = made._triangles[0]
    assert first.profile[0] is profiles[1][1] and first.profile[1] is profiles[1][0]
    assert first.vertices == [[-0.5, 0.5, 0.0], [-0.5, -0.5, 0.0], [-0.5, 0.5, 2.0]]
    assert tuple(first.profile[2]) == (-0.5, 0.5, 2.0)
    # The profile's own points are drawn where they are now, the raised corners where they were.
    assert mesh_lists(drawn) == mesh_lists(made)
    assert [-0.5, 3.0, 0.0] in mesh_lists(drawn)[0]


def test_the_side_wall_acts_as_the_list_of_its_triangles():
    wall = g.Extrusion(square(), Line(Point(0, 0), Point(0, 0, 2)))._children[1]
    triangles = wall._triangles
    assert len(triangles) == 8 and triangles
    first = triangles[0]
    listed = list(triangles)
    assert triangles[0] is first is listed[0] and triangles[-1] is listed[-1]
    assert triangles[1:3] == listed[1:3] and triangles == listed and first in triangles
    assert triangles + [] == listed and repr(triangles) == repr(listed)
    copied = copy.deepcopy(triangles)
    assert type(copied) is list and len(copied) == 8 and copied[0].profile[0] is not first.profile[0]
    extra = g.Triangle(Point(0, 0, 5), Point(1, 0, 5), Point(0, 1, 5))
    triangles.append(extra)
    assert len(triangles) == 9 and triangles[-1] is extra
    assert len(wall._to_trimesh().faces) == 9
    del triangles[0]
    assert len(triangles) == 8 and triangles[0] is listed[1]
    with pytest.raises(TypeError, match="unhashable"):
        hash(triangles)


def test_a_replaced_triangle_makes_the_side_wall_at_once(monkeypatch):
    class Marked(g.Triangle):
        pass

    monkeypatch.setattr(g, "Triangle", Marked)
    wall = g.Extrusion(square(), Line(Point(0, 0), Point(0, 0, 2)))._children[1]
    assert type(wall._triangles) is list and all(type(t) is Marked for t in wall._triangles)


def test_rectangular_extrusion():
    r = g.RectangularExtrusion(2, 1, Line(Point(0, 0, 0), Point(0, 0, 5)))
    assert [tuple(p)[:2] for p in r.profile] == [(-1, 0.5), (1, 0.5), (1, -0.5), (-1, -0.5), (-1, 0.5)]
    assert (r.width, r.height, r.cross_sectional_area, r.inner_volume) == (2.0, 1.0, 2.0, 10.0)
    assert r._name == "rectangular-extrusion"
    assert np.allclose(scene_of(_GLTF.to_gltf(r)).bounds, [[-1, -0.5, 0], [1, 0.5, 5]])
    turned = g.RectangularExtrusion(2, 1, Line(Point(0, 0, 0), Point(0, 0, 5)), 90)
    assert np.allclose(scene_of(_GLTF.to_gltf(turned)).bounds, [[-0.5, -1, 0], [0.5, 1, 5]])
    with pytest.raises(AttributeError, match="'RectangularExtrusion' has no attribute 'children'"):
        r.children


def test_a_negative_width_logs_the_counter_clockwise_profile(caplog):
    with caplog.at_level(logging.WARNING, logger="lumora"):
        r = g.RectangularExtrusion(-2, 1, Line(Point(0, 0, 0), Point(0, 0, 5)))
    assert len(caplog.records) == 1 and "counter-clockwise" in caplog.records[0].getMessage()
    assert (r.cross_sectional_area, r.inner_volume) == (-2.0, -10.0)


@pytest.mark.parametrize("length_z", [3, -3])
def test_square_beam_fills_a_box_around_the_origin(length_z):
    b = g.SquareBeam(1, 2, length_z)
    assert (b.width, b.height, b.length, b.cross_sectional_area, b.inner_volume) == (1.0, 2.0, 3.0, 2.0, 6.0)
    assert np.allclose(scene_of(_GLTF.to_gltf(b)).bounds, [[-0.5, -1, -1.5], [0.5, 1, 1.5]])


def test_a_flat_square_beam_is_refused():
    with pytest.raises(ValueError, match="Start and end point may not coincide"):
        g.SquareBeam(1, 2, 0)


def test_arc_extrusion_chains_extrusions_along_the_arc():
    profile = [Point(1, 1), Point(1, 2), Point(3, 2), Point(3, 1), Point(1, 1)]
    a = arc((1, 1, 0), (3, 1, 0), (1, 3, 0))
    ae = g.ArcExtrusion(profile, a, profile_rotation=10, n_segments=10)
    segments = ae._children
    points = a.discretize(11)
    assert len(segments) == 10 and all(type(s) is g.Extrusion for s in segments)
    assert all(s.profile is profile and s._profile_rotation == 10.0 for s in segments)
    assert tuple(segments[0].line.start_point) == pytest.approx(tuple(points[0]))
    assert tuple(segments[9].line.end_point) == pytest.approx(tuple(points[10]))
    assert len({id(s.material) for s in segments}) == 10 and ae._name == "arc-extrusion"
    with pytest.raises(AttributeError, match="'ArcExtrusion' has no attribute 'children'"):
        ae.children
    with pytest.raises(ValueError, match=r"Provides at least two points \(start and end\)"):
        g.ArcExtrusion(profile, a, n_segments=0)
    shared = Material("shared")
    one = g.ArcExtrusion(profile, a, n_segments=1, material=shared)
    assert len(one._children) == 1 and one._children[0].material is shared
    assert tree(gltf_of(_GLTF.to_gltf(one)))[0][0] == "arc-extrusion"


# ---------------------------------------------------------------------------------------------
# Torus


@pytest.mark.parametrize("angle, volume", [(None, 6 * PI**2), (PI, 3 * PI**2)])
def test_torus_volume(angle, volume):
    t = g.Torus(1, 3) if angle is None else g.Torus(1, 3, angle)
    assert t.inner_volume == pytest.approx(volume)


def test_torus_parts_and_material():
    t = g.Torus(1, 3)
    three_quarters, quarter = t._children
    assert type(three_quarters) is ArcRevolve and three_quarters._rotation_angle == 2 * PI
    assert three_quarters.arc.short_arc is False and quarter.arc.short_arc is True
    assert three_quarters.material is t.material is quarter.material and t.material.name == "default-material"
    with pytest.raises(AttributeError, match="^'Torus' has no attribute 'children'$"):
        t.children
    m = Material("rubber")
    t.material = m
    assert t.material is m and all(c.material is m for c in t._children)
    assert tree(gltf_of(_GLTF.to_gltf(t))) == [("torus", [("arc-revolve", []), ("arc-revolve", [])])]
    surface = scene_of(_GLTF.to_gltf(t))
    assert np.allclose(surface.bounds, [[-4, -1, -4], [4, 1, 4]], atol=0.02)


def test_torus_cross_sections():
    g.Torus(2, 1)
    with pytest.raises(ValueError, match="Arc cannot be revolved when it intersects the y-axis"):
        g.Torus(2, -1)


# ---------------------------------------------------------------------------------------------
# Triangle assemblies

A, B, C, D = (0, 0, 0), (1, 0, 0), (0, 1, 0), (1, 1, 0)


def assembly(corner_lists, **kwargs):
    triangles = [g.Triangle(*(Point(*p) for p in corners)) for corners in corner_lists]
    return g.TriangleAssembly(triangles, **kwargs)


@pytest.mark.parametrize(
    "triangles, kwargs, vertices, faces",
    [
        ([], {}, [], []),
        ([(A, B, C), (C, B, D)], {}, [A, B, C, D], [[0, 1, 2], [2, 1, 3]]),
        ([(A, B, C), (C, B, D)], {"skip_duplicate_vertices_check": True}, [A, B, C, C, B, D],
         [[0, 1, 2], [3, 4, 5]]),
        ([(A, B, C), ((1e-7, 0, 0), (0, 1 + 1e-7, 0), D)], {}, [A, B, C, D], [[0, 1, 2], [0, 2, 3]]),
        ([(A, A, B), (A, C, D)], {}, [A, A, B, C, D], [[0, 1, 2], [1, 3, 4]]),
    ],
)
def test_vertices_and_faces(triangles, kwargs, vertices, faces):
    a = assembly(triangles, **kwargs)
    got_vertices, got_faces = a._get_vertices_and_faces()
    assert got_vertices == [list(map(float, v)) for v in vertices] and got_faces == faces
    assert all(type(c) is float for v in got_vertices for c in v)
    m = a._to_trimesh()
    assert m.vertices.tolist() == got_vertices and m.faces.tolist() == got_faces


def test_an_assembly_keeps_its_own_coordinates_and_exports():
    a = assembly([(A, B, C)], material=Material("glass"))
    a.translate((0, 0, 3))
    assert a._get_vertices_and_faces()[0] == [[0.0, 0.0, 0.0], [1.0, 0.0, 0.0], [0.0, 1.0, 0.0]]
    assert a._name == "assembly" and a._to_trimesh().visual.material.name == "glass"
    assert scene_of(_GLTF.to_gltf(a)).bounds[:, 2].tolist() == pytest.approx([3, 3])


def test_an_assembly_draws_what_an_own_vertex_list_gives():
    class Own(g.TriangleAssembly):
        def _get_vertices_and_faces(self):
            return [[0, 0, 0], [2, 0, 0], [0, 2, 0]], [[0, 1, 2]]

    assert Own([])._to_trimesh().vertices.max() == 2.0


@pytest.mark.parametrize(
    "vertices, faces, message",
    [
        ([[0, 0], [1, 1], [2, 2]], [[0, 1, 2]], "vertices must hold three coordinates each"),
        ([[0, 0], [1, 1]], [[0, 1, 1]], "vertices must hold three coordinates each"),
        ([[0, 0, 0], [1, 0, 0], [0, 1, 0]], [[0, 1]], "faces must hold three vertex indices each"),
        ([[0, 0, 0], [1, 0, 0], [0, 1, 0]], [[0, 1, 7]], "face 0 refers to vertex 7, which is out of range"),
    ],
)
def test_an_own_vertex_list_is_checked_before_it_is_drawn(vertices, faces, message):
    class Own(g.TriangleAssembly):
        def _get_vertices_and_faces(self):
            return vertices, faces

    with pytest.raises(ValueError, match=message):
        Own([])._to_trimesh()


def test_a_triangle_needs_three_corners():
    class Bent:
        profile = [Point(0, 0), Point(1, 0)]

    with pytest.raises(ValueError, match="not enough values to unpack"):
        g.TriangleAssembly([Bent()])._get_vertices_and_faces()


# ---------------------------------------------------------------------------------------------
# Every solid exports


SOLIDS = {
    "sphere": lambda: Sphere(Point(1, 0, 0), 1, 8, 8),
    "cone": lambda: Cone(1, 2, orientation=Vector(1, 1, 0)),
    "line-revolve": lambda: LineRevolve(Line(Point(1, 0), Point(2, 1))),
    "arc-revolve": lambda: ArcRevolve(arc((0, 0), (0, 1), (1, 0)), rotation_angle=PI / 2),
    "circular-extrusion": lambda: CircularExtrusion(0.3, Line(Point(0, 0, 0), Point(1, 1, 1)), shell_thickness=0.1),
    "extrusion": lambda: g.Extrusion(square(), Line(Point(0, 0, 0), Point(1, 2, 3))),
    "rectangular-extrusion": lambda: g.SquareBeam(1, 2, 3),
    "arc-extrusion": lambda: g.ArcExtrusion(square(0.2), arc((0, 0), (1, 0), (0, 1)), n_segments=4),
    "torus": lambda: g.Torus(0.5, 2, PI),
    "pattern": lambda: g.BidirectionalPattern(Sphere(Point(0, 0, 0), 0.2, 6, 6), [1, 0, 0], [0, 1, 0], 2, 2, 1, 1),
    "assembly": lambda: g.TriangleAssembly([g.Triangle(Point(0, 0), Point(1, 0), Point(0, 1))]),
    "mesh": mesh,
    "group": lambda: Group([mesh(), Sphere(Point(0, 0, 0), 1, 5, 5)]),
}


@pytest.mark.parametrize("name", SOLIDS)
def test_every_solid_exports_under_its_name(name):
    solid = SOLIDS[name]().translate((0, 0, 7))
    assert solid._name == name
    file = _GLTF.to_gltf(solid)
    gltf = gltf_of(file)
    (root,) = (gltf.nodes[i] for i in gltf.scenes[gltf.scene].nodes)
    assert root.extras == {"lumora-name": name}
    assert np.allclose(node_matrix(root), solid._transformation)
    assert gltf.meshes and all(p.material is not None for m in gltf.meshes for p in m.primitives)
    scene = scene_of(file)
    assert len(scene.geometry) == len(gltf.meshes) and scene.bounds[1, 2] > 6
