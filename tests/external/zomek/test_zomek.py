"""Zomek actions and ZomekAnalysis against the local platform's Zomek worker."""

import base64
import bz2
import functools
import io
import json
import logging
import lzma
import random
import struct
import tracemalloc
import zipfile
import zlib

import pytest

from lumora.core import File
from lumora.errors import ExecutionError
from lumora.external import fenwix
from lumora.external.zomek import (CopyNodalLoadAction, EnergyOptimizationAction, LoadingType, WriteResultsAction,
                                   ZomekAction, ZomekAnalysis)

RESULT_MISSING = "result_content is None, first call .execute() before calling get_output()"
NO_ARCHIVE = "Zip-file with results not available. Call .execute() before calling .get_model() or .get_result()"


def b64(data):
    return base64.b64encode(data).decode("ascii")


def zip_bytes(members, method=zipfile.ZIP_DEFLATED):
    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w", method) as out:
        for name, data in members.items():
            out.writestr(name, data)
    return archive.getvalue()


# --------------------------------------------------------------------------------------------
# Actions


@pytest.mark.parametrize("action, id_, config", [
    (EnergyOptimizationAction([1, 2, 3], goal=10000, accuracy=0.1), 0,
     {"goal": 10000.0, "accuracy": 0.1, "loads": [1, 2, 3], "loadingType": 1}),
    (EnergyOptimizationAction(None, LoadingType.LOAD_COMBINATION, goal=1, accuracy=1), 0,
     {"goal": 1.0, "accuracy": 1.0, "loads": None, "loadingType": 2}),
    (CopyNodalLoadAction([(1, 7), (2, 8), (3, 9)], factor=1.5), 5,
     {"Factor": 1.5, "SlsLoads": [1, 2, 3], "UlsLoads": [7, 8, 9], "loadingType": 1}),
    (CopyNodalLoadAction([[1, 2]], LoadingType.LOAD_COMBINATION), 5,
     {"Factor": 1.0, "SlsLoads": [1], "UlsLoads": [2], "loadingType": 2}),
    (WriteResultsAction(), 4, {"FilenamePrefix": "summary", "LoadingType": 1}),
    (WriteResultsAction([]), 4, {"FilenamePrefix": "summary", "LoadingType": 1}),
    (WriteResultsAction([4, 5], LoadingType.LOAD_COMBINATION), 4,
     {"FilenamePrefix": "summary", "LoadingType": 2, "Loads": [4, 5]}),
])
def test_action_configs(action, id_, config):
    assert action._id == id_
    assert list(action._config.items()) == list(config.items())
    assert action._config is not action._config
    assert isinstance(action, ZomekAction)


def test_actions_keep_their_arguments_and_read_them_anew():
    cases = [1, 2]
    action = EnergyOptimizationAction(cases, goal=10000, accuracy=1)
    assert vars(action) == {"_id": 0, "load_cases": cases, "loading_type": LoadingType.LOAD_CASE,
                            "goal": 10000.0, "accuracy": 1.0}
    assert type(action.goal) is float and action.load_cases is cases
    cases.append(3)
    assert action._config["loads"] == [1, 2, 3]
    write = WriteResultsAction()
    write.load_cases = [7]
    assert write._config["Loads"] == [7]
    assert [m.value for m in LoadingType] == [1, 2]


def test_copy_pairs_from_a_one_shot_iterator_are_kept():
    action = CopyNodalLoadAction(zip([1, 2, 3], [7, 8, 9]), factor=2)
    assert action._config == action._config == {"Factor": 2.0, "SlsLoads": [1, 2, 3], "UlsLoads": [7, 8, 9],
                                                "loadingType": 1}


@pytest.mark.parametrize("make, error", [
    (lambda: ZomekAction(1), TypeError),
    (lambda: EnergyOptimizationAction([1], goal="high", accuracy=0.1), TypeError),
    (lambda: EnergyOptimizationAction([1], goal=1), TypeError),
    (lambda: EnergyOptimizationAction(goal=1, accuracy=1), TypeError),
    (lambda: CopyNodalLoadAction([(1, 2)], factor=None), TypeError),
    (lambda: CopyNodalLoadAction([(1, 2)], LoadingType.LOAD_CASE, 1.0), TypeError),
    (lambda: CopyNodalLoadAction([(1, 2, 3)])._config, ValueError),
    (lambda: CopyNodalLoadAction([(1,)])._config, ValueError),
    (lambda: WriteResultsAction([1], 1)._config, AttributeError),
])
def test_action_errors(make, error):
    with pytest.raises(error):
        make()


# --------------------------------------------------------------------------------------------
# Job content and results on the worker


def decoded(file_map):
    return base64.b64decode(file_map["body"]).decode("utf-8")


def test_whole_road(platform):
    worker = platform.programs["zomek"]
    worker.model = b"final model"
    worker.summaries = {1: {"node": [0.1, 0.2, 0.3]}, 7: b"seven"}
    model = io.BytesIO(b"zomek model")
    model.read()
    actions = [EnergyOptimizationAction([1], goal=10000, accuracy=0.1),
               CopyNodalLoadAction([(1, 7)], factor=1.5), WriteResultsAction([1, 7])]
    analysis = ZomekAnalysis(model, actions)
    analysis.execute(timeout=300)

    content = platform.workers.last.content
    assert list(content) == ["model", "zomek_configs", "actions", "version", "execution_timeout"]
    assert content["model"] == {"filename": "input.zmx", "type": "zmx", "body": b64(b"zomek model")}
    assert [list(c) for c in content["zomek_configs"]] == [["filename", "type", "body"]] * 3
    assert [(c["filename"], c["type"]) for c in content["zomek_configs"]] == [
        ("config1.json", "json"), ("config2.json", "json"), ("config3.json", "json")]
    assert [decoded(c) for c in content["zomek_configs"]] == [json.dumps(a._config) for a in actions]
    assert content["actions"]["filename"] == "actions.json" and content["actions"]["type"] == "json"
    assert decoded(content["actions"]) == "[0, 5, 4]"
    assert (content["version"], content["execution_timeout"]) == (1, 300)
    assert platform.workers.last.input["model"] == b"zomek model" and model.tell() == len(b"zomek model")

    first, second = analysis.get_model(), analysis.get_model()
    assert first.getvalue() == b"final model" and first.tell() == 0 and first is not second
    assert analysis.get_model(as_file=True).getvalue_binary() == b"final model"
    assert json.loads(analysis.get_result(1).getvalue()) == {"node": [0.1, 0.2, 0.3]}
    assert isinstance(analysis.get_result(7, as_file=True), File)
    with pytest.raises(ValueError) as raised:
        analysis.get_result(3)
    assert str(raised.value) == ("Could not find results for load case/combination 3. Perform a "
                                 "'WriteResultsAction' on the desired load cases to make it available here.")


def test_no_actions(platform):
    analysis = ZomekAnalysis(File.from_data(b"m"), [])
    analysis.execute()
    content = platform.workers.last.content
    assert content["zomek_configs"] == [] and decoded(content["actions"]) == "[]"
    assert analysis.get_model().getvalue() == b"m"


def test_faulty_actions_fail_before_anything_is_uploaded(platform):
    with pytest.raises(ValueError):
        ZomekAnalysis(io.BytesIO(b"m"), [CopyNodalLoadAction([(1, 2, 3)])]).execute()
    with pytest.raises(AttributeError):
        ZomekAnalysis(b"not a file", []).execute()
    assert [job.upload for job in platform.workers.jobs] == [None, None]


@pytest.mark.parametrize("message, text", [
    ("Error creating ZOMEK input", "Error creating ZOMEK input file, please check worker installation and permissions"),
    ("Error creating signature file",
     "Error creating ZOMEK input file, please check worker installation and permissions"),
    ("Error hashing file", "Error creating ZOMEK input file, please check worker installation and permissions"),
    ("Error signing hash", "Error creating ZOMEK input file, please check worker installation and permissions"),
    ("Error running ZOMEK analysis", "Error running ZOMEK analysis, please check all inputs, license and server"),
    ("Error hashing file: disk full", "Something went wrong during the execution."),
    ("error running zomek analysis", "Something went wrong during the execution."),
])
def test_failure_table(platform, message, text):
    platform.programs["zomek"].failure = message
    analysis = ZomekAnalysis(io.BytesIO(b"m"), [])
    with pytest.raises(ExecutionError) as raised:
        analysis.execute()
    assert str(raised.value) == text
    with pytest.raises(TypeError):
        analysis._handle_execution_error(1)


def test_worker_reports_a_missing_load_case(platform):
    with pytest.raises(ExecutionError, match="Error running ZOMEK analysis, please check"):
        ZomekAnalysis(io.BytesIO(b"m"), [WriteResultsAction([2])]).execute()


@pytest.fixture
def with_result(platform):
    def run(result):
        platform.workers.script("zomek", result=result)
        analysis = ZomekAnalysis(io.BytesIO(b"m"), [])
        analysis.execute()
        return analysis
    return run


def test_getters_before_execute(caplog):
    analysis = ZomekAnalysis(io.BytesIO(b"m"), [])
    for getter in (analysis.get_model, lambda: analysis.get_result(1)):
        with pytest.raises(ValueError) as raised:
            getter()
        assert str(raised.value) == RESULT_MISSING
    assert RESULT_MISSING in caplog.messages


@pytest.mark.parametrize("result, logged", [
    ({}, False), ({"model": {}}, False), ({"model": None}, False),
    # The empty body goes through the job protocol's decoder, which logs it.
    ({"model": {"body": ""}}, True),
])
def test_results_without_an_archive(with_result, caplog, result, logged):
    analysis = with_result(result)
    caplog.set_level(logging.INFO)
    caplog.clear()
    for getter in (analysis.get_model, lambda: analysis.get_result(1)):
        with pytest.raises(ExecutionError) as raised:
            getter()
        assert str(raised.value) == NO_ARCHIVE
    assert caplog.messages == [RESULT_MISSING] * 2 * logged


def test_archive_without_the_model(with_result):
    analysis = with_result({"model": {"body": b64(zip_bytes({"summary_1.json": b"{}"}))}})
    with pytest.raises(ExecutionError) as raised:
        analysis.get_model()
    assert str(raised.value) == "Could not find model within the result file"
    assert analysis.get_result(1).getvalue() == b"{}"


def test_empty_member_is_empty_content(with_result):
    analysis = with_result({"model": {"body": b64(zip_bytes({"results.zmx": b""}))}})
    assert analysis.get_model().getvalue() == b""


METHODS = [zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED, zipfile.ZIP_BZIP2, zipfile.ZIP_LZMA]
METHOD_IDS = ["stored", "deflate", "bzip2", "lzma"]


def mixed_content(size):
    """Text-like bytes that compress, with stretches that do not."""
    rng = random.Random(size)
    parts = []
    while sum(map(len, parts)) < size:
        parts.append(rng.choice([b"node 1 0.25 -3.5\n" * rng.randrange(1, 5000), rng.randbytes(rng.randrange(1, 9000))]))
    return b"".join(parts)[:size]


@pytest.mark.parametrize("method", METHODS, ids=METHOD_IDS)
def test_every_method_reads_back_what_zipfile_wrote(with_result, method):
    # Several output blocks of 1 MiB and many input blocks, so the block edges are crossed.
    model, summary = mixed_content(3_500_000), b"{}"
    archive = zip_bytes({"summary_1.json": summary, "results.zmx": model}, method)
    analysis = with_result({"model": {"body": b64(archive)}})
    assert analysis.get_model().getvalue() == model
    assert analysis.get_result(1, as_file=True).getvalue_binary() == summary


@pytest.mark.parametrize("method", METHODS, ids=METHOD_IDS)
def test_members_are_held_to_the_size_limit(with_result, monkeypatch, method):
    big = b"0" * 100_000
    archive = zip_bytes({"results.zmx": big, "summary_1.json": b"{}"}, method)
    analysis = with_result({"model": {"body": b64(archive)}})
    monkeypatch.setattr(fenwix, "_RESULT_SIZE_LIMIT", 1000)
    with pytest.raises(ValueError) as raised:
        analysis.get_model()
    assert str(raised.value) == ("The member 'results.zmx' of the result archive is larger than the size limit "
                                 "of 1000 bytes")
    assert analysis.get_result(1).getvalue() == b"{}"
    monkeypatch.setattr(fenwix, "_RESULT_SIZE_LIMIT", None)
    assert analysis.get_model().getvalue() == big


# Crafted archives: one member written header by header, so that what the member declares (its
# size, CRC, method, flags, version) can differ from what it holds.
def crafted_zip(payload, *, name="results.zmx", method=zipfile.ZIP_DEFLATED, size=None, crc=0, flags=0,
                version=20, compressed_size=None):
    size = len(payload) if size is None else size
    compressed_size = len(payload) if compressed_size is None else compressed_size
    fields = struct.pack("<HHHHHIII", version, flags, method, 0, 0x21, crc, compressed_size, size)
    local = b"PK\x03\x04" + fields + struct.pack("<HH", len(name), 0) + name.encode() + payload
    central = (b"PK\x01\x02" + struct.pack("<H", 20) + fields + struct.pack("<HHHHHII", len(name), 0, 0, 0, 0, 0, 0)
               + name.encode())
    end = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, 1, 1, len(central), len(local), 0)
    return local + central + end


def deflated_zeros(mebibytes):
    """Raw deflate data of `mebibytes` MiB of zero bytes, about 1 KB per MiB: one fully flushed
    block repeated (each starts afresh), then the final block."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    block = compressor.compress(bytes(1 << 20)) + compressor.flush(zlib.Z_FULL_FLUSH)
    return block * mebibytes + compressor.flush()


def lzma_member(data_blocks, *, props_size=5, props=None, dict_size=1 << 20):
    """An LZMA member as zip holds it: version, size of the properties, the properties (lc 3,
    lp 0, pb 2) and the raw LZMA1 data of the blocks."""
    compressor = lzma.LZMACompressor(lzma.FORMAT_RAW, filters=[
        {"id": lzma.FILTER_LZMA1, "preset": 0, "dict_size": dict_size, "lc": 3, "lp": 0, "pb": 2}])
    data = b"".join(compressor.compress(block) for block in data_blocks) + compressor.flush()
    props = bytes([(2 * 5 + 0) * 9 + 3]) + dict_size.to_bytes(4, "little") if props is None else props
    return b"\x09\x14" + struct.pack("<H", props_size) + props + data


@functools.lru_cache(maxsize=None)
def zeros_member(method, mebibytes):
    """The compressed data of `mebibytes` MiB of zero bytes, made from 1 MiB at a time: about
    1 KB per MiB (deflate), 150 bytes per MiB (lzma), a few hundred bytes in all (bzip2)."""
    zeros = bytes(1 << 20)
    if method == zipfile.ZIP_DEFLATED:
        return deflated_zeros(mebibytes)
    if method == zipfile.ZIP_BZIP2:
        compressor = bz2.BZ2Compressor(1)
        return b"".join(compressor.compress(zeros) for _ in range(mebibytes)) + compressor.flush()
    return lzma_member([zeros] * mebibytes)


@pytest.mark.parametrize("method", METHODS[1:], ids=METHOD_IDS[1:])
def test_crafted_archive_generator_makes_readable_archives(method):
    archive = zipfile.ZipFile(io.BytesIO(crafted_zip(zeros_member(method, 2), method=method, size=2 << 20,
                                                     crc=zlib.crc32(bytes(2 << 20)))))
    assert archive.read("results.zmx") == bytes(2 << 20)


@pytest.mark.parametrize("method", METHODS[1:], ids=METHOD_IDS[1:])
@pytest.mark.parametrize("declared", [1000, 60 << 20])
def test_a_member_that_holds_more_than_it_declares_is_not_decompressed(with_result, monkeypatch, method, declared):
    # 256 MiB of zeros in 300 bytes (bzip2) to 260 KB (deflate), declared as far less: the reading
    # stops at the declared size and fails on the CRC, without decompressing the rest.
    bomb = crafted_zip(zeros_member(method, 256), method=method, size=declared)
    analysis = with_result({"model": {"body": b64(bomb)}})
    monkeypatch.setattr(fenwix, "_RESULT_SIZE_LIMIT", 64 << 20)

    def peak():
        tracemalloc.start()
        try:
            with pytest.raises(zipfile.BadZipFile, match="^Bad CRC-32 for file 'results.zmx'$"):
                analysis.get_model()
            return tracemalloc.get_traced_memory()[1]
        finally:
            tracemalloc.stop()

    # The smaller of two: the local platform's server thread may still be finishing the last
    # request (werkzeug reads what is left of a body into a 10 MB buffer) during the first.
    assert min(peak(), peak()) < declared + (8 << 20)


def analysis_of(archive):
    """An analysis whose result archive is `archive`, without a job."""
    analysis = ZomekAnalysis(io.BytesIO(b"m"), [])
    analysis._get_zomek_result_content = lambda: io.BytesIO(archive)
    return analysis


@pytest.mark.parametrize("method", METHODS, ids=METHOD_IDS)
def test_a_member_at_the_size_limit_is_not_held_twice(monkeypatch, method):
    # The result and one 1 MiB piece at a time (which the decompressors join from smaller blocks
    # of their own), and LZMA's 1 MiB dictionary and state: far from the two copies of gathering
    # the pieces and joining them.
    size = 8 << 20
    data = zeros_member(method, 8) if method else bytes(size)
    analysis = analysis_of(crafted_zip(data, method=method, crc=zlib.crc32(bytes(size)), size=size))
    monkeypatch.setattr(fenwix, "_RESULT_SIZE_LIMIT", size)
    tracemalloc.start()
    try:
        model = analysis.get_model().getvalue()
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert model == bytes(size)
    assert peak < size + (7 << 19)


@pytest.mark.parametrize("method", METHODS[:2], ids=METHOD_IDS[:2])
def test_a_member_that_holds_less_than_it_declares_reads_as_zipfile_reads_it(method):
    model = mixed_content(2_500_000)
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    data = model if method == zipfile.ZIP_STORED else compressor.compress(model) + compressor.flush()
    archive = crafted_zip(data, method=method, crc=zlib.crc32(model), size=len(model) + 5000)
    assert zipfile.ZipFile(io.BytesIO(archive)).read("results.zmx") == model
    assert analysis_of(archive).get_model().getvalue() == model


def test_stored_data_past_the_declared_size_is_not_read(with_result, monkeypatch):
    # 5,000 bytes stored, 10 declared under a limit of 1,000: ten bytes are read and fail the CRC.
    analysis = with_result({"model": {"body": b64(crafted_zip(b"0" * 5000, method=zipfile.ZIP_STORED, size=10))}})
    monkeypatch.setattr(fenwix, "_RESULT_SIZE_LIMIT", 1000)
    with pytest.raises(zipfile.BadZipFile, match="^Bad CRC-32"):
        analysis.get_model()
    crc = zlib.crc32(b"0" * 10)
    analysis._result_content = {"model": {"body": b64(crafted_zip(b"0" * 5000, method=zipfile.ZIP_STORED, size=10,
                                                                  crc=crc))}}
    assert analysis.get_model().getvalue() == b"0" * 10


def damaged_crc():
    data = bytearray(zip_bytes({"results.zmx": b"model " * 1000}))
    stored = bytes(zipfile.ZipFile(io.BytesIO(bytes(data))).getinfo("results.zmx").CRC.to_bytes(4, "little"))
    at = data.index(stored)
    data[at:at + 4] = bytes(4)  # local header CRC
    at = data.index(stored, at + 4)
    data[at:at + 4] = bytes(4)  # central directory CRC
    return bytes(data)


def damaged_data(method):
    data = bytearray(zip_bytes({"results.zmx": b"model " * 1000}, method))
    start = 30 + len("results.zmx")  # the member's compressed data follows its local header
    if method == zipfile.ZIP_LZMA:
        start += 9  # past the LZMA header and properties
    data[start:start + 8] = b"\xff" * 8
    return bytes(data)


def cut_short(method):
    """A member whose compressed data is cut in half, with its sizes and CRC as they were."""
    content = mixed_content(50_000)
    whole = zipfile.ZipFile(io.BytesIO(zip_bytes({"results.zmx": content}, method))).getinfo("results.zmx")
    payload = zip_bytes({"results.zmx": content}, method)[30 + len("results.zmx"):][:whole.compress_size]
    return crafted_zip(payload[:len(payload) // 2], method=method, size=len(content), crc=zlib.crc32(content))


def zip64_sized(compressed_size):
    """A stored member of b"abc" whose central record takes its compressed size, past what any
    file holds, from a zip64 extra field."""
    name, payload = b"results.zmx", b"abc"
    crc = zlib.crc32(payload)
    local = (b"PK\x03\x04" + struct.pack("<HHHHHIIIHH", 20, 0, 0, 0, 0x21, crc, 3, 3, len(name), 0) + name
             + payload)
    extra = struct.pack("<HHQ", 1, 8, compressed_size)
    central = (b"PK\x01\x02" + struct.pack("<HHHHHHIIIHHHHHII", 45, 45, 0, 0, 0, 0x21, crc, 0xFFFFFFFF, 3,
                                            len(name), len(extra), 0, 0, 0, 0, 0) + name + extra)
    end = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, 1, 1, len(central), len(local), 0)
    return local + central + end


def past_the_data(cause, reason):
    """The error expected of a member whose compressed size reaches past the data before the
    central directory: zipfile's own overlap check finds it first where it has one (3.12.2+)."""
    if hasattr(zipfile.ZipInfo, "_end_offset"):
        return zipfile.BadZipFile, "Overlapped entries: 'results.zmx' (possible zip bomb)"
    return cause, reason


def bad_magic():
    data = bytearray(zip_bytes({"results.zmx": b"m"}))
    data[0:4] = b"PK\x07\x08"
    return bytes(data)


@pytest.mark.parametrize("archive, cause, reason", [
    (b"not a zip archive", zipfile.BadZipFile, "File is not a zip file"),
    (zip_bytes({"results.zmx": b"m" * 100})[:-30], zipfile.BadZipFile, ""),
    (bad_magic(), zipfile.BadZipFile, "Bad magic number for file header"),
    (damaged_crc(), zipfile.BadZipFile, "Bad CRC-32 for file 'results.zmx'"),
    (damaged_data(zipfile.ZIP_DEFLATED), zlib.error, "Error -3 while decompressing data"),
    (damaged_data(zipfile.ZIP_BZIP2), OSError, "Invalid data stream"),
    (damaged_data(zipfile.ZIP_LZMA), lzma.LZMAError, "Corrupt input data"),
    (crafted_zip(lzma_member([b"x"], props_size=3, props=b"\x5d\x00\x00"), method=zipfile.ZIP_LZMA),
     lzma.LZMAError, "the LZMA properties hold 3 bytes, not 5"),
    (crafted_zip(lzma_member([b"x"], props=b"\x08\x00\x00\x10\x00"), method=zipfile.ZIP_LZMA),
     lzma.LZMAError, "Invalid or unsupported options"),
    (crafted_zip(b"\x09\x14\x05", method=zipfile.ZIP_LZMA, size=1), lzma.LZMAError, "the LZMA header is cut short"),
    (cut_short(zipfile.ZIP_DEFLATED), zipfile.BadZipFile, "Bad CRC-32"),
    (cut_short(zipfile.ZIP_BZIP2), zipfile.BadZipFile, "Bad CRC-32"),
    (cut_short(zipfile.ZIP_LZMA), zipfile.BadZipFile, "Bad CRC-32"),
    (crafted_zip(b"0" * 100, method=zipfile.ZIP_STORED, compressed_size=5000, size=5000),
     *past_the_data(EOFError, "the archive ends inside the compressed data of 'results.zmx'")),
    (crafted_zip(b"secret", method=zipfile.ZIP_STORED, flags=0x1), RuntimeError, "is encrypted, password required"),
    (crafted_zip(b"data", method=99), NotImplementedError, "compression"),
    (crafted_zip(b"data", method=6), NotImplementedError, "compression"),
    (crafted_zip(b"data", method=zipfile.ZIP_STORED, version=70), NotImplementedError, "zip file version 7.0"),
    (zip64_sized(2 ** 63), *past_the_data(OverflowError, "too large")),
    (zip64_sized(2 ** 64 - 2), *past_the_data(OverflowError, "too large")),
], ids=["not a zip", "cut", "bad magic", "crc", "deflate", "bzip2", "lzma", "lzma properties size",
        "lzma properties", "lzma header", "deflate cut", "bzip2 cut", "lzma cut", "past the end", "encrypted", "aes",
        "imploded", "too new", "zip64 size 2**63", "zip64 size 2**64-2"])
def test_damaged_archives_raise_the_reader_s_own_error(with_result, archive, cause, reason):
    analysis = with_result({"model": {"body": b64(archive)}})
    with pytest.raises(Exception) as raised:
        analysis.get_model()
    error = raised.value
    assert type(error) is cause and reason in str(error)
