import inspect

import pytest

import lumora.errors as errors

NAMES = [
    "_OldExcelWorkerError", "_ParamNotFoundError", "Error", "EntityError", "EntityCreateError",
    "EntityDeleteError", "EntityNotFoundError", "EntityReviseError", "ExecutionError",
    "GEFClassificationError", "GEFParsingError", "InternalError", "LicenseError", "ModelError",
    "ParsingError", "BrenkoParsingError", "SpreadsheetError", "SummaryError", "ViewError",
    "WordFileError",
]


def test_namespace_holds_exactly_the_twenty_classes_in_order():
    assert [n for n in vars(errors) if not n.startswith("__")] == NAMES
    for name in NAMES:
        cls = getattr(errors, name)
        assert cls.__module__ == "lumora.errors" and cls.__qualname__ == name
        assert (cls.__doc__ is None) == (name == "Error")
        assert not [k for k in vars(cls) if not k.startswith("__")]


@pytest.mark.parametrize(
    "handler, caught",
    [
        ("Error", {"EntityError", "EntityCreateError", "EntityDeleteError", "EntityNotFoundError",
                   "EntityReviseError", "ExecutionError", "InternalError", "LicenseError",
                   "ModelError", "ParsingError", "Error"}),
        ("EntityError", {"EntityError", "EntityCreateError", "EntityDeleteError",
                         "EntityNotFoundError", "EntityReviseError"}),
        ("ParsingError", {"ParsingError"}),
    ],
)
def test_catching_relations(handler, caught):
    base = getattr(errors, handler)
    assert {n for n in NAMES if issubclass(getattr(errors, n), base)} == caught


def test_plain_exception_groups():
    for name in ["ViewError", "SummaryError", "SpreadsheetError", "WordFileError", "BrenkoParsingError",
                 "GEFParsingError", "GEFClassificationError", "_OldExcelWorkerError"]:
        assert getattr(errors, name).__bases__ == (Exception,)
    assert issubclass(errors._ParamNotFoundError, ValueError)
    with pytest.raises(ValueError):
        raise errors._ParamNotFoundError("a.b")


def test_raiser_supplies_the_message():
    e = errors.ExecutionError("Something went wrong during the execution.")
    assert str(e) == "Something went wrong during the execution."
    assert errors.ViewError("a", 1).args == ("a", 1)


@pytest.mark.parametrize("make", [lambda: errors._ParamNotFoundError("x.y"),
                                  lambda: errors._ParamNotFoundError(key="x.y")])
def test_param_not_found_keeps_key_with_empty_message(make):
    e = make()
    assert e.args == () and str(e) == "" and e._key == "x.y"


def test_param_not_found_accepts_none():
    assert errors._ParamNotFoundError(None)._key is None


@pytest.mark.parametrize(
    "args, kwargs, message",
    [
        ((1,), {}, "Argument 'key' has incorrect type (expected str, got int)"),
        ((), {}, "__init__() takes exactly 2 positional arguments (1 given)"),
        (("a", "b"), {}, "__init__() takes exactly 2 positional arguments (3 given)"),
        ((), {"name": "a"}, "__init__() got an unexpected keyword argument 'name'"),
    ],
)
def test_param_not_found_refuses_bad_calls(args, kwargs, message):
    with pytest.raises(TypeError) as info:
        errors._ParamNotFoundError(*args, **kwargs)
    assert str(info.value) == message


def test_param_not_found_signature():
    init = errors._ParamNotFoundError.__init__
    assert str(inspect.signature(init)) == "(self, key: str)"
    assert init.__doc__ is None


@pytest.mark.parametrize(
    "name, doc",
    [
        ("_ParamNotFoundError", " Exception raised when a parameter cannot be found in the parametrization. "),
        ("EntityError", "Base class exception for all entity errors raised in the API."),
        ("EntityCreateError", "Exception raised if creation of an entity failed."),
        ("EntityDeleteError", "Exception raised if deletion of an entity failed."),
        ("EntityNotFoundError",
         "Exception raised if an entity is requested using the api module but does not exist."),
        ("EntityReviseError",
         "Exception raised if creating a revision (e.g. set params, rename) of an entity failed."),
        ("ExecutionError",
         "Exception raised if an error occurs during the execution of an external analysis."),
        ("InternalError", "Exception applicable for incorrect internal LUMORA logic. Please contact LUMORA."),
        ("LicenseError",
         "Exception raised if an external analysis cannot be executed due to license issues."),
        ("ParsingError", "Exception raised if an error occurs during parsing."),
        ("SummaryError", "Exception raised if an error occurs during the generation of the summary."),
        ("ViewError", "Exception raised if an error occurs during the generation of a view."),
        ("WordFileError", "Exception raised if an error occurs during rendering of a Word file."),
    ],
)
def test_documented_texts(name, doc):
    assert getattr(errors, name).__doc__ == doc
