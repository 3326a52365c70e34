"""Reading, replacing and adding values of nested parameter sets by dotted keys."""
import pytest
from munch import Munch

import lumora.parametrization as p

MISSING = object()


@pytest.mark.parametrize("params, key, expected", [
    ({"a": {"b": 1}}, "a.b", 1),
    ({"x": {"y": None}}, "x.y", None),
    ({"a.b": 5}, "a.b", 5),
    ({"a": {}, "a.b": 5}, "a.b", 5),
    ({"a": {"x": 1}, "a.b": 5}, "a.b", 5),
    ({"a": {"": {"b": 2}}}, "a..b", 2),
    ({"": 3}, "", 3),
    (Munch(a=Munch(b=[1, 2])), "a.b", [1, 2]),
    ({"a": {"b": 1}}, "a.c", MISSING),
    ({"a": {"b.c": 1}}, "a.b.c", MISSING),
    ({}, "a", MISSING),
])
def test_read(params, key, expected):
    if expected is MISSING:
        with pytest.raises(p._ParamNotFoundError) as error:
            p._get_key_recursive(params, key)
        assert error.value._key == key and str(error.value) == ""
    else:
        assert p._get_key_recursive(params, key) == expected


def test_read_gives_the_level_itself_and_never_indexes_lists():
    params = {"a": {"b": 1}}
    assert p._get_key_recursive(params, "a") is params["a"]
    with pytest.raises(TypeError):
        p._get_key_recursive({"a": [10, 20]}, "a.0")
    with pytest.raises(TypeError):
        p._get_key_recursive({"a": None}, "a.b")


@pytest.mark.parametrize("params, key, expected", [
    ({"g": {"g": 1, "h": 2}}, "g.g", {"g": {"g": "v", "h": 2}}),
    ({"g": {"h": {"g": 1}}}, "g.h.g", {"g": {"h": {"g": "v"}}}),
    ({"a": {}}, "a.b", {"a": {"b": "v"}}),
    ({}, "a.b", {}),
    ({"a.b": 1}, "a.b", {"a.b": "v"}),
    ({"a": {"x": 1}, "a.b": 5}, "a.b", {"a": {"x": 1, "b": "v"}, "a.b": 5}),
    ({"a": {"b": {"c": 1}}}, "a.b", {"a": {"b": "v"}}),
])
def test_replace(params, key, expected):
    assert p._set_key_recursive(params, key, "v") is None
    assert params == expected


@pytest.mark.parametrize("params, keys, expected", [
    ({}, "a.b", {"a": {"b": "v"}}),
    ({"a": {"b": 1}}, "a.c", {"a": {"b": 1, "c": "v"}}),
    ({"a": {"b": 1}}, ["a", "c"], {"a": {"b": 1, "c": "v"}}),
    ({"a": {"b": 1}}, ("a", "c"), {"a": {"b": 1, "c": "v"}}),
    ({"a": {"b": 1}}, "a", {"a": "v"}),
    ({}, [1, 2], {1: {2: "v"}}),
])
def test_add(params, keys, expected):
    assert p._add_key_recursive(params, keys, "v") is params
    assert params == expected


@pytest.mark.parametrize("params, error", [
    ({"a": 3}, TypeError),
    ({"a": Munch()}, TypeError),
    ({"a": None}, AttributeError),
])
def test_add_refuses_levels_that_are_no_plain_maps(params, error):
    before = repr(params)
    with pytest.raises(error):
        p._add_key_recursive(params, "a.b.c", "v")
    assert repr(params) == before


def test_add_messages_and_empty_keys():
    with pytest.raises(TypeError, match=r"^Argument 'dictionary' has incorrect type \(expected dict, got int\)$"):
        p._add_key_recursive({"a": 3}, "a.b", 1)
    with pytest.raises(IndexError):
        p._add_key_recursive({}, [], 1)
