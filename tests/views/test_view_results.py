"""The results of each kind: geometry (GLB uploads read back with trimesh), images, GeoJSON and
maps, web pages, PDF documents and Plotly figures."""
import collections
import io
import json
import math
import warnings

import pytest
import requests

from lumora import views as v
from lumora.core import Color, File
from lumora.geometry import Point, Sphere, SquareBeam

from views_support import JPEG, PDF, PNG, glb_scene

FRAME = {"version": 1, "status": "success", "error_message": ""}
GIF = b"GIF89a\x01\x00\x01\x00\x00\x00\x00;"
SVG = "<svg xmlns='http://www.w3.org/2000/svg' width='1' height='1'><text>ü</text></svg>"


@pytest.fixture
def no_warnings():
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        yield
    assert [str(w.message) for w in caught if issubclass(w.category, UserWarning)] == []


# ---------------------------------------------------------------------------------------------
# Geometry


def test_geometry_result_of_one_object(platform, uploads):
    result = v.GeometryResult(Sphere(Point(1, 2, 3), 0.5))
    envelope = result._serialize()
    assert list(envelope) == ["view_type", "version", "status", "error_message", "geometry", "data"]
    assert {k: envelope[k] for k in ("view_type", *FRAME, "data")} == {"view_type": "geometry", **FRAME, "data": []}
    assert envelope["geometry"]["labels"] == [] and list(envelope["geometry"]) == ["geometry", "labels"]
    assert uploads() == [("lumora.glb", None)]
    scene = glb_scene(platform, envelope["geometry"]["geometry"])
    assert len(scene.geometry) == 1


def test_geometry_nodes_carry_the_transformations(platform):
    beams = [SquareBeam(1, 1, 1).translate((10 * i, 0, 0)) for i in range(3)]
    envelope = v.GeometryResult(beams)._serialize()
    scene = glb_scene(platform, envelope["geometry"]["geometry"])
    offsets = {float(scene.graph.get(node)[0][0, 3]) for node in scene.graph.nodes_geometry}
    assert offsets == {0.0, 10.0, 20.0}


def test_geometry_from_a_file_is_uploaded_unchanged(platform, uploads):
    content = b"glTF\x02\x00\x00\x00 not inspected"
    envelope = v.GeometryResult(File.from_data(content))._serialize()
    assert platform.read_temporary(envelope["geometry"]["geometry"]) == content
    assert uploads() == [("lumora.glb", None)]


def test_geometry_labels_in_order(platform):
    labels = [v.Label(Point(1, 2, 3), "a"), v.Label(Point(0, 0), "b", "c", size_factor=2)]
    envelope = v.GeometryResult(Sphere(Point(0, 0, 0), 1), labels)._serialize()
    assert envelope["geometry"]["labels"] == [label.serialize() for label in labels]


def test_geometry_and_data(platform, uploads):
    data = v.DataGroup(v.DataItem("Radius", 1))
    result = v.GeometryAndDataResult(Sphere(Point(0, 0, 0), 1), data)
    envelope = result._serialize()
    assert list(envelope) == ["view_type", "version", "status", "error_message", "geometry", "data"]
    assert envelope["view_type"] == "geometry_and_data" and envelope["data"] == data._serialize()
    result.labels = [v.Label(Point(0, 0), "later")]
    assert result._serialize()["geometry"]["labels"][0]["text"] == ["later"]
    assert uploads() == [("lumora.glb", None)] * 2


@pytest.mark.parametrize("geometry", [None, 5])
def test_geometry_that_is_no_geometry_fails_when_serialised(platform, geometry):
    result = v.GeometryResult(geometry)
    with pytest.raises(TypeError):
        result._serialize()


def test_geometry_without_a_job_token(platform, monkeypatch):
    monkeypatch.setattr("lumora.core._Context.job_token", None)
    with pytest.raises(EnvironmentError, match="Job token is not set"):
        v.GeometryResult(Sphere(Point(0, 0, 0), 1))._serialize()


def test_a_failed_upload_is_the_http_error(platform):
    platform.inject("POST", "/storage/upload/*", status=500)
    with pytest.raises(requests.HTTPError):
        v.GeometryResult(Sphere(Point(0, 0, 0), 1))._serialize()


def test_names_are_looked_up_when_serialising(monkeypatch):
    calls = []

    class FakeAPI:
        def _upload_temporary_file(self, stream, name, *view_type):
            calls.append((stream.read(), name, view_type))
            return "https://example.test/" + name

    class FakeGLTF:
        @staticmethod
        def to_gltf(*objects):
            calls.append(objects)
            return File.from_data(b"glb")

    monkeypatch.setattr(v, "API", FakeAPI)
    monkeypatch.setattr(v, "_GLTF", FakeGLTF)
    sphere = Sphere(Point(0, 0, 0), 1)
    assert v.GeometryResult([sphere, sphere])._serialize()["geometry"]["geometry"] == "https://example.test/lumora.glb"
    assert calls == [(sphere, sphere), (b"glb", "lumora.glb", ())]


# ---------------------------------------------------------------------------------------------
# Images


@pytest.mark.parametrize("cls, content, image_type", [
    (v.PNGResult, PNG, "png"), (v.JPGResult, JPEG, "jpeg"), (v.SVGResult, SVG, "svg"),
])
def test_image_results(cls, content, image_type, no_warnings):
    stream = io.StringIO(content) if image_type == "svg" else io.BytesIO(content)
    stream.read()
    result = cls(stream)
    assert result.image is stream
    envelope = result._serialize()
    raw = content.encode("utf-8") if image_type == "svg" else content
    assert envelope == {"view_type": "image", **FRAME, "image": {"type": image_type, "data": v.base64.b64encode(raw)
                                                                 .decode("ascii")}, "data": []}
    assert result._serialize() == envelope


@pytest.mark.parametrize("cls, content, message", [
    (v.PNGResult, JPEG, "Expected image of type png, but got jpeg instead."),
    (v.JPGResult, PNG, "Expected image of type jpeg, but got png instead."),
    (v.PNGResult, GIF, "Expected image of type png, but got gif instead."),
    (v.PNGResult, b"", "Could not determine the image type."),
    (v.JPGResult, b"not an image", "Could not determine the image type."),
])
def test_image_content_must_match(cls, content, message):
    result = cls(io.BytesIO(content))
    with pytest.raises(TypeError) as info:
        result._serialize()
    assert str(info.value) == message
    result.image = io.BytesIO(PNG if cls is v.PNGResult else JPEG)
    assert result._serialize()["image"]["type"] in ("png", "jpeg")


def test_svg_content_is_not_examined():
    assert v.SVGResult(File.from_data(b"\x00\x01binary"))._serialize()["image"] == {
        "type": "svg", "data": v.base64.b64encode(b"\x00\x01binary").decode()}
    assert v.SVGResult(io.StringIO(""))._serialize()["image"]["data"] == ""


def test_image_files_and_paths(tmp_path):
    path = tmp_path / "picture.png"
    path.write_bytes(PNG)

    class Mine(v.PNGResult):
        pass

    result = Mine.from_path(path)
    assert type(result) is Mine and isinstance(result.image, File)
    assert result._serialize()["image"]["data"] == v.base64.b64encode(PNG).decode()
    file = File.from_data(PNG)
    assert v.PNGResult(file).image is file
    assert not hasattr(v.PNGAndDataResult, "from_path")
    with pytest.raises(FileNotFoundError):
        v.JPGResult.from_path(tmp_path / "missing.jpg")._serialize()


@pytest.mark.parametrize("cls, content, image_type", [
    (v.PNGAndDataResult, PNG, "png"), (v.JPGAndDataResult, JPEG, "jpeg"), (v.SVGAndDataResult, SVG, "svg"),
])
def test_image_and_data_results(cls, content, image_type):
    stream = io.StringIO(content) if image_type == "svg" else io.BytesIO(content)
    data = v.DataGroup(v.DataItem("Width", 3))
    envelope = cls(stream, data)._serialize()
    assert list(envelope) == ["view_type", "version", "status", "error_message", "image", "data"]
    assert envelope["view_type"] == "image_and_data" and envelope["image"]["type"] == image_type
    assert envelope["data"] == data._serialize()


def test_image_sub_results_are_built_anew():
    result = v.JPGResult(io.BytesIO(JPEG))
    first, second = result._sub_results["image"], result._sub_results["image"]
    assert first is not second and first._image_type == "jpeg"
    with pytest.raises(TypeError, match="Argument 'image_type' has incorrect type"):
        v._ImageResult(File.from_data(PNG), 5)
    with pytest.raises(TypeError, match="Could not determine the image type."):
        v._ImageResult(File.from_data(PNG), "gif")._serialize()


# ---------------------------------------------------------------------------------------------
# GeoJSON and maps


def test_geojson_result_alone(no_warnings):
    doc = {"type": "FeatureCollection", "features": []}
    envelope = v.GeoJSONResult(doc)._serialize()
    assert envelope == {"view_type": "geojson", **FRAME,
                        "geojson": {"geojson": doc, "labels": [], "legend": [], "interaction_groups": {}}, "data": []}
    assert envelope["geojson"]["geojson"] is doc
    assert v.GeoJSONResult(None, [], None, interaction_groups={})._serialize()["geojson"]["geojson"] is None


def test_geojson_with_labels_legend_and_groups():
    point, line = v.MapPoint(1, 2, identifier="p"), v.MapLine(v.MapPoint(0, 0), v.MapPoint(1, 1), identifier=9)
    result = v.GeoJSONAndDataResult(
        {"type": "FeatureCollection", "features": []}, v.DataGroup(v.DataItem("Sites", 2)),
        [v.MapLabel(52, 5, "Here", 10)], v.MapLegend([(Color(0, 0, 255), "water")]),
        interaction_groups={"sites": [point, 7, "x", point, line, 0, ""], "empty": [], 3: [point]})
    envelope = result._serialize()
    assert list(envelope) == ["view_type", "version", "status", "error_message", "geojson", "data"]
    assert envelope["view_type"] == "geojson_and_data"
    part = envelope["geojson"]
    assert part["labels"] == [{"lat": 52.0, "lon": 5.0, "text": "Here", "scale": 10.0, "fixed_size": False}]
    assert part["legend"] == [{"color": "#0000ff", "label": "water"}]
    assert part["interaction_groups"] == {"sites": ["p", 7, "x", "p", 9, 0, ""], "empty": [], 3: ["p"]}
    assert envelope["data"][0]["label"] == "Sites"


@pytest.mark.parametrize("identifier", [None, "", 0, 0.0, False])
def test_a_feature_without_identifier_in_a_group_is_refused(identifier):
    result = v.GeoJSONResult({}, interaction_groups={5: [v.MapPoint(1, 2, identifier=identifier)]})
    with pytest.raises(ValueError) as info:
        result._serialize()
    assert str(info.value) == "MapFeature added to interaction group '5' does not have its identifier set."


def test_geojson_type_tests_and_setters():
    with pytest.raises(TypeError, match="Argument 'geojson' has incorrect type"):
        v.GeoJSONResult([1, 2])
    with pytest.raises(TypeError):
        v.GeoJSONResult({}, None, None, {"g": []})
    result = v.GeoJSONResult({"a": 1})
    result.geojson = {"b": 2}
    result.labels = [v.MapLabel(0, 0, "x", 1)]
    assert result._serialize()["geojson"]["geojson"] == {"b": 2} and len(result._serialize()["geojson"]["labels"]) == 1
    with pytest.raises(TypeError, match="Argument 'value' has incorrect type"):
        result.geojson = "text"


@pytest.mark.parametrize("cls, args", [(v.GeoJSONResult, ()), (v.GeoJSONAndDataResult, (v.DataGroup(),))])
@pytest.mark.parametrize("stored", [[1, 2], "text", collections.OrderedDict()])
def test_reading_geojson_type_checks_as_writing_does(cls, args, stored):
    result = cls({"a": 1}, *args)
    with pytest.raises(TypeError) as written:
        result.geojson = stored
    result._geojson = stored
    with pytest.raises(TypeError) as read:
        result.geojson
    assert str(read.value) == str(written.value)
    result._geojson = None
    assert result.geojson is None


def test_map_result_builds_its_feature_collection():
    a, b = v.MapPoint(52, 4, identifier=1), v.MapPolygon([v.MapPoint(0, 0), v.MapPoint(0, 1), v.MapPoint(1, 1)])
    features = [a, b, a]
    result = v.MapResult(features, interaction_groups={"g": [a]})
    assert result.features is features
    assert result.geojson == {"type": "FeatureCollection", "features": [a._geojson, b._geojson, a._geojson]}
    envelope = result._serialize()
    assert envelope["view_type"] == "geojson" and envelope["geojson"]["interaction_groups"] == {"g": [1]}
    assert envelope["geojson"]["geojson"] == result.geojson and envelope["data"] == []


def test_map_result_is_a_snapshot_until_features_are_assigned():
    features = [v.MapPoint(1, 1)]
    result = v.MapResult(features)
    features.append(v.MapPoint(2, 2))
    assert len(result.geojson["features"]) == 1
    result.features = features
    assert len(result.geojson["features"]) == 2
    before = result.geojson
    with pytest.raises(NotImplementedError):
        result.geojson = {"type": "FeatureCollection", "features": []}
    with pytest.raises(TypeError):
        result.geojson = [1]
    assert result.geojson is before and result.features is features
    assert v.MapResult([]).geojson == {"type": "FeatureCollection", "features": []}


def test_map_and_data_result():
    result = v.MapAndDataResult([v.MapPoint(1, 2)], v.DataGroup(v.DataItem("n", 1)), [v.MapLabel(1, 2, "l", 3)])
    envelope = result._serialize()
    assert envelope["view_type"] == "geojson_and_data" and len(envelope["geojson"]["labels"]) == 1
    assert envelope["data"][0]["key"] == "pos0"
    result.features = []
    assert result.geojson == {"type": "FeatureCollection", "features": []}
    with pytest.raises(NotImplementedError):
        result.geojson = None


def test_map_result_uses_a_subclass_conversion():
    class Reversed(v.MapResult):
        @staticmethod
        def _features_to_geojson(features):
            return {"type": "FeatureCollection", "features": [f._geojson for f in reversed(features)]}

    a, b = v.MapPoint(1, 1), v.MapPoint(2, 2)
    assert Reversed([a, b]).geojson["features"] == [b._geojson, a._geojson]


def test_map_features_with_nan_give_valid_json():
    envelope = v.MapResult([v.MapPoint(math.nan, 4)], [v.MapLabel(1, math.inf, "x", 1)])._serialize()
    text = json.dumps(envelope, allow_nan=False)
    assert json.loads(text)["geojson"]["geojson"]["features"][0]["geometry"]["coordinates"] == [4.0, None]


# ---------------------------------------------------------------------------------------------
# Web pages


def test_web_result_with_a_url(platform, uploads, no_warnings):
    envelope = v.WebResult(url="https://example.test/page")._serialize()
    assert envelope == {"view_type": "web", **FRAME, "web": {"url": "https://example.test/page"}, "data": []}
    assert uploads() == []


@pytest.mark.parametrize("html", ["<html><body>é</body></html>", io.StringIO("<html><body>é</body></html>"),
                                  File.from_data("<html><body>é</body></html>")])
def test_web_result_with_a_page_is_uploaded(platform, uploads, html):
    if isinstance(html, io.StringIO):
        html.read()
    url = v.WebResult(html=html)._serialize()["web"]["url"]
    assert uploads() == [("webview.html", "web")]
    answer = requests.get(url)
    assert answer.content == "<html><body>é</body></html>".encode() and answer.headers["Content-Type"].startswith(
        "text/html")


def test_web_result_from_path(platform, tmp_path):
    path = tmp_path / "page.html"
    path.write_text("<p>page</p>")

    class Mine(v.WebResult):
        pass

    result = Mine.from_path(path)
    assert type(result) is Mine and result.url is None
    assert platform.read_temporary(result._serialize()["web"]["url"]) == b"<p>page</p>"


@pytest.mark.parametrize("url", ["https://example.test", ""])
def test_web_result_with_both_uses_the_url(platform, uploads, url):
    with pytest.warns(UserWarning, match="Both html and url are defined, url is used"):
        envelope = v.WebResult(html="<p>", url=url)._serialize()
    assert envelope["web"] == {"url": url} and uploads() == []


def test_web_result_with_neither():
    result = v.WebResult()
    with pytest.raises(ValueError) as info:
        result._serialize()
    assert str(info.value) == "Either provide html or url named argument"
    with pytest.raises(TypeError):
        v.WebResult("<p>")
    with pytest.raises(TypeError, match="Argument 'url' has incorrect type"):
        v.WebResult(url=42)


def test_web_and_data_result(platform):
    result = v.WebAndDataResult(url="https://example.test")
    envelope = result._serialize()
    assert list(envelope) == ["view_type", "version", "status", "error_message", "web", "data"]
    assert envelope["view_type"] == "web_and_data" and envelope["data"] == []
    result.data = v.DataGroup(v.DataItem("Pages", 1))
    assert result._serialize()["data"][0]["label"] == "Pages"
    assert not hasattr(v.WebAndDataResult, "from_path")


def test_a_page_is_uploaded_at_every_serialisation(platform, uploads):
    result = v.WebResult(html="<p>")
    first, second = result._serialize(), result._serialize()
    assert first["web"]["url"] != second["web"]["url"] and len(uploads()) == 2


# ---------------------------------------------------------------------------------------------
# PDF documents

def test_pdf_result_with_a_url(platform, uploads, no_warnings):
    envelope = v.PDFResult(url="https://example.test/doc.pdf")._serialize()
    assert envelope == {"view_type": "pdf", **FRAME, "pdf": {"url": "https://example.test/doc.pdf"}, "data": []}
    assert uploads() == []


def test_pdf_result_with_a_file(platform, uploads, tmp_path):
    path = tmp_path / "doc.pdf"
    path.write_bytes(PDF)

    class Mine(v.PDFResult):
        pass

    result = Mine.from_path(path)
    assert type(result) is Mine and result.url is None
    url = result._serialize()["pdf"]["url"]
    assert uploads() == [("pdfview.pdf", "pdf")] and platform.read_temporary(url) == PDF
    assert requests.get(url).headers["Content-Type"].startswith("application/pdf")


def test_pdf_result_with_both_uses_the_url(platform, uploads):
    with pytest.warns(UserWarning, match="Both file and url are defined, url is used"):
        envelope = v.PDFResult(file=File.from_data(PDF), url="https://example.test/doc.pdf")._serialize()
    assert envelope["pdf"] == {"url": "https://example.test/doc.pdf"} and uploads() == []


def test_an_empty_url_is_no_url(platform, uploads, no_warnings):
    url = v.PDFResult(file=File.from_data(PDF), url="")._serialize()["pdf"]["url"]
    assert platform.read_temporary(url) == PDF and uploads() == [("pdfview.pdf", "pdf")]


@pytest.mark.parametrize("kwargs", [{}, {"url": ""}])
def test_pdf_result_with_neither_is_refused(kwargs):
    result = v.PDFResult(**kwargs)
    with pytest.raises(ValueError) as info:
        result._serialize()
    assert str(info.value) == "Either provide file or url named argument"


def test_pdf_argument_checks():
    with pytest.raises(TypeError):
        v.PDFResult(File.from_data(PDF))
    with pytest.raises(TypeError, match="Argument 'url' has incorrect type"):
        v.PDFResult(url=3)
    result = v.PDFResult(url="https://example.test")
    result.url = 3
    with pytest.raises(TypeError, match="Argument 'url' has incorrect type"):
        result._serialize()


# ---------------------------------------------------------------------------------------------
# Plotly figures


def test_plotly_figure_as_text_is_passed_on():
    text = '{"data": [], "layout": {"title": "NaN stays"}}'
    envelope = v.PlotlyResult(text)._serialize()
    assert envelope == {"view_type": "plotly", **FRAME, "plotly": {"figure": text}, "data": []}
    assert envelope["plotly"]["figure"] is text


def test_plotly_figure_as_a_map_is_dumped():
    figure = {"data": [{"type": "bar", "x": [1, 2], "y": [3.5, 4], "name": "é"}], "layout": {"title": {"text": "t"}}}
    envelope = v.PlotlyResult(figure)._serialize()
    assert envelope["plotly"]["figure"] == json.dumps(figure)
    assert '"name": "\\u00e9"' in envelope["plotly"]["figure"]


def test_plotly_nan_and_infinities_are_null():
    figure = {"data": [{"y": [1.0, math.nan, math.inf, -math.inf]}]}
    text = v.PlotlyResult(figure)._serialize()["plotly"]["figure"]
    assert text == '{"data": [{"y": [1.0, null, null, null]}]}'
    assert math.isnan(figure["data"][0]["y"][1]), "the app's figure is left as it was"


def test_plotly_other_values_and_data():
    assert v.PlotlyResult([1, 2])._serialize()["plotly"] == {"figure": [1, 2]}
    result = v.PlotlyAndDataResult({"data": []}, v.DataGroup(v.DataItem("Max", 4)))
    envelope = result._serialize()
    assert list(envelope) == ["view_type", "version", "status", "error_message", "plotly", "data"]
    assert envelope["view_type"] == "plotly_and_data" and envelope["data"][0]["value"] == 4
    result.figure = "{}"
    assert result._serialize()["plotly"]["figure"] == "{}"
    with pytest.raises(TypeError):
        v.PlotlyResult({"bad": object()})._serialize()
