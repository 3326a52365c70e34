"""SpreadsheetCalculation over the evaluation service, and SpreadsheetResult."""
import io
from urllib.parse import urlsplit

import pytest

from lumora import core
from lumora.core import File
from lumora.errors import SpreadsheetError
from lumora.external.spreadsheet import SpreadsheetCalculation, SpreadsheetCalculationInput, SpreadsheetResult

from spreadsheet_books import read_back, service_requests

EVALUATE = "evaluatespreadsheet/v3/jobs/"


def inputs(**values):
    return [SpreadsheetCalculationInput(name, value) for name, value in values.items()]


def test_request_body_as_the_service_received_it(platform, calculation_book):
    calculation = SpreadsheetCalculation(io.BytesIO(calculation_book), inputs(length=10, width=2.5))
    calculation.evaluate(include_filled_file=1)
    (request,) = service_requests(platform, EVALUATE)
    body = request.json
    assert list(body) == ["download_url", "result_upload_url", "result_upload_fields", "result_download_url",
                          "input", "include_filled_file"]
    assert body["input"] == {"length": 10, "width": 2.5} and body["include_filled_file"] == 1
    assert platform.read_temporary(body["download_url"]) == calculation_book
    assert body["result_upload_fields"]["key"] == body["result_upload_url"].rstrip("/").rsplit("/", 1)[-1]
    assert body["result_download_url"].rsplit("/", 2)[-2] == body["result_upload_fields"]["key"]
    assert request.headers["Authorization"] == f"Bearer {platform.token}"


def test_values_and_filled_workbook(platform, calculation_book):
    calculation = SpreadsheetCalculation(io.BytesIO(calculation_book), inputs(length=10))
    result = calculation.evaluate(include_filled_file=True)
    assert result is calculation.result
    assert result.values == {"width": 4, "area": 40, "double_area": 80}
    assert result.get_value("double_area") == 80
    book = read_back(result.file_content)
    assert book["Input"]["B2"].value == 10 and book["Input"]["B4"].value == "=B2*B3"


def test_without_filled_file_nothing_is_downloaded(platform, calculation_book):
    result = SpreadsheetCalculation(io.BytesIO(calculation_book), []).evaluate()
    (request,) = service_requests(platform, EVALUATE)
    assert request.json["input"] == {} and request.json["include_filled_file"] is False
    assert "result_upload_url" in request.json
    assert platform.requests("GET", urlsplit(request.json["result_download_url"]).path) == []
    with pytest.raises(ValueError, match="^This result does not have file_content$"):
        result.file_content
    assert result.values == {"length": 3, "width": 4, "area": 12, "double_area": 24}


def test_stream_is_uploaded_whole_and_left_where_it_was(platform, calculation_book):
    stream = io.BytesIO(calculation_book)
    stream.seek(0, io.SEEK_END)
    calculation = SpreadsheetCalculation(stream, inputs(length=2))
    assert calculation.evaluate().get_value("area") == 8
    assert stream.tell() == len(calculation_book)
    stream.seek(7)
    calculation.evaluate()
    assert stream.tell() == 7
    uploads = [platform.read_temporary(r.json["download_url"]) for r in service_requests(platform, EVALUATE)]
    assert uploads == [calculation_book, calculation_book]


class RecordingStream(io.BytesIO):
    """An in-memory workbook that records the seeks made on it."""

    def __init__(self, data):
        super().__init__(data)
        self.seeks = []

    def seek(self, *args):
        self.seeks.append(args)
        return super().seek(*args)


@pytest.mark.parametrize("position", [0, 5, None])
def test_in_memory_workbook_is_never_rewound(platform, calculation_book, position):
    stream = RecordingStream(calculation_book)
    position = len(calculation_book) if position is None else position
    io.BytesIO.seek(stream, position)
    assert SpreadsheetCalculation(stream, inputs(length=2)).evaluate().get_value("area") == 8
    assert stream.seeks == [] and stream.tell() == position
    (request,) = service_requests(platform, EVALUATE)
    assert platform.read_temporary(request.json["download_url"]) == calculation_book


def test_file_workbook_and_from_path(platform, calculation_book, tmp_path):
    path = tmp_path / "calc.xlsx"
    path.write_bytes(calculation_book)

    class Calculation(SpreadsheetCalculation):
        pass

    calculation = Calculation.from_path(path, inputs(width=1))
    assert type(calculation) is Calculation and isinstance(calculation._file, File)
    assert calculation._file.source == str(path)
    opened = []
    original = File.open_binary

    def spy(self):
        stream = original(self)
        opened.append(stream)
        return stream

    with pytest.MonkeyPatch.context() as patch:
        patch.setattr(File, "open_binary", spy)
        assert calculation.evaluate().get_value("area") == 3
        calculation.evaluate()
    assert len(opened) == 2 and all(s.closed for s in opened)


def test_inputs_list_is_read_at_each_evaluation(platform, calculation_book):
    given = inputs(length=1)
    calculation = SpreadsheetCalculation(io.BytesIO(calculation_book), given)
    assert calculation._inputs is given
    calculation.evaluate()
    given.append(SpreadsheetCalculationInput("width", 5))
    assert calculation.evaluate().get_value("area") == 5


@pytest.mark.parametrize("names, repeated", [(["a", "b", "a"], "a"), ([None, "null"], "null"), (["x", "x"], "x"),
                                            ([1, 1.0], "1.0"), ([0, False], "False")])
def test_duplicate_names_are_refused_before_any_request(platform, names, repeated):
    given = [SpreadsheetCalculationInput("placeholder", 1) for _ in names]
    for cell, name in zip(given, names):
        cell.name = name  # after the cell was made, past the constructor's text check
    calculation = SpreadsheetCalculation(io.BytesIO(b"not read"), given)
    with pytest.raises(SpreadsheetError, match=f"^There are two equal named cell input names for name: {repeated}$"):
        calculation.evaluate()
    assert platform.log == []


def test_names_differing_in_case_are_both_sent(platform, calculation_book):
    calculation = SpreadsheetCalculation(io.BytesIO(calculation_book), inputs(length=1, Length=2))
    calculation.evaluate()
    assert service_requests(platform, EVALUATE)[0].json["input"] == {"length": 1, "Length": 2}


def test_service_error_is_a_spreadsheet_error_and_keeps_the_result(platform, calculation_book):
    calculation = SpreadsheetCalculation(io.BytesIO(calculation_book), inputs(length=2))
    first = calculation.evaluate()
    calculation._inputs.append(SpreadsheetCalculationInput("unknown", 1))
    with pytest.raises(SpreadsheetError, match="no cell named 'unknown'"):
        calculation.evaluate()
    assert calculation.result is first


def test_result_before_evaluation():
    calculation = SpreadsheetCalculation(io.BytesIO(), [])
    with pytest.raises(SpreadsheetError, match=r"^Run evaluate spreadsheet first before trying to get results\.$"):
        calculation.result


def test_workbook_of_another_kind_is_refused_after_the_token(platform, calculation_book, tmp_path, monkeypatch):
    path = tmp_path / "calc.xlsx"
    path.write_bytes(calculation_book)
    with open(path, "rb") as disk_file:
        calculation = SpreadsheetCalculation(disk_file, [])
        with pytest.raises(NotImplementedError):
            calculation.evaluate()
        monkeypatch.setattr(core._Context, "job_token", None)
        with pytest.raises(EnvironmentError, match="Job token is not set"):
            calculation.evaluate()
    assert platform.log == []


def test_answer_without_values(platform, calculation_book):
    platform.inject("POST", "addons/" + EVALUATE, status=200, body={"output": None})
    result = SpreadsheetCalculation(io.BytesIO(calculation_book), []).evaluate()
    with pytest.raises(ValueError, match="^This result does not contain values$"):
        result.values
    with pytest.raises(SpreadsheetError, match="^Run evaluate spreadsheet first"):
        result.get_value("x")


def test_answer_without_output_is_a_key_error(platform, calculation_book):
    platform.inject("POST", "addons/" + EVALUATE, status=200, body={"values": {}})
    calculation = SpreadsheetCalculation(io.BytesIO(calculation_book), [])
    with pytest.raises(KeyError, match="output"):
        calculation.evaluate()
    with pytest.raises(SpreadsheetError):
        calculation.result


class TestSpreadsheetResult:
    def test_values_and_content(self):
        values = {"a": 1}
        result = SpreadsheetResult(values=values, file_content=b"xl")
        assert result.values is values and result.file_content == b"xl"
        assert result.get_value("a") == 1

    @pytest.mark.parametrize("name", ["A", "b", None])
    def test_unknown_cell(self, name):
        with pytest.raises(SpreadsheetError, match=f"^Unknown cell: {name}$"):
            SpreadsheetResult(values={"a": 1}).get_value(name)

    def test_empty_values_are_valid(self):
        result = SpreadsheetResult(values={})
        assert result.values == {}
        with pytest.raises(SpreadsheetError, match="^Unknown cell: x$"):
            result.get_value("x")

    def test_without_options(self):
        result = SpreadsheetResult()
        with pytest.raises(ValueError, match="^This result does not contain values$"):
            result.values
        with pytest.raises(ValueError, match="^This result does not have file_content$"):
            result.file_content
        with pytest.raises(SpreadsheetError, match="^Run evaluate spreadsheet first"):
            result.get_value("x")

    @pytest.mark.parametrize("kwargs, argument, expected", [
        ({"values": [("a", 1)]}, "values", "dict"),
        ({"file_content": "text"}, "file_content", "bytes"),
        ({"file_content": bytearray(b"x")}, "file_content", "bytes"),
    ])
    def test_types(self, kwargs, argument, expected):
        with pytest.raises(TypeError, match=f"^Argument '{argument}' has incorrect type \\(expected {expected}, got "):
            SpreadsheetResult(**kwargs)

    def test_options_are_keyword_only(self):
        with pytest.raises(TypeError):
            SpreadsheetResult({"a": 1})
        with pytest.raises(TypeError, match="Argument 'name' has incorrect type"):
            SpreadsheetResult(values={}).get_value(1)
