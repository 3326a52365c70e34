"""The Brenko model description and the input files from the template service."""
import base64
import gzip
import io
import json
import zlib

import pytest

from localplatform.addons import brenko as templates
from lumora.core import File
from lumora.errors import InternalError
from lumora.external.brenko.brenko import (
    Concrete, LoadCase, LoadCombination, LoadGroup, Material, Model, PointLoadNode, PointSupport)
import lumora.external.brenko.brenko as brenko

KEYS = ("concrete_en1992_1_1 concrete_en1992_2 layers nonlinear_functions subsoils orthotropy_objects cross_sections "
        "numerical_cross_sections nodes beams cross_links arbitrary_profiles hinges_on_beam sections_on_beam planes "
        "open_slabs internal_edges rigid_arms point_supports point_supports_line line_supports_line "
        "line_supports_surface surface_supports hinges_on_plane load_cases load_groups load_combinations "
        "nonlinear_load_combinations result_classes point_loads_node point_loads point_moments_node line_loads "
        "line_moments_on_beam line_moments_on_plane line_force_surface_list surface_loads thermal_loads "
        "thermal_surface_loads free_surface_loads free_line_loads free_point_loads integration_strips "
        "sections_on_plane mesh_setup solver_setup project_data").split()
MAT = Material(123, "C30/37")


def small_frame():
    m = Model()
    a, c = m.create_node("K:1", 0, 0, 0), m.create_node("K:2", 4, 0, 0)
    cs = m.create_circular_cross_section("css", MAT, 0.3)
    m.create_beam(a, c, cs)
    for node in (a, c):
        m.create_point_support("S", node, PointSupport.Type.STANDARD, (PointSupport.Freedom.RIGID,) * 6, (0,) * 6,
                               PointSupport.CSys.GLOBAL)
    group = m.create_load_group("LG1", LoadGroup.LoadOption.VARIABLE, LoadGroup.RelationOption.STANDARD,
                                LoadGroup.LoadTypeOption.CAT_A)
    case = m.create_variable_load_case("LC1", "live", group, LoadCase.VariableLoadType.STATIC,
                                       LoadCase.Specification.STANDARD, LoadCase.Duration.SHORT)
    m.create_point_load_node(c, case, -1000, direction=PointLoadNode.Direction.Z)
    m.create_load_combination("C1", LoadCombination.Type.ENVELOPE_ULTIMATE, {case: 1.5})
    return m


EXPECTED = {
    "nodes": [{"Node": {"object_id": 1, "name": "K:1", "x": 0.0, "y": 0.0, "z": 0.0}},
              {"Node": {"object_id": 2, "name": "K:2", "x": 4.0, "y": 0.0, "z": 0.0}}],
    "cross_sections": [{"CircularCrossSection": {"object_id": 1, "name": "css",
                                                 "material": {"id": 123, "name": "C30/37"}, "diameter": 0.3}}],
    "beams": [{"Beam": {"object_id": 1, "name": "B1", "begin_node": 1, "end_node": 2, "cross_section": 1}}],
    "point_supports": [{"PointSupport": {"object_id": i, "name": "S", "node": i, "constraint": 3, "spring_type": 0,
                                         "freedom": [1] * 6, "stiffness": [0] * 6, "default_size": 0.2, "c_sys": 0}}
                       for i in (1, 2)],
    "load_groups": [{"LoadGroup": {"object_id": 1, "name": "LG1", "relation": 0, "load_option": 1, "load_type": 0}}],
    "load_cases": [{"VariableLoadCase": {"object_id": 1, "name": "LC1", "action_type": 1, "description": "live",
                                         "load_group": 1, "load_type": 0, "specification": 100, "duration": 2}}],
    "point_loads_node": [{"PointLoadNode": {"object_id": 1, "name": "F1", "node": 2, "load_case": 1, "load": -1000.0,
                                            "direction": 2}}],
    "load_combinations": [{"LoadCombination": {"object_id": 1, "name": "C1", "combination_type": 0,
                                               "load_cases": [[1, 1.5]]}}],
    "mesh_setup": {"MeshSetup": {"object_id": 1, "division_2d_1d": 50, "average_2d": 1.0, "average_1d": 1.0}},
    "solver_setup": {"SolverSetup": {}},
    "project_data": {"ProjectData": {}},
}


def test_description_of_a_small_frame():
    description = small_frame()._serialize()
    assert list(description) == KEYS
    expected = {key: EXPECTED.get(key, []) for key in KEYS}
    assert json.dumps(description) == json.dumps(expected)


def test_empty_model_and_splits():
    m = Model()
    assert m._serialize() == {key: EXPECTED[key] if key in ("mesh_setup", "solver_setup", "project_data") else []
                              for key in KEYS}
    bridges = m.update_concrete_material(5, "C35", Concrete.ECPart.BRIDGES, fck=3e7)
    general = m.update_concrete_material(5, "C35", Concrete.ECPart.GENERAL)
    m.update_concrete_material(6, "odd", None)
    m.create_rectangular_cross_section("R", MAT, 1, 2)
    m.create_numerical_cross_section("N", MAT, A=0.1)
    m.create_circular_cross_section("C", MAT, 1)
    m.create_layer("L2")
    m.create_layer("L1")
    d = m._serialize()
    assert [c["Concrete"]["part"] for c in d["concrete_en1992_1_1"]] == [0]
    assert [c["Concrete"]["part"] for c in d["concrete_en1992_2"]] == [1]
    assert len(m.concrete_materials) == 3 and general.ec_part is Concrete.ECPart.GENERAL and bridges.object_id == 5
    assert [next(iter(c)) for c in d["cross_sections"]] == ["RectangularCrossSection", "CircularCrossSection"]
    assert [next(iter(c)) for c in d["numerical_cross_sections"]] == ["NumericalCrossSection"]
    assert [layer["Layer"]["name"] for layer in d["layers"]] == ["L2", "L1"]
    assert m._serialize() == d


def test_layers_key_holds_what_the_layers_property_gives():
    class Visible(Model):
        @property
        def layers(self):
            return tuple(layer for layer in super().layers if layer.name != "hidden")

    m = Visible()
    m.create_layer("hidden")
    m.create_layer("shown")
    assert [layer["Layer"]["name"] for layer in m._serialize()["layers"]] == ["shown"]


def test_spans_only_inside_their_profile():
    m = Model()
    cs = m.create_circular_cross_section("C", MAT, 1)
    beam = m.create_beam(m.create_node(None, 0, 0, 0), m.create_node(None, 1, 0, 0), cs)
    T, A = brenko.ArbitraryProfileSpan.TypeOfCss, brenko.ArbitraryProfileSpan.Alignment
    spans = [m.create_arbitrary_profile_span(1, T.PRISMATIC, cs, cs, A.DEFAULT),
             m.create_arbitrary_profile_span(2, T.TWO_CSS, cs, cs, A.TOP_LEFT)]
    m.create_arbitrary_profile("AP", beam, brenko.ArbitraryProfile.CDef.RELATIVE, cs, spans)
    text = json.dumps(m._serialize())
    assert text.count("ArbitraryProfileSpan") == 2
    profile = m._serialize()["arbitrary_profiles"][0]["ArbitraryProfile"]
    assert [s["ArbitraryProfileSpan"]["length"] for s in profile["spans"]] == [1.0, 2.0]


def test_description_refuses_what_cannot_be_written():
    m = Model()
    m.create_circular_cross_section("C", object(), 1)
    with pytest.raises(AttributeError):
        m._serialize()


def packed(data):
    return base64.b64encode(gzip.compress(data)).decode("ascii")


def test_template_service_request_and_answer(platform):
    m = small_frame()
    xml, definition = m.generate_xml_input()
    request = platform.requests(method="POST", path="/api/addons/fillbrenkotemplate/v6/jobs/")[-1]
    assert request.json == {"input": m._serialize()}
    assert request.headers.get("Authorization") == f"Bearer {platform.token}"
    description = m._serialize()
    assert xml.getvalue() == templates.input_xml(description) and xml.tell() == 0
    assert definition.getvalue() == templates.def_file(description)
    files = m.generate_xml_input(True)
    assert all(isinstance(f, File) for f in files)
    assert files[0].getvalue_binary() == xml.getvalue() and m.generate_xml_input(as_file=True)[1].getvalue_binary() \
        == definition.getvalue()


@pytest.mark.parametrize("answer, as_file, error, message", [
    ({"def_file": packed(b"d")}, True, ValueError, "Could not generate xml input file"),
    ({}, True, ValueError, "Could not generate xml input file"),
    ({"input_file": packed(b"x")}, True, ValueError, "Could not generate def-file"),
    ({"input_file": packed(b"x")}, False, KeyError, "def_file"),
    ({"input_file": "not base64!", "def_file": packed(b"d")}, False, Exception, ""),
])
def test_template_answers(platform, answer, as_file, error, message):
    platform.brenko_templates.answer = answer
    with pytest.raises(error) as info:
        Model().generate_xml_input(as_file)
    assert message in str(info.value)


def test_answer_contents_and_size_limit(platform, monkeypatch):
    platform.brenko_templates.answer = {"input_file": packed(b"abc"), "def_file": packed(b"")}
    xml, definition = Model().generate_xml_input()
    assert xml.getvalue() == b"abc" and definition.getvalue() == b""
    import lumora.external.fenwix as fenwix

    platform.brenko_templates.answer = {"input_file": packed(b"x" * 5000), "def_file": packed(b"")}
    monkeypatch.setattr(fenwix, "_RESULT_SIZE_LIMIT", 1000)
    with pytest.raises(ValueError, match="Value of key input_file is larger than the size limit of 1000 bytes"):
        Model().generate_xml_input()


GZIP_ABC = gzip.compress(b"abc", mtime=0)


@pytest.mark.parametrize("compressed, expected", [
    (b"", b""),
    (GZIP_ABC + b"\0" * 10, b"abc"),
    (GZIP_ABC + gzip.compress(b"def", mtime=0), b"abcdef"),
    (b"no", (gzip.BadGzipFile, "Not a gzipped file (b'no')")),
    (GZIP_ABC + b"\0\0junk", (gzip.BadGzipFile, "Not a gzipped file (b'ju')")),
    (GZIP_ABC[:-3], (EOFError, "Compressed file ended before the end-of-stream marker was reached")),
    (GZIP_ABC[:10] + b"\xff" + GZIP_ABC[11:], (zlib.error, "Error -3 while decompressing data: invalid block type")),
], ids=["empty", "zero padding", "two members", "not gzip", "other bytes after padding", "truncated", "damaged"])
def test_answer_read_by_the_gzip_codec(monkeypatch, compressed, expected):
    # As the gzip module's own reader reads the bytes: padding, further members and its errors.
    def post(path, body, **kwargs):
        return {"input_file": base64.b64encode(compressed).decode(), "def_file": packed(b"d")}

    monkeypatch.setattr(brenko, "_post_on_addon_endpoint", post)
    if isinstance(expected, bytes):
        xml, definition = Model().generate_xml_input()
        assert (xml.getvalue(), xml.tell(), definition.getvalue()) == (expected, 0, b"d")
    else:
        with pytest.raises(expected[0]) as info:
            Model().generate_xml_input()
        assert (type(info.value), str(info.value)) == expected


def test_service_failure_becomes_a_plain_exception(platform, monkeypatch):
    platform.inject("POST", "addons/fillbrenkotemplate/v6/jobs/", status=500)
    try:
        raise LookupError("handled by the caller")
    except LookupError:
        with pytest.raises(Exception) as info:
            Model().generate_xml_input()
    assert type(info.value) is Exception
    assert str(info.value) == "Input file could not be generated, please check your model"
    # As `raise ... from error` in the except clause, also inside the caller's except clause.
    assert isinstance(info.value.__cause__, InternalError)
    assert info.value.__context__ is info.value.__cause__ and info.value.__suppress_context__
    platform.clear_faults()

    def refuse(path, body, timeout=60, error_mapping=None):
        raise RuntimeError("other")

    monkeypatch.setattr(brenko, "_post_on_addon_endpoint", refuse)
    with pytest.raises(RuntimeError, match="other"):
        Model().generate_xml_input()


def test_post_call(monkeypatch):
    calls = []

    def post(path, body, **kwargs):
        calls.append((path, body, kwargs))
        return {"input_file": packed(b"<x/>"), "def_file": packed(b"def")}

    monkeypatch.setattr(brenko, "_post_on_addon_endpoint", post)
    xml, definition = small_frame().generate_xml_input()
    assert calls[0][0] == "fillbrenkotemplate/v6/jobs/" and calls[0][2] == {"timeout": 60}
    assert isinstance(xml, io.BytesIO) and definition.read() == b"def"
