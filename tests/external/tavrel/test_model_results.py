"""The calculation and result interfaces and the model map."""

import numpy as np
import pytest

from lumora.errors import ModelError

MODEL_KEYS = ["References", "Materials", "Nodes", "CrossSections", "Lines", "Domains", "NodesSupports",
              "LineSupports", "LoadCases", "Loads", "LoadCombinations", "Calculation"]
EMPTY = {"Functions": [], "Properties": []}
LINEAR = ("LinearAnalysis", {"UserInteraction": 1})


def functions(serialized):
    return [(name, params) for name, params in serialized["Functions"]]


@pytest.fixture
def model(tv):
    return tv.Model()


@pytest.fixture
def frame(tv, model):
    """Three nodes, two beams on lines 2 and 3 (line 1 stays a line), supports, cases, combinations, sections."""
    material = model.materials.add_from_catalog("S235", tv.Material.DesignCode.EURO_CODE)
    css = model.cross_sections.create_circular(0.2)
    n = [model.nodes.create(i, 0, 0) for i in range(4)]
    model.lines.create(n[0], n[1])
    m3 = model.lines.create(n[2], n[3]).define_as_beam(material, css)
    m2 = model.lines.create(n[1], n[2]).define_as_beam(material, css)
    s1 = model.node_supports.create_relative_to_member(n[3])
    cases = [model.load_cases.create(), model.load_cases.create()]
    combos = [model.load_combinations.create(tv.LoadCombination.Type.ULS, {cases[0]: 1.2}),
              model.load_combinations.create(tv.LoadCombination.Type.SLS_1, {cases[1]: 1})]
    sections = [model.sections.create((0, 0, 0), (1, 0, 0), (0, 0, 1)),
                model.sections.create((1, 0, 0), (2, 0, 0), (0, 0, 1))]
    return n, (m3, m2), s1, cases, combos, sections


class TestCalculation:
    def test_records_one_linear_analysis_per_call(self, tv):
        calculation = tv._CalculationInterface()
        assert calculation._serialize() == EMPTY
        calculation.create_linear_analysis()
        calculation.create_linear_analysis()
        assert functions(calculation._serialize()) == [LINEAR, LINEAR]
        assert calculation._serialize()["Properties"] == []
        assert calculation.instructions.serialize() == calculation._serialize()


class TestResults:
    def test_per_object_requests(self, tv, model, frame):
        n, (m3, m2), s1, *_ = frame
        results = model.results
        results.nodal_displacements()
        results.nodal_displacements([n[1], n[1]], by_load_case=False)
        results.nodal_displacements([])
        results.nodal_support_forces()
        results.line_forces([m2], by_load_case=0)
        results.line_forces()
        model.nodes.create(9, 9, 9)  # later objects are not in earlier requests
        serialized = results._serialize()
        assert list(serialized) == ["Forces", "Displacements", "Sections"]
        assert functions(serialized["Displacements"]) == \
            [("NodalDisplacementByLoadCaseId", {"NodeId": i}) for i in (1, 2, 3, 4)] + \
            [("NodalDisplacementByLoadCombinationId", {"NodeId": 2})] * 2
        assert functions(serialized["Forces"]) == [
            ("NodalSupportForceByLoadCaseId", {"NodalSupportId": 1}),
            ("LineForcesByLoadCombinationId", {"LineId": 3}),
            ("LineForcesByLoadCaseId", {"LineId": 2}),
            ("LineForcesByLoadCaseId", {"LineId": 3}),
        ]
        assert serialized["Forces"]["Properties"] == [] and serialized["Displacements"]["Properties"] == []

    def test_a_new_model_requests_nothing(self, tv, model):
        model.results.line_forces()
        model.sections.create((0, 0, 0), (1, 0, 0), (0, 0, 1))
        serialized = model.results._serialize()
        assert serialized["Forces"] == EMPTY and serialized["Displacements"] == EMPTY
        assert [name for name, _ in functions(serialized["Sections"])] == ["Add"]

    def test_section_requests_run_combination_by_combination(self, tv, model, frame):
        *_, combos, (s1, s2) = frame
        model.results.section_surface_forces(None, combos)
        model.results.section_surface_stresses([s2], [combos[1]], np.int64(2))
        model.results.section_surface_stresses(None, [])
        later = model.sections.create((5, 0, 0), (6, 0, 0), (0, 0, 1))
        recorded = functions(model.results._serialize()["Sections"])
        assert [name for name, _ in recorded] == ["Add", "Add"] + \
            ["GetSegmentChainSurfaceForcesByLoadCombinationId"] * 4 + \
            ["GetSegmentChainSurfaceStressesByLoadCombinationId", "Add"]
        fixed = {"LoadLevelOrModeShapeOrTimeStep": 1, "AnalysisType": 0}
        assert [params for _, params in recorded[2:7]] == [
            {"Index": 1, "ChainIndex": 1, "LoadCombinationId": 1, **fixed},
            {"Index": 2, "ChainIndex": 1, "LoadCombinationId": 1, **fixed},
            {"Index": 1, "ChainIndex": 1, "LoadCombinationId": 2, **fixed},
            {"Index": 2, "ChainIndex": 1, "LoadCombinationId": 2, **fixed},
            {"Index": 2, "ChainIndex": 2, "LoadCombinationId": 2, **fixed},
        ]
        assert list(recorded[2][1]) == ["Index", "ChainIndex", "LoadCombinationId", "LoadLevelOrModeShapeOrTimeStep",
                                        "AnalysisType"]
        assert later.id == 3 and type(recorded[6][1]["ChainIndex"]) is int

    def test_any_object_with_an_id_is_recorded_by_it(self, tv, model, frame):
        *_, cases, combos, sections = frame
        model.results.section_surface_forces([sections[1]], [combos[0], cases[1]])
        recorded = functions(model.results._serialize()["Sections"])[2:]
        assert [(p["Index"], p["LoadCombinationId"]) for _, p in recorded] == [(2, combos[0].id), (2, cases[1].id)]

    @pytest.mark.parametrize("request_, key, kept", [
        (lambda r, n: r.nodal_displacements([n[0], object()]), "Displacements", 1),
        (lambda r, n: r.nodal_support_forces(5), "Forces", 0),
        (lambda r, n: r.section_surface_forces(None, None), "Sections", 0),
        (lambda r, n: r.section_surface_forces([r._sections[0], "no id"], r._sections), "Sections", 1),
    ])
    def test_a_failed_request_keeps_the_calls_made_before_it(self, tv, model, frame, request_, key, kept):
        before = {k: list(v["Functions"]) for k, v in model.results._serialize().items()}
        with pytest.raises((AttributeError, TypeError)):
            request_(model.results, frame[0])
        after = {k: v["Functions"] for k, v in model.results._serialize().items()}
        assert len(after[key]) == len(before[key]) + kept
        assert after[key][:len(before[key])] == before[key] and all(after[k] == before[k] for k in after if k != key)


class TestModel:
    def test_a_new_model_serialises_its_eleven_interfaces_and_one_analysis(self, tv, model):
        serialized = model._serialize()
        assert list(serialized) == MODEL_KEYS
        assert all(serialized[k] == EMPTY for k in MODEL_KEYS[:-1])
        assert functions(serialized["Calculation"]) == [LINEAR]

    def test_each_serialisation_records_one_more_analysis(self, tv, model, frame):
        first = model._serialize()
        assert functions(first["Calculation"]) == [LINEAR]
        second = model._serialize()
        assert functions(second["Calculation"]) == [LINEAR] * 2
        assert {k: v for k, v in first.items() if k != "Calculation"} == \
            {k: v for k, v in second.items() if k != "Calculation"}
        assert model._calculations._serialize() == second["Calculation"]

    def test_sections_and_results_stay_out_of_the_model_map(self, tv, model, frame):
        before = model._serialize()
        before.pop("Calculation")
        model.results.nodal_displacements()
        model.results.section_surface_forces(None, frame[4])
        model.sections.create((0, 1, 0), (1, 1, 0), (0, 0, 1))
        after = model._serialize()
        assert functions(after.pop("Calculation")) == [LINEAR] * 2 and after == before

    def test_the_model_owns_one_of_each_interface(self, tv, model):
        names = ["references", "materials", "nodes", "cross_sections", "lines", "domains", "node_supports",
                 "line_supports", "load_cases", "loads", "load_combinations", "sections", "results"]
        other = tv.Model()
        for name in names:
            assert getattr(model, name) is getattr(model, name) is getattr(model, "_" + name)
            assert getattr(model, name) is not getattr(other, name)
            with pytest.raises(AttributeError):
                setattr(model, name, None)
            with pytest.raises(AttributeError):
                delattr(model, name)
        assert model.node_supports._lines is model.lines
        assert [model.results._nodes, model.results._node_supports, model.results._lines, model.results._sections] \
            == [model.nodes, model.node_supports, model.lines, model.sections]
        assert isinstance(model._calculations, tv._CalculationInterface)

    def test_members_defined_later_are_found_by_the_supports(self, tv, model):
        n1, n2 = model.nodes.create(0, 0, 0), model.nodes.create(1, 0, 0)
        with pytest.raises(ModelError):
            model.node_supports.create_relative_to_member(n1)
        model.lines.create(n1, n2).define_as_beam(model.materials.add_from_catalog("C", tv.Material.DesignCode.OTHER),
                                                  model.cross_sections.create_circular(0.1))
        assert model.node_supports.create_relative_to_member(n1).id == 1
