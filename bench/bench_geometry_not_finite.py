"""Polygons and polylines whose coordinates are not finite numbers: the time of 8x the points
against the time of the smaller size, in one run.

- A polygon ring of n corners with every other x NaN (the other corners on a circle), checked by
  Polygon._is_simple and refused by the constructor.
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
GOAL = 20.0


def nan_ring(n):
    """n corners on a circle, every other x NaN."""
    return [Point(math.nan if k % 2 else math.cos(2 * math.pi * k / n), math.sin(2 * math.pi * k / n))
            for k in range(n)]


def infinite_polyline(n, phase):
    """n points whose x alternates between -inf and +inf."""
    return Polyline([Point(-math.inf if k % 2 else math.inf, math.sin(k + phase)) for k in range(n)])


def refused(points):
    try:
        Polygon(points)
    except ValueError:
        return
    raise AssertionError("a ring with corners that are not numbers was accepted")


def growth(name, make_call):
    times = []
    for n in SIZES:
        call = make_call(n)
        call()
        times.append(_compare.median_of(call, rounds=3, budget=0.02))
    ratio = times[1] / times[0]
    verdict = f"goal <= {GOAL:g} {'met' if ratio <= GOAL else 'NOT met'}"
    print(f"{name:60s} {SIZES[0]:,}: {_compare.unit(times[0])}  {SIZES[1]:,}: {_compare.unit(times[1])}  "
          f"ratio {ratio:7.2f}  {verdict}")


def bench_polygon():
    def simple(n):
        points = nan_ring(n)
        return lambda: Polygon._is_simple(points)

    def constructor(n):
        points = nan_ring(n)
        return lambda: refused(points)

    growth("Polygon._is_simple, every other x NaN", simple)
    growth("Polygon(...) refused, every other x NaN", constructor)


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
