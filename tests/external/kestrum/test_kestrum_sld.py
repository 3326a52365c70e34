"""OutputFileParser on synthetic .sld files: blocks, line ends, refusals and the maps of every read."""

import io
import random
import re

import pytest

from lumora.errors import ParsingError
from lumora.external.kestrum import OutputFileParser

from kestrum_sld import (FULL_VERTICAL, coordinates, full_vertical, numbers_block, residuals, results, sld, stresses,
                       time_block, time_dependent, time_settlement, vertical, with_line_ends)

EMPTY = {"coordinates": {}, "depths": [], "leakages": [], "drained_layers": [], "stresses": {},
         "time_settlement_per_load": {}, "vertical_data": {}}
RESIDUALS = residuals(["V", "T", "S"], [(1, "0.0", "0.10"), (1, "10.0", "0.12"), (2, "0.0", "0.05")])


def parse(text):
    return OutputFileParser(io.StringIO(text))


def vertical_of(*parts):
    return OutputFileParser._parse_vertical(vertical(*parts))


def test_whole_file_in_every_line_end(line_ends):
    text = with_line_ends(sld(results(full_vertical(), full_vertical(3.0, -4.5), RESIDUALS)), line_ends)
    parser = parse(text)
    second = dict(FULL_VERTICAL, coordinates={"x": 3.0, "z": -4.5})
    assert parser.vertical_results == {1: FULL_VERTICAL, 2: second}
    assert list(parser.vertical_results) == [1, 2]
    assert list(parser.vertical_results[1]) == list(EMPTY)
    assert parser.residual_times == {1: {"T": [0.0, 10.0], "S": [0.1, 0.12]}, 2: {"T": [0.0], "S": [0.05]}}
    assert parser.raw_results.startswith("[Results]") and parser.raw_results.endswith("[End of Results]")
    assert parser.raw_results == text[text.index("[Results]"):text.index("[End of Results]") + 16]


def test_text_beyond_ascii():
    block = vertical(coordinates(), stresses(["Diepte [m]", "Spanning [kN/m\u00b2]", "Σ\u00a0total"], [(1, 2, 3)]),
                     time_dependent(["Zetting \u00e9"], time_block("\u0661\u0660.0", [("٣",)])))
    text = sld(results(block), file_name="C:\\bereken\\dijk \u00e9.sld")
    assert parse(text).vertical_results[1]["stresses"] == {"Diepte [m]": [1.0], "Spanning [kN/m\u00b2]": [2.0],
                                                           "Σ\u00a0total": [3.0]}
    assert parse(text).vertical_results[1]["vertical_data"] == {10.0: {"Zetting \u00e9": [3.0]}}
    with pytest.raises(ParsingError, match="^dijk \u00e9.sld contains no \\[Results\\]$"):
        parse(text.replace("[Results]", "[Result]"))


def test_only_the_first_results_block_counts():
    text = ("before\n" + vertical(coordinates(9.0, 9.0)) + "\n" + results(full_vertical()) + "\n"
            + vertical(coordinates(7.0, 7.0)) + "\n" + results(full_vertical(5.0, 5.0), RESIDUALS))
    parser = parse(text)
    assert parser.vertical_results == {1: FULL_VERTICAL} and parser.residual_times == {}
    assert parse(sld(results(""))).vertical_results == {}


@pytest.mark.parametrize("text, name", [
    (sld("no results", r"C:\calc\dike.sld"), "dike.sld"),
    (sld("no results", r"C:\calc\dike.sld").replace("\n", "\r"), "dike.sld"),
    (sld("no results", r"C:\calc\dike.sld").replace("\n", "\r\n"), "dike.sld"),
    (sld("no results", "/home/calc/dike.sld"), "/home/calc/dike.sld"),
    ("no file name at all", "sld-file"),
    (sld(results().lower()), "dike.sld"),                              # markers keep their case
    (sld("[Results] \nbody\n[End of Results]"), "dike.sld"),           # a blank after the start marker
    (sld("[Results]\nbody\n [End of Results]"), "dike.sld"),           # a blank before the end marker
])
def test_no_results_block(text, name):
    with pytest.raises(ParsingError) as raised:
        parse(text)
    assert str(raised.value) == f"{name} contains no [Results]"


def test_text_parameters_must_be_text():
    with pytest.raises(TypeError, match="Argument 'sld_file' has incorrect type"):
        OutputFileParser(io.BytesIO(b"[Results]\n\n[End of Results]"))
    for method in ("_parse_verticals", "_parse_vertical", "_parse_residual_settlements"):
        with pytest.raises(TypeError, match="has incorrect type"):
            getattr(OutputFileParser, method)(None)


class TestVerticalBlock:
    def test_only_markers(self):
        assert vertical_of() == EMPTY and OutputFileParser._parse_vertical("[Vertical]\n[End of Vertical]") == EMPTY

    @pytest.mark.parametrize("lines, expected", [
        (["     1.500  =  X co-ordinate", "    -2.000  =  Z co-ordinate"], {"x": 1.5, "z": -2.0}),
        (["1.500 = X co-ordinate", "-2.000  =  Z co-ordinate"], {"z": -2.0}),       # one blank after "="
        (["1.0  =  X co-ordinate", "2.0  =  X co-ordinate"], {"x": 2.0}),           # the later one replaces
        (["  3.0  =  | co-ordinate (Y)"], {"|": 3.0}),
        (["4.0\t=\t X co-ordinate"], {"x": 4.0}),
    ])
    def test_coordinates(self, lines, expected):
        assert vertical_of(*lines)["coordinates"] == expected

    def test_coordinate_that_is_no_number(self):
        with pytest.raises(ValueError) as raised:
            vertical_of("abc  =  X co-ordinate")
        assert str(raised.value) == ("Vertical block, line 2: the co-ordinate is not a number: "
                                     "'abc  =  X co-ordinate'")

    @pytest.mark.parametrize("name, key", [("Depths", "depths"), ("Leakages", "leakages"),
                                           ("Drained Layers", "drained_layers")])
    def test_number_lists(self, name, key):
        assert vertical_of(f"[{name}]\n  1 = count\n[End of {name}]")[key] == []
        assert vertical_of(f"[{name}]\ncount\n 1.5 \n-2\n\n[End of {name}]")[key] == [1.5, -2.0]
        with pytest.raises(ValueError) as raised:
            vertical_of(f"[{name}]\ncount\n1.5\n\n2.5\n[End of {name}]")
        assert str(raised.value) == f"Vertical block, line 5: the {name} line is not a number: ''"

    def test_stress_columns(self):
        result = vertical_of(stresses(["A", " B", "A"], [(1, 2, 3), (4, 5, 6)]))
        assert result["stresses"] == {"A": [3.0, 6.0], " B": [2.0, 5.0]}
        assert list(result["stresses"]) == ["A", " B"]

    def test_settlement_per_load(self):
        settlement = vertical_of(time_settlement([(0.0, 1.0, 2.0), (5.0, 6.0, 7.0)], time_steps=9, load_steps=4))
        assert settlement["time_settlement_per_load"] == {
            "load_step_count": 4, "time_step_count": 9, "time": [0.0, 5.0], "load_1": [1.0, 6.0],
            "load_2": [2.0, 7.0]}
        only_time = vertical_of(time_settlement([(1.0,), (2.0,)]))["time_settlement_per_load"]
        assert list(only_time) == ["load_step_count", "time_step_count", "time"]

    def test_time_blocks(self):
        data = vertical_of(time_dependent(["D", "S"], time_block("5.0", [(0, 1)]), time_block("7.50", [(2, 3)]),
                                          time_block("5.00", [(4, 5)])))["vertical_data"]
        assert data == {5.0: {"D": [4.0], "S": [5.0]}, 7.5: {"D": [2.0], "S": [3.0]}}
        assert list(data) == [5.0, 7.5]
        assert vertical_of(time_dependent(["D"]))["vertical_data"] == {}
        # An empty column indication: time maps without columns.
        assert vertical_of(time_dependent([""], "[Vertical Data at Time]\n1.0 = Time in days\n\n"
                                                "[End of Vertical Data at Time]"))["vertical_data"] == {1.0: {}}

    @pytest.mark.parametrize("part, key", [
        ("[Depths]\n[End of Depths]\n", "depths"),
        ("[Leakages]\n[End of Leakages]\n", "leakages"),
        (stresses(["A", "B"], []), "stresses"),
        (time_dependent(["A"]), "vertical_data"),
    ])
    def test_sections_written_without_data(self, part, key):
        assert vertical_of(part)[key] == EMPTY[key]

    # A sub-block whose markers, count lines or line ends differ from the grammar is not found:
    # its empty value, and the rest of the vertical is read.
    @pytest.mark.parametrize("old, new, key, value", [
        ("[End of Time dependent Data]", "[End of Time-dependent Data]", "vertical_data", {}),
        ("10.000 = Time in days", "10 = Time in days", "vertical_data", {20.0: FULL_VERTICAL["vertical_data"][20.0]}),
        ("20.000 = Time in days", "20.000 = Time in days ", "vertical_data",
         {10.0: FULL_VERTICAL["vertical_data"][10.0]}),
        ("[End of Depths]", "[End of depths]", "depths", []),
        ("Depth step count", "Depth step count ", "stresses", {}),
        ("Depth step count", "depth step count", "stresses", {}),
        ("Load step count", "Load step  count", "time_settlement_per_load", {}),
        ("[Drained Layers]\n", "[Drained Layers] \n", "drained_layers", []),
    ])
    def test_sub_blocks_that_differ_from_the_grammar(self, line_ends, old, new, key, value):
        block = full_vertical()
        assert old in block
        expected = dict(FULL_VERTICAL, **{key: value})
        assert OutputFileParser._parse_vertical(with_line_ends(block.replace(old, new), line_ends)) == expected

    def test_sub_blocks_in_any_order_and_other_text_between(self):
        block = vertical(time_settlement([(0.0, 0.0), (10.0, 0.05)]), "noise", coordinates(),
                         numbers_block("Leakages", [0.5]), numbers_block("Depths", [0.0, -1.0, -2.0]),
                         numbers_block("Drained Layers", [1.0, 0.0]),
                         time_dependent(["Depth", "Settlement"], time_block("10.000", [(0.0, 0.05), (-1.0, 0.04)]),
                                        time_block("20.000", [(0.0, 0.06), (-1.0, 0.05)])),
                         stresses(["Depth", "Initial total stress"], [(0.0, 0.0), (-1.0, 18.0)]))
        assert OutputFileParser._parse_vertical(block) == FULL_VERTICAL


# A vertical block that does not read as its grammar: ValueError naming the vertical and the line;
# a row that lacks a field it needs: IndexError, named alike.
@pytest.mark.parametrize("part, line, error, problem, text", [
    *[(part, line, ValueError, problem, text) for part, line, problem, text in [
        (time_settlement([(0.0, 1.0, 2.0), (5.0, 6.0)]), 8,
         "the row has 2 fields where the first row has 3", "5.0   6.0"),
        (time_settlement([(0.0, 1.0), (5.0, 6.0, 7.0)]), 8,
         "the row has 3 fields where the first row has 2", "5.0   6.0   7.0"),
        (time_dependent(["A"], time_block("5.0", [(1,)]).replace("\n[End of Vertical Data at Time]", ""),
                        time_block("6.0", [(2,)])), 11,
         "field 1 of the row is not a number", "[Vertical Data at Time]"),  # its body runs on into the next one
        (time_dependent(["A"], "[Vertical Data at Time]\n1.0 = Time in days\n[End of Vertical Data at Time]",
                        time_block("2.0", [(1,)])), 10, "field 1 of the row is not a number",
         "[End of Vertical Data at Time]"),  # a time block without rows runs on into the next one
        # Text that is no number, where a number must stand.
        (stresses(["A", "B"], [(1, 2), (3, "4,5")]), 12, "field 2 of the row is not a number", "3 4,5"),
        (stresses(["A", "B"], [("1e", 2)]), 11, "field 1 of the row is not a number", "1e 2"),
        (time_settlement([(0.0, 1.0), (5.0, "x")]), 8, "field 2 of the row is not a number", "5.0   x"),
        (time_dependent(["A", "B"], time_block("5.0", [(1, 2), (3, "--")])), 12,
         "field 2 of the row is not a number", "3 --"),
        (numbers_block("Depths", [1.0, "1.0.0"]), 7, "the Depths line is not a number", "  1.0.0"),
        (numbers_block("Drained Layers", ["one"]), 6, "the Drained Layers line is not a number", "  one"),
        ("1,5  =  X co-ordinate", 4, "the co-ordinate is not a number", "1,5  =  X co-ordinate"),
    ]],
    *[(part, line, IndexError, problem, text) for part, line, problem, text in [
        ("[Time-Settlement per Load]\n1 = Time step count\n1 = Load step count\n \n"
         "[End of Time-Settlement per Load]", 7, "the row has no fields", " "),
        ("[Time-Settlement per Load]\n1 = Time step count\n1 = Load step count\n\n"
         "[End of Time-Settlement per Load]", 4, "the Time-Settlement per Load block holds no data",
         "[Time-Settlement per Load]"),
        (time_settlement([(0.0, 1.0), (), (5.0, 6.0)]), 8, "the row has no fields", ""),
        (stresses(["A", "B"], [(1, 2), (3,)]), 12, "the row has 1 field where the column indication names 2", "3"),
        (stresses(["A", "B"], [(1, 2), (), (3, 4)]), 12,
         "the row has 0 fields where the column indication names 2", ""),
        (time_dependent(["A", "B"], time_block("5.0", [(1, 2), (3,)])), 12,
         "the row has 1 field where the column indication names 2", "3"),
    ]],
])
def test_vertical_blocks_that_cannot_be_read(part, line, error, problem, text):
    block = vertical(coordinates(), part)
    with pytest.raises(error) as raised:
        OutputFileParser._parse_vertical(block)
    assert type(raised.value) is error
    assert str(raised.value) == f"Vertical block, line {line}: {problem}: {text!r}"
    # Read through the file, the message names the vertical and the line of the Results block.
    parser = parse(sld(results(full_vertical(), block)))
    with pytest.raises(error) as raised:
        parser.vertical_results
    first = full_vertical().count("\n") + 2
    assert str(raised.value) == (f"Vertical 2, line {first + line} of the Results block: {problem}: {text!r}")
    assert parser.raw_results.startswith("[Results]") and parser.residual_times == {}


# A vertical block whose end is missing while it holds data is refused, so that none is lost; an
# "[End of Vertical]" that does not begin its line ends no block.
@pytest.mark.parametrize("blocks, number, line, problem, text", [
    ([full_vertical(), "[Vertical]\n" + coordinates() + "\n [End of Vertical]"], 2,
     2 + full_vertical().count("\n") + 1, "the vertical block opened here cannot be read", "[Vertical]"),
    ([full_vertical().replace("\n[End of Vertical]", ""), full_vertical()], 1, 2 + full_vertical().count("\n"),
     "a vertical block opens before the previous one ends with '[End of Vertical]'", "[Vertical]"),
    ([full_vertical(), "[Vertical]\nno end\n" + coordinates()], 2, 2 + full_vertical().count("\n") + 1,
     "the vertical block opened here cannot be read", "[Vertical]"),
    ([vertical(), "[Vertical]\n" + coordinates(), full_vertical()], 2, 7,
     "a vertical block opens before the previous one ends with '[End of Vertical]'", "[Vertical]"),
])
def test_vertical_markers_that_open_no_block(blocks, number, line, problem, text):
    parser = parse(results(*blocks))
    with pytest.raises(ValueError) as raised:
        parser.vertical_results
    assert str(raised.value) == f"Vertical {number}, line {line} of the Results block: {problem}: {text!r}"


# The vertical blocks, numbered in file order: an empty pair of markers is a vertical of its own,
# a marker that opens no block and holds no co-ordinate line is none, and a "[Vertical]" with
# anything but a line end after it is no marker, whatever follows it.
@pytest.mark.parametrize("parts, blocks", [
    ([full_vertical(), full_vertical().replace("[Vertical]", "[Vertical] ")], [full_vertical()]),
    ([full_vertical().replace("[Vertical]", "[Vertical]\t"), full_vertical(3.0, -4.5)], [full_vertical(3.0, -4.5)]),
    (["[Vertical] x\n" + coordinates()], []),
    ([vertical("[Vertical] ", coordinates())], [vertical("[Vertical] ", coordinates())]),
    ([vertical(), full_vertical()], [vertical(), full_vertical()]),
    ([full_vertical(), vertical(), full_vertical(3.0, -4.5)], [full_vertical(), vertical(), full_vertical(3.0, -4.5)]),
    ([full_vertical(), vertical()], [full_vertical(), vertical()]),
    ([full_vertical(), "[Vertical]\nno end"], [full_vertical()]),
    (["[Vertical]", full_vertical()], [full_vertical()]),
    (["[Vertical] a remark", full_vertical(), "[Vertical]"], [full_vertical()]),
    (["[Vertical]\nno end"], []),
    (["[Vertical]"], []),
])
def test_vertical_blocks_in_file_order(line_ends, parts, blocks):
    seen = []

    class Parser(OutputFileParser):
        @classmethod
        def _parse_vertical(cls, block):
            seen.append(block)
            return super()._parse_vertical(block)

    text = with_line_ends(results(*parts), line_ends)
    parser = Parser(io.StringIO(text))
    got = parser.vertical_results
    assert list(got) == list(range(1, len(blocks) + 1))
    assert got == {n: OutputFileParser._parse_vertical(block) for n, block in enumerate(seen, 1)}
    assert [block.replace("\r\n", "\n").replace("\r", "\n") for block in seen] == blocks
    assert OutputFileParser(io.StringIO(text)).vertical_results == got


def test_vertical_marker_followed_by_a_blank_is_no_marker():
    text = "[Results]\n[Vertical] \n   1.500 =  X co-ordinate\n[End of Vertical]\n[End of Results]"
    assert parse(text).vertical_results == {}
    assert OutputFileParser._parse_verticals(text) == {}


def test_vertical_data_at_time_outside_its_section_opens_no_vertical():
    parser = parse(results(full_vertical(), time_block("1.0", [(1, 2)])))
    assert parser.vertical_results == {1: FULL_VERTICAL}


class TestResidualSettlements:
    @pytest.mark.parametrize("rows, expected", [
        ([(2, 0.0, 0.1), (1, 0.0, 0.2), (2, 5.0, 0.3)], {2: {"T": [0.0, 5.0], "S": [0.1, 0.3]}, 1: {"T": [0.0], "S": [0.2]}}),
        ([("+3", "1e1", "-0.5")], {3: {"T": [10.0], "S": [-0.5]}}),
    ])
    def test_rows_by_vertical(self, rows, expected):
        got = OutputFileParser._parse_residual_settlements(results(residuals(["V", "T", "S"], rows, count="any")))
        assert got == expected and list(got) == list(expected)

    def test_columns(self):
        shared = OutputFileParser._parse_residual_settlements(results(residuals(["V", "T", "T"], [(1, 1, 2)])))
        assert shared == {1: {"T": [1.0, 2.0]}}
        assert OutputFileParser._parse_residual_settlements(results(residuals(["V"], [(1,), (2,)]))) == {1: {}, 2: {}}
        table = residuals(["V", "T"], [(1, 2)]).replace("[END OF RESIDUAL", "\n[END OF RESIDUAL")
        assert OutputFileParser._parse_residual_settlements(results(table)) == {1: {"T": [2.0]}}

    @pytest.mark.parametrize("rows, error, message", [
        ([("1.0", 2, 3)], ValueError, "Residual settlements, line 12 of the Results block: the vertical number is "
                                      "not an integer: '1.0 2 3'"),
        ([(1, "x", 3)], ValueError, "Residual settlements, line 12 of the Results block: field 2 of the row is not "
                                    "a number: '1 x 3'"),
        ([(1, 2, "4,5")], ValueError, "line 12 of the Results block: field 3 of the row is not a number: '1 2 4,5'"),
        ([(1, 2)], IndexError, "Residual settlements, line 12 of the Results block: the row has 2 fields where "
                               "the vertical number and the column indication make 3: '1 2'"),
        ([(1, 2, 3), (), (2, 3, 4)], IndexError, "line 13 of the Results block: the row has 0 fields"),
    ])
    def test_rows_that_cannot_be_read(self, rows, error, message):
        with pytest.raises(error) as raised:
            OutputFileParser._parse_residual_settlements(results(residuals(["V", "T", "S"], rows)))
        assert type(raised.value) is error and message in str(raised.value)

    # A table whose markers or line ends differ from the grammar is not found: an empty map.
    @pytest.mark.parametrize("old, new", [("[END OF DATA COUNT]", "[END OF DATACOUNT]"),
                                          ("[Column Indication]", "[COLUMN INDICATION]"),
                                          ("[RESIDUAL SETTLEMENT DATA]\n", "[RESIDUAL SETTLEMENT DATA] \n")])
    def test_table_that_differs_from_the_grammar(self, line_ends, old, new):
        table = residuals(["V", "T"], [(1, 2)])
        assert old in table
        text = with_line_ends(results(table.replace(old, new)), line_ends)
        assert OutputFileParser._parse_residual_settlements(text) == {}


class TestKeptMaps:
    def test_each_read_is_a_new_copy(self):
        parser = parse(sld(results(full_vertical(), RESIDUALS)))
        first = parser.vertical_results
        first[1]["stresses"]["Depth"].append(99.0)
        first[1]["vertical_data"][10.0]["Settlement"][0] = -1.0
        first[2] = "changed"
        second = parser.vertical_results
        assert second == {1: FULL_VERTICAL} and second is not first
        residual = parser.residual_times
        residual[1]["T"].clear()
        assert parser.residual_times[1]["T"] == [0.0, 10.0]

    def test_only_the_results_block_is_kept(self):
        parser = parse(sld(results(full_vertical(), RESIDUALS)))
        assert parser.vertical_results == {1: FULL_VERTICAL} and parser.residual_times[2] == {"T": [0.0], "S": [0.05]}
        assert vars(parser) == {"_results": parser.raw_results}
        parser._results = results(full_vertical())
        assert parser.residual_times == {} and vars(parser) == {"_results": results(full_vertical())}

    def test_a_new_results_block_is_read_anew(self):
        parser = parse(results(full_vertical()))
        assert list(parser.vertical_results) == [1]
        parser._results = results(full_vertical(), full_vertical())
        assert list(parser.vertical_results) == [1, 2]

    def test_replaced_steps_are_called_on_every_read(self):
        calls = []

        class Parser(OutputFileParser):
            @classmethod
            def _parse_vertical(cls, vertical):
                calls.append(vertical)
                return len(vertical)

        parser = Parser(io.StringIO(results(full_vertical(), full_vertical(2.0, 2.0))))
        assert parser.vertical_results == {1: len(full_vertical()), 2: len(full_vertical(2.0, 2.0))}
        assert parser.vertical_results == parser.vertical_results
        assert calls[:2] == [full_vertical(), full_vertical(2.0, 2.0)] and len(calls) == 6

    def test_replaced_patterns_are_used(self):
        class Parser(OutputFileParser):
            _DEPTHS_PATTERN = re.compile(r"\[depths\]\n(?P<data>.*?)\n\[end\]\n", re.DOTALL)

        block = vertical("[depths]\nskip\n4.5\n[end]", numbers_block("Leakages", [1.0]))
        assert Parser._parse_vertical(block)["depths"] == [4.5]
        assert Parser._parse_vertical(block)["leakages"] == [1.0]
        assert OutputFileParser._parse_vertical(block)["depths"] == []


# The kit's own matcher against Python's re running the same patterns, on mutated files.
class _ByRe(OutputFileParser):
    pass


for _name, _value in list(vars(OutputFileParser).items()):
    if isinstance(_value, re.Pattern):
        setattr(_ByRe, _name, re._compiler.compile(_value.pattern, _value.flags))  # not the cached object

_NOISE = ["\r\n", "\n", "\r", " ", "  ", "\t", "=", "X", "|", "1.5", "-2", "co-ordinate", "\u00a0", "\u2028", "\x0b",
          "é", "[Vertical]", "[End of Vertical]", "[Depths]", "[Vertical Data at Time]", "1.0 = Time in days",
          "[End of Time dependent Data]", "[Column Indication]", "3 = Depth step count", "٣"]


def _outcome(cls, method, text):
    try:
        return "ok", getattr(cls, method)(text)
    except (ValueError, IndexError, TypeError, ParsingError) as error:
        return type(error).__name__, str(error)


def _mutated(rng):
    text = with_line_ends(results(full_vertical(), RESIDUALS, full_vertical(2.0, 3.0)),
                          rng.choice(["LF", "CRLF", "CR", "mixed"]))
    for _ in range(rng.randint(0, 4)):
        at = rng.randrange(len(text) + 1)
        action = rng.random()
        if action < 0.4:
            text = text[:at] + text[at + rng.randint(1, 3):]
        elif action < 0.8:
            text = text[:at] + rng.choice(_NOISE) + text[at:]
        else:
            end = min(len(text), at + rng.randint(1, 60))
            text = text[:at] + text[at:end] + text[at:]
    return text


@pytest.mark.parametrize("seed", range(4))
def test_own_matching_agrees_with_re(seed):
    rng = random.Random(seed)
    read = 0
    for _ in range(300):
        text = _mutated(rng)
        for method in ("_parse_results", "_parse_verticals", "_parse_vertical", "_parse_residual_settlements"):
            own = _outcome(OutputFileParser, method, text)
            assert own == _outcome(_ByRe, method, text), (method, text)
            read += own[0] == "ok" and bool(own[1])
    assert read > 200  # most mutations still leave something to read


@pytest.mark.parametrize("seed", range(3))
def test_coordinates_agree_with_re(seed):
    rng = random.Random(seed)
    pieces = ["1.5", " ", "  ", "\t", "\n", "\r", "\r\n", "=", "X", "Z", "|", " co-ordinate", "co-ordinate", "ab",
              "\u00a0", "é", "\x0b", "\u3000", "  =  X co-ordinate", " =  Z", "=\t X", "= | co-ordinate",
              "\u00a0=  X\u3000co-ordinate", "-2.0", " \n  =  Z co-ordinate"]
    found = 0
    for _ in range(3000):
        text = "".join(rng.choice(pieces) for _ in range(rng.randint(1, 24)))
        own = _outcome(OutputFileParser, "_parse_vertical", text)
        assert own == _outcome(_ByRe, "_parse_vertical", text), text
        found += own[0] != "ok" or bool(own[1]["coordinates"])
    assert found > 100
