"""Map features, entity links, legends, map labels and 3D labels."""
import math
import warnings

import pytest

from lumora.core import Color
from lumora.geometry import GeoPoint, GeoPolygon, GeoPolyline, Point
from lumora.views import (Label, MapEntityLink, MapFeature, MapLabel, MapLegend, MapLine, MapPoint, MapPolygon,
                          MapPolyline, MapResult)

BLACK = Color.lumora_black().hex


@pytest.fixture
def no_warnings():
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        yield
    assert [str(w.message) for w in caught if issubclass(w.category, UserWarning)] == []


# ---------------------------------------------------------------------------------------------
# Points


def test_point_from_integers(no_warnings):
    point = MapPoint(52, 4)
    assert (point.lat, point.lon, point.alt) == (52.0, 4.0, 0.0)
    assert all(type(v) is float for v in (point.lat, point.lon, point.alt))
    assert point._geojson == {"type": "Feature", "properties": {"marker-color": BLACK, "icon": None},
                              "geometry": {"type": "Point", "coordinates": [4.0, 52.0]}}
    assert list(point._geojson) == ["type", "properties", "geometry"]


def test_altitude_and_range_are_not_written_or_checked():
    point = MapPoint(100, 5, 10)
    assert point.alt == 10.0 and point._geojson["geometry"]["coordinates"] == [5.0, 100.0]


@pytest.mark.parametrize("icon, written", [("star", "star"), ("pin-add", "pin-add"), ("lumora", "lumora"),
                                           ("", ""), (None, None)])
def test_valid_icons_pass_unchanged(icon, written, no_warnings):
    assert MapPoint(1, 2, icon=icon)._geojson["properties"]["icon"] == written


@pytest.mark.parametrize("icon", ["Pin", "rocket", " pin"])
def test_unknown_icons_warn_and_become_pin(icon):
    with pytest.warns(UserWarning) as caught:
        point = MapPoint(1, 2, icon=icon)
    assert [str(w.message) for w in caught] == [
        f"'{icon}' is not a valid icon (see docstring for all available icons). Icon is set to default ('pin')."]
    assert point._geojson["properties"]["icon"] == "pin"


@pytest.mark.parametrize("call", [
    lambda: MapPoint(1, 2, 3, "star"),
    lambda: MapPoint("a", 2),
    lambda: MapPoint(1, 2, icon=5),
    lambda: MapPoint(1, 2, colour=Color.black()),
    lambda: MapPoint(1, 2, None, "title"),
    lambda: MapFeature(),
])
def test_point_argument_errors(call):
    with pytest.raises(TypeError):
        call()


def test_feature_options_by_keyword():
    red = Color(255, 0, 0)
    point = MapPoint(1, 2, title="Site", description="Main site", color=red,
                     entity_links=(MapEntityLink("Site entity", 7), MapEntityLink(None, 8)), identifier="s1")
    assert point._geojson == {
        "type": "Feature",
        "properties": {"title": "Site", "description": "Main site",
                       "entity-links": [{"id": 7, "name": "Site entity"}, {"id": 8, "name": None}],
                       "marker-color": "#ff0000", "icon": None},
        "geometry": {"type": "Point", "coordinates": [2.0, 1.0]},
        "id": "s1",
    }
    assert list(point._geojson) == ["type", "properties", "geometry", "id"]
    assert point._geojson == point._geojson and point._geojson is not point._geojson


@pytest.mark.parametrize("identifier, written", [
    (12, 12), ("a", "a"), (1.5, 1.5), (True, True), (0, None), (0.0, None), (False, None), ("", None), (None, None),
])
def test_an_identifier_that_counts_as_false_writes_no_id(identifier, written):
    feature = MapPoint(1, 2, identifier=identifier)._geojson
    assert feature.get("id", None) == written
    assert list(feature) == ["type", "properties", "geometry"] + (["id"] if written is not None else [])
    assert list(feature["properties"]) == ["marker-color", "icon"]
    assert list(feature["geometry"]) == ["type", "coordinates"]


def test_empty_title_description_and_links_write_no_key():
    properties = MapPoint(1, 2, title="", description="", entity_links=[])._geojson["properties"]
    assert list(properties) == ["marker-color", "icon"]


@pytest.mark.parametrize("argument", ["title", "description"])
def test_feature_texts_are_type_tested(argument):
    with pytest.raises(TypeError, match=f"Argument '{argument}' has incorrect type"):
        MapPoint(1, 2, **{argument: 3})


def test_entity_links_are_copied_and_type_tested():
    links = [MapEntityLink("a", 1)]
    point = MapPoint(1, 2, entity_links=links)
    links.append(MapEntityLink("b", 2))
    assert len(point._geojson["properties"]["entity-links"]) == 1
    with pytest.raises(TypeError, match="Argument 'label' has incorrect type"):
        MapEntityLink(5, 1)
    assert list(MapEntityLink("a", 1)._serialize()) == ["id", "name"]


def test_features_built_without_a_colour_share_it():
    assert MapPoint(1, 2)._color is MapPolyline(MapPoint(1, 2), MapPoint(3, 4))._color


class TitleProperty(MapPoint):
    @property
    def _title(self):
        return "from property"

    @_title.setter
    def _title(self, value):
        pass


class ClassIdentifier(MapPoint):
    _identifier = "class id"


def point_through_vars():
    point = MapPoint(1, 2)
    vars(point)["_lat"] = 7.0
    return point


def point_without_own_identifier():
    point = ClassIdentifier(1, 2)
    del point._identifier
    return point


@pytest.mark.parametrize("make, properties, coordinates, identifier", [
    (lambda: TitleProperty(1, 2), {"title": "from property"}, [2.0, 1.0], None),
    (point_through_vars, {}, [2.0, 7.0], None),
    (point_without_own_identifier, {}, [2.0, 1.0], "class id"),
])
def test_point_features_hold_what_attribute_lookup_gives(make, properties, coordinates, identifier):
    feature = make()._geojson
    assert feature["properties"] == dict(properties, **{"marker-color": BLACK, "icon": None})
    assert feature["geometry"]["coordinates"] == coordinates and feature.get("id") == identifier


def test_point_features_follow_a_class_changed_after_use():
    class Late(MapPoint):
        pass

    point = Late(1, 2)
    assert point._geojson["geometry"]["coordinates"] == [2.0, 1.0]
    Late._lon = property(lambda self: 9.0)
    assert point._geojson["geometry"]["coordinates"] == [9.0, 1.0]
    del point._icon
    with pytest.raises(AttributeError, match="^'Late' object has no attribute '_icon'$"):
        point._geojson


def test_from_geo_point():
    point = MapPoint.from_geo_point(GeoPoint(52.1, 5.2), icon="star", title="t", alt=3)
    assert (point.lat, point.lon, point.alt) == (52.1, 5.2, 3.0)
    assert point._geojson["properties"] == {"title": "t", "marker-color": BLACK, "icon": "star"}
    with pytest.raises(TypeError, match="multiple values for keyword argument 'lat'"):
        MapPoint.from_geo_point(GeoPoint(1, 2), lat=3)


def test_from_geo_point_on_a_subclass():
    class Marker(MapPoint):
        pass

    assert type(Marker.from_geo_point(GeoPoint(1, 2))) is Marker


# ---------------------------------------------------------------------------------------------
# Polylines, lines and polygons

A, B, C = (MapPoint(52.0, 4.0), MapPoint(52.5, 4.5), MapPoint(53.0, 4.0))


def test_polyline():
    line = MapPolyline(A, B, C, color=Color(0, 0, 255))
    assert line.points == [A, B, C] and line.points is not line.points
    assert line._geojson == {"type": "Feature", "properties": {"stroke": "#0000ff"},
                             "geometry": {"type": "LineString",
                                          "coordinates": [[4.0, 52.0], [4.5, 52.5], [4.0, 53.0]]}}


@pytest.mark.parametrize("points", [(), (A,)])
def test_polyline_needs_two_points(points):
    with pytest.raises(ValueError) as info:
        MapPolyline(*points)
    assert str(info.value) == "MapPolyline should have at least two points."


def test_polyline_unknown_keyword_fails_before_the_point_count():
    with pytest.raises(TypeError, match="unexpected keyword argument 'width'"):
        MapPolyline(A, width=3)


def test_line():
    line = MapLine(A, B, identifier=3)
    assert (line.start_point, line.end_point) == (A, B) and line.points == [A, B]
    assert line._geojson["geometry"] == {"type": "LineString", "coordinates": [[4.0, 52.0], [4.5, 52.5]]}
    assert line._geojson["id"] == 3 and isinstance(line, MapPolyline)


def test_from_geo_polyline():
    line = MapPolyline.from_geo_polyline(GeoPolyline(GeoPoint(1, 2), GeoPoint(3, 4), GeoPoint(5, 6)), title="p")
    assert [(p.lat, p.lon) for p in line.points] == [(1, 2), (3, 4), (5, 6)]
    assert type(MapLine.from_geo_polyline(GeoPolyline(GeoPoint(1, 2), GeoPoint(3, 4)))) is MapLine
    with pytest.raises(TypeError):
        MapLine.from_geo_polyline(GeoPolyline(GeoPoint(1, 2), GeoPoint(3, 4), GeoPoint(5, 6)))


def test_polygon_ring_is_closed():
    polygon = MapPolygon([A, B, C], color=Color(0, 255, 0))
    assert polygon._geojson == {
        "type": "Feature", "properties": {"stroke": "#00ff00", "fill": "#00ff00"},
        "geometry": {"type": "Polygon", "coordinates": [[[4.0, 52.0], [4.5, 52.5], [4.0, 53.0], [4.0, 52.0]]]}}
    ring = MapPolygon([A, B, C, A])._geojson["geometry"]["coordinates"][0]
    assert ring == [[4.0, 52.0], [4.5, 52.5], [4.0, 53.0], [4.0, 52.0], [4.0, 52.0]]
    assert ring[0] is not ring[-1]


def test_polygon_with_holes():
    h1, h2 = MapPolygon([A, B, C]), MapPolygon([C, B, A])
    polygon = MapPolygon([A, B, C], holes=[h1, h2])
    rings = polygon._geojson["geometry"]["coordinates"]
    assert len(rings) == 3 and rings[2] == [[4.0, 53.0], [4.5, 52.5], [4.0, 52.0], [4.0, 53.0]]
    assert polygon.holes == [h1, h2] and polygon.holes is not polygon.holes
    assert MapPolygon([A, B, C]).holes == []


def test_a_hole_with_holes_warns_and_its_holes_are_not_written():
    first, second = (MapPolygon([A, B, C], holes=[MapPolygon([A, B, C])]) for _ in range(2))
    with pytest.warns(UserWarning) as caught:
        polygon = MapPolygon([A, B, C], holes=[first, second])
    assert [str(w.message) for w in caught] == [
        "The keyword argument 'holes' should not be used on a MapPolygon which is already a hole itself."]
    assert len(polygon._geojson["geometry"]["coordinates"]) == 3


def test_polygon_keeps_the_callers_point_list():
    points = [A, B, C]
    polygon = MapPolygon(points)
    points.append(MapPoint(0, 0))
    assert polygon.points == points and len(polygon._geojson["geometry"]["coordinates"][0]) == 5


@pytest.mark.parametrize("points", [[], [A, B]])
def test_polygon_needs_three_points(points):
    with pytest.raises(ValueError) as info:
        MapPolygon(points)
    assert str(info.value) == "MapPolygon should have at least three points"


def test_polygon_holes_are_keyword_only():
    with pytest.raises(TypeError):
        MapPolygon([A, B, C], [])


def test_from_geo_polygon():
    polygon = MapPolygon.from_geo_polygon(GeoPolygon(GeoPoint(0, 0), GeoPoint(0, 1), GeoPoint(1, 1)),
                                          holes=[MapPolygon([A, B, C])], identifier=1)
    assert [(p.lat, p.lon) for p in polygon.points] == [(0, 0), (0, 1), (1, 1)]
    assert len(polygon.holes) == 1 and polygon._geojson["id"] == 1


def test_a_feature_subclass_with_its_own_geojson_parts():
    class Circle(MapFeature):
        @property
        def _geojson_properties(self):
            return {"radius": 5}

        @property
        def _geojson_geometry(self):
            return {"type": "Point", "coordinates": [0, 0]}

    assert Circle(title="c")._geojson == {"type": "Feature", "properties": {"title": "c", "radius": 5},
                                          "geometry": {"type": "Point", "coordinates": [0, 0]}}


def test_point_subclasses_that_replace_one_geojson_part_keep_the_other():
    class Pinned(MapPoint):
        @property
        def _geojson_properties(self):
            return {"pinned": True}

    class Shifted(MapPoint):
        @property
        def _geojson_geometry(self):
            return {"type": "Point", "coordinates": [self.lon + 1, self.lat]}

    pinned, shifted = Pinned(1, 2, title="p"), Shifted(1, 2, identifier=3)
    assert pinned._geojson["properties"] == {"title": "p", "pinned": True}
    assert shifted._geojson == {"type": "Feature", "properties": {"marker-color": BLACK, "icon": None},
                                "geometry": {"type": "Point", "coordinates": [3.0, 1.0]}, "id": 3}
    collection = MapResult._features_to_geojson([pinned, MapPoint(5, 6), shifted])
    assert collection["features"] == [pinned._geojson, MapPoint(5, 6)._geojson, shifted._geojson]


class OwnHex(Color):
    @property
    def hex(self):
        return "own hex"


class OwnRgbToHex(Color):
    __slots__ = ()

    @staticmethod
    def rgb_to_hex(r, g, b):
        return f"{r}-{g}-{b}"


class WithDict(Color):
    pass


def color_with(**fields):
    color = Color(1, 2, 3)
    for name, value in fields.items():
        setattr(color, name, value)
    return color


def instance_rgb_to_hex():
    color = WithDict(1, 2, 3)
    color.rgb_to_hex = lambda r, g, b: "from the instance"
    return color


@pytest.mark.parametrize("make", [
    lambda: Color(1, 2, 3),
    lambda: Color(255, 171, 0),
    lambda: OwnHex(1, 2, 3),
    lambda: OwnRgbToHex(1, 2, 3),
    lambda: WithDict(4, 5, 6),
    instance_rgb_to_hex,
    lambda: color_with(_r=300),
    lambda: color_with(_g=-1),
    lambda: color_with(_b=True),
    lambda: color_with(_r=2.0),
    lambda: color_with(_r=2 ** 70),
    lambda: Color.__new__(Color),
])
def test_feature_colours_are_their_hex(make):
    def outcome(read):
        try:
            return read()
        except Exception as error:
            return type(error), str(error)

    color = make()
    expected = outcome(lambda: color.hex)
    point, line = MapPoint(1, 2, color=color), MapPolyline(A, B, color=color)
    assert outcome(lambda: point._geojson["properties"]["marker-color"]) == expected
    assert outcome(lambda: line._geojson["properties"]["stroke"]) == expected
    assert outcome(lambda: MapResult._features_to_geojson([point])["features"][0]["properties"]["marker-color"]) \
        == expected


@pytest.mark.parametrize("replace", [
    lambda core, monkeypatch: monkeypatch.setattr(core, "_component", lambda value, name: 0),
    lambda core, monkeypatch: monkeypatch.setattr(Color.rgb_to_hex, "__code__", (lambda r, g, b: "code").__code__),
    lambda core, monkeypatch: monkeypatch.setattr(Color, "hex", property(lambda self: "replaced")),
    lambda core, monkeypatch: Color.__dict__["hex"].__init__(lambda self: "getter set again"),
    lambda core, monkeypatch: Color.__dict__["rgb_to_hex"].__init__(lambda r, g, b: "function set again"),
])
def test_feature_colours_follow_replaced_core_members(replace, monkeypatch):
    from lumora import core
    color = Color(1, 2, 3)
    hex_property, to_hex = Color.__dict__["hex"], Color.__dict__["rgb_to_hex"]
    getter, function = hex_property.fget, to_hex.__func__
    assert MapPoint(1, 2, color=color)._geojson["properties"]["marker-color"] == "#010203"
    try:
        replace(core, monkeypatch)
        assert MapPoint(1, 2, color=color)._geojson["properties"]["marker-color"] == color.hex != "#010203"
    finally:
        hex_property.__init__(getter)
        hex_property.__set_name__(Color, "hex")
        to_hex.__init__(function)


class CountedHex(Color):
    """A colour whose hex text numbers the reads of it."""

    reads = 0

    @property
    def hex(self):
        type(self).reads += 1
        return f"read {type(self).reads}"


def test_a_feature_collection_asks_each_colour_object_once():
    CountedHex.reads = 0
    shared, other = CountedHex(1, 2, 3), CountedHex(1, 2, 3)
    points = [MapPoint(1, 2, color=shared), MapPoint(3, 4, color=other), MapPoint(5, 6, color=shared)]
    colours = [f["properties"]["marker-color"] for f in MapResult._features_to_geojson(points)["features"]]
    assert colours == ["read 1", "read 2", "read 1"] and CountedHex.reads == 2
    # Each call asks anew.
    assert [p._geojson["properties"]["marker-color"] for p in points] == ["read 3", "read 4", "read 5"]
    assert MapResult._features_to_geojson(points[:1])["features"][0]["properties"]["marker-color"] == "read 6"


# ---------------------------------------------------------------------------------------------
# Legend and map labels


def test_legend():
    entries = [(Color(0, 0, 255), "water"), (Color(255, 0, 0), "road")]
    legend = MapLegend(entries)
    assert legend._serialize() == [{"color": "#0000ff", "label": "water"}, {"color": "#ff0000", "label": "road"}]
    entries.append((Color(0, 0, 0), "later"))
    assert len(legend._serialize()) == 3
    assert MapLegend([])._serialize() == []


@pytest.mark.parametrize("entry, message", [
    ((Color(0, 0, 0),), "not enough values to unpack (expected 2, got 1)"),
    ((Color(0, 0, 0), "a", "b"), "too many values to unpack (expected 2)"),
])
def test_legend_entries_have_two_parts(entry, message):
    with pytest.raises(ValueError) as info:
        MapLegend([entry])._serialize()
    assert str(info.value) == message


def test_map_label():
    label = MapLabel(52, 5, "Utrecht", 10)
    assert label._serialize() == {"lat": 52.0, "lon": 5.0, "text": "Utrecht", "scale": 10.0, "fixed_size": False}
    assert all(type(label._serialize()[k]) is float for k in ("lat", "lon", "scale"))
    assert MapLabel(1, 2, None, -3, fixed_size=1)._serialize()["fixed_size"] == 1
    assert MapLabel(1, 2, "x", 25)._serialize()["scale"] == 25.0


@pytest.mark.parametrize("call", [
    lambda: MapLabel(1, 2, 3, 4),
    lambda: MapLabel(1, 2, "x"),
    lambda: MapLabel(1, 2, "x", 4, True),
    lambda: MapLabel(1, 2, "x", "big"),
])
def test_map_label_errors(call):
    with pytest.raises(TypeError):
        call()


# ---------------------------------------------------------------------------------------------
# 3D labels


def test_label_serialised_form(no_warnings):
    point = Point(1, 2, 3)
    label = Label(point, "first", "second", size_factor=2, color=Color(255, 0, 0))
    assert label.point is point and label.text == ("first", "second") and label.size_factor == 2.0
    assert label.serialize() == {"x": 1.0, "y": 2.0, "z": 3.0, "text": ["first", "second"], "html": "first, second",
                                 "size_factor": 2.0, "color": "#ff0000"}


@pytest.mark.parametrize("parts, text", [(("only",), "only"), (("a", "b"), ("a", "b")), ((), ())])
def test_label_text(parts, text):
    assert Label(Point(0, 0), *parts).text == text


def test_label_without_text_or_options():
    assert Label(Point(0, 0)).serialize() == {"x": 0.0, "y": 0.0, "z": 0.0, "text": [], "html": "",
                                              "size_factor": 1.0, "color": Color.black().hex}


@pytest.mark.parametrize("factor, accepted", [(10, True), (0.001, True), (2, True), (0, False), (-1, False),
                                              (10.5, False), (math.nan, False), (math.inf, False)])
def test_label_size_factor_range(factor, accepted):
    if accepted:
        assert Label(Point(0, 0), size_factor=factor).size_factor == float(factor)
    else:
        with pytest.raises(ValueError) as info:
            Label(Point(0, 0), size_factor=factor)
        assert str(info.value) == "Size factor must be in range 0 < factor <= 10"
    with pytest.raises(TypeError):
        Label(Point(0, 0), size_factor="big")


def test_label_html_warning_once():
    with pytest.warns(UserWarning) as caught:
        Label(Point(0, 0), "<b>a</b>", "<i>b</i>").serialize()
    assert [str(w.message) for w in caught] == ["Label text seems to be HTML code, will be shown as a plain string."]
    with warnings.catch_warnings():
        warnings.simplefilter("error", UserWarning)
        Label(Point(0, 0), "a < b").serialize()


def test_label_reads_its_point_when_serialised():
    class Moving:
        x, y, z = 1.0, 2.0, 3.0

    point = Moving()
    label = Label(point, "p")
    point.x = 9.0
    assert label.serialize()["x"] == 9.0


def test_label_text_parts_must_be_texts():
    with pytest.raises(TypeError):
        Label(Point(0, 0), 5).serialize()
