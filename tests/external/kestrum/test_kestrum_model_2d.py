"""Model2D: geometry, pl-lines and layers, verticals, non-uniform loads, validation and the document."""

import copy
import json
import pickle
import random

import pytest

from lumora.errors import ModelError
from lumora.external import kestrum as k
from lumora.external.kestrum import CalculationModel, ConsolidationModel, DrainType, Model2D, VerticalDrain

NEN, TERZAGHI = CalculationModel.NEN_KOPPEJAN, ConsolidationModel.TERZAGHI


def model(bottom=((0, 0), (100, 0)), **settings):
    return Model2D(NEN, TERZAGHI, list(bottom), **settings)


def points(m, *xy):
    return [m.create_point(x, y) for x, y in xy]


def documented_example():
    """The model of the class documentation."""
    drain = VerticalDrain(DrainType.SAND_WALL, 5.0, 90.0, 0.0, 2.0, 4.0, start_of_drainage=2.0, phreatic_level_in_drain=4.0)
    m = Model2D(NEN, TERZAGHI, [(0.0, 0.0), (100.0, 0.0)], vertical_drain=drain)
    b1 = points(m, (0.0, 5.0), (50.0, 5.0), (100.0, 2.5))
    b2 = points(m, (0.0, 5.0), (50.0, 5.0), (100.0, 7.5))
    b3 = points(m, (0.0, 10.0), (25, 10.0), (75, 10.0), (100.0, 10.0))
    pl1 = m.create_pl_line(points(m, (0.0, 4.0), (100.0, 4.0)), is_phreatic=True)
    pl2 = m.create_pl_line(points(m, (0.0, 6.0), (100.0, 6.0)))
    m.create_layer(b1, "Sand", 99, pl2)
    m.create_layer(b2, "Soft Clay", 99, 99)
    m.create_layer(b3, "Loam", pl1, 99)
    for x in (45.0, 50.0, 55.0):
        m.create_vertical(x)
    m.create_non_uniform_load("load1", [(25, 10.0), (50.0, 12.0), (75, 10.0)])
    m.set_calculation_times(1, 4, 2, 5)
    return m


class TestConstruction:
    def test_defaults(self):
        m = model([(0.0, 0.0), (100.0, 0.0)])
        assert (m._natural_strain, m._limits, m._water_unit_weight, m._verticals_discretization) == (False, (0.0, 100.0), 9.81, 100)
        assert (m._verticals_z_coordinate, m._maintain_profile, m._profile_time, m._end_of_settlement_calculation) == (0.0, False, 0, 10000)
        assert (m._profile_unit_weight_above_phreatic_level, m._profile_unit_weight_below_phreatic_level) == (10.0, 10.0)
        assert (m._reliability_analysis, m._fit_for_settlement_plate, m._horizontal_displacements) == (False,) * 3
        assert m._stress_distribution_loads is False and m._has_vertical_drains is False
        assert [(p.x, p.y) for p in m._points] == [(0.0, 0.0), (100.0, 0.0)]
        assert len(m._boundaries) == 1 and len(m._curves) == 1 and m._pl_lines == [] and m._layers == []
        assert m._phreatic_line == 0 and m._verticals == [] and list(m.materials) == list(k._Model._DEFAULT_MATERIALS)

    def test_binding(self):
        assert model(water_unit_weight=10)._water_unit_weight == 10.0
        for call in (lambda: Model2D(NEN, TERZAGHI, [(0, 0), (100, 0)], True, False),
                     lambda: model(reliability_analysis=True), lambda: model(horizontal_displacements=True),
                     lambda: model(fit_for_settlement_plate=True), lambda: model(water_unit_weight="x")):
            with pytest.raises(TypeError):
                call()

    @pytest.mark.parametrize("bottom, limits, error, message", [
        ([(0, 0), (50, 1), (100, 0)], (0, 50), ModelError,
         "First and last points must be on the left and right boundary limits respectively"),
        ([(0, 0), (100, 0)], (0.000001, 100), ModelError,
         "First and last points must be on the left and right boundary limits respectively"),
        ([(0, 0), (60, 0), (40, 0), (100, 0)], (0, 100), ModelError, "Points of the boundary must be ascending in X-direction"),
        ([(0, 0), (0, 0), (100, 0)], (0, 100), ModelError, "Curve cannot consist of duplicate points"),
        ([], (0, 100), IndexError, "Points cannot be empty: the first and last points must be on the left and right "
                                   "boundary limits respectively"),
        ([(0, 0, 1), (100, 0)], (0, 100), ValueError, "too many values to unpack (expected 2)"),
    ])
    def test_refused_bottom_boundaries(self, bottom, limits, error, message):
        with pytest.raises(error) as raised:
            model(bottom, limits=limits)
        assert str(raised.value) == message
        if error is ModelError and "ascending" in message:
            assert raised.value.__cause__ is None and raised.value.__context__ is None

    def test_accepted_bottom_boundaries(self):
        assert len(model([(0, 0), (50, 0), (50, -2), (100, -2)])._boundaries[0].curves) == 3
        assert model([(10, 0), (60, 0)], limits=(10.0, 60.0))._limits == (10.0, 60.0)


class TestBoundaries:
    def test_worked_example(self):
        m = model([(0, -10), (100, -10)])
        a, b, c = points(m, (0, 0), (50, 0), (100, 2))
        b2 = m._create_boundary([a, b, c])
        d, e, f = points(m, (0, 0), (50, 0), (100, -5))
        b3 = m._create_boundary([d, e, f])
        b1 = m._boundaries[0]
        assert m._boundaries == [b1, b3, b2] and [x.area_above_horizontal() for x in m._boundaries] == [-1000, -125, 50]
        c1, = b1.curves
        c2, c3 = b2.curves
        assert b3.curves[0] is c2
        c4 = b3.curves[1]
        assert [id(x) for x in m._curves] == [id(c1), id(c2), id(c4), id(c2), id(c3)]
        assert len(m._points) == 8
        assert m._create_boundary([a, b, c]) is b2
        assert m._create_boundary(points(m, (0, 0), (50, 0), (100, 2))) is b2 and m._boundaries == [b1, b3, b2]
        assert len(m._points) == 11
        assert m._serialize_curves() == [[1, 2], [3, 4], [4, 8], [3, 4], [4, 5]]  # E equals B: point 4
        assert m._serialize_boundaries() == [[1], [2, 3], [2, 5]]

    def test_equal_areas_keep_their_order(self):
        m = model([(0, -10), (100, -10)])
        first = m._create_boundary(points(m, (0, 0), (50, 1), (100, 0)))
        second = m._create_boundary(points(m, (0, 1), (50, 0), (100, 1)))
        lowest = m._create_boundary(points(m, (0, -20), (100, -20)))
        assert m._boundaries[0] is lowest and m._boundaries[-2:] == [first, second]

    def test_two_calls_of_create_point_give_two_points(self):
        m = model()
        p, q = m.create_point(1, 2), m.create_point(1, 2)
        assert p is not q and p == q and m._points[-2:] == [p, q] and (p.x, p.y) == (1.0, 2.0)
        with pytest.raises(TypeError):
            m.create_point("1", 2)
        assert len(m._points) == 4

    def test_a_boundary_whose_curve_list_a_dict_key_empties_while_read(self):
        m = model([(0, 0), (50, 0), (100, 0)])
        boundary = m._boundaries[0]
        armed = []

        class Key:
            def __hash__(self):
                return hash("_p2")

            def __eq__(self, other):
                if armed:
                    boundary._curves.clear()
                return False

        first, second = boundary._curves
        rigged = k._Curve.__new__(k._Curve)
        rigged.__dict__[Key()] = 0  # before _p2, so that the lookup of _p2 compares it
        rigged.__init__(first.p1, first.p2)
        boundary._curves[0] = rigged
        del rigged
        armed.append(True)
        assert m._serialize_layers() == [] and boundary._curves == []

    def test_curves_is_read_only_and_new(self):
        m = model()
        listed = m._curves
        listed.append(None)
        assert len(m._curves) == 1
        with pytest.raises(AttributeError):
            m._curves = []

    def test_the_model_holds_its_own_fields_only(self):
        m = model()
        m.create_layer(points(m, (0, 5), (100, 5)), "Sand", 0, 0)
        m.create_vertical(50)
        assert list(vars(m))[-6:] == ["_calculation_times", "_points", "_pl_lines", "_phreatic_line", "_boundaries",
                                      "_layers"]

    @pytest.mark.parametrize("change", [
        lambda m, bottom, top: setattr(m, "_boundaries", [bottom]),
        lambda m, bottom, top: m._boundaries.remove(top),
        lambda m, bottom, top: m._boundaries.__setitem__(1, bottom),
    ])
    def test_boundaries_changed_through_the_attribute_are_read(self, change):
        m = model()
        m.create_layer(points(m, (0, 5), (100, 5)), "Sand", 0, 0)
        bottom, top = m._boundaries
        change(m, bottom, top)
        again = m._create_boundary(points(m, (0, 5), (100, 5)))
        assert again is not top and again == top and m._boundaries[-1] is again


class TestPlLinesAndLayers:
    def test_worked_example(self):
        m = model()
        pl1 = m.create_pl_line(points(m, (0, 4), (100, 4)), is_phreatic=True)
        pl2 = m.create_pl_line(points(m, (0, 6), (100, 6)))
        assert m._phreatic_line == 1 and m._pl_lines == [pl1, pl2]
        m.create_layer(points(m, (0, 5), (100, 5)), "Sand", 99, pl2)
        m.create_layer(points(m, (0, 10), (100, 10)), "Soft Clay", pl1, 99)
        assert m._serialize_layers() == [
            {"material": "Sand", "boundary_top": 1, "boundary_bottom": 0, "pl_top": 99, "pl_bottom": 2},
            {"material": "Soft Clay", "boundary_top": 2, "boundary_bottom": 1, "pl_top": 1, "pl_bottom": 99}]
        assert m._layers[1].boundary_bottom is m._layers[0].boundary_top

    def test_equal_pl_lines_are_one(self):
        m = model()
        first = m.create_pl_line(points(m, (0, 2), (100, 2)))
        assert m.create_pl_line(points(m, (0, 2), (100, 2)), is_phreatic=True) is first
        assert m._pl_lines == [first] and m._phreatic_line == 0

    def test_a_second_phreatic_line_stays_as_an_ordinary_one(self):
        m = model()
        m.create_pl_line(points(m, (0, 2), (100, 2)), is_phreatic=True)
        curves = len(m._curves)
        with pytest.raises(ModelError, match="^Phreatic line is already set: 1$"):
            m.create_pl_line(points(m, (0, 3), (100, 3)), is_phreatic=True)
        # The refused line stays as an ordinary pl-line, written with its curve.
        assert len(m._pl_lines) == 2 and len(m._curves) == curves + 1 and m._phreatic_line == 1
        assert m._serialize_pl_lines() == [[2], [3]]
        assert m.create_pl_line(points(m, (0, 3), (100, 3))) is m._pl_lines[1] and len(m._pl_lines) == 2

    @pytest.mark.parametrize("xy, message", [
        ([(0, 2), (60, 2), (40, 3), (100, 3)], "Points of the pl-line must be ascending in X-direction"),
        ([(1, 2), (100, 2)], "First and last points must be on the left and right boundary limits respectively"),
        ([(0, 2), (0, 2), (100, 2)], "Curve cannot consist of duplicate points"),
    ])
    def test_refused_pl_lines(self, xy, message):
        m = model()
        with pytest.raises(ModelError) as raised:
            m.create_pl_line(points(m, *xy))
        assert str(raised.value) == message and m._pl_lines == [] and len(m._curves) == 1

    @pytest.mark.parametrize("build", [
        lambda m: m.create_pl_line([]),
        lambda m: m.create_layer([], "Sand", 0, 0),
        lambda m: m._create_boundary([]),
        lambda m: m._create_curves([]),
        lambda m: m.create_non_uniform_load("load1", []),
    ])
    def test_no_points_is_an_index_error(self, build):
        m = model()
        with pytest.raises(IndexError) as raised:
            build(m)
        assert not isinstance(raised.value, ModelError)
        assert (m._pl_lines, m._layers, len(m._boundaries), m._non_uniform_loads) == ([], [], 1, {})

    def test_pl_line_with_a_vertical_piece(self):
        m = model()
        pl = m.create_pl_line(points(m, (0, 2), (40, 2), (40, 3), (100, 3)))
        assert len(pl.curves) == 3

    @pytest.mark.parametrize("args, message", [
        (("sand", 0, 0), "Material with name 'sand' does not exist"),
        (("sand", 1, 0), "Material with name 'sand' does not exist"),  # the material is tested first
        (("Sand", 1, 0), "'pl_line_top' must be 0 or 99 or of type _PlLine created with 'create_pl_line'"),
        (("Sand", True, 0), "'pl_line_top' must be 0 or 99 or of type _PlLine created with 'create_pl_line'"),
        (("Sand", None, 0), "'pl_line_top' must be 0 or 99 or of type _PlLine created with 'create_pl_line'"),
        (("Sand", 99.0, 0), "'pl_line_top' must be 0 or 99 or of type _PlLine created with 'create_pl_line'"),
        (("Sand", 0, 7), "'pl_line_bottom' must be 0 or 99 or of type _PlLine created with 'create_pl_line'"),
        (("Sand", 0, 99), "Interpolation value for pl-line (99) cannot be assigned to bottom of geometry."),
    ])
    def test_refused_layers(self, args, message):
        m = model()
        with pytest.raises(ModelError) as raised:
            m.create_layer(points(m, (0, 5), (100, 5)), *args)
        assert str(raised.value) == message
        assert len(m._boundaries) == 1 and m._layers == []

    def test_pl_line_of_another_model(self):
        m, other = model(), model()
        foreign = other.create_pl_line(points(other, (0, 2), (100, 3)))
        with pytest.raises(ModelError, match="'pl_line_bottom' must be 0 or 99"):
            m.create_layer(points(m, (0, 5), (100, 5)), "Sand", 0, foreign)
        own = m.create_pl_line(points(m, (0, 2), (100, 3)))
        layer = m.create_layer(points(m, (0, 5), (100, 5)), "Sand", 0, foreign)  # equal to the model's own
        assert layer.pl_line_bottom is foreign and m._serialize_layers()[0]["pl_bottom"] == 1 and own in m._pl_lines

    def test_top_equal_to_bottom_leaves_no_boundary(self):
        m = model()
        with pytest.raises(ModelError, match=r"^Boundary top is similar to boundary bottom\.$"):
            m.create_layer(points(m, (0, 0), (100, 0)), "Sand", 0, 0)
        # A first top boundary lower than the bottom one comes first, so it is compared with itself.
        with pytest.raises(ModelError, match=r"^Boundary top is similar to boundary bottom\.$"):
            m.create_layer(points(m, (0, -5), (100, -5)), "Sand", 0, 0)
        assert len(m._boundaries) == 1 and m._serialize_boundaries() == [[1]] and len(m._curves) == 1
        m.create_layer(points(m, (0, 5), (100, 5)), "Sand", 0, 0)
        with pytest.raises(ModelError, match="similar"):
            m.create_layer(points(m, (0, 5), (100, 5)), "Loam", 0, 0)
        assert len(m._boundaries) == 2 and len(m._layers) == 1
        assert m._create_boundary(points(m, (0, -5), (100, -5))) is m._boundaries[0]  # the index was kept right

    def test_vertical_drain_limits(self):
        m = model([(0, -10), (50, -12), (100, -10)])
        with pytest.raises(ModelError, match="^Create at least 1 layer$"):
            m._min_vertical_drains
        with pytest.raises(ModelError, match="^Create at least 1 layer$"):
            m._max_vertical_drains
        m.create_layer(points(m, (0, 0), (50, 2), (100, 1)), "Sand", 0, 0)
        assert (m._min_vertical_drains, m._max_vertical_drains) == (-10.0, 2.0)
        for name in ("_min_vertical_drains", "_max_vertical_drains"):
            with pytest.raises(AttributeError):
                setattr(m, name, 1.0)


class TestVerticals:
    @pytest.mark.parametrize("x, message", [
        (-1, "Vertical with x-coordinate -1.0 is smaller than left limit of geometry (0.0)."),
        (120, "Vertical with x-coordinate 120.0 is greater than right limit of geometry (100.0)."),
        (100.0000001, "Vertical with x-coordinate 100.0000001 is greater than right limit of geometry (100.0)."),
        (float("nan"), "Vertical with x-coordinate nan is not a number."),
    ])
    def test_refused(self, x, message):
        m = model()
        with pytest.raises(ModelError) as raised:
            m.create_vertical(x)
        assert str(raised.value) == message and m.verticals == []

    def test_sorted_and_reused(self):
        m = model([(0, 0), (100, 0)])
        v55, v45, v50 = m.create_vertical(55.0), m.create_vertical(45.0), m.create_vertical(50.0)
        assert m.verticals == [v45, v50, v55] and m._serialize_verticals() == [{"x": 45.0}, {"x": 50.0}, {"x": 55.0}]
        assert m.create_vertical(50) is v50 and len(m._verticals) == 3
        zero = m.create_vertical(0.0)
        assert m.create_vertical(-0.0) is zero and m.create_vertical(100) is m._verticals[-1]
        listed = m.verticals
        listed.clear()
        assert len(m.verticals) == 5
        with pytest.raises(TypeError):
            m.create_vertical("1")


class TestNonUniformLoads:
    @pytest.fixture
    def m(self):
        m = model()
        m.create_layer(points(m, (0.0, 10.0), (25.0, 10.0), (75.0, 10.0), (100.0, 10.0)), "Sand", 0, 0)
        return m

    def test_load(self, m):
        load = m.create_non_uniform_load("load1", [(25.0, 10.0), (50.0, 12.0), (75.0, 10.0)])
        entry, = m._serialize_non_uniform_loads()
        assert entry == {"name": "load1", "points": [[25.0, 10.0], [50.0, 12.0], [75.0, 10.0]], "time": 0,
                         "end_time": 0, "gamma_dry": 10.0, "gamma_wet": 10.0, "temporary": False}
        assert list(entry) == ["name", "points", "time", "end_time", "gamma_dry", "gamma_wet", "temporary"]
        assert load.points == [(25.0, 10.0), (50.0, 12.0), (75.0, 10.0)]
        second = m.create_non_uniform_load("load2", [(50, 12), (60, 14), (75, 10.0)], -1, 0, 18, 20, True)
        assert m._serialize_non_uniform_loads()[1]["gamma_dry"] == 18.0 and second._time == -1
        m.create_uniform_load("load1", 0, 1, 1, 1)  # one name may be used once in each collection

    @pytest.mark.parametrize("name, xy, kwargs, message", [
        ("load1", [(30.0, 10.0), (75.0, 10.0)], {},
         "First point of non-uniform load (30.0, 10.0) is not in points or in points of non-uniform load."),
        ("load1", [(25.0, 10.0), (75.0, 11.0)], {},
         "Last point of non-uniform load (75.0, 11.0) is not in points or in points of non-uniform load."),
        ("x" * 26, [(25.0, 10.0)], {}, f"Name of non-uniform load can be max 25 characters long (is 26 for {'x' * 26})."),
        ("load1", [(25.0, 10.0), (75.0, 10.0)], dict(time=5), "time (5) cannot exceed end_time (0)."),
        ("load1", [(25.0, 10.0), (60, 11), (50, 11), (75.0, 10.0)], {},
         "Points not monotonic ascending for x-coordinate: [(25.0, 10.0), (60, 11), (50, 11), (75.0, 10.0)]"),
        ("load1", [(30.0, 10.0)], dict(time=5), "First point of non-uniform load (30.0, 10.0) is not in points or in "
                                                "points of non-uniform load."),  # the earlier step decides
        ("load1", [(25, 10)], dict(end_time=-2, time=-1), "time (-1) cannot exceed end_time (-2)."),
    ])
    def test_refused(self, m, name, xy, kwargs, message):
        with pytest.raises(ModelError) as raised:
            m.create_non_uniform_load(name, xy, **kwargs)
        assert str(raised.value) == message and m._non_uniform_loads == {}

    def test_accepted(self, m):
        m.create_non_uniform_load("x" * 25, [(25, 10), (50.0, 12.0), (50, 13), (75, 10)], time=-1, end_time=0)
        with pytest.raises(ModelError, match=r"^Non-uniform load with name 'x{25}' already exists\.$"):
            m.create_non_uniform_load("x" * 25, [(30, 10)])  # the name is tested before the points
        m.create_non_uniform_load("on top", [(50, 12.0), (50, 13.0)])  # end points of the earlier load
        with pytest.raises(ModelError, match="First point"):
            m.create_non_uniform_load("mid-curve", [(12.5, 10.0), (25, 10)])  # on a curve, not a point


class TestValidationAndDocument:
    def test_worked_example(self):
        m = documented_example()
        document = m._generate_input()
        assert document["points"] == [
            [0.0, 0.0, 0], [100.0, 0.0, 0], [0.0, 5.0, 0], [50.0, 5.0, 0], [100.0, 2.5, 0], [0.0, 5.0, 0],
            [50.0, 5.0, 0], [100.0, 7.5, 0], [0.0, 10.0, 0], [25.0, 10.0, 0], [75.0, 10.0, 0], [100.0, 10.0, 0],
            [0.0, 4.0, 0], [100.0, 4.0, 0], [0.0, 6.0, 0], [100.0, 6.0, 0]]
        # Boundary 2 shares its first curve with boundary 1; its second curve starts at the first
        # point equal to (50.0, 5.0), which is point 4.
        assert document["curves"] == [[1, 2], [3, 4], [4, 5], [3, 4], [4, 8], [9, 10], [10, 11], [11, 12], [13, 14],
                                      [15, 16]]
        assert document["boundaries"] == [[1], [2, 3], [2, 5], [6, 7, 8]] and document["pl_lines"] == [[9], [10]]
        assert document["layers"] == [
            {"material": "Sand", "boundary_top": 1, "boundary_bottom": 0, "pl_top": 99, "pl_bottom": 2},
            {"material": "Soft Clay", "boundary_top": 2, "boundary_bottom": 1, "pl_top": 99, "pl_bottom": 99},
            {"material": "Loam", "boundary_top": 3, "boundary_bottom": 2, "pl_top": 1, "pl_bottom": 99}]
        assert document["phreatic_line"] == 1 and document["model_type"] == 1
        assert document["verticals"] == [{"x": 45.0}, {"x": 50.0}, {"x": 55.0}]
        assert document["non_uniform_loads"][0]["points"] == [[25, 10.0], [50.0, 12.0], [75, 10.0]]
        assert document["residual_times"] == [1, 4, 2, 5] and document["has_vertical_drains"] is True
        keys = list(document)
        assert keys[keys.index("model_type"):keys.index("date")] == [
            "model_type", "points", "curves", "boundaries", "pl_lines", "layers", "phreatic_line"]
        assert keys[:keys.index("model_type")] == list(k._Model._serialize(m))

    def test_input_file(self, platform):
        m = documented_example()
        text = m.generate_input_file().getvalue().decode()
        assert "[GEOMETRY]" in text and text.endswith("[END OF INPUT FILE]\r\n")
        assert platform.kestrum_templates.documents[-1] == json.loads(json.dumps(m._generate_input()))

    @pytest.mark.parametrize("build, message", [
        (lambda m: None, "Model should have at least 1 layer."),
        (lambda m: m.create_layer(points(m, (0, 5), (100, 5)), "Sand", 99, 0),
         "pl_line_top for top layer cannot have interpolation value (99): 99"),
        (lambda m: (m.create_pl_line(points(m, (0, 1), (100, 1)), True),
                    m.create_layer(points(m, (0, 5), (100, 5)), "Sand", 99, 0)),
         "pl_line_top for top layer cannot have interpolation value (99): 99"),
        (lambda m: (m.create_layer(points(m, (0, 5), (100, 5)), "Sand", 99, 0),
                    m.create_layer(points(m, (0, 6), (100, 6)), "Sand", 0, 99)),
         "No phreatic line is set for the model."),
    ])
    def test_validation(self, build, message):
        m = model()
        build(m)
        with pytest.raises(ModelError) as raised:
            m._validate()
        assert str(raised.value) == message

    def test_validation_with_a_drain_and_no_layer(self):
        drain = VerticalDrain(DrainType.SAND_WALL, 5.0, 90.0, 0.0, 2.0, 4.0, start_of_drainage=2.0,
                              phreatic_level_in_drain=4.0)
        with pytest.raises(ModelError, match="^Create at least 1 layer$"):
            model(vertical_drain=drain)._validate()

    def test_equal_points_are_written_by_the_first_position(self):
        m = model()
        m.create_point(50, 3)
        m.create_pl_line(points(m, (0, 0), (50, 3), (100, 0)))
        assert m._serialize_curves() == [[1, 2], [1, 3], [3, 2]]

    def test_copies(self):
        m = documented_example()
        for other in (copy.deepcopy(m), pickle.loads(pickle.dumps(m))):
            assert other._generate_input() == m._generate_input()
            other.create_vertical(60)
            assert len(other.verticals) == 4 and len(m.verticals) == 3
            assert other.create_pl_line(points(other, (0.0, 4.0), (100.0, 4.0))) is other._pl_lines[0]


def _reference_numbers(m):
    """The document's geometry numbering written as scans for the first equal element."""
    def first(items, value, start):
        for i, item in enumerate(items):
            if item is value or item == value:
                return i + start
        raise ValueError
    curves = [c for b in m._boundaries for c in b.curves] + [c for p in m._pl_lines for c in p.curves]
    return {"curves": [[first(m._points, c.p1, 1), first(m._points, c.p2, 1)] for c in curves],
            "boundaries": [[first(curves, c, 1) for c in b.curves] for b in m._boundaries],
            "pl_lines": [[first(curves, c, 1) for c in p.curves] for p in m._pl_lines],
            "layers": [[first(m._boundaries, layer.boundary_top, 0), first(m._boundaries, layer.boundary_bottom, 0)]
                       for layer in m._layers]}


@pytest.mark.parametrize("seed", range(5))
def test_numbering_agrees_with_first_equal_scans(seed):
    rng = random.Random(seed)
    m = model([(0, -20), (50, -20), (100, -20)])
    xs = [0, 25, 50, 75, 100]
    level = [-10.0] * 5
    for _ in range(30):
        # Layers that share segments with the one below, -0.0 and 0.0 among the levels.
        for i in rng.sample(range(5), rng.randint(1, 2)):
            level[i] += rng.choice([0.5, 1.0, 0.0]) or 0.25
        chosen = [x for x in xs if x in (0, 100) or rng.random() < 0.7]
        try:
            m.create_layer(points(m, *[(x, -0.0 if level[xs.index(x)] == 0 else level[xs.index(x)]) for x in chosen]),
                           "Sand", 0, 0)
        except ModelError:
            pass
        if rng.random() < 0.3:
            try:
                m.create_pl_line(points(m, *[(x, level[xs.index(x)]) for x in (0, 50, 100)]))
            except ModelError:
                pass
    assert len(m._layers) > 10
    numbers = _reference_numbers(m)
    assert m._serialize_curves() == numbers["curves"]
    assert m._serialize_boundaries() == numbers["boundaries"] and m._serialize_pl_lines() == numbers["pl_lines"]
    assert [[d["boundary_top"], d["boundary_bottom"]] for d in m._serialize_layers()] == numbers["layers"]
    areas = [b.area_above_horizontal() for b in m._boundaries]
    assert areas == sorted(areas)
