"""The declarations compile step: documentation kept as written and load failures located."""
import ast
import subprocess
import sys
import textwrap
import traceback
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


def _init_entries(error, filename):
    """The traceback entries of `error` in the declarations file `filename`."""
    return [(f.name, f.lineno) for f in traceback.extract_tb(error.__traceback__)
            if f.filename == filename]


@pytest.mark.parametrize(
    "source, error, message, line",
    [
        ("import os\nimport _lumora_no_such_module\n", ModuleNotFoundError,
         "No module named '_lumora_no_such_module'", 2),
        ("from math import pi, _no_such_name\n", ImportError, "cannot import name '_no_such_name'",
         1),
        ("X = 1\n\nclass A:\n    x = 1\n    y = undefined_name\n", NameError,
         "name 'undefined_name' is not defined", 5),
        ("class A(object, object): ...\n", TypeError, "duplicate base class object", 1),
        ("import math\nclass A:\n    def f(self): ...\n", ImportError,
         "'A.f' is declared without a body", 3),
        ("import math\n\nY = __lumora__.value('missing')\n", ImportError, "no value 'missing'", 3),
        ("import enum\nclass E(enum.Enum):\n    A = 1\n    A = 2\n", TypeError, "A", 4),
    ],
)
def test_failed_load_reports_the_failing_statement(source, error, message, line):
    with pytest.raises(error) as info:
        t.check_declarations(source, {})
    assert message in str(info.value)
    # One entry for the file, named after the module, at the statement that failed.
    assert _init_entries(info.value, "<check>") == [("init _rt_check", line)]
    tb = info.value.__traceback__
    while tb.tb_frame.f_code.co_name != "init _rt_check":
        tb = tb.tb_next
    assert "__lumora_error__" not in tb.tb_frame.f_globals  # no cycle through the error


def test_error_raised_outside_the_file_keeps_its_entries():
    with pytest.raises(ZeroDivisionError) as info:
        t.check_declarations("import fractions\nX = fractions.Fraction(1, 0)\n", {})
    entries = traceback.extract_tb(info.value.__traceback__)
    assert [(f.name, f.lineno) for f in entries if f.filename == "<check>"] == [
        ("init _rt_check", 2)]
    assert entries[-1].filename.endswith("fractions.py")  # the raising frame is still there


def test_failed_module_load_names_the_module_and_line_and_loads_again():
    line = next(i for i, text in enumerate(TESTMOD_PYI.read_text().splitlines(), 1)
                if text.startswith("from typing import"))
    script = textwrap.dedent("""
        import sys, traceback
        sys.modules["typing"] = None  # the declarations' import of typing fails
        try:
            import _rt_testmod
        except ImportError as e:
            print([(f.name, f.lineno) for f in traceback.extract_tb(e.__traceback__)
                   if f.filename == "_rt_testmod.pyi"])
            print(type(e).__name__, "_rt_testmod" in sys.modules)
        del sys.modules["typing"]
        import _rt_testmod
        print(_rt_testmod.positional(1, 2))
    """)
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                         check=True).stdout.splitlines()
    assert out == [str([("init _rt_testmod", line)]), "ModuleNotFoundError False", "(1, 2, 3)"]
