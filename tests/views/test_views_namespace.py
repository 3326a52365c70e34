"""The views module's load sequence, namespace and declarations."""
import abc
import base64
import collections
import enum
import inspect
import io
import json
import os
import re
import typing
import warnings
from typing import Dict, List, Optional, Sequence, Type, Union

import pytest

import lumora.core as core
import lumora.dorrin as dorrin
import lumora.errors as errors
import lumora.geometry as geometry
import lumora.views as views

IMPORTS = [
    "base64", "imghdr", "json", "re", "warnings", "os", "ABC", "abstractmethod", "OrderedDict", "Enum",
    "signature", "BytesIO", "StringIO", "Any", "Callable", "Tuple", "Dict", "List", "Optional", "Type",
    "Union", "Sequence", "API", "Color", "File", "ViewError", "SummaryError", "Point",
    "TransformableObject", "GeoPoint", "GeoPolygon", "GeoPolyline", "_GLTF",
]
CLASSES = [
    "DataStatus", "DataItem", "DataGroup",
    "MapEntityLink", "MapFeature", "MapPoint", "MapPolyline", "MapLine", "MapPolygon", "MapLegend", "MapLabel",
    "Label",
    "_SubResult", "_ViewResult", "_DataSubResult", "_GeometrySubResult", "_ImageSubResult", "_GeoJSONSubResult",
    "_WebSubResult", "_PlotlySubResult", "_PDFSubResult",
    "GeometryResult", "GeometryAndDataResult", "DataResult", "_ImageResult", "_ImageAndDataResult", "PNGResult",
    "PNGAndDataResult", "JPGResult", "JPGAndDataResult", "SVGResult", "SVGAndDataResult",
    "GeoJSONResult", "GeoJSONAndDataResult", "MapResult", "MapAndDataResult", "WebResult", "WebAndDataResult",
    "PlotlyResult", "PlotlyAndDataResult", "PDFResult",
    "SummaryItem", "Summary",
    "View", "GeometryView", "DataView", "GeometryAndDataView", "SVGView", "SVGAndDataView", "GeoJSONView",
    "GeoJSONAndDataView", "MapView", "MapAndDataView", "PNGView", "PNGAndDataView", "JPGView", "JPGAndDataView",
    "WebView", "WebAndDataView", "PlotlyView", "PlotlyAndDataView", "PDFView", "InteractionEvent",
]


def test_namespace_holds_the_imports_then_the_classes_in_order():
    assert [n for n in vars(views) if not (n.startswith("__") and n.endswith("__"))] == IMPORTS + CLASSES
    for name in CLASSES:
        cls = getattr(views, name)
        assert inspect.isclass(cls) and cls.__module__ == "lumora.views" and cls.__qualname__ == name


@pytest.mark.parametrize("name, value", [
    ("base64", base64), ("json", json), ("re", re), ("warnings", warnings), ("os", os), ("ABC", abc.ABC),
    ("abstractmethod", abc.abstractmethod), ("OrderedDict", collections.OrderedDict), ("Enum", enum.Enum),
    ("signature", inspect.signature), ("BytesIO", io.BytesIO), ("StringIO", io.StringIO), ("Any", typing.Any),
    ("Union", typing.Union), ("Sequence", typing.Sequence), ("API", dorrin.API), ("Color", core.Color),
    ("File", core.File), ("ViewError", errors.ViewError), ("SummaryError", errors.SummaryError),
    ("Point", geometry.Point), ("TransformableObject", geometry.TransformableObject),
    ("GeoPoint", geometry.GeoPoint), ("GeoPolygon", geometry.GeoPolygon), ("GeoPolyline", geometry.GeoPolyline),
    ("_GLTF", geometry._GLTF),
])
def test_imported_names_are_the_neighbours_objects(name, value):
    assert getattr(views, name) is value


@pytest.mark.parametrize("name, bases", [
    ("DataStatus", (enum.Enum,)), ("DataItem", (object,)), ("DataGroup", (collections.OrderedDict,)),
    ("MapFeature", (abc.ABC,)), ("MapPoint", ("MapFeature",)), ("MapLine", ("MapPolyline",)),
    ("MapPolygon", ("MapFeature",)), ("Label", (object,)), ("_SubResult", (abc.ABC,)),
    ("_ViewResult", (abc.ABC,)), ("_PDFSubResult", ("_SubResult",)), ("PNGResult", ("_ImageResult",)),
    ("SVGAndDataResult", ("_ImageAndDataResult",)), ("MapResult", ("GeoJSONResult",)),
    ("MapAndDataResult", ("GeoJSONAndDataResult",)), ("PDFResult", ("_ViewResult",)),
    ("Summary", (collections.OrderedDict,)), ("View", (abc.ABC,)), ("PDFView", ("View",)),
    ("InteractionEvent", (object,)),
])
def test_bases(name, bases):
    expected = tuple(getattr(views, b) if isinstance(b, str) else b for b in bases)
    assert getattr(views, name).__bases__ == expected


@pytest.mark.parametrize("name", ["MapFeature", "_SubResult", "_ViewResult", "View"])
def test_abstract_classes_cannot_be_instantiated(name):
    with pytest.raises(TypeError, match="abstract"):
        getattr(views, name)()


# The annotations are written as objects, and their text is the running interpreter's.
ann = inspect.formatannotation
GEOMETRY = Union[geometry.TransformableObject, List[geometry.TransformableObject], core.File]


@pytest.mark.parametrize("qualname, text", [
    ("DataItem.__init__", f"(self, label: str, value: {ann(Union[str, float, None])}, subgroup: 'DataGroup' = None, *, "
                          "prefix: str = '', suffix: str = '', number_of_decimals: int = None, "
                          "status: lumora.views.DataStatus = <DataStatus.INFO: 'info'>, status_message: str = '', "
                          "explanation_label: str = '')"),
    ("DataItem._construct_display_value",
     f"(value: {ann(Union[None, str, float])}, number_of_decimals: {ann(Optional[int])}) -> str"),
    ("DataGroup.__init__", "(self, *args: lumora.views.DataItem, **kwargs: lumora.views.DataItem)"),
    ("DataGroup.from_data_groups", "(groups: List[ForwardRef('DataGroup')]) -> 'DataGroup'"),
    ("MapEntityLink.__init__", "(self, label: str, entity_id: int)"),
    ("MapPoint.__init__", "(self, lat: float, lon: float, alt: float = 0.0, *, icon: str = None, **kwargs: Any)"),
    ("MapPoint.from_geo_point",
     "(point: lumora.geometry.GeoPoint, *, icon: str = None, **kwargs: Any) -> 'MapPoint'"),
    ("MapPolyline.__init__", "(self, *points: lumora.views.MapPoint, **kwargs: Any)"),
    ("MapLine.__init__",
     "(self, start_point: lumora.views.MapPoint, end_point: lumora.views.MapPoint, **kwargs: Any)"),
    ("MapPolygon.__init__", "(self, points: List[lumora.views.MapPoint], *, "
                            "holes: List[ForwardRef('MapPolygon')] = None, **kwargs: Any)"),
    ("MapLabel.__init__", "(self, lat: float, lon: float, text: str, scale: float, *, fixed_size: bool = False)"),
    ("SummaryItem.__init__", f"(self, label: str, item_type: {ann(Union[Type[str], Type[float]])}, source: str, "
                             "value_path: str, *, suffix: str = '', prefix: str = '')"),
    ("Summary.__init__", "(self, **items: lumora.views.SummaryItem)"),
    ("_DataSubResult._get_maximum_data_depth",
     "(data_group: lumora.views.DataGroup, current_depth: int = 1, max_depth: int = 1) -> int"),
    ("GeometryResult.__init__", f"(self, geometry: {ann(GEOMETRY)}, labels: List[lumora.views.Label] = None)"),
    ("GeoJSONResult.__init__", "(self, geojson: dict, labels: List[lumora.views.MapLabel] = None, "
                               "legend: lumora.views.MapLegend = None, *, interaction_groups: "
                               f"{ann(Dict[str, Sequence[Union[int, str, views.MapFeature]]])} = None)"),
    ("WebAndDataResult.__init__", f"(self, *, html: {ann(Union[io.StringIO, core.File, str])} = None, "
                                  "url: str = None, data: lumora.views.DataGroup = None)"),
    ("PDFResult.__init__", "(self, *, file: lumora.core.File = None, url: str = None)"),
    ("View.__init__", "(self, label: str, duration_guess: int, *, description: str = None, "
                      "update_label: str = None, **kwargs)"),
    ("GeometryView.__init__", "(self, label: str, duration_guess: int, *, description: str = None, "
                              "update_label: str = None, view_mode: str = '3D', default_shadow: bool = False, "
                              "up_axis: str = 'Z')"),
    ("InteractionEvent.__init__", "(self, event_type: str, value: Any)"),
])
def test_signatures(qualname, text):
    owner, name = qualname.split(".")
    assert str(inspect.signature(getattr(getattr(views, owner), name))) == text


def test_defaults_made_at_load_are_shared():
    feature_color = inspect.signature(views.MapFeature.__init__).parameters["color"].default
    label_color = inspect.signature(views.Label.__init__).parameters["color"].default
    assert feature_color == core.Color.lumora_black() and label_color == core.Color.black()
    a, b = views.MapPoint(1, 2), views.MapPolygon([views.MapPoint(0, 0)] * 3)
    assert a._color is b._color is feature_color
    assert views.Label(geometry.Point(0, 0)).color is label_color
    assert views.DataItem("a", 1)._status is views.DataStatus.INFO


@pytest.mark.parametrize("obj, doc", [
    (views.DataStatus, "Enumeration of statuses to annotate a DataItem."),
    (views.MapFeature._geojson, "Returns geojson serialization of geometry."),
    (views._SubResult._validate, "Hook to enable validating the subresult."),
    (views._ViewResult._validate, "Call SubResult validation methods, when implemented"),
    (views._DataSubResult._validate, "Check if data result is consistent with entity type summary."),
    (views._ImageSubResult._validate_type, "Validates the inputted image type."),
    (views.View._wrapper, "Within this wrapper, the specific view method is evaluated."),
    (views.PNGResult, "Container with the PNG data that should be visualized in a PNGView."),
    (views.JPGAndDataResult,
     "Container with the JPG data that should be visualized in a JPGAndDataView, along with the result data."),
    (views.SVGResult.from_path, "Use file path to construct the image result."),
])
def test_documentation_texts(obj, doc):
    assert obj.__doc__ == doc


def test_documentation_details():
    assert views.PDFResult.from_path.__doc__.startswith("Create the PDFResult from a path to the PDF file.")
    assert views.PDFResult.__init__.__doc__.startswith("PDF document to be visualized in a PDFView.")
    assert views.GeometryAndDataView.__init__.__doc__ == views.GeometryView.__init__.__doc__
    assert views.Label.__doc__ is None and views._ImageResult.__doc__ is None and views.PDFResult.__doc__ is None
    assert ":param geometry: TransformableObject(s) that contain the geometric objects, or a glTF/GLB (v2.0) file" \
        in views.GeometryResult.__init__.__doc__


def test_the_geometry_and_data_result_carries_the_geometry_examples():
    lead, examples = views.GeometryResult.__doc__.split("\n\n", 1)
    assert "File.from_url" in examples
    assert views.GeometryAndDataResult.__doc__ == (
        "The results to show in a geometry-and-data view: three-dimensional geometry objects with\n"
        "    optional text labels, and data.\n\n" + examples)


@pytest.mark.parametrize("name, view_type", [
    ("GeometryResult", "geometry"), ("GeometryAndDataResult", "geometry_and_data"), ("DataResult", "data"),
    ("PNGResult", "image"), ("JPGAndDataResult", "image_and_data"), ("SVGResult", "image"),
    ("GeoJSONResult", "geojson"), ("MapResult", "geojson"), ("MapAndDataResult", "geojson_and_data"),
    ("WebResult", "web"), ("WebAndDataResult", "web_and_data"), ("PlotlyResult", "plotly"),
    ("PlotlyAndDataResult", "plotly_and_data"), ("PDFResult", "pdf"),
])
def test_view_type_names(name, view_type):
    cls = getattr(views, name)
    assert cls._view_type_name == view_type
    assert ("_view_type_name" in vars(cls)) == (name not in ("MapResult", "MapAndDataResult", "PNGResult",
                                                             "JPGAndDataResult", "SVGResult"))


@pytest.mark.parametrize("decorator, result", [
    ("GeometryView", "GeometryResult"), ("DataView", "DataResult"), ("GeometryAndDataView", "GeometryAndDataResult"),
    ("SVGView", "SVGResult"), ("SVGAndDataView", "SVGAndDataResult"), ("GeoJSONView", "GeoJSONResult"),
    ("GeoJSONAndDataView", "GeoJSONAndDataResult"), ("MapView", "MapResult"), ("MapAndDataView", "MapAndDataResult"),
    ("PNGView", "PNGResult"), ("PNGAndDataView", "PNGAndDataResult"), ("JPGView", "JPGResult"),
    ("JPGAndDataView", "JPGAndDataResult"), ("WebView", "WebResult"), ("WebAndDataView", "WebAndDataResult"),
    ("PlotlyView", "PlotlyResult"), ("PlotlyAndDataView", "PlotlyAndDataResult"), ("PDFView", "PDFResult"),
])
def test_decorators_name_their_result_class(decorator, result):
    cls = getattr(views, decorator)
    assert cls.result_type is getattr(views, result)
    own = {n for n in vars(cls) if not n.startswith("_") or n == "__init__"}
    assert own == ({"result_type", "__init__"} if decorator in ("GeometryView", "GeometryAndDataView")
                   else {"result_type"})


def test_loading_imports_the_neighbours_first():
    import subprocess
    import sys
    code = ("import sys, lumora.views; "
            "print(all(m in sys.modules for m in ('lumora.dorrin', 'lumora.core', 'lumora.errors', 'lumora.geometry')))")
    out = subprocess.run([sys.executable, "-W", "error::DeprecationWarning", "-c", code], capture_output=True,
                         text=True, check=True)
    assert out.stdout.strip() == "True"
