"""Members that use a module helper look it up by name when they run, so a replaced helper is used."""
import math

import numpy as np
import pytest

import lumora.geometry as g
from lumora.geometry import Arc, Line, Point, Polygon, Polyline, Vector

OWN = {name: getattr(g, name) for name in
       ("unit_vector", "circumference_is_clockwise", "find_overlap", "surface_area_dome",
        "get_line_function_parameters")}


def spy(monkeypatch, name, answer=None):
    """Replaces the module helper `name` by one that records its arguments and gives `answer`'s
    result, or the kit's own where no answer is given."""
    calls = []

    def helper(*args):
        calls.append(args)
        return (answer or OWN[name])(*args)

    monkeypatch.setattr(g, name, helper)
    return calls


def z_axis(data, axis=None, out=None):
    return np.array([0.0, 0.0, 1.0])


@pytest.mark.parametrize("direction, seen", [((1, 0, 0, 9), (1, 0, 0)), (Vector(0, 2, 0), (0.0, 2.0, 0.0))])
def test_rotation_normalises_its_axis_with_the_module_unit_vector(monkeypatch, direction, seen):
    about_z = g.rotation_matrix(math.pi / 2, (0, 0, 1), (1, 0, 0))
    calls = spy(monkeypatch, "unit_vector", z_axis)
    assert np.allclose(g.rotation_matrix(math.pi / 2, direction, (1, 0, 0)), about_z)
    assert calls == [(seen,)]
    line = Line((0, 0), (1, 0)).rotate(math.pi / 2, direction, (1, 0, 0))
    assert np.allclose(line._transformation, about_z) and calls == [(seen,)] * 2


def test_reflection_normalises_its_normal_with_the_module_unit_vector(monkeypatch):
    expected = g.reflection_matrix((0, 0, 1), (0, 0, 1))
    calls = spy(monkeypatch, "unit_vector", z_axis)
    assert np.allclose(g.reflection_matrix((0, 0, 1), Vector(1, 0, 0)), expected)
    assert np.allclose(Line((0, 0), (1, 0)).mirror((0, 0, 1), (0, 1, 0))._transformation, expected)
    assert calls == [((1.0, 0.0, 0.0),), ((0, 1, 0),)]


SQUARE = [(0, 0), (1, 0), (1, 1), (0, 1)]


def test_polygon_orientation_uses_the_module_function(monkeypatch):
    polygon = Polygon([Point(*c) for c in SQUARE])
    own = [t.vertices for t in polygon._triangles()]
    calls = spy(monkeypatch, "circumference_is_clockwise")
    assert polygon.has_clockwise_circumference() is False
    assert calls == [(polygon.points + polygon.points[:1],)]
    assert [t.vertices for t in polygon._triangles()] == own
    # The driver's test, then one at each step of the driver and of the ear step.
    assert len(calls) == 1 + 1 + 2 * 2
    assert polygon.cross_sectional_area == 1.0 and len(calls) == 1 + 5 + 5


@pytest.mark.parametrize("answer, corners, message", [
    (lambda ring: True, SQUARE, "Circumference should be counter clockwise"),
    (lambda ring: False, SQUARE[::-1], "No ear found, unexpected error"),  # a clockwise ring left as it is
])
def test_polygon_cut_follows_a_replaced_orientation(monkeypatch, answer, corners, message):
    polygon = Polygon([Point(*c) for c in corners])
    monkeypatch.setattr(g, "circumference_is_clockwise", answer)
    for use in (Polygon._triangles, Polygon._triangle_vertices_and_faces, Polygon._to_trimesh,
                lambda p: p.cross_sectional_area):
        with pytest.raises(ValueError, match=f"^{message}$"):
            use(polygon)
    with pytest.raises(ValueError, match=f"^{message}$"):
        polygon._get_ear(polygon.points)


def fixed_region(region_a, region_b, inclusive=False):
    return (1.0, 2.0)


def test_line_overlap_uses_the_module_function(monkeypatch):
    calls = spy(monkeypatch, "find_overlap")
    assert Line((0, 0), (4, 0)).find_overlap(Line((1, 0), (3, 0))) == Line((1, 0), (3, 0))
    assert calls == [((0.0, 4.0), (1.0, 3.0), False)]  # a horizontal line takes y from its intercept
    monkeypatch.setattr(g, "find_overlap", fixed_region)
    assert Line((0, 0), (4, 0)).find_overlap(Line((5, 0), (9, 0))) == Line((1, 0), (2, 0))
    assert Line((0, 0), (0, 4)).find_overlap(Line((0, 5), (0, 9)), True) == Line((0, 1), (0, 2))
    monkeypatch.setattr(g, "find_overlap", lambda a, b, inclusive=False: (2.0, 2.0))
    assert Line((0, 0), (4, 0)).find_overlap(Line((5, 0), (9, 0))) == Point(2, 0)


def test_polyline_overlaps_reach_the_module_function(monkeypatch):
    apart = [Polyline([Point(0, 0), Point(4, 0)]), Polyline([Point(10, 0), Point(14, 0)])]
    assert apart[0].find_overlaps(apart[1]) == []
    monkeypatch.setattr(g, "find_overlap", fixed_region)
    assert [[tuple(p) for p in r.points] for r in apart[0].find_overlaps(apart[1])] == [
        [(1.0, 0.0, 0.0), (2.0, 0.0, 0.0)]]
    monkeypatch.setattr(g, "find_overlap", lambda a, b, inclusive=False: None)
    joined = [Polyline([Point(0, 0), Point(2, 0)]), Polyline([Point(1, 0), Point(3, 0)])]
    with pytest.raises(ValueError, match="0 were found"):
        joined[0].combine_with(joined[1])


def test_arc_revolve_area_uses_the_module_function(monkeypatch):
    hemisphere = Arc((0, 0), (0, 1), (1, 0)).revolve(rotation_angle=math.pi)
    assert hemisphere.surface_area == pytest.approx(math.pi)
    calls = spy(monkeypatch, "surface_area_dome", lambda theta1, theta2, r, R: 8.0)
    assert hemisphere.surface_area == 4.0
    assert len(calls) == 1 and calls[0][2:] == (1.0, 0.0)


RISING, FALLING, UPRIGHT = Line((0, 0), (2, 2)), Line((0, 2), (2, 0)), Line((1, -5), (1, 5))


@pytest.mark.parametrize("call, lines, own, through", [
    # The line function of y = 0.5 x + 1 in place of the lines' own.
    (lambda: g.calculate_intersection_extended_line_with_y(RISING, 2), [RISING], 2.0, 2.0),
    (lambda: g.calculate_intersection_bounded_line_with_y(RISING, 1.5), [RISING], 1.5, 1.0),
    (lambda: g.calculate_intersection_extended_line_with_x(RISING, 3), [RISING], (3, 3), (3, 2.5)),
    (lambda: g.calculate_intersection_extended_lines(RISING, FALLING), [RISING, FALLING], (1, 1), None),
    (lambda: g.calculate_intersection_extended_lines(UPRIGHT, RISING), [RISING], (1, 1), (1, 1.5)),
    (lambda: g.calculate_intersection_bounded_line_extended_line(RISING, UPRIGHT), [RISING], (1, 1), (1, 1.5)),
    (lambda: g.calculate_intersection_bounded_lines(RISING, FALLING), [RISING, FALLING, FALLING, RISING],
     (1, 1), None),
    (lambda: g.calculate_intersection_bounded_lines(RISING, UPRIGHT), [RISING, RISING], (1, 1), (1, 1.5)),
])
def test_line_intersections_take_the_line_function_from_the_module(monkeypatch, call, lines, own, through):
    def value(result):
        return tuple(result)[:2] if isinstance(result, Point) else result

    calls = spy(monkeypatch, "get_line_function_parameters")
    assert value(call()) == own
    assert [line for (line,) in calls] == lines and all(a is b for (a,), b in zip(calls, lines))
    calls = spy(monkeypatch, "get_line_function_parameters", lambda line: (0.5, 1.0))
    assert value(call()) == through and len(calls) == len(lines)


def test_a_replaced_line_function_gives_its_own_failures(monkeypatch):
    monkeypatch.setattr(g, "get_line_function_parameters", lambda line: (0, 1))
    with pytest.raises(ZeroDivisionError):
        g.calculate_intersection_extended_line_with_y(RISING, 2)
    monkeypatch.setattr(g, "get_line_function_parameters", lambda line: (1,))
    with pytest.raises(ValueError, match=r"^not enough values to unpack \(expected 2, got 1\)$"):
        g.calculate_intersection_extended_line_with_x(RISING, 3)
