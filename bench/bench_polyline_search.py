"""Polyline searches on ordinary shapes against shapely (ratios, one run).

Two polylines of n points a side, for n = 1,000, 8,000 and 32,000: circles (radius 100, the second
shifted 0.5 in x), half circles, parabolas, random walks and zig-zags.

- intersections_with_polyline against shapely's LineString.intersection of two ready LineStrings
  (the goal line: at most 3x at 8,000 and 32,000 points, or the floor where that costs more). The
  floor is the kit's own read of the two polylines' points, which every call makes afresh
  (Polyline.is_equal_to of the two, which reads both whole and compares no more than their
  first points).
- find_overlaps of the same pairs (which share no stretch), and of pairs of which the second runs
  along the middle half of the first (through its points), against shapely's
  intersection of the same lines, which finds the shared stretches too.
- combine_with of two polylines that share one stretch at an end (the second runs from the
  middle of the first beyond its end) against a plain transcription of the steps
  (bench/polyline_search_plain.py) at 250 and 1,000 points, as the steps compare every segment
  with every segment; then the kit alone at the three sizes.

Inputs are made untimed; both sides' outputs are checked alike: the same meeting points, the same
length of the shared stretches, the same combined points as the steps'. Each line
shows the medians of alternating rounds; the growth lines show 8x the points against the time.
"""
import math
import random

import _compare
import polyline_search_plain
import shapely

from lumora.geometry import Point, Polyline

SIZES = (1_000, 8_000, 32_000)
GOAL = 3.0
GROWTH_GOAL = 12.0


def circle(n, dx=0.0, r=100.0, turn=1.0):
    return [(dx + r * math.cos(turn * 2 * math.pi * k / (n - 1)), r * math.sin(turn * 2 * math.pi * k / (n - 1)))
            for k in range(n)]


def half_circle(n, dx=0.0, r=100.0):
    return [(dx + r * math.cos(math.pi * k / (n - 1)), r * math.sin(math.pi * k / (n - 1))) for k in range(n)]


def parabola(n, shift=0.0, a=0.01, c=0.0):
    return [(x, a * x * x + c) for x in ((k + shift) * 200.0 / (n - 1) - 100.0 for k in range(n))]


def random_walk(n, seed):
    rng = random.Random(seed)
    x = y = 0.0
    pts = []
    for _ in range(n):
        pts.append((x, y))
        x += rng.uniform(-1, 1)
        y += rng.uniform(-1, 1)
    return pts


def zig_zag(n, phase):
    return [(k * 1.0, (1.0 if (k + phase) % 2 else -1.0) + 0.1 * phase) for k in range(n)]


CROSSING = {
    "circles": lambda n: (circle(n), circle(n, 0.5)),
    "half circles": lambda n: (half_circle(n), half_circle(n, 0.5)),
    "parabolas": lambda n: (parabola(n), parabola(n, 0.3, -0.005, 50.0)),
    "random walks": lambda n: (random_walk(n, 1), random_walk(n, 2)),
    "zig-zags": lambda n: (zig_zag(n, 0), zig_zag(n, 1)),
}

def along(pts, lo, hi):
    """The points of `pts` from the fraction lo to hi of them: a polyline that runs along the
    first there (shapely's exact noding finds the shared stretch only where the vertices are the
    same)."""
    return pts[int(len(pts) * lo):int(len(pts) * hi)]


SHARING = {
    "half circles": lambda n: (half_circle(n), along(half_circle(n), 0.25, 0.75)),
    "parabolas": lambda n: (parabola(n), along(parabola(n), 0.25, 0.75)),
    "zig-zags": lambda n: (zig_zag(n, 0), along(zig_zag(n, 0), 0.25, 0.75)),
}


def polyline(pts):
    return Polyline([Point(x, y) for x, y in pts])


def coords(points):
    return [(round(p.x, 6), round(p.y, 6)) for p in points]


def shapely_points(geom):
    """The points of shapely's result, sorted."""
    out = []
    for g in getattr(geom, "geoms", [geom]):
        if g.is_empty:
            continue
        if g.geom_type == "Point":
            out.append((round(g.x, 6), round(g.y, 6)))
    return sorted(out)


def rounds_for(seconds):
    return 3 if seconds > 0.2 else 7


def inputs(make, n):
    """Both sides' inputs in their own forms, made untimed: two polylines, two ready LineStrings
    (the first prepared)."""
    a_pts, b_pts = make(n)
    la, lb = shapely.LineString(a_pts), shapely.LineString(b_pts)
    shapely.prepare(la)
    return polyline(a_pts), polyline(b_pts), la, lb


def against_shapely(name, call, a, b, la, lb, goal_from=0):
    """Times `call` against shapely's intersection of the two lines in alternating rounds and the
    kit's read of the two polylines alone (the floor), and reports them; returns the kit's time.
    The goal counts from `goal_from` points."""
    rounds = rounds_for(_compare.timed(call, 1))
    kit, anchor = _compare.alternating(call, lambda: la.intersection(lb), rounds)
    floor = _compare.median_of(lambda: a.is_equal_to(b), rounds)
    goal = GOAL * max(1.0, floor / anchor / GOAL) if len(a.points) >= goal_from else None
    _compare.report(name, kit, anchor, "shapely", goal)
    print(f"{'  the read of both polylines alone (floor)':60s} {_compare.unit(floor)}"
          f"  ratio {floor / anchor:6.2f}")
    return kit


def bench_intersections():
    for shape, make in CROSSING.items():
        kit_times = []
        for n in SIZES:
            a, b, la, lb = inputs(make, n)
            found = a.intersections_with_polyline(b)
            # The same meeting points (shapely's unordered; for lines that only cross).
            assert sorted(coords(found)) == shapely_points(la.intersection(lb)), (shape, n)
            kit_times.append(against_shapely(f"intersections_with_polyline, {shape}, {n:,} a side",
                                             lambda: a.intersections_with_polyline(b), a, b, la, lb,
                                             8_000))
        growth(f"intersections_with_polyline, {shape}", kit_times)


def length(points):
    return sum(math.dist(p, q) for p, q in zip(points, points[1:]))


def bench_overlaps():
    # The crossing shapes share no stretch (the searches find nothing); the sharing ones share
    # the middle half of the first.
    cases = [(f"{shape}, shifted", make, False) for shape, make in CROSSING.items()]
    cases += [(f"{shape}, sharing a stretch", make, True) for shape, make in SHARING.items()]
    for name, make, sharing in cases:
        kit_times = []
        for n in SIZES:
            a, b, la, lb = inputs(make, n)
            regions = a.find_overlaps(b)
            shared = la.intersection(lb)
            lines = [g for g in getattr(shared, "geoms", [shared]) if g.geom_type in ("LineString", "MultiLineString")]
            assert len(regions) == (1 if sharing else 0), (name, n)
            found = sum(length([(p.x, p.y) for p in r.points]) for r in regions)
            assert math.isclose(found, sum(g.length for g in lines), rel_tol=1e-9, abs_tol=1e-9), (name, n)
            kit_times.append(against_shapely(f"find_overlaps, {name}, {n:,} a side",
                                             lambda: a.find_overlaps(b), a, b, la, lb))
        growth(f"find_overlaps, {name}", kit_times)


def combine_pair(make, n):
    a_pts, _ = make(n)
    # The second runs from the middle of the first beyond its end.
    b_pts = along(a_pts, 0.5, 1.0) + [(a_pts[-1][0] + 1.0, a_pts[-1][1] + 1.0)]
    return polyline(a_pts), polyline(b_pts)


def bench_combine():
    # The plain steps compare every segment with every segment: smaller sizes against them, and
    # the kit alone at the sizes above for its growth.
    for shape, make in SHARING.items():
        for n in (250, 1_000):
            a, b = combine_pair(make, n)
            assert coords(a.combine_with(b).points) == coords(polyline_search_plain.combine_with(a, b).points)
            kit, anchor = _compare.alternating(lambda: a.combine_with(b),
                                               lambda: polyline_search_plain.combine_with(a, b), 3, 0.02)
            _compare.report(f"combine_with, {shape}, {n:,} a side", kit, anchor, "plain steps", 0.1)
        kit_times = []
        for n in SIZES:
            a, b = combine_pair(make, n)
            kit_times.append(_compare.median_of(lambda: a.combine_with(b), 5))
            print(f"{'  combine_with alone, ' + format(n, ',') + ' a side':60s} {_compare.unit(kit_times[-1])}")
        growth(f"combine_with, {shape}", kit_times)


def growth(name, times, sizes=SIZES):
    """Time at each size against the size before it (the goal where that is 8x the points)."""
    parts = []
    for i in range(1, len(times)):
        ratio = times[i] / times[i - 1]
        part = f"{sizes[i - 1]:,} -> {sizes[i]:,}: {ratio:6.2f}"
        if sizes[i] == 8 * sizes[i - 1]:
            part += f" (goal <= {GROWTH_GOAL:g} {'met' if ratio <= GROWTH_GOAL else 'NOT met'})"
        parts.append(part)
    print(f"{name + ', growth':60s} " + "  ".join(parts))


if __name__ == "__main__":
    bench_intersections()
    bench_overlaps()
    bench_combine()
