"""Word template rendering over the Word filling service."""
import base64
import io
import json

import pytest

from lumora.core import File
from lumora.errors import WordFileError
from lumora.external import word
from lumora.external.word import (WordFileImage, WordFileResult, WordFileTag, WordFileTemplate,
                                  render_word_file)

from word_documents import PNG, docx_bytes, read_back

FILL = "fillwordfile/v3/jobs/"


def fill_requests(platform):
    return platform.requests("POST", f"addons/{FILL}")


def payload_of(platform, body):
    return json.loads(platform.read_temporary(body["download_url"]))


def test_round_trip(platform, report_template):
    components = [WordFileTag("project", "Bridge <A & B>"), WordFileTag("length", 12.5),
                  WordFileImage(io.BytesIO(PNG), "figure", width=100)]
    result = render_word_file(io.BytesIO(report_template), components)
    assert isinstance(result, File)
    document = read_back(result.getvalue_binary())
    assert [p.text for p in document.paragraphs][:2] == ["Report of Bridge <A & B>", "Length: 12.5 m"]
    (shape,) = document.inline_shapes
    assert (shape.width.pt, shape.height.pt) == (100, 50)  # the height keeps the aspect ratio


def test_request_and_payload_as_the_service_received_them(platform, report_template):
    components = [WordFileTag("x", 1), WordFileImage(io.BytesIO(PNG), "fig_tag", width=300)]
    result = render_word_file(io.BytesIO(report_template), components)
    (request,) = fill_requests(platform)
    body = request.json
    assert list(body) == ["download_url", "result_upload_url", "result_upload_kwargs", "result_download_url"]
    assert result.source == body["result_download_url"]
    payload_bytes = platform.read_temporary(body["download_url"])
    assert payload_bytes.isascii()
    payload = json.loads(payload_bytes)
    assert list(payload) == ["file_content", "tags"]
    assert base64.b64decode(payload["file_content"]) == report_template
    assert payload["tags"] == {"x": {"value": 1}, "fig_tag": {
        "value": base64.b64encode(PNG).decode(), "type": "image", "width": 300, "height": None}}
    key = body["result_upload_kwargs"]["key"]
    (upload,) = [r for r in platform.requests("POST", "/storage/upload/*") if r.form.get("key") == key]
    assert upload.form == body["result_upload_kwargs"]


def test_non_ascii_is_escaped_in_the_payload(platform):
    template = docx_bytes("{{ name }}")
    result = render_word_file(io.BytesIO(template), [WordFileTag("name", "Caf\u00e9 \u20ac")])
    payload = platform.read_temporary(fill_requests(platform)[0].json["download_url"])
    assert b"\\u00e9" in payload and payload.isascii()
    assert read_back(result.getvalue_binary()).paragraphs[0].text == "Caf\u00e9 \u20ac"


def test_empty_components_still_render(platform):
    template = docx_bytes("plain text")
    result = render_word_file(io.BytesIO(template), [])
    assert payload_of(platform, fill_requests(platform)[0].json)["tags"] == {}
    assert read_back(result.getvalue_binary()).paragraphs[0].text == "plain text"


def test_template_position_is_kept_and_the_whole_template_sent(platform, report_template):
    stream = io.BytesIO(report_template)
    stream.seek(0, io.SEEK_END)
    render_word_file(stream, iter([WordFileTag("project", "P")]))
    assert stream.tell() == len(report_template)
    payload = payload_of(platform, fill_requests(platform)[0].json)
    assert base64.b64decode(payload["file_content"]) == report_template


def retagged(first, first_identifier, second, second_identifier):
    first.identifier, second.identifier = first_identifier, second_identifier
    return [first, second]


@pytest.mark.parametrize("components, shown", [
    ([WordFileTag("x", 1), WordFileTag("x", 2)], "x"),
    ([WordFileTag("fig", 1), WordFileImage(io.BytesIO(PNG), "fig")], "fig"),
    ([WordFileTag(None, 1), WordFileTag(None, 2)], "None"),
    ([WordFileTag(None, 1), WordFileTag("null", 2)], "null"),
    ([WordFileTag("null", 1), WordFileImage(io.BytesIO(PNG), None)], "None"),
    # Identifiers set after the tags were made, one key of the tags map.
    (retagged(WordFileTag("a", 1), 1, WordFileTag("b", 2), 1.0), "1.0"),
    (retagged(WordFileTag("a", 1), 1, WordFileTag("b", 2), True), "True"),
    (retagged(WordFileTag("a", 1), 0, WordFileImage(io.BytesIO(PNG), "b"), False), "False"),
])
def test_duplicate_identifiers_send_nothing(platform, components, shown):
    class Untouchable:
        def __getattr__(self, name):
            raise AssertionError(f"template.{name} used")

    with pytest.raises(WordFileError, match=f"^There are two equal tags: {shown}$"):
        render_word_file(Untouchable(), components)
    assert platform.log == []


def test_template_syntax_error_is_a_word_file_error(platform):
    with pytest.raises(WordFileError, match="unexpected"):
        render_word_file(io.BytesIO(docx_bytes("{{ broken }")), [WordFileTag("broken", 1)])


def test_value_json_cannot_write_fails_before_upload(platform, report_template):
    with pytest.raises(TypeError):
        render_word_file(io.BytesIO(report_template), [WordFileTag("x", object())])
    assert platform.log == []


def test_call_needs_a_map_and_lets_none_through(platform, monkeypatch):
    calls = []
    monkeypatch.setattr(word, "_post_on_addon_endpoint", lambda *a, **k: calls.append((a, k)) or "ignored")
    assert word._call_fill_word_file_addon(None) is None
    (args, kwargs), = calls
    assert args == ("fillwordfile/v3/jobs/", None)
    assert kwargs == {"timeout": 60, "error_mapping": {"TemplateSyntaxError": WordFileError}}
    with pytest.raises(TypeError, match="^Argument 'body' has incorrect type \\(expected dict, got list\\)$"):
        word._call_fill_word_file_addon([])


class TestWordFileTemplate:
    def test_render_twice(self, platform, report_template, tmp_path):
        path = tmp_path / "report.docx"
        path.write_bytes(report_template)
        components = [WordFileTag("project", "One")]
        template = WordFileTemplate.from_path(path, components)
        assert template._file.tell() == len(report_template) and template._components is components
        with pytest.raises(WordFileError, match="^Render template first before trying to get results$"):
            template.result
        first = template.render()
        components[0].value = "Two"
        second = template.render()
        assert template.result is second is not first
        assert read_back(first.file_content).paragraphs[0].text == "Report of One"
        assert read_back(second.file_content).paragraphs[0].text == "Report of Two"
        assert len(fill_requests(platform)) == 2

    def test_failed_render_keeps_the_result(self, platform, report_template):
        components = [WordFileTag("project", "One")]
        template = WordFileTemplate(io.BytesIO(report_template), components)
        first = template.render()
        components.append(WordFileTag("project", "again"))
        with pytest.raises(WordFileError):
            template.render()
        assert template.result is first

    def test_subclass_from_path(self, tmp_path, report_template):
        class Template(WordFileTemplate):
            pass

        path = tmp_path / "t.docx"
        path.write_bytes(report_template)
        assert type(Template.from_path(str(path), [])) is Template


class TestWordFileResult:
    def test_content(self):
        assert WordFileResult(file_content=b"docx").file_content == b"docx"
        with pytest.raises(ValueError, match="^This result does not have file_content$"):
            WordFileResult().file_content

    @pytest.mark.parametrize("value", ["text", bytearray(b"x"), 1])
    def test_type(self, value):
        with pytest.raises(TypeError, match="^Argument 'file_content' has incorrect type \\(expected bytes, got "):
            WordFileResult(file_content=value)
        with pytest.raises(TypeError):
            WordFileResult(b"positional")
