"""Choice fields and their option list elements."""
import numpy as np
import pytest
from munch import Munch

import lumora.parametrization as p
from lumora.core import UserException

E = {"entity_id": 3, "entity_name": "Bridge"}
O = p.OptionListElement


# ------------------------------------------------------------------------------------------
# Option list elements

@pytest.mark.parametrize("args, value, label", [
    (("apple",), "apple", "apple"), ((33,), 33, "33"), (("apple", "Delicious apple"), "apple", "Delicious apple"),
    ((1.5,), 1.5, "1.5"), ((0,), 0, "0"),
])
def test_option_values_and_labels(args, value, label):
    option = O(*args)
    assert (option.value, option.label) == (value, label)


@pytest.mark.parametrize("value, error, message", [
    ("", ValueError, "Empty string is not allowed as value."),
    (True, TypeError, "You are using an OptionListElement value which is not one of types 'int' | 'float' | 'str'."),
    (None, TypeError, "You are using an OptionListElement value which is not one of types 'int' | 'float' | 'str'."),
    ([1], TypeError, "You are using an OptionListElement value which is not one of types 'int' | 'float' | 'str'."),
    (np.int64(1), TypeError, "You are using an OptionListElement value which is not one of types 'int' | 'float' | 'str'."),
])
def test_refused_option_values(value, error, message):
    with pytest.raises(error) as caught:
        O(value)
    assert str(caught.value) == message
    with pytest.raises(TypeError, match="Argument 'label' has incorrect type"):
        O("a", 5)


def test_option_visibility_uses_the_fixed_entity():
    seen = []

    def visible(params, entity_id, entity_name, **kwargs):
        seen.append((entity_id, entity_name))
        return params.show

    option = O("a", visible=visible)
    assert option._serialize(Munch(show=False)) == {"label": "a", "value": "a", "visible": False}
    assert seen == [(1, "entity")]
    with pytest.warns(UserWarning, match="cannot be found in the parametrization"):
        assert O("b", visible=p.Lookup("missing"))._is_visible({}) is True


# ------------------------------------------------------------------------------------------
# Declaration

def test_fixed_options_are_sanitised_with_warnings():
    with pytest.warns(UserWarning) as caught:
        field = p.OptionField("Fruit", ["a", "b", "a", 1])
    assert [o.value for o in field._options] == ["a", "b", 1]
    messages = [str(w.message) for w in caught]
    assert messages[0] == "There is a duplicate option in selection field Fruit: a, only the first option is used."
    assert messages[1].startswith("Mixed types are used in selection field Fruit: {") and "<class 'float'>" in messages[1]
    with pytest.warns(UserWarning, match="^There is a duplicate option in selection field : 1.0, only"):
        assert [o.value for o in p._SelectField._sanitize_and_check_options([1, 1.0])] == [1]


@pytest.mark.parametrize("options", [("a", "b"), None, "ab"])
def test_options_must_be_a_list_or_a_function(options):
    with pytest.raises(TypeError, match="^Use explicit option list or function$"):
        p.OptionField("x", options)


def test_declaration_checks():
    p.OptionField("x", lambda params, **kwargs: [])
    with pytest.raises(TypeError, match="^Signature of callback function '<lambda>' in field 'x' should be of format"):
        p.OptionField("x", lambda **kw: [])
    with pytest.raises(ValueError, match="^OptionField 'Radio' is not a valid variant.$"):
        p.OptionField("x", ["a"], variant="Radio")
    with pytest.raises(ValueError, match="^OptionField 'None' is not a valid variant.$"):
        p.OptionField("x", ["a"], variant=None)
    with pytest.raises(TypeError):
        p.OptionField("x", ["a"], None, None, None, None, True, None, "description")
    with pytest.raises(TypeError):
        p._SelectField(ui_name="x", options=[])
    field = p.OptionField("x", ["a"])
    assert (field._name, field._default, field._visible, field._variant, field._autoselect_single_option) == (
        None, None, True, "standard", False)


# ------------------------------------------------------------------------------------------
# Static and evaluated elements

def test_static_elements():
    option = p.OptionField("Fruit", ["a"], default="a", variant="radio", autoselect_single_option=True)
    element = option._generate_entity_type("fruit")
    assert list(element) == ["name", "description", "parametrization_path", "type", "ui_name", "prefix", "suffix",
                             "options", "default", "multiple", "flex", "visible", "callback_exceptions", "variant",
                             "autoselect_single_option"]
    assert (element["options"], element["multiple"], element["variant"], element["autoselect_single_option"]) == (
        [], False, "radio", True)
    multi = p.MultiSelectField("Fruits", ["a", "b"])._generate_entity_type("fruits")
    assert (multi["type"], multi["default"], multi["multiple"], "variant" in multi) == ("select", [], True, False)
    assert p.AutocompleteField("F", lambda params, **kwargs: ["a"])._generate_entity_type("f")["type"] == "autocomplete"


OPTIONS = [O("a", "A"), O("b", "B", visible=p.Lookup("show_b")), O("c", visible=False)]


@pytest.mark.parametrize("stored, violated", [
    ("a", False), ("b", False), ("c", True), ("d", True), (None, False), ([], False), (["a", "b"], False),
    (["a", "c"], True), ("missing", False),
])
def test_evaluated_options_and_violations(stored, violated):
    params = Munch(show_b=True)
    if stored != "missing":
        params.fruit = stored
    result = p.MultiSelectField("Fruit", OPTIONS)._generate("fruit", params, **E)
    assert result["parametrization"]["options"] == [{"label": "A", "value": "a", "visible": True},
                                                   {"label": "B", "value": "b", "visible": True}]
    assert result["constraint_violations"] == ([{"label": "Fruit", "parametrization_path": "fruit"}] if violated else [])


def test_no_visible_option_makes_a_stored_value_a_violation():
    result = p.OptionField("Fruit", [O("a", visible=False)])._generate("fruit", {"fruit": "a"}, **E)
    assert result["parametrization"]["options"] == [] and len(result["constraint_violations"]) == 1
    inside = p.OptionField("Fruit", [O("a", visible=False)])._generate("rows.f", {"rows": []}, **E,
                                                                       dynamic_array_name="rows")
    assert inside["constraint_violations"] == [] and inside["callback_exceptions"] == []


def test_the_stored_value_is_read_at_the_storage_name():
    field = p.OptionField("Fruit", ["a"], "data.fruit")
    assert field._generate("tab.fruit", {"data": {"fruit": "z"}}, **E)["constraint_violations"] == [
        {"label": "Fruit", "parametrization_path": "tab.fruit"}]


def test_callback_options():
    seen = []

    def options(params, entity_id, entity_name, **kwargs):
        seen.append((entity_id, entity_name))
        return ["x", O("y", "Y")] if params.many else ["x"]

    field = p.OptionField("Pick", options)
    result = field._generate("pick", Munch(many=True, pick="y"), **E)
    assert result["parametrization"]["options"] == [{"label": "x", "value": "x", "visible": True},
                                                   {"label": "Y", "value": "y", "visible": True}]
    assert result["constraint_violations"] == [] and seen == [(3, "Bridge")]
    assert field._options == []


@pytest.mark.parametrize("returned, message", [
    (UserException("No connection"), "No connection"), (ValueError("bad"), None), (("a",), None),
])
def test_failing_callbacks_are_this_fields_callback_exceptions(logged, returned, message):
    def options(params, **kwargs):
        if isinstance(returned, Exception):
            raise returned
        return returned

    def visible(params, **kwargs):
        raise UserException("visibility")

    result = p.OptionField("Pick", options, visible=visible)._generate("pick", {"pick": "a"}, **E)
    assert result["parametrization"]["options"] == []
    assert result["parametrization"]["callback_exceptions"] == [{"origin": "options", "message": message},
                                                                {"origin": "visible", "message": "visibility"}]
    assert [r["message"] for r in result["callback_exceptions"]] == [message, "visibility"]
    assert result["constraint_violations"] == [{"label": "Pick", "parametrization_path": "pick"}]
    assert len(logged()) == 2


@pytest.mark.parametrize("returned", [None, ["a", None], [""], [True]])
def test_options_of_a_callback_that_cannot_be_made_reach_the_caller(logged, returned):
    field = p.OptionField("Pick", lambda params, **kwargs: returned)
    with pytest.raises((TypeError, ValueError)) as error:
        field._generate("pick", {"pick": "a"}, **E)
    with pytest.raises(type(error.value)) as sanitized:
        p.OptionField._sanitize_and_check_options(returned, "Pick")
    assert str(error.value) == str(sanitized.value)
    assert logged() == []


def test_fixed_options_warn_again_on_every_evaluation():
    with pytest.warns(UserWarning, match="Mixed types"):
        field = p.OptionField("Mixed", [1, "a"])
    with pytest.warns(UserWarning, match="Mixed types"):
        field._generate("m", {}, **E)


# ------------------------------------------------------------------------------------------
# Submitted values

@pytest.mark.parametrize("field, value, message", [
    (p.OptionField("x", [1, 2]), "2", "OptionField value 2 is not a valid option"),
    (p.OptionField("x", [1, 2]), [2], "OptionField value [2] is not a string but <class 'list'>"),
    (p.OptionField("x", [1, O(2, visible=False)]), 2, "OptionField value 2 is not a visible option"),
    (p.AutocompleteField("x", ["a"]), None, "OptionField value None is not a string but <class 'NoneType'>"),
    (p.MultiSelectField("x", ["a"]), "a", "Multiple select value a is not a list but <class 'str'>"),
    (p.MultiSelectField("x", ["a"]), ["a", "b"], "OptionField value b is not a valid option"),
])
def test_refused_choices(field, value, message):
    with pytest.raises(ValueError) as error:
        field._specific_validation(value)
    assert str(error.value) == message


@pytest.mark.parametrize("field, value", [
    (p.OptionField("x", [1, 2]), 2.0), (p.OptionField("x", [1, 2]), True), (p.MultiSelectField("x", ["a"]), []),
    (p.MultiSelectField("x", ["a", "b"]), ["b", "a"]),
])
def test_accepted_choices(field, value):
    assert field._specific_validation(value) is None


def test_choices_of_a_callback_are_checked_against_what_it_offers():
    seen = []

    def options(params, entity_id, entity_name, **kwargs):
        seen.append((entity_id, entity_name))
        return params.available

    field = p.OptionField("x", options)
    assert field._validate("x", Munch(available=["a", "b"], x="b"), {}) == {"x": "b"}
    with pytest.raises(ValueError, match="^OptionField value c is not a valid option$"):
        field._validate("x", Munch(available=["a", "b"], x="c"), {})
    assert seen == [(1, "entity"), (1, "entity")]
    with pytest.raises(TypeError, match="^Expected list, got tuple$"):
        field._specific_validation("a", Munch(available=("a",)))
