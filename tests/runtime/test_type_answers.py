"""What the runtime keeps about classes (a class attribute found without descriptors, whether a
member is the module's own, where instances keep their fields) follows every change of the
classes: within one call (the generators below run between the answers) and across calls."""
import gc
import sys

import pytest

import _rt_testmod as t

WATCHERS = sys.version_info >= (3, 12)


class OwnOrder(type):
    def mro(cls):
        return super().mro()


@pytest.mark.skipif(not WATCHERS, reason="the interpreter tells of class changes from 3.12 on")
def test_answers_are_kept_for_classes_the_interpreter_tells_of():
    class Simple:
        pass

    class Custom(metaclass=OwnOrder):
        pass

    assert t.keeps_answers_for(Simple) and t.keeps_answers_for(int)
    # A class whose resolution order is its metaclass's own loses its version tag untold.
    assert not t.keeps_answers_for(Custom)


def test_lookups_follow_changes_of_the_class_and_its_bases():
    class Base:
        size = 1

    class Sub(Base):
        pass

    def classes():
        yield Sub
        yield Sub
        Base.size = 2
        yield Sub
        Sub.size = 3
        yield Sub
        del Sub.size
        yield Sub
        del Base.size
        yield Sub
        Base.size = 4
        yield Sub

    assert t.class_members(classes(), "size") == [1, 1, 2, 3, 2, None, 4]
    assert t.class_members([Sub], "size") == [4]


def test_lookups_follow_a_replaced_base_and_a_replaced_class():
    class A:
        size = "a"

    class B:
        size = "b"

    class Sub(A):
        pass

    def classes():
        yield Sub
        Sub.__bases__ = (B,)
        yield Sub
        yield type("Sub", (A,), {})

    assert t.class_members(classes(), "size") == ["a", "b", "a"]
    assert t.class_members([Sub], "size") == ["b"]


@pytest.mark.parametrize("meta", [OwnOrder, type("Later", (type,), {})])
def test_lookups_follow_replaced_bases_of_a_class_with_its_own_resolution_order(meta):
    class A:
        size = "a"

    class B:
        size = "b"

    class Sub(A, metaclass=meta):
        pass

    def classes():
        yield Sub
        if "mro" not in vars(meta):
            meta.mro = lambda cls: type.mro(cls)
        yield Sub
        Sub.__bases__ = (B,)
        yield Sub

    assert t.class_members(classes(), "size") == ["a", "a", "b"]
    assert t.class_members([Sub], "size") == ["b"]


def _made_and_freed(count, body, bases=()):
    """Classes made one after another, each freed before the next is made (so that one may take
    a freed one's address), with `body(k)` as the namespace of the k-th."""
    for k in range(count):
        cls = type("Made", bases, body(k))
        yield cls
        del cls
        gc.collect()


def test_a_class_made_where_a_freed_one_was_gets_its_own_answers():
    expected = [k if k % 2 else None for k in range(60)]
    body = lambda k: {"size": k} if k % 2 else {}
    assert t.class_members(_made_and_freed(60, body), "size") == expected
    # Across calls too: each class is asked once, then freed.
    assert [t.class_members([cls], "size")[0] for cls in _made_and_freed(60, body)] == expected


def _own_scaled_classes():
    class Sub(t.Point):
        pass

    yield Sub
    Sub.scaled = lambda self, factor=2: factor
    yield Sub
    del Sub.scaled
    yield Sub
    t.Point.scaled, own = (lambda self, factor=2: factor), t.Point.scaled
    try:
        yield Sub
        yield t.Point
    finally:
        t.Point.scaled = own
    yield Sub
    yield type("Other", (t.Point,), {"scaled": property(lambda self: 1)})
    yield type("Again", (t.Point,), {})


def test_own_member_checks_follow_replacements_during_a_call():
    assert t.own_scaled(_own_scaled_classes()) == [True, False, True, False, False, True, False, True]
    assert [t.own_scaled([cls])[0] for cls in _own_scaled_classes()] == [
        True, False, True, False, False, True, False, True]


def test_own_member_checks_of_made_and_freed_classes():
    body = lambda k: {"scaled": lambda self: k} if k % 2 else {}
    expected = [k % 2 == 0 for k in range(40)]
    assert t.own_scaled(_made_and_freed(40, body, (t.Point,))) == expected
    assert [t.own_scaled([cls])[0] for cls in _made_and_freed(40, body, (t.Point,))] == expected


def test_own_member_check_of_a_member_that_drops_itself_while_read():
    own = vars(t.Point)["scaled"]

    class Vanishing(property):
        # Reading the function it wraps drops the class attribute, the last reference to it.
        @property
        def fget(self):
            del Sub.scaled
            return own

    class Sub(t.Point):
        scaled = Vanishing(own)

    freed = id(vars(Sub)["scaled"])
    assert t.own_scaled([Sub]) == [True]

    class Other(property):
        pass

    # Another member made where the first one was is no member of the module's own.
    made = [Other(lambda self: 1) for _ in range(1000)]
    member = next((m for m in made if id(m) == freed), made[-1])
    assert t.own_scaled([type("Later", (t.Point,), {"scaled": member})]) == [False]


class Pair:
    def __init__(self, x, y):
        self._x = x
        self._y = y


def _changing_objects():
    a, b = Pair(1, 2), Pair(3, 4)
    yield a
    vars(a)["_x"] = 10  # a dict of its own
    yield a
    b._y = 40
    yield b
    del b._x
    yield b
    b._x = 30
    yield b
    e = Pair(5, 6)
    Pair._y = property(lambda self: "class")
    try:
        yield a
        yield e
    finally:
        del Pair._y
    yield Pair(7, 8)
    c = Pair(9, 10)
    c.__class__ = type("Other", (), {"_x": property(lambda self: "other")})
    yield c
    d = Pair(11, 12)
    d.__dict__ = {"_y": 13, "_x": 14}
    yield d


def test_field_reads_follow_changes_of_objects_and_classes():
    expected = [(1, 2), (10, 2), (3, 40), "missing", (30, 40), (10, "class"), (5, "class"), (7, 8),
                ("other", 10), (14, 13)]
    assert t.fields(_changing_objects()) == expected
    assert [t.fields([obj])[0] for obj in _changing_objects()] == expected


def test_field_reads_of_classes_made_and_freed():
    def body(k):
        return {"_y": property(lambda self: -k)} if k % 2 else {}

    def objects():
        for k, cls in enumerate(_made_and_freed(40, body)):
            obj = cls()
            if not k % 2:
                obj._y = k  # the keys of the class in another order than the reader's
            obj._x = -k
            yield obj

    assert t.fields(objects()) == [(-k, -k if k % 2 else k) for k in range(40)]


def test_field_reads_see_names_a_class_learns_later():
    class Growing:
        pass

    def objects():
        first = Growing()
        first._y = 1
        yield first
        second = Growing()
        second._x, second._y = 2, 3
        yield second
        yield first

    assert t.fields(objects()) == ["missing", (2, 3), "missing"]


class Slotted:
    __slots__ = ("_x", "_y", "__dict__")

    def __init__(self, x, y):
        self._x, self._y = x, y


class SlottedProperty(Slotted):
    _y = property(lambda self: "property")

    def __init__(self, x, y):
        self._x = x


class MoreSlots(Slotted):
    __slots__ = ("_z",)


def _slotted_objects():
    a = Slotted(1, 2)
    yield a
    a._x = 3
    yield a
    del a._y
    yield a
    vars(a)["_y"] = 4  # the empty slot still answers
    yield a
    a._y = 5
    yield a
    yield SlottedProperty(6, 7)
    yield MoreSlots(8, 9)
    b, member = MoreSlots(10, 11), Slotted._x
    Slotted._x = property(lambda self: "replaced")
    try:
        yield a
        yield b
    finally:
        Slotted._x = member
    yield a


def test_field_reads_of_slots_follow_changes_of_objects_and_classes():
    expected = [(1, 2), (3, 2), "missing", "missing", (3, 5), (6, "property"), (8, 9), ("replaced", 5),
                ("replaced", 11), (3, 5)]
    assert t.fields(_slotted_objects()) == expected
    assert [t.fields([obj])[0] for obj in _slotted_objects()] == expected


def test_a_member_taken_from_another_class_is_read_as_python_reads_it():
    class Borrowed:
        _x = Slotted.__dict__["_y"]

    with pytest.raises(TypeError):
        Borrowed()._x
    with pytest.raises(TypeError):
        t.fields([Borrowed()])
