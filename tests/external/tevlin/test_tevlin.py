"""TevlinAnalysis against the local platform's Tevlin worker.

Tevlin shares its whole design with Wandro (tests/external/wandro cover the common behaviour);
these tests cover what differs: the queue and the default output extension.
"""

import base64
import inspect
import io
import logging

import pytest

from lumora.core import File
from lumora.errors import ExecutionError
from lumora.external import fenwix
from lumora.external.tevlin import TevlinAnalysis


def test_declarations():
    assert TevlinAnalysis.__bases__ == (fenwix.Fenwix,)
    assert inspect.signature(TevlinAnalysis.get_output_file).parameters["extension"].default == ".sto"
    assert ".sti" in TevlinAnalysis.__init__.__doc__ and ".error.log" in TevlinAnalysis.get_output_file.__doc__


def test_whole_road(platform, caplog):
    worker = platform.programs["tevlin"]
    worker.outputs = {".err": b"", ".sto": b"safety factor 1.3"}
    analysis = TevlinAnalysis(input_file=File.from_data(b"slope"))
    analysis.execute(timeout=10)

    job = platform.workers.last
    assert job.queue == "tevlin" and list(job.content.items()) == [
        ("body", base64.b64encode(b"slope").decode()), ("version", 1), ("execution_timeout", 10)]
    assert analysis.get_output_file().getvalue() == b"safety factor 1.3"
    caplog.set_level(logging.INFO)
    assert analysis.get_output_file(".err", as_file=True) is None
    assert caplog.messages[-1] == "result_content is None, first call .execute() before calling get_output()"
    assert analysis.get_output_file(".shd") is None
    assert caplog.messages[-1] == "No file with extension '.shd' returned by analysis"


def test_worker_failure(platform):
    platform.programs["tevlin"].failure = "D-Udoziz output file was removed unexpectedly"
    with pytest.raises(ExecutionError) as raised:
        TevlinAnalysis(io.BytesIO(b"x")).execute()
    assert str(raised.value) == "Unable to read output file, please check external program and worker installation"
