"""The client object, its query builders and the rules every request follows."""

import urllib.parse

import pytest
import requests

from lumora.errors import EntityNotFoundError, InternalError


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


# Ids are part of REST paths: anything but an integer or a text of digits could steer the
# request elsewhere ("5/../6" deletes entity 6 once the HTTP layer normalises the path).
@pytest.mark.parametrize("call", [
    lambda api, bad: api.delete_entity(bad),
    lambda api, bad: api.rename_entity(bad, "x"),
    lambda api, bad: api.set_entity_params(bad, {}),
    lambda api, bad: api.create_child_entity(bad, "Section", "x"),
    lambda api, bad: api.get_entity_revisions(bad),
    lambda api, bad: api._request_entity(entity_id=bad, include_params=False, privileged=False),
    lambda api, bad: api._request_parent_entity(entity_id=bad, include_params=False, privileged=False),
    lambda api, bad: api._request_children_entities(entity_id=bad, entity_type_names=None, include_params=False,
                                                    privileged=False, limit=1, offset=0),
    lambda api, bad: api._request_sibling_entities(entity_id=bad, entity_type_names=None, include_params=False,
                                                   privileged=False, limit=1, offset=0),
    lambda api, bad: api._request_entities_by_type(entity_type_id=bad, include_params=False, privileged=False,
                                                   limit=1, offset=0),
    lambda api, bad: api._get_file_resource(source_id=bad),
    lambda api, bad: api._get_file_by_source_id(source_id=bad),
])
@pytest.mark.parametrize("bad", ["5/../6", "6?privileged=true", "", " 6", "٦", 6.0, True, None])
def test_ids_that_are_not_integers_are_refused_before_any_request(platform, api, call, bad):
    with pytest.raises(TypeError, match=r"^Incorrect (entity|entity type|source) id '.*' \(must be integer\)$"):
        call(api, bad)
    assert platform.log == []


def test_dot_segments_cannot_steer_a_delete(platform, api):
    with pytest.raises(TypeError, match="Incorrect entity id '21/../12'"):
        api.delete_entity("21/../12")
    assert platform.store.entity(12) is not None and platform.store.entity(21) is not None


def test_a_text_of_digits_is_an_id(platform, api, sent):
    api.delete_entity("21")
    assert sent() == [("DELETE", "entities/21/", [("privileged", "false")])]
    assert platform.store.entity(21) is None


def test_view_type_stays_one_query_value(platform, api):
    api._generate_temporary_file_urls(view_type="web&privileged=true#x")
    assert platform.log[0].query == [("view_type", "web&privileged=true#x")]

