"""Polygon._is_simple on outlines large enough for its fast path, against the pairwise rule.

The reference below is the rule itself: every pair of edges whose boxes meet (the intersection
routine's own first test, done here with numpy) is given to the module's
calculate_intersection_bounded_lines, and a meeting counts unless one edge's end point equals
the other's start point. That routine takes the y of a crossing from y = a x + b of one line,
which a steep line rounds by up to its slope times the coordinate: outlines with steep edges
near others are given their verdicts here, with as many corners as the pairwise check takes
alone and as many as the fast path takes first.
"""
import math
import random

import numpy as np
import pytest

import lumora.geometry as g
from lumora.geometry import Line, Point, Polygon

SELF_INTERSECTING = "Constructed polygon has self-intersecting lines, which is not supported."


def reference_is_simple(coords):
    n = len(coords)
    start = np.array(coords, dtype=np.float64)
    end = np.roll(start, -1, axis=0)
    lo, hi = np.minimum(start, end), np.maximum(start, end)
    points = [Point(x, y) for x, y in coords]
    lines = [Line(points[i], points[(i + 1) % n]) for i in range(n)]
    for i in range(n - 1):
        meets = ((hi[i + 1:] >= lo[i]) & (lo[i + 1:] <= hi[i])).all(axis=1)
        for j in np.flatnonzero(meets) + i + 1:
            a, b = lines[i], lines[j]
            if g.calculate_intersection_bounded_lines(a, b) is None:
                continue
            if not (a.end_point == b.start_point or b.end_point == a.start_point):
                return False
    return True


# ---------------------------------------------------------------------------------------------
# Outlines


def star(n, seed, noise, centre=(100.0, 200.0), radius=50.0):
    """n corners at rising angles around a seven-lobed outline, the radius off it by up to
    `noise` (relative): simple, with many long edges between close corners when noisy."""
    rng = random.Random(seed)
    coords = []
    for k in range(n):
        t = 2 * math.pi * (k + 0.8 * rng.random()) / n
        r = 1.0 + 0.2 * math.sin(7 * t) + noise * rng.random()
        coords.append((centre[0] + radius * r * math.cos(t), centre[1] + radius * r * math.sin(t)))
    return coords


def comb(teeth, width=1.0, gap=1.0, height=10.0):
    """A base along y = 0 and `teeth` upright teeth: vertical and horizontal edges only, corners
    sharing x and y, and collinear runs along y = 1 and y = height."""
    pitch = width + gap
    right = (teeth - 1) * pitch + width
    coords = [(0.0, 0.0), (right, 0.0)]
    for i in range(teeth - 1, 0, -1):
        x = i * pitch
        coords += [(x + width, height), (x, height), (x, 1.0), (x - gap, 1.0)]
    return coords + [(width, height), (0.0, height)]


def saw(m, tips=None, length=400.0, rise=4.0, height=10.0):
    """One long sloped base edge under a zigzag of m notches whose tips reach down to 0.5 above
    it (or to the height given in `tips`, by notch)."""
    tips = tips or {}
    step = length / (2 * m)

    def base(x):
        return rise * x / length

    coords = [(0.0, 0.0), (length, rise)]
    for j in range(2 * m + 1):
        x = length - j * step
        coords.append((x, height) if j % 2 == 0 else (x, base(x) + tips.get(j // 2, 0.5)))
    return coords


def spiral(n):
    """A thick spiral of three turns: its arms lie close, each edge far from most others."""
    half = n // 2
    outer, inner = [], []
    for k in range(half):
        t = 3 * 2 * math.pi * k / (half - 1)
        r = 1.0 + t
        outer.append(((r + 0.5) * math.cos(t), (r + 0.5) * math.sin(t)))
        inner.append((r * math.cos(t), r * math.sin(t)))
    return outer + inner[::-1]


def square_with_runs(side):
    """A square whose sides hold `side` collinear corners each."""
    coords = [(k, 0.0) for k in range(side)] + [(side, k) for k in range(side)]
    return coords + [(side - k, side) for k in range(side)] + [(0.0, side - k) for k in range(side)]


def stairs(steps):
    """A staircase: every x and y is shared by two corners."""
    coords = [(0.0, 0.0)]
    for k in range(steps):
        coords += [(k + 1.0, k + 0.0), (k + 1.0, k + 1.0)]
    return coords + [(0.0, steps)]


def transformed(coords, scale, dx, dy):
    return [(x * scale + dx, y * scale + dy) for x, y in coords]


def swapped(coords, k, j):
    out = list(coords)
    out[k], out[j] = out[j], out[k]
    return out


def with_corner(coords, k, corner):
    out = list(coords)
    out[k] = corner
    return out


def on_edge(coords, k, j, share=0.37, lift=0.0):
    """The outline with corner k moved onto edge j (j + 1 not k), `lift` off it to its left."""
    (x0, y0), (x1, y1) = coords[j], coords[(j + 1) % len(coords)]
    length = math.hypot(x1 - x0, y1 - y0)
    x = x0 + share * (x1 - x0) - lift * (y1 - y0) / length
    y = y0 + share * (y1 - y0) + lift * (x1 - x0) / length
    return with_corner(coords, k, (x, y))


def folded_run(side, k):
    """square_with_runs with a loop after corner k of the bottom side that comes back down onto
    the side behind corner k and runs along it over that corner."""
    coords = square_with_runs(side)
    return coords[:k + 1] + [(k + 2.5, 0.5), (k - 0.5, 0.0)] + coords[k + 2:]


SIMPLE = {
    "smooth star": lambda: star(1_000, 3, 0.01),
    "noisy star": lambda: star(1_000, 1, 0.5),
    "noisy star, other seed": lambda: star(700, 8, 0.5),
    "noisy star far from the origin": lambda: transformed(star(800, 5, 0.5), 20.0, 3e5, -7e5),
    "noisy star in thousandths": lambda: transformed(star(800, 6, 0.3), 1e-3, 0.0, 0.0),
    "comb": lambda: comb(200),
    "comb turned by 90 degrees": lambda: [(-y, x) for x, y in comb(150)],
    "saw": lambda: saw(400),
    "saw with a tip 1e-4 above the base": lambda: saw(400, {123: 1e-4}),
    "saw with a tip just outside the tolerance of the base": lambda: saw(400, {123: 1.5e-6}),
    "thick spiral": lambda: spiral(1_200),
    "square with collinear runs": lambda: square_with_runs(150),
    "stairs": lambda: stairs(300),
    "stairs turned by 45 degrees": lambda: [((x - y) * math.sqrt(0.5), (x + y) * math.sqrt(0.5))
                                            for x, y in stairs(300)],
}

NOT_SIMPLE = {
    "noisy star, two corners swapped": lambda: swapped(star(1_000, 1, 0.5), 400, 402),
    "smooth star, two far corners swapped": lambda: swapped(star(1_000, 3, 0.01), 100, 600),
    "comb, two corners swapped": lambda: swapped(comb(200), 300, 302),
    "noisy star, a corner on a far edge": lambda: on_edge(star(1_000, 1, 0.5), 250, 700),
    "saw, a tip on the base": lambda: saw(400, {123: 0.0}),
    "saw, a tip within the tolerance of the base": lambda: saw(400, {77: 9e-7}),
    "noisy star, a corner folded onto the edge after the next": lambda: on_edge(star(900, 4, 0.5), 300, 301, 0.5),
    "comb, a corner on the next tooth": lambda: with_corner(comb(200), 302, (comb(200)[306][0], 5.0)),
    "spiral, a corner on the next turn": lambda: on_edge(spiral(1_200), 200, 1_200 - 205, lift=3e-7),
    "square, a loop back along its side": lambda: folded_run(150, 40),
    "stairs, a corner across the staircase": lambda: with_corner(stairs(300), 0, (400.0, 150.0)),
}


@pytest.fixture(scope="module", params=sorted(SIMPLE) + sorted(NOT_SIMPLE))
def case(request):
    name = request.param
    coords = (SIMPLE.get(name) or NOT_SIMPLE[name])()
    return name, coords, reference_is_simple(coords)


def test_outlines_are_judged_as_the_pairwise_rule_judges_them(case):
    name, coords, expected = case
    assert len(coords) >= 500
    assert expected is (name in SIMPLE)
    assert Polygon._is_simple([Point(x, y) for x, y in coords]) is expected


def test_the_constructor_refuses_the_outlines_that_are_not_simple(case):
    name, coords, expected = case
    points = [Point(x, y) for x, y in coords]
    if expected:
        assert Polygon(points).points == points
    else:
        with pytest.raises(ValueError, match="^" + SELF_INTERSECTING + "$"):
            Polygon(points)


def spike_at_a_short_edge(gap, turn, corners=600, short=1e-4, width=5e-3):
    """A unit circle of `corners` corners whose leftmost corner is replaced by a vertical edge of
    length `short`, and whose rightmost one by a thin spike across the circle with its tip
    `gap` right of that edge; all turned by `turn` degrees."""
    ring = [(math.cos(2 * math.pi * k / corners), math.sin(2 * math.pi * k / corners)) for k in range(corners)]
    half = corners // 2
    coords = ([(0.9999, -width), (-1.0 + gap, 0.0), (0.9999, width)] + ring[1:half]
              + [(-1.0, short / 2), (-1.0, -short / 2)] + ring[half + 1:])
    c, s = math.cos(math.radians(turn)), math.sin(math.radians(turn))
    return [(c * x - s * y, s * x + c * y) for x, y in coords]


@pytest.mark.parametrize("gap, simple", [(5e-7, False), (2e-4, True)])
def test_a_spike_pointing_at_a_short_edge_in_every_direction(gap, simple):
    # Whatever axes a sweep works in, where the spike points along one of them the short edge
    # lies wholly beyond the tip on that axis. Where the spike points along x or y of the
    # drawing, the boxes of the tip's edges and of the short edge do not meet, so no meeting is
    # found there even within the tolerance.
    for tenth in range(0, 3600, 5):
        coords = spike_at_a_short_edge(gap, tenth / 10)
        along_an_axis = min(tenth % 900, 900 - tenth % 900) <= 10
        expected = reference_is_simple(coords) if along_an_axis and not simple else simple
        assert Polygon._is_simple([Point(*c) for c in coords]) is expected, tenth / 10


def steep_spike(corners, gap, slant, x0, steep=-5e9, yt=1e6):
    """`corners` corners: an edge of slope `slant` over the tip (x0, yt) of a spike whose edge of
    slope `steep` rises to it from 2e6 below, the tip `gap` under that edge; the spike's other
    edge and a wall of the remaining corners lie far from both."""
    w, h = 1e3, 2 * abs(yt) + 1e3
    yb = yt - h
    top = [(x0 - w, yt + gap - slant * w), (x0 + w, yt + gap + slant * w)]
    m = corners - 6
    wall = [(x0 + w + 10 * math.sin(math.pi * k / (m + 1)), top[1][1] - (top[1][1] - yb + 100) * k / (m + 1))
            for k in range(1, m + 1)]
    return top + wall + [(x0 + w, yb - 100), (x0 + h / steep, yb), (x0, yt), (x0 - w, yb - 100)]


@pytest.mark.parametrize("corners", [499, 500])
@pytest.mark.parametrize("x0", [3.38e5, 1.3e6], ids=["steep", "vertical within the tolerance"])
@pytest.mark.parametrize("slant", [0.0, 0.25, -0.5])
@pytest.mark.parametrize("gap", [0.1, 5e-3, 2.5e-4, 0.0])
def test_a_steep_edge_under_another_gets_the_double_loops_verdict_at_any_corner_count(corners, x0, slant, gap):
    # Near the tip the rule's window is 1e-9 of the coordinate, 1e-3. The steep edge's crossing
    # with the other edge's line takes y from its own line function, off by rounding: where both
    # crossings exist and differ (the tip's two edges among them, which are adjacent), the rule
    # raises its value error without a message, and so does the check when that pair is the
    # first that decides. Below 500 corners the pairwise check
    # decides alone, from 500 on the sweep first.
    coords = steep_spike(corners, gap, slant, x0)
    assert len(coords) == corners
    points = [Point(x, y) for x, y in coords]
    assert verdict(lambda: Polygon._is_simple(points)) == verdict(lambda: reference_is_simple(coords))


def verdict(check):
    try:
        return check()
    except ValueError as e:
        return type(e), e.args


@pytest.mark.parametrize("seed", range(6))
def test_random_outlines_with_one_corner_moved(seed):
    # Noisy stars with one corner moved a little or next to another corner: some still simple,
    # some not, a few within a few tolerances of other edges.
    rng = random.Random(seed)
    base = star(600, 100 + seed, 0.5)
    outcomes = set()
    for _ in range(10):
        k = rng.randrange(len(base))
        # Around itself or around a corner a few places on.
        x, y = base[(k + rng.choice([0, 0, 2, -3, 5])) % len(base)]
        spread = rng.choice([1e-5, 1e-3, 0.5, 5.0])
        coords = with_corner(base, k, (x + rng.uniform(-spread, spread), y + rng.uniform(-spread, spread)))
        expected = reference_is_simple(coords)
        outcomes.add(expected)
        assert Polygon._is_simple([Point(*c) for c in coords]) is expected
    assert outcomes == {True, False}


@pytest.mark.parametrize("atol, expected", [(1e-6, True), (1e-3, False)])
def test_the_check_follows_the_package_tolerances(monkeypatch, atol, expected):
    # A notch tip 2e-4 above the long base edge: apart within the package tolerance, meeting
    # the base within a wider one.
    coords = saw(400, {200: 2e-4})
    monkeypatch.setattr(g, "ISCLOSE_ATOL", atol)
    assert reference_is_simple(coords) is expected
    assert Polygon._is_simple([Point(*c) for c in coords]) is expected


def test_a_large_outline_with_coinciding_neighbours_fails_as_a_small_one():
    coords = star(800, 2, 0.5)
    coords[10] = (coords[11][0] + 4e-7, coords[11][1])
    with pytest.raises(ValueError, match="^Start and end point may not coincide$"):
        Polygon._is_simple([Point(*c) for c in coords])


@pytest.mark.parametrize("n", [40, 800])
@pytest.mark.parametrize("corner", [(math.inf, 0.0), (-math.inf, 150.0), (120.0, math.nan), (100.0, 200.0, math.inf)])
def test_the_edges_of_a_corner_that_is_not_finite_meet_nothing(n, corner):
    # Read through the edge's line, such a corner has x or y NaN (0 x inf in the matrix product):
    # its two edges meet no edge, whatever the outline does elsewhere.
    coords = with_corner(star(n, 2, 0.5), 10, corner)
    assert reference_is_simple([c[:2] for c in coords]) is True
    assert Polygon._is_simple([Point(*c) for c in coords]) is True
    crossing = swapped(coords, 20, 20 + n // 4)
    assert Polygon._is_simple([Point(*c) for c in crossing]) is reference_is_simple([c[:2] for c in crossing]) is False
