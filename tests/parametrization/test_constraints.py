"""Constraint operands: lookups, function lookups, boolean operators and dynamic array constraints."""
import inspect
import math
import warnings

import numpy as np
import pytest
from munch import Munch

import lumora.parametrization as p

PARAMS = Munch(field_1=5, field_2=True, field_3=5.0, empty=None, a={"b": 3}, text="x")


def multiply(a, b=10):
    return a * b


class Calculator:
    def scaled(self, a, b=2):
        return a * b

    def __call__(self, a):
        return -a


# ------------------------------------------------------------------------------------------
# Lookups

def test_lookups_read_dotted_keys():
    assert p.Lookup("a.b")._evaluate(PARAMS) == 3
    assert p.Lookup("empty")._evaluate(PARAMS) is None
    assert p.RowLookup("b")._evaluate({"b": 4}) == 4
    with pytest.raises(p._ParamNotFoundError) as error:
        p.Lookup("a.c")._evaluate(PARAMS)
    assert error.value._key == "a.c"


def test_lookup_texts_and_targets():
    assert repr(p.Lookup("field_1")) == "Lookup('field_1')"
    assert repr(p.RowLookup("x")) == "RowLookup('x')"
    assert repr(p.FunctionLookup(multiply, 1)) == "FunctionLookup(multiply, ...)"
    assert repr(p.DynamicArrayConstraint("rows", p.Lookup("a"))) == "DynamicArrayConstraint('rows', ...)"
    with pytest.raises(NotImplementedError, match="^Can only lookup string$"):
        p.Lookup(None)
    with pytest.raises(NotImplementedError, match="^Can only lookup string$"):
        p.RowLookup(None)
    assert p.Lookup("a") != p.Lookup("a")


@pytest.mark.parametrize("func, args, expected", [
    (multiply, (p.Lookup("field_1"), p.Lookup("a.b")), 15),
    (multiply, (p.Lookup("field_1"),), 50),
    (multiply, (8, p.Lookup("field_1")), 40),
    (multiply, (p.FunctionLookup(multiply, 2), 3), 60),
    (lambda *args: len(args), (), 0),
    (Calculator().scaled, (p.Lookup("field_1"),), 10),
    (Calculator(), (p.Lookup("field_1"),), -5),
    (lambda x: x, (p.RowLookup("r"),), "row lookup"),
    (lambda x: x, (p.IsEqual(p.Lookup("field_1"), 5),), True),
])
def test_function_lookup_evaluates_its_arguments(func, args, expected):
    result = p.FunctionLookup(func, *args)._evaluate(PARAMS)
    if expected == "row lookup":
        assert isinstance(result, p.RowLookup)
    else:
        assert result == expected


@pytest.mark.parametrize("func, count, message", [
    (multiply, 0, "Lookup function multiply requires from 1 to 2 arguments (0 given)"),
    (multiply, 3, "Lookup function multiply requires from 1 to 2 arguments (3 given)"),
    (Calculator().scaled, 3, "Lookup function scaled requires from 1 to 2 arguments (3 given)"),
])
def test_function_lookup_argument_counts(func, count, message):
    with pytest.raises(TypeError) as error:
        p.FunctionLookup(func, *range(count))
    assert str(error.value) == message


def test_function_lookup_state():
    lookup = p.FunctionLookup(Calculator().scaled, 1, ignored=True)
    assert (lookup._nargs, lookup._ndefaults, lookup._func_args) == (2, 1, (1,))
    assert p.FunctionLookup(lambda *a: 0)._nargs == 0


@pytest.mark.parametrize("func", [5, None, "text"])
def test_function_lookup_of_what_cannot_be_inspected(func):
    with pytest.raises(TypeError) as error:
        p.FunctionLookup(func)
    with pytest.raises(TypeError) as inspected:
        inspect.getfullargspec(func)
    assert str(error.value) == str(inspected.value) == "unsupported callable"


def test_text_arguments_naming_a_parameter_warn():
    lookup = p.FunctionLookup(lambda a, b: (a, b), "field_1", "other")
    with pytest.warns(UserWarning) as caught:
        assert lookup._evaluate(PARAMS) == ("field_1", "other")
    assert [str(w.message) for w in caught] == [
        "Operand 'field_1' is found in the params. Did you mean to use Lookup('field_1') instead?"]
    with pytest.warns(UserWarning, match="Operand 'empty' is found"):
        p._check_string_in_params(PARAMS, 5, "empty", "nothing")


# ------------------------------------------------------------------------------------------
# Boolean operators

@pytest.mark.parametrize("operator, expected", [
    (p.And(), True),
    (p.Or(), False),
    (p.And(True, p.Lookup("field_2")), True),
    (p.Or(False, p.Not(p.Lookup("field_2"))), False),
    (p.And(p.IsEqual(p.Lookup("field_1"), 5), p.Lookup("field_2")), True),
    (p.IsEqual(p.Lookup("field_1"), 5), True),
    (p.IsEqual(p.Lookup("field_3"), 5), False),
    (p.IsEqual(True, 1), False),
    (p.IsEqual(None, 0), False),
    (p.IsEqual(0.1 + 0.2, 0.3), True),
    (p.IsEqual(1e-9, 0.0), True),
    (p.IsEqual(math.nan, math.nan), False),
    (p.IsEqual(math.inf, math.inf), True),
    (p.IsEqual(np.float64(1.0), np.float64(1.0 + 1e-9)), True),
    (p.IsEqual([1, {"a": 2}], [1, {"a": 2}]), True),
    (p.IsEqual(p.FunctionLookup(lambda: 5), 5), False),
    (p.IsTrue(p.Lookup("empty")), False),
    (p.IsFalse(p.Lookup("empty")), False),
    (p.IsFalse(False), True),
    (p.IsNotNone(p.Lookup("empty")), False),
    (p.IsNotNone(0), True),
    (p.IsNotEqual(p.Lookup("field_1"), 5), False),
    (p.Not(p.IsEqual(p.Lookup("field_1"), 4)), True),
])
def test_operators(operator, expected):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert operator._evaluate(PARAMS) is expected


def test_operators_refuse_non_boolean_operands():
    for make in (p.And, p.Or, p.Not):
        for operand in (1, None, "x", p.FunctionLookup(lambda: True), p.RowLookup("a")):
            with pytest.raises(TypeError, match=r"^Operand '.*' cannot evaluate to a boolean\. Please use types "
                                                r"Lookup, BoolOperator, or boolean\.$"):
                make(operand)
    with pytest.raises(TypeError) as error:
        p.And(True, p.Lookup("field_1"))._evaluate(PARAMS)
    assert str(error.value) == "Lookup('field_1')"
    with pytest.raises(p._ParamNotFoundError):
        p.And(True, p.Lookup("missing"))._evaluate(PARAMS)


@pytest.mark.parametrize("operator, error", [
    (p.And(False, p.Lookup("missing")), p._ParamNotFoundError),
    (p.Or(True, p.Lookup("missing")), p._ParamNotFoundError),
    (p.And(p.IsFalse(p.Lookup("field_2")), p.Not(p.Lookup("missing"))), p._ParamNotFoundError),
    (p.Or(p.Lookup("field_2"), p.Lookup("field_1")), TypeError),
])
def test_and_or_evaluate_every_operand(operator, error):
    # A settled result does not skip the operands after it: their failures still surface.
    with pytest.raises(error):
        operator._evaluate(PARAMS)


def test_is_equal_warns_about_text_operands():
    with pytest.warns(UserWarning, match=r"^Operand 'field_1' is found in the params"):
        assert p.IsEqual("field_1", 5)._evaluate(PARAMS) is False


def test_operator_family():
    assert isinstance(p.IsNotNone(1), (p.IsNotEqual, p.IsEqual, p.BoolOperator))
    assert not isinstance(p.Lookup("a"), p.BoolOperator)

    class Incomplete(p.BoolOperator):
        pass

    with pytest.raises(TypeError):
        Incomplete()

    class Always(p.BoolOperator):
        def _evaluate(self, params):
            return True

    assert p.And(Always(), p.Lookup("field_2"))._evaluate(PARAMS) is True


# ------------------------------------------------------------------------------------------
# Dynamic array constraints

ROWS = {"top": 7, "rows": [{"x": True}, {"x": False}, {"x": True}], "none": None, "empty": []}


@pytest.mark.parametrize("array, operand, expected", [
    ("rows", p.IsTrue(p.Lookup("$row.x")), [True, False, True]),
    ("rows", p.Lookup("top"), [7, 7, 7]),
    ("rows", p.FunctionLookup(lambda x, t: (x, t), p.Lookup("$row.x"), p.Lookup("top")),
     [(True, 7), (False, 7), (True, 7)]),
    ("empty", p.Lookup("$row.x"), []),
    ("none", p.Lookup("$row.x"), True),
])
def test_dynamic_array_constraint(array, operand, expected):
    params = {k: v for k, v in ROWS.items()}
    assert p.DynamicArrayConstraint(array, operand)._evaluate(params) == expected
    assert "$row" not in params


def test_dynamic_array_constraint_failures():
    with pytest.raises(NotImplementedError, match="^Can only invert Lookup, BoolOperator, FunctionLookup$"):
        p.DynamicArrayConstraint("rows", p.RowLookup("x"))
    with pytest.raises(p._ParamNotFoundError) as error:
        p.DynamicArrayConstraint("rows", p.Lookup("$row.y"))._evaluate(ROWS)
    assert error.value._key == "$row.y"
