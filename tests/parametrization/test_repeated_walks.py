"""Descriptions evaluated again and again: each walk answers for the elements and parameters it is given."""
import gc

import pytest
from munch import Munch

import lumora.parametrization as p

E = {"entity_id": 3, "entity_name": "Bridge"}
O = p.OptionListElement


def app():
    class App(p.Parametrization):
        tab = p.Tab("Tab")
        tab.size = p.NumberField("Size", min=0, max=10)
        tab.note = p.TextField("Note")
        tab.kind = p.OptionField("Kind", [O("a"), O("b", visible=p.Lookup("tab.show_b")), O("c")])
        tab.show_b = p.BooleanField("Show b")
        rows = p.DynamicArray("Rows")
        rows.depth = p.NumberField("Depth", min=p.RowLookup("top"))
        rows.top = p.NumberField("Top")
    return App()


PARAMS = Munch.fromDict({"tab": {"size": 4, "note": "", "kind": "b", "show_b": True},
                         "rows": [{"top": 1, "depth": 2}, {"top": 5, "depth": 3}]})


def test_walks_give_equal_descriptions_that_are_their_own():
    parametrization = app()
    first = parametrization._generate(PARAMS, 1, "entity")
    second = parametrization._generate(PARAMS, 1, "entity")
    assert first == second
    tab = first["parametrization"][0]["content"]
    tab[0]["options"]["min"] = -1
    tab[0]["callback_exceptions"].append("changed")
    tab[1]["options"].append("changed")
    tab[2]["options"].clear()
    third = parametrization._generate(PARAMS, 1, "entity")
    assert third == second
    assert third["parametrization"][0]["content"][0]["options"] == {"min": 0, "max": 10}


def test_a_walk_follows_the_parameters_it_is_given():
    parametrization = app()
    shown = parametrization._generate(PARAMS, 1, "entity")
    hidden_b = Munch.fromDict({**PARAMS.toDict(), "tab": {**PARAMS.tab.toDict(), "show_b": False}})
    hidden = parametrization._generate(hidden_b, 1, "entity")
    kinds = [o["value"] for o in shown["parametrization"][0]["content"][2]["options"]]
    assert kinds == ["a", "b", "c"] and shown["constraint_violations"] == []
    assert [o["value"] for o in hidden["parametrization"][0]["content"][2]["options"]] == ["a", "c"]
    assert hidden["constraint_violations"] == [{"label": "Kind", "parametrization_path": "tab.kind"}]
    array = shown["parametrization"][1]
    assert array["arrayItems"][0]["options"] == {"min": [1, 5]}


def test_changed_elements_are_described_anew():
    parametrization = app()
    parametrization._generate(PARAMS, 1, "entity")
    tab = type(parametrization).tab
    tab.size._max = 3
    tab.kind._options.append(O("d", "D"))
    tab.kind._options[0]._label = "Letter a"
    again = parametrization._generate(PARAMS, 1, "entity")
    size, _, kind = again["parametrization"][0]["content"][:3]
    assert size["options"] == {"min": 0, "max": 3}
    assert again["constraint_violations"] == [{"label": "Size", "parametrization_path": "tab.size"}]
    assert [(o["label"], o["value"]) for o in kind["options"]] == [
        ("Letter a", "a"), ("b", "b"), ("c", "c"), ("D", "d")]


def test_elements_changed_in_any_way_are_described_anew():
    class Note(p.TextField):
        pass

    class Other(p.TextField):
        _type = "other"

    field = Note("Note", default="x")
    assert field._generate_entity_type("note")["type"] == "text"
    Note._type = "textarea"
    assert field._generate_entity_type("note")["type"] == "textarea"
    del Note._type
    assert field._generate_entity_type("note")["type"] == "text"
    field._default = "y"
    assert field._generate_entity_type("note")["default"] == "y"
    assert field._generate_entity_type("tab.note")["parametrization_path"] == "tab.note"
    field.__class__ = Other
    assert field._generate_entity_type("note")["type"] == "other"
    del field._default
    with pytest.raises(AttributeError):
        field._generate_entity_type("note")


def test_settings_that_are_made_on_each_read_are_read_again():
    labels = iter(range(100))

    class Counted(p.NumberField):
        @property
        def _ui_name(self):
            return f"Size {next(labels)}"

        @_ui_name.setter
        def _ui_name(self, value):
            pass

    field = Counted("Size")
    first, second = (field._generate_entity_type("size")["ui_name"] for _ in range(2))
    assert first != second


def test_a_setting_whose_read_builds_the_description_anew():
    nest, differ, nested = [], [], []

    class Nested(p.NumberField):
        @property
        def _ui_name(self):
            if nest:
                # The second description's first read builds one anew meanwhile (whose own check
                # of the first read differs), then gives what the first description read, so that
                # the second goes on to the other reads.
                nest.pop()
                differ.append(True)
                nested.append(field._generate("size", PARAMS, **E))
            elif differ:
                differ.pop()
                return "Other"
            return "Size"

        @_ui_name.setter
        def _ui_name(self, value):
            pass

    field = Nested("Size")
    first = field._generate("size", PARAMS, **E)
    nest.append(True)
    second = field._generate("size", PARAMS, **E)
    assert first == second == nested[0] == Nested("Size")._generate("size", PARAMS, **E)
    assert first["parametrization"]["ui_name"] == "Size"


def test_option_subclasses_keep_their_own_map():
    class Starred(O):
        def _serialize(self, params):
            return {"label": "*" + self.label, "value": self.value, "visible": True}

    field = p.OptionField("Kind", [Starred("a"), O("b")])
    for _ in range(2):
        result = field._generate("kind", {"kind": "a"}, **E)
        assert result["parametrization"]["options"] == [{"label": "*a", "value": "a", "visible": True},
                                                       {"label": "b", "value": "b", "visible": True}]


class Stop(BaseException):
    pass


def stop(params, **kwargs):
    raise Stop


class Stopping(p.Parametrization):
    size = p.NumberField("Size", visible=stop)


@pytest.mark.parametrize("enabled", [True, False])
def test_the_cycle_collector_is_left_as_it_was(enabled):
    parametrization = app()
    was = gc.isenabled()
    try:
        (gc.enable if enabled else gc.disable)()
        parametrization._generate(PARAMS, 1, "entity")
        assert gc.isenabled() is enabled
        with pytest.raises(Stop):
            Stopping()._generate(PARAMS, 1, "entity")
        assert gc.isenabled() is enabled
        p._deserialize_params({}, {"a": {"b": 1}}, None)
        p._serialize_params({"a": [1, 2]})
        assert gc.isenabled() is enabled
    finally:
        (gc.enable if was else gc.disable)()


def test_callbacks_may_collect_cycles_themselves():
    def visible(params, **kwargs):
        gc.collect()
        return True

    field = p.NumberField("Size", visible=visible)
    assert field._generate("size", {"size": 1}, **E)["parametrization"]["visible"] is True


class Defaulting(dict):
    def __missing__(self, key):
        return "fallback"


class Upper(dict):
    def __getitem__(self, key):
        return dict.__getitem__(self, key.upper())


@pytest.mark.parametrize("params, expected", [
    (Munch(tab=Munch(size=3)), 3),
    ({"tab": Defaulting()}, "fallback"),
    ({"tab": Upper(SIZE=7)}, 7),
])
def test_lookups_read_maps_through_their_own_item_access(params, expected):
    for _ in range(2):
        assert p.Lookup("tab.size")._evaluate(params) == expected
        assert p._get_key_recursive(params, "tab.size") == expected



def _app_changed_mid_walk(change):
    """Fields of one class: the first is walked as declared, the second's visibility callback runs
    `change` (given the class), and the third is walked after it."""
    class Number(p.NumberField):
        pass

    def visible(params, **kwargs):
        change(Number)
        return True

    class App(p.Parametrization):
        tab = p.Tab("Tab")
        tab.before = Number("Before", min=0, max=10)
        tab.changing = Number("Changing", visible=visible)
        tab.after = Number("After", min=0, max=10)
    return App()


@pytest.mark.parametrize("change, after", [
    # A limit handler replaced on the class is called for the fields after the change.
    (lambda cls: setattr(cls, "_handle_max_constraint", lambda self, *a, **k: (99, None, False)),
     lambda e: e["options"] == {"min": 0, "max": 99}),
    # A replaced evaluation of the whole element is called instead of the kit's own.
    (lambda cls: setattr(cls, "_generate", lambda self, name, params, **k: {
        "parametrization": {"replaced": name}, "callback_exceptions": [], "constraint_violations": []}),
     lambda e: e == {"replaced": "tab.after"}),
    # A member replaced on a base class is seen through the subclass.
    (lambda cls: setattr(cls.__mro__[1], "_handle_min_constraint", lambda self, *a, **k: (-5, None, False)),
     lambda e: e["options"] == {"min": -5, "max": 10}),
])
def test_class_changes_made_during_a_walk_are_seen_by_the_rest_of_it(change, after, monkeypatch):
    monkeypatch.setattr(p.NumberField, "_handle_min_constraint", p.NumberField._handle_min_constraint)
    parametrization = _app_changed_mid_walk(change)
    params = Munch.fromDict({"tab": {"before": 1, "changing": 2, "after": 3}})
    content = parametrization._generate(params, 1, "entity")["parametrization"][0]["content"]
    assert content[0]["options"] == {"min": 0, "max": 10}
    assert after(content[2])


def test_each_of_two_class_changes_during_a_walk_is_seen():
    class Number(p.NumberField):
        pass

    def changes_to(limit):
        def visible(params, **kwargs):
            Number._handle_max_constraint = lambda self, *a, **k: (limit, None, False)
            return True
        return visible

    class App(p.Parametrization):
        tab = p.Tab("Tab")
        tab.first = Number("First", visible=changes_to(50))
        tab.between = Number("Between", min=0, max=10)
        tab.second = Number("Second", visible=changes_to(99))
        tab.after = Number("After", min=0, max=10)

    params = Munch.fromDict({"tab": {"first": 1, "between": 2, "second": 3, "after": 4}})
    content = App()._generate(params, 1, "entity")["parametrization"][0]["content"]
    assert content[1]["options"]["max"] == 50 and content[3]["options"]["max"] == 99
