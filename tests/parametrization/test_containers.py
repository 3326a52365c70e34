"""Attribute groups, layout groups, dynamic arrays, tables, buttons and interactions."""
import copy
import inspect
import pickle

import pytest
from munch import Munch

import lumora.parametrization as p
from lumora.core import UserException

E = {"entity_id": 3, "entity_name": "Bridge"}


def failing(exc):
    def callback(params, **kwargs):
        raise exc

    return callback


# ------------------------------------------------------------------------------------------
# Attribute groups

def test_members_keep_their_order():
    group = p.Tab("t")
    group.b, group.a, group.c = 1, 2, 3
    group.a = 4
    assert list(group._attrs) == ["_title", "_description", "b", "a", "c"] and group.a == 4
    assert group._attrs is group.__dict__["_attrs"] and "a" not in group.__dict__
    with pytest.raises(AttributeError) as error:
        group.missing
    assert str(error.value) == "missing" and error.value.__cause__ is None
    assert isinstance(error.value.__context__, KeyError) and error.value.__suppress_context__
    assert getattr(group, "missing", None) is None and not hasattr(group, "missing")
    group._generate = 5
    assert callable(group._generate)


def test_groups_copy_and_pickle():
    tab = p.Tab("Tab")
    tab.x = p.TextField("X")
    assert list(copy.deepcopy(tab)._attrs) == ["_title", "_description", "x"]
    assert pickle.loads(pickle.dumps(tab))._title == "Tab"
    bare = p.Tab.__new__(p.Tab)
    with pytest.raises(AttributeError, match="_attrs"):
        bare.anything
    with pytest.raises(AttributeError, match="_attrs"):
        bare.anything = 1


# ------------------------------------------------------------------------------------------
# Layout groups

def test_group_descriptions_and_locations():
    tab = p.Tab("Tab 1", description="tip")
    tab.input_1 = p.TextField("In 1")
    tab.section_1 = p.Section("Section 1")
    tab.section_1.input_2 = p.NumberField("In 2")
    tab._hidden_setting = p.TextField("never shown")
    element = tab._generate_entity_type("tab_1")
    assert list(element) == ["title", "type", "name", "description", "parametrization_path", "content"]
    assert (element["title"], element["type"], element["name"], element["description"]) == ("Tab 1", "tab", "tab_1", "tip")
    assert [e["name"] for e in element["content"]] == ["tab_1.input_1", "tab_1.section_1"]
    assert element["content"][1]["content"][0]["name"] == "tab_1.section_1.input_2"
    assert tab._validate("tab_1", {"tab_1": {"input_1": "a", "section_1": {"input_2": 5}, "_hidden_setting": "z"}},
                         {}) == {"tab_1": {"input_1": "a", "section_1": {"input_2": 5}, "_hidden_setting": "z"}}


def test_pages_and_steps():
    page = p.Page("Page 1", views="view_data")
    page.x = p.NumberField("X")
    element = page._generate_entity_type("page_1")
    assert list(element)[-1] == "views" and element["views"] is page._views == ["view_data"]
    step = p.Step("Step 1", views=("view_map", "view_data"), previous_label="Back")
    assert list(step._generate_entity_type("s"))[-3:] == ["views", "previous_label", "next_label"]
    assert step._generate_entity_type("s")["views"] == ["view_map", "view_data"]
    assert p.Page("p", views="")._views == [""] and p.Page("p")._views == [] and p.Page("p", views=[1, 2])._views == [1, 2]
    with pytest.raises(TypeError) as error:
        p.Page("p", views=5)
    assert str(error.value) == "Page/Step input 'views' should be of type 'str' or 'Sequence[str]', got <class 'int'>"
    assert error.value.__cause__ is None and error.value.__suppress_context__
    assert "not iterable" in str(error.value.__context__)
    result = page._generate("page_1", Munch(page_1=Munch(x=1)), **E)
    assert result["parametrization"]["views"] == ["view_data"] and result["parametrization"]["content"][0]["visible"]


@pytest.mark.parametrize("make, message", [
    (lambda: p.Tab("Tab 1", description="x" * 201),
     "The 'description' in tab 'Tab 1' exceeds the maximum number of characters (201 / 200)"),
    (lambda: p.Section(None, description="x" * 201),
     "The 'description' in section 'None' exceeds the maximum number of characters (201 / 200)"),
    (lambda: p.Step("Step 1", previous_label="x" * 31),
     "The 'previous_label' in step 'Step 1' exceeds the maximum number of characters (31 / 30)"),
    (lambda: p.Step("Step 1", description="d" * 201, previous_label="x" * 31),
     "The 'description' in step 'Step 1' exceeds the maximum number of characters (201 / 200)"),
    (lambda: p.Step("Step 1", next_label="x" * 31),
     "The 'next_label' in step 'Step 1' exceeds the maximum number of characters (31 / 30)"),
])
def test_group_text_limits(make, message):
    with pytest.raises(ValueError) as error:
        make()
    assert str(error.value) == message
    p.Tab("t", description="x" * 200)
    p.Step("s", previous_label="x" * 30)


@pytest.mark.parametrize("outer, inner, location, message", [
    (p.Page, p.Step, "page_1", "Not allowed to add a Page/Step as attribute of a Page/Step ('page_1.inner')"),
    (p.Tab, p.Tab, "tab_1", "Not allowed to add a Tab as attribute of a Tab ('tab_1.inner')"),
    (p.Tab, p.Page, "tab_1", "Not allowed to add a Page/Step as attribute of a Tab ('tab_1.inner')"),
    (p.Section, p.Section, "tab_1.section_1",
     "Not allowed to add a Section as attribute of a Section ('tab_1.section_1.inner')"),
    (p.Section, p.Step, "s", "Not allowed to add a Page/Step as attribute of a Section ('s.inner')"),
    (p.Section, p.Tab, None, "Not allowed to add a Tab as attribute of a Section ('None.inner')"),
])
def test_nesting_rules(outer, inner, location, message):
    group = outer("Outer")
    group.field = p.TextField("F")
    group.inner = inner("Inner")
    for describe in (lambda: group._generate_entity_type(location),
                     lambda: group._generate(location, {}, **E)):
        with pytest.raises(TypeError) as error:
            describe()
        assert str(error.value) == message
    params = p._add_key_recursive({}, f"{location}.field", "x")
    assert group._validate(location, params, {}) == params


def test_allowed_nesting():
    page = p.Page("P")
    page.tab = p.Tab("T")
    page.tab.section = p.Section("S")
    page.tab.section.field = p.TextField("F")
    assert page._generate_entity_type("page")["content"][0]["content"][0]["content"][0]["name"] == "page.tab.section.field"


def test_groups_ask_only_value_carrying_elements():
    class MyOutput(p.OutputField):
        pass

    tab = p.Tab("T")
    tab.text = p.Text("Hello")
    tab.line = p.LineBreak()
    tab.button = p.ActionButton("Go", "go")
    tab.output = p.OutputField("Out")
    tab.derived = MyOutput("Derived")
    tab.hidden = p.HiddenField("Hidden")
    params = {"t": {"text": "kept", "output": 1, "hidden": [1], "derived": 2}}
    assert tab._validate("t", params, {}) == {"t": {"output": 1, "hidden": [1]}}
    with pytest.raises(TypeError):
        tab._validate("t", p.Munch(params), {})


def test_group_failures_are_joined_in_depth_first_order(logged):
    tab = p.Tab("T")
    tab.first = p.NumberField("First", visible=failing(UserException("one")))
    tab.section = p.Section("S")
    tab.section.second = p.NumberField("Second", min=failing(UserException("two")))
    tab.third = p.NumberField("Third", max=1)
    result = tab._generate("t", Munch(t=Munch(section=Munch(second=1), third=5)), **E)
    assert [r["message"] for r in result["callback_exceptions"]] == ["one", "two"]
    assert result["constraint_violations"] == [{"label": "Third", "parametrization_path": "t.third"}]


def test_the_abstract_group():
    group = p._Group("g")
    with pytest.raises(NotImplementedError) as error:
        group._type
    assert str(error.value) == ""
    with pytest.raises(NotImplementedError):
        group._specific_validation("g")
    assert isinstance(p.Step("s"), (p.Page, p._Group, p._AttrGroup)) and not isinstance(p.Tab("t"), p.Page)


# ------------------------------------------------------------------------------------------
# Dynamic arrays

def layers():
    array = p.DynamicArray("Layers", min=1, max=3, row_label="Layer")
    array.depth = p.NumberField("Depth", min=p.RowLookup("top"))
    array.top = p.NumberField("Top")
    array.line = p.LineBreak()
    array.soil = p.OptionField("Soil", ["clay", "sand"])
    return array


def test_array_settings():
    array = p.DynamicArray("Rows")
    assert list(array._attrs) == ["_ui_name", "_description", "_min", "_max", "_copylast", "_visible", "_default",
                                  "_row_label"]
    assert (array._default, array._visible, array._min, array._copylast, array._row_label) == ([], True, None, None, None)
    rows = [{"a": 1}]
    assert p.DynamicArray("Rows", default=rows)._default is rows
    for kwargs, message in (({"row_label": "x" * 31}, "The 'row_label' in DynamicArray 'Rows' exceeds the maximum "
                                                     "number of characters (31 / 30)"),
                            ({"description": "x" * 201}, "The 'description' in DynamicArray 'Rows' exceeds the "
                                                         "maximum number of characters (201 / 200)")):
        with pytest.raises(ValueError) as error:
            p.DynamicArray("Rows", **kwargs)
        assert str(error.value) == message
    with pytest.raises(TypeError, match="^Signature of callback function '<lambda>' in field 'Rows'"):
        p.DynamicArray("Rows", visible=lambda params, **kw: True)
    with pytest.raises(TypeError):
        p.DynamicArray("Rows", None, None, None, True, None, "description")


def test_array_static_description():
    element = layers()._generate_entity_type("geo.layers")
    assert list(element) == ["ui_name", "name", "description", "row_label", "parametrization_path", "type", "dynamic",
                             "options", "arrayItems", "default", "visible", "callback_exceptions"]
    assert (element["type"], element["dynamic"], element["options"], element["row_label"]) == (
        "DynamicArray", True, {}, "Layer")
    assert [item.get("name") for item in element["arrayItems"]] == ["depth", "top", None, "soil"]
    assert element["arrayItems"][2] == {"type": "lineBreak"}
    assert p.DynamicArray("R", copylast=False)._generate_entity_type("r")["options"] == {"copylast": False}


@pytest.mark.parametrize("member, message", [
    (p.SetParamsButton("S", "m"), "Action buttons are not allowed in a dynamic array. Please remove field 'rows.x'."),
    (p.HiddenField("H"), "A HiddenField is not allowed in a dynamic array. Please remove field 'rows.x'."),
    (p.OutputField("O"), "An OutputField is not allowed in a dynamic array. Please remove field 'rows.x'."),
    (p.Text("T"), "A Text is not allowed in a dynamic array. Please remove field 'rows.x'."),
    (p.NumberField("N", "a.b"), "Setting 'name' using dot-notation of a field within a dynamic array is not "
                                "supported. Please fix field 'rows.x'."),
])
def test_refused_array_members(member, message):
    array = p.DynamicArray("Rows")
    array.x = member
    for describe in (lambda: array._generate_entity_type("rows"), lambda: array._generate("rows", {"rows": []}, **E)):
        with pytest.raises(ValueError) as error:
            describe()
        assert str(error.value) == message


@pytest.mark.parametrize("member", [p.DynamicArray("Inner"), p.Section("Inner"), p.Page("Inner")])
def test_nested_arrays_and_groups_are_refused_when_declared(member):
    array = p.DynamicArray("Rows")
    with pytest.raises(ValueError, match=r"is not allowed in a dynamic array. Please remove field 'inner' of "
                                         r"dynamic array 'Rows'\.$"):
        array.inner = member
    assert "inner" not in array._attrs
    array._private = member  # settings under "_" names are no members


def test_array_evaluation():
    params = Munch(geo=Munch(layers=[Munch(depth=1, top=2, soil="clay"), Munch(depth=5, top=3, soil="peat")]))
    result = layers()._generate("geo.layers", params, **E)
    element = result["parametrization"]
    assert element["visible"] is True and element["options"] == {"min": 1, "max": 3}
    assert element["arrayItems"][0]["options"] == {"min": [2, 3]} and element["arrayItems"][0]["visible"] == [True, True]
    assert result["constraint_violations"] == [] and result["callback_exceptions"] == []
    too_many = Munch(geo=Munch(layers=[Munch(depth=1, top=0, soil="clay")] * 4))
    assert layers()._generate("geo.layers", too_many, **E)["constraint_violations"] == [
        {"label": "Layers", "parametrization_path": "geo.layers"}]


def test_array_callback_errors_and_default_warnings(logged):
    array = p.DynamicArray("Rows", min=failing(UserException("no minimum")), max=1, default=[{"a": 1}, {"a": 2}],
                           visible=failing(ValueError()))
    array.a = p.NumberField("A", visible=failing(UserException("member")))
    with pytest.warns(UserWarning) as caught:
        result = array._generate("rows", Munch(rows=[Munch(a=1)]), **E)
    assert [str(w.message) for w in caught] == [
        "There are too many default values provided for dynamic array `Rows`. Default values: 2, maximum length 1."]
    element = result["parametrization"]
    assert element["options"] == {"max": 1} and element["visible"] is None
    assert element["callback_exceptions"] == [
        {"label": "Rows", "parametrization_path": "rows", "message": "member"}, {"origin": "min", "message": "no minimum"},
        {"origin": "visible", "message": None}]
    assert [r["message"] for r in result["callback_exceptions"]] == ["member", "no minimum", None]
    assert result["constraint_violations"] == []
    with pytest.warns(UserWarning, match=r"^There are not enough default values provided for dynamic array `R`\. "
                                         r"Default values: 1, minimum length 2\.$"):
        p.DynamicArray("R", min=2, default=[{}])._generate("r", Munch(r=[]), **E)


def test_row_count_handlers(logged):
    array = p.DynamicArray("Rows", min=2, max=3)
    handle = dict(entity_id=1, entity_name="e", param_path="rows")
    assert array._handle_min_constraint({"rows": [1]}, **handle) == (2, None, True)
    assert array._handle_min_constraint({"rows": [1, 2]}, **handle) == (2, None, False)
    assert array._handle_max_constraint({"rows": [1] * 4}, **handle) == (3, None, True)
    assert array._handle_max_constraint({}, **handle) == (3, None, False)
    assert p.DynamicArray("R")._handle_min_constraint({"rows": []}, **handle) == (None, None, False)
    assert p.DynamicArray("R", min=failing(UserException("x")))._handle_min_constraint({}, **handle) == (
        None, {"origin": "min", "message": "x"}, False)
    with pytest.raises(ValueError, match="^'origin' should be 'min' or 'max'$"):
        array._handle_min_max_constraint({}, origin="mid", **handle)


def test_array_rows_are_checked_by_their_members():
    array = layers()
    valid = {"other": 1}
    rows = [{"depth": 4, "top": 2, "soil": "clay", "extra": 1}, {"depth": 3, "top": 3, "soil": "sand"}]
    assert array._validate("layers", {"layers": rows}, valid) is valid
    assert valid == {"other": 1, "layers": [{"depth": 4, "top": 2, "soil": "clay"}, {"depth": 3, "top": 3, "soil": "sand"}]}
    with pytest.raises(ValueError, match="^NumberField value 1 is lower than minimum 2$"):
        array._validate("layers", {"layers": [{"depth": 1, "top": 2, "soil": "clay"}]}, {})
    with pytest.raises(ValueError, match="^Parameter for dynamic array geo.layers does not contain a list$"):
        array._validate("geo.layers", {"geo": {"layers": {}}}, {})
    assert p.DynamicArray("Empty")._validate("e", {"e": [{"a": 1}]}, {}) == {"e": []}


def _hidden_by_callback(params, entity_id, entity_name, **kwargs):
    _hidden_by_callback.seen.append((entity_id, entity_name))
    return False


@pytest.mark.parametrize("visible", [False, p.Lookup("show"), p.IsEqual(p.Lookup("show"), True),
                                     _hidden_by_callback])
@pytest.mark.parametrize("rows", [{}, {"rows": [{"a": 1}, {"a": 2}]}, {"rows": [{"a": -5}]}, {"rows": [{}]},
                                  {"rows": {"a": 1}}, {"rows": None}])
def test_an_invisible_array_stores_no_rows_and_reads_none(visible, rows):
    _hidden_by_callback.seen = []

    class App(p.Parametrization):
        rows = p.DynamicArray("Rows", visible=visible)
        rows.a = p.NumberField("A", min=0)

    assert App()._create_valid_params({"show": False, **rows}) == {"rows": []}
    if visible is _hidden_by_callback:
        assert _hidden_by_callback.seen == [(1, "entity")]


def test_callbacks_checking_submitted_params_get_the_placeholder_entity():
    seen = []

    def shown(params, entity_id, entity_name, **kwargs):
        seen.append((entity_id, entity_name))
        return True

    class App(p.Parametrization):
        rows = p.DynamicArray("Rows", visible=shown)
        rows.a = p.NumberField("A", visible=shown)
        b = p.NumberField("B", visible=shown)

    assert App()._create_valid_params({"rows": [{"a": 1}], "b": 2}) == {"rows": [{"a": 1}], "b": 2}
    assert set(seen) == {(1, "entity")} and len(seen) == 3
    assert str(inspect.signature(App._create_valid_params)) == "(self, params: dict) -> dict"


# ------------------------------------------------------------------------------------------
# Tables

def planets():
    table = p.Table("Input table", default=[{"name": "Earth", "period": 1}])
    table.name = p.TextField("Planet")
    table.period = p.NumberField("Orbital period", suffix="years")
    return table


def test_table_description():
    table = planets()
    assert list(table._attrs)[:8] == ["_ui_name", "_name", "_description", "_prefix", "_suffix", "_default", "_flex",
                                      "_visible"]
    element = table._generate_entity_type("planets")
    assert list(element) == ["name", "description", "parametrization_path", "type", "ui_name", "options", "default",
                             "column_fields", "visible", "callback_exceptions"]
    assert [c["name"] for c in element["column_fields"]] == ["name", "period"] and element["type"] == "table"
    assert p.TableInput is p.Table and isinstance(table, (p.Field, p._AttrGroup))
    assert p.Table("t")._default == []


@pytest.mark.parametrize("column, message", [
    (p.TextField("c", default="x"), "Setting default values of a field within a table is not supported. Default of "
                                    "table field 'c' will be ignored."),
    (p.NumberField("c", flex=5), "Setting a flex value of a field within a table is not supported. Flex of table "
                                 "field 'c' will be ignored."),
    (p.NumberField("c", min=1), "Setting a minimum value of a field within a table is not supported. Min. boundary "
                                "of table field 'c' will be ignored."),
    (p.NumberField("c", max=1), "Setting a maximum value of a field within a table is not supported. Max. boundary "
                                "of table field 'c' will be ignored."),
    (p.BooleanField("c", visible=False), "Setting visibility of a field within a table is not supported. Visibility "
                                         "of table field 'c' will be ignored."),
    (p.AutocompleteField("c", [p.OptionListElement("a", visible=False)]),
     "Setting visibility of an OptionListElement within a table is not supported. Visibility of table field 'c' "
     "options will be ignored."),
    (p.OptionField("c", [1]), "Using a number as an option value within a table is not supported. Please fix field "
                              "'t.c'."),
    (p.DateField("c"), "Field of type '<class 'lumora.parametrization.DateField'>' not allowed in a table, 'c' will "
                       "be ignored."),
])
def test_table_column_warnings(column, message):
    table = p.Table("T")
    table.c = column
    with pytest.warns(UserWarning) as caught:
        table._generate_entity_type("t")
    assert message in [str(w.message) for w in caught]


def test_table_column_errors_and_no_columns():
    table = p.Table("T")
    with pytest.warns(UserWarning, match="^No columns defined on table 't'!$"):
        assert table._generate_entity_type("t")["column_fields"] == []
    table.c = p.OptionField("C", ["a"], autoselect_single_option=True)
    with pytest.raises(ValueError, match=r"^Setting 'autoselect_single_option=True' for an OptionField within a table "
                                         r"is not supported\. Please fix field 't\.c'\.$"):
        table._generate_entity_type("t")
    dotted = p.Table("T")
    dotted.c = p.TextField("C", "a.b")
    with pytest.raises(ValueError, match=r"Please fix field 'None\.c'\.$"):
        dotted._generate_entity_type(None)


def test_table_evaluation(logged):
    table = planets()
    table.kind = p.OptionField("Kind", lambda params, **kwargs: [1, 2])
    table.name._visible = True
    with pytest.warns(UserWarning, match="Using a number as an option value within a table"):
        result = table._generate("planets", Munch(), **E, dynamic_array_name=None)
    assert [c["name"] for c in result["parametrization"]["column_fields"]] == ["name", "period", "kind"]
    failing_table = p.Table("T", visible=failing(UserException("hidden")))
    failing_table.a = p.TextField("A")
    result = failing_table._generate("t", Munch(), **E)
    assert result["parametrization"]["visible"] is None
    assert result["callback_exceptions"] == [{"label": "T", "parametrization_path": "t", "message": "hidden"}]
    inside = failing_table._generate("rows.t", Munch(rows=[]), **E, dynamic_array_name="rows")
    assert inside["callback_exceptions"] == [] and inside["parametrization"]["callback_exceptions"]


@pytest.mark.parametrize("value", [
    None, {"a": 1}, [{"a": 1}, 5], "rows", 3.5, [{"name": "Mars", "odd": 1}], [],
])
def test_table_accepts_every_value(value):
    assert planets()._specific_validation(value) is None
    assert planets()._validate("t", {"t": value}, {}) == {"t": value}


# ------------------------------------------------------------------------------------------
# Buttons and interactions

def test_button_descriptions():
    element = p.DownloadButton("Download file", "get_download_result")._generate_entity_type("download")
    assert element == {"name": "download", "parametrization_path": "download", "ui_name": "Download file",
                       "description": None, "method": "get_download_result", "longpoll": False,
                       "type": "download-button", "alwaysAvailable": False, "flex": None, "visible": None,
                       "callback_exceptions": []}
    assert p.ActionButton("Analysis", "calculation")._generate_entity_type("a")["longpoll"] is True
    button = p.SetParamsButton("Set", "set_a", interaction=p.MapSelectInteraction("my_map_view", selection=["points"]))
    element = button._generate_entity_type("s")
    assert list(element)[-1] == "interaction" and element["type"] == "set-params-button"
    assert element["interaction"] == {"type": "map_select", "view": "my_map_view", "include": ["points"],
                                      "min_select": 1, "max_select": None}
    assert p.AnalyseButton is p.ActionButton and p.OptimiseButton is p.OptimizationButton


def test_button_evaluation(logged):
    assert p.OptimizationButton("O", "o", visible=False)._generate("o", {}, **E) == {
        "parametrization": {"name": "o", "parametrization_path": "o", "ui_name": "O", "description": None,
                            "method": "o", "longpoll": True, "type": "optimise-button", "alwaysAvailable": False,
                            "flex": None, "visible": False, "callback_exceptions": []},
        "callback_exceptions": [], "constraint_violations": []}
    result = p.ActionButton("A", "a", visible=failing(UserException("later")))._generate("tab.a", {}, **E)
    assert result["parametrization"]["visible"] is None
    assert result["parametrization"]["callback_exceptions"] == [{"origin": "visible", "message": "later"}]
    assert result["callback_exceptions"] == [{"label": "A", "parametrization_path": "tab.a", "message": "later"}]


def test_button_declarations():
    with pytest.raises(ValueError) as error:
        p.ActionButton(None, "a", description="x" * 201)
    assert str(error.value) == "The 'description' in button 'None' exceeds the maximum number of characters (201 / 200)"
    with pytest.raises(TypeError, match="^Signature of callback function 'strict' in field 'A'"):
        def strict(params, **kw):
            return True

        p.ActionButton("A", "a", visible=strict, description="x" * 300)
    with pytest.raises(TypeError):
        p.ActionButton("A", "a", True, True)
    with pytest.raises(TypeError):
        p._ActionButton("A", "a", True, True, False, None, None)


@pytest.mark.parametrize("kwargs, message", [
    ({"min_select": 0}, "min_select must be >= 1"), ({"min_select": 3, "max_select": 2}, "max_select must be >= min_select"),
    ({"min_select": 0, "max_select": 0}, "min_select must be >= 1"),
])
def test_interaction_limits(kwargs, message):
    with pytest.raises(ValueError) as error:
        p.MapSelectInteraction("map", **kwargs)
    assert str(error.value) == message
    assert p.MapSelectInteraction("map", selection=[], min_select=1, max_select=1)._serialize() == {
        "type": "map_select", "view": "map", "include": None, "min_select": 1, "max_select": 1}
    with pytest.raises(TypeError):
        p.MapSelectInteraction("map", ["points"])
