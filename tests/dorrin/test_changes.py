"""Entity changes: create a child, set params, rename, delete."""

import pytest

from lumora.errors import EntityCreateError, EntityDeleteError, EntityReviseError, InternalError

PRIVILEGED_FALSE = [("privileged", "false")]


def test_create_a_child(platform, api, sent):
    child = api.create_child_entity(1, "Section", "S1")
    assert sent() == [("GET", "entity_types/", []), ("POST", "entities/1/entities/", PRIVILEGED_FALSE)]
    body = platform.log[-1].json
    assert list(body) == ["name", "entity_type", "properties"]
    assert body == {"name": "S1", "entity_type": 4, "properties": {}}
    assert child.name == "S1" and child.entity_type.name == "Section"
    assert len(platform.log) == 2  # the new child arrives resolved


def test_create_makes_one_entity(platform, api):
    before = len(platform.store.entities)
    child = api.create_child_entity(1, "Section", "S1", params={"load": {"q": 3}})
    assert len(platform.store.entities) == before + 1
    assert platform.store.entity(child.id)["properties"] == {"load": {"q": 3}}


def test_create_answered_200(platform, api):
    record = {"id": 77, "name": "S1", "entity_type": 4, "entity_type_name": "Section"}
    platform.inject("POST", "entities/1/entities/", status=200, body=record)
    assert api.create_child_entity(1, "Section", "S1").id == 77


@pytest.mark.parametrize("params", [{"name": "x"}, {"filename": "a.txt"}, {"name": "x", "filename": "a.txt"}])
def test_create_refuses_blacklisted_params_before_any_request(platform, api, params):
    with pytest.raises(EntityCreateError, match=r"^Not allowed to use '(name|filename)' as param on an entity\.$"):
        api.create_child_entity(1, "Section", "S1", params=params)
    assert platform.log == []


def test_empty_blacklisted_values_are_sent_as_params(platform, api):
    api.create_child_entity(1, "Section", "S1", params={"name": "", "filename": None, "a": 1})
    assert platform.log[-1].json["properties"] == {"name": "", "filename": None, "a": 1}


@pytest.mark.parametrize("extra, expected", [
    ({"filename": "plan.pdf"}, ["name", "entity_type", "properties", "filename"]),
    ({"filename": ""}, ["name", "entity_type", "properties"]),
    ({"colour": "red"}, ["name", "entity_type", "properties"]),
])
def test_create_filename_option(platform, api, extra, expected):
    api.create_child_entity(1, "Document", "Plan", **extra)
    assert list(platform.log[-1].json) == expected


def test_create_with_an_unknown_type_sends_no_post(platform, api, sent):
    with pytest.raises(ValueError, match="^Entity type 'section' does not exist$"):
        api.create_child_entity(1, "section", "S1")
    assert [method for method, _, _ in sent()] == ["GET"]


def test_set_params(platform, api, sent):
    entity = api.set_entity_params(20, {"load": {"q": 8}})
    assert sent() == [("PATCH", "entities/20/", PRIVILEGED_FALSE)]
    assert platform.log[-1].json == {"properties": {"load": {"q": 8}}}
    assert entity.last_saved_params == {"load": {"q": 8}}
    api.set_entity_params(20, {})
    assert platform.log[-1].json == {"properties": {}}


def test_set_params_refuses_blacklisted_params(platform, api):
    with pytest.raises(EntityReviseError, match=r"^Not allowed to use 'filename' as param on an entity\.$"):
        api.set_entity_params(42, {"filename": "x"})
    with pytest.raises(AttributeError):
        api.set_entity_params(42, None)
    assert platform.log == []


def test_rename(platform, api, sent):
    entity = api.get_entity(10)
    assert entity.name == "North bridge"
    renamed = entity.rename("Old bridge")
    assert sent()[-1] == ("POST", "entities/10/rename/", PRIVILEGED_FALSE)
    assert platform.log[-1].json == {"name": "Old bridge"}
    assert renamed.name == "Old bridge" and entity.name == "North bridge"


def test_rename_name_is_text(platform, api):
    with pytest.raises(TypeError, match="Argument 'name' has incorrect type"):
        api.rename_entity(10, 5)
    assert platform.log == []
    with pytest.raises(InternalError):  # the platform refuses a null name
        api.rename_entity(10, None)
    assert platform.log[-1].json == {"name": None}


def test_delete(platform, api, sent):
    assert api.get_entity(21).delete() is None
    assert sent() == [("DELETE", "entities/21/", PRIVILEGED_FALSE)]
    assert platform.store.entity(21) is None and platform.log[-1].body == b""


CHANGES = {
    "create": (lambda api: api.create_child_entity(42, "Section", "S1"), "POST", "entities/42/entities/",
               EntityCreateError, "Could not create entity, or you do not have permission"),
    "set params": (lambda api: api.set_entity_params(42, {}), "PATCH", "entities/42/", EntityReviseError,
                   "Could not create a new revision for entity with id 42, or you do not have permission"),
    "rename": (lambda api: api.rename_entity(42, "x"), "POST", "entities/42/rename/", EntityReviseError,
               "Could not rename entity with id 42, or you do not have permission"),
    "delete": (lambda api: api.delete_entity(42), "DELETE", "entities/42/", EntityDeleteError,
               "Could not delete entity with id 42, or you do not have permission"),
}


@pytest.mark.parametrize("change", CHANGES)
@pytest.mark.parametrize("status", [403, 404])
def test_change_refused(platform, api, change, status):
    call, method, path, error, message = CHANGES[change]
    platform.inject(method, path, status=status)
    with pytest.raises(error) as raised:
        call(api)
    assert str(raised.value) == message


@pytest.mark.parametrize("change", CHANGES)
@pytest.mark.parametrize("status", [500, 202])
def test_change_with_an_unexpected_status(platform, api, change, status):
    call, method, path, _, _ = CHANGES[change]
    platform.inject(method, path, status=status)
    with pytest.raises(InternalError, match=f"^The platform answered {method} {path} with status {status}$"):
        call(api)


@pytest.mark.parametrize("change", CHANGES)
def test_only_200_is_a_success(platform, api, change):
    call, method, path, _, _ = CHANGES[change]
    record = {"id": 77, "name": "S1", "entity_type": 4, "entity_type_name": "Section"}
    platform.inject(method, path, status=201, body=record)
    with pytest.raises(InternalError, match=f"^The platform answered {method} {path} with status 201$"):
        call(api)


def test_privileged_changes(platform, api, sent):
    entity = api.get_entity(40, privileged=True)
    child = entity.create_child("Section", "Line item", privileged=True)
    assert child._operations == [("origin", False)]
    entity.set_params({"costs": {"total": 1}}, privileged=True)
    entity.rename("Costs", privileged=True)
    child.delete(privileged=True)
    assert {query[-1] for method, _, query in sent() if method != "GET"} == {("privileged", "true")}


def test_create_child_of_an_entity_reached_through_a_relation(platform, api, sent):
    api.get_entity(20).parent().create_child("Section", "Bearing")
    assert [path for _, path, _ in sent()] == ["entities/20/parents/", "entity_types/", "entities/10/entities/"]
