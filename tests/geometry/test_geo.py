"""RD/WGS84 conversion, the geographic values and the deprecated colour functions."""
import math
import warnings

import pytest

import lumora.core as core
import lumora.geometry as g
from lumora.geometry import GeoPoint, GeoPolygon, GeoPolyline, RDWGSConverter

LOWER = [50.56846369435836, 3.100559333335453]
UPPER = [53.627020058901856, 7.578928993560541]


@pytest.fixture
def no_warnings():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        yield


# ---------------------------------------------------------------------------------------------
# RD and WGS84


def test_reference_values():
    assert RDWGSConverter.X0 == 155000 and type(RDWGSConverter.X0) is int
    assert RDWGSConverter.Y0 == 463000 and type(RDWGSConverter.Y0) is int
    assert (RDWGSConverter.phi0, RDWGSConverter.lam0) == (52.1551744, 5.38720621)


def test_reference_point_converts_exactly(no_warnings):
    assert RDWGSConverter.from_rd_to_wgs((155000, 463000)) == [52.1551744, 5.38720621]
    x, y = RDWGSConverter.from_wgs_to_rd((52.1551744, 5.38720621))
    assert (x, y) == (155000.0, 463000.0) and type(x) is float


def test_worked_point(no_warnings):
    lat, lon = RDWGSConverter.from_rd_to_wgs((100000, 400000))
    assert lat == pytest.approx(51.58622003, abs=1e-8) and lon == pytest.approx(4.59359895, abs=1e-8)
    x, y = RDWGSConverter.from_wgs_to_rd((51.58622, 4.59360))
    assert math.hypot(x - 100000, y - 400000) < 0.1
    x, y = RDWGSConverter.from_wgs_to_rd((lat, lon))
    assert abs(x - 100000) < 0.001 and abs(y - 400000) < 0.001


@pytest.mark.parametrize("corner, expected", [((-7000, 289000), LOWER), ((300000, 629000), UPPER)])
def test_rd_corners_give_the_wgs_bounds(no_warnings, corner, expected):
    assert RDWGSConverter.from_rd_to_wgs(corner) == pytest.approx(expected, abs=1e-13)
    assert RDWGSConverter.from_rd_to_wgs(list(corner) + [99]) == RDWGSConverter.from_rd_to_wgs(corner)


@pytest.mark.parametrize(
    "convert, coords, messages",
    [
        (RDWGSConverter.from_rd_to_wgs, (300000.5, 400000), ["x-coordinate"]),
        (RDWGSConverter.from_rd_to_wgs, (100000, 288999), ["y-coordinate"]),
        (RDWGSConverter.from_rd_to_wgs, (-8000, 700000), ["x-coordinate", "y-coordinate"]),
        (RDWGSConverter.from_wgs_to_rd, (49.0, 4.0), ["latitude"]),
        (RDWGSConverter.from_wgs_to_rd, (52.0, 8.0), ["longitude"]),
        (RDWGSConverter.from_wgs_to_rd, (60.0, 1.0), ["latitude", "longitude"]),
    ],
)
def test_outside_the_domain_warns_and_still_converts(convert, coords, messages):
    with pytest.warns(UserWarning) as record:
        result = convert(coords)
    assert [str(w.message) for w in record] == [
        f"The given {what} lies outside of the RD coordinate system bounds." for what in messages
    ]
    assert all(w.category is UserWarning for w in record)
    assert len(result) == 2 and all(isinstance(v, float) for v in result)


def test_nan_passes_the_bound_tests(no_warnings):
    assert all(math.isnan(v) for v in RDWGSConverter.from_rd_to_wgs((math.nan, 400000)))


def test_bad_coordinates():
    with pytest.warns(UserWarning), pytest.raises(IndexError):
        RDWGSConverter.from_rd_to_wgs((400000,))
    with pytest.raises(TypeError):
        RDWGSConverter.from_rd_to_wgs(("a", 400000))


@pytest.mark.filterwarnings("ignore:The given l")
def test_round_trip_over_the_domain():
    # The WGS84 box spans the two RD corners only, so some other RD points map outside it.
    worst = 0.0
    for x in range(-7000, 300001, 30700):
        for y in range(289000, 629001, 34000):
            lat_lon = RDWGSConverter.from_rd_to_wgs((x, y))
            back = RDWGSConverter.from_wgs_to_rd(lat_lon)
            worst = max(worst, math.hypot(back[0] - x, back[1] - y))
    assert worst < 0.007


def test_conversion_reads_the_reference_from_the_class(monkeypatch, no_warnings):
    monkeypatch.setattr(RDWGSConverter, "phi0", 50.0)
    assert RDWGSConverter.from_rd_to_wgs((155000, 463000))[0] == 50.0


ORIGIN_RD, ORIGIN_WGS = (155000, 463000), (52.1551744, 5.38720621)


@pytest.mark.parametrize(
    "name, value, convert, coords, index",
    [
        ("X0", 100000, RDWGSConverter.from_wgs_to_rd, ORIGIN_WGS, 0),
        ("Y0", 400000.0, RDWGSConverter.from_wgs_to_rd, ORIGIN_WGS, 1),
        ("phi0", 50, RDWGSConverter.from_rd_to_wgs, ORIGIN_RD, 0),
        ("lam0", 4.5, RDWGSConverter.from_rd_to_wgs, ORIGIN_RD, 1),
    ],
)
def test_the_call_after_a_change_of_the_reference_sees_it(monkeypatch, no_warnings, name, value, convert, coords, index):
    before = convert(coords)
    assert convert(coords) == before
    monkeypatch.setattr(RDWGSConverter, name, value)
    assert convert(coords)[index] == value
    monkeypatch.undo()
    assert convert(coords) == before


class Counted:
    """A number whose conversions to float are counted."""

    def __init__(self, value):
        self.value, self.reads = value, 0

    def __float__(self):
        self.reads += 1
        return self.value


def test_a_reference_that_is_no_plain_number_is_converted_at_every_call(monkeypatch, no_warnings):
    lam0 = Counted(4.5)
    monkeypatch.setattr(RDWGSConverter, "lam0", lam0)
    for reads in (1, 2, 3):
        assert RDWGSConverter.from_rd_to_wgs(ORIGIN_RD)[1] == 4.5 and lam0.reads == reads


def test_a_reference_changed_while_the_call_warns_is_used(monkeypatch):
    RDWGSConverter.from_rd_to_wgs(ORIGIN_RD)
    outside = (155000, 700000)
    with warnings.catch_warnings():
        warnings.simplefilter("always")
        warnings.showwarning = lambda *args: monkeypatch.setattr(RDWGSConverter, "phi0", 40.0)
        got = RDWGSConverter.from_rd_to_wgs(outside)
        warnings.simplefilter("ignore")
        assert got == RDWGSConverter.from_rd_to_wgs(outside) and RDWGSConverter.phi0 == 40.0


class ShiftedTuple(tuple):
    def __getitem__(self, index):
        return tuple.__getitem__(self, index) + 1


class ShiftedList(list):
    def __getitem__(self, index):
        return list.__getitem__(self, index) + 1


@pytest.mark.parametrize("kind", [ShiftedTuple, ShiftedList])
def test_coordinates_are_read_by_the_sequences_own_subscription(no_warnings, kind):
    assert RDWGSConverter.from_rd_to_wgs(kind((154999, 462999))) == RDWGSConverter.from_rd_to_wgs(ORIGIN_RD)
    assert RDWGSConverter.from_wgs_to_rd(kind((51.1551744, 4.38720621))) == RDWGSConverter.from_wgs_to_rd(ORIGIN_WGS)


# ---------------------------------------------------------------------------------------------
# Geographic values


def test_geo_point():
    p = GeoPoint(52, 4)
    assert (p.lat, p.lon) == (52.0, 4.0) and type(p.lat) is float
    assert repr(p) == "GeoPoint(lat=5.200e+01, lon=4.000e+00)"
    assert repr(GeoPoint(52.3676, 4.9041)) == "GeoPoint(lat=5.237e+01, lon=4.904e+00)"
    assert repr(GeoPoint(math.nan, math.inf)) == "GeoPoint(lat=nan, lon=inf)"
    assert (GeoPoint(95.0, 200.0).lat, GeoPoint(95.0, 200.0).lon) == (95.0, 200.0)
    p.lat = 10
    assert p.lat == 10


@pytest.mark.parametrize("args", [("52", 4), (None, 4), (52,), (52, 4, 0)])
def test_geo_point_refuses(args):
    with pytest.raises(TypeError):
        GeoPoint(*args)


def test_geo_point_equality():
    assert GeoPoint(52.0, 4.0) == GeoPoint(52.0 + 1e-10, 4.0)
    assert GeoPoint(52.0, 4.0) != GeoPoint(52.1, 4.0)
    assert GeoPoint(1.0, 2.0) != (1.0, 2.0)
    nan = GeoPoint(math.nan, 0)
    assert nan != nan


def test_geo_point_equality_uses_the_absolute_tolerance_only(monkeypatch):
    monkeypatch.setattr(g, "ISCLOSE_RTOL", 0.5)
    assert GeoPoint(1.0, 1.0) != GeoPoint(1.2, 1.0)
    monkeypatch.setattr(g, "ISCLOSE_ATOL", 0.5)
    assert GeoPoint(1.0, 1.0) == GeoPoint(1.2, 1.0)


@pytest.mark.parametrize(
    "operation", [lambda a, b: a == b, lambda a, b: a.rd], ids=["equality", "rd"]
)
def test_geo_point_reads_its_own_lat_first(operation):
    log = []

    def failing(name):
        def read(self):
            log.append((self.label, name))
            raise LookupError(self.label, name)

        return property(read)

    class Logged(GeoPoint):
        lat, lon = failing("lat"), failing("lon")

        def __init__(self, label):
            self.label = label

    with pytest.raises(LookupError) as info:
        operation(Logged("a"), Logged("b"))
    assert info.value.args == ("a", "lat") and log == [("a", "lat")]


def test_geo_point_rd(no_warnings):
    p = GeoPoint.from_rd((100000, 400000))
    assert (p.lat, p.lon) == tuple(RDWGSConverter.from_rd_to_wgs((100000, 400000)))
    x, y = GeoPoint(52.1551744, 5.38720621).rd
    assert (x, y) == (155000.0, 463000.0)
    assert isinstance(GeoPoint(52, 5).rd, tuple)

    class Place(GeoPoint):
        pass

    assert type(Place.from_rd((100000, 400000))) is Place


def test_geo_point_rd_warns_outside_the_domain():
    with pytest.warns(UserWarning, match="latitude"):
        GeoPoint(10, 5).rd


@pytest.mark.parametrize(
    "cls, few, message",
    [
        (GeoPolyline, 1, "GeoPolyline should have at least two points."),
        (GeoPolygon, 2, "GeoPolygon should have at least three points."),
    ],
)
def test_chains_need_enough_points(cls, few, message):
    p = GeoPoint(52, 4)
    for n in range(few + 1):
        with pytest.raises(ValueError, match=f"^{message}$"):
            cls(*[p] * n)
    assert cls(*[p] * (few + 1)).points == [p] * (few + 1)
    with pytest.raises(TypeError):
        cls(points=[p] * 3)


def test_chains_hold_the_given_points():
    p, q, r = GeoPoint(52, 4), GeoPoint(52.1, 4.1), GeoPoint(52.2, 4.0)
    line = GeoPolyline(p, q)
    assert line._points == (p, q) and line.points[0] is p
    line.points.append(r)
    assert line.points == [p, q]
    p.lat = 50
    assert line.points[0].lat == 50
    single = GeoPolyline([p, q], [r])
    assert single.points == [[p, q], [r]]


def test_chain_equality_and_text():
    p, q, r = GeoPoint(52, 4), GeoPoint(52.1, 4.1), GeoPoint(52.2, 4.0)
    assert GeoPolyline(p, q) == GeoPolyline(GeoPoint(52, 4), GeoPoint(52.1, 4.1))
    assert GeoPolyline(p, q) != GeoPolyline(q, p)
    assert GeoPolygon(p, q, r) != GeoPolygon(q, r, p)
    assert GeoPolygon(p, q, r) != GeoPolygon(p, q, r, p)
    assert GeoPolyline(p, q, r) != GeoPolygon(p, q, r)
    assert repr(GeoPolyline(GeoPoint(52.0, 4.0), GeoPoint(52.1, 4.1))) == (
        "GeoPolyline(GeoPoint(lat=5.200e+01, lon=4.000e+00), GeoPoint(lat=5.210e+01, lon=4.100e+00))"
    )
    assert repr(GeoPolygon(p, q, r)).startswith("GeoPolygon(GeoPoint(") and repr(GeoPolygon(p, q, r)).count("GeoPoint") == 3


@pytest.mark.parametrize("value", [GeoPoint(52, 4), GeoPolyline(GeoPoint(1, 2), GeoPoint(3, 4))])
def test_geo_values_are_unhashable(value):
    with pytest.raises(TypeError):
        {value: 1}


# ---------------------------------------------------------------------------------------------
# Colour functions

HEX_WARNING = (
    "lumora.geometry.hex_to_rgb is deprecated and will be removed in the future, please use "
    "Color.hex_to_rgb(...) instead. \n See upgrade instruction U79 for more detail."
)
RGB_WARNING = (
    "lumora.geometry.rgb_to_hex is deprecated and will be removed in the future, please use "
    "Color.rgb_to_hex(...) instead. \n See upgrade instruction U79 for more detail."
)


@pytest.mark.parametrize(
    "value, expected",
    [
        ("#ff8000", (255, 128, 0)),
        ("ff8000", (255, 128, 0)),
        ("##ff8000", (255, 128, 0)),
        ("#FFF", (15, 15, 15)),
        ("#abcd", (10, 11, 12, 13)),
        ("#1234567", (18, 52, 86, 7)),
    ],
)
def test_hex_to_rgb(value, expected):
    with pytest.warns(DeprecationWarning) as record:
        assert g.hex_to_rgb(value) == expected
    assert [str(w.message) for w in record] == [HEX_WARNING]


@pytest.mark.parametrize("value, error", [("#", ValueError), ("ab", ValueError), ("#gg0000", ValueError), (None, TypeError)])
def test_hex_to_rgb_errors_after_the_warning(value, error):
    with pytest.warns(DeprecationWarning), pytest.raises(error):
        g.hex_to_rgb(value)


def test_hex_to_rgb_refuses_a_number_before_warning():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(TypeError, match="Argument 'value'"):
            g.hex_to_rgb(0xFF8000)


@pytest.mark.parametrize(
    "args, kwargs, expected",
    [
        ((255, 128, 0), {}, "#ff8000"),
        ((255, 128, 0), {"include_hashtag": False}, "ff8000"),
        ((0, 10, 255), {}, "#000aff"),
        ((256, 0, 0), {}, "#1000000"),
        ((-1, 0, 0), {}, "#-10000"),
        ((True, 0, 0), {}, "#010000"),
        ((1, 2, 3, 0), {}, "010203"),
        ((1, 2, 3, ""), {}, "010203"),
        ((1, 2, 3, None), {}, "010203"),
        ((), {"red": 1, "green": 2, "blue": 3}, "#010203"),
    ],
)
def test_rgb_to_hex(args, kwargs, expected):
    with pytest.warns(DeprecationWarning) as record:
        assert g.rgb_to_hex(*args, **kwargs) == expected
    assert [str(w.message) for w in record] == [RGB_WARNING]


@pytest.mark.parametrize("component, error", [(1.5, ValueError), ("1", ValueError), (None, TypeError)])
def test_rgb_to_hex_needs_integers(component, error):
    with pytest.warns(DeprecationWarning), pytest.raises(error):
        g.rgb_to_hex(component, 0, 0)


def test_colour_functions_check_their_arguments_before_warning():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(TypeError):
            g.rgb_to_hex(1, 2)
        with pytest.raises(TypeError):
            g.hex_to_rgb()
    assert core.Color.hex_to_rgb("#ff8000") == (255, 128, 0)
