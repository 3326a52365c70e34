"""KestrumAnalysis against the local platform's Kestrum worker."""

import base64
import inspect
import io
import logging
import re
from typing import Optional, Union

import pytest

from lumora.core import File
from lumora.errors import ExecutionError
from lumora.external import fenwix
from lumora.external.kestrum import KestrumAnalysis, OutputFileParser

from class_bodies import compiler_bound_names
from kestrum_sld import FULL_VERTICAL, full_vertical, results, sld

RESULT_MISSING = "result_content is None, first call .execute() before calling get_output()"
STUCK = "Cannot complete D-udoziz analysis, please check program on external calculation server"
SLD = sld(results(full_vertical())).encode("utf-8")


def b64(data):
    return base64.b64encode(data).decode("ascii")


@pytest.fixture
def worker(platform):
    program = platform.programs["kestrum"]
    program.outputs = {".sld": SLD, ".slo": b"overview", ".err": b"no errors"}
    return program


@pytest.fixture
def with_result(platform):
    def run(result):
        platform.workers.script("kestrum", result=result)
        analysis = KestrumAnalysis(io.BytesIO(b"x"))
        analysis.execute()
        return analysis
    return run


def test_declarations():
    assert KestrumAnalysis.__bases__ == (fenwix.Fenwix,)
    ignored = {"__module__", "__doc__", "__abstractmethods__", "_abc_impl", *compiler_bound_names()}
    assert [n for n in vars(KestrumAnalysis) if n not in ignored] == [
        "__init__", "_handle_execution_error", "_generate_job_content", "get_output_file", "get_sld_file"]
    assert str(inspect.signature(KestrumAnalysis.get_output_file)).startswith(
        "(self, extension: str = '.sld', *, as_file: bool = False) -> ")
    assert KestrumAnalysis.get_output_file.__annotations__["return"] == Optional[Union[io.BytesIO, File]]
    assert str(inspect.signature(KestrumAnalysis.get_sld_file)) == \
        f"(self, *, as_file: bool = False) -> {inspect.formatannotation(Union[io.StringIO, File])}"
    assert KestrumAnalysis.execute is fenwix.Fenwix.execute
    analysis = KestrumAnalysis(input_file="anything")
    assert (analysis.input_file, analysis._queue_name, analysis._version, analysis._result_content) == \
        ("anything", "kestrum", 1, None)


def test_whole_road(platform, worker):
    stream = io.BytesIO(b"kestrum input .sli")
    stream.seek(0, io.SEEK_END)
    analysis = KestrumAnalysis(stream)
    analysis.execute(timeout=10)

    job = platform.workers.last
    assert job.upload == (b'{"body": "' + b64(b"kestrum input .sli").encode() +
                          b'", "version": 1, "execution_timeout": 10}')
    assert job.input == b"kestrum input .sli" and stream.tell() == len(b"kestrum input .sli")
    assert analysis._job_content == {"body": b64(b"kestrum input .sli"), "version": 1}

    output = analysis.get_output_file()
    assert isinstance(output, io.BytesIO) and output.tell() == 0 and output.getvalue() == SLD
    assert analysis.get_output_file(".sld").getvalue() == SLD and analysis.get_output_file() is not output
    assert analysis.get_output_file(".slo", as_file=True).getvalue_binary() == b"overview"
    sld_file = analysis.get_sld_file()
    assert isinstance(sld_file, io.StringIO) and sld_file.tell() == 0 and sld_file.getvalue() == SLD.decode()
    assert OutputFileParser(analysis.get_sld_file()).vertical_results == {1: FULL_VERTICAL}
    as_file = analysis.get_sld_file(as_file=True)
    assert isinstance(as_file, File) and as_file.getvalue_binary() == SLD


def test_input_forms(platform, worker):
    analysis = KestrumAnalysis(File.from_data(b"from a file"))
    analysis.execute()
    assert platform.workers.last.content["body"] == b64(b"from a file")
    analysis.input_file = io.BytesIO(b"")
    analysis.execute()
    assert platform.workers.last.content["body"] == ""
    jobs = len(platform.workers.jobs)
    with pytest.raises(AttributeError):
        KestrumAnalysis(open(__file__, "rb")).execute()
    assert len(platform.workers.jobs) == jobs + 1 and platform.workers.last.upload is None


def test_files_are_chosen_by_exact_extension(with_result, caplog):
    analysis = with_result({"files": [{"extension": ".sld", "body": b64(b"first")},
                                      {"extension": ".sld", "body": b64(b"second")},
                                      {"extension": ".error.log", "body": b64(b"log")}]})
    caplog.set_level(logging.INFO)
    assert analysis.get_output_file().getvalue() == b"first"
    assert analysis.get_output_file(extension=".error.log").getvalue() == b"log"
    caplog.clear()
    assert analysis.get_output_file(".SLD") is None and analysis.get_output_file(".err", as_file=True) is None
    assert caplog.messages == ["No file with extension '.SLD' returned by analysis",
                               "No file with extension '.err' returned by analysis"]
    with pytest.raises(TypeError, match="Argument 'extension' has incorrect type"):
        analysis.get_output_file(b".sld")
    with pytest.raises(TypeError):
        analysis.get_output_file(".sld", True)
    with pytest.raises(TypeError):
        analysis.get_sld_file(True)


def test_single_body_serves_every_extension(with_result):
    analysis = with_result({"body": b64(b"single")})
    assert analysis.get_output_file(".err").getvalue() == analysis.get_output_file(".sld").getvalue() == b"single"
    assert analysis.get_sld_file().getvalue() == "single"


@pytest.mark.parametrize("result", [{"files": []}, {"files": [{"extension": ".sld", "body": ""}]}, {"body": ""}, {}])
def test_sld_file_that_cannot_be_obtained(with_result, result):
    analysis = with_result(result)
    assert analysis.get_output_file(as_file=True) is None
    for as_file in (False, True):
        with pytest.raises(ValueError, match=r"^sld file could not be obtained\.$"):
            analysis.get_sld_file(as_file=as_file)


def test_sld_file_that_is_not_utf8(with_result):
    analysis = with_result({"files": [{"extension": ".sld", "body": b64(b"\xff\xfe")}]})
    with pytest.raises(UnicodeDecodeError):
        analysis.get_sld_file()
    assert analysis.get_sld_file(as_file=True).getvalue_binary() == b"\xff\xfe"


def test_getters_use_a_replaced_get_output_file(with_result):
    class Analysis(KestrumAnalysis):
        def get_output_file(self, extension=".sld", *, as_file=False):
            return io.BytesIO(f"{extension} {as_file}".encode())

    analysis = Analysis(io.BytesIO())
    assert analysis.get_sld_file().getvalue() == ".sld False"
    assert analysis.get_sld_file(as_file=1).getvalue() == b".sld 1"  # the getter's answer, unchanged


def test_getters_before_execute(caplog):
    analysis = KestrumAnalysis(io.BytesIO(b"x"))
    for getter in (analysis.get_output_file, analysis.get_sld_file):
        with pytest.raises(ValueError) as raised:
            getter()
        assert str(raised.value) == RESULT_MISSING
    assert caplog.messages.count(RESULT_MISSING) == 2


@pytest.mark.parametrize("message, text", [
    ("Something went wrong in killing D-udoziz after it got stuck", STUCK),
    ("An error occured when running D-udoziz", STUCK),
    ("Dudoziz got stuck after access violation error", STUCK),
    ("D-Udoziz did not start properly. Check correctness of input file and installation",
     "Cannot start program, please check external calculation server and input file"),
    ("D-Udoziz output file was removed unexpectedly",
     "Unable to read output file, please check external program and worker installation"),
    ("D-Udoziz application is stuck", STUCK),
    ("D-udoziz application is stuck", "Something went wrong during the execution."),
    ("D-Udoziz application is stuck ", "Something went wrong during the execution."),
    ("Error creating directory", "Error creating directory, please check worker permissions"),
])
def test_failure_table(worker, message, text):
    worker.failure = message
    with pytest.raises(ExecutionError) as raised:
        KestrumAnalysis(io.BytesIO(b"x")).execute()
    assert str(raised.value) == text


def test_handle_execution_error_directly():
    analysis = KestrumAnalysis(io.BytesIO())
    assert analysis._handle_execution_error(None) is None
    assert analysis._handle_execution_error("d-udoziz application is stuck") is None
    with pytest.raises(ExecutionError, match="^" + STUCK + "$"):
        analysis._handle_execution_error("D-Udoziz application is stuck")
    with pytest.raises(TypeError, match="Argument 'message' has incorrect type"):
        analysis._handle_execution_error(b"bytes")


def test_a_failed_run_keeps_the_earlier_result(platform, worker):
    analysis = KestrumAnalysis(io.BytesIO(b"x"))
    analysis.execute()
    assert analysis.get_output_file().getvalue() == SLD
    worker.failure = "D-Udoziz application is stuck"
    with pytest.raises(ExecutionError):
        analysis.execute()
    assert analysis.get_output_file().getvalue() == SLD
    worker.failure = None
    platform.inject("POST", "jobs/kestrum/", status=500, times=1)
    with pytest.raises(ConnectionError):
        analysis.execute()
    assert analysis.get_sld_file().getvalue() == SLD.decode()
