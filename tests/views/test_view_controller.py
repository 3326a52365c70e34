"""An app-style controller with a view method per decorator, run as the platform runs it: each
view description and envelope is compared with the JSON the front end receives."""
import base64
import io

import pytest

from lumora import views as v
from lumora.core import Color, File
from lumora.geometry import Point, Sphere

from views_support import JPEG, PDF, PNG, glb_scene, run_view

SVG = "<svg xmlns='http://www.w3.org/2000/svg'/>"
GEOJSON = {"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"fill": "#ace"}, "geometry": {"type": "Point", "coordinates": [5.1, 52.1]}}]}
FIGURE = {"data": [{"type": "bar", "x": [1, 2], "y": [3, 4]}], "layout": {}}


def data(params):
    return v.DataGroup(length=v.DataItem("Length", params["length"], suffix="m", number_of_decimals=1))


class Controller:
    summary = v.Summary(length=v.SummaryItem("Length", float, "get_data_view", "length", suffix="m"))

    @v.GeometryView("3D model", 2, description="The model", up_axis="Y")
    def get_geometry_view(self, params, **kwargs):
        return v.GeometryResult(Sphere(Point(0, 0, 0), params["length"]), [v.Label(Point(0, 0, 1), "top")])

    @v.DataView("Results", 1)
    def get_data_view(self, params, **kwargs):
        return v.DataResult(data(params))

    @v.GeometryAndDataView("Model and results", 2, view_mode="2D")
    def get_geometry_data_view(self, params, **kwargs):
        return v.GeometryAndDataResult(Sphere(Point(0, 0, 0), 1), data(params))

    @v.SVGView("Drawing", 1)
    def get_svg_view(self, params, **kwargs):
        return v.SVGResult(io.StringIO(SVG))

    @v.SVGAndDataView("Drawing and results", 1)
    def get_svg_data_view(self, params, **kwargs):
        return v.SVGAndDataResult(io.StringIO(SVG), data(params))

    @v.GeoJSONView("GeoJSON", 1)
    def get_geojson_view(self, params, **kwargs):
        return v.GeoJSONResult(GEOJSON, legend=v.MapLegend([(Color(170, 204, 238), "site")]))

    @v.GeoJSONAndDataView("GeoJSON and results", 1)
    def get_geojson_data_view(self, params, **kwargs):
        return v.GeoJSONAndDataResult(GEOJSON, data(params))

    @v.MapView("Map", 1)
    def get_map_view(self, params, **kwargs):
        site = v.MapPoint(52.1, 5.1, icon="star", identifier=1, title="Site")
        return v.MapResult([site], [v.MapLabel(52.1, 5.1, "Site", 12)], interaction_groups={"sites": [site]})

    @v.MapAndDataView("Map and results", 1)
    def get_map_data_view(self, params, **kwargs):
        return v.MapAndDataResult([v.MapPoint(52.1, 5.1)], data(params))

    @v.PNGView("Picture", 1)
    def get_png_view(self, params, **kwargs):
        return v.PNGResult(io.BytesIO(PNG))

    @v.PNGAndDataView("Picture and results", 1)
    def get_png_data_view(self, params, **kwargs):
        return v.PNGAndDataResult(File.from_data(PNG), data(params))

    @v.JPGView("Photo", 1)
    def get_jpg_view(self, params, **kwargs):
        return v.JPGResult(io.BytesIO(JPEG))

    @v.JPGAndDataView("Photo and results", 1)
    def get_jpg_data_view(self, params, **kwargs):
        return v.JPGAndDataResult(io.BytesIO(JPEG), data(params))

    @v.WebView("Report", 1)
    def get_web_view(self, params, **kwargs):
        return v.WebResult(html="<p>report</p>")

    @v.WebAndDataView("Report and results", 1)
    def get_web_data_view(self, params, **kwargs):
        return v.WebAndDataResult(url="https://example.test/report", data=data(params))

    @v.PlotlyView("Chart", 1)
    def get_plotly_view(self, params, **kwargs):
        return v.PlotlyResult(FIGURE)

    @v.PlotlyAndDataView("Chart and results", 1)
    def get_plotly_data_view(self, params, **kwargs):
        return v.PlotlyAndDataResult(FIGURE, data(params))

    @v.PDFView("Document", 1)
    def get_pdf_view(self, params, **kwargs):
        return v.PDFResult(file=File.from_data(PDF))


ROWS = [{"label": "Length", "value": 2.5, "display_value": "2.5", "prefix": "", "suffix": "m", "children": [],
         "status": "info", "status_message": "", "explanation_label": "", "key": "length"}]
FRAME = {"version": 1, "status": "success", "error_message": ""}
UPLOADED = "<uploaded>"


def b64(content):
    return base64.b64encode(content).decode()


EXPECTED = {
    "get_geometry_view": (
        {"label": "3D model", "duration_guess": 2, "description": "The model", "update_label": None,
         "view_settings": {"view_mode": "3D", "default_shadow": False, "up_axis": [0, 1, 0]}, "view_type": "geometry"},
        {"view_type": "geometry", **FRAME, "geometry": {"geometry": UPLOADED, "labels": [
            {"x": 0.0, "y": 0.0, "z": 1.0, "text": ["top"], "html": "top", "size_factor": 1.0, "color": "#000000"}]},
         "data": []}),
    "get_data_view": (
        {"label": "Results", "duration_guess": 1, "description": None, "update_label": None, "view_settings": {},
         "view_type": "data"},
        {"view_type": "data", **FRAME, "data": ROWS}),
    "get_geometry_data_view": (
        {"label": "Model and results", "duration_guess": 2, "description": None, "update_label": None,
         "view_settings": {"view_mode": "2D", "default_shadow": False, "up_axis": [0, 0, 1]},
         "view_type": "geometry_and_data"},
        {"view_type": "geometry_and_data", **FRAME, "geometry": {"geometry": UPLOADED, "labels": []}, "data": ROWS}),
    "get_svg_view": ("image", {"view_type": "image", **FRAME, "image": {"type": "svg", "data": b64(SVG.encode())},
                               "data": []}),
    "get_svg_data_view": ("image_and_data", {"view_type": "image_and_data", **FRAME,
                                             "image": {"type": "svg", "data": b64(SVG.encode())}, "data": ROWS}),
    "get_geojson_view": ("geojson", {"view_type": "geojson", **FRAME, "geojson": {
        "geojson": GEOJSON, "labels": [], "legend": [{"color": "#aaccee", "label": "site"}], "interaction_groups": {}},
        "data": []}),
    "get_geojson_data_view": ("geojson_and_data", {"view_type": "geojson_and_data", **FRAME, "geojson": {
        "geojson": GEOJSON, "labels": [], "legend": [], "interaction_groups": {}}, "data": ROWS}),
    "get_map_view": ("geojson", {"view_type": "geojson", **FRAME, "geojson": {
        "geojson": {"type": "FeatureCollection", "features": [
            {"type": "Feature", "properties": {"title": "Site", "marker-color": "#1e1e1e", "icon": "star"},
             "geometry": {"type": "Point", "coordinates": [5.1, 52.1]}, "id": 1}]},
        "labels": [{"lat": 52.1, "lon": 5.1, "text": "Site", "scale": 12.0, "fixed_size": False}],
        "legend": [], "interaction_groups": {"sites": [1]}}, "data": []}),
    "get_map_data_view": ("geojson_and_data", {"view_type": "geojson_and_data", **FRAME, "geojson": {
        "geojson": {"type": "FeatureCollection", "features": [
            {"type": "Feature", "properties": {"marker-color": "#1e1e1e", "icon": None},
             "geometry": {"type": "Point", "coordinates": [5.1, 52.1]}}]},
        "labels": [], "legend": [], "interaction_groups": {}}, "data": ROWS}),
    "get_png_view": ("image", {"view_type": "image", **FRAME, "image": {"type": "png", "data": b64(PNG)}, "data": []}),
    "get_png_data_view": ("image_and_data", {"view_type": "image_and_data", **FRAME,
                                             "image": {"type": "png", "data": b64(PNG)}, "data": ROWS}),
    "get_jpg_view": ("image", {"view_type": "image", **FRAME, "image": {"type": "jpeg", "data": b64(JPEG)},
                               "data": []}),
    "get_jpg_data_view": ("image_and_data", {"view_type": "image_and_data", **FRAME,
                                             "image": {"type": "jpeg", "data": b64(JPEG)}, "data": ROWS}),
    "get_web_view": ("web", {"view_type": "web", **FRAME, "web": {"url": UPLOADED}, "data": []}),
    "get_web_data_view": ("web_and_data", {"view_type": "web_and_data", **FRAME,
                                           "web": {"url": "https://example.test/report"}, "data": ROWS}),
    "get_plotly_view": ("plotly", {"view_type": "plotly", **FRAME,
                                   "plotly": {"figure": '{"data": [{"type": "bar", "x": [1, 2], "y": [3, 4]}], '
                                                        '"layout": {}}'}, "data": []}),
    "get_plotly_data_view": ("plotly_and_data", {"view_type": "plotly_and_data", **FRAME,
                                                 "plotly": {"figure": '{"data": [{"type": "bar", "x": [1, 2], '
                                                                      '"y": [3, 4]}], "layout": {}}'},
                                                 "data": ROWS}),
    "get_pdf_view": ("pdf", {"view_type": "pdf", **FRAME, "pdf": {"url": UPLOADED}, "data": []}),
}
UPLOADS = {"get_geometry_view": ("lumora.glb", None), "get_geometry_data_view": ("lumora.glb", None),
           "get_web_view": ("webview.html", "web"), "get_pdf_view": ("pdfview.pdf", "pdf")}


def replace_uploads(envelope, platform, found):
    """The envelope with each temporary download address replaced by a marker; the stored
    contents go into `found`."""
    if isinstance(envelope, dict):
        return {k: replace_uploads(value, platform, found) for k, value in envelope.items()}
    if isinstance(envelope, list):
        return [replace_uploads(value, platform, found) for value in envelope]
    if isinstance(envelope, str) and envelope.startswith(platform.base_url + "storage/download/"):
        found.append(platform.read_temporary(envelope))
        return UPLOADED
    return envelope


def test_every_decorator_is_used_once():
    decorated = [name for name, value in vars(Controller).items() if name.startswith("get_")]
    assert sorted(type(getattr(Controller, n).__self__).__name__ for n in decorated) == sorted(
        n for n in dir(v) if n.endswith("View") and n != "View")


@pytest.mark.parametrize("method", list(EXPECTED))
def test_views_as_the_platform_runs_them(platform, uploads, method):
    description, envelope = run_view(Controller(), method, params={"length": 2.5}, entity_id=1, entity_name="e")
    expected_description, expected_envelope = EXPECTED[method]
    if isinstance(expected_description, str):
        assert description["view_type"] == expected_description and description["view_settings"] == {}
    else:
        assert description == expected_description
    stored = []
    assert replace_uploads(envelope, platform, stored) == expected_envelope
    assert list(envelope) == list(expected_envelope)
    assert uploads() == ([UPLOADS[method]] if method in UPLOADS else [])
    if method in ("get_geometry_view", "get_geometry_data_view"):
        assert len(glb_scene(platform, envelope["geometry"]["geometry"]).geometry) == 1
    elif method == "get_web_view":
        assert stored == [b"<p>report</p>"]
    elif method == "get_pdf_view":
        assert stored == [PDF]


def test_the_summary_check_of_a_data_view_refuses_disagreeing_data():
    class Wrong(Controller):
        summary = v.Summary(length=v.SummaryItem("Length", float, "get_data_view", "length", suffix="mm"))

    Wrong.summary._validate({"get_data_view": None})
    with pytest.raises(ValueError, match="DataItem suffix does not match SummaryItem. DataItem path: length"):
        run_view(Wrong(), "get_data_view", params={"length": 1.0})


def test_a_button_receives_the_interaction_event():
    received = []

    class WithButton(Controller):
        def select_sites(self, params, event, **kwargs):
            received.append((event.type, event.value))

    WithButton().select_sites(params={}, event=v.InteractionEvent._from_dict({"type": "map_select", "value": [0]}))
    assert received == [("map_select", [0])]
