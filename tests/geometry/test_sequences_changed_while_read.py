"""Sequences that the code run by reading one of their items empties: the reads hold what they
still use, and give what the items read before the change give."""
import numpy as np
import pytest

import lumora.geometry as g
from lumora.geometry import Point


class Emptying:
    """An item that empties the list `target` whenever it is read as a point (x, y, z), a
    sequence, a number or text, and then gives `value`."""

    def __init__(self, value=0):
        self.value = value

    def _read(self):
        self.target.clear()
        return self.value

    x = property(_read)
    y = property(_read)
    z = property(_read)

    def __iter__(self):
        return iter((self._read(),) * 3)

    def __index__(self):
        return self._read()

    def __float__(self):
        return self._read()

    def __repr__(self):
        self._read()
        return "Emptying()"


class EmptyingInt(int):
    """An int whose conversion to a float empties the list `target`."""

    def __float__(self):
        self.target.clear()
        return float(int(self))


def emptied_by(items, at, kind=Emptying, value=0):
    """`items` as a list with, at `at`, an item that empties the list when it is read (the list
    alone holds it)."""
    target = list(items)
    item = kind(value)
    item.target = target
    target.insert(at, item)
    return target


def triangle_repr():
    t = g.Triangle(Point(0, 0), Point(1, 0), Point(0, 1))
    t.profile = emptied_by([Point(0, 0), Point(0, 1)], 1)
    return repr(t), (
        "<Triangle (Point(0.000e+00, 0.000e+00, 0.000e+00), Emptying(), "
        "Point(0.000e+00, 1.000e+00, 0.000e+00))>"
    )


def polyline_corners():
    line = g.Polyline(emptied_by([(0, 0, 0), (1, 0, 0), (1, 1, 0)], 1))
    return [tuple(p) for p in line.points], [(0.0, 0.0, 0.0), (0.0, 0.0, 0.0)]


def polygon_area_of_its_own_triangles():
    triangles = []

    class Clearing(g.Triangle):
        def area(self):
            triangles.clear()
            return super().area()

    class Own(g.Polygon):
        def _triangles(self):
            return triangles

    corners = [Point(0, 0), Point(1, 0), Point(1, 1), Point(0, 1)]
    triangles += [Clearing(*corners[:3]), Clearing(corners[0], *corners[2:])]
    return Own(corners).cross_sectional_area, 0.5


def mesh_faces():
    faces = [emptied_by([1, 2], 0)]
    mesh = g._Mesh([[0, 0, 0], [1, 0, 0], [0, 1, 0]], faces)._to_trimesh()
    return mesh.faces.tolist(), [[0, 1, 2]]


def assembly_corners():
    t = g.Triangle(Point(0, 0), Point(1, 0), Point(0, 1))
    t.profile = emptied_by([Point(1, 0), Point(0, 1)], 0)
    vertices, faces = g.TriangleAssembly([t])._get_vertices_and_faces()
    return (vertices, faces), ([[0, 0, 0], [1, 0, 0], [0, 1, 0]], [[0, 1, 2]])


def translation_of_a_list():
    direction = emptied_by([2, 3], 0, EmptyingInt, 1)
    return g.translation_matrix(direction).tolist(), g.translation_matrix((1, 2, 3)).tolist()


def local_coordinates():
    origin = emptied_by([2, 3], 0, EmptyingInt, 1)
    return Point(0, 0, 0).get_local_coordinates(origin).tolist(), [-1.0, -2.0, -3.0]


def pattern_direction():
    direction = emptied_by([0, 0], 0, value=1)  # __float__ gives an int: Python's TypeError
    with pytest.raises(TypeError) as error:
        g.LinearPattern(g.Sphere(Point(0, 0), 1), direction, 2, 1.0)
    return str(error.value), "Emptying.__float__ returned non-float (type int)"


def lathe_profile():
    class Turned(g.LineRevolve):
        @property
        def _trimesh_linestring(self):
            return [emptied_by([0.0], 0, EmptyingInt, 1), [1.0, 1.0]]

    mesh = Turned(g.Line(Point(1, 0), Point(1, 1)))._to_trimesh()
    return np.ptp(mesh.vertices, axis=0).round(6).tolist()[1], 1.0


def rd_coordinates():
    coords = emptied_by([400000], 0, EmptyingInt, 100000)
    with pytest.raises(IndexError) as error:
        g.RDWGSConverter.from_rd_to_wgs(coords)
    return str(error.value), "list index out of range"


CASES = [
    triangle_repr,
    polyline_corners,
    polygon_area_of_its_own_triangles,
    mesh_faces,
    assembly_corners,
    translation_of_a_list,
    local_coordinates,
    pattern_direction,
    lathe_profile,
    rd_coordinates,
]


@pytest.mark.parametrize("case", CASES, ids=lambda c: c.__name__)
def test_a_sequence_emptied_by_reading_its_item(case):
    got, expected = case()
    assert got == expected
