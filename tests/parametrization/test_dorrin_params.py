"""Entity params and summaries read and written by the API client through this module, over HTTP to the
local platform."""
import datetime

import numpy as np
import pytest
import requests

from lumora.geometry import GeoPoint, GeoPolygon, GeoPolyline

TYPES = {
    "info.start": {"type": "date"},
    "info.span": {"type": "number"},
    "links.project": {"type": "generic_entity"},
    "links.others": {"type": "multi_child_entity"},
    "files.report": {"type": "file"},
    "files.all": {"type": "multi_file"},
    "map.site": {"type": "geo_point"},
    "map.route": {"type": "geo_polyline"},
    "map.area": {"type": "geo_polygon"},
    "map.sites": {"type": "geo_multi_point"},
    "rows": {"type": "DynamicArray", "sub_types": {"when": {"type": "date"}, "at": {"type": "geo_point"}}},
}


@pytest.fixture
def typed_entity(platform):
    return platform.store.add_entity("Typed bridge", "Bridge", parent=1, param_types=TYPES, summary={
        "span": {"value": 42.5, "label": "Span", "suffix": "m"}})


@pytest.fixture
def api(platform):
    from lumora.dorrin import API

    return API()


def coordinates(geo):
    return [(q.lat, q.lon) for q in geo.points]


def test_params_round_trip_over_http(platform, api, typed_entity):
    from lumora.dorrin import Entity, FileResource

    a, b, c = GeoPoint(52, 4), GeoPoint(52.1, 4.2), GeoPoint(52.2, 4.0)
    params = {
        "info": {"start": datetime.date(2021, 3, 4), "span": np.float64(41.5), "count": np.int64(3),
                 "checked": True, "missing": np.nan},
        "links": {"project": api.get_entity(1), "others": [api.get_entity(10), api.get_entity(12)]},
        "files": {"report": FileResource(6, api), "all": [FileResource(5, api), FileResource(6, api)]},
        "map": {"site": a, "route": GeoPolyline(a, b), "area": GeoPolygon(a, b, c), "sites": [a, b]},
        "rows": [{"when": datetime.date(2022, 1, 2), "at": c}, {"when": None, "at": None}],
    }
    api.set_entity_params(typed_entity, params)
    stored = platform.store.entity(typed_entity)["properties"]
    assert stored["info"] == {"start": "2021-03-04", "span": 41.5, "count": 3, "checked": True, "missing": None}
    assert stored["map"]["area"][0] == stored["map"]["area"][-1] == {"lat": 52.0, "lon": 4.0}
    assert stored["links"] == {"project": 1, "others": [10, 12]} and stored["files"] == {"report": 6, "all": [5, 6]}

    read = api.get_entity(typed_entity).last_saved_params
    assert read.info.start == datetime.date(2021, 3, 4) and read.info.span == 41.5 and read.info.missing is None
    assert isinstance(read.links.project, Entity) and read.links.project.name == "Ring road"
    assert [e.id for e in read.links.others] == [10, 12]
    assert isinstance(read.files.report, FileResource) and read.files.report.filename == "standards.txt"
    assert [f._source_id for f in read.files.all] == [5, 6]
    assert coordinates(read.map.area) == [(52.0, 4.0), (52.1, 4.2), (52.2, 4.0)]
    assert coordinates(read.map.route) == [(52.0, 4.0), (52.1, 4.2)] and read.map.site.lat == 52.0
    assert [q.lon for q in read.map.sites] == [4.0, 4.2]
    assert read.rows[0].when == datetime.date(2022, 1, 2) and read.rows[0].at.lat == 52.2
    assert read.rows[1].when is None and read.rows[1].at is None


def test_entities_with_params_and_summaries_resolve(api):
    entity = api.get_entity(10)
    assert entity.last_saved_params.geometry.span == 42.5
    assert entity.last_saved_summary == {"span": {"value": 42.5}}
    assert entity.last_saved_summary.span == {"value": 42.5}
    children = api.get_entity(1).children()
    assert {child.name for child in children} >= {"North bridge", "South tunnel"}
    assert api.get_entity(10).last_saved_params.info.owner == "Province"


def test_revisions_read_their_params(api):
    revisions = api.get_entity(10).revisions()
    assert [r.params.geometry.span for r in revisions] == [40, 41, 42.5]


def test_created_children_store_serialised_params(platform, api):
    child = api.create_child_entity(1, "Bridge", "New bridge", params={"built": datetime.date(2020, 5, 6),
                                                                         "load": np.float32(2.5)})
    assert platform.store.entity(child.id)["properties"] == {"built": "2020-05-06", "load": 2.5}


def test_blacklisted_names_are_refused(api):
    from lumora.errors import EntityReviseError

    with pytest.raises(EntityReviseError):
        api.set_entity_params(10, {"name": "x"})


@pytest.mark.parametrize("value, error, message", [
    (np.float64(np.nan), requests.exceptions.InvalidJSONError, "^Out of range float values are not JSON compliant"),
    (np.float32(np.nan), requests.exceptions.InvalidJSONError, "^Out of range float values are not JSON compliant"),
    # A numpy boolean stays a numpy boolean, which JSON cannot write (3.14 adds notes naming the
    # dict items after the first line).
    (np.True_, TypeError, "^Object of type bool_? is not JSON serializable(\n|$)"),
    (np.False_, TypeError, "^Object of type bool_? is not JSON serializable(\n|$)"),
])
def test_a_numpy_param_json_cannot_hold_is_refused_by_the_session_before_anything_is_sent(
        platform, api, typed_entity, value, error, message):
    with pytest.raises(error, match=message):
        api.set_entity_params(typed_entity, {"info": {"span": value}})
    with pytest.raises(error, match=message):
        api.create_child_entity(typed_entity, "Section", "S1", params={"span": value})
    assert all(entry.method == "GET" for entry in platform.log)
