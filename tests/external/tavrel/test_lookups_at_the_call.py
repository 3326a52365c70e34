"""The look-ups of the interfaces (membership, the name checks, the member of a node) answer from the
lists and attributes as they are at each call, whatever plain Python did to them before.

A differential test drives a model through seeded random sequences of what plain Python can do to
its objects and lists; before each call of the kit, a plain transcription of the builder's steps
computes the answer from the model's own objects as they are then, and both answers (value,
identity, or exception type and text) must agree.
"""

import copy
import gc
import pickle
import random
import sys
import threading
import weakref

import pytest

from lumora.errors import ModelError


# ---------------------------------------------------------------------------------------------
# The builder's steps, in plain Python, over the kit model's own objects


def plain_contains(interface, o):
    for obj in interface._objects:
        if obj is o:
            return True
    return False


def plain_named_create(interface, name, cls_name, kind):
    """What a creation that checks names gives: (class name, id, name) or raises."""
    id_ = len(interface._objects) + 1
    effective = name if name else str(id_)
    names = [obj.name for obj in interface._objects]
    if effective in names:
        raise ModelError(f"{kind} with name '{effective}' already exists")
    return cls_name, id_, effective


def plain_find(node_supports, node):
    members = node_supports._lines._members
    values = list(members.values())
    ends = []
    for member in values:
        line = member._line
        ends.append(line._node1)
        ends.append(line._node2)
    count = 0
    for end in ends:
        if end is node:
            count += 1
    if count == 0:
        raise ModelError("node is not part of a member (line)")
    if count > 1:
        raise ModelError("cannot create a nodal support on a node that is part of 2 or more members")
    for position, end in enumerate(ends):
        if end is node:
            return values[position // 2]


def outcome(fn):
    try:
        return "value", fn()
    except Exception as error:  # noqa: BLE001 - every error is compared
        return "error", (type(error), str(error))


# ---------------------------------------------------------------------------------------------
# Classes an app may derive, and reads that change the model while they run


class Meddling:
    """A read that, once armed, changes a list or map of the model (the same change each time it is armed)."""

    def __init__(self):
        self.change = None

    def run(self):
        change, self.change = self.change, None
        if change is not None:
            change()


def make_classes(tv, meddling):
    class SlottedCase(tv.LoadCase):
        __slots__ = ("_name",)

    class OwnSetCase(tv.LoadCase):
        def __setattr__(self, name, value):
            if name == "_name" and isinstance(value, str):
                value = value.upper()
            object.__setattr__(self, name, value)

    class PropertyCase(tv.LoadCase):
        @property
        def name(self):
            meddling.run()
            return self._name

    class ClassNameCase(tv.LoadCase):
        name = "K"

    class OwnSetSection(tv.Section):
        def __setattr__(self, name, value):
            object.__setattr__(self, name, value)

    class SlottedLine(tv.Line):
        __slots__ = ("_node1", "_node2")

    class PropertyMember(tv.Member):
        @property
        def _line(self):
            meddling.run()
            return self.__dict__["line_"]

        @_line.setter
        def _line(self, value):
            self.__dict__["line_"] = value

    class OwnSetMember(tv.Member):
        def __setattr__(self, name, value):
            object.__setattr__(self, name, value)

    return {"cases": [tv.LoadCase, SlottedCase, OwnSetCase, PropertyCase, ClassNameCase],
            "sections": [tv.Section, OwnSetSection], "lines": [tv.Line, SlottedLine],
            "members": [tv.Member, PropertyMember, OwnSetMember]}


NAMES = ["A", "B", "C", "Z", "1", "2", "3", "4", "5", "", None]


class Driver:
    """One model, driven by one seeded random sequence."""

    def __init__(self, tv, seed):
        self.tv = tv
        self.rng = random.Random(seed)
        self.meddling = Meddling()
        self.classes = make_classes(tv, self.meddling)
        self.model = tv.Model()
        m = self.model
        self.material = m.materials.add_from_catalog("C30/37", tv.Material.DesignCode.EURO_CODE)
        self.css = m.cross_sections.create_rectangular(0.3, 0.5)
        self.spare_nodes = [m.nodes.create(i, 0, 0) for i in range(6)]
        self.steps = 0

    # -- what plain Python may do ------------------------------------------------------------

    def named_objects(self):
        m = self.model
        return [o for i in (m.load_cases, m.sections, m.cross_sections, m.materials, m.load_combinations)
                for o in i._objects]

    def set_attr(self, obj, name, value):
        how = self.rng.randrange(7)
        # Told from the class alone: reading the object's `__dict__` would be a change of its own.
        has_dict = name not in getattr(type(obj), "__slots__", ())
        if how == 0 or not has_dict:
            setattr(obj, name, value) if how != 6 else object.__setattr__(obj, name, value)
        elif how == 1:
            vars(obj)[name] = value
        elif how == 2:
            obj.__dict__[name] = value
        elif how == 3:
            obj.__dict__ = {**obj.__dict__, name: value}
        elif how == 4:
            state = obj.__getstate__()
            (state if isinstance(state, dict) else state[0])[name] = value
        elif how == 5:
            object.__setattr__(obj, name, value)
        else:
            obj.__setattr__(name, value)

    def rename(self):
        objects = self.named_objects()
        if objects:
            obj = self.rng.choice(objects)
            if not isinstance(type(obj).__dict__.get("name"), str):
                value = self.rng.choice(NAMES[:-2] + [7] if self.rng.random() < 0.05 else NAMES[:-2])
                self.set_attr(obj, "_name", value)

    def unname(self):
        unnamed = [o for o in self.named_objects() if not hasattr(o, "_name")]
        if unnamed:  # named again, so that the name checks can answer otherwise than by failing
            self.set_attr(self.rng.choice(unnamed), "_name", self.rng.choice(NAMES[:5]))
            return
        objects = [o for o in self.named_objects()
                   if "_name" not in getattr(type(o), "__slots__", ()) and not isinstance(type(o).__dict__.get("name"), str)]
        if objects and self.rng.random() < 0.2:
            obj = self.rng.choice(objects)
            (object.__delattr__ if self.rng.random() < 0.5 else delattr)(obj, "_name")

    def add_case_of_own_class(self):
        cls = self.rng.choice(self.classes["cases"])
        cases = self.model.load_cases._objects
        cases.append(cls(len(cases) + 1, self.rng.choice(NAMES[:5])))

    def change_list(self):
        interface = self.rng.choice([self.model.load_cases, self.model.sections, self.model.nodes])
        objects = interface._objects
        how = self.rng.randrange(6)
        if how == 0 and objects:
            objects[self.rng.randrange(len(objects))] = self.rng.choice(objects)
        elif how == 1 and objects:
            del objects[self.rng.randrange(len(objects))]
        elif how == 2 and objects:
            objects.insert(self.rng.randrange(len(objects) + 1), self.rng.choice(objects))
        elif how == 3:
            interface._objects = list(objects) if self.rng.random() < 0.5 else objects[::-1]
        elif how == 4 and objects:
            obj = self.rng.choice(objects)
            copiers = [copy.copy, copy.deepcopy]
            if type(obj) in (self.tv.Node, self.tv.LoadCase):  # the app's local classes do not pickle
                copiers.append(lambda o: pickle.loads(pickle.dumps(o)))
            if not isinstance(obj, self.tv.Section):  # a section copies its interface with it
                objects.append(self.rng.choice(copiers)(obj))
        elif how == 5 and objects:
            # Dropped and collected: a new object may take a freed address.
            objects.pop()
            gc.collect()

    def add_line(self, member=True):
        m = self.model
        nodes = m.nodes._objects
        pool = [n for n in nodes if isinstance(n, self.tv.Node)] or self.spare_nodes
        start, end = self.rng.choice(pool), self.rng.choice(pool + [m.nodes.create(9, 9, 9)])
        if self.rng.random() < 0.3:
            cls = self.rng.choice(self.classes["lines"])
            line = cls(len(m.lines._objects) + 1, m.lines, start, end)
            m.lines._objects.append(line)
        else:
            line = m.lines.create(start, end)
        if member:
            if self.rng.random() < 0.3:
                cls = self.rng.choice(self.classes["members"])
                m.lines._members[line.id] = cls(line, self.tv.Member._Type.BEAM)
            else:
                line.define_as_beam(self.material, self.css)

    def change_members(self):
        lines = self.model.lines
        members = lines._members
        keys = list(members)
        how = self.rng.randrange(8)
        if how == 0 and keys:
            members[self.rng.choice(keys)] = members[self.rng.choice(keys)]
        elif how == 1 and keys:
            del members[self.rng.choice(keys)]
        elif how == 2 and keys:
            members[max(k for k in keys if isinstance(k, int)) + 1] = members[self.rng.choice(keys)]
        elif how == 3:
            items = list(members.items())
            self.rng.shuffle(items)
            lines._members = dict(items)
        elif how == 4 and keys:
            member = members[self.rng.choice(keys)]
            self.set_attr(member, "_line", self.rng.choice(lines._objects))
        elif how == 5 and lines._objects:
            line = self.rng.choice(lines._objects)
            node = self.rng.choice(self.model.nodes._objects or self.spare_nodes)
            self.set_attr(line, self.rng.choice(["_node1", "_node2"]), node)
        elif how == 6 and keys:
            key = self.rng.choice(keys)
            members[key] = self.rng.choice([copy.copy, copy.deepcopy])(members[key])
        elif how == 7 and keys:
            members.pop(self.rng.choice(keys))
            gc.collect()

    def arm(self):
        """Makes the next read of a subclass's `name` or `_line` change a list or a map."""
        m = self.model
        how = self.rng.randrange(4)
        cases, members = m.load_cases._objects, m.lines._members
        if how == 0:
            self.meddling.change = lambda: cases.append(self.tv.LoadCase(99, "Z"))
        elif how == 1:
            self.meddling.change = lambda: cases and cases.pop(0)
        elif how == 2:
            self.meddling.change = lambda: members and members.pop(next(iter(members)))
        else:
            self.meddling.change = lambda: members.__setitem__(-1, next(iter(members.values()))) if members else None

    # -- the calls compared --------------------------------------------------------------------

    def snapshot(self):
        m = self.model
        return (m.load_cases._objects, list(m.load_cases._objects), m.lines._members, dict(m.lines._members))

    @staticmethod
    def restore(saved):
        cases, case_items, members, member_items = saved
        cases[:] = case_items
        members.clear()
        members.update(member_items)

    def compare(self, plain, kit, describe):
        change = self.meddling.change
        saved = self.snapshot()
        expected = outcome(plain)
        self.restore(saved)
        self.meddling.change = change
        got = outcome(kit)
        self.meddling.change = None
        if expected[0] == "value" and got[0] == "value":
            e, g = expected[1], got[1]
            if isinstance(e, tuple):  # a created object
                g = (type(g).__name__, g.id, g._name)
                e = (e[0], e[1], e[2])
            ok = g == e if isinstance(e, (tuple, bool)) else g is e
        else:
            ok = expected == got
        assert ok, f"step {self.steps}: {describe}: plain {expected!r}, kit {got!r}"

    def call(self):
        m, tv = self.model, self.tv
        how = self.rng.randrange(6)
        if how == 0:
            name = self.rng.choice(NAMES)
            self.compare(lambda: plain_named_create(m.load_cases, name, "LoadCase", "Load case"),
                         lambda: m.load_cases.create(name), f"load case {name!r}")
        elif how == 1:
            name = self.rng.choice(NAMES)
            self.compare(lambda: plain_named_create(m.sections, name, "Section", "Section"),
                         lambda: m.sections.create((0, 0, 0), (1, 0, 0), (0, 0, 1), name=name), f"section {name!r}")
        elif how == 2:
            name = self.rng.choice(NAMES)
            self.compare(lambda: plain_named_create(m.cross_sections, name, "CrossSection", "Cross-section"),
                         lambda: m.cross_sections.create_circular(0.2, name=name), f"cross section {name!r}")
        elif how == 3:
            name = self.rng.choice(NAMES)
            self.compare(lambda: plain_named_create(m.load_combinations, name, "LoadCombination",
                                                    "Load combination"),
                         lambda: m.load_combinations.create(tv.LoadCombination.Type.ULS, {}, name=name),
                         f"load combination {name!r}")
        elif how == 4:
            pool = m.nodes._objects + self.spare_nodes + [tv.Node(1, 0, 0, 0)]
            node = self.rng.choice(pool)
            self.compare(lambda: plain_find(m.node_supports, node), lambda: m.node_supports._find_node_member(node),
                         f"member of node {node.id}")
        else:
            interface = self.rng.choice([m.nodes, m.load_cases, m.sections, m.lines])
            pool = m.nodes._objects + m.load_cases._objects + self.spare_nodes + [tv.Node(1, 0, 0, 0), None, 1]
            o = self.rng.choice(pool)
            self.compare(lambda: plain_contains(interface, o), lambda: o in interface, f"{o!r} in {interface!r}")

    def step(self):
        self.steps += 1
        r = self.rng.random()
        if r < 0.12:
            self.rename()
        elif r < 0.15:
            self.unname()
        elif r < 0.22:
            self.add_case_of_own_class()
        elif r < 0.30:
            self.change_list()
        elif r < 0.40:
            self.add_line(member=self.rng.random() < 0.8)
        elif r < 0.50:
            self.change_members()
        elif r < 0.55:
            self.arm()
        if self.rng.random() < 0.8:
            self.call()

    def run(self, steps):
        for _ in range(steps):
            self.step()


@pytest.mark.parametrize("seed", range(32))
def test_every_answer_is_that_of_the_steps_at_the_call(tv, seed):
    Driver(tv, seed).run(300)


def test_models_driven_in_several_threads_answer_as_the_steps(tv):
    errors = []

    def drive(seed):
        try:
            Driver(tv, 1000 + seed).run(150)
        except BaseException as error:  # noqa: BLE001 - reported below
            errors.append(error)

    switch = sys.getswitchinterval()
    sys.setswitchinterval(1e-5)
    try:
        threads = [threading.Thread(target=drive, args=(i,)) for i in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        sys.setswitchinterval(switch)
    assert not errors, errors[0]


# ---------------------------------------------------------------------------------------------
# What plain Python may do with the model objects


@pytest.fixture
def model(tv):
    return tv.Model()


def model_objects(tv):
    m = tv.Model()
    material = m.materials.add_from_catalog("C30/37", tv.Material.DesignCode.EURO_CODE)
    css = m.cross_sections.create_rectangular(0.3, 0.5)
    n1, n2 = m.nodes.create(0, 0, 0), m.nodes.create(1, 0, 0)
    line = m.lines.create(n1, n2)
    member = line.define_as_beam(material, css)
    ref = m.references.create_vector((0, 0, 0), (0, 0, 1))
    return [material, css, n1, line, member, ref, m.load_cases.create(), m.node_supports.create_relative_to_member(n1),
            m.sections.create((0, 0, 0), (1, 0, 0), (0, 0, 1)),
            m.load_combinations.create(tv.LoadCombination.Type.ULS, {}),
            m.domains.create([line], surface_type=next(iter(tv.Domain.SurfaceType)), thickness=0.2, material=material),
            m.loads.create_beam_self_weight(m.load_cases[0], member), tv.Object(1)]


def test_the_base_setter_and_deleter_work_on_every_model_object(tv):
    for obj in model_objects(tv):
        object.__setattr__(obj, "extra", 1)
        assert obj.extra == 1
        object.__delattr__(obj, "extra")
        assert not hasattr(obj, "extra")
        obj.__setattr__("extra", 2)
        obj.__delattr__("extra")


def test_a_subclass_that_sets_through_the_base_setter_is_made_and_checked(tv, model):
    class Upper(tv.LoadCase):
        def __setattr__(self, name, value):
            object.__setattr__(self, name, value.upper() if name == "_name" else value)

    cases = model.load_cases
    cases._objects.append(Upper(1, "b"))
    assert cases[0].name == "B"
    with pytest.raises(ModelError, match="^Load case with name 'B' already exists$"):
        cases.create("B")
    assert cases.create("b").id == 2


WRITES = [
    pytest.param(lambda obj, name, value: obj.__getstate__().__setitem__(name, value), id="getstate-dict"),
    pytest.param(lambda obj, name, value: object.__setattr__(obj, name, value), id="base-setter"),
    pytest.param(lambda obj, name, value: vars(obj).__setitem__(name, value), id="vars"),
    pytest.param(lambda obj, name, value: setattr(obj, "__dict__", {**vars(obj), name: value}), id="dict-replaced"),
]


@pytest.mark.parametrize("write", WRITES)
def test_a_name_written_past_the_class_is_seen(tv, model, write):
    cases = model.load_cases
    a, b, c = (cases.create(n) for n in "ABC")
    for _ in range(2):  # the look-ups have run before the write
        with pytest.raises(ModelError):
            cases.create("B")
    write(b, "_name", "Z")
    with pytest.raises(ModelError, match="^Load case with name 'Z' already exists$"):
        cases.create("Z")
    assert cases.create("B").name == "B"


@pytest.mark.parametrize("write", WRITES)
def test_a_line_end_written_past_the_class_is_seen(tv, model, write):
    material = model.materials.add_from_catalog("C30/37", tv.Material.DesignCode.EURO_CODE)
    css = model.cross_sections.create_rectangular(0.3, 0.5)
    n1, n2, n3 = (model.nodes.create(i, 0, 0) for i in range(3))
    first = model.lines.create(n1, n2)
    member = first.define_as_beam(material, css)
    find = model.node_supports._find_node_member
    assert find(n2) is member
    write(first, "_node2", n3)
    assert find(n3) is member
    with pytest.raises(ModelError, match=r"^node is not part of a member \(line\)$"):
        find(n2)


def test_the_classes_hold_what_a_plain_class_holds(tv):
    from abc import ABC

    class Object(ABC):
        def __init__(self, id_):
            self._id = id_

        @property
        def id(self):
            return self._id

    assert sorted(vars(tv.Object)) == sorted(vars(Object))
    assert "__setattr__" not in vars(tv.Object) and "__delattr__" not in vars(tv.Object)
    assert tv.Object.__setattr__ is object.__setattr__ and tv.Object.__delattr__ is object.__delattr__
    assert type(vars(tv.Object)["__dict__"]) is type(vars(Object)["__dict__"])
    assert vars(tv.Object)["__dict__"].__doc__ == vars(Object)["__dict__"].__doc__
    for cls in ("Node", "Line", "Member", "LoadCase", "Section", "Material", "CrossSection", "LoadCombination"):
        assert "__setattr__" not in vars(getattr(tv, cls)) and "__delattr__" not in vars(getattr(tv, cls))
        assert getattr(tv, cls).__setattr__ is object.__setattr__


def test_wrong_calls_of_the_setter_and_deleter_say_what_a_plain_class_says(tv):
    class Plain:
        pass

    node, plain = tv.Node(1, 0, 0, 0), Plain()
    for call in (lambda o: o.__delattr__(), lambda o: o.__setattr__("a"), lambda o: o.__delattr__(1)):
        with pytest.raises(TypeError) as kit_error:
            call(node)
        with pytest.raises(TypeError) as plain_error:
            call(plain)
        assert str(kit_error.value) == str(plain_error.value)


def test_look_ups_leave_no_weak_reference_on_the_objects(tv, model):
    material = model.materials.add_from_catalog("C30/37", tv.Material.DesignCode.EURO_CODE)
    css = model.cross_sections.create_rectangular(0.3, 0.5, name="a")
    n1, n2 = model.nodes.create(0, 0, 0), model.nodes.create(1, 0, 0)
    line = model.lines.create(n1, n2)
    member = line.define_as_beam(material, css)
    case = model.load_cases.create()
    model.load_cases.create()
    model.cross_sections.create_circular(0.2)
    model.node_supports.create_relative_to_member(n1)
    assert n1 in model.nodes
    for obj in (material, css, n1, n2, line, member, case, model.lines, model.load_cases, model.nodes):
        assert weakref.getweakrefcount(obj) == 0


class Shy:
    """Raises at any read of its class and counts every read of its id."""

    reads = 0

    @property
    def __class__(self):
        raise RuntimeError("class read")

    @property
    def id(self):
        Shy.reads += 1
        return 1

    def __eq__(self, other):
        raise RuntimeError("compared")

    __hash__ = object.__hash__


FINDINGS = [
    pytest.param("base-setter", id="1-the-base-setter-and-deleter"),
    pytest.param("getstate", id="2-a-name-written-through-the-getstate-dict"),
    pytest.param("namespace", id="3-the-namespace-the-texts-and-weak-references"),
    pytest.param("slots", id="4-no-writes-to-the-type"),
    pytest.param("membership", id="5-membership-never-reads-the-object"),
]


@pytest.mark.parametrize("finding", FINDINGS)
def test_findings(tv, model, finding):
    cases = model.load_cases
    if finding == "base-setter":
        case = cases.create("a")
        object.__setattr__(case, "_name", "z")
        object.__delattr__(case, "_id")
        object.__setattr__(case, "_id", 1)
        with pytest.raises(ModelError, match="'z' already exists"):
            cases.create("z")

        class Through(tv.LoadCase):
            def __setattr__(self, name, value):
                object.__setattr__(self, name, value)

        assert Through(2, "b").name == "b"
    elif finding == "getstate":
        a, b, c = (cases.create(n) for n in "ABC")
        b.__getstate__()["_name"] = "Z"
        with pytest.raises(ModelError, match="^Load case with name 'Z' already exists$"):
            cases.create("Z")
        assert cases.create("B").id == 4
    elif finding == "namespace":
        node = model.nodes.create(0, 0, 0)
        assert node in model.nodes
        assert {"__setattr__", "__delattr__"}.isdisjoint(vars(tv.Object))
        with pytest.raises(TypeError, match="^expected 1 argument, got 0$"):
            node.__delattr__()
        assert weakref.getweakrefcount(node) == 0
    elif finding == "slots":
        for name in ("Object", "Node", "LoadCase", "Line", "Member"):
            cls = getattr(tv, name)
            assert cls.__setattr__ is object.__setattr__ and cls.__delattr__ is object.__delattr__
        assert type(vars(tv.Object)["__dict__"]).__name__ == "getset_descriptor"
    else:
        node = model.nodes.create(0, 0, 0)
        Shy.reads = 0
        shy = Shy()
        assert shy not in model.nodes and shy not in model.load_cases and Shy.reads == 0
        assert node in model.nodes
        model.nodes._objects.append(shy)
        assert shy in model.nodes and Shy.reads == 0


class Recorded:
    """A name that is not text: its comparisons are recorded and answered with `equal`."""

    def __init__(self, log, equal):
        self.log, self.equal = log, equal

    def __eq__(self, other):
        self.log.append(other)
        return self.equal

    __hash__ = object.__hash__


def test_every_name_is_read_before_any_is_compared(tv, model):
    class Failing(tv.LoadCase):
        @property
        def name(self):
            raise RuntimeError("name read")

    cases = model.load_cases
    cases.create("A")
    cases._objects.append(Failing(2, "B"))
    with pytest.raises(RuntimeError, match="^name read$"):
        cases.create("A")  # the first object's name matches, the second one's read still fails


@pytest.mark.parametrize("names, equal, compared, refused", [
    pytest.param(["A", "recorded"], True, [], True, id="a-text-match-before-it"),
    pytest.param(["recorded", "A"], False, ["A"], True, id="compared-first-then-the-text"),
    pytest.param(["recorded", "B"], True, ["A"], True, id="its-own-answer-counts"),
    pytest.param(["B", "recorded", "A"], False, ["A"], True, id="between-two-texts"),
    pytest.param(["B", "recorded"], False, ["A"], False, id="no-match"),
])
def test_names_are_compared_in_their_order(tv, model, names, equal, compared, refused):
    log = []
    css = model.cross_sections
    for i, name in enumerate(names):
        obj = tv.CrossSection(i + 1, "")
        obj._name = Recorded(log, equal) if name == "recorded" else name
        css._objects.append(obj)
    if refused:
        with pytest.raises(ModelError, match="^Cross-section with name 'A' already exists$"):
            css.create_circular(0.2, name="A")
    else:
        assert css.create_circular(0.2, name="A").name == "A"
    assert log == compared


def test_reads_that_empty_the_lists_they_walk_do_not_crash(tv, model):
    material = model.materials.add_from_catalog("C30/37", tv.Material.DesignCode.EURO_CODE)
    section = model.cross_sections.create_rectangular(0.3, 0.5)
    lines, cases = model.lines, model.load_cases

    class Emptying(tv.Member):
        @property
        def _line(self):
            lines._members.clear()
            gc.collect()
            return self.__dict__["line_"]

        @_line.setter
        def _line(self, value):
            self.__dict__["line_"] = value

    class EmptyingCase(tv.LoadCase):
        @property
        def name(self):
            cases._objects.clear()
            gc.collect()
            return self._name

    nodes = [model.nodes.create(i, 0, 0) for i in range(6)]
    for start, end in zip(nodes[::2], nodes[1::2]):
        line = lines.create(start, end)
        line.define_as_beam(material, section)
    emptying = Emptying(lines._objects[-1], tv.Member._Type.BEAM)
    lines._members[3] = emptying
    del line, start, end
    assert model.node_supports._find_node_member(nodes[5]) is emptying and lines._members == {}
    first = lines._objects[0]
    lines._members.update({1: Emptying(first, tv.Member._Type.BEAM), 2: Emptying(first, tv.Member._Type.BEAM)})
    with pytest.raises(ModelError, match="2 or more members"):
        model.node_supports._find_node_member(nodes[0])
    for name in ("a", "b", "c"):
        cases._objects.append(EmptyingCase(1, name))
    # The first name read empties the list, so that the walk ends there, as iterating it would.
    created = cases.create("c")
    assert created.id == 4 and cases._objects == [created]
