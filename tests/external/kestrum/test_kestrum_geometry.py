"""Points, curves and curve lists of the 2D settlement model."""

import math

import pytest

from lumora.errors import ModelError
from lumora.external.kestrum import _Boundary, _Curve, _CurveList, _PlLine, _Point

NAN = float("nan")


def chain(*xy):
    points = [_Point(x, y) for x, y in xy]
    return [_Curve(a, b) for a, b in zip(points, points[1:])]


class TestPoints:
    @pytest.mark.parametrize("a, b, equal", [
        ((1, 2), (1.0, 2.0), True), ((0.1 + 0.2, 1), (0.3, 1), False), ((-0.0, 1), (0.0, 1), True),
        ((1, 2), (1, 3), False), ((NAN, 1), (NAN, 1), False),
    ])
    def test_equality_and_hash(self, a, b, equal):
        p, q = _Point(*a), _Point(*b)
        assert (p == q) is equal and (p != q) is (not equal)
        if equal:
            assert hash(p) == hash(q)

    def test_not_a_number_equals_nothing_not_even_itself(self):
        p = _Point(NAN, 0)
        assert p != p and not (p == p) and hash(p) == hash(p)

    @pytest.mark.parametrize("other", [None, 1, "p", (1, 2)])
    def test_other_types_are_unequal(self, other):
        assert (_Point(1, 2) == other) is False

    @pytest.mark.parametrize("xy, text", [((1, 2), "_Point(1.0, 2.0)"), ((0, -2.5), "_Point(0.0, -2.5)"),
                                          ((1e-05, 1e16), "_Point(1e-05, 1e+16)"), ((0.0001, NAN), "_Point(0.0001, nan)"),
                                          ((math.inf, -math.inf), "_Point(inf, -inf)")])
    def test_text_form(self, xy, text):
        assert repr(_Point(*xy)) == text == str(_Point(*xy))


class TestCurves:
    def test_ordered_by_x(self):
        a, b = _Point(5, 1), _Point(0, 0)
        c = _Curve(a, b)
        assert (c.p1, c.p2) == (b, a) and c.p1 is b and c == _Curve(b, a) and hash(c) == hash(_Curve(b, a))
        assert repr(_Curve(_Point(1, 2), _Point(3, 2))) == "_Curve(_Point(1.0, 2.0), _Point(3.0, 2.0))"

    def test_vertical_curves_keep_their_order(self):
        top, bottom = _Point(5, 0), _Point(5, -2)
        assert _Curve(top, bottom).p1 is top and _Curve(bottom, top).p1 is bottom
        assert _Curve(top, bottom) != _Curve(bottom, top)

    @pytest.mark.parametrize("points", [lambda: (_Point(1, 1),) * 2, lambda: (_Point(1, 1), _Point(1.0, 1.0)),
                                        lambda: (_Point(NAN, 1),) * 2])
    def test_duplicate_points(self, points):
        with pytest.raises(ModelError, match="^Curve cannot consist of duplicate points$"):
            _Curve(*points())

    def test_other_types_are_unequal(self):
        assert (_Curve(_Point(0, 0), _Point(1, 0)) == _Point(0, 0)) is False


class TestCurveLists:
    def test_empty_and_single(self):
        empty = _CurveList([])
        assert empty.curves == [] and empty.area_above_horizontal() == 0.0
        with pytest.raises(IndexError):
            empty.points
        single = _CurveList([_Curve(_Point(5, 5), _Point(0, 0))])
        assert [(p.x, p.y) for p in single.points] == [(0.0, 0.0), (5.0, 5.0)]

    def test_connection_by_coordinates(self):
        shared = _CurveList([_Curve(_Point(0, 0), _Point(5, 0)), _Curve(_Point(5.0, 0.0), _Point(10, 0))])
        assert len(shared.points) == 3
        stepped = _CurveList(chain((0, 0), (5, 0), (5, -2), (10, -2)))
        assert stepped.area_above_horizontal() == -10.0
        with pytest.raises(AssertionError, match="^Curves must be connected$"):
            _CurveList(chain((0, 0), (10, 0), (5, 5)))

    @pytest.mark.parametrize("y, area", [(None, 30.0), (1, 10.0), (3, -30.0), (2.0, -10.0)])
    def test_area_above_horizontal(self, y, area):
        c = _CurveList(chain((0, 0), (10, 2), (20, 2)))
        assert (c.area_above_horizontal() if y is None else c.area_above_horizontal(y)) == area
        assert _CurveList(chain((0, 1), (10, 1))).area_above_horizontal(1) == 0.0
        with pytest.raises(TypeError):
            c.area_above_horizontal("1")

    def test_equality(self):
        curves = chain((0, 0), (5, 1), (10, 0))
        boundary, pl_line = _Boundary(curves), _PlLine(list(curves))
        assert boundary == pl_line and hash(boundary) == hash(pl_line)
        assert _Boundary(chain((0, 0), (5, 1), (10, 0))) == boundary
        assert _Boundary(curves[:1]) != boundary and _Boundary(curves[::-1][:1]) != boundary
        assert boundary != curves and isinstance(pl_line, _CurveList)
        listed = boundary.curves
        listed.clear()
        assert len(boundary.curves) == 2
