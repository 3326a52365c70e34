"""Input-file metadata and the calculation options of both models."""

import datetime

import pytest


def test_metadata_defaults_and_record(mv):
    record = mv.Metadata()._serialize()
    assert record == {"date": "01/01/1900", "time": "00:00:00", "file_name": "-", "company": "-", "title_1": "-",
                      "title_2": "-", "project_id": "", "geotechnical_consultant": "", "design_engineer": "",
                      "principal": "", "location": ""}
    assert list(record)[:3] == ["date", "time", "file_name"]


def test_metadata_current_date_and_time(mv, monkeypatch):
    class Clock(datetime.datetime):
        @classmethod
        def now(cls, tz=None):
            return cls(2024, 3, 5, 7, 8, 9)
    monkeypatch.setattr(mv, "datetime", Clock)
    assert mv.Metadata(current_date=True)._serialize()["date"] == "05/03/2024"
    assert mv.Metadata(current_date=True)._serialize()["time"] == "00:00:00"
    assert mv.Metadata(current_time=True)._serialize()["time"] == "07:08:09"


@pytest.mark.parametrize("kwargs, message", [
    ({"title_2": "x" * 51}, "Maximum amount of characters for title is 50 (51)."),
    ({"title_1": "x" * 60, "title_2": "y" * 70}, "Maximum amount of characters for title is 50 (60)."),
    ({"project_id": "x" * 21}, "Maximum amount of characters for project_id is 20 (21)."),
])
def test_metadata_limits(mv, kwargs, message):
    with pytest.raises(mv.ModelError, match=r"^" + message.replace("(", r"\(").replace(")", r"\)") + "$"):
        mv.Metadata(**kwargs)


def test_metadata_accepts_limits_and_checks_types(mv):
    mv.Metadata(title_1="é" * 50, title_2="x" * 50, project_id="x" * 20)
    assert mv.Metadata(company=None)._serialize()["company"] is None
    with pytest.raises(TypeError, match="Argument 'file_name' has incorrect type"):
        mv.Metadata(1)
    with pytest.raises(TypeError):
        mv.Metadata(project_id=None)


def test_bearing_defaults(mv):
    opts = mv.BearingPilesCalculationOptions(mv.CalculationType.BEARING_CAPACITY_AT_FIXED_PILE_TIP_LEVEL, True)
    record = opts._serialize()
    assert list(record)[:3] == ["main_calculation_type", "calculation_type", "rigid"]
    assert len(record) == 30
    assert (record["main_calculation_type"], record["calculation_type"]) == (0, 3)
    assert (record["unit_weight_water"], record["surcharge"]) == (9.81, 0.0)
    assert [record[k] for k in ("max_allowed_settlement_str_geo", "max_allowed_relative_rotation_str_geo",
                                "max_allowed_settlement_sls", "max_allowed_relative_rotation_sls")] == [150, 100, 150, 300]
    assert record["net_bearing_capacity"] == 0 and record["trajectory_begin_end_interval"] is None
    assert record["use_pile_group"] is True and record["overrule_excess_pore_pressure"] is True
    assert opts._unit_weight_water is None and opts.calculation_type is mv.CalculationType.BEARING_CAPACITY_AT_FIXED_PILE_TIP_LEVEL
    with pytest.raises(TypeError):
        mv.BearingPilesCalculationOptions(mv.CalculationType.BEARING_CAPACITY_AT_FIXED_PILE_TIP_LEVEL, True, 1, 2, 3, 4, 1.2)


def test_tension_numbers_are_converted(mv, tension_options):
    assert tension_options._unit_weight_water == 9.81 and tension_options._surcharge == 0.0
    opts = mv.TensionPilesCalculationOptions(mv.CalculationType.BEARING_CAPACITY_AT_FIXED_PILE_TIP_LEVEL, True, 10)
    assert type(opts._unit_weight_water) is float and opts._serialize()["unit_weight_water"] == 10.0
    with pytest.raises(TypeError):
        mv.TensionPilesCalculationOptions(mv.CalculationType.BEARING_CAPACITY_AT_FIXED_PILE_TIP_LEVEL, True, None)
    assert opts._serialize()["max_allowed_relative_rotation_sls"] == 300


CT = "CalculationType."


@pytest.mark.parametrize("cls, ctype, kwargs, message", [
    ("Bearing", "INDICATION_BEARING_CAPACITY", {},
     f"'trajectory_begin_end_interval' must be set for calculation type {CT}INDICATION_BEARING_CAPACITY"),
    ("Bearing", "PILE_TIP_LEVEL_AND_NET_BEARING_CAPACITY", {},
     f"'trajectory_begin_end_interval' must be set for calculation type {CT}PILE_TIP_LEVEL_AND_NET_BEARING_CAPACITY"),
    ("Bearing", "PILE_TIP_LEVEL_AND_NET_BEARING_CAPACITY", {"trajectory_begin_end_interval": (0, 10, 1)},
     f"'net_bearing_capacity' must be set for calculation type {CT}PILE_TIP_LEVEL_AND_NET_BEARING_CAPACITY"),
    ("Bearing", "DESIGN_CALCULATION", {"trajectory_begin_end_interval": (0, 10, 1)},
     f"'cpt_test_level' must be set for calculation type {CT}DESIGN_CALCULATION"),
    ("Bearing", "COMPLETE_CALCULATION", {}, f"'cpt_test_level' must be set for calculation type {CT}COMPLETE_CALCULATION"),
    ("Bearing", "BEARING_CAPACITY_AT_FIXED_PILE_TIP_LEVEL", {"trajectory_begin_end_interval": (0, 75.5, 0.5)},
     "The number of iterations to be performed with the given trajectory is too large (max. 151). Please increase the interval"),
    ("Bearing", "BEARING_CAPACITY_AT_FIXED_PILE_TIP_LEVEL", {"trajectory_begin_end_interval": (151, 0, 1)},
     "The number of iterations to be performed with the given trajectory is too large (max. 151). Please increase the interval"),
    ("Tension", "INDICATION_BEARING_CAPACITY", {},
     f"'trajectory_begin_end_interval' must be set for calculation type {CT}INDICATION_BEARING_CAPACITY"),
    ("Tension", "DESIGN_CALCULATION", {"trajectory_begin_end_interval": (0, 10, 1), "net_bearing_capacity": 1},
     "Calculation type for Tension Piles (EC7-NL) model must be one of (<CalculationType.INDICATION_BEARING_CAPACITY: 2>, "
     "<CalculationType.BEARING_CAPACITY_AT_FIXED_PILE_TIP_LEVEL: 3>, "
     "<CalculationType.PILE_TIP_LEVEL_AND_NET_BEARING_CAPACITY: 4>) (current: CalculationType.DESIGN_CALCULATION)"),
])
def test_option_checks(mv, cls, ctype, kwargs, message):
    options = getattr(mv, f"{cls}PilesCalculationOptions")
    with pytest.raises(mv.ModelError) as error:
        options(getattr(mv.CalculationType, ctype), True, **kwargs)
    assert str(error.value) == message


@pytest.mark.parametrize("cls", ["Bearing", "Tension"])
@pytest.mark.parametrize("interval", [0, 0.0])
def test_a_zero_interval_divides_by_zero(mv, cls, interval):
    options = getattr(mv, f"{cls}PilesCalculationOptions")
    with pytest.raises(ZeroDivisionError):
        options(mv.CalculationType.INDICATION_BEARING_CAPACITY, True, trajectory_begin_end_interval=(0, 10, interval))


# A negative interval gives a negative quotient, which passes the level count.
@pytest.mark.parametrize("trajectory", [(0, 75, 0.5), (75, 0, 0.5), (0, 150, 1), [1, 2, 3], (0, 10_000, -1)])
def test_trajectories_accepted(mv, trajectory):
    opts = mv.BearingPilesCalculationOptions(mv.CalculationType.INDICATION_BEARING_CAPACITY, False,
                                             trajectory_begin_end_interval=trajectory)
    assert opts._serialize()["trajectory_begin_end_interval"] == trajectory


@pytest.mark.parametrize("trajectory, message", [((0, 1), "not enough values to unpack (expected 3, got 2)"),
                                                 ((0, 1, 2, 3), "too many values to unpack (expected 3)")])
def test_trajectory_needs_three_values(mv, trajectory, message):
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        mv.BearingPilesCalculationOptions(mv.CalculationType.BEARING_CAPACITY_AT_FIXED_PILE_TIP_LEVEL, False,
                                          trajectory_begin_end_interval=trajectory)


def test_main_calculation_type(mv):
    for ctype in mv.CalculationType:
        opts = mv.BearingPilesCalculationOptions(ctype, True, trajectory_begin_end_interval=(0, 1, 1),
                                                 net_bearing_capacity=0, cpt_test_level=-1)
        verification = ctype in (mv.CalculationType.DESIGN_CALCULATION, mv.CalculationType.COMPLETE_CALCULATION)
        assert opts._main_calculation_type is (mv._MainCalculationType.VERIFICATION if verification
                                               else mv._MainCalculationType.PRELIMINARY_DESIGN)
    opts = mv.BearingPilesCalculationOptions(mv.CalculationType.COMPLETE_CALCULATION, True, cpt_test_level=-2)
    assert opts._serialize()["main_calculation_type"] == 1
