"""The parametrization module's load sequence, namespace and declarations."""
import abc
import datetime
import inspect
import subprocess
import sys
import typing

import pytest

import lumora.core as core
import lumora.dorrin as dorrin
import lumora.errors as errors
import lumora.geometry as geometry
import lumora.parametrization as p
from class_bodies import compiler_bound_names

IMPORTS = [
    "copy", "datetime", "logging", "math", "numbers", "warnings", "ABC", "abstractmethod", "OrderedDict",
    "getfullargspec", "signature", "Any", "Callable", "cast", "Dict", "List", "Optional", "Union", "Type",
    "Tuple", "Sequence", "Entity", "_API", "API", "FileResource", "ISCLOSE_ATOL", "_OrderedClass",
    "UserException", "_ParamNotFoundError", "GeoPoint", "GeoPolyline", "GeoPolygon", "np", "Munch",
    "munchify",
]
VALUES = ["logger", "MinMaxType", "VisibleType", "_DATE_FORMAT", "_DATETIME_FORMAT", "_PARAMS_BLACKLIST"]
CLASSES = [
    "_AttrGroup", "Interaction", "MapSelectInteraction", "_ActionButton", "DownloadButton", "ActionButton",
    "AnalyseButton", "OptimizationButton", "OptimiseButton", "SetParamsButton", "Lookup", "FunctionLookup",
    "RowLookup", "BoolOperator", "And", "Or", "Not", "IsEqual", "_check_string_in_params", "IsNotEqual",
    "IsTrue", "IsFalse", "IsNotNone", "DynamicArrayConstraint", "DynamicArray", "Field", "DateField",
    "NumberField", "IntegerField", "TextField", "OutputField", "LineBreak", "BooleanField", "ToggleButton",
    "_SelectField", "OptionField", "MultiSelectField", "MultipleSelectField", "AutocompleteField",
    "_EntityField", "_EntitySelectField", "EntityOptionField", "_EntityOptionField", "ChildEntityOptionField",
    "SiblingEntityOptionField", "_EntityMultiField", "_EntityMultiSelectField", "EntityMultiSelectField",
    "ChildEntityMultiSelectField", "SiblingEntityMultiSelectField", "_FileField", "FileField",
    "MultiFileField", "Table", "TableInput", "_GeoField", "GeoPointField", "GeoPolylineField",
    "GeoPolygonField", "_GeoMultiField", "_GeoMultiPointField", "_GeoMultiPolylineField",
    "_GeoMultiPolygonField", "TextAreaField", "TextAreaInput", "Text", "HiddenField", "OptionListElement",
    "Parametrization", "LumoraParametrization", "_Group", "Page", "Step", "Tab", "Section",
]
FUNCTIONS = ["_get_key_recursive", "_set_key_recursive", "_add_key_recursive", "_FIELD_TYPE_MAPPING",
             "_serialize_params", "_deserialize_params", "_deserialize_summary"]

ALIASES = [("AnalyseButton", "ActionButton"), ("OptimiseButton", "OptimizationButton"),
           ("ToggleButton", "BooleanField"), ("MultipleSelectField", "MultiSelectField"),
           ("TableInput", "Table"), ("TextAreaInput", "TextAreaField"),
           ("LumoraParametrization", "Parametrization")]


def test_namespace_in_load_order():
    names = [n for n in vars(p) if not n.startswith("__")]
    assert names == IMPORTS + VALUES + CLASSES + FUNCTIONS


def test_imported_names_are_the_other_modules_objects():
    assert (p.Entity, p._API, p.API, p.FileResource) == (dorrin.Entity, dorrin._API, dorrin.API, dorrin.FileResource)
    assert (p.ISCLOSE_ATOL, p._OrderedClass, p.UserException) == (core.ISCLOSE_ATOL, core._OrderedClass,
                                                                    core.UserException)
    assert p._ParamNotFoundError is errors._ParamNotFoundError
    assert (p.GeoPoint, p.GeoPolyline, p.GeoPolygon) == (geometry.GeoPoint, geometry.GeoPolyline,
                                                          geometry.GeoPolygon)


def test_constants_and_logger():
    assert p._PARAMS_BLACKLIST == {"name", "filename"}
    assert (p._DATE_FORMAT, p._DATETIME_FORMAT) == ("%Y-%m-%d", "%Y-%m-%dT%H:%M:%S")
    assert p.logger.name == "lumora.parametrization"


def test_type_aliases():
    assert p.MinMaxType.__args__[0] is float and p.VisibleType.__args__[0] is bool
    assert typing.get_args(p.MinMaxType)[-1] is typing.get_args(p.VisibleType)[-1]
    hints = typing.get_type_hints(p.Field.__init__, vars(p))
    assert p.DynamicArrayConstraint in typing.get_args(hints["visible"])
    min_types = typing.get_args(typing.get_type_hints(p.NumberField.__init__, vars(p))["min"])
    assert p.DynamicArrayConstraint not in min_types
    assert min_types[:4] == (float, p.Lookup, p.FunctionLookup, p.RowLookup)


@pytest.mark.parametrize("alias, name", ALIASES)
def test_aliases_are_the_classes_themselves(alias, name):
    assert getattr(p, alias) is getattr(p, name)
    assert getattr(p, alias).__name__ == name


def test_field_type_mapping():
    assert list(p._FIELD_TYPE_MAPPING) == [
        "geo_point", "geo_polyline", "geo_polygon", "geo_multi_point", "geo_multi_polyline", "geo_multi_polygon",
        "date", "generic_entity", "child_entity", "sibling_entity", "multi_generic_entity", "multi_child_entity",
        "multi_sibling_entity", "file", "multi_file"]
    assert all(cls._type == key for key, cls in p._FIELD_TYPE_MAPPING.items())
    assert p._FIELD_TYPE_MAPPING["geo_multi_point"] is p._GeoMultiPointField


@pytest.mark.parametrize("cls, bases", [
    ("IsTrue", ("IsEqual",)), ("IsNotNone", ("IsNotEqual",)), ("Table", ("Field", "_AttrGroup")),
    ("_SelectField", ("Field", "ABC")), ("EntityOptionField", ("_EntitySelectField",)),
    ("EntityMultiSelectField", ("_EntityMultiField",)), ("Step", ("Page",)), ("_GeoMultiField", ("_GeoField",)),
])
def test_bases(cls, bases):
    assert tuple(b.__name__ for b in getattr(p, cls).__bases__) == bases


def test_metaclasses():
    assert type(p.Parametrization) is core._OrderedClass
    assert type(p.BoolOperator) is abc.ABCMeta and type(p.Lookup) is type
    assert p.Table.__mro__[1:4] == (p.Field, abc.ABC, p._AttrGroup)

    class App(p.LumoraParametrization):
        length = 5
        _hidden = 1

    compiler_names = compiler_bound_names()
    declared = [name for name in App.__fields__ if name not in compiler_names]
    assert type(App) is core._OrderedClass and declared[-2:] == ["length", "_hidden"]
    assert [name for name in p.Parametrization.__fields__ if name not in compiler_names] == [
        "__module__", "__qualname__", "__doc__", "__init__", "_create_valid_params", "_validate_field_name",
        "_generate_entity_type", "_generate"]


@pytest.mark.parametrize("cls", ["Field", "BoolOperator", "_SelectField", "_EntityField", "_EntitySelectField",
                                 "_EntityOptionField", "_EntityMultiField", "_EntityMultiSelectField", "_FileField",
                                 "_GeoField", "_GeoMultiField", "Interaction", "_ActionButton"])
def test_abstract_classes_refuse_instances(cls):
    with pytest.raises(TypeError, match="abstract"):
        getattr(p, cls)()


def test_element_tags_read_from_the_class():
    assert [p.OptionField._type, p.MultiSelectField._type, p.AutocompleteField._type] == ["select", "select",
                                                                                           "autocomplete"]
    assert (p.DynamicArray._type, p.Table._type, p.Step._type) == ("DynamicArray", "table", "step")
    assert isinstance(p._GeoField.__dict__["_type"], property)
    assert p.Table._SUPPORTED_FIELDS == {p.TextField, p.NumberField, p.IntegerField, p.BooleanField,
                                         p.OptionField, p.AutocompleteField}


# The annotations are written as objects, and their text is the running interpreter's.
ann = inspect.formatannotation
LIMIT = typing.Union[float, "Lookup", "FunctionLookup", "RowLookup", typing.Callable]
VISIBLE = typing.Union[bool, "BoolOperator", "Lookup", "FunctionLookup", "DynamicArrayConstraint", "RowLookup",
                       typing.Callable]


@pytest.mark.parametrize("func, text", [
    (p.NumberField.__init__, "(self, ui_name: str, name: str = None, prefix: str = None, *, suffix: str = None, "
                             f"default: float = None, step: float = None, min: {ann(LIMIT)} = None, "
                             f"max: {ann(LIMIT)} = None, "),
    (p.Field._get_visibility, f"(visible: {ann(VISIBLE)}, params: munch.Munch, "),
    (p.DateField._deserialize_param,
     f"(value: Any, api: lumora.dorrin._API = None) -> {ann(typing.Optional[datetime.date])}"),
    (p._add_key_recursive, f"(dictionary: dict, keys: {ann(typing.Union[str, typing.List[str]])}, value: Any) -> dict"),
])
def test_signatures(func, text):
    assert str(inspect.signature(func)).replace("typing.", "").startswith(text)


def test_documentation_texts():
    assert p.TextAreaField.__doc__ == " Multiple lines textual input. For one line use TextField. "
    assert p.BoolOperator._evaluate.__doc__ == "Evaluate the operator."
    assert p.NumberField._handle_min_constraint.__doc__ == " Min constraint handler. "
    assert p.Interaction._type.__doc__ == " Type of interaction, required for frontend. "
    assert p._ActionButton._button_type.__doc__ == "Type definition necessary for frontend"
    assert p._FileField._type.__doc__ == "Type of select field required for frontend."
    assert all(cls.__init__.__doc__ == p._ActionButton.__init__.__doc__
               for cls in (p.DownloadButton, p.ActionButton, p.OptimizationButton, p.SetParamsButton))
    assert p.Lookup.__repr__.__doc__ is None and p.DateField.__doc__ is None


@pytest.mark.parametrize("cls", [p.IsTrue, p.IsFalse, p.IsNotNone])
def test_the_shorthand_examples_look_up_a_number_field(cls):
    assert f"""
        field_1 = NumberField('Field 1')
        field_2 = NumberField('Field 2', visible={cls.__name__}(Lookup('field_1')))
""" in cls.__doc__


@pytest.mark.parametrize("call, message", [
    (lambda: p.Lookup(5), "Argument 'target' has incorrect type (expected str, got int)"),
    (lambda: p.DynamicArrayConstraint(1, p.Lookup("a")),
     "Argument 'dynamic_array_name' has incorrect type (expected str, got int)"),
    (lambda: p.NumberField("x", variant=3), "Argument 'variant' has incorrect type (expected str, got int)"),
    (lambda: p._get_key_recursive({}, 1), "Argument 'key' has incorrect type (expected str, got int)"),
    (lambda: p._deserialize_summary(p.Munch()), "Argument 'summary' has incorrect type (expected dict, got Munch)"),
    (lambda: p._add_key_recursive(p.Munch(), "a", 1),
     "Argument 'dictionary' has incorrect type (expected dict, got Munch)"),
    (lambda: p.DateField("d")._validate("d", {}, p.Munch()),
     "Argument 'valid_params' has incorrect type (expected dict, got Munch)"),
    (lambda: p.NumberField("x", 5), "Argument 'name' has incorrect type (expected str, got int)"),
])
def test_entry_checks(call, message):
    with pytest.raises(TypeError) as error:
        call()
    assert str(error.value) == message


@pytest.mark.parametrize("call, message", [
    (lambda: p.DateField("a", "b", None), "__init__() takes at most 3 positional arguments (4 given)"),
    (lambda: p.NumberField("a", None, None, None), "__init__() takes at most 4 positional arguments (5 given)"),
    (lambda: p.IntegerField("a", variant="slider"), "__init__() got an unexpected keyword argument 'variant'"),
    (lambda: p.DateField("a")._generate("a", {}, 1, "x"), "_generate() takes exactly 3 positional arguments (5 given)"),
    (lambda: p.DateField("a")._generate("a", {}, entity_id=1), "_generate() needs keyword-only argument entity_name"),
    (lambda: p.Field._get_visibility(True, {}, entity_id=1, entity_name="e"),
     "_get_visibility() takes exactly 4 positional arguments (3 given)"),
    (lambda: p.NumberField("a")._handle_min_max_constraint({}, entity_id=1, entity_name="e", param_path="a"),
     "_handle_min_max_constraint() needs keyword-only argument origin"),
    (lambda: p.And(a=True), "__init__() got an unexpected keyword argument 'a'"),
    (lambda: p.IsNotEqual(1), "__init__() takes exactly 3 positional arguments (2 given)"),
])
def test_binding(call, message):
    with pytest.raises(TypeError) as error:
        call()
    assert str(error.value) == message


def test_defaults_and_positional_forms():
    field = p.NumberField("Length")
    assert field._variant == "standard" and field._visible is True
    assert p.IntegerField("Count")._variant is None and p.IntegerField("Count")._num_decimals == 0
    assert p.Field._handle_visible_constraint(True, {}, entity_id=1, entity_name="e") == (True, None)
    assert p.IsNotEqual(operand1=1, operand2=2)._operand2 == 2
    assert p.FunctionLookup(lambda *a: 0, unused=3)._func_args == ()
    assert p.DateField._deserialize_param("2021-03-04").day == 4


def test_import_silences_warnings_and_keeps_the_app_filters(tmp_path):
    # munch is imported while every warning is ignored: a warning raised then does not reach the app,
    # whose filters (here: warnings are errors) are the same afterwards.
    script = tmp_path / "check.py"
    script.write_text(
        "import builtins, warnings\n"
        "original = builtins.__import__\n"
        "def loud(name, globals=None, *args, **kwargs):\n"
        "    if name == 'munch' and (globals or {}).get('__name__') == 'lumora.parametrization':\n"
        "        warnings.warn('munch is loading', FutureWarning)\n"
        "    return original(name, globals, *args, **kwargs)\n"
        "builtins.__import__ = loud\n"
        "import lumora.geometry, lumora.dorrin\n"
        "warnings.simplefilter('error')\n"
        "before = list(warnings.filters)\n"
        "import lumora.parametrization\n"
        "assert warnings.filters == before\n"
        "print('ok')\n")
    out = subprocess.run([sys.executable, str(script)], capture_output=True, text=True)
    assert out.stdout.strip() == "ok", out.stderr
