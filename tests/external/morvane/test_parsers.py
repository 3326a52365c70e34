"""The output-file readers: dispatch, calculation parameters and result tables."""

import io
import random
import re
import time

import pandas as pd
import pytest

from morvane_outputs import TENSION_PARAMETERS, V17_RESULTS, dump, file, header, table

BREAKS = {"LF": "\n", "CRLF": "\r\n", "CR": "\r"}


def parse(mv, text):
    return mv.OutputFileParser(io.StringIO(text))


@pytest.mark.parametrize("version, model, main, cls", [
    ("17.2", "0", "0", "_PreliminaryBearingParserV17"), ("17", "1", "0", "_PreliminaryTensionParserV17"),
    ("19.1.2", "1", "0", "_PreliminaryTensionParserV19"), ("19.0", "5", "1", "_VerificationParserV19"),
    ("19.0", "0", "1", "_VerificationParserV19"),
])
def test_dispatch(mv, version, model, main, cls):
    parser = parse(mv, file("body", version=version, model=model, main=main))
    assert type(parser) is getattr(mv, cls) and parser.raw_results == "body"


@pytest.mark.parametrize("kwargs, message", [
    ({"version": "17.0", "model": "2", "model_name": "Other"},
     "Parser for model type '2: Other' is not (yet) implemented for version 17."),
    ({"version": "20.1"}, "Parser for model type '1: Tension piles' is not (yet) implemented for version 20."),
    ({"version": "17.3", "main": "1"}, "Parser for calculation type 'Verification' is not (yet) implemented for version v17."),
    ({"version": "19.3", "model": "0"},
     "Parser for model type 'Bearing Piles', calculation type 'Preliminary Design' is not (yet)implemented for version v19."),
])
def test_refused_combinations(mv, kwargs, message):
    with pytest.raises(mv.ParsingError) as error:
        parse(mv, file("x", **kwargs))
    assert str(error.value) == message


@pytest.mark.parametrize("name", ["_VerificationParserV17", "_PreliminaryBearingParserV19"])
def test_refusing_readers_have_only_their_constructor(mv, name):
    assert [n for n in vars(getattr(mv, name)) if not n.startswith("__")] == []
    assert "__init__" in vars(getattr(mv, name))


@pytest.mark.parametrize("text, message", [
    ("nothing", "Could not extract version number ([VERSION EXTERNALS]) from the output file."),
    (header().replace("[MODEL]\n1", "[MODEL]\n 1"), "Could not extract model-type ([MODEL]) from the output file."),
    (header().replace("1 : Model", "12 : Model"), "Could not extract model-type ([MODEL]) from the output file."),
    (header().replace("    0 : Main", "0 : Main"), "Could not extract calculation-type ([CALCULATIONTYPE]) from the output file."),
    (header(), "Could not extract output ([DUMPFILE OUTPUT]) from the output file."),
    (header() + "[END OF INPUT DATA]\n\n[DUMPFILE]\nx\n[END OF DUMPFILE]", "Could not extract output ([DUMPFILE OUTPUT]) from the output file."),
])
def test_missing_sections(mv, text, message):
    with pytest.raises(mv.ParsingError) as error:
        parse(mv, text)
    assert str(error.value) == message


@pytest.mark.parametrize("nl", BREAKS.values(), ids=BREAKS)
def test_dump_markers(mv, nl):
    text = header(nl=nl) + "[END OF INPUT DATA]" + nl + "[DUMPFILE]" + nl + "a" + nl + "b" + nl + \
        "[END OF DUMPFILE OUTPUT]" + nl + "[END OF DUMPFILE]"
    assert parse(mv, text).raw_results == "a" + nl + "b"
    assert parse(mv, header() + "[END OF INPUT DATA]\n[DUMPFILE]\n\n[END OF DUMPFILE]").raw_results == ""
    assert parse(mv, header() + "[END OF INPUT DATA]\r\n[DUMPFILE]\r\n[END OF DUMPFILE]").raw_results == ""
    direct = mv._PreliminaryTensionParserV17(io.StringIO(dump("only the dump")))
    assert direct.raw_results == "only the dump"


@pytest.mark.parametrize("nl", BREAKS.values(), ids=BREAKS)
def test_v17_bearing_parameters(mv, nl):
    lines = ["[CALCULATION PARAMETERS BEARING PILES EC 7 ]", "1.30", "  1.25", "1.20", "1.1", "1",
             "[END OF CALCULATION PARAMETERS BEARING PILES EC 7]"]
    parser = parse(mv, file(nl.join(lines), nl, version="17.1", model="0"))
    assert parser.calculation_parameters == {"Ksi3Used": 1.3, "Ksi4Used": 1.25, "GammaBUsed": 1.2,
                                             "GammaSUsed": 1.1, "IsKsi3Used": True}
    lines[5] = " 1"
    assert parse(mv, file(nl.join(lines), nl, version="17.1", model="0")).calculation_parameters["IsKsi3Used"] is False
    with pytest.raises(mv.ParsingError, match=re.escape("'results' for parser of model type 'Bearing Piles', "
                                                        "calculation type 'Preliminary Design'is not (yet) implemented for version v17.")):
        parser.results(False)


@pytest.mark.parametrize("body, error", [
    ("[CALCULATION PARAMETERS BEARING PILES EC 7]\n1\n1\n1\n1\n1\n[END OF CALCULATION PARAMETERS BEARING PILES EC 7]", "ParsingError"),
    ("[CALCULATION PARAMETERS BEARING PILES EC 7 ]\n1\n1\n1\n1\n[END OF CALCULATION PARAMETERS BEARING PILES EC 7]", "ValueError"),
    ("[CALCULATION PARAMETERS BEARING PILES EC 7 ]\n1\n1,5\n1\n1\n1\n[END OF CALCULATION PARAMETERS BEARING PILES EC 7]", "ValueError"),
])
def test_v17_bearing_parameter_errors(mv, body, error):
    parser = parse(mv, file(body, version="17.1", model="0"))
    with pytest.raises(getattr(mv, error, ValueError)):
        parser.calculation_parameters


@pytest.mark.parametrize("nl", BREAKS.values(), ids=BREAKS)
def test_tension_parameters(mv, nl):
    parser = parse(mv, file(nl.join(TENSION_PARAMETERS), nl, version="17.0"))
    params = parser.calculation_parameters
    assert params == {"First factor": 1.5, "Second value": 25.0} and list(params) == ["First factor", "Second value"]
    assert parser.calculation_parameters is not params
    bad = file("[CALCULATION PARAMETERS TENSION PILES]\n1 : a : b\n[END OF CALCULATION PARAMETERS TENSION PILES]")
    with pytest.raises(ValueError):
        parse(mv, bad).calculation_parameters
    with pytest.raises(mv.ParsingError, match=re.escape("([CALCULATION PARAMETERS TENSION PILES])")):
        parse(mv, file("none")).calculation_parameters


def expected_v17():
    return {"pile_groups": [[1, 2], [3]],
            "data": {"EXAMPLE RESULTS": {
                "CPT-01": {"PT-A": [{"Level": {0: -12.0, 1: -13.0}, "Force": {0: 150.5, 1: 162.0},
                                     "Check": {0: "yes", 1: "no"}}]},
                "PT-B": [{"Level": {0: -12.5}, "Force": {0: 98.0}, "Check": {0: "yes"}}]}}}


@pytest.mark.parametrize("nl", ["\n", "\r\n", "\r", "mixed"])
def test_v17_tension_results(mv, nl):
    lines = TENSION_PARAMETERS + V17_RESULTS
    if nl == "mixed":
        # A CR before an empty line would join with its LF into one CR LF break.
        breaks = [("\n", "\r\n", "\r")[i % 3] for i in range(len(lines))]
        breaks = [b if b != "\r" or i + 1 == len(lines) or lines[i + 1] else "\r\n" for i, b in enumerate(breaks)]
        body = "".join(line + b for line, b in zip(lines, breaks)).rstrip("\r\n")
    else:
        body = nl.join(lines)
    parser = parse(mv, file(body, version="17.0"))
    assert parser.results(False) == expected_v17()
    frames = parser.results()
    frame = frames["data"]["EXAMPLE RESULTS"]["CPT-01"]["PT-A"][0]
    assert isinstance(frame, pd.DataFrame) and list(frame.columns) == ["Level", "Force", "Check"]
    assert frame["Level"].dtype == float and not pd.api.types.is_numeric_dtype(frame["Check"])


def test_v17_pile_groups_keep_their_places(mv):
    def block(group, piles):
        return ["PT", f"   PILE GROUP {group}", f"     {len(piles)} : Number of piles in group",
                *[f"     {p}" for p in piles], "     1 : Number of data rows", "A B", "1 2", ""]
    lines = ["[R]", *block(1, [1]), *block(3, [5, 6]), *block(2, [3]), "[END OF R]"]
    result = parse(mv, file("\n".join(lines), version="17.0")).results(False)
    assert result["pile_groups"] == [[1], [3], [5, 6]]
    assert len(result["data"]["R"]["PT"]) == 3


def test_v17_results_without_sections(mv):
    assert parse(mv, file("[X]\nnothing\n[END OF X]", version="17.0")).results() == {"pile_groups": [], "data": {}}


@pytest.mark.parametrize("nl", ["\n", "\r\n", "\r"])
def test_v19_tables(mv, nl):
    tables = table("EXAMPLE", ["Name", "Level", "Count"], ["'Pile 1'   -12.50   3", "'Pile 2'   -13      4"], nl) + \
        table("SECOND", ["a", "b"], ["1 x", "2"], nl).rstrip("\r\n")  # the last table ends the dump
    params = nl.join(["[CALCULATION PARAMETERS BEARING PILES EC 7]", "Ksi3Used = 1.39", "Ksi4Used = 1.39",
                      "GammaBUsed = 1.20", "GammaSUsed = 1.20", "IsKsi3Used = 1",
                      "[END OF CALCULATION PARAMETERS BEARING PILES EC 7]"]) + nl
    parser = parse(mv, file(params + tables, nl, version="19.1", main="1", model="0"))
    assert parser.calculation_parameters == {"Ksi3Used": 1.39, "Ksi4Used": 1.39, "GammaBUsed": 1.2,
                                             "GammaSUsed": 1.2, "IsKsi3Used": True}
    plain = parser.results(False)
    assert list(plain) == ["EXAMPLE", "SECOND"]
    assert plain["EXAMPLE"] == {"Name": {0: "'Pile 1'", 1: "'Pile 2'"}, "Level": {0: -12.5, 1: -13.0},
                                "Count": {0: 3, 1: 4}}
    assert plain["SECOND"]["a"] == {0: 1, 1: 2} and plain["SECOND"]["b"][0] == "x"
    assert pd.isna(plain["SECOND"]["b"][1])
    frame = parser.results()["EXAMPLE"]
    assert str(frame["Count"].dtype) == "int64" and frame["Level"].dtype == float


def test_v19_table_rules(mv):
    parse_tables = mv._ParserV19._parse_tables
    assert parse_tables("") == {}
    two = table("T", ["a"], ["1"]) + table("T", ["a"], ["2"]) + table("U", ["a"], ["3"])
    assert {k: v["a"][0] for k, v in parse_tables(two, False).items()} == {"T": 2, "U": 3}
    mismatched = table("T", ["a"], ["1"]).replace("[END OF T]", "[END OF X]") + table("U", ["a"], ["3"])
    assert list(parse_tables(mismatched)) == ["U"]
    empty = "[E]\n[TABLE]\n[COLUMN INDICATION]\na\n[END OF COLUMN INDICATION]\n[DATA]\n\n[END OF DATA]\n[END OF TABLE]\n[END OF E]\n"
    assert parse_tables(empty, 0) == {"E": {"a": {}}}
    with pytest.raises(ValueError, match="No closing quotation"):
        parse_tables(table("Q", ["a"], ["'open"]))
    with pytest.raises(ValueError):
        parse_tables(table("W", ["a"], ["1 2"]))
    with pytest.raises(TypeError, match="Argument 'string'"):
        parse_tables(b"bytes")


@pytest.mark.parametrize("nl", ["\n", "\r\n"])
def test_v19_tension(mv, nl):
    body = nl.join(TENSION_PARAMETERS) + nl + table("R", ["x"], ["1.5"], nl)
    parser = parse(mv, file(body, nl, version="19.2"))
    assert parser.calculation_parameters["Second value"] == 25.0
    assert parser.results(as_pandas=False) == {"R": {"x": {0: 1.5}}}


# -- The scanners find what the patterns find ------------------------------------------------

PIECES = ["[", "]", "\n", "\r\n", "\r", "T", "X", " ", "[TABLE]", "[COLUMN INDICATION]", "[END OF COLUMN INDICATION]",
          "[DATA]", "[END OF DATA]", "[END OF TABLE]", "[END OF ", "[END OF T]", "[T]", "1 2", "'a b'",
          "[CALCULATION PARAMETERS BEARING PILES EC 7]", "[END OF CALCULATION PARAMETERS BEARING PILES EC 7]",
          "[END OF INPUT DATA]", "[DUMPFILE]", "[DUMPFILE OUTPUT]", "[END OF DUMPFILE]", "[END OF DUMPFILE OUTPUT]"]


def random_texts(seed, count, structured):
    rng = random.Random(seed)
    for _ in range(count):
        if structured:
            parts = []
            for _ in range(rng.randint(1, 3)):
                nl = rng.choice(["\n", "\r\n", "\r"])
                parts.append(table(rng.choice(["T", "X", "T]\n[T", ""]), ["a", "b"][:rng.randint(0, 2)],
                                   ["1 2", "3"][:rng.randint(0, 2)], nl))
            text = "".join(parts)
            for _ in range(rng.randint(0, 4)):
                at = rng.randrange(len(text) + 1)
                text = text[:at] + rng.choice(PIECES) + text[at + rng.randint(0, 3):]
            yield text
        else:
            yield "".join(rng.choice(PIECES) for _ in range(rng.randint(0, 40)))


def reference_tables(mv, text):
    return [(m["name"], m["columns"], m["data"]) for m in mv._ParserV19._DATAFRAME_PATTERN.finditer(text)]


@pytest.mark.parametrize("structured", [True, False])
def test_table_scanner_matches_the_pattern(mv, monkeypatch, structured):
    seen = []
    monkeypatch.setattr(mv, "pd", type("P", (), {"DataFrame": staticmethod(
        lambda rows, columns: seen.append((rows, columns)) or Frame()), "to_numeric": staticmethod(lambda c: c)}))

    class Frame:
        def apply(self, f):
            return self

        def to_dict(self):
            return {}

    import shlex
    for text in random_texts(11 if structured else 12, 1500, structured):
        text = text if text.endswith(("\n", "\r")) else text + "\n"
        seen.clear()
        try:
            names = list(mv._ParserV19._parse_tables(text, False))
        except ValueError:
            continue
        expected = reference_tables(mv, text)
        assert list(dict.fromkeys(n for n, _, _ in expected)) == names, repr(text)
        assert [(columns) for _, columns in seen] == [c.splitlines() for _, c, _ in expected], repr(text)
        found_rows = [[[w for w in row if w is not None] for row in rows] for rows, _ in seen]
        assert found_rows == [[shlex.split(l, posix=False) for l in d.splitlines()] for _, _, d in expected]


@pytest.mark.parametrize("reader, attr", [("OutputFileParser", "_OUTPUT_PATTERN"),
                                          ("_VerificationParserV19", "_CALCULATION_PARAMETERS_PATTERN")])
def test_section_scanner_matches_the_pattern(mv, reader, attr):
    pattern = getattr(getattr(mv, reader), attr)
    for text in random_texts(5, 3000, False):
        match = pattern.search(text)
        expected = None if match is None else match["data"]
        if reader == "OutputFileParser":
            try:
                found = mv._PreliminaryTensionParserV17(io.StringIO(text)).raw_results
            except mv.ParsingError:
                found = None
        else:
            parser = mv._VerificationParserV19.__new__(mv._VerificationParserV19, None)
            parser._raw_results = text
            try:
                parser.calculation_parameters
                found = "ok"
            except mv.ParsingError:
                found = None
            except ValueError:
                found = "ok"
            expected = None if expected is None else "ok"
        assert found == expected, repr(text)


# -- Outside files: malformed input is read in linear time -------------------------------------

def _seconds(fn):
    start = time.perf_counter()
    fn()
    return time.perf_counter() - start


@pytest.mark.alone
def test_malformed_files_are_read_in_linear_time(mv):
    unit = "[PARAMS]\nx = 1\n" + table("T", ["a", "b"], ["1 2"] * 3).replace("[END OF T]", "[END OF U]")
    openers = "[END OF INPUT DATA]\n[DUMPFILE]\n[CALCULATION PARAMETERS BEARING PILES EC 7]\n"
    small, large = unit * 7_500, unit * 75_000  # the large one is about 10 MB
    small_openers, large_openers = openers * 5_000, openers * 50_000

    def read(text, dump_openers):
        mv._ParserV19._parse_tables(text)
        with pytest.raises(mv.ParsingError):
            mv._PreliminaryTensionParserV17(io.StringIO(dump_openers))
        parser = mv._VerificationParserV19.__new__(mv._VerificationParserV19, None)
        parser._raw_results = dump_openers
        with pytest.raises(mv.ParsingError):
            parser.calculation_parameters

    assert len(large) > 9_000_000
    t_small = _seconds(lambda: read(small, small_openers))
    t_large = _seconds(lambda: read(large, large_openers))
    # Ten times the text may take about ten times as long, not a hundred times.
    assert t_large < 30 * max(t_small, 0.01)
    # The same table markers with a stray "[" in front of each table, as a real file has them.
    assert mv._ParserV19._parse_tables(unit.replace("[END OF U]", "[END OF T]") * 3000, False).keys() == {"T"}
