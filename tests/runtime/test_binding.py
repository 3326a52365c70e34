"""The binding runtime, seen through a small test-only extension module."""
import copy
import enum
import gc
import importlib
import inspect
import pickle
import subprocess
import sys
import tracemalloc
import warnings

import pytest

import _rt_testmod as t


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: t.positional(1), "positional() takes at least 2 positional arguments (1 given)"),
        (lambda: t.positional(1, 2, 3, 4), "positional() takes at most 3 positional arguments (4 given)"),
        (lambda: t.positional(b=2), "positional() takes at least 2 positional arguments (0 given)"),
        (lambda: t.positional(1, c=3), "positional() takes at least 2 positional arguments (1 given)"),
        (lambda: t.one(), "one() takes exactly 1 positional argument (0 given)"),
        (lambda: t.one(1, 2), "one() takes exactly 1 positional argument (2 given)"),
        (lambda: t.nothing(1), "nothing() takes exactly 0 positional arguments (1 given)"),
        (lambda: t.varargs(), "varargs() takes at least 1 positional argument (0 given)"),
        (lambda: t.kwonly(1), "kwonly() needs keyword-only argument b"),
        (lambda: t.kwonly(1, 2), "kwonly() takes exactly 1 positional argument (2 given)"),
        (lambda: t.positional(1, 2, d=4), "positional() got an unexpected keyword argument 'd'"),
        (lambda: t.positional(1, 2, a=1), "positional() got multiple values for keyword argument 'a'"),
        (lambda: t.posonly(a=1, b=2), "posonly() got an unexpected keyword argument 'a'"),
        (lambda: t.Point(), "__init__() takes at least 2 positional arguments (1 given)"),
        (lambda: t.Point(1, 2, 3), "__init__() takes at most 3 positional arguments (4 given)"),
    ],
)
def test_binding_errors(call, message):
    with pytest.raises(TypeError) as info:
        call()
    assert str(info.value) == message


def _odd_keys():
    class Key(str):
        pass

    return {Key("c"): 3}


def test_str_subclass_keyword_binds():
    # A str subclass is still a string keyword: it binds by equality.
    assert t.positional(1, 2, **_odd_keys()) == (1, 2, 3)


@pytest.mark.parametrize(
    "call, expected",
    [
        (lambda: t.positional(1, 2), (1, 2, 3)),
        (lambda: t.positional(1, b=2, c=4), (1, 2, 4)),
        (lambda: t.positional(c=5, b=2, a=1), (1, 2, 5)),
        (lambda: t.posonly(1, b=2), (1, 2)),
        (lambda: t.kwonly(1, b=2), (1, 2, None)),
        (lambda: t.varargs(1), (1, (), {})),
        (lambda: t.varargs(1, 2, 3, x=4, a_=5), (1, (2, 3), {"x": 4, "a_": 5})),
        (lambda: t.nothing(), ()),
    ],
)
def test_binding_results(call, expected):
    assert call() == expected


@pytest.mark.parametrize(
    "args, expected",
    [
        ((1,), (1.0, 1.0, None, None)),
        ((1, 2, 3), (1.0, 2.0, 3, None)),
        ((True,), (1.0, 1.0, None, None)),
        ((2.5, 1.5), (2.5, 1.5, None, None)),
    ],
)
def test_float_conversion_on_entry(args, expected):
    got = t.floats(*args)
    import math

    assert got[:3] == expected[:3]
    assert all(type(a) is type(b) for a, b in zip(got[:3], expected[:3]))
    assert got[3] is math.pi  # computed default passes unchanged, same object


@pytest.mark.parametrize("bad", ["1", None, [1], object()])
def test_float_without_float_form_is_refused(bad):
    with pytest.raises(TypeError):
        t.floats(bad)


def test_unchecked_override_passes_raw_value():
    assert t.unchecked("raw") == ("raw",)


@pytest.mark.parametrize(
    "kwargs, name, expected, got",
    [
        ({"s": 1}, "s", "str", "int"),
        ({"s": "a", "d": [1]}, "d", "dict", "list"),
        ({"s": "a", "l": (1,)}, "l", "list", "tuple"),
    ],
)
def test_exact_type_checks(kwargs, name, expected, got):
    with pytest.raises(TypeError) as info:
        t.texts(**kwargs)
    assert str(info.value) == f"Argument '{name}' has incorrect type (expected {expected}, got {got})"


def test_exact_type_checks_refuse_subclasses_and_accept_none():
    class MyDict(dict):
        pass

    with pytest.raises(TypeError, match=r"expected dict, got MyDict"):
        t.texts("a", MyDict())
    assert t.texts(None, None, None) == (None, None, None)
    assert t.texts("a", {}, []) == ("a", {}, [])


def test_metadata():
    f = t.annotated
    assert f.__name__ == "annotated"
    assert f.__qualname__ == "annotated"
    assert f.__module__ == "_rt_testmod"
    assert f.__defaults__ == (None,)
    assert f.__kwdefaults__ == {"z": None}
    from typing import List, Optional

    assert f.__annotations__ == {"x": float, "y": "Point", "z": Optional[List[int]], "return": float}
    z = inspect.formatannotation(Optional[List[int]])
    assert str(inspect.signature(f)) == f"(x: float, y: 'Point' = None, *, z: {z} = None) -> float"
    spec = inspect.getfullargspec(f)
    assert spec.args == ["x", "y"] and spec.kwonlyargs == ["z"]
    assert t.positional.__doc__ == "Positional parameters."
    t.positional.__doc__ = "changed"
    assert t.positional.__doc__ == "changed"
    assert t.Point.__init__.__qualname__ == "Point.__init__"
    assert t.Point.__init__.__module__ == "_rt_testmod"


def test_signature_of_bound_method_drops_self():
    assert str(inspect.signature(t.Point(1).scaled)) == "(factor: float = 2)"


def test_shared_default_is_one_object():
    first = t.shared_default()[0]
    assert t.shared_default()[0] is first is t.shared_default.__defaults__[0]


def test_function_attributes_dict_and_decorators():
    f = t.later
    f.custom = 1
    assert f.__dict__["custom"] == 1
    import functools

    @functools.wraps(t.positional)
    def wrapper(*a, **k):
        return t.positional(*a, **k)

    assert wrapper.__name__ == "positional" and wrapper.__wrapped__ is t.positional
    assert inspect.signature(wrapper) == inspect.signature(t.positional)
    # A kit function that wraps another reports the wrapped signature, as Python's do.
    f.__wrapped__ = t.kwonly
    assert str(inspect.signature(f)) == "(a, *, b, c=None)"
    f.__signature__ = inspect.Signature()
    assert str(inspect.signature(f)) == "()"
    assert copy.copy(t.positional) is t.positional
    assert copy.deepcopy(t.positional) is t.positional
    assert pickle.loads(pickle.dumps(t.positional)) is t.positional
    assert pickle.loads(pickle.dumps(t.Point.distance)) is t.Point.distance


def test_classes_are_plain_python_classes():
    p = t.Point(1, 2)
    assert vars(p) == {"_x": 1.0, "_y": 2.0}
    p.x = 7
    assert p.x == 7.0
    assert t.Point.x.__doc__ == "The x coordinate."
    assert t.Point.__doc__ == "A point."
    assert t.Point.__module__ == "_rt_testmod" and t.Point.__qualname__ == "Point"
    assert t.Point.DIMENSIONS == 2 and t.Point.HALF_DIMENSIONS == 1
    q = copy.deepcopy(p)
    assert q == p and q is not p
    assert pickle.loads(pickle.dumps(p)) == p
    with pytest.raises(TypeError, match="unhashable"):
        {p}

    class Sub(t.Point):
        def __init__(self, x):
            super().__init__(x, 10)

    s = Sub(3)
    assert (s.x, s._y) == (3.0, 10.0)
    assert type(t.Point.origin()) is t.Point
    assert t.Point.distance(t.Point(0, 0), t.Point(3, 4)) == 5.0


# The ways of calling a class, as source text so that a fresh process can run them too.
CONSTRUCTION_CODE = {
    "positional": "lambda cls: cls(1, 2)",
    "star": "lambda cls: cls(*[1, 2])",
    "keyword": "lambda cls: cls(1, y=2)",
    "star-star": "lambda cls: cls(**{'x': 1, 'y': 2})",
    "type.__call__": "lambda cls: type.__call__(cls, 1, 2)",
}
CONSTRUCTIONS = {name: eval(code) for name, code in CONSTRUCTION_CODE.items()}


@pytest.mark.parametrize("make", CONSTRUCTIONS.values(), ids=CONSTRUCTIONS.keys())
def test_construction_follows_changes_of_the_class(monkeypatch, make):
    assert vars(make(t.Point)) == {"_x": 1.0, "_y": 2.0}
    kit_init = t.Point.__init__

    def init(self, x, y):
        kit_init(self, x * 10, y)

    monkeypatch.setattr(t.Point, "__init__", init)
    assert vars(make(t.Point)) == {"_x": 10.0, "_y": 2.0}
    monkeypatch.delattr(t.Point, "__init__")
    with pytest.raises(TypeError, match="takes no arguments"):
        make(t.Point)
    monkeypatch.undo()
    monkeypatch.setattr(t.Point, "__abstractmethods__", frozenset({"x"}), raising=False)
    with pytest.raises(TypeError, match="abstract"):
        make(t.Point)
    monkeypatch.undo()
    assert vars(make(t.Point)) == {"_x": 1.0, "_y": 2.0}


def test_construction_makes_instances_as_type_call_does():
    # Instances made through the class's own call path keep their attributes where those made by
    # type.__call__ keep them (inline, not in a dict of their own), so they take the same memory.
    def allocated(make):
        tracemalloc.start()
        try:
            made = [make(1.0, 2.0) for _ in range(2_000)]
            size, _ = tracemalloc.get_traced_memory()
        finally:
            tracemalloc.stop()
        assert vars(made[0]) == {"_x": 1.0, "_y": 2.0}
        return size

    direct, generic = allocated(t.Point), allocated(lambda x, y: type.__call__(t.Point, x, y))
    assert abs(direct - generic) < 0.05 * generic


def test_construction_follows_a_new_new():
    # A __new__ set on a class and taken away again leaves the class with CPython's generic
    # __new__ slot for good, so this runs in a process of its own.
    code = """if True:
        import _rt_testmod as t
        made = "made by __new__"
        t.Point.__new__ = staticmethod(lambda cls, *args, **kwargs: made)
        assert [make(t.Point) for make in CONSTRUCTIONS] == [made] * len(CONSTRUCTIONS)
        del t.Point.__new__
        try:
            t.Point(1, 2)
        except TypeError as error:
            print(error)
        """
    makes = "CONSTRUCTIONS = [" + ", ".join(CONSTRUCTION_CODE.values()) + "]\n"
    done = subprocess.run([sys.executable, "-c", makes + code], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    # As for a plain Python class after the same two steps.
    assert done.stdout.strip() == "object.__new__() takes exactly one argument (the type to instantiate)"


class Replacing:
    # Garbage that, when collected, gives the class another __init__: a collection runs
    # finalizers, and an allocation can start one.
    def __init__(self, cls, init):
        self.cls, self.init, self.me = cls, init, self

    def __del__(self):
        self.cls.__init__ = self.init


@pytest.mark.parametrize("cls", ["kit", "plain"])
def test_construction_calls_the_init_set_while_allocating(monkeypatch, cls):
    class Plain:
        def __init__(self, x, y):
            self._x, self._y = float(x), float(y)

    cls = {"kit": t.Point, "plain": Plain}[cls]
    monkeypatch.setattr(cls, "__init__", cls.__init__)  # put back afterwards
    kit_init = cls.__init__

    def init(self, x, y):
        kit_init(self, x * 10, y)

    thresholds = gc.get_threshold()
    gc.collect()
    try:
        Replacing(cls, init)
        gc.set_threshold(1)
        made = cls(1, 2)
    finally:
        gc.set_threshold(*thresholds)
    # type.__call__ looks __init__ up after allocating; from 3.12 on, an allocation only asks for
    # a collection, which runs later.
    replaced_first = sys.version_info < (3, 12)
    assert vars(made) == {"_x": 10.0 if replaced_first else 1.0, "_y": 2.0}
    assert cls.__init__ is init


@pytest.mark.parametrize("call, message", [
    (lambda: t.Point(), "__init__() takes at least 2 positional arguments (1 given)"),
    (lambda: t.Point(1, 2, 3), "__init__() takes at most 3 positional arguments (4 given)"),
    (lambda: t.Point(1, z=3), "__init__() got an unexpected keyword argument 'z'"),
])
def test_construction_binds_as_a_call_of_init(call, message):
    with pytest.raises(TypeError) as direct:
        call()
    assert str(direct.value).endswith(message)


def test_abstract_classes_refuse_instantiation():
    with pytest.raises(TypeError, match="abstract"):
        t.Shape()
    assert t.Shape.area.__isabstractmethod__
    assert t.Square(3).describe() == "square: 9.0"

    class Partial(t.Shape):
        def area(self):
            return 1

    with pytest.raises(TypeError, match="name"):
        Partial()


def test_enums_behave_as_python_enums():
    kind = t.Point.Kind
    assert issubclass(kind, enum.Enum) and kind.__qualname__ == "Point.Kind"
    assert [m.name for m in kind] == ["FLAT", "DEEP"]
    assert kind.ALIAS is kind.FLAT and kind("deep") is kind.DEEP
    assert str(kind.FLAT) == "Kind.FLAT"
    assert t.Color.RED == "red" and isinstance(t.Color.RED, str)


@pytest.mark.parametrize(
    "kind, error, message",
    [
        ("value", ValueError, "bad value"),
        ("index", IndexError, "bad index"),
        ("key", KeyError, "bad key"),
        ("other", RuntimeError, "other"),
    ],
)
def test_errors_cross_the_boundary(kind, error, message):
    with pytest.raises(error, match=message):
        t.fail(kind)


def test_not_implemented_names_the_member():
    with pytest.raises(NotImplementedError, match="^later is not implemented yet$"):
        t.later()


def test_warnings_go_through_python_warnings():
    with pytest.warns(DeprecationWarning, match="old stuff"):
        assert t.fail("warn") == "warned"
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(DeprecationWarning):
            t.fail("warn")


def test_globals_are_looked_up_at_call_time(monkeypatch):
    assert t.lookup("math") is sys.modules["math"]
    monkeypatch.setattr(t, "math", "replaced")
    assert t.lookup("math") == "replaced"
    assert t.lookup("len") is len
    with pytest.raises(NameError, match="name 'missing' is not defined"):
        t.lookup("missing")


def test_module_namespace_order_and_caching():
    names = [n for n in vars(t) if not n.startswith("__")]
    assert names[:6] == ["math", "abstractmethod", "ABC", "Optional", "List", "enum"]
    assert names.index("Point") < names.index("Shape") < names.index("Square")
    module = sys.modules.pop("_rt_testmod")
    try:
        again = importlib.import_module("_rt_testmod")
        assert again is module
    finally:
        sys.modules["_rt_testmod"] = module


def test_method_call_binds_instance():
    p = t.Point(2)
    assert p.scaled() == (p, 2) and p.scaled(factor=3.0) == (p, 3.0)
    assert t.Point.scaled(p, 4) == (p, 4.0)
    assert t.Point.__dict__["scaled"].__get__(None, t.Point) is t.Point.__dict__["scaled"]


def test_named_parameter_bodies_convert_declared_types():
    assert t.scaled_value(3) == 6.0 and t.scaled_value(1, factor=0.5) == 0.5
    with pytest.raises(TypeError):
        t.scaled_value("3")


def test_domain_errors_are_value_errors():
    with pytest.raises(ValueError, match="bad domain"):
        t.fail("domain")


def test_call_with_keywords_and_methods():
    def fn(*args, **kwargs):
        return args, kwargs

    assert t.call_back(fn, 5) == [(((5,),), {"first": 1})]
    assert t.call_back(fn, "abc", method="upper") == [((("abc",),), {"first": 1}), "ABC"]


def test_value_made_at_load_and_helper_removed():
    assert t.LOADED_VALUE == "made in C++"
    assert "__lumora__" not in vars(t)


@pytest.mark.parametrize("fail", [False, True])
def test_closing_closes_also_on_error(fail):
    class Resource:
        closed = 0

        def close(self):
            Resource.closed += 1

    if fail:
        with pytest.raises(ValueError, match="failed while open"):
            t.close_after(Resource(), True)
    else:
        t.close_after(Resource(), False)
    assert Resource.closed == 1


def test_own_member_check_sees_replacements():
    class Sub(t.Point):
        def scaled(self, factor=1):
            return factor

    assert t.Point(1).uses_own_scaled()
    assert not Sub(1).uses_own_scaled()


@pytest.mark.parametrize(
    "source, bodies, message",
    [
        ("def f(a): ...", {}, "'f' is declared without a body"),
        ("def f(a): ...", {"f": 1, "g": 0}, "the body of 'g' has no declaration"),
        ("def f(a, *b): ...", {"f": 1}, "the body of 'f' takes 1 parameters, its declaration 2"),
        ("def f(a): return a", {"f": 1}, "the body of the declaration 'f' must be '...'"),
    ],
)
def test_load_fails_naming_the_function(source, bodies, message):
    with pytest.raises((ImportError, SyntaxError)) as info:
        t.check_declarations(source, bodies)
    assert message in str(info.value)


def test_declarations_keep_python_semantics():
    ns = t.check_declarations(
        "class A:\n"
        "    def __new__(cls): ...\n"
        "    @property\n"
        "    def p(self): ...\n"
        "    @p.setter\n"
        "    def p(self, v): ...\n"
        "X = [n for n in dir()]\n",
        {"A.__new__": 1, "A.p": 1, "A.p.setter": 2},
    )
    assert isinstance(ns["A"].__dict__["__new__"], staticmethod)
    assert ns["A"].p.fset is not None
