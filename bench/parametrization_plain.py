"""Parameter (de)serialisation written as plain Python, following the same rules as the kit's
`_serialize_params` / `_deserialize_params` (the reference side of bench_parametrization.py)."""
import copy
import datetime
import math

import numpy as np
from munch import munchify

from lumora.dorrin import API, Entity, FileResource
from lumora.geometry import GeoPoint, GeoPolygon, GeoPolyline


class ParamNotFound(ValueError):
    pass


def get_key(params, key):
    try:
        value = params
        for part in key.split("."):
            value = value[part]
        return value
    except KeyError:
        if key in params:
            return params[key]
        raise ParamNotFound(key)


def set_key(params, key, value):
    parts = key.split(".")
    current = params
    try:
        for part in parts[:-1]:
            current = current[part]
    except KeyError:
        if key in params:
            params[key] = value
        return
    current[parts[-1]] = value


def _point(value):
    return {"lat": value.lat, "lon": value.lon}


def serialize_params(params):
    def rec(data):
        kind = type(data)
        if kind is str or kind is int or kind is bool or data is None:
            return data
        if kind is float:
            return None if math.isnan(data) else data
        if isinstance(data, list):
            return [rec(item) for item in data]
        if isinstance(data, tuple):
            return [rec(item) for item in data]
        if isinstance(data, dict):
            return {k: rec(v) for k, v in data.items()}
        if isinstance(data, np.ndarray):
            return rec(data.tolist())
        if isinstance(data, np.floating):
            value = float(data)
            return None if math.isnan(value) else value
        if isinstance(data, np.integer):
            return int(data)
        if isinstance(data, np.bool_):
            return bool(data)
        if isinstance(data, datetime.date):
            return data.isoformat()
        if isinstance(data, GeoPoint):
            return rec(_point(data))
        if isinstance(data, GeoPolyline):
            return rec([_point(q) for q in data._points])
        if isinstance(data, GeoPolygon):
            return rec([_point(q) for q in data._points] + [_point(data._points[0])])
        if isinstance(data, Entity):
            return data.id
        if isinstance(data, FileResource):
            return data._source_id
        try:
            if np.isnan(data).any():
                return None
        except TypeError:
            pass
        return data

    return {key: rec(value) for key, value in params.items()}


def _date(value, api=None):
    if value is None:
        return None
    try:
        return datetime.datetime.strptime(value, "%Y-%m-%d").date()
    except ValueError as e:
        raise ValueError("Cannot instantiate a datetime.date object: value is not of format 'YYYY-MM-DD'") from e


def _geo_point(value, api=None):
    if value is None:
        return None
    lat = value["lat"]
    if type(lat) not in (int, float):
        raise TypeError("GeoPoint cannot be instantiated with a non-numeric latitude.")
    lon = value["lon"]
    if type(lon) not in (int, float):
        raise TypeError("GeoPoint cannot be instantiated with a non-numeric longitude.")
    return GeoPoint(lat, lon)


def _geo_polyline(value, api=None):
    if value is None:
        return None
    return GeoPolyline(*[_geo_point(q) for q in value])


def _entity(value, api=None):
    if value is None:
        return None
    if type(value) is not int:
        raise TypeError("Entity cannot be instantiated from a non-integer entity_id.")
    return (api or API()).get_entity(value)


CONVERTERS = {"date": _date, "geo_point": _geo_point, "geo_polyline": _geo_polyline, "generic_entity": _entity}


def deserialize_params(param_types, params, api=None):
    if param_types is None:
        return munchify(params)
    new = copy.deepcopy(params)
    for key, entry in param_types.items():
        try:
            param = get_key(new, key)
        except ParamNotFound:
            continue
        kind = entry["type"]
        if kind in ("DynamicArray", "table"):
            for sub_key, sub_entry in entry["sub_types"].items():
                for row in param:
                    try:
                        value = get_key(row, sub_key)
                    except ParamNotFound:
                        continue
                    try:
                        set_key(row, sub_key, CONVERTERS[sub_entry["type"]](value, api))
                    except (KeyError, AttributeError):
                        continue
        else:
            try:
                set_key(new, key, CONVERTERS[kind](param, api))
            except (KeyError, AttributeError):
                continue
    return munchify(new)
