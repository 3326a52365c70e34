"""Data items and data groups: construction, display texts, limits, merges, serialised forms and
the check of a row against its summary item."""
import gc
import json
import math
import warnings

import numpy as np
import pytest

from lumora.views import DataGroup, DataItem, DataResult, DataStatus, SummaryItem

ROW_KEYS = ["label", "value", "display_value", "prefix", "suffix", "children", "status", "status_message",
            "explanation_label"]


def items(n):
    return [DataItem(f"item {i}", i) for i in range(n)]


# ---------------------------------------------------------------------------------------------
# DataStatus and DataItem


def test_status_members_are_their_lower_case_names():
    assert [(m.name, m.value) for m in DataStatus] == [
        ("INFO", "info"), ("SUCCESS", "success"), ("WARNING", "warning"), ("ERROR", "error")]
    assert DataStatus("warning") is DataStatus.WARNING


def test_item_from_label_and_value_only():
    item = DataItem("Length", 2.5)
    assert item._serialize() == {
        "label": "Length", "value": 2.5, "display_value": "2.5", "prefix": "", "suffix": "", "children": [],
        "status": "info", "status_message": "", "explanation_label": ""}
    assert list(item._serialize()) == ROW_KEYS
    assert type(item.subgroup) is DataGroup and not item.subgroup


def test_item_with_every_option():
    sub = DataGroup(DataItem("inner", "x"))
    item = DataItem(None, 1234.5678, sub, prefix="€", suffix=" m", number_of_decimals=2, status=DataStatus.ERROR,
                    status_message="too long", explanation_label="a * b")
    assert item.subgroup is sub
    row = item._serialize()
    assert [row[k] for k in ROW_KEYS if k != "children"] == [
        None, 1234.5678, "1234.57", "€", " m", "error", "too long", "a * b"]
    assert row["children"] == [dict(DataItem("inner", "x")._serialize(), key="pos0")]


def test_an_empty_subgroup_is_replaced_by_a_fresh_group():
    given = DataGroup()
    first, second = DataItem("a", 1, given), DataItem("b", 2)
    assert first.subgroup is not given and first.subgroup is not second.subgroup
    assert first._serialize()["children"] == []


@pytest.mark.parametrize("argument", ["label", "prefix", "suffix", "status_message", "explanation_label"])
def test_text_arguments_are_type_tested(argument):
    kwargs = {"label": "a", "value": 1, argument: 5}
    with pytest.raises(TypeError, match=f"Argument '{argument}' has incorrect type"):
        DataItem(**kwargs)


def test_options_after_subgroup_are_keyword_only():
    with pytest.raises(TypeError):
        DataItem("a", 1, None, "$")


@pytest.mark.parametrize("value, decimals, shown", [
    (None, None, ""),
    (None, 3, ""),
    ("text", None, "text"),
    (2.0, None, "2.0"),
    (1e-5, None, "1e-05"),
    (1e16, None, "1e+16"),
    (7, None, "7"),
    (True, None, "True"),
    (0.125, 2, "0.12"),
    (1.005, 2, "1.00"),
    (2.5, 0, "2"),
    (5, 2, "5.00"),
    (True, 1, "1.0"),
    (-0.004, 2, "-0.00"),
    (1234567.891, 1, "1234567.9"),
    (float("inf"), 2, "inf"),
    (float("-inf"), 0, "-inf"),
    (float("nan"), 1, "nan"),
    (np.float64(0.375), 2, "0.38"),
    (12, 1001, "{:.1001f}".format(12)),
])
def test_display_value(value, decimals, shown):
    assert DataItem._construct_display_value(value, decimals) == shown
    assert DataItem("a", value, number_of_decimals=decimals)._serialize()["display_value"] == shown


@pytest.mark.parametrize("value, decimals, error, message", [
    ("12", 2, TypeError, "number_of_decimals can only be used on numeric values"),
    (np.int64(3), 1, TypeError, "number_of_decimals can only be used on numeric values"),
    ([1], 1, TypeError, "number_of_decimals can only be used on numeric values"),
    (1.5, -1, ValueError, "Format specifier missing precision"),
    (1.5, 1.5, ValueError, "Invalid format specifier"),
    (10 ** 400, 1, OverflowError, "int too large to convert to float"),
])
def test_display_value_errors(value, decimals, error, message):
    with pytest.raises(error, match=message):
        DataItem("a", value, number_of_decimals=decimals)


def test_display_value_of_a_subclass_that_replaces_it():
    class Percent(DataItem):
        @staticmethod
        def _construct_display_value(value, number_of_decimals):
            return f"{value * 100:.0f}%"

    assert Percent("share", 0.25)._serialize()["display_value"] == "25%"


@pytest.mark.parametrize("value", [float("nan"), float("inf"), np.float64("-inf")])
def test_values_that_are_not_finite_show_as_text(value):
    row = DataItem("a", value)._serialize()
    assert row["value"] is value and row["display_value"] == str(value)


# ---------------------------------------------------------------------------------------------
# DataGroup


def test_group_of_100_positional_items():
    group = DataGroup(*items(100))
    assert list(group) == [f"pos{i}" for i in range(100)]
    assert [row["key"] for row in group._serialize()] == list(group)


@pytest.mark.parametrize("args, kwargs", [
    (101, 0), (0, 101), (101, 1), (1, 101),
])
def test_more_than_100_items_is_refused(args, kwargs):
    named = {f"k{i}": item for i, item in enumerate(items(kwargs))}
    with pytest.raises(AttributeError) as info:
        DataGroup(*items(args), **named)
    assert str(info.value) == "Too many DataItems in DataGroup, maximum is 100"


def test_positional_and_keyword_items_cannot_be_mixed():
    with pytest.raises(TypeError) as info:
        DataGroup(DataItem("a", 1), b=DataItem("b", 2))
    assert str(info.value) == ("DataGroup initialization contains both keyword arguments and positional "
                               "arguments. They cannot be mixed.")


def test_keyword_items_keep_their_order_and_objects():
    a, b, c = items(3)
    group = DataGroup(zeta=a, alpha=b, mid=c)
    assert list(group.items()) == [("zeta", a), ("alpha", b), ("mid", c)]
    assert DataGroup()._serialize() == [] and not DataGroup()


def test_serialised_tree_carries_keys_last_at_every_level():
    leaf = DataItem("leaf", 3)
    tree = DataGroup(top=DataItem("top", 1, DataGroup(mid=DataItem("mid", 2, DataGroup(leaf)))))
    rows = tree._serialize()
    assert list(rows[0]) == ROW_KEYS + ["key"] and rows[0]["key"] == "top"
    mid = rows[0]["children"][0]
    assert mid["key"] == "mid" and mid["children"][0]["key"] == "pos0"
    assert "key" not in leaf._serialize()
    assert tree._serialize() == rows and tree._serialize()[0] is not rows[0]


@pytest.mark.parametrize("change", [
    lambda row: row.__setitem__("extra", 1),
    lambda row: (row.__setitem__("extra", 1), row.__setitem__("more", 2)),
    lambda row: (row.pop("label"), row.__setitem__("label", "back")),
    lambda row: row.__delitem__("children"),
    lambda row: row.update(value=7, tag="t"),
    lambda row: row.setdefault("other", []).append(row["children"]),
    lambda row: row.popitem(),
    lambda row: row.clear(),
    lambda row: row.__setitem__(3, "not a text key"),
])
def test_rows_change_as_dicts_do(change):
    def rows():
        return DataGroup(DataItem("a", 1), DataItem("b", 2))._serialize() + [DataItem("c", 3)._serialize()]

    kit_rows = rows()
    plain_rows = [dict(row.items()) for row in rows()]
    for row in (kit_rows[0], plain_rows[0], kit_rows[2], plain_rows[2]):
        change(row)
    copies = [row.copy() for row in kit_rows]
    copies[0]["copied"] = True
    assert [list(row.items()) for row in kit_rows] == [list(row.items()) for row in plain_rows]
    assert json.dumps(kit_rows, default=str) == json.dumps(plain_rows, default=str)
    assert [list(row) for row in rows()] == [ROW_KEYS + ["key"]] * 2 + [ROW_KEYS]


def test_group_order_follows_the_ordered_dict():
    group = DataGroup(a=DataItem("a", 1), b=DataItem("b", 2), c=DataItem("c", 3))
    group.move_to_end("a")
    assert [row["key"] for row in group._serialize()] == ["b", "c", "a"]


def test_group_order_after_removing_and_adding_entries():
    group = DataGroup(a=DataItem("a", 1), b=DataItem("b", 2), c=DataItem("c", 3))
    del group["a"]
    group["a"] = DataItem("a2", 4)
    group.move_to_end("b")
    group["d"] = DataItem("d", 5)
    assert [(row["key"], row["label"]) for row in group._serialize()] == [
        ("c", "c"), ("a", "a2"), ("b", "b"), ("d", "d")]


def test_subclass_members_that_replace_the_kits_own_are_used():
    class Filtered(DataGroup):
        def items(self):
            return [(k, v) for k, v in super().items() if k != "hidden"]

    class Shouting(DataItem):
        @property
        def _label(self):
            return self.__dict__["_label"].upper()

        @_label.setter
        def _label(self, value):
            self.__dict__["_label"] = value

    rows = Filtered(shown=Shouting("quiet", 1), hidden=DataItem("x", 2))._serialize()
    assert [(row["key"], row["label"]) for row in rows] == [("shown", "QUIET")]


@pytest.mark.parametrize("own, keys", [
    # group.items() is the instance's own.
    ("items", [("only", "z")]),
    # OrderedDict's items() does not call keys(): the group's entries.
    ("keys", [("a", "a"), ("b", "b")]),
    # Any other attribute of the instance changes nothing.
    ("note", [("a", "a"), ("b", "b")]),
])
def test_an_items_of_the_instance_is_used_as_group_items_uses_it(own, keys):
    def group():
        g = DataGroup(a=DataItem("a", 1), b=DataItem("b", 2))
        setattr(g, own, lambda: [("only", DataItem("z", 9))])
        return g

    rows = group()._serialize()
    assert [(row["key"], row["label"]) for row in rows] == keys
    assert rows == [dict(item._serialize(), key=key) for key, item in group().items()]
    # The same below an item, and in a data result.
    assert DataItem("top", 0, group())._serialize()["children"] == rows
    assert DataResult(group())._serialize()["data"] == rows


class LabelProperty(DataItem):
    @property
    def _label(self):
        return "from property"

    @_label.setter
    def _label(self, value):
        pass


class ClassPrefix(DataItem):
    _prefix = "class prefix"


class Redirecting(DataItem):
    def __getattribute__(self, name):
        return "redirected" if name == "_suffix" else super().__getattribute__(name)


class Reordered(DataItem):
    def __init__(self, *args):
        self.first = 0
        super().__init__(*args)


def with_class_swapped():
    Reordered("warm", 0)._serialize()
    item = DataItem("a", 1)
    item._serialize()
    item.__class__ = Reordered
    return item


def through_vars():
    item = DataItem("a", 1)
    vars(item)["_label"] = "through vars"
    return item


def without_own_prefix():
    item = ClassPrefix("a", 1)
    del item._prefix
    return item


@pytest.mark.parametrize("make, changed", [
    (lambda: LabelProperty("a", 1), {"label": "from property"}),
    (lambda: ClassPrefix("a", 1, prefix="own"), {"prefix": "own"}),
    (without_own_prefix, {"prefix": "class prefix"}),
    (lambda: Redirecting("a", 1), {"suffix": "redirected"}),
    (through_vars, {"label": "through vars"}),
    (with_class_swapped, {}),
])
def test_rows_hold_what_attribute_lookup_gives(make, changed):
    expected = dict(DataItem("a", 1)._serialize(), **changed)
    item = make()
    assert item._serialize() == expected
    assert DataGroup(item, DataItem("a", 1))._serialize() == [dict(expected, key="pos0"),
                                                               dict(DataItem("a", 1)._serialize(), key="pos1")]


def test_rows_follow_a_class_changed_after_serialising():
    class Late(DataItem):
        pass

    item = Late("a", 1)
    assert item._serialize()["label"] == "a"
    Late._label = property(lambda self: "late")
    assert item._serialize()["label"] == DataGroup(item)._serialize()[0]["label"] == "late"


def test_a_missing_field_is_the_attribute_error():
    item = DataItem("a", 1)
    del item._status_message
    for serialize in (item._serialize, DataGroup(item)._serialize):
        with pytest.raises(AttributeError, match="^'DataItem' object has no attribute '_status_message'$"):
            serialize()


def test_fields_after_the_children_are_read_after_them():
    parent = DataItem("parent", 1)

    class Meddling(DataItem):
        def _serialize(self):
            parent._status_message = "set by a child"
            return super()._serialize()

    parent._subgroup = DataGroup(Meddling("child", 2))
    assert parent._serialize()["status_message"] == "set by a child"


GROUP_CHANGES = [
    lambda group: group.__setitem__("d", DataItem("d", 4)),
    lambda group: group.pop("c"),
    lambda group: group.pop("b"),
    lambda group: group.move_to_end("a"),
    lambda group: group.__setitem__("c", DataItem("replaced", 5)),
    lambda group: dict.__delitem__(group, "c"),
    lambda group: group.clear(),
]


def outcome(serialize):
    """The keys and labels of the rows, or the error's type and text."""
    try:
        return [(row["key"], row["label"]) for row in serialize()]
    except Exception as error:
        return type(error), str(error)


def as_python_serialises(group):
    return lambda: [dict(item._serialize(), key=key) for key, item in group.items()]


@pytest.mark.parametrize("change", GROUP_CHANGES)
def test_a_group_changed_while_serialising_fails_or_goes_on_as_its_iteration(change):
    class Changing(DataItem):
        def _serialize(self):
            if not self.changed:
                self.changed = True
                change(self.group)
            return super()._serialize()

    def group():
        changing = Changing("b", 2)
        changing.changed, changing.group = False, DataGroup(a=DataItem("a", 1), b=changing, c=DataItem("c", 3))
        return changing.group

    def outcome(serialize):
        try:
            return [(row["key"], row["label"]) for row in serialize()]
        except Exception as error:
            return type(error), str(error)

    as_iterated = group()
    assert outcome(group()._serialize) == outcome(
        lambda: [dict(item._serialize(), key=key) for key, item in as_iterated.items()])


class ChangingOnce(DataItem):
    """An item whose serialising first changes `target` (once)."""

    def __init__(self, label, value, subgroup=None, *, change=None, target=None):
        super().__init__(label, value, subgroup)
        self.change, self.target = change, target

    def _serialize(self):
        if self.change:
            change, self.change = self.change, None
            change(self.target)
        return super()._serialize()


@pytest.mark.parametrize("changing_key", ["a", "c"])
@pytest.mark.parametrize("change", GROUP_CHANGES)
def test_a_group_changed_by_its_first_or_last_item_fails_or_goes_on_as_its_iteration(change, changing_key):
    def group():
        made = DataGroup(**{key: (ChangingOnce if key == changing_key else DataItem)(key, i)
                            for i, key in enumerate("abc")})
        made[changing_key].change, made[changing_key].target = change, made
        return made

    assert outcome(group()._serialize) == outcome(as_python_serialises(group()))


@pytest.mark.parametrize("change", GROUP_CHANGES)
def test_an_outer_group_changed_from_below_fails_or_goes_on_as_its_iteration(change):
    def group():
        outer = DataGroup(a=DataItem("a", 1), b=DataItem("b", 2), c=DataItem("c", 3))
        outer["b"]._subgroup = DataGroup(deep=DataItem("x", 0, DataGroup(
            deeper=ChangingOnce("y", 0, change=change, target=outer))))
        return outer

    assert outcome(group()._serialize) == outcome(as_python_serialises(group()))
    # Serialised as a data result, the error comes out of the same step.
    assert outcome(lambda: DataResult(group())._serialize()["data"]) == outcome(group()._serialize)


def test_a_group_that_holds_itself_is_a_recursion_error():
    group = DataGroup(DataItem("a", 1))
    group["loop"] = DataItem("loop", 2, group)
    with pytest.raises(RecursionError):
        group._serialize()
    group.pop("loop")
    assert [row["key"] for row in group._serialize()] == ["pos0"]


@pytest.mark.parametrize("enabled", [True, False])
def test_serialising_leaves_the_collector_as_it_was(enabled):
    class Failing(DataItem):
        def _serialize(self):
            raise ValueError("no")

    was = gc.isenabled()
    (gc.enable if enabled else gc.disable)()
    try:
        tree = DataGroup(DataItem("a", 1, DataGroup(DataItem("b", 2))))
        assert tree._serialize()[0]["children"][0]["label"] == "b"
        assert gc.isenabled() is enabled
        with pytest.raises(ValueError):
            DataGroup(DataItem("a", 1, DataGroup(Failing("b", 2))))._serialize()
        assert gc.isenabled() is enabled
    finally:
        (gc.enable if was else gc.disable)()


def test_items_and_groups_of_subclasses_serialise_through_their_own_method():
    class Tagged(DataItem):
        def _serialize(self):
            return dict(super()._serialize(), tag="t")

    class Keyed(DataItem):
        def _serialize(self):
            return {"key": "mine"}

    class Upper(DataGroup):
        def _serialize(self):
            return [{"upper": True}]

    assert DataGroup(Tagged("a", 1))._serialize()[0]["tag"] == "t"
    assert DataItem("a", 1, Upper(DataItem("b", 2)))._serialize()["children"] == [{"upper": True}]
    with pytest.raises(KeyError) as info:
        DataGroup(Keyed("a", 1))._serialize()
    assert info.value.args[0] == 'Not allowed to have a key named "key" in the serialized DataItem'


def test_merging_renumbers_positional_items():
    first, second = items(3), items(2)
    merged = DataGroup.from_data_groups([DataGroup(*first), DataGroup(*second)])
    assert type(merged) is DataGroup and list(merged) == ["pos0", "pos1", "pos2", "pos3", "pos4"]
    assert list(merged.values()) == first + second


def test_merging_named_groups_and_subclasses():
    class Mine(DataGroup):
        pass

    a, b, c = items(3)
    merged = Mine.from_data_groups([DataGroup(x=a), Mine(position=b, y=c)])
    assert type(merged) is Mine and list(merged.items()) == [("x", a), ("position", b), ("y", c)]


def test_merging_a_key_twice_is_refused():
    with pytest.raises(KeyError) as info:
        DataGroup.from_data_groups([DataGroup(output_a=DataItem("a", 1)), DataGroup(output_a=DataItem("b", 2))])
    assert info.value.args[0] == "Key 'output_a' is already present in another DataGroup."


def test_merging_positional_with_named_groups_meets_the_mixing_error():
    with pytest.raises(TypeError, match="cannot be mixed"):
        DataGroup.from_data_groups([DataGroup(DataItem("a", 1)), DataGroup(b=DataItem("b", 2))])


def test_merging_more_than_100_positional_items_is_refused():
    with pytest.raises(AttributeError, match="maximum is 100"):
        DataGroup.from_data_groups([DataGroup(*items(60)), DataGroup(*items(41))])


# ---------------------------------------------------------------------------------------------
# The check of a row against its summary item


def summary_item(prefix="", suffix="", item_type=float):
    return SummaryItem("Length", item_type, "get_data_view", "a.length", prefix=prefix, suffix=suffix)


@pytest.mark.parametrize("item, summary, message", [
    (DataItem("l", 1, prefix="€"), summary_item(),
     "SummaryItem 'length' should define prefix, since corresponding DataItem defines '€'."),
    (DataItem("l", 1, prefix="€"), summary_item(prefix="$"),
     "DataItem prefix does not match prefix on SummaryItem. DataItem path: a.length"),
    (DataItem("l", 1, suffix="m"), summary_item(),
     "SummaryItem 'length' should define suffix, since corresponding DataItem defines 'm'."),
    (DataItem("l", 1, suffix="m"), summary_item(suffix="mm"),
     "DataItem suffix does not match SummaryItem. DataItem path: a.length"),
    (DataItem("l", "12"), summary_item(),
     "DataItem 'a.length' has a different type than the the corresponding SummaryItem. "
     "DataItem type: <class 'str'>, SummaryItem type: number"),
    (DataItem("l", None), summary_item(item_type=str),
     "DataItem 'a.length' has a different type than the the corresponding SummaryItem. "
     "DataItem type: <class 'NoneType'>, SummaryItem type: str"),
    (DataItem("l", 2.0), summary_item(item_type=str),
     "DataItem 'a.length' has a different type than the the corresponding SummaryItem. "
     "DataItem type: <class 'float'>, SummaryItem type: str"),
])
def test_row_check_errors(item, summary, message):
    with pytest.raises(ValueError) as info:
        item._validate(summary, "length")
    assert str(info.value) == message


@pytest.mark.parametrize("value, item_type", [
    (None, float), (True, float), (3, float), (np.float64(2.5), float), ("text", str),
])
def test_row_check_accepts_matching_types(value, item_type):
    with warnings.catch_warnings():
        warnings.simplefilter("error", UserWarning)
        DataItem("l", value, prefix="$", suffix="m")._validate(summary_item("$", "m", item_type), "length")


def test_affix_only_on_the_summary_item_warns_and_the_check_goes_on():
    with pytest.warns(UserWarning) as caught:
        with pytest.raises(ValueError, match="different type"):
            DataItem("l", "x")._validate(summary_item(prefix="€", suffix="m"), "length")
    assert [str(w.message) for w in caught] == [
        "DataItem 'a.length' has no prefix, but the corresponding summary defines '€'. "
        "This is probably confusing for the user.",
        "DataItem 'a.length' has no suffix, but the corresponding SummaryItem defines 'm'. "
        "This is probably confusing for the user.",
    ]


def test_missing_key_shows_as_none():
    with pytest.raises(ValueError, match="SummaryItem 'None' should define prefix"):
        DataItem("l", 1, prefix="€")._validate(summary_item(), None)
    assert math.isnan(DataItem("l", float("nan"))._value)
