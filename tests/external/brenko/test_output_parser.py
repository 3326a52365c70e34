"""The reader of Brenko output XML tables, on synthetic documents."""
import io
import xml.etree.ElementTree as ET

import pytest

from localplatform.workers.brenko import output_document
from lumora.errors import BrenkoParsingError
from lumora.external.brenko.brenko import OutputFileParser as P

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
    assert REACTIONS.tell() == 5  # restored also after a failure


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


def test_header_cells_keep_their_names():
    # The first element to end is a header cell of the table that is read.
    stream = io.BytesIO(f'<table xmlns="{NS}" name="T"><obj><r h="R"><h><h0 t="A"/><h1 t="B"/><h2 t="A"/></h>'
                        f'<row><p0 v="1"/><p1 v="2"/><p2 v="3"/></row></r></obj></table>'.encode())
    assert P.get_result(stream, "T") == {"R": {"A": ["1"], "B": ["2"], "A (2)": ["3"]}}


def test_row_cell_without_header():
    stream = doc(table("Reactions", result("R", ["Node"], ["N1", "extra"])))
    stream.seek(2)
    with pytest.raises(BrenkoParsingError) as info:
        P.get_result(stream, "Reactions")
    assert str(info.value) == "Row cell 'p1' has no header cell in XML table 'Reactions'"
    assert stream.tell() == 2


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
    REACTIONS.seek(0)  # the element reader parses from the current position and keeps it
    assert P._get_table_element(REACTIONS, "Reactions", "Result classes - UGT").find("brenko:obj", P.NS)[0].get("h") \
        == "R2"
    assert REACTIONS.tell() == 0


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
])
def test_entity_declarations_and_external_references_are_refused(doctype, message):
    stream = io.BytesIO(f'<?xml version="1.0"?>{doctype}<project xmlns="{NS}">'
                        f'{table("T", result("R", ["c"], ["1"]))}</project>'.encode())
    with pytest.raises(ET.ParseError, match=f"^{message}: line 1, column"):
        P.get_result(stream, "T")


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


def deep_table(levels, inside=True):
    """A document whose elements are nested `levels` deep (the project element counted): the
    nesting is inside the result of table "T", or in a table before it."""
    nest = "<x>" * (levels - 4) + "</x>" * (levels - 4)  # under project, table, obj, result
    wanted = table("T", result("R", ["c"], ["1"]).replace("</result>", (nest if inside else "") + "</result>"))
    before = "" if inside else f'<table name="U"><obj><r>{nest}</r></obj></table>'
    return doc(before + wanted)


@pytest.mark.parametrize("inside", [True, False], ids=["in the table read", "in a table passed over"])
@pytest.mark.parametrize("levels", [256, 257, 300_000])
def test_nesting_is_bounded(levels, inside):
    read = lambda stream: P.get_result(stream, "T")  # noqa: E731
    if levels <= 256:
        assert read(deep_table(levels, inside)) == {"R": {"c": ["1"]}}
        assert P._get_table_element(deep_table(levels, inside), "T").get("name") == "T"
        return
    for reader in (read, lambda stream: P._get_table_element(stream, "T")):
        with pytest.raises(BrenkoParsingError, match=r"^elements are nested too deeply: line 1, column \d+$"):
            reader(deep_table(levels, inside))


@pytest.mark.parametrize("levels, fails", [(256, False), (257, True), (100_000, True)])
def test_element_given_to_the_result_reader_is_bounded(levels, fails):
    element = ET.fromstring(result("R", ["c"], ["1"]).replace("<result", f'<result xmlns="{NS}"', 1))
    leaf = element
    for _ in range(levels - 1):
        leaf = ET.SubElement(leaf, "x")
    if fails:
        with pytest.raises(BrenkoParsingError, match="^elements are nested too deeply$"):
            P._result_element_to_dict(element)
    else:
        assert P._result_element_to_dict(element) == {"c": ["1"]}
