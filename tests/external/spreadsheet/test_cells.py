"""Spreadsheet cells: checks, serialisations, set-once results, equality and printable forms."""
import datetime
import logging

import pytest

from lumora.external import spreadsheet
from lumora.external.spreadsheet import (
    DirectInputCell, DirectOutputCell, InputCellRange, NamedInputCell, NamedOutputCell,
    SpreadsheetCalculationInput, _list_of_lists_is_rectangular, stringify_value)

WARNING = "[EXCEL] WARNING: Type {} probably not supported for excel insertion."


@pytest.fixture
def log(caplog):
    caplog.set_level(logging.WARNING, logger="lumora.external.spreadsheet")
    return caplog


def warnings_of(log):
    return [r.getMessage() for r in log.records if r.name == "lumora.external.spreadsheet"]


def test_class_order_and_bases():
    names = [n for n in vars(spreadsheet) if n in {
        "_NamedCellBaseClass", "NamedInputCell", "SpreadsheetCalculationInput", "NamedOutputCell",
        "_DirectCellBaseClass", "DirectInputCell", "DirectOutputCell", "InputCellRange"}]
    assert names == ["_NamedCellBaseClass", "NamedInputCell", "SpreadsheetCalculationInput", "NamedOutputCell",
                     "_DirectCellBaseClass", "DirectInputCell", "DirectOutputCell", "InputCellRange"]
    assert SpreadsheetCalculationInput.__mro__[1] is NamedInputCell
    for base in (spreadsheet._NamedCellBaseClass, spreadsheet._DirectCellBaseClass):
        with pytest.raises(TypeError):
            base("x") if base is spreadsheet._NamedCellBaseClass else base("s", "A", 1)


@pytest.mark.parametrize("value, text", [
    ("abc", "abc"), (True, "True"), (False, "False"), (3, "3"), (-12, "-12"), (2.5, "2.5"), (3.0, "3.0"),
    (0.00001, "1e-05"), (0.0001, "0.0001"), (1e16, "1e+16"), (123456789012345.0, "123456789012345.0"),
    (float("inf"), "inf"), (float("-inf"), "-inf"), (float("nan"), "nan")])
def test_stringify_supported_kinds(log, value, text):
    assert stringify_value(value) == text
    assert warnings_of(log) == []


class Text(str):
    pass


@pytest.mark.parametrize("value, text, kind", [
    (None, "None", "NoneType"), (datetime.date(2020, 1, 2), "2020-01-02", "date"), ([1], "[1]", "list"),
    (Text("t"), "t", "Text")])
def test_stringify_other_kinds_logs_once(log, value, text, kind):
    assert stringify_value(value) == text
    assert warnings_of(log) == [WARNING.format(kind)]
    assert log.records[0].levelno == logging.WARNING


def test_named_input_cell_with_none(log):
    cell = NamedInputCell("a", None)
    assert warnings_of(log) == [WARNING.format("NoneType")]
    assert cell.serialize() == {"name": "a", "value": None}
    assert cell.serialize(True) == {"name": "a", "value": "None"}
    assert len(warnings_of(log)) == 1


def test_direct_input_cell_with_none_logs_at_each_converting_serialize(log):
    cell = DirectInputCell("Sheet1", "A", 1, None)
    assert len(warnings_of(log)) == 1
    assert cell.serialize(convert_value_to_str=True) == {"sheet_name": "Sheet1", "row": 1, "column": "A",
                                                         "value": "None"}
    cell.serialize(True)
    assert len(warnings_of(log)) == 3
    assert list(cell.serialize()) == ["sheet_name", "row", "column", "value"]


@pytest.mark.parametrize("cls, args, warnings", [
    (NamedInputCell, ("n",), []),  # reports its value only when it is made
    (DirectInputCell, ("S", "A", 1), [WARNING.format("date")] * 2)])
def test_text_form_follows_the_current_value(log, cls, args, warnings):
    cell = cls(*args, 1)
    cell.value = 2
    assert cell.serialize()["value"] == 2
    assert cell.serialize(True)["value"] == "2"
    cell.value = datetime.date(2021, 5, 6)
    assert cell.serialize(True)["value"] == "2021-05-06"
    assert cell.serialize(convert_value_to_str=True)["value"] == "2021-05-06"
    assert warnings_of(log) == warnings


def test_named_cell_keeps_the_text_of_its_first_value():
    cell = SpreadsheetCalculationInput("n", 1)
    for value in (2, None, "x"):
        cell.value = value
        cell.serialize(True)
    assert vars(cell) == {"name": "n", "value": "x", "_stringified_value": "1"}


def test_named_serialisations():
    cell = SpreadsheetCalculationInput("n", 1.5)
    assert cell.serialize_for_fill_spreadsheet() == {"n": {"value": 1.5}}
    assert cell.serialize() == {"name": "n", "value": 1.5}
    assert NamedOutputCell("x").serialize() == {"name": "x"}
    assert list(DirectOutputCell("S", "G", 3).serialize().items()) == [("sheet_name", "S"), ("row", 3), ("column", "G")]
    assert vars(NamedInputCell("n", 1)) == {"name": "n", "value": 1, "_stringified_value": "1"}


@pytest.mark.parametrize("make, argument", [
    (lambda: NamedInputCell(1, 2), "name"),
    (lambda: NamedOutputCell(b"x"), "name"),
    (lambda: DirectInputCell(1, "A", 1, 0), "sheet_name"),
    (lambda: DirectInputCell("S", 1, 1, 0), "column"),
    (lambda: DirectOutputCell("S", ["A"], 1), "column"),
    (lambda: InputCellRange(None, 2, 1, [[1]]), "left_column"),
    (lambda: InputCellRange(3, "B", 1, []), "sheet_name"),
])
def test_text_arguments_are_checked_first(make, argument):
    with pytest.raises(TypeError, match=f"^Argument '{argument}' has incorrect type \\(expected str, got "):
        make()


def test_none_texts_and_unchecked_rows():
    assert NamedInputCell(None, 1).serialize() == {"name": None, "value": 1}
    assert DirectInputCell("S", "A", "7", 1).serialize()["row"] == "7"


@pytest.mark.parametrize("cell, message", [
    (NamedOutputCell("x"), "Result for named output cell is not yet available, execute first."),
    (DirectOutputCell("S", "A", 1), "Result for direct output cell is not yet available, execute first."),
])
def test_results_are_set_once(cell, message):
    with pytest.raises(RuntimeError, match=f"^{message}$"):
        cell.result
    cell.result = None
    cell.result = 5
    with pytest.raises(AttributeError, match="^Result value should only be set once$"):
        cell.result = 6
    assert cell.result == 5


def test_named_equals():
    cell = NamedOutputCell("x")
    assert cell.equals({"name": "x", "value": 1}) is True
    assert cell.equals({"name": "X"}) is False
    with pytest.raises(KeyError):
        cell.equals({"value": 1})
    with pytest.raises(TypeError, match="Argument 'named_cell_result' has incorrect type"):
        cell.equals([("name", "x")])
    with pytest.raises(TypeError, match="not subscriptable"):
        cell.equals(None)


@pytest.mark.parametrize("entry, expected", [
    ({"sheet_name": "Other"}, False),
    ({"sheet_name": "Sheet1", "row": 3.0, "column": "G"}, True),
    ({"sheet_name": "Sheet1", "row": 3, "column": "g"}, False),
    ({"sheet_name": "Sheet1", "row": "3", "column": "G"}, False),
])
def test_direct_equals(entry, expected):
    assert DirectOutputCell("Sheet1", "G", 3).equals(entry) is expected


def test_direct_equals_missing_key_and_type():
    cell = DirectOutputCell("Sheet1", "G", 3)
    with pytest.raises(KeyError, match="column"):
        cell.equals({"sheet_name": "Sheet1", "row": 3})
    with pytest.raises(TypeError, match="Argument 'direct_cell_result' has incorrect type"):
        cell.equals("Sheet1")


@pytest.mark.parametrize("data, message", [
    ([], "data should be non-empty"), ([[]], "data should be non-empty"),
    ([[1, 2], [3]], "data should be rectangular"), ([[1], []], "data should be rectangular")])
def test_range_data_checks(data, message):
    with pytest.raises(ValueError, match=f"^{message}$"):
        InputCellRange("Sheet1", "B", 3, data)


def test_range_serialisation_keeps_the_data_list():
    data = [[1, 2]]
    cell_range = InputCellRange("Sheet1", "B", 3, data)
    assert cell_range.serialize() == {"top_left_cell": {"column": "B", "row": 3, "sheet_name": "Sheet1"},
                                      "data": [[1, 2]]}
    assert list(cell_range.serialize()["top_left_cell"]) == ["column", "row", "sheet_name"]
    assert cell_range.serialize()["data"] is data


@pytest.mark.parametrize("data, expected", [([], True), ([[1], [2]], True), ([[1, 2], [3]], False),
                                            ([[], []], True), (((1,), (2, 3)), False)])
def test_rectangular(data, expected):
    assert _list_of_lists_is_rectangular(data) is expected


@pytest.mark.parametrize("cell, text", [
    (NamedInputCell("length", 5), "NamedInputCell(name='length', value=5)"),
    (SpreadsheetCalculationInput("a", 1), "NamedInputCell(name='a', value=1)"),
    (NamedInputCell(None, "t"), "NamedInputCell(name=None, value='t')"),
    (NamedOutputCell("x"), "NamedOutputCell(name='x')"),
    (DirectInputCell("S", "A", 2, 1.5), "DirectInputCell(sheet_name='S', column='A', row=2, value=1.5)"),
    (DirectOutputCell("Sheet1", "G", 3), "DirectOutputCell(sheet_name='Sheet1', column='G', row=3)"),
    (InputCellRange("S", "B", 3, [[1]]), "InputCellRange(sheet_name='S', left_column='B', top_row=3, data=...)"),
])
def test_printable_forms(cell, text):
    assert repr(cell) == text
