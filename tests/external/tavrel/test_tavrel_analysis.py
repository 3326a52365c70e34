"""TavrelAnalysis: the job document the worker receives, the commands and the getters."""

import base64
import io
import logging

import pytest

from lumora.core import File
from lumora.errors import ExecutionError

ZERO = {"x": 0.0, "y": 0.0, "z": 0.0}
EMPTY = {"Functions": [], "Properties": []}
NOT_EXECUTED = "result_content is None, first call .execute() before calling get_output()"


def documented_model(tv):
    """The example model of the model's documentation."""
    model = tv.Model()
    material = model.materials.add_from_catalog("C12/15", tv.Material.DesignCode.EURO_CODE)
    cross_section = model.cross_sections.create_rectangular(0.01, 0.01)
    node_1 = model.nodes.create(0, 0, 0)
    node_2 = model.nodes.create(1, 0, 0)
    beam = model.lines.create(node_1, node_2).define_as_beam(material, cross_section)
    model.node_supports.create_relative_to_member(node_1, stiffness_x=1e10, stiffness_y=1e10, stiffness_z=1e10,
                                                  stiffness_xx=1e10, stiffness_yy=1e10, stiffness_zz=1e10)
    load_case = model.load_cases.create()
    model.loads.create_beam_self_weight(load_case, beam)
    model.results.nodal_displacements([node_2])
    return model


SIX = ["x", "y", "z", "xx", "yy", "zz"]
DOCUMENTED_JOB = {
    "Model": {
        "References": EMPTY,
        "Materials": {"Functions": [["AddFromCatalog", {"NationalDesignCode": 2, "MaterialName": "C12/15"}]],
                      "Properties": []},
        "Nodes": {"Functions": [["Add", ZERO], ["Add", {"x": 1.0, "y": 0.0, "z": 0.0}]], "Properties": []},
        "CrossSections": {"Functions": [["AddRectangular", {"Name": "1", "b": 0.01, "h": 0.01, "Process": 0}]],
                          "Properties": []},
        "Lines": {"Functions": [
            ["Add", {"StartNode": 1, "EndNode": 2, "GeomType": 0, "GeomData": {
                "CircleArc": {"Center": ZERO, "NormalVector": ZERO, "Alfa": 0.0},
                "EllipseArc": {"Center": ZERO, "NormalVector": ZERO, "Alfa": 0.0, "Ratio": 0.0, "StartAlfa": 0.0,
                               "EndAlfa": 0.0}}}],
            ["DefineAsBeam", {"MaterialIndex": 1, "StartCrossSectionIndex": 1, "EndCrossSectionIndex": 1,
                              "StartEccentricity": ZERO, "EndEccentricity": ZERO, "LineIndex": 1}]],
            "Properties": []},
        "Domains": EMPTY,
        "NodesSupports": {"Functions": [["AddNodalBeamRelative", {
            "Stiffnesses": dict.fromkeys(SIX, 1e10), "NonLinearity": dict.fromkeys(SIX, 0),
            "Resistances": dict.fromkeys(SIX, 0.0), "NodeId": 1, "BeamId": 1}]], "Properties": []},
        "LineSupports": EMPTY,
        "LoadCases": {"Functions": [["Add", {"Name": "1", "LoadCaseType": 0}]], "Properties": []},
        "Loads": {"Functions": [["AddBeamSelfWeight", {"LineId": 1, "LoadCaseId": 1}]], "Properties": []},
        "LoadCombinations": EMPTY,
        "Calculation": {"Functions": [["LinearAnalysis", {"UserInteraction": 1}]], "Properties": []},
    },
    "Results": {
        "LoadCombinations": [],
        "LoadCases": [1],
        "Forces": EMPTY,
        "Displacements": {"Functions": [["NodalDisplacementByLoadCaseId", {"NodeId": 2}]], "Properties": []},
        "Sections": EMPTY,
    },
    "command": "Run",
    "version": 1,
    "execution_timeout": 10,
}


def content(analysis):
    return analysis._generate_job_content()._serialize()


class TestJobContent:
    @pytest.mark.parametrize("flags, command", [
        ({}, "Run"), ({"return_model": True}, "RunReturnModel"), ({"return_results": 1, "return_model": "yes"},
                                                                  "RunReturnModel"),
        ({"return_results": False, "return_model": True}, "CreateModel"),
        ({"return_results": "", "return_model": [0]}, "CreateModel"),
    ])
    def test_the_command_follows_the_flags(self, tv, flags, command):
        assert content(tv.TavrelAnalysis(tv.Model(), **flags))["command"] == command

    @pytest.mark.parametrize("flags", [{"return_results": False}, {"return_results": 0, "return_model": ""}])
    def test_without_results_or_model_there_is_nothing_to_run(self, tv, flags):
        model = tv.Model()
        analysis = tv.TavrelAnalysis(model, **flags)
        with pytest.raises(ValueError, match=r"^At least one of 'return_results' or 'return_model' should be True\.$"):
            analysis._generate_job_content()
        assert model._calculations._serialize() == EMPTY

    def test_keys_ids_and_late_requests(self, tv):
        model = tv.Model()
        analysis = tv.TavrelAnalysis(model)
        assert (analysis._model, analysis._return_results, analysis._return_model, analysis._report_template) == \
            (model, True, False, None)
        assert (analysis._queue_name, analysis._version, analysis._result_content) == ("tavrel", 1, None)
        empty = content(analysis)
        assert list(empty) == ["Model", "Results", "command"] and list(analysis._job_content) == \
            ["Model", "Results", "command", "version"]
        assert empty["Results"] == {"LoadCombinations": [], "LoadCases": [], "Forces": EMPTY,
                                    "Displacements": EMPTY, "Sections": EMPTY}
        cases = [model.load_cases.create(), model.load_cases.create()]
        model.load_combinations.create(tv.LoadCombination.Type.ULS, {cases[1]: 1.5})
        model.results.nodal_displacements([model.nodes.create(0, 0, 0)])
        later = content(analysis)["Results"]
        assert (later["LoadCombinations"], later["LoadCases"]) == ([1], [1, 2])
        assert later["Displacements"]["Functions"] == [("NodalDisplacementByLoadCaseId", {"NodeId": 1})]

    @pytest.mark.parametrize("template, text", [
        (io.BytesIO(b"report"), base64.b64encode(b"report").decode()),
        (io.BytesIO(b""), ""),
        (File.from_data(b"\x00\xffdocx"), base64.b64encode(b"\x00\xffdocx").decode()),
    ])
    def test_the_report_template_goes_along_as_base64(self, tv, template, text):
        if isinstance(template, io.BytesIO):
            template.read()  # the whole stream is sent wherever it was left
        job = content(tv.TavrelAnalysis(tv.Model(), report_template=template))
        assert list(job) == ["Model", "Results", "command", "report_template"] and job["report_template"] == text


@pytest.fixture
def run(tv, platform):
    """Runs an analysis of `model` on the local worker scripted with `answer`; returns the analysis."""

    def run_analysis(model, answer=None, **flags):
        platform.tavrel.script(**(answer or {}))
        analysis = tv.TavrelAnalysis(model, **flags)
        analysis.execute(timeout=10)
        return analysis

    return run_analysis


class TestOnTheWorker:
    def test_the_worker_receives_the_documented_model(self, tv, platform, run):
        run(documented_model(tv))
        assert platform.tavrel.last_job.content == DOCUMENTED_JOB

    def test_each_run_records_one_more_linear_analysis(self, tv, platform, run):
        model = documented_model(tv)
        analysis = run(model)
        analysis.execute(timeout=10)
        first, second = (job.content for job in platform.tavrel.jobs)
        assert first == DOCUMENTED_JOB
        linear = DOCUMENTED_JOB["Model"]["Calculation"]["Functions"]
        assert second["Model"]["Calculation"]["Functions"] == linear * 2
        second["Model"]["Calculation"] = DOCUMENTED_JOB["Model"]["Calculation"]
        assert second == DOCUMENTED_JOB

    def test_nothing_to_run_is_refused_before_anything_is_uploaded(self, tv, platform):
        platform.tavrel.script()
        with pytest.raises(ValueError, match="^At least one of 'return_results'"):
            tv.TavrelAnalysis(tv.Model(), return_results=False).execute(timeout=10)
        assert [job.upload for job in platform.workers.jobs] == [None]

    def test_results_and_files(self, tv, run):
        results = {"Forces": {"1": [1.5]}, "Displacements": {"2": [0.1]}, "Sections": {}}
        analysis = run(tv.Model(), {"results": results, "model_file": b"model", "result_file": "result"},
                       return_model=True)
        assert analysis.get_results() == results and list(analysis.get_results()) == list(results)
        assert analysis.get_results() is not analysis.get_results()
        model_file = analysis.get_model_file()
        assert isinstance(model_file, io.BytesIO) and model_file.getvalue() == b"model"
        as_file = analysis.get_result_file(as_file=True)
        assert isinstance(as_file, File) and as_file.getvalue_binary() == b"result"
        assert analysis.get_model_file() is not model_file

    def test_an_empty_file_entry_is_no_file(self, tv, run, caplog):
        caplog.set_level(logging.ERROR)
        analysis = run(tv.Model(), {"model_file": b"", "result_file": b"result"}, return_model=True)
        assert analysis.get_model_file(as_file=True) is None and analysis.get_model_file() is None
        created = run(tv.Model(), {"model_file": b"m"}, return_results=False, return_model=True)
        assert created.get_results() == {} and created.get_model_file().getvalue() == b"m"
        logged = [r for r in caplog.records if r.getMessage() == NOT_EXECUTED]
        assert len(logged) == 2 and all(r.levelno == logging.ERROR for r in logged)

    @pytest.mark.parametrize("getter, flags, message", [
        ("get_model_file", {}, "The model is not available when return_model = False"),
        ("get_result_file", {"return_results": False, "return_model": True},
         "The result file is not available when return_results = False"),
    ])
    def test_a_file_that_was_not_asked_for(self, tv, run, getter, flags, message):
        with pytest.raises(ValueError, match=f"^{message}$"):
            getattr(tv.TavrelAnalysis(tv.Model(), **flags), getter)()
        analysis = run(tv.Model(), {"model_file": b"m", "result_file": b"r"}, **flags)
        with pytest.raises(ValueError, match=f"^{message}$"):
            getattr(analysis, getter)(as_file=True)

    @pytest.mark.parametrize("getter", ["get_results", "get_model_file", "get_result_file"])
    def test_getters_before_execute(self, tv, getter, caplog):
        analysis = tv.TavrelAnalysis(tv.Model(), return_model=True)
        with pytest.raises(ValueError, match=r"^result_content is None, first call \.execute\(\)"):
            getattr(analysis, getter)()
        assert NOT_EXECUTED in caplog.text

    def test_a_result_without_a_file_entry_or_with_a_null_one(self, tv, platform):
        platform.workers.script("tavrel", result={"Forces": {}, "ResultFile": None})
        analysis = tv.TavrelAnalysis(tv.Model(), return_model=True)
        analysis.execute(timeout=10)
        with pytest.raises(KeyError):
            analysis.get_model_file()
        assert analysis.get_result_file() is None and analysis.get_result_file(as_file=True) is None
        assert analysis.get_results() == {"Forces": {}}

    def test_a_failed_job(self, tv, platform):
        platform.tavrel.script(status="FAILED", message="Tavrel crashed")
        with pytest.raises(ExecutionError, match=r"^Something went wrong during the execution\.$"):
            tv.TavrelAnalysis(documented_model(tv)).execute(timeout=10)
