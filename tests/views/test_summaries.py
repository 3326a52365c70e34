"""Summary items and summaries: item types, limits, source checks and serialised forms."""
from collections import OrderedDict

import pytest

from lumora.errors import SummaryError
from lumora.views import Summary, SummaryItem


def item(label="Length", item_type=float, source="parametrization", path="geometry.length", **kwargs):
    return SummaryItem(label, item_type, source, path, **kwargs)


@pytest.mark.parametrize("item_type, stored", [(str, "str"), (float, "number")])
def test_item_types(item_type, stored):
    assert item(item_type=item_type)._serialize()["type"] == stored


def test_the_integer_type_warns_and_is_a_number():
    with pytest.warns(UserWarning) as caught:
        serialized = item(item_type=int)._serialize()
    assert [str(w.message) for w in caught] == [
        "SummaryItem type 'int' will be treated as floating type, please use 'float' instead."]
    assert serialized["type"] == "number"


@pytest.mark.parametrize("item_type, shown", [("str", "str"), (bool, "<class 'bool'>"), (None, "None"),
                                             ([str], "[<class 'str'>]")])
def test_other_item_types_are_refused(item_type, shown):
    with pytest.raises(SummaryError) as info:
        item(item_type=item_type)
    assert str(info.value) == (f"Invalid summary item type: {shown}, should be one of: "
                               "[<class 'str'>, <class 'float'>, <class 'int'>]. E.g. item_type=str.")


@pytest.mark.parametrize("argument", ["label", "source", "value_path", "suffix", "prefix"])
def test_text_arguments_are_type_tested(argument):
    kwargs = {"label": "a", "item_type": str, "source": "parametrization", "value_path": "a", argument: 1}
    with pytest.raises(TypeError, match=f"Argument '{argument}' has incorrect type"):
        SummaryItem(**kwargs)


def test_suffix_and_prefix_are_keyword_only():
    with pytest.raises(TypeError):
        SummaryItem("a", str, "parametrization", "a", "m")


def test_serialised_summary():
    summary = Summary(length=item(suffix="m", prefix="~"), cost=item("Cost", float, "get_data_view", "costs.total",
                                                                     prefix="€"))
    assert list(summary) == ["length", "cost"]
    assert summary._serialize() == [
        {"key": "length", "label": "Length", "type": "number", "view_method": "parametrization",
         "value_path": "geometry.length", "suffix": "m", "prefix": "~"},
        {"key": "cost", "label": "Cost", "type": "number", "view_method": "get_data_view",
         "value_path": "costs.total", "suffix": "", "prefix": "€"},
    ]
    assert [list(entry) for entry in summary._serialize()][0] == [
        "key", "label", "type", "view_method", "value_path", "suffix", "prefix"]
    assert Summary()._serialize() == []


def test_six_items_at_most():
    assert len(Summary(**{f"i{k}": item() for k in range(6)})) == 6
    with pytest.raises(SummaryError) as info:
        Summary(**{f"i{k}": item() for k in range(7)})
    assert str(info.value) == "Maximum 6 items in a summary"
    with pytest.raises(TypeError):
        Summary(item())


def test_sources_must_be_the_parametrization_or_a_view_method():
    views = OrderedDict(get_data_view=object())
    Summary(a=item(source="parametrization"), b=item(source="get_data_view"))._validate(views)
    item(source="parametrization")._validate("a", OrderedDict())
    with pytest.raises(SummaryError) as info:
        Summary(a=item(source="get_data_view"), b=item(source="get_other_view"))._validate(views)
    assert str(info.value) == "Source 'get_other_view' of summary item 'b' is not defined in controller."


def test_a_serialised_item_holding_key_is_refused():
    class Keyed(SummaryItem):
        def _serialize(self):
            return {"key": "x"}

    with pytest.raises(SummaryError) as info:
        Summary(a=Keyed("a", str, "parametrization", "a"))._serialize()
    assert str(info.value) == 'Not allowed to have a key named "key" in serialized SummaryItem.'
