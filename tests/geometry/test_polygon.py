"""Polygon, Triangle and the polygon helper functions."""
import gc
import math
import random

import pytest

import lumora.geometry as g
from solids_fixtures import scene_of
from lumora.geometry import Line, Material, Point, Polygon, Triangle

CCW_SQUARE = [(0, 0), (1, 0), (1, 1), (0, 1)]
CW_SQUARE = [(0, 0), (0, 1), (1, 1), (1, 0)]
L_SHAPE = [(0, 0), (2, 0), (2, 1), (1, 1), (1, 2), (0, 2)]


def pts(coords):
    return [Point(*c) for c in coords]


def xy(triangles):
    return [tuple((p.x, p.y) for p in t.profile) for t in triangles]


# ---------------------------------------------------------------------------------------------
# Construction, validation and orientation


def test_construction_keeps_the_points_and_options():
    points = pts(CW_SQUARE)
    polygon = Polygon(points)
    assert polygon.points == points and polygon.points is not points
    assert all(a is b for a, b in zip(polygon.points, points))
    assert polygon._surface_orientation is False and polygon._skip_duplicate_vertices_check is False
    assert isinstance(polygon.material, Material) and polygon.material.name == "default-material"
    assert Polygon(points).material is not polygon.material
    own = Material("steel")
    assert Polygon(points, material=own).material is own
    assert polygon._name == "polygon"
    with pytest.raises(TypeError):
        Polygon(points, True)


def _dup(text):
    return f"Duplicate points are not supported ({text})"


@pytest.mark.parametrize(
    "coords, error, message",
    [
        ([(0, 0), (1, 0), (1, 1), (0, 0)], ValueError, _dup("Point(0.000e+00, 0.000e+00, 0.000e+00)")),
        ([(0, 0), (1, 0), (1, 1), (1, 1e-12)], ValueError, _dup("Point(1.000e+00, 0.000e+00, 0.000e+00)")),
        ([(0, 0), (1, 1), (1, 0), (0, 1)], ValueError,
         "Constructed polygon has self-intersecting lines, which is not supported."),
        ([(0, 0), (2, 0), (2, 2), (1, 0), (0, 2)], ValueError,
         "Constructed polygon has self-intersecting lines, which is not supported."),
        ([(0, 0), (1, 1), (1, 0), (0, 1), (0, 0)], ValueError, _dup("Point(0.000e+00, 0.000e+00, 0.000e+00)")),
        ([(0, 0), (1, 0), (2, 0)], ValueError, "All points of the polygon are collinear."),
        ([(0, 0), (1, 0)], ValueError, "All points of the polygon are collinear."),
        ([(3, 4)], ValueError, "Start and end point may not coincide"),
        ([], IndexError, None),
    ],
)
def test_construction_errors(coords, error, message):
    with pytest.raises(error) as info:
        Polygon(pts(coords))
    if message is not None:
        assert str(info.value) == message


NOT_FINITE = "Points with coordinates that are not finite numbers are not supported ({})"
SELF_INTERSECTING = "Constructed polygon has self-intersecting lines, which is not supported."
COLLINEAR = "All points of the polygon are collinear."


def checked_by_steps(points):
    """The constructor's checks as plain steps over the module's Lines and line functions, then
    the refusal of a corner that is not a finite number: the error (type and text), or None."""
    n = len(points)
    for i in range(n):
        for j in range(n):
            if i != j and points[i] == points[j]:
                return ValueError, _dup(repr(points[i]))
    if not points:
        return IndexError, "list index out of range"
    ring = points + [points[0]]
    try:
        edges = [Line(a, b) for a, b in zip(ring, ring[1:])]
    except ValueError as error:
        return ValueError, str(error)
    for a in edges:
        for b in edges:
            if a is not b and g.calculate_intersection_bounded_lines(a, b) is not None:
                if not (a.end_point == b.start_point or b.end_point == a.start_point):
                    return ValueError, SELF_INTERSECTING
    if n < 2:
        return IndexError, "list index out of range"
    base = Line(points[0], points[1])
    if all(base.collinear(p) for p in points[2:]):
        return ValueError, COLLINEAR
    for p in points:
        if not all(math.isfinite(c) for c in p):
            return ValueError, NOT_FINITE.format(repr(p))
    return None


def construction_outcome(points):
    try:
        Polygon(points)
    except (ValueError, IndexError) as error:
        return type(error), str(error)
    return None


NAN, INF = math.nan, math.inf


@pytest.mark.parametrize(
    "coords, error, message",
    [
        # The bow-tie crosses whatever the corner that is not a number.
        ([(0, 0), (1, 1), (1, 0), (0, 1), (NAN, 5)], ValueError, SELF_INTERSECTING),
        ([(0, 0), (NAN, 1)], ValueError, COLLINEAR),
        ([(0, 0), (1, 0), (2, 0), (3, 0), (INF, 0)], ValueError, NOT_FINITE.format("Point(inf, 0.000e+00, 0.000e+00)")),
        ([(NAN, 0)], IndexError, "list index out of range"),  # one corner: its edge's ends are not equal
        ([(0, 0), (1, INF), (0, 1)], ValueError, NOT_FINITE.format("Point(1.000e+00, inf, 0.000e+00)")),
        ([(0, 0), (1, 0), (0, 1, -INF)], ValueError, NOT_FINITE.format("Point(0.000e+00, 1.000e+00, -inf)")),
        # The edges to the infinite corner would cross the outline, read as they are given.
        ([(0, 0), (4, 0), (4, 4), (INF, 2), (2, 4), (0, 4)], ValueError,
         NOT_FINITE.format("Point(inf, 2.000e+00, 0.000e+00)")),
        ([(0, 0), (2, 2), (2, 0), (0, 2), (NAN, 1)], ValueError, SELF_INTERSECTING),
    ],
)
def test_corners_that_are_not_finite_numbers_are_refused_after_the_checks(coords, error, message):
    points = pts(coords)
    assert construction_outcome(points) == checked_by_steps(points) == (error, message)


def test_rings_with_corners_that_are_not_finite_follow_the_checks_in_order():
    values = [0.0, 1.0, 2.0, 3.0, INF, -INF, NAN]
    rng = random.Random(7)
    for _ in range(400):
        points = [Point(rng.choice(values), rng.choice(values), rng.choice([0.0, 0.0, 0.0, INF, NAN]))
                  for _ in range(rng.randint(1, 6))]
        assert construction_outcome(points) == checked_by_steps(points), points


def test_a_corner_next_to_the_largest_float_is_meshed():
    polygon = Polygon([Point(0, -3), Point(-1.7976931348623157e308, 0), Point(0, 0)])
    assert polygon._triangle_vertices_and_faces() == (
        [[0.0, 0.0, 0.0], [-1.7976931348623157e308, 0.0, 0.0], [0.0, -3.0, 0.0]], [[0, 1, 2]])
    assert polygon._to_trimesh().faces.tolist() == [[0, 1, 2]]


@pytest.mark.parametrize("clockwise", [True, False])
def test_orientation_of_coordinates_whose_sum_overflows(clockwise):
    # Edge terms of about 4e309 and -4e309 overflow to inf and -inf, whose sum is not a number.
    coords = [(x, y + 1000) for x, y in (L_SHAPE[::-1] if clockwise else L_SHAPE)]
    huge = Polygon([Point(x * 1e153, y * 1e153) for x, y in coords])
    assert huge.has_clockwise_circumference() is clockwise
    assert g.circumference_is_clockwise(huge.points + huge.points[:1]) is clockwise
    assert corners_of(huge) == corners_of(Polygon(pts(coords)))


def test_accepted_shapes():
    Polygon(pts([(0, 0), (1, 0), (2, 0), (2, 1)]))  # only points from the third on are tested
    Polygon(pts([(0, 0, 0), (0, 0, 1), (1, 0, 0)]))  # points differing only in z are distinct
    raised = Polygon(pts([(0, 0, 0.5), (1, 0, 0.5), (1, 1, 0.5)]))
    with pytest.raises(ValueError, match="Points should line in x,y-plane"):
        raised.has_clockwise_circumference()


@pytest.mark.parametrize("coords, clockwise", [(CW_SQUARE, True), (CCW_SQUARE, False)])
def test_orientation_ignores_the_transformation(coords, clockwise):
    polygon = Polygon(pts(coords))
    assert polygon.has_clockwise_circumference() is clockwise
    polygon.translate((5, 5, 0)).mirror((0, 0, 0), (1, 0, 0))
    assert polygon.has_clockwise_circumference() is clockwise
    assert [tuple(p) for p in polygon.points] == [(float(x), float(y), 0.0) for x, y in coords]


@pytest.mark.parametrize(
    "ring, result",
    [([(0, 0), (1, 0), (0, 0)], True), ([(3, 3)], True), (CW_SQUARE + [(0, 0)], True), (CCW_SQUARE + [(0, 0)], False)],
)
def test_circumference_is_clockwise(ring, result):
    assert g.circumference_is_clockwise(pts(ring)) is result


@pytest.mark.parametrize(
    "ring, error, message",
    [
        ([(0, 0), (0, 1), (1, 1)], ValueError, "Startpoint is not equal to endpoint"),
        ([(0, 0), (1, 0, 1e-12), (0, 0)], ValueError, "Points should line in x,y-plane"),
        ([], IndexError, None),
    ],
)
def test_circumference_is_clockwise_errors(ring, error, message):
    with pytest.raises(error) as info:
        g.circumference_is_clockwise(pts(ring))
    if message:
        assert str(info.value) == message


# ---------------------------------------------------------------------------------------------
# Triangle


@pytest.mark.parametrize(
    "corners, area, inertia",
    [
        ([(0, 0), (4, 0), (1, 3)], 6.0, (3.0, 4.3333)),
        ([(0, 0), (0, 4), (-3, 1)], 6.0, (4.3333, 3.0)),
        ([(0, 0), (3, 4), (0, 4)], 6.0, (4.7957, 3.5376)),  # tilted base: the triangle's own values
        ([(0, 0), (4, 0), (0, 4)], 8.0, (7.1111, 7.1111)),
        ([(4, 0), (0, 4), (0, 0)], 8.0, (7.1111, 7.1111)),
        ([(0, 0), (1, 0), (2, 0)], 0.0, (0.0, 0.0)),
    ],
)
def test_triangle_values(corners, area, inertia):
    t = Triangle(*pts(corners))
    assert t.area() == pytest.approx(area)
    assert t.moment_of_inertia == pytest.approx(inertia, abs=5e-5)


@pytest.mark.parametrize(
    "member, text",
    [
        (Triangle, "Creates a Triangle object from 3D vertices."),
        (Triangle.area, "Returns the area of the triangle."),
        (Triangle.centroid, "Returns the centroid (X, Y, Z) of the triangle."),
        (Triangle.moment_of_inertia, "Returns the moment of inertia (Ix, Iy) (only in x-y plane)."),
        (Polygon.centroid, "Returns the centroid (X, Y) of the polygon."),
        (Polygon.moment_of_inertia, "Returns the moment of inertia (Ix, Iy) in xy-plane."),
    ],
)
def test_documentation(member, text):
    assert member.__doc__.strip().startswith(text)


def test_triangle_centroid_snapshot_and_text():
    a, b, c = Point(1, 1), Point(1, 1), Point(2, 3)
    t = Triangle(a, b, c)
    assert t.profile == [a, b, c] and t.profile[0] is a
    assert t.vertices == [[1.0, 1.0, 0.0], [1.0, 1.0, 0.0], [2.0, 3.0, 0.0]]
    assert t.area() == 0.0 and t.centroid == pytest.approx((4 / 3, 5 / 3, 0.0))
    assert all(math.isnan(v) for v in t.moment_of_inertia)
    t.profile = pts([(0, 0), (4, 0), (1, 3)])
    assert t.area() == 6.0 and t.centroid == pytest.approx((4 / 3, 5 / 3, 0.0))  # vertices were read once
    flat, high = Triangle(*pts([(0, 0), (4, 0), (1, 3)])), Triangle(*pts([(0, 0, 5), (4, 0, 5), (1, 3, 5)]))
    assert high.area() == flat.area() and high.moment_of_inertia == flat.moment_of_inertia
    assert high.centroid[2] == 5.0
    assert repr(Triangle(*pts([(0, 0), (1, 0), (0, 1)]))) == (
        "<Triangle (Point(0.000e+00, 0.000e+00, 0.000e+00), Point(1.000e+00, 0.000e+00, 0.000e+00), "
        "Point(0.000e+00, 1.000e+00, 0.000e+00))>"
    )
    t.profile = t.profile[:2]
    with pytest.raises(ValueError, match="not enough values to unpack"):
        repr(t)


def test_triangle_text_shows_its_corners_in_turn():
    shown = []

    class Corner:
        def __init__(self, i):
            self.i = i

        def __repr__(self):
            shown.append(self.i)
            if self.i:
                raise LookupError(self.i)
            return "first"

    t = Triangle.__new__(Triangle)
    t.profile = [Corner(0), Corner(1), Corner(2)]
    with pytest.raises(LookupError) as info:
        repr(t)
    assert info.value.args == (1,) and shown == [0, 1]


# ---------------------------------------------------------------------------------------------
# Ear clipping


@pytest.mark.parametrize(
    "coords, triangles",
    [
        (CCW_SQUARE, [((0, 1), (0, 0), (1, 0)), ((1, 0), (1, 1), (0, 1))]),
        (CW_SQUARE, [((0, 0), (1, 0), (1, 1)), ((1, 1), (0, 1), (0, 0))]),
        ([(0, 0), (1, 0), (0, 1)], [((0, 0), (1, 0), (0, 1))]),
        ([(0, 0), (0, 1), (1, 0)], [((1, 0), (0, 1), (0, 0))]),
        (L_SHAPE, [((0, 0), (2, 0), (2, 1)), ((0, 0), (2, 1), (1, 1)), ((0, 2), (0, 0), (1, 1)),
                   ((1, 1), (1, 2), (0, 2))]),
        ([(1, 0), (2, 0), (1, 1), (0, 0)], [((0, 0), (1, 0), (2, 0)), ((2, 0), (1, 1), (0, 0))]),
    ],
)
def test_ear_order(coords, triangles):
    polygon = Polygon(pts(coords))
    result = polygon._triangulate_by_earclipping()
    assert xy(result) == [tuple((float(x), float(y)) for x, y in t) for t in triangles]
    assert all(p in map(id, polygon.points) for t in result for p in map(id, t.profile))
    assert xy(polygon._triangles()) == xy(result)


def test_convex_polygon_is_a_fan_around_its_last_point():
    n = 8
    corners = [Point(math.cos(2 * math.pi * k / n), math.sin(2 * math.pi * k / n)) for k in range(n)]
    triangles = Polygon(corners)._triangles()
    expected = [(corners[-1], corners[k], corners[k + 1]) for k in range(n - 3)] + [tuple(corners[-3:])]
    assert [tuple(t.profile) for t in triangles] == [tuple(e) for e in expected]


def corners_of(polygon):
    index = {id(p): k for k, p in enumerate(polygon.points)}
    return [[index[id(p)] for p in t.profile] for t in polygon._triangles()]


def thick_spiral(n):
    half = n // 2
    outer, inner = [], []
    for k in range(half):
        t = 3 * 2 * math.pi * k / (half - 1)
        r = 1.0 + t
        outer.append(((r + .5) * math.cos(t), (r + .5) * math.sin(t)))
        inner.append((r * math.cos(t), r * math.sin(t)))
    return outer + inner[::-1]


def shoelace(coords):
    return abs(sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(coords, coords[1:] + coords[:1]))) / 2


@pytest.mark.parametrize("n", [20_000, 80_000])
def test_a_thick_spiral_triangulates(n):
    # At 80,000 corners every convex corner is blocked at some step: each thin triangle along
    # the inner side is widened over its neighbours. The exact ear is taken there.
    coords = thick_spiral(n)
    polygon = Polygon(pts(coords))
    triangles = polygon._triangles()
    assert len(triangles) == n - 2
    assert math.fsum(t.area() for t in triangles) == pytest.approx(shoelace(coords), rel=1e-9)
    assert polygon.cross_sectional_area == pytest.approx(shoelace(coords), rel=1e-9)


def test_points_held_in_a_tuple_are_cut_alike():
    polygon = Polygon(pts(L_SHAPE))
    expected = corners_of(polygon)
    polygon.points = tuple(polygon.points)
    assert corners_of(polygon) == expected


@pytest.mark.parametrize("unit, same_ears", [(1e-3, True), (1e-5, False)])
def test_small_shapes_are_cut_with_the_fixed_inside_term(unit, same_ears):
    # A profile drawn in millimetres, given in metres and smaller: the inside test's fixed term
    # widens the small ears' triangles, so that other ears come first; the cut still covers it.
    drawing = [(0, 0), (6, 0), (6, 1), (3.5, 1), (3.5, 5), (6, 5), (6, 6), (0, 6), (0, 5), (2.5, 5),
               (2.5, 1), (0, 1)]
    big = Polygon(pts(drawing))
    small = Polygon([Point(x * unit, y * unit) for x, y in drawing])
    assert (corners_of(small) == corners_of(big)) is same_ears
    assert len(small._triangles()) == len(drawing) - 2
    assert small.cross_sectional_area == pytest.approx(big.cross_sectional_area * unit**2)


@pytest.mark.parametrize(
    "point, inside",
    [((0, 0), False), ((1, 0), False), ((0, 1), False), ((0.5, 0.5), False), ((0, 0.5), False),
     ((1 / 3, 1 / 3), True), ((0.5, 0), True)],
)
def test_in_triangle(point, inside):
    assert Polygon._in_triangle(Point(0, 0), Point(1, 0), Point(0, 1), Point(*point)) is inside


@pytest.mark.parametrize(
    "unit, point, inside",
    [
        (1000, (500, -1e-5), False),  # just outside a large triangle's base
        (1000, (500, 1e-5), True),
        (1e-3, (2e-3, -1e-6), True),  # the fixed term widens a small triangle past its base
        (1e-3, (2e-3, -1e-4), False),
    ],
)
def test_in_triangle_adds_a_fixed_term(unit, point, inside):
    corners = [Point(0, 0), Point(4 * unit, 0), Point(0, 3 * unit)]
    assert Polygon._in_triangle(*corners, Point(*point)) is inside


def test_geometric_tests_on_the_class():
    p1, p2, p3 = Point(0, 0), Point(1, 0), Point(0, 1)
    assert Polygon._convex_angle_when_ccw(Point(0, 0), Point(1, 0), Point(2, 0)) is True
    assert not any(Polygon._in_triangle(Point(0, 0), Point(1, 0), Point(2, 0), Point(*q))
                   for q in [(0.5, 0), (1, 1), (1.5, 0)])
    for q in [(0, 0), (0.5, 0), (0.5, 0.5), (0, 0.5)]:
        assert Polygon._on_triangle(p1, p2, p3, Point(*q)) is True
    assert Polygon._on_triangle(p1, p2, p3, Point(1 / 3, 1 / 3)) is False
    assert Polygon._is_simple(pts(CCW_SQUARE)) is True
    assert Polygon._is_simple(pts([(0, 0), (1, 1), (1, 0), (0, 1)])) is False


def test_get_ear():
    polygon = Polygon(pts(CCW_SQUARE))
    circumference = list(polygon.points)
    ear, rest = polygon._get_ear(circumference)
    assert circumference == polygon.points and len(rest) == 3
    assert ear.profile == [circumference[3], circumference[0], circumference[1]]
    last, empty = polygon._get_ear(rest)
    assert empty == [] and last.profile == rest
    with pytest.raises(ValueError, match="Circumference should be counter clockwise"):
        polygon._get_ear(list(reversed(circumference)))
    with pytest.raises(IndexError):
        polygon._get_ear([])


class ShiftedPoint(Point):
    """A point whose x is its own: triangles read it through the attribute."""

    @property
    def x(self):
        return self._x + 0.5


def int_x(x, y):
    p = Point(x, y)
    p._x = int(x)  # not a float: the triangle's vertex still holds a float
    return p


def named(x, y):
    p = Point(x, y)
    p.name = "corner"  # one more instance attribute
    return p


def fresh_corners(kind):
    if kind == "points":
        return pts(L_SHAPE)
    if kind == "extra attribute":
        return [named(*c) if k == 4 else Point(*c) for k, c in enumerate(L_SHAPE)]
    if kind == "subclass":
        return [ShiftedPoint(*c) for c in L_SHAPE]
    if kind == "mixed":
        return [(ShiftedPoint if k % 3 == 1 else Point)(*c) for k, c in enumerate(L_SHAPE)]
    return [int_x(*c) if k == 2 else Point(*c) for k, c in enumerate(L_SHAPE)]


def cut(points):
    polygon = Polygon(points)
    triangles = polygon._triangulate_by_earclipping()
    ear, _ = polygon._get_ear(list(polygon.points))
    return triangles + [ear]


@pytest.mark.parametrize("kind", ["points", "extra attribute", "subclass", "mixed", "int coordinate"])
def test_the_module_triangle_class_and_a_replacement_give_the_same_triangles(monkeypatch, kind):
    class Plain(Triangle):
        pass

    points = fresh_corners(kind)
    own = cut(points)
    monkeypatch.setattr(g, "Triangle", Plain)
    replaced = cut(points)
    assert {type(t) for t in own} == {Triangle} and {type(t) for t in replaced} == {Plain}
    assert [vars(t) for t in own] == [vars(t) for t in replaced]
    for t in own + replaced:
        assert list(vars(t)) == ["profile", "vertices"]
        assert all(any(p is q for q in points) for p in t.profile)
        assert [[type(c) for c in v] for v in t.vertices] == [[float] * 3] * 3
        assert [v[0] for v in t.vertices] == [float(p.x) for p in t.profile]
    assert len({id(v) for t in own for v in t.vertices}) == 3 * len(own)


def test_a_property_of_the_module_triangle_is_set_for_every_triangle(monkeypatch):
    stored = []

    def store(self, value):
        stored.append(value)
        self.__dict__["vertices"] = value

    monkeypatch.setattr(Triangle, "vertices", property(lambda self: self.__dict__["vertices"], store), raising=False)
    triangles = Polygon(pts(L_SHAPE))._triangles()
    assert len(stored) == 4 and all(v is t.vertices for v, t in zip(stored, triangles))
    assert [list(vars(t)) for t in triangles] == [["profile", "vertices"]] * 4


def _bump_corners(polygon, triangle):
    for p in polygon.points:
        p._x += 1.0


def _refill_points(polygon, triangle):
    polygon.points[:] = [Point(9, 9) for _ in polygon.points]


@pytest.mark.parametrize("where", ["property of the module triangle", "replaced triangle class"])
@pytest.mark.parametrize("change", [_bump_corners, _refill_points])
def test_triangles_follow_python_code_run_while_they_are_made(monkeypatch, where, change):
    polygon = Polygon(pts(L_SHAPE))
    corners = list(polygon.points)
    start = [(p.x, p.y) for p in corners]
    if where == "replaced triangle class":
        class Changing(Triangle):
            def __init__(self, p1, p2, p3):
                super().__init__(p1, p2, p3)
                change(polygon, self)

        monkeypatch.setattr(g, "Triangle", Changing)
    else:
        def store(self, value):
            self.__dict__["profile"] = value
            change(polygon, self)

        monkeypatch.setattr(Triangle, "profile", property(lambda self: self.__dict__["profile"], store), raising=False)
    triangles = polygon._triangulate_by_earclipping()
    assert len(triangles) == 4
    moved = 1.0 if change is _bump_corners else 0.0
    for k, t in enumerate(triangles):
        # The corners the cut began with, their coordinates as read when the triangle was made.
        assert all(any(p is q for q in corners) for p in t.profile)
        assert [v[:2] for v in t.vertices] == [[start[corners.index(p)][0] + k * moved, start[corners.index(p)][1]]
                                               for p in t.profile]


@pytest.mark.parametrize("threshold", [1, 5, 50])
def test_corners_moved_by_collections_while_the_triangles_are_made(threshold):
    # A collection may start whenever objects are made, and its callbacks are Python code:
    # here each one moves every corner. The triangles are still the polygon's cut, and each
    # vertex holds its corner's coordinates as read at one moment (as Triangle's __init__
    # reads them), never earlier than in a triangle made before it.
    polygon = Polygon(pts([(x + 0.5, y) for x, y in L_SHAPE]))
    corners = list(polygon.points)
    cut = [[corners.index(p) for p in t.profile] for t in polygon._triangles()]
    start = {id(p): [p.x, p.y, p.z] for p in corners}
    moves = []

    def move(phase, info):
        if phase == "start":
            moves.append(phase)
            for p in corners:
                p._x += 1000.0

    thresholds, enabled = gc.get_threshold(), gc.isenabled()
    gc.callbacks.append(move)
    gc.set_threshold(threshold)
    gc.enable()
    try:
        triangles = polygon._triangles()
    finally:
        gc.callbacks.remove(move)
        gc.set_threshold(*thresholds)
        if not enabled:
            gc.disable()
    assert [[corners.index(p) for p in t.profile] for t in triangles] == cut
    last_seen = {}
    for t in triangles:
        for p, vertex in zip(t.profile, t.vertices):
            x, y, z = start[id(p)]
            steps = (vertex[0] - x) / 1000.0
            assert all(type(v) is float for v in vertex) and vertex[1:] == [y, z]
            assert steps == int(steps) and last_seen.get(id(p), 0) <= steps <= len(moves)
            last_seen[id(p)] = steps


def test_corners_that_shorten_their_list_while_they_are_read():
    class Shortening:
        def __init__(self, x, y):
            self.xy = (x, y)

        @property
        def x(self):
            del ring[5:]
            return self.xy[0]

        y = property(lambda self: self.xy[1])
        z = 0.0

    coords = [(0, 0), (0, 2), (2, 2), (2, 0), (0, 0), (1, -1), (0.5, -1)]
    ring = [Shortening(*c) for c in coords]
    assert g.circumference_is_clockwise(ring) is g.circumference_is_clockwise(pts(coords[:5])) is True
    assert len(ring) == 5


def test_replaced_corner_tests_that_change_the_circumference():
    class Changing(Polygon):
        @staticmethod
        def _in_triangle(p1, p2, p3, p):
            circumference[:] = [Point(9, 9) for _ in circumference]
            return False

    polygon = Changing(pts(L_SHAPE))
    circumference = list(polygon.points)
    corners = list(circumference)
    ear, rest = polygon._get_ear(circumference)
    assert [(p.x, p.y) for p in ear.profile] == [(0.0, 0.0), (2.0, 0.0), (2.0, 1.0)]
    assert all(any(p is q for q in corners) for p in ear.profile + rest) and len(rest) == 5


def test_replaced_geometric_tests_are_used():
    class Lenient(Polygon):
        @staticmethod
        def _on_triangle(p1, p2, p3, p):
            return False

    # The L-shape's first candidate is blocked only by the reflex corner on its edge.
    first = Lenient(pts(L_SHAPE))._triangles()[0]
    assert [(p.x, p.y) for p in first.profile] == [(0.0, 2.0), (0.0, 0.0), (2.0, 0.0)]
    # A clockwise polygon is cut from a reversed copy; its own point list keeps its order.
    points = pts(CW_SQUARE)
    polygon = Lenient(points)
    assert xy(polygon._triangles()) == [((0, 0), (1, 0), (1, 1)), ((1, 1), (0, 1), (0, 0))]
    assert polygon.points == points and all(a is b for a, b in zip(polygon.points, points))


def test_triangulation_errors():
    with pytest.raises(ValueError, match="Points should line in x,y-plane"):
        Polygon(pts([(0, 0, 0.5), (1, 0, 0.5), (1, 1, 0.5)]))._triangles()
    polygon = Polygon(pts(CCW_SQUARE))
    polygon.points = pts([(0, 0), (1, 0), (2, 0), (3, 0)])  # no longer checked: a ring of no area
    with pytest.raises(ValueError, match="Circumference should be counter clockwise"):
        polygon._triangles()


# ---------------------------------------------------------------------------------------------
# Mesh output


@pytest.mark.parametrize(
    "coords, options, vertices, faces",
    [
        (CCW_SQUARE, {}, [[0, 1, 0], [0, 0, 0], [1, 0, 0], [1, 1, 0]], [[0, 1, 2], [2, 3, 0]]),
        (CCW_SQUARE, {"surface_orientation": True}, [[0, 1, 0], [0, 0, 0], [1, 0, 0], [1, 1, 0]],
         [[2, 1, 0], [0, 3, 2]]),
        (CCW_SQUARE, {"skip_duplicate_vertices_check": True},
         [[0, 1, 0], [0, 0, 0], [1, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]], [[0, 1, 2], [3, 4, 5]]),
        (CW_SQUARE, {}, [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]], [[0, 1, 2], [2, 3, 0]]),
        (CW_SQUARE, {"surface_orientation": True}, [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]],
         [[0, 1, 2], [2, 3, 0]]),
    ],
)
def test_vertices_and_faces(coords, options, vertices, faces):
    polygon = Polygon(pts(coords), **options)
    assert polygon._triangle_vertices_and_faces() == (vertices, faces)
    mesh = polygon.translate((3, 0, 0))._to_trimesh()
    assert mesh.vertices.tolist() == vertices and mesh.faces.tolist() == faces


def test_get_vertices_faces_and_add_point():
    triangles = Polygon(pts(CCW_SQUARE))._triangles()
    assert g.get_vertices_faces(triangles) == Polygon(pts(CCW_SQUARE))._triangle_vertices_and_faces()
    assert g.get_vertices_faces([triangles[0], triangles[0]])[1] == [[0, 1, 2], [0, 1, 2]]
    a, b = Point(0, 0), Point(1, 1)
    assert g.add_point([], a) == ([a], 0)
    given = [a, b]
    found, index = g.add_point(given, Point(1, 1 + 1e-12))
    assert index == 1 and found[1] is b and found is not given and given == [a, b]
    assert g.add_point([a], b) == ([a, b], 1)


# ---------------------------------------------------------------------------------------------
# Section properties: the exact second moments about the centroidal axes


@pytest.mark.parametrize(
    "coords, area, centroid, inertia",
    [
        ([(0, 0), (2, 0), (2, 2), (0, 2)], 4.0, (1.0, 1.0), (4 / 3, 4 / 3)),
        ([(0, 0), (3, 0), (3, 1), (0, 1)], 3.0, (1.5, 0.5), (0.25, 2.25)),
        ([(0, 0), (0, 1), (3, 1), (3, 0)], 3.0, (1.5, 0.5), (0.25, 2.25)),
        ([(0, 0), (3, 4), (0, 4)], 6.0, (1.0, 8 / 3), (16 / 3, 3.0)),
        ([(0, 0), (3, 0), (4, 2), (1, 2)], 6.0, (2.0, 1.0), (2.0, 5.0)),
        ([(0, 0), (4, 0), (4, 1), (1, 1), (1, 3), (0, 3)], 6.0, (1.5, 1.0), (4.0, 8.5)),
        ([(1, 0), (2, 0), (1, 1), (0, 0)], 1.0, (1.0, 1 / 3), (1 / 18, 1 / 6)),  # a straight corner
    ],
)
def test_section_properties(coords, area, centroid, inertia):
    for order in (coords, coords[2:] + coords[:2], coords[::-1]):
        polygon = Polygon(pts(order)).translate((10, 10, 0))
        assert polygon.cross_sectional_area == pytest.approx(area)
        assert polygon.centroid == pytest.approx(centroid)
        assert polygon.moment_of_inertia == pytest.approx(inertia)


def section(polygon):
    return polygon.cross_sectional_area, polygon.centroid, polygon.moment_of_inertia


def fresh_section(polygon):
    return section(Polygon([Point(p.x, p.y, p.z) for p in polygon.points]))


def move_first_point(polygon):
    polygon.points[0]._x = polygon.points[0]._x - 0.25


def replace_an_item(polygon):
    polygon.points[1] = Point(polygon.points[1].x + 0.1, polygon.points[1].y)


def append_a_point(polygon):
    polygon.points.append(Point(-0.5, 1.2))


def assign_a_new_list(polygon):
    polygon.points = [Point(-0.5, 0)] + polygon.points[1:]


def move_through_the_field_member(polygon):
    Point._y.__set__(polygon.points[2], 0.9)


def move_to_an_int_coordinate(polygon):
    polygon.points[0]._x = -1


def delete_and_set_again(polygon):
    p = polygon.points[3]
    y = p._y
    del p._y
    p._y = y + 0.3


def shadow_by_a_class_attribute(polygon):
    class Shifted(Point):
        pass

    polygon.points[1:2] = [Shifted(polygon.points[1].x, polygon.points[1].y)]
    section(polygon)  # read once as it is
    Shifted._x = property(lambda self: Point._x.__get__(self) + 0.4)


@pytest.mark.parametrize("change", [move_first_point, replace_an_item, append_a_point, assign_a_new_list,
                                    move_through_the_field_member, move_to_an_int_coordinate,
                                    delete_and_set_again, shadow_by_a_class_attribute])
def test_section_properties_follow_every_change_of_the_points(change):
    coords = [(0, 0), (3, 0), (3.5, 1), (1, 1.2), (0.7, 3), (0, 2.5)]
    polygon = Polygon(pts(coords))
    first = section(polygon)
    assert section(polygon) == first == fresh_section(polygon)
    change(polygon)
    changed = section(polygon)
    assert changed == fresh_section(polygon) and changed != first
    assert section(polygon) == changed


def test_section_properties_follow_the_package_tolerances(monkeypatch):
    # With a tolerance this wide another corner blocks an ear, and the other order of the
    # triangles rounds the last moment differently.
    coords = [(0.6, 0.02), (0.28, 1.14), (-0.41, 1.08), (-1.18, 0.38), (-0.51, -0.51), (-0.03, -0.31), (0.3, -0.16)]
    polygon = Polygon(pts(coords))
    before = section(polygon)
    monkeypatch.setattr(g, "ISCLOSE_ATOL", 0.02)
    wide = section(polygon)
    assert wide == fresh_section(polygon) and wide != before
    monkeypatch.undo()
    assert section(polygon) == before


def test_a_polygon_keeps_its_points_no_longer_than_it_lives():
    import gc
    import sys
    points = pts(CCW_SQUARE)
    counts = [sys.getrefcount(p) for p in points]
    polygon = Polygon(points)
    assert polygon.cross_sectional_area == 1.0
    del polygon
    gc.collect()
    assert [sys.getrefcount(p) for p in points] == counts


def test_section_properties_of_a_replaced_triangulation():
    class Turned(Polygon):
        def _triangles(self):
            return [Triangle(t.profile[1], t.profile[2], t.profile[0]) for t in super()._triangles()]

    polygon = Turned(pts([(0, 0), (3, 0), (4, 2), (1, 2)]))
    assert polygon.cross_sectional_area == pytest.approx(6.0)
    assert polygon.centroid == pytest.approx((2.0, 1.0))
    assert polygon.moment_of_inertia == pytest.approx((2.0, 5.0))


def test_section_property_failures():
    raised = Polygon(pts([(0, 0, 0.5), (2, 0, 0.5), (2, 2, 0.5)]))
    for name in ("cross_sectional_area", "centroid", "moment_of_inertia"):
        with pytest.raises(ValueError, match="Points should line in x,y-plane"):
            getattr(raised, name)
    polygon = Polygon(pts(CCW_SQUARE))
    polygon.points = pts([(0, 0), (1, 0)])  # no triangles at all
    assert polygon.cross_sectional_area == 0 and isinstance(polygon.cross_sectional_area, int)
    with pytest.raises(ZeroDivisionError):
        polygon.centroid
    with pytest.raises(AttributeError):
        polygon.centroid = (0, 0)


# ---------------------------------------------------------------------------------------------
# Extrusion


def test_extrude():
    polygon = Polygon(pts(CW_SQUARE), material=Material("own")).translate((4, 4, 0))
    line = Line((0, 0, 0), (0, 0, 1))
    solid = polygon.extrude(line, profile_rotation=30)
    assert isinstance(solid, g.Extrusion)
    assert [tuple(p) for p in solid._profile] == [(0.0, 0.0, 0.0), (0.0, 1.0, 0.0), (1.0, 1.0, 0.0),
                                                   (1.0, 0.0, 0.0), (0.0, 0.0, 0.0)]
    assert solid._profile[0] is solid._profile[-1]
    assert solid._profile_rotation == 30.0 and isinstance(solid._profile_rotation, float)
    assert solid._material.name == "default-material"
    assert polygon.extrude(line)._profile_rotation == 0.0


def star(n, noise):
    """A clockwise star-shaped ring of n corners, their radius off a seven-lobed outline."""
    rng = random.Random(n)
    ring = []
    for k in range(n):
        t = -2 * math.pi * (k + 0.8 * rng.random()) / n
        r = 1.0 + 0.2 * math.sin(7 * t) + noise * rng.random()
        ring.append((10.0 + 5.0 * r * math.cos(t), 20.0 + 5.0 * r * math.sin(t)))
    return ring


@pytest.mark.parametrize("n, noise", [(4, 0.0), (40, 0.5), (400, 0.5)])
def test_an_extruded_polygon_exports_its_caps_and_wall(n, noise):
    coords = star(n, noise)
    polygon = Polygon(pts(coords))
    solid = polygon.extrude(Line((0, 0, 0), (0, 0, 2.5)))
    bottom, wall, top = solid._children
    # The caps are cut as polygons of their own corners are.
    for cap, ring in ((bottom, coords[::-1]), (top, coords)):
        own = Polygon(pts(ring), surface_orientation=True)
        assert [[(p.x, p.y) for p in t.profile] for t in cap._triangles()] == \
               [[(p.x, p.y) for p in t.profile] for t in own._triangles()]
        mesh, own_mesh = cap._to_trimesh(), own._to_trimesh()
        assert mesh.vertices.tolist() == own_mesh.vertices.tolist() and mesh.faces.tolist() == own_mesh.faces.tolist()
    assert len(wall._triangles) == 2 * n
    meshes = list(scene_of(g._GLTF.to_gltf(solid)).geometry.values())
    counts = sorted((len(m.vertices), len(m.faces)) for m in meshes)
    assert counts == [(n, n - 2), (n, n - 2), (2 * n, 2 * n)]
    perimeter = sum(math.dist(coords[k - 1], coords[k]) for k in range(n))
    areas = sorted(m.area for m in meshes)
    assert areas == pytest.approx(sorted([polygon.cross_sectional_area] * 2 + [2.5 * perimeter]))


def test_an_extruded_polygon_whose_corners_moved_is_checked_again():
    corners = pts([(0, 0), (0, 2), (1, 3), (2, 2), (2, 0)])
    polygon = Polygon(corners)
    line = Line((0, 0, 0), (0, 0, 1))
    polygon.extrude(line)
    corners[2]._y = -1.0  # still clockwise, now crossing its own side
    with pytest.raises(ValueError, match="self-intersecting"):
        polygon.extrude(line)
    corners[2]._y = 3.0
    assert len(polygon.extrude(line)._children[1]._triangles) == 10


def test_the_caps_of_an_extrusion_honour_a_replaced_check(monkeypatch):
    checked = []

    class Checked(Polygon):
        def _verify(self):
            checked.append(len(self.points))
            super()._verify()

    monkeypatch.setattr(g, "Polygon", Checked)
    Polygon(pts(CW_SQUARE)).extrude(Line((0, 0, 0), (0, 0, 1)))
    assert checked == [4, 4]


@pytest.mark.parametrize(
    "coords, message",
    [
        (CCW_SQUARE, "Polygon must be defined in clockwise direction to support extrusion."),
        ([(0, 0, 0.5), (0, 1, 0.5), (1, 1, 0.5)], "Points should line in x,y-plane"),
    ],
)
def test_extrude_errors(coords, message):
    with pytest.raises(ValueError, match=message):
        Polygon(pts(coords)).extrude(Line((0, 0, 0), (0, 0, 1)))
    with pytest.raises(TypeError):
        Polygon(pts(coords)).extrude(Line((0, 0, 0), (0, 0, 1)), profile_rotation="30")
