"""View decorators: construction checks, descriptions, the wrapper's checks and calls, and
interaction events."""
import pytest

from lumora.errors import ViewError
from lumora import views as v

ALL_DECORATORS = [
    ("GeometryView", "geometry"), ("DataView", "data"), ("GeometryAndDataView", "geometry_and_data"),
    ("SVGView", "image"), ("SVGAndDataView", "image_and_data"), ("GeoJSONView", "geojson"),
    ("GeoJSONAndDataView", "geojson_and_data"), ("MapView", "geojson"), ("MapAndDataView", "geojson_and_data"),
    ("PNGView", "image"), ("PNGAndDataView", "image_and_data"), ("JPGView", "image"),
    ("JPGAndDataView", "image_and_data"), ("WebView", "web"), ("WebAndDataView", "web_and_data"),
    ("PlotlyView", "plotly"), ("PlotlyAndDataView", "plotly_and_data"), ("PDFView", "pdf"),
]


def data_result():
    return v.DataResult(v.DataGroup())


# ---------------------------------------------------------------------------------------------
# Construction and description


@pytest.mark.parametrize("name, view_type", ALL_DECORATORS)
def test_every_decorator_describes_its_view_type(name, view_type):
    decorator = getattr(v, name)("Tab", 2)
    settings = {"view_mode": "3D", "default_shadow": False, "up_axis": [0, 0, 1]} if "Geometry" in name else {}
    assert decorator._serialize() == {"label": "Tab", "duration_guess": 2, "description": None, "update_label": None,
                                      "view_settings": settings, "view_type": view_type}
    assert list(decorator._serialize()) == ["label", "duration_guess", "description", "update_label",
                                            "view_settings", "view_type"]


def test_further_keywords_are_view_settings_in_order():
    view = v.WebView("Tab", 2, description="tip", update_label="Go", zoom=3, theme="dark")
    assert view._serialize()["view_settings"] == {"zoom": 3, "theme": "dark"}
    assert list(view._serialize()["view_settings"]) == ["zoom", "theme"]
    assert (view._description, view._update_label) == ("tip", "Go")


@pytest.mark.parametrize("kwargs, settings", [
    ({}, {"view_mode": "3D", "default_shadow": False, "up_axis": [0, 0, 1]}),
    ({"up_axis": "Y"}, {"view_mode": "3D", "default_shadow": False, "up_axis": [0, 1, 0]}),
    ({"view_mode": "2D"}, {"view_mode": "2D", "default_shadow": False, "up_axis": [0, 0, 1]}),
    ({"view_mode": "4D", "default_shadow": 1}, {"view_mode": "4D", "default_shadow": 1, "up_axis": [0, 0, 1]}),
])
@pytest.mark.parametrize("decorator", [v.GeometryView, v.GeometryAndDataView])
def test_geometry_view_settings(decorator, kwargs, settings):
    view_settings = decorator("3D model", 2, **kwargs)._serialize()["view_settings"]
    assert view_settings == settings and list(view_settings) == ["view_mode", "default_shadow", "up_axis"]


@pytest.mark.parametrize("kwargs, message", [
    ({"up_axis": "Y", "view_mode": "2D"}, "Cannot set 'up_axis' if view_mode is set to '2D'."),
    ({"up_axis": "z"}, "'up_axis' should be 'Y' or 'Z'."),
    ({"up_axis": None}, "'up_axis' should be 'Y' or 'Z'."),
])
def test_geometry_view_up_axis_errors(kwargs, message):
    with pytest.raises(ValueError) as info:
        v.GeometryView("3D model", 2, **kwargs)
    assert str(info.value) == message


def test_geometry_views_take_no_further_keywords():
    with pytest.raises(TypeError):
        v.GeometryView("3D model", 2, zoom=3)
    with pytest.raises(TypeError):
        v.GeometryView("3D model", 2, "tip")


@pytest.mark.parametrize("kwargs, accepted", [
    ({"description": "d" * 200}, True), ({"update_label": "u" * 30}, True),
    ({"description": "d" * 201}, False), ({"update_label": "u" * 31}, False),
])
def test_text_limits(kwargs, accepted):
    if accepted:
        v.DataView("3D model", 2, **kwargs)
        return
    with pytest.raises(ValueError) as info:
        v.DataView("3D model", 2, **kwargs)
    setting, limit = ("description", 200) if "description" in kwargs else ("update_label", 30)
    assert str(info.value) == (f"The '{setting}' in View 3D model exceeds the maximum number of characters "
                               f"({limit + 1} / {limit})")


def test_limits_are_checked_before_the_label():
    with pytest.raises(ValueError) as info:
        v.DataView(None, 2, description="d" * 250)
    assert str(info.value) == "The 'description' in View None exceeds the maximum number of characters (250 / 200)"


@pytest.mark.parametrize("label, duration, message", [
    (None, 2, "Input argument 'label' should be of type string."),
    ("Tab", 2.0, "Input argument 'duration_guess' should be an integer."),
    ("Tab", True, "Input argument 'duration_guess' should be an integer."),
    ("Tab", "2", "Input argument 'duration_guess' should be an integer."),
])
def test_label_and_duration_errors(label, duration, message):
    with pytest.raises(ViewError) as info:
        v.MapView(label, duration)
    assert str(info.value) == message


@pytest.mark.parametrize("kwargs, argument", [
    ({"label": 3}, "label"), ({"description": 3}, "description"), ({"update_label": b"x"}, "update_label"),
    ({"view_mode": 2}, "view_mode"), ({"up_axis": 1}, "up_axis"),
])
def test_text_arguments_are_type_tested(kwargs, argument):
    arguments = {"label": "Tab", "duration_guess": 2, **kwargs}
    with pytest.raises(TypeError, match=f"Argument '{argument}' has incorrect type"):
        v.GeometryView(**arguments)


def test_the_base_view_is_abstract():
    with pytest.raises(TypeError):
        v.View("Tab", 2)


# ---------------------------------------------------------------------------------------------
# The wrapper


def test_a_method_with_self_receives_everything_and_its_result_comes_back():
    seen = []

    class Controller:
        @v.DataView("Data", 2)
        def get_data_view(self, params, **kwargs):
            seen.append((self, params, kwargs))
            return result

    result, controller = data_result(), Controller()
    assert Controller.get_data_view(controller, {"a": 1}, entity_id=4) is result
    assert seen == [(controller, {"a": 1}, {"entity_id": 4})]
    assert isinstance(Controller.get_data_view.__self__, v.DataView)


def test_a_method_without_self_receives_the_keyword_arguments_alone():
    seen = []

    @v.DataView("Data", 2)
    def get_data_view(params=None, **kwargs):
        seen.append((params, kwargs))
        return data_result()

    get_data_view({"a": 1}, entity_id=4)
    get_data_view("x", params="p")
    assert seen == [(None, {"entity_id": 4}), ("p", {})]


def test_a_method_without_self_reached_through_its_controller_gets_no_positional_argument():
    class Controller:
        @v.DataView("Data", 2)
        def get_data_view(params, **kwargs):
            assert params == {"a": 1} and kwargs == {"entity_id": 4}
            return data_result()

    assert isinstance(Controller.get_data_view(Controller(), params={"a": 1}, entity_id=4), v.DataResult)
    with pytest.raises(TypeError, match="params"):
        Controller.get_data_view(Controller(), {"a": 1}, entity_id=4)


@pytest.mark.parametrize("source", [
    "def get_geometry_view(self, params, **options): return None",
    "def get_geometry_view(self, params): return None",
    "def get_geometry_view(self, *args): return None",
])
def test_methods_without_a_kwargs_catch_all_are_refused_on_every_call(source):
    scope = {}
    exec(source, scope)
    wrapper = v.GeometryView("3D model", 2)(scope["get_geometry_view"])
    for _ in range(2):
        with pytest.raises(ViewError) as info:
            wrapper(object(), {})
        assert str(info.value) == ("Signature of view method 'get_geometry_view' should be of format "
                                   "func(self, ..., **kwargs)")


def test_a_catch_all_whose_name_begins_with_kwargs_passes():
    @v.DataView("Data", 2)
    def get_data_view(self, **kwargs_extra):
        return data_result()

    assert isinstance(get_data_view(None), v.DataResult)


def test_the_method_is_not_called_when_its_signature_is_refused():
    called = []

    @v.DataView("Data", 2)
    def view(self):
        called.append(1)

    with pytest.raises(ViewError):
        view(None)
    assert called == []


@pytest.mark.parametrize("decorator, result, accepted", [
    (v.DataView, lambda: v.GeometryResult([]), False),
    (v.DataView, lambda: type("Mine", (v.DataResult,), {})(v.DataGroup()), True),
    (v.MapView, lambda: v.GeoJSONResult({}), False),
    (v.GeoJSONView, lambda: v.MapResult([]), True),
    (v.PNGView, lambda: v.JPGResult(v.File.from_data(b"")), False),
    (v.DataView, lambda: None, False),
])
def test_the_result_type_is_checked(decorator, result, accepted):
    def get_view(self, **kwargs):
        return result()

    wrapper = decorator("Tab", 1)(get_view)
    if accepted:
        assert isinstance(wrapper(None), decorator.result_type)
        return
    with pytest.raises(ViewError) as info:
        wrapper(None)
    assert str(info.value) == f"Result of view method 'get_view' should be of type '{decorator.result_type.__name__}'."


def test_errors_of_the_method_pass_unchanged():
    @v.DataView("Data", 2)
    def get_data_view(self, **kwargs):
        raise KeyError("inner")

    with pytest.raises(KeyError, match="inner"):
        get_data_view(None)


# ---------------------------------------------------------------------------------------------
# Interaction events


def test_event_from_dict():
    class Mine(v.InteractionEvent):
        pass

    ids = [3, "b"]
    event = Mine._from_dict({"type": "map_select", "value": ids, "extra": 1})
    assert type(event) is Mine and event.type == "map_select" and event.value is ids
    assert v.InteractionEvent(None, 5).type is None


@pytest.mark.parametrize("event, error, match", [
    ({"value": [1]}, KeyError, "type"),
    ({"type": "map_select"}, KeyError, "value"),
    (None, TypeError, "not subscriptable"),
    ([("type", 1)], TypeError, "Argument 'event' has incorrect type"),
])
def test_event_from_dict_errors(event, error, match):
    with pytest.raises(error, match=match):
        v.InteractionEvent._from_dict(event)


def test_event_type_is_type_tested():
    with pytest.raises(TypeError, match="Argument 'event_type' has incorrect type"):
        v.InteractionEvent(5, [])
    from collections import OrderedDict
    with pytest.raises(TypeError, match="Argument 'event' has incorrect type"):
        v.InteractionEvent._from_dict(OrderedDict(type="map_select", value=[]))
