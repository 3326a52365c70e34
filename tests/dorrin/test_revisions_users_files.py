"""Entity revisions, the current user, entity files and file-manager resources."""

import datetime

import pytest

from lumora.errors import EntityNotFoundError, InternalError

# --------------------------------------------------------------------------------------------
# Revisions


def test_revisions_in_platform_order(platform, api, sent):
    revisions = api.get_entity_revisions(10)
    assert sent() == [("GET", "entities/10/revisions/", [("param_types", "true"), ("privileged", "false")])]
    assert [r.created_date for r in revisions] == [
        datetime.datetime(2021, 3, 4, 5, 6, 7, 123456),
        datetime.datetime(2021, 3, 4, 5, 6, 7, 500000),
        datetime.datetime(2022, 1, 10, 12, 0, 0),  # stored on a whole second: no fraction
    ]
    assert revisions[0].params.geometry.span == 40 and revisions[2].params == {
        "geometry": {"span": 42.5, "deck_width": 12}, "info": {"owner": "Province"}}


def test_revisions_are_memoised_and_privileged_is_keyword_only(platform, api, sent):
    assert api.get_entity_revisions(11) == [] and api.get_entity_revisions(11) is api.get_entity_revisions(11)
    assert len(platform.log) == 1
    api.get_entity_revisions(40, privileged=True)
    assert sent()[-1][2] == [("param_types", "true"), ("privileged", "true")]
    with pytest.raises(TypeError):
        api.get_entity_revisions(10, True)


def test_entity_revisions_shortcut(platform, api):
    assert len(api.get_entity(20).revisions()) == 1 and len(platform.log) == 1


@pytest.mark.parametrize("status, error", [(403, EntityNotFoundError), (404, EntityNotFoundError),
                                           (500, InternalError), (204, InternalError)])
def test_revision_errors(platform, api, status, error):
    platform.inject("GET", "entities/42/revisions/", status=status)
    with pytest.raises(error) as raised:
        api.get_entity_revisions(42)
    if error is EntityNotFoundError:
        assert str(raised.value) == ("Could not obtain revisions of entity with id 42, or you do not have "
                                     "permission to access")


@pytest.mark.parametrize("created_at, error", [
    ("2021-03-04T05:06:07+01:00", ValueError),
    ("2021-03-04T05:06:07.1234567Z", ValueError),
    ("2021-03-04 05:06:07Z", ValueError),
    (None, TypeError),
])
def test_bad_revision_timestamps(platform, api, created_at, error):
    record = {"param_types": {}, "properties": {}, "created_at": created_at}
    platform.inject("GET", "entities/10/revisions/", body=[record])
    with pytest.raises(error):
        api.get_entity_revisions(10)


def test_revision_records_must_be_objects(dorrin, api):
    with pytest.raises(TypeError):
        dorrin.EntityRevision._from_json(api, None)
    with pytest.raises(KeyError, match="created_at"):
        dorrin.EntityRevision._from_json(api, {"param_types": None, "properties": {}})


# --------------------------------------------------------------------------------------------
# Current user


def test_current_user(platform, api, sent):
    user = api.get_current_user()
    assert (user.first_name, user.last_name, user.email, user.job_title) == (
        "Ada", "Lovelace", "ada@example.org", "Structural engineer")
    assert user.full_name == "Ada Lovelace"
    assert api.get_current_user() is user
    assert sent() == [("GET", "users/current/", [])] and platform.log[0].query_string == ""


@pytest.mark.parametrize("status", [204, 401, 403, 500])
def test_current_user_errors_are_retried_on_the_next_call(platform, api, status):
    platform.inject("GET", "users/current/", status=status, times=1)
    with pytest.raises(ValueError, match=r"^Could not retrieve current user\.$"):
        api.get_current_user()
    assert api.get_current_user().first_name == "Ada"


def user(dorrin, **changes):
    values = dict(first_name="Ada", last_name="Lovelace", email=None, job_title="Engineer")
    values.update(changes)
    return dorrin.User(**values)


@pytest.mark.parametrize("changes, equal", [({}, True), ({"job_title": "Manager"}, False), ({"email": ""}, False)])
def test_user_equality(dorrin, changes, equal):
    assert (user(dorrin) == user(dorrin, **changes)) is equal
    assert (user(dorrin) != user(dorrin, **changes)) is not equal


def test_user_is_not_a_dict(dorrin):
    values = dict(first_name="Ada", last_name="Lovelace", email=None, job_title="Engineer")
    assert user(dorrin) != values and values != user(dorrin)


@pytest.mark.parametrize("first, last, full", [("Ada", "", "Ada "), ("", "Lovelace", " Lovelace")])
def test_full_name(dorrin, first, last, full):
    assert user(dorrin, first_name=first, last_name=last).full_name == full


def test_user_values_are_text(dorrin):
    with pytest.raises(TypeError, match="Argument 'email' has incorrect type"):
        user(dorrin, email=5)


# --------------------------------------------------------------------------------------------
# Entity files and file resources


def test_entity_file_is_fetched_without_the_job_token(platform, api, sent):
    file = api.get_entity_file(30)
    assert sent() == [("GET", "entities/30/download/", [("privileged", "false")])]
    assert file.getvalue() == "General arrangement of the ring road.\n"
    download = platform.log[-1]
    assert download.path.startswith("/storage/download/") and not download.authorized


@pytest.mark.parametrize("bad", [True, "7", 7.0])
def test_entity_file_id_must_be_an_integer(platform, api, bad):
    with pytest.raises(TypeError, match=rf"^Incorrect entity id '{bad}' \(must be integer\)$"):
        api.get_entity_file(bad)
    assert platform.log == []


@pytest.mark.parametrize("status", [204, 403, 404, 500])
def test_entity_without_file(platform, api, status):
    platform.inject("GET", "entities/7/download/", status=status)
    with pytest.raises(ValueError, match=r"^Entity with id 7 does not have a file\.$"):
        api.get_entity_file(7)


def test_entity_file_of_a_privileged_entity(platform, api, sent):
    assert api.get_entity(40, privileged=True).get_file().getvalue().startswith("item,total")
    assert sent()[0] == ("GET", "entities/40/download/", [("privileged", "true")])


def test_file_resource_file_needs_no_request(platform, dorrin, api):
    file = dorrin.FileResource(5).file
    assert platform.log == []
    assert file.source == platform.url + "files/5/download/"
    assert file._headers == {"User-Agent": api._headers["User-Agent"], "Authorization": api._headers["Authorization"]}
    assert file.getvalue() == "case,q\nLC1,5\nLC2,7.5\n"
    assert platform.log[0].authorized


def test_file_resource_filename_is_memoised(platform, dorrin, api, sent):
    assert dorrin.FileResource(5, api).filename == "loads.csv"
    assert dorrin.FileResource(5, api).filename == "loads.csv"
    assert dorrin.FileResource(5).filename == "loads.csv"
    assert sent() == [("GET", "files/5/", [])]


def test_file_resource_record(dorrin, api):
    record = api._get_file_resource(source_id=6)
    assert (record.source_id, record.scope, record.entity_id, record.filename) == (6, "workspace", None, "standards.txt")


def test_missing_file_resource(platform, dorrin, api):
    with pytest.raises(FileNotFoundError, match=r"^Could not retrieve file\.$"):
        dorrin.FileResource(99, api).filename


def test_file_resource_records_are_checked(dorrin):
    with pytest.raises(TypeError):
        dorrin._FileResource._from_json(5, None)
    with pytest.raises(KeyError, match="filename"):
        dorrin._FileResource._from_json(5, {"scope": "entity", "entity_id": 1})
    with pytest.raises(TypeError, match="Argument 'scope' has incorrect type"):
        dorrin._FileResource(source_id=5, scope=1, entity_id=None, filename=None)


def test_file_resource_filename_must_be_text(platform, dorrin, api):
    platform.inject("GET", "files/5/", body={"scope": "entity", "entity_id": 1, "filename": 12})
    with pytest.raises(TypeError):
        dorrin.FileResource(5, api).filename
