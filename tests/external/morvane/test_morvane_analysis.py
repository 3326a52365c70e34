"""MorvaneAnalysis: the job document as the worker received it, failures and output files."""

import base64
import io
import json
import logging

import pytest

from lumora.core import File
from lumora.errors import ExecutionError


@pytest.fixture
def worker(platform, clock):
    return platform


def test_job_document_and_output_files(worker, mv):
    worker.morvane.script(files={".fos": b"summary", ".fod": "dump \u00e9"})
    data = bytes(range(256)) * 300  # not a multiple of the 59049-byte blocks
    stream = io.BytesIO(data)
    stream.seek(17)
    analysis = mv.MorvaneAnalysis(input_file=stream)
    analysis.execute(timeout=10)
    job = worker.morvane.last_job
    expected = b'{"body": "' + base64.b64encode(data) + b'", "version": 1, "execution_timeout": 10}'
    assert job.upload == expected and worker.morvane.input_file(job) == data
    assert stream.tell() == 17 and not stream.closed
    out = analysis.get_output_file()
    assert isinstance(out, io.BytesIO) and out.getvalue() == "dump \u00e9".encode()
    again = analysis.get_output_file(".fod")
    assert again is not out and again.getvalue() == out.getvalue()
    as_file = analysis.get_output_file(".fos", as_file=True)
    assert isinstance(as_file, File) and as_file.getvalue_binary() == b"summary"
    with pytest.raises(TypeError):
        analysis.get_output_file(".fos", True)


def test_missing_file_and_single_body(worker, mv, caplog):
    worker.morvane.script(files={".fod": b"x"}, body=b"ignored")
    analysis = mv.MorvaneAnalysis(io.BytesIO(b""))
    analysis.execute()
    assert worker.morvane.last_job.content["body"] == ""
    with caplog.at_level(logging.ERROR):
        assert analysis.get_output_file(".err") is None
        assert analysis.get_output_file(".err", as_file=True) is None
    assert "No file with extension '.err' returned by analysis" in caplog.text
    worker.morvane.script(body=b"only")
    analysis.execute()
    assert analysis.get_output_file(".fos").getvalue() == analysis.get_output_file(".fod").getvalue() == b"only"


def test_file_input(worker, mv):
    worker.morvane.script(files={".fod": b"ok"})
    analysis = mv.MorvaneAnalysis(File.from_data(b"input file"))
    analysis.execute(5)
    assert worker.morvane.input_file(worker.morvane.last_job) == b"input file"


@pytest.mark.parametrize("message, expected", [
    ("D-Udoziz application is stuck",
     "Cannot complete D-udoziz analysis, please check program on external calculation server"),
    ("D-Udoziz did not start properly. Check correctness of input file and installation",
     "Cannot start program, please check external calculation server and input file"),
    ("D-Udoziz output file was removed unexpectedly",
     "Unable to read output file, please check external program and worker installation"),
    ("D-udoziz application is stuck ", "Something went wrong during the execution."),
])
def test_failure_table(worker, mv, message, expected):
    worker.morvane.script(status="FAILED", message=message)
    analysis = mv.MorvaneAnalysis(io.BytesIO(b"x"))
    with pytest.raises(ExecutionError) as error:
        analysis.execute()
    assert str(error.value) == expected
    with pytest.raises(ValueError, match="first call .execute()"):
        analysis.get_output_file()


@pytest.mark.parametrize("input_file", ["text", "/some/path.foi"])
def test_refused_before_anything_is_uploaded(worker, mv, input_file):
    worker.morvane.script(files={".fod": b"x"})
    analysis = mv.MorvaneAnalysis(input_file)
    with pytest.raises(NotImplementedError):
        analysis.execute(10)
    assert [job.upload for job in worker.workers.jobs] == [None]
    assert len(worker.requests("POST", "jobs/morvane/")) == 1


def test_execute_is_the_job_protocols(worker, mv):
    assert mv.MorvaneAnalysis.execute is mv.Fenwix.execute
    worker.morvane.script(files={".fod": b"x"})
    analysis = mv.MorvaneAnalysis(io.BytesIO(b"x"))
    analysis.execute(10.5)
    assert worker.morvane.last_job.content["execution_timeout"] == 10.5


def test_construction(mv):
    with pytest.raises(TypeError):
        mv.MorvaneAnalysis()
    analysis = mv.MorvaneAnalysis(io.BytesIO())
    assert analysis._queue_name == "morvane" and analysis._version == 1 and isinstance(analysis, mv.Fenwix)
