"""Parameter sets between app form and stored form written the way an app developer would without
the kit (the anchors of bench_parametrization.py): `json.dumps` with a `default` hook for the
objects JSON does not know, and one walk that copies stored params into attribute-access maps and
converts the typed values with `date.fromisoformat` and `GeoPoint(lat, lon)`."""
import datetime

import numpy as np
from munch import Munch

from lumora.geometry import GeoPoint


def json_default(value):
    """The `default` hook of `json.dumps` for the objects of an app's params."""
    if isinstance(value, datetime.date):
        return value.isoformat()
    if isinstance(value, GeoPoint):
        return {"lat": value.lat, "lon": value.lon}
    if isinstance(value, np.generic):
        return value.item()
    raise TypeError(f"Object of type {type(value).__name__} is not JSON serializable")


def _geo_point(value):
    return GeoPoint(value["lat"], value["lon"])


CONVERTERS = {"date": datetime.date.fromisoformat, "geo_point": _geo_point}


def _munch_copy(value):
    """A copy of a dict or list whose dicts are Munch maps; leaves are taken as they are, without
    a call each."""
    if type(value) is dict:
        copy = Munch()
        for key, item in value.items():
            kind = type(item)
            copy[key] = _munch_copy(item) if kind is dict or kind is list else item
        return copy
    return [_munch_copy(item) if type(item) is dict or type(item) is list else item for item in value]


def _container(params, key):
    *path, last = key.split(".")
    container = params
    for part in path:
        container = container.get(part)
        if container is None:
            return None, last
    return container, last


def deserialize_params(param_types, stored):
    """Stored params to app form: a copy whose maps allow attribute access, with typed values
    converted; keys that the params lack are passed over."""
    params = _munch_copy(stored)
    for key, entry in param_types.items():
        container, last = _container(params, key)
        if container is None or last not in container:
            continue
        kind = entry["type"]
        if kind in ("DynamicArray", "table"):
            for sub_key, sub_entry in entry["sub_types"].items():
                convert = CONVERTERS.get(sub_entry["type"])
                if convert is None:
                    continue
                for row in container[last]:
                    if sub_key in row:
                        row[sub_key] = convert(row[sub_key])
            continue
        convert = CONVERTERS.get(kind)
        if convert is not None:
            container[last] = convert(container[last])
    return params
