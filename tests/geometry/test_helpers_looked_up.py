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


# ---------------------------------------------------------------------------------------------
# Points, lines and line functions that arcs, polygons and polylines call by name

A, B, C = Point(0, 0), Point(4, 0), Point(0, 4)
INSIDE = Point(1, 1)
DIAGONAL = Polyline([Point(0, 0), Point(2, 2)])
CROSSING = Polyline([Point(0, 2), Point(2, 0)])
UPRIGHT_PATH = Polyline([Point(1, -1), Point(1, 1)])
REPEATING = Polyline([Point(0, 0), Point(0, 0), Point(2, 0)])
MOVED = Polyline([Point(0, 0), Point(1, 2, 3)]).translate((1, 0, 0))
QUARTER = Arc((0, 0), (1, 0), (0, 1), n_segments=2)
CLOCKWISE_SQUARE = Polygon([Point(0, 0), Point(0, 1), Point(1, 1), Point(1, 0)])
STEM = Line((0, 0, 0), (0, 0, 1))
S, T = Line((0, 0), (2, 2)), Line((0, 2), (2, 0))
X1 = Line((1, 0), (1, 1))
HALF_PI = math.pi / 2


def shown(value):
    """A comparable form of a result: coordinates rounded, objects by their parts."""
    if isinstance(value, (list, tuple)):
        return [shown(v) for v in value]
    if isinstance(value, Polyline):
        return ["polyline", shown(value.points)]
    if isinstance(value, Point):
        return [round(c, 9) + 0.0 for c in value]
    if hasattr(value, "vertices"):  # a mesh or a path
        return shown(np.asarray(value.vertices).tolist())
    if hasattr(value, "_name"):  # a solid
        return value._name
    return round(value, 9) + 0.0 if isinstance(value, float) else value


def same(a, b):
    if isinstance(a, (tuple, list)) and isinstance(b, (tuple, list)):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return type(a) is type(b) and math.isclose(a, b, abs_tol=1e-12)
    return a == b


@pytest.mark.parametrize("name, action, expected", [
    # The points a polyline hands out, reads back or builds its reference line of.
    ("Point", lambda: MOVED.points, [((1.0, 0.0, 0.0),), ((2.0, 2.0, 3.0),)]),
    ("Point", lambda: Polyline._deserialize([{"x": 1, "y": 2}]), [((1, 2),)]),
    ("Point", lambda: DIAGONAL.intersections_with_x_location(1),
     [((1.0, 0),), ((1.0, 1),), ((0.0, 0.0, 0.0),), ((2.0, 2.0, 0.0),)]),
    # The arc's points, its discretisation's and the polygon's extrusion profile.
    ("Point", lambda: Arc((0, 0), [1, 0], (0, 1)), [((0, 0),), ((1, 0),), ((0, 1),)]),
    ("Point", lambda: QUARTER.discretize(3),
     [((0.0, 0.0, 0.0),), ((1.0, 0.0, 0.0),), ((0.0, 1.0, 0.0),), ((1.0, 0.0, 6.123233995736766e-17),),
      ((0.7071067811865476, 0.7071067811865475, 6.123233995736766e-17),),
      ((6.123233995736766e-17, 1.0, 6.123233995736766e-17),)]),
    ("Point", lambda: CLOCKWISE_SQUARE.extrude(STEM), [((0.0, 0.0),), ((0.0, 1.0),), ((1.0, 1.0),), ((1.0, 0.0),)]),
    # Segments, refused ones skipped, and the edges of the polygon checks.
    ("Line", lambda: REPEATING.lines, [((A, A),), ((A, Point(2, 0)),)]),
    ("Line", lambda: Polygon._is_simple([A, B, C]), [((A, B),), ((B, C),), ((C, A),)]),
    ("Line", lambda: Polygon([A, B, C]), [((A, B),), ((B, C),), ((C, A),), ((A, B),)]),
    ("Line", lambda: Polygon._on_triangle(A, B, C, INSIDE), [((A, B),), ((B, C),), ((C, A),)]),
    ("Line", lambda: DIAGONAL.split(INSIDE), [((Point(0, 0), Point(2, 2)),)] * 2),
    ("_current_next", lambda: REPEATING.lines, [(([A, A, Point(2, 0)],),)]),
    ("_current_next", lambda: Polygon._is_simple([A, B, C]), [(([A, B, C, A],),)]),
    ("_current_next", lambda: g.circumference_is_clockwise([A, C, B, A]), [(([A, C, B, A],),)]),
    ("_current_next", lambda: DIAGONAL.find_overlaps(CROSSING),
     [(([Point(0, 0), Point(2, 2)],),), (([Point(0, 2), Point(2, 0)],),)]),
    # The line functions, with the arguments of the steps.
    ("calculate_intersection_bounded_lines", lambda: DIAGONAL.intersections_with_polyline(CROSSING),
     [((S, T), {"inclusive": True})]),
    ("calculate_intersection_bounded_lines", lambda: Polygon._is_simple([A, B, C]),
     [((Line(A, B), Line(B, C)),), ((Line(A, B), Line(C, A)),), ((Line(B, C), Line(A, B)),),
      ((Line(B, C), Line(C, A)),), ((Line(C, A), Line(A, B)),), ((Line(C, A), Line(B, C)),)]),
    ("calculate_intersection_bounded_line_extended_line", lambda: DIAGONAL.intersections_with_x_location(1),
     [((S, X1),)]),
    ("get_line_function_parameters", lambda: DIAGONAL.intersections_with_polyline(CROSSING),
     [((S,),), ((T,),), ((T,),), ((S,),)]),
    ("get_line_function_parameters", lambda: DIAGONAL.intersections_with_x_location(1), [((S,),)]),
    ("point_is_on_bounded_line", lambda: DIAGONAL.point_is_on_polyline(INSIDE), [((INSIDE, S),)]),
    ("point_is_on_bounded_line", lambda: DIAGONAL.split(INSIDE), [((INSIDE, S),)] * 2),
    ("point_is_on_bounded_line", lambda: Polygon._on_triangle(A, B, C, INSIDE),
     [((INSIDE, Line(A, B)),), ((INSIDE, Line(B, C)),), ((INSIDE, Line(C, A)),)]),
    # The arc's rows (r, polar angle, azimuth), in order.
    ("spherical_to_cartesian", lambda: QUARTER.discretize(3),
     [((np.array([1.0, HALF_PI, 0.0]),),), ((np.array([1.0, HALF_PI, HALF_PI / 2]),),),
      ((np.array([1.0, HALF_PI, HALF_PI]),),)]),
    ("spherical_to_cartesian", lambda: QUARTER._to_trimesh(),
     [((np.array([1.0, HALF_PI, 0.0]),),), ((np.array([1.0, HALF_PI, HALF_PI / 2]),),),
      ((np.array([1.0, HALF_PI, HALF_PI]),),)]),
])
def test_names_are_called_as_the_module_holds_them(monkeypatch, name, action, expected):
    """A recording stand-in for each name: the steps call it with their arguments in their order,
    and the results are those of the kit's own."""
    own_result = shown(action())
    own = getattr(g, name)
    calls = []

    def recording(*args, **kwargs):
        calls.append((args, kwargs) if kwargs else (args,))
        return own(*args, **kwargs)

    monkeypatch.setattr(g, name, recording)
    result = action()
    seen = list(calls)
    monkeypatch.setattr(g, name, own)
    assert same([plain_call(c) for c in seen], [plain_call(c) for c in expected]), seen
    assert shown(result) == own_result


def plain_call(call):
    args, kwargs = call if len(call) == 2 else (call[0], {})
    return [a.tolist() if isinstance(a, np.ndarray) else a for a in args], kwargs


class Marked(Point):
    pass


def refusing_line(*args):
    raise ValueError("refused")


class FirstTriangleOnly(g.TriangleAssembly):
    """Keeps the first triangle only, under the names of the kit's own class."""

    def __init__(self, triangles, **kwargs):
        super().__init__(triangles[:1], **kwargs)


FirstTriangleOnly.__module__, FirstTriangleOnly.__qualname__ = "lumora.geometry", "TriangleAssembly"


@pytest.mark.parametrize("name, stand_in, action, expected", [
    ("Point", Marked, lambda: {type(p) for p in MOVED.points} | {type(QUARTER.centre_point)}, {Marked}),
    ("Line", refusing_line, lambda: (REPEATING.lines, DIAGONAL.find_overlaps(DIAGONAL)), ([], [])),
    ("calculate_intersection_bounded_lines", lambda a, b, inclusive=True: Point(9, 9),
     lambda: DIAGONAL.intersections_with_polyline(CROSSING), [Point(9, 9)]),
    ("calculate_intersection_bounded_line_extended_line", lambda a, b, inclusive=True: None,
     lambda: DIAGONAL.intersections_with_x_location(1), []),
    ("point_is_on_bounded_line", lambda p, line, inclusive=True: False,
     lambda: (DIAGONAL.point_is_on_polyline(Point(0, 0)), Polygon._on_triangle(A, B, C, Point(2, 0))),
     (False, False)),
    ("_current_next", lambda seq: iter([]), lambda: (DIAGONAL.lines, g.circumference_is_clockwise([A, A])),
     ([], True)),
    ("spherical_to_cartesian", lambda row: np.zeros(3), lambda: QUARTER.discretize(2), [Point(0, 0)] * 2),
    ("TriangleAssembly", FirstTriangleOnly,
     lambda: (len(CLOCKWISE_SQUARE._triangle_vertices_and_faces()[1]), len(CLOCKWISE_SQUARE._to_trimesh().faces)),
     (1, 1)),
])
def test_a_replaced_name_gives_the_answer(monkeypatch, name, stand_in, action, expected):
    monkeypatch.setattr(g, name, stand_in)
    assert action() == expected


def test_a_replaced_line_fails_as_the_steps_do(monkeypatch):
    monkeypatch.setattr(g, "Line", refusing_line)
    with pytest.raises(ValueError, match="^refused$"):
        Polygon._is_simple([A, B, C])
    with pytest.raises(ValueError, match="^refused$"):
        DIAGONAL.intersections_with_x_location(1)  # the reference line
    with pytest.raises(ValueError, match="^Trying to split a polyline on point"):
        DIAGONAL.split(INSIDE)  # no segment holds the point
