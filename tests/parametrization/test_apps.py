"""Whole app parametrizations: static and evaluated editor descriptions and submitted parameters."""
import json

import pytest
from munch import Munch

import lumora.parametrization as p
from lumora.core import UserException


def total_load(params, entity_id, **kwargs):
    loads = params.step_2
    return loads.crowd * params.step_1.general.span + sum(v.axle_load for v in loads.vehicles)


class Footbridge(p.Parametrization):
    step_1 = p.Step("Geometry", views="view_geometry", next_label="To loads")
    step_1.general = p.Tab("General")
    step_1.general.span = p.NumberField("Span", suffix="m", default=20, min=5, max=60, step=0.5)
    step_1.general.width = p.NumberField("Deck width", suffix="m", default=3, min=1.5,
                                         max=p.Lookup("step_1.general.span"))
    step_1.general.material = p.OptionField("Material", ["steel", "timber"], default="steel")
    step_1.general.details = p.Section("Details")
    step_1.general.details.railing = p.BooleanField("Railing", default=True)
    step_1.general.details.railing_height = p.NumberField(
        "Railing height", suffix="m", visible=p.Lookup("step_1.general.details.railing"))
    step_1.general.details.note = p.Text("Heights are measured from the deck.")
    step_2 = p.Step("Loads", views=["view_loads", "view_geometry"], previous_label="Back")
    step_2.crowd = p.NumberField("Crowd load", suffix="kN/m", default=5)
    step_2.vehicles = p.DynamicArray("Service vehicles", max=2, row_label="Vehicle")
    step_2.vehicles.name = p.TextField("Name")
    step_2.vehicles.axle_load = p.NumberField("Axle load", suffix="kN", min=0)
    step_2.total = p.OutputField("Total load", value=total_load, suffix="kN")
    step_2.check = p.ActionButton("Check", method="run_check")


def number(name, path, ui_name, suffix, default=None, options=None, step=None, visible=None):
    element = {"name": name, "description": None, "parametrization_path": path, "type": "number", "ui_name": ui_name,
               "prefix": None, "suffix": suffix, "options": options or {}, "default": default, "num_decimals": None,
               "flex": None, "visible": visible, "callback_exceptions": []}
    if step is not None:
        element["step"] = step
    element["variant"] = "standard"
    return element


FOOTBRIDGE_STATIC = [
    {"title": "Geometry", "type": "step", "name": "step_1", "description": None, "parametrization_path": "step_1",
     "content": [
         {"title": "General", "type": "tab", "name": "step_1.general", "description": None,
          "parametrization_path": "step_1.general", "content": [
              number("step_1.general.span", "step_1.general.span", "Span", "m", 20, {"min": 5, "max": 60}, 0.5),
              number("step_1.general.width", "step_1.general.width", "Deck width", "m", 3, {"min": 1.5}),
              {"name": "step_1.general.material", "description": None, "parametrization_path": "step_1.general.material",
               "type": "select", "ui_name": "Material", "prefix": None, "suffix": None, "options": [],
               "default": "steel", "multiple": False, "flex": None, "visible": None, "callback_exceptions": [],
               "variant": "standard", "autoselect_single_option": False},
              {"title": "Details", "type": "section", "name": "step_1.general.details", "description": None,
               "parametrization_path": "step_1.general.details", "content": [
                   {"name": "step_1.general.details.railing", "description": None,
                    "parametrization_path": "step_1.general.details.railing", "type": "toggle", "ui_name": "Railing",
                    "options": [], "default": True, "flex": None, "alwaysAvailable": False, "visible": None,
                    "callback_exceptions": []},
                   number("step_1.general.details.railing_height", "step_1.general.details.railing_height",
                          "Railing height", "m"),
                   {"type": "text_output", "flex": 100, "visible": None,
                    "parametrization_path": "step_1.general.details.note",
                    "value": "Heights are measured from the deck.", "callback_exceptions": []},
               ]},
          ]},
     ],
     "views": ["view_geometry"], "previous_label": None, "next_label": "To loads"},
    {"title": "Loads", "type": "step", "name": "step_2", "description": None, "parametrization_path": "step_2",
     "content": [
         number("step_2.crowd", "step_2.crowd", "Crowd load", "kN/m", 5),
         {"ui_name": "Service vehicles", "name": "step_2.vehicles", "description": None, "row_label": "Vehicle",
          "parametrization_path": "step_2.vehicles", "type": "DynamicArray", "dynamic": True, "options": {},
          "arrayItems": [
              {"name": "name", "description": None, "parametrization_path": "name", "type": "text", "ui_name": "Name",
               "prefix": None, "suffix": None, "options": [], "default": "", "flex": None, "visible": None,
               "callback_exceptions": []},
              number("axle_load", "axle_load", "Axle load", "kN", options={"min": 0}),
          ],
          "default": [], "visible": None, "callback_exceptions": []},
         {"name": "step_2.total", "description": None, "parametrization_path": "step_2.total", "view": "step_2.total",
          "type": "output", "disabled": None, "ui_name": "Total load", "prefix": None, "suffix": "kN", "options": {},
          "flex": None, "visible": None, "callback_exceptions": []},
         {"name": "step_2.check", "parametrization_path": "step_2.check", "ui_name": "Check", "description": None,
          "method": "run_check", "longpoll": True, "type": "analyse-button", "alwaysAvailable": False, "flex": None,
          "visible": None, "callback_exceptions": []},
     ],
     "views": ["view_loads", "view_geometry"], "previous_label": "Back", "next_label": None},
]

FOOTBRIDGE_PARAMS = {
    "step_1": {"general": {"span": 24.5, "width": 30, "material": "timber",
                           "details": {"railing": False, "railing_height": None}}},
    "step_2": {"crowd": 4, "vehicles": [{"name": "Sweeper", "axle_load": 20}, {"name": "Ambulance", "axle_load": 35}],
               "total": 1},
}


# The evaluated description reports the deck wider than the span; a submission must respect it.
SUBMITTED = json.loads(json.dumps(FOOTBRIDGE_PARAMS))
SUBMITTED["step_1"]["general"]["width"] = 3


def evaluated_footbridge():
    """The static description with every constraint evaluated for FOOTBRIDGE_PARAMS."""
    expected = json.loads(json.dumps(FOOTBRIDGE_STATIC))
    general = expected[0]["content"][0]["content"]
    for element in (expected[0], expected[0]["content"][0], general[3], expected[1]):
        element.pop("visible", None)
    general[0].update(visible=True)
    general[1].update(visible=True, options={"min": 1.5, "max": 24.5})
    general[2].update(visible=True, options=[{"label": "steel", "value": "steel", "visible": True},
                                             {"label": "timber", "value": "timber", "visible": True}])
    details = general[3]["content"]
    details[0].update(visible=True)
    details[1].update(visible=False)
    details[2].update(visible=True)
    loads = expected[1]["content"]
    loads[0].update(visible=True)
    array = loads[1]
    array["arrayItems"][0].update(visible=[True, True])
    array["arrayItems"][1].update(visible=[True, True], options={"min": 0})
    array.update(options={"max": 2}, visible=True)
    loads[2].update(visible=True, options={"value": 4 * 24.5 + 55})
    loads[3].update(visible=True)
    return expected


def test_footbridge_static_description():
    assert Footbridge()._generate_entity_type() == FOOTBRIDGE_STATIC


def test_footbridge_evaluated_description():
    result = Footbridge(width=60)._generate(Munch.fromDict(FOOTBRIDGE_PARAMS), 7, "Footbridge")
    assert result["parametrization"] == evaluated_footbridge()
    assert result["callback_exceptions"] == []
    assert result["constraint_violations"] == [{"label": "Deck width", "parametrization_path": "step_1.general.width"}]
    assert json.dumps(result)  # JSON-ready


def test_footbridge_submitted_params():
    with pytest.raises(ValueError, match="^NumberField value 30 is higher than maximum 24.5$"):
        Footbridge()._create_valid_params(FOOTBRIDGE_PARAMS)
    valid = Footbridge()._create_valid_params(dict(SUBMITTED, url="https://x", name="Footbridge"))
    assert valid == {
        "step_1": {"general": {"span": 24.5, "width": 3, "material": "timber", "details": {"railing": False}}},
        "step_2": {"crowd": 4, "vehicles": [{"name": "Sweeper", "axle_load": 20},
                                            {"name": "Ambulance", "axle_load": 35}], "total": 1},
        "url": "https://x", "name": "Footbridge"}


@pytest.mark.parametrize("change, error, message", [
    (lambda s: s["step_1"]["general"].update(span=4), ValueError, "NumberField value 4 is lower than minimum 5"),
    (lambda s: s["step_1"]["general"].update(material="concrete"), ValueError,
     "OptionField value concrete is not a valid option"),
    (lambda s: s["step_2"]["vehicles"][0].update(axle_load=-1), ValueError,
     "NumberField value -1 is lower than minimum 0"),
    (lambda s: s["step_2"]["vehicles"][1].update(name=5), ValueError, "TextField value 5 is not a string but <class 'int'>"),
    (lambda s: s["step_2"].pop("crowd"), p._ParamNotFoundError, ""),
    (lambda s: s["step_2"].update(total=None), p._ParamNotFoundError, ""),
])
def test_footbridge_refused_params(change, error, message):
    submitted = json.loads(json.dumps(SUBMITTED))
    change(submitted)
    with pytest.raises(error) as caught:
        Footbridge()._create_valid_params(submitted)
    assert str(caught.value) == message


# ------------------------------------------------------------------------------------------
# A soil investigation app: pages, a table, a dynamic array with row lookups, computed options,
# a map point and a download button with a map selection.

def boreholes(params, **kwargs):
    layers = params["site"]["layers"]  # checks of submitted params give the callbacks plain maps
    if not layers:
        raise UserException("Add a layer first")
    return [layer["soil"] for layer in layers]


class Investigation(p.Parametrization):
    site = p.Page("Site", views=["view_map"])
    site.location = p.GeoPointField("Location")
    site.layers = p.DynamicArray("Layers", min=1, default=[{"top": 0, "bottom": 2, "soil": "clay"}])
    site.layers.top = p.NumberField("Top")
    site.layers.bottom = p.NumberField("Bottom", min=p.RowLookup("top"))
    site.layers.soil = p.OptionField("Soil", ["clay", "sand", "peat"])
    site.governing = p.AutocompleteField("Governing layer", boreholes)
    site.samples = p.Table("Samples")
    site.samples.depth = p.NumberField("Depth")
    site.samples.label = p.TextField("Label")
    site.notes = p.HiddenField("Notes", "internal.notes")
    report = p.Page("Report")
    report.download = p.DownloadButton("Download", "get_report",
                                       interaction=p.MapSelectInteraction("view_map", selection=["boreholes"],
                                                                          max_select=3))


INVESTIGATION_PARAMS = {
    "site": {"location": {"lat": 52.1, "lon": 5.2},
             "layers": [{"top": 0, "bottom": 2, "soil": "clay"}, {"top": 2, "bottom": 1.5, "soil": "sand"}],
             "governing": "sand", "samples": [{"depth": 1.0, "label": "S1"}]},
    "internal": {"notes": {"by": "engineer"}},
    "report": {},
}


def test_investigation_descriptions(logged):
    static = Investigation()._generate_entity_type()
    site, report = static
    assert [e.get("name") for e in site["content"]] == ["site.location", "site.layers", "site.governing", "site.samples",
                                                        "internal.notes"]
    assert site["content"][1]["default"] == [{"top": 0, "bottom": 2, "soil": "clay"}]
    assert site["content"][3]["column_fields"][0]["name"] == "depth"
    assert site["content"][4] == {"name": "internal.notes", "parametrization_path": "site.notes", "type": "hidden",
                                  "ui_name": "Notes"}
    assert report["content"][0]["interaction"] == {"type": "map_select", "view": "view_map", "include": ["boreholes"],
                                                  "min_select": 1, "max_select": 3}

    result = Investigation()._generate(Munch.fromDict(INVESTIGATION_PARAMS), 1, "Site A")
    site = result["parametrization"][0]["content"]
    assert site[1]["arrayItems"][1]["options"] == {"min": [0, 2]} and site[1]["options"] == {"min": 1}
    assert site[2]["options"] == [{"label": "clay", "value": "clay", "visible": True},
                                  {"label": "sand", "value": "sand", "visible": True}]
    assert result["constraint_violations"] == [] and result["callback_exceptions"] == []

    empty = Munch.fromDict(dict(INVESTIGATION_PARAMS, site=dict(INVESTIGATION_PARAMS["site"], layers=[])))
    result = Investigation()._generate(empty, 1, "Site A")
    assert result["callback_exceptions"] == [
        {"label": "Governing layer", "parametrization_path": "site.governing", "message": "Add a layer first"}]
    assert result["constraint_violations"] == [
        {"label": "Layers", "parametrization_path": "site.layers"},
        {"label": "Governing layer", "parametrization_path": "site.governing"}]
    assert len(logged()) == 1


def test_investigation_submitted_params():
    with pytest.raises(ValueError, match="^NumberField value 1.5 is lower than minimum 2$"):
        Investigation()._create_valid_params(INVESTIGATION_PARAMS)
    submitted = json.loads(json.dumps(INVESTIGATION_PARAMS))
    submitted["site"]["layers"][1]["bottom"] = 4
    submitted["site"]["layers"][1]["colour"] = "grey"
    assert Investigation()._create_valid_params(submitted) == {
        "site": {"location": {"lat": 52.1, "lon": 5.2},
                 "layers": [{"top": 0, "bottom": 2, "soil": "clay"}, {"top": 2, "bottom": 4, "soil": "sand"}],
                 "governing": "sand", "samples": [{"depth": 1.0, "label": "S1"}]},
        "internal": {"notes": {"by": "engineer"}}}
    # The table keeps a submitted value of any shape for its columns to deal with.
    submitted["site"]["samples"] = {"depth": 1}
    assert Investigation()._create_valid_params(submitted)["site"]["samples"] == {"depth": 1}


# ------------------------------------------------------------------------------------------
# Rules of the whole parametrization

def test_empty_and_underscore_only_parametrizations():
    class Empty(p.Parametrization):
        _options = [1, 2]

    for cls in (p.Parametrization, Empty):
        assert cls()._generate_entity_type() == []
        assert cls()._generate({}, 1, "e") == {"parametrization": [], "callback_exceptions": [],
                                                "constraint_violations": []}
        assert cls()._create_valid_params({"url": "u", "x": 1}) == {"url": "u"}


def test_declaration_order_is_the_editor_order():
    class Ordered(p.Parametrization):
        c = p.TextField("C")
        a = p.TextField("A")
        b = p.LineBreak()
        d = p.Text("static")

    assert [e.get("name", e["type"]) for e in Ordered()._generate_entity_type()] == ["c", "a", "lineBreak",
                                                                                     "text_output"]
    # The containers do not ask a static text: whatever is submitted at its location is left out.
    for submitted in ({"c": "1", "a": "2"}, {"c": "1", "a": "2", "d": "x"}):
        assert Ordered()._create_valid_params(submitted) == {"c": "1", "a": "2"}


@pytest.mark.parametrize("reserved", ["name", "filename"])
def test_reserved_field_names(reserved):
    class Top(p.Parametrization):
        tab = p.Tab("T")
        tab.x = p.TextField("X", reserved)

    with pytest.raises(ValueError) as error:
        Top()._generate_entity_type()
    assert str(error.value) == f"Not allowed to use '{reserved}' as field name."
    assert Top()._generate({reserved: "a"}, 1, "e")["constraint_violations"] == []
    assert Top()._create_valid_params({reserved: "a"}) == {reserved: "a"}


def test_platform_entries_replace_validated_values():
    class WithUrl(p.Parametrization):
        url = p.Tab("Url")
        url.page = p.TextField("Page")

    submitted = {"url": {"page": "index", "extra": 1}, "_is_processed": True}
    valid = WithUrl()._create_valid_params(submitted)
    assert valid == submitted and valid["url"] is submitted["url"]


@pytest.mark.parametrize("width, error, message", [
    (19, ValueError, "Parametrization input argument 'width' should be between 20 and 80."),
    (81, ValueError, "Parametrization input argument 'width' should be between 20 and 80."),
    (True, TypeError, "Parametrization input argument 'width' should be of type 'int'."),
    (40.0, TypeError, "Parametrization input argument 'width' should be of type 'int'."),
    ("40", TypeError, "Parametrization input argument 'width' should be of type 'int'."),
])
def test_widths(width, error, message):
    with pytest.raises(error) as caught:
        p.Parametrization(width=width)
    assert str(caught.value) == message
    assert (p.Parametrization(width=20)._width, p.Parametrization(width=80)._width, p.Parametrization()._width) == (
        20, 80, None)
    with pytest.raises(TypeError):
        p.Parametrization(40)


def test_argument_checks():
    with pytest.raises(TypeError, match=r"^Argument 'params' has incorrect type \(expected dict, got Munch\)$"):
        Footbridge()._create_valid_params(Munch())
    with pytest.raises(TypeError, match=r"^Argument 'parametrization' has incorrect type \(expected list, got tuple\)$"):
        Footbridge()._validate_field_name(())
    with pytest.raises(TypeError, match=r"expected list, got dict"):
        Footbridge()._validate_field_name([{"name": "a", "content": {}}])
    with pytest.raises(TypeError, match=r"^Argument 'entity_name' has incorrect type"):
        Footbridge()._generate({}, 1, 5)


def test_non_element_attributes_fail_the_descriptions():
    class Broken(p.Parametrization):
        value = 5

    with pytest.raises(AttributeError):
        Broken()._generate_entity_type()
    assert Broken()._create_valid_params({}) == {}
