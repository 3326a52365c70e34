"""Polygons and profiles against the alternatives a user would pick (ratios, one run).

Triangulation of simple polygons through Polygon._triangulate_by_earclipping against
mapbox_earcut (its input array built from the same points inside the timing); area and
centroid of a polygon against shapely; the lowest profile of two polylines, as time per point
for growing sizes.
"""
import math
import random
import timeit

import mapbox_earcut
import numpy as np
import shapely

from lumora.geometry import Point, Polygon, Polyline


def best(fn, number, repeat=5):
    return min(timeit.repeat(fn, number=number, repeat=repeat)) / number


def number_for(fn, budget=0.2):
    """Calls per repeat so that one repeat takes about `budget` seconds."""
    once = timeit.timeit(fn, number=1)
    return max(1, int(budget / max(once, 1e-9)))


def report(name, kit_seconds, other_seconds, other):
    print(f"{name:44s} kit {kit_seconds * 1e3:10.3f} ms  {other} {other_seconds * 1e3:10.3f} ms  "
          f"ratio {kit_seconds / other_seconds:.2f}")


def star_polygon(n, seed, noise):
    """A simple star-shaped polygon: n corners at rising angles around a seven-lobed
    outline, their radius off it by up to `noise` (relative)."""
    rng = random.Random(seed)
    pts = []
    for k in range(n):
        t = 2 * math.pi * (k + 0.8 * rng.random()) / n
        r = 1.0 + 0.2 * math.sin(7 * t) + noise * rng.random()
        pts.append(Point(100.0 + 50.0 * r * math.cos(t), 200.0 + 50.0 * r * math.sin(t)))
    return pts


# Noisy outlines (many reflex corners) make earcut's own search slow; nearly smooth ones
# are its good case.
SHAPES = {"noisy": 0.5, "smooth": 0.01}


def bench_triangulation():
    for shape, noise in SHAPES.items():
        for n in (100, 1_000, 10_000):
            bench_triangulation_of(f"{shape} star", n, Polygon(star_polygon(n, n, noise)))


def bench_triangulation_of(shape, n, polygon):
    ring_end = np.array([n], dtype=np.uint32)

    def kit():
        return polygon._triangulate_by_earclipping()

    def earcut():
        coords = np.array([(p.x, p.y) for p in polygon.points], dtype=np.float64)
        return mapbox_earcut.triangulate_float64(coords, ring_end)

    assert len(kit()) == len(earcut()) // 3 == n - 2
    report(f"triangulation, {shape}, {n:,} corners", best(kit, number_for(kit)), best(earcut, number_for(earcut)),
           "earcut")


def bench_section():
    n = 1_000
    polygon = Polygon(star_polygon(n, 1, SHAPES["noisy"]))

    def kit():
        return polygon.cross_sectional_area, polygon.centroid

    def other():
        shape = shapely.Polygon([(p.x, p.y) for p in polygon.points])
        c = shape.centroid
        return shape.area, (c.x, c.y)

    (a, c), (b, d) = kit(), other()
    assert math.isclose(a, b, rel_tol=1e-9) and all(math.isclose(u, v, rel_tol=1e-9) for u, v in zip(c, d))
    report(f"area and centroid, {n:,} corners", best(kit, number_for(kit)), best(other, number_for(other)),
           "shapely")


def wave(n, phase, frequency):
    """A noisy sine profile of n points over x in [0, 1000], rising in x."""
    rng = random.Random(n + int(phase * 10))
    return Polyline([Point(1000.0 * k / (n - 1), math.sin(frequency * k / (n - 1) + phase) + 0.01 * rng.random())
                     for k in range(n)])


def bench_profile():
    first = None
    for n in (1_000, 10_000, 100_000):
        # Two waves whose crossings grow with n (about n / 140 of them).
        a = wave(n, 0.0, n / 10)
        b = wave(n, 1.0, n / 13)

        def kit():
            return Polyline.get_lowest_or_highest_profile_x(a, b, True)

        per_point = best(kit, number_for(kit, 0.5), repeat=3) / (2 * n)
        first = first or per_point
        print(f"{'lowest profile, 2 x ' + format(n, ',') + ' points':44s} kit {per_point * 1e9:10.1f} ns per point  "
              f"growth vs 1,000 {per_point / first:.2f}")


if __name__ == "__main__":
    bench_triangulation()
    bench_section()
    bench_profile()
