"""Version-17 tension results: the section scanner against the class patterns, pile-group numbers."""

import random
import tracemalloc

import pytest

PIECES = ["[R]", "[END OF R]", "[END OF R] tail", "[S]", "[END OF S]", "[R]]", "[END OF R]]", "CPT-1", "PT", "PT B",
          "   PILE GROUP 1", "   PILE GROUP 2", "  PILE GROUP 0", " PILE GROUP 3", "PILE GROUP 1", "\u00a0PILE GROUP 1",
          "   PILE GROUP 1 ", "   PILE GROUP \u0663", "     2 : Number of piles in group",
          "  0 : Number of piles in group", "     1", "     12", "  \u0661", "   ", "", "", "", "     1 : Number of data rows", "  3 : Number of data rows ",
          "A B", "Level Force", "1 2", "3", "x y", "  ", "[END OF", "[CALCULATION PARAMETERS TENSION PILES]",
          "[END OF CALCULATION PARAMETERS TENSION PILES]", "\t", "\x0c", "PT\r"]


def block(rng):
    lines = []
    if rng.random() < 0.5:
        lines.append(rng.choice(["CPT-1", "CPT-2"]))
    lines.append(rng.choice(["PT", "PT B", "CPT-1"]))
    lines.append(f"   PILE GROUP {rng.choice([0, 1, 1, 2, 3])}")
    piles = [f"     {rng.randint(1, 9)}" for _ in range(rng.randint(0, 2))]
    lines += [f"     {len(piles)} : Number of piles in group", *piles, "     1 : Number of data rows", "A B"]
    lines += [rng.choice(["1 2", "3 4", "5 x"]) for _ in range(rng.randint(1, 2))] + [""]
    if rng.random() < 0.3:
        lines += ["extra", ""]
    return lines


def random_texts(seed, count):
    rng = random.Random(seed)
    for _ in range(count):
        if rng.random() < 0.6:
            lines = []
            for _ in range(rng.randint(1, 2)):
                name = rng.choice(["R", "S"])
                lines += [f"[{name}]", *[line for _ in range(rng.randint(1, 3)) for line in block(rng)],
                          f"[END OF {rng.choice([name, name, 'S'])}]"]
            for _ in range(rng.randint(0, 4)):
                at = rng.randrange(len(lines) + 1)
                lines[at:at + rng.randint(0, 2)] = [rng.choice(PIECES)]
        else:
            lines = [rng.choice(PIECES) for _ in range(rng.randint(0, 30))]
        yield rng.choice(["\n", "\r\n", "\r"]).join(lines) + rng.choice(["", "\n"])


class Frame:
    def __init__(self, rows, columns):
        self.rows, self.columns = rows, columns

    def apply(self, convert):
        return self

    def to_dict(self):
        return {"rows": self.rows, "columns": self.columns}


@pytest.fixture
def fake_pandas(mv, monkeypatch):
    monkeypatch.setattr(mv, "pd", type("P", (), {"DataFrame": staticmethod(Frame),
                                                 "to_numeric": staticmethod(lambda column: column)}))


def parser_of(mv, text):
    parser = mv._PreliminaryTensionParserV17.__new__(mv._PreliminaryTensionParserV17, None)
    parser._raw_results = text
    return parser


def reference(mv, text):
    """The results as the class patterns find them, with the reader's rule for pile-group numbers: each
    pile list at its group's place, None where no block gave one, a number above the count of lines of the
    text refused. The numbers' digits are those of any script, as the pattern's digit class finds them."""
    cls = mv._PreliminaryTensionParserV17
    raw = text
    text = cls._CALCULATION_PARAMETERS_PATTERN.sub("", text.replace("\r\n", "\n").replace("\r", "\n"))
    sections = [(m["name"], list(cls._DATA_PATTERN.finditer(m["data"]))) for m in cls._RESULTS_PATTERN.finditer(text)]
    numbers = []
    for _, blocks in sections:
        for b in blocks:
            numbers.append(int(b["pile_group"]))
    raw_lines = len(raw.splitlines())
    if any(g > raw_lines for g in numbers):
        raise mv.ParsingError("beyond")
    groups, data, numbers = [], {}, iter(numbers)
    for name, blocks in sections:
        section = {}
        for b in blocks:
            piles, g = [int(line) for line in b["piles"].splitlines()], next(numbers)
            if 1 <= g <= len(groups):
                groups[g - 1] = piles
            elif g > len(groups):
                groups += [None] * (g - 1 - len(groups)) + [piles]
            elif groups:
                groups[-1] = piles
            else:
                groups.append(piles)
            rows = [line.split() for line in b["frame"].splitlines()]
            widest = max(len(r) for r in rows)
            value = Frame([r + [None] * (widest - len(r)) for r in rows], b["columns"].split()).to_dict()
            target = section.setdefault(b["cpt_name"], {}) if b["cpt_name"] is not None else section
            tables = target.setdefault(b["pile_type"], []) if isinstance(target, dict) else None
            if not isinstance(tables, list):
                raise ValueError("a name is both a CPT name and a pile type")
            tables.append(value)
        if section:
            data[name] = section
    return {"pile_groups": groups, "data": data}


def mv_errors():
    from lumora.errors import ParsingError

    return (ParsingError,)


def outcome(read):
    try:
        return "ok", read()
    except (mv_errors() + (ValueError, AttributeError, TypeError)) as error:
        return type(error).__name__, None


def test_scanner_matches_the_patterns(mv, fake_pandas):
    read = 0
    for text in random_texts(3, 4000):
        got = outcome(lambda: parser_of(mv, text).results(False))
        expected = outcome(lambda: reference(mv, text))
        assert got == expected, repr(text)
        read += got[0] == "ok" and bool(got[1]["data"])
    assert read > 300


BLOCK = "PT\n   PILE GROUP 1\n     1 : Number of piles in group\n     7\n     1 : Number of data rows\nA B\n1 2\n\n"


# Short and cut-off texts, read as the class patterns read them.
@pytest.mark.parametrize("text", [
    "[S]\n[END OF S]\n", "[S]\n[END OF S]", "[S]\n", "[S]", "[S]\n\n", "\n", "[", "   \n\n  ",
    "[S]\nPT\n[END OF S]\n", "[S]\nPT\n   PILE GROUP 1\n[END OF S]\n", "[S]\nPT\n   PILE GROUP 1",
    "[S]\nPT\n   PILE GROUP 1\n   \n   ", "[S]\nPT\n   PILE GROUP 1\n     0 : Number of piles in group\n",
    "[S]\n" + BLOCK, "[S]\n" + BLOCK + "[END OF S]", "[S]\nCPT\n" + BLOCK + "extra\n\n[END OF S]\n",
    "[S]\n" + BLOCK[:-1] + "[END OF S]",
])
def test_short_texts(mv, fake_pandas, text):
    assert parser_of(mv, text).results(False) == reference(mv, text)


def test_every_prefix(mv, fake_pandas):
    text = "[R]\nCPT-1\n" + BLOCK + "extra\n\n" + BLOCK + "[END OF R]\n[S]\n" + BLOCK + "[END OF S]\n"
    assert len(parser_of(mv, text).results(False)["data"]) == 2
    for n in range(len(text) + 1):
        assert parser_of(mv, text[:n]).results(False) == reference(mv, text[:n]), repr(text[:n])


# A section that the patterns read but whose content cannot be: the reader's ValueError naming it.
@pytest.mark.parametrize("text, problem", [
    (BLOCK.replace("     7\n", "     7\n   \n     8\n"),
     "pile line 2 of pile group 1 (pile type 'PT') is not an integer: '   '."),
    (BLOCK.replace("     7\n", "     7\n\n     8\n"),
     "pile line 2 of pile group 1 (pile type 'PT') is not an integer: ''."),
    (BLOCK.replace("     7\n", "\x1c  7\n"), "pile line 1 of pile group 1 (pile type 'PT') is not an integer: ''."),
    ("X\n" + BLOCK + BLOCK.replace("PT", "X"), "'X' is both a CPT name and a pile type."),
    (BLOCK.replace("PT", "X") + "X\n" + BLOCK, "'X' is both a CPT name and a pile type."),
])
def test_sections_that_cannot_be_read(mv, fake_pandas, text, problem):
    text = "[R R]\n" + text + "[END OF R R]\n"
    with pytest.raises(ValueError) as raised:
        parser_of(mv, text).results(False)
    assert str(raised.value) == f"Could not read the results from the output file: in section 'R R', {problem}"
    assert not isinstance(raised.value, mv.ParsingError)
    with pytest.raises(ValueError):
        reference(mv, text)


@pytest.mark.parametrize("numbers, expected", [
    ([1, 2], [[1], [3]]),
    ([2, 1], [[3], [1]]),
    ([1, 3], [[1], None, [3]]),
    ([1, 3, 2], [[1], [5], [3]]),
    ([2], [None, [1]]),
    ([4, 2], [None, [3], None, [1]]),
    ([0, 3], [[1], None, [3]]),
    ([1, 1], [[3]]),
    ([0], [[1]]),
    ([1, 0], [[3]]),
    ([3, 1, 2, 3], [[3], [5], [7]]),
])
def test_pile_groups_keep_their_places(mv, fake_pandas, numbers, expected):
    piles = iter(range(1, 100, 2))
    lines = ["[R]"]
    for g in numbers:
        lines += ["PT", f"   PILE GROUP {g}", "     1 : Number of piles in group", f"     {next(piles)}",
                  "     1 : Number of data rows", "A B", "1 2", ""]
    lines.append("[END OF R]")
    text = "\n".join(lines)
    # Pile numbers 1, 3, 5, ... in block order.
    assert parser_of(mv, text).results(False)["pile_groups"] == expected
    assert reference(mv, text)["pile_groups"] == expected


def section(group, pile="1"):
    return "\n".join(["[R]", "PT", f"   PILE GROUP {group}", "     1 : Number of piles in group", f"     {pile}",
                      "     1 : Number of data rows", "A B", "1 2", "", "[END OF R]"])


# A section of 10 lines: group numbers up to 10 are places, a higher one is refused.
@pytest.mark.parametrize("group, message", [
    ("11", "pile group 11 is beyond the 10 lines of the dump text"),
    ("10000000", "pile group 10000000 is beyond the 10 lines of the dump text"),
    ("9" * 20, "pile group number is beyond the 10 lines of the dump text"),
    ("\u0661\u0661", "pile group 11 is beyond the 10 lines of the dump text"),
    ("\uff11\uff10\uff10", "pile group 100 is beyond the 10 lines of the dump text"),
    ("\u0660" * 30 + "\u0969" * 13, "pile group number is beyond the 10 lines of the dump text"),
])
def test_pile_group_numbers_beyond_the_file(mv, group, message):
    text = section(group)
    with pytest.raises(mv.ParsingError) as raised:
        parser_of(mv, text).results(False)
    assert message in str(raised.value)


# A group number's digits may be those of any script: each is read as its decimal value.
@pytest.mark.parametrize("group", ["3", "\u0663", "\uff13", "\u0966\u0663", "\U0001d7d1"])
def test_pile_group_numbers_in_any_digits(mv, fake_pandas, group):
    text = section(group)
    got = parser_of(mv, text).results(False)
    assert got["pile_groups"] == [None, None, [1]]
    assert got == reference(mv, text)
    assert got["data"] == {"R": {"PT": [{"rows": [["1", "2"]], "columns": ["A", "B"]}]}}


# Lines counted as str.splitlines() counts them, whatever the breaks.
@pytest.mark.parametrize("nl, tail, lines", [
    ("\n", "", 10),
    ("\n", "\n\n", 11),
    ("\r\n", "\x0b\u2028", 11),
    ("\r", "\r\n", 10),
])
def test_pile_group_numbers_up_to_the_lines_of_the_file(mv, fake_pandas, nl, tail, lines):
    def text(group):
        return section(group).replace("\n", nl) + tail

    assert len(text(lines).splitlines()) == lines
    groups = parser_of(mv, text(lines)).results(False)["pile_groups"]
    assert groups == [None] * (lines - 1) + [[1]] == reference(mv, text(lines))["pile_groups"]
    with pytest.raises(mv.ParsingError):
        parser_of(mv, text(lines + 1)).results(False)


def test_a_skipped_section_leaves_its_group_unfilled(mv, fake_pandas):
    # The first section ends with another name, so it is skipped whole; its group 1 holds None.
    skipped = section(1).replace("[END OF R]", "[END OF Q]")
    text = skipped + "\n" + section(2, pile="8").replace("[R]", "[T]").replace("[END OF R]", "[END OF T]")
    got = parser_of(mv, text).results(False)
    assert got == reference(mv, text)
    assert got["pile_groups"] == [None, [8]]
    assert got["data"] == {"T": {"PT": [{"rows": [["1", "2"]], "columns": ["A", "B"]}]}}


def test_large_pile_group_number_allocates_nothing(mv):
    tracemalloc.start()
    try:
        with pytest.raises(mv.ParsingError):
            parser_of(mv, section(10 ** 9)).results(False)
        assert tracemalloc.get_traced_memory()[1] < 10_000_000
    finally:
        tracemalloc.stop()


def test_long_sections_are_read_whole(mv, fake_pandas):
    # Made here: many blocks in one section, and many openers without their end.
    blocks = "\n".join("\n".join(["PT", f"   PILE GROUP {i % 50 + 1}", "     1 : Number of piles in group",
                                  f"     {i}", "     1 : Number of data rows", "A B", "1 2", ""])
                       for i in range(20_000))
    text = ("[R]\n" + blocks + "\n[END OF R]\n[T]\n" + blocks + "\njunk\n[END OF T]\n" + "[S]\nPT\n" * 20_000 +
            "[END OF S]")
    got = parser_of(mv, text).results(False)
    assert len(got["data"]["R"]["PT"]) == 20_000 and len(got["pile_groups"]) == 50
    assert list(got["data"]) == ["R"]
