"""The stubs shipped beside the kit's modules: derived from the declarations files at build
time, they pass mypy, agree with the built modules (mypy's stubtest), and let a user's app be
checked without false alarms."""
import ast
import importlib.util
import inspect
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
CONFIG = HERE / "mypy.ini"
APP = HERE / "checked_app.py"
MODULES = sorted("lumora." + ".".join(p.parent.relative_to(ROOT / "src").parts)
                 for p in (ROOT / "src").glob("**/module.cpp"))

spec = importlib.util.spec_from_file_location("stubs", ROOT / "cmake" / "stubs.py")
stubs = importlib.util.module_from_spec(spec)
spec.loader.exec_module(stubs)
declarations = sys.modules["declarations"]  # the compiler of declarations files, which stubs.py uses


def _run(args, cwd):
    run = subprocess.run([sys.executable, "-m", *args], capture_output=True, text=True, cwd=cwd,
                         timeout=600, env={**os.environ, "MYPYPATH": str(_built_root())})
    return run.returncode, run.stdout + run.stderr


def _built_root():
    origin = Path(importlib.util.find_spec("lumora.geometry").origin)
    return origin.parents[1]


@pytest.mark.parametrize("declared, stub", [
    ("x: int = None", "x: int | None = None"),
    ("x: 'Point' = None", "x: Point | None = None"),
    ("x: Union['Point', Tuple[float, float]] = None",
     "x: Union['Point', Tuple[float, float]] | None = None"),
    ("*, x: List[str] = None", "*, x: List[str] | None = None"),
    ("x: Alias = None", "x: Alias | None = None"),
    # Types that admit None already, and defaults other than None, stay as written.
    ("x: Optional[int] = None", None),
    ("x: typing.Optional[int] = None", None),
    ("x: Union[int, None] = None", None),
    ("x: Union[str, Optional[int]] = None", None),
    ("x: int | None = None", None),
    ("x: 'int | None' = None", None),
    ("x: Any = None", None),
    ("x: object = None", None),
    ("x: MaybeInt = None", None),
    ("x: int = 0", None),
    ("x=None", None),
])
def test_a_none_default_admits_none(declared, stub):
    head = "from typing import Any, List, Optional, Tuple, Union\nimport typing\n" \
           "Alias = int\nMaybeInt = Optional[int]\n"
    source = head + f"def f({declared}): ...\n"
    assert stubs.derive_stub(source) == head + f"def f({stub or declared}): ...\n"


def test_stub_forms():
    source = '''"""Doc."""
import warnings

imghdr = __lumora__.value("imghdr")


class Base(metaclass=_OrderedClass):
    """Base."""

    @property
    def children(self) -> list[int]: ...

    @property
    def items(self) -> Optional[int]: ...

    def walk(self) -> 'Iterator[Base]': ...
    walk.__doc__ += "more"


class Leaf(Base):
    @property
    def children(self) -> None: ...

    @children.setter
    def children(self, value: list[int]) -> None: ...

    @property
    def items(self) -> None: ...
'''
    assert stubs.derive_stub(source) == '''"""Doc."""
from typing import Any, ClassVar, Iterator, Optional
import warnings

imghdr: Any


class Base(metaclass=_OrderedClass):
    """Base."""
    __fields__: ClassVar[tuple[str, ...]]

    @property
    def children(self) -> list[int]: ...

    @property
    def items(self) -> Optional[int]: ...

    def walk(self) -> 'Iterator[Base]': ...


class Leaf(Base):
    @property
    def children(self) -> None: ...  # type: ignore[override]

    @children.setter
    def children(self, value: list[int]) -> None: ...

    @property
    def items(self) -> None: ...
'''


INSTANCE_ATTRIBUTES = '''from abc import abstractmethod


class Shape(metaclass=_OrderedClass):
    """Shape."""
    __slots__ = ("size", "color", "__dict__")

    @abstractmethod
    def __init__(self, size: float, label: str = None):
        """Make it."""
        self.color: Color
        self.points: 'List[Point]'
        self.label: Optional[str]
        ...

    def area(self) -> float: ...


class Dot(Shape):
    def __init__(self) -> None:
        self.at: Point
        ...
'''


def test_instance_attributes_reach_the_stub_in_the_class_body():
    assert stubs.derive_stub(INSTANCE_ATTRIBUTES) == '''from typing import ClassVar, List, Optional
from abc import abstractmethod


class Shape(metaclass=_OrderedClass):
    """Shape."""
    __fields__: ClassVar[tuple[str, ...]]
    __slots__ = ("size", "color", "__dict__")
    size: float

    color: Color
    points: 'List[Point]'
    label: Optional[str]

    @abstractmethod
    def __init__(self, size: float, label: str | None = None):
        """Make it."""
        ...

    def area(self) -> float: ...


class Dot(Shape):
    at: Point

    def __init__(self) -> None:
        ...
'''


def test_instance_attributes_are_left_out_of_the_compiled_declarations():
    without = re.sub(r"^ +self\.\w+: .*\n", "", INSTANCE_ATTRIBUTES, flags=re.M)
    assert without.count("self.") == 0

    def declared(source):
        return ast.dump(declarations._Declare("decl").visit(ast.parse(source)))

    assert declared(INSTANCE_ATTRIBUTES) == declared(without)


@pytest.mark.parametrize("statement", [
    "self.color: Color = None",  # a value is code, not a declaration
    "other.color: Color",  # not the instance
    "self.color = Color",
    "color: Color",
])
def test_an_init_body_holds_only_declarations_and_its_ellipsis(statement):
    source = f"class Shape:\n    def __init__(self, other):\n        {statement}\n        ...\n"
    with pytest.raises(SyntaxError, match="the body of the declaration '__init__' must be"):
        declarations.compile_declarations(source, "decl")


def test_the_runtime_keeps_the_declared_types():
    from lumora.geometry import Material
    from lumora.parametrization import NumberField
    assert inspect.signature(Material).parameters["density"].annotation is float
    assert NumberField.__init__.__annotations__["default"] is float


def test_mypy_passes_the_stubs_and_checks_an_app(tmp_path):
    """0 errors in the stubs; in the app exactly the mistakes it marks."""
    stub_files = [str(_built_root() / (name.replace(".", "/") + ".pyi")) for name in MODULES]
    code, output = _run(["mypy", "--config-file", str(CONFIG), "--cache-dir", str(tmp_path),
                         *stub_files, str(APP)], tmp_path)
    errors = set(re.findall(r"^(.+?):(\d+): error: .*\[([\w-]+)\]$", output, re.M))
    expected = {(str(APP), str(n), code)
                for n, line in enumerate(APP.read_text().splitlines(), 1)
                for code in re.findall(r"# E: \[([\w-]+)\]", line)}
    assert expected
    assert errors == expected, output


def test_stubtest_finds_the_stubs_and_the_modules_agree(tmp_path):
    code, output = _run(["mypy.stubtest", "--mypy-config-file", str(CONFIG), *MODULES], tmp_path)
    assert code == 0, output
    assert f"no issues found in {len(MODULES)} modules" in output, output
