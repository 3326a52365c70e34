"""Raising, catching and iterating in bodies keep Python's own rules, checked against Python."""
import sys

import pytest

import _rt_testmod as t


def python_raise_from(error, fn):
    try:
        return fn()
    except ValueError as e:
        raise error from e


def python_raise_from_none(error, fn):
    try:
        return fn()
    except ValueError:
        raise error from None


def python_raise_object(error):
    raise error


def chain(error, depth=4):
    """What Python code sees of an error's chaining."""
    if error is None or depth == 0:
        return None
    return (type(error).__name__, error.args, error.__suppress_context__,
            chain(error.__cause__, depth - 1), chain(error.__context__, depth - 1))


def raised(raiser, make_fn, handling):
    """The error `raiser` raises, called plainly or inside an except clause."""
    error = RuntimeError("wrapped")

    def run():
        with pytest.raises(BaseException) as info:
            raiser(error, make_fn(error))
        return info.value

    if not handling:
        return run()
    try:
        raise KeyError("handled around the call")
    except KeyError:
        return run()


def inner_value_error(error):
    def fn():
        raise ValueError("inner")
    return fn


def inner_with_context(error):
    def fn():
        try:
            raise OSError("first")
        except OSError:
            raise ValueError("second")
    return fn


def error_in_its_cause_chain(error):
    # The new cause's context is the error itself: Python cuts that link instead of a cycle.
    def fn():
        try:
            raise error
        except RuntimeError:
            raise ValueError("new")
    return fn


@pytest.mark.parametrize("handling", [False, True])
@pytest.mark.parametrize("make_fn", [inner_value_error, inner_with_context, error_in_its_cause_chain])
@pytest.mark.parametrize("kit, python", [(t.raise_from, python_raise_from),
                                         (t.raise_from_none, python_raise_from_none)])
def test_raise_from_chains_as_python_does(kit, python, make_fn, handling):
    ours = raised(kit, make_fn, handling)
    theirs = raised(python, make_fn, handling)
    assert chain(ours) == chain(theirs)
    assert ours.__context__ is not None and ours.__context__.__traceback__ is not None
    if kit is t.raise_from:
        assert ours.__cause__ is ours.__context__


@pytest.mark.parametrize("handling", [False, True])
def test_raise_object_chains_as_a_raise_statement(handling):
    ours = raised(lambda error, fn: t.raise_object(error), inner_value_error, handling)
    theirs = raised(lambda error, fn: python_raise_object(error), inner_value_error, handling)
    assert chain(ours) == chain(theirs)


def test_raise_object_refuses_what_is_no_exception():
    with pytest.raises(TypeError, match="^exceptions must derive from BaseException$"):
        t.raise_object("text")


def test_raise_from_without_the_error_passes_the_result():
    assert t.raise_from(RuntimeError(), lambda: 5) == 5


def fail_with(error):
    def fn():
        raise error
    return fn


@pytest.mark.parametrize(
    "kind, error, caught",
    [
        ("key", KeyError("k"), True),
        ("key", TypeError("t"), False),
        ("key", KeyboardInterrupt(), False),
        ("key or type", TypeError("t"), True),
        ("key or type", KeyError("k"), True),
        ("key or type", ValueError("v"), False),
        ("global", LookupError("l"), True),
        ("global", IndexError("subclass"), True),
        ("global", ValueError("v"), False),
    ],
)
def test_catching_by_type(monkeypatch, kind, error, caught):
    monkeypatch.setattr(t, "CaughtError", LookupError, raising=False)
    if caught:
        assert t.catch(kind, fail_with(error)) == ("caught", error)
    else:
        with pytest.raises(type(error)) as info:
            t.catch(kind, fail_with(error))
        assert info.value is error and error.__context__ is None


def test_catching_looks_the_type_up_only_when_an_error_arrives():
    assert not hasattr(t, "CaughtError")
    assert t.catch("global", lambda: "done") == "done"
    with pytest.raises(NameError, match="CaughtError"):
        t.catch("global", fail_with(KeyError()))


def test_catching_handler_without_the_error():
    assert t.catch("without", fail_with(KeyError())) == "without"
    assert t.catch("without", lambda: 1) == 1


def test_catching_handler_raises_the_caught_error_again():
    error = KeyError("k")
    with pytest.raises(KeyError) as info:
        t.catch("raise again", fail_with(error))
    assert info.value is error and error.__context__ is None


def test_iterate_walks_any_iterable_and_keeps_counts():
    items = [object() for _ in range(3)]
    before = [sys.getrefcount(i) for i in items]
    assert t.iterated(iter(items)) == items
    assert t.iterated(i for i in items) == items
    assert t.iterated({}) == []
    assert [sys.getrefcount(i) for i in items] == before


def test_iterate_passes_errors_on():
    def broken():
        yield 1
        raise ValueError("midway")

    with pytest.raises(ValueError, match="midway"):
        t.iterated(broken())
    with pytest.raises(TypeError, match="not iterable"):
        t.iterated(5)
