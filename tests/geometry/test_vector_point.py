"""Vector, Point and the spherical and cylindrical conversions."""
import copy
import math
import pickle
import subprocess
import sys
import warnings
import weakref

import numpy as np
import pytest

import lumora.geometry as g
from lumora.geometry import Point, Vector


# ---------------------------------------------------------------------------------------------
# Vector


@pytest.mark.parametrize(
    "result, expected",
    [
        (lambda: -Vector(1, 2, 3), Vector(-1, -2, -3)),
        (lambda: Vector(1, 2, 3) + Vector(1, 2, 3), Vector(2, 4, 6)),
        (lambda: Vector(1, 2, 3) - Vector(1, 2, 3), Vector(0, 0, 0)),
        (lambda: Vector(1, 2, 3) * 3, Vector(3, 6, 9)),
        (lambda: 3 * Vector(1, 2, 3), Vector(3, 6, 9)),
        (lambda: Vector(1, 0, 0).cross(Vector(0, 1, 0)), Vector(0, 0, 1)),
        (lambda: Vector(0, 1, 0).cross(Vector(1, 0, 0)), Vector(0, 0, -1)),
        (lambda: Vector(1, 2, 3) + Point(1, 1, 1), Vector(2, 3, 4)),
        (lambda: Vector(3, 4, 0).normalize(), Vector(0.6, 0.8, 0)),
    ],
)
def test_documented_vector_operations(result, expected):
    assert result() == expected


def test_vector_components_text_and_measures():
    v = Vector(1, 2)
    assert (v.x, v.y, v.z) == (1.0, 2.0, 0.0) and all(type(c) is float for c in v)
    assert repr(v) == "Vector(1.0, 2.0, 0.0)"
    assert repr(-Vector(0, 0, 0)) == "Vector(-0.0, -0.0, -0.0)" and -Vector(0, 0, 0) == Vector(0, 0, 0)
    assert Vector(1, 2, 3).dot(Vector(1, 2, 3)) == 14.0
    assert (Vector(3, 4, 0).squared_magnitude, Vector(3, 4, 0).magnitude) == (25.0, 5.0)
    assert Vector(1, 2, 3).coordinates == (1.0, 2.0, 3.0)
    x, y, z = Vector(1, 2, 3)
    assert (x, y, z) == (1.0, 2.0, 3.0)
    v.x = "anything"
    assert v.x == "anything"


@pytest.mark.parametrize("index, expected", [(0, 1.0), (1, 2.0), (2, 3.0), (True, 2.0), (False, 1.0)])
def test_vector_and_point_indexing(index, expected):
    assert Vector(1, 2, 3)[index] == expected
    assert Point(1, 2, 3)[index] == expected


@pytest.mark.parametrize(
    "index, error, message",
    [
        (3, IndexError, "list index out of range"),
        (-1, IndexError, "list index out of range"),
        (10**30, IndexError, "list index out of range"),
        ("0", TypeError, "list indices must be integers, not str"),
        (1.0, TypeError, "list indices must be integers, not float"),
        (slice(0, 2), TypeError, "list indices must be integers, not slice"),
        (np.int64(1), TypeError, "list indices must be integers, not numpy.int64"),
    ],
)
def test_bad_indices(index, error, message):
    for value in (Vector(1, 2, 3), Point(1, 2, 3)):
        with pytest.raises(error) as info:
            value[index]
        assert str(info.value) == message


def test_iteration_reads_the_three_values_at_the_first_request():
    v = Vector(1, 2, 3)
    it = iter(v)
    v.x = 9.0
    assert next(it) == 9.0
    v.y = v.z = 0.0
    assert list(it) == [2.0, 3.0] and list(it) == []
    p = Point(1, 2, 3)
    it = iter(p)
    p._x = 7.0
    assert list(it) == [7.0, 2.0, 3.0]


def test_iteration_that_fails_to_read_is_over():
    v = Vector(1, 2, 3)
    it = iter(v)
    del v.y
    with pytest.raises(AttributeError):
        next(it)
    assert list(it) == []


@pytest.mark.parametrize("other", [(1.0, 2.0, 3.0), Point(1, 2, 3), None, 1, "Vector"])
def test_vector_is_unequal_to_other_kinds_without_error(other):
    assert not Vector(1, 2, 3) == other
    assert Vector(1, 2, 3) != other


def test_vector_equality_uses_package_tolerances():
    assert Vector(1, 2, 3) == Vector(1 + 1e-12, 2, 3 - 1e-12)
    assert Vector(1, 2, 3) != Vector(1 + 1e-3, 2, 3)
    nan = Vector(math.nan, 0, 0)
    assert nan != nan
    with pytest.raises(TypeError):
        {Vector(1, 2, 3)}


@pytest.mark.parametrize("factor", [Vector(1, 1, 1), "3", None])
def test_vector_multiplication_needs_a_number(factor):
    with pytest.raises(TypeError):
        Vector(1, 2, 3) * factor


def test_vector_addition_needs_components():
    with pytest.raises(AttributeError):
        Vector(1, 2, 3) + 1


@pytest.mark.parametrize("vector", [Vector(0, 0, 0), Vector(1e-200, 0, 0)])
def test_null_vector_cannot_be_normalized(vector):
    try:
        raise LookupError("handled by the caller")
    except LookupError:
        with pytest.raises(ValueError, match="Null vector can't be normalized") as info:
            vector.normalize()
    # As `raise ... from error` in the except clause, also inside the caller's except clause.
    assert isinstance(info.value.__cause__, ZeroDivisionError)
    assert info.value.__context__ is info.value.__cause__ and info.value.__suppress_context__


def _logged_fields(base, names, log, failing):
    """A subclass of `base` whose fields `names` are properties that log their reads in `log`;
    those in `failing` raise LookupError naming the field."""

    def field(name):
        def read(self):
            log.append(name)
            if name in failing:
                raise LookupError(name)
            return float(len(log))

        return property(read)

    return type(base.__name__, (base,), {n: field(n) for n in names})


class PlainTextVector:
    """Vector's text form in plain Python."""

    def __repr__(self):
        return f"Vector({self.x}, {self.y}, {self.z})"


@pytest.mark.parametrize("failing", ["", "z", "yz", "xz", "xyz"])
def test_vector_text_reads_x_y_and_z_in_turn(failing):
    def text(base):
        log = []
        cls = _logged_fields(base, "xyz", log, failing)
        try:
            result = repr(cls.__new__(cls))
        except LookupError as e:
            result = e.args
        return result, log

    assert text(Vector) == text(PlainTextVector)


# Operations on two operands, and the first reads of the same operation in plain code.
TWO_OPERANDS = {
    "Vector ==": (Vector, "xyz", lambda a, b: a == b, lambda a, b: math.isclose(a.x, b.x)),
    "Vector +": (Vector, "xyz", lambda a, b: a + b, lambda a, b: a.x + b.x),
    "Vector -": (Vector, "xyz", lambda a, b: a - b, lambda a, b: a.x - b.x),
    "Vector.dot": (Vector, "xyz", lambda a, b: a.dot(b), lambda a, b: a.x * b.x),
    "Point ==": (Point, ("_x", "_y", "_z"), lambda a, b: a == b, lambda a, b: a._x == b._x),
}


@pytest.mark.parametrize("base, names, kit, plain", TWO_OPERANDS.values(), ids=TWO_OPERANDS)
def test_the_receiver_is_read_before_the_other_operand(base, names, kit, plain):
    def outcome(operation):
        logs = [], []
        a, b = (_logged_fields(base, names, log, names) for log in logs)
        a, b = a.__new__(a), b.__new__(b)
        with pytest.raises(LookupError) as info:
            operation(a, b)
        return info.value.args, logs

    assert outcome(kit) == outcome(plain)


def test_vector_operations_keep_the_subclass_and_change_no_operand():
    class Arrow(Vector):
        pass

    a, b = Arrow(1, 2, 3), Vector(1, 1, 1)
    for result in (-a, a + b, a - b, a * 2, 2 * a, a.cross(b), a.normalize()):
        assert type(result) is Arrow
    assert a == Vector(1, 2, 3) and b == Vector(1, 1, 1)
    c = a
    c += b
    assert a == Vector(1, 2, 3) and c == Vector(2, 3, 4)


# ---------------------------------------------------------------------------------------------
# Point


def test_point_coordinates_and_text():
    p = Point(1, 2)
    assert (p.x, p.y, p.z) == (1.0, 2.0, 0.0) and type(p.x) is float
    assert repr(p) == "Point(1.000e+00, 2.000e+00, 0.000e+00)"
    assert repr(Point(-0.0015, math.inf, math.nan)) == "Point(-1.500e-03, inf, nan)"
    assert tuple(Point(1, 2, 3)) == (1.0, 2.0, 3.0)
    coordinates = Point(1, 2, 3).coordinates
    assert coordinates.dtype == np.float64 and coordinates.tolist() == [1.0, 2.0, 3.0]


@pytest.mark.parametrize("args", [(None, 1), (1, None), (1, 2, None)])
def test_point_with_none_is_refused(args):
    with pytest.raises(TypeError, match=r"^Cannot instantiate a Point with None\.$"):
        Point(*args)


@pytest.mark.parametrize("args", [("1", 2), (1, [2]), (1, 2, Vector(1, 1))])
def test_point_with_a_non_number_is_refused(args):
    with pytest.raises(TypeError):
        Point(*args)


def test_point_accepts_numeric_scalars_and_booleans():
    assert tuple(Point(np.float32(1.5), np.int64(2), True)) == (1.5, 2.0, 1.0)


def test_point_is_immutable_and_unhashable():
    p = Point(1, 2, 3)
    with pytest.raises(AttributeError):
        p.x = 5
    assert p.x == 1.0
    with pytest.raises(TypeError):
        {p}


def test_point_equality_and_coincidence():
    p = Point(1, 2, 3)
    assert p == Point(1 + 1e-12, 2, 3) and p.coincides_with(Point(1 + 1e-12, 2, 3))
    assert p != Point(1.1, 2, 3)
    for other in (Vector(1, 2, 3), (1.0, 2.0, 3.0), None):
        assert p != other and p.coincides_with(other) is False


def test_point_copy_is_a_new_equal_object_of_the_same_class():
    class Marker(Point):
        pass

    m = Marker(1, 2, 3)
    c = m.copy()
    assert c == m and c is not m and type(c) is Marker


def plain_class(fields):
    """A value class written as a plain class that keeps its fields in its dict."""
    def __init__(self, x, y, z=0.0):
        for name, value in zip(fields, (x, y, z)):
            setattr(self, name, float(value))

    return type("Plain", (), {"__init__": __init__})


# The value classes that keep their three fields in slots of their own, and subclasses of them
# (at module level, where pickle finds them).
VALUE_CLASSES = {Point: ("_x", "_y", "_z"), Vector: ("x", "y", "z")}
value_classes = pytest.mark.parametrize("cls", VALUE_CLASSES, ids=lambda c: c.__name__)


class LabelledPoint(Point):
    pass


class LabelledVector(Vector):
    pass


class WithSlotPoint(Point):
    __slots__ = ("weight",)


class WithSlotVector(Vector):
    __slots__ = ("weight",)


LABELLED = {Point: LabelledPoint, Vector: LabelledVector}
WITH_SLOT = {Point: WithSlotPoint, Vector: WithSlotVector}


def _reduced(obj, proto):
    """What pickle keeps of an object, its class left out."""
    reduced = list(obj.__reduce_ex__(proto))
    reduced[1] = tuple(a for a in reduced[1] if a is not type(obj))
    return reduced


@value_classes
@pytest.mark.parametrize("proto", range(pickle.HIGHEST_PROTOCOL + 1))
def test_values_pickle_as_a_plain_class_that_keeps_its_fields(cls, proto):
    Labelled, WithSlot = LABELLED[cls], WITH_SLOT[cls]
    value, plain = cls(1, 2, 3), plain_class(VALUE_CLASSES[cls])(1, 2, 3)
    assert _reduced(value, proto) == _reduced(plain, proto)
    labelled, plain.label = Labelled(1, 2, 3), "a"
    labelled.label = "a"
    assert _reduced(labelled, proto) == _reduced(plain, proto)
    for original in (value, labelled):
        again = pickle.loads(pickle.dumps(original, proto))
        assert type(again) is type(original) and again == original and vars(again) == vars(original)
    slotted = WithSlot(4, 5, 6)
    slotted.weight, slotted.label = 7, "b"
    again = pickle.loads(pickle.dumps(slotted, proto))
    assert again == slotted and again.weight == 7 and vars(again) == {"label": "b"}


@value_classes
@pytest.mark.parametrize("clone", [copy.copy, copy.deepcopy])
def test_value_copies_keep_fields_and_attributes(cls, clone):
    labelled = LABELLED[cls](1, 2, 3)
    labelled.label = ["a"]
    again = clone(labelled)
    assert type(again) is type(labelled) and again == labelled and again.label == ["a"]
    assert (again.label is labelled.label) is (clone is copy.copy)


@value_classes
def test_a_state_kept_as_a_plain_class_keeps_it_restores_a_value(cls):
    # The form of pickles made while the values kept their fields in their dict.
    value = cls.__new__(cls)
    value.__setstate__(dict(zip(VALUE_CLASSES[cls], (1.0, 2.0, 3.0)), label="a"))
    assert tuple(value) == (1.0, 2.0, 3.0) and vars(value) == {"label": "a"}
    with pytest.raises(TypeError):
        value.__setstate__(["not", "a", "dict"])


def test_point_fields_are_attributes_beside_those_of_the_app():
    p = Point(1, 2, 3)
    assert (p._x, p._y, p._z) == (1.0, 2.0, 3.0) and vars(p) == {}
    p.label = "corner"
    assert vars(p) == {"label": "corner"}
    p._x = 5.0  # nothing is declared to change them, but Python code may
    assert p.x == 5.0 and tuple(p) == (5.0, 2.0, 3.0) and p.coordinates.tolist() == [5.0, 2.0, 3.0]
    del p._y
    with pytest.raises(AttributeError):
        p.y
    assert weakref.ref(p)() is p


def test_vector_fields_are_attributes_beside_those_of_the_app():
    v = Vector(1, 2, 3)
    assert vars(v) == {} and Vector.x.__get__(v) == 1.0
    v.label = "axis"
    v.x = 5.0
    assert vars(v) == {"label": "axis"} and v.dot(Vector(1, 0, 0)) == 5.0 and tuple(v) == (5.0, 2.0, 3.0)
    v.y = 2  # kept as given, read as a float where a float is needed
    assert v.y == 2 and type(v.y) is int and v.magnitude == math.sqrt(38)
    del v.z
    with pytest.raises(AttributeError):
        v.dot(v)
    assert weakref.ref(v)() is v


def test_a_subclass_field_of_its_own_is_read_as_python_reads_it():
    class Shifted(Point):
        @property
        def _x(self):
            return 10.0

        def __init__(self, y):
            self._y, self._z = float(y), 0.0

    s = Shifted(2)
    assert (s.x, s[0], tuple(s), repr(s)) == (10.0, 10.0, (10.0, 2.0, 0.0), repr(Point(10, 2)))
    assert s == Point(10, 2) and s.vector_to(Point(0, 0)) == Vector(-10, -2, 0)


_DELETED = object()


@value_classes
@pytest.mark.parametrize(
    "replacement",
    [_DELETED, None, property(lambda self: 42.0, lambda self, value: None)],
    ids=["deleted", "plain value", "property"],
)
@pytest.mark.parametrize("restored_before", [False, True], ids=["first restore", "later restore"])
def test_a_state_restores_a_replaced_field_as_setattr_would(cls, replacement, restored_before, monkeypatch):
    # monkeypatch holds what the class had; the next test frees it.
    names = VALUE_CLASSES[cls]
    value = cls(7, 8, 9)
    value.label = "a"
    kept = pickle.dumps(value)
    if restored_before:
        pickle.loads(kept)
    if replacement is _DELETED:
        monkeypatch.delattr(cls, names[0])
    else:
        monkeypatch.setattr(cls, names[0], replacement)
    again, expected = pickle.loads(kept), cls.__new__(cls)
    for name, v in zip(names + ("label",), (7.0, 8.0, 9.0, "a")):
        setattr(expected, name, v)
    assert vars(again) == vars(expected)
    assert [getattr(again, n) for n in names] == [getattr(expected, n) for n in names]


class PlainVector:
    """Vector's layout in plain Python: the fields in slots, beside a dict."""

    __slots__ = ("x", "y", "z", "__dict__", "__weakref__")

    def __init__(self, x, y, z=0.0):
        self.x, self.y, self.z = float(x), float(y), float(z)


class PlainPoint:
    """Point's layout in plain Python."""

    __slots__ = ("_x", "_y", "_z", "__dict__", "__weakref__")

    def __init__(self, x, y, z=0.0):
        self._x, self._y, self._z = float(x), float(y), float(z)


class OwnSlotVector(Vector):
    __slots__ = ("x",)


class OwnSlotPlainVector(PlainVector):
    __slots__ = ("x",)


class OwnSlotPoint(Point):
    __slots__ = ("_x",)


class OwnSlotPlainPoint(PlainPoint):
    __slots__ = ("_x",)


SETTER_STORES = []


def _kept_in_the_dict():
    """A property for a field that keeps its value in the instance dict and logs each store."""

    def store(self, value):
        SETTER_STORES.append(value)
        self.__dict__["kept"] = value

    return property(lambda self: self.__dict__["kept"], store)


class SetterVector(Vector):
    x = _kept_in_the_dict()


class SetterPlainVector(PlainVector):
    x = _kept_in_the_dict()


class SetterPoint(Point):
    _x = _kept_in_the_dict()


class SetterPlainPoint(PlainPoint):
    _x = _kept_in_the_dict()


# Subclasses that keep their first field elsewhere than the value class does, beside the same
# subclass of a plain class of the value class's layout.
OWN_FIRST_FIELD = {
    "Vector, slot x": (OwnSlotVector, OwnSlotPlainVector, ("x", "y", "z")),
    "Point, slot _x": (OwnSlotPoint, OwnSlotPlainPoint, ("_x", "_y", "_z")),
    "Vector, property x": (SetterVector, SetterPlainVector, ("x", "y", "z")),
    "Point, property _x": (SetterPoint, SetterPlainPoint, ("_x", "_y", "_z")),
}
CLONES = {
    "copy": copy.copy,
    "deepcopy": copy.deepcopy,
    "pickle": lambda obj: pickle.loads(pickle.dumps(obj)),
}


@pytest.mark.parametrize("kit_cls, plain_cls, names", OWN_FIRST_FIELD.values(), ids=OWN_FIRST_FIELD)
@pytest.mark.parametrize("clone", CLONES.values(), ids=CLONES)
def test_a_subclass_keeping_a_field_its_own_way_is_copied_as_plain_python_copies_it(
    kit_cls, plain_cls, names, clone
):
    def copied(cls):
        original = cls(1, 2, 3)
        original.label = "a"
        SETTER_STORES.clear()
        again = clone(original)
        assert type(again) is cls
        return [getattr(again, n) for n in names], vars(again), list(SETTER_STORES)

    assert copied(kit_cls) == copied(plain_cls)


def test_states_restore_after_the_class_let_go_of_the_members_it_had():
    # In a process of its own: the members the classes had are freed there, as nothing else
    # holds them.
    code = (
        "import copy, gc, pickle\n"
        "from lumora import geometry as g\n"
        "copy.copy(g.Vector(1, 2, 3)); kept = pickle.dumps(g.Point(1, 2, 3))\n"
        "del g.Vector.x; g.Vector.x = property(lambda s: 42.0, lambda s, v: None)\n"
        "del g.Point._x; g.Point._x = None; gc.collect()\n"
        "junk = [(i, i, -i) for i in range(100000)]\n"
        "w = g.Vector.__new__(g.Vector); w.__setstate__({'x': 7.0, 'y': 8.0, 'z': 9.0})\n"
        "p = pickle.loads(kept)\n"
        "print(w.x, w.y, vars(w), p._x, p._y, vars(p))\n"
    )
    result = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert result.stdout.split() == ["42.0", "8.0", "{}", "1.0", "2.0", "{'_x':", "1.0}"], result.stderr


_LEFT_OUT = object()


def _read_while_a_key_acts(effect, y, read, name="y", base=object, x=4.5):
    """The outcome of `read(obj)` for an object of a new subclass of `base` with x, y and z (x left
    out for _LEFT_OUT), those that are no class attribute in its dict, and a key before `name`
    that collides with it, whose __eq__ runs `effect(obj, type(obj), n)` at its n-th call when
    the lookup of `name` compares it; and how often __eq__ ran."""

    class Plain(base):
        pass

    warm = Plain.__new__(Plain)  # the class's shared keys hold the three names
    warm.x, warm.y, warm.z = 0.0, 0.0, 0.0
    calls = None  # __eq__ acts only during the read (a dict may compare keys on insertion too)

    class Key:
        def __hash__(self):
            return hash(name)

        def __eq__(self, other):
            if calls is not None and other == name:
                calls.append(other)
                effect(obj, Plain, len(calls))
            return False

    obj = Plain.__new__(Plain)
    if x is not _LEFT_OUT:
        obj.x = float(x)
    obj.__dict__[Key()] = 0
    obj.y, obj.z = y, 5.0
    calls = []
    try:
        result = tuple(read(obj))
    except Exception as e:
        result = (type(e), str(e))
    return result, len(calls)


freed = []  # a float made here takes the memory of one freed just before
KEY_EFFECTS = {
    "deletes x": lambda obj, cls, n: (obj.__dict__.pop("x", None), freed.append(float("7.125"))),
    "deletes z": lambda obj, cls, n: obj.__dict__.pop("z", None),
    "gives the class a property z": lambda obj, cls, n: setattr(cls, "z", property(lambda s: 99.0)),
    "does nothing": lambda obj, cls, n: None,
}


@pytest.mark.parametrize("effect", KEY_EFFECTS.values(), ids=KEY_EFFECTS)
@pytest.mark.parametrize("y", [3.0, 3], ids=["float y", "int y"])
def test_fields_read_while_a_dict_key_runs_code_are_what_plain_reads_give(effect, y):
    kit, kit_calls = _read_while_a_key_acts(effect, y, lambda obj: Vector(0, 0, 0) + obj)
    plain, plain_calls = _read_while_a_key_acts(effect, y, lambda obj: Vector(obj.x, obj.y, obj.z))
    assert kit == plain
    # Each field is looked up once at most as often as plain reads look it up (3.14's own reads
    # may look a name up twice).
    assert 1 <= kit_calls <= plain_calls


# Reads by the kit, and the same reads as plain code: of an object of a plain class or of a
# Vector (once Vector has no x of its own, x is kept in the instance dict).
MISSING_X_READS = {
    "plain sum": (object, lambda o: Vector(0, 0, 0) + o, lambda o: Vector(o.x, o.y, o.z)),
    "sum": (Vector, lambda o: Vector(0, 0, 0) + o, lambda o: Vector(o.x, o.y, o.z)),
    "index": (Vector, lambda o: [o[0]], lambda o: [o.x]),
    "iteration": (Vector, tuple, lambda o: (o.x, o.y, o.z)),
    "repr": (Vector, lambda o: [repr(o)], lambda o: [f"Vector({o.x}, {o.y}, {o.z})"]),
    "equality": (
        Vector,
        lambda o: [o == Vector(7.25, 3, 5)],
        lambda o: [Vector(o.x, o.y, o.z) == Vector(7.25, 3, 5)],
    ),
}


@pytest.mark.parametrize("base, kit_read, plain_read", MISSING_X_READS.values(), ids=MISSING_X_READS)
def test_a_field_missing_from_the_dict_is_looked_up_once(base, kit_read, plain_read, monkeypatch):
    if base is Vector:
        monkeypatch.delattr(Vector, "x")
    # The key stores x when a second lookup of x compares it (one lookup may compare it twice,
    # where the probes come back to its place).
    one_lookup = lambda obj: [obj.__dict__.get("x")]  # noqa: E731
    _, per_lookup = _read_while_a_key_acts(lambda *_: None, 3.0, one_lookup, "x", base, _LEFT_OUT)
    stores_x = lambda obj, cls, n: n == per_lookup + 1 and obj.__dict__.__setitem__("x", 7.25)  # noqa: E731
    kit, kit_calls = _read_while_a_key_acts(stores_x, 3.0, kit_read, "x", base, _LEFT_OUT)
    plain, plain_calls = _read_while_a_key_acts(stores_x, 3.0, plain_read, "x", base, _LEFT_OUT)
    assert kit == plain and 1 <= kit_calls <= plain_calls


def test_points_of_a_list_a_dict_key_empties_while_they_are_read(monkeypatch):
    monkeypatch.delattr(Point, "_x")  # then _x is kept in the instance dict
    armed = False
    points = [Point(0, 0), Point(1, 0), Point(1, 1), Point(0, 1)]

    class Key:
        def __hash__(self):
            return hash("_x")

        def __eq__(self, other):
            if armed:
                points.clear()
            return False

    last = Point.__new__(Point)
    last.__dict__[Key()] = 0  # before _x, so that the lookup of _x compares it
    last.__init__(0, 0)
    points.append(last)
    del last
    armed = True
    assert g.circumference_is_clockwise(points) is False and points == []


def test_points_have_no_arithmetic():
    with pytest.raises(TypeError):
        Point(1, 2, 3) - Point(0, 0, 0)
    with pytest.raises(TypeError):
        Point(1, 2, 3) + Vector(1, 0, 0)


@pytest.mark.parametrize("target", [Point(0, 0, 0), (0, 0, 0), [0, 0, 0], Vector(0, 0, 0), np.zeros(3)])
def test_vector_to(target):
    v = Point(1, 2, 3).vector_to(target)
    assert type(v) is Vector and v == Vector(-1, -2, -3)


def test_vector_to_a_short_sequence_raises_its_index_error():
    with pytest.raises(IndexError):
        Point(1, 2, 3).vector_to((0, 0))


def test_local_coordinates():
    assert Point(1, 2, 3).get_local_coordinates((1, 1, 1)).tolist() == [0.0, 1.0, 2.0]
    assert Point(1, 2, 3).get_local_coordinates(Point(1, 2, 3)).tolist() == [0.0, 0.0, 0.0]
    spherical = Point(1, 2, 3).get_local_coordinates([1, 1, 1], spherical=True)
    assert spherical.tolist() == g.cartesian_to_spherical(np.array([0.0, 1.0, 2.0])).tolist()
    with pytest.raises(ValueError):
        Point(1, 2, 3).get_local_coordinates((1, 1))


def test_local_spherical_coordinates_at_the_origin_follow_numpy():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        r, theta, phi = Point(1, 2, 3).get_local_coordinates((1, 2, 3), spherical=True)
    assert (r, phi) == (0.0, 0.0) and math.isnan(theta)


# ---------------------------------------------------------------------------------------------
# Spherical and cylindrical coordinates


@pytest.mark.parametrize(
    "function, argument, expected",
    [
        (g.cartesian_to_spherical, (0, 0, 5), (5.0, 0.0, 0.0)),
        (g.cartesian_to_spherical, (1, 1, 0), (1.4142135623730951, 1.5707963267948966, 0.7853981633974483)),
        (g.cartesian_to_spherical, (1, 1, 1), (1.7320508075688772, 0.9553166181245092, 0.7853981633974483)),
        (g.cartesian_to_spherical, (-1, 0, 0), (1.0, math.pi / 2, math.pi)),
        (g.cartesian_to_spherical, (-1, -0.0, 0), (1.0, math.pi / 2, -math.pi)),
        (g.cartesian_to_spherical, (1, 2, 3, 4), tuple(g.cartesian_to_spherical((1, 2, 3)))),
        (g.spherical_to_cartesian, (1, math.pi / 2, 0), (1.0, 0.0, 6.123233995736766e-17)),
        (g.spherical_to_cartesian, (-1, 0, 0), (0.0, 0.0, -1.0)),
        (g.cylindrical_to_cartesian, (2, 0, 7), (2.0, 0.0, 7.0)),
        (g.cartesian_to_cylindrical, (3, 4, 7), (5.0, math.atan2(4, 3), 7.0)),
        (g.cartesian_to_spherical, Point(0, 0, 5), (5.0, 0.0, 0.0)),
    ],
)
def test_coordinate_conversions(function, argument, expected):
    result = function(argument)
    assert isinstance(result, np.ndarray) and result.dtype == np.float64
    assert result.tolist() == list(expected)


@pytest.mark.parametrize("point", [(1, 2, 3), (-4, 0.5, 2), (0.1, -7, -3)])
def test_conversions_round_trip(point):
    assert np.allclose(g.spherical_to_cartesian(g.cartesian_to_spherical(point)), point)
    assert np.allclose(g.cylindrical_to_cartesian(g.cartesian_to_cylindrical(point)), point)


def test_spherical_origin():
    for origin in ((0, 0, 0), (0.0, 0.0, 0.0)):
        with pytest.raises(ZeroDivisionError):
            g.cartesian_to_spherical(origin)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        r, theta, phi = g.cartesian_to_spherical(np.array([0.0, 0.0, 0.0]))
    assert (r, phi) == (0.0, 0.0) and math.isnan(theta)


@pytest.mark.parametrize(
    "function, argument, error",
    [
        (g.spherical_to_cartesian, (1, 2, 3, 4), ValueError),
        (g.cylindrical_to_cartesian, (1, 2), ValueError),
        (g.cartesian_to_cylindrical, (1, 2, 3, 4), ValueError),
        (g.cartesian_to_spherical, (1, 2), IndexError),
        (g.cartesian_to_spherical, 5, TypeError),
        (g.spherical_to_cartesian, 5, TypeError),
        (g.spherical_to_cartesian, (1, "a", 0), TypeError),
    ],
)
def test_conversion_errors(function, argument, error):
    with pytest.raises(error):
        function(argument)


def test_conversions_take_their_argument_by_position_only():
    with pytest.raises(TypeError):
        g.cartesian_to_spherical(cartesian_coordinates=(1, 2, 3))
    with pytest.raises(TypeError):
        g.cartesian_to_cylindrical(1, 2, 3)
