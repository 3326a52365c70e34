"""A test-only module of the binding runtime.

    Its docstrings are kept as written.
"""
import math
from abc import abstractmethod, ABC
from typing import Optional, List
import enum


def positional(a, b, c=3):
    """Positional parameters."""
    ...

def posonly(a, /, b): ...
def kwonly(a, *, b, c=None): ...
def varargs(a, *args, **kwargs): ...
def nothing(): ...
def one(a): ...
def annotated(x: float, y: 'Point' = None, *, z: Optional[List[int]] = None) -> float: ...
def floats(x: float, y: float = 1, z: float = None, w: float = math.pi): ...
def texts(s: str, d: dict = None, l: list = None): ...
def unchecked(x: float): ...
def shared_default(items=[]): ...
def fail(kind: str): ...
def lookup(name: str): ...
def scaled_value(x: float, factor: float = 2) -> float: ...
def call_back(fn, *args, **kwargs): ...
def close_after(obj, fail: bool): ...
def check_declarations(source: str, bodies: dict): ...


class Point:
    """A point."""

    def __init__(self, x: float, y: float = 0) -> None: ...

    @property
    def x(self) -> float:
        """The x coordinate."""
        ...

    @x.setter
    def x(self, value: float) -> None: ...

    def __eq__(self, other: object) -> bool: ...

    @classmethod
    def origin(cls) -> 'Point': ...

    @staticmethod
    def distance(a: 'Point', b: 'Point') -> float: ...

    DIMENSIONS = 2
    HALF_DIMENSIONS = DIMENSIONS // 2

    def scaled(self, factor: float = DIMENSIONS): ...

    def uses_own_scaled(self) -> bool: ...

    class Kind(enum.Enum):
        FLAT = "flat"
        DEEP = "deep"
        ALIAS = "flat"


class Shape(ABC):
    """An abstract shape."""

    @abstractmethod
    def area(self) -> float: ...

    @property
    @abstractmethod
    def name(self) -> str: ...

    def describe(self) -> str: ...


class Square(Shape):
    def __init__(self, side: float) -> None: ...
    def area(self) -> float: ...

    @property
    def name(self) -> str: ...


class Color(str, enum.Enum):
    """Colours by name."""
    RED = "red"
    GREEN = "green"


class Documented:
    """A class.

        Indented by eight.
    """

    def method(self):
        """A method.

        Indented as the method.
        """
        ...


def later(): ...

LOADED_VALUE = __lumora__.value("loaded")
