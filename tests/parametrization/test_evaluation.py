"""The field base: its settings, the check of submitted values and the evaluation of visibility and
boundary constraints."""
import re

import numpy as np
import pytest
from munch import Munch

import lumora.parametrization as p
from lumora.core import UserException

F = p.Field
E = {"entity_id": 3, "entity_name": "Bridge"}
ROWS = Munch(top=1, flag=True, rows=[Munch(a=1, b=True), Munch(a=2, b=False), Munch(a=3, b=True)], empty=None,
             pair=[Munch(b=True), Munch(b=False)])


def visible_callback(params, **kwargs):
    return params.flag


def failing(exc):
    def callback(params, **kwargs):
        raise exc

    return callback


def returning(value):
    def callback(params, **kwargs):
        return value

    return callback


# ------------------------------------------------------------------------------------------
# Declaration

def test_description_length():
    p.DateField("d", description="x" * 200)
    with pytest.raises(ValueError) as error:
        p.DateField("Label", description="x" * 201)
    assert str(error.value) == "The 'description' in field 'Label' exceeds the maximum number of characters (201 / 200)"
    with pytest.raises(ValueError, match=r"^The 'description' in field 'None' exceeds"):
        p.DateField(None, description="x" * 300)


def test_visibility_callbacks_need_kwargs_in_their_signature():
    p.DateField("d", visible=visible_callback)
    p.DateField("d", visible=p.Lookup("x"))

    def strict(params, entity_id, entity_name):
        return True

    with pytest.raises(TypeError) as error:
        p.DateField("Label", visible=strict)
    assert str(error.value) == ("Signature of callback function 'strict' in field 'Label' should be of format "
                                "func(..., **kwargs)")

    def other_name(params, **kw):
        return True

    with pytest.raises(TypeError, match="other_name"):
        p.DateField("Label", visible=other_name)


def test_field_settings_are_stored_in_order():
    field = p.DateField("Label", "data.when", description="tip", flex=50, visible=False)
    assert list(vars(field)) == ["_ui_name", "_name", "_description", "_prefix", "_suffix", "_default", "_flex",
                                 "_visible"]

    class Minimal(p.Field):
        _type = "minimal"

        def __init__(self):
            super().__init__(ui_name="x")

        def _specific_validation(self, value, params): ...

        def _generate_entity_type(self, name): ...

        def _generate(self, name, params, *, entity_id, entity_name, dynamic_array_name=None): ...

    minimal = Minimal()
    assert (minimal._visible, minimal._name, minimal._flex) == (True, None, None)
    with pytest.raises(TypeError):
        p.Field.__init__(minimal, "x")


# ------------------------------------------------------------------------------------------
# Visibility

@pytest.mark.parametrize("visible, dynamic_array_name, expected", [
    (True, None, True),
    (True, "rows", [True, True, True]),
    (False, "rows", [False, False, False]),
    (p.Lookup("flag"), None, True),
    (visible_callback, None, True),
    (returning([]), None, []),
    (returning(False), "rows", [False, False, False]),
    (p.RowLookup("b"), "rows", [True, False, True]),
    (p.DynamicArrayConstraint("rows", p.IsTrue(p.Lookup("$row.b"))), "rows", [True, False, True]),
    (True, "empty", []),
])
def test_visibility(visible, dynamic_array_name, expected):
    assert F._handle_visible_constraint(visible, ROWS, dynamic_array_name, **E) == (expected, None)


@pytest.mark.parametrize("visible, dynamic_array_name, expected, message", [
    (p.RowLookup("b"), None, True,
     "Operand RowLookup('b') is used on a field which is not part of a dynamic array. Constraint is ignored and "
     "visibility will be set to True."),
    (p.DynamicArrayConstraint("rows", p.Lookup("$row.b")), None, True,
     "Operand DynamicArrayConstraint('rows', ...) is used on a field which is not part of a dynamic array. "
     "Constraint is ignored and visibility will be set to True."),
    (returning([True, False]), "rows", [True, True, True],
     "Callback function 'callback' used to set the visibility of a field within a dynamic array does not evaluate "
     "to the correct amount of rows. Constraint is ignored and will be set to True for each row."),
    (p.DynamicArrayConstraint("pair", p.IsTrue(p.Lookup("$row.b"))), "rows", [True, True, True],
     "Operand DynamicArrayConstraint('pair', ...) that is used to set the visibility of a field within a dynamic "
     "array does not evaluate to the correct amount of rows. Constraint is ignored and will be set to True for each "
     "row."),
    (p.FunctionLookup(lambda: [True]), "rows", [True, True, True],
     "Operand FunctionLookup(<lambda>, ...) that is used to set the visibility of a field within a dynamic array does "
     "not evaluate to the correct amount of rows. Constraint is ignored and will be set to True for each row."),
    (returning(1), None, True, "Operand '{}' that is used to set visibility of an input field does not evaluate to a "
                               "boolean, please check your logic. Visibility will be set to True."),
    (failing(TypeError("no")), None, True, "Operand '{}' that is used to set visibility of an input field does not "
                                           "evaluate to a boolean, please check your logic. Visibility will be set to True."),
    (p.Lookup("missing.key"), None, True,
     "Operand 'Lookup(missing.key)' that is used to set visibility of an input field points to a target which "
     "cannot be found in the parametrization, please check your logic. Visibility will be set to True."),
    (returning([True, 0]), None, [True, True],
     "Operand '{}' that is used to set visibility of an input field does not evaluate to a list of booleans, please "
     "check your logic. Visibility will be set to True."),
])
def test_visibility_warnings(visible, dynamic_array_name, expected, message):
    with pytest.warns(UserWarning) as caught:
        assert F._handle_visible_constraint(visible, ROWS, dynamic_array_name, **E) == (expected, None)
    assert str(caught[-1].message) == message.replace("{}", str(visible))


def test_visibility_callback_failures_are_reported_and_logged(logged):
    assert F._handle_visible_constraint(failing(UserException("Check the span")), ROWS, **E) == (
        None, {"origin": "visible", "message": "Check the span"})
    assert F._handle_visible_constraint(failing(ValueError("boom")), ROWS, **E) == (
        None, {"origin": "visible", "message": None})
    records = logged()
    assert [r.levelname for r in records] == ["ERROR", "ERROR"] and records[0].getMessage() == ""
    assert isinstance(records[1].exc_info[1], ValueError) and records[1].exc_info[2] is not None


def test_visibility_callbacks_receive_keywords_only():
    received = []

    def callback(**kwargs):
        received.append(kwargs)
        return True

    F._get_valid_visible_evaluation(callback, ROWS, **E)
    assert received == [{"params": ROWS, "entity_id": 3, "entity_name": "Bridge"}]


def test_a_missing_array_is_an_error_and_keyboard_interrupts_pass():
    with pytest.raises(p._ParamNotFoundError):
        F._get_visibility(True, ROWS, "nowhere", **E)
    with pytest.raises(KeyboardInterrupt):
        F._handle_visible_constraint(failing(KeyboardInterrupt()), ROWS, **E)


# ------------------------------------------------------------------------------------------
# Boundaries

@pytest.mark.parametrize("constraint, dynamic_array_name, expected", [
    (None, None, None),
    (5, None, 5),
    (5, "rows", 5),
    (p.Lookup("top"), None, 1),
    (returning([1, 2.5]), None, [1, 2.5]),
    (p.RowLookup("a"), "rows", [1, 2, 3]),
    (p.FunctionLookup(lambda x: x * 2, p.Lookup("top")), "rows", 2),
])
def test_boundaries(constraint, dynamic_array_name, expected):
    assert F._get_min_max(constraint, ROWS, dynamic_array_name, **E) == expected


@pytest.mark.parametrize("constraint, dynamic_array_name, expected, message", [
    (p.RowLookup("a"), None, None,
     "Operand RowLookup('a') is used on a field which is not part of a dynamic array. Constraint is ignored and will "
     "be set to None."),
    (p.FunctionLookup(lambda: [1, 2]), "rows", [1, 2],
     "Constraint 'FunctionLookup(<lambda>, ...)' used to set the min or max of a field within a dynamic array does "
     "not evaluate to the correct amount of rows."),
    (returning([1, 2]), "rows", [None, None, None],
     "Callback function 'callback' used to set the min or max of a field within a dynamic array does not evaluate to "
     "the correct amount of rows. Constraint is ignored and will be set to None for each row."),
    (returning(True), None, None, "Operand '{}' that is used to set the min / max of an input field does not "
                                  "evaluate to a number, please check your logic. Boundary will be set to None."),
    (returning(np.float64(2.0)), None, None, "Operand '{}' that is used to set the min / max of an input field "
                                             "does not evaluate to a number, please check your logic. Boundary will be "
                                             "set to None."),
    (p.Lookup("missing"), None, None,
     "Operand 'missing' that is used to set the min / max of an input field points to a target which cannot be "
     "found in the parametrization, please check your logic. Boundary will be set to None."),
    (returning([1, None]), None, [None, None],
     "Operand '{}' that is used to set the min / max of an input field does not evaluate to a list of numbers, "
     "please check your logic. Boundary will be set to None."),
])
def test_boundary_warnings(constraint, dynamic_array_name, expected, message):
    with pytest.warns(UserWarning) as caught:
        assert F._get_min_max(constraint, ROWS, dynamic_array_name, **E) == expected
    assert str(caught[-1].message) == message.replace("{}", str(constraint))


def test_boundary_callback_errors_pass_through():
    with pytest.raises(UserException):
        F._get_min_max(failing(UserException("x")), ROWS, **E)


# ------------------------------------------------------------------------------------------
# The check of submitted values

def test_validate_adds_visible_values_at_their_storage_name():
    valid = {}
    assert p.DateField("d", "data.when")._validate("tab.d", {"data": {"when": "2021-03-04"}}, valid) is valid
    assert valid == {"data": {"when": "2021-03-04"}}
    assert p.DateField("d")._validate("tab.d", {"tab": {"d": None}}, valid) == {"data": {"when": "2021-03-04"},
                                                                               "tab": {"d": None}}
    assert p.DateField("d", "")._validate("x", {"": 1}, {}) == {"": 1}


def test_validate_leaves_invisible_fields_out():
    valid = {"kept": 1}
    assert p.DateField("d", visible=False)._validate("missing", {}, valid) is valid and valid == {"kept": 1}
    with pytest.raises(p._ParamNotFoundError):
        p.DateField("d")._validate("missing", {}, {})


def test_validate_inside_a_dynamic_array_returns_one_map_per_row():
    field = p.DateField("a")
    assert field._validate("rows.a", ROWS, {}, "rows") == [{"a": 1}, {"a": 2}, {"a": 3}]
    assert field._validate("empty.a", ROWS, {"x": 1}, "empty") == {"x": 1}
    hidden_rows = p.DateField("a", visible=p.RowLookup("b"))
    assert len(hidden_rows._validate("rows.a", ROWS, {}, "rows")) == 3


def test_validate_gives_callbacks_the_fixed_entity():
    seen = []

    def callback(params, entity_id, entity_name, **kwargs):
        seen.append((entity_id, entity_name))
        return True

    p.DateField("d", visible=callback)._validate("top", ROWS, {})
    assert seen == [(1, "entity")]


def test_the_standard_evaluated_element(logged):
    field = p.DateField("When", visible=failing(UserException("Not yet")))
    assert field._generate("info.when", ROWS, **E) == {
        "parametrization": {"name": "info.when", "description": None, "parametrization_path": "info.when",
                            "type": "date", "ui_name": "When", "prefix": None, "suffix": None, "options": [],
                            "default": None, "flex": None, "visible": None,
                            "callback_exceptions": [{"origin": "visible", "message": "Not yet"}]},
        "callback_exceptions": [{"label": "When", "parametrization_path": "info.when", "message": "Not yet"}],
        "constraint_violations": []}
    inside = field._generate("rows.when", ROWS, **E, dynamic_array_name="rows")
    assert inside["callback_exceptions"] == [] and inside["parametrization"]["callback_exceptions"][0]["message"] == "Not yet"
    assert len(logged()) == 2


def test_subclasses_that_replace_the_evaluation_are_used():
    class Shy(p.DateField):
        @classmethod
        def _get_visibility(cls, visible, params, dynamic_array_name, *, entity_id, entity_name):
            return False

    assert Shy("s")._generate("s", ROWS, **E)["parametrization"]["visible"] is False
    assert Shy("s")._validate("missing", ROWS, {}) == {}

    class Loud(p.DateField):
        def _handle_visible_constraint(self, constraint, params, dynamic_array_name=None, *, entity_id, entity_name):
            return "yes", {"origin": "visible", "message": "own"}

    element = Loud("l")._generate("l", ROWS, **E)
    assert element["parametrization"]["visible"] == "yes" and element["callback_exceptions"][0]["message"] == "own"
