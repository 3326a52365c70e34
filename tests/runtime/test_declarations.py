"""The declarations compile step: documentation kept as written."""
import ast
from pathlib import Path

import pytest

import _rt_testmod as t

TESTMOD_PYI = Path(__file__).parent / "ext" / "_rt_testmod.pyi"

# Docstrings whose indentation a compiler that strips it (3.13 on) would change.
DOCUMENTED = '''\
"""The module.

    Indented in the module.
"""
import enum


def f(a):
    """
    First line below the quotes.
        Deeper.
    """
    ...


class A:
    """  Leading spaces.

        Indented.
    """

    def m(self):
        """Method.

        Indented.
        """
        ...

    @property
    def p(self):
        """Property.
          Two spaces."""
        ...

    class Inner:
        """Inner.
            More."""


class Kind(enum.Enum):
    """An enumeration.

    Indented.
    """
    ONE = 1


class Plain:
    X = 1
'''


def _written_docstrings(source):
    """The docstrings of the source as written, by qualified name ("" for the module)."""
    docs = {"": ast.get_docstring(ast.parse(source), clean=False)}

    def walk(node, prefix):
        for child in node.body:
            if isinstance(child, (ast.FunctionDef, ast.ClassDef)):
                docs[prefix + child.name] = ast.get_docstring(child, clean=False)
                if isinstance(child, ast.ClassDef):
                    walk(child, prefix + child.name + ".")

    walk(ast.parse(source), "")
    return docs


@pytest.fixture(scope="module")
def documented():
    return t.check_declarations(DOCUMENTED, {"f": 1, "A.m": 1, "A.p": 1})


@pytest.mark.parametrize("qualname", list(_written_docstrings(DOCUMENTED)))
def test_docstrings_are_kept_as_written(documented, qualname):
    obj = documented
    for part in filter(None, qualname.split(".")):
        obj = obj[part] if isinstance(obj, dict) else getattr(obj, part)
    doc = obj["__doc__"] if isinstance(obj, dict) else obj.__doc__
    assert doc == _written_docstrings(DOCUMENTED)[qualname]


def test_explicit_docstrings_keep_the_namespace_order(documented):
    # `__doc__` stays where the compiler puts it, and a class without a docstring gets none.
    names = list(vars(documented["A"]))
    assert names[names.index("__doc__") + 1] == "m"
    assert documented["Plain"].__doc__ is None
    assert documented["A"].p.__doc__ == "Property.\n          Two spaces."


def test_future_imports_stay_first():
    ns = t.check_declarations('"""Doc.\n    x"""\nfrom __future__ import annotations\n'
                              "def f(a: Undefined): ...\n", {"f": 1})
    assert ns["__doc__"] == "Doc.\n    x"
    assert ns["f"].__annotations__ == {"a": "Undefined"}


def test_built_module_keeps_its_docstrings():
    written = _written_docstrings(TESTMOD_PYI.read_text())
    assert t.__doc__ == written[""]
    assert t.Documented.__doc__ == written["Documented"]
    assert t.Documented.method.__doc__ == written["Documented.method"]
    assert "\n        " in t.Documented.method.__doc__
