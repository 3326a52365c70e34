"""The object interfaces of a Tavrel model: numbering, names, container behaviour, recorded calls."""

import numpy as np
import pytest

from lumora.errors import ModelError

ZERO = {"x": 0.0, "y": 0.0, "z": 0.0}


def calls(interface):
    return [list(pair) for pair in interface._serialize()["Functions"]]


def properties(interface):
    return [list(pair) for pair in interface._serialize()["Properties"]]


@pytest.fixture
def model(tv):
    return tv.Model()


@pytest.fixture
def beam_model(tv, model):
    """Two nodes, one line defined as a beam with a catalogue material and a rectangle."""
    material = model.materials.add_from_catalog("C30/37", tv.Material.DesignCode.EURO_CODE)
    css = model.cross_sections.create_rectangular(0.3, 0.5)
    n1, n2 = model.nodes.create(0, 0, 0), model.nodes.create(5, 0, 0)
    line = model.lines.create(n1, n2)
    member = line.define_as_beam(material, css)
    return model, material, css, n1, n2, line, member


class TestContainers:
    def test_a_new_interface_is_empty(self, tv, model):
        for interface in (model.nodes, model.load_cases, model.references):
            assert len(interface) == 0 and list(interface) == []
            assert None not in interface and 1 not in interface and [] not in interface
            with pytest.raises(IndexError):
                interface[0]
            assert interface._serialize() == {"Functions": [], "Properties": []}

    def test_positions_ranges_iteration_and_identity(self, tv, model):
        nodes = [model.nodes.create(i, 0, 0) for i in range(3)]
        assert [n.id for n in nodes] == [1, 2, 3]
        assert model.nodes[0] is nodes[0] and model.nodes[-1] is nodes[2]
        assert model.nodes[1:3] == nodes[1:] and model.nodes[5:9] == []
        with pytest.raises(IndexError):
            model.nodes[3]
        with pytest.raises(TypeError):
            model.nodes["1"]
        first, second = list(model.nodes), list(model.nodes)
        assert first == nodes and first is not second
        assert all(n in model.nodes for n in nodes) and nodes[0] not in model.lines
        other = tv.Model().nodes.create(0, 0, 0)
        assert other.id == 1 and other not in model.nodes
        assert tv.Node(1, 0, 0, 0) not in model.nodes
        line = model.lines.create(nodes[0], nodes[1])
        assert line.id == 1 and model.load_cases.create().id == 1 and line in model.lines


class TestNodesAndCrossSections:
    def test_nodes_record_floats(self, tv, model):
        node = model.nodes.create(0, 0, 5)
        assert node.z == 5.0 and calls(model.nodes) == [["Add", {"x": 0.0, "y": 0.0, "z": 5.0}]]
        assert type(calls(model.nodes)[0][1]["x"]) is float
        model.nodes.create(np.int64(1), np.float32(2), 3)
        assert [type(v) for v in calls(model.nodes)[1][1].values()] == [float] * 3

    def test_cross_sections_share_one_numbering_and_name_space(self, tv, model):
        rect = model.cross_sections.create_rectangular(0.3, 0.5)
        circle = model.cross_sections.create_circular(0.4)
        welded = model.cross_sections.create_rectangular(1, 2, process=tv.CrossSection.Process.WELDED, name="")
        assert [(c.id, c.name) for c in (rect, circle, welded)] == [(1, "1"), (2, "2"), (3, "3")]
        assert calls(model.cross_sections) == [
            ["AddRectangular", {"Name": "1", "b": 0.3, "h": 0.5, "Process": 0}],
            ["AddCircle", {"Name": "2", "d": 0.4}],
            ["AddRectangular", {"Name": "3", "b": 1.0, "h": 2.0, "Process": 2}],
        ]
        with pytest.raises(ModelError, match="^Cross-section with name '1' already exists$"):
            model.cross_sections.create_circular(0.3, name="1")
        with pytest.raises(AttributeError):
            model.cross_sections.create_rectangular(0.3, 0.5, process=2)
        assert len(model.cross_sections) == 3 and len(calls(model.cross_sections)) == 3
        assert model.cross_sections.create_circular(0.1, name="HEA 200").id == 4


class TestMaterials:
    REQUIRED = dict(e_x=30e6, nu_x=0.2, rho=2500, f_ck=30000, gamma_c=1.5, alpha_cc=1)

    def test_concrete_takes_x_values_for_left_out_directions(self, tv, model):
        material = model.materials.create_concrete_eurocode(**self.REQUIRED)
        assert (material.id, material.name) == (1, "1")
        assert calls(model.materials) == [["AddConcrete_EuroCode", {
            "NationalDesignName": "", "MaterialDesignName": "", "Name": "1", "FillColour": 0, "ContourColour": 0,
            "Ex": 30e6, "Ey": 30e6, "Ez": 30e6, "Nux": 0.2, "Nuy": 0.2, "Nuz": 0.2, "Alfax": 0.0, "Alfay": 0.0,
            "Alfaz": 0.0, "Rho": 2500.0, "Fck": 30000.0, "GammaC": 1.5, "Alfacc": 1.0, "Fit": 0.0}]]
        recorded = calls(model.materials)[0][1]
        assert list(recorded)[:6] == ["NationalDesignName", "MaterialDesignName", "Name", "FillColour",
                                      "ContourColour", "Ex"]
        assert type(recorded["Rho"]) is float and type(recorded["FillColour"]) is int

    def test_given_directions_are_written_as_given(self, tv, model):
        model.materials.create_concrete_eurocode(**self.REQUIRED, e_y=0, nu_z=np.float64(0.7), alpha_y=np.int64(3),
                                                 material_code="C30/37", name="")
        recorded = calls(model.materials)[0][1]
        assert (recorded["Ey"], recorded["Ez"], recorded["Nuz"], recorded["Alfay"]) == (0, 30e6, 0.7, 3)
        assert type(recorded["Ey"]) is int and type(recorded["Nuz"]) is float and type(recorded["Alfay"]) is int
        assert recorded["MaterialDesignName"] == "C30/37" and recorded["Name"] == "1"

    def test_names(self, tv, model):
        code = tv.Material.DesignCode.EURO_CODE
        catalog = model.materials.add_from_catalog("2", code)
        again = model.materials.add_from_catalog("2", code)
        assert (catalog.id, again.id, again.name) == (1, 2, "2")
        # The automatic name passes over names that are taken.
        concrete = model.materials.create_concrete_eurocode(**self.REQUIRED)
        assert (concrete.id, concrete.name) == (3, "3")
        for taken in ("2", "3"):
            with pytest.raises(ModelError, match=f"^Material with name '{taken}' already exists$"):
                model.materials.create_concrete_eurocode(**self.REQUIRED, name=taken)
        assert len(model.materials) == 3 and [c[0] for c in calls(model.materials)] == \
            ["AddFromCatalog", "AddFromCatalog", "AddConcrete_EuroCode"]
        assert calls(model.materials)[0] == ["AddFromCatalog", {"NationalDesignCode": 2, "MaterialName": "2"}]
        assert model.materials.add_from_catalog(None, code).name is None


class TestReferences:
    def test_references_share_one_numbering(self, tv, model):
        point = model.references.create_point(1, 2, 3)
        vector = model.references.create_vector([0, 0, 0], (0, 0, 1, 7))
        assert (point.id, vector.id, len(model.references)) == (1, 2, 2)
        assert isinstance(point, tv._ReferencePoint) and (point.x, point.y, point.z) == (1.0, 2.0, 3.0)
        (_, first), (name, second) = calls(model.references)
        assert name == "Add" and list(second) == ["Item"] and list(second["Item"]) == ["ReferenceType", "ReferenceData"]
        assert first["Item"]["ReferenceType"] == 1 and first["Item"]["ReferenceData"]["Point"]["P"] == \
            {"x": 1.0, "y": 2.0, "z": 3.0}
        assert second["Item"] == {"ReferenceType": 2, "ReferenceData": {
            "Point": {"P": ZERO}, "Vector": {"P1": ZERO, "P2": {"x": 0.0, "y": 0.0, "z": 1.0}},
            "Axis": {"P1": ZERO, "P2": ZERO}, "Plane": {"P1": ZERO, "P2": ZERO, "P3": ZERO}, "Beta": {"Beta": 0.0}}}

    def test_a_reference_that_cannot_be_serialised_is_not_kept(self, tv, model):
        with pytest.raises(IndexError):
            model.references.create_vector((0, 0), (0, 0, 1))
        with pytest.raises(TypeError):
            model.references.create_plane((0, 0, 0), (0, "y", 0), (0, 0, 1))
        assert len(model.references) == 0 and calls(model.references) == []
        angle = model.references.create_angle(2)
        assert angle.id == 1 and calls(model.references)[0][1]["Item"]["ReferenceData"]["Beta"] == {"Beta": 2.0}
        assert model.references.create_axis((0, 0, 0), (1, 0, 0)).id == 2


class TestLines:
    def test_straight_and_curved_lines(self, tv, model):
        n1, n2 = model.nodes.create(0, 0, 0), model.nodes.create(2, 0, 0)
        model.lines.create(n1, n2)
        model.lines.create(n1, n2, tv.CircleArc((1, 0, 0), (0, 0, 1), 3.14))
        ellipse = {"Center": ZERO, "NormalVector": ZERO, "Alfa": 0.0, "Ratio": 0.0, "StartAlfa": 0.0, "EndAlfa": 0.0}
        assert calls(model.lines) == [
            ["Add", {"StartNode": 1, "EndNode": 2, "GeomType": 0, "GeomData": {
                "CircleArc": {"Center": ZERO, "NormalVector": ZERO, "Alfa": 0.0}, "EllipseArc": ellipse}}],
            ["Add", {"StartNode": 1, "EndNode": 2, "GeomType": 1, "GeomData": {
                "CircleArc": {"Center": {"x": 1.0, "y": 0.0, "z": 0.0}, "NormalVector": {"x": 0.0, "y": 0.0, "z": 1.0},
                              "Alfa": 3.14}, "EllipseArc": ellipse}}],
        ]
        with pytest.raises(IndexError):
            model.lines.create(n1, n2, tv.CircleArc((1, 0), (0, 0, 1), 1))
        assert len(model.lines) == 2

    def test_beams(self, tv, beam_model):
        model, material, css, n1, n2, line, member = beam_model
        other = model.cross_sections.create_circular(0.2)
        second_line = model.lines.create(n2, model.nodes.create(9, 0, 0))
        third_line = model.lines.create(n1, n2)
        tapered = third_line.define_as_beam(material, css, other)
        assert (member.id, member._type, tapered.id) == (1, tv.Member._Type.BEAM, 3)
        assert calls(model.lines)[1] == ["DefineAsBeam", {
            "MaterialIndex": 1, "StartCrossSectionIndex": 1, "EndCrossSectionIndex": 1,
            "StartEccentricity": ZERO, "EndEccentricity": ZERO, "LineIndex": 1}]
        assert calls(model.lines)[-1][1]["EndCrossSectionIndex"] == 2
        assert list(model.lines) == [line, second_line, third_line]
        assert list(model.lines._members.values()) == [member, tapered]

    def test_the_local_z_reference_must_be_a_vector(self, tv, beam_model):
        model, material, css, n1, n2, line, member = beam_model
        refs = model.references
        for wrong in (refs.create_point(0, 0, 1), refs.create_axis((0, 0, 0), (0, 0, 1)),
                      refs.create_plane((0, 0, 0), (1, 0, 0), (0, 1, 0)), refs.create_angle(1)):
            with pytest.raises(ModelError, match="^reference must be of type 'vector'$"):
                line.define_as_beam(material, css, local_z_reference=wrong)
        assert len(calls(model.lines)) == 2 and properties(model.lines) == []
        assert model.lines._members[1] is member
        vector = refs.create_vector((0, 0, 0), (0, 0, 1))
        again = line.define_as_beam(material, css, local_z_reference=vector)
        assert properties(model.lines) == [["Reference", {"ReferenceIndex": 5, "LineIndex": 1}]]
        assert [c[0] for c in calls(model.lines)] == ["Add", "DefineAsBeam", "DefineAsBeam"]
        assert list(model.lines._members.items()) == [(1, again)]

    @pytest.mark.parametrize("falsy", [{"__bool__": lambda self: False}, {"__len__": lambda self: 0}],
                             ids=["bool", "len"])
    def test_given_objects_count_whatever_their_truth(self, tv, beam_model, falsy):
        model, material, css, n1, n2, line, member = beam_model
        arc = type("Arc", (tv.CircleArc,), falsy)((1, 0, 0), (0, 0, 1), 2.0)
        end = type("Css", (tv.CrossSection,), falsy)(7, "end")
        vector = type("Vector", (tv._ReferenceVector,), falsy)(9, (0, 0, 0), (0, 0, 1))
        assert not arc and not end and not vector
        curved = model.lines.create(n1, n2, arc)
        curved.define_as_beam(material, css, end, local_z_reference=vector)
        add, beam = calls(model.lines)[-2:]
        assert add[1]["GeomType"] == 1 and add[1]["GeomData"]["CircleArc"]["Alfa"] == 2.0
        assert (beam[1]["StartCrossSectionIndex"], beam[1]["EndCrossSectionIndex"]) == (1, 7)
        assert properties(model.lines) == [["Reference", {"ReferenceIndex": 9, "LineIndex": 2}]]

    def test_split_records_the_number_unchanged(self, tv, beam_model):
        model, *_, line, member = beam_model
        for n in (1, 0, -3, np.int64(4)):
            assert line.split_by_number(n) is None
        assert [c[1] for c in calls(model.lines)[2:]] == [{"N": n, "LineIndex": 1} for n in (1, 0, -3, 4)]
        assert type(calls(model.lines)[-1][1]["N"]) is int and len(model.lines) == 1


class TestSupports:
    def test_node_support_with_defaults(self, tv, beam_model):
        model, *_, n1, n2, line, member = beam_model
        support = model.node_supports.create_relative_to_member(n2)
        six = ["x", "y", "z", "xx", "yy", "zz"]
        assert support.id == 1 and calls(model.node_supports) == [["AddNodalBeamRelative", {
            "Stiffnesses": dict.fromkeys(six, 0.0), "NonLinearity": dict.fromkeys(six, 0),
            "Resistances": dict.fromkeys(six, 0.0), "NodeId": 2, "BeamId": 1}]]
        second = model.node_supports.create_relative_to_member(
            n2, stiffness_x=5, resistance_zz=1, non_linearity_yy=tv.LineSupport.NonLinearity.TENSION_ONLY)
        recorded = calls(model.node_supports)[1][1]
        assert second.id == 2 and recorded["Stiffnesses"]["x"] == 5.0 and type(recorded["Stiffnesses"]["x"]) is float
        assert recorded["NonLinearity"]["yy"] == 1 and recorded["Resistances"]["zz"] == 1.0

    @pytest.mark.parametrize("layout, message", [
        ("chain", "cannot create a nodal support on a node that is part of 2 or more members"),
        ("loop", "cannot create a nodal support on a node that is part of 2 or more members"),
        ("no member", "node is not part of a member (line)"),
        ("twin node", "node is not part of a member (line)"),
        ("other kind", "node is not part of a member of one of following types: (beam, rib)"),
    ])
    def test_node_support_refusals(self, tv, beam_model, layout, message):
        model, material, css, n1, n2, line, member = beam_model
        if layout == "chain":
            model.lines.create(n2, model.nodes.create(9, 0, 0)).define_as_beam(material, css)
            node = n2
        elif layout == "loop":
            node = model.nodes.create(7, 7, 7)
            model.lines.create(node, node).define_as_beam(material, css)
        elif layout == "no member":
            node = model.nodes.create(3, 3, 3)
            model.lines.create(node, n1)
        elif layout == "twin node":
            node = model.nodes.create(0, 0, 0)
        else:
            member._type = "truss"
            node = n1
        with pytest.raises(ModelError) as raised:
            model.node_supports.create_relative_to_member(node)
        assert str(raised.value) == message
        assert len(model.node_supports) == 0 and calls(model.node_supports) == []

    def test_the_member_found_is_the_one_defined_last(self, tv, beam_model):
        model, material, css, n1, n2, line, member = beam_model
        again = line.define_as_beam(material, model.cross_sections.create_circular(0.1))
        assert model.node_supports._find_node_member(n1) is again
        with pytest.raises(ModelError, match="^node is not part of a member"):
            tv.Model().node_supports.create_relative_to_member(n1)

    def test_the_member_look_up_also_works_through_the_members_alone(self, tv, beam_model):
        model, *_, n1, n2, line, member = beam_model

        class Lines:  # a stand-in for the line interface: its member map alone
            _members = {1: member}

        supports = tv.NodeSupportInterface(Lines())
        assert supports._find_node_member(n2) is member
        Lines._members = {1: member, 2: tv.Member(tv.Line(2, None, n2, n2), tv.Member._Type.RIB)}
        with pytest.raises(ModelError, match="2 or more members"):
            supports._find_node_member(n2)

    def test_line_supports(self, tv, beam_model):
        model, material, css, n1, n2, line, member = beam_model
        support = model.line_supports.create_on_member(
            member, 1, 2, 3, non_linearity_z=tv.LineSupport.NonLinearity.TENSION_ONLY, resistance_fy=4)
        assert support.id == 1 and calls(model.line_supports) == [["AddBeamElasticFoundation", {
            "BeamId": 1, "StiffnessesXYZ": {"x": 1.0, "y": 2.0, "z": 3.0},
            "NonLinearityXYZ": {"x": 0, "y": 0, "z": 1}, "ResistancesXYZ": {"x": 0.0, "y": 4.0, "z": 0.0}}]]
        rib = tv.Member(line, tv.Member._Type.RIB)
        with pytest.raises(ModelError, match="^member must be of type 'beam'$"):
            model.line_supports.create_on_member(rib, 1, 1, 1)
        assert model.line_supports.create_on_member(member, 0, 0, 0).id == 2


class TestLoadCasesAndCombinations:
    def test_load_cases(self, tv, model):
        first = model.load_cases.create()
        assert (first.id, first.name) == (1, "1") and calls(model.load_cases) == \
            [["Add", {"Name": "1", "LoadCaseType": 0}]]
        assert model.load_cases.create(name="").name == "2"
        assert model.load_cases.create("Wind").name == "Wind" and model.load_cases.create("wind").id == 4

    def test_an_automatic_name_that_is_taken_is_refused(self, tv, model):
        assert model.load_cases.create("2").id == 1
        with pytest.raises(ModelError, match="^Load case with name '2' already exists$"):
            model.load_cases.create()
        assert model.load_cases.create("x").id == 2 and model.load_cases.create().name == "3"
        assert [c[1]["Name"] for c in calls(model.load_cases)] == ["2", "x", "3"]

    def test_combinations(self, tv, model):
        dead, live = model.load_cases.create("Dead"), model.load_cases.create("Live")
        types = tv.LoadCombination.Type
        sls = model.load_combinations.create(types.SLS_CHAR, {live: 1.35, dead: 1})
        uls = model.load_combinations.create(types.SLS_1, {}, name="ULS")
        typed = model.load_combinations.create(types.ULS, {dead: np.float64(1.2), live: np.int64(2)})
        assert [(c.id, c.name) for c in (sls, uls, typed)] == [(1, "1"), (2, "ULS"), (3, "3")]
        assert calls(model.load_combinations) == [
            ["Add", {"Name": "1", "CombinationType": 1, "Factors": [1.35, 1], "LoadCaseIds": [2, 1]}],
            ["Add", {"Name": "ULS", "CombinationType": 1, "Factors": [], "LoadCaseIds": []}],
            ["Add", {"Name": "3", "CombinationType": 4, "Factors": [1.2, 2], "LoadCaseIds": [1, 2]}],
        ]
        factors = calls(model.load_combinations)[2][1]["Factors"]
        assert [type(f) for f in factors] == [float, int] and type(calls(model.load_combinations)[0][1]["Factors"][1]) is int
        with pytest.raises(ModelError, match="^Load combination with name 'ULS' already exists$"):
            model.load_combinations.create(types.ULS, {}, name="ULS")
        with pytest.raises(AttributeError):
            model.load_combinations.create(types.ULS, [dead])
        with pytest.raises(AttributeError):
            model.load_combinations.create(types.ULS, {object(): 1})
        assert len(model.load_combinations) == 3 and model.load_combinations.create(types.OTHER, {}).id == 4

    def test_combination_parameters_are_read_in_their_order(self, tv, model):
        seen = []

        class Recorded:
            def __init__(self, **attributes):
                self.attributes = attributes

            def __getattr__(self, attribute):
                seen.append(attribute)
                if attribute not in self.attributes:
                    raise AttributeError(attribute)
                return self.attributes[attribute]

        class Factors(dict):
            def values(self):
                seen.append("values")
                return super().values()

            def keys(self):
                seen.append("keys")
                return super().keys()

        combination = model.load_combinations.create(
            Recorded(value=3), Factors({Recorded(id=2): 1.5, Recorded(id=1): 0.9}), name="Q")
        assert seen == ["value", "values", "keys", "id", "id"]
        assert calls(model.load_combinations) == [
            ["Add", {"Name": "Q", "CombinationType": 3, "Factors": [1.5, 0.9], "LoadCaseIds": [2, 1]}]]
        assert combination.id == 1

    # The first failing read is the one reported; nothing is recorded and the next id stays free.
    @pytest.mark.parametrize("typed, factors, missing", [
        (False, {object(): 1}, "value"),
        (False, [1], "value"),
        (True, [1], "values"),
        (True, {object(): 1}, "id"),
    ])
    def test_the_first_failing_read_is_reported(self, tv, model, typed, factors, missing):
        combination_type = tv.LoadCombination.Type.ULS if typed else object()
        with pytest.raises(AttributeError, match=f"has no attribute '{missing}'$"):
            model.load_combinations.create(combination_type, factors)
        assert calls(model.load_combinations) == [] and len(model.load_combinations) == 0
        assert model.load_combinations.create(tv.LoadCombination.Type.ULS, {}).id == 1


class TestDomains:
    @pytest.fixture
    def plate(self, tv, beam_model):
        model, material, css, n1, n2, line, member = beam_model
        n3 = model.nodes.create(0, 5, 0)
        lines = [line, model.lines.create(n2, n3), model.lines.create(n3, n1)]
        domain = model.domains.create(lines, surface_type=tv.Domain.SurfaceType.PLATE, thickness=1, material=material)
        return model, domain

    def test_create(self, tv, plate):
        model, domain = plate
        assert domain.id == 1 and domain._interface is model.domains
        assert calls(model.domains) == [["Add", {"LineIds": [1, 2, 3], "SurfaceAttr": {
            "Thickness": 1.0, "SurfaceType": 3, "RefZId": 0, "RefXId": 0, "MaterialId": 1,
            "ElasticFoundation": ZERO, "NonLinearity": {"x": 0, "y": 0, "z": 0}, "Resistance": ZERO,
            "Characteristics": 0}}]]
        assert type(calls(model.domains)[0][1]["SurfaceAttr"]["NonLinearity"]["x"]) is int

    def test_mesh(self, tv, plate):
        model, first = plate
        second = model.domains.create([], surface_type=tv.Domain.SurfaceType.SHELL, thickness=0.2,
                                      material=model.materials[0])
        second.generate_mesh(tv.Domain.MeshGeometry.QUAD, 1)
        first.generate_mesh(tv.Domain.MeshGeometry.MIXED, 0.5, fit_to_point_loads=0, fit_to_line_loads=0.5,
                            quad_mesh_quality=6, mesh_type=tv.Domain.MeshType.ADAPTIVE)
        model.domains.generate_mesh_on_domains([second, first], tv.Domain.MeshGeometry.TRIANGLE, 2,
                                               quad_mesh_quality=np.int64(1))
        (_, plain), (_, fitted), (_, both) = calls(model.domains)[2:]
        assert plain == {"MeshParameters": {
            "MeshSize": 1.0, "MeshType": 1, "IsFitToPointLoad": 0, "FitToPointLoadValue": 0.0, "IsFitToLineLoad": 0,
            "FitToLineLoadValue": 0.0, "IsFitToSurfaceLoad": 0, "FitToSurfaceLoadValue": 0.0, "MeshGeometryType": 1,
            "QuadMeshQuality": 2}, "DomainIds": [2]}
        assert fitted["MeshParameters"] == {**plain["MeshParameters"], "MeshSize": 0.5, "MeshType": 0,
                                            "IsFitToPointLoad": 1, "IsFitToLineLoad": 1, "FitToLineLoadValue": 0.5,
                                            "MeshGeometryType": 2, "QuadMeshQuality": 6}
        assert both["DomainIds"] == [2, 1] and type(both["MeshParameters"]["QuadMeshQuality"]) is int
        for quality in (0, 7):
            with pytest.raises(ModelError, match=r"^'quad_mesh_quality' must be in range 1-6$"):
                first.generate_mesh(tv.Domain.MeshGeometry.QUAD, 1, quad_mesh_quality=quality)
        assert len(calls(model.domains)) == 5

    @pytest.mark.parametrize("kind, given, missing", [
        ("CONSTANT", {}, "ecc_1"),
        ("ONE_WAY", {"ecc_1": 1, "ecc_2": 1, "p1": (0, 0, 0)}, "p2"),
        ("ONE_WAY", {"ecc_1": 1, "p1": (0, 0, 0), "p2": (0, 0, 0)}, "ecc_2"),
        ("TWO_WAY", {}, "ecc_1"),
        ("TWO_WAY", {"ecc_1": 1, "ecc_2": 1, "p1": (0, 0, 0), "p2": (0, 0, 0), "p3": (0, 0, 0)}, "ecc_3"),
    ])
    def test_eccentricity_needs_the_values_of_its_type(self, tv, plate, kind, given, missing):
        model, domain = plate
        with pytest.raises(ModelError) as raised:
            domain.set_eccentricity(tv.Domain.EccentricityType[kind], **given)
        assert str(raised.value) == f"'{missing}' must be set for eccentricity_type = {kind}"
        assert len(calls(model.domains)) == 1

    def test_eccentricity(self, tv, plate):
        model, domain = plate
        types = tv.Domain.EccentricityType
        domain.set_eccentricity(types.TOP_ALIGNED)
        domain.set_eccentricity(types.CONSTANT, ecc_1=0)
        model.domains.set_eccentricity(domain, types.CONSTANT, ecc_1=0.25, p1=(1, 2, 3), ecc_3=np.float64(0.5))
        (_, top), (_, zero), (_, constant) = calls(model.domains)[1:]
        assert top == {"Index": 1, "DomainExcentricity": {
            "ExcentricityType": 4, "exc1": 0.0, "exc2": 0.0, "exc3": 0.0, "P1": ZERO, "P2": ZERO, "P3": ZERO,
            "GroupID": 0}}
        assert zero["DomainExcentricity"]["exc1"] == 0.0 and zero["DomainExcentricity"]["ExcentricityType"] == 1
        assert constant["DomainExcentricity"] == {**top["DomainExcentricity"], "ExcentricityType": 1, "exc1": 0.25,
                                                  "exc3": 0.5, "P1": {"x": 1.0, "y": 2.0, "z": 3.0}}
        assert type(constant["DomainExcentricity"]["exc3"]) is float


NAMED = {  # interface: a creation with `name`, the kind in its message
    "materials": (lambda tv, m, name: m.materials.create_concrete_eurocode(
        e_x=1, nu_x=0.2, rho=1, f_ck=1, gamma_c=1, alpha_cc=1, name=name), "Material"),
    "cross_sections": (lambda tv, m, name: m.cross_sections.create_circular(0.1, name=name), "Cross-section"),
    "load_cases": (lambda tv, m, name: m.load_cases.create(name), "Load case"),
    "load_combinations": (lambda tv, m, name: m.load_combinations.create(
        tv.LoadCombination.Type.ULS, {}, name=name), "Load combination"),
    "sections": (lambda tv, m, name: m.sections.create((0, 0, 0), (1, 0, 0), (0, 0, 1), name=name), "Section"),
}


@pytest.mark.parametrize("interface", list(NAMED))
def test_automatic_names_are_the_ids_and_taken_ones_are_refused(tv, model, interface):
    create, kind = NAMED[interface]
    create(tv, model, "2")
    create(tv, model, "4")
    assert create(tv, model, None).name == "3"
    for automatic in (None, ""):
        with pytest.raises(ModelError, match=f"^{kind} with name '4' already exists$"):
            create(tv, model, automatic)
    with pytest.raises(ModelError, match=f"^{kind} with name '3' already exists$"):
        create(tv, model, "3")
    assert [o.name for o in getattr(model, interface)] == ["2", "4", "3"]
    assert [c[1].get("Name", c[1].get("Section", {}).get("Name")) for c in calls(getattr(model, interface))] == \
        ["2", "4", "3"]


class TestLoads:
    @pytest.fixture
    def loaded(self, tv, beam_model):
        model, material, *_ = beam_model
        domain = model.domains.create([], surface_type=tv.Domain.SurfaceType.PLATE, thickness=0.2, material=material)
        return model, model.load_cases.create(), domain, beam_model[-1]

    def test_linear_load(self, tv, loaded):
        model, case, domain, _ = loaded
        load = model.loads.create_domain_linear(case, domain, (5, 5, 10), component=tv.Load.Axis.Z,
                                                point_1=(0, 0, 0), point_2=(1, 0, 0), point_3=(0, 1, 0, 9))
        assert load.id == 1 and calls(model.loads) == [["AddDomainLinear", {"Data": {
            "LoadCaseId": 1, "DomainId": 1, "DistributionType": 0, "LoadDistributionType": 1, "Component": 2,
            "P1": 5, "P2": 5, "P3": 10, "x1": 0, "y1": 0, "z1": 0, "x2": 1, "y2": 0, "z2": 0, "x3": 0, "y3": 1,
            "z3": 0, "WindowLoad": 1}}]]
        model.loads.create_domain_linear(case, domain, np.array([1.5, 2, 3]), component=tv.Load.Axis.X,
                                         point_1=np.array([0, 0, 0]), point_2=(1, 0, 0), point_3=(0, 1, 0),
                                         distribution_type=tv.Load.DistributionType.PROJECTED, load_on_hole=True)
        data = calls(model.loads)[1][1]["Data"]
        assert (data["DistributionType"], data["Component"], data["WindowLoad"]) == (2, 0, 0)
        assert type(data["P1"]) is float and type(data["x1"]) is int

    @pytest.mark.parametrize("component", ["XX", "YY", "ZZ", 2])
    def test_linear_load_components_other_than_x_y_z_are_refused(self, tv, loaded, component):
        model, case, domain, _ = loaded
        component = getattr(tv.Load.Axis, component) if isinstance(component, str) else component
        with pytest.raises(ModelError, match=r"^'component' must be one of \(X, Y, Z\)$"):
            model.loads.create_domain_linear(case, domain, (1, 1, 1), component=component, point_1=(0, 0, 0),
                                             point_2=(1, 0, 0), point_3=(0, 1, 0))
        assert len(model.loads) == 0 and calls(model.loads) == []

    def test_other_loads_share_one_numbering(self, tv, loaded):
        model, case, domain, member = loaded
        constant = model.loads.create_domain_constant(case, domain, (0.0, 0.0, -5.0))
        model.loads.create_domain_constant(case, domain, [1, 2, 3],
                                           distribution_type=tv.Load.SurfaceDistributionType.PROJECTED,
                                           system=tv.Load.System.LOCAL)
        own = model.loads.create_domain_self_weight(case, domain)
        beam = model.loads.create_beam_self_weight(case, member)
        assert [load.id for load in (constant, own, beam)] == [1, 3, 4]
        assert calls(model.loads) == [
            ["AddDomainConstant", {"Data": {"LoadCaseId": 1, "DomainId": 1, "qx": 0.0, "qy": 0.0, "qz": -5.0,
                                            "DistributionType": 0, "SystemGLR": 0}}],
            ["AddDomainConstant", {"Data": {"LoadCaseId": 1, "DomainId": 1, "qx": 1, "qy": 2, "qz": 3,
                                            "DistributionType": 1, "SystemGLR": 1}}],
            ["AddDomainSelfWeight", {"DomainId": 1, "LoadCaseId": 1}],
            ["AddBeamSelfWeight", {"LineId": 1, "LoadCaseId": 1}],
        ]
        with pytest.raises(IndexError):
            model.loads.create_domain_constant(case, domain, (1, 2))
        assert len(model.loads) == 4

    def test_a_member_is_recorded_by_its_line(self, tv, loaded):
        model, case, domain, member = loaded
        n = [model.nodes.create(i, 9, 0) for i in range(4)]
        lines = [model.lines.create(n[i], n[i + 1]) for i in range(3)]
        beam = lines[2].define_as_beam(model.materials[0], model.cross_sections[0])
        model.loads.create_beam_self_weight(case, beam)
        assert beam.id == 4 and calls(model.loads)[-1] == ["AddBeamSelfWeight", {"LineId": 4, "LoadCaseId": 1}]


class TestSections:
    def test_create(self, tv, model):
        section = model.sections.create((0, 0, 0), (1, 0, 0), (0, 0, 1))
        assert (section.id, section.name, section._interface) == (1, "1", model.sections)
        assert calls(model.sections) == [["Add", {"Section": {
            "SectionType": 1, "Name": "1", "Visible": 0, "P": ZERO, "N": {"x": 0.0, "y": 0.0, "z": 1.0},
            "SegmentEndP": {"x": 1.0, "y": 0.0, "z": 0.0}, "InAllResultBlocks": 1,
            "ResultBlock": {"AnalysisType": 0, "CombinationType": 0, "EnvelopeUID": 0, "LoadCaseId": 1,
                            "LoadCombinationId": 1, "LoadLevel": 1, "MinMaxType": 2, "ResultType": 1},
            "ForAllResultComponents": 1, "ResultComponent": 0, "DisplayMode": 0, "L": 0, "R": 0,
            "DiagOnBothSide": 0, "DiagInPlane": 0}}]]
        assert list(calls(model.sections)[0][1]["Section"])[3:6] == ["P", "N", "SegmentEndP"]

    def test_names(self, tv, model):
        assert model.sections.create((0, 0, 0), (1, 0, 0), (0, 0, 1), name="2").id == 1
        for automatic in ("", None):
            with pytest.raises(ModelError, match="^Section with name '2' already exists$"):
                model.sections.create((0, 0, 0), (1, 0, 0), (0, 0, 1), name=automatic)
        second = model.sections.create((0, 0, 0), (1, 0, 0), (0, 0, 1), name="3")
        assert (second.id, second.name) == (2, "3")
        with pytest.raises(ModelError, match="^Section with name '3' already exists$"):
            model.sections.create((0, 0, 0), (1, 0, 0), (0, 0, 1), name="3")
        with pytest.raises(IndexError):
            model.sections.create((0, 0), (1, 0, 0), (0, 0, 1), name="S")
        assert model.sections.create((0, 0, 0), (1, 0, 0), (0, 0, 1), name="s").id == 3
        assert [s.name for s in model.sections] == ["2", "3", "s"]




class TestLookups:
    """The interfaces hold only their own state; every look-up reads the lists and objects as they are then."""

    OWN = {"lines": {"_members"}, "node_supports": {"_lines"}}

    def test_the_interfaces_hold_their_instructions_and_objects_only(self, tv, beam_model):
        model, *_, n1, n2, line, member = beam_model
        model.node_supports.create_relative_to_member(n1)
        model.load_cases.create("a")
        assert n1 in model.nodes and tv.Node(1, 0, 0, 0) not in model.nodes
        for name in ("references", "materials", "nodes", "cross_sections", "lines", "domains", "node_supports",
                     "line_supports", "load_cases", "loads", "load_combinations", "sections"):
            assert set(vars(getattr(model, name))) == {"_instructions", "_objects"} | self.OWN.get(name, set())

    def test_changed_object_lists_are_followed(self, tv, model):
        cases = model.load_cases
        first = cases.create("a")
        assert first in cases
        cases._objects = []
        assert first not in cases and cases.create("a").id == 1
        cases._objects.insert(0, first)
        assert first in cases and cases[1].name == "a"
        with pytest.raises(ModelError, match="^Load case with name 'a' already exists$"):
            cases.create("a")
        cases._objects[:] = [cases._objects[1]]
        assert first not in cases and cases.create("1").id == 2

    def test_changed_members_are_followed(self, tv, beam_model):
        model, material, css, n1, n2, line, member = beam_model
        find = model.node_supports._find_node_member
        assert find(n1) is member
        del model.lines._members[1]
        with pytest.raises(ModelError, match="^node is not part of a member \\(line\\)$"):
            find(n1)
        model.lines._members = {1: member}
        assert find(n2) is member
        second = model.lines.create(n2, model.nodes.create(9, 0, 0)).define_as_beam(material, css)
        with pytest.raises(ModelError, match="part of 2 or more members"):
            find(n2)
        model.lines._members.pop(1)
        assert find(n2) is second

    @staticmethod
    def part_find(lines, node):
        """The member look-up as the support interface defines it: every end of every member's line, read now."""
        ends = [end for member in lines._members.values() for end in (member._line._node1, member._line._node2)]
        count = sum(end is node for end in ends)
        if count != 1:
            return "none" if count == 0 else "several"
        return list(lines._members.values())[[end is node for end in ends].index(True) // 2]

    CHANGES = [
        pytest.param(lambda lines, members, other: setattr(lines, "_members", {**members, 3: members[1]}),
                     id="members-replaced-keeping-their-number"),
        pytest.param(lambda lines, members, other: members.__setitem__(3, members[1]), id="member-replaced-in-place"),
        pytest.param(lambda lines, members, other: (members.pop(3), members.__setitem__(7, members[1])),
                     id="member-taken-out-and-another-added"),
        pytest.param(lambda lines, members, other: setattr(members[1], "_line", other),
                     id="a-member-given-another-line"),
        pytest.param(lambda lines, members, other: setattr(members[1]._line, "_node1", other._node1),
                     id="a-line-given-another-end"),
        pytest.param(lambda lines, members, other: vars(members[3]._line).__setitem__("_node2", other._node2),
                     id="a-line-end-changed-through-its-dict"),
        pytest.param(lambda lines, members, other: delattr(members[3], "_line") or setattr(members[3], "_line", other),
                     id="a-line-taken-away-and-given-again"),
    ]

    @pytest.mark.parametrize("change", CHANGES)
    def test_the_member_look_up_gives_what_the_members_give_now(self, tv, beam_model, change):
        model, material, css, n1, n2, line, member = beam_model
        lines = model.lines
        other = lines.create(model.nodes.create(0, 9, 0), model.nodes.create(5, 9, 0))
        lines.create(n2, model.nodes.create(9, 0, 0)).define_as_beam(material, css)
        probes = [n1, n2, other._node1, lines[1]._node2]
        for probe in probes:  # the look-ups are made before the change
            self.look_up(model, probe)
        change(lines, lines._members, other)
        for probe in probes:
            assert self.look_up(model, probe) == self.part_find(lines, probe)

    @staticmethod
    def look_up(model, node):
        try:
            return model.node_supports._find_node_member(node)
        except ModelError as error:
            return "several" if "2 or more" in str(error) else "none"

    @staticmethod
    def list_made_anew(cases, tv):
        rest = cases._objects[1:]
        cases._objects = None  # the list ends here, so that the next one may be made at its place
        cases._objects = [tv.LoadCase(1, "z"), *rest]

    NAME_CHANGES = [
        pytest.param(lambda cases, tv: setattr(cases, "_objects", [tv.LoadCase(1, "z")]), id="list-replaced"),
        pytest.param(lambda cases, tv: cases._objects.append(tv.LoadCase(4, "z")), id="object-appended"),
        pytest.param(lambda cases, tv: cases._objects.__setitem__(-1, tv.LoadCase(3, "z")), id="last-object-replaced"),
        pytest.param(lambda cases, tv: cases._objects.__setitem__(0, tv.LoadCase(1, "z")),
                     id="an-earlier-object-replaced"),
        pytest.param(lambda cases, tv: TestLookups.list_made_anew(cases, tv), id="list-made-anew-with-later-objects"),
        pytest.param(lambda cases, tv: setattr(cases._objects[0], "_name", "z"), id="a-name-changed"),
        pytest.param(lambda cases, tv: vars(cases._objects[1]).__setitem__("_name", "z"),
                     id="a-name-changed-through-its-dict"),
        pytest.param(lambda cases, tv: setattr(cases._objects[1], "__dict__", {"_id": 2, "_name": "z"}),
                     id="a-dict-replaced"),
    ]

    @pytest.mark.parametrize("change", NAME_CHANGES)
    def test_the_name_check_gives_what_the_names_give_now(self, tv, model, change):
        cases = model.load_cases
        for name in ("a", "b", "c"):
            cases.create(name)
        change(cases, tv)
        for name in ("a", "b", "c", "z"):
            taken = name in [case.name for case in cases._objects]
            try:
                cases.create(name)
                refused = False
            except ModelError:
                refused = True
            assert refused == taken, name
            if not refused:
                cases._objects.pop()  # back to the state the change made

    def test_a_model_is_still_collected(self, tv):
        import gc
        import weakref

        model = tv.Model()
        material = model.materials.add_from_catalog("C30/37", tv.Material.DesignCode.EURO_CODE)
        css = model.cross_sections.create_rectangular(0.3, 0.5)
        nodes = [model.nodes.create(i, 0, 0) for i in range(3)]
        for start, end in zip(nodes, nodes[1:]):
            model.lines.create(start, end).define_as_beam(material, css)
        model.node_supports.create_relative_to_member(nodes[0])
        model.lines._serialize()["Functions"][0][1]["GeomData"]["CircleArc"]["Center"]["owner"] = model
        alive = weakref.ref(nodes[0])
        del model, material, css, nodes, start, end
        gc.collect()
        assert alive() is None
