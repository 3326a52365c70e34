"""The reader of Brenko output XML tables, on synthetic documents."""
import io
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

import pytest

from localplatform.workers.brenko import output_document
from lumora.errors import BrenkoParsingError
from lumora.external.brenko.brenko import OutputFileParser as P
from one_byte_stream import OneByteAtATime

NS = P.NS["brenko"]


def doc(body):
    return io.BytesIO(f'<?xml version="1.0"?><project xmlns="{NS}">{body}</project>'.encode())


def table(name, results):
    return f'<table name="{name}"><obj>{results}</obj></table>'


def result(h, headers, *rows, tag="result"):
    head = "".join(f'<h{i} t="{t}"/>' for i, t in enumerate(headers))
    cells = "".join("<row>" + "".join(f'<p{i} v="{v}"/>' for i, v in enumerate(r) if v is not None) + "</row>"
                    for r in rows)
    attr = f' h="{h}"' if h is not None else ""
    return f"<{tag}{attr}><h>{head}</h>{cells}</{tag}>"


REACTIONS = doc(table("Reactions", result("Reactions", ["Node", "Rz"], ["N1", "10"], ["N2", None]))
                + table("Result classes - UGT", "") + table("Reactions", result("R2", ["Node"], ["N9"]))
                + table("2D internal forces", result("F", ["Plane", "mx"], ["S1", "1.5"])))


@pytest.mark.parametrize("name, parent, expected", [
    ("Reactions", None, {"Reactions": {"Node": ["N1", "N2"], "Rz": ["10", None]}}),
    ("Reactions", "", {"Reactions": {"Node": ["N1", "N2"], "Rz": ["10", None]}}),
    ("Reactions", "Result classes - UGT", {"R2": {"Node": ["N9"]}}),
    ("2D internal forces", None, {"F": {"Plane": ["S1"], "mx": ["1.5"]}}),
])
def test_tables(name, parent, expected):
    REACTIONS.seek(7)
    assert P.get_result(REACTIONS, name, parent=parent) == expected
    assert REACTIONS.tell() == 7


@pytest.mark.parametrize("name, parent, message", [
    ("Missing", None, "Cannot find table 'Missing' in output XML"),
    ("Result classes - UGT", None, "No results were found in XML table 'Result classes - UGT'."),
    ("Reactions", "2D internal forces", "Cannot find table 'Reactions' in output XML for parent '2D internal forces'"),
    ("Reactions", "Reactions", "Cannot find table 'Reactions' in output XML for parent 'Reactions'"),
    (None, None, "Cannot find table 'None' in output XML"),
])
def test_table_errors(name, parent, message):
    REACTIONS.seek(5)
    with pytest.raises(BrenkoParsingError) as info:
        P.get_result(REACTIONS, name, parent=parent)
    assert str(info.value) == message
    assert REACTIONS.tell() == len(REACTIONS.getvalue())  # left where the parse stopped


@pytest.mark.parametrize("name", ["\udc80", "R\x00x", "Reactions\ud800"])
@pytest.mark.parametrize("parent", [None, "P\x00", "\udfff"])
def test_odd_names_are_written_whole(name, parent):
    # No table can bear a NUL or a lone surrogate: the search fails with the name as given.
    with pytest.raises(BrenkoParsingError) as info:
        P.get_result(REACTIONS, name, parent=parent)
    tail = f" for parent '{parent}'" if parent else ""
    assert str(info.value) == f"Cannot find table '{name}' in output XML{tail}"


def test_result_details():
    stream = doc(table("T", result(None, ["a", "b"], ["1", "2"], tag="p3")
                       + result("same", ["x"], ["old"]) + result("same", ["x"], ["new"])
                       + '<result h="empty"><h/></result><result h="norows"><h><h0 t="c"/></h></result>'))
    assert P.get_result(stream, "T") == {"p3": {"a": ["1"], "b": ["2"]}, "same": {"x": ["new"]}, "empty": {},
                                         "norows": {"c": []}}
    with pytest.raises(BrenkoParsingError, match=r"^No result headers were found in the provided XML table\.$"):
        P.get_result(doc(table("T", "<result><row/></result>")), "T")
    with pytest.raises(BrenkoParsingError, match="No results were found in XML table 'T'"):
        P.get_result(doc('<table name="T"><other/></table>'), "T")


@pytest.mark.parametrize("header, rows, expected", [
    ('<h0 t="A"/><h1 t="A"/>', '<row><p0 v="1"/><p1 v="2"/></row>', {"A": ["1", "2"]}),
    ('<h0 t="A"/><h1 t="B"/><h2 t="A"/>', '<row><p0 v="1"/><p1 v="2"/><p2 v="3"/></row><row><p2 v="6"/></row>',
     {"A": ["1", "3", None, "6"], "B": ["2", None]}),
    # values are appended in the order of the header's cells, not of the row's
    ('<h1 t="A"/><h0 t="A"/>', '<row><p0 v="0"/><p1 v="1"/></row>', {"A": ["1", "0"]}),
    # a second header cell of one name gives that cell's column
    ('<h0 t="A"/><h0 t="B"/>', '<row><p0 v="1"/></row>', {"A": [], "B": ["1"]}),
    ('<h0/><h1 t="B"/>', '<row><p0 v="1"/><p1 v="2"/><p1 v="3"/></row>', {None: ["1"], "B": ["3"]}),
])
def test_header_cells_with_one_name_share_a_column(header, rows, expected):
    stream = doc(table("T", f'<r h="R"><h>{header}</h>{rows}</r>'))
    assert P.get_result(stream, "T") == {"R": expected}


@pytest.mark.parametrize("row, cell", [
    ('<p0 v="N1"/><p1 v="extra"/>', "p1"),
    ('<p7/><p0 v="N1"/><p8/>', "p7"),
    ('<h0 v="N1"/>', "h0"),
])
def test_row_cell_without_header_is_a_key_error(row, cell):
    stream = doc(table("Reactions", f'<r h="R"><h><h0 t="Node"/></h><row>{row}</row></r>'))
    stream.seek(2)
    with pytest.raises(KeyError) as info:
        P.get_result(stream, "Reactions")
    assert info.value.args == (cell,)
    assert stream.tell() == len(stream.getvalue())  # left where the parse stopped
    element = P._get_table_element(doc(table("T", f'<r h="R"><h><h0 t="Node"/></h><row>{row}</row></r>')), "T")
    with pytest.raises(KeyError) as info:
        P._result_element_to_dict(element.find("brenko:obj", P.NS)[0])
    assert info.value.args == (cell,)


def test_element_interface():
    element = P._get_table_element(doc(table("T", result("R", ["c"], ["v"]))), "T")
    assert isinstance(element, ET.Element) and element.get("name") == "T"
    assert P._tag_without_ns(element) == "table" and P._tag_without_ns(ET.Element("plain")) == "plain"
    obj = element.find("brenko:obj", P.NS)
    assert P._result_element_to_dict(obj[0]) == {"c": ["v"]}
    with pytest.raises(TypeError, match="Argument 'table_name' has incorrect type"):
        P.get_result(doc(""), 5)
    with pytest.raises(TypeError):
        P.get_result(doc(""), "T", "parent")
    REACTIONS.seek(0)  # the element reader parses from the current position and leaves the stream there
    assert P._get_table_element(REACTIONS, "Reactions", "Result classes - UGT").find("brenko:obj", P.NS)[0].get("h") \
        == "R2"
    assert REACTIONS.tell() == len(REACTIONS.getvalue())


def test_subclass_readers_are_used():
    class Parser(P):
        @classmethod
        def _result_element_to_dict(cls, element):
            return {"kind": [element.get("h")]}

    assert Parser.get_result(doc(table("T", result("R", ["c"], ["v"]))), "T") == {"R": {"kind": ["R"]}}


def test_namespace_table_without_brenko(monkeypatch):
    # The reader's namespace comes from the class table; a table without it fails at once.
    monkeypatch.setattr(P, "_NS", {})
    with pytest.raises(KeyError, match="brenko"):
        P.get_result(doc(table("T", result("R", ["c"], ["v"]))), "T")


@pytest.mark.parametrize("own_reader", [True, False])
def test_a_subclass_namespace_map_names_obj_h_and_row(own_reader):
    # `_NS` is read from the class the call is made on, for every namespaced child.
    other = "urn:other-brenko"

    class Parser(P):
        _NS = {"brenko": other}

    if not own_reader:
        Parser._get_table_element = classmethod(lambda cls, f, n, p=None: P._get_table_element(f, n, p))
    body = table("T", result("R", ["c"], ["v"]))
    mine = io.BytesIO(f'<?xml version="1.0"?><project xmlns="{other}">{body}</project>'.encode())
    assert Parser.get_result(mine, "T") == {"R": {"c": ["v"]}}
    with pytest.raises(BrenkoParsingError, match="No results were found"):
        Parser.get_result(doc(body), "T")
    element = ET.fromstring(f'<result xmlns="{other}"><h><h0 t="c"/></h><row><p0 v="v"/></row></result>')
    assert Parser._result_element_to_dict(element) == {"c": ["v"]}


def test_unsafe_and_malformed_documents():
    bomb = io.BytesIO(b'<?xml version="1.0"?><!DOCTYPE t [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">]>'
                      b'<table name="T">&b;</table>')
    with pytest.raises(ET.ParseError, match="entity declarations are not allowed"):
        P.get_result(bomb, "T")
    external = io.BytesIO(b'<?xml version="1.0"?><!DOCTYPE t [<!ENTITY x SYSTEM "file:///etc/passwd">]>'
                          b'<table name="T">&x;</table>')
    with pytest.raises(ET.ParseError, match="entity declarations are not allowed"):
        P.get_result(external, "T")
    with pytest.raises(ET.ParseError, match="line 1"):
        P.get_result(io.BytesIO(b"<table name='T'><obj></table>"), "T")


@pytest.mark.parametrize("name", ["T", None])
def test_malformed_document_fails_with_the_parser_error(name):
    # A name that no table can have is looked for through the whole document as well.
    with pytest.raises(ET.ParseError, match="line 1"):
        P.get_result(io.BytesIO(b"<table name='T'><obj></table>"), name)


@pytest.mark.parametrize("doctype", [
    "<!DOCTYPE project>",
    "<!DOCTYPE project []>",
    "<!DOCTYPE project [<!ELEMENT project ANY>]>",
    "<!DOCTYPE project [<!ELEMENT table ANY><!ATTLIST table name CDATA #IMPLIED><!NOTATION gif SYSTEM 'gif'>"
    "<!-- output --><?brenko v?>]>",
])
def test_document_type_declaration_without_entities_is_read(doctype):
    stream = io.BytesIO(f'<?xml version="1.0"?>{doctype}<project xmlns="{NS}">'
                        f'{table("T", result("R", ["c"], ["1"]))}</project>'.encode())
    assert P.get_result(stream, "T") == {"R": {"c": ["1"]}}


@pytest.mark.parametrize("doctype, message", [
    ('<!DOCTYPE project [<!ENTITY % p "x">]>', "entity declarations are not allowed"),
    ('<!DOCTYPE project [<!ENTITY logo SYSTEM "logo.gif" NDATA gif>]>', "entity declarations are not allowed"),
    ('<!DOCTYPE project [<!ENTITY e "x">]>', "entity declarations are not allowed"),
    ('<!DOCTYPE project SYSTEM "brenko.dtd">', "external document type declarations are not allowed"),
    ('<!DOCTYPE project PUBLIC "-//Brenko//DTD Output//EN" "brenko.dtd">',
     "external document type declarations are not allowed"),
    # declarations behind a parameter-entity reference are not reported: the document is refused at the reference
    ('<!DOCTYPE project [%p;<!ENTITY e SYSTEM "file:///etc/passwd">]>', "document is not standalone"),
    ('<!DOCTYPE project [<!ELEMENT project ANY>%p;]>', "document is not standalone"),
])
def test_entity_declarations_and_external_references_are_refused(doctype, message):
    stream = io.BytesIO(f'<?xml version="1.0"?>{doctype}<project xmlns="{NS}">'
                        f'{table("T", result("R", ["c"], ["1"]))}</project>'.encode())
    with pytest.raises(ET.ParseError, match=f"^{message}: line 1, column"):
        P.get_result(stream, "T")


@pytest.mark.parametrize("prolog, message", [
    ("", "undefined entity"),
    ("<!DOCTYPE project []>", "undefined entity"),
    ('<?xml version="1.0" standalone="yes"?><!DOCTYPE project [%p;]>', "undefined entity"),
    ("<!DOCTYPE project [%p;]>", "document is not standalone"),
])
@pytest.mark.parametrize("cell", ['<p0 v="12&e;34"/>', '<p0 v="1">12&e;34</p0>'])
def test_undefined_entity_is_refused(prolog, message, cell):
    stream = io.BytesIO(f'{prolog}<project xmlns="{NS}"><table name="T"><obj><r h="R"><h><h0 t="c"/></h>'
                        f'<row>{cell}</row></r></obj></table></project>'.encode())
    with pytest.raises(ET.ParseError, match=f"^{message}: line 1, column"):
        P.get_result(stream, "T")


def test_attribute_defaults_are_bounded_by_the_document():
    names = [f"a{i}" for i in range(8000)]
    attlist = "<!ATTLIST row " + " ".join(f'{n} CDATA "v"' for n in names) + ">"
    rows = "<row/>" * 8000
    stream = io.BytesIO(f'<!DOCTYPE project [{attlist}]><project xmlns="{NS}"><table name="T"><obj><r h="R">'
                        f'<h><h0 t="c"/></h>{rows}</r></obj></table></project>'.encode())
    with pytest.raises(ET.ParseError, match="^defaulted attributes exceed the document's size: line 1, column"):
        P.get_result(stream, "T")
    # a default that each cell takes is read
    stream = io.BytesIO(f'<!DOCTYPE project [<!ATTLIST p0 v CDATA "d">]><project xmlns="{NS}"><table name="T">'
                        f'<obj><r h="R"><h><h0 t="c"/></h>{"<row><p0/></row>" * 3000}</r></obj></table>'
                        f'</project>'.encode())
    assert P.get_result(stream, "T") == {"R": {"c": ["d"] * 3000}}


LONG_DEFAULT = '<!DOCTYPE project [<!ATTLIST c a CDATA "' + "x" * 1000 + '">]>'


@pytest.mark.parametrize("before, inside, parent", [
    ('<table name="T"><c/></table>' * 200 + '<table name="P"/>', "", "P"),
    ("", '<table name="U"><c/></table>' * 200, None),
], ids=["tables passed over", "tables cleared inside the table read"])
def test_defaults_of_tables_let_go_are_no_longer_held(before, inside, parent):
    # Each table dropped or cleared releases the defaults it took; the bound counts what is held.
    def read(inside):
        wanted = table("T", result("R", ["A"], ["1"]))[:-len("</table>")] + inside + "</table>"
        stream = io.BytesIO(f'{LONG_DEFAULT}<project xmlns="{NS}">{before}{wanted}</project>'.encode())
        return P.get_result(stream, "T", parent=parent)

    assert read(inside) == {"R": {"A": ["1"]}}
    with pytest.raises(ET.ParseError, match="^defaulted attributes exceed the document's size"):
        read(inside + "<c/>" * 200)


def test_long_values_from_a_stream_read_byte_by_byte():
    long = "x" * 50_000
    data = doc(table("T", result("R", ["c", "d"], [long, "1"], ["2", long]))).getvalue()
    assert P.get_result(OneByteAtATime(data), "T") == {"R": {"c": [long, "2"], "d": ["1", long]}}


@pytest.mark.parametrize("parent, expected", [
    (None, {"R2": {"c": ["2"]}}),
    ("P", "Cannot find table 'R' in output XML for parent 'P'"),
])
def test_first_element_to_end_is_no_table_of_the_search(parent, expected):
    # The document's first element to end is never the answer, nor a parent.
    body = '<table name="P"/>' if parent else '<table name="R"/>'
    stream = doc(body + table("R", result("R2", ["c"], ["2"])))
    if isinstance(expected, dict):
        assert P.get_result(stream, "R", parent=parent) == expected
    else:
        with pytest.raises(BrenkoParsingError) as info:
            P.get_result(stream, "R", parent=parent)
        assert str(info.value) == expected


def test_table_passed_over_inside_the_table_read_is_cleared():
    stream = doc(table("T", result("R", ["c"], ["1"]) + '<table name="U" kind="x">text<obj><r/></obj></table>'))
    inner = P._get_table_element(stream, "T").find("brenko:obj", P.NS).find(f"{{{NS}}}table")
    assert (inner.attrib, len(inner), inner.text) == ({}, 0, None)


def test_reading_stops_at_the_table():
    # Everything after the wanted table may be broken: it is never read.
    stream = io.BytesIO(output_document([("Reactions", {"R": (["Node"], [["N1"]])})])[:-11] + b"<<garbage")
    assert P.get_result(stream, "Reactions") == {"R": {"Node": ["N1"]}}


def test_two_tables_from_one_stream():
    REACTIONS.seek(0)
    first = P.get_result(REACTIONS, "Reactions")
    second = P.get_result(REACTIONS, "2D internal forces")
    assert first and second and REACTIONS.tell() == 0


def nest(levels, inner=""):
    return "<x>" * levels + inner + "</x>" * levels


DEEP_TABLE = result("R", ["c"], ["1"])
DEEP = {
    "ahead of the table": lambda n: doc(nest(n) + table("T", DEEP_TABLE)),
    "around the table": lambda n: doc(nest(n, table("T", DEEP_TABLE))),
    "inside a cell": lambda n: doc(table("T", f'<r h="R"><h><h0 t="c"/></h><row><p0 v="1">{nest(n)}</p0></row></r>')),
}


class ElementReader(P):
    """Reads the table through the element the kit hands out."""

    @classmethod
    def _get_table_element(cls, file, table_name, parent=None):
        return super()._get_table_element(file, table_name, parent)


@pytest.mark.parametrize("levels", [300, 2_000, 100_000])
@pytest.mark.parametrize("where", DEEP)
def test_tables_are_read_at_any_depth(where, levels):
    assert P.get_result(DEEP[where](levels), "T") == {"R": {"c": ["1"]}}
    assert ElementReader.get_result(DEEP[where](levels), "T") == {"R": {"c": ["1"]}}
    element = P._get_table_element(DEEP[where](levels), "T")
    depth, leaf = 0, element
    while len(leaf):
        depth, leaf = depth + 1, leaf[-1]
    assert element.get("name") == "T" and depth == 4 + (levels if where == "inside a cell" else 0)


SMALL_STACK_RUNNER = r"""
import threading

import test_output_parser as t


def run():
    # Only the kit's own trees are deep here: the interpreter's own freeing of a deep
    # ElementTree element needs more stack than such a thread has on some versions.
    for where, make in t.DEEP.items():
        assert t.P.get_result(make(100_000), "T") == {"R": {"c": ["1"]}}, where
    for where in ("ahead of the table", "around the table"):
        assert t.ElementReader.get_result(t.DEEP[where](100_000), "T") == {"R": {"c": ["1"]}}, where
    print("ok", flush=True)


threading.stack_size(256 << 10)
thread = threading.Thread(target=run)
thread.start()
thread.join()
"""


def test_deep_tables_need_no_stack():
    # In a fresh process, on a small thread stack: no level of the nesting is a C stack frame.
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([os.path.dirname(__file__), *sys.path]))
    run = subprocess.run([sys.executable, "-c", SMALL_STACK_RUNNER], env=env, capture_output=True, text=True,
                         timeout=600)
    assert (run.returncode, run.stdout) == (0, "ok\n"), run.stderr


@pytest.mark.parametrize("levels", [2_000, 100_000])
def test_deep_element_given_to_the_result_reader(levels):
    element = ET.fromstring(result("R", ["c"], ["1"]).replace("<result", f'<result xmlns="{NS}"', 1))
    leaf = element.find("brenko:row", P.NS)[0]
    for _ in range(levels):
        leaf = ET.SubElement(leaf, "x")
    assert P._result_element_to_dict(element) == {"c": ["1"]}


def built(tag, attrib=(), *children):
    """An element built in Python: its tag, attributes (pairs) and children."""
    element = ET.Element(tag)
    element.attrib.update(attrib)
    element.extend(children)
    return element


def result_element(header, *rows, h=None, tag=f"{{{NS}}}result"):
    """A result element from header cells (tag, t) and rows of cells (tag, v)."""
    head = built(f"{{{NS}}}h", (), *(built(cell, {"t": t}) for cell, t in header))
    lines = [built(f"{{{NS}}}row", (), *(built(cell, {"v": v}) for cell, v in row)) for row in rows]
    return built(tag, {} if h is None else {"h": h}, head, *lines)


@pytest.mark.parametrize("element, expected", [
    # Lone surrogates in column names, values, tags and attribute names.
    (result_element([("h0", "\udc80")], [("p0", "\ud83d")]), {"\udc80": ["\ud83d"]}),
    (result_element([("{\udc80}h\udc81", "c")], [("{x}p\udc81", "1")], [("p\udc81", "2")]), {"c": ["1", "2"]}),
    (built(f"{{{NS}}}r", (), built(f"{{{NS}}}h", (), built("h0", {"t": "c", "\udc80": "\ud800"})),
           built(f"{{{NS}}}row", {"\udc80": "x"}, built("p0", {"v": "1", "\udc81": "y"}))), {"c": ["1"]}),
    # Values that are not text are handed out as they are.
    (result_element([("h0", 5), ("h1", None)], [("p0", 1.5), ("p1", b"b")]), {5: [1.5], None: [b"b"]}),
    (result_element([("h0", ("a", 1))], [("p0", None)], [("p0", ["v"])]), {("a", 1): [None, ["v"]]}),
])
def test_python_built_result_elements_are_read_as_they_are(element, expected):
    assert P._result_element_to_dict(element) == expected


def test_python_built_elements_keep_their_names_and_errors():
    with pytest.raises(KeyError) as info:
        P._result_element_to_dict(result_element([("h0", "c")], [("p\udc80", "1")]))
    assert info.value.args == ("p\udc80",)
    with pytest.raises(TypeError, match="unhashable type: 'list'"):
        P._result_element_to_dict(result_element([("h0", ["c"])]))
    assert P._tag_without_ns(ET.Element("{\udc80}a\udc81")) == "a\udc81"

    class Parser(P):
        @classmethod
        def _get_table_element(cls, file, table_name, parent=None):
            return built("table", {"name": table_name}, built(f"{{{NS}}}obj", (),
                         result_element([("h0", "c")], [("p0", 1)], h="\udc80"),
                         result_element([("h0", "c")], [("p0", 2)], h=7),
                         result_element([("h0", "c")], [("p0", 3)], tag=f"{{{NS}}}r\udc81")))

    assert Parser.get_result(doc(""), "T") == {"\udc80": {"c": [1]}, 7: {"c": [2]}, "r\udc81": {"c": [3]}}


class ChunkStream(io.BytesIO):
    """A byte stream whose read() gives another bytes-like type."""

    def __init__(self, data, kind):
        super().__init__(data)
        self.kind = kind

    def read(self, size=-1):
        return self.kind(super().read(size))


@pytest.mark.parametrize("kind", [bytearray, memoryview])
def test_streams_reading_other_bytes_like_types(kind):
    stream = ChunkStream(REACTIONS.getvalue(), kind)
    stream.seek(7)
    assert P.get_result(stream, "Reactions", parent="Result classes - UGT") == {"R2": {"Node": ["N9"]}}
    assert stream.tell() == 7
    assert P._get_table_element(ChunkStream(REACTIONS.getvalue(), kind), "2D internal forces").get("name") \
        == "2D internal forces"
