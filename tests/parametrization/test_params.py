"""Parameter sets between their stored form and the form apps work with."""
import datetime
import json
import math
import subprocess
import sys

import numpy as np
import pytest
from munch import Munch

import lumora.parametrization as p
from lumora.geometry import GeoPoint, GeoPolygon, GeoPolyline

A, B, C = GeoPoint(52, 4), GeoPoint(52.5, 4.5), GeoPoint(53, 4)
A_MAP, B_MAP, C_MAP = {"lat": 52.0, "lon": 4.0}, {"lat": 52.5, "lon": 4.5}, {"lat": 53.0, "lon": 4.0}


def points(geo):
    return [(q.lat, q.lon) for q in geo.points]


# ------------------------------------------------------------------------------------------
# Serialisation

@pytest.mark.parametrize("value, stored", [
    ([1, 2.5, math.nan, None, "x"], [1, 2.5, None, None, "x"]),
    ((1, 2), [1, 2]),
    (Munch(a=Munch(b=1)), {"a": {"b": 1}}),
    (np.array([[1.0, np.nan], [3.0, 4.0]]), [[1.0, None], [3.0, 4.0]]),
    (np.float64(2.5), 2.5),
    (np.int64(7), 7),
    (complex(math.nan, 0), None),
    (datetime.date(2021, 3, 4), "2021-03-04"),
    (datetime.datetime(2021, 3, 4, 5, 6, 7), "2021-03-04T05:06:07"),
    (datetime.datetime(2021, 3, 4, 5, 6, 7, 5), "2021-03-04T05:06:07.000005"),
    (datetime.datetime(2021, 3, 4, 5, 6, 7, tzinfo=datetime.timezone(datetime.timedelta(hours=-2))),
     "2021-03-04T05:06:07-02:00"),
    (A, A_MAP),
    (GeoPolyline(A, B), [A_MAP, B_MAP]),
    (GeoPolygon(A, B, C), [A_MAP, B_MAP, C_MAP, A_MAP]),
    ([GeoPolygon(A, B, C)], [[A_MAP, B_MAP, C_MAP, A_MAP]]),
])
def test_serialised_values(value, stored):
    result = p._serialize_params({"v": value})["v"]
    assert result == stored and type(result) is type(stored)


@pytest.mark.parametrize("value", [np.float64(np.nan), np.float32(np.nan), np.float16(-np.nan), np.longdouble("nan")])
def test_a_numpy_floating_nan_serialises_to_a_float_nan(value):
    result = p._serialize_params({"v": value, "w": [value], "x": np.array([value])})
    assert type(result["v"]) is float and math.isnan(result["v"])
    assert type(result["w"][0]) is float and math.isnan(result["w"][0])
    # tolist() gives plain floats, whose NaN is None; a long double array's elements stay numpy scalars.
    assert result["x"] == [None] or type(value) is np.longdouble and math.isnan(result["x"][0])


@pytest.mark.parametrize("value", [np.True_, np.False_])
def test_a_numpy_boolean_scalar_is_returned_unchanged(value):
    result = p._serialize_params({"v": value, "w": [value, True], "x": {"y": (value,)}, "z": np.array([value])})
    assert result["v"] is value and result["w"][0] is value and result["x"]["y"][0] is value
    assert result["w"][1] is True and type(result["z"][0]) is bool


def test_serialisation_gives_json_ready_values_and_keeps_the_input():
    params = Munch(a=[np.float64(2.5), np.array([False]), np.int32(3), (np.float32(1.5),)], b={"c": np.nan})
    result = p._serialize_params(params)
    assert json.loads(json.dumps(result, allow_nan=False)) == {"a": [2.5, [False], 3, [1.5]], "b": {"c": None}}
    assert type(result) is dict and type(result["b"]) is dict
    assert math.isnan(params.b["c"]) and isinstance(params.a[3], tuple)


def test_other_values_stay_as_they_are():
    marker = object()
    assert p._serialize_params({"a": marker, "b": "text", "c": True})["a"] is marker
    with pytest.raises(AttributeError):
        p._serialize_params(None)


def test_deep_and_cyclic_values_are_refused_cleanly():
    cyclic = []
    cyclic.append(cyclic)
    with pytest.raises(RecursionError):
        p._serialize_params({"a": cyclic})
    deep = current = []
    for _ in range(100_000):
        current.append([])
        current = current[0]
    with pytest.raises(RecursionError):
        p._serialize_params({"a": deep})


DEEP = """
import sys
import lumora.parametrization as p

class Reader(p.DateField):
    @staticmethod
    def _deserialize_param(value, api=None):
        return value

def apart(deep):
    # With a converter of the app's, the stored set is copied first and munchified afterwards.
    p._FIELD_TYPE_MAPPING["own"] = Reader
    try:
        return p._deserialize_params({{"b": {{"type": "own"}}}}, {{"a": deep}})
    finally:
        del p._FIELD_TYPE_MAPPING["own"]

sys.setrecursionlimit({limit})
deep_list = current = []
for _ in range(100_000):
    current.append([])
    current = current[0]
deep_map = current = {{}}
for _ in range(100_000):
    current["a"] = {{}}
    current = current["a"]
calls = {{
    "serialise": lambda deep: p._serialize_params({{"a": deep}}),
    "munchify": lambda deep: p._deserialize_params(None, {{"a": deep}}),
    "copy as munch": lambda deep: p._deserialize_params({{"b": {{"type": "date"}}}}, {{"a": deep}}),
    "copy, then munchify": apart,
}}
for name, call in calls.items():
    for deep in (deep_list, deep_map):
        try:
            call(deep)
            print(name, "returned")
        except RecursionError:
            print(name, "RecursionError")
"""


@pytest.mark.parametrize("limit", [1_000, 200_000, 10_000_000])
def test_deep_values_end_in_a_recursion_error_whatever_the_recursion_limit(limit):
    # In a process of its own: a C stack overflow would end the test run.
    run = subprocess.run([sys.executable, "-c", DEEP.format(limit=limit)], capture_output=True, text=True,
                         timeout=120)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert len(lines) == 8 and all(line.endswith(" RecursionError") for line in lines), run.stdout


NESTED = """
import sys
import threading
import lumora.parametrization as p

class Reader(p.DateField):
    @staticmethod
    def _deserialize_param(value, api=None):
        return value

def apart(deep):
    p._FIELD_TYPE_MAPPING["own"] = Reader
    try:
        return p._deserialize_params({{"b": {{"type": "own"}}}}, {{"a": deep}})
    finally:
        del p._FIELD_TYPE_MAPPING["own"]

def nested(levels, as_map):
    deep = current = {{}} if as_map else []
    for _ in range(levels):
        inner = {{}} if as_map else []
        if as_map:
            current.update(x=1.5, a=inner)
        else:
            current.extend([1.5, inner])
        current = inner
    return deep

def levels_if_equal(a, b):
    # Level by level, without recursion (comparing with == would recurse in C).
    levels = 0
    while a or b:
        if isinstance(a, list):
            assert type(b) is list and len(a) == len(b) == 2 and a[0] == b[0] == 1.5
            a, b = a[1], b[1]
        else:
            assert isinstance(b, dict) and a.keys() == b.keys() and a["x"] == b["x"] == 1.5
            a, b = a["a"], b["a"]
        levels += 1
    return levels

sys.setrecursionlimit({limit})
calls = {{
    "serialise": lambda deep: p._serialize_params({{"a": deep}})["a"],
    "munchify": lambda deep: p._deserialize_params(None, {{"a": deep}}).a,
    "copy as munch": lambda deep: p._deserialize_params({{"b": {{"type": "date"}}}}, {{"a": deep}}).a,
    "copy, then munchify": lambda deep: apart(deep).a,
}}

def run():
    for name, call in calls.items():
        for as_map in (False, True):
            deep = nested({levels}, as_map)
            try:
                print(name, levels_if_equal(call(deep), deep))
            except RecursionError:
                print(name, "RecursionError")

run()
# A thread with the default stack size holds the deepest walk too.
thread = threading.Thread(target=run)
thread.start()
thread.join()
"""


@pytest.mark.parametrize("limit, levels, outcome", [
    (5_000, 4_990, "4990"),
    (5_000, 5_010, "RecursionError"),
    # Past 10,000 levels the walks stop whatever the limit, so that the C stack cannot run out.
    (200_000, 9_990, "9990"),
    (200_000, 10_010, "RecursionError"),
])
def test_the_recursion_limit_bounds_the_walks_up_to_ten_thousand_levels(limit, levels, outcome):
    # The same bound on every interpreter version; in a process of its own, as a C stack
    # overflow would end the test run.
    run = subprocess.run([sys.executable, "-c", NESTED.format(limit=limit, levels=levels)],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert len(lines) == 16 and all(line.endswith(" " + outcome) for line in lines), run.stdout


class Items:
    """A map whose items() gives the entries as they are listed."""

    def __init__(self, *entries):
        self._entries = entries

    def items(self):
        return iter(self._entries)


class ItemsDict(dict):
    def items(self):
        return iter([["a", 1]])


@pytest.mark.parametrize("call, got", [
    (lambda: p._serialize_params(Items(["a", 1])), "list"),
    (lambda: p._serialize_params(Items(("a",))), "tuple of length 1"),
    (lambda: p._serialize_params(Items(("a", 1, 2))), "tuple of length 3"),
    (lambda: p._serialize_params(Items("ab")), "str"),
    (lambda: p._serialize_params({"nested": ItemsDict(a=1)}), "list"),
    (lambda: p._deserialize_summary({"w": Items(["value", 1])}), "list"),
    (lambda: p._deserialize_summary({"w": Items(("value",))}), "tuple of length 1"),
    (lambda: p._deserialize_params(Items(["a", {"type": "date"}]), {"a": "2021-03-04"}), "list"),
])
def test_items_that_are_no_pairs_are_refused(call, got):
    with pytest.raises(TypeError) as error:
        call()
    assert str(error.value) == "items() must give (key, value) tuples, got " + got


def test_items_given_as_pairs_by_any_map():
    assert p._serialize_params(Items(("a", (1,)), ("b", 2))) == {"a": [1], "b": 2}
    assert p._deserialize_summary({"w": Items(("value", 3), ("label", "W"))}) == {"w": {"value": 3}}


def test_entities_and_files_become_their_ids(platform):
    from lumora.dorrin import API, FileResource

    api = API()
    stored = p._serialize_params({"one": api.get_entity(7), "many": [api.get_entity(1), api.get_entity(2)],
                                  "file": FileResource(11, api), "files": [FileResource(12), FileResource(13)]})
    assert stored == {"one": 7, "many": [1, 2], "file": 11, "files": [12, 13]}
    assert platform.requests() == []


# ------------------------------------------------------------------------------------------
# Deserialisation

def test_without_types_every_map_becomes_a_munch():
    params = {"a": {"b": [{"c": 1}]}, "d": "2021-03-04"}
    result = p._deserialize_params(None, params)
    assert type(result) is Munch and result.a.b[0].c == 1 and result.d == "2021-03-04"


def test_typed_values_are_converted_in_a_copy():
    params = {"tab": {"when": "2021-03-04", "text": "2021-03-04", "site": A_MAP, "area": [A_MAP, B_MAP, C_MAP, A_MAP]},
              "rows": [{"p": A_MAP, "n": 1}, {"n": 2}, {"p": None}]}
    types = {"tab.when": {"type": "date"}, "tab.text": {"type": "text"}, "tab.site": {"type": "geo_point"},
             "tab.area": {"type": "geo_polygon"}, "absent": {"type": "date"},
             "rows": {"type": "DynamicArray", "sub_types": {"p": {"type": "geo_point"}, "n": {"type": "number"}}}}
    result = p._deserialize_params(types, params)
    assert result.tab.when == datetime.date(2021, 3, 4) and result.tab.text == "2021-03-04"
    assert isinstance(result.tab.site, GeoPoint) and (result.tab.site.lat, result.tab.site.lon) == (52.0, 4.0)
    assert points(result.tab.area) == [(52.0, 4.0), (52.5, 4.5), (53.0, 4.0)]
    assert isinstance(result.rows[0].p, GeoPoint) and result.rows[2].p is None and "p" not in result.rows[1]
    assert type(result.rows[1]) is Munch
    assert params["tab"]["when"] == "2021-03-04" and params["rows"][0]["p"] is A_MAP


def test_tables_are_read_like_dynamic_arrays():
    result = p._deserialize_params({"t": {"type": "table", "sub_types": {"d": {"type": "date"}}}},
                                   {"t": [{"d": "2021-01-02"}]})
    assert result.t[0].d == datetime.date(2021, 1, 2)


@pytest.mark.parametrize("types, params, error", [
    ({"a": {}}, {"a": 1}, KeyError),
    ({"a": {"type": "DynamicArray"}}, {"a": []}, KeyError),
    ({"a": {"type": "DynamicArray", "sub_types": {"b": {"type": "date"}}}}, {"a": None}, TypeError),
    ({"a": {"type": "DynamicArray", "sub_types": {"b": {"type": "date"}}}}, {"a": [[1]]}, TypeError),
    ({"a": {"type": "generic_entity"}}, {"a": "7"}, TypeError),
    ({"a": {"type": "geo_point"}}, {"a": {"lat": "52", "lon": 4}}, TypeError),
])
def test_deserialisation_errors(types, params, error):
    with pytest.raises(error):
        p._deserialize_params(types, params)


def test_unreadable_values_of_known_shape_stay_as_stored():
    stored = {"lon": 4}
    result = p._deserialize_params({"a": {"type": "geo_point"}, "b": {"type": "unknown"},
                                    "c": {"type": "DynamicArray", "sub_types": {"x": {}}}},
                                   {"a": stored, "b": 1, "c": [{"x": 1}]})
    assert result.a == stored and result.b == 1 and result.c[0].x == 1


def test_flat_entries_and_api_passing():
    seen = []

    class Recording(p.DateField):
        @staticmethod
        def _deserialize_param(value, api=None):
            seen.append(api)
            return value

    api = object()
    original = dict(p._FIELD_TYPE_MAPPING)
    p._FIELD_TYPE_MAPPING["recorded"] = Recording
    try:
        result = p._deserialize_params({"a.b": {"type": "recorded"}}, {"a.b": 1}, api)
    finally:
        p._FIELD_TYPE_MAPPING.clear()
        p._FIELD_TYPE_MAPPING.update(original)
    assert result["a.b"] == 1 and seen == [api]


def test_shared_and_cyclic_stored_values_are_copied_as_they_are():
    shared = {"x": 1}
    result = p._deserialize_params({}, {"a": shared, "b": shared})
    assert result.a is result.b and result.a is not shared
    cyclic = {"n": 1}
    cyclic["self"] = cyclic
    result = p._deserialize_params({}, {"c": cyclic})
    assert result.c.self is result.c


def test_entities_and_files_are_read_with_the_client(platform):
    from lumora.dorrin import API, Entity, FileResource

    api = API()
    result = p._deserialize_params(
        {"e": {"type": "child_entity"}, "es": {"type": "multi_generic_entity"}, "f": {"type": "file"},
         "fs": {"type": "multi_file"}},
        {"e": 7, "es": [1, 2], "f": 11, "fs": []}, api)
    assert isinstance(result.e, Entity) and result.e.id == 7 and [e.id for e in result.es] == [1, 2]
    assert isinstance(result.f, FileResource) and result.f._source_id == 11 and result.f._api is api
    assert result.fs == [] and platform.requests() == []


# ------------------------------------------------------------------------------------------
# Summaries

def test_summaries_keep_the_values_only():
    result = p._deserialize_summary({"w": {"value": 12, "label": "W"}, "c": {}})
    assert type(result) is Munch and result.w == {"value": 12} and result.c == {}
    assert type(result.w) is dict
    with pytest.raises(AttributeError):
        p._deserialize_summary(None)
    with pytest.raises(AttributeError):
        p._deserialize_summary({"w": 5})
