"""Request memoisation in the platform context's cache."""

import contextlib
import hashlib
import json

import pytest

from lumora.errors import InternalError


def read(api, entity_id=10, include_params=True):
    return api._request_entity(entity_id=entity_id, include_params=include_params, privileged=False)


def test_identical_calls_send_one_request_and_share_the_result(platform, api):
    first, second = read(api), read(api)
    assert first is second and len(platform.log) == 1


def test_the_cache_is_the_contexts(platform, dorrin, api):
    cache = dorrin._Context.api_local_cache
    result = read(api)
    assert list(cache.values()) == [result]
    assert all(len(key) == 44 and key.startswith("api-memoize-") for key in cache)


def test_without_params_is_served_by_with_params_never_the_reverse(platform, api):
    with_params = read(api, include_params=True)
    assert read(api, include_params=False) is with_params
    assert len(platform.log) == 1
    read(api, 11, include_params=False)
    read(api, 11, include_params=True)
    assert len(platform.log) == 3


@pytest.mark.parametrize("not_false", [0, None])
def test_only_false_itself_looks_for_the_result_with_params(platform, api, not_false):
    read(api, include_params=True)
    with contextlib.suppress(InternalError):  # the platform refuses properties=0
        api._request_entity(entity_id=10, include_params=not_false, privileged=False)
    assert len(platform.log) == 2


def test_a_hit_with_params_stores_nothing_for_the_call_without(platform, api):
    read(api, include_params=True)
    read(api, include_params=False)
    for entity_id in (1, 2, 11, 12, 13, 20, 21, 30, 1000, 1001):
        read(api, entity_id)
    read(api, include_params=False)
    assert [entry.path for entry in platform.log].count("/api/entities/10/") == 2


def test_first_stored_is_first_dropped_even_when_hit(platform, dorrin, api):
    read(api, 1000)
    for n in range(1, 10):
        read(api, 1000 + n)
        read(api, 1000)
    assert len(dorrin._Context.api_local_cache) == 10
    read(api, 1010)
    assert len(dorrin._Context.api_local_cache) == 10
    read(api, 1000)
    assert [entry.path for entry in platform.log].count("/api/entities/1000/") == 2


def test_values_without_json_form_go_uncached(platform, dorrin, api):
    read(api, 11)
    api.tag = object()
    read(api)
    read(api)
    assert len(platform.log) == 3 and len(dorrin._Context.api_local_cache) == 1


def test_failures_are_not_remembered(platform, api):
    platform.inject("GET", "entities/10/", status=500, times=1)
    with pytest.raises(Exception):
        read(api)
    assert read(api).name == "North bridge"
    assert len(platform.log) == 2


def test_clients_with_equal_attributes_share_entries(platform, dorrin, api):
    read(api)
    read(dorrin.API())
    read(dorrin._API(platform.token, platform.url))
    assert len(platform.log) == 1
    other = dorrin.API()
    other._headers["X-Trace"] = "1"
    read(other)
    assert len(platform.log) == 2


def test_empty_and_none_results_are_stored(platform, api):
    for _ in range(2):
        assert api._request_children_entities(entity_id=1, entity_type_names=["Nope"], include_params=False,
                                              privileged=False, limit=1, offset=0) == (0, [])
        assert api._request_root_entities(entity_type_names=["Nope"], include_params=False, privileged=False,
                                          limit=1, offset=0) == (0, [])
    assert len(platform.log) == 2


def test_a_rename_does_not_show_in_a_memoised_read(platform, api):
    assert api.get_entity(10).name == "North bridge"
    assert api.rename_entity(10, "Old bridge").name == "Old bridge"
    assert api.get_entity(10).name == "North bridge"


def test_key_of_a_call(dorrin, api):
    method = dorrin._API._request_entity.__wrapped__
    target = {"name": "_request_entity", "api_instance": vars(api), "args": [1], "kwargs": {"a": [1, 2]}}
    expected = "api-memoize-" + hashlib.md5(json.dumps(target, sort_keys=True).encode()).hexdigest()
    assert dorrin._serialize_target(method, (api, 1), {"a": (1, 2)}) == expected


@pytest.mark.parametrize("one, other, same", [
    (((), {"x": 1, "y": 2}), ((), {"y": 2, "x": 1}), True),
    (((1,), {"y": 2}), ((), {"x": 1, "y": 2}), False),
    (((), {"x": 1}), ((), {"x": 1.0}), False),
    (((), {"x": 1}), ((), {"x": True}), False),
    (((), {"x": 1}), ((), {"x": "1"}), False),
    (((), {"x": ["é"]}), ((), {"x": ("é",)}), True),
])
def test_what_makes_keys_equal(dorrin, api, one, other, same):
    method = dorrin._API._request_entity
    key = lambda call: dorrin._serialize_target(method, (api, *call[0]), call[1])
    assert (key(one) == key(other)) is same


def test_exactly_ten_methods_are_memoised(dorrin):
    memoised = [name for name, value in vars(dorrin._API).items()
                if hasattr(value, "__wrapped__") and not isinstance(value, staticmethod)]
    assert memoised == ["_get_current_user", "_request_entity", "_request_parent_entity",
                        "_request_children_entities", "_request_sibling_entities", "_request_root_entities",
                        "_request_entity_revisions", "_request_entity_types", "_request_entities_by_type",
                        "_get_file_resource"]
    assert dorrin._API._request_entity.__name__ == "_request_entity"
