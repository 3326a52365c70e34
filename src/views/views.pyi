# lumora.views: data items, summaries, map content, labels, view results and view decorators,
# in definition order.

import base64
# The recognition of an image's type from its bytes is the kit's own (a module with
# `what(file, h=None)`): the standard library's is deprecated in 3.11 and gone from 3.13.
imghdr = __lumora__.value("imghdr")
import json
import re
import warnings
import os
from abc import ABC, abstractmethod
from collections import OrderedDict
from enum import Enum
from inspect import signature
from io import BytesIO, StringIO
from typing import Any, Callable, Tuple, Dict, List, Optional, Type, Union, Sequence

from lumora.dorrin import API
from lumora.core import Color, File
from lumora.errors import ViewError, SummaryError
from lumora.geometry import Point, TransformableObject, GeoPoint, GeoPolygon, GeoPolyline, _GLTF


class DataStatus(Enum):
    """Enumeration of statuses to annotate a DataItem."""

    INFO = "info"
    SUCCESS = "success"
    WARNING = "warning"
    ERROR = "error"


class DataItem:
    """An entry that can be used as input of a DataGroup to fill the data view with results.

    A data item can itself hold another DataGroup as its subgroup. When the item is used by the
    summary, its prefix and suffix must equal those of the SummaryItem, so that the stored
    values stay consistent.
    """

    def __init__(self, label: str, value: Union[str, float, None], subgroup: 'DataGroup' = None, *,
                 prefix: str = "", suffix: str = "", number_of_decimals: int = None,
                 status: DataStatus = DataStatus.INFO, status_message: str = "",
                 explanation_label: str = ""):
        """
        :param label: Description of the value which is shown.
        :param value: The value of the data.
        :param subgroup: Optional DataItems grouped in a DataGroup underneath this item.
        :param prefix: Prefix shown in front of the value, such as a currency sign. Must equal the
            prefix of the SummaryItem that refers to this item.
        :param suffix: Suffix shown behind the value, such as a unit. Must equal the suffix of the
            SummaryItem that refers to this item.
        :param number_of_decimals: Number of decimals to which the value is rounded for display
            (numeric values only).
        :param status: Status of the value, which sets the colour of the status message.
        :param status_message: Message shown underneath the value.
        :param explanation_label: Optional text placed between the label and the value, for
            instance a calculation.
        """
        ...

    def _serialize(self) -> dict: ...

    @property
    def subgroup(self) -> 'DataGroup': ...

    @staticmethod
    def _construct_display_value(value: Union[None, str, float], number_of_decimals: Optional[int]) -> str: ...

    def _validate(self, summary_item: 'SummaryItem', summary_item_key: str) -> None: ...


class DataGroup(OrderedDict):
    """Container for DataItems, at most 100.

    The items are given either all positionally or all by keyword; keywords are needed for an
    item that a SummaryItem refers to.
    """

    def __init__(self, *args: DataItem, **kwargs: DataItem): ...

    @classmethod
    def from_data_groups(cls, groups: List['DataGroup']) -> 'DataGroup': ...

    def _serialize(self) -> list: ...


class MapEntityLink:
    """A link between a feature in a map view and a specific entity; clicking the feature offers
    the link."""

    def __init__(self, label: str, entity_id: int):
        """
        :param label: Text which is shown to the user.
        :param entity_id: Id of the linked entity.
        """
        ...

    def _serialize(self) -> dict: ...


class MapFeature(ABC):
    """Base class for features that can be shown in a map view."""

    def __init__(self, *, title: str = None, description: str = None, color: Color = Color.lumora_black(),
                 entity_links: List[MapEntityLink] = None, identifier: Union[int, str] = None):
        """
        :param title: Title of a clickable map feature.
        :param description: Description of a clickable map feature.
        :param color: Colour of the map feature.
        :param entity_links: Links to entities that are offered when the feature is clicked.
        :param identifier: Identifier of the feature, by which interaction groups refer to it.
        """
        ...

    @property
    def _geojson(self) -> dict:
        """Returns geojson serialization of geometry."""
        ...

    @property
    @abstractmethod
    def _geojson_properties(self) -> dict: ...

    @property
    @abstractmethod
    def _geojson_geometry(self) -> dict: ...


class MapPoint(MapFeature):
    """A point on the earth's surface described by a latitude and longitude pair.

    Available icons: "arrow-down", "arrow-left", "arrow-right", "arrow-up", "chevron-down",
    "chevron-left", "chevron-right", "chevron-up", "circle", "circle-filled", "cross", "diamond",
    "diamond-horizontal", "drop", "exclamation-circle", "exclamation-circle-filled", "message",
    "minus", "minus-circle", "minus-circle-filled", "pin", "pin-add", "pin-edit", "plus",
    "plus-circle", "plus-circle-filled", "plus-thick", "question-circle",
    "question-circle-filled", "square", "square-filled", "star", "triangle", "triangle-down",
    "triangle-down-filled", "triangle-filled", "triangle-left", "triangle-left-filled",
    "triangle-right", "triangle-right-filled", "lumora", "warning", "warning-filled", "wye".
    The map shows "pin" when a point has no icon.
    """

    def __init__(self, lat: float, lon: float, alt: float = 0.0, *, icon: str = None, **kwargs: Any):
        """
        :param lat: Latitude.
        :param lon: Longitude.
        :param alt: Altitude.
        :param icon: Icon shown for the point (see the class documentation for the names).
        :param kwargs: The arguments of MapFeature.
        """
        ...

    @classmethod
    def from_geo_point(cls, point: GeoPoint, *, icon: str = None, **kwargs: Any) -> 'MapPoint': ...

    @property
    def lat(self) -> float: ...

    @property
    def lon(self) -> float: ...

    @property
    def alt(self) -> float: ...

    @property
    def _geojson_properties(self) -> dict: ...

    @property
    def _geojson_geometry(self) -> dict: ...


class MapPolyline(MapFeature):
    """A polyline on the earth's surface between several latitude and longitude pairs."""

    def __init__(self, *points: MapPoint, **kwargs: Any):
        """
        :param points: The points of the polyline, in order (at least two).
        :param kwargs: The arguments of MapFeature.
        """
        ...

    @classmethod
    def from_geo_polyline(cls, polyline: GeoPolyline, **kwargs: Any) -> 'MapPolyline': ...

    @property
    def points(self) -> List[MapPoint]: ...

    @property
    def _geojson_properties(self) -> dict: ...

    @property
    def _geojson_geometry(self) -> dict: ...


class MapLine(MapPolyline):
    """A line on the earth's surface between two latitude and longitude pairs.

    For several segments a MapPolyline is preferred.
    """

    def __init__(self, start_point: MapPoint, end_point: MapPoint, **kwargs: Any):
        """
        :param start_point: First point.
        :param end_point: Second point.
        :param kwargs: The arguments of MapFeature.
        """
        ...

    @property
    def start_point(self) -> MapPoint: ...

    @property
    def end_point(self) -> MapPoint: ...


class MapPolygon(MapFeature):
    """A polygon on the earth's surface formed by a set of latitude and longitude pairs."""

    def __init__(self, points: List[MapPoint], *, holes: List['MapPolygon'] = None, **kwargs: Any):
        """
        :param points: The outer ring; it is closed automatically, so the start point is not
            repeated at the end (at least three points).
        :param holes: Interior polygons that form holes in the outer polygon.
        :param kwargs: The arguments of MapFeature.
        """
        ...

    @classmethod
    def from_geo_polygon(cls, polygon: GeoPolygon, **kwargs: Any) -> 'MapPolygon': ...

    @property
    def points(self) -> List[MapPoint]: ...

    @property
    def holes(self) -> List['MapPolygon']: ...

    @property
    def _geojson_properties(self) -> dict: ...

    @property
    def _geojson_geometry(self) -> dict: ...


class MapLegend:
    """A legend placed as an overlay on a map view."""

    def __init__(self, entries: List[Tuple[Color, str]]):
        """
        :param entries: The items of the legend, each defined by a colour and a label.
        """
        ...

    def _serialize(self) -> List[dict]: ...


class MapLabel:
    """Text placed as an overlay on the map."""

    def __init__(self, lat: float, lon: float, text: str, scale: float, *, fixed_size: bool = False):
        """
        :param lat: Latitude of the text, in degrees.
        :param lon: Longitude of the text, in degrees.
        :param text: Text displayed on the map.
        :param scale: Size of the text on an exponential scale: about 0 to 5 suits countries, 6 to
            10 cities, 11 to 15 neighbourhoods and streets, 16 to 18 individual houses.
        :param fixed_size: When True, the text keeps its size regardless of the zoom level.
        """
        ...

    def _serialize(self) -> dict: ...


class Label:

    def __init__(self, point: Point, *text: str, size_factor: float = 1.0, color: Color = Color.black()):
        """
        :param point: Position of the label.
        :param text: The text; each text argument is shown on a new line.
        :param size_factor: Factor applied to the font size (0 < size_factor <= 10).
        :param color: Colour of the text.
        """
        self.size_factor: float
        self.color: Color
        ...

    @property
    def point(self) -> Point: ...

    @property
    def text(self) -> Union[str, Tuple[str, ...]]: ...

    def serialize(self) -> dict: ...


class _SubResult(ABC):
    """Each view result consists of a combination of sub-results, which makes the different kinds
    of view combinable. A subclass provides at least a serialisation method."""

    @abstractmethod
    def _serialize(self) -> Union[list, dict]: ...

    def _validate(self, summary: 'Summary', method_name: str) -> None:
        """Hook to enable validating the subresult."""
        ...


class _ViewResult(ABC):
    """Base class of a view result; a subclass consists of the visualisation results."""

    def __init__(self, version: int): ...

    @property
    @abstractmethod
    def _view_type_name(self) -> str: ...

    @property
    @abstractmethod
    def _sub_results(self) -> Dict[str, _SubResult]: ...

    def _validate(self, summary: 'Summary', method_name: str) -> None:
        """Call SubResult validation methods, when implemented"""
        ...

    def _serialize(self) -> dict: ...


class _DataSubResult(_SubResult):

    def __init__(self, data: DataGroup): ...

    def _serialize(self) -> list: ...

    @staticmethod
    def _get_maximum_data_depth(data_group: DataGroup, current_depth: int = 1, max_depth: int = 1) -> int: ...

    def _validate(self, summary: 'Summary', method_name: str) -> None:
        """Check if data result is consistent with entity type summary."""
        ...


class _GeometrySubResult(_SubResult):

    def __init__(self, geometry: Union[TransformableObject, Sequence[TransformableObject], File],
                 labels: List[Label] = None): ...

    def _serialize(self) -> dict: ...


class _ImageSubResult(_SubResult):

    def __init__(self, image: File, image_type: str): ...

    def _serialize(self) -> dict: ...

    def _validate_type(self) -> None:
        """Validates the inputted image type."""
        ...


class _GeoJSONSubResult(_SubResult):

    def __init__(self, geojson: dict, labels: List[MapLabel] = None, legend: MapLegend = None,
                 interaction_groups: Dict[str, Sequence[Union[int, str, MapFeature]]] = None): ...

    def _serialize(self) -> dict: ...


class _WebSubResult(_SubResult):

    def __init__(self, *, html: File = None, url: str = None): ...

    def _serialize(self) -> dict: ...


class _PlotlySubResult(_SubResult):

    def __init__(self, figure: Union[str, dict]): ...

    def _serialize(self) -> dict: ...


class _PDFSubResult(_SubResult):

    def __init__(self, *, file: File = None, url: str = None): ...

    def _serialize(self) -> dict: ...


class GeometryResult(_ViewResult):
    """The results to show in a geometry view: three-dimensional geometry objects and optional
    text labels.

    The geometry can be given as one geometry object or a list of objects, as a glTF/GLB file on
    disk read into a File (File.from_path), as a GLB file fetched from an internet address into a
    File (File.from_url), or as a scene built with a mesh library and written as GLB into a new,
    writable File through open_binary().
    """

    _view_type_name = "geometry"

    def __init__(self, geometry: Union[TransformableObject, List[TransformableObject], File],
                 labels: List[Label] = None):
        """
        :param geometry: TransformableObject(s) that contain the geometric objects, or a glTF/GLB (v2.0) file
        :param labels: Text labels that can be used to provide additional information.
        """
        self.geometry: Union[TransformableObject, List[TransformableObject], File]
        self.labels: Optional[List[Label]]
        ...

    @property
    def _sub_results(self) -> Dict[str, _SubResult]: ...


class GeometryAndDataResult(_ViewResult):
    """The results to show in a geometry-and-data view: three-dimensional geometry objects with
    optional text labels, and data.

    The geometry can be given as one geometry object or a list of objects, as a glTF/GLB file on
    disk read into a File (File.from_path), as a GLB file fetched from an internet address into a
    File (File.from_url), or as a scene built with a mesh library and written as GLB into a new,
    writable File through open_binary().
    """

    _view_type_name = "geometry_and_data"

    def __init__(self, geometry: Union[TransformableObject, List[TransformableObject], File],
                 data: DataGroup, labels: List[Label] = None):
        """
        :param geometry: TransformableObject(s) that contain the geometric objects, or a glTF/GLB (v2.0) file
        :param data: Result data.
        :param labels: Text labels that can be used to provide additional information.
        """
        self.geometry: Union[TransformableObject, List[TransformableObject], File]
        self.labels: Optional[List[Label]]
        self.data: DataGroup
        ...

    @property
    def _sub_results(self) -> Dict[str, _SubResult]: ...


class DataResult(_ViewResult):
    """The data results to show in a data view; the data can be nested up to three levels deep."""

    _view_type_name = "data"

    def __init__(self, data: DataGroup):
        """
        :param data: Result data.
        """
        self.data: DataGroup
        ...

    @property
    def _sub_results(self) -> Dict[str, _SubResult]: ...


class _ImageResult(_ViewResult):

    _view_type_name = "image"

    def __init__(self, image: File, image_type: str):
        """
        :param image: image file.
        :param image_type: type of the image ("png", "jpeg" or "svg").
        """
        ...

    @property
    def _sub_results(self) -> Dict[str, _SubResult]: ...


class _ImageAndDataResult(_ViewResult):

    _view_type_name = "image_and_data"

    def __init__(self, image: File, image_type: str, data: DataGroup):
        """
        :param image: image file.
        :param image_type: type of the image ("png", "jpeg" or "svg").
        :param data: Result data.
        """
        self.data: DataGroup
        ...

    @property
    def _sub_results(self) -> Dict[str, _SubResult]: ...


class PNGResult(_ImageResult):
    """Container with the PNG data that should be visualized in a PNGView."""

    def __init__(self, image: Union[BytesIO, File]):
        """
        :param image: PNG image.
        """
        ...

    @classmethod
    def from_path(cls, file_path: Union[str, bytes, os.PathLike]) -> 'PNGResult':
        """Use file path to construct the image result."""
        ...

    @property
    def image(self) -> Union[BytesIO, File]: ...

    @image.setter
    def image(self, value: BytesIO) -> None: ...


class PNGAndDataResult(_ImageAndDataResult):
    """Container with the PNG data that should be visualized in a PNGAndDataView, along with the result data."""

    def __init__(self, image: Union[BytesIO, File], data: DataGroup):
        """
        :param image: PNG image.
        :param data: Result data.
        """
        ...

    @property
    def image(self) -> Union[BytesIO, File]: ...

    @image.setter
    def image(self, value: BytesIO) -> None: ...


class JPGResult(_ImageResult):
    """Container with the JPG data that should be visualized in a JPGView."""

    def __init__(self, image: Union[BytesIO, File]):
        """
        :param image: JPG image.
        """
        ...

    @classmethod
    def from_path(cls, file_path: Union[str, bytes, os.PathLike]) -> 'JPGResult':
        """Use file path to construct the image result."""
        ...

    @property
    def image(self) -> Union[BytesIO, File]: ...

    @image.setter
    def image(self, value: BytesIO) -> None: ...


class JPGAndDataResult(_ImageAndDataResult):
    """Container with the JPG data that should be visualized in a JPGAndDataView, along with the result data."""

    def __init__(self, image: Union[BytesIO, File], data: DataGroup):
        """
        :param image: JPG image.
        :param data: Result data.
        """
        ...

    @property
    def image(self) -> Union[BytesIO, File]: ...

    @image.setter
    def image(self, value: BytesIO) -> None: ...


class SVGResult(_ImageResult):
    """Container with the SVG data that should be visualized in a SVGView."""

    def __init__(self, image: Union[StringIO, File]):
        """
        :param image: SVG image.
        """
        ...

    @classmethod
    def from_path(cls, file_path: Union[str, bytes, os.PathLike]) -> 'SVGResult':
        """Use file path to construct the image result."""
        ...

    @property
    def image(self) -> Union[StringIO, File]: ...

    @image.setter
    def image(self, value: StringIO) -> None: ...


class SVGAndDataResult(_ImageAndDataResult):
    """Container with the SVG data that should be visualized in a SVGAndDataView, along with the result data."""

    def __init__(self, image: Union[StringIO, File], data: DataGroup):
        """
        :param image: SVG image.
        :param data: Result data.
        """
        ...

    @property
    def image(self) -> Union[StringIO, File]: ...

    @image.setter
    def image(self, value: StringIO) -> None: ...


class GeoJSONResult(_ViewResult):
    """The GeoJSON data to show in a GeoJSON view, optionally with a legend and map labels.

    The front end styles the map elements by these properties of a GeoJSON feature:

    - "icon": points only, the icon to show; one of the names that MapPoint accepts (default "pin")
    - "marker-color": the colour of a marker
    - "description": text shown when the element is clicked
    - "stroke": the colour of a line, also as part of a polygon, polyline or multi-geometry
    - "fill": the colour of a polygon's interior

    Colours are written as in CSS, with the "#" prefix, in the short form "#ace" or the long form
    "#aaccee".
    """

    _view_type_name = "geojson"

    def __init__(self, geojson: dict, labels: List[MapLabel] = None, legend: MapLegend = None, *,
                 interaction_groups: Dict[str, Sequence[Union[int, str, MapFeature]]] = None):
        """
        :param geojson: GeoJSON dictionary.
        :param labels: Labels that should be placed on the map.
        :param legend: Map legend.
        :param interaction_groups: Named groups of features (identifiers or MapFeature objects)
            that can be referred to in a map interaction.
        """
        self.labels: Optional[List[MapLabel]]
        self.legend: Optional[MapLegend]
        self.interaction_groups: Optional[Dict[str, Sequence[Union[int, str, MapFeature]]]]
        ...

    @property
    def geojson(self) -> dict: ...

    @geojson.setter
    def geojson(self, value: dict) -> None: ...

    @property
    def _sub_results(self) -> Dict[str, _SubResult]: ...


class GeoJSONAndDataResult(_ViewResult):
    """The GeoJSON data and the result data to show in a GeoJSON-and-data view, optionally with a
    legend and map labels."""

    _view_type_name = "geojson_and_data"

    def __init__(self, geojson: dict, data: DataGroup, labels: List[MapLabel] = None, legend: MapLegend = None,
                 *, interaction_groups: Dict[str, Sequence[Union[int, str, MapFeature]]] = None):
        """
        :param geojson: GeoJSON dictionary.
        :param data: Result data.
        :param labels: Labels that should be placed on the map.
        :param legend: Map legend.
        :param interaction_groups: Named groups of features (identifiers or MapFeature objects)
            that can be referred to in a map interaction.
        """
        self.data: DataGroup
        self.labels: Optional[List[MapLabel]]
        self.legend: Optional[MapLegend]
        self.interaction_groups: Optional[Dict[str, Sequence[Union[int, str, MapFeature]]]]
        ...

    @property
    def geojson(self) -> dict: ...

    @geojson.setter
    def geojson(self, value: dict) -> None: ...

    @property
    def _sub_results(self) -> Dict[str, _SubResult]: ...


class MapResult(GeoJSONResult):
    """The map data to show in a map view, optionally with a legend and map labels."""

    def __init__(self, features: List[MapFeature], labels: List[MapLabel] = None, legend: MapLegend = None, *,
                 interaction_groups: Dict[str, Sequence[Union[int, str, MapFeature]]] = None):
        """
        :param features: List that contains the map objects.
        :param labels: Labels that should be placed on the map.
        :param legend: Map legend.
        :param interaction_groups: Named groups of features (identifiers or MapFeature objects)
            that can be referred to in a map interaction.
        """
        ...

    @property
    def features(self) -> List[MapFeature]: ...

    @features.setter
    def features(self, value: List[MapFeature]) -> None: ...

    @property
    def geojson(self) -> dict: ...

    @geojson.setter
    def geojson(self, value: dict) -> None: ...

    @staticmethod
    def _features_to_geojson(features: List[MapFeature]) -> dict: ...


class MapAndDataResult(GeoJSONAndDataResult):
    """The map data and the result data to show in a map-and-data view, optionally with a legend
    and map labels."""

    def __init__(self, features: List[MapFeature], data: DataGroup, labels: List[MapLabel] = None,
                 legend: MapLegend = None, *,
                 interaction_groups: Dict[str, Sequence[Union[int, str, MapFeature]]] = None):
        """
        :param features: List that contains the map objects.
        :param data: Result data.
        :param labels: Labels that should be placed on the map.
        :param legend: Map legend.
        :param interaction_groups: Named groups of features (identifiers or MapFeature objects)
            that can be referred to in a map interaction.
        """
        ...

    @property
    def features(self) -> List[MapFeature]: ...

    @features.setter
    def features(self, value: List[MapFeature]) -> None: ...

    @property
    def geojson(self) -> dict: ...

    @geojson.setter
    def geojson(self, value: dict) -> None: ...


class WebResult(_ViewResult):
    """The content to show in a web view, given in one of two ways that are not meant to be used
    together: `url`, a URL to show, or `html`, a single HTML page. When both are given the URL
    takes precedence."""

    _view_type_name = "web"

    def __init__(self, *, html: Union[StringIO, File, str] = None, url: str = None):
        """
        :param html: HTML formatted content.
        :param url: Direct URL.
        """
        self.html: Optional[Union[StringIO, File, str]]
        self.url: Optional[str]
        ...

    @classmethod
    def from_path(cls, file_path: Union[str, bytes, os.PathLike]) -> 'WebResult': ...

    @property
    def _sub_results(self) -> Dict[str, _SubResult]: ...


class WebAndDataResult(_ViewResult):
    """The web content and the result data to show in a web-and-data view. The web part is given
    by `url` or by `html` as in WebResult, not both; the URL takes precedence."""

    _view_type_name = "web_and_data"

    def __init__(self, *, html: Union[StringIO, File, str] = None, url: str = None, data: DataGroup = None):
        """
        :param html: HTML formatted content.
        :param url: Direct URL.
        :param data: Result data.
        """
        self.html: Optional[Union[StringIO, File, str]]
        self.url: Optional[str]
        self.data: Optional[DataGroup]
        ...

    @property
    def _sub_results(self) -> Dict[str, _SubResult]: ...


class PlotlyResult(_ViewResult):
    """A Plotly figure to show in a Plotly view, given as JSON text or as a map.

    As JSON text::

        PlotlyResult(figure.to_json())

    As a map::

        PlotlyResult({"data": [{"type": "bar", "x": [1, 2, 3], "y": [1, 3, 2]}],
                      "layout": {"title": {"text": "A figure"}}})
    """

    _view_type_name = "plotly"

    def __init__(self, figure: Union[str, dict]):
        """
        :param figure: Plotly figure, as JSON text or as a map.
        """
        self.figure: Union[str, dict]
        ...

    @property
    def _sub_results(self) -> Dict[str, _SubResult]: ...


class PlotlyAndDataResult(_ViewResult):
    """A Plotly figure, as JSON text or as a map, to show in a Plotly-and-data view together with
    result data."""

    _view_type_name = "plotly_and_data"

    def __init__(self, figure: Union[str, dict], data: DataGroup):
        """
        :param figure: Plotly figure, as JSON text or as a map.
        :param data: result data
        """
        self.figure: Union[str, dict]
        self.data: DataGroup
        ...

    @property
    def _sub_results(self) -> Dict[str, _SubResult]: ...


class PDFResult(_ViewResult):

    _view_type_name = "pdf"

    def __init__(self, *, file: File = None, url: str = None):
        """PDF document to be visualized in a PDFView. The document is given as a File or as a URL;
        when both are given, the URL takes precedence.

        :param file: PDF document to view
        :param url: URL of the PDF document
        """
        self.file: Optional[File]
        self.url: Optional[str]
        ...

    @classmethod
    def from_path(cls, file_path: Union[str, bytes, os.PathLike]) -> 'PDFResult':
        """Create the PDFResult from a path to the PDF file.

        :param file_path: file path to a PDF file
        """
        ...

    @property
    def _sub_results(self) -> Dict[str, _SubResult]: ...


class SummaryItem:
    """Defines which input or result value is displayed in the summary of an entity.

    An item that refers to a data view names the view method as its source and the key of the
    data item as its value path::

        SummaryItem("Length", float, "get_data_view", "output_item_1", suffix="m")

    An item that refers to an input names "parametrization" as its source and the dotted path of
    the parameter as its value path::

        SummaryItem("Length", float, "parametrization", "geometry.input.length", suffix="m")
    """

    def __init__(self, label: str, item_type: Union[Type[str], Type[float]], source: str, value_path: str, *,
                 suffix: str = "", prefix: str = ""):
        """
        :param label: Text label of the item.
        :param item_type: Type of the value: str or float.
        :param source: Where the value comes from: "parametrization" or the name of a view method.
        :param value_path: Dotted path of the value in the parametrization or in the data of the view.
        :param suffix: Put behind the value, for instance units.
        :param prefix: Put in front of the value, for instance a currency sign.
        """
        ...

    def _validate(self, key: str, existing_view_methods: OrderedDict) -> None: ...

    def _serialize(self) -> dict: ...


class Summary(OrderedDict):
    """Summary of resulting data items, which can be used in the summary view of an entity.

    Set it as the `summary` attribute of the controller class (at most 6 items)::

        summary = Summary(length=SummaryItem("Length", float, "parametrization", "geometry.length"))
    """

    def __init__(self, **items: SummaryItem): ...

    def _validate(self, existing_view_methods: OrderedDict) -> None: ...

    def _serialize(self) -> List[dict]: ...


class View(ABC):
    """Not to be used directly in an app: the base of a function decorator that specifies the view
    a method returns. Its subclasses carry the examples of each kind of view."""

    def __init__(self, label: str, duration_guess: int, *, description: str = None, update_label: str = None,
                 **kwargs):
        """
        :param label: Name which is shown on the tab in the interface.
        :param duration_guess: Estimation of the computation time of the view in seconds. For
            long-running views (longer than 3 seconds) the interface adds a manual refresh button;
            best close to the real maximum computation time.
        :param description: More information for the user, shown as a tooltip on hover (at most
            200 characters).
        :param update_label: Name shown on the update button of a slow view (at most 30
            characters).
        :param kwargs: View settings that the interface receives.
        """
        ...

    def __call__(self, view_function: Callable) -> Callable: ...

    @property
    @abstractmethod
    def result_type(self) -> Type[_ViewResult]: ...

    def _wrapper(self, *args, **kwargs) -> _ViewResult:
        """Within this wrapper, the specific view method is evaluated."""
        ...

    def _serialize(self) -> dict: ...


class GeometryView(View):
    """Decorator for a controller method that returns a geometry view (2D or 3D)::

        @GeometryView("3D model", duration_guess=2)
        def get_geometry_view(self, params, **kwargs):
            return GeometryResult(Sphere(Point(0, 0, 0), 1))
    """

    result_type = GeometryResult

    def __init__(self, label: str, duration_guess: int, *, description: str = None, update_label: str = None,
                 view_mode: str = "3D", default_shadow: bool = False, up_axis: str = "Z"):
        """
        :param label: Name which is shown on the tab in the interface.
        :param duration_guess: Estimation of the computation time of the view in seconds. For
            long-running views (longer than 3 seconds) the interface adds a manual refresh button;
            best close to the real maximum computation time.
        :param description: More information for the user, shown as a tooltip on hover (at most
            200 characters).
        :param update_label: Name shown on the update button of a slow view (at most 30
            characters).
        :param view_mode: "3D": the camera moves freely and the user can choose between
            orthographic and perspective projection; "2D": the camera is fixed on the xy-plane and
            the projection is orthographic.
        :param default_shadow: Whether shadows are shown when the editor opens (the user can
            still switch them off).
        :param up_axis: The axis that points upwards, "Y" or "Z" ("Y" is not possible with the
            view mode "2D").
        """
        ...


class DataView(View):
    """Decorator for a controller method that returns a data view with calculation results::

        @DataView("Results", duration_guess=1)
        def get_data_view(self, params, **kwargs):
            return DataResult(DataGroup(output_item_1=DataItem("Length", 2.5, suffix="m")))
    """

    result_type = DataResult


class GeometryAndDataView(View):
    """Decorator for a controller method that returns geometries and data combined::

        @GeometryAndDataView("Model and results", duration_guess=2)
        def get_geometry_data_view(self, params, **kwargs):
            return GeometryAndDataResult(Sphere(Point(0, 0, 0), 1), DataGroup(DataItem("Radius", 1)))
    """

    result_type = GeometryAndDataResult

    def __init__(self, label: str, duration_guess: int, *, description: str = None, update_label: str = None,
                 view_mode: str = "3D", default_shadow: bool = False, up_axis: str = "Z"): ...

    __init__.__doc__ = GeometryView.__init__.__doc__


class SVGView(View):
    """Decorator for a controller method that returns an SVG view::

        @SVGView("Drawing", duration_guess=1)
        def get_svg_view(self, params, **kwargs):
            return SVGResult(StringIO("<svg xmlns='http://www.w3.org/2000/svg'></svg>"))
    """

    result_type = SVGResult


class SVGAndDataView(View):
    """Decorator for a controller method that returns an SVG and data combined::

        @SVGAndDataView("Drawing and results", duration_guess=1)
        def get_svg_data_view(self, params, **kwargs):
            return SVGAndDataResult(StringIO(svg_text), DataGroup(DataItem("Width", 3)))
    """

    result_type = SVGAndDataResult


class GeoJSONView(View):
    """Decorator for a controller method that returns a GeoJSON (geographic data) view::

        @GeoJSONView("Map", duration_guess=1)
        def get_geojson_view(self, params, **kwargs):
            return GeoJSONResult({"type": "FeatureCollection", "features": []})
    """

    result_type = GeoJSONResult


class GeoJSONAndDataView(View):
    """Decorator for a controller method that returns a GeoJSON map and data combined::

        @GeoJSONAndDataView("Map and results", duration_guess=1)
        def get_geojson_data_view(self, params, **kwargs):
            return GeoJSONAndDataResult(geojson, DataGroup(DataItem("Sites", 3)))
    """

    result_type = GeoJSONAndDataResult


class MapView(View):
    """Decorator for a controller method that returns a map (geographic data) view::

        @MapView("Map", duration_guess=1)
        def get_map_view(self, params, **kwargs):
            return MapResult([MapPoint(52.0, 5.0)])
    """

    result_type = MapResult


class MapAndDataView(View):
    """Decorator for a controller method that returns a map and data combined::

        @MapAndDataView("Map and results", duration_guess=1)
        def get_map_data_view(self, params, **kwargs):
            return MapAndDataResult([MapPoint(52.0, 5.0)], DataGroup(DataItem("Sites", 1)))
    """

    result_type = MapAndDataResult


class PNGView(View):
    """Decorator for a controller method that returns a PNG view::

        @PNGView("Picture", duration_guess=1)
        def get_png_view(self, params, **kwargs):
            return PNGResult.from_path("picture.png")
    """

    result_type = PNGResult


class PNGAndDataView(View):
    """Decorator for a controller method that returns a PNG and data combined::

        @PNGAndDataView("Picture and results", duration_guess=1)
        def get_png_data_view(self, params, **kwargs):
            return PNGAndDataResult(File.from_path("picture.png"), DataGroup(DataItem("Width", 3)))
    """

    result_type = PNGAndDataResult


class JPGView(View):
    """Decorator for a controller method that returns a JPG view::

        @JPGView("Photo", duration_guess=1)
        def get_jpg_view(self, params, **kwargs):
            return JPGResult.from_path("photo.jpg")
    """

    result_type = JPGResult


class JPGAndDataView(View):
    """Decorator for a controller method that returns a JPG and data combined::

        @JPGAndDataView("Photo and results", duration_guess=1)
        def get_jpg_data_view(self, params, **kwargs):
            return JPGAndDataResult(File.from_path("photo.jpg"), DataGroup(DataItem("Width", 3)))
    """

    result_type = JPGAndDataResult


class WebView(View):
    """Decorator for a controller method that returns a web-content view::

        @WebView("Report", duration_guess=1)
        def get_web_view(self, params, **kwargs):
            return WebResult(html="<html><body>Hello</body></html>")
    """

    result_type = WebResult


class WebAndDataView(View):
    """Decorator for a controller method that returns web content and data combined::

        @WebAndDataView("Report and results", duration_guess=1)
        def get_web_data_view(self, params, **kwargs):
            return WebAndDataResult(html=page, data=DataGroup(DataItem("Pages", 1)))
    """

    result_type = WebAndDataResult


class PlotlyView(View):
    """Decorator for a controller method that returns a Plotly chart view::

        @PlotlyView("Chart", duration_guess=1)
        def get_plotly_view(self, params, **kwargs):
            return PlotlyResult({"data": [{"type": "bar", "x": [1, 2], "y": [3, 4]}]})
    """

    result_type = PlotlyResult


class PlotlyAndDataView(View):
    """Decorator for a controller method that returns a Plotly chart and a data view combined::

        @PlotlyAndDataView("Chart and results", duration_guess=1)
        def get_plotly_data_view(self, params, **kwargs):
            return PlotlyAndDataResult(figure, DataGroup(DataItem("Maximum", 4)))
    """

    result_type = PlotlyAndDataResult


class PDFView(View):
    """Decorator for a controller method that returns a PDF view::

        @PDFView("Report", duration_guess=1)
        def get_pdf_view(self, params, **kwargs):
            return PDFResult.from_path("report.pdf")
    """

    result_type = PDFResult


class InteractionEvent:
    """An event triggered by the user as a consequence of an interaction of the parametrization
    module. An app does not create it itself: it receives it as `event` in the method of the
    button with the corresponding interaction."""

    def __init__(self, event_type: str, value: Any):
        """
        :param event_type: Type of the event ("map_select").
        :param value: Value of the event; its type depends on the event type.
        """
        self.type: Optional[str]
        self.value: Any
        ...

    @classmethod
    def _from_dict(cls, event: dict) -> 'InteractionEvent': ...
