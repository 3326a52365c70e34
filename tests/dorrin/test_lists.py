"""Lazy entity lists: children, siblings, root entities and entities of a type."""

import pytest

from lumora.errors import EntityNotFoundError, InternalError

LENGTH = [("properties", "false"), ("param_types", "false"), ("limit", "1"), ("offset", "0"), ("privileged", "false")]


def page(offset, limit=100, params="true", privileged="false", types=()):
    return ([("properties", params), ("param_types", params)] + [("entity_type", t) for t in types]
            + [("limit", str(limit)), ("offset", str(offset)), ("privileged", privileged)])


@pytest.mark.parametrize("relation, origin, names, message", [
    ("root", True, None, "Invalid combination: origin is None if and only if relation == 'root' | 'types'"),
    ("types", True, ["Bridge"], "Invalid combination: origin is None if and only if relation == 'root' | 'types'"),
    ("children", False, None, "Invalid combination: origin is None if and only if relation == 'root' | 'types'"),
    ("siblings", False, None, "Invalid combination: origin is None if and only if relation == 'root' | 'types'"),
    ("types", False, [], "Invalid combination: entity_type_names must be set if relation == 'types'"),
    ("types", False, None, "Invalid combination: entity_type_names must be set if relation == 'types'"),
])
def test_invalid_lists(dorrin, api, relation, origin, names, message):
    with pytest.raises(TypeError, match=f"^{message}$".replace("|", r"\|")):
        dorrin.EntityList(api, relation, api.get_entity(1) if origin else None, names, True)


def test_relation_is_text(dorrin, api):
    with pytest.raises(TypeError, match="Argument 'relation' has incorrect type"):
        dorrin.EntityList(api, 1, None, None, True)


def test_lists_are_made_without_requests(platform, api):
    api.get_entity_children(11), api.get_entity_siblings(11), api.get_root_entities()
    api.get_entities_by_type("Nope"), api.get_entity(1).children()
    assert platform.log == []


def test_iteration_pages_by_hundred(platform, api, sent):
    children = api.get_entity_children(11)
    assert len(children) == 250
    names = [child.name for child in children]
    assert names == [f"Segment {n}" for n in range(1, 251)]
    assert sent() == [("GET", "entities/11/entities/", LENGTH)] + [
        ("GET", "entities/11/entities/", page(offset)) for offset in (0, 100, 200)]


def test_iteration_is_lazy(platform, api):
    iterator = iter(api.get_entity_children(11))
    assert platform.log == []
    next(iterator)
    for _ in range(99):
        next(iterator)
    assert len(platform.log) == 1
    next(iterator)
    assert len(platform.log) == 2


@pytest.mark.parametrize("index, offset, name", [(3, 3, "Segment 4"), (-1, 249, "Segment 250"), (-250, 0, "Segment 1")])
def test_element_access_fetches_only_that_entity(platform, api, sent, index, offset, name):
    assert api.get_entity_children(11)[index].name == name
    assert sent() == [("GET", "entities/11/entities/", LENGTH),
                      ("GET", "entities/11/entities/", page(offset, limit=1))]


@pytest.mark.parametrize("index", [250, -251])
def test_index_out_of_range(platform, api, index):
    with pytest.raises(IndexError, match="^list index out of range$"):
        api.get_entity_children(11)[index]
    assert len(platform.log) == 1


@pytest.mark.parametrize("index, type_name", [("1", "str"), (slice(0, 2), "slice"), (1.0, "float")])
def test_index_must_be_an_integer(platform, api, index, type_name):
    with pytest.raises(TypeError, match=f"^list indices must be integers, not {type_name}$"):
        api.get_entity_children(11)[index]
    assert platform.log == []


def test_empty_list(platform, api):
    children = api.get_entity_children(21)
    for index in (0, -1):
        with pytest.raises(IndexError):
            children[index]
    platform.reset()
    assert [e for e in children] == [] and len(platform.log) == 1


def test_empty_type_filter_answers_locally(platform, api):
    for entities in (api.get_entity_children(1, entity_type_names=[]), api.get_root_entities(entity_type_names=[])):
        assert len(entities) == 0 and list(entities) == []
        with pytest.raises(IndexError):
            entities[0]
    assert platform.log == []


def test_type_filter_is_sent_per_name(platform, api, sent):
    names = [e.name for e in api.get_entity_children(1, entity_type_names=["Bridge", "Tunnel"])]
    assert names == ["North bridge", "South tunnel", "East bridge"]
    assert sent()[0][2] == page(0, types=("Bridge", "Tunnel"))


def test_iteration_stops_at_an_empty_page(platform, api):
    platform.inject("GET", "entities/11/entities/", query={"offset": 200}, body={"count": 500, "results": []})
    assert sum(1 for _ in api.get_entity_children(11)) == 200
    assert len(platform.log) == 3


def test_iteration_follows_the_latest_count(platform, api):
    parent = platform.store.add_entity("Grown", "Folder", parent=1)
    platform.store.add_children(parent, 150, "Section")
    iterator = iter(api.get_entity_children(parent))
    first = [next(iterator) for _ in range(100)]
    platform.store.add_children(parent, 100, "Section")
    assert len(first) + sum(1 for _ in iterator) == 250


def test_an_iterator_that_failed_is_finished(platform, api):
    platform.inject("GET", "entities/11/entities/", query={"offset": 100}, status=500)
    iterator = iter(api.get_entity_children(11))
    with pytest.raises(InternalError):
        for _ in iterator:
            pass
    assert list(iterator) == []


def test_siblings(platform, api, sent):
    assert [e.name for e in api.get_entity(10).siblings()] == ["South tunnel", "East bridge", "Drawings"]
    assert sent()[0][1] == "entities/10/siblings/"


@pytest.mark.parametrize("relation, path, message", [
    ("children", "entities/7/entities/", "Could not find children of entity with id 7, or you do not have permission to access"),
    ("siblings", "entities/7/siblings/", "Could not find siblings of entity with id 7, or you do not have permission to access"),
])
@pytest.mark.parametrize("status", [403, 404])
def test_relation_not_found(platform, api, relation, path, message, status):
    platform.inject("GET", path, status=status)
    with pytest.raises(EntityNotFoundError, match=f"^{message}$"):
        len(getattr(api.get_entity(7), relation)())


def test_children_of_a_bad_id_fail_at_the_call(platform, api):
    with pytest.raises(TypeError):
        api.get_entity_children("11")


def test_root_entities(platform, api, sent):
    assert [e.name for e in api.get_root_entities()] == ["Ring road", "Harbour"]
    assert sent() == [("GET", "entities/", page(0))]


@pytest.mark.parametrize("status, error", [(403, EntityNotFoundError), (404, InternalError), (500, InternalError)])
def test_root_entities_errors(platform, api, status, error):
    platform.inject("GET", "entities/", status=status)
    with pytest.raises(error) as raised:
        len(api.get_root_entities())
    if error is EntityNotFoundError:
        assert str(raised.value) == "Could not find root entities, or you do not have permission to access"


def test_entities_by_type(platform, api, sent):
    bridges = api.get_entities_by_type("Bridge", include_params=False, privileged=True)
    assert [e.name for e in bridges] == ["North bridge", "East bridge"]
    assert sent() == [("GET", "entity_types/", []),
                      ("GET", "entity_types/2/entities/", page(0, params="false", privileged="true"))]


def test_entities_of_an_unknown_type_fail_when_used(platform, api):
    entities = api.get_entities_by_type("bridge")
    assert platform.log == []
    for use in (len, list, lambda e: e[0]):
        with pytest.raises(ValueError, match="^Entity type 'bridge' does not exist$"):
            use(entities)


def test_a_types_list_uses_its_first_name(dorrin, api):
    entities = dorrin.EntityList(api, "types", None, ["Tunnel", "Bridge"], False)
    assert [e.name for e in entities] == ["South tunnel"]


@pytest.mark.parametrize("status", [403, 404])
def test_by_type_pages_have_no_not_found_error(platform, api, status):
    platform.inject("GET", "entity_types/2/entities/", status=status)
    with pytest.raises(InternalError):
        len(api.get_entities_by_type("Bridge"))


def test_a_page_without_params_is_served_by_the_page_with_params(platform, api, sent):
    api.get_entities_by_type("Section", include_params=True)[3]
    api.get_entities_by_type("Section", include_params=False)[3]
    paths = [path for _, path, _ in sent()]
    assert paths.count("entity_types/") == 1 and paths.count("entity_types/4/entities/") == 2


def test_entities_from_a_privileged_list_read_unprivileged(platform, api, sent):
    costs = [e for e in api.get_entity_children(1, include_params=False, privileged=True)
             if e.name == "Confidential costs"][0]
    assert costs._operations == [("origin", False)]
    with pytest.raises(EntityNotFoundError):
        costs.last_saved_params
    assert sent()[-1] == ("GET", "entities/40/", [("properties", "true"), ("param_types", "true"),
                                                 ("privileged", "false")])
    with pytest.raises(ValueError, match="^Entity with id 40 does not have a file.$"):
        costs.get_file()
    assert sent()[-1] == ("GET", "entities/40/download/", [("privileged", "false")])