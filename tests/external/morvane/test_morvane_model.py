"""The pile models: registries, validation, the model document, default soils and the input file."""

import io
import json
import math
import random

import pytest

from lumora.core import File

NONE22 = dict.fromkeys(["xi3", "xi4", "gamma_b", "gamma_s", "gamma_fnk", "gamma_m_var_qc", "gamma_st", "gamma_gamma",
                        "area", "e_ea_gem"])


def expected_document():
    options = {"main_calculation_type": 0, "calculation_type": 3, "rigid": True, "unit_weight_water": 9.81,
               "surcharge": 0.0, "max_allowed_settlement_str_geo": 150, "max_allowed_relative_rotation_str_geo": 100,
               "max_allowed_settlement_sls": 150, "max_allowed_relative_rotation_sls": 300, **NONE22,
               "write_intermediate_results": False, "use_pile_group": True, "overrule_excavation": False,
               "suppress_qciii_reduction": False, "use_almere_rules": False, "use_extra_almere_rules": False,
               "use_compaction": False, "overrule_excess_pore_pressure": True, "trajectory_begin_end_interval": None,
               "net_bearing_capacity": 0, "cpt_test_level": None}

    def soil(color, soil_type, dry, wet, phi):
        return {"color": color, "soil_type": soil_type, "gam_dry": dry, "gam_wet": wet, "e0": 0.001001,
                "diameter_d50": 0.2, "min_void_ratio": 0.4, "max_void_ratio": 0.8, "cohesion": 0.0, "phi": phi,
                "cu": 0.0, "max_cone_resist_type": 0, "max_cone_resist": 0.0, "use_tension": True, "ca": 1.0, "cc": 1.0}

    def layer(top, material):
        return {"top_level": top, "material": material, "ad_pore_pressure_at_top": 0.0,
                "ad_pore_pressure_at_bottom": 0.0, "ocr": 1.0}

    return {
        "model_type": 0, "construction_sequence": 1, "calculation_options": options, "excavation_level": -1.5,
        "cone_resistance_reduction_type": 0, "reduction_cone_resistance": 0, "soil_names": ["Clay", "Sand"],
        "soils": {"Sand": soil(10 | 20 << 8 | 30 << 16, 1, 17.0, 19.0, 30.0),
                  "Clay": soil(0xFFFFFF, 3, 15.5, 16.0, 17.5)},
        "profiles": [{"name": "CPT 1",
                      "cpt": {"measurements": [[0.5, 1.2], [-1.0, 3.4]], "ground_level": 0.5, "rule": 0,
                              "min_layer_thickness": 0.1, "imported": False, "project_name": "Unknown",
                              "project_id": "", "client_name": "Unknown", "file_date": "1900-01-01",
                              "gef_version": "Unknown", "x": 987000000.0, "y": 987000000.0, "excavation_depth": 0.0},
                      "layers": [layer(0.5, "Sand"), layer(-4.0, "Clay")], "x": 100.0, "y": 200.5,
                      "phreatic_level": -1.0, "pile_tip_level": -12.0, "overconsolidation_ratio": 1.5,
                      "top_positive_skin_friction": -2.0, "bottom_negative_skin_friction": -6.0,
                      "expected_ground_level_settlement": 0.05, "top_tension_zone": 0.0}],
        "pile_types": [{"name": "Round", "shape": {"num": 0, "name": "Round pile", "data": [[0.4, "Diameter [m)"]]},
                        "config": {"pile_type": [12, "Bored pile (drilling mud, uncased borehole)"],
                                   "slip_layer": [0, "None"], "slip_layer_adhesion": None, "type_p": None,
                                   "factor_pile_class": None, "load_settlement_curve": None, "use_pre_2016": False,
                                   "as_prefab": False, "qciii_reduction": None, "overrule_tip_section_factor": None,
                                   "overrule_tip_shape_factor": None, "type_sand_gravel": None,
                                   "factor_sand_gravel": None, "type_clay_loam_peat": None,
                                   "factor_clay_loam_peat": None, "material": None, "material_property": None}}],
        "piles": [{"name": "P1", "x": 1.0, "y": 2.0, "pile_head_level": 0.5, "surcharge": 10.0,
                   "limit_state_str_geo": 800.0, "serviceability_limit_state": 600.0, "load_max_min": None}],
        "metadata": {"date": "01/01/1900", "time": "00:00:00", "file_name": "-", "company": "-", "title_1": "-",
                     "title_2": "-", "project_id": "", "geotechnical_consultant": "", "design_engineer": "",
                     "principal": "", "location": ""},
    }


def test_document_of_a_small_model(bearing_model):
    document = bearing_model._generate_input()
    assert json.dumps(document) == json.dumps(expected_document())


def test_input_file_through_the_template_service(platform, mv, bearing_model):
    stream = bearing_model.generate_input_file()
    assert isinstance(stream, io.BytesIO) and stream.tell() == 0
    [document] = platform.morvane_templates.documents
    assert document == expected_document()
    from localplatform.addons.morvane import input_file
    assert stream.getvalue() == input_file(document)
    [request] = platform.morvane_templates.requests
    assert list(request) == ["input_url", "upload_url", "upload_data"]
    # The document went to storage as byte-exact json.dumps text.
    assert platform.read_temporary(request["input_url"]) == json.dumps(expected_document()).encode()
    call = platform.requests("POST", "addons/fillmorvanetemplate/v2/jobs/")
    assert len(call) == 1 and call[0].authorized
    as_file = bearing_model.generate_input_file(mv.Metadata(title_1="Één"), as_file=True)
    assert isinstance(as_file, File) and as_file.getvalue_binary() == input_file(platform.morvane_templates.documents[1])
    assert platform.morvane_templates.documents[1]["metadata"]["title_1"] == "Één"
    with pytest.raises(TypeError):
        bearing_model.generate_input_file(None, True)


def test_template_service_failure(platform, bearing_model):
    platform.inject("POST", "addons/fillmorvanetemplate/v2/jobs/", status=500)
    try:
        raise LookupError("handled by the caller")
    except LookupError:
        with pytest.raises(Exception, match="^Input file could not be generated, please check your model$") as error:
            bearing_model.generate_input_file()
    assert type(error.value) is Exception
    from lumora.errors import InternalError
    # As `raise ... from error` in the except clause, also inside the caller's except clause.
    assert isinstance(error.value.__cause__, InternalError)
    assert error.value.__context__ is error.value.__cause__ and error.value.__suppress_context__
    assert error.value.__cause__.__traceback__ is not None


@pytest.mark.parametrize("as_file", [False, True])
def test_input_file_is_the_file_of_the_download_address(platform, monkeypatch, mv, bearing_model, as_file):
    made = []

    class Stored:
        def __init__(self, url):
            self.url, self.reads = url, 0

        def getvalue_binary(self):
            self.reads += 1
            return b"input file"

    class FileStandIn:
        @staticmethod
        def from_url(url):
            made.append(Stored(url))
            return made[-1]

    monkeypatch.setattr(mv, "File", FileStandIn)
    result = bearing_model.generate_input_file(as_file=as_file)
    [stored] = made
    # The download address of the slot the service wrote the input file into.
    from localplatform.addons.morvane import input_file
    assert platform.read_temporary(stored.url) == input_file(platform.morvane_templates.documents[0])
    if as_file:
        assert result is stored and stored.reads == 0
    else:
        assert isinstance(result, io.BytesIO) and result.tell() == 0 and result.getvalue() == b"input file"
        assert stored.reads == 1


def test_incomplete_model_makes_no_request(platform, mv, bearing_options):
    model = mv.BearingPilesModel(mv.ConstructionSequence.CPT_EXCAVATION_INSTALL, bearing_options, 0)
    with pytest.raises(mv.ModelError, match=r"^Invalid model: create or import at least 1 profile\.$"):
        model.generate_input_file()
    assert platform.log == []


def test_validation_order(mv, bearing_model, bearing_options):
    model = mv.TensionPilesModel(mv.ConstructionSequence.CPT_EXCAVATION_INSTALL, bearing_options, 0,
                                 create_default_materials=False)
    model.create_profile("A", [], 0, 0, [(0, 1)], 0, 0, 0)
    with pytest.raises(mv.ModelError, match="^Invalid model: create at least 1 pile type.$"):
        model._validate()
    model.create_pile_type("T", mv.RoundPile(0.3), mv.PileType.STRAIGHT_TIMBER, mv.PileTypeClayLoamPeat.USER_DEFINED,
                           mv.PileMaterial.TIMBER, None, 1)
    with pytest.raises(mv.ModelError, match="^Invalid model: create at least 1 pile.$"):
        model._validate()
    model.create_pile("p", 0, 0, 0, (100, -20))
    model._validate()
    assert model._serialize()["model_type"] == 1 and model.piles[0]["load_max_min"] == (100, -20)
    assert model.piles[0]["surcharge"] == 0.0


@pytest.mark.parametrize("reduction, kind, written", [(None, 0, 0), (1.5, 1, 1.5), (3, 1, 3), (True, 1, True),
                                                      ("far", 2, "far")])
def test_cone_resistance_reduction(mv, bearing_options, reduction, kind, written):
    model = mv.BearingPilesModel(mv.ConstructionSequence.INSTALL_CPT_EXCAVATION, bearing_options, 3, reduction,
                                 create_default_materials=False)
    document = model._serialize()
    assert document["cone_resistance_reduction_type"] == kind and document["reduction_cone_resistance"] == written
    assert document["excavation_level"] == 3.0 and type(document["excavation_level"]) is float
    assert document["construction_sequence"] == 2


def test_registries(mv, bearing_options):
    model = mv.BearingPilesModel(mv.ConstructionSequence.CPT_EXCAVATION_INSTALL, bearing_options, 0,
                                 create_default_materials=False)
    assert (model.materials, model.profiles, model.pile_types, model.piles) == ({}, [], [], [])
    for name in ("b", "A", "a"):
        model.create_material(name, mv.SoilType.SAND, 1, 2, 3)
    document = model._serialize()
    assert document["soil_names"] == ["A", "a", "b"] and list(document["soils"]) == ["b", "A", "a"]
    model.create_material("x" * 25, mv.SoilType.SAND, 1, 2, 3)
    errors = [
        (lambda: model.create_material("x" * 26, mv.SoilType.SAND, 1, 2, 3), "Name of material can be max. 25 characters long"),
        (lambda: model.create_material("A", mv.SoilType.SAND, 1, 2, 3), "Material with name 'A' already exists"),
        (lambda: model._create_material(5, None), "Argument 'name' has incorrect type (expected str, got int)"),
        (lambda: model.create_profile("P", [mv.ProfileLayer(0, "A"), mv.ProfileLayer(-1, "Clay X")], 0, 0, [(0, 1)],
                                      0, 0, 0, 0, 0, 0), "Material with name 'Clay X' does not exist (layer 2)."),
        (lambda: model.create_pile("x" * 11, 0, 0, 0, 0, 0, 0), "Name of pile can be max. 10 characters long"),
    ]
    for call, message in errors:
        with pytest.raises((mv.ModelError, TypeError)) as error:
            call()
        assert str(error.value) == message
    assert model.profiles == [] and model.pile_types == []
    with pytest.raises(IndexError):
        model.create_profile("E", [], 0, 0, [], 0, 0, 0, 0, 0, 0)


@pytest.mark.parametrize("model_class", ["BearingPilesModel", "TensionPilesModel"])
def test_none_names_register_profiles_and_pile_types(mv, bearing_options, tension_options, model_class):
    bearing = model_class == "BearingPilesModel"
    model = getattr(mv, model_class)(mv.ConstructionSequence.CPT_EXCAVATION_INSTALL,
                                     bearing_options if bearing else tension_options, 0, create_default_materials=False)
    levels = (0, 0, 0, 0, 0, 0) if bearing else (0, 0, 0)
    model.create_profile(None, [], 0, 0, [(0, 1)], *levels)
    config = (mv.PileType.BORED_DRILLING, mv.PileSlipLayer.NONE) if bearing else \
        (mv.PileType.BORED_DRILLING, mv.PileTypeClayLoamPeat.ACCORDING_TO_STANDARD, mv.PileMaterial.CONCRETE)
    model.create_pile_type(None, mv.RoundPile(0.3), *config)
    assert list(model._profiles) == [None] and list(model._pile_types) == [None]
    document = json.loads(json.dumps(model._serialize()))
    assert document["profiles"][0]["name"] is None and document["pile_types"][0]["name"] is None
    with pytest.raises(mv.ModelError, match="^Profile with name 'None' already exists$"):
        model.create_profile(None, [], 0, 0, [(0, 1)], *levels)
    with pytest.raises(mv.ModelError, match="^Pile type with name 'None' already exists$"):
        model._create_pile_type(None, model._pile_types[None])
    # A material or a pile has a name length: None fails when it is taken.
    for register in (model._create_material, model._create_pile):
        with pytest.raises(TypeError):
            register(None, object())
    assert model._materials == {} and model._piles == {}


@pytest.mark.parametrize("model_class", ["BearingPilesModel", "TensionPilesModel"])
def test_profile_rows_are_the_models_own(mv, bearing_options, tension_options, model_class):
    bearing = model_class == "BearingPilesModel"
    model = getattr(mv, model_class)(mv.ConstructionSequence.CPT_EXCAVATION_INSTALL,
                                     bearing_options if bearing else tension_options, 0, create_default_materials=False)
    measurements = [[0.5, 1.2], [0.0, 3.4]]
    model.create_profile("P", [], 0, 0, measurements, *((0,) * (6 if bearing else 3)))
    cpt = model._profiles["P"]._cpt
    before = [list(row) for row in cpt._measurements]
    measurements[0][1] = 99.0
    measurements[1].append(7.0)
    measurements.append([-1.0, 5.0])
    assert cpt._measurements == before == [[0.5, 1.2], [0.0, 3.4]]
    assert all(type(row) is list for row in cpt._measurements)


def test_registry_limits(mv, bearing_options):
    model = mv.BearingPilesModel(mv.ConstructionSequence.CPT_EXCAVATION_INSTALL, bearing_options, 0,
                                 create_default_materials=False)
    for i in range(200):
        model.create_pile(f"p{i}", i, 0, 0, 0, 0, 0)
    for name, message in [("p0", "Pile with name 'p0' already exists"),
                          ("x" * 11, "Name of pile can be max. 10 characters long"),
                          ("new", "Maximum number of piles reached (200)")]:
        with pytest.raises(mv.ModelError) as error:
            model.create_pile(name, 0, 0, 0, 0, 0, 0)
        assert str(error.value) == message
    cpt = mv._CPT([[0, 1]], 0, imported=False)
    for i in range(350):
        model._create_profile(f"P{i}", mv._Profile(cpt, [], 0, 0, 0))
    with pytest.raises(mv.ModelError, match=r"^Maximum number of profiles is 350 \(currently: 350\)$"):
        model._create_profile("P0", mv._Profile(cpt, [mv.ProfileLayer(0, "nothing")], 0, 0, 0))
    model._create_pile_type("p0", mv._PileType(mv.RoundPile(1), mv._BearingPileTypeConfig(
        mv.PileType.BORED_DRILLING, mv.PileSlipLayer.NONE)))


def test_verification_allows_one_pile_type(mv):
    options = mv.BearingPilesCalculationOptions(mv.CalculationType.COMPLETE_CALCULATION, True, cpt_test_level=-1)
    model = mv.BearingPilesModel(mv.ConstructionSequence.CPT_EXCAVATION_INSTALL, options, 0)
    model.create_pile_type("A", mv.RoundPile(0.3), mv.PileType.BORED_DRILLING, mv.PileSlipLayer.NONE)
    with pytest.raises(mv.ModelError, match="^Cannot create more than 1 pile type in combination with calculation of type 'Verification'$"):
        model.create_pile_type("A", mv.RoundPile(0.3), mv.PileType.BORED_DRILLING, mv.PileSlipLayer.NONE)
    assert len(model.pile_types) == 1
    with pytest.raises(TypeError):
        model.create_pile_type("B", mv.RoundPile(0.3), mv.PileType.BORED_DRILLING, mv.PileSlipLayer.NONE,
                               None, None, None, None, None, None, None, None, None, None, False)


def test_builders(mv, bearing_model, tension_options):
    material = bearing_model._materials["Sand"]
    assert (material._gam_dry, material._phi, material._diameter_d50, material._use_tension) == (17.0, 30.0, 0.2, True)
    model = mv.TensionPilesModel(mv.ConstructionSequence.CPT_EXCAVATION_INSTALL, tension_options, 0,
                                 create_default_materials=False)
    model.create_material("M", mv.SoilType.CLAY, 1, 2, 3, 0.3, mv.MaxConeResistType.MANUAL, 12, False)
    record = model.materials["M"]
    assert (record["max_cone_resist_type"], record["max_cone_resist"], record["use_tension"]) == (1, 12.0, False)
    with pytest.raises(TypeError):
        model.create_profile("P", [], 0, 0, [(0, 1)], 0, 0, 0, mv.CPTRule.CUR)
    with pytest.raises(TypeError):
        bearing_model.create_pile("X", "1", 0, 0, 0, 0, 0)
    with pytest.raises(TypeError):
        mv.BearingPilesModel(mv.ConstructionSequence.CPT_EXCAVATION_INSTALL, tension_options, 0, None, False)


class GEF:
    def __init__(self, **values):
        self.__dict__.update(values)


def _models(mv, bearing_options, tension_options):
    sequence = mv.ConstructionSequence.CPT_EXCAVATION_INSTALL
    return (mv.BearingPilesModel(sequence, bearing_options, 0, create_default_materials=False),
            mv.TensionPilesModel(sequence, tension_options, 0, create_default_materials=False))


# Each call has a wrong name (or header text) and a wrong number: the number is reported, since
# numbers are converted before the texts are checked; `fixed` puts the number right.
GEF_DATA = GEF(name="G", elevation=[0], qc=[1], ground_level_wrt_reference=0)
TEXT_AFTER_NUMBERS = [
    ("bearing material", lambda mv, b, t, v: b.create_material(5, mv.SoilType.SAND, 1, 2, v)),
    ("tension material", lambda mv, b, t, v: t.create_material(5, mv.SoilType.SAND, 1, 2, 3, 0.2,
                                                               mv.MaxConeResistType.STANDARD, 0, True, 0.4, v)),
    ("bearing profile", lambda mv, b, t, v: b.create_profile(5, [], 0, 0, [(0, 1)], 0, 0, 0, 0, 0, 0,
                                                             min_layer_thickness=v)),
    ("tension profile", lambda mv, b, t, v: t.create_profile(5, [], v, 0, [(0, 1)], 0, 0, 0)),
    ("bearing import", lambda mv, b, t, v: b.import_profile(GEF_DATA, [], 0, 0, 0, 0, 0, 0, 0, 0, 5,
                                                            min_layer_thickness=v)),
    ("tension import", lambda mv, b, t, v: t.import_profile(GEF_DATA, [], 0, 0, 0, 0, 0, 5, min_layer_thickness=v)),
    ("bearing pile", lambda mv, b, t, v: b.create_pile(5, 0, 0, 0, 0, 0, v)),
    ("tension pile", lambda mv, b, t, v: t.create_pile(5, v, 0, 0)),
    ("layer", lambda mv, b, t, v: mv.ProfileLayer(0, 5, 0, 0, v)),
    ("cpt", lambda mv, b, t, v: mv._CPT([], 0, gef_version=5, excavation_depth=v, imported=False)),
]


@pytest.mark.parametrize("call", [c for _, c in TEXT_AFTER_NUMBERS], ids=[i for i, _ in TEXT_AFTER_NUMBERS])
def test_texts_are_checked_after_numbers_are_converted(mv, bearing_options, tension_options, call):
    bearing, tension = _models(mv, bearing_options, tension_options)
    with pytest.raises(TypeError, match="must be real number, not str"):
        call(mv, bearing, tension, "1.5")
    with pytest.raises(TypeError, match=r"^Argument '(name|material|gef_version)' has incorrect type "
                                        r"\(expected str, got int\)$"):
        call(mv, bearing, tension, 1.5)


@pytest.mark.parametrize("name, registered", [(None, "CPT-GEF"), ("", "CPT-GEF"), ("Own", "Own")])
def test_import_profile(mv, tension_options, name, registered):
    model = mv.TensionPilesModel(mv.ConstructionSequence.CPT_EXCAVATION_INSTALL, tension_options, 0)
    data = GEF(name="CPT-GEF", elevation=[0, -1000], qc=[1, 2], ground_level_wrt_reference=None)
    model.import_profile(data, [mv.ProfileLayer(0, "Undetermined")], 1, 2, -1, -10, -3, name, 3,
                         min_layer_thickness=1)
    [profile] = model.profiles
    assert profile["name"] == registered and profile["cpt"]["ground_level"] == 3
    assert profile["cpt"]["min_layer_thickness"] == 1.0 and profile["top_tension_zone"] == -3.0


@pytest.mark.parametrize("model_class, table", [
    ("BearingPilesModel", {"BClay, clean, moderate": (3, 18.0, 18.0, 20.0, 8.0, 8.0, 1.0, 1.0, 0.001001, 10871211),
                           "Clay, clean, moderate": (3, 19.0, 19.0, 17.5, 13.0, 100.0, 0.0921, 0.0037, 0.001001, 10871201),
                           "Gravel, ve sil, stiff": (0, 21.0, 22.5, 40.0, 0.0, 0.0, 0.0018, 0.0, 0.180505, 9204605)}),
    ("TensionPilesModel", {"BClay, clean, moderate": (3, 17.0, 17.0, 20.0, 4.0, 4.0, 1.0, 1.0, 0.001001, 10871211),
                           "Clay, organ, weak": (3, 13.0, 13.0, 15.0, 0.0, 10.0, 0.307, 0.0153, 0.001001, 14151841),
                           "Gravel, ve sil, stiff": (0, 20.0, 22.0, 35.0, 0.0, 0.0, 0.0029, 0.0, 0.256082, 9204605)}),
])
def test_default_soil_tables(mv, bearing_options, model_class, table):
    cls = getattr(mv, model_class)
    model = cls(mv.ConstructionSequence.CPT_EXCAVATION_INSTALL, bearing_options, -2)
    materials = model.materials
    assert len(materials) == 56 and list(materials)[0] == "BClay, clean, moderate" and list(materials)[-1] == "Undetermined"
    assert list(materials) == sorted(materials)[:0] + list(materials) and sorted(list(materials)[:55]) == list(materials)[:55]
    for name, values in table.items():
        r = materials[name]
        assert (r["soil_type"], r["gam_dry"], r["gam_wet"], r["phi"], r["cohesion"], r["cu"], r["cc"], r["ca"],
                r["e0"], r["color"]) == values
        assert (r["diameter_d50"], r["max_cone_resist_type"], r["use_tension"]) == (0.2, 0, True)
    undetermined = materials["Undetermined"]
    assert (undetermined["soil_type"], undetermined["gam_dry"], undetermined["gam_wet"], undetermined["e0"],
            undetermined["color"]) == (2, 0.01, 0.02, 0.0, 16777215)
    rows = model._default_materials
    assert rows == model._default_materials and rows is not model._default_materials
    assert all(len(row) == 11 for row in rows) and rows[0][10] is not model._default_materials[0][10]
    assert max(len(row[0]) for row in rows) == 25
    with pytest.raises(mv.ModelError, match="^Material with name 'Peat, not pl, weak' already exists$"):
        model.create_material("Peat, not pl, weak", mv.SoilType.PEAT, 1, 2, 3)


def test_bearing_and_tension_tables_differ_only_in_numbers(mv, bearing_options):
    bearing = mv.BearingPilesModel(mv.ConstructionSequence.CPT_EXCAVATION_INSTALL, bearing_options, 0)._default_materials
    tension = mv.TensionPilesModel(mv.ConstructionSequence.CPT_EXCAVATION_INSTALL, bearing_options, 0)._default_materials
    assert [(r[0], r[1], r[10].rovovizo) for r in bearing] == [(r[0], r[1], r[10].rovovizo) for r in tension]
    assert sum(b[9] != t[9] for b, t in zip(bearing, tension)) == 1


def test_views_are_copies(bearing_model):
    first = bearing_model.materials
    first["Sand"]["phi"] = 0
    first.clear()
    assert bearing_model.materials["Sand"]["phi"] == 30.0
    assert bearing_model.profiles == bearing_model.profiles and bearing_model.profiles is not bearing_model.profiles


@pytest.mark.parametrize("value", [
    0.1, -0.0, 1e16, 1e-5, 1e-4, 123456789012345.6, 1.5e300, 5e-324, float("nan"), float("inf"), -float("inf"),
    2 ** 70, -(2 ** 63), True, "é\u2028\U0001F600\x7f\"\\\n\t\x01", (1, [2.5]), {"k": {"n": None}},
])
def test_document_writer_matches_json_dumps(platform, mv, bearing_model, value):
    # The document writer must produce json.dumps text for whatever values a record holds.
    bearing_model._piles["P1"]._load_max_min = value
    bearing_model.generate_input_file()
    sent = platform.read_temporary(platform.morvane_templates.requests[0]["input_url"])
    assert sent == json.dumps(bearing_model._generate_input()).encode()


def test_document_writer_floats(mv, bearing_model, platform):
    rng = random.Random(7)
    values = [rng.uniform(-1e4, 1e4) for _ in range(3000)] + [
        math.ldexp(rng.random(), rng.randint(-1074, 1023)) for _ in range(3000)] + [
        round(rng.uniform(-100, 100), rng.randint(0, 6)) for _ in range(3000)]
    bearing_model._profiles["CPT 1"]._cpt._measurements = [values]
    bearing_model.generate_input_file()
    sent = platform.read_temporary(platform.morvane_templates.requests[0]["input_url"])
    assert sent == json.dumps(bearing_model._generate_input()).encode()
