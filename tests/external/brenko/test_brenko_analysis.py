"""BrenkoAnalysis: the job body as the worker receives it, worker failures and results."""
import base64
import io
import json
import os
import subprocess
import sys

import pytest

from localplatform.workers import brenko as worker
from lumora.core import File
from lumora.errors import ExecutionError, LicenseError
from lumora.external.brenko.brenko import BrenkoAnalysis, CalcSetting, OutputFileParser, ResultType

NS = OutputFileParser.NS["brenko"]
INPUT = f'<project xmlns="{NS}"><def uri="model.def"/></project>'.encode()


def inputs():
    return io.BytesIO(INPUT), io.BytesIO(b"[def]"), io.BytesIO(b"esa model")


def test_module_enumerations():
    assert [m.value for m in CalcSetting] == ["NONE", "NOC", "LIN", "NEL", "EIG", "STB", "INF", "MOB", "TDA", "SLN",
                                              "PHA", "NPH", "CSS", "NST", "TID"]
    assert CalcSetting("LIN") is CalcSetting.LIN and ResultType("XML") is ResultType.NONE
    with pytest.raises(ValueError):
        ResultType("NONE")
    assert OutputFileParser._NS is OutputFileParser.NS and list(OutputFileParser.NS) == ["brenko"]
    init = BrenkoAnalysis.__init__
    assert init.__defaults__ == (CalcSetting.LIN, "output")
    assert init.__kwdefaults__ == {"result_type": ResultType.MODEL, "output_document": ""}


def test_enumeration_texts_and_the_meanings_of_the_settings():
    assert CalcSetting.__doc__ == "Enumeration of calculation settings:"
    assert ResultType.__doc__ == "Enumeration of result types:"
    meanings = ["no recalculation at all", "no calculation",
                "linear calculation; deletes all calculated results that exist", "nonlinear calculation",
                "eigenfrequency calculation", "stability calculation", "influence-line calculation",
                "mobile-load calculation", "TDA calculation", "Ruvedo calculation", "phases calculation",
                "nonlinear phases", "recalculation of cross sections", "nonlinear stability",
                "test of the input data (solver link only)"]
    lines = [line.strip() for line in BrenkoAnalysis.__init__.__doc__.splitlines()]
    assert [f"- {m.name}: {meaning}" for m, meaning in zip(CalcSetting, meanings)] == [
        line for line in lines if line[2:].split(":")[0] in CalcSetting.__members__][:15]


def test_constructor():
    analysis = BrenkoAnalysis(*inputs())
    assert (analysis.calculation_setting, analysis.xml_doc_name, analysis._result_type, analysis._output_document) \
        == (CalcSetting.LIN, "output", ResultType.MODEL, "")
    with pytest.raises(ValueError, match=r"^Engineering Report is selected as result type, but no output document"):
        BrenkoAnalysis(*inputs(), result_type=ResultType.ENGINEERING_REPORT)
    with pytest.raises(TypeError, match="Argument 'xml_doc_name' has incorrect type"):
        BrenkoAnalysis(*inputs(), xml_doc_name=5)
    with pytest.raises(TypeError, match="takes at most 6 positional arguments"):
        BrenkoAnalysis(*inputs(), CalcSetting.NEL, "x", ResultType.NONE)
    with pytest.raises(TypeError):
        BrenkoAnalysis(*inputs()[:2])


@pytest.mark.parametrize("document, name", [
    (INPUT, "model.def"),
    (f'<p xmlns="{NS}"/>'.encode(), ""),
    (f'<p xmlns="{NS}"><def uri="a.def"/><x><def uri="b.def"/></x></p>'.encode(), "b.def"),
    (f'<p xmlns="{NS}"><def/></p>'.encode(), None),
    (b'<p><def uri="plain.def"/></p>', ""),
    # defaults of the internal subset: the last def element to end decides
    (f'<!DOCTYPE p [<!ATTLIST def uri CDATA "d.def">]><p xmlns="{NS}"><def><def uri="s.def"/></def></p>'.encode(),
     "d.def"),
    (f'<!DOCTYPE p [<!ATTLIST def uri CDATA "d.def"><!ATTLIST b:def uri CDATA "e.def">]>'
     f'<p xmlns="{NS}" xmlns:b="{NS}"><b:def><def/><def/></b:def><def uri="s.def"><b:def/></def></p>'.encode(),
     "s.def"),
    (f'<!DOCTYPE p [<!ATTLIST def uri CDATA "d.def"><!ATTLIST b:def uri CDATA "e.def">]>'
     f'<p xmlns="{NS}" xmlns:b="{NS}"><def><b:def/></def><b:def><def/></b:def></p>'.encode(), "e.def"),
])
def test_definition_file_name(document, name):
    stream = io.BytesIO(document)
    stream.seek(3)
    assert BrenkoAnalysis.get_xml_def_name(stream) == name
    assert stream.tell() == 3


DEEP_DEFAULTS_RUNNER = r"""
import io, sys
from lumora.external.brenko.brenko import BrenkoAnalysis, OutputFileParser

uri = "u" * 1_000_000
document = (f'<!DOCTYPE r [<!ATTLIST def uri CDATA "{uri}">]><r xmlns="{OutputFileParser.NS["brenko"]}">'
            + "<def>" * 3000 + "</def>" * 3000 + "</r>").encode()
assert BrenkoAnalysis.get_xml_def_name(io.BytesIO(document)) == uri
# This process's own peak (ru_maxrss may carry the parent's across the exec).
with open("/proc/self/status") as status:
    print(next(int(line.split()[1]) // 1024 for line in status if line.startswith("VmHWM:")))
"""


def test_deep_def_elements_share_their_default():
    # 3,000 open def elements each taking a 1 MB default: one copy of it is held, in a fresh process.
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    run = subprocess.run([sys.executable, "-c", DEEP_DEFAULTS_RUNNER], env=env, capture_output=True, text=True,
                         timeout=600)
    assert run.returncode == 0, run.stderr
    # The sanitizer's shadow memory and the plain allocator it runs with double the peak.
    bound = 1000 if "libasan" in os.environ.get("LD_PRELOAD", "") else 300
    assert int(run.stdout) < bound, f"peak {run.stdout.strip()} MB"


def job_body(analysis, timeout=600):
    out = io.StringIO()
    analysis._write_job_content(out)
    return json.loads("{" + out.getvalue() + f', "version": 2, "execution_timeout": {timeout}}}')


@pytest.mark.parametrize("kwargs, settings", [
    ({}, ("LIN", "output", "MODEL", "esa", "")),
    ({"result_type": ResultType.NONE}, ("LIN", "output", "XML", "xml", "")),
    ({"result_type": ResultType.ENGINEERING_REPORT, "output_document": "report1", "xml_doc_name": None},
     ("LIN", None, "ENGINEERING_REPORT", "pdf", "report1")),
])
def test_job_body(kwargs, settings):
    body = job_body(BrenkoAnalysis(*inputs(), **kwargs))
    assert list(body) == ["files", "calculation_setting", "xml_doc_name", "result_type", "result_extension",
                          "output_document", "version", "execution_timeout"]
    assert tuple(body[k] for k in list(body)[1:6]) == settings
    assert [(f["filename"], f["type"], base64.b64decode(f["body"])) for f in body["files"]] == [
        ("brenko_input.xml", "xml", INPUT), ("model.def", "def", b"[def]"), ("brenko_model.esa", "esa", b"esa model")]


def test_job_body_escapes_the_definition_name_and_closes_files():
    hostile = f'<p xmlns="{NS}"><def uri=\'x", "type": "evil\\\u00e9\'/></p>'.encode()
    files = [File.from_data(hostile), File.from_data(b"d"), io.BytesIO(b"e")]
    files[2].seek(1)
    body = job_body(BrenkoAnalysis(*files))
    assert body["files"][1]["filename"] == 'x", "type": "evil\\\u00e9' and body["files"][1]["type"] == "def"
    out = io.StringIO()
    BrenkoAnalysis(*files)._write_job_content(out)
    assert "\\u00e9" in out.getvalue() and files[2].tell() == 1
    with pytest.raises(NotImplementedError):
        BrenkoAnalysis(io.BytesIO(INPUT), b"not a stream", io.BytesIO())._write_job_content(io.StringIO())


FAILURES = [
    ("Brenko execution error: exit status 1", ExecutionError, "Error running BRENKO analysis, unable to initialize MFC"),
    ("Brenko execution error: exit status 2", ExecutionError, "Error running BRENKO analysis"),
    ("Brenko execution error: exit status 3", ExecutionError, "Error running BRENKO analysis"),
    ("Brenko execution error: exit status 4", ExecutionError, "Error running BRENKO analysis, cannot open project file"),
    ("Brenko execution error: exit status 5", ExecutionError,
     "Error running BRENKO analysis, cannot perform calculation with current settings and input"),
    ("Brenko execution error: exit status 6", LicenseError, "Error running BRENKO analysis, no license available"),
    ("Brenko execution error: exit status 7", ExecutionError,
     "Error running BRENKO analysis, cannot update the project file with the given input XML file"),
    ("Brenko execution error: exit status 8", ExecutionError, "Error running BRENKO analysis, cannot generate exports"),
    ("Brenko execution error: exit status 9", ExecutionError,
     "Error running BRENKO analysis, cannot create output XML file"),
]


@pytest.mark.parametrize("message, error, text", FAILURES)
def test_failure_table(message, error, text):
    with pytest.raises(error) as info:
        BrenkoAnalysis(*inputs())._handle_execution_error(message)
    assert str(info.value) == text and type(info.value) is error


def test_unknown_failures():
    analysis = BrenkoAnalysis(*inputs())
    assert analysis._handle_execution_error("Brenko execution error: exit status 10") is None
    assert analysis._handle_execution_error(None) is None
    with pytest.raises(TypeError, match="Argument 'message'"):
        analysis._handle_execution_error(6)


def test_run_on_the_worker(platform):
    program = platform.programs["brenko"]
    program.output_xml = worker.output_document([("Reactions", {"R": (["Node", "Rz"], [["1", "5"]])})])
    analysis = BrenkoAnalysis(*inputs(), CalcSetting.NEL, "export")
    with pytest.raises(ValueError, match="result_content is None"):
        analysis.get_xml_output_file()
    analysis.execute(timeout=30)
    job, outcome = program.jobs[-1]
    assert outcome.status == "SUCCESS" and job.content["execution_timeout"] == 30
    assert job.files == {"brenko_input.xml": INPUT, "model.def": b"[def]", "brenko_model.esa": b"esa model"}
    assert job.settings == {"calculation_setting": "NEL", "xml_doc_name": "export", "result_type": "MODEL",
                            "result_extension": "esa", "output_document": ""}
    assert OutputFileParser.get_result(analysis.get_xml_output_file(), "Reactions") == {"R": {"Node": ["1"],
                                                                                             "Rz": ["5"]}}
    assert analysis.get_updated_esa_model().getvalue() == b"esa model"
    assert analysis.get_xml_output_file(as_file=True).getvalue_binary() == program.output_xml
    assert analysis.get_engineering_report(as_file=True) is None
    with pytest.raises(KeyError, match="engineering_report"):
        analysis.get_engineering_report()


def test_report_and_failures_on_the_worker(platform):
    program = platform.programs["brenko"]
    analysis = BrenkoAnalysis(*inputs(), result_type=ResultType.ENGINEERING_REPORT, output_document="r1")
    analysis.execute(timeout=30)
    assert analysis.get_engineering_report().getvalue() == program.report
    program.failure = "Brenko execution error: exit status 6"
    with pytest.raises(LicenseError, match="no license available"):
        BrenkoAnalysis(*inputs()).execute(timeout=30)
    program.failure = "Something else"
    with pytest.raises(ExecutionError, match="Something went wrong during the execution."):
        BrenkoAnalysis(*inputs()).execute(timeout=30)
