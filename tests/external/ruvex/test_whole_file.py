"""OutputFileParser: a whole result file in memory, read by section id and as raw nested maps."""

import io
import xml.etree.ElementTree as ET

import pytest

from lumora.errors import ParsingError
from localplatform.workers.ruvex import check, element, extreme, result_document, section

SHEAR = {"Ved": 1.0, "Vrd": 2.0, "Vrdc": 3.0, "Vrdmax": 4.0, "Vrdr": 5.0, "Vrds": 6.0, "CheckValue": 0.5,
         "Result": "OK"}


def rich_section(section_id):
    fatigue = {"Check": "Fatigue", "CheckValue": 0.2, "DecissionMethod": "D", "Result": "OK",
               "InternalForceMax": {"N": 1}, "InternalForceMin": {"N": 2}}
    stress = {"Check": "StressLimitationShort", "TypeCheck": "Check_7_2_2_Concrete_fck", "Stress": 3.5,
              "CheckValue": 0.1, "Result": "OK"}
    crack = {"Check": "CrackWidthLong", "N": 1, "My": 2, "Mz": 3, "W": 0.1, "Wlim": 0.3, "CheckValue": 0.3,
             "Result": "OK"}
    return section(section_id, extreme(check("Capacity", {"Fu": {"N": 1.0}, "CheckValue": 0.1, "Result": "OK"}),
                                       check("Shear", SHEAR), check("CrackWidth", crack),
                                       check("Detailing", {"CheckValue": 0.9, "Result": "OK"}),
                                       check("StressLimitation", stress),
                                       check("Fatigue", fatigue, dict(SHEAR, Check="Shear", N=2))),
                   extreme(check("Shear", dict(SHEAR, Ved=9.0))))


GETTERS = {"capacity_results": "capacity", "shear_results": "shear", "crack_width_results": "crack_width",
           "detailing_results": "detailing", "stress_limitation_results": "stress_limitation",
           "fatigue_results": "fatigue"}


def test_getters_give_what_the_streaming_reader_gives(rv):
    data = result_document(rich_section(1), rich_section(2))
    parser = rv.OutputFileParser(io.BytesIO(data))
    streamed = rv.RcsOutputFileParser(io.BytesIO(data)).section_result(2)
    assert parser.section_ids == [1, 2]
    for getter, check_name in GETTERS.items():
        result = getattr(parser, getter)(2)
        assert result == getattr(streamed, check_name)() and result == getattr(parser, getter)(2)
    assert parser.fatigue_results(1)[0]["shear"] == {"min": SHEAR | {"Ved": 1.0}}
    assert parser.shear_results(1)[1]["Ved"] == 9.0


def test_ids_are_compared_as_numbers(rv):
    body = [section(" 007 ", extreme(check("Shear", SHEAR))), section(3, extreme(check("Shear", dict(SHEAR, Ved=5.0)))),
            section(3, extreme()), element("Group", [("SectionConcreteCheckResult", [("SectionId", 4)])])]
    parser = rv.OutputFileParser(io.BytesIO(result_document(*body)))
    assert parser.section_ids == [7, 3, 3]  # nested sections are not seen, duplicates are kept
    assert parser.shear_results(7) == [SHEAR] and parser.shear_results(3)[0]["Ved"] == 5.0
    with pytest.raises(ParsingError) as info:
        parser.capacity_results(4)
    assert str(info.value) == "section with id 'section_id = 4' is not available in the result file."
    assert info.value.__cause__ is None


def test_malformed_ids(rv):
    broken = element("SectionConcreteCheckResult", [("SectionId", "x")])
    parser = rv.OutputFileParser(io.BytesIO(result_document(section(1, extreme()), broken, section(2, extreme()))))
    assert parser.shear_results(1) == [None]  # the lookup stops at its section
    with pytest.raises(ValueError):
        parser.shear_results(2)
    with pytest.raises(ValueError):
        parser.section_ids


def test_raw_results(rv):
    doc = ('<?xml version="1.0"?><Root a="1"><SectionConcreteCheckResult><SectionId>1</SectionId>'
           '</SectionConcreteCheckResult><SectionConcreteCheckResult b="2"><SectionId>2</SectionId>'
           "</SectionConcreteCheckResult><Empty/><Blank>  </Blank><Mixed>head<x>1</x>tail</Mixed>"
           "<!-- note --><v>&amp;&#65;</v></Root>")
    parser = rv.OutputFileParser(io.StringIO(doc))
    raw = parser.raw_results()
    assert raw == {"Root": [{"SectionConcreteCheckResult": [{"SectionId": "1"}]},
                            {"SectionConcreteCheckResult": [{"SectionId": "2"}]},
                            {"Empty": None}, {"Blank": "  "}, {"Mixed": [{"x": "1"}]}, {"v": "&A"}]}
    assert parser.raw_results() == raw and parser.raw_results() is not raw
    assert rv.OutputFileParser(io.StringIO("<only>text</only>")).raw_results() == {"only": "text"}
    assert rv.OutputFileParser(io.StringIO("<only/>")).raw_results() == {"only": None}
    assert rv.OutputFileParser._element_to_dict(ET.fromstring("<a><b>1</b><b/></a>")) == {"a": [{"b": "1"}, {"b": None}]}


COMMENT = ET.Comment("note")


@pytest.mark.parametrize("element, expected", [
    (ET.Element(7), {7: None}),
    (ET.Element(None), {None: None}),
    (COMMENT, {ET.Comment: "note"}),
    (ET.fromstring("<a><b>1</b></a>"), {"a": [{"b": "1"}]}),
])
def test_elements_are_keyed_by_their_tags(rv, element, expected):
    assert rv.OutputFileParser._element_to_dict(element) == expected
    outer = ET.Element("outer")
    outer.extend([element, ET.Element(("t", 1))])
    assert rv.OutputFileParser._element_to_dict(outer) == {"outer": [expected, {("t", 1): None}]}


def test_an_element_met_twice_but_not_inside_itself_is_converted_each_time(rv):
    root = leaf = ET.Element("a")
    for _ in range(1_000):
        leaf = ET.SubElement(leaf, "x")
    shared = ET.Element("s")
    ET.SubElement(shared, "t").text = "1"
    leaf.extend([shared, shared])
    children = rv.OutputFileParser._element_to_dict(root)["a"]
    for _ in range(1_000):
        (level,) = children
        children = level["x"]
    assert children == [{"s": [{"t": "1"}]}] * 2


@pytest.mark.parametrize("levels", [300, 5_000])
def test_a_document_is_read_at_any_depth(rv, levels):
    doc = ("<r>" + "<x>" * levels + "v" + "</x>" * levels
           + "<SectionConcreteCheckResult><SectionId>4</SectionId></SectionConcreteCheckResult></r>")
    parser = rv.OutputFileParser(io.StringIO(doc))
    assert parser.section_ids == [4]
    nested, section_ = parser.raw_results()["r"]
    assert section_ == {"SectionConcreteCheckResult": [{"SectionId": "4"}]}
    for _ in range(levels - 1):
        (nested,) = nested["x"]
    assert nested == {"x": "v"}


def test_elements_carry_their_attributes(rv):
    doc = ('<?xml version="1.0"?><!DOCTYPE r [<!ATTLIST SectionConcreteCheckResult state CDATA "done">]>'
           '<r xmlns:u="urn:u"><SectionConcreteCheckResult kind="beam" u:n="2"><SectionId>1</SectionId>'
           '<Note a="&amp;&#65;" b=""/></SectionConcreteCheckResult></r>')
    expected = ET.fromstring(doc).find("SectionConcreteCheckResult")
    section_ = rv.OutputFileParser(io.StringIO(doc))._section_element(1)
    assert section_.get("kind") == "beam" and section_.get("other") is None and section_.get("other", 0) == 0
    assert section_.attrib == expected.attrib == {"kind": "beam", "{urn:u}n": "2", "state": "done"}
    assert section_.keys() == expected.keys() and section_.items() == expected.items()
    assert (section_.tag, section_.text, len(section_), section_[0].text) == (expected.tag, None, 2, "1")
    assert section_[1].attrib == expected[1].attrib == {"a": "&A", "b": ""}
    section_.attrib["kind"] = "slab"  # the element is read-only: its attrib is a new dict
    assert section_.get("kind") == "beam"
    streamed = rv.RcsOutputFileParser(io.StringIO(doc)).section_result(1)._element
    assert streamed.attrib == expected.attrib


def test_attribute_defaults_are_bounded(rv):
    """A few declared defaults on many small elements would fill memory: refused as the reader's error."""
    defaults = " ".join(f"a{i} CDATA 'v'" for i in range(2000))
    doc = (f"<!DOCTYPE r [<!ATTLIST row {defaults}>]><r><SectionConcreteCheckResult><SectionId>1</SectionId>"
           + "<row/>" * 2000 + "</SectionConcreteCheckResult></r>")
    with pytest.raises(ParsingError) as whole:
        rv.OutputFileParser(io.StringIO(doc))
    assert "attribute defaults take too much memory" in str(whole.value.__cause__)
    with pytest.raises(ET.ParseError, match="attribute defaults take too much memory"):
        list(rv.RcsOutputFileParser(io.StringIO(doc)).section_results())


def test_text_and_bytes_give_the_same_tree(rv):
    data = result_document(rich_section(1))  # UTF-16 with a byte-order mark
    text = data.decode("utf-16")
    assert text.startswith('<?xml version="1.0" encoding="utf-16"?>')
    from_text = rv.OutputFileParser(io.StringIO(text))
    from_bytes = rv.OutputFileParser(io.BytesIO(data))
    assert from_text.raw_results() == from_bytes.raw_results()
    namespaced = rv.OutputFileParser(io.StringIO('<r xmlns="urn:x"><s/></r>')).raw_results()
    assert namespaced == {"{urn:x}r": [{"{urn:x}s": None}]}
    latin = '<?xml version="1.0" encoding="windows-1252"?><r>\u20ac</r>'.encode("windows-1252")
    assert rv.OutputFileParser(io.BytesIO(latin)).raw_results() == {"r": "\u20ac"}


@pytest.mark.parametrize("content", ["", "<a>", "<a></b>", b"<a>\xff</a>", "not xml", "<a/><b/>"])
def test_invalid_xml(rv, content):
    stream = io.StringIO(content) if isinstance(content, str) else io.BytesIO(content)
    with pytest.raises(ParsingError) as info:
        rv.OutputFileParser(stream)
    assert str(info.value) == "Provided 'xml_file' is not a valid XML file."
    assert isinstance(info.value.__cause__, ET.ParseError)
    assert info.value.__context__ is info.value.__cause__ and info.value.__suppress_context__


def test_other_inputs(rv):
    with pytest.raises(AttributeError):
        rv.OutputFileParser(object())

    class Odd:
        def getvalue(self):
            return 42

    with pytest.raises(TypeError):
        rv.OutputFileParser(Odd())
