"""get_dynamo_result: the first output of one node, read as a stream."""
import io
import xml.etree.ElementTree as ET

import pytest

from lumora.external.dynamo import get_dynamo_result
from one_byte_stream import OneByteAtATime

RESULT = b"""<?xml version="1.0" encoding="utf-8"?>
<Results>
  <Header><Node guid="0000"><output0 value="header"/></Node></Header>
  <Nodes>
    <Node guid="aa-bb-cc"><output0 value="12.5"/><output0 value="second"/></Node>
    <Group><Deeper><Node guid="dd-ee"><output0 value="deep &amp; nested"/></Node></Deeper></Group>
    <Node guid="ff"><wrap><output0 value="too deep"/></wrap><output0 value="direct"/></Node>
    <Node guid="gg"><output0 value="first gg"/></Node>
    <Node guid="gg"><output0 value="second gg"/></Node>
    <Node guid="hh"><output0/></Node>
    <Node guid="ii"><output1 value="x"/></Node>
  </Nodes>
</Results>
"""


@pytest.mark.parametrize("id_, value", [
    ("aabbcc", "12.5"),            # dashes of the file's ids are removed; the value stays text
    ("ddee", "deep & nested"),     # nested at any depth, entities resolved
    ("ff", "direct"),              # only direct children count
    ("gg", "first gg"),            # the first of two nodes with one id
    ("0000", "header"),
])
def test_found(id_, value):
    assert get_dynamo_result(io.BytesIO(RESULT), id_) == value


@pytest.mark.parametrize("id_", ["aa-bb-cc", "AABBCC", "unknown", None, "hh"])
def test_not_found(id_):
    with pytest.raises(ValueError, match=f"^Could not find output Node with id '{id_}'$"):
        get_dynamo_result(io.BytesIO(RESULT), id_)


def test_match_without_output0_is_attribute_error():
    with pytest.raises(AttributeError, match="output0"):
        get_dynamo_result(io.BytesIO(RESULT), "ii")


def test_childless_node_that_ends_first_is_examined():
    document = b'<Node guid="a-1"><output0 value="v"/></Node>'
    assert get_dynamo_result(io.BytesIO(document), "a1") == "v"
    with pytest.raises(AttributeError, match="output0"):
        get_dynamo_result(io.BytesIO(b'<Root><Node guid="x"/><Node guid="y"/></Root>'), "x")


def test_node_without_guid_before_the_match_is_attribute_error():
    document = b'<R><Node><output0 value="1"/></Node><Node guid="b"><output0 value="2"/></Node></R>'
    with pytest.raises(AttributeError, match="guid"):
        get_dynamo_result(io.BytesIO(document), "b")


@pytest.mark.parametrize("document", [
    b'<R xmlns="urn:x"><Node guid="a"><output0 value="1"/></Node></R>',
    b'<R xmlns:d="urn:x"><d:Node guid="a"><output0 value="1"/></d:Node></R>',
    b'<R><node guid="a"><output0 value="1"/></node></R>',
    b'<R><Node d:guid="a" xmlns:d="urn:x"><output0 value="1"/></Node></R>',
])
def test_tags_and_attributes_compare_exactly(document):
    # A namespaced or differently cased name is not the node it resembles.
    try:
        result = get_dynamo_result(io.BytesIO(document), "a")
    except (ValueError, AttributeError):
        return
    pytest.fail(f"found {result!r}")


def test_stream_position_restored_after_success_only():
    stream = io.BytesIO(RESULT)
    stream.seek(17)
    assert get_dynamo_result(stream, "ddee") == "deep & nested"
    assert stream.tell() == 17
    # A failure leaves the stream where the reader stopped: here at the end of the document.
    with pytest.raises(ValueError):
        get_dynamo_result(stream, "nothing")
    assert stream.tell() == len(RESULT)


def test_defect_behind_the_match_is_not_noticed():
    document = b'<R><Node guid="a"><output0 value="ok"/></Node><broken'
    assert get_dynamo_result(io.BytesIO(document), "a") == "ok"


@pytest.mark.parametrize("document", [b"", b"<R><Node guid='a'></R>", b"not xml"])
def test_parse_errors(document):
    with pytest.raises(ET.ParseError) as caught:
        get_dynamo_result(io.BytesIO(document), "a")
    stream = io.BytesIO(document)
    with pytest.raises(ET.ParseError) as expected:
        for _ in ET.iterparse(stream):
            pass
    assert str(caught.value) == str(expected.value)
    assert caught.value.position == expected.value.position
    assert caught.value.code == expected.value.code


@pytest.mark.parametrize("document", [
    b'<!DOCTYPE R [<!ENTITY e "boom">]><R><Node guid="a"><output0 value="&e;"/></Node></R>',
    b'<!DOCTYPE R SYSTEM "file:///etc/passwd"><R><Node guid="a"><output0 value="1"/></Node></R>',
    b'<!DOCTYPE R [<!ENTITY x SYSTEM "file:///etc/hostname">]><R>&x;</R>',
    b'<!DOCTYPE R PUBLIC "-//x//y" "r.dtd"><R><Node guid="a"><output0 value="1"/></Node></R>',
    b'<!DOCTYPE R [<!ENTITY % p "<!ELEMENT R ANY>">]><R><Node guid="a"><output0 value="1"/></Node></R>',
])
def test_document_type_declarations_are_refused(document):
    with pytest.raises(ET.ParseError, match="document type declarations are not allowed"):
        get_dynamo_result(io.BytesIO(document), "a")


@pytest.mark.parametrize("document", [
    b'<!DOCTYPE R [%p;<!ENTITY e SYSTEM "file:///etc/hostname">]><R><Node guid="a"><output0 value="&e;"/></Node></R>',
    b'<!DOCTYPE R [%p;]><R><Node guid="a"><output0 value="1"/></Node></R>',
    b'<!DOCTYPE R [<!ELEMENT R ANY>%p;]><R><Node guid="a"><output0 value="12&e;34"/></Node></R>',
])
def test_parameter_entity_reference_is_refused(document):
    # expat reports no declaration behind the reference, so the document is refused there.
    with pytest.raises(ET.ParseError, match=r"^document is not standalone: line 1, column \d+$"):
        get_dynamo_result(io.BytesIO(document), "a")


@pytest.mark.parametrize("prolog", [b"", b"<!DOCTYPE R []>", b'<?xml version="1.0" standalone="yes"?><!DOCTYPE R [%p;]>'])
@pytest.mark.parametrize("node", [b'<Node guid="a"><output0 value="12&e;34"/></Node>',
                                  b'<Node guid="a">12&e;34<output0 value="1"/></Node>'])
def test_undefined_entity_is_refused(prolog, node):
    with pytest.raises(ET.ParseError, match=r"^undefined entity: line 1, column \d+$"):
        get_dynamo_result(io.BytesIO(prolog + b"<R>" + node + b"</R>"), "a")


@pytest.mark.parametrize("document, value", [
    (b'<!DOCTYPE R><R><Node guid="a"><output0 value="1"/></Node></R>', "1"),
    (b'<!DOCTYPE R []><R><Node guid="a"><output0 value="1"/></Node></R>', "1"),
    (b'<!DOCTYPE R [<!ELEMENT R ANY><!ELEMENT Node (output0)*>]>'
     b'<R><Node guid="a"><output0 value="1"/></Node></R>', "1"),
    # the declarations are read: an attribute default applies
    (b'<!DOCTYPE R [<!ATTLIST output0 value CDATA "d">]><R><Node guid="a"><output0/></Node></R>', "d"),
])
def test_document_type_declaration_without_entities_or_external_dtd_is_read(document, value):
    assert get_dynamo_result(io.BytesIO(document), "a") == value


MB_DEFAULT = b"x" * (1 << 20)
DEFAULTS = {
    "guid": (b'<!ATTLIST Node guid CDATA "%s">' % MB_DEFAULT, b"<Node>", b"</Node>"),
    "value": (b'<!ATTLIST output0 value CDATA "%s">' % MB_DEFAULT, b'<Node guid="n"><output0/>', b"</Node>"),
}
REFUSED = r"^defaulted attributes exceed the document's size: line 1, column \d+$"


def nested(attribute, depth):
    attlist, open_, close = DEFAULTS[attribute]
    return b"<!DOCTYPE R [" + attlist + b"]><R>" + open_ * depth + close * depth + b"</R>"


@pytest.mark.parametrize("depth", [5, 3000])
def test_defaults_held_by_open_nodes_are_bounded_by_the_bytes_read(depth):
    # Four times the bytes read and 64 KiB: a fifth open node with 1 MB of defaults is too many.
    with pytest.raises(ET.ParseError, match=REFUSED) as raised:
        get_dynamo_result(io.BytesIO(nested("value", depth)), "a")
    assert raised.value.code == 0 and raised.value.position[0] == 1


def test_defaulted_guids_of_open_nodes_are_not_held():
    # Only the outcome of each comparison is kept, so no depth of them passes the bound.
    with pytest.raises(ValueError, match="^Could not find output Node with id 'a'$"):
        get_dynamo_result(io.BytesIO(nested("guid", 3000)), "a")


def with_guid_default(default, body):
    return b'<!DOCTYPE R [<!ATTLIST Node guid CDATA "%s">]><R>%s</R>' % (default, body)


FOUND_BY_DEFAULT = b'<Node><output0 value="by default"/></Node>'
PASSED_OVER = b'<Node guid="other"><output0 value="other"/></Node>'


@pytest.mark.parametrize("default, id_, found", [
    (b"a-b-c", "abc", True),
    (b"--abc--", "abc", True),
    (b"---", "", True),
    (b"abc", "abc", True),
    (b"a-b-c", "a-b-c", False),  # the id keeps its dashes
    (b"ABC", "abc", False),
    (b"ab-c", "ab", False),  # a prefix of the default
    (b"ab", "abc", False),  # the default is a prefix of the id
    (b"-", "a", False),
    pytest.param(b"a" * 100_000 + b"-1", "a" * 100_000 + "1", True, id="long-equal"),
    pytest.param(b"a" * 100_000 + b"-1", "a" * 100_000 + "2", False, id="long-last-differs"),
])
@pytest.mark.parametrize("before", [b"", PASSED_OVER, FOUND_BY_DEFAULT * 3 + PASSED_OVER])
def test_defaulted_guid_is_compared_without_its_dashes(default, id_, found, before):
    # Nodes before the last, whether they took the default or not, do not change its comparison.
    document = with_guid_default(default, before + FOUND_BY_DEFAULT)
    if found:
        assert get_dynamo_result(io.BytesIO(document), id_) == "by default"
    else:
        with pytest.raises(ValueError, match="^Could not find output Node with id '"):
            get_dynamo_result(io.BytesIO(document), id_)


def test_written_guid_beside_a_default_is_compared_on_its_own():
    document = with_guid_default(b"d-1", b"<Node/>" + b'<Node guid="w-1"><output0 value="written"/></Node>' +
                                 FOUND_BY_DEFAULT + b'<Node guid="d-1"><output0 value="written d1"/></Node>')
    assert get_dynamo_result(io.BytesIO(document), "w1") == "written"
    # the childless Node that took the default ends first and matches
    with pytest.raises(AttributeError, match="output0"):
        get_dynamo_result(io.BytesIO(document), "d1")


@pytest.mark.parametrize("attribute", DEFAULTS)
def test_defaults_within_the_bound_are_read(attribute):
    with pytest.raises(ValueError, match="^Could not find output Node with id 'a'$"):
        get_dynamo_result(io.BytesIO(nested(attribute, 4)), "a")


@pytest.mark.parametrize("attribute, node, match, value", [
    ("guid", b'<Node><output0 value="1"/></Node>', b'<Node guid="a"><output0 value="2"/></Node>', "2"),
    ("value", b'<Node guid="b"><output0/></Node>', b'<Node guid="a"><output0/></Node>', MB_DEFAULT.decode()),
])
def test_defaults_of_nodes_passed_over_are_not_held(attribute, node, match, value):
    attlist = DEFAULTS[attribute][0]
    document = b"<!DOCTYPE R [" + attlist + b"]><R>" + node * 200 + match + b"</R>"
    assert get_dynamo_result(io.BytesIO(document), "a") == value


def test_large_document_read_in_blocks_from_a_file(tmp_path):
    path = tmp_path / "output.xml"
    with open(path, "wb") as out:
        out.write(b"<Results>")
        for i in range(40000):
            out.write(b'<Node guid="n-%d"><output0 value="%d"/></Node>' % (i, i * 2))
        out.write(b"</Results>")
    with open(path, "rb") as stream:
        assert get_dynamo_result(stream, "n39999") == "79998"
        assert stream.tell() == 0


def test_utf16_document():
    document = '<?xml version="1.0" encoding="utf-16"?><R><Node guid="\u00e9-1"><output0 value="\u20ac"/></Node></R>'
    assert get_dynamo_result(io.BytesIO(document.encode("utf-16")), "\u00e91") == "\u20ac"


@pytest.mark.parametrize("id_", ["\udc80", "a\x00b", "aa\ud800bbcc", "\x00"])
def test_odd_ids_are_written_whole(id_):
    with pytest.raises(ValueError) as info:
        get_dynamo_result(io.BytesIO(RESULT), id_)
    assert str(info.value) == f"Could not find output Node with id '{id_}'"


def test_long_value_from_a_stream_read_byte_by_byte():
    long = "x" * 50_000
    document = f'<R><!-- {long} --><Node guid="b"><output0 value="{long}"/></Node>{long}<Node guid="a-1">' \
               f'<output0 value="{long}y"/></Node></R>'.encode()
    assert get_dynamo_result(OneByteAtATime(document), "a1") == long + "y"


@pytest.mark.parametrize("id_", [1, b"a", ["a"]])
def test_id_type_is_checked_before_the_stream_is_touched(id_):
    class Untouchable:
        def __getattr__(self, name):
            raise AssertionError(f"stream.{name} used")

    with pytest.raises(TypeError, match="Argument 'id_' has incorrect type"):
        get_dynamo_result(Untouchable(), id_)


def test_text_stream_is_refused():
    with pytest.raises(TypeError):
        get_dynamo_result(io.StringIO("<R/>"), "a")
