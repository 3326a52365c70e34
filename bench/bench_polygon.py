"""Polygons and profiles against the alternatives a user would pick (ratios, one run).

Each anchor gets its input in its own form, made before the timing: earcut and shapely a numpy
array of the corners, shapely a ready shapely polygon where the kit's polygon is ready too. Kit
and anchor run in alternating rounds; the lines show the medians.

- Triangulation of smooth and noisy stars of 1,000, 10,000 and 100,000 corners: the kit's
  kernel (through a bench-only extension that takes the same numpy array) and
  Polygon._triangles() (which also builds the Triangle objects) against
  mapbox_earcut.triangulate_float64, in the polygon's own ear order. A polygon keeps its cut, so
  every call of _triangles() is on a polygon of its own: made before the timed batch (the goal
  line), and made in the call (constructor timed); the constructor alone is shown beside them.
  A floor line adds to the kernel the cost of making that many Triangle objects and their lists
  alone (cutting nothing), which is as close as Polygon._triangles() can come.
- A new polygon made of its corners and its first area and centroid against a new shapely
  polygon of the same corners and its area and centroid (the goal line), on the noisy star;
  beside it the same against a shapely polygon whose outline is also checked to be simple
  (shapely.is_simple), as the kit's constructor checks its own, on the noisy star and on the
  smooth one; then the same read again on both, at the same three sizes.
- The lowest profile of two polylines, as time per point for growing sizes.
"""
import math
import random

import _compare
import _geometry_kernels
import mapbox_earcut
import numpy as np
import shapely

from lumora.geometry import Point, Polygon, Polyline, Triangle

SIZES = (1_000, 10_000, 100_000)


def star_polygon(n, seed, noise):
    """A simple star-shaped polygon: n corners at rising angles around a seven-lobed
    outline, their radius off it by up to `noise` (relative)."""
    rng = random.Random(seed)
    pts = []
    for k in range(n):
        t = 2 * math.pi * (k + 0.8 * rng.random()) / n
        r = 1.0 + 0.2 * math.sin(7 * t) + noise * rng.random()
        pts.append((100.0 + 50.0 * r * math.cos(t), 200.0 + 50.0 * r * math.sin(t)))
    return pts


# Noisy outlines (many reflex corners) make earcut's own search slow; nearly smooth ones
# are its good case.
SHAPES = {"smooth": 0.01, "noisy": 0.5}


def rounds_for(seconds):
    return 3 if seconds > 0.5 else 7


def bench_triangulation():
    for shape, noise in SHAPES.items():
        kernel_times, earcut_times, cold_times, cold_earcut_times = [], [], [], []
        for n in SIZES:
            coords = star_polygon(n, n, noise)
            points = [Point(x, y) for x, y in coords]
            array = np.array(coords, dtype=np.float64)
            ring_end = np.array([n], dtype=np.uint32)

            def kernel():
                return _geometry_kernels.triangulate(array)

            def earcut():
                return mapbox_earcut.triangulate_float64(array, ring_end)

            # A polygon keeps its cut after the first call, and earcut cuts on every call: each
            # call gets a polygon of its own, made before the batch (as earcut's array is) or
            # in the call (the constructor checks the outline), and the constructor is timed alone.
            def make():
                return Polygon(points)

            def use(polygon):
                return polygon._triangles()

            cold = _compare.Fresh(make, use)

            index = {id(p): k for k, p in enumerate(points)}
            own = [[index[id(p)] for p in t.profile] for t in cold()]
            assert kernel().tolist() == own and len(earcut()) == 3 * (n - 2)
            assert [[index[id(p)] for p in t.profile] for t in use(make())] == own
            rounds = rounds_for(_compare.timed(earcut, 1))
            k, e = _compare.alternating(kernel, earcut, rounds)
            _compare.report(f"triangulation kernel, {shape} star, {n:,} corners", k, e, "earcut", 1.5)
            t, e2 = _compare.alternating(cold, earcut, rounds)
            _compare.report(f"_triangles() of a new Polygon, {shape} star, {n:,} corners", t, e2, "earcut", 2.0)
            _compare.report_made_in_call(f"{shape}, {n:,} corners", make, use, earcut, "earcut", rounds)
            # The floor under _triangles(): the kernel plus making the same number of Triangles
            # with their lists (three points and one float shared by all), cutting nothing.
            p1, p2, p3 = points[:3]

            def objects():
                return _geometry_kernels.triangle_objects(Triangle, n - 2, p1, p2, p3, 1.0)

            o, e5 = _compare.alternating(objects, earcut, rounds)
            _compare.report(f"  floor: kernel + its {n - 2:,} Triangle objects alone", k + o, e5, "earcut")
            kernel_times.append(k)
            earcut_times.append(e)
            cold_times.append(t)
            cold_earcut_times.append(e2)
        _compare.report_growth(f"triangulation kernel, {shape} star", SIZES, kernel_times, earcut_times, "earcut")
        _compare.report_growth(f"new Polygon's _triangles(), {shape}", SIZES, cold_times, cold_earcut_times,
                               "earcut")


def section_calls(coords):
    """A new polygon of the corners and its first area and centroid: the kit's, a shapely
    polygon's, and a shapely polygon's whose outline is checked to be simple."""
    points = [Point(x, y) for x, y in coords]
    array = np.array(coords, dtype=np.float64)

    # A new polygon from its corners (Points for the kit, a numpy array for shapely, both
    # ready) and its first area and centroid: nothing is known of it yet.
    def made():
        polygon = Polygon(points)
        return polygon.cross_sectional_area, polygon.centroid

    def shapely_made():
        shape = shapely.Polygon(array)
        c = shape.centroid
        return shape.area, (c.x, c.y)

    # The kit's constructor refuses a self-intersecting outline; here shapely checks its
    # polygon's outline too.
    def shapely_checked():
        shape = shapely.Polygon(array)
        if not shapely.is_simple(shape.exterior):
            raise ValueError("self-intersecting outline")
        c = shape.centroid
        return shape.area, (c.x, c.y)

    (a, c), (b, d) = made(), shapely_made()
    assert math.isclose(a, b, rel_tol=1e-9) and all(math.isclose(u, v, rel_tol=1e-9) for u, v in zip(c, d))
    assert shapely_checked() == (b, d)
    return points, array, made, shapely_made, shapely_checked


def bench_section():
    made_times, kit_times, shapely_times = [], [], []
    for n in SIZES:
        points, array, made, shapely_made, shapely_checked = section_calls(star_polygon(n, 1, SHAPES["noisy"]))
        (a, c), (b, d) = made(), shapely_made()
        rounds = rounds_for(_compare.timed(made, 1))
        m, sm = _compare.alternating(made, shapely_made, rounds)
        _compare.report(f"new polygon, its area and centroid, {n:,} corners", m, sm, "shapely", 2.0)
        m2, sc = _compare.alternating(made, shapely_checked, rounds_for(_compare.timed(shapely_checked, 1)))
        _compare.report(f"  shapely checking its outline, noisy, {n:,} corners", m2, sc, "shapely")
        # A noisy outline is GEOS's slow case of the check; a smooth one is its good case.
        _, _, smooth_made, _, smooth_checked = section_calls(star_polygon(n, 1, SHAPES["smooth"]))
        m3, sc3 = _compare.alternating(smooth_made, smooth_checked, rounds_for(_compare.timed(smooth_checked, 1)))
        _compare.report(f"  shapely checking its outline, smooth, {n:,} corners", m3, sc3, "shapely")

        # The same read again on the polygon and on the shapely polygon made before.
        polygon = Polygon(points)
        shape = shapely.Polygon(array)

        def kit():
            return polygon.cross_sectional_area, polygon.centroid

        def other():
            c = shape.centroid
            return shape.area, (c.x, c.y)

        assert kit() == (a, c) and other() == (b, d)
        k, s = _compare.alternating(kit, other)
        _compare.report(f"  area and centroid read again, {n:,} corners", k, s, "shapely")
        made_times.append(m)
        kit_times.append(k)
        shapely_times.append(sm)
    _compare.report_growth("new polygon, its area and centroid", SIZES, made_times, shapely_times, "shapely")


def wave(n, phase, frequency):
    """A noisy sine profile of n points over x in [0, 1000], rising in x."""
    rng = random.Random(n + int(phase * 10))
    return Polyline([Point(1000.0 * k / (n - 1), math.sin(frequency * k / (n - 1) + phase) + 0.01 * rng.random())
                     for k in range(n)])


def bench_profile():
    times = []
    for n in SIZES:
        # Two waves whose crossings grow with n (about n / 140 of them).
        a = wave(n, 0.0, n / 10)
        b = wave(n, 1.0, n / 13)
        seconds = _compare.median_of(lambda: Polyline.get_lowest_or_highest_profile_x(a, b, True), rounds=5)
        times.append(seconds)
        print(f"{'lowest profile, 2 x ' + format(n, ',') + ' points':60s} kit {_compare.unit(seconds)}  "
              f"{seconds / (2 * n) * 1e9:8.1f} ns per point")
    _compare.report_growth("lowest profile", SIZES, times)


if __name__ == "__main__":
    bench_triangulation()
    bench_section()
    bench_profile()
