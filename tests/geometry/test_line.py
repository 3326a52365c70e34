"""Line, the line functions, overlaps and spatial relations."""
import math

import numpy as np
import pytest

import lumora.core as core
import lumora.geometry as g
from lumora.geometry import Line, Point, Vector

NAN = math.nan


def L(start, end):
    return Line(start, end)


def same(a, b):
    """Equality that also holds for NaN in the same places."""
    if isinstance(a, Point) and isinstance(b, Point):
        return all((x == y) or (math.isnan(x) and math.isnan(y)) for x, y in zip(a, b))
    if isinstance(a, float) and isinstance(b, float) and math.isnan(a):
        return math.isnan(b)
    return a == b


# ---------------------------------------------------------------------------------------------
# Line


def test_line_basics():
    line = L((0, 0), (1, 0))
    assert tuple(line.start_point) == (0.0, 0.0, 0.0) and tuple(line.end_point) == (1.0, 0.0, 0.0)
    assert line.horizontal and not line.vertical and line.length == 1.0
    assert line.get_line_function_parameters() == (0.0, 0.0)
    assert line.length_vector.tolist() == [1.0, 0.0, 0.0] and line.unit_vector.tolist() == [1.0, 0.0, 0.0]
    assert line.direction() == Vector(1, 0, 0) and line.direction(normalize=False) == Vector(1, 0, 0)
    assert line._name == "line" and line.geometries == (line.start_point, line.end_point)
    start, end = line
    assert (start, end) == (line[0], line[1]) and line[True] == end
    assert line.discretize() == line.discretize(2.0) == [start, end]


@pytest.mark.parametrize("ends", [((1, 2, 3), (1, 2, 3)), ((1, 2, 3), (1 + 1e-9, 2, 3)), (Point(0, 0), (0, 0, 0))])
def test_coinciding_end_points_are_refused(ends):
    with pytest.raises(ValueError, match="^Start and end point may not coincide$"):
        Line(*ends)


@pytest.mark.parametrize("ends", [((0, 0), 5), ((0,), (1, 1)), ((0, 0), ("a", 1))])
def test_unusable_end_points(ends):
    with pytest.raises(TypeError):
        Line(*ends)


def test_line_keeps_copies_of_its_points_and_any_colour():
    start = Point(0, 0, 0)
    line = Line(start, (1, 1, 1), color="not a colour")
    assert line._orig_start_point == start and line._orig_start_point is not start
    assert line.color == "not a colour"
    assert Line((0, 0), (1, 0)).color is Line((5, 5), (6, 6)).color


def test_transformed_end_points_and_drawing():
    line = L((0, 0, 0), (1, 0, 0)).translate((1, 2, 3))
    assert tuple(line.start_point) == (1.0, 2.0, 3.0) and tuple(line.end_point) == (2.0, 2.0, 3.0)
    assert line.length == 1.0
    path = line._to_trimesh()
    assert path.vertices.tolist() == [[0, 0, 0], [1, 0, 0]]
    assert path.colors.tolist() == [[0, 0, 0, 255]]
    colored = Line((0, 0), (1, 0), color=core.Color(10, 20, 30))
    assert colored._to_trimesh().colors.tolist() == [[10, 20, 30, 255]]


def test_z_line_is_neither_horizontal_nor_vertical():
    line = L((0, 0, 0), (0, 0, 1))
    assert not line.horizontal and not line.vertical
    a, b = line.get_line_function_parameters()
    assert math.isnan(a) and math.isnan(b)
    assert line.collinear((0, 0, 5)) and line.collinear((0, 0, -5))


@pytest.mark.parametrize(
    "line, expected",
    [(((1, 0, 0), (1, 2, 0)), (NAN, NAN)), (((0, 1, 0), (2, 5, 0)), (2.0, 1.0)), (((0, 0), (2, -2)), (-1.0, 0.0))],
)
def test_line_function(line, expected):
    result = L(*line).get_line_function_parameters()
    assert all(same(r, e) for r, e in zip(result, expected))
    assert all(same(r, e) for r, e in zip(g.get_line_function_parameters(L(*line)), expected))


def test_indexing_errors():
    line = L((0, 0), (1, 0))
    for index in (-1, 2):
        with pytest.raises(IndexError, match="^list index out of range$"):
            line[index]
    for index, name in (("0", "str"), (1.0, "float")):
        with pytest.raises(TypeError, match=f"^list indices must be integers, not {name}$"):
            line[index]


def test_discretize_supports_two_points_only():
    with pytest.raises(NotImplementedError, match=r"^Discretization of line not support for num != 2 $"):
        L((0, 0), (1, 0)).discretize(3)


def test_line_equality():
    a = L((0, 0), (1, 1))
    assert a == L((0, 0), (1, 1)) and a != L((1, 1), (0, 0))
    assert a != "line" and not (a == (Point(0, 0), Point(1, 1)))
    assert L((5, 5), (6, 6)).translate((-5, -5, 0)) == a
    with pytest.raises(TypeError):
        {a}


def test_collinear_projection_and_distance():
    line = L((0, 0, 0), (2, 0, 0))
    for point in (line.start_point, line.end_point, (5, 0, 0), (-3, 0), Point(1, 0, 0)):
        assert line.collinear(point)
    assert not line.collinear((1, 1, 0))
    assert line.project_point((5, 3, 0)) == Point(5, 0, 0)
    assert line.project_point(Point(-1, 2, 2)) == Point(-1, 0, 0)
    assert line.distance_to_point((1, 3, 4)) == 5.0
    assert line.distance_to_point((7, 0, 0)) == pytest.approx(0.0, abs=1e-12)
    with pytest.raises(IndexError):
        line.project_point((1, 2))


def test_collapsed_line_cannot_be_normalised():
    line = L((0, 0), (1, 0)).scale((0, 0, 0))
    assert line.length == 0.0
    for measure in (lambda: line.direction(), lambda: line.unit_vector, lambda: line.project_point((1, 1, 1))):
        with pytest.raises(ValueError, match="Null vector can't be normalized"):
            measure()
    assert not line.vertical and not line.horizontal
    assert g.calculate_intersection_bounded_lines(line, L((-1, -1), (1, 1))) is None


def test_revolve_hands_the_line_and_options_on(monkeypatch):
    made = {}

    class Revolved:
        def __init__(self, line, *args, material=None, **kwargs):
            made.update(line=line, material=material, kwargs=kwargs)

    monkeypatch.setattr(g, "LineRevolve", Revolved)
    line = L((1, 1), (3, 2))
    material = g.Material("m")
    line.revolve(material=material, rotation_angle=1.0, extra=2)
    assert made == {"line": line, "material": material, "kwargs": {"rotation_angle": 1.0, "extra": 2}}
    with pytest.raises(TypeError):
        line.revolve(material)


# ---------------------------------------------------------------------------------------------
# Bounds and intersections


@pytest.mark.parametrize(
    "args, expected",
    [
        ((1.5, 2, 1), True),
        ((2.5, 1, 2), False),
        ((1, 1, 2), True),
        ((1, 1, 2, False), False),
        ((1.2, 1, 1), False),
        ((NAN, 0, 2), False),
        ((1 + 0.5 * core.ISCLOSE_ATOL, 1, 2, "at bound"), "at bound"),
        ((2 + 0.5 * core.ISCLOSE_ATOL, 1, 2, False), False),
    ],
)
def test_between_bounds(args, expected):
    for function in (g._between_bounds, g.x_between_bounds, g.y_between_bounds):
        assert function(*args) == expected


def test_between_bounds_returns_the_inclusive_value_itself():
    marker = object()
    assert g._between_bounds(1, 1, 2, marker) is marker
    with pytest.raises(TypeError):
        g.x_between_bounds(1, "0", 2)


@pytest.mark.parametrize(
    "point, line, inclusive, expected",
    [
        ((1, 1), ((0, 0), (2, 2)), True, True),
        ((2, 2), ((0, 0), (2, 2)), True, True),
        ((2, 2), ((0, 0), (2, 2)), False, False),
        ((3, 3), ((0, 0), (2, 2)), True, False),
        ((-1, -1), ((0, 0), (2, 2)), True, False),
        ((1, 1.5), ((0, 0), (2, 2)), True, False),
        ((1, 1, 1), ((0, 0), (2, 2)), True, False),
        ((1, 1, 1), ((0, 0, 0), (2, 2, 2)), True, True),
    ],
)
def test_point_is_on_bounded_line(point, line, inclusive, expected):
    assert g.point_is_on_bounded_line(point, L(*line), inclusive) is expected
    assert g.point_is_on_bounded_line(Point(*point), line, inclusive=inclusive) is expected


@pytest.mark.parametrize(
    "line, error",
    [(((0, 0), (0, 0)), ValueError), (((0, 0),), TypeError), (((0, 0), (1, 1), (2, 2)), TypeError), (5, TypeError)],
)
def test_point_is_on_bounded_line_errors(line, error):
    with pytest.raises(error):
        g.point_is_on_bounded_line((1, 1), line)


@pytest.mark.parametrize(
    "line, y, extended, bounded",
    [
        (((0, 0), (2, 4)), 2, 1.0, 1.0),
        (((0, 0), (2, 4)), 4, 2.0, 2.0),
        (((0, 0), (2, 4)), 5, 2.5, None),
        (((1, 0), (1, 2)), 1, NAN, None),
    ],
)
def test_intersections_with_a_level(line, y, extended, bounded):
    assert same(g.calculate_intersection_extended_line_with_y(L(*line), y), extended)
    assert g.calculate_intersection_bounded_line_with_y(L(*line), y) == bounded


@pytest.mark.parametrize("y", [3, 1])
@pytest.mark.parametrize(
    "function", [g.calculate_intersection_extended_line_with_y, g.calculate_intersection_bounded_line_with_y]
)
def test_a_level_on_a_line_without_slope_divides_by_zero(function, y):
    with pytest.raises(ZeroDivisionError):
        function(L((0, 1), (2, 1)), y)


def test_intersection_with_a_vertical_level():
    assert g.calculate_intersection_extended_line_with_x(L((0, 0), (2, 4)), 3) == Point(3, 6, 0)
    assert same(g.calculate_intersection_extended_line_with_x(L((1, 0), (1, 2)), 3), Point(3, NAN, 0))


@pytest.mark.parametrize(
    "l1, l2, expected",
    [
        (((0, 0), (2, 2)), ((0, 2), (2, 0)), (1, 1)),
        (((0, 0), (2, 2)), ((1, 0), (3, 2)), None),
        (((0, 0), (2, 2)), ((1, 1), (3, 3)), None),
        (((0, 0), (0, 2)), ((0, 5), (0, 7)), None),
        (((0, -1), (0, 1)), ((-1, 0), (1, 0)), (0, 0)),
        (((-1, 0), (1, 0)), ((0, -1), (0, 1)), (0, 0)),
        (((1, -5), (1, 5)), ((0, 0), (2, 2)), (1, 1)),
        (((0, 0), (1, 1)), ((0, 4), (4, 0)), (2, 2)),
    ],
)
def test_extended_lines(l1, l2, expected):
    result = g.calculate_intersection_extended_lines(L(*l1), L(*l2))
    assert result == (None if expected is None else Point(*expected, 0))
    if result is not None:
        assert result.z == 0.0


@pytest.mark.parametrize(
    "extended, inclusive, expected",
    [
        (((3, -1), (3, 1)), True, None),
        (((2, -1), (2, 1)), True, (2, 0)),
        (((2, -1), (2, 1)), False, None),
        (((1, 0), (1, 1)), False, (1, 0)),
    ],
)
def test_bounded_line_with_extended_line(extended, inclusive, expected):
    result = g.calculate_intersection_bounded_line_extended_line(L((0, 0), (2, 0)), L(*extended), inclusive)
    assert result == (None if expected is None else Point(*expected))


@pytest.mark.parametrize(
    "l1, l2, inclusive, expected",
    [
        (((0, 0), (2, 2)), ((0, 2), (2, 0)), True, (1, 1)),
        (((0, 0), (2, 2)), ((0, 2), (2, 0)), False, (1, 1)),
        (((0, 0), (1, 1)), ((1, 1), (2, 0)), True, (1, 1)),
        (((0, 0), (1, 1)), ((1, 1), (2, 0)), False, None),
        (((0, 0), (2, 2)), ((1, 1), (2, 0)), True, (1, 1)),
        (((0, 0), (2, 2)), ((1, 1), (2, 0)), False, None),
        (((0, 0), (2, 0)), ((1, 0), (1, 1)), True, (1, 0)),
        (((0, 0), (2, 0)), ((1, 0), (1, 1)), False, None),
        (((0, 0), (4, 0)), ((1, -1), (1, 1)), False, (1, 0)),
        (((0, 0), (2, 2)), ((1, 0), (3, 2)), True, None),
        (((0, 0), (2, 2)), ((1, 1), (3, 3)), True, None),
        (((0, 0), (0, 2)), ((0, 1), (0, 3)), True, None),
        (((0, -1), (0, 1)), ((-1, 0), (1, 0)), True, (0, 0)),
        (((0, 0), (1, 1)), ((1, 2), (2, 1)), True, None),
        (((0, 0, 5), (2, 2, 5)), ((0, 2, -3), (2, 0, -3)), True, (1, 1)),
        (((0, 0), (1, 1)), ((1 + 0.5 * core.ISCLOSE_ATOL, 1), (2, 1)), True, None),
    ],
)
def test_bounded_lines(l1, l2, inclusive, expected):
    result = g.calculate_intersection_bounded_lines(L(*l1), L(*l2), inclusive=inclusive)
    assert result == (None if expected is None else Point(*expected, 0))


# A steep and a flat segment whose crossings with each other's line take y from different line
# functions, 1.35e-6 apart: more than the tolerance.
STEEP = ((8.746721751458995, -273508.65698803996), (8.747535417686986, 273515.5930567295))
FLAT = ((7.747128584572991, 4.7126038002144135), (9.747128584572991, 2.223464889348037))


@pytest.mark.parametrize(
    "call",
    [
        lambda: g.calculate_intersection_bounded_lines(L(*STEEP), L(*FLAT)),
        lambda: g.calculate_intersection_bounded_lines(L(*FLAT), L(*STEEP), False),
        lambda: g.calculate_intersection_bounded_lines(L((1000.0, -1e6), (1000.001, 1e6)),
                                                       L((0, 0.5), (2000, 0.25))),
        lambda: g.Polygon([Point(*STEEP[0]), Point(*STEEP[1]), Point(*FLAT[1]), Point(*FLAT[0])]),
        lambda: g.Polygon._is_simple([Point(*STEEP[0]), Point(*STEEP[1]), Point(*FLAT[1]),
                                      Point(*FLAT[0])]),
        lambda: g.Polyline([Point(*p) for p in STEEP]).intersections_with_polyline(
            g.Polyline([Point(*p) for p in FLAT])),
        lambda: g.Polyline([Point(0, 0), Point(*STEEP[0]), Point(*STEEP[1])]).intersections_with_polyline(
            g.Polyline([Point(-1, 3), Point(*FLAT[0]), Point(*FLAT[1])])),
    ],
)
def test_crossings_that_disagree_raise_a_value_error_without_message(call):
    with pytest.raises(ValueError) as caught:
        call()
    assert type(caught.value) is ValueError and caught.value.args == ()


@pytest.mark.parametrize(
    "function",
    [g.line_is_horizontal, g.line_is_vertical, g.get_line_function_parameters],
)
def test_one_line_functions_take_the_line_by_position(function):
    with pytest.raises(TypeError):
        function(line=L((0, 0), (1, 0)))
    assert function(L((0, 0), (1, 0))) is not None


def test_line_is_horizontal_and_vertical():
    assert g.line_is_horizontal(L((0, 1), (5, 1))) and not g.line_is_vertical(L((0, 1), (5, 1)))
    assert g.line_is_vertical(L((1, 0), (1, 5)))


# ---------------------------------------------------------------------------------------------
# Overlaps


@pytest.mark.parametrize(
    "a, b, inclusive, expected",
    [
        ((2, 4), (3, 5), False, (3, 4)),
        ((4, 2), (5, 3), False, (3, 4)),
        ((2, 3), (3, 4), False, None),
        ((2, 3), (3, 4), True, (3, 3)),
        ((1, 2), (2, 1), False, (1, 2)),
        ((3, 3), (2, 5), False, (3, 3)),
        ((2, 5), (3, 3), False, (3, 3)),
        ((5, 5), (2, 5), False, None),
        ((5, 5), (2, 5), True, (5, 5)),
        ((0, 1), (1.0000000001, 2), False, None),
        ((0, 1), (1.0000000001, 2), True, (1.0000000001, 1)),
        ((0, 1), (2, 3), True, None),
    ],
)
def test_find_overlap_of_regions(a, b, inclusive, expected):
    assert g.find_overlap(a, b, inclusive) == expected


def test_find_overlap_keeps_the_bound_values():
    result = g.find_overlap((2, 4), (3.0, 5))
    assert result == (3.0, 4) and type(result[0]) is float and type(result[1]) is int


@pytest.mark.parametrize(
    "a, b, error",
    [((1, 2, 3), (1, 2), ValueError), ((1,), (1, 2), ValueError), (5, (1, 2), TypeError), (("a", "b"), (1, 2), TypeError)],
)
def test_find_overlap_errors(a, b, error):
    with pytest.raises(error):
        g.find_overlap(a, b)


def _line_result(result):
    if isinstance(result, Line):
        return (tuple(result.start_point)[:2], tuple(result.end_point)[:2])
    if isinstance(result, Point):
        return tuple(result)[:2]
    return result


@pytest.mark.parametrize(
    "a, b, inclusive, expected",
    [
        (((0, 0), (4, 4)), ((2, 2), (6, 6)), False, ((2, 2), (4, 4))),
        (((4, 4), (0, 0)), ((2, 2), (6, 6)), False, ((4, 4), (2, 2))),
        (((0, 0), (4, 4)), ((6, 6), (2, 2)), False, ((2, 2), (4, 4))),
        (((0, 4), (4, 0)), ((2, 2), (6, -2)), False, ((2, 2), (4, 0))),
        (((4, 0), (0, 4)), ((2, 2), (6, -2)), False, ((4, 0), (2, 2))),
        (((0, 0), (2, 2)), ((2, 2), (4, 4)), False, None),
        (((0, 0), (2, 2)), ((2, 2), (4, 4)), True, (2, 2)),
        (((1, 0), (1, 5)), ((1, 3), (1, 8)), False, ((1, 3), (1, 5))),
        (((1, 5), (1, 0)), ((1, 3), (1, 8)), False, ((1, 5), (1, 3))),
        (((1, 0), (1, 5)), ((2, 0), (2, 5)), False, None),
        (((1, 0), (1, 2)), ((1, 2), (1, 4)), False, None),
        (((1, 0), (1, 2)), ((1, 2), (1, 4)), True, (1, 2)),
        (((1, 0), (1, 5)), ((0, 0), (2, 2)), True, None),
        (((0, 2), (5, 2)), ((3, 2), (8, 2)), False, ((3, 2), (5, 2))),
        (((5, 2), (0, 2)), ((3, 2), (8, 2)), False, ((5, 2), (3, 2))),
        (((0, 2), (3, 2)), ((3, 2), (8, 2)), True, (3, 2)),
        (((0, 0), (1, 1)), ((2, 2), (3, 3)), True, None),
        (((0, 0), (4, 4)), ((0, 1), (4, 5)), False, None),
        (((0, 0), (4, 4)), ((0, 4), (4, 0)), False, None),
        (((0, 0), (10, 0)), ((2, 0), (3, 0)), False, ((2, 0), (3, 0))),
        (((2, 0), (3, 0)), ((0, 0), (10, 0)), False, ((2, 0), (3, 0))),
        (((0, 0, 1), (4, 4, 1)), ((2, 2, 7), (6, 6, 7)), False, ((2, 2), (4, 4))),
        (((0, 0, 0), (0, 0, 1)), ((0, 0), (1, 1)), True, None),
    ],
)
def test_line_overlap(a, b, inclusive, expected):
    result = L(*a).find_overlap(L(*b), inclusive)
    assert _line_result(result) == expected
    if isinstance(result, (Line, Point)):
        assert all(p.z == 0.0 for p in (result if isinstance(result, Line) else [result]))


def test_overlap_with_itself_is_a_new_equal_line():
    line = L((0, 0), (3, 1))
    result = line.find_overlap(line)
    assert result == line and result is not line


@pytest.mark.parametrize(
    "a, b",
    [
        (((0, 0), (1, 0)), ((1.0000000001, 0), (2, 0))),
        (((1, 0), (0, 0)), ((1.0000000001, 0), (2, 0))),
        (((0, 0), (0, 1)), ((0, 1.0000000001), (0, 2))),
        (((0, 0), (1, 1)), ((1.0000000001, 1.0000000001), (2, 2))),
    ],
)
def test_lines_that_touch_within_tolerance_give_one_point(a, b):
    result = L(*a).find_overlap(L(*b), inclusive=True)
    assert isinstance(result, Point)
    assert result == Point(*a[1]) or result == Point(*b[0])


def test_check_overlap_sign():
    backwards, forwards = L((5, 5), (0, 0)), L((0, 0), (5, 5))
    overlap = (2, 4)
    assert backwards._check_overlap_sign_x(overlap) == (4, 2)
    assert forwards._check_overlap_sign_x(overlap) is overlap
    assert backwards._check_overlap_sign_y(overlap=overlap) == (4, 2)


# ---------------------------------------------------------------------------------------------
# Spatial relations


def test_points_are_coplanar():
    p = Point(1, 2, 3)
    with pytest.raises(ValueError, match="^Need at least 3 points$"):
        g.points_are_coplanar([p, p])
    assert g.points_are_coplanar([p, p, p])
    assert g.points_are_coplanar([(0, 3, 1), (0, 5, 1), (2, 3, 4), (2, 5, 4)])
    assert not g.points_are_coplanar([(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1)])
    assert g.points_are_coplanar([Point(0, 0), Point(1, 1), Point(2, 5), Point(7, 3)])
    with pytest.raises(TypeError):
        g.points_are_coplanar(p for p in [p, p, p])


def test_lines_in_same_plane():
    assert g.lines_in_same_plane(L((0, 0, 0), (1, 0, 0)), L((0, 1, 5), (1, 1, 5)))
    assert not g.lines_in_same_plane(L((0, 0, 0), (1, 0, 0)), L((0, 1, 1), (0, 2, 1)))
    moved = L((0, 1, 0), (0, 2, 0)).translate((0, 0, 1))
    assert not g.lines_in_same_plane(L((0, 0, 0), (1, 0, 0)), moved)


def test_calculate_distance_vector():
    floats = g.calculate_distance_vector(Point(1, 2, 3), Point(4, 6, 8))
    assert floats.tolist() == [3.0, 4.0, 5.0] and floats.dtype == np.float64
    ints = g.calculate_distance_vector((1, 2, 3), (4, 6, 8))
    assert ints.tolist() == [3, 4, 5] and ints.dtype.kind == "i"


def test_current_next():
    a, b, c = object(), object(), object()
    assert list(g._current_next([])) == [] and list(g._current_next([a])) == []
    pairs = g._current_next([a, b, c])
    assert list(pairs) == [(a, b), (b, c)] and list(pairs) == []
    assert len(list(g._current_next(x for x in (a, b, c)))) == 2
    with pytest.raises(TypeError):
        g._current_next(5)
    with pytest.raises(TypeError):
        g._current_next(lst=[a, b])


@pytest.mark.parametrize("a", [((0, 0), (1, 0)), ((1, 0), (0, 0))])
def test_near_touching_overlap_runs_with_self_under_tight_tolerances(monkeypatch, a):
    monkeypatch.setattr(g, "ISCLOSE_RTOL", 1e-15)
    monkeypatch.setattr(g, "ISCLOSE_ATOL", 0.0)
    result = L(*a).find_overlap(L((1.0000000001, 0), (2, 0)), inclusive=True)
    assert isinstance(result, Line)
    assert (result.end_point.x - result.start_point.x > 0) == (a[1][0] - a[0][0] > 0)


def test_tolerances_are_read_at_each_comparison(monkeypatch):
    assert Point(1, 0, 0) != Point(1.001, 0, 0)
    monkeypatch.setattr(g, "ISCLOSE_ATOL", 0.01)
    assert Point(1, 0, 0) == Point(1.001, 0, 0) and Vector(1, 0, 0) == Vector(1.001, 0, 0)
