"""The Ruvex input model: OpenModel's builders, numbering, materials, serialisation and the input file."""

import base64
import gzip
import io
import json

import pytest

from lumora.core import File
from localplatform.addons.ruvex import input_xml


class Recorder:
    """Stands in for an objects-module class: keeps the arguments it was made with."""

    made = []

    def __init__(self, *args, **kwargs):
        self.args, self.kwargs = args, kwargs
        self.id = args[0] if args and isinstance(args[0], int) else None
        type(self).made.append(self)

    def _serialize(self):
        return {"args": list(self.args)}


@pytest.fixture
def record(rv, monkeypatch):
    def record(name):
        cls = type(name, (Recorder,), {"made": []})
        monkeypatch.setattr(rv, name, cls)
        return cls

    return record


def documented_open_model(rv, objects):
    model = rv.OpenModel()
    concrete = model.create_matconcrete_ec2(rv.ConcreteMaterial.C12_15)
    cs = model.create_cross_section_parameter(name="cs", cross_section_type=rv.CrossSectionType.RECT,
                                              material=concrete, Width=2.0, Height=2.0)
    rcs = model.create_reinforced_cross_section(name="rcs", cross_section=cs)
    reinforcement = model.create_matreinforcement_ec2(rv.ReinforcementMaterial.B_400A)
    for y, z in [(-0.101, -0.175), (0.101, -0.175), (0.101, 0.175), (-0.101, 0.175)]:
        rcs.create_bar((y, z), 0.016, reinforcement)
    member = model.create_check_member1d()
    section = model.add_check_section(description="S 1", check_member=member, reinf_section=rcs)
    section.create_extreme(frequent=rv.LoadingSLS(objects.ResultOfInternalForces(N=-100000, My=210000)),
                           fundamental=rv.LoadingULS(objects.ResultOfInternalForces(N=-99999, My=200000)))
    model.add_member_data_ec2(member, rv.MemberType.BEAM_SLAB, rv.TwoWaySlabType.SHELL_AS_PLATE)
    return model


def test_documented_example_and_the_service_request(rv, objects, platform):
    model = documented_open_model(rv, objects)
    lists = [model._mat_concrete_list, model._mat_reinforcement_list, model._cross_section_list,
             model._reinforced_cross_section_list, model._check_member_list, model._check_section_list]
    assert [[o.id for o in lst] for lst in lists] == [[1]] * 6 and len(model._attribute_list) == 1
    stream = model.generate_xml_input()
    request = platform.requests("POST", "/api/addons/fillruvextemplate/v2/jobs/")[-1]
    assert list(request.json) == ["input"]
    sent = gzip.decompress(base64.b64decode(request.json["input"], validate=True)).decode("utf-8")
    assert sent == json.dumps(model._serialize())
    assert isinstance(stream, io.BytesIO) and stream.tell() == 0
    assert stream.getvalue() == input_xml(model._serialize())
    as_file = model.generate_xml_input(as_file=True)
    assert isinstance(as_file, File) and as_file.getvalue_binary() == stream.getvalue()
    serialised = model._serialize()
    assert serialised["check_section_list"][0][1]["name"] == "S 1"
    assert serialised["attribute_list"][0][0] == "ConcreteMemberDataEc2"
    assert serialised["attribute_list"][0][1]["member_type"] == rv.MemberType.BEAM_SLAB.value
    with pytest.raises(TypeError):
        model.generate_xml_input(True)


def test_empty_model(rv, objects, platform):
    model = rv.OpenModel()
    serialised = model._serialize()
    assert list(serialised) == ["mat_concrete_list", "mat_reinforcement_list", "cross_section_list",
                                "reinforced_cross_section_list", "check_member_list", "check_section_list",
                                "attribute_list", "project_data", "code_settings"]
    assert all(serialised[key] == [] for key in list(serialised)[:7])
    assert serialised["project_data"] == objects.ProjectData()._serialize()
    assert serialised["code_settings"] == objects.CodeSettings()._serialize()
    assert model.generate_xml_input().getvalue() == input_xml(serialised)


def test_project_data_and_code_settings(rv, objects):
    data, settings = objects.ProjectData("Bridge"), objects.CodeSettings(national_annex="NL")
    model = rv.OpenModel(project_data=data, code_settings=settings)
    assert model.project_data is data and model.code_settings is settings
    data.author = "me"
    assert model._serialize()["project_data"]["author"] == "me"
    defaults = rv.Model(project_data=0, code_settings="")
    assert isinstance(defaults.project_data, objects.ProjectData)
    assert isinstance(defaults.code_settings, objects.CodeSettings)
    assert rv._Model(data, settings).project_data is data  # the base takes them by position too
    with pytest.raises(TypeError):
        rv.OpenModel(data)
    with pytest.raises(TypeError):
        rv.Model(data)


def test_numbering_names_and_references(rv):
    model = rv.OpenModel()
    c1 = model.create_matconcrete_ec2(rv.ConcreteMaterial.C20_25)
    c2 = model.create_matconcrete_ec2(rv.ConcreteMaterial.C30_37, "")
    r1 = model.create_matreinforcement_ec2(rv.ReinforcementMaterial.B_500B, "My steel")
    assert (c1.id, c2.id, r1.id) == (1, 2, 1)
    assert (c1.name, c2.name, r1.name) == ("C20/25", "C30/37", "My steel")
    component = model.create_cross_section_component()
    parameter = model.create_cross_section_parameter(rv.CrossSectionType.RECT, c2, name="P", Width=2, Height=1.5,
                                                     Anything="kept")
    assert (component.id, component.name, parameter.id, parameter.name) == (1, "", 2, "P")
    assert parameter.parameters == {"Width": 2, "Height": 1.5, "Anything": "kept"}
    assert (parameter.material.id, parameter.material.type_name) == (2, "MatConcrete")
    rcs = [model.create_reinforced_cross_section(cs, name) for cs, name in ((component, None), (parameter, ""),
                                                                           (parameter, "Named"))]
    assert [(r.id, r.name) for r in rcs] == [(1, "R1"), (2, "R2"), (3, "Named")]
    assert (rcs[0].cross_section.id, rcs[0].cross_section.type_name) == (1, "CrossSection")
    members = [model.create_check_member1d(), model.create_check_member1d()]
    sections = [model.add_check_section(members[1], rcs[2]), model.add_check_section(members[0], rcs[0], "")]
    assert [(s.id, s.name) for s in sections] == [(1, "S1"), (2, "S2")]
    assert (sections[0].member.id, sections[0].member.type_name) == (2, "CheckMember")
    assert (sections[0].reinf_section.id, sections[0].reinf_section.type_name) == (3, "ReinforcedCrossSection")
    pairs = model._serialize()["cross_section_list"]
    assert [p[0] for p in pairs] == ["CrossSectionComponent", "CrossSectionParameter"]
    assert pairs[1][1]["cross_section_type"] == rv.CrossSectionType.RECT.value


class OwnList(list):
    """A list of the app's own: the model numbers and appends through its len() and append()."""

    def __len__(self):
        return super().__len__() + 10

    def append(self, obj):
        self.appended = obj
        super().append(obj)


@pytest.mark.parametrize("value, error", [((), AttributeError), (None, TypeError), ({}, AttributeError)])
def test_object_lists_are_used_as_they_are(rv, value, error):
    model = rv.OpenModel()
    model._check_member_list = value
    with pytest.raises(error):
        model.create_check_member1d()
    own = model._check_member_list = OwnList()
    member = model.create_check_member1d()
    assert member.id == 11 and own.appended is member and own == [member]
    model._check_member_list = (member, member)  # iterated as it is
    assert [pair[0] for pair in model._serialize()["check_member_list"]] == ["CheckMember1D"] * 2


def test_member_data_passes_what_it_is_given(rv, record):
    data = record("ConcreteMemberDataEc2")
    model = rv.OpenModel()
    member = model.create_check_member1d()
    assert model.add_member_data_ec2(member, rv.MemberType.BEAM, rv.TwoWaySlabType.SLAB) is None
    model.add_member_data_ec2(member, rv.MemberType.COLUMN, rv.TwoWaySlabType.SLAB, relative_humidity=80,
                              coeff_kx_for_wmax="as given")
    first, second = data.made
    assert first.args[1:] == (rv.MemberType.BEAM, rv.TwoWaySlabType.SLAB, None, None, None, None, None)
    assert (first.args[0].id, first.args[0].type_name) == (1, "CheckMember")
    assert second.args[1:] == (rv.MemberType.COLUMN, rv.TwoWaySlabType.SLAB, None, "as given", None, None, 80)
    assert model._attribute_list == [first, second] and len(model._check_member_list) == 1
    with pytest.raises(TypeError):
        model.add_member_data_ec2(member, rv.MemberType.BEAM, rv.TwoWaySlabType.SLAB, None)


def test_concrete_material_values(rv, record):
    made = record("MatConcreteEc2")
    model = rv.OpenModel()
    model.create_matconcrete_ec2(rv.ConcreteMaterial.C12_15)
    model.create_matconcrete_ec2(rv.ConcreteMaterial.C12_15, fck_28=30, e_modulus=30000, unit_mass=2400,
                                 thermal_conductivity=1)
    model.create_matconcrete_ec2(rv.ConcreteMaterial.C12_15, fck_28=0)
    design = rv.Model().create_concrete_material(rv.ConcreteMaterial.C12_15, fck=25, stone_diameter=0.032)
    first, given, zero, from_design = made.made
    assert first.args[:14] == (1, "C12/15", 32800e6, 13667e6, 0.2, 2500.0, 0.6, 1e-05, 45.0, False, 1,
                               first.args[11], 12e6, 0.016)
    assert first.args[14:] == (rv.ConcCementClass.R, rv.ConcAggregateType.QUARTZITE, rv.ConcDiagramType.PARABOLIC,
                               False, False, None)
    assert given.args[2] == 30000e6 and given.args[5] == 2400.0 and given.args[8] == 1.0 and given.args[12] == 30e6
    assert zero.args[12] == 12e6  # zero counts as not given
    assert from_design.args[12] == 25e6 and from_design.args[13] == 0.032 and from_design.args[2] == 32800e6
    states = [m.args[11] for m in made.made]
    assert len({id(s) for s in states}) == 4 and all(type(s).__name__ == "ThermalState" for s in states)
    assert all(type(a) is float for a in given.args[2:9])


def test_concrete_material_of_an_unknown_base_needs_name_and_strength(rv):
    model = rv.OpenModel()
    material = model.create_matconcrete_ec2("own grade", "Own", fck_28=45)
    assert material.name == "Own" and material.fck == 45e6
    with pytest.raises(KeyError):
        model.create_matconcrete_ec2("own grade", "Own")
    assert model._mat_concrete_list == [material]


def test_reinforcement_material_values(rv, record):
    made = record("MatReinforcementEc2")
    model = rv.OpenModel()
    base = rv.ReinforcementMaterial.B_400A  # fyk 400, k 1.05, epsuk 250 (x 1e-4)
    model.create_matreinforcement_ec2(base)
    model.create_matreinforcement_ec2(base, fyk=600)
    model.create_matreinforcement_ec2(base, fyk=600, ftk_by_fyk=1.2, epsuk=25)
    model.create_matreinforcement_ec2(base, ftk=700, ftk_by_fyk=1.1)
    design = rv.Model()
    design.create_reinforcement_material(base, fyk=500)
    design.create_reinforcement_material(base, fyk=500, ftk_by_fyk=1.1, e_modulus=210000)
    table, fyk, both, ftk, design_fyk, design_both = made.made
    assert table.args[:13] == (1, "B 400A", 200000e6, 83333e6, 0.2, 7850.0, 0.6, 1e-05, 45.0, False, 1,
                               table.args[11], rv.BarSurface.RIBBED)
    assert table.args[13:17] == (400e6, 1.05, 250 * 1e-4, 400 * 1.05 * 1e6)
    assert table.args[17:] == (rv.ReinfClass.B, rv.ReinfType.BARS, rv.ReinfFabrication.HOT_ROLLED,
                               rv.ReinfDiagramType.BILINEAR_INCLINED)
    # The tensile strength follows the yield strength and ratio given to the same call.
    assert fyk.args[13] == 600e6 and fyk.args[16] == 600 * 1.05 * 1e6
    assert both.args[13:17] == (600e6, 1.2, 25 * 1e-4, 600 * 1.2 * 1e6)
    assert ftk.args[14] == 1.1 and ftk.args[16] == 700e6
    assert design_fyk.args[13] == 500e6 and design_fyk.args[16] == 500 * 1.05 * 1e6
    assert design_both.args[16] == 500 * 1.1 * 1e6 and design_both.args[2] == 210000e6
    assert [m.args[0] for m in made.made] == [1, 2, 3, 4, 1, 2]
    with pytest.raises(KeyError):
        design.create_reinforcement_material(rv.ConcreteMaterial.C12_15)
    assert len(design._mat_reinforcement_list) == 2


@pytest.mark.parametrize("call", [
    lambda m, rv: m.create_matconcrete_ec2(rv.ConcreteMaterial.C12_15, name=5),
    lambda m, rv: m.create_matreinforcement_ec2(rv.ReinforcementMaterial.B_400A, b"name"),
    lambda m, rv: m.create_cross_section_component(name=type("S", (str,), {})("x")),
    lambda m, rv: m.create_cross_section_parameter(rv.CrossSectionType.RECT, None, 3),
    lambda m, rv: m.create_reinforced_cross_section(None, name=1.5),
    lambda m, rv: m.add_check_section(None, None, description=["S"]),
])
def test_names_must_be_text(rv, call):
    model = rv.OpenModel()
    with pytest.raises(TypeError, match=r"Argument '(name|description)' has incorrect type \(expected str, got "):
        call(model, rv)
    assert model._serialize() == rv.OpenModel()._serialize()


@pytest.mark.parametrize("kwargs", [{"e_modulus": "x"}, {"unit_mass": None}, {"poisson": [0.2]}])
def test_number_arguments_are_converted(rv, kwargs):
    model = rv.OpenModel()
    with pytest.raises(TypeError):
        model.create_matconcrete_ec2(rv.ConcreteMaterial.C12_15, **kwargs)
    with pytest.raises(TypeError):
        model._create_matreinforcement_ec2(rv.ReinforcementMaterial.B_400A, **kwargs)
    assert model._mat_concrete_list == [] and model._mat_reinforcement_list == []


def test_positional_arguments(rv):
    model = rv.OpenModel()
    with pytest.raises(TypeError):
        model.create_matconcrete_ec2(rv.ConcreteMaterial.C12_15, "name", 30000)
    material = model._create_matconcrete_ec2(rv.ConcreteMaterial.C12_15, "name", 30000)
    assert material.e_modulus == 30000e6 and model._mat_concrete_list == [material]


def test_serialisation_of_enumerations_tuples_and_objects(rv):
    model = rv.OpenModel()
    concrete = model.create_matconcrete_ec2(rv.ConcreteMaterial.C12_15)
    concrete.extra = {"kind": rv.MemberType.COLUMN, "pair": (1, rv.ReinfClass.B)}
    serialised = model._serialize()["mat_concrete_list"][0]
    assert serialised[0] == "MatConcreteEc2"
    assert serialised[1]["extra"] == {"kind": rv.MemberType.COLUMN.value, "pair": [1, rv.ReinfClass.B.value]}
    encoder = rv._EnumEncoder()
    assert encoder.default(rv.MemberType.BEAM) == rv.MemberType.BEAM.value
    assert encoder.default(concrete) == concrete._serialize()


def test_an_object_that_cannot_be_written_stops_before_the_request(rv, platform):
    model = rv.OpenModel()
    model.create_matconcrete_ec2(rv.ConcreteMaterial.C12_15).extra = object()
    with pytest.raises(AttributeError):
        model.generate_xml_input()
    assert platform.requests("POST", "/api/addons/*") == []


def test_a_refused_request(rv, platform):
    model = rv.OpenModel()
    platform.ruvex_templates.failure = "Invalid model"
    try:
        raise LookupError("handled by the caller")
    except LookupError:
        with pytest.raises(Exception) as info:
            model.generate_xml_input()
    assert type(info.value) is Exception
    assert str(info.value) == "Input file could not be generated, please check your model"
    # As `raise ... from error` in the except clause, also inside the caller's except clause.
    assert type(info.value.__cause__).__name__ == "InternalError"
    assert info.value.__context__ is info.value.__cause__ and info.value.__suppress_context__
    platform.ruvex_templates.failure = None
    assert model.generate_xml_input().getvalue() == input_xml(model._serialize())


def test_request_path_and_timeout(rv, monkeypatch):
    calls = []
    answer = base64.b64encode(gzip.compress(b"<input/>")).decode()

    def post(path, body, timeout=None, error_mapping=None):
        calls.append((path, list(body), timeout, error_mapping))
        return {"input_file": answer}

    monkeypatch.setattr(rv, "_post_on_addon_endpoint", post)
    assert rv.Model().generate_xml_input().getvalue() == b"<input/>"
    assert calls == [("fillruvextemplate/v2/jobs/", ["input"], 60, None)]
    monkeypatch.setattr(rv, "_post_on_addon_endpoint", lambda *a, **k: {})
    with pytest.raises(KeyError):
        rv.Model().generate_xml_input()
