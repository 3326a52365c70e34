"""Parameter (de)serialisation of the parametrization module against plain Python (ratios, one run).

A nested parameter set (tabs, sections, fields, and a dynamic array whose rows hold a date and a
point) is serialised to its stored form and read back by its parameter types. Reference sides:
the same rules written in plain Python (parametrization_plain.py); `json.dumps(default=...)` for
serialising and `copy.deepcopy` + `munchify` (no conversion) for reading. Goal: at least 10x faster
than the plain Python version at 10,000 leaves.
"""
import copy
import datetime
import json
import os
import sys
import time

import numpy as np
from munch import munchify

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import parametrization_plain as plain  # noqa: E402
import lumora.parametrization as kit  # noqa: E402
from lumora.geometry import GeoPoint  # noqa: E402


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


def json_default(value):
    if isinstance(value, datetime.date):
        return value.isoformat()
    if isinstance(value, GeoPoint):
        return {"lat": value.lat, "lon": value.lon}
    if isinstance(value, np.generic):
        return value.item()
    raise TypeError(type(value).__name__)


def best(fn, repeat=7):
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return min(times)


def line(label, k, others):
    text = f"{label:36s} kit {k * 1e3:8.2f} ms"
    for name, t in others:
        text += f"  {name} {t * 1e3:8.2f} ms (kit {t / k:5.1f}x faster)"
    print(text)


def same(a, b):
    if isinstance(a, GeoPoint):
        return isinstance(b, GeoPoint) and (a.lat, a.lon) == (b.lat, b.lon)
    if isinstance(a, dict):
        return type(a) is type(b) and list(a) == list(b) and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list):
        return type(b) is list and len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return type(a) is type(b) and a == b


def main():
    for leaves in (1_000, 10_000, 100_000):
        params, types = app_params(leaves)
        stored = kit._serialize_params(params)
        assert stored == plain.serialize_params(params)
        assert same(kit._deserialize_params(types, stored), plain.deserialize_params(types, stored))
        repeat = 15 if leaves < 100_000 else 3
        k = best(lambda: kit._serialize_params(params), repeat)
        p = best(lambda: plain.serialize_params(params), repeat)
        j = best(lambda: json.dumps(params, default=json_default), repeat)
        line(f"serialise {leaves:,} leaves", k, [("python", p), ("json.dumps", j)])
        k = best(lambda: kit._deserialize_params(types, stored), repeat)
        p = best(lambda: plain.deserialize_params(types, stored), repeat)
        d = best(lambda: munchify(copy.deepcopy(stored)), repeat)
        line(f"deserialise {leaves:,} leaves", k, [("python", p), ("deepcopy+munchify", d)])


if __name__ == "__main__":
    main()
