"""The streamed result dictionary: map operations and value extraction from large results."""

import base64
import gzip
import io
import json
import logging
import os
import random
import re
import struct
import zlib

import pytest

from localplatform.jobs import Base64Value, write_result_file
from lumora.core import File
from lumora.external import fenwix

StreamedDict = fenwix._StreamedDict
NOT_PRESENT = fenwix.RESULT_CONTENT_NOT_PRESENT


class CountingFile:
    """A document that counts its openings and remembers its readers."""

    def __init__(self, data):
        self.data = data
        self.readers = []

    def open_binary(self):
        reader = io.BytesIO(self.data)
        self.readers.append(reader)
        return reader


def streamed(text, encoding="utf-8"):
    return StreamedDict(CountingFile(text.encode(encoding) if isinstance(text, str) else text), encoding)


# --------------------------------------------------------------------------------------------
# A result of a few MB with namesakes, escapes, gzip and plain base64


@pytest.fixture(scope="module")
def big_result(tmp_path_factory):
    model = os.urandom(3 * 1024 * 1024 + 1)
    report = b"line of text\n" * 200000
    path = tmp_path_factory.mktemp("result") / "result.json"
    write_result_file(path, [
        ("files", [{"model": "bmVzdGVk", "report": "bmVzdGVk"}]),
        ("notes", {"model": {"model": "deeper"}}),
        ("title", 'say "model": "x"'),
        ("model", Base64Value(model)),
        ("report", Base64Value(iter([report[:999], report[999:]]), gzip=True)),
        ("count", 3),
    ])
    return StreamedDict(File.from_path(path)), model, report


def test_big_result_values_come_out_whole(big_result):
    result, model, report = big_result
    assert result.get_value_as_file("model").getvalue_binary() == model
    assert result.get_value_as_file("report", decompress=True).getvalue_binary() == report
    assert gzip.decompress(result.get_value_as_file("report").getvalue_binary()) == report


def test_big_result_streams_the_top_level_value(big_result):
    result, model, _ = big_result
    pieces = list(result.stream_dict_value("model"))
    assert all(len(p) == 65536 for p in pieces[:-1])
    assert base64.b64decode("".join(pieces)) == model
    assert "".join(result.stream_dict_value("title")) == 'say "model": "x"'
    assert "".join(result.stream_dict_value("count")) == "3"
    assert json.loads("".join(result.stream_dict_value("notes"))) == {"model": {"model": "deeper"}}


def test_big_result_map_operations(big_result):
    result, _, _ = big_result
    assert list(result.keys()) == ["files", "notes", "title", "model", "report", "count"]
    assert result["count"] == 3 and result.get("missing", "no") == "no"


# --------------------------------------------------------------------------------------------
# Map operations


def test_keys_are_read_once():
    result = streamed('{"a": 1, "b": {"c": 2}}')
    assert list(result.keys()) == ["a", "b"]
    assert result.keys() is result.keys()
    assert "a" in result and "c" not in result and [1] not in result
    assert len(result._file.readers) == 1
    assert result["b"] == {"c": 2}
    assert len(result._file.readers) == 2
    with pytest.raises(KeyError) as raised:
        result["c"]
    assert raised.value.args == ("c",)
    assert len(result._file.readers) == 2
    assert all(r.closed for r in result._file.readers)


def test_get_null_and_items():
    result = streamed('{"a": null, "b": [1, 2]}')
    assert result["a"] is None and result.get("a", 5) is None and result.get("x") is None
    assert list(result.items()) == [("a", None), ("b", [1, 2])]
    copy = result.to_dict()
    copy["a"] = 1
    assert result.to_dict() == {"a": None, "b": [1, 2]}


def test_from_dict_round_trip():
    d = {"t": (1, 2), 3: "ü"}
    result = StreamedDict.from_dict(d, encoding="utf-16")
    assert result.encoding == "utf-16"
    assert result.to_dict() == {"t": [1, 2], "3": "ü"}
    assert result._file.getvalue_binary() == json.dumps(d).encode("utf-16")
    # Streaming reads the document in its own encoding.
    assert "".join(result.stream_dict_value("3")) == "ü"


def test_utf16_document_parses_whatever_the_encoding_says():
    assert streamed(json.dumps({"a": 1}).encode("utf-16"), "utf-8").to_dict() == {"a": 1}


class UrlFiles:
    """A stand-in for File's address files: records the calls, fails where told."""

    def __init__(self, fail_fetch=None, fail_copy=None):
        self.calls, self.fail_fetch, self.fail_copy = [], fail_fetch, fail_copy
        self.copy = File.from_data(b'{"a": 1}')

    def from_url(self, *args, **kwargs):
        self.calls.append(("from_url", args, kwargs))
        if self.fail_fetch:
            raise self.fail_fetch
        return self

    def copy_of(self):
        self.calls.append(("copy",))
        if self.fail_copy:
            raise self.fail_copy
        return self.copy


@pytest.fixture
def url_files(monkeypatch):
    def install(**faults):
        files = UrlFiles(**faults)
        address_file = type("AddressFile", (), {"copy": lambda self: files.copy_of()})()
        from_url = lambda *args, **kwargs: files.from_url(*args, **kwargs) and address_file  # noqa: E731
        monkeypatch.setattr(fenwix, "File", type("File", (), {"from_url": staticmethod(from_url)}))
        return files
    return install


def test_from_url_builds_over_a_copy_of_the_address_file(url_files):
    files = url_files()
    result = StreamedDict.from_url("https://results.example/r.json", encoding="latin-1")
    assert files.calls == [("from_url", ("https://results.example/r.json",), {}), ("copy",)]
    assert result._file is files.copy and result.encoding == "latin-1" and result.to_dict() == {"a": 1}


@pytest.mark.parametrize("faults", [
    {"fail_fetch": OSError("no address")},
    {"fail_copy": ConnectionError("refused")},
])
def test_from_url_failures_pass_unchanged(url_files, faults):
    url_files(**faults)
    with pytest.raises(type(*faults.values())) as raised:
        StreamedDict.from_url("https://results.example/r.json")
    assert raised.value is next(iter(faults.values()))


@pytest.mark.parametrize("call", [
    lambda: StreamedDict(None, encoding=b"utf-8"),
    lambda: StreamedDict.from_dict([1]),
    lambda: StreamedDict.from_url(5),
    lambda: streamed("{}")[1],
    lambda: streamed("{}").get(1),
])
def test_argument_types(call):
    with pytest.raises(TypeError, match="has incorrect type"):
        call()


# --------------------------------------------------------------------------------------------
# stream_dict_value


@pytest.mark.parametrize("document, key, value", [
    ('{"a": {"k": "nested"}, "k": "top"}', "k", "top"),
    ('{"k":  "spaced"}', "k", "spaced"),
    ('{"k": "say \\"hi\\" \\\\"}', "k", 'say "hi" \\'),
    ('{"q\\"k": "escaped key"}', 'q\\"k', "escaped key"),
    ('{"k": "first", "k": "second"}', "k", "first"),
    ('{"k": "caf\\u00e9 \\ud83d\\ude00"}', "k", "café 😀"),
    ('{"k": ""}', "k", ""),
    ('{"k": 12.5, "n": "next"}', "k", "12.5"),
    ('{"k": [1, {"x": "]"}]}', "k", '[1, {"x": "]"}]'),
    ('{"k": null}', "k", "null"),
    ('{"None": "absent key"}', None, "absent key"),
])
def test_stream_dict_value(document, key, value):
    assert "".join(streamed(document).stream_dict_value(key, buffer_size=3)) == value


@pytest.mark.parametrize("document, key", [
    ('{"k" : "v"}', "k"),
    ('{"q\\"k": "v"}', 'q"k'),
    ('{"caf\\u00e9": "v"}', "café"),
])
def test_key_is_matched_as_written_with_its_colon_right_after_it(document, key):
    with pytest.raises(ValueError) as raised:
        list(streamed(document).stream_dict_value(key))
    assert str(raised.value) == f"Could not find key {key} in file"


class SearchSteps:
    """The reads of the search steps up to the first piece of a value, for comparison: how many
    bytes they read and the farthest byte they reach."""

    def __init__(self, data, encoding="utf-8"):
        self.reader = io.BytesIO(data)
        self.encoding = encoding
        self.read = 0
        self.farthest = 0

    def _read(self, n):
        data = self.reader.read(n)
        self.read += len(data)
        self.farthest = max(self.farthest, self.reader.tell())
        return data

    def find(self, word, start):
        f = self.reader
        size = f.seek(0, io.SEEK_END)
        f.seek(start)
        overlap = len(word) - 1
        while True:
            if overlap <= f.tell() < size:
                f.seek(f.tell() - overlap)
            data = self._read(65536)
            if not data:
                return -1
            if (p := data.find(word)) >= 0:
                return f.tell() - (len(data) - p)

    def first_piece(self, key, buffer_size):
        pattern, quote = f'"{key}":'.encode(self.encoding), '"'.encode(self.encoding)
        pos_start = self.find(quote, self.find(pattern, 0) + len(pattern)) + len(quote)
        pos_end = self.find(quote, pos_start)
        self.reader.seek(pos_start)
        return self._read(min(pos_end - pos_start, buffer_size))


class CountingReader(io.BytesIO):
    """Counts the bytes read and keeps the farthest position a read reached."""

    def __init__(self, data):
        super().__init__(data)
        self.count = 0
        self.farthest = 0

    def read(self, n=-1):
        data = super().read(n)
        self.count += len(data)
        self.farthest = max(self.farthest, self.tell())
        return data

    def readinto(self, buffer):
        n = super().readinto(buffer)
        self.count += n
        self.farthest = max(self.farthest, self.tell())
        return n


class CountingDocument(CountingFile):
    def open_binary(self):
        self.readers.append(CountingReader(self.data))
        return self.readers[-1]


@pytest.mark.parametrize("document", [
    '{"k": "abc", "big": "' + "x" * 1_000_000 + '", "k": "last"}',
    '{"big": "' + "x" * 200_000 + '", "k": "abc", "tail": "' + "y" * 1_000_000 + '"}',
])
def test_document_is_read_no_further_than_the_steps_read_before_the_first_piece(document):
    data = document.encode()
    steps = SearchSteps(data)
    assert steps.first_piece("k", 3) == b"abc"
    result = StreamedDict(CountingDocument(data))
    assert next(result.stream_dict_value("k", buffer_size=3)) == "abc"
    assert result._file.readers[0].count <= steps.read < len(data)


@pytest.mark.parametrize("encoding", ["utf-16-le", "utf-32-be", "latin-1", "cp1252"])
@pytest.mark.parametrize("read", [
    lambda result: next(result.stream_dict_value("key")) == "YWJj",
    lambda result: result.get_value_as_file("key").getvalue_binary() == b"abc",
    lambda result: result.get_value_as_file("key", base64_decode=False).getvalue_binary() == "YWJj".encode(
        result.encoding),
], ids=["stream", "decoded", "raw"])
def test_other_encodings_are_read_no_farther_than_the_steps_and_one_read_ahead(encoding, read):
    data = ('{"a": "' + "x" * 200_000 + '", "key": "YWJj", "tail": "' + "ä" * 300_000 + '"}').encode(encoding)
    steps = SearchSteps(data, encoding)
    assert steps.first_piece("key", 65536) == "YWJj".encode(encoding)
    result = StreamedDict(CountingDocument(data), encoding)
    assert read(result)
    assert result._file.readers[0].farthest <= steps.farthest + 65536 < len(data)


def test_utf16_probe_reads_less_than_half_the_document():
    data = ('{"a": "' + "x" * 200_000 + '", "key": "YWJj", "tail": "' + "y" * 300_000 + '"}').encode("utf-16-le")
    steps = SearchSteps(data, "utf-16-le")
    steps.first_piece("key", 65536)
    assert (len(data), steps.farthest) == (1_000_072, 465_571)
    result = StreamedDict(CountingDocument(data), "utf-16-le")
    assert result.get_value_as_file("key").getvalue_binary() == b"abc"
    assert result._file.readers[0].farthest <= 465_571 + 65536


@pytest.mark.parametrize("encoding", ["utf-16-le", "latin-1"])
def test_other_encodings_hand_out_values_of_every_kind(encoding):
    value = [1, {"é": "ä\"q"}]
    text = json.dumps({"a": "x" * 100_000, "k": value, "s": "ä" * 70_000, "t": 1}, ensure_ascii=False)
    result = StreamedDict(CountingDocument(text.encode(encoding)), encoding)
    raw = json.dumps(value, ensure_ascii=False)
    assert "".join(result.stream_dict_value("k", buffer_size=7)) == raw
    assert result.get_value_as_file("k", base64_decode=False).getvalue_binary() == raw.encode(encoding)
    assert "".join(result.stream_dict_value("s")) == "ä" * 70_000


def test_text_that_does_not_decode_past_the_value_is_not_read():
    data = ('{"k": "YWJj", "tail": "' + "y" * 100_000).encode("utf-16-le") + b"\x00\xdc" + '"}'.encode("utf-16-le")
    result = StreamedDict(CountingDocument(data), "utf-16-le")
    assert "".join(result.stream_dict_value("k")) == "YWJj"
    assert result.get_value_as_file("k").getvalue_binary() == b"abc"


def test_text_that_does_not_decode_in_the_value(caplog):
    data = '{"k": "YW'.encode("utf-16-le") + b"\x00\xdc" + 'Jj"}'.encode("utf-16-le")
    result = StreamedDict(CountingDocument(data), "utf-16-le")
    with pytest.raises(UnicodeDecodeError):
        list(result.stream_dict_value("k"))
    with caplog.at_level(logging.ERROR, logger="lumora.external.fenwix"):
        assert result.get_value_as_file("k") is None
    assert caplog.messages == [NOT_PRESENT]


class ByteArrayReader(io.BytesIO):
    """A reader whose read() gives a bytearray."""

    def read(self, n=-1):
        return bytearray(super().read(n))


class ByteArrayOnlyReader(ByteArrayReader):
    readinto = property(lambda self: (_ for _ in ()).throw(AttributeError("readinto")))


@pytest.mark.parametrize("reader", [ByteArrayReader, ByteArrayOnlyReader])
@pytest.mark.parametrize("encoding", ["utf-8", "utf-16", "utf-32-be", "latin-1"])
def test_reads_that_give_a_bytearray(reader, encoding):
    class Document(CountingFile):
        def open_binary(self):
            return reader(self.data)

    data = json.dumps({"a": "x" * 70_000, "key": "YWJj"}).encode(encoding)
    result = StreamedDict(Document(data), encoding)
    pieces = ["YW", "Jj"] if encoding == "utf-32-be" else ["YWJj"]
    assert list(result.stream_dict_value("key", buffer_size=8)) == pieces
    assert result.get_value_as_file("key").getvalue_binary() == b"abc"
    assert result.get_value_as_file("key", base64_decode=False).getvalue_binary() == "YWJj".encode(encoding)
    assert result.to_dict()["key"] == "YWJj"
    pieces = list(StreamedDict._stream_between_strings(reader(b'a"bcdefg"h'), b'"', b'"', buffer_size=3))
    assert pieces == [b"bcd", b"efg"] and all(type(p) is bytearray for p in pieces)


def test_stream_is_lazy_and_closes_its_reader():
    result = streamed('{"a": {"k": "v"}}')
    pieces = result.stream_dict_value("k")
    assert result._file.readers == []
    with pytest.raises(ValueError) as raised:
        next(pieces)
    assert str(raised.value) == "Could not find key k in file"
    assert result._file.readers[0].closed

    pieces = streamed('{"k": "' + "x" * 100 + '"}').stream_dict_value("k", buffer_size=40)
    assert len(next(pieces)) == 40
    assert [len(p) for p in pieces] == [40, 20]


def test_dropped_stream_closes_its_reader():
    result = streamed('{"k": "' + "x" * 100 + '"}')
    pieces = result.stream_dict_value("k", buffer_size=10)
    next(pieces)
    assert not result._file.readers[0].closed
    del pieces
    assert result._file.readers[0].closed


def test_pieces_keep_characters_whole():
    text = "é€😀" * 50
    pieces = list(streamed(json.dumps({"k": text}, ensure_ascii=False)).stream_dict_value("k", buffer_size=5))
    assert "".join(pieces) == text
    assert all(len(p.encode()) <= 5 for p in pieces)


def test_unterminated_value():
    with pytest.raises(ValueError) as raised:
        list(streamed('{"k": "unterminated').stream_dict_value("k"))
    assert str(raised.value).startswith("The value of key k could not be read: not valid JSON")


BUFFER_TOO_SMALL = "The buffer size must be equal or larger than the string being searched for."


@pytest.mark.parametrize("encoding, refused, accepted", [
    ("utf-8", 0, 1),
    ("latin-1", -1, 1),
    ("utf-16-le", 1, 2),
    ("utf-16", 1, 2),
    ("utf-32", 3, 4),
])
def test_buffer_below_the_quote_marks_length_is_refused_once_the_key_is_found(encoding, refused, accepted):
    result = streamed(json.dumps({"k": "v"}), encoding)
    with pytest.raises(ValueError) as raised:
        next(result.stream_dict_value("key", buffer_size=refused))
    assert str(raised.value) == "Could not find key key in file"
    with pytest.raises(ValueError) as raised:
        next(result.stream_dict_value("k", buffer_size=refused))
    assert str(raised.value) == BUFFER_TOO_SMALL
    assert list(result.stream_dict_value("k", buffer_size=accepted)) == ["v"]


def _encoded(text, encoding):
    """`text` in `encoding`, without the byte-order mark the encoder writes first."""
    return text.encode(encoding)[len("".encode(encoding)):]


@pytest.mark.parametrize("encoding", ["utf-8", "utf-16", "utf-16-be", "utf-32-le", "latin-1", "cp1252"])
@pytest.mark.parametrize("value", [
    "x" * 70_000,
    "äé" * 40_000,
    "a€😀\\u00e9\\ud83d\\ude00b" * 7,
], ids=["ascii", "two-byte", "mixed"])
@pytest.mark.parametrize("buffer_size", [65536, 4, 7, 13])
def test_pieces_hold_every_character_that_fits_in_buffer_size_bytes(encoding, value, buffer_size):
    """Each piece is what a read of buffer_size bytes of the document holds, a character cut by the
    read's end going with the next piece: no piece passes buffer_size bytes (but for a character
    or escape wider than it), and the next piece's first character would not have fitted."""
    if encoding in ("latin-1", "cp1252"):
        value = value.replace("€", "µ").replace("😀", "ÿ")
    if buffer_size < 100:
        value = value[:300]
    document = '{"k": "' + value + '"}'
    pieces = list(streamed(document, encoding).stream_dict_value("k", buffer_size=buffer_size))
    assert "".join(pieces) == json.loads(document)["k"]
    # The document's text of each piece: one character or escape for each character handed out.
    characters = iter(re.findall(r"\\u[dD][89abAB]\w\w\\u\w{4}|\\u\w{4}|.", value))
    written = [[next(characters) for _ in piece] for piece in pieces]
    for i, piece in enumerate(written):
        size = len(_encoded("".join(piece), encoding))
        assert size <= buffer_size or len(piece) == 1
        if i + 1 < len(written):
            assert size + len(_encoded(written[i + 1][0], encoding)) > buffer_size
    if value == "x" * 70_000 and buffer_size == 65536:
        unit = len(_encoded("x", encoding))
        assert [len(p) for p in pieces] == [65536 // unit] * (70_000 * unit // 65536) + [70_000 % (65536 // unit)]


def _decoder_error(piece, codec):
    try:
        piece.decode(codec)
    except UnicodeDecodeError as error:
        return error
    raise AssertionError("the piece decodes")


@pytest.mark.parametrize("data, encoding, buffer_size, before, piece, codec", [
    (b'{"key": "a\xffb"}', "utf-8", 65536, [], b"a\xffb", "utf-8"),
    (b'{"key": "abc\xffd\\"e", "n": 1}', "utf-8", 2, ["ab"], b"c\xff", "utf-8"),
    (b'{"key": "ab\xc3(d"}', "utf-8", 3, ["ab"], b"\xc3(d", "utf-8"),
    (b'{"key": "ok\xed\xa0\x80"}', "utf-8", 65536, [], b"ok\xed\xa0\x80", "utf-8"),
    ('{"key": "YW'.encode("utf-16-le") + b"\x00\xdc" + 'Jj"}'.encode("utf-16-le"), "utf-16-le", 65536, [],
     "YW".encode("utf-16-le") + b"\x00\xdc" + "Jj".encode("utf-16-le"), "utf-16-le"),
    (b"\xfe\xff" + '{"key": "YWJj'.encode("utf-16-be") + b"\xdc\x00" + '"}'.encode("utf-16-be"), "utf-16", 4,
     ["YW", "Jj"], b"\xdc\x00", "utf-16-be"),
    (b'{"key": "a\x81b"}', "cp1252", 65536, [], b"a\x81b", "cp1252"),
])
def test_piece_that_is_not_valid_text_raises_its_decoders_own_error(caplog, data, encoding, buffer_size, before,
                                                                    piece, codec):
    result = streamed(data, encoding)
    pieces = result.stream_dict_value("key", buffer_size=buffer_size)
    assert [next(pieces) for _ in before] == before
    with pytest.raises(UnicodeDecodeError) as raised:
        next(pieces)
    assert raised.value.args == _decoder_error(piece, codec).args
    assert list(pieces) == []
    with caplog.at_level(logging.ERROR, logger="lumora.external.fenwix"):
        assert result.get_value_as_file("key") is None
    assert caplog.messages == [NOT_PRESENT]


@pytest.mark.parametrize("data, encoding", [
    ('{"a": tru, "key": "YWJj"}', "utf-8"),
    ('{"a": 1 "key": "YWJj"}', "utf-8"),
    ('{"a" 1, "key": "YWJj"}', "utf-16"),
    ('{"a": [1, 2}, "key": "YWJj"}', "utf-8"),
    ('{"a": "\\q \\ud800", "key": "YWJj"}', "utf-8"),
    (b'{"a": "\xff", "key": "YWJj"}', "utf-8"),
    (b'{"a": "\xed\xa0\x80", "key": "YWJj"}', "utf-8"),
    ('{"a": "'.encode("utf-16-le") + b"\x00\xdc" + '", "key": "YWJj"}'.encode("utf-16-le"), "utf-16-le"),
    ('{"a": "'.encode("utf-32-le") + b"\x00\xdc\x00\x00" + '", "key": "YWJj"}'.encode("utf-32-le"), "utf-32-le"),
    (b'{"a": "\x81", "key": "YWJj"}', "cp1252"),
])
def test_search_checks_nothing_before_the_key_but_strings_brackets_and_braces(data, encoding):
    result = streamed(data, encoding)
    assert list(result.stream_dict_value("key")) == ["YWJj"]
    assert result.get_value_as_file("key").getvalue_binary() == b"abc"


@pytest.mark.parametrize("encoding, bad", [("utf-16-le", b"\x00\xdc"), ("utf-32-le", b"\x00\xdc\x00\x00")])
def test_undecodable_bytes_before_a_long_value_are_read_through_after_a_seek_back(encoding, bad):
    # A value that is no string and longer than one decoded chunk makes the reader seek back.
    value = "[" + ", ".join(["1"] * 100_000) + "]"
    data = '{"a": "'.encode(encoding) + bad + f'", "k": {value}}}'.encode(encoding)
    result = streamed(data, encoding)
    assert "".join(result.stream_dict_value("k")) == value
    assert result.get_value_as_file("k", base64_decode=False).getvalue_binary() == value.encode(encoding)


@pytest.mark.parametrize("encoding, key, refused", [
    pytest.param("utf-8", "k" * 65533, False, id="utf-8-65536"),
    pytest.param("utf-8", "k" * 65534, True, id="utf-8-65537"),
    pytest.param("utf-8", "é" * 32766 + "k", False, id="utf-8-two-byte-65536"),
    pytest.param("utf-8", "é" * 32767, True, id="utf-8-two-byte-65537"),
    pytest.param("utf-16-le", "k" * 32765, False, id="utf-16-le-65536"),
    pytest.param("utf-16-le", "k" * 32766, True, id="utf-16-le-65538"),
    pytest.param("utf-16", "k" * 32765, False, id="utf-16-65536-after-its-mark"),
    pytest.param("utf-16", "k" * 32766, True, id="utf-16-65538-after-its-mark"),
])
def test_key_pattern_longer_than_the_search_buffer(caplog, encoding, key, refused):
    result = streamed(json.dumps({key: "YWJj"}, ensure_ascii=False), encoding)
    with caplog.at_level(logging.ERROR, logger="lumora.external.fenwix"):
        file = result.get_value_as_file(key)
    if not refused:
        assert list(result.stream_dict_value(key)) == ["YWJj"] and file.getvalue_binary() == b"abc"
        return
    with pytest.raises(ValueError) as raised:
        next(result.stream_dict_value(key))
    assert str(raised.value) == BUFFER_TOO_SMALL
    assert file is None and caplog.messages == [NOT_PRESENT]


@pytest.mark.parametrize("document, encoding", [
    ("[1, 2]", "utf-8"),
    ('{"a": [1, {"key"', "utf-8"),
    ('{"a" 1}', "utf-8"),
    ('{"a": 1 "b": 2}', "utf-8"),
    (b'{"a": "\xff", "b": 1}', "utf-8"),
    ('{"a" 1}', "utf-16-le"),
    (b'{\x00"\x00a\x00"\x00:\x00 \x00"\x00\x00\xdc"\x00}\x00', "utf-16-le"),
])
def test_key_missing_from_a_document_that_is_not_a_json_object(caplog, document, encoding):
    result = streamed(document, encoding)
    with pytest.raises(ValueError) as raised:
        list(result.stream_dict_value("key"))
    assert type(raised.value) is ValueError and str(raised.value) == "Could not find key key in file"
    with caplog.at_level(logging.ERROR, logger="lumora.external.fenwix"):
        assert result.get_value_as_file("key") is None
    assert caplog.messages == [NOT_PRESENT]


# --------------------------------------------------------------------------------------------
# get_value_as_file


def doc(value):
    return streamed(json.dumps({"other": {"v": "bmVzdGVk"}, "v": value}))


@pytest.mark.parametrize("value, options, content", [
    (base64.b64encode(b"abc\x00").decode(), {}, b"abc\x00"),
    (base64.b64encode(gzip.compress(b"zipped", mtime=0)).decode(), {"decompress": True}, b"zipped"),
    (base64.b64encode(gzip.compress(b"zipped", mtime=0)).decode(), {"decompress": True, "base64_decode": False}, b"zipped"),
    (base64.b64encode(gzip.compress(b"zipped", mtime=0)).decode(), {}, gzip.compress(b"zipped", mtime=0)),
    ("plain ü text", {"base64_decode": False}, "plain ü text".encode()),
    ("aGVs\nbG8=", {}, b"hello"),
    ("", {}, b""),
    ("", {"decompress": True}, b""),
    (base64.b64encode(gzip.compress(b"a", mtime=0) + gzip.compress(b"b", mtime=0)).decode(), {"decompress": True}, b"ab"),
])
def test_value_as_file(value, options, content):
    file = doc(value).get_value_as_file("v", **options)
    assert file.getvalue_binary() == content


@pytest.mark.parametrize("value", [None, "missing"])
def test_missing_or_null_value_logs_and_gives_none(caplog, value):
    result = doc(None) if value is None else streamed('{"other": {"v": "x"}}')
    with caplog.at_level(logging.ERROR, logger="lumora.external.fenwix"):
        assert result.get_value_as_file("v") is None
    assert caplog.messages == [NOT_PRESENT]


@pytest.mark.parametrize("make, options", [
    (lambda: doc("QUJDR"), {}),
    (lambda: doc("QUJDRA="), {}),
    (lambda: doc("QUJDRA=QUJD"), {}),
    (lambda: doc(12), {}),
    (lambda: doc("QUJDR"), {"base64_decode": True, "decompress": False}),
    (lambda: streamed('{"v": "unterminated'), {"base64_decode": False}),
    (lambda: streamed(b'{"v": "\xff"}'), {"base64_decode": False}),
])
def test_value_that_cannot_be_read_or_decoded_logs_and_gives_none(caplog, make, options):
    with caplog.at_level(logging.ERROR, logger="lumora.external.fenwix"):
        assert make().get_value_as_file("v", **options) is None
    assert caplog.messages == [NOT_PRESENT]


def _corrupt(data):
    data = bytearray(data)
    data[12] ^= 0xFF
    return bytes(data)


def _zlib_error(data):
    try:
        zlib.decompressobj(31).decompress(data)
    except zlib.error as error:
        return error


@pytest.mark.parametrize("value, options, error, message", [
    (base64.b64encode(gzip.compress(b"x" * 5000, mtime=0)[:-9]).decode(), {"decompress": True},
     ValueError, "Value of key v could not be decompressed: the gzip stream is truncated"),
    (base64.b64encode(b"not gzip").decode(), {"decompress": True},
     zlib.error, str(_zlib_error(b"not gzip"))),
    (base64.b64encode(b"\x1f\x8b\x09 rest").decode(), {"decompress": True},
     zlib.error, str(_zlib_error(b"\x1f\x8b\x09 rest"))),
    pytest.param(base64.b64encode(_corrupt(gzip.compress(random.Random(5).randbytes(5000), mtime=0))).decode(),
                 {"decompress": True}, zlib.error,
                 str(_zlib_error(_corrupt(gzip.compress(random.Random(5).randbytes(5000), mtime=0)))),
                 id="corrupt-block"),
    (base64.b64encode(gzip.compress(b"x", mtime=0) + b"junk").decode(), {"decompress": True},
     ValueError, "Value of key v could not be decompressed: the gzip stream is followed by other data"),
])
def test_undecodable_value_raises(value, options, error, message, monkeypatch):
    made = []
    real_file = fenwix.File

    def tracking_file(*args):
        made.append(real_file(*args))
        return made[-1]

    tracking_file.from_data = real_file.from_data
    monkeypatch.setattr(fenwix, "File", tracking_file)
    with pytest.raises(error) as raised:
        doc(value).get_value_as_file("v", **options)
    assert type(raised.value) is error and str(raised.value).startswith(message)
    # The partial output was closed and is handed to no one.
    path = made[0].source
    del made[:]
    assert not os.path.exists(path)


def _flipped(data, flips):
    data = bytearray(data)
    for index, mask in flips:
        data[index] ^= mask
    return bytes(data)


def _gzip_member(flags, tail=b""):
    deflate = zlib.compressobj(6, zlib.DEFLATED, -15)
    body = deflate.compress(b"x" * 100) + deflate.flush()
    return bytes([0x1F, 0x8B, 8, flags, 0, 0, 0, 0, 0, 255]) + tail + body + struct.pack(
        "<II", zlib.crc32(b"x" * 100), 100)


DAMAGED_GZIP = [
    pytest.param(_flipped(gzip.compress(bytes(range(256)) * 100), [(i, 0x55) for i in range(12, 30)]),
                 id="code-lengths"),
    pytest.param(_flipped(gzip.compress(bytes(random.Random(3).choices(b"abcdefgh ", k=3000)), mtime=0),
                          [(60, 0x10), (1471, 0x01), (1481, 0x40)]), id="block-ends-elsewhere"),
    pytest.param(_gzip_member(0x20), id="reserved-flag"),
    pytest.param(_gzip_member(0x02, b"\0\0"), id="header-crc"),
    pytest.param(gzip.compress(b"x" * 100)[:-4] + b"\0\0\0\0", id="length-check"),
]


@pytest.mark.parametrize("data", DAMAGED_GZIP)
def test_damaged_gzip_gives_zlibs_own_error(data):
    expected = _zlib_error(data)
    assert expected is not None
    with pytest.raises(zlib.error) as raised:
        doc(base64.b64encode(data).decode()).get_value_as_file("v", decompress=True)
    assert str(raised.value) == str(expected)


def test_randomly_damaged_gzip_gives_zlibs_own_error():
    rng = random.Random(7)
    packed = gzip.compress(bytes(rng.choices(b"abcdefgh ", k=3000)), mtime=0)
    differ = []
    for _ in range(400):
        data = bytearray(packed)
        for _ in range(rng.randint(1, 3)):
            data[rng.randrange(10, len(data) - 8)] ^= 1 << rng.randrange(8)
        if (expected := _zlib_error(bytes(data))) is None:
            continue
        try:
            doc(base64.b64encode(data).decode()).get_value_as_file("v", decompress=True)
            outcome = None
        except zlib.error as error:
            outcome = str(error)
        if outcome != str(expected):
            differ.append((bytes(data), outcome, str(expected)))
    assert differ == []


def test_decompressed_size_limit(monkeypatch):
    result = doc(base64.b64encode(gzip.compress(b"z" * 100000)).decode())
    monkeypatch.setattr(fenwix, "_RESULT_SIZE_LIMIT", 99999)
    with pytest.raises(ValueError) as raised:
        result.get_value_as_file("v", decompress=True)
    assert str(raised.value) == "Value of key v is larger than the size limit of 99999 bytes"
    monkeypatch.setattr(fenwix, "_RESULT_SIZE_LIMIT", 100000)
    assert len(result.get_value_as_file("v", decompress=True).getvalue_binary()) == 100000


def test_value_as_file_in_another_encoding():
    result = StreamedDict.from_dict({"v": "ü-text"}, encoding="utf-16-le")
    assert result.get_value_as_file("v", base64_decode=False).getvalue_binary() == "ü-text".encode("utf-16-le")


# --------------------------------------------------------------------------------------------
# The byte-level search and range operations


def find(data, word, **kwargs):
    return StreamedDict._find_word_position(io.BytesIO(data), word, **kwargs)


@pytest.mark.parametrize("data, word, kwargs, position", [
    (b"abcdefWORDxyz", b"WORD", {"buffer_size": 8}, 6),
    (b"0123456789end", b"end", {"buffer_size": 4}, 10),
    (b"0123456789en", b"end", {"buffer_size": 4}, -1),
    (b"xxkeyxx", b"key", {"buffer_size": 3}, 2),
    (b"abc", b"c", {"start": 3}, -1),
    (b"abc", b"c", {"start": 30}, -1),
    (b"xabxxab", b"ab", {"start": 2, "buffer_size": 4}, 1),
    (b"0123456789abcdefghij", b"345", {"start": 4}, 3),
    (b"0123456789abcdefghij", b"345", {"start": 5}, 3),
    (b"0123456789abcdefghij", b"345", {"start": 6}, -1),
    (b"abcabc", b"abc", {"start": 1}, 3),
    (b"xax", b"a", {"start": 2}, -1),
    (b'x"y', '"', {}, 1),
])
def test_find_word_position(data, word, kwargs, position):
    assert find(data, word, **kwargs) == position


def _own_seek_error(stream):
    try:
        stream.seek(-1)
    except (OSError, ValueError) as error:
        return error


@pytest.mark.parametrize("operation", [
    lambda f: StreamedDict._find_word_position(f, b"b", start=-1),
    lambda f: next(StreamedDict._stream_between_strings(f, b"b", start=-1)),
], ids=["find", "between"])
@pytest.mark.parametrize("open_stream", [
    lambda path: io.BytesIO(b"abc"),
    lambda path: open(path, "rb"),
    lambda path: open(path, "rb", buffering=0),
], ids=["memory", "file", "raw-file"])
def test_negative_start_is_the_streams_own_seek_error(tmp_path, operation, open_stream):
    path = tmp_path / "abc"
    path.write_bytes(b"abc")
    with open_stream(path) as stream:
        own = _own_seek_error(stream)
        with pytest.raises(type(own)) as raised:
            operation(stream)
    assert type(raised.value) is type(own) and str(raised.value) == str(own)


def test_find_word_buffer_below_the_word():
    with pytest.raises(ValueError) as raised:
        find(b"xxkeyxx", b"key", buffer_size=2)
    assert str(raised.value) == "The buffer size must be equal or larger than the string being searched for."


@pytest.mark.parametrize("data, frm, to, pieces", [
    (b'a"bcdefg"h', b'"', b'"', [b"bcd", b"efg"]),
    (b'a"bcdefgh', b'"', None, [b"bcd", b"efg", b"h"]),
    (b'a"bcdefgh', b'"', b"", [b"bcd", b"efg", b"h"]),
    (b'abc"', b'"', None, []),
    (b'a<<b>>c', b"<<", b">>", [b"b"]),
    (b"abc", b"ab", b"bc", []),
])
def test_stream_between_strings(data, frm, to, pieces):
    reader = io.BytesIO(data)
    assert list(StreamedDict._stream_between_strings(reader, frm, to, buffer_size=3)) == pieces
    assert not reader.closed


@pytest.mark.parametrize("data, message", [
    (b"abc", "Could not find b'\"' in file."),
    (b'a"bc', "Could not find b'\"' in file."),
])
def test_stream_between_missing_marker(data, message):
    pieces = StreamedDict._stream_between_strings(io.BytesIO(data), b'"', b'"')
    with pytest.raises(ValueError) as raised:
        next(pieces)
    assert str(raised.value) == message


def test_repeated_key_streams_its_first_value_and_maps_its_last():
    first, last = (base64.b64encode(t).decode() for t in (b"first", b"second"))
    result = streamed(f'{{"k": "{first}", "x": {{"k": 1}}, "k": "{last}", "y": 2}}')
    assert result["k"] == last
    assert "".join(result.stream_dict_value("k")) == first
    assert result.get_value_as_file("k").getvalue_binary() == b"first"
