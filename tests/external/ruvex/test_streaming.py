"""RcsOutputFileParser: sections read as they are asked for, stream positions, lookups and unsafe input."""

import io
import subprocess
import sys
import xml.etree.ElementTree as ET

import pytest

from lumora.core import File
from lumora.errors import ParsingError
from localplatform.workers.ruvex import check, element, extreme, result_document, section

SHEAR = {"Ved": 1.0, "Vrd": 2.0, "Vrdc": 3.0, "Vrdmax": 4.0, "Vrdr": 5.0, "Vrds": 6.0, "CheckValue": 0.5,
         "Result": "OK"}


def shear_section(section_id, ved=1.0):
    return section(section_id, extreme(check("Shear", dict(SHEAR, Ved=ved))))


def document(*ids):
    return result_document(*(shear_section(i, float(i)) for i in ids))


class CountingStream(io.BytesIO):
    """A byte stream that counts the bytes read from it; `piece` limits each read."""

    def __init__(self, data, piece=None):
        super().__init__(data)
        self.read_bytes = 0
        self.piece = piece

    def read(self, size=-1):
        if self.piece is not None:
            size = self.piece if size is None or size < 0 else min(size, self.piece)
        data = super().read(size)
        self.read_bytes += len(data)
        return data


def test_documented_use_on_a_file_and_on_a_byte_stream(rv):
    data = document(1, 2, 3, 4)
    with File.from_data(data).open_binary() as xml_file:
        parser = rv.RcsOutputFileParser(xml_file)
        seen = []
        for s in parser.section_results():
            seen.append((s.id_, s.shear()[0]["Ved"]))
            if s.id_ == 3:
                break
        assert seen == [(1, 1.0), (2, 2.0), (3, 3.0)]
        assert [e["shear"]["Ved"] for e in parser.section_result(4).extremes()] == [4.0]
    stream = io.BytesIO(data)
    assert [s.id_ for s in rv.RcsOutputFileParser(stream).section_results()] == [1, 2, 3, 4]


def test_sections_are_read_only_as_far_as_needed(rv):
    data = result_document(*(shear_section(i) for i in range(1, 3001)))
    stream = CountingStream(data)
    sections = rv.RcsOutputFileParser(stream).section_results()
    assert stream.read_bytes == 0  # nothing happens before the first section is asked for
    first = next(sections)
    assert first.id_ == 1 and stream.read_bytes < len(data) // 10
    assert rv.RcsOutputFileParser(CountingStream(data)).section_result(2).id_ == 2


def test_one_byte_reads_give_the_same_sections(rv):
    data = result_document(shear_section(1), shear_section(2, 7.5), encoding="utf-8")
    sections = list(rv.RcsOutputFileParser(CountingStream(data, piece=1)).section_results())
    assert [(s.id_, s.shear()) for s in sections] == [(1, [SHEAR]), (2, [dict(SHEAR, Ved=7.5)])]


def test_stream_positions(rv):
    data = document(*range(1, 2001))
    stream = CountingStream(data)
    stream.seek(40)  # a parser made in the middle still reads from the start
    parser = rv.RcsOutputFileParser(stream)
    assert [s.id_ for s in parser.section_results()] == list(range(1, 2001))
    assert stream.tell() == 40
    # An iteration left unfinished leaves the stream where the reader stopped.
    stream.read_bytes = 0
    for s in parser.section_results():
        assert 0 < stream.tell() == stream.read_bytes < len(data)
        if s.id_ == 2:
            break
    assert stream.tell() == stream.read_bytes
    assert parser.section_result(3).id_ == 3 and stream.tell() == 40
    with pytest.raises(ParsingError):
        parser.section_result(9999)
    assert stream.tell() == 40


def test_interleaved_iterations(rv):
    parser = rv.RcsOutputFileParser(io.BytesIO(document(*range(1, 400))))
    a, b = parser.section_results(), parser.section_results()
    pairs = [(next(a).id_, next(b).id_) for _ in range(150)]
    assert pairs == [(i, i) for i in range(1, 151)]
    assert parser.section_result(300).id_ == 300
    assert next(a).id_ == 151 and [s.id_ for s in b][-1] == 399


def test_a_kept_section_keeps_its_results(rv):
    parser = rv.RcsOutputFileParser(io.BytesIO(document(1, 2, 3)))
    kept = list(parser.section_results())
    assert [s.shear()[0]["Ved"] for s in kept] == [1.0, 2.0, 3.0]
    assert [s.id_ for s in parser.section_results()] == [s.id_ for s in kept]


def test_section_lookup(rv):
    data = result_document(shear_section(4, 1.0), shear_section(" 5 ", 2.0), shear_section(4, 3.0),
                           encoding="utf-8")
    parser = rv.RcsOutputFileParser(io.BytesIO(data))
    assert parser.section_result(4).shear()[0]["Ved"] == 1.0  # the first of two with the same id
    assert parser.section_result(5).id_ == 5
    with pytest.raises(ParsingError) as info:
        parser.section_result("4")
    assert str(info.value) == "section with id '4' is not available in the result file."
    assert info.value.__cause__ is None


@pytest.mark.parametrize("id_", ["\ud800", "a\x00b", "\u20ac 4"])
def test_lookup_messages_show_the_whole_id(rv, id_):
    data = document(1)
    with pytest.raises(ParsingError) as streamed:
        rv.RcsOutputFileParser(io.BytesIO(data)).section_result(id_)
    assert str(streamed.value) == f"section with id '{id_}' is not available in the result file."
    with pytest.raises(ParsingError) as whole:
        rv.OutputFileParser(io.BytesIO(data)).shear_results(id_)
    assert str(whole.value) == f"section with id 'section_id = {id_}' is not available in the result file."


@pytest.mark.parametrize("piece, size", [(1, 50_000), (3, 200_000), (4096, 1_000_000), (None, 3_000_000)])
def test_long_tokens_read_in_small_pieces(rv, piece, size):
    """Input is gathered while expat holds a long unfinished token; nothing of it is lost or repeated."""
    note = "\u20ac" + "x" * size
    long_section = (f'<SectionConcreteCheckResult note="{note}"><SectionId>1</SectionId>'
                    f"<!-- {note} --><Text>{note}</Text></SectionConcreteCheckResult>")
    data = result_document(long_section, shear_section(2), shear_section(3))
    sections = rv.RcsOutputFileParser(CountingStream(data, piece=piece)).section_results()
    first = next(sections)
    assert first._element.get("note") == note and first._element[1].text == note
    assert [s.id_ for s in sections] == [2, 3]


def test_sections_at_any_depth_and_none_at_all(rv):
    nested = element("Group", [("Inner", [("SectionConcreteCheckResult", [("SectionId", 8)])])])
    stream = io.BytesIO(result_document(nested, shear_section(9)))
    stream.seek(3)
    assert [s.id_ for s in rv.RcsOutputFileParser(stream).section_results()] == [8, 9]
    empty = io.BytesIO(result_document(element("Summary", "none")))
    empty.seek(5)
    assert list(rv.RcsOutputFileParser(empty).section_results()) == [] and empty.tell() == 5


def test_text_stream_and_own_section_class(rv):
    class Parser(rv.RcsOutputFileParser):
        class SectionResult(rv.RcsOutputFileParser.SectionResult):
            pass

    text = document(1, 2).decode("utf-16")  # the declaration says UTF-16; the text is decoded already
    sections = list(Parser(io.StringIO(text)).section_results())
    assert [type(s) for s in sections] == [Parser.SectionResult] * 2
    assert sections[1].shear()[0]["Ved"] == 2.0


@pytest.mark.parametrize("body, error", [
    (element("SectionConcreteCheckResult", [("Other", 1)]), AttributeError),
    (element("SectionConcreteCheckResult", [("SectionId", None)]), TypeError),
    (element("SectionConcreteCheckResult", [("SectionId", "1.5")]), ValueError),
])
def test_malformed_section_ids(rv, body, error):
    stream = CountingStream(result_document(shear_section(1), body))
    stream.seek(3)
    sections = rv.RcsOutputFileParser(stream).section_results()
    assert next(sections).id_ == 1
    with pytest.raises(error):
        next(sections)
    assert list(sections) == [] and stream.tell() == stream.read_bytes  # not put back


def test_malformed_xml(rv):
    data = result_document(shear_section(1), encoding="utf-8") + b"<broken"
    stream = io.BytesIO(b"??" + data)
    stream.seek(2)
    parser = rv.RcsOutputFileParser(stream)
    with pytest.raises(ET.ParseError):
        list(parser.section_results())
    assert stream.tell() == len(stream.getvalue())  # where the reader stopped, not put back
    parser = rv.RcsOutputFileParser(io.BytesIO(data.replace(b"</ConcreteCheckResults>", b"")))
    sections = parser.section_results()
    first = next(sections)
    with pytest.raises(ET.ParseError) as info:
        next(sections)
    assert info.value.code and info.value.position[0] > 1
    assert first.shear() == [SHEAR]  # what was handed out stays valid


def test_external_entities_are_never_loaded(rv, tmp_path):
    secret = tmp_path / "secret.txt"
    secret.write_text("top secret")
    evil = (f'<?xml version="1.0"?><!DOCTYPE r [<!ENTITY s SYSTEM "{secret.as_uri()}">]>'
            '<r><SectionConcreteCheckResult><SectionId>1</SectionId><Leak>&s;</Leak>'
            '</SectionConcreteCheckResult></r>').encode()
    with pytest.raises(ET.ParseError) as info:
        list(rv.RcsOutputFileParser(io.BytesIO(evil)).section_results())
    assert "secret" not in str(info.value)
    with pytest.raises(ParsingError) as whole:
        rv.OutputFileParser(io.BytesIO(evil))
    assert isinstance(whole.value.__cause__, ET.ParseError)


def with_doctype(doctype, leak=""):
    return ('<?xml version="1.0"?>' + doctype + f"<r><SectionConcreteCheckResult><SectionId>1</SectionId>{leak}"
            "</SectionConcreteCheckResult><SectionConcreteCheckResult><SectionId>2</SectionId>"
            "</SectionConcreteCheckResult></r>").encode()


@pytest.mark.parametrize("doctype", [
    "<!DOCTYPE r>",
    "<!DOCTYPE r []>",
    '<!DOCTYPE r [<!ELEMENT r ANY><!ATTLIST r a CDATA "x"><!NOTATION n SYSTEM "n"><!-- c --><?p i?>]>',
])
def test_a_doctype_without_entities_is_read(rv, doctype):
    data = with_doctype(doctype, "<Note>&amp;&#65;</Note>")
    assert [s.id_ for s in rv.RcsOutputFileParser(io.BytesIO(data)).section_results()] == [1, 2]
    whole = rv.OutputFileParser(io.BytesIO(data))
    assert whole.section_ids == [1, 2]
    assert whole.raw_results()["r"][0]["SectionConcreteCheckResult"][1] == {"Note": "&A"}


@pytest.mark.parametrize("doctype, leak, reason", [
    ('<!DOCTYPE r [<!ENTITY e "x">]>', "<L>&e;</L>", "entity declarations are not allowed"),
    ('<!DOCTYPE r [<!ENTITY e SYSTEM "e.txt">]>', "<L>&e;</L>", "entity declarations are not allowed"),
    ('<!DOCTYPE r [<!ENTITY % p "x">]>', "", "entity declarations are not allowed"),
    ('<!DOCTYPE r [<!NOTATION n SYSTEM "n"><!ENTITY u SYSTEM "u" NDATA n>]>', "",
     "entity declarations are not allowed"),
    ('<!DOCTYPE r SYSTEM "r.dtd">', "", "document type declarations are not allowed"),
    ('<!DOCTYPE r PUBLIC "-//L//DTD R//EN" "http://example.invalid/r.dtd" [<!ELEMENT r ANY>]>', "",
     "document type declarations are not allowed"),
    ("<!DOCTYPE r>", "<L>&e;</L>", "undefined entity"),
    # Expat reports no declaration after a parameter-entity reference, nor an undeclared entity in an
    # attribute: the reference itself is refused.
    ('<!DOCTYPE r [%p;<!ENTITY e SYSTEM "file:///etc/hostname">]>', "<L>&e;</L>",
     "parameter entity references are not allowed"),
    ("<!DOCTYPE r [%p;]>", "", "parameter entity references are not allowed"),
    ('<!DOCTYPE r [<!ELEMENT r ANY>%p;<!ENTITY e "x">]>', '<L v="12&e;34"/>',
     "parameter entity references are not allowed"),
])
def test_entity_declarations_external_dtds_and_undeclared_entities_are_refused(rv, doctype, leak, reason):
    data = with_doctype(doctype, leak)
    with pytest.raises(ET.ParseError, match=reason):
        list(rv.RcsOutputFileParser(io.BytesIO(data)).section_results())
    with pytest.raises(ParsingError) as whole:
        rv.OutputFileParser(io.BytesIO(data))
    assert isinstance(whole.value.__cause__, ET.ParseError) and reason in str(whole.value.__cause__)


@pytest.mark.parametrize("subset, leak, reason", [
    ('%p;<!ENTITY e "x">', "<L>&e;</L>", "entity declarations are not allowed"),
    ("%p;", '<L v="1&e;2"/>', "undefined entity"),
])
def test_a_standalone_document_reports_what_follows_a_parameter_entity_reference(rv, subset, leak, reason):
    data = with_doctype(f"<!DOCTYPE r [{subset}]>", leak).replace(b'"1.0"?>', b'"1.0" standalone="yes"?>', 1)
    with pytest.raises(ET.ParseError, match=reason):
        list(rv.RcsOutputFileParser(io.BytesIO(data)).section_results())
    with pytest.raises(ParsingError) as whole:
        rv.OutputFileParser(io.BytesIO(data))
    assert reason in str(whole.value.__cause__)


def test_entity_expansion_is_refused(rv):
    laughs = ('<?xml version="1.0"?><!DOCTYPE r [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;">]>'
              "<r>&b;</r>").encode()
    with pytest.raises(ET.ParseError):
        list(rv.RcsOutputFileParser(io.BytesIO(laughs)).section_results())


DEFAULTED = '<!DOCTYPE r [<!ATTLIST c a CDATA "' + "x" * 10_000 + '">]>'


def defaulted_sections(count):
    return "".join(f"<SectionConcreteCheckResult><SectionId>{i}</SectionId><c/></SectionConcreteCheckResult>"
                   for i in range(count))


def test_attribute_defaults_count_only_while_their_section_is_held(rv):
    # Each section takes a 10,000-character default; the reader lets a section go once handed out.
    flat = (DEFAULTED + "<r>" + defaulted_sections(600) + "</r>").encode()
    sections = rv.RcsOutputFileParser(io.BytesIO(flat)).section_results()
    assert [s.id_ for s in sections] == list(range(600))
    assert rv.RcsOutputFileParser(io.BytesIO(flat)).section_result(599)._element[1].get("a") == "x" * 10_000
    # The same sections inside one outer section are all held until it ends.
    held = (DEFAULTED + "<r><SectionConcreteCheckResult><SectionId>-1</SectionId>" + defaulted_sections(600)
            + "</SectionConcreteCheckResult></r>").encode()
    with pytest.raises(ET.ParseError, match="attribute defaults take too much memory"):
        list(rv.RcsOutputFileParser(io.BytesIO(held)).section_results())


def nest(levels, inner=""):
    return "<x>" * levels + inner + "</x>" * levels


def deep_document(where, levels):
    """Two shear sections with nesting ahead of the first, around it, or inside it (in its ResultType,
    whose whole text stays "Shear")."""
    first, second = shear_section(1), shear_section(2, 2.0)
    if where == "inside the section":
        first = first.replace("<ResultType>Shear", "<ResultType>Shear" + nest(levels), 1)
    elif where == "around the section":
        first = nest(levels, first)
    else:
        first = nest(levels) + first
    return result_document(first, second, encoding="utf-8")


@pytest.mark.parametrize("levels", [300, 2_000, 100_000])
@pytest.mark.parametrize("where", ["ahead of the section", "around the section", "inside the section"])
def test_sections_are_read_at_any_depth(rv, where, levels):
    stream = io.BytesIO(deep_document(where, levels))
    parser = rv.RcsOutputFileParser(stream)
    assert [(s.id_, s.shear()) for s in parser.section_results()] == [(1, [SHEAR]), (2, [dict(SHEAR, Ved=2.0)])]
    assert parser.section_result(1).extremes()[0]["shear"] == SHEAR
    # A section result over an element built in Python reads it at any depth as well.
    element = ET.fromstring(deep_document(where, levels)).find(".//SectionConcreteCheckResult")
    assert rv.RcsOutputFileParser.SectionResult(1, element).shear() == [SHEAR]


DEEP_RUNNER = r"""
import io
import resource
import sys
import threading
import xml.etree.ElementTree as ET

# As in the runtime's deep-walk tests: at most 64 MiB of main-thread stack under the sanitizer.
soft, hard = resource.getrlimit(resource.RLIMIT_STACK)
if soft == resource.RLIM_INFINITY or soft > 64 << 20:
    resource.setrlimit(resource.RLIMIT_STACK, (64 << 20, hard))

from lumora.external.ruvex import ruvex as rv

levels, stack = int(sys.argv[1]), int(sys.argv[2])
data = ("<r><SectionConcreteCheckResult><SectionId>1</SectionId>" + "<x>" * levels + "</x>" * levels
        + "</SectionConcreteCheckResult></r>").encode()
section = next(iter(rv.RcsOutputFileParser(io.BytesIO(data)).section_results()))
whole = rv.OutputFileParser(io.BytesIO(data))  # read at any depth
assert whole.section_ids == [1]
built = leaf = ET.Element("a")
for _ in range(levels):
    leaf = ET.SubElement(leaf, "x")


def outcome(convert, *args):
    try:
        convert(*args)
        return "ok"
    except RecursionError:
        return "RecursionError"


def run():
    to_dict = rv.OutputFileParser._element_to_dict
    print(outcome(to_dict, section._element), outcome(to_dict, built), outcome(whole.raw_results), flush=True)


if stack:
    threading.stack_size(stack)
    thread = threading.Thread(target=run)
    thread.start()
    thread.join()
else:
    run()
"""


@pytest.mark.parametrize("stack", [0, 512 << 10], ids=["main thread", "512 KiB thread"])
@pytest.mark.parametrize("levels", [2_000, 100_000, 1_000_000])
def test_deep_elements_are_converted_or_refused_where_the_stack_ends(levels, stack):
    # A fresh process each, so that a crash fails this case only.
    run = subprocess.run([sys.executable, "-c", DEEP_RUNNER, str(levels), str(stack)], capture_output=True,
                         text=True, timeout=600)
    assert run.returncode == 0, run.stderr
    outcomes = run.stdout.split()
    assert outcomes == ["ok"] * 3 if (levels, stack) == (2_000, 0) else set(outcomes) <= {"ok", "RecursionError"}


CYCLE_RUNNER = r"""
import os
import resource
import time
import xml.etree.ElementTree as ET

soft, hard = resource.getrlimit(resource.RLIMIT_STACK)
if soft == resource.RLIM_INFINITY or soft > 64 << 20:
    resource.setrlimit(resource.RLIMIT_STACK, (64 << 20, hard))

# The sanitizer's frames are several times larger: a chain of 10,000 levels there.
CHAIN = 10_000 if "libasan" in os.environ.get("LD_PRELOAD", "") else 100_000

from lumora.external.ruvex import ruvex as rv


def cycles():
    itself = ET.Element("a")
    itself.append(itself)
    pair = ET.Element("a")
    ET.SubElement(pair, "b").append(pair)
    below = leaf = ET.Element("a")
    for _ in range(1_000):
        leaf = ET.SubElement(leaf, "x")
    ET.SubElement(leaf, "loop").append(below[0])
    return [itself, pair, below]


def refused(convert):
    try:
        convert()
    except RecursionError:
        return True
    return False


def peak():
    # This process's own peak (ru_maxrss may carry the parent's across the exec).
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmHWM:"))


base = peak()
slowest = 0.0
outcomes = []
for element in cycles():
    for convert in (lambda: rv.OutputFileParser._element_to_dict(element),
                    lambda: rv.RcsOutputFileParser.SectionResult(1, element).shear()):
        start = time.perf_counter()
        outcomes.append(refused(convert))
        slowest = max(slowest, time.perf_counter() - start)
grown = peak() - base
chain = leaf = ET.Element("a")
for _ in range(CHAIN):
    leaf = ET.SubElement(leaf, "x")
converted = rv.OutputFileParser._element_to_dict(chain)
for _ in range(CHAIN):
    (converted,) = converted.values()
    (converted,) = converted
print(all(outcomes), slowest, grown, converted == {"x": None})
"""


def test_an_element_that_holds_itself_is_refused_as_too_deep():
    # A fresh process, so that the peak memory is this case's own.
    run = subprocess.run([sys.executable, "-c", CYCLE_RUNNER], capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    refused, slowest, grown, chain_converted = run.stdout.split()
    assert refused == "True" and chain_converted == "True"
    assert float(slowest) < 1.0 and int(grown) < 200 << 20
