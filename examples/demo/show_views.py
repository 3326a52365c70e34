"""Runs the views of a small bridge app as the platform does and writes what the front end would
receive to the output folder.

``main(platform, folder=OUTPUT_FOLDER)`` points the job context at the platform, calls each view
method of the app's controller with the job's parameters, checks the data against the entity
summary and writes, in ``folder`` (by default the demo's output folder, build/demo):

- "<view method>.json": the view's description and its result envelope;
- "bridge.glb": the 3D model of the geometry view, downloaded from the platform's temporary
  storage where the envelope points (read back with trimesh to count its meshes);
- "bridge_report.html": the page of the web view, downloaded from the temporary storage.
"""

import json
import os
import sys

import requests

OUTPUT_FOLDER = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..", "build", "demo"))

PARAMS = {"span": 40.0, "piers": 4, "deck_height": 1.2}


def controller_class():
    from lumora import geometry as g
    from lumora.core import Color
    from lumora.views import (DataGroup, DataItem, DataResult, DataStatus, DataView, GeoJSONResult, GeoJSONView,
                              GeometryResult, GeometryView, Label, MapLegend, MapLabel, MapPoint, MapPolyline,
                              MapResult, MapView, PlotlyResult, PlotlyView, Summary, SummaryItem, WebResult,
                              WebView)

    steel, concrete = Color(120, 130, 140), Color(190, 190, 180)
    start, end = g.GeoPoint.from_rd((155000, 463000)), g.GeoPoint.from_rd((155040, 463000))

    def pier_positions(params):
        return [params["span"] * i / (params["piers"] - 1) for i in range(params["piers"])]

    def moments(params):
        """Bending moment along the deck under 10 kN/m, simply supported between the piers."""
        field = params["span"] / (params["piers"] - 1)
        xs = [field * k / 20 for k in range(21)]
        return xs, [10 * x * (field - x) / 2 for x in xs]

    class BridgeController:
        summary = Summary(max_moment=SummaryItem("Largest moment", float, "get_data_view", "moments.max",
                                                 suffix=" kNm"))

        @GeometryView("3D model", 2, description="The deck on its piers")
        def get_geometry_view(self, params, **kwargs):
            deck = g.SquareBeam(params["span"], 6.0, params["deck_height"],
                                material=g.Material("steel", color=steel))
            deck.translate((params["span"] / 2, 0, 8.0))
            piers = [g.CircularExtrusion(1.0, g.Line(g.Point(x, 0, 0), g.Point(x, 0, 7.4)),
                                         material=g.Material("concrete", color=concrete))
                     for x in pier_positions(params)]
            labels = [Label(g.Point(x, 0, 9.5), f"Pier {i + 1}") for i, x in enumerate(pier_positions(params))]
            return GeometryResult([deck, *piers], labels)

        @DataView("Results", 1)
        def get_data_view(self, params, **kwargs):
            xs, ms = moments(params)
            largest = max(ms)
            status = DataStatus.SUCCESS if largest < 500 else DataStatus.WARNING
            per_point = DataGroup(*[DataItem(f"x = {x:.1f} m", m, suffix=" kNm", number_of_decimals=1)
                                    for x, m in zip(xs, ms)])
            return DataResult(DataGroup(
                span=DataItem("Span", params["span"], suffix=" m"),
                moments=DataItem("Moments", None, DataGroup(
                    max=DataItem("Largest moment", largest, suffix=" kNm", number_of_decimals=1, status=status,
                                 status_message="below the 500 kNm limit" if largest < 500 else "check the deck",
                                 explanation_label="q l² / 8"),
                    along=DataItem("Along the first field", None, per_point)))))

        @MapView("Site", 1)
        def get_map_view(self, params, **kwargs):
            abutments = [MapPoint.from_geo_point(point, icon="square", title=title, identifier=i)
                         for i, (point, title) in enumerate(((start, "West abutment"), (end, "East abutment")), 1)]
            axis = MapPolyline(*abutments, color=steel, title="Bridge axis", identifier="axis")
            return MapResult([*abutments, axis], [MapLabel(start.lat, start.lon, "Bridge", 16)],
                             MapLegend([(steel, "deck"), (concrete, "abutments")]),
                             interaction_groups={"abutments": abutments})

        @GeoJSONView("Site (GeoJSON)", 1)
        def get_geojson_view(self, params, **kwargs):
            feature = {"type": "Feature", "properties": {"description": "Bridge axis", "stroke": "#787e8c"},
                       "geometry": {"type": "LineString",
                                    "coordinates": [[start.lon, start.lat], [end.lon, end.lat]]}}
            return GeoJSONResult({"type": "FeatureCollection", "features": [feature]})

        @PlotlyView("Moment line", 1)
        def get_plotly_view(self, params, **kwargs):
            xs, ms = moments(params)
            return PlotlyResult({"data": [{"type": "scatter", "x": xs, "y": ms, "name": "M [kNm]"}],
                                 "layout": {"title": {"text": "Bending moment, first field"},
                                            "yaxis": {"autorange": "reversed"}}})

        @WebView("Report", 1)
        def get_web_view(self, params, **kwargs):
            _, ms = moments(params)
            return WebResult(html=f"<html><body><h1>Bridge</h1><p>Span {params['span']} m, largest moment "
                                  f"{max(ms):.1f} kNm.</p></body></html>")

    return BridgeController


def run_view(controller, name, params):
    """As the platform's app framework runs a view: the decorated method called with the
    controller and the job's parameters, the result checked against the summary, then
    serialised."""
    method = getattr(type(controller), name)
    result = method(controller, params=params, entity_id=1, entity_name="Bridge")
    result._validate(type(controller).summary, name)
    return method.__self__._serialize(), result._serialize()


def main(platform, folder=OUTPUT_FOLDER, out=sys.stdout):
    os.environ["LUMORA_API_URL"] = platform.url
    os.environ["LUMORA_JOB_TOKEN"] = platform.token
    from lumora import core
    from lumora._vendor import trimesh

    core._reset_context()
    cls = controller_class()
    controller = cls()
    os.makedirs(folder, exist_ok=True)
    print("Views of the bridge app:", file=out)
    for name in ("get_geometry_view", "get_data_view", "get_map_view", "get_geojson_view", "get_plotly_view",
                 "get_web_view"):
        description, envelope = run_view(controller, name, PARAMS)
        path = os.path.join(folder, name + ".json")
        with open(path, "w", encoding="utf-8") as target:
            json.dump({"description": description, "envelope": envelope}, target, indent=2, allow_nan=False)
        print(f"  {description['label']!r} ({envelope['view_type']}): wrote {path}", file=out)
        if name == "get_geometry_view":
            glb = requests.get(envelope["geometry"]["geometry"]).content
            scene = trimesh.load(trimesh.util.wrap_as_stream(glb), file_type="glb")
            with open(os.path.join(folder, "bridge.glb"), "wb") as target:
                target.write(glb)
            print(f"    bridge.glb from the temporary storage: {len(glb)} bytes, "
                  f"{len(scene.graph.nodes_geometry)} meshes, {len(envelope['geometry']['labels'])} labels",
                  file=out)
        elif name == "get_web_view":
            page = requests.get(envelope["web"]["url"])
            with open(os.path.join(folder, "bridge_report.html"), "wb") as target:
                target.write(page.content)
            print(f"    bridge_report.html from the temporary storage ({page.headers['Content-Type']})", file=out)
        elif name == "get_data_view":
            largest = envelope["data"][1]["children"][0]
            print(f"    {largest['label']}: {largest['display_value']}{largest['suffix']} "
                  f"({largest['status']}: {largest['status_message']})", file=out)


if __name__ == "__main__":
    from localplatform import Platform

    sys.exit(main(Platform().start()) or 0)
