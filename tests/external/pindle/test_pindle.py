"""PindleAnalysis against the local platform's Pindle worker."""

import base64
import inspect
import io
import logging

import pytest

from lumora.core import File
from lumora.errors import ExecutionError
from lumora.external import fenwix
from lumora.external.pindle import PindleAnalysis

RESULT_MISSING = "result_content is None, first call .execute() before calling get_output()"


def b64(data):
    return base64.b64encode(data).decode("ascii")


def test_declarations():
    assert PindleAnalysis.__bases__ == (fenwix.Fenwix,)
    assert [n for n in vars(PindleAnalysis) if not n.startswith(("__", "_abc"))] == [
        "_handle_execution_error", "_generate_job_content", "get_output_file"]
    assert list(inspect.signature(PindleAnalysis.get_output_file).parameters) == ["self", "as_file"]
    assert vars(PindleAnalysis(io.BytesIO()))["input_file"] is not None


def test_whole_road(platform):
    platform.programs["pindle"].output = b"driving result"
    stream = io.BytesIO(b"pile input")
    stream.seek(4)
    analysis = PindleAnalysis(input_file=stream)
    analysis.execute(timeout=42)

    job = platform.workers.last
    assert job.upload == b'{"body": "' + b64(b"pile input").encode() + b'", "version": 1, "execution_timeout": 42}'
    assert stream.tell() == 4
    output = analysis.get_output_file()
    assert isinstance(output, io.BytesIO) and output.tell() == 0 and output.getvalue() == b"driving result"
    file = analysis.get_output_file(as_file=True)
    assert isinstance(file, File) and file.getvalue_binary() == b"driving result"
    assert analysis.get_output_file() is not output
    with pytest.raises(TypeError):
        analysis.get_output_file(True)


def test_empty_files(platform, caplog):
    analysis = PindleAnalysis(File.from_data(b""))
    analysis.execute()
    assert platform.workers.last.content["body"] == ""
    caplog.set_level(logging.INFO)
    caplog.clear()
    # An empty body is no output: none, with the error logged.
    assert analysis.get_output_file() is None and analysis.get_output_file(as_file=True) is None
    assert [(r.levelno, r.getMessage()) for r in caplog.records] == [
        (logging.ERROR, "result_content is None, first call .execute() before calling get_output()")] * 2


def test_results_without_a_body(platform):
    platform.workers.script("pindle", result={"files": []})
    analysis = PindleAnalysis(io.BytesIO(b"x"))
    analysis.execute()
    with pytest.raises(KeyError, match="body"):
        analysis.get_output_file()
    with pytest.raises(ValueError, match="result_content is None"):
        PindleAnalysis(io.BytesIO(b"x")).get_output_file()


@pytest.mark.parametrize("message, text", [
    ("PINDLE analysis error", "Cannot complete PINDLE analysis, please check generated input file"),
    ("PINDLE analysis error: no convergence", "Something went wrong during the execution."),
    ("pindle analysis error", "Something went wrong during the execution."),
    ("Error creating directory", "Error creating directory, please check worker permissions"),
])
def test_failure_table(platform, message, text):
    platform.programs["pindle"].failure = message
    analysis = PindleAnalysis(io.BytesIO(b"x"))
    with pytest.raises(ExecutionError) as raised:
        analysis.execute()
    assert str(raised.value) == text
    assert analysis._result_content is None


def test_input_that_is_not_a_file(platform):
    with pytest.raises(AttributeError):
        PindleAnalysis(b"raw bytes").execute()
    assert [job.upload for job in platform.workers.jobs] == [None]
