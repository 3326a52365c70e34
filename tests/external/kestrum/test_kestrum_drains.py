"""VerticalDrain and DrainageSimpleMode: the checks of each drain type and schedule, and the document."""

import pytest

from lumora.errors import ModelError
from lumora.external.kestrum import DrainageSimpleMode, DrainGrid, DrainType, VerticalDrain

STRIP, COLUMN, SAND_WALL = DrainType.STRIP, DrainType.COLUMN, DrainType.SAND_WALL


def drain(drain_type=STRIP, *sizes, **options):
    sizes = sizes or (5.0, 90.0, 0.0, 2.0, 4.0)
    defaults = {STRIP: dict(thickness=0.003, grid=DrainGrid.TRIANGULAR),
                COLUMN: dict(grid=DrainGrid.RECTANGULAR), SAND_WALL: {}}[drain_type]
    defaults.update(start_of_drainage=2.0, phreatic_level_in_drain=4.0)
    defaults.update(options)
    return VerticalDrain(drain_type, *sizes, **{k: v for k, v in defaults.items() if v is not ...})


SIMPLE = DrainageSimpleMode(10, 20, 30, 40)


@pytest.mark.parametrize("kwargs, message", [
    (dict(thickness=...), "'thickness' must be set for vertical drain of type 'DrainType.STRIP'"),
    (dict(thickness=0), "'thickness' must be set for vertical drain of type 'DrainType.STRIP'"),
    (dict(thickness=2000), "'thickness' must be between 0.001 and 1000 (2000)"),
    (dict(thickness=0.0005), "'thickness' must be between 0.001 and 1000 (0.0005)"),
    (dict(thickness=float("nan")), "'thickness' must be between 0.001 and 1000 (nan)"),
    (dict(grid=...), "'grid' must be set for vertical drain of type 'DrainType.STRIP'"),
    (dict(start_of_drainage=...), "'start_of_drainage' and 'phreatic_level_in_drain' must be set if drainage "
                                  "schedule is not of type 'List' (detailed input)"),
    (dict(phreatic_level_in_drain=..., schedule=SIMPLE), "'start_of_drainage' and 'phreatic_level_in_drain' must be "
                                                         "set if drainage schedule is not of type 'List' (detailed input)"),
    (dict(start_of_drainage=-1), "'start_of_drainage' must be between 0 and 100000 (-1)"),
    (dict(start_of_drainage=100000.5), "'start_of_drainage' must be between 0 and 100000 (100000.5)"),
    (dict(schedule=DrainageSimpleMode(-1, 5, 0, 0)), "'schedule.begin_time' must be between 0 and 100000 (-1.0)"),
    (dict(schedule=DrainageSimpleMode(0, 1e6, 0, 0)), "'schedule.end_time' must be between 0 and 100000 (1000000.0)"),
    (dict(schedule=DrainageSimpleMode(0, 1, -5, 0)), "'schedule.underpressure' must be between 0 and 100000 (-5.0)"),
    (dict(schedule=DrainageSimpleMode(0, 1, 5, 2e5)),
     "'schedule.dewatering_head_or_pressure' must be between -100000 and 100000 (200000.0)"),
    (dict(schedule=[(0, 0, 0), (5, 0, 0), (-1, 0, 0)]),
     "First entry (time) of all entries in 'schedule' must be between 0 and 100000"),
    (dict(schedule=[(0, -5, 0), (-1, 0, 0)]),  # a bad time anywhere is reported before a bad underpressure
     "First entry (time) of all entries in 'schedule' must be between 0 and 100000"),
    (dict(schedule=[(0, -5, 0)]), "Second entry (underpressure) of all entries in 'schedule' must be between 0 and 100000"),
    (dict(schedule=[(0, 0, 2e5)]), "Third entry (water head) of all entries in 'schedule' must be between -100000 and 100000"),
])
def test_strip_drain_checks(kwargs, message):
    with pytest.raises(ModelError) as raised:
        drain(STRIP, **kwargs)
    assert str(raised.value) == message


@pytest.mark.parametrize("drain_type, sizes, kwargs, message", [
    (COLUMN, (), dict(grid=...), "'grid' must be set for vertical drain of type 'DrainType.COLUMN'"),
    (SAND_WALL, (), dict(schedule=SIMPLE),
     "'position_drain' must be set for vertical drain of type 'DrainType.SAND_WALL' with schedule"),
    (SAND_WALL, (), dict(schedule=[(0, 0, 0)]),
     "'position_drain' must be set for vertical drain of type 'DrainType.SAND_WALL' with schedule"),
    (SAND_WALL, (), dict(position_drain=1, schedule=[(0, 0, 50000)]),
     "Third entry (tube pressure) of all entries in 'schedule' must be between -10000 and 10000"),
    (SAND_WALL, (), dict(position_drain=1, schedule=DrainageSimpleMode(0, 1, 2, 50000)),
     "'schedule.dewatering_head_or_pressure' must be between -10000 and 10000 (50000.0)"),
    (STRIP, (5, 90, 0, 0.0005, 4), {}, "'center_to_center' must be between 0.001 and 1000 (0.0005)"),
    (STRIP, (5, 90, 0, 2000, 4), {}, "'center_to_center' must be between 0.001 and 1000 (2000.0)"),
    (STRIP, (5, 90, 0, 2, 1000.5), {}, "'width_diameter' must be between 0.001 and 1000 (1000.5)"),
    (STRIP, (5, 90, 0, 0, 4), dict(thickness=...), "'thickness' must be set for vertical drain of type 'DrainType.STRIP'"),
])
def test_drain_checks_by_type(drain_type, sizes, kwargs, message):
    with pytest.raises(ModelError) as raised:
        drain(drain_type, *sizes, **kwargs)
    assert str(raised.value) == message


@pytest.mark.parametrize("drain_type, sizes, kwargs", [
    (COLUMN, (), dict(thickness=5000)),                       # no thickness test for columns
    (SAND_WALL, (), {}),                                       # no grid, no position without a schedule
    (SAND_WALL, (), dict(schedule=[])),                        # an empty detailed schedule is none
    (SAND_WALL, (), dict(start_of_drainage=..., phreatic_level_in_drain=..., position_drain=1.0,
                         schedule=[(0, 0, 9000)])),
    (STRIP, (), dict(schedule=[(0, 0, 50000)])),
    (STRIP, (), dict(schedule=DrainageSimpleMode(10, 5, 0, 0))),  # begin after end is accepted
    (STRIP, (), dict(start_of_drainage=0)), (STRIP, (), dict(start_of_drainage=100000)),
    (STRIP, (5, 90, 0, 0.001, 1000), dict(thickness=1000)),
])
def test_accepted_drains(drain_type, sizes, kwargs):
    assert isinstance(drain(drain_type, *sizes, **kwargs), VerticalDrain)


def test_stored_values():
    d = VerticalDrain(SAND_WALL, 5, 90, 0, 2, 4, start_of_drainage=2, phreatic_level_in_drain=4.0)
    assert (d.range_from, d.range_to, d.bottom_position, d.center_to_center, d.width_diameter) == (5.0, 90.0, 0.0, 2.0, 4.0)
    assert all(isinstance(v, float) for v in (d.range_from, d.center_to_center))
    assert d.position_drain is None and d._start_of_drainage == 2 and isinstance(d._start_of_drainage, int)
    s = DrainageSimpleMode(1, 2, 3, 4)
    assert (s.begin_time, s.end_time, s.underpressure, s.dewatering_head_or_pressure) == (1.0, 2.0, 3.0, 4.0)


@pytest.mark.parametrize("d, expected", [
    (VerticalDrain(COLUMN, 5, 90, 0, 2, 4, grid=DrainGrid.UNDETERMINED, start_of_drainage=2, phreatic_level_in_drain=4),
     dict(type=1, thickness=0.001, grid=2, schedule_type=0, start_of_drainage=2, phreatic_level=4)),
    (VerticalDrain(SAND_WALL, 5, 90, 0, 2, 4, position_drain=1.5, schedule=DrainageSimpleMode(1, 2, 3, 4),
                   start_of_drainage=0.5, phreatic_level_in_drain=-1.0),
     dict(type=2, position_drain=1.5, grid=0, schedule_type=1, start_of_drainage=0.5, phreatic_level=-1.0,
          begin_time=1.0, end_time=2.0, underpressure=3.0, dewatering_head_or_pressure=4.0)),
    (VerticalDrain(STRIP, 5, 90, 0, 2, 4, 0.5, grid=DrainGrid.RECTANGULAR, schedule=[(1, 2, 3), [4, 5.5, 6]]),
     dict(thickness=0.5, grid=1, schedule_type=2, detailed_schedule=[[1, 2, 3], [4, 5.5, 6]])),
])
def test_document(d, expected):
    document = {"type": 0, "range_from": 5.0, "range_to": 90.0, "bottom_position": 0.0, "center_to_center": 2.0,
                "width_diameter": 4.0, "thickness": 0.001, "position_drain": 0.0, "grid": 0, "schedule_type": 0,
                "start_of_drainage": 0.0, "phreatic_level": 0.0, "begin_time": 0.0, "end_time": 0.0,
                "underpressure": 0.0, "dewatering_head_or_pressure": 0.0, "detailed_schedule": [[0.0, 40.0, 0.0]]}
    document.update(expected)
    got = d._serialize()
    assert got == document and list(got) == list(document)
    assert all(type(got[k]) is type(v) for k, v in document.items())


# A schedule that is neither a DrainageSimpleMode nor a list: the drain's own checks come first,
# then the schedule is refused, as the document would leave it out.
@pytest.mark.parametrize("drain_type, sizes, kwargs, message", [
    (STRIP, (), dict(thickness=...), "'thickness' must be set for vertical drain of type 'DrainType.STRIP'"),
    (COLUMN, (), dict(grid=...), "'grid' must be set for vertical drain of type 'DrainType.COLUMN'"),
    (STRIP, (), dict(start_of_drainage=...), "'start_of_drainage' and 'phreatic_level_in_drain' must be set if "
                                             "drainage schedule is not of type 'List' (detailed input)"),
    (SAND_WALL, (), dict(start_of_drainage=-1), "'start_of_drainage' must be between 0 and 100000 (-1)"),
    (STRIP, (5.0, 90.0, 0.0, 0.0005, 4.0), {}, "'center_to_center' must be between 0.001 and 1000 (0.0005)"),
    (COLUMN, (5.0, 90.0, 0.0, 2.0, 1000.5), {}, "'width_diameter' must be between 0.001 and 1000 (1000.5)"),
])
def test_schedule_of_another_kind_after_the_checks(drain_type, sizes, kwargs, message):
    with pytest.raises(ModelError) as raised:
        drain(drain_type, *sizes, schedule=((0, 0, 0),), **kwargs)
    assert str(raised.value) == message
    for other in ((0, 0, 0),), SIMPLE.__dict__:
        with pytest.raises(TypeError) as raised:
            drain(drain_type, schedule=other)
        assert str(raised.value) == ("'schedule' must be a DrainageSimpleMode or a list of (time, underpressure, "
                                     f"water head or tube pressure) entries, not {type(other).__name__}")
