"""Result access, file bodies, job content hooks and the module's definitions."""

import base64
import collections
import inspect
import io
import json
import logging
import subprocess
import sys
import textwrap

import pytest

from lumora.core import File, _SerializableObject
from lumora.errors import ExecutionError
from lumora.external import fenwix

NOT_PRESENT = "result_content is None, first call .execute() before calling get_output()"


@pytest.fixture
def errors(caplog):
    caplog.set_level(logging.ERROR, logger="lumora.external.fenwix")
    return caplog


def analysis(result=None):
    job = fenwix.Fenwix("tavrel", 1)
    job._result_content = result
    return job


# --------------------------------------------------------------------------------------------
# Module definitions


def test_module_definitions():
    assert fenwix.logger.name == "lumora.external.fenwix"
    assert fenwix.RESULT_CONTENT_NOT_PRESENT == NOT_PRESENT
    assert fenwix._BASE64_MIN_DECODE_CHUNK ** 8 == 65536
    table = fenwix._dudoziz_exception_map
    assert list(table) == [
        "Something went wrong in killing D-udoziz after it got stuck",
        "An error occured when running D-udoziz",
        "Dudoziz got stuck after access violation error",
        "D-Udoziz did not start properly. Check correctness of input file and installation",
        "D-Udoziz output file was removed unexpectedly",
        "D-Udoziz application is stuck",
    ]
    assert all(error is ExecutionError for _, error in table.values())
    stuck = "Cannot complete D-udoziz analysis, please check program on external calculation server"
    assert [message for message, _ in table.values()].count(stuck) == 4
    assert "D-udoziz application is stuck" not in table


def test_fenwix_is_an_abc_without_abstract_members():
    job = fenwix.Fenwix(queue_name="q", version="any")
    assert isinstance(job, fenwix.ABC)
    assert (job._queue_name, job._result_content, job._version) == ("q", None, "any")
    assert list(vars(job)) == ["_queue_name", "_result_content", "_version"]
    with pytest.raises(TypeError, match="Argument 'queue_name' has incorrect type"):
        fenwix.Fenwix(1, 1)
    assert str(inspect.signature(fenwix.Fenwix.execute)) == "(self, timeout: int = 25) -> None"


# --------------------------------------------------------------------------------------------
# Job content and hooks


def test_job_content_from_kwargs_or_map():
    assert isinstance(fenwix._JobContent(), _SerializableObject)
    assert fenwix._JobContent()._serialize() == {}
    assert list(fenwix._JobContent(b=2, a=1)._serialize()) == ["b", "a"]
    given = {"x": 1}
    content = fenwix._JobContent(given, y=2)
    assert content._serialize() is given
    given["z"] = 3
    assert content._serialize() == {"x": 1, "z": 3}
    with pytest.raises(TypeError, match="Argument '_dict'"):
        fenwix._JobContent([("a", 1)])


class Members(fenwix.Fenwix):
    def __init__(self, members):
        super().__init__("tavrel", 2)
        self.members = members

    def _generate_job_content(self):
        return fenwix._JobContent(self.members)


@pytest.mark.parametrize("members, expected", [
    ({"version": 5, "a": 1}, [("version", 2), ("a", 1)]),
    ({"a": 1}, [("a", 1), ("version", 2)]),
])
def test_job_content_property(members, expected):
    job = Members(members)
    first, second = job._job_content, job._job_content
    assert list(first.items()) == expected
    assert first == second and first is not second
    first["a"] = 99
    assert job.members["a"] == 1


def test_base_hooks():
    job = fenwix.Fenwix("q", 1)
    with pytest.raises(NotImplementedError) as raised:
        job._job_content
    assert raised.value.args == ()
    assert job._write_job_content(io.StringIO()) is None
    assert job._handle_execution_error("any") is None and job._handle_execution_error(None) is None
    with pytest.raises(TypeError, match="Argument 'message'"):
        job._handle_execution_error(3)


class BrenkoAnalysis(fenwix.Fenwix):
    pass


@pytest.mark.parametrize("message, status, expected", [
    ("Error creating directory", None, "Error creating directory, please check worker permissions"),
    ("Remove files error 2", "CONTENT_VERSION_NOT_SUPPORTED_ERROR", "Error removing files, please check worker permissions"),
    ("other", "CONTENT_VERSION_NOT_SUPPORTED_ERROR",
     "Current worker version does not support the feature you are requesting on 'BrenkoAnalysis'. "
     "Please contact LUMORA to receive the latest worker."),
    ("Error creating directory.", "FAILED", None),
    ("error creating directory", None, None),
    (None, "FAILED", None),
])
def test_generic_error_table(message, status, expected):
    job = BrenkoAnalysis("brenko", 2)
    if expected is None:
        assert job._handle_generic_error(message, status) is None
        return
    with pytest.raises(ExecutionError) as raised:
        job._handle_generic_error(message, status)
    assert str(raised.value) == expected


@pytest.mark.parametrize("args", [(1, None), (None, 2)])
def test_generic_error_argument_types(args):
    with pytest.raises(TypeError, match="has incorrect type"):
        BrenkoAnalysis("brenko", 2)._handle_generic_error(*args)


# --------------------------------------------------------------------------------------------
# Result access


def test_result_content_before_execute(errors):
    with pytest.raises(ValueError) as raised:
        analysis()._get_result_content()
    assert str(raised.value) == NOT_PRESENT
    assert errors.messages == [NOT_PRESENT]
    empty = {}
    assert analysis(empty)._get_result_content() is empty
    with pytest.raises(ValueError, match="first call .execute"):
        analysis()._get_result("k", as_file=True)


def test_get_result_forms():
    encoded = base64.b64encode(b"payload").decode()
    mapped = analysis({"k": encoded})
    for as_file, b64 in [(True, True), (False, False)]:
        stream = mapped._get_result("k", as_file=as_file, base64_decode=b64)
        assert isinstance(stream, io.BytesIO) and stream.read() == b"payload"
    streamed = analysis(fenwix._StreamedDict.from_dict({"k": encoded}))
    file = streamed._get_result("k", as_file=True)
    assert isinstance(file, File) and file.getvalue_binary() == b"payload"
    assert streamed._get_result("k", as_file=True, base64_decode=False).getvalue_binary() == encoded.encode()
    assert streamed._get_result("k", as_file=False).read() == b"payload"
    with pytest.raises(KeyError):
        mapped._get_result("missing", as_file=False)


class Unanswerable:
    """A flag whose truth test fails."""

    def __bool__(self):
        raise RuntimeError("no truth value")


@pytest.mark.parametrize("call", [
    lambda flag: analysis({"k": "eA=="})._get_result("k", as_file=flag),
    lambda flag: fenwix._StreamedDict.from_dict({"k": "eA=="}).get_value_as_file("k", base64_decode=flag),
    lambda flag: fenwix._StreamedDict.from_dict({"k": "eA=="}).get_value_as_file("k", decompress=flag),
    lambda flag: fenwix.Fenwix._write_file_content_to_file(io.StringIO(), io.BytesIO(b"x"), base64_encoding=flag),
])
def test_failing_truth_test_of_a_flag_reaches_the_caller(call):
    with pytest.raises(RuntimeError, match="no truth value"):
        call(Unanswerable())


@pytest.mark.parametrize("call, name", [
    (lambda job: job._get_result("k"), "as_file"),
    (lambda job: job._get_result(1, as_file=True), "key"),
])
def test_get_result_arguments(call, name):
    with pytest.raises(TypeError, match=name):
        call(analysis({"k": ""}))


# --------------------------------------------------------------------------------------------
# File bodies


def test_file_body_without_content(errors):
    assert fenwix._get_file_body("") is None
    assert errors.messages == [NOT_PRESENT]


def test_file_body_of_a_null_value_is_the_encoding_error(errors):
    with pytest.raises(AttributeError, match="'NoneType' object has no attribute 'encode'"):
        fenwix._get_file_body(None)
    assert errors.messages == []


@pytest.mark.parametrize("value, content", [("AAEC", b"\x00\x01\x02"), ("aGVs\nbG8=", b"hello")])
def test_file_body(value, content):
    stream = fenwix._get_file_body(value)
    assert stream.tell() == 0 and stream.read() == content


def test_file_body_with_bad_padding():
    with pytest.raises(ValueError):
        fenwix._get_file_body("QUJDR")


def body(data):
    return base64.b64encode(data).decode()


@pytest.mark.parametrize("result, extension, content, logged", [
    ({"files": [{"extension": ".shd", "body": body(b"one")}, {"extension": ".shd", "body": body(b"two")}]},
     ".shd", b"one", []),
    ({"files": [], "body": body(b"x")}, ".shd", None, ["No file with extension '.shd' returned by analysis"]),
    ({"files": [{"extension": ".shd", "body": body(b"x")}]}, ".SHD", None,
     ["No file with extension '.SHD' returned by analysis"]),
    ({"files": [{"extension": ".shd", "body": body(b"x")}]}, None, None,
     ["No file with extension 'None' returned by analysis"]),
    ({"body": body(b"only")}, ".any", b"only", []),
    ({"other": 1}, ".shd", None, [NOT_PRESENT]),
    ({"body": ""}, ".shd", None, [NOT_PRESENT]),
])
def test_dudoziz_file_body(errors, result, extension, content, logged):
    stream = fenwix._get_dudoziz_file_body(result, extension)
    assert (None if stream is None else stream.read()) == content
    assert errors.messages == logged


@pytest.mark.parametrize("result, error", [
    (collections.OrderedDict(body="eA=="), TypeError),
    (None, TypeError),
    ({"files": [{"body": "eA=="}]}, KeyError),
    ({"files": [{"extension": ".x", "body": 5}]}, TypeError),
])
def test_dudoziz_file_body_errors(result, error):
    with pytest.raises(error):
        fenwix._get_dudoziz_file_body(result, ".x")


# --------------------------------------------------------------------------------------------
# Copying input files into a job document


CHUNK = 59049


@pytest.mark.parametrize("size", [1, CHUNK, CHUNK + 1, 2 * CHUNK + 2, (3 << 18) + 1])
def test_copy_base64_in_chunks_restores_the_position(size):
    data = (bytes(range(256)) * (size // 256 + 1))[:size]
    source, target = io.BytesIO(data), io.StringIO()
    source.seek(1000)
    target.write("head:")
    writes = []
    real_write = target.write
    target.write = lambda text: writes.append(text) or real_write(text)
    fenwix.Fenwix._write_file_content_to_file(target, source, base64_encoding=True)
    assert target.getvalue() == "head:" + base64.b64encode(data).decode()
    # One text per chunk, padding only at the very end.
    assert len(writes) == -(-size // CHUNK)
    assert all(len(w) % 4 == 0 and "=" not in w for w in writes[:-1])
    assert source.tell() == 1000


def test_copy_base64_without_the_simd_encoder_gives_the_same_text():
    # pybase64 is optional: with it blocked the job document is written with binascii, the same.
    child = textwrap.dedent("""
        import sys
        sys.modules["pybase64"] = None
        import base64, io
        from lumora.external import fenwix
        data = bytes(range(256)) * 7000
        target = io.StringIO()
        fenwix.Fenwix._write_file_content_to_file(target, io.BytesIO(data), base64_encoding=True)
        assert target.getvalue() == base64.b64encode(data).decode()
        print("same")
    """)
    done = subprocess.run([sys.executable, "-c", child], capture_output=True, text=True)
    assert done.stdout.strip() == "same", done.stderr


class CountingWriter(io.TextIOWrapper):
    """A text writer of its own kind: its write is called for every piece of text."""

    def write(self, text):
        self.pieces = getattr(self, "pieces", 0) + 1
        return super().write(text)


@pytest.mark.parametrize("encoding, kind", [("utf-8", io.TextIOWrapper), ("UTF8", io.TextIOWrapper),
                                            ("utf-16", io.TextIOWrapper), ("utf-8", CountingWriter)])
def test_copy_base64_into_a_text_file_keeps_the_order_of_the_text(tmp_path, encoding, kind):
    data = (bytes(range(256)) * 4000)[:(3 << 18) + 5]
    path = tmp_path / "document.json"
    with kind(open(path, "wb"), encoding=encoding) as w:
        w.write('{"body": "')
        fenwix.Fenwix._write_file_content_to_file(w, io.BytesIO(data), base64_encoding=True)
        w.write('"}')
        if kind is CountingWriter:
            assert w.pieces == 2 + -(-len(data) // CHUNK)  # its own write saw every piece
    assert path.read_text(encoding=encoding) == '{"body": "' + base64.b64encode(data).decode() + '"}'


def test_copy_of_an_empty_source_writes_nothing():
    source, target = io.BytesIO(), io.StringIO()
    fenwix.Fenwix._write_file_content_to_file(target, source, base64_encoding=True)
    assert target.getvalue() == "" and source.tell() == 0


def test_copy_without_base64_keeps_characters_split_by_a_chunk_border():
    text = "a" * (CHUNK - 1) + "€" * 3
    target = io.StringIO()
    fenwix.Fenwix._write_file_content_to_file(target, io.BytesIO(text.encode()))
    assert target.getvalue() == text


class ByteArrayReads(io.BytesIO):
    """A source whose read() gives a bytearray."""

    def read(self, n=-1):
        return bytearray(super().read(n))


SPLIT_TEXT = ("a" * (CHUNK - 1) + "€" * 3).encode()


@pytest.mark.parametrize("data, base64_encoding, expected", [
    (b"abc", False, "abc"),
    (b"abc", True, "YWJj"),
    pytest.param(SPLIT_TEXT, False, SPLIT_TEXT.decode(), id="text-split-by-a-chunk-border"),
    pytest.param(bytes(range(256)) * 300, True, base64.b64encode(bytes(range(256)) * 300).decode(),
                 id="base64-of-two-chunks"),
])
def test_copy_reads_a_source_that_gives_bytearrays(data, base64_encoding, expected):
    source, target = ByteArrayReads(data), io.StringIO()
    source.seek(1)
    fenwix.Fenwix._write_file_content_to_file(target, source, base64_encoding=base64_encoding)
    assert target.getvalue() == expected and source.tell() == 1


class ShortReads(io.RawIOBase):
    """A raw stream that hands out at most 1000 bytes per read."""

    def __init__(self, data):
        self._inner = io.BytesIO(data)

    def readable(self):
        return True

    def seekable(self):
        return True

    def seek(self, *args):
        return self._inner.seek(*args)

    def tell(self):
        return self._inner.tell()

    def read(self, n=-1):
        return self._inner.read(min(n, 1000) if n >= 0 else 1000)


class Recording(io.BytesIO):
    """A source that notes the size asked of every read and the largest piece handed out."""

    def __init__(self, data):
        super().__init__(data)
        self.asked, self.largest = [], 0

    def read(self, n=-1):
        self.asked.append(n)
        piece = super().read(n)
        self.largest = max(self.largest, len(piece))
        return piece


class Writes:
    """A text writer that keeps every piece it is given."""

    def __init__(self):
        self.pieces = []

    def write(self, text):
        self.pieces.append(text)


@pytest.mark.parametrize("size, base64_encoding", [
    (2 * CHUNK + 1, True), (3 * CHUNK, True), (5, True), (2 * CHUNK + 1, False),
])
def test_copy_reads_and_writes_chunk_by_chunk(size, base64_encoding):
    data = (b"lumora" * (size // 6 + 1))[:size]
    source, target = Recording(data), Writes()
    source.seek(size // 2)
    fenwix.Fenwix._write_file_content_to_file(target, source, base64_encoding=base64_encoding)
    chunks = [data[i:i + CHUNK] for i in range(0, size, CHUNK)]
    # Reads of one chunk each until a read gives no bytes; one text per chunk, nothing around them.
    assert source.asked == [CHUNK] * (len(chunks) + 1) and source.largest <= CHUNK
    expected = [base64.b64encode(c).decode() if base64_encoding else c.decode() for c in chunks]
    assert target.pieces == expected and source.tell() == size // 2
    if base64_encoding:
        assert all(len(p) == 78732 and "=" not in p for p in target.pieces[:-1])


def test_copy_base64_from_a_stream_with_short_reads():
    data = bytes(range(250)) * 500
    target = io.StringIO()
    fenwix.Fenwix._write_file_content_to_file(target, ShortReads(data), base64_encoding=True)
    assert base64.b64decode(target.getvalue()) == data


def test_copy_error_leaves_the_position_where_it_stopped():
    class Broken(io.BytesIO):
        def read(self, n=-1):
            if self.tell() > 0:
                raise OSError("disk gone")
            return super().read(n)

    source = Broken(b"x" * (CHUNK + 5))
    with pytest.raises(OSError):
        fenwix.Fenwix._write_file_content_to_file(io.StringIO(), source)
    assert source.tell() == CHUNK


def test_job_file_round_trip_through_the_json_reader():
    # What an integration writes with the copy is a JSON string the worker can read.
    data = bytes(range(256)) * 1000
    target = io.StringIO()
    target.write('"model": "')
    fenwix.Fenwix._write_file_content_to_file(target, io.BytesIO(data), base64_encoding=True)
    target.write('"')
    assert base64.b64decode(json.loads("{" + target.getvalue() + "}")["model"]) == data
