"""Text, text-area and boolean fields, static texts, line breaks, hidden fields and output fields."""
import enum

import numpy as np
import pytest
from munch import Munch

import lumora.parametrization as p
from lumora.core import UserException
from lumora.errors import _ParamNotFoundError

E = {"entity_id": 3, "entity_name": "Bridge"}


# ------------------------------------------------------------------------------------------
# Text, text-area and boolean fields

@pytest.mark.parametrize("field, element", [
    (p.TextField("Name"), {"name": "loc", "description": None, "parametrization_path": "loc", "type": "text",
                           "ui_name": "Name", "prefix": None, "suffix": None, "options": [], "default": "",
                           "flex": None, "visible": None, "callback_exceptions": []}),
    (p.TextField("Name", "data.name", "#", suffix="!", default="x", flex=20, description="tip"),
     {"name": "data.name", "description": "tip", "parametrization_path": "loc", "type": "text", "ui_name": "Name",
      "prefix": "#", "suffix": "!", "options": [], "default": "x", "flex": 20, "visible": None,
      "callback_exceptions": []}),
    (p.TextAreaField("Notes"), {"name": "loc", "description": None, "parametrization_path": "loc",
                                "type": "textarea", "ui_name": "Notes", "default": "", "flex": 100, "visible": None,
                                "callback_exceptions": []}),
    (p.BooleanField("On", default=1, always_available="yes"),
     {"name": "loc", "description": None, "parametrization_path": "loc", "type": "toggle", "ui_name": "On",
      "options": [], "default": 1, "flex": None, "alwaysAvailable": "yes", "visible": None,
      "callback_exceptions": []}),
    (p.BooleanField("On"), {"name": "loc", "description": None, "parametrization_path": "loc", "type": "toggle",
                            "ui_name": "On", "options": [], "default": False, "flex": None, "alwaysAvailable": False,
                            "visible": None, "callback_exceptions": []}),
    (p.TextField("Name", ""), {"name": "loc", "description": None, "parametrization_path": "loc", "type": "text",
                               "ui_name": "Name", "prefix": None, "suffix": None, "options": [], "default": "",
                               "flex": None, "visible": None, "callback_exceptions": []}),
])
def test_static_elements(field, element):
    result = field._generate_entity_type("loc")
    assert result == element and list(result) == list(element)


def test_constructor_forms():
    assert p.TextAreaField("n", None, None, None)._visible is True
    assert p.TextField("n", visible=None)._visible is None
    assert p.TextAreaField("n", "a", "b", False, 50)._flex == 50
    with pytest.raises(TypeError, match="Argument 'default' has incorrect type"):
        p.TextField("n", default=5)
    with pytest.raises(TypeError):
        p.TextField("n", "a", "b", "c")
    with pytest.raises(TypeError):
        p.BooleanField("n", "a", True)


@pytest.mark.parametrize("field, value, message", [
    (p.TextField("t"), 5, "TextField value 5 is not a string but <class 'int'>"),
    (p.TextField("t"), None, "TextField value None is not a string but <class 'NoneType'>"),
    (p.TextAreaField("t"), [], "TextAreaField value [] is not a string but <class 'list'>"),
    (p.BooleanField("b"), 1, "Value 1 is not a boolean but <class 'int'>"),
    (p.BooleanField("b"), None, "Value None is not a boolean but <class 'NoneType'>"),
])
def test_refused_values(field, value, message):
    with pytest.raises(ValueError) as error:
        field._specific_validation(value)
    assert str(error.value) == message


def test_accepted_values_and_evaluation():
    class Label(str):
        pass

    p.TextField("t")._specific_validation(Label("x"))
    p.BooleanField("b")._specific_validation(False)
    assert p.TextField("t")._validate("t", {"t": "abc"}, {}) == {"t": "abc"}
    result = p.BooleanField("b", visible=p.Lookup("on"))._generate("b", Munch(on=False), **E)
    assert result["parametrization"]["visible"] is False and result["constraint_violations"] == []


# ------------------------------------------------------------------------------------------
# Static texts, line breaks and hidden fields

@pytest.mark.parametrize("value, ui_name", [
    ("x" * 20, "Text ('" + "x" * 20 + "')"),
    ("y" * 21, "Text ('" + "y" * 20 + "...')"),
    ("é" * 25, "Text ('" + "é" * 20 + "...')"),
])
def test_text_labels(value, ui_name):
    text = p.Text(value)
    assert text._ui_name == ui_name and text._generate_entity_type("t")["value"] == value


def test_text_limits_and_element():
    p.Text("z" * 1800)
    with pytest.raises(ValueError) as error:
        p.Text("z" * 1801)
    assert str(error.value) == ("The 'value' in field 'Text ('" + "z" * 20 + "...')' exceeds the maximum number of "
                                "characters (1801 / 1800)")
    with pytest.raises(TypeError):
        p.Text(None)
    assert p.Text("Hello", flex=50)._generate_entity_type("info") == {
        "type": "text_output", "flex": 50, "visible": None, "parametrization_path": "info", "value": "Hello",
        "callback_exceptions": []}


def test_text_evaluation_and_submission(logged):
    def failing(params, **kwargs):
        raise UserException("hidden for now")

    result = p.Text("Hello", visible=failing)._generate("info", {}, **E, dynamic_array_name="rows")
    assert result["callback_exceptions"] == [
        {"label": "Text ('Hello')", "parametrization_path": "info", "message": "hidden for now"}]
    with pytest.warns(UserWarning, match="is not part of a dynamic array"):  # the text is evaluated as one value
        assert p.Text("Hello", visible=p.RowLookup("x"))._generate("info", {}, **E, dynamic_array_name="rows")[
            "parametrization"]["visible"] is True
    # A static text is checked as any field: its value is read at its location.
    with pytest.raises(_ParamNotFoundError) as missing:
        p.Text("Hello")._validate("info", {"other": 1}, {})
    assert missing.value._key == "info"
    assert p.Text("Hello")._validate("info", {"info": "x"}, {}) == {"info": "x"}
    assert p.Text("Hello", visible=False)._validate("info", {"other": 1}, {}) == {}
    with pytest.raises(TypeError):
        p.Text("Hello")._specific_validation("x")


def test_line_breaks():
    line = p.LineBreak()
    assert line._generate_entity_type("a") == {"type": "lineBreak"}
    assert line._generate_entity_type("a") is not line._generate_entity_type("a")
    assert line._generate("a", {}, **E) == {"parametrization": {"type": "lineBreak"}, "callback_exceptions": [],
                                            "constraint_violations": []}
    assert line._validate(object()) is None
    with pytest.raises(TypeError):
        p.LineBreak(1)


def test_hidden_fields():
    hidden = p.HiddenField("Data", "store.blob")
    valid = {"store": {"kept": 1}}
    assert hidden._validate("section.data", {"store": {"blob": [1, {"a": None}]}}, valid) is valid
    assert valid == {"store": {"kept": 1, "blob": [1, {"a": None}]}}
    assert p.HiddenField("Data")._validate("section.data", {"section": {"data": None}}, {}) == {
        "section": {"data": None}}
    with pytest.raises(p._ParamNotFoundError):
        p.HiddenField("Data")._validate("x", {}, {})
    assert hidden._generate_entity_type("section.data") == {"name": "store.blob", "parametrization_path": "section.data",
                                                            "type": "hidden", "ui_name": "Data"}
    assert p.HiddenField("Data", "")._generate("d", {}, **E)["parametrization"]["name"] == "d"
    with pytest.raises(TypeError):
        p.HiddenField("Data", default=1)


# ------------------------------------------------------------------------------------------
# Output fields

class Colour(enum.IntEnum):
    RED = 1


@pytest.mark.parametrize("value, shown", [
    (5, {"value": 5}), (2.5, {"value": 2.5}), ("text", {"value": "text"}), (None, {"value": None}),
    (p.Lookup("length"), {"value": 12}), (p.Lookup("missing"), {"value": None}),
    (p.IsEqual(p.Lookup("length"), 12), {"value": True}),
    (p.FunctionLookup(lambda x: x * 2, p.Lookup("length")), {"value": 24}),
    (lambda params, entity_id, **kwargs: (params.length, entity_id), {"value": (12, 3)}),
])
def test_output_values(value, shown):
    result = p.OutputField("Out", value=value)._generate("out", Munch(length=12), **E)
    assert result["parametrization"]["options"] == shown
    assert type(result["parametrization"]["options"]["value"]) is type(shown["value"])


@pytest.mark.parametrize("value", [True, False])
def test_a_boolean_output_writes_no_value(value):
    assert p.OutputField("Out", value=value)._generate("out", {}, **E)["parametrization"]["options"] == {}


@pytest.mark.parametrize("value", [Colour.RED, [1], p.RowLookup("x"), {"a": 1}, np.float64(2.5), np.int32(3),
                                   np.bool_(True)])
def test_output_values_that_cannot_be_shown(value):
    with pytest.raises(NotImplementedError):
        p.OutputField("Out", value=value)._generate("out", {}, **E)


def test_output_callbacks(logged):
    def failing(params, **kwargs):
        raise UserException("no data")

    result = p.OutputField("Out", value=failing, visible=lambda params, **kwargs: 1)
    with pytest.warns(UserWarning):
        element = result._generate("out", {"rows": [{}]}, **E, dynamic_array_name="rows")
    assert element["parametrization"]["options"] == {"value": None} and element["parametrization"]["visible"] == [True]
    assert element["parametrization"]["callback_exceptions"] == [{"origin": "value", "message": "no data"}]
    assert element["callback_exceptions"] == [{"label": "Out", "parametrization_path": "out", "message": "no data"}]
    assert len(logged()) == 1

    def strict(params, entity_id):
        return 1

    with pytest.raises(TypeError, match="^Signature of callback function 'strict' in field 'Out' should be of format"):
        p.OutputField("Out", value=strict)


def test_output_static_element_and_submission():
    assert p.OutputField("Out", suffix="m", value=3)._generate_entity_type("tab.out") == {
        "name": "tab.out", "description": None, "parametrization_path": "tab.out", "view": "tab.out", "type": "output",
        "disabled": None, "ui_name": "Out", "prefix": None, "suffix": "m", "options": {}, "flex": None,
        "visible": None, "callback_exceptions": []}
    assert p.OutputField("Out", visible=False)._validate("out", {}, {"a": 1}) == {"a": 1}
    assert p.OutputField("Out")._validate("tab.out", {"tab": {"out": 4}}, {}) == {"tab": {"out": 4}}
    with pytest.raises(p._ParamNotFoundError) as error:
        p.OutputField("Out")._validate("out", {"out": None}, {})
    assert error.value._key == "out"
    with pytest.raises(TypeError):
        p.OutputField("Out")._validate("out", {}, {}, "rows")
