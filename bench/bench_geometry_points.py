"""Geometry values against the alternatives a user would pick (ratios, one run).

RD <-> WGS84 through the kit against pyproj (EPSG:28992 <-> EPSG:4326) at 1,000, 10,000 and
100,000 points: point by point on both sides (a list of coordinate pairs), and pyproj on numpy
arrays made before the timing; each leg's and the round trip's results of both sides are checked
to agree within 1 m. Point/Vector creation and arithmetic against a plain Python class
with the same fields, written as a user writes it (fields stored as given, results made by class
name); both sides' results are checked equal. Kit and anchor run in alternating rounds; the lines show the medians.
"""
import math
import random
import warnings

import _compare
import numpy as np
from pyproj import Transformer

from lumora.geometry import Point, RDWGSConverter, Vector


# The plain classes as a user writes them: fields stored as given, results made by class name.
class PyVector:
    def __init__(self, x: float, y: float, z: float = 0.0) -> None:
        self.x = x
        self.y = y
        self.z = z

    def __add__(self, other):
        return PyVector(self.x + other.x, self.y + other.y, self.z + other.z)

    def __mul__(self, other):
        return PyVector(self.x * other, self.y * other, self.z * other)

    def dot(self, other):
        return self.x * other.x + self.y * other.y + self.z * other.z

    def cross(self, other):
        return PyVector(
            self.y * other.z - self.z * other.y,
            self.z * other.x - self.x * other.z,
            self.x * other.y - self.y * other.x,
        )

    def normalize(self):
        m = math.sqrt(self.x * self.x + self.y * self.y + self.z * self.z)
        return PyVector(self.x / m, self.y / m, self.z / m)


class PyPoint:
    def __init__(self, x: float, y: float, z: float = 0.0) -> None:
        if x is None or y is None or z is None:
            raise TypeError("Cannot instantiate a Point with None.")
        self._x = x
        self._y = y
        self._z = z

    @property
    def x(self):
        return self._x

    @property
    def y(self):
        return self._y

    @property
    def z(self):
        return self._z

    def __getitem__(self, index):
        return (self._x, self._y, self._z)[index]

    def vector_to(self, point):
        return PyVector(point[0] - self._x, point[1] - self._y, point[2] - self._z)


def fields(value):
    """The coordinates of a point or vector, or the number itself."""
    return (value.x, value.y, value.z) if hasattr(value, "z") else value


# The kit converts by a fitted polynomial series and pyproj by the Helmert transformation it picks
# for EPSG:28992 <-> EPSG:4326 without the national grid ("Amersfoort to WGS 84 (4)", declared
# accurate to 1 m): two approximations of about a metre each, so their results are held to 1 m of
# each other (here they differ by about 0.3 m throughout).
AGREE_METRES = 1.0


def check_rd_wgs(rd, xs, ys, to_wgs, to_rd, kit_back, points_back, arrays_back):
    """Both sides' results of every point agree: each leg of the kit's within AGREE_METRES of
    pyproj's (measured in RD metres, through pyproj's own inverse, which returns to within a
    millimetre), and the round trips of both sides."""
    lat, lon = to_wgs.transform(xs, ys)
    kit_wgs = np.array([RDWGSConverter.from_rd_to_wgs(p) for p in rd])
    kit_wgs_in_rd = np.column_stack(to_rd.transform(kit_wgs[:, 0], kit_wgs[:, 1]))
    kit_rd = np.array([RDWGSConverter.from_wgs_to_rd(c) for c in zip(lat, lon)])
    start = np.column_stack((xs, ys))
    legs = {"RD->WGS84": np.hypot(*(kit_wgs_in_rd - start).T), "WGS84->RD": np.hypot(*(kit_rd - start).T)}
    for name, back in (("point by point", np.array(points_back)), ("on arrays", np.column_stack(arrays_back))):
        legs[f"round trip vs pyproj {name}"] = np.hypot(*(np.array(kit_back) - back).T)
    for name, metres in legs.items():
        assert metres.max() <= AGREE_METRES, f"{name}: kit and pyproj differ by up to {metres.max():.3f} m"


def bench_rd_wgs():
    to_wgs = Transformer.from_crs("EPSG:28992", "EPSG:4326")
    to_rd = Transformer.from_crs("EPSG:4326", "EPSG:28992")
    sizes = (1_000, 10_000, 100_000)
    kit_times, pyproj_times = [], []
    for n in sizes:
        rng = random.Random(1)
        rd = [(rng.uniform(0, 280000), rng.uniform(300000, 620000)) for _ in range(n)]
        xs = np.array([p[0] for p in rd])
        ys = np.array([p[1] for p in rd])

        def kit_round_trip():
            return [RDWGSConverter.from_wgs_to_rd(RDWGSConverter.from_rd_to_wgs(p)) for p in rd]

        def pyproj_points():
            return [to_rd.transform(*to_wgs.transform(x, y)) for x, y in rd]

        def pyproj_arrays():
            lat, lon = to_wgs.transform(xs, ys)
            return to_rd.transform(lat, lon)

        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            check_rd_wgs(rd, xs, ys, to_wgs, to_rd, kit_round_trip(), pyproj_points(), pyproj_arrays())
            kit, points = _compare.alternating(kit_round_trip, pyproj_points, rounds=5)
            kit2, arrays = _compare.alternating(kit_round_trip, pyproj_arrays, rounds=5)
        _compare.report(f"RD->WGS84->RD {n:,} points, point by point", kit, points, "pyproj", 0.3)
        _compare.report(f"RD->WGS84->RD {n:,} points, pyproj on arrays", kit2, arrays, "pyproj")
        kit_times.append(kit)
        pyproj_times.append(points)
    _compare.report_growth("RD->WGS84->RD point by point", sizes, kit_times, pyproj_times, "pyproj")


def bench_values():
    kp, pp = Point(1.0, 2.0, 3.0), PyPoint(1.0, 2.0, 3.0)
    kv, kw = Vector(1.0, 2.0, 3.0), Vector(0.5, -1.0, 2.0)
    pv, pw = PyVector(1.0, 2.0, 3.0), PyVector(0.5, -1.0, 2.0)
    cases = [
        ("Point(1.0, 2.0, 3.0)", lambda: Point(1.0, 2.0, 3.0), lambda: PyPoint(1.0, 2.0, 3.0)),
        ("Point(1, 2) (int, default z)", lambda: Point(1, 2), lambda: PyPoint(1, 2)),
        ("Vector(1.0, 2.0, 3.0)", lambda: Vector(1.0, 2.0, 3.0), lambda: PyVector(1.0, 2.0, 3.0)),
        ("point.x", lambda: kp.x, lambda: pp.x),
        ("vector + vector", lambda: kv + kw, lambda: pv + pw),
        ("vector * 2.0", lambda: kv * 2.0, lambda: pv * 2.0),
        ("vector.dot(vector)", lambda: kv.dot(kw), lambda: pv.dot(pw)),
        ("vector.cross(vector)", lambda: kv.cross(kw), lambda: pv.cross(pw)),
        ("vector.normalize()", lambda: kv.normalize(), lambda: pv.normalize()),
        ("point.vector_to(point)", lambda: kp.vector_to(kp), lambda: pp.vector_to(pp)),
    ]
    # Construction, addition and the dot product cost at most the plain class's.
    goals = {"Point(1.0, 2.0, 3.0)", "Vector(1.0, 2.0, 3.0)", "vector + vector", "vector.dot(vector)"}
    for name, kit_fn, py_fn in cases:
        kit_out, py_out = fields(kit_fn()), fields(py_fn())
        assert kit_out == py_out, f"{name}: {kit_out} != {py_out}"
        kit, plain = _compare.alternating(kit_fn, py_fn, budget=0.02)
        _compare.report(name, kit, plain, "python", 1.0 if name in goals else None)


def main():
    bench_rd_wgs()
    bench_values()


if __name__ == "__main__":
    main()
