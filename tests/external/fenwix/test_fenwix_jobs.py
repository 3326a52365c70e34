"""The job protocol against the local platform: create, upload, start, poll, result."""

import json
import math
import types

import pytest
import requests

from localplatform.jobs import Base64Value, write_result_file
from lumora import core
from lumora.errors import ExecutionError
from lumora.external import fenwix

pytestmark = pytest.mark.usefixtures("clock")


def job_requests(platform):
    """(method, path, carries Authorization) of every job request, in order."""
    return [(r.method, r.path, r.authorized) for r in platform.log
            if r.path.startswith(("/api/jobs/", "/workers/"))]


# --------------------------------------------------------------------------------------------
# The whole road


def test_in_memory_queue_whole_road(platform, probe_class, fenwix_log):
    platform.workers.script("tavrel", pending=2, result={"answer": 42})
    probe = probe_class("tavrel", {"b": 2, "a": 1})
    probe.execute(timeout=30)

    assert probe._result_content == {"answer": 42}
    job = platform.workers.last
    assert job_requests(platform) == [
        ("POST", "/api/jobs/tavrel/", True),
        ("POST", f"/workers/upload/{job.key}/", False),
        ("POST", f"/api/jobs/tavrel/{job.id}/start/", True),
        ("GET", f"/api/jobs/tavrel/{job.id}", True),
        ("GET", f"/api/jobs/tavrel/{job.id}", True),
        ("GET", f"/api/jobs/tavrel/{job.id}", True),
        ("GET", f"/workers/results/{job.result_key}/", False),
    ]
    create = platform.requests("POST", "jobs/tavrel/")[0]
    assert create.json == {}
    assert create.headers["User-Agent"] == core._get_requests_user_agent_header()["User-Agent"]
    # The in-memory document: members in order, then the protocol's two members.
    assert list(job.content.items()) == [("b", 2), ("a", 1), ("version", 1), ("execution_timeout", 30)]
    assert job.upload_form == {"key": job.key, "signature": platform.workers.signature(job.key)}
    assert fenwix_log.messages[-1] == "External analysis completed successfully, returning results"


def test_streamed_queue_uploads_the_exact_document(platform, probe_class):
    platform.workers.script("generic", result={"ok": True})
    probe_class("generic", {"input": "x"}, version=2).execute(timeout=25)

    job = platform.workers.last
    assert job.upload == b'{"input": "x", "version": 2, "execution_timeout": 25}'
    upload = platform.requests("POST", "/workers/upload/*")[0]
    assert upload.headers["Content-Type"].startswith("multipart/form-data; boundary=")
    assert not upload.authorized


def test_streamed_result_queue_keeps_a_streamed_dict(platform, probe_class, tmp_path):
    data = bytes(range(256)) * 4000
    path = write_result_file(tmp_path / "result.json", [
        ("meta", {"model": "nested"}), ("model", Base64Value(data, gzip=True))])
    platform.workers.script("brenko", result_file=path)
    probe = probe_class("brenko")
    probe.execute()

    result = probe._result_content
    assert isinstance(result, fenwix._StreamedDict)
    assert list(result.keys()) == ["meta", "model"]
    assert result.get_value_as_file("model", decompress=True).getvalue_binary() == data
    assert job_requests(platform)[-1] == ("GET", f"/workers/results/{platform.workers.last.result_key}/", False)


def test_in_memory_content_members_are_replaced_by_the_protocol(platform, probe_class):
    platform.workers.script("zomek")
    probe_class("zomek", {"version": 9, "x": 1, "execution_timeout": 1}, version=3).execute(timeout=12)
    assert list(platform.workers.last.content.items()) == [("version", 3), ("x", 1), ("execution_timeout", 12)]


# --------------------------------------------------------------------------------------------
# Waiting


def test_waits_grow_to_five_seconds(platform, probe_class, clock, fenwix_log):
    platform.workers.script("tavrel", pending=7)
    probe_class().execute(timeout=100)
    assert clock.sleeps == [1, 2, 3, 4, 5, 5, 5]
    waits = [m for m in fenwix_log.messages if m.startswith("External analysis not yet")]
    assert waits[0] == "External analysis not yet finished, waiting 1 seconds to retry..."
    assert waits[-1] == "External analysis not yet finished, waiting 5 seconds to retry..."


@pytest.mark.parametrize("timeout, sleeps", [(7, [1, 2, 3, 4]), (0, []), (2.5, [1, 2])])
def test_timeout(platform, probe_class, clock, timeout, sleeps):
    platform.workers.script("tavrel", polls=[404])
    with pytest.raises(TimeoutError) as raised:
        probe_class().execute(timeout=timeout)
    assert str(raised.value) == f"Timeout: external analysis has taken longer than {timeout} seconds"
    assert clock.sleeps == sleeps
    assert len(platform.requests("GET", "jobs/tavrel/*")) == len(sleeps)
    assert platform.workers.last.started


# --------------------------------------------------------------------------------------------
# Failures and their messages


@pytest.mark.parametrize("fault, error, message, note", [
    (("POST", "jobs/tavrel/", 500), ConnectionError, "External program is not accessible",
     "POST {api}jobs/tavrel/ answered 500"),
    (("POST", "jobs/tavrel/", 403), ConnectionError, "External program is not accessible",
     "POST {api}jobs/tavrel/ answered 403"),
    (("POST", "/workers/upload/*", 500), ValueError, "Sending job to external program has failed.", None),
    (("POST", "/workers/upload/*", 200), ValueError, "Sending job to external program has failed.", None),
    (("GET", "jobs/tavrel/1", 500), ValueError, "Unexpected error", "GET {api}jobs/tavrel/1 answered 500"),
    (("GET", "jobs/tavrel/1", 401), ValueError, "Unexpected error", "GET {api}jobs/tavrel/1 answered 401"),
    (("GET", "/workers/results/*", 404), ValueError, "Result can not be obtained", None),
])
def test_platform_faults(platform, probe_class, fault, error, message, note):
    platform.workers.script("tavrel", result={"new": True})
    method, path, status = fault
    platform.inject(method, path, status=status)
    probe = probe_class()
    probe._result_content = {"previous": True}
    with pytest.raises(error) as raised:
        probe.execute()
    # The text is exactly the fixed one; the request and its status are told as a note.
    assert type(raised.value) is error and str(raised.value) == message
    assert getattr(raised.value, "__notes__", None) == (None if note is None else [note.format(api=platform.url)])
    assert probe._result_content == {"previous": True}
    # Nothing is retried after the failing request.
    assert (job_requests(platform)[-1][:2]) == (method, platform.log[-1].path)


@pytest.mark.parametrize("queue", ["ruvex", "brenko"])
def test_streamed_result_that_cannot_be_fetched(platform, probe_class, queue):
    # The download is the File's: its own error reaches the caller.
    platform.workers.script(queue)
    platform.inject("GET", "/workers/results/*", status=404)
    probe = probe_class(queue)
    with pytest.raises(requests.HTTPError) as raised:
        probe.execute()
    assert raised.value.response.status_code == 404
    assert probe._result_content is None


@pytest.mark.parametrize("status", [500, 404])
def test_answer_to_the_start_is_not_examined(platform, probe_class, status):
    # The refused start leaves the job waiting: polling begins at once and runs to the time-out.
    platform.workers.script("tavrel")
    platform.inject("POST", "jobs/tavrel/1/start/", status=status)
    with pytest.raises(TimeoutError):
        probe_class().execute(timeout=2)
    assert job_requests(platform)[2:] == [("POST", "/api/jobs/tavrel/1/start/", True)] + [
        ("GET", "/api/jobs/tavrel/1", True)] * 2


def test_create_404_shows_the_platform_detail(platform, probe_class):
    with pytest.raises(ConnectionError) as raised:
        probe_class("tavrel").execute()
    assert str(raised.value) == "No worker is available for 'tavrel'."


def test_header_maps_of_any_mapping_type_are_sent(platform, probe_class, monkeypatch):
    platform.workers.script("tavrel")
    real = core._get_requests_authorization_header
    monkeypatch.setattr(fenwix, "_get_requests_authorization_header",
                        lambda token: types.MappingProxyType(real(token)))
    probe_class().execute()
    assert [authorized for _, _, authorized in job_requests(platform)] == [True, False, True, True, False]


def test_absent_token_sends_nothing(platform, probe_class, monkeypatch):
    platform.workers.script("tavrel")
    monkeypatch.setattr(core._Context, "job_token", None)
    with pytest.raises(OSError) as raised:
        probe_class().execute()
    assert str(raised.value) == "Job token is not initialized"
    assert platform.log == []


class Dudoziz:
    """An integration that translates its worker's messages through the D-Udoziz table."""

    def __init__(self, probe_class):
        class Analysis(probe_class):
            def _handle_execution_error(self, message):
                if message in fenwix._dudoziz_exception_map:
                    text, error = fenwix._dudoziz_exception_map[message]
                    raise error(text)

        self.cls = Analysis


@pytest.mark.parametrize("status, message, expected", [
    ("FAILURE", "Error creating directory", "Error creating directory, please check worker permissions"),
    ("CONTENT_VERSION_NOT_SUPPORTED_ERROR", "Remove files error 2",
     "Error removing files, please check worker permissions"),
    ("CONTENT_VERSION_NOT_SUPPORTED_ERROR", "whatever",
     "Current worker version does not support the feature you are requesting on 'Analysis'. "
     "Please contact LUMORA to receive the latest worker."),
    ("FAILURE", "D-Udoziz application is stuck",
     "Cannot complete D-udoziz analysis, please check program on external calculation server"),
    ("FAILURE", "D-udoziz application is stuck", "Something went wrong during the execution."),
    ("success", "", "Something went wrong during the execution."),
])
def test_worker_failures_are_translated(platform, probe_class, status, message, expected):
    platform.workers.script("wandro", status=status, message=message)
    analysis = Dudoziz(probe_class).cls("wandro")
    with pytest.raises(ExecutionError) as raised:
        analysis.execute()
    assert str(raised.value) == expected
    assert analysis._result_content is None
    assert platform.requests("GET", "/workers/results/*") == []


# --------------------------------------------------------------------------------------------
# Job content, built once the job exists


class NoHook(fenwix.Fenwix):
    pass


class BadHook(fenwix.Fenwix):
    def _write_job_content(self, w):
        w.write('"a": 1,')


class NotJson(fenwix.Fenwix):
    def _generate_job_content(self):
        return fenwix._JobContent(value=math.nan)


@pytest.mark.parametrize("analysis, error, message", [
    (NoHook("tavrel", 1), NotImplementedError, ""),
    (NoHook("generic", 1), ValueError, "The job content written by NoHook._write_job_content is not valid JSON"),
    (BadHook("orvast", 1), ValueError, "The job content written by BadHook._write_job_content is not valid JSON"),
    (NotJson("tavrel", 1), ValueError, "Out of range float values are not JSON compliant"),
])
def test_faulty_job_content_is_refused_before_the_upload(platform, analysis, error, message):
    platform.workers.script(analysis._queue_name)
    with pytest.raises(error) as raised:
        analysis.execute()
    assert str(raised.value).startswith(message)
    assert job_requests(platform) == [("POST", f"/api/jobs/{analysis._queue_name}/", True)]


def test_hook_error_closes_the_job_file_and_passes_through(platform, monkeypatch):
    opened = []

    class Failing(fenwix.Fenwix):
        def _write_job_content(self, w):
            opened.append(w)
            raise KeyError("broken")

    platform.workers.script("morvane")
    with pytest.raises(KeyError):
        Failing("morvane", 1).execute()
    assert opened[0].closed and job_requests(platform) == [("POST", "/api/jobs/morvane/", True)]


def test_repeated_execute_replaces_the_result(platform, probe_class):
    worker = platform.workers.script("tavrel", result={"run": 1})
    probe = probe_class()
    probe.execute()
    worker.result = lambda job: {"run": job.id}
    probe.execute()
    assert probe._result_content == {"run": 2}
    assert [job.id for job in platform.workers.jobs] == [1, 2]


def test_invalid_uploaded_document_is_reported_by_the_worker(platform):
    # The platform side of the check: a document that is not JSON ends the job in failure.
    import requests

    platform.workers.script("tavrel")
    auth = {"Authorization": f"Bearer {platform.token}"}
    created = requests.post(platform.url + "jobs/tavrel/", json={}, headers=auth).json()
    assert requests.post(created["upload_url"], data=created["upload_data"],
                         files={"file": b"{, }"}).status_code == 204
    requests.post(platform.url + f"jobs/tavrel/{created['id']}/start/", headers=auth)
    answer = requests.get(platform.url + f"jobs/tavrel/{created['id']}", headers=auth).json()
    assert answer["status"] == "INVALID_JOB_CONTENT"
    assert requests.get(answer["result_url"], headers=auth).status_code == 400
    assert json.loads(requests.get(answer["result_url"]).content) == {}


def _not_json(text):
    try:
        json.loads(text)
    except ValueError as error:
        return error


@pytest.mark.parametrize("fault, error, message", [
    (("POST", "jobs/tavrel/", 200, "not json"), json.JSONDecodeError, str(_not_json("not json"))),
    (("POST", "jobs/tavrel/", 200, [1, 2]), TypeError, "list indices must be integers or slices, not str"),
    (("POST", "jobs/tavrel/", 404, "<html>"), json.JSONDecodeError, str(_not_json("<html>"))),
    (("POST", "jobs/tavrel/", 404, {"message": "no"}), KeyError, "'detail'"),
    (("POST", "jobs/tavrel/", 200, {"upload_url": "x", "upload_data": {}}), KeyError, "'id'"),
    (("GET", "jobs/tavrel/1", 200, "{"), json.JSONDecodeError, str(_not_json("{"))),
    (("GET", "jobs/tavrel/1", 200, {"status": "SUCCESS", "message": ""}), KeyError, "'result_url'"),
    (("GET", "jobs/tavrel/1", 200, {"status": "FAILED", "message": "boom"}), KeyError, "'result_url'"),
    (("GET", "jobs/tavrel/1", 200, {"message": "", "result_url": ""}), KeyError, "'status'"),
    (("GET", "/workers/results/*", 200, "{broken"), json.JSONDecodeError, str(_not_json("{broken"))),
])
def test_malformed_platform_answers_pass_the_reader_errors(platform, probe_class, fault, error, message):
    platform.workers.script("tavrel", result={"new": True})
    method, path, status, body = fault
    platform.inject(method, path, status=status, body=body, times=1)
    probe = probe_class()
    with pytest.raises(error) as raised:
        probe.execute()
    assert str(raised.value) == message
    assert probe._result_content is None


class SessionRecorder:
    """The platform's session, recording the address of every request."""

    def __init__(self, session):
        self.session, self.urls = session, []

    def post(self, url, **kwargs):
        self.urls.append(url)
        return self.session.post(url, **kwargs)

    def get(self, url, **kwargs):
        self.urls.append(url)
        return self.session.get(url, **kwargs)


@pytest.fixture
def recorded(monkeypatch):
    recorder = SessionRecorder(core._Context.session)
    monkeypatch.setattr(core._Context, "session", recorder)
    return recorder


@pytest.mark.parametrize("job_id, segment", [
    (7, "7"), ("7/../../../../users/current", "7%2F..%2F..%2F..%2F..%2Fusers%2Fcurrent"),
    ("a b?c#d%", "a%20b%3Fc%23d%25"), ("", ""), (True, "True"), (1.5, "1.5"), (None, "None"),
    ("12a", "12a"), ("...", "..."), ("x:y@z", "x:y@z"),
])
def test_job_id_goes_into_the_addresses_as_one_path_segment(platform, probe_class, recorded, job_id, segment):
    platform.inject("POST", "jobs/tavrel/", status=200,
                    body={"upload_url": platform.base_url + "nowhere/", "upload_data": {}, "id": job_id})
    platform.inject("POST", "/nowhere/", status=204)
    platform.inject("GET", "jobs/tavrel/*", status=200,
                    body={"status": "FAILED", "message": "", "result_url": ""})
    with pytest.raises(ExecutionError):
        probe_class().execute()
    job = platform.url + "jobs/tavrel/" + segment
    assert recorded.urls[2:] == [job + "/start/", job]


@pytest.mark.parametrize("job_id", [".", ".."])
def test_job_id_that_would_name_another_address_is_refused(platform, probe_class, recorded, job_id):
    platform.inject("POST", "jobs/tavrel/", status=200,
                    body={"upload_url": platform.base_url + "nowhere/", "upload_data": {}, "id": job_id})
    platform.inject("POST", "/nowhere/", status=204)
    with pytest.raises(ValueError, match="cannot be a path segment"):
        probe_class().execute()
    # The job was created and its content sent; nothing goes to an address made with the id.
    assert recorded.urls == [platform.url + "jobs/tavrel/", platform.base_url + "nowhere/"]
