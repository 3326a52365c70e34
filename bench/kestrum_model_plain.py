"""A plain Python 2D settlement model with the same look-ups as the kit's Model2D.

Points, curves, boundaries, pl-lines and layers as the kit numbers them: equal curves,
boundaries and pl-lines are reused through dicts keyed by their coordinates, boundaries are
kept sorted by their area above y = 0, and the document refers to points, curves, boundaries
and pl-lines by the first equal element of each list (through a dict built per call).
"""

import bisect


class Point:
    __slots__ = ("x", "y")

    def __init__(self, x, y):
        self.x, self.y = float(x), float(y)

    def key(self):
        return self.x, self.y


class Curve:
    __slots__ = ("p1", "p2")

    def __init__(self, p1, p2):
        if p1 is p2 or p1.key() == p2.key():
            raise ValueError("Curve cannot consist of duplicate points")
        self.p1, self.p2 = (p2, p1) if p2.x < p1.x else (p1, p2)

    def key(self):
        return self.p1.x, self.p1.y, self.p2.x, self.p2.y


class CurveList:
    def __init__(self, curves):
        for a, b in zip(curves, curves[1:]):
            if a.p2.key() != b.p1.key():
                raise AssertionError("Curves must be connected")
        self.curves = list(curves)

    def key(self):
        return tuple(v for c in self.curves for v in c.key())

    def area(self):
        return sum((c.p2.x - c.p1.x) * ((c.p1.y + c.p2.y) / 2) for c in self.curves)


class Model2D:
    def __init__(self, bottom, limits=(0.0, 100.0)):
        self.limits = limits
        self.points, self.boundaries, self.areas, self.pl_lines, self.layers, self.verticals = [], [], [], [], [], []
        self.phreatic_line = 0
        self._curves, self._boundaries, self._pl_lines, self._verticals = {}, {}, {}, {}
        self.create_boundary([self.create_point(x, y) for x, y in bottom])

    def create_point(self, x, y):
        point = Point(x, y)
        self.points.append(point)
        return point

    def create_curves(self, points):
        if points[0].x != self.limits[0] or points[-1].x != self.limits[1]:
            raise ValueError("First and last points must be on the left and right boundary limits respectively")
        curves = []
        for a, b in zip(points, points[1:]):
            curve = Curve(a, b)
            curves.append(self._curves.get(curve.key(), curve))
        return curves

    def _register(self, curve_list):
        for c in curve_list.curves:
            self._curves.setdefault(c.key(), c)

    def create_boundary(self, points):
        boundary = CurveList(self.create_curves(points))
        existing = self._boundaries.get(boundary.key())
        if existing is not None:
            return existing
        area = boundary.area()
        at = bisect.bisect_right(self.areas, area)
        self.areas.insert(at, area)
        self.boundaries.insert(at, boundary)
        self._boundaries[boundary.key()] = boundary
        self._register(boundary)
        return boundary

    def create_pl_line(self, points, is_phreatic=False):
        pl_line = CurveList(self.create_curves(points))
        existing = self._pl_lines.get(pl_line.key())
        if existing is not None:
            return existing
        self.pl_lines.append(pl_line)
        self._pl_lines[pl_line.key()] = pl_line
        self._register(pl_line)
        if is_phreatic:
            self.phreatic_line = len(self.pl_lines)
        return pl_line

    def create_layer(self, points, material, pl_top, pl_bottom):
        top = self.create_boundary(points)
        bottom = self.layers[-1][0] if self.layers else self.boundaries[0]
        if top is bottom:
            raise ValueError("Boundary top is similar to boundary bottom.")
        self.layers.append((top, bottom, material, pl_top, pl_bottom))

    def create_vertical(self, x):
        x = float(x)
        if x in self._verticals:
            return self._verticals[x]
        at = bisect.bisect_right([v for v in self.verticals], x)
        self.verticals.insert(at, x)
        self._verticals[x] = x
        return x

    def serialize(self):
        curves = [c for b in self.boundaries for c in b.curves] + [c for p in self.pl_lines for c in p.curves]
        point_at, curve_at, boundary_at, pl_at = {}, {}, {}, {}
        for i, p in enumerate(self.points, 1):
            point_at.setdefault(p.key(), i)
        for i, c in enumerate(curves, 1):
            curve_at.setdefault(c.key(), i)
        for i, b in enumerate(self.boundaries):
            boundary_at.setdefault(b.key(), i)
        for i, p in enumerate(self.pl_lines, 1):
            pl_at.setdefault(p.key(), i)
        reference = lambda v: pl_at[v.key()] if isinstance(v, CurveList) else v
        return {
            "model_type": 1,
            "points": [[p.x, p.y, 0] for p in self.points],
            "curves": [[point_at[c.p1.key()], point_at[c.p2.key()]] for c in curves],
            "boundaries": [[curve_at[c.key()] for c in b.curves] for b in self.boundaries],
            "pl_lines": [[curve_at[c.key()] for c in p.curves] for p in self.pl_lines],
            "layers": [{"material": m, "boundary_top": boundary_at[t.key()], "boundary_bottom": boundary_at[b.key()],
                        "pl_top": reference(pt), "pl_bottom": reference(pb)} for t, b, m, pt, pb in self.layers],
            "phreatic_line": self.phreatic_line,
            "verticals": [{"x": x} for x in self.verticals],
        }
