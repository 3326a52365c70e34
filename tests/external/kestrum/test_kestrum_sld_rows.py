"""OutputFileParser: rows and sections that lose nothing are read, rows that lack fields fail."""

import io

import pytest

from lumora.external.kestrum import OutputFileParser

from kestrum_sld import full_vertical, residuals, results, stresses, time_block, time_dependent, time_settlement, vertical


def vertical_of(*parts):
    return OutputFileParser._parse_vertical(vertical(*parts))


def residual_times(*parts):
    return OutputFileParser(io.StringIO(results(*parts))).residual_times


# A row with fewer fields than its columns need: a plain IndexError naming the line (not a
# ValueError, which an `except ValueError` meant for bad numbers would catch).
@pytest.mark.parametrize("read, message", [
    (lambda: vertical_of(stresses(["A", "B"], [(1, 2), (3,)])),
     "Vertical block, line 10: the row has 1 field where the column indication names 2: '3'"),
    (lambda: vertical_of(stresses(["A", "B"], [(1, 2), (), (3, 4)])),
     "Vertical block, line 10: the row has 0 fields where the column indication names 2: ''"),
    (lambda: vertical_of(time_dependent(["A", "B"], time_block("5.0", [(1, 2), (3,)]))),
     "Vertical block, line 10: the row has 1 field where the column indication names 2: '3'"),
    (lambda: vertical_of("[Time-Settlement per Load]\n1 = Time step count\n1 = Load step count\n \n"
                         "[End of Time-Settlement per Load]"),
     "Vertical block, line 5: the row has no fields: ' '"),
    # A data line without fields among rows of any widths: no column at all.
    (lambda: vertical_of(time_settlement([(0.0, 1.0), (5.0,), (), (6.0, 7.0)])),
     "Vertical block, line 7: the row has no fields: ''"),
    (lambda: vertical_of(time_settlement([(0.0, 1.0), (), (5.0,)])), "Vertical block, line 6: the row has no fields: ''"),
    (lambda: residual_times(residuals(["V", "T", "S"], [(1, 2)])),
     "Residual settlements, line 12 of the Results block: the row has 2 fields where the vertical number "
     "and the column indication make 3: '1 2'"),
    (lambda: residual_times(residuals(["V", "T"], [(1, 2), (), (2, 3)])),
     "Residual settlements, line 12 of the Results block: the row has 0 fields where the vertical number "
     "and the column indication make 2: ''"),
    (lambda: residual_times(residuals(["V"], [(1,), (), (2,)])),
     "Residual settlements, line 11 of the Results block: the row has 0 fields where the vertical number "
     "and the column indication make 1: ''"),
])
def test_short_rows_are_index_errors(read, message):
    with pytest.raises(IndexError) as raised:
        read()
    assert type(raised.value) is IndexError and str(raised.value) == message


# Where a short row and a text that is no number meet, the one read first is reported: stress and
# time-block rows column by column, settlement rows each whole before any column is taken,
# residual rows one after another, field by field.
@pytest.mark.parametrize("read, error, problem", [
    (lambda: vertical_of(stresses(["A", "B"], [(1, 2), ("x",)])), ValueError, "field 1 of the row is not a number"),
    (lambda: vertical_of(stresses(["A", "B"], [(1, "x"), (3,)])), ValueError, "field 2 of the row is not a number"),
    (lambda: vertical_of(stresses(["A", "B"], [(1,), ("x", 2)])), ValueError, "field 1 of the row is not a number"),
    (lambda: vertical_of(stresses(["A", "B"], [("x",), (1, 2)])), ValueError, "field 1 of the row is not a number"),
    (lambda: vertical_of(stresses(["A", "B"], [(1,), (2, "x")])), IndexError, "the row has 1 field where"),
    (lambda: vertical_of(time_dependent(["A", "B"], time_block("5.0", [(1,), ("x", 2)]))), ValueError,
     "field 1 of the row is not a number"),
    (lambda: vertical_of(time_settlement([(0.0, 1.0), (), (5.0, "x")])), ValueError,
     "field 2 of the row is not a number"),
    (lambda: vertical_of(time_settlement([(0.0, 1.0), (5.0,), (6.0, "x")])), ValueError,
     "field 2 of the row is not a number"),
    (lambda: residual_times(residuals(["V", "T", "S"], [(1, "x")])), ValueError, "field 2 of the row is not a number"),
    (lambda: residual_times(residuals(["V", "T", "S"], [(1, 2), ("x", 1, 2)])), IndexError, "the row has 2 fields"),
    (lambda: residual_times(residuals(["V", "T", "S"], [("x",)])), ValueError, "the vertical number is not an integer"),
])
def test_the_first_failing_read_is_reported(read, error, problem):
    with pytest.raises((ValueError, IndexError)) as raised:
        read()
    assert type(raised.value) is error and problem in str(raised.value)


@pytest.mark.parametrize("read, key, expected", [
    # Fields beyond the column names belong to no column.
    (lambda: vertical_of(stresses(["A"], [(1, 9), (2, 8, 7)])), "stresses", {"A": [1.0, 2.0]}),
    (lambda: vertical_of(time_dependent(["A"], time_block("1.0", [(1, 9)]))), "vertical_data", {1.0: {"A": [1.0]}}),
    (lambda: vertical_of(time_dependent([""], time_block("1.0", [(1, 2)]))), "vertical_data", {1.0: {}}),
    (lambda: residual_times(residuals(["V", "T"], [(1, 2, 3)])), None, {1: {"T": [2.0]}}),
    # A single column-indication line: every vertical of the rows gets an empty map.
    (lambda: residual_times(residuals(["V"], [(1, 5, 6), (2,), (1,)])), None, {1: {}, 2: {}}),
])
def test_fields_beyond_the_columns_are_ignored(read, key, expected):
    got = read()
    assert (got if key is None else got[key]) == expected


# Sections that hold no data line, and markers named inside a line of text, read as absent.
@pytest.mark.parametrize("part, key, absent", [
    ("[Stresses]\n[End of Stresses]", "stresses", {}),
    ("Remark: no [Stresses] for this model", "stresses", {}),
    ("[Stresses]\n[Column Indication]\nA\n[End of Column Indication]\n[End of Stresses]", "stresses", {}),
    ("[Time-Settlement per Load]\n[End of Time-Settlement per Load]", "time_settlement_per_load", {}),
    ("[Time-Settlement per Load]\n   2 = Time step count\n   1 = Load step count\n"
     "[End of Time-Settlement per Load]", "time_settlement_per_load", {}),
    ("[Time-dependent Data]\n[End of Time dependent Data]", "vertical_data", {}),
    ("Note: [Time-dependent Data] follows later", "vertical_data", {}),
    (time_dependent(["A"], "see [Vertical Data at Time] below", time_block("2.0", [(1,)])), "vertical_data",
     {2.0: {"A": [1.0]}}),
    ("[Depths]\n[End of Depths]", "depths", []),
])
def test_sections_without_data_lines_are_absent(part, key, absent):
    assert vertical_of(part)[key] == absent


@pytest.mark.parametrize("part", ["[RESIDUAL SETTLEMENTS]", "Remark: no [RESIDUAL SETTLEMENTS] in this run",
                                  "[RESIDUAL SETTLEMENTS]\n[Column Indication]\nV\n[End of Column Indication]"])
def test_residual_settlements_without_data_lines_are_absent(part):
    assert residual_times(full_vertical(), part) == {}


@pytest.mark.parametrize("vertical_number", ["1.0", "x", "1e3"])
def test_residual_vertical_number_that_is_no_integer(vertical_number):
    with pytest.raises(ValueError) as raised:
        residual_times(residuals(["V", "T"], [(1, 2), (vertical_number, 3)]))
    assert str(raised.value) == ("Residual settlements, line 12 of the Results block: the vertical number is not "
                                 f"an integer: '{vertical_number} 3'")
    assert not isinstance(raised.value, IndexError)


@pytest.mark.parametrize("parts", [
    [full_vertical(), *["[Vertical]"] * 180_000],
    [*["[Vertical]"] * 180_000, full_vertical()],
    [*["[Vertical]\n\n[Vertical] x"] * 60_000, full_vertical()],
])
def test_many_vertical_markers_without_end(parts):
    # Made here, about 2 MB: each marker left out at once (none holds a co-ordinate line), not
    # searched again up to the one closing marker from every marker.
    parser = OutputFileParser(io.StringIO(results(*parts)))
    assert list(parser.vertical_results) == [1] and parser.vertical_results[1]["coordinates"] == {"x": 1.5, "z": -2.0}
    assert parser.residual_times == {}


@pytest.mark.parametrize("marker", ["[Vertical Data at Time]\n   1.0 = Time in days", "[Vertical Data at Time]"])
def test_many_time_block_markers_without_end(marker):
    # Made here, some 100,000 markers: each left out at once (they hold no data row).
    body = "\n".join([marker] * 100_000)
    assert vertical_of(time_dependent(["A"], body))["vertical_data"] == {}
