"""The demo's bridge app: its views run against the local platform and write their envelopes."""

import io
import json
import os
import sys

import trimesh

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "examples", "demo"))

import show_views  # noqa: E402

VIEWS = ["get_geometry_view", "get_data_view", "get_map_view", "get_geojson_view", "get_plotly_view",
         "get_web_view"]


def test_demo_views_write_their_envelopes(platform, tmp_path):
    out = io.StringIO()
    show_views.main(platform, folder=str(tmp_path), out=out)
    assert sorted(os.listdir(tmp_path)) == sorted([f"{name}.json" for name in VIEWS] +
                                                  ["bridge.glb", "bridge_report.html"])
    written = {name: json.loads((tmp_path / f"{name}.json").read_text()) for name in VIEWS}
    assert [written[n]["envelope"]["view_type"] for n in VIEWS] == ["geometry", "data", "geojson", "geojson",
                                                                   "plotly", "web"]
    geometry = written["get_geometry_view"]["envelope"]["geometry"]
    assert platform.read_temporary(geometry["geometry"]) == (tmp_path / "bridge.glb").read_bytes()
    scene = trimesh.load(str(tmp_path / "bridge.glb"))
    assert len(scene.graph.nodes_geometry) >= 5 and [label["text"] for label in geometry["labels"]] == [
        ["Pier 1"], ["Pier 2"], ["Pier 3"], ["Pier 4"]]
    assert (tmp_path / "bridge_report.html").read_bytes().startswith(b"<html><body><h1>Bridge</h1>")
    largest = written["get_data_view"]["envelope"]["data"][1]["children"][0]
    assert (largest["key"], largest["display_value"], largest["status"]) == ("max", "222.2", "success")
    assert written["get_map_view"]["envelope"]["geojson"]["interaction_groups"] == {"abutments": [1, 2]}
    assert json.loads(written["get_plotly_view"]["envelope"]["plotly"]["figure"])["data"][0]["type"] == "scatter"
    assert "Largest moment: 222.2 kNm (success: below the 500 kNm limit)" in out.getvalue()
