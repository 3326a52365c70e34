"""The result envelope, the sub-result contract and data results."""
import json
import math
from collections import OrderedDict

import pytest

from lumora import views as v

FRAME = {"version": 1, "status": "success", "error_message": ""}


class Part(v._SubResult):
    def __init__(self, content, log=None):
        self.content, self.log = content, log if log is not None else []

    def _serialize(self):
        self.log.append("serialize")
        return self.content

    def _validate(self, summary, method_name):
        self.log.append(("validate", summary, method_name))


def custom_result(parts, view_type="custom"):
    class Custom(v._ViewResult):
        _view_type_name = view_type

        def __init__(self):
            super().__init__(1)

        @property
        def _sub_results(self):
            return dict(parts)

    return Custom()


def test_envelope_frame_and_added_data():
    envelope = custom_result([("mine", Part({"a": 1}))])._serialize()
    assert envelope == {"view_type": "custom", **FRAME, "mine": {"a": 1}, "data": []}
    assert list(envelope) == ["view_type", "version", "status", "error_message", "mine", "data"]


def test_a_data_part_stands_where_the_result_puts_it():
    envelope = custom_result([("data", Part([1])), ("mine", Part({}))])._serialize()
    assert list(envelope) == ["view_type", "version", "status", "error_message", "data", "mine"]
    assert envelope["data"] == [1]


@pytest.mark.parametrize("key", ["view_type", "version", "status", "error_message"])
def test_reserved_keys_are_refused_before_anything_is_serialised(key):
    log = []
    with pytest.raises(KeyError) as info:
        custom_result([("first", Part(1, log)), (key, Part(2, log))])._serialize()
    assert info.value.args[0] == f"Not allowed to use {key} for subview" and log == []


def test_envelope_reads_the_parts_once_per_reserved_key_and_once_to_write_them():
    reads = []

    class Counted(v._ViewResult):
        _view_type_name = "custom"

        @property
        def _sub_results(self):
            reads.append(len(reads))
            return {"mine": Part(len(reads))}

    assert Counted(1)._serialize()["mine"] == 5 and len(reads) == 5


def test_validation_reaches_every_part_in_order():
    log = []
    result = custom_result([("a", Part(1, log)), ("b", Part(2, log))])
    assert result._validate(None, "get_view") is None
    assert log == [("validate", None, "get_view"), ("validate", None, "get_view")]
    with pytest.raises(TypeError, match="Argument 'method_name' has incorrect type"):
        result._validate(None, 3)


def test_abstract_members():
    class Incomplete(v._ViewResult):
        _view_type_name = "x"

    with pytest.raises(TypeError):
        Incomplete(1)
    with pytest.raises(NotImplementedError, match="ABC"):
        v._ViewResult._view_type_name.fget(None)
    with pytest.raises(NotImplementedError):
        v._SubResult._serialize(None)
    assert v._SubResult._validate(Part(1), None, None) is None


def test_no_envelope_carries_a_bare_nan():
    inner = {"values": [1.0, math.nan, (math.inf, 2)], "ok": 3}
    parts = OrderedDict(mine=Part({"nested": inner, "x": -math.inf}))
    envelope = custom_result(parts.items())._serialize()
    assert json.dumps(envelope, allow_nan=False)
    assert envelope["mine"] == {"nested": {"values": [1.0, None, (None, 2)], "ok": 3}, "x": None}
    assert inner["values"][1] is not None, "the app's own values are left as they were"


def test_data_values_that_are_not_finite_are_null_in_the_envelope():
    envelope = v.DataResult(v.DataGroup(a=v.DataItem("a", math.nan, v.DataGroup(v.DataItem("b", math.inf)))))
    rows = json.loads(json.dumps(envelope._serialize(), allow_nan=False))["data"]
    assert rows[0]["value"] is None and rows[0]["display_value"] == "nan"
    assert rows[0]["children"][0]["value"] is None and rows[0]["children"][0]["display_value"] == "inf"


def test_clean_content_is_passed_on_as_it_is():
    content = {"a": [1, 2.5, {"b": "c"}]}
    assert custom_result([("mine", Part(content))])._serialize()["mine"] is content


# ---------------------------------------------------------------------------------------------
# Data results


def tree(depth):
    group = v.DataGroup(v.DataItem("leaf", 1))
    for level in range(depth - 1):
        group = v.DataGroup(v.DataItem(f"level {level}", 2, group))
    return group


@pytest.mark.parametrize("group, depth", [
    (v.DataGroup(), 1),
    (v.DataGroup(v.DataItem("a", 1), v.DataItem("b", 2, v.DataGroup())), 1),
    (tree(2), 2),
    (tree(3), 3),
    (v.DataGroup(v.DataItem("deep", 1, tree(2)), v.DataItem("flat", 2)), 3),
    (tree(5), 5),
])
def test_depth(group, depth):
    assert v._DataSubResult._get_maximum_data_depth(group) == depth


def test_data_envelope_and_depth_limit():
    envelope = v.DataResult(tree(3))._serialize()
    assert list(envelope) == ["view_type", "version", "status", "error_message", "data"]
    assert envelope["view_type"] == "data" and envelope["data"] == tree(3)._serialize()
    with pytest.raises(ValueError) as info:
        v.DataResult(tree(4))._serialize()
    assert str(info.value) == "Data is not allowed to have more than 3 levels of depth. Currently: 4"


def test_a_data_group_holding_itself_is_refused_without_a_crash():
    group = v.DataGroup()
    group["loop"] = v.DataItem("loop", 1, v.DataGroup(v.DataItem("x", 1)))
    group["loop"]._subgroup = group
    with pytest.raises(RecursionError):
        v.DataResult(group)._serialize()


def test_a_data_result_reflects_later_changes():
    result = v.DataResult(v.DataGroup())
    result.data = v.DataGroup(v.DataItem("a", 1))
    assert len(result._serialize()["data"]) == 1


SUMMARY = v.Summary(
    length=v.SummaryItem("Length", float, "get_data_view", "output_item_1", suffix="m"),
    nested=v.SummaryItem("Inner", float, "get_data_view", "a.b"),
    first=v.SummaryItem("First", str, "get_data_view", "pos0"),
    other=v.SummaryItem("Other", float, "get_other_view", "missing"),
    param=v.SummaryItem("Param", float, "parametrization", "missing.too"),
)


def test_summary_check_finds_rows_by_path():
    data = v.DataGroup(output_item_1=v.DataItem("Length", 2.0, suffix="m"),
                       a=v.DataItem("A", None, v.DataGroup(b=v.DataItem("B", 3))))
    summary = v.Summary(length=SUMMARY["length"], nested=SUMMARY["nested"], other=SUMMARY["other"],
                        param=SUMMARY["param"])
    v.DataResult(data)._validate(summary, "get_data_view")
    v.DataResult(v.DataGroup(v.DataItem("x", "text")))._validate(v.Summary(first=SUMMARY["first"]), "get_data_view")


@pytest.mark.parametrize("data, message", [
    (v.DataGroup(a=v.DataItem("A", 1)), "Missing key `output_item_1` for summary"),
    (v.DataGroup(output_item_1=v.DataItem("L", 1, suffix="m"), a=v.DataItem("A", 1)), "Missing key `a.b` for summary"),
    (v.DataGroup(output_item_1=v.DataItem("L", "long", suffix="m")), "different type"),
])
def test_summary_check_errors(data, message):
    summary = v.Summary(length=SUMMARY["length"], nested=SUMMARY["nested"])
    with pytest.raises(ValueError, match=message):
        v.DataResult(data)._validate(summary, "get_data_view")


def test_summary_check_warns_and_goes_on():
    data = v.DataGroup(output_item_1=v.DataItem("L", 2.0), a=v.DataItem("A", 1, v.DataGroup(b=v.DataItem("B", 3))))
    with pytest.warns(UserWarning, match="has no suffix"):
        v.DataResult(data)._validate(v.Summary(length=SUMMARY["length"], nested=SUMMARY["nested"]), "get_data_view")


def test_summary_check_without_a_summary_or_a_method_name():
    v.DataResult(v.DataGroup())._validate(None, "get_data_view")
    v.GeometryAndDataResult([], v.DataGroup())._validate(None, None)
    absent = v.Summary(x=v.SummaryItem("X", float, None, "x"))
    with pytest.raises(ValueError, match="Missing key `x` for summary"):
        v.DataResult(v.DataGroup())._validate(absent, None)
    v.DataResult(v.DataGroup())._validate(absent, "get_data_view")
