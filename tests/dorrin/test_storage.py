"""Temporary storage and upload addresses."""

import io

import pytest
import requests

from lumora.errors import InternalError


def test_temporary_file_urls(platform, api, sent):
    upload, fields, download = api._generate_temporary_file_urls()
    assert sent() == [("POST", "storage/temporary_file/", [])] and platform.log[0].json == {"file_name": ""}
    assert upload.startswith(platform.base_url + "storage/upload/") and set(fields) == {"key", "signature"}
    assert download.startswith(platform.base_url + "storage/download/")


@pytest.mark.parametrize("file_name, view_type, content_type", [
    ("pdfview.pdf", "pdf", "application/pdf"),
    ("webview.html", "web", "text/html"),
    ("lumora.glb", None, "application/octet-stream"),
])
def test_upload_and_download_round_trip(platform, api, file_name, view_type, content_type):
    content = b"\x00binary\xffcontent" * 1000
    url = api._upload_temporary_file(io.BytesIO(content), file_name, view_type)
    storage, upload = platform.log
    assert storage.json == {"file_name": file_name}
    assert storage.query == ([("view_type", view_type)] if view_type else [])
    assert upload.headers["Content-Type"].startswith("multipart/form-data; boundary=")
    assert upload.headers["User-Agent"] == api._headers["User-Agent"]
    assert not upload.authorized, "the job token must not go to the storage"
    answer = requests.get(url)
    assert answer.content == content and answer.headers["Content-Type"].startswith(content_type)


def test_empty_view_type_is_still_sent(platform, api):
    api._generate_temporary_file_urls(view_type="")
    assert platform.log[0].query_string == "view_type="


@pytest.mark.parametrize("answer", [
    {"temporary_upload_url": "u", "temporary_download_url": "d"},
    {"temporary_upload_url": "u", "temporary_upload_kwargs": {}, "temporary_download_url": "d"},
])
def test_missing_upload_fields_are_empty(platform, api, answer):
    platform.inject("POST", "storage/temporary_file/", body=answer)
    assert api._generate_temporary_file_urls() == ("u", {}, "d")


@pytest.mark.parametrize("missing", ["temporary_upload_url", "temporary_download_url"])
def test_missing_addresses(platform, api, missing):
    answer = {"temporary_upload_url": "u", "temporary_download_url": "d"}
    del answer[missing]
    platform.inject("POST", "storage/temporary_file/", body=answer)
    with pytest.raises(KeyError, match=missing):
        api._generate_temporary_file_urls()


@pytest.mark.parametrize("path", ["storage/temporary_file/", "/storage/upload/*"])
def test_storage_errors_use_the_http_status_check(platform, api, path):
    platform.inject("POST", path, status=503)
    with pytest.raises(requests.HTTPError):
        api._upload_temporary_file(io.BytesIO(b"x"))


def test_download_address_must_be_text(platform, api):
    urls = platform.new_temporary_file()
    urls["temporary_download_url"] = 5
    platform.inject("POST", "storage/temporary_file/", body=urls)
    with pytest.raises(TypeError):
        api._upload_temporary_file(io.BytesIO(b"x"))


@pytest.mark.parametrize("call", [
    lambda api: api._upload_temporary_file(io.BytesIO(b"x"), file_name=1),
    lambda api: api._generate_temporary_file_urls(view_type=b"pdf"),
    lambda api: api.generate_upload_url(4),
])
def test_text_arguments(platform, api, call):
    with pytest.raises(TypeError, match="has incorrect type"):
        call(api)
    assert platform.log == []


def test_generate_upload_url(platform, api, sent):
    answer = api.generate_upload_url("Document", privileged=True)
    assert sent() == [("GET", "entity_types/", []), ("POST", "entity_types/5/upload/", [("privileged", "true")])]
    assert set(answer) == {"url", "fields"}


def test_generate_upload_url_for_an_unknown_type_sends_no_post(platform, api, sent):
    with pytest.raises(ValueError, match="^Entity type 'Nope' does not exist$"):
        api.generate_upload_url("Nope")
    assert [m for m, _, _ in sent()] == ["GET"]


@pytest.mark.parametrize("status", [201, 404, 500])
def test_generate_upload_url_needs_200(platform, api, status):
    platform.inject("POST", "entity_types/5/upload/", status=status, body={})
    with pytest.raises(InternalError, match=f"status {status}"):
        api.generate_upload_url("Document")


@pytest.mark.parametrize("body, result", [("null", None), ([1], TypeError)])
def test_generate_upload_url_answer_kind(platform, api, body, result):
    platform.inject("POST", "entity_types/5/upload/", body=body)
    if result is TypeError:
        with pytest.raises(TypeError):
            api.generate_upload_url("Document")
    else:
        assert api.generate_upload_url("Document") is None
