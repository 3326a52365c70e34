"""The client object, its query builders and the rules every request follows."""

import urllib.parse

import pytest
import requests

from lumora import dorrin
from lumora.errors import (EntityCreateError, EntityDeleteError, EntityNotFoundError, EntityReviseError,
                           InternalError)


def test_api_takes_token_and_address_from_the_context(platform, dorrin):
    api = dorrin.API()
    assert api.host == platform.url
    assert api._headers["Authorization"] == f"Bearer {platform.token}"
    assert "User-Agent" in api._headers
    assert vars(api) == {"_headers": api._headers, "host": platform.url}
    assert platform.log == []


def test_api_without_token_does_not_read_the_address(platform, dorrin, monkeypatch):
    from lumora import core

    monkeypatch.setattr(core._Context, "job_token", None)
    monkeypatch.setattr(dorrin, "_get_api_endpoint", lambda: pytest.fail("address read"))
    with pytest.raises(EnvironmentError, match="^Job token is not set$"):
        dorrin.API()


def test_api_with_an_empty_token_is_made(platform, dorrin, monkeypatch):
    from lumora import core

    monkeypatch.setattr(core._Context, "job_token", "")
    assert dorrin.API().host == platform.url


@pytest.mark.parametrize("token, host, name", [(1, "h/", "token"), ("t", b"h/", "host")])
def test_client_arguments_are_text(dorrin, token, host, name):
    with pytest.raises(TypeError, match=f"Argument '{name}' has incorrect type"):
        dorrin._API(token, host)


@pytest.mark.parametrize("flag, value", [(True, "true"), (False, "false")])
def test_privileged_query(dorrin, flag, value):
    assert dorrin._API._privileged_query_params(flag) == {"privileged": value}


@pytest.mark.parametrize("options, expected", [
    (dict(include_params=False, privileged=True),
     "properties=false&param_types=false&privileged=true"),
    (dict(include_params=True, privileged=False, entity_type_names=["Bridge", "Tunnel"], limit=100, offset=0),
     "properties=true&param_types=true&entity_type=Bridge&entity_type=Tunnel&limit=100&offset=0&privileged=false"),
    (dict(include_params=True, privileged=False, limit=0),
     "properties=true&param_types=true&limit=0&privileged=false"),
])
def test_entity_query(dorrin, options, expected):
    query = dorrin._API("t", "h/")._entity_query_params(**options)
    assert urllib.parse.urlencode(query, doseq=True) == expected


def test_entity_query_refuses_offset_without_limit(dorrin):
    with pytest.raises(TypeError, match="^Not possible to use offset is not None together with limit is None$"):
        dorrin._API("t", "h/")._entity_query_params(include_params=True, privileged=False, offset=0)


def test_requests_carry_the_job_headers(platform, api):
    api.get_entity(10).name
    api.get_current_user()
    for entry in platform.log:
        assert entry.headers["Authorization"] == f"Bearer {platform.token}"
        assert entry.headers["User-Agent"] == api._headers["User-Agent"]


@pytest.mark.parametrize("status", [403, 404])
def test_not_found_statuses(platform, api, status):
    platform.inject("GET", "entities/10/", status=status)
    with pytest.raises(EntityNotFoundError) as error:
        api.get_entity(10).name
    assert str(error.value) == "Could not find entity with id 10, or you do not have permission to access"


@pytest.mark.parametrize("status", [204, 401, 500, 503])
def test_unexpected_status_says_what_failed(platform, api, status):
    platform.inject("GET", "entities/10/", status=status)
    with pytest.raises(InternalError) as error:
        api.get_entity(10).name
    assert str(error.value) == f"The platform answered GET entities/10/ with status {status}"


def test_a_wrong_token_is_an_internal_error_naming_401(platform, dorrin):
    api = dorrin._API("not-the-token", platform.url)
    with pytest.raises(InternalError, match="status 401"):
        api.get_entity(10).name


def test_time_out_reaches_the_caller_and_nothing_is_retried(platform, api, dorrin, monkeypatch):
    monkeypatch.setattr(dorrin, "_REQUEST_TIMEOUT", 0.2)
    platform.inject("GET", "entities/10/", delay=1)
    with pytest.raises(requests.exceptions.Timeout):
        api.get_entity(10).name
    assert len(platform.requests("GET", "entities/10/")) == 1


def test_malformed_body_reaches_the_caller(platform, api):
    platform.inject("GET", "entities/10/", body="{not json")
    with pytest.raises(ValueError):
        api.get_entity(10).name
    assert len(platform.log) == 1


def _children(api, id_):
    return api._request_children_entities(entity_id=id_, entity_type_names=None, include_params=False,
                                          privileged=False, limit=1, offset=0)


def _siblings(api, id_):
    return api._request_sibling_entities(entity_id=id_, entity_type_names=None, include_params=False,
                                         privileged=False, limit=1, offset=0)


def _by_type(api, id_):
    return api._request_entities_by_type(entity_type_id=id_, include_params=False, privileged=False,
                                         limit=1, offset=0)


# Requests that write an id into their path as its text, without a test of its kind: the path
# (with {} for the id) and the error the platform's 404 for it gives, with its message.
PATH_REQUESTS = {
    "delete": (lambda api, id_: api.delete_entity(id_), "entities/{}/", EntityDeleteError,
               "Could not delete entity with id {}, or you do not have permission"),
    "rename": (lambda api, id_: api.rename_entity(id_, "x"), "entities/{}/rename/", EntityReviseError,
               "Could not rename entity with id {}, or you do not have permission"),
    "set params": (lambda api, id_: api.set_entity_params(id_, {}), "entities/{}/", EntityReviseError,
                   "Could not create a new revision for entity with id {}, or you do not have permission"),
    "create": (lambda api, id_: api.create_child_entity(id_, "Section", "x"), "entities/{}/entities/",
               EntityCreateError, "Could not create entity, or you do not have permission"),
    "revisions": (lambda api, id_: api.get_entity_revisions(id_), "entities/{}/revisions/", EntityNotFoundError,
                  "Could not obtain revisions of entity with id {}, or you do not have permission to access"),
    "children": (_children, "entities/{}/entities/", EntityNotFoundError,
                 "Could not find children of entity with id {}, or you do not have permission to access"),
    "siblings": (_siblings, "entities/{}/siblings/", EntityNotFoundError,
                 "Could not find siblings of entity with id {}, or you do not have permission to access"),
    "by type": (_by_type, "entity_types/{}/entities/", InternalError,
                "The platform answered GET entity_types/{}/entities/ with status 404"),
    "file resource": (lambda api, id_: api._get_file_resource(source_id=id_), "files/{}/", FileNotFoundError,
                      "Could not retrieve file."),
    "resource filename": (lambda api, id_: dorrin.FileResource(id_, api).filename, "files/{}/", FileNotFoundError,
                          "Could not retrieve file."),
}


@pytest.fixture
def prepared(platform, dorrin):
    """The paths of the addresses that the HTTP session sent, as it prepared them."""
    seen = []
    hook = lambda response, *args, **kwargs: seen.append(urllib.parse.urlsplit(response.request.url).path)
    dorrin._Context.session.hooks["response"].append(hook)
    yield seen
    dorrin._Context.session.hooks["response"].remove(hook)


@pytest.mark.parametrize("request_name", PATH_REQUESTS)
@pytest.mark.parametrize("id_", [6.0, True, None, "abc"])
def test_ids_are_sent_as_their_text_and_the_platform_decides(platform, api, prepared, request_name, id_):
    call, path, error, message = PATH_REQUESTS[request_name]
    with pytest.raises(error) as raised:
        call(api, id_)
    assert str(raised.value) == message.format(id_)
    assert prepared[-1] == "/api/" + path.format(id_)


@pytest.mark.parametrize("id_, segment", [
    (-5, "-5"),
    ("a-b.c_d~e", "a-b.c_d~e"),
    ("a+b!c*d'e(f)", "a%2Bb%21c%2Ad%27e%28f%29"),
    ("21/../12", "21%2F..%2F12"),
    ("6?privileged=true", "6%3Fprivileged%3Dtrue"),
    ("6#x", "6%23x"),
    (" 6", "%206"),
    ("..x", "..x"),
    ("%2e%2e", "%252e%252e"),
    ("\u0666", "%D9%A6"),
])
def test_an_id_stays_one_path_segment(platform, api, prepared, dorrin, id_, segment):
    with pytest.raises(EntityDeleteError):
        api.delete_entity(id_)
    assert prepared == ["/api/entities/" + segment + "/"]
    assert platform.store.entity(12) is not None and platform.store.entity(21) is not None
    url = api._get_file_by_source_id(source_id=id_)._url
    sent = dorrin._Context.session.prepare_request(requests.Request("GET", url)).url
    assert urllib.parse.urlsplit(sent).path == "/api/files/" + segment + "/download/"


@pytest.mark.parametrize("request_name", [*PATH_REQUESTS, "file by source id", "resource file"])
@pytest.mark.parametrize("id_", [".", ".."])
def test_a_dot_segment_is_refused_before_its_request(platform, api, request_name, id_):
    call = {"file by source id": lambda api, id_: api._get_file_by_source_id(source_id=id_),
            "resource file": lambda api, id_: dorrin.FileResource(id_, api).file}.get(request_name)
    call = call or PATH_REQUESTS[request_name][0]
    with pytest.raises(ValueError, match=rf"^Incorrect (entity|entity type|source) id '{id_}' "
                                         r"\(a dot segment names another path\)$"):
        call(api, id_)
    # Create looks its entity type up first.
    assert [entry.api_path for entry in platform.log] == (["entity_types/"] if request_name == "create" else [])


class _Unserialisable(dict):
    def items(self):
        raise RuntimeError("not serialisable")


# The steps a request takes before it is sent come before the refusal of a dot segment as its id.
@pytest.mark.parametrize("call, error, message", [
    (lambda api: api.set_entity_params("..", {"name": "x"}), EntityReviseError,
     "Not allowed to use 'name' as param on an entity."),
    (lambda api: api.set_entity_params("..", None), AttributeError, None),
    (lambda api: api.set_entity_params("..", _Unserialisable()), RuntimeError, "not serialisable"),
    (lambda api: api.create_child_entity("..", "Section", "S1", params={"filename": "f.txt"}), EntityCreateError,
     "Not allowed to use 'filename' as param on an entity."),
    (lambda api: api.create_child_entity("..", "No such type", "S1"), ValueError,
     "Entity type 'No such type' does not exist"),
    (lambda api: api.create_child_entity(".", "Section", "S1", params=_Unserialisable(a=1)), RuntimeError,
     "not serialisable"),
    (lambda api: api._request_children_entities(entity_id="..", entity_type_names=None, include_params=True,
                                                privileged=False, limit=None, offset=0), TypeError,
     "Not possible to use offset is not None together with limit is None"),
    (lambda api: api._request_sibling_entities(entity_id=".", entity_type_names=None, include_params=True,
                                               privileged=False, limit=None, offset=5), TypeError,
     "Not possible to use offset is not None together with limit is None"),
])
def test_a_dot_segment_is_refused_after_the_steps_before_sending(platform, api, call, error, message):
    with pytest.raises(error) as raised:
        call(api)
    if message is not None:
        assert str(raised.value) == message
    assert all(entry.method == "GET" and entry.api_path == "entity_types/" for entry in platform.log)


@pytest.mark.parametrize("relation", ["_request_children_entities", "_request_sibling_entities"])
def test_an_empty_type_filter_answers_a_dot_segment_id_too(platform, api, relation):
    assert getattr(api, relation)(entity_id="..", entity_type_names=[], include_params=True, privileged=False,
                                  limit=None, offset=0) == (0, [])
    assert platform.log == []


def test_a_text_of_digits_is_an_id(platform, api, sent):
    api.delete_entity("21")
    assert sent() == [("DELETE", "entities/21/", [("privileged", "false")])]
    assert platform.store.entity(21) is None


def test_view_type_stays_one_query_value(platform, api):
    api._generate_temporary_file_urls(view_type="web&privileged=true#x")
    assert platform.log[0].query == [("view_type", "web&privileged=true#x")]

