"""Soil materials, CPTs, profile layers, profiles and the CPT import from GEF data."""

import datetime

import pytest


def test_material_defaults(mv):
    material = mv._Material(mv.SoilType.SAND, 18, 20)
    assert material.color == mv.Color.white()
    assert material.serialize() == {
        "color": mv.Color.white().rovovizo, "soil_type": 1, "gam_dry": 18.0, "gam_wet": 20.0, "e0": 0.001001,
        "diameter_d50": 0.2, "min_void_ratio": 0.4, "max_void_ratio": 0.8, "cohesion": 0.0, "phi": 20.0, "cu": 0.0,
        "max_cone_resist_type": 0, "max_cone_resist": 0.0, "use_tension": True, "ca": 1.0, "cc": 1.0}
    assert type(material._gam_dry) is float
    color = mv.Color(1, 2, 3)
    assert mv._Material(mv.SoilType.SAND, 1, 2, color).color is color
    assert mv._Material(mv.SoilType.SAND, 1, 2, use_tension=0).serialize()["use_tension"] == 0
    with pytest.raises(TypeError):
        mv._Material(mv.SoilType.SAND, 1, 2, None, 0.3)
    with pytest.raises(TypeError):
        mv._Material(mv.SoilType.SAND, "18", 20)


def test_cpt_defaults_and_limit(mv):
    cpt = mv._CPT([[0, 1]], 3, imported=False)
    assert cpt.serialize() == {
        "measurements": [[0, 1]], "ground_level": 3.0, "rule": 0, "min_layer_thickness": 0.1, "imported": False,
        "project_name": "Unknown", "project_id": "", "client_name": "Unknown", "file_date": "1900-01-01",
        "gef_version": "Unknown", "x": 987000000.0, "y": 987000000.0, "excavation_depth": 0.0}
    assert mv._CPT([], 0, mv.CPTRule.TYPE_3, file_date=datetime.datetime(2021, 4, 5, 13, 14), imported=True
                   ).serialize()["file_date"] == "2021-04-05"
    mv._CPT([[0, 1]] * 5000, 0, imported=False)
    with pytest.raises(mv.ModelError, match=r"^Maximum number of rows in measurement data is 5000 \(5001\)$"):
        mv._CPT([[0, 1]] * 5001, 0, imported=False)
    with pytest.raises(TypeError):
        mv._CPT([], 0)
    with pytest.raises(TypeError, match="Argument 'project_name'"):
        mv._CPT([], 0, imported=True, project_name=3)


def test_layer_and_profile_records(mv):
    layer = mv.ProfileLayer(-2, "Sand")
    assert layer._serialize() == {"top_level": -2.0, "material": "Sand", "ad_pore_pressure_at_top": 0.0,
                                  "ad_pore_pressure_at_bottom": 0.0, "ocr": 1.0}
    assert layer.material == "Sand"
    with pytest.raises(TypeError):
        mv.ProfileLayer(1.5, 7)
    cpt = mv._CPT([[0, 1]], 0, imported=False)
    profile = mv._Profile(cpt, [layer], 1, 2, -1)
    record = profile.serialize("P")
    assert list(record) == ["name", "cpt", "layers", "x", "y", "phreatic_level", "pile_tip_level",
                            "overconsolidation_ratio", "top_positive_skin_friction", "bottom_negative_skin_friction",
                            "expected_ground_level_settlement", "top_tension_zone"]
    assert [record[k] for k in list(record)[6:]] == [0.0, 1.0, 0.0, 0.0, 0.11, 0.0]
    record = mv._Profile(cpt, [], 1, 2, -1, expected_ground_level_settlement=0, overconsolidation_ratio=2).serialize("Q")
    assert record["expected_ground_level_settlement"] == 0 and record["overconsolidation_ratio"] == 2
    mv._Profile(cpt, [layer] * 100, 0, 0, 0)
    with pytest.raises(mv.ModelError, match=r"^Maximum number of layers in profile is 100 \(101\)$"):
        mv._Profile(cpt, [layer] * 101, 0, 0, 0)
    with pytest.raises(TypeError):
        mv._Profile(cpt, [], 0, 0, 0, 1.0)


class GEF:
    def __init__(self, **values):
        self.__dict__.update(values)


def gef(**extra):
    values = dict(name="CPT-7", elevation=[-1000, -2500], qc=[1.5, 2.0], ground_level_wrt_reference=-500)
    values.update(extra)
    return GEF(**{k: v for k, v in values.items() if v is not ...})


@pytest.mark.parametrize("extra, rows", [
    ({}, [[-1.0, 1.5], [-2.5, 2.0]]),
    ({"fs": [0.01, 0.02], "Rf": [0.012, None]}, [[-1.0, 1.5, 0.01, 987000000.0, 1.2]]),
    ({"fs": [], "Rf": [0.01, 0.02]}, [[-1.0, 1.5, 987000000.0, 1.0], [-2.5, 2.0, 987000000.0, 2.0]]),
    ({"elevation": [-1000, -2500, -3000]}, [[-1.0, 1.5], [-2.5, 2.0]]),
])
def test_gef_rows(mv, extra, rows):
    name, cpt = mv._Model._cpt_from_gef_data(gef(**extra))
    assert name == "CPT-7" and [pytest.approx(r) for r in rows] == cpt.serialize()["measurements"]
    assert cpt.serialize()["imported"] is True and cpt._rule is mv.CPTRule.NEN


@pytest.mark.parametrize("manual, reference, level", [
    (-0.5, None, -0.5),
    (None, -500, -0.5),
    # A manual ground level of 0 m is that level; the test's own level is not read.
    (0, -500, 0),
    (0.0, -2500, 0.0),
    (-0.0, None, 0.0),
    (0, ..., 0),
])
def test_gef_ground_level(mv, manual, reference, level):
    _, cpt = mv._Model._cpt_from_gef_data(gef(ground_level_wrt_reference=reference), manual)
    assert cpt._ground_level == level


def test_gef_ground_level_unreadable(mv):
    with pytest.raises(mv.ModelError, match="^Could not read ground level from cpt. Please provide a manual ground level.$"):
        mv._Model._cpt_from_gef_data(gef(ground_level_wrt_reference=None))
    with pytest.raises(mv.ModelError, match="^Could not read ground level from cpt. Please provide a manual ground level.$"):
        mv._Model._cpt_from_gef_data(gef(ground_level_wrt_reference=None), None)
    with pytest.raises(AttributeError):
        mv._Model._cpt_from_gef_data(gef(ground_level_wrt_reference=...))


def test_gef_header(mv):
    data = gef(project_name="Proj", project_id="42", client="Client", x_y_coordinates=(0, 0), excavation_depth=0,
               gef_version_number="1.1.0", gef_file_date="2020-02-03")
    record = mv._Model._cpt_from_gef_data(data, cpt_rule=mv.CPTRule.CUR, min_layer_thickness=1)[1].serialize()
    assert (record["project_name"], record["project_id"], record["client_name"]) == ("Proj", "42", "Client")
    assert (record["x"], record["y"], record["excavation_depth"]) == (0.0, 0.0, 0.0)
    assert (record["gef_version"], record["file_date"], record["rule"], record["min_layer_thickness"]) == \
           ("1.1.0", "2020-02-03", 1, 1.0)
    assert mv._Model._cpt_from_gef_data(gef(gef_file_date="2020-13-45"))[1].serialize()["file_date"] == "1900-01-01"
