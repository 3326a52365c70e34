"""Polyline: points, serialisation, queries, intersections, overlaps, cutting, joining, profiles."""
import os
import random
import subprocess
import sys

import pytest

import lumora.core as core
import lumora.geometry as g
from lumora.geometry import Line, Point, Polyline

INF = float("inf")
NAN = float("nan")

BRANCH = "The overlapping region of two combined polylines must lie at either end of those polylines"
RETRACE = "The two profiles' vertical parts retrace each other, so their lowest or highest profile cannot be joined"


def P(*coords):
    return Polyline([Point(*c) for c in coords])


def xy(polyline_or_points):
    points = polyline_or_points.points if isinstance(polyline_or_points, Polyline) else polyline_or_points
    return [(p.x, p.y) for p in points]


def f(*coords):
    return [(float(x), float(y)) for x, y in coords]


# ---------------------------------------------------------------------------------------------
# Construction, points, serialisation and queries


def test_points_are_transformed_on_every_read():
    stored = [Point(0, 0, 5), Point(1, 2, 3)]
    line = Polyline(stored).translate((1, 0, 0))
    assert line._orig_points is stored and line._name == "polyline"
    assert [tuple(p) for p in line.points] == [(1.0, 0.0, 5.0), (2.0, 2.0, 3.0)]
    assert line.points[0] is not line.points[0]
    assert line.serialize() == [{"x": 1.0, "y": 0.0}, {"x": 2.0, "y": 2.0}]
    back = Polyline._deserialize(line.serialize())
    assert [tuple(p) for p in back.points] == [(1.0, 0.0, 0.0), (2.0, 2.0, 0.0)]
    assert back._transformation.tolist() == [[1.0, 0, 0, 0], [0, 1.0, 0, 0], [0, 0, 1.0, 0], [0, 0, 0, 1.0]]
    path = line._to_trimesh()
    assert len(path.entities) == 1
    assert path.vertices[path.entities[0].points].tolist() == [[0, 0, 5], [1, 2, 3]]
    reversed_line = line.get_reversed_polyline()
    line.translate((10, 0, 0))
    assert [tuple(p) for p in reversed_line.points] == [(2.0, 2.0, 3.0), (1.0, 0.0, 5.0)]
    assert Polyline([]).color is line.color and isinstance(line.color, core.Color)
    with pytest.raises(TypeError):
        Polyline([], core.Color(1, 2, 3))


@pytest.mark.parametrize("stored", [
    [Point(0, 0), Point(float("nan"), 0)],
    [Point(0, float("inf")), (0, 0, -float("inf"))],
    [Point(0, 0), (1, 2)],
    [Point(0, 0), "abc"],
    [None],
    42,
])
def test_construction_validates_nothing(stored):
    line = Polyline(stored)
    assert line._orig_points is stored


@pytest.mark.parametrize("stored", [[Point(0, 0), (1, 2)], [(1, 2, 3, 4)], [None], [("a", 0, 0)], [Point(0, 0), "abc"]])
@pytest.mark.parametrize("read", [
    lambda line: line.points,
    lambda line: line.serialize(),
    lambda line: line.lines,
    lambda line: line.x_min,
    lambda line: line.get_reversed_polyline(),
    lambda line: line.is_monotonic_ascending_x(),
])
def test_an_element_without_three_numbers_fails_every_read(stored, read):
    line = Polyline(stored)
    with pytest.raises((TypeError, ValueError)):
        read(line)


def test_corners_that_are_not_finite_numbers_are_read_as_given():
    # The matrix product spreads a NaN over all three coordinates of its point.
    line = Polyline([Point(0, 0), Point(2, float("nan"))])
    assert line.x_max == 0.0 and line.y_min == 0.0
    assert str(line.serialize()) == "[{'x': 0.0, 'y': 0.0}, {'x': nan, 'y': nan}]"


def test_corners_of_an_iterator_stay_for_the_first_use():
    line = Polyline(iter([Point(0, 0), Point(1, 2)]))
    assert xy(line) == [(0.0, 0.0), (1.0, 2.0)]


def test_empty_and_single_point():
    empty, single = Polyline([]), P((3, 4))
    assert empty.points == [] and empty.serialize() == [] and empty.lines == []
    assert [empty.x_min, empty.x_max, empty.y_min, empty.y_max, empty.z_min, empty.z_max] == [None] * 6
    assert empty.get_reversed_polyline().points == [] and empty.is_equal_to(Polyline([]))
    assert empty.is_monotonic_ascending_x() and empty.is_monotonic_ascending_y(strict=False)
    for name in ("start_point", "end_point"):
        with pytest.raises(IndexError):
            getattr(empty, name)
    with pytest.raises(IndexError):
        empty.filter_duplicate_points()
    assert single.lines == [] and single.start_point == single.end_point == Point(3, 4)
    assert (single.x_min, single.y_max) == (3.0, 4.0) and xy(single.filter_duplicate_points()) == [(3.0, 4.0)]


def test_lines_and_duplicates():
    a, a2, b = (0, 0), (0, 1e-12), (1, 0)
    line = P(a, a2, b)
    assert [(tuple(l.start_point), tuple(l.end_point)) for l in line.lines] == [((0.0, 1e-12, 0.0), (1.0, 0.0, 0.0))]
    assert xy(line.filter_duplicate_points()) == [(0.0, 0.0), (1.0, 0.0)]
    # Only the predecessor counts: a drifting run keeps its first point.
    drift = P((0, 0), (0.8e-6, 0), (1.6e-6, 0), (1, 0))
    assert xy(drift.filter_duplicate_points()) == [(0.0, 0.0), (1.0, 0.0)]


def test_extremes():
    line = P((3, 1, 2), (-1, 5, 0), (2, -2, 7))
    assert (line.x_min, line.x_max, line.y_min, line.y_max, line.z_min, line.z_max) == (-1, 3, -2, 5, 0, 7)


@pytest.mark.parametrize(
    "xs, strict, result",
    [
        ([0, 1, 1, 2], False, True),
        ([0, 1, 1, 2], True, False),
        ([1.0, 1.0 - 1e-12, 2.0], False, True),
        ([1.0, 1.0 - 1e-12, 2.0], True, False),
        ([0.0, 1e-12], True, True),
        ([3, 2], False, False),
        ([3, 2], True, False),
    ],
)
def test_monotonic(xs, strict, result):
    assert P(*[(x, 0) for x in xs]).is_monotonic_ascending_x(strict=strict) is result
    assert P(*[(0, x) for x in xs]).is_monotonic_ascending_y(strict) is result


def test_from_lines_and_equality():
    lines = [Line((0, 0), (1, 0)), Line((1, 0), (2, 0)), Line((3, 0), (4, 0))]
    assert xy(Polyline.from_lines(lines[:2])) == f((0, 0), (1, 0), (2, 0))
    assert Polyline.from_lines([]).points == []
    with pytest.raises(ValueError, match="^Start point of line 2 does not coincide with end point of previous line.$"):
        Polyline.from_lines(lines)

    class Profile(Polyline):
        pass

    assert type(Profile.from_lines(lines[:1])) is Profile and type(Profile._deserialize([])) is Profile
    moved = P((0, 0), (1, 1)).translate((1, 0, 0))
    assert moved.is_equal_to(Polyline([Point(1, 0), Point(2, 1)], color=core.Color(9, 9, 9)))
    assert not moved.is_equal_to(P((2, 1), (1, 0))) and not moved.is_equal_to(P((1, 0)))


# ---------------------------------------------------------------------------------------------
# Intersections and point tests


@pytest.mark.parametrize(
    "this, other, result",
    [
        ([(0, 0), (10, 0)], [(8, -1), (8, 1), (2, 1), (2, -1)], [(2, 0), (8, 0)]),
        ([(0, 0), (2, 2), (4, 0)], [(0, 2), (4, 2)], [(2, 2)]),
        ([(0, 1), (4, 1)], [(0, 0), (2, 1), (4, 0)], [(2, 1)]),
        ([(0, 0), (4, 0)], [(1, 1), (1, 0), (3, 0), (3, 1)], [(1, 0), (3, 0)]),
        ([(0, 0), (4, 0)], [(1, 0), (3, 0)], []),
        ([(0, 0), (1, 0)], [(1, 0), (1, 1)], [(1, 0)]),
        ([(0, 0)], [(0, 0), (1, 1)], []),
    ],
)
def test_intersections_with_polyline(this, other, result):
    found = P(*this).intersections_with_polyline(P(*other))
    assert xy(found) == f(*result) and all(p.z == 0 for p in found)


@pytest.mark.parametrize(
    "coords, x, result",
    [
        ([(0, 0), (2, 2), (4, 0)], 2, [(2, 2)]),
        ([(0, 0), (2, 2), (4, 0)], 0, [(0, 0)]),
        ([(0, 0), (2, 2), (4, 0)], 5, []),
        ([(0, 0), (2, 2), (0, 4)], 1, [(1, 1), (1, 3)]),
        ([(0, 0), (1, 0), (1, 1), (2, 1)], 1, [(1, 0), (1, 1)]),
        ([(1, 0), (1, 1), (1, 3)], 1, [(1, 0), (1, 1), (1, 3)]),
        ([(1, 0), (1, 1), (1, 3)], 2, []),
        ([(0, 0), (1, 1), (1, 1), (2, 0)], 1, [(1, 1)]),
    ],
)
def test_intersections_with_x_location(coords, x, result):
    assert xy(P(*coords).intersections_with_x_location(x)) == f(*result)


def test_intersections_with_x_location_arguments():
    line = P((0, 0), (4, 4))
    assert xy(line.intersections_with_x_location(2)) == xy(line.intersections_with_x_location(2.0))
    with pytest.raises(TypeError):
        line.intersections_with_x_location("a")


@pytest.mark.parametrize(
    "coords, point, result",
    [
        ([(0, 0), (2, 0), (2, 2)], (2, 0), True),
        ([(0, 0), (2, 0), (2, 2)], (1, 0), True),
        ([(0, 0), (2, 0), (2, 2)], (2, 1), True),
        ([(0, 0), (2, 0), (2, 2)], (3, 0), False),
        ([(0, 0), (2, 0), (2, 2)], (1, 1), False),
        ([(0, 0)], (0, 0), False),
        ([(0, 0), (0, 0)], (0, 0), False),
    ],
)
def test_point_is_on_polyline(coords, point, result):
    assert P(*coords).point_is_on_polyline(Point(*point)) is result


# ---------------------------------------------------------------------------------------------
# Overlaps


@pytest.mark.parametrize(
    "this, other, regions",
    [
        ([(0, 0), (4, 0)], [(1, 0), (3, 0)], [[(1, 0), (3, 0)]]),
        ([(4, 0), (0, 0)], [(1, 0), (3, 0)], [[(3, 0), (1, 0)]]),
        ([(0, 0), (4, 0)], [(1, 0), (2, 0), (3, 0)], [[(1, 0), (2, 0), (3, 0)]]),
        ([(0, 0), (2, 0), (4, 0)], [(1, 0), (3, 0)], [[(1, 0), (2, 0), (3, 0)]]),
        ([(0, 0), (1, 0), (1, 1), (3, 1), (3, 0), (5, 0)], [(0, 0), (5, 0)], [[(0, 0), (1, 0)], [(3, 0), (5, 0)]]),
        ([(0, 0), (2, 0), (2, 1), (2, 0), (4, 0)], [(0, 0), (4, 0)], [[(0, 0), (2, 0), (4, 0)]]),
        # Two stretches on one segment of this polyline stay apart across the gap.
        ([(0, 0), (10, 0)], [(1, 0), (3, 0), (3, 1), (5, 1), (5, 0), (7, 0)], [[(1, 0), (3, 0)], [(5, 0), (7, 0)]]),
        # Pieces on one segment without a gap between them go in together, unconnected.
        ([(0, 0), (10, 0)], [(1, 0), (5, 0), (3, 0)], [[(1, 0), (5, 0), (5, 0)]]),
        ([(0, 0), (10, 0)], [(1, 0), (5, 0), (5, 1), (3, 1), (3, 0), (8, 0)], [[(1, 0), (5, 0), (8, 0)]]),
        ([(0, 0), (2, 2)], [(0, 2), (2, 0)], []),
        ([(0, 0), (1, 0)], [(1, 0), (2, 0)], []),
        ([(0, 0), (4, 0)], [(0, 1), (4, 1)], []),
        ([(0, 0), (2, 0), (2, 0), (4, 0)], [(0, 0), (4, 0)], [[(0, 0), (2, 0), (4, 0)]]),
        ([(0, 0)], [(0, 0), (4, 0)], []),
        # A stretch at x = inf: the ends of its Line read as NaN, and NaN slopes are not close.
        ([(INF, 0), (INF, 1)], [(INF, 0), (INF, 1)], []),
        ([(INF, 0), (INF, 5)], [(INF, 1), (INF, 3)], []),
        ([(0, 0), (INF, 0), (INF, 1)], [(INF, 0), (INF, 1)], []),
        ([(-INF, 0), (-INF, 1), (0, 0), (4, 0)], [(1, 0), (3, 0), (-INF, 0), (-INF, 1)], [[(1, 0), (3, 0)]]),
    ],
)
def test_find_overlaps(this, other, regions):
    found = P(*this).find_overlaps(P(*other))
    assert all(type(r) is Polyline for r in found)
    assert [xy(r) for r in found] == [f(*r) for r in regions]


# ---------------------------------------------------------------------------------------------
# Split and between

SPLIT_LINE = [(0, 0), (1, 0), (2, 0)]


@pytest.mark.parametrize(
    "at, before, after",
    [
        ((0.5, 0), [(0, 0), (0.5, 0)], [(0.5, 0), (1, 0), (2, 0)]),
        ((1, 0), [(0, 0), (1, 0)], [(1, 0), (2, 0)]),
        ((0, 0), [(0, 0)], [(0, 0), (1, 0), (2, 0)]),
        ((2, 0), [(0, 0), (1, 0), (2, 0)], []),
    ],
)
def test_split(at, before, after):
    point = Point(*at)
    first, second = P(*SPLIT_LINE).split(point)
    assert (xy(first), xy(second)) == (f(*before), f(*after))
    if second.points:
        assert second._orig_points[0] is point


def test_split_details():
    with pytest.raises(ValueError) as info:
        P(*SPLIT_LINE).split(Point(5, 5))
    assert str(info.value) == (
        "Trying to split a polyline on point Point(5.000e+00, 5.000e+00, 0.000e+00) that is not on the polyline "
        "[Point(0.000e+00, 0.000e+00, 0.000e+00), Point(1.000e+00, 0.000e+00, 0.000e+00), "
        "Point(2.000e+00, 0.000e+00, 0.000e+00)]"
    )
    near = Point(1 + 1e-12, 0)
    first, second = P(*SPLIT_LINE).split(near)
    assert first.points[-1].x == 1.0 and second._orig_points[0] is near
    assert [xy(part) for part in P((0, 0), (1, 0), (1, 0), (2, 0)).split(Point(1, 0))] == [f((0, 0), (1, 0)), f((1, 0), (2, 0))]
    assert [xy(part) for part in P((0, 0), (0, 0), (1, 0)).split(Point(1, 0))] == [f((0, 0), (0, 0), (1, 0)), []]
    twice = P((0, 0), (2, 0), (2, 1), (1, 1), (1, -1)).split(Point(1, 0))
    assert [xy(part) for part in twice] == [f((0, 0), (1, 0), (1, 0)), f((1, 0), (2, 0), (2, 1), (1, 1), (1, 0), (1, -1))]
    moved_first, moved_second = P(*SPLIT_LINE).translate((0, 1, 0)).split(Point(1, 1))
    assert xy(moved_first) == f((0, 1), (1, 1)) and moved_second._transformation.tolist()[1][3] == 0.0
    for line in (Polyline([]), P((0, 0))):
        with pytest.raises(ValueError, match="Trying to split a polyline on point"):
            line.split(Point(0, 0))


BETWEEN_LINE = [(0, 0), (1, 0), (2, 0), (3, 0)]


@pytest.mark.parametrize(
    "coords, start, end, inclusive, result",
    [
        (BETWEEN_LINE, (0.5, 0), (2.5, 0), True, [(0.5, 0), (1, 0), (2, 0), (2.5, 0)]),
        (BETWEEN_LINE, (0.5, 0), (2.5, 0), False, [(1, 0), (2, 0)]),
        (BETWEEN_LINE, (0, 0), (3, 0), True, [(0, 0), (1, 0), (2, 0), (3, 0)]),
        (BETWEEN_LINE, (0, 0), (3, 0), False, [(1, 0), (2, 0)]),
        (BETWEEN_LINE, (1, 0), (2, 0), True, [(1, 0), (2, 0)]),
        (BETWEEN_LINE, (1, 0), (2, 0), False, []),
        (BETWEEN_LINE, (0.25, 0), (0.75, 0), True, [(0.25, 0), (0.75, 0)]),
        (BETWEEN_LINE, (1.5, 0), (1.5, 0), True, [(1.5, 0)]),
        (BETWEEN_LINE, (1, 0), (1, 0), True, [(1, 0)]),
        (BETWEEN_LINE, (0, 0), (0, 0), False, []),
        (BETWEEN_LINE, (3, 0), (3, 0), True, []),
        (BETWEEN_LINE, (2.5, 0), (0.5, 0), True, []),
        # A segment with an end that is not finite still holds its finite end, as split finds it.
        ([(-INF, INF), (9, 4)], (9, 4), (9, 4), True, []),
        ([(0, 0), (1, 0), (NAN, 0)], (1, 0), (1, 0), True, [(1, 0)]),
        ([(0, -1), (INF, NAN), (2, -1)], (0, -1), (2, -1), True, [(0, -1), (NAN, NAN), (2, -1)]),
    ],
)
def test_get_polyline_between(coords, start, end, inclusive, result):
    start_point, end_point = Point(*start), Point(*end)
    part = P(*coords).get_polyline_between(start_point, end_point, inclusive)
    assert repr(xy(part)) == repr(f(*result))
    if inclusive and start == (0.5, 0):
        assert part._orig_points[0] is start_point and part._orig_points[-1] is end_point


@pytest.mark.parametrize(
    "coords, start, end, message",
    [
        (BETWEEN_LINE, (5, 5), (6, 6), "start_point not on given polyline"),
        (BETWEEN_LINE, (0.5, 0), (5, 5), "end_point not on given polyline"),
        ([(0, 0)], (0, 0), (0, 0), "start_point not on given polyline"),
    ],
)
def test_get_polyline_between_errors(coords, start, end, message):
    with pytest.raises(ValueError, match=f"^{message}$"):
        P(*coords).get_polyline_between(Point(*start), Point(*end))


def test_between_finds_a_point_just_beyond_the_cut():
    # Two points 3e-6 apart on one steep segment at map coordinates: measured from the cut at the
    # first, the second misses the angular on-segment test, yet it lies beyond the cut on the segment.
    line = P((150000.25, 0.37662057868184506), (150000.75, 1.488944621014791))
    s, e = Point(150000.54933064885, 1.0425259333569556), Point(150000.54933357326, 1.0425324391690083)
    assert line.point_is_on_polyline(s) and line.point_is_on_polyline(e)
    assert [tuple(p) for p in line.get_polyline_between(s, e, inclusive=True).points] == [tuple(s), tuple(e)]
    assert line.get_polyline_between(e, s, inclusive=True).points == []


# ---------------------------------------------------------------------------------------------
# Combination


LOOP = [(0, 0), (1, 0), (1, 1), (3, 1), (3, 0), (5, 0)]


def test_concatenate():
    assert xy(Polyline._concatenate(P((0, 0), (1, 0)), P((1, 0), (2, 0)))) == f((0, 0), (1, 0), (2, 0))
    assert xy(Polyline._concatenate(Polyline([]), P((2, 0), (3, 0)))) == f((2, 0), (3, 0))
    assert xy(Polyline._concatenate(P((2, 0), (3, 0)), Polyline([]))) == f((2, 0), (3, 0))
    with pytest.raises(ValueError, match="^Polylines can only be concatenated if the endpoint of the first line "
                                         "coincides with the start point of the second$"):
        Polyline._concatenate(P((0, 0), (1, 0)), P((2, 0), (3, 0)))


@pytest.mark.parametrize(
    "this, other, result",
    [
        ([(0, 0), (1, 0)], [(1, 0), (1, 1)], [(0, 0), (1, 0), (1, 1)]),
        ([(0, 0), (1, 0)], [(1, 1), (1, 0)], [(0, 0), (1, 0), (1, 1)]),
        ([(1, 0), (2, 0)], [(0, 0), (1, 0)], [(0, 0), (1, 0), (2, 0)]),
        ([(1, 0), (2, 0)], [(1, 0), (1, 1)], [(1, 1), (1, 0), (2, 0)]),
        ([(0, 0), (1, 0)], [(1, 0), (2, 0)], [(0, 0), (1, 0), (2, 0)]),
        ([], [(0, 0), (1, 0), (1, 1)], [(0, 0), (1, 0), (1, 1)]),
        ([(0, 0), (1, 0), (1, 1)], [], [(0, 0), (1, 0), (1, 1)]),
        ([(0, 0), (1, 0)], [(1, 0), (0, 0)], [(0, 0), (1, 0)]),  # C
        ([(0, 0), (3, 0)], [(2, 0), (1, 0)], [(0, 0), (1, 0), (2, 0), (3, 0)]),  # C
        ([(1, 0), (2, 0)], [(0, 0), (3, 0)], [(0, 0), (1, 0), (2, 0), (3, 0)]),  # D
        ([(1, 0), (2, 0)], [(3, 0), (0, 0)], [(0, 0), (1, 0), (2, 0), (3, 0)]),  # D, reversed
        ([(0, 0), (2, 0)], [(1, 0), (3, 0)], [(0, 0), (1, 0), (2, 0), (3, 0)]),  # A
        ([(0, 0), (2, 0)], [(3, 0), (1, 0)], [(0, 0), (1, 0), (2, 0), (3, 0)]),  # A, reversed
        ([(1, 0), (3, 0)], [(0, 0), (2, 0)], [(0, 0), (1, 0), (2, 0), (3, 0)]),  # B
        # Two common stretches: joined at the ends, both polylines whole.
        (LOOP, [(0, 0), (5, 0)], LOOP + [(0, 0)]),
        (LOOP, [(5, 0), (0, 0)], LOOP + [(0, 0)]),
        (LOOP, [(6, 0), (0, 0)], [(6, 0)] + LOOP),
        (LOOP, [(0, 0), (6, 0)], [(6, 0)] + LOOP),
        # Self is cut before its stretch at the first pass through (3, 0), on the segment whose
        # other end is not finite, as split cuts it.
        ([(0, 1), (3, 0), (-INF, INF), (1, 3), (3, 0), (0, 2)],
         [(0.2796151297230303, 1.650751439502801), (0, 2), (3, 0)],
         [(0, 1), (3, 0), (0, 2), (0.2796151297230303, 1.650751439502801)]),
        # Other folds back along self: the pieces there count as stretches of their own, and the
        # two join at their ends, whole.
        ([(0, 0), (10, 0)], [(0, 0), (5, 0), (3, 0), (10, 0)], [(0, 0), (10, 0), (3, 0), (5, 0), (0, 0)]),
    ],
)
def test_combine_with(this, other, result):
    combined = P(*this).combine_with(P(*other))
    assert type(combined) is Polyline and xy(combined) == f(*result)


@pytest.mark.parametrize(
    "this, other, message",
    [
        ([(0, 0), (1, 0)], [(5, 5), (6, 6)],
         "Only polylines with exactly one overlapping region can be combined, 0 were found."),
        ([(0, 0), (1, 0), (1, 1), (3, 1), (3, 0), (5, 0)], [(-1, 0), (6, 0)],
         "Only polylines with exactly one overlapping region can be combined, 2 were found."),
        ([(0, 0), (2, 0)], [(1, 1), (1, 0), (3, 0)], BRANCH),
        # One stretch inside self that other leaves as a side branch: no empty result.
        ([(0, 0), (3, 0)], [(1, 0), (2, 0), (2, 1)], BRANCH),
        ([(0, 0), (10, 0)], [(1, 0), (5, 0), (3, 0), (8, 0)],
         "Only polylines with exactly one overlapping region can be combined, 3 were found."),

        ([(0, 0), (INF, 0), (INF, 1)], [(INF, 0), (INF, 1)],
         "Only polylines with exactly one overlapping region can be combined, 0 were found."),
    ],
)
def test_combine_with_errors(this, other, message):
    with pytest.raises(ValueError) as info:
        P(*this).combine_with(P(*other))
    assert str(info.value) == message


def test_combine_with_transformed_inputs():
    this, other = P((0, 0), (1, 0)).translate((0, 1, 0)), P((1, 1), (2, 1))
    combined = this.combine_with(other)
    assert xy(combined) == f((0, 1), (1, 1), (2, 1))
    assert xy(this._orig_points) == f((0, 0), (1, 0)) and this._transformation.tolist()[1][3] == 1.0


# ---------------------------------------------------------------------------------------------
# Lowest or highest profile

# Two profiles whose vertical parts at x = -3 and x = -2 zig-zag over each other many times.
ZIGZAG_1 = [
    (-3, 3), (-3, 2), (-3, 2), (-3, 1), (-3, 1), (-3, 2), (-3, -3), (-3, 1), (-3, 1), (-3, -2), (-3, 1), (-3, 2),
    (-3, 3), (-3, 3), (-3, 0), (-3, -3), (-3, 0), (-3, 1), (-3, -2), (-3, -2), (-3, 0), (-3, 0), (-3, -3), (-3, 3),
    (-3, 1), (-3, 3), (-3, -3), (-3, 2), (-3, 2), (-3, 2), (-3, -2), (-3, -3), (-3, 0), (-3, -2), (-3, -3), (-3, -2),
    (-3, 0), (-3, 0), (-3, -1), (-3, -3), (-3, 3), (-3, -1), (-3, 1), (-3, -2), (-3, -2), (-3, 3), (-3, -2), (-3, 0),
    (-3, 0), (-3, 2), (-3, 3), (-3, -3), (-3, -3), (-3, 3), (-3, 1), (-3, -3), (-3, 2), (-3, 2), (-3, 2), (-3, -2),
    (-3, -2), (-3, 3), (-3, 2), (-3, -2), (-3, 0), (-3, 1), (-3, 1), (-2, 3), (-2, -1), (-2, 0), (-2, 3), (-2, -2),
    (-2, -1), (-2, -1), (-2, 2), (-2, 2), (-2, -3), (-2, 3), (-2, -1), (-2, 1), (-2, -3), (-2, 1), (-2, 1), (-2, 0),
    (-2, 0), (-2, 3), (-2, -1), (-2, 1), (-2, 1), (-2, 3), (-2, 2), (-2, 0), (-2, -3), (-2, 2), (-2, -3), (-2, 1),
    (-2, -2), (-2, -2), (-2, -1), (-2, -2), (-2, 1), (-2, -1), (-2, 2), (-2, -2), (-2, 0), (-2, -1), (-2, 0), (-2, -1),
    (-2, 1), (-2, -1), (-2, 0), (-2, 2), (-2, 3), (-2, 0), (-2, 3), (-2, 2), (-2, -2), (-2, 3), (-2, -1), (-2, 3),
    (-2, -1), (-2, 0), (-2, -2), (-2, 1), (-2, 3), (-2, 0), (-2, 1), (-2, 3), (-2, -2), (-2, -2), (-2, -1), (-1, 2),
]
ZIGZAG_2 = [(-3, 2), (-3, -2), (-3, -2), (-3, 1), (-3, 0), (-2, -1), (-2, 2), (-2, 1), (-2, -1), (-2, 0), (-2, 0),
            (-2, 2), (-2, -3), (-2, 1), (-2, 3), (-2, -2), (-2, 1), (-2, -3), (-2, 2), (-1, 1)]
# The highest profile of ZIGZAG_1[:131] and ZIGZAG_2: a piece of 6 points joined with one of 103,
# the cuts repeating (-3, 1) where vertical parts pass it; more points than the cut profiles and
# their meeting points hold.
ZIGZAG_HIGHEST = [(-3, y) for y in (
    0, -2, -2, 0, 0, 1, 2, 1, 1, -3, 1, 1, -2, 1, 1, 2, 3, 3, 1, 1, 0, -3, 0, 1, 1, -2, -2, 0, 0, -3, 1, 1, 3, 1, 1,
    3, 1, 1, -3, 1, 1, 2, 2, 2, 1, 1, -2, -3, 0, -2, -3, -2, 0, 0, -1, -3, 1, 1, 3, 1, 1, -1, 1, 1, -2, -2, 1, 1, 3,
    1, 1, -2, 0, 0, 1, 1, 2, 3, 1, 1, -3, -3, 1, 1, 3, 1, 1, -3, 1, 1, 2, 2, 2, 1, 1, -2, -2, 1, 1, 3, 2, 1, 1, -2,
    0, 1, 1)] + [(-2, 3)]


@pytest.mark.parametrize(
    "first, second, lowest, result",
    [
        ([(0, 0), (10, 0)], [(2, 1), (8, 1)], True, [(2, 0), (8, 0)]),
        ([(0, 0), (10, 0)], [(2, 1), (8, 1)], False, [(2, 1), (8, 1)]),
        ([(0, 0), (10, 10)], [(0, 10), (10, 0)], True, [(0, 0), (5, 5), (10, 0)]),
        ([(0, 0), (10, 10)], [(0, 10), (10, 0)], False, [(0, 10), (5, 5), (10, 10)]),
        ([(0, 0), (10, 10)], [(0, 0), (10, -10)], True, [(0, 0), (10, -10)]),
        ([(0, 0), (2, 0), (4, 0), (6, 2)], [(0, 2), (2, 0), (4, 0), (6, -2)], True,
         [(0, 0), (2, 0), (4, 0), (6, -2)]),
        ([(0, 10), (0, 0), (10, 0)], [(0, 5), (10, 5), (10, -3)], True, [(0, 0), (10, 0)]),
        ([(0, 10), (0, 0), (10, 0)], [(0, 5), (10, 5), (10, -3)], False, [(0, 5), (10, 5)]),
        ([(0, 0), (3, 1), (6, 0)], [(0, 0), (3, 1), (6, 0)], True, [(0, 0), (3, 1), (6, 0)]),
        ([], [(0, 0), (1, 1)], True, []),
        ([(0, 0), (1, 1)], [], False, []),
        # The cut at the meeting point (1, -0.5) repeats it where the vertical part passes it:
        # 11 points, as many as the cut profiles (8 and 2) and their meeting point hold.
        ([(1, 2), (1, -1), (1, 1), (1, -2), (1, 1), (2, 1)], [(0, -1), (2, 0)], True,
         [(1, -0.5), (1, -1), (1, -0.5), (1, 1), (1, 1), (1, -0.5), (1, -2), (1, -0.5), (1, 1), (1, 1), (2, 1)]),
        # A wall passing (1, 0) three times: 12 points, one more than the cut profiles (9 points)
        # and their two meeting points.
        ([(0, 0), (0, -1), (1, 0), (1, -1), (1, -2), (1, 2), (1, -2), (2, 2), (2, 1)], [(0, 0), (2, 0)], True,
         [(0, -1), (1, 0), (1, 0), (1, 0), (1, -1), (1, -2), (1, 0), (1, 2), (1, 0), (1, -2), (1.5, 0), (2, 0)]),
        (ZIGZAG_1[:131], ZIGZAG_2, True, [(-2, -1), (-3, 0), (-3, 1)]),
        (ZIGZAG_1[:131], ZIGZAG_2, False, ZIGZAG_HIGHEST),
    ],
)
def test_lowest_or_highest_profile(first, second, lowest, result):
    profile = Polyline.get_lowest_or_highest_profile_x(P(*first), P(*second), lowest)
    assert type(profile) is Polyline and xy(profile) == f(*result)
    assert xy(P((9, 9)).get_lowest_or_highest_profile_x(P(*first), P(*second), lowest=lowest)) == f(*result)


@pytest.mark.parametrize(
    "first, second, error, message",
    [
        ([(1, 0), (0, 0)], [(0, 0), (1, 0)], ValueError, "profile_1 is not monotonic ascending in x direction"),
        ([], [(1, 0), (0, 0)], ValueError, "profile_2 is not monotonic ascending in x direction"),
        ([(0, 0), (5, 0)], [(6, 0), (10, 0)], IndexError, None),
        ([(6, 0), (10, 0)], [(0, 0), (5, 0)], IndexError, None),
        ([(1, 0)], [(0, 0), (5, 0)], IndexError, None),
        # The joins retrace the vertical parts at x = -2, each doubling the result: at the sixth
        # it holds 78 points, past the 23 of the cut profiles and the 31 of the pieces joined, and
        # is refused there (the joins go on to fail in combine_with).
        ([(-3, 1), (-3, 2), (-3, 0), (-3, 1), (-2, 3), (-2, -1), (-2, 3), (-2, -2), (-2, 3), (-1, 2)],
         [(-3, -2), (-3, 1), (-3, 0), (-2, -1), (-2, 0), (-2, 2), (-2, -3), (-2, 3), (-2, 2), (-1, 1)],
         ValueError, RETRACE),
    ],
)
def test_lowest_or_highest_profile_errors(first, second, error, message):
    with pytest.raises(error) as info:
        Polyline.get_lowest_or_highest_profile_x(P(*first), P(*second), True)
    if message:
        assert str(info.value) == message
    with pytest.raises(TypeError):
        Polyline.get_lowest_or_highest_profile_x(P(*first), P(*second))


ZIGZAG_RUNNER = r"""
import os, resource, sys, time
from lumora.geometry import Point, Polyline


def status(key):
    with open("/proc/self/status") as lines:
        return next(int(line.split()[1]) * 1024 for line in lines if line.startswith(key + ":"))


# A cap on the address space, so that joins that double without end fail here rather than take
# the machine's memory (the sanitizer's shadow memory needs its own reservations).
if "libasan" not in os.environ.get("LD_PRELOAD", ""):
    resource.setrlimit(resource.RLIMIT_AS, (status("VmSize") + (1 << 30), resource.RLIM_INFINITY))
first, second = (Polyline([Point(*p) for p in profile]) for profile in eval(sys.argv[1]))
base = status("VmHWM")  # this process's own peak (ru_maxrss may carry the parent's across the exec)
start = time.perf_counter()
try:
    Polyline.get_lowest_or_highest_profile_x(first, second, True)
    outcome = "joined"
except (ValueError, MemoryError) as error:
    outcome = f"{type(error).__name__}: {error}"
print(time.perf_counter() - start, status("VmHWM") - base)
print(outcome)
"""


def test_profiles_whose_vertical_parts_retrace_each_other_are_refused_at_once():
    # A fresh process, so that the peak memory is this case's own.
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    run = subprocess.run([sys.executable, "-c", ZIGZAG_RUNNER, repr((ZIGZAG_1, ZIGZAG_2))], env=env,
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    figures, outcome = run.stdout.splitlines()
    seconds, grown = figures.split()
    assert outcome == f"ValueError: {RETRACE}"
    assert float(seconds) < 1.0 and int(grown) < 200 << 20


def test_profile_with_crossings_close_to_vertices_at_map_coordinates():
    # Crossings computed a hair off a segment close to a vertex miss the angular on-segment test;
    # the profile still follows the lower of the two.
    first = P((150000, 0.86893973757072906), (150000.5, -0.34184053395955727), (150001, -0.71106027371693881))
    second = P((150000.25, 0.32294836803682347), (150000.75, -0.52645324780747438), (150001.25, 0.40261824886034558))
    low = Polyline.get_lowest_or_highest_profile_x(first, second, True)
    assert low.points[0].x == pytest.approx(150000.25) and low.points[-1].x == 150001.0
    assert low.is_monotonic_ascending_x(strict=False)
    for p in low.points:
        below = min(first.intersections_with_x_location(p.x)[0].y, second.intersections_with_x_location(p.x)[0].y)
        assert p.y == pytest.approx(below, abs=1e-6)


def test_find_lowest_or_highest_profile_returns_one_of_its_arguments():
    hump, flat = P((0, 0), (1, 1), (2, 0)), P((0, 0), (2, 0))
    assert Polyline._find_lowest_or_highest_profile(hump, flat, True) is flat
    assert Polyline._find_lowest_or_highest_profile(hump, flat, lowest=False) is hump
    same = P((0, 0), (2, 0))
    assert Polyline._find_lowest_or_highest_profile(flat, same, True) is flat
    with pytest.raises(IndexError):
        Polyline._find_lowest_or_highest_profile(P((0, 1), (3, 1)), P((0, 1), (2, 1)), True)


@pytest.mark.parametrize("nan_side", ["self", "other", "both"])
def test_points_that_are_not_numbers_meet_nothing(nan_side):
    valid = P((0, 0), (2, 0), (2, 2), (0, 2))
    nan = Polyline([Point(NAN, NAN)] * 3 + [Point(1, NAN), Point(NAN, 1)])
    this, other = {"self": (nan, valid), "other": (valid, nan), "both": (nan, nan)}[nan_side]
    assert this.intersections_with_polyline(other) == []
    assert this.find_overlaps(other) == []
    with pytest.raises(ValueError, match="0 were found"):
        this.combine_with(other)




def all_pairs_intersections(this, other):
    """intersections_with_polyline as its steps read, every segment of one against every segment
    of the other (each a Line, which reads its ends through its matrix)."""
    def segments(polyline):
        points = polyline.points
        return [Line(a, b) for a, b in zip(points, points[1:]) if not a == b]

    result = []
    for s in segments(this):
        found = []
        for t in segments(other):
            p = g.calculate_intersection_bounded_lines(s, t, True)
            if p is None or (result and p == result[-1]) or (found and p == found[-1]):
                continue
            found.append(p)
        found.sort(key=lambda p: s.start_point.vector_to(p).squared_magnitude)
        result += found
    return result


def exact(points):
    return [tuple(repr(c) for c in p) for p in points]


def outcome(call):
    try:
        return exact(call().points)
    except ValueError as error:
        return str(error)


def short_pairs():
    """Short polylines on a coarse grid, with infinite and NaN coordinates among the finite."""
    odd = [INF, -INF, NAN]
    xs, ys = [0.0, 1.0, 2.0, 3.0] * 3 + odd, [0.0, 0.0, 0.0, 1.0, 1.0, 2.0] * 2 + odd
    rng = random.Random(5)
    cases = [tuple(Polyline([Point(rng.choice(xs), rng.choice(ys)) for _ in range(rng.randint(0, 8))])
                   for _ in range(2)) for _ in range(1500)]
    # Stretches at x = inf, which share no part.
    return cases + [(P((INF, 0), (INF, 1), (0, 0)), P((1, 1), (INF, 2), (INF, 3))),
                    (P((INF, 0), (-INF, 1), (INF, 2), (1, 1)), P((0, 1), (2, 1), (-INF, 0), (INF, 0)))]


def long_pairs():
    """Walks of up to 150 points on a grid, which cross and run along each other: the second
    often a stretch of the first, reversed or not; some coordinates infinite or NaN."""
    rng = random.Random(8)

    def walk(n):
        x = y = 0
        pts = []
        for _ in range(n):
            pts.append((x * 0.5, y * 0.5))
            x, y = x + rng.choice((-1, 0, 1)), y + rng.choice((-1, 0, 1))
        return pts

    def odd(pts):
        return [(rng.choice((INF, -INF, NAN)), y) if rng.random() < 0.03 else (x, y) for x, y in pts]

    cases = []
    for _ in range(30):
        a = walk(rng.randint(20, 150))
        k = rng.randrange(len(a))
        b = a[k:k + rng.randint(2, 60)] if rng.random() < 0.5 else walk(rng.randint(20, 150))
        if rng.random() < 0.5:
            b.reverse()
        cases.append((P(*odd(a)), P(*odd(b))))
    return cases


@pytest.mark.parametrize("pairs", [short_pairs, long_pairs])
def test_the_searches_give_what_every_pair_gives(monkeypatch, pairs):
    # A point with an infinite x reads through the polyline's matrix as (inf, nan, nan), and as
    # the end of a Line (through the Line's matrix) as (nan, nan, nan): its segments meet nothing,
    # and the searches pass them over. Every pair is compared where the module's find_overlap is
    # not the kit's own, and by the steps above for the crossings.
    own_overlap = g.find_overlap
    cases = pairs()
    fast = [(exact(this.intersections_with_polyline(other)), [exact(r.points) for r in this.find_overlaps(other)],
             outcome(lambda: this.combine_with(other))) for this, other in cases]
    monkeypatch.setattr(g, "find_overlap", lambda *args: own_overlap(*args))
    for (this, other), (crossings, regions, combined) in zip(cases, fast):
        assert crossings == exact(all_pairs_intersections(this, other))
        assert regions == [exact(r.points) for r in this.find_overlaps(other)]
        assert combined == outcome(lambda: this.combine_with(other))


def test_between_cuts_where_split_cuts():
    # The piece between two points is the second part of a split at the start, split again at the
    # end, also on polylines with coordinates that are not finite: the points are found on the
    # segments where point_is_on_polyline and split find them.
    def steps(line, start, end, inclusive):
        if not line.point_is_on_polyline(start):
            raise ValueError("start_point not on given polyline")
        if not line.point_is_on_polyline(end):
            raise ValueError("end_point not on given polyline")
        try:
            part = line.split(start)[1].split(end)[0]
        except ValueError:
            return Polyline([])
        return part if inclusive else Polyline(part.points[1:-1])

    rng = random.Random(3)
    for line, _ in short_pairs():
        own = [p for p in line.points if all(abs(c) < INF for c in p)]
        near = own + [Point((a.x + b.x) / 2, (a.y + b.y) / 2) for a, b in zip(own, own[1:])] + [Point(5, 5)]
        for _ in range(2):
            start, end, inclusive = rng.choice(near), rng.choice(near), rng.random() < 0.5
            assert outcome(lambda: line.get_polyline_between(start, end, inclusive)) == \
                outcome(lambda: steps(line, start, end, inclusive))
