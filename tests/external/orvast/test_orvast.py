"""OrvastAnalysis against the local platform's Orvast worker (a streamed job document)."""

import base64
import inspect
import io
import logging
import os
import typing

import pytest

from lumora.core import File
from lumora.errors import ExecutionError
from lumora.external import fenwix
from lumora.external.orvast import OrvastAnalysis

RESULT_MISSING = "result_content is None, first call .execute() before calling get_output()"


def b64(data):
    return base64.b64encode(data).decode("ascii")


def disk_file(data):
    file = File()
    with file.open_binary() as out:
        out.write(data)
    return file


def test_declarations():
    assert OrvastAnalysis.__bases__ == (fenwix.Fenwix,)
    assert [n for n in vars(OrvastAnalysis) if not n.startswith(("__", "_abc"))] == [
        "_handle_execution_error", "_write_job_content", "get_output_file"]
    assert str(inspect.signature(OrvastAnalysis.get_output_file)) == (
        f"(self, extension: str = '.stix') -> {inspect.formatannotation(typing.Optional[File])}")
    assert "source" in OrvastAnalysis.__doc__


@pytest.mark.parametrize("data", [b"", b"stix model", os.urandom(2 * 59049 + 7)],
                         ids=["empty", "short", "random"])
def test_document_is_streamed_exactly(platform, data):
    platform.programs["orvast"].outputs = {".stix": b"result model"}
    analysis = OrvastAnalysis(disk_file(data))
    analysis.execute()

    job = platform.workers.last
    assert job.upload == b'{"body": "' + b64(data).encode() + b'", "version": 1, "execution_timeout": 25}'
    assert job.input == data
    output = analysis.get_output_file()
    assert isinstance(output, File) and output.getvalue_binary() == b"result model"
    assert analysis._queue_name == "orvast" and analysis._version == 1


def test_input_must_be_a_file(platform):
    with pytest.raises(AttributeError):
        OrvastAnalysis(io.BytesIO(b"stream")).execute()
    assert [job.upload for job in platform.workers.jobs] == [None]


@pytest.fixture
def with_result(platform):
    def run(result):
        platform.workers.script("orvast", result=result)
        analysis = OrvastAnalysis(File.from_data(b"x"))
        analysis.execute()
        return analysis
    return run


def test_outputs(with_result, caplog):
    analysis = with_result({"files": [{"extension": ".stix", "body": b64(b"first")},
                                      {"extension": ".stix", "body": b64(b"second")},
                                      {"extension": ".log", "body": ""}]})
    caplog.set_level(logging.INFO)
    caplog.clear()
    assert analysis.get_output_file().getvalue_binary() == b"first"
    assert analysis.get_output_file(".STIX") is None
    assert caplog.messages == ["No file with extension '.STIX' returned by analysis"]
    assert with_result({"body": b64(b"only")}).get_output_file(".any").getvalue_binary() == b"only"


@pytest.mark.parametrize("result", [{}, {"body": ""}, {"files": [{"extension": ".stix", "body": ""}]}],
                         ids=["nothing", "empty body", "empty entry"])
def test_no_output_or_an_empty_one_is_none_with_the_error_logged(with_result, caplog, result):
    analysis = with_result(result)
    caplog.set_level(logging.INFO)
    caplog.clear()
    assert analysis.get_output_file() is None
    assert [(r.levelno, r.getMessage()) for r in caplog.records] == [(logging.ERROR, RESULT_MISSING)]


def test_get_output_file_before_execute():
    with pytest.raises(ValueError, match=RESULT_MISSING.replace("(", r"\(").replace(")", r"\)")):
        OrvastAnalysis(File.from_data(b"x")).get_output_file()


@pytest.mark.parametrize("message, text", [
    ("D-Udoziz did not start properly. Check correctness of input file and installation",
     "Cannot start program, please check external calculation server and input file"),
    ("Dudoziz got stuck after access violation error",
     "Cannot complete D-udoziz analysis, please check program on external calculation server"),
    ("Orvast failed", "Something went wrong during the execution."),
])
def test_failure_table(platform, message, text):
    platform.programs["orvast"].failure = message
    with pytest.raises(ExecutionError) as raised:
        OrvastAnalysis(File.from_data(b"x")).execute()
    assert str(raised.value) == text
