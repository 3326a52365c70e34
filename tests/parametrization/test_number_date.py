"""Number, integer and date fields: declaration, static and evaluated descriptions, checks of submitted
values and the stored form of dates."""
import datetime
import math

import pytest
from munch import Munch

import lumora.parametrization as p
from lumora.core import UserException

E = {"entity_id": 3, "entity_name": "Bridge"}


def failing(exc):
    def callback(params, **kwargs):
        raise exc

    return callback


# ------------------------------------------------------------------------------------------
# Declaration

@pytest.mark.parametrize("cls, which", [(p.NumberField, "min_message"), (p.NumberField, "max_message"),
                                        (p.IntegerField, "min_message")])
def test_deprecated_messages_warn_and_are_dropped(cls, which):
    with pytest.warns(DeprecationWarning) as caught:
        field = cls("Length", **{which: "too small"})
    assert [str(w.message) for w in caught] == [
        f"{cls.__name__} `{which}` is deprecated and will be removed in the future. See upgrade instruction U80 for "
        "more detail."]
    assert "_min_message" not in vars(field) and "too small" not in vars(field).values()


@pytest.mark.parametrize("kwargs, error, message", [
    ({"variant": "slider", "min": 0}, ValueError, "Both 'min' and 'max' need to be defined if variant is 'slider'"),
    ({"variant": "slider", "min": 0, "max": p.Lookup("x")}, TypeError,
     "Both 'min' and 'max' need to be static if variant is 'slider'"),
    ({"variant": "large"}, ValueError, "NumberField 'large' is not a valid variant."),
    ({"min": lambda params: 0}, TypeError,
     "Signature of callback function '<lambda>' in field 'Length' should be of format func(..., **kwargs)"),
])
def test_declaration_errors(kwargs, error, message):
    with pytest.raises(error) as caught:
        p.NumberField("Length", **kwargs)
    assert str(caught.value) == message


def test_declaration_accepts_what_is_checked_later():
    p.NumberField("x", min=5, max=1)
    p.NumberField("x", min="1")
    p.NumberField("x", step=0)  # no fixed bounds: nothing to step through
    p.NumberField("x", min=0, max=10, step=0)  # reported when described
    assert p.NumberField("x", variant=None)._generate_entity_type("x").get("variant", "absent") == "absent"
    slider = p.NumberField("x", min=0, max=10, variant="slider")._generate_entity_type("x")
    assert list(slider)[-1] == "variant" and slider["variant"] == "slider"


# ------------------------------------------------------------------------------------------
# Static element

def test_number_static_element():
    field = p.NumberField("Length", "geometry.length", "€", suffix="m", default=2.5, step=0.5, min=0,
                          max=p.Lookup("limit"), num_decimals=2, flex=50, description="tip")
    assert field._generate_entity_type("tab.length") == {
        "name": "geometry.length", "description": "tip", "parametrization_path": "tab.length", "type": "number",
        "ui_name": "Length", "prefix": "€", "suffix": "m", "options": {"min": 0}, "default": 2.5, "num_decimals": 2,
        "flex": 50, "visible": None, "callback_exceptions": [], "step": 0.5, "variant": "standard"}
    assert list(field._generate_entity_type("x")) == [
        "name", "description", "parametrization_path", "type", "ui_name", "prefix", "suffix", "options", "default",
        "num_decimals", "flex", "visible", "callback_exceptions", "step", "variant"]


def test_integer_static_element():
    element = p.IntegerField("Count")._generate_entity_type("count")
    assert (element["type"], element["num_decimals"], "step" in element, "variant" in element) == (
        "integer", 0, False, False)
    assert list(p.IntegerField("Count", step=2)._generate_entity_type("c"))[-1] == "step"
    assert p.NumberField("x", min=True)._generate_entity_type("x")["options"] == {"min": True}


@pytest.mark.parametrize("kwargs, message", [
    ({"min": 5, "max": 1}, "min is larger than max"),
    ({"min": "1"}, "Min or max is of type str!"),
    ({"min": 0, "max": 10, "step": 3}, "Provided step not valid"),
])
def test_configuration_errors_show_when_described(kwargs, message):
    field = p.NumberField("x", **kwargs)
    for call in (lambda: field._generate_entity_type("x"), lambda: field._generate("x", {"x": 1}, **E),
                 lambda: field._specific_validation(1)):
        with pytest.raises(ValueError) as error:
            call()
        assert str(error.value) == message


@pytest.mark.parametrize("step", [0, 0.0])
def test_a_zero_step_between_fixed_bounds_fails_in_the_modulo(step):
    field = p.NumberField("x", min=0, max=10, step=step)
    for call in (lambda: field._generate_entity_type("x"), lambda: field._generate("x", {"x": 1}, **E),
                 lambda: field._specific_validation(1)):
        with pytest.raises(ZeroDivisionError):
            call()


@pytest.mark.parametrize("low, high, step", [(0, 10, 2.5), (0, 1, 0.1), (0, None, 3), (5, 5, 1), (0, 10, None)])
def test_steps_that_fit(low, high, step):
    p.NumberField("x", min=low, max=high, step=step)._generate_entity_type("x")


# ------------------------------------------------------------------------------------------
# Submitted values

@pytest.mark.parametrize("cls, kwargs, value, message", [
    (p.NumberField, {}, "3", "NumberField value 3 is not a number but <class 'str'>"),
    (p.NumberField, {}, None, "NumberField value None is not a number but <class 'NoneType'>"),
    (p.IntegerField, {}, 2.0, "IntegerField value 2.0 is not an integer but <class 'float'>"),
    (p.IntegerField, {"max": 10}, 12, "NumberField value 12 is higher than maximum 10"),
    (p.NumberField, {"min": p.Lookup("low")}, 1.5, "NumberField value 1.5 is lower than minimum 2"),
])
def test_refused_values(cls, kwargs, value, message):
    with pytest.raises(ValueError) as error:
        cls("x", **kwargs)._specific_validation(value, {"low": 2})
    assert str(error.value) == message


@pytest.mark.parametrize("cls, kwargs, value", [
    (p.IntegerField, {}, True), (p.NumberField, {"min": 1, "max": 3}, 1), (p.NumberField, {"min": 1, "max": 3}, 3),
    (p.NumberField, {}, 1 + 2j),
])
def test_accepted_values(cls, kwargs, value):
    assert cls("x", **kwargs)._specific_validation(value) is None


def test_limit_callbacks_receive_the_fixed_entity_when_checking():
    seen = []

    def minimum(params, entity_id, entity_name, **kwargs):
        seen.append((entity_id, entity_name))
        return 0

    p.NumberField("x", min=minimum)._validate("x", {"x": 1}, {})
    assert seen == [(1, "entity")]


ARRAY = {"top": 10, "rows": [{"low": 1, "v": 2}, {"low": 5, "v": 4}]}


@pytest.mark.parametrize("kwargs, message", [
    ({"min": p.RowLookup("low")}, "NumberField value 4 is lower than minimum 5"),
    ({"max": p.Lookup("top"), "min": 3}, "NumberField value 2 is lower than minimum 3"),
    ({"max": lambda params, **kwargs: [10, 3]}, "NumberField value 4 is higher than maximum 3"),
])
def test_limits_apply_to_the_rows_of_a_dynamic_array(kwargs, message):
    field = p.NumberField("Value", **kwargs)
    with pytest.raises(ValueError) as error:
        field._validate("rows.v", ARRAY, {}, "rows")
    assert str(error.value) == message
    assert p.NumberField("Value", min=p.RowLookup("low"))._validate(
        "rows.v", {"rows": [{"low": 1, "v": 2}]}, {}, "rows") == [{"v": 2}]


# ------------------------------------------------------------------------------------------
# Evaluated element

def test_evaluated_limits_and_violations():
    field = p.NumberField("Length", min=p.Lookup("low"), max=10)
    result = field._generate("length", Munch(low=5, length=3), **E)
    assert result["parametrization"]["options"] == {"min": 5, "max": 10}
    assert result["constraint_violations"] == [{"label": "Length", "parametrization_path": "length"}]
    assert field._generate("length", Munch(low=5, length=None), **E)["constraint_violations"] == []
    assert field._generate("length", Munch(low=5), **E)["constraint_violations"] == []
    assert field._generate("length", Munch(low=5, length=11), **E)["constraint_violations"] == [
        {"label": "Length", "parametrization_path": "length"}]


@pytest.mark.parametrize("limits, stored", [({"min": 1}, "3"), ({"max": 10}, "3"), ({"min": 1}, [1]),
                                           ({"max": 10}, {"a": 1})])
def test_a_stored_value_that_does_not_compare_with_a_limit(limits, stored):
    with pytest.raises(TypeError) as error:
        p.NumberField("Length", **limits)._generate("length", {"length": stored}, **E)
    with pytest.raises(TypeError) as compared:
        (stored < limits["min"]) if "min" in limits else (stored > limits["max"])
    assert str(error.value) == str(compared.value)


def test_the_stored_value_is_read_at_the_storage_name():
    field = p.NumberField("Length", "data.length", min=5)
    result = field._generate("tab.length", {"data": {"length": 1}, "tab": {"length": 9}}, **E)
    assert result["constraint_violations"] == [{"label": "Length", "parametrization_path": "tab.length"}]


def test_failing_limit_callbacks(logged):
    field = p.NumberField("Length", min=failing(UserException("Too early")), max=failing(KeyError("x")))
    result = field._generate("length", {"length": 3}, **E)
    assert result["parametrization"]["options"] == {}
    assert result["parametrization"]["callback_exceptions"] == [{"origin": "min", "message": "Too early"},
                                                                {"origin": "max", "message": None}]
    assert result["callback_exceptions"] == [
        {"label": "Length", "parametrization_path": "length", "message": "Too early"},
        {"label": "Length", "parametrization_path": "length", "message": None}]
    assert len(logged()) == 2


def test_invisible_and_array_fields():
    invisible = p.NumberField("Length", min=5, max=10, visible=False)._generate("length", {"length": 1}, **E)
    assert (invisible["parametrization"]["visible"], invisible["parametrization"]["options"],
            invisible["constraint_violations"]) == (False, {}, [])
    inside = p.NumberField("v", min=p.RowLookup("low"))._generate("rows.v", ARRAY, **E, dynamic_array_name="rows")
    assert inside["parametrization"]["options"] == {"min": [1, 5]}
    assert inside["parametrization"]["visible"] == [True, True]
    assert (inside["callback_exceptions"], inside["constraint_violations"]) == ([], [])


def test_min_max_handlers():
    field = p.NumberField("x", min=2, max=4)
    assert field._handle_min_constraint({"x": 1}, entity_id=1, entity_name="e", param_path="x") == (2, None, True)
    assert field._handle_max_constraint({"x": 1}, entity_id=1, entity_name="e", param_path="x") == (4, None, False)
    with pytest.raises(ValueError, match="^'origin' should be 'min' or 'max'$"):
        field._handle_min_max_constraint({}, origin="mid", entity_id=1, entity_name="e", param_path="x")


# ------------------------------------------------------------------------------------------
# Date field

def test_date_static_element():
    assert p.DateField("When", default=datetime.date(2021, 3, 4))._generate_entity_type("when") == {
        "name": "when", "description": None, "parametrization_path": "when", "type": "date", "ui_name": "When",
        "prefix": None, "suffix": None, "options": [], "default": "2021-03-04", "flex": None, "visible": None,
        "callback_exceptions": []}
    assert p.DateField("When")._generate_entity_type("when")["default"] is None
    with pytest.raises(AttributeError):
        p.DateField("When", default="2021-03-04")._generate_entity_type("when")


@pytest.mark.parametrize("text, expected", [
    ("2021-03-04", datetime.date(2021, 3, 4)), ("2021-3-4", datetime.date(2021, 3, 4)),
    ("2024-02-29", datetime.date(2024, 2, 29)), ("2021-12- 5", datetime.date(2021, 12, 5)),
    ("0001-01-01", datetime.date(1, 1, 1)), ("２０２１-03-04", datetime.date(2021, 3, 4)), (None, None),
])
def test_date_reading(text, expected):
    assert p.DateField._deserialize_param(text) == expected
    assert p.DateField._deserialize_param(text, object()) == expected


@pytest.mark.parametrize("text", [
    "2021-03-04T00:00:00", "2021-03-04T10:30:00", "2021-03-04T10:30:00.000005", "2021-03-04T10:30:00+00:00",
    "2021-03-04T10:30:00+01:00", "2021-03-04T23:59:59-05:00", "2021-03-04T10:30:00.123456+05:30",
    "2021-03-04T10:30:00+01:00:30", "2021-03-04T10:30:00-23:59:59.999999", "2021-03-04T10:30:00+01:00:00.000001",
    "2021-03-04T10:30:00-00:00:00.000001", "2021-03-04T10:30:00-00:00:01",
])
def test_date_time_texts_read_as_their_date(text):
    assert p.DateField._deserialize_param(text) == datetime.date(2021, 3, 4)


@pytest.mark.parametrize("offset", [None, 0, 1, -1, 5.5, 23.99, -23.99, -0.0])
@pytest.mark.parametrize("microsecond", [0, 5, 999999])
@pytest.mark.parametrize("offset_extra", [datetime.timedelta(0), datetime.timedelta(seconds=30),
                                          datetime.timedelta(microseconds=7), datetime.timedelta(seconds=1,
                                                                                                 microseconds=2)])
def test_every_isoformat_text_of_a_date_time_reads_back(offset, microsecond, offset_extra):
    sign = -1 if offset is not None and math.copysign(1, offset) < 0 else 1
    zone = None if offset is None else datetime.timezone(
        sign * (datetime.timedelta(hours=abs(offset)) + offset_extra))
    moment = datetime.datetime(2021, 3, 4, 5, 6, 7, microsecond, tzinfo=zone)
    assert p.DateField._deserialize_param(moment.isoformat()) == datetime.date(2021, 3, 4)


def test_a_stored_date_time_reads_back_as_its_date():
    zone = datetime.timezone(datetime.timedelta(hours=-5))
    moments = {"a": datetime.datetime(2021, 3, 4, 23, 30, tzinfo=zone), "b": datetime.datetime(2021, 3, 4, 1, 2, 3, 4)}
    stored = p._serialize_params(moments)
    assert stored == {"a": "2021-03-04T23:30:00-05:00", "b": "2021-03-04T01:02:03.000004"}
    read = p._deserialize_params({"a": {"type": "date"}, "b": {"type": "date"}}, stored)
    assert read == {"a": datetime.date(2021, 3, 4), "b": datetime.date(2021, 3, 4)}


@pytest.mark.parametrize("text", [
    "2021-02-30", "21-03-04", "2021/03/04", "2021-03-04 ", "2023-02-29", "0000-01-01", "2021-13-01", "2021-03-32", "",
    "2021-03-04 10:30:00", "2021-03-04T", "2021-03-04T10:30", "2021-03-04T24:00:00", "2021-03-04T10:60:00",
    "2021-03-04T10:30:61", "2021-03-04T10:30:00.", "2021-03-04T10:30:00.1234567", "2021-03-04T10:30:00+",
    "2021-03-04T10:30:00+1:00", "2021-03-04T10:30:00Z ", "2021-02-30T10:30:00", "2021-3-4T10:30:00",
    "2021-03-04T10:30:00 +01:00", "2021-03-04Tnoon",
    "2021-03-04T05:06:07Z", "2021-03-04T05:06:07.5", "2021-03-04T05:06:07.123", "2021-03-04T05:06:07.123+05:30",
    "2021-03-04T05:06:07+01:00:30.5", "2021-03-04T05:06:07+01:00:30.1234567", "2021-03-04T05:06:07+0100",
    "2021-03-04T05:06:07+01", "2021-03-04T05:06:07+01:00:", "2021-03-04T05:06:07.000005Z",
    # Forms isoformat() never writes: a zero fraction, a negative zero offset, zero offset seconds.
    "2021-03-04T05:06:07.000000", "2021-03-04T05:06:07.000000+01:00", "2021-03-04T05:06:07-00:00",
    "2021-03-04T05:06:07-00:00:00", "2021-03-04T05:06:07+00:00:00", "2021-03-04T05:06:07+01:00:00",
    "2021-03-04T05:06:07+01:00:30.000000", "2021-03-04T05:06:07+01:00:00.000000",
    "2021-03-04T05:06:07-00:00:00.000000",
])
def test_date_reading_refuses_other_texts(text):
    with pytest.raises(ValueError) as error:
        p.DateField._deserialize_param(text)
    assert str(error.value) == "Cannot instantiate a datetime.date object: value is not of format 'YYYY-MM-DD'"
    assert isinstance(error.value.__cause__, ValueError)


def test_date_reading_error_is_raised_from_the_parse_error():
    # Also inside an except clause of the caller, the context is the parse error itself.
    try:
        raise KeyError("handled by the caller")
    except KeyError:
        with pytest.raises(ValueError) as error:
            p.DateField._deserialize_param("2021/03/04")
    assert error.value.__context__ is error.value.__cause__ and error.value.__suppress_context__
    assert "does not match format" in str(error.value.__cause__)


def test_date_reading_refuses_values_that_are_no_text():
    with pytest.raises(TypeError):
        p.DateField._deserialize_param(5)


def test_a_stored_date_always_reads_back():
    moment = datetime.datetime(2021, 3, 4, 5, 6, 7)
    assert p.DateField._serialize_param(datetime.date(2021, 3, 4)) == "2021-03-04"
    assert p.DateField._serialize_param(moment) == "2021-03-04T05:06:07"
    assert p.DateField._deserialize_param(p.DateField._serialize_param(moment)) == datetime.date(2021, 3, 4)
    assert p.DateField("d", default=moment)._generate_entity_type("d")["default"] == "2021-03-04T05:06:07"


def test_dates_are_not_checked_when_submitted():
    assert p.DateField("d")._validate("d", {"d": "yesterday"}, {}) == {"d": "yesterday"}
    assert p.DateField("d")._generate("d", {}, **E)["constraint_violations"] == []
