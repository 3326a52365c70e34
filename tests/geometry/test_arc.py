"""Arc: construction, points, angles, discretisation, drawing and revolution."""
import math

import pytest

import lumora.core as core
import lumora.geometry as g
from lumora.geometry import Arc, Point

H = math.sqrt(0.5)
RADIUS_ERROR = (
    "Only circular arcs are possible. start_point and end-point should have the same distance to the centre."
)


def close(points, expected):
    assert len(points) == len(expected)
    for p, e in zip(points, expected):
        assert tuple(p) == pytest.approx(tuple(e) + (0.0,) * (3 - len(e)), abs=1e-12)


def test_construction():
    arc = Arc((0, 0), Point(1, 0), (0, 1))
    assert arc._orig_centre_point == Point(0, 0) and isinstance(arc._orig_centre_point, Point)
    assert arc.short_arc is True and arc.n_segments == 30 and arc._name == "arc"
    assert arc.color is Arc((0, 0), (1, 0), (0, 1)).color and isinstance(arc.color, core.Color)
    assert arc.geometries == (Point(1, 0), Point(0, 1), Point(0, 0))
    assert Arc((0, 0), (1, 0), (0, 1), False).short_arc is False
    with pytest.raises(TypeError):
        Arc((0, 0), (1, 0), (0, 1), True, 30)


@pytest.mark.parametrize(
    "centre, start, end, options, message",
    [
        ((0, 0), (1, 0), (0, 1.001), {}, RADIUS_ERROR),
        ((0, 0), (1, 0, 5), (0, 1), {}, RADIUS_ERROR),  # both tests fail: the radius is reported
        ((0, 0), (1, 0, 1e-12), (0, 1, 1e-12), {}, "Arc can only be drawn in xy plane (z=0)"),
        ((0, 0), (1, 0), (0, 1), {"n_segments": 0}, "Arc argument 'n_segments' should be larger than 0"),
    ],
)
def test_construction_errors(centre, start, end, options, message):
    with pytest.raises(ValueError) as info:
        Arc(centre, start, end, **options)
    assert str(info.value) == message


@pytest.mark.parametrize(
    "start, end, short_arc, angle",
    [
        ((1, 0), (0, 1), True, math.pi / 2),
        ((1, 0), (0, 1), False, 3 * math.pi / 2),
        ((-H, H), (-H, -H), True, math.pi / 2),
        ((-H, H), (-H, -H), False, 3 * math.pi / 2),
        ((1, 0), (1, 0), True, 0.0),
        ((1, 0), (1, 0), False, 2 * math.pi),
        ((1, 0), (-1, 0), True, math.pi),
        ((1, 0), (-1, 0), False, math.pi),
    ],
)
def test_angles(start, end, short_arc, angle):
    arc = Arc((0, 0), start, end, short_arc)
    assert arc.angle == pytest.approx(angle)
    assert arc.length == pytest.approx(angle * arc.radius)


def test_transformed_points_and_angles():
    arc = Arc((0, 0), (1, 0), (0, 1)).translate((1, 2, 0))
    assert arc.centre_point == Point(1, 2) and arc._orig_centre_point == Point(0, 0)
    assert (arc.radius, arc.angle) == (1.0, pytest.approx(math.pi / 2))
    assert arc.theta1_theta2 == (pytest.approx(math.pi / 2), 0.0) == (arc.theta1, arc.theta2)
    arc.rotate(math.pi / 2, (0, 0, 1), Point(1, 2))
    assert arc.theta1 == pytest.approx(math.pi) and arc.theta2 == pytest.approx(math.pi / 2)
    assert Arc((0, 0), (1, 0), (0, 1 + 1e-10)).radius == 1.0


@pytest.mark.parametrize(
    "start, end, short_arc, middle",
    [
        ((1, 0), (0, 1), True, (H, H)),
        ((1, 0), (0, 1), False, (-H, -H)),
        ((0, 1), (1, 0), True, (H, H)),
        ((0, 1), (1, 0), False, (-H, -H)),
        ((1, 0), (-1, 0), True, (0, -1)),
        ((-1, 0), (1, 0), True, (0, -1)),
        ((-1, 0), (1, 0), False, (0, -1)),
    ],
)
def test_discretize(start, end, short_arc, middle):
    close(Arc((0, 0), start, end, short_arc).discretize(3), [start, middle, end])


def test_discretize_counts_and_ends():
    arc = Arc((0, 0), (1, 0), (0, 1))
    close(arc.discretize(), [(1, 0), (0, 1)])
    for short_arc in (True, False):
        close(Arc((0, 0), (2, 0), (2, 0), short_arc).discretize(4), [(2, 0)] * 4)
    for num in (1, 0, 1.5):
        with pytest.raises(ValueError, match=r"Provides at least two points \(start and end\)"):
            arc.discretize(num)
    with pytest.raises(TypeError):
        arc.discretize(2.5)
    close(Arc((0, 0), (1, 0), (0, 1)).translate((5, 0, 0)).discretize(3), [(6, 0), (5 + H, H), (5, 1)])


@pytest.mark.parametrize("short_arc", [True, False])
def test_discretize_follows_an_arc_turned_out_of_the_plane(short_arc):
    arc = Arc((0, 0), (1, 0), (0, 1), short_arc).rotate(math.pi / 2, (1, 0, 0)).translate((0, 3, 0))
    points = arc.discretize(5)
    assert tuple(points[0]) == pytest.approx((1, 3, 0), abs=1e-12)
    assert tuple(points[-1]) == pytest.approx((0, 3, 1), abs=1e-12)
    for p in points:
        assert p.y == pytest.approx(3) and math.hypot(p.x, p.z) == pytest.approx(1)
    sign = 1 if short_arc else -1
    assert (points[2].x, points[2].z) == pytest.approx((sign * H, sign * H))


def test_to_trimesh():
    red = core.Color(255, 0, 0)
    arc = Arc((0, 0), (1, 0), (0, 1), color=red).translate((5, 0, 0))
    path = arc._to_trimesh()
    assert len(path.entities) == 1 and path.colors.tolist() == [[255, 0, 0, 255]]
    drawn = path.vertices[path.entities[0].points]
    assert len(drawn) == 31
    assert drawn[0].tolist() == pytest.approx([1, 0, 0], abs=1e-12)
    assert drawn[-1].tolist() == pytest.approx([0, 1, 0], abs=1e-12)
    assert len(Arc((0, 0), (1, 0), (0, 1), n_segments=4)._to_trimesh().vertices) == 5


def test_revolve():
    material = g.Material("m")
    solid = Arc((0, 0), (0, 1), (1, 0)).revolve(rotation_angle=1.0, material=material, extra=1)
    assert isinstance(solid, g.ArcRevolve) and solid._rotation_angle == 1.0 and solid.material is material
    Arc((0, 0), (1, 0), (-1, 0), False).revolve()
    with pytest.raises(ValueError, match="Arc cannot be revolved when it intersects the y-axis"):
        Arc((0, 0), (1, 0), (-1, 0)).revolve()
    with pytest.raises(TypeError):
        Arc((0, 0), (0, 1), (1, 0)).revolve(1.0)
