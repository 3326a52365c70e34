"""Lazy entities, their parent chain, resolved entity data and entity types."""

import pytest

from lumora.dorrin import Entity
from lumora.errors import EntityNotFoundError

NO_PARAMS = [("properties", "false"), ("param_types", "false"), ("privileged", "false")]
WITH_PARAMS = [("properties", "true"), ("param_types", "true"), ("privileged", "false")]


def test_get_entity_sends_nothing_until_a_value_is_read(platform, api, sent):
    entity = api.get_entity(42)
    assert entity.id == 42 and entity._operations == [("origin", False)]
    assert sent() == []
    with pytest.raises(EntityNotFoundError, match="^Could not find entity with id 42, or you do not have permission to access$"):
        entity.name
    assert sent() == [("GET", "entities/42/", NO_PARAMS)]


@pytest.mark.parametrize("call", [
    lambda api, bad: api.get_entity(bad),
    lambda api, bad: api.get_entity_parent(bad),
    lambda api, bad: api.get_entity_children(bad),
    lambda api, bad: api.get_entity_siblings(bad),
    lambda api, bad: Entity(api, bad, [("origin", False)]),
])
@pytest.mark.parametrize("bad", ["42", True, 42.0, None])
def test_entity_ids_must_be_integers(platform, api, call, bad):
    with pytest.raises(TypeError, match=rf"^Incorrect entity id '{bad}' \(must be integer\)$"):
        call(api, bad)
    assert platform.log == []


def test_values_of_one_answer(platform, api, sent):
    entity = api.get_entity(10)
    assert entity.name == "North bridge"
    assert entity.entity_type == api._request_entity_types()[1]
    assert entity.last_saved_summary == {"span": {"value": 42.5}}
    assert sent() == [("GET", "entities/10/", NO_PARAMS), ("GET", "entity_types/", [])]


def test_params_are_fetched_when_first_needed(platform, api, sent):
    entity = api.get_entity(10)
    entity.name
    params = entity.last_saved_params
    assert params.geometry.span == 42.5 and params["info"]["owner"] == "Province"
    assert sent() == [("GET", "entities/10/", NO_PARAMS), ("GET", "entities/10/", WITH_PARAMS)]
    entity.name
    assert len(sent()) == 2


def test_entity_without_params(platform, api):
    entity = api.get_entity(11)
    for _ in range(2):
        with pytest.raises(AttributeError, match=r"^`params` are not present because the entity type has no "
                                                 r"parametrization, or `include_params` is not set to `True`$"):
            entity.last_saved_params


@pytest.mark.parametrize("entity_id, summary", [(2, {}), (1, {"length": {"value": 12.5}})])
def test_summaries(api, entity_id, summary):
    assert api.get_entity(entity_id).last_saved_summary == summary


def test_missing_summary(api):
    with pytest.raises(AttributeError, match="^`last_saved_summary` is not present$"):
        api.get_entity(11).last_saved_summary


def test_parent_chain_requests_one_parent_per_step(platform, dorrin, api, sent):
    grandparent = api.get_entity(20).parent().parent()
    assert sent() == []
    assert grandparent.name == "Ring road"
    expected = [("GET", "entities/20/parents/", NO_PARAMS), ("GET", "entities/10/parents/", NO_PARAMS)]
    assert sent() == expected
    platform.reset()
    dorrin._Context.api_local_cache.clear()
    api.get_entity(20).parent().parent().id
    assert sent() == expected


def test_only_the_last_parent_step_asks_for_params(platform, api, sent):
    assert api.get_entity(20).parent().parent().last_saved_params == {"info": {"client": "Province"}}
    assert [query for _, _, query in sent()] == [NO_PARAMS, WITH_PARAMS]


def test_parent_does_not_change_the_entity(api):
    entity = api.get_entity(20)
    first, second = entity.parent(), entity.parent()
    assert entity._operations == [("origin", False)]
    assert first is not second and first._operations == second._operations == [("origin", False), ("parent", False)]
    assert entity.name == "Deck" and first.name == "North bridge"


def test_a_root_has_no_parent_when_it_is_read(platform, api):
    parent = api.get_entity_parent(1)
    assert platform.log == []
    with pytest.raises(EntityNotFoundError, match="^Entity 1 has no parent$"):
        parent.name


def test_privileged_parent(platform, api, sent):
    parent = api.get_entity_parent(40, privileged=True)
    assert parent._operations == [("origin", True), ("parent", True)]
    assert parent.name == "Ring road"
    assert sent()[0][2][-1] == ("privileged", "true")


@pytest.mark.parametrize("status", [403, 404])
def test_parent_not_found(platform, api, status):
    platform.inject("GET", "entities/20/parents/", status=status)
    with pytest.raises(EntityNotFoundError, match="^Could not find parent of entity with id 20, or you do not have "
                                                  "permission to access$"):
        api.get_entity(20).parent().name


def test_restricted_entity_needs_privileged(platform, api):
    with pytest.raises(EntityNotFoundError):
        api.get_entity(40).name
    assert api.get_entity(40, privileged=True).name == "Confidential costs"


@pytest.mark.parametrize("relation", ["child", 1, None])
def test_unknown_relation_is_not_implemented(platform, dorrin, api, relation):
    entity = dorrin.Entity(api, 10, [("origin", False), (relation, False)])
    with pytest.raises(NotImplementedError):
        entity.name
    assert platform.log == []


def test_failed_resolution_keeps_what_was_held(platform, api):
    entity = api.get_entity(11)
    entity.name
    held = entity._resolved
    platform.inject("GET", "entities/11/", status=500)
    with pytest.raises(Exception):
        entity.last_saved_params
    assert entity._resolved is held


def test_resolved_entity_from_a_record(dorrin, api):
    record = {"id": 3, "name": "Pier", "entity_type": 4, "entity_type_name": "Section", "properties": {}}
    resolved = dorrin._ResolvedEntity.from_json(api, record)
    assert (resolved.id, resolved.name, resolved._last_saved_params, resolved._last_saved_summary) == (3, "Pier", None, None)
    entity = dorrin.Entity._from_resolved(resolved)
    assert entity._resolved is resolved and entity._operations == [("origin", False)]
    with pytest.raises(KeyError):
        dorrin._ResolvedEntity.from_json(api, {"id": 3, "entity_type": 4, "entity_type_name": "Section"})


def test_resolved_entity_name_is_text(dorrin, api):
    with pytest.raises(TypeError, match="Argument 'name' has incorrect type"):
        dorrin._ResolvedEntity(api, 5, 1, None)


@pytest.mark.parametrize("other, equal", [
    (("Bridge", 2), True),
    (("Bridge", 3), False),
    (("Tunnel", 2), False),
    ("Bridge", False),
])
def test_entity_type_equality(dorrin, other, equal):
    entity_type = dorrin.EntityType("Bridge", 2)
    other = dorrin.EntityType(*other) if isinstance(other, tuple) else other
    assert (entity_type == other) is equal and (entity_type != other) is not equal


def test_entity_type_from_the_type_list_equals_the_one_of_an_entity(dorrin):
    from_list = dorrin.EntityType._from_json({"class_name": "Bridge", "id": 2, "label": "Bridges"})
    assert from_list == dorrin.EntityType("Bridge", 2)
    with pytest.raises(TypeError, match="Argument 'name' has incorrect type"):
        dorrin.EntityType(2, 2)
