"""Geometry values against the alternatives a user would pick (ratios, one run).

RD <-> WGS84 for 100,000 points through the kit against pyproj (EPSG:28992 <-> EPSG:4326), and
Point/Vector creation and arithmetic against a plain Python class with the same fields.
"""
import math
import random
import timeit
import warnings

from pyproj import Transformer

from lumora.geometry import Point, RDWGSConverter, Vector


class PyVector:
    def __init__(self, x: float, y: float, z: float = 0.0) -> None:
        self.x = float(x)
        self.y = float(y)
        self.z = float(z)

    def __add__(self, other):
        return type(self)(self.x + other.x, self.y + other.y, self.z + other.z)

    def __mul__(self, other):
        k = float(other)
        return type(self)(self.x * k, self.y * k, self.z * k)

    def dot(self, other):
        return self.x * other.x + self.y * other.y + self.z * other.z

    def cross(self, other):
        return type(self)(
            self.y * other.z - self.z * other.y,
            self.z * other.x - self.x * other.z,
            self.x * other.y - self.y * other.x,
        )

    def normalize(self):
        m = math.sqrt(self.x * self.x + self.y * self.y + self.z * self.z)
        return type(self)(self.x / m, self.y / m, self.z / m)


class PyPoint:
    def __init__(self, x: float, y: float, z: float = 0.0) -> None:
        if x is None or y is None or z is None:
            raise TypeError("Cannot instantiate a Point with None.")
        self._x = float(x)
        self._y = float(y)
        self._z = float(z)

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


def best(fn, number, repeat=5):
    return min(timeit.repeat(fn, number=number, repeat=repeat)) / number


def report(name, kit_seconds, other_seconds, other="python"):
    print(f"{name:44s} kit {kit_seconds * 1e9:10.1f} ns  {other} {other_seconds * 1e9:10.1f} ns  "
          f"ratio {kit_seconds / other_seconds:.2f}")


def bench_rd_wgs():
    rng = random.Random(1)
    rd = [(rng.uniform(0, 280000), rng.uniform(300000, 620000)) for _ in range(100_000)]
    xs, ys = [p[0] for p in rd], [p[1] for p in rd]
    to_wgs = Transformer.from_crs("EPSG:28992", "EPSG:4326")
    to_rd = Transformer.from_crs("EPSG:4326", "EPSG:28992")

    def kit_round_trip():
        for p in rd:
            RDWGSConverter.from_wgs_to_rd(RDWGSConverter.from_rd_to_wgs(p))

    def pyproj_points():
        for x, y in rd:
            to_rd.transform(*to_wgs.transform(x, y))

    def pyproj_arrays():
        lat, lon = to_wgs.transform(xs, ys)
        to_rd.transform(lat, lon)

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        kit = best(kit_round_trip, 1, 3)
        per_point = best(pyproj_points, 1, 1)
        arrays = best(pyproj_arrays, 1, 3)
    report("RD->WGS84->RD 100k points, point by point", kit, per_point, "pyproj")
    report("RD->WGS84->RD 100k points, pyproj on arrays", kit, arrays, "pyproj")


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
    for name, kit_fn, py_fn in cases:
        report(name, best(kit_fn, 100_000), best(py_fn, 100_000))


def main():
    bench_rd_wgs()
    bench_values()


if __name__ == "__main__":
    main()
