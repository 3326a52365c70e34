"""WandroAnalysis against the local platform's Wandro worker."""

import base64
import inspect
import io
import logging

import pytest

from lumora.core import File
from lumora.errors import ExecutionError
from lumora.external import fenwix
from lumora.external.wandro import WandroAnalysis

RESULT_MISSING = "result_content is None, first call .execute() before calling get_output()"
STUCK = "Cannot complete D-udoziz analysis, please check program on external calculation server"


def b64(data):
    return base64.b64encode(data).decode("ascii")


@pytest.fixture
def worker(platform):
    return platform.programs["wandro"]


def test_declarations():
    assert WandroAnalysis.__bases__ == (fenwix.Fenwix,)
    assert str(inspect.signature(WandroAnalysis.__init__)).startswith("(self, input_file: ")
    assert list(inspect.signature(WandroAnalysis.get_output_file).parameters.values())[1:] == [
        inspect.Parameter("extension", inspect.Parameter.POSITIONAL_OR_KEYWORD, default=".shd", annotation=str),
        inspect.Parameter("as_file", inspect.Parameter.KEYWORD_ONLY, default=False, annotation=bool)]
    assert ".shs" in WandroAnalysis.get_output_file.__doc__ and "execute" in WandroAnalysis.__doc__


def test_whole_road(platform, worker):
    worker.outputs = {".shd": b"deformations", ".err": b""}
    stream = io.BytesIO(b"sheet piling input")
    stream.seek(0, io.SEEK_END)
    analysis = WandroAnalysis(stream)
    assert (analysis._queue_name, analysis._version, analysis.input_file) == ("wandro", 1, stream)
    analysis.execute(timeout=10)

    job = platform.workers.last
    assert job.upload == b'{"body": "' + b64(b"sheet piling input").encode() + b'", "version": 1, "execution_timeout": 10}'
    assert job.input == b"sheet piling input" and stream.tell() == len(b"sheet piling input")
    output = analysis.get_output_file()
    assert isinstance(output, io.BytesIO) and output.tell() == 0 and output.getvalue() == b"deformations"
    file = analysis.get_output_file(as_file=True)
    assert isinstance(file, File) and file.getvalue_binary() == b"deformations"
    # An empty body is no output: none, with the error logged.
    assert analysis.get_output_file(".err") is None
    assert analysis.get_output_file(".err", as_file=True) is None


def test_input_is_read_at_execute(platform, worker):
    analysis = WandroAnalysis(io.BytesIO(b"first"))
    analysis.input_file = File.from_data(b"")
    analysis.execute()
    assert platform.workers.last.content["body"] == ""
    with pytest.raises(AttributeError):
        WandroAnalysis(b"bytes").execute()
    assert len(platform.workers.jobs) == 2 and platform.workers.last.upload is None


@pytest.fixture
def with_result(platform):
    def run(result):
        platform.workers.script("wandro", result=result)
        analysis = WandroAnalysis(io.BytesIO(b"x"))
        analysis.execute()
        return analysis
    return run


def test_outputs_are_chosen_by_exact_extension(with_result, caplog):
    analysis = with_result({"body": b64(b"single"), "files": [
        {"extension": ".SHD", "body": b64(b"capitals")},
        {"extension": ".shd", "body": b64(b"first")},
        {"extension": ".shd", "body": b64(b"second")},
        {"extension": ".error.log", "body": b64(b"log")},
    ]})
    caplog.set_level(logging.INFO)
    caplog.clear()
    assert analysis.get_output_file(".shd").getvalue() == b"first"
    assert analysis.get_output_file(extension=".error.log").getvalue() == b"log"
    assert analysis.get_output_file(".sho") is None and analysis.get_output_file(".sho", as_file=True) is None
    assert caplog.messages == ["No file with extension '.sho' returned by analysis"] * 2
    with pytest.raises(TypeError, match="Argument 'extension' has incorrect type"):
        analysis.get_output_file(3)


def test_single_body_serves_every_extension(with_result):
    analysis = with_result({"body": b64(b"single")})
    assert analysis.get_output_file(".err").getvalue() == b"single"
    assert analysis.get_output_file(as_file=True).getvalue_binary() == b"single"


@pytest.mark.parametrize("result", [
    {}, {"other": 1},
    {"body": ""},
    {"files": [{"extension": ".shd", "body": ""}, {"extension": ".shd", "body": b64(b"second")}]},
], ids=["nothing", "other keys", "empty body", "empty first entry"])
def test_no_output_or_an_empty_one_is_none_with_the_error_logged(with_result, caplog, result):
    analysis = with_result(result)
    caplog.set_level(logging.INFO)
    caplog.clear()
    assert analysis.get_output_file() is None and analysis.get_output_file(as_file=True) is None
    assert [(r.levelno, r.getMessage()) for r in caplog.records] == [(logging.ERROR, RESULT_MISSING)] * 2


@pytest.mark.parametrize("result, error", [
    ({"files": [{"body": ""}]}, KeyError),
    ({"files": [{"extension": ".shd"}]}, KeyError),
    ({"body": "QUJ"}, ValueError),
])
def test_malformed_results(with_result, result, error):
    with pytest.raises(error):
        with_result(result).get_output_file()


def test_get_output_file_before_execute(caplog):
    with pytest.raises(ValueError) as raised:
        WandroAnalysis(io.BytesIO()).get_output_file()
    assert str(raised.value) == RESULT_MISSING and RESULT_MISSING in caplog.messages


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
    ("Remove files error 2", "Error removing files, please check worker permissions"),
])
def test_failure_table(worker, message, text):
    worker.failure = message
    analysis = WandroAnalysis(io.BytesIO(b"x"))
    with pytest.raises(ExecutionError) as raised:
        analysis.execute()
    assert str(raised.value) == text
    with pytest.raises(TypeError, match="Argument 'message' has incorrect type"):
        analysis._handle_execution_error(b"bytes")
