"""Template filling over the filling service: render_spreadsheet and SpreadsheetTemplate."""
import io

import pytest

from lumora.core import File
from lumora.errors import SpreadsheetError
from lumora.external import spreadsheet
from lumora.external.spreadsheet import (
    DirectInputCell, DirectOutputCell, InputCellRange, NamedInputCell, NamedOutputCell,
    SpreadsheetCalculationInput, SpreadsheetTemplate, render_spreadsheet)

from spreadsheet_books import read_back, service_requests, workbook_bytes

FILL = "fillspreadsheet/v2/jobs/"


@pytest.fixture
def template():
    return workbook_bytes({"Sheet1!A1": "title", "Data!A1": 0}, [("total", "Sheet1!B1"), ("author", "Data!C5")])


def test_round_trip_with_every_kind_of_cell(platform, template):
    cells = [NamedInputCell("total", 12.5), SpreadsheetCalculationInput("author", "Ann"),
             DirectInputCell("Sheet1", "C", 2, "direct"), InputCellRange("Data", "B", 3, [[1, 2, 3], [4, 5, 6]])]
    result = render_spreadsheet(io.BytesIO(template), cells)
    assert isinstance(result, File)
    book = read_back(result.getvalue_binary())
    assert book["Sheet1"]["A1"].value == "title" and book["Sheet1"]["B1"].value == 12.5
    assert book["Sheet1"]["C2"].value == "direct" and book["Data"]["C5"].value == "Ann"
    assert [[c.value for c in row] for row in book["Data"]["B3:D4"]] == [[1, 2, 3], [4, 5, 6]]


def test_request_body_as_the_service_received_it(platform, template):
    cells = [DirectInputCell("Sheet1", "B", 3, 1), NamedInputCell("total", 2),
             InputCellRange("Sheet1", "D", 1, [["a"]]), DirectInputCell("Sheet1", "b", 3, 9)]
    result = render_spreadsheet(io.BytesIO(template), cells)
    (request,) = service_requests(platform, FILL)
    body = request.json
    assert list(body) == ["download_url", "result_upload_url", "result_upload_fields", "result_download_url",
                          "named_cells", "direct_cells", "cell_ranges"]
    assert body["named_cells"] == {"total": {"value": 2}}
    assert body["direct_cells"] == [{"sheet_name": "Sheet1", "row": 3, "column": "B", "value": 1},
                                    {"sheet_name": "Sheet1", "row": 3, "column": "b", "value": 9}]
    assert body["cell_ranges"] == [{"top_left_cell": {"column": "D", "row": 1, "sheet_name": "Sheet1"},
                                    "data": [["a"]]}]
    assert platform.read_temporary(body["download_url"]) == template
    assert result.source == body["result_download_url"]
    # The service uploaded the workbook to the reserved location with its form fields.
    key = body["result_upload_fields"]["key"]
    (upload,) = [r for r in platform.requests("POST", "/storage/upload/*") if r.form.get("key") == key]
    assert upload.form == body["result_upload_fields"] and "Authorization" not in upload.headers


def test_empty_cell_list_still_fills(platform, template):
    result = render_spreadsheet(io.BytesIO(template), [])
    body = service_requests(platform, FILL)[0].json
    assert (body["named_cells"], body["direct_cells"], body["cell_ranges"]) == ({}, [], [])
    assert read_back(result.getvalue_binary())["Sheet1"]["A1"].value == "title"


def test_overlaps_are_passed_on_in_order(platform, template):
    cells = [InputCellRange("Sheet1", "A", 1, [[1, 2], [3, 4]]), InputCellRange("Sheet1", "B", 2, [[5]]),
             DirectInputCell("Sheet1", "A", 1, 9), NamedInputCell("total", 7)]
    book = read_back(render_spreadsheet(io.BytesIO(template), cells).getvalue_binary())
    body = service_requests(platform, FILL)[0].json
    assert [r["data"] for r in body["cell_ranges"]] == [[[1, 2], [3, 4]], [[5]]]
    assert body["direct_cells"][0]["value"] == 9 and body["named_cells"] == {"total": {"value": 7}}
    assert book["Sheet1"]["B2"].value == 5  # the later range is written over the earlier one


@pytest.mark.parametrize("cells, error, message", [
    ([DirectInputCell("Sheet1", "B", 3, 1), DirectInputCell("Sheet1", "B", 3, 2)], SpreadsheetError,
     "There are two equal direct cell addresses for address: ('Sheet1', 3, 'B')"),
    ([NamedInputCell("total", 1), NamedInputCell("total", 2)], SpreadsheetError,
     "There are two equal named cells for name: total"),
    ([NamedInputCell("total", 1), SpreadsheetCalculationInput("total", 2)], SpreadsheetError,
     "There are two equal named cells for name: total"),
    ([NamedInputCell(None, 1), NamedInputCell("null", 2)], SpreadsheetError,
     "There are two equal named cells for name: null"),
    ([NamedInputCell("a", 1), NamedOutputCell("b")], ValueError, "Undefined cell type"),
    ([DirectOutputCell("S", "A", 1)], ValueError, "Undefined cell type"),
    (["A1"], ValueError, "Undefined cell type"),
])
def test_refused_cells_upload_nothing(platform, cells, error, message):
    with pytest.raises(error) as caught:
        render_spreadsheet(io.BytesIO(b"never read"), cells)
    assert str(caught.value) == message
    assert platform.log == []


def named(*names):
    """Named cells whose names are set after the cells were made (the constructor takes text)."""
    cells = [NamedInputCell("placeholder", i) for i in range(len(names))]
    for cell, name in zip(cells, names):
        cell.name = name
    return cells


@pytest.mark.parametrize("names, shown", [((1, 1.0), "1.0"), ((0, False), "False"), ((True, 1), "1"),
                                          (("a", None, "null"), "null")])
def test_names_that_are_one_key_are_refused(platform, names, shown):
    # As map keys (1 and 1.0) or as the keys of the JSON body (None and "null").
    with pytest.raises(SpreadsheetError) as caught:
        render_spreadsheet(io.BytesIO(b"never read"), named(*names))
    assert str(caught.value) == "There are two equal named cells for name: " + shown
    assert platform.log == []


class OneWayStream(io.RawIOBase):
    """A readable stream that cannot seek; it tells its position and its length, which the
    upload's multipart encoder asks for."""

    def __init__(self, data):
        self._data = io.BytesIO(data)
        self.len = len(data)

    def readable(self):
        return True

    def readinto(self, buffer):
        return self._data.readinto(buffer)

    def tell(self):
        return self._data.tell()

    def seek(self, *args):
        raise AssertionError("seek called on a stream that cannot seek")


def test_a_stream_that_cannot_seek_is_uploaded_as_it_is(platform, template):
    stream = OneWayStream(template)
    render_spreadsheet(stream, [NamedInputCell("total", 1)])
    assert platform.read_temporary(service_requests(platform, FILL)[0].json["download_url"]) == template
    assert stream._data.tell() == len(template)


def test_stream_is_uploaded_whole_and_left_where_it_was(platform, template):
    stream = io.BytesIO(template)
    stream.seek(11)
    render_spreadsheet(stream, [NamedInputCell("total", 1)])
    assert stream.tell() == 11
    assert platform.read_temporary(service_requests(platform, FILL)[0].json["download_url"]) == template


def test_service_errors_are_spreadsheet_errors(platform, template):
    with pytest.raises(SpreadsheetError, match="no sheet 'Nope'"):
        render_spreadsheet(io.BytesIO(template), [DirectInputCell("Nope", "A", 1, 1)])
    with pytest.raises(SpreadsheetError, match="cannot be written"):
        render_spreadsheet(io.BytesIO(template), [NamedInputCell("total", [1, 2])])
    with pytest.raises(SpreadsheetError, match="not a valid workbook"):
        render_spreadsheet(io.BytesIO(b"plain text"), [])


@pytest.mark.parametrize("answer", [{"status": "done"}, 3, ["x"]])
def test_answer_that_is_not_text_is_a_type_error(platform, answer):
    platform.inject("POST", "addons/" + FILL, status=200, body=answer)
    with pytest.raises(TypeError):
        spreadsheet._call_fill_spreadsheet_addon({})


def test_call_needs_a_map(platform):
    with pytest.raises(TypeError, match="^Argument 'body' has incorrect type \\(expected dict, got list\\)$"):
        spreadsheet._call_fill_spreadsheet_addon([])


class TestSpreadsheetTemplate:
    def test_render_and_result(self, platform, template, tmp_path):
        path = tmp_path / "template.xlsx"
        path.write_bytes(template)

        class Template(SpreadsheetTemplate):
            pass

        cells = [NamedInputCell("total", 3)]
        wrapper = Template.from_path(str(path), cells)
        assert type(wrapper) is Template and wrapper._input_cells is cells
        assert wrapper._file.tell() == len(template)  # the stream stays at its end
        with pytest.raises(SpreadsheetError, match="^Render template first before trying to get results$"):
            wrapper.result
        first = wrapper.render()
        assert wrapper.result is first
        assert read_back(first.file_content)["Sheet1"]["B1"].value == 3
        with pytest.raises(SpreadsheetError, match="Run evaluate spreadsheet first"):
            first.get_value("total")
        cells.append(NamedInputCell("total", 4))
        with pytest.raises(SpreadsheetError):
            wrapper.render()
        assert wrapper.result is first
        cells.pop()
        second = wrapper.render()
        assert wrapper.result is second is not first
        assert len(service_requests(platform, FILL)) == 2

    def test_from_path_of_a_missing_file(self, tmp_path):
        with pytest.raises(FileNotFoundError):
            SpreadsheetTemplate.from_path(tmp_path / "missing.xlsx", [])
