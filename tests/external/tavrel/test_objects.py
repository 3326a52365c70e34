"""Instruction lists, points, arcs, references and the model objects the interfaces hand out."""

import json

import numpy as np
import pytest

ZERO = {"x": 0.0, "y": 0.0, "z": 0.0}


def xyz(x, y, z):
    return {"x": float(x), "y": float(y), "z": float(z)}


class TestInstructionList:
    def test_records_calls_and_properties_in_their_own_orders(self, tv):
        instructions = tv._InstructionList()
        assert instructions.serialize() == {"Functions": [], "Properties": []}
        early = instructions.serialize()
        parameters = {"x": 1.0, "y": 2.0, "z": 0.0}
        instructions.add_function("Add", parameters)
        instructions.add_property("Name", None)
        instructions.add_function("Add", parameters)
        instructions.add_function("Add", {})
        instructions.add_property("Reference", [1, {"a": 2}])
        instructions.add_function(None, None)
        parameters["x"] = 5.0  # the record keeps the caller's map itself
        assert json.loads(json.dumps(early)) == {
            "Functions": [["Add", {"x": 5.0, "y": 2.0, "z": 0.0}]] * 2 + [["Add", {}], [None, None]],
            "Properties": [["Name", None], ["Reference", [1, {"a": 2}]]],
        }
        assert list(instructions.serialize()) == ["Functions", "Properties"]
        assert instructions.serialize() is not instructions.serialize()

    @pytest.mark.parametrize("name, parameters, argument, expected", [
        (7, {}, "name", "str"),
        (7, [], "name", "str"),
        (type("Text", (str,), {})("Add"), {}, "name", "str"),
        ("Add", [], "parameters", "dict"),
        ("Add", type("Map", (dict,), {})(), "parameters", "dict"),
    ])
    def test_refuses_names_and_parameters_of_other_types(self, tv, name, parameters, argument, expected):
        instructions = tv._InstructionList()
        message = rf"^Argument '{argument}' has incorrect type \(expected {expected}, got {type(locals()[argument]).__name__}\)$"
        with pytest.raises(TypeError, match=message):
            instructions.add_function(name, parameters)
        with pytest.raises(TypeError, match="Argument 'name'"):
            instructions.add_property(7, "value")
        assert instructions.serialize() == {"Functions": [], "Properties": []}


class TestPointsAndArcs:
    def test_points_hold_floats(self, tv):
        point = tv._Point3D(1, 2, 3)
        assert point.serialize() == {"x": 1.0, "y": 2.0, "z": 3.0}
        assert list(point.serialize()) == ["x", "y", "z"]
        assert [type(v) for v in point.serialize().values()] == [float] * 3
        numpy_point = tv._Point3D.from_tuple(np.array([1, 2, 3], dtype=np.int64))
        assert [type(v) for v in numpy_point.serialize().values()] == [float] * 3
        with pytest.raises(TypeError):
            tv._Point3D(1, "2", 3)

    @pytest.mark.parametrize("given, expected", [
        ((1, 2, 3), (1.0, 2.0, 3.0)), ([1, 2, 3], (1.0, 2.0, 3.0)), ([1, 2, 3, 4], (1.0, 2.0, 3.0)),
        ((1, 2), IndexError), (5, TypeError), ((1, "2", 3), TypeError), ((1, 2.5, np.float32(3)), (1.0, 2.5, 3.0)),
    ])
    def test_from_tuple_reads_the_first_three_items(self, tv, given, expected):
        if isinstance(expected, type):
            with pytest.raises(expected):
                tv._Point3D.from_tuple(given)
        else:
            point = tv._Point3D.from_tuple(given)
            assert (point.x, point.y, point.z) == expected

    def test_from_tuple_makes_the_class_it_is_called_on(self, tv):
        sub = type("Sub", (tv._Point3D,), {})
        assert type(sub.from_tuple((0, 0, 0))) is sub
        assert type(tv._Point3D(0, 0, 0).from_tuple((1, 1, 1))) is tv._Point3D

    def test_circle_arc(self, tv):
        center = [0, 0, 0]
        arc = tv.CircleArc(center, (0, 0, 1), 1)
        assert arc.center is center and arc.alpha == 1.0 and type(arc.alpha) is float
        assert arc._serialize() == {"Center": ZERO, "NormalVector": xyz(0, 0, 1), "Alfa": 1.0}
        assert list(arc._serialize()) == ["Center", "NormalVector", "Alfa"]
        assert tv.CircleArc((1, 1, 1), (0, 0, 0), 10)._serialize()["Alfa"] == 10.0
        short = tv.CircleArc((0, 0), (0, 0, 1), 0.5)
        with pytest.raises(IndexError):
            short._serialize()
        with pytest.raises(TypeError):
            tv.CircleArc((0, 0, 0), (0, 0, 1), "1.5")


KINDS = [  # class, constructor arguments after the id, type value, record part and its content
    ("_ReferencePoint", (1, 2, 3), 1, "Point", {"P": xyz(1, 2, 3)}),
    ("_ReferenceVector", ((0, 0, 0), [0, 0, 1]), 2, "Vector", {"P1": ZERO, "P2": xyz(0, 0, 1)}),
    ("_ReferenceAxis", ((1, 2, 3), (4, 5, 6)), 3, "Axis", {"P1": xyz(1, 2, 3), "P2": xyz(4, 5, 6)}),
    ("_ReferencePlane", ((1, 0, 0), (0, 1, 0), (0, 0, 1, 9)), 4, "Plane",
     {"P1": xyz(1, 0, 0), "P2": xyz(0, 1, 0), "P3": xyz(0, 0, 1)}),
    ("_ReferenceAngle", (0.5,), 5, "Beta", {"Beta": 0.5}),
]
EMPTY_RECORD = {"Point": {"P": ZERO}, "Vector": {"P1": ZERO, "P2": ZERO}, "Axis": {"P1": ZERO, "P2": ZERO},
                "Plane": {"P1": ZERO, "P2": ZERO, "P3": ZERO}, "Beta": {"Beta": 0.0}}


class TestReferences:
    @pytest.mark.parametrize("cls, args, code, part, content", KINDS, ids=[k[0] for k in KINDS])
    def test_each_kind_fills_its_own_part_of_the_record(self, tv, cls, args, code, part, content):
        reference = getattr(tv, cls)(2, *args)
        assert reference.id == 2 and reference._type.value == code
        record = reference._serialize()
        assert record == {**EMPTY_RECORD, part: content}
        assert list(record) == ["Point", "Vector", "Axis", "Plane", "Beta"]
        assert [list(v) for v in record.values()] == [["P"], ["P1", "P2"], ["P1", "P2"], ["P1", "P2", "P3"], ["Beta"]]
        assert reference._serialize() is not record and reference._serialize() == record

    def test_values_are_kept_as_given_or_converted_to_floats(self, tv):
        point = tv._ReferencePoint(1, 1, 2, 3)
        assert (point.x, point.y, point.z) == (1.0, 2.0, 3.0) and type(point.x) is float
        start = [0, 0, 0]
        assert tv._ReferenceVector(2, start, (1, 1, 1)).point_1 is start
        assert type(tv._ReferenceAngle(3, 2).angle) is float
        with pytest.raises(TypeError):
            tv._ReferencePoint(1, 1, "2", 3)
        with pytest.raises(TypeError):
            tv._ReferenceAngle(1, None)
        with pytest.raises(IndexError):
            tv._ReferencePlane(1, (0, 0, 0), (0, 0, 0), (0, 0))._serialize()
        with pytest.raises(TypeError):
            tv._ReferenceAxis(1, (0, 0, 0), (0, "a", 0))._serialize()

    def test_reference_data_fills_empty_slots_with_placeholders(self, tv):
        assert tv._ReferenceData().serialize() == EMPTY_RECORD
        assert tv._ReferenceData(None, None, 0, (), None).serialize() == EMPTY_RECORD
        data = tv._ReferenceData()
        assert isinstance(data.point, tv._ReferencePoint) and data.point.id == 0
        assert tv._ReferenceData().point is not data.point
        angle = tv._ReferenceData(angle=tv._ReferenceAngle(9, 0.5)).serialize()
        assert angle == {**EMPTY_RECORD, "Beta": {"Beta": 0.5}}
        vector = tv._ReferenceData(vector=tv._ReferenceVector(1, (1, 2, 3), (0, 0, 0))).serialize()
        assert vector["Vector"]["P1"] == {"x": 1.0, "y": 2.0, "z": 3.0}
        with pytest.raises(AttributeError):
            tv._ReferenceData(point=tv._ReferenceVector(1, (0, 0, 0), (0, 0, 1))).serialize()
        with pytest.raises(TypeError):
            tv._ReferenceData(1, 2, 3, 4, 5, 6)


class TestHandles:
    def test_nodes_hold_floats(self, tv):
        node = tv.Node(1, 1, np.int64(2), np.float32(3))
        assert (node.id, node.x, node.y, node.z) == (1, 1.0, 2.0, 3.0)
        assert {type(node.x), type(node.y), type(node.z)} == {float}
        with pytest.raises(TypeError):
            tv.Node(1, 0, None, 0)

    @pytest.mark.parametrize("cls", ["Material", "CrossSection", "LoadCase", "LoadCombination"])
    def test_named_objects(self, tv, cls):
        named = getattr(tv, cls)(3, "C30/37")
        assert (named.id, named.name) == (3, "C30/37")
        assert getattr(tv, cls)(1, None).name is None
        with pytest.raises(TypeError, match=r"^Argument 'name' has incorrect type \(expected str, got list\)$"):
            getattr(tv, cls)(1, ["x"])
        for attribute in ("name", "id"):
            with pytest.raises(AttributeError):
                setattr(named, attribute, "other")
        twin = getattr(tv, cls)(3, "C30/37")
        assert twin is not named and twin != named

    @pytest.mark.parametrize("cls", ["LoadCase", "LoadCombination", "Section"])
    def test_a_name_replaced_by_another_type_is_refused_when_read(self, tv, cls):
        named = tv.Section(1, None, "s") if cls == "Section" else getattr(tv, cls)(1, "s")
        named._name = 12
        with pytest.raises(TypeError, match="^Expected unicode, got int$"):
            named.name

    def test_object_ids_are_kept_unchecked(self, tv):
        assert tv.Object("seven").id == "seven"
        for cls in ("NodeSupport", "LineSupport", "Load", "_Calculation"):
            assert getattr(tv, cls)(4).id == 4
        section = tv.Section(1, "interface", "S1")
        assert (section.id, section._interface, section.name) == (1, "interface", "S1")
        with pytest.raises(AttributeError):
            tv.Object(7).id = 8


class TestLinesAndMembers:
    def test_a_line_keeps_its_nodes_and_forwards_to_its_interface(self, tv, recorder):
        start, end = tv.Node(1, 0, 0, 0), tv.Node(2, 1, 0, 0)
        line = tv.Line(3, recorder, start, end)
        assert line.start_node is start and line.end_node is end and line.id == 3
        assert line.define_as_beam("material", "css") == "answer"
        line.define_as_beam("material", "css", "end", local_z_reference="ref")
        assert line.split_by_number(4) is None
        assert recorder.calls == [
            ("define_as_beam", (line, "material", "css", None), {"local_z_reference": None}),
            ("define_as_beam", (line, "material", "css", "end"), {"local_z_reference": "ref"}),
            ("split_by_number", (line, 4), {}),
        ]
        assert tv.Line(1, recorder, start, start).end_node is start

    def test_a_member_takes_the_id_of_its_line(self, tv):
        line = tv.Line(5, None, None, None)
        member = tv.Member(line, tv.Member._Type.BEAM)
        assert (member.id, member._line, member._type) == (5, line, tv.Member._Type.BEAM)
        with pytest.raises(AttributeError):
            tv.Member(object(), tv.Member._Type.RIB)


class TestDomains:
    def test_mesh_generation_is_forwarded_with_the_domain_alone(self, tv, recorder):
        domain = tv.Domain(2, recorder)
        assert domain.generate_mesh(tv.Domain.MeshGeometry.QUAD, 1) is None
        domain.generate_mesh(tv.Domain.MeshGeometry.MIXED, 0.5, mesh_type=tv.Domain.MeshType.ADAPTIVE,
                             fit_to_line_loads=0.2, quad_mesh_quality=6)
        (name, args, kwargs), second = recorder.calls
        assert name == "generate_mesh_on_domains" and args == ([domain], tv.Domain.MeshGeometry.QUAD, 1.0)
        assert type(args[2]) is float
        assert kwargs == {"mesh_type": tv.Domain.MeshType.UNIFORM, "fit_to_point_loads": None,
                          "fit_to_line_loads": None, "fit_to_surface_loads": None, "quad_mesh_quality": 2}
        assert second[2]["mesh_type"] is tv.Domain.MeshType.ADAPTIVE and second[2]["fit_to_line_loads"] == 0.2
        with pytest.raises(TypeError):
            domain.generate_mesh(tv.Domain.MeshGeometry.QUAD, "1")
        assert len(recorder.calls) == 2

    def test_eccentricity_is_forwarded_with_the_domain_first(self, tv, recorder):
        domain = tv.Domain(1, recorder)
        assert domain.set_eccentricity(tv.Domain.EccentricityType.TOP_ALIGNED) is None
        domain.set_eccentricity(tv.Domain.EccentricityType.ONE_WAY, ecc_1=0.1, p1=(0, 0, 0), ecc_2=0.2)
        assert recorder.calls == [
            ("set_eccentricity", (domain, tv.Domain.EccentricityType.TOP_ALIGNED),
             dict.fromkeys(["ecc_1", "p1", "ecc_2", "p2", "ecc_3", "p3"])),
            ("set_eccentricity", (domain, tv.Domain.EccentricityType.ONE_WAY),
             {"ecc_1": 0.1, "p1": (0, 0, 0), "ecc_2": 0.2, "p2": None, "ecc_3": None, "p3": None}),
        ]
