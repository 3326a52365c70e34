"""Serialising view content against a plain Python build of the same dictionaries (ratios, one run).

- A data tree of 100 groups of 100 items on 3 levels (a top group of 100 items, 9 of them with a
  subgroup of 100 items, 10 items of each subgroup with a third-level group of 100 items: 10,000
  items) serialised with `DataGroup._serialize`, at three sizes (1, 10 and 100 groups).
- A list of 100,000 map points turned into their GeoJSON Features, at three sizes: each point's
  `_geojson`, and the FeatureCollection of a map result (`MapResult._features_to_geojson`). The
  colour's hexadecimal text (`Color.hex`, a Python property of the core module) is most of a
  single Feature's cost on either side; within one FeatureCollection both sides ask each colour
  object once.
- The envelope of a geometry view (`GeometryResult._serialize`: the GLB export and its upload to
  the local platform's temporary storage) of 100, 1,000 and 10,000 mixed objects against
  building and exporting the same scene with trimesh directly (the scene recipe of
  bench_gltf.py).

The plain Python side holds the same fields in ordinary classes (groups in plain dicts, an item's
status as its text) and builds the same dictionaries (same keys, same order, same values);
`json.dumps` of the built dictionaries is shown beside it, and a line below times either side
with the `json.dumps` of what it builds (the same text on both sides, checked).
Kit and plain side run in alternating rounds; the medians per call are compared. Each call starts
after a full collection and its time includes the collection it leaves due (the kit builds with
the cyclic collector paused, which would otherwise move that work out of the timed call).
"""
import gc
import json
import os
import statistics
import time
import warnings

import _compare
from bench_gltf import kit_objects, trimesh_glb
from localplatform import Platform
from lumora import core
from lumora.core import Color
from lumora.views import DataGroup, DataItem, GeometryResult, MapPoint, MapResult


# ---------------------------------------------------------------------------------------------
# The plain Python build


# A plain build keeps its groups in ordinary dicts (ordered) and an item's status as its text.
class PyGroup(dict):
    def _serialize(self):
        out = []
        for key, item in self.items():
            entry = item._serialize()
            if "key" in entry:
                raise KeyError('Not allowed to have a key named "key" in the serialized DataItem')
            entry["key"] = key
            out.append(entry)
        return out


class PyItem:
    def __init__(self, label, value, subgroup=None, status="info"):
        self._label = label
        self._value = value
        self._subgroup = subgroup if subgroup else PyGroup()
        self._prefix = ""
        self._suffix = ""
        self._display_value = str(value)
        self._status = status
        self._status_message = ""
        self._explanation_label = ""

    def _serialize(self):
        return {
            "label": self._label,
            "value": self._value,
            "display_value": self._display_value,
            "prefix": self._prefix,
            "suffix": self._suffix,
            "children": self._subgroup._serialize(),
            "status": self._status,
            "status_message": self._status_message,
            "explanation_label": self._explanation_label,
        }


DEFAULT_COLOR = Color.lumora_black()


class PyPoint:
    def __init__(self, lat, lon):
        self._title = None
        self._description = None
        self._color = DEFAULT_COLOR
        self._entity_links = []
        self._identifier = None
        self._lat, self._lon, self._alt, self._icon = float(lat), float(lon), 0.0, None

    @property
    def _geojson(self):
        properties = {}
        if self._title:
            properties["title"] = self._title
        if self._description:
            properties["description"] = self._description
        if self._entity_links:
            properties["entity-links"] = [link._serialize() for link in self._entity_links]
        properties.update({"marker-color": self._color.hex, "icon": self._icon})
        feature = {"type": "Feature", "properties": properties,
                   "geometry": {"type": "Point", "coordinates": [self._lon, self._lat]}}
        if self._identifier:
            feature["id"] = self._identifier
        return feature


def py_feature_collection(points):
    """The FeatureCollection of the points, each colour object's hex text asked once."""
    hexes = {}
    features = []
    for point in points:
        color = point._color
        hex_text = hexes.get(id(color))
        if hex_text is None:
            hex_text = hexes[id(color)] = color.hex
        properties = {}
        if point._title:
            properties["title"] = point._title
        if point._description:
            properties["description"] = point._description
        if point._entity_links:
            properties["entity-links"] = [link._serialize() for link in point._entity_links]
        properties.update({"marker-color": hex_text, "icon": point._icon})
        feature = {"type": "Feature", "properties": properties,
                   "geometry": {"type": "Point", "coordinates": [point._lon, point._lat]}}
        if point._identifier:
            feature["id"] = point._identifier
        features.append(feature)
    return {"type": "FeatureCollection", "features": features}


# ---------------------------------------------------------------------------------------------
# Inputs


def data_tree(item_cls, group_cls, groups):
    """A 3-level tree of `groups` groups of 100 items (1 top group, then second- and third-level
    groups in the proportion 9 : 90)."""
    second = min(9, groups - 1)
    third = groups - 1 - second
    counter = iter(range(10 ** 9))

    def group(subgroups):
        items = [item_cls(f"Item {i}", float(next(counter)) * 0.5, subgroups[i] if i < len(subgroups) else None)
                 for i in range(100)]
        return group_cls(*items) if group_cls is DataGroup else group_cls((f"pos{i}", it) for i, it in enumerate(items))

    thirds = [group([]) for _ in range(third)]
    seconds = [group(thirds[k * 10:(k + 1) * 10]) for k in range(second)]
    return group(seconds)


GOAL = 0.33  # kit / plain ratio aimed at for the tree and the Features


def line(name, kit_seconds, py_seconds, dumps_seconds, goal=GOAL):
    ratio = kit_seconds / py_seconds
    verdict = f"  goal <= {goal:g} {'met' if ratio <= goal else 'NOT met'}"
    print(f"{name:44s} kit {_compare.unit(kit_seconds)}  python {_compare.unit(py_seconds)}  "
          f"ratio {ratio:5.2f}  (json.dumps {_compare.unit(dumps_seconds)}){verdict}")


def timed(fn):
    gc.collect()  # each call starts from the same collector state
    start = time.perf_counter()
    result = fn()
    # A new container while the result is alive: a collection that the call left due (a side
    # that paused the collector) runs here and is counted.
    due = []
    del result, due
    return time.perf_counter() - start


def alternating(kit_fn, py_fn, rounds):
    """Median seconds of one call of either side, in alternating rounds (which one goes first
    alternates too)."""
    kit_times, py_times = [], []
    for r in range(rounds):
        pair = [(kit_fn, kit_times), (py_fn, py_times)]
        for fn, times in pair if r % 2 == 0 else pair[::-1]:
            times.append(timed(fn))
    return statistics.median(kit_times), statistics.median(py_times)


def compare(name, kit_fn, py_fn, rounds):
    """Kit and plain side in alternating rounds; both build equal dictionaries. A second line
    times either side with the `json.dumps` of what it builds, as every envelope is sent; both
    give the same text."""
    kit_out, py_out = kit_fn(), py_fn()
    assert kit_out == py_out
    k, p = alternating(kit_fn, py_fn, rounds)
    d = statistics.median(timed(lambda: json.dumps(py_out)) for _ in range(3))
    line(name, k, p, d)

    def kit_text():
        return json.dumps(kit_fn())

    def py_text():
        return json.dumps(py_fn())

    assert kit_text() == py_text()
    kt, pt = alternating(kit_text, py_text, rounds)
    print(f"{'  the same with json.dumps':44s} kit {_compare.unit(kt)}  python {_compare.unit(pt)}  "
          f"ratio {kt / pt:5.2f}")
    return k, p


def main():
    sizes, kit_times, py_times = [], [], []
    for groups in (1, 10, 100):
        kit, plain = data_tree(DataItem, DataGroup, groups), data_tree(PyItem, PyGroup, groups)
        k, p = compare(f"data tree, {groups} groups ({groups * 100} items)", kit._serialize, plain._serialize,
                       rounds=21)
        sizes.append(groups * 100), kit_times.append(k), py_times.append(p)
    _compare.report_growth("data tree", sizes, kit_times, py_times, "python")

    counts = (1_000, 10_000, 100_000)
    single, collection = ([], []), ([], [])
    for count in counts:
        rounds = 15 if count < 100_000 else 5
        kit = [MapPoint(52.0 + i * 1e-5, 4.0 + i * 1e-5) for i in range(count)]
        plain = [PyPoint(52.0 + i * 1e-5, 4.0 + i * 1e-5) for i in range(count)]
        k, p = compare(f"map points, {count} Features", lambda: [point._geojson for point in kit],
                       lambda: [point._geojson for point in plain], rounds=rounds)
        single[0].append(k), single[1].append(p)
        k, p = compare(f"map points, FeatureCollection of {count}", lambda: MapResult._features_to_geojson(kit),
                       lambda: py_feature_collection(plain),
                       rounds=rounds)
        collection[0].append(k), collection[1].append(p)
    _compare.report_growth("map points, Features", list(counts), *single, "python")
    _compare.report_growth("map points, FeatureCollection", list(counts), *collection, "python")

    bench_geometry()


def bench_geometry():
    platform = Platform().start()
    os.environ["LUMORA_API_URL"], os.environ["LUMORA_JOB_TOKEN"] = platform.url, platform.token
    core._reset_context()
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            GeometryResult(kit_objects(60))._serialize()
            trimesh_glb(60)
            for count in (100, 1_000, 10_000):
                result = GeometryResult(kit_objects(count))
                envelope = result._serialize()
                assert platform.read_temporary(envelope["geometry"]["geometry"])[:4] == b"glTF"
                k, p = alternating(result._serialize, lambda: trimesh_glb(count), rounds=3)
                print(f"{f'geometry envelope, {count} objects':44s} kit {_compare.unit(k)}  "
                      f"trimesh {_compare.unit(p)}  ratio {k / p:5.2f}")
    finally:
        platform.stop()


if __name__ == "__main__":
    main()
