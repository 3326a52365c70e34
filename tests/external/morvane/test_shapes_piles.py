"""Pile shapes, pile-type configurations, pile types and piles."""

import pytest


@pytest.mark.parametrize("cls, args, num, data", [
    ("RoundPile", (0.4,), 0, [(0.4, "Diameter [m)")]),
    ("RectPile", (0.3, 0.4), 1, [(0.3, "Width [m)"), (0.4, "Length [m)")]),
    ("SectionPile", (0.3, 0.4), 8, [(0.3, "Width [m)"), (0.4, "Length [m)")]),
    ("RectEnlPile", (1, 1, 0.5, 0.5, 0.5), 3, [(1.0, "Base width [m)"), (1.0, "Base length [m)"),
                                               (0.5, "Base height [m)"), (0.5, "Shaft width [m)"),
                                               (0.5, "Shaft length [m)")]),
    ("UserPile", (1.2, 0.1), 11, [(1.2, "Circumference of pile [m)"), (0.1, "Pile area [m)")]),
    ("TaperPile", (0.3, 0.01), 4, [(0.3, "Diameter [m)"), (0.01, "Increase in diameter [m/m)")]),
    ("HollowPile", (0.5, 20), 5, [(0.5, "External diameter [m)"), (0.46, "Internal diameter [m)")]),
    ("HollowOpenPile", (0.5, 20), 9, [(0.5, "External diameter [m)"), (0.46, "Internal diameter [m)")]),
    ("LostTipPile", (0.8, 0.6), 6, [(0.8, "Base diameter [m)"), (0.6, "Pile diameter [m)")]),
    ("RoundEnlPile", (1.2, 0.6, 0.4), 2, [(1.2, "Base diameter [m)"), (0.6, "Pile diameter [m)"),
                                          (0.4, "Base height [m)")]),
    ("DrivenBasePile", (0.8, 0.6, 1), 7, [(0.8, "Base diameter [m)"), (0.6, "Pile diameter [m)"),
                                          (1.0, "Base height [m)")]),
    ("HShapedPile", (0.3, 0.3, 10, 15), 10, [(0.3, "Height H-shape [m)"), (0.3, "Width H-shape [m)"),
                                             (0.01, "Thickness web [m)"), (0.015, "Thickness flange [m)")]),
])
def test_shape_records(mv, cls, args, num, data):
    shape = getattr(mv, cls)(*args)
    record = shape._serialize()
    assert list(record) == ["num", "name", "data"]
    assert record["num"] == num and record["name"] == shape._shape.value[1]
    assert record["data"] == [pytest.approx(d) for d in data]


@pytest.mark.parametrize("cls, args, message", [
    ("RectEnlPile", (1.0, 1.0, 0.5, 1.0, 0.5), "'shaft_width' must be smaller than 'base_width' (currently 1.0 >= 1.0)"),
    ("RectEnlPile", (1.0, 1.0, 0.5, 0.5, 1.0), "'shaft_length' must be smaller than 'base_length' (currently 1.0 >= 1.0)"),
    ("HollowPile", (0.3, 150), "'wall_thickness' must be smaller than half of 'external_diameter' (currently 0.15 >= 0.15)"),
    ("HollowOpenPile", (0.5, 250), "'wall_thickness' must be smaller than half of 'external_diameter' (currently 0.25 >= 0.25)"),
    ("LostTipPile", (0.6, 0.6), "'pile_diameter' must be smaller than 'base_diameter' (currently 0.6 >= 0.6)"),
    ("DrivenBasePile", (0.6, 0.6, 1.0), "'pile_diameter' must be smaller than 'base_diameter' (currently 0.6 >= 0.6)"),
    ("HShapedPile", (0.3, 0.3, 300, 10), "'thickness_web' must be smaller than 'width' (currently 0.3 >= 0.3)"),
    ("HShapedPile", (0.3, 0.3, 10, 150), "'thickness_flange' must be smaller than half of 'height' (currently 0.15 >= 0.15)"),
])
def test_shape_checks(mv, cls, args, message):
    with pytest.raises(mv.ModelError) as error:
        getattr(mv, cls)(*args)
    assert str(error.value) == message


def test_shape_values(mv):
    assert mv.RoundPile(1).diameter == 1.0 and type(mv.RoundPile(1).diameter) is float
    with pytest.raises(TypeError):
        mv.RoundPile("1")
    hollow = mv.HollowPile(0.5, 20)
    assert hollow.wall_thickness == 20.0 and hollow.internal_diameter == pytest.approx(0.46)
    hollow.wall_thickness = 50
    assert hollow.internal_diameter == pytest.approx(0.4)
    mv.HollowPile(0.3, 149)
    assert not isinstance(mv.HollowOpenPile(0.5, 1), mv.HollowPile)
    assert isinstance(mv.DrivenBasePile(0.8, 0.6, 1), mv.LostTipPile)
    assert vars(mv.RectPile(length=2, width=1)) == vars(mv.RectPile(1, 2))


def test_valid_types_table(mv):
    table = mv._PileTypeConfig._VALID_TYPES
    assert list(table) == [mv.RectPile, mv.RectEnlPile, mv.UserPile, mv.SectionPile, mv.RoundPile, mv.TaperPile,
                           mv.HollowPile, mv.HollowOpenPile, mv.RoundEnlPile, mv.LostTipPile, mv.DrivenBasePile,
                           mv.HShapedPile]
    assert len(table[mv.RoundPile]) == 14


UD = "(<PileType.USER_DEFINED_VIBRATING: 25>, <PileType.USER_DEFINED_LOW_VIBRATING: 26>, <PileType.USER_DEFINED: 27>)"
UDP = "(<PileType.USER_DEFINED_VIBRATING: 25>, <PileType.USER_DEFINED_LOW_VIBRATING: 26>)"


@pytest.mark.parametrize("kwargs, message", [
    ({"type_sand_gravel": "USER_DEFINED_VIBRATING"}, f"'factor_sand_gravel' must be set if 'type_sand_gravel' is one of {UD}"),
    ({"type_sand_gravel": "USER_DEFINED", "factor_sand_gravel": 9.5},
     "'factor_sand_gravel' must be between 0 and 9 (currently 9.5)"),
    ({"type_sand_gravel": "USER_DEFINED", "factor_sand_gravel": 12}, "'factor_sand_gravel' must be between 0 and 9 (currently 12)"),
    ({"type_sand_gravel": "USER_DEFINED", "factor_sand_gravel": float("nan")},
     "'factor_sand_gravel' must be between 0 and 9 (currently nan)"),
    ({"type_sand_gravel": "USER_DEFINED_VIBRATING", "factor_sand_gravel": 1},
     "'PileType.USER_DEFINED_VIBRATING' is not a valid 'type_sand_gravel' option for Bearing Piles (EC7-NL) model"),
    ({"type_p": "USER_DEFINED_LOW_VIBRATING"},
     "'PileType.USER_DEFINED_LOW_VIBRATING' is not a valid 'type_p' option for Bearing Piles (EC7-NL) model"),
    ({"pile_type": "USER_DEFINED_LOW_VIBRATING", "type_sand_gravel": "BORED_DRILLING", "type_clay_loam_peat": 0,
      "type_p": "BORED_DRILLING"}, f"'material' must be set if 'pile_type' is one of {UDP}"),
    ({"type_p": "USER_DEFINED"}, "'factor_pile_class' must be set if 'type_p' is PileType.USER_DEFINED"),
    ({"slip_layer": "USER_DEFINED"}, "'slip_layer_adhesion' must be set if 'slip_layer' is PileSlipLayer.USER_DEFINED"),
    ({"overrule_tip_shape_factor": 10.5}, "'overrule_tip_shape_factor' must be between 0 and 10 (currently 10.5)"),
    ({"material": "USER_DEFINED"},
     "'unit_weight_material/e_modulus_material' must be set if 'material' is PileMaterial.USER_DEFINED"),
])
def test_bearing_config_checks(mv, kwargs, message):
    args = {"pile_type": mv.PileType.BORED_DRILLING, "slip_layer": mv.PileSlipLayer.NONE}
    enums = {"pile_type": mv.PileType, "type_sand_gravel": mv.PileType, "type_p": mv.PileType,
             "slip_layer": mv.PileSlipLayer, "material": mv.PileMaterial}
    for key, value in kwargs.items():
        args[key] = getattr(enums[key], value) if isinstance(value, str) and key in enums else value
    if args.get("type_clay_loam_peat") == 0:
        args["type_clay_loam_peat"] = mv.PileTypeClayLoamPeat.ACCORDING_TO_STANDARD
    with pytest.raises(mv.ModelError) as error:
        mv._BearingPileTypeConfig(**args)
    assert str(error.value) == message


def test_configurations_and_shapes(mv):
    bearing = mv._BearingPileTypeConfig(mv.PileType.STEEL, mv.PileSlipLayer.NONE)
    mv._PileType(mv.SectionPile(0.3, 0.4), bearing)
    mv._PileType(mv.HShapedPile(0.3, 0.3, 10, 15), bearing)
    with pytest.raises(mv.ModelError, match="^Shape 'UserPile' is not a valid option for Bearing Piles"):
        mv._PileType(mv.UserPile(1, 1), bearing)
    tension = mv._TensionPileTypeConfig(mv.PileType.STEEL, mv.PileTypeClayLoamPeat.ACCORDING_TO_STANDARD,
                                        mv.PileMaterial.STEEL)
    mv._PileType(mv.UserPile(1, 1), tension)
    with pytest.raises(mv.ModelError, match="^Shape 'SectionPile' is not a valid option for Tension Piles"):
        mv._PileType(mv.SectionPile(1, 1), tension)
    driven = mv._BearingPileTypeConfig(mv.PileType.PREFAB_CONCRETE, mv.PileSlipLayer.NONE)
    with pytest.raises(mv.ModelError) as error:
        mv._PileType(mv.DrivenBasePile(0.8, 0.6, 1), driven)
    assert str(error.value) == (
        "'pile_type' for Bearing Piles (EC7-NL) model must be one of [<PileType.DRIVEN_TUBE_BACK_DRIVING: 2>, "
        "<PileType.DRIVEN_TUBE_BACK_VIBRATION: 3>, <PileType.USER_DEFINED_VIBRATING: 25>, "
        "<PileType.USER_DEFINED_LOW_VIBRATING: 26>] (currently: PileType.PREFAB_CONCRETE)")
    user = mv._BearingPileTypeConfig(mv.PileType.USER_DEFINED, mv.PileSlipLayer.NONE)
    with pytest.raises(mv.ModelError):
        mv._PileType(mv.RoundPile(1), user)
    with pytest.raises(TypeError):
        mv._TensionPileTypeConfig(mv.PileType.STEEL, mv.PileTypeClayLoamPeat.USER_DEFINED)


def test_config_records(mv):
    bearing = mv._BearingPileTypeConfig(mv.PileType.BORED_DRILLING, mv.PileSlipLayer.USER_DEFINED,
                                        slip_layer_adhesion=0, material=mv.PileMaterial.WOOD, factor_sand_gravel=50)
    record = bearing.serialize()
    assert list(record) == ["pile_type", "slip_layer", "slip_layer_adhesion", "type_p", "factor_pile_class",
                            "load_settlement_curve", "use_pre_2016", "as_prefab", "qciii_reduction",
                            "overrule_tip_section_factor", "overrule_tip_shape_factor", "type_sand_gravel",
                            "factor_sand_gravel", "type_clay_loam_peat", "factor_clay_loam_peat", "material",
                            "material_property"]
    assert record["slip_layer"] == (4, "User defined") and record["material"] == (2, "Timber")
    assert record["factor_sand_gravel"] == 50 and record["load_settlement_curve"] is None
    standard = mv.PileTypeClayLoamPeat.ACCORDING_TO_STANDARD
    assert mv._BearingPileTypeConfig(mv.PileType.STEEL, mv.PileSlipLayer.NONE, type_clay_loam_peat=standard,
                                     load_settlement_curve=mv.PileLoadSettlementCurve.TWO).serialize()[
        "type_clay_loam_peat"] == (0, "alpha_s clay/loam/peat according to table 7.f, art. 7.6.2.3 NEN 9997-1:2016 (i)")
    tension = mv._TensionPileTypeConfig(mv.PileType.STEEL, standard, mv.PileMaterial.USER_DEFINED, None, None, 78.5)
    assert tension.serialize() == {"type_sand_gravel": (10, "Steel section"), "factor_sand_gravel": None,
                                   "type_clay_loam_peat": (0, "According to standard"), "factor_clay_loam_peat": None,
                                   "material": (3, "User defined material type"), "material_property": 78.5}


def test_piles(mv):
    pile = mv._Pile(1, 2)
    assert pile.serialize("P") == {"name": "P", "x": 1.0, "y": 2.0, "pile_head_level": 0.0, "surcharge": 0.0,
                                   "limit_state_str_geo": 0.0, "serviceability_limit_state": 0.0, "load_max_min": None}
    assert mv._Pile(0, 0, load_max_min=[1, 2, 3]).serialize(None)["load_max_min"] == [1, 2, 3]
    with pytest.raises(TypeError):
        mv._Pile(1, 2, 3)
    with pytest.raises(TypeError):
        mv._Pile(1, 2, pile_head_level=None)
    with pytest.raises(TypeError, match="Argument 'name'"):
        pile.serialize(3)
