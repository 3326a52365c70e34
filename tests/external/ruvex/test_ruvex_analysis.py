"""RuvexAnalysis: the job document, the worker's failures and the result files."""

import base64
import io

import pytest

from lumora.core import File
from lumora.errors import ExecutionError
from localplatform.workers.ruvex import check, extreme, result_document, section


@pytest.fixture
def worker(platform, clock):
    return platform.programs["ruvex"]


INPUT = b'<?xml version="1.0"?><RuvexOpenModel><check_section_list/></RuvexOpenModel>'


@pytest.mark.parametrize("flags, version, xml, rcs", [
    ({}, 1, True, False),
    ({"return_rcs_file": False}, 2, True, False),
    ({"return_rcs_file": True}, 2, True, True),
    ({"return_result_xml": False}, 1, False, False),
    ({"return_result_xml": False, "return_rcs_file": 0}, 2, False, False),
])
def test_versions_and_flags(rv, worker, flags, version, xml, rcs):
    analysis = rv.RuvexAnalysis(io.BytesIO(INPUT), **flags)
    assert analysis._version == version and analysis._queue_name == "ruvex"
    analysis.execute(timeout=10)
    job, _ = worker.jobs[-1]
    assert list(job.content) == ["body", "return_result_xml", "return_rcs_file", "version", "execution_timeout"]
    assert (job.content["return_result_xml"], job.content["return_rcs_file"]) == (xml, rcs)
    assert (job.content["version"], job.content["execution_timeout"]) == (version, 10)
    for getter, flag, message in (
            ("get_output_file", xml, "The result file is not available when 'return_result_xml' = False"),
            ("get_ruvex_file", rcs, "The rcs file is not available when 'return_rcs_file' = False")):
        if flag:
            assert getattr(analysis, getter)().getvalue()
        else:
            with pytest.raises(ValueError) as info:
                getattr(analysis, getter)()
            assert str(info.value) == message


def test_input_and_result_files(rv, worker):
    stream = io.BytesIO(INPUT)
    stream.read()  # read to its end: still sent whole, and left where it was
    result = result_document(section(3, extreme(check("Shear", {"Ved": 1, "Vrd": 2, "Vrdc": 3, "Vrdmax": 4,
                                                                "Vrdr": 5, "Vrds": 6, "CheckValue": 0.1,
                                                                "Result": "OK"}))))
    worker.result_xml, worker.ruvex_file = result, b"\x00project"
    analysis = rv.RuvexAnalysis(stream, return_rcs_file=True)
    with pytest.raises(ValueError, match=r"^result_content is None, first call \.execute\(\) before calling "
                                         r"get_output\(\)$"):
        analysis.get_output_file()
    analysis.execute(timeout=10)
    assert stream.tell() == len(INPUT)
    job, _ = worker.jobs[-1]
    assert job.input == INPUT and job.content["body"] == base64.b64encode(INPUT).decode()
    out = analysis.get_output_file()
    assert isinstance(out, io.BytesIO) and out.tell() == 0 and out.getvalue() == result
    as_file = analysis.get_output_file(as_file=True)
    assert isinstance(as_file, File) and as_file.getvalue_binary() == result
    with as_file.open_binary() as xml_file:
        assert rv.RcsOutputFileParser(xml_file).section_result(3).shear()[0]["Ved"] == 1.0
    assert analysis.get_ruvex_file().getvalue() == b"\x00project"
    assert analysis.get_ruvex_file(as_file=True).getvalue_binary() == b"\x00project"
    with pytest.raises(TypeError):
        analysis.get_output_file(True)
    from_file = rv.RuvexAnalysis(File.from_data(INPUT))
    from_file.execute()
    assert worker.jobs[-1][0].input == INPUT


def test_model_to_results(rv, objects, worker):
    model = rv.Model()
    concrete = model.create_concrete_material(rv.ConcreteMaterial.C25_30)
    for width in (0.3, 0.4):
        beam = model.create_beam(rv.RectSection(width, 0.6), concrete)
        beam.create_extreme(fundamental=rv.LoadingULS(objects.ResultOfInternalForces(N=-10.0, My=width)))
    analysis = rv.RuvexAnalysis(model.generate_xml_input())
    analysis.execute(timeout=10)
    parser = rv.RcsOutputFileParser(analysis.get_output_file())
    results = {s.id_: s.capacity()[0]["Fu"]["My"] for s in parser.section_results()}
    assert results == {1: 0.6, 2: 0.8}


@pytest.mark.parametrize("message, expected", [
    ("Lumora Vuri link not found", "Lumora Vuri Link not found, please check worker installation on server"),
    ("Missing input", "Input is missing, please check input file"),
    ("Failed creating model", "Vuri model cannot be generated, please check correctness of input file"),
    # A failed calculation is none of the program's known messages.
    ("Failed calculation", "Something went wrong during the execution."),
    ("missing input", "Something went wrong during the execution."),
    ("Missing input.", "Something went wrong during the execution."),
    ("Remove files error 2", "Error removing files, please check worker permissions"),
])
def test_worker_failures(rv, worker, message, expected):
    worker.failure = message
    analysis = rv.RuvexAnalysis(io.BytesIO(INPUT))
    with pytest.raises(ExecutionError) as info:
        analysis.execute(timeout=10)
    assert str(info.value) == expected


def test_program_failures_from_the_input(rv, worker):
    for data, message in ((b"", "Input is missing, please check input file"),
                          (b"not xml", "Vuri model cannot be generated, please check correctness of input file")):
        with pytest.raises(ExecutionError, match=message):
            rv.RuvexAnalysis(io.BytesIO(data)).execute(timeout=10)
    with pytest.raises(TypeError, match="Argument 'message' has incorrect type"):
        rv.RuvexAnalysis(io.BytesIO(INPUT))._handle_execution_error(3)


def test_an_input_that_is_no_file(rv, worker, platform):
    with pytest.raises(AttributeError):
        rv.RuvexAnalysis(b"raw bytes").execute(timeout=10)
    assert not any(job.upload for job in platform.workers.jobs)


def test_a_failed_run_keeps_the_earlier_result(rv, worker):
    analysis = rv.RuvexAnalysis(io.BytesIO(INPUT))
    analysis.execute(timeout=10)
    first = analysis.get_output_file().getvalue()
    worker.failure = "Failed calculation"
    with pytest.raises(ExecutionError):
        analysis.execute(timeout=10)
    assert analysis.get_output_file().getvalue() == first
