"""Parameter (de)serialisation of the parametrization module against what an app would write
without it (ratios kit time / anchor time, one run).

A nested parameter set (tabs, sections, fields of eight kinds, and a dynamic array whose rows hold
a date and a point) at three sizes:
- params to JSON text: `json.dumps(_serialize_params(params))` against `json.dumps(params,
  default=...)` of the same params (parametrization_plain.json_default); the two texts are checked
  equal.
- stored params to app form: `_deserialize_params(types, stored)` against one plain walk that copies
  the stored params into Munch maps and converts dates with `date.fromisoformat` and points with
  `GeoPoint(lat, lon)` (parametrization_plain.deserialize_params); the two results are checked
  equal (types, keys, order, values).
Growth per leaf is shown for both.
Inputs are made before timing; kit and anchor run in alternating rounds and the medians compare.
Goal: the kit at least 10x faster (ratio <= 0.1) at 10,000 leaves, both ways.
"""
import datetime
import json
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import parametrization_plain as plain  # noqa: E402
from _compare import alternating, report, report_growth  # noqa: E402
import lumora.parametrization as kit  # noqa: E402
from lumora.geometry import GeoPoint  # noqa: E402

GOAL = 0.1
GOAL_SIZE = 10_000


def app_params(leaves):
    """App-form params with about `leaves` leaf values, and their parameter types."""
    params, types = {}, {}
    fields = leaves // 5 * 4
    kinds = ("number", "text", "toggle", "date", "integer", "numpy", "geo_point", "none")
    for i in range(fields):
        tab, section, name = f"tab_{i // 400}", f"section_{i // 40 % 10}", f"field_{i % 40}"
        kind = kinds[i % len(kinds)]
        value = {"number": i * 0.5, "text": f"text {i}", "toggle": i % 3 == 0, "date": datetime.date(2021, 1, 1 + i % 28),
                 "integer": i, "numpy": np.float64(i) / 3, "geo_point": GeoPoint(52 + i * 1e-4, 4.5), "none": None}[kind]
        params.setdefault(tab, {}).setdefault(section, {})[name] = value
        types[f"{tab}.{section}.{name}"] = {"type": "number" if kind in ("numpy", "none") else kind}
    rows = [{"depth": r * 0.25, "soil": "clay", "when": datetime.date(2022, 1, 1), "at": GeoPoint(52, 4 + r * 1e-3),
             "ok": True} for r in range((leaves - fields) // 5)]
    params["layers"] = rows
    types["layers"] = {"type": "DynamicArray", "sub_types": {
        "depth": {"type": "number"}, "soil": {"type": "text"}, "when": {"type": "date"}, "at": {"type": "geo_point"},
        "ok": {"type": "toggle"}}}
    return params, types


def same(a, b):
    if isinstance(a, GeoPoint):
        return type(b) is GeoPoint and (a.lat, a.lon) == (b.lat, b.lon)
    if isinstance(a, dict):
        return type(a) is type(b) and list(a) == list(b) and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list):
        return type(b) is list and len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return type(a) is type(b) and a == b


SIZES = (1_000, 10_000, 100_000)


def main():
    times = {"text": ([], []), "app": ([], [])}
    for leaves in SIZES:
        params, types = app_params(leaves)
        goal = GOAL if leaves == GOAL_SIZE else None

        def kit_text():
            return json.dumps(kit._serialize_params(params))

        def plain_text():
            return json.dumps(params, default=plain.json_default)

        assert kit_text() == plain_text(), "the two JSON texts differ"
        k, p = alternating(kit_text, plain_text)
        report(f"params to JSON text, {leaves:,} leaves", k, p, "json.dumps", goal)
        times["text"][0].append(k), times["text"][1].append(p)

        stored = json.loads(plain_text())
        assert same(kit._deserialize_params(types, stored), plain.deserialize_params(types, stored)), \
            "the two readings differ"
        k, p = alternating(lambda: kit._deserialize_params(types, stored),
                           lambda: plain.deserialize_params(types, stored))
        report(f"stored params to app form, {leaves:,} leaves", k, p, "plain walk", goal)
        times["app"][0].append(k), times["app"][1].append(p)
    report_growth("params to JSON text", SIZES, *times["text"], "json.dumps")
    report_growth("stored params to app form", SIZES, *times["app"], "plain walk")


if __name__ == "__main__":
    main()
