"""Polygons and polylines whose coordinates are not finite numbers: the time of 8x the points
against the time of the smaller size, in one run.

- Polygon rings of n corners on a circle, every other corner not finite: x NaN, x +inf and -inf
  in turn, y +inf, and rings that mix NaN and infinite corners; each checked by
  Polygon._is_simple and refused by the constructor (whose duplicate test compares the infinite
  corners with each other too).
- Two polylines of n points a side whose x alternates between -inf and +inf (y finite, as an
  app's data with overflowed coordinates): intersections_with_polyline, find_overlaps and
  combine_with.

Each line shows the kit's median at n and at 8n and their ratio; the goal is 8x the points in
at most 20x the time.
"""
import math

import _compare

from lumora.geometry import Point, Polygon, Polyline

SIZES = (1_000, 8_000)
RING_SIZES = ((1_000, 8_000), (4_000, 32_000))
GOAL = 20.0


def ring(n, odd):
    """n corners on a circle, every other one (x, y) replaced by odd(k, x, y)."""
    corners = []
    for k in range(n):
        x, y = math.cos(2 * math.pi * k / n), math.sin(2 * math.pi * k / n)
        corners.append(Point(*(odd(k, x, y) if k % 2 else (x, y))))
    return corners


RINGS = {
    "every other x NaN": lambda k, x, y: (math.nan, y),
    "every other x +inf / -inf": lambda k, x, y: (math.inf if k % 4 == 1 else -math.inf, y),
    "every other y +inf": lambda k, x, y: (x, math.inf),
    "every other corner NaN or infinite": lambda k, x, y: ((math.nan, y), (math.inf, y), (x, -math.inf))[k % 3],
    "every other x +inf or y NaN": lambda k, x, y: (math.inf, y) if k % 4 == 1 else (x, math.nan),
}


def infinite_polyline(n, phase):
    """n points whose x alternates between -inf and +inf."""
    return Polyline([Point(-math.inf if k % 2 else math.inf, math.sin(k + phase)) for k in range(n)])


def refused(points):
    try:
        Polygon(points)
    except ValueError:
        return
    raise AssertionError("a ring with corners that are not numbers was accepted")


def growth(name, make_call, sizes=SIZES):
    times = []
    for n in sizes:
        call = make_call(n)
        call()
        times.append(_compare.median_of(call, rounds=3, budget=0.02))
    ratio = times[1] / times[0]
    verdict = f"goal <= {GOAL:g} {'met' if ratio <= GOAL else 'NOT met'}"
    print(f"{name:60s} {sizes[0]:,}: {_compare.unit(times[0])}  {sizes[1]:,}: {_compare.unit(times[1])}  "
          f"ratio {ratio:7.2f}  {verdict}")


def bench_polygon():
    for pattern, odd in RINGS.items():
        for sizes in RING_SIZES:
            def simple(n):
                points = ring(n, odd)
                return lambda: Polygon._is_simple(points)

            def constructor(n):
                points = ring(n, odd)
                return lambda: refused(points)

            growth(f"Polygon._is_simple, {pattern}", simple, sizes)
            growth(f"Polygon(...) refused, {pattern}", constructor, sizes)


def bench_polyline():
    def pair(n):
        return infinite_polyline(n, 0.0), infinite_polyline(n, 0.5)

    def intersections(n):
        a, b = pair(n)
        return lambda: a.intersections_with_polyline(b)

    def overlaps(n):
        a, b = pair(n)
        return lambda: a.find_overlaps(b)

    def combined(n):
        a, b = pair(n)

        def call():
            try:
                a.combine_with(b)
            except ValueError:
                pass

        return call

    growth("intersections_with_polyline, x alternating -inf/+inf", intersections)
    growth("find_overlaps, x alternating -inf/+inf", overlaps)
    growth("combine_with, x alternating -inf/+inf", combined)


if __name__ == "__main__":
    bench_polygon()
    bench_polyline()
