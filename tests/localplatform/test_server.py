"""The local platform itself, spoken to with plain requests."""

import gc
import subprocess
import sys
import time
import warnings

import pytest
import requests
from requests_toolbelt import MultipartEncoder


@pytest.fixture
def auth(platform):
    return {"Authorization": f"Bearer {platform.token}"}


@pytest.mark.parametrize("headers", [{}, {"Authorization": "Bearer wrong"}, {"Authorization": "local-job-token"}])
def test_api_needs_the_job_token(platform, headers):
    answer = requests.get(platform.url + "entities/1/", headers=headers)
    assert answer.status_code == 401
    assert platform.log[-1].path == "/api/entities/1/"


def test_entity_record_follows_the_query(platform, auth):
    plain = requests.get(platform.url + "entities/10/", headers=auth).json()
    assert plain["name"] == "North bridge" and plain["entity_type_name"] == "Bridge"
    assert "properties" not in plain and "param_types" not in plain
    full = requests.get(platform.url + "entities/10/", params={"properties": "true", "param_types": "true"},
                        headers=auth).json()
    assert full["properties"]["geometry"]["span"] == 42.5
    assert full["param_types"]["geometry.span"] == {"type": "number"}


@pytest.mark.parametrize("query, count, names", [
    ({"limit": 2, "offset": 0}, 250, ["Segment 1", "Segment 2"]),
    ({"limit": 100, "offset": 200}, 250, None),
    ({"limit": 5, "offset": 300}, 250, []),
    ({"entity_type": "Bridge"}, 0, []),
])
def test_children_pages(platform, auth, query, count, names):
    answer = requests.get(platform.url + "entities/11/entities/", params=query, headers=auth).json()
    assert answer["count"] == count
    if names is None:
        assert len(answer["results"]) == 50
    else:
        assert [r["name"] for r in answer["results"]] == names


def test_type_filter_and_restricted_entities(platform, auth):
    url = platform.url + "entities/1/entities/"
    names = lambda q: [r["name"] for r in requests.get(url, params=q, headers=auth).json()["results"]]
    assert names([("entity_type", "Bridge"), ("entity_type", "Tunnel")]) == ["North bridge", "South tunnel", "East bridge"]
    assert "Confidential costs" not in names({})
    assert "Confidential costs" in names({"privileged": "true"})
    assert requests.get(platform.url + "entities/40/", headers=auth).status_code == 403
    assert requests.get(platform.url + "entities/40/", params={"privileged": "true"}, headers=auth).status_code == 200


def test_parents_nearest_first_and_root_has_none(platform, auth):
    chain = requests.get(platform.url + "entities/20/parents/", headers=auth).json()
    assert [r["id"] for r in chain] == [10, 1]
    assert requests.get(platform.url + "entities/1/parents/", headers=auth).json() == []


def test_changes_create_revisions(platform, auth):
    created = requests.post(platform.url + "entities/1/entities/", json={"name": "West bridge", "entity_type": 2,
                                                                         "properties": {"a": 1}}, headers=auth)
    assert created.status_code == 200
    new_id = created.json()["id"]
    requests.post(platform.url + f"entities/{new_id}/rename/", json={"name": "Old bridge"}, headers=auth)
    requests.patch(platform.url + f"entities/{new_id}/", json={"properties": {"a": 2}}, headers=auth)
    revisions = requests.get(platform.url + f"entities/{new_id}/revisions/", headers=auth).json()
    assert [r["properties"] for r in revisions] == [{"a": 1}, {"a": 1}, {"a": 2}]
    assert platform.store.entity(new_id)["name"] == "Old bridge"
    assert requests.delete(platform.url + "entities/10/", headers=auth).status_code == 204
    assert platform.store.entity(20) is None  # the subtree goes too


def test_temporary_storage_round_trip(platform, auth):
    answer = requests.post(platform.url + "storage/temporary_file/", params={"view_type": "web"},
                           json={"file_name": "page.html"}, headers=auth)
    assert answer.status_code == 201
    urls = answer.json()
    form = MultipartEncoder({**urls["temporary_upload_kwargs"]["data"], "file": ("f", b"<p>hi</p>")})
    upload = requests.post(urls["temporary_upload_url"], data=form, headers={"Content-Type": form.content_type})
    assert upload.status_code == 204
    assert platform.log[-1].files == {"file": b"<p>hi</p>"}
    download = requests.get(urls["temporary_download_url"])
    assert download.content == b"<p>hi</p>" and download.headers["Content-Type"].startswith("text/html")
    assert platform.read_temporary(urls["temporary_download_url"]) == b"<p>hi</p>"


def test_uploads_leave_no_file_open(platform, auth):
    """Each multipart part is spooled to a temporary file (on disk past 500 KiB); the platform closes
    them all once it has answered, temporary storage and job uploads alike."""
    platform.workers.script("q")
    contents = [b"{}", b"[" + b"0," * (600 << 10) + b"0]"]
    gc.collect()
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always", ResourceWarning)
        for content in contents * 3:
            urls = platform.new_temporary_file("f.json")
            job = requests.post(platform.url + "jobs/q/", headers=auth).json()
            for url, fields in [(urls["temporary_upload_url"], urls["temporary_upload_kwargs"]["data"]),
                                (job["upload_url"], job["upload_data"])]:
                form = MultipartEncoder({**fields, "file": ("f.json", content)})
                answer = requests.post(url, data=form, headers={"Content-Type": form.content_type})
                assert answer.status_code == 204
                assert platform.log[-1].files == {"file": content}
            assert platform.read_temporary(urls["temporary_download_url"]) == content
            assert platform.workers.last.upload == content
        gc.collect()
    assert [str(w.message) for w in caught if issubclass(w.category, ResourceWarning)] == []


def test_upload_with_a_forged_form_is_refused(platform, auth):
    urls = platform.new_temporary_file("x.bin")
    form = MultipartEncoder({"key": urls["temporary_upload_kwargs"]["data"]["key"], "signature": "0" * 64,
                             "file": ("f", b"x")})
    answer = requests.post(urls["temporary_upload_url"], data=form, headers={"Content-Type": form.content_type})
    assert answer.status_code == 403
    assert requests.get(urls["temporary_download_url"]).status_code == 404


@pytest.mark.parametrize("fault, expected_status, expected_body", [
    ({"status": 500}, 500, b'{"detail": "Injected fault."}'),
    ({"body": "{not json"}, 200, b"{not json"),
    ({"status": 200, "body": {"count": 1, "results": []}}, 200, b'{"count": 1, "results": []}'),
])
def test_injected_faults(platform, auth, fault, expected_status, expected_body):
    platform.inject("GET", "entities/11/entities/", **fault)
    answer = requests.get(platform.url + "entities/11/entities/", headers=auth)
    assert (answer.status_code, answer.content) == (expected_status, expected_body)


def test_fault_times_delay_and_method(platform, auth):
    platform.inject("GET", "/api/users/*", status=503, times=1)
    platform.inject("POST", "users/current/", status=500)
    assert requests.get(platform.url + "users/current/", headers=auth).status_code == 503
    assert requests.get(platform.url + "users/current/", headers=auth).status_code == 200
    platform.clear_faults()
    platform.inject("*", "users/current/", delay=0.3)
    start = time.monotonic()
    assert requests.get(platform.url + "users/current/", headers=auth).json()["first_name"] == "Ada"
    assert time.monotonic() - start >= 0.3


def test_reset_restores_the_fixture(platform, auth):
    requests.delete(platform.url + "entities/1/", headers=auth)
    platform.inject("GET", "*", status=500)
    platform.reset()
    assert platform.log == [] and platform.store.entity(1)["name"] == "Ring road"
    assert requests.get(platform.url + "entities/1/", headers=auth).status_code == 200


def test_request_log_keeps_query_order_and_headers(platform, auth):
    requests.get(platform.url + "entities/", params=[("properties", "true"), ("entity_type", "B"),
                                                     ("entity_type", "A")], headers=auth)
    entry = platform.requests("GET", "entities/")[-1]
    assert entry.query == [("properties", "true"), ("entity_type", "B"), ("entity_type", "A")]
    assert entry.headers["authorization"] == auth["Authorization"] and entry.authorized


def test_runs_as_a_process():
    process = subprocess.Popen([sys.executable, "-m", "localplatform", "0", "--quiet", "--token", "local-job-token"],
                               stdout=subprocess.PIPE, text=True)
    try:
        url = process.stdout.readline().strip()
        assert url.startswith("http://127.0.0.1:") and url.endswith("/api/")
        answer = requests.get(url + "users/current/", headers={"Authorization": "Bearer local-job-token"})
        assert answer.json()["last_name"] == "Lovelace"
    finally:
        process.terminate()
        process.wait(timeout=10)


def test_fault_limited_to_a_query(platform, auth):
    platform.inject("GET", "entities/11/entities/", query={"offset": 100}, status=500)
    url = platform.url + "entities/11/entities/"
    assert requests.get(url, params={"limit": 100, "offset": 0}, headers=auth).status_code == 200
    assert requests.get(url, params={"limit": 100, "offset": 100}, headers=auth).status_code == 500
