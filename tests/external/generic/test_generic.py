"""GenericAnalysis against the local platform's generic worker, which really runs commands."""

import base64
import inspect
import io
import json
import logging
import os
import sys
from typing import List, Optional, Tuple, Union

import pytest

from localplatform.workers import generic as generic_worker
from lumora.core import File
from lumora.errors import ExecutionError, LicenseError
from lumora.external import fenwix
from lumora.external.generic import GenericAnalysis

RESULT_MISSING = "result_content is None, first call .execute() before calling get_output()"

# Small programs the worker runs in its scratch folder.
CONCAT = "import sys; open('output.txt', 'wb').write(b''.join(open(n, 'rb').read() for n in sys.argv[1:]))"
LISTING = ("import os; names = sorted(os.path.relpath(os.path.join(r, f)).replace(os.sep, '/') "
           "for r, _, fs in os.walk('.') for f in fs); open('listing.txt', 'w').write('\\n'.join(names))")


@pytest.fixture
def worker(platform):
    program = platform.programs["generic"]
    program.executables.update({
        "concat": [sys.executable, "-c", CONCAT, "input1.txt", "input2.txt"],
        "listing": [sys.executable, "-c", LISTING],
        "fail": [sys.executable, "-c", "raise SystemExit(3)"],
        "nothing": [sys.executable, "-c", "pass"],
        "missing-program": [os.path.join(os.sep, "no", "such", "program")],
    })
    return program


def scripted(platform, result=None, **kwargs):
    """The generic queue answering from a fixed script instead of running anything."""
    return platform.workers.script("generic", result={"files": []} if result is None else result, **kwargs)


def document(platform):
    return platform.workers.last.upload.decode("utf-8")


def b64(data):
    return base64.b64encode(data).decode("ascii")


# --------------------------------------------------------------------------------------------
# Declarations and construction


def test_declarations():
    assert GenericAnalysis.__bases__ == (fenwix.Fenwix,)
    assert str(inspect.signature(GenericAnalysis.__init__)) == (
        f"(self, files: {inspect.formatannotation(List[Tuple[str, Union[io.BytesIO, File]]])} = None, "
        "executable_key: str = None, output_filenames: List[str] = None)")
    getter = inspect.signature(GenericAnalysis.get_output_file)
    assert str(getter.replace(return_annotation=inspect.Signature.empty)) == "(self, filename: str, *, as_file: bool = False)"
    assert getter.return_annotation == Optional[Union[io.BytesIO, File]]
    assert "executable_key" in GenericAnalysis.__doc__ and "LicenseError" in GenericAnalysis.__doc__
    assert [n for n in vars(GenericAnalysis) if not n.startswith(("__", "_abc"))] == [
        "_handle_execution_error", "_write_job_content", "get_output_file"]


def test_constructor_stores_its_inputs():
    files = [("a.txt", io.BytesIO(b"a"))]
    outputs = ["out.txt"]
    analysis = GenericAnalysis(files, "key", outputs)
    assert analysis._files is files and analysis._output_filenames is outputs
    assert (analysis._executable_key, analysis._queue_name, analysis._version) == ("key", "generic", 1)
    assert analysis._result_content is None

    empty_files, empty_outputs = [], []
    empty = GenericAnalysis(files=empty_files, executable_key="", output_filenames=empty_outputs)
    assert empty._files == [] and empty._files is not empty_files
    assert empty._output_filenames == [] and empty._output_filenames is not empty_outputs
    assert empty._executable_key == ""


@pytest.mark.parametrize("args, kwargs, error, message", [
    ((), {}, ValueError, "Invalid call: should define `files`, `executable_key` or `output_filenames`"),
    ((None, None, None), {}, ValueError, "Invalid call: should define `files`, `executable_key` or `output_filenames`"),
    ((), {"executable_key": 5}, TypeError, "Argument 'executable_key' has incorrect type (expected str, got int)"),
    (([("a.txt", io.BytesIO())], b"key"), {}, TypeError,
     "Argument 'executable_key' has incorrect type (expected str, got bytes)"),
    (([], "k", [], None), {}, TypeError, None),
    ((), {"file": []}, TypeError, None),
])
def test_constructor_refuses(args, kwargs, error, message):
    with pytest.raises(error) as raised:
        GenericAnalysis(*args, **kwargs)
    if message is not None:
        assert str(raised.value) == message


@pytest.mark.parametrize("name", [
    "", "/etc/passwd", "\\windows\\system.ini", "\\\\server\\share\\x.txt", "C:x.txt", "d:\\x.txt",
    "..", "../x.txt", "sub/../../x.txt", "sub\\..\\x.txt",
])
def test_names_are_sent_as_given(platform, name):
    # The analysis checks no file name; the worker decides which names it accepts. Names added
    # to the given lists after construction are sent by the next run.
    scripted(platform)
    files = [("ok.txt", io.BytesIO(b"x"))]
    outputs = ["ok.txt"]
    analysis = GenericAnalysis(files=files, output_filenames=outputs)
    files.append((name, io.BytesIO(b"x")))
    outputs.append(name)
    analysis.execute()
    sent = json.loads(document(platform))
    assert [entry["filename"] for entry in sent["files"]] == ["ok.txt", name]
    assert sent["output_filenames"] == ["ok.txt", name]


# --------------------------------------------------------------------------------------------
# The job document


def test_documented_use_runs_on_the_worker(platform, worker):
    analysis = GenericAnalysis(files=[("input1.txt", io.BytesIO(b"first\n")), ("input2.txt", File.from_data("second"))],
                               executable_key="concat", output_filenames=["output.txt"])
    analysis.execute(timeout=60)

    assert document(platform) == (
        '{"files": [{"filename": "input1.txt", "body": "Zmlyc3QK"}, {"filename": "input2.txt", "body": "c2Vjb25k"}], '
        '"output_filenames": ["output.txt"], "executable_key": "concat", "version": 1, "execution_timeout": 60}')
    stream = analysis.get_output_file("output.txt")
    assert isinstance(stream, io.BytesIO) and stream.tell() == 0
    assert stream.getvalue() == b"first\nsecond"
    file = analysis.get_output_file("output.txt", as_file=True)
    assert isinstance(file, File) and file.getvalue_binary() == b"first\nsecond"
    assert analysis.get_output_file("output.txt") is not stream
    assert worker.runs[-1].returncode == 0


def test_empty_inputs_give_empty_members(platform):
    scripted(platform)
    GenericAnalysis(files=[]).execute()
    assert document(platform) == (
        '{"files": [], "output_filenames": [], "executable_key": "", "version": 1, "execution_timeout": 25}')
    GenericAnalysis(files=[("empty.txt", io.BytesIO())]).execute()
    assert json.loads(document(platform))["files"] == [{"filename": "empty.txt", "body": ""}]


def test_streams_are_sent_whole_and_left_as_they_were(platform):
    scripted(platform)
    data = os.urandom(3 * 59049 + 1000)  # several blocks, padding at the very end
    stream = io.BytesIO(data)
    stream.seek(12345)
    path_file = File()
    with path_file.open_binary() as out:
        out.write(data[:59050])
    GenericAnalysis(files=[("big.bin", stream), ("disk.bin", path_file)]).execute()

    files = json.loads(document(platform))["files"]
    assert files[0]["body"] == b64(data) and "=" not in files[0]["body"][:-2]
    assert files[1]["body"] == b64(data[:59050])
    assert stream.tell() == 12345 and not stream.closed


def test_names_and_key_are_escaped_as_json(platform):
    scripted(platform)
    names = ['quote".txt', "back\\slash.txt", "tab\t.txt", "\x01.txt", "é€😀.txt"]
    GenericAnalysis(files=[(n, io.BytesIO(b"x")) for n in names], executable_key='k"\\é',
                    output_filenames=names).execute()
    text = document(platform)
    assert text == (
        '{"files": [' + ", ".join('{"filename": %s, "body": "eA=="}' % json.dumps(n, ensure_ascii=False) for n in names)
        + '], "output_filenames": ' + json.dumps(names) + ', "executable_key": "k\\"\\\\é"'
        + ', "version": 1, "execution_timeout": 25}')
    assert '"é€😀.txt"' in text and '"\\u00e9\\u20ac\\ud83d\\ude00.txt"' in text and "\\u0001" in text


@pytest.mark.parametrize("entry, error", [
    (("a.txt", b"bytes"), NotImplementedError),
    (("a.txt", "text"), NotImplementedError),
    (("a.txt",), ValueError),
    (("a.txt", io.BytesIO(), "extra"), ValueError),
    (("a.txt".encode(), io.BytesIO()), TypeError),
])
def test_bad_entries_fail_before_anything_is_uploaded(platform, entry, error):
    scripted(platform)
    with pytest.raises(error):
        GenericAnalysis(files=[("first.txt", io.BytesIO(b"1")), entry]).execute()
    assert [job.upload for job in platform.workers.jobs] == [None]
    assert [r.path for r in platform.log] == ["/api/jobs/generic/"]


# --------------------------------------------------------------------------------------------
# The worker runs commands


def test_each_job_gets_a_fresh_folder_with_its_inputs(platform, worker):
    first = GenericAnalysis([("a.txt", io.BytesIO(b"a")), ("sub/dir/b.txt", io.BytesIO(b"b")),
                             ("win\\c.txt", io.BytesIO(b"c"))], "listing", ["listing.txt"])
    first.execute()
    assert first.get_output_file("listing.txt").getvalue() == b"a.txt\nsub/dir/b.txt\nwin/c.txt"
    second = GenericAnalysis([("d.txt", io.BytesIO(b"d"))], "listing", ["listing.txt"])
    second.execute()
    assert second.get_output_file("listing.txt").getvalue() == b"d.txt"


@pytest.mark.parametrize("key, outputs, error, message", [
    ("fail", [], ExecutionError, "Cannot complete analysis, please check inputs, configuration file and server"),
    ("missing-program", [], ExecutionError,
     "Cannot complete analysis, please check inputs, configuration file and server"),
    ("unknown", [], ExecutionError,
     "Error reading path from configuration file, please check the configuration file"),
    ("nothing", ["output.txt"], ExecutionError, "Something went wrong during the execution."),
])
def test_worker_failures(platform, worker, key, outputs, error, message):
    analysis = GenericAnalysis([("input1.txt", io.BytesIO(b"x"))], key, outputs)
    with pytest.raises(error) as raised:
        analysis.execute()
    assert str(raised.value) == message
    assert analysis._result_content is None


class RawJob(fenwix.Fenwix):
    """A job document written as given."""

    def __init__(self, members):
        super().__init__("generic", 1)
        self.members = members

    def _write_job_content(self, w):
        w.write(", ".join(f"{json.dumps(k)}: {json.dumps(v)}" for k, v in self.members.items()))


@pytest.mark.parametrize("name", ["../escaped.txt", "/tmp/escaped.txt", "C:\\escaped.txt", ""])
@pytest.mark.parametrize("member", ["files", "output_filenames"])
def test_worker_refuses_names_outside_its_folder(platform, worker, tmp_path, name, member):
    files = [{"filename": "input1.txt", "body": "eA=="}]
    outputs = []
    if member == "files":
        files.append({"filename": name, "body": "eA=="})
    else:
        outputs.append(name)
    job = RawJob({"files": files, "output_filenames": outputs, "executable_key": "nothing"})
    with pytest.raises(ExecutionError, match="Something went wrong during the execution."):
        job.execute()
    assert worker.jobs[-1][1].message == generic_worker.INVALID_NAME.format(name=name)
    assert worker.runs == []


def test_worker_does_not_follow_links_out_of_its_folder(platform, worker, tmp_path):
    secret = tmp_path / "secret.txt"
    secret.write_text("secret")
    worker.executables["link"] = [sys.executable, "-c", f"import os; os.symlink({str(secret)!r}, 'out.txt')"]
    analysis = GenericAnalysis([], "link", ["out.txt"])
    with pytest.raises(ExecutionError):
        analysis.execute()
    assert worker.jobs[-1][1].message == generic_worker.MISSING_OUTPUT.format(name="out.txt")


# --------------------------------------------------------------------------------------------
# Failure table and results


@pytest.mark.parametrize("message, error, text", [
    ("Error converting config.ExecutablePath into absolute path", ExecutionError,
     "Error reading path from configuration file, please check the configuration file"),
    ("Error calling executable", ExecutionError,
     "Cannot complete analysis, please check inputs, configuration file and server"),
    ("DIGW execution error", LicenseError, "DIGW cannot be executed, please check license"),
    ("Error creating directory", ExecutionError, "Error creating directory, please check worker permissions"),
    ("error calling executable", ExecutionError, "Something went wrong during the execution."),
    ("DIGW execution error ", ExecutionError, "Something went wrong during the execution."),
    (None, ExecutionError, "Something went wrong during the execution."),
])
def test_failure_table(platform, message, error, text):
    scripted(platform, status="FAILED", message=message)
    with pytest.raises(error) as raised:
        GenericAnalysis(executable_key="k").execute()
    assert type(raised.value) is error and str(raised.value) == text


def test_handle_execution_error_checks_its_message():
    with pytest.raises(TypeError, match="Argument 'message' has incorrect type"):
        GenericAnalysis(executable_key="k")._handle_execution_error(5)


def test_get_output_file_before_execute(caplog):
    with pytest.raises(ValueError) as raised:
        GenericAnalysis(executable_key="k").get_output_file("output.txt")
    assert str(raised.value) == RESULT_MISSING and RESULT_MISSING in caplog.messages


def executed(platform, files):
    scripted(platform, result={"files": files})
    analysis = GenericAnalysis(executable_key="k")
    analysis.execute()
    return analysis


def test_output_files_are_chosen_by_whole_name(platform, caplog):
    analysis = executed(platform, [
        {"filename": "output.txt", "body": b64(b"first")},
        {"filename": "Output.txt", "body": b64(b"capital")},
        {"filename": "output.txt", "body": b64(b"second")},
        {"filename": "empty.txt", "body": ""},
    ])
    caplog.clear()
    caplog.set_level(logging.INFO)
    assert analysis.get_output_file("output.txt").getvalue() == b"first"
    assert analysis.get_output_file("Output.txt", as_file=True).getvalue_binary() == b"capital"
    assert analysis.get_output_file("output") is None
    assert analysis.get_output_file("other.txt", as_file=True) is None
    assert caplog.messages == []
    # An empty body is no output: none, with the error logged.
    assert analysis.get_output_file("empty.txt") is None
    assert analysis.get_output_file("empty.txt", as_file=True) is None
    assert [(r.levelno, r.getMessage()) for r in caplog.records] == [(logging.ERROR, RESULT_MISSING)] * 2
    with pytest.raises(TypeError, match="Argument 'filename' has incorrect type"):
        analysis.get_output_file(1)


def test_results_without_files(platform):
    scripted(platform, result={"body": b64(b"x")})
    analysis = GenericAnalysis(executable_key="k")
    analysis.execute()
    with pytest.raises(KeyError, match="files"):
        analysis.get_output_file("output.txt")
