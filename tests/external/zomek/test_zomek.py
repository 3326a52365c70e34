"""Zomek actions and ZomekAnalysis against the local platform's Zomek worker."""

import base64
import io
import json
import logging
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


def zip_bytes(members):
    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as out:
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


def test_faulty_actions_fail_before_a_job_exists(platform):
    with pytest.raises(ValueError):
        ZomekAnalysis(io.BytesIO(b"m"), [CopyNodalLoadAction([(1, 2, 3)])]).execute()
    with pytest.raises(AttributeError):
        ZomekAnalysis(b"not a file", []).execute()
    assert platform.workers.jobs == []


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


@pytest.mark.parametrize("result", [{}, {"model": {}}, {"model": None}, {"model": {"body": ""}}])
def test_results_without_an_archive(with_result, caplog, result):
    analysis = with_result(result)
    caplog.set_level(logging.INFO)
    caplog.clear()
    for getter in (analysis.get_model, lambda: analysis.get_result(1)):
        with pytest.raises(ExecutionError) as raised:
            getter()
        assert str(raised.value) == NO_ARCHIVE
    assert RESULT_MISSING not in caplog.messages


def test_archive_without_the_model(with_result):
    analysis = with_result({"model": {"body": b64(zip_bytes({"summary_1.json": b"{}"}))}})
    with pytest.raises(ExecutionError) as raised:
        analysis.get_model()
    assert str(raised.value) == "Could not find model within the result file"
    assert analysis.get_result(1).getvalue() == b"{}"


def test_empty_member_is_empty_content(with_result):
    analysis = with_result({"model": {"body": b64(zip_bytes({"results.zmx": b""}))}})
    assert analysis.get_model().getvalue() == b""


def damaged_crc():
    data = bytearray(zip_bytes({"results.zmx": b"model " * 1000}))
    stored = bytes(zipfile.ZipFile(io.BytesIO(bytes(data))).getinfo("results.zmx").CRC.to_bytes(4, "little"))
    at = data.index(stored)
    data[at:at + 4] = bytes(4)  # local header CRC
    at = data.index(stored, at + 4)
    data[at:at + 4] = bytes(4)  # central directory CRC
    return bytes(data)


def damaged_data():
    data = bytearray(zip_bytes({"results.zmx": b"model " * 1000}))
    start = 30 + len("results.zmx")  # the member's compressed data follows its local header
    data[start:start + 8] = b"\xff" * 8
    return bytes(data)


@pytest.mark.parametrize("archive", [b"not a zip archive", zip_bytes({"results.zmx": b"m" * 100})[:-30],
                                     damaged_crc(), damaged_data()])
def test_damaged_archives_raise_a_clear_error(with_result, archive):
    analysis = with_result({"model": {"body": b64(archive)}})
    with pytest.raises(zipfile.BadZipFile, match="The result archive of the Zomek analysis is damaged: "):
        analysis.get_model()


def test_members_are_held_to_the_size_limit(with_result, monkeypatch):
    big = b"0" * 100_000  # compresses to a few hundred bytes
    analysis = with_result({"model": {"body": b64(zip_bytes({"results.zmx": big, "summary_1.json": b"{}"}))}})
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
                version=20):
    size = len(payload) if size is None else size
    fields = struct.pack("<HHHHHIII", version, flags, method, 0, 0x21, crc, len(payload), size)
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


def test_crafted_archive_generator_makes_readable_archives():
    payload = deflated_zeros(2)
    archive = zipfile.ZipFile(io.BytesIO(crafted_zip(payload, size=2 << 20, crc=zlib.crc32(bytes(2 << 20)))))
    assert archive.read("results.zmx") == bytes(2 << 20)


@pytest.mark.parametrize("declared", [1000, 60 << 20])
def test_a_member_that_holds_more_than_it_declares_is_not_inflated(with_result, monkeypatch, declared):
    # 256 MiB of zeros in about 260 KB, declared as far less: the reading stops at the declared size
    # and fails on the CRC, without inflating the rest.
    bomb = crafted_zip(deflated_zeros(256), size=declared)
    analysis = with_result({"model": {"body": b64(bomb)}})
    monkeypatch.setattr(fenwix, "_RESULT_SIZE_LIMIT", 64 << 20)
    tracemalloc.start()
    try:
        with pytest.raises(zipfile.BadZipFile, match="The result archive of the Zomek analysis is damaged: Bad CRC"):
            analysis.get_model()
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert peak < declared + (24 << 20)


def test_bytes_read_are_held_to_the_limit_whatever_the_member_declares(with_result, monkeypatch):
    analysis = with_result({"model": {"body": b64(zip_bytes({"results.zmx": b"x" * 10}))}})

    class Declares10(zipfile.ZipFile):
        def open(self, name, mode="r", pwd=None, **kwargs):
            return io.BytesIO(b"0" * 5000)

    monkeypatch.setattr(zipfile, "ZipFile", Declares10)
    monkeypatch.setattr(fenwix, "_RESULT_SIZE_LIMIT", 1000)
    with pytest.raises(ValueError) as raised:
        analysis.get_model()
    assert str(raised.value) == ("The member 'results.zmx' of the result archive is larger than the size limit "
                                 "of 1000 bytes")


@pytest.mark.parametrize("archive, reason", [
    (crafted_zip(b"secret", method=zipfile.ZIP_STORED, flags=0x1), "is encrypted, password required"),
    (crafted_zip(b"data", method=99), "compression"),
    (crafted_zip(b"data", method=6), "compression"),
    (crafted_zip(b"data", method=zipfile.ZIP_STORED, version=70), "zip file version 7.0"),
], ids=["encrypted", "aes", "imploded", "too new"])
def test_encrypted_and_unsupported_members_are_damage(with_result, archive, reason):
    analysis = with_result({"model": {"body": b64(archive)}})
    with pytest.raises(zipfile.BadZipFile) as raised:
        analysis.get_model()
    assert str(raised.value).startswith("The result archive of the Zomek analysis is damaged: ")
    assert reason in str(raised.value)
