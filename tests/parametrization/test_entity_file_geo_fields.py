"""Entity, file and geographic fields: declaration, elements, checks and stored values."""
import math

import pytest

import lumora.parametrization as p
from lumora.geometry import GeoPoint, GeoPolygon, GeoPolyline

E = {"entity_id": 3, "entity_name": "Bridge"}
A, B, C, D = ({"lat": 52.0, "lon": 4.0}, {"lat": 52.5, "lon": 4.5}, {"lat": 53.0, "lon": 4.0},
              {"lat": 53.5, "lon": 4.5})


def coordinates(geo):
    return [(q.lat, q.lon) for q in geo.points]


# ------------------------------------------------------------------------------------------
# Entity fields

@pytest.mark.parametrize("field, tail", [
    (p.EntityOptionField("Project", ["Project"]), {"allowed_types": ["Project"], "visible": None,
                                                   "callback_exceptions": [], "common_ancestor_type": None}),
    (p.EntityMultiSelectField("Projects", ["Project"]), {"allowed_types": ["Project"], "visible": None,
                                                         "callback_exceptions": [], "common_ancestor_type": None}),
    (p.ChildEntityOptionField("Child"), {"allowed_types": None, "visible": None, "callback_exceptions": [],
                                         "allow_all_types": True}),
    (p.SiblingEntityMultiSelectField("Siblings", entity_type_names=["Bridge"]),
     {"allowed_types": ["Bridge"], "visible": None, "callback_exceptions": [], "allow_all_types": False}),
])
def test_entity_elements(field, tail):
    element = field._generate_entity_type("loc")
    assert len(element) == 10 and element["type"] == type(field)._type
    assert list(element)[:6] == ["name", "description", "parametrization_path", "ui_name", "flex", "type"]
    assert {k: element[k] for k in list(element)[6:]} == tail and list(element)[6:] == list(tail)


def test_entity_declarations():
    names = ["Bridge"]
    assert p.ChildEntityOptionField("c", entity_type_names=names)._entity_type_names is names
    p.SiblingEntityOptionField("s", "name", True, 50)
    for cls, lead in ((p.EntityOptionField, "EntityOptionField"), (p.EntityMultiSelectField, "EntityMultiSelectField")):
        with pytest.raises(ValueError) as error:
            cls("Project", [])
        assert str(error.value) == f"{lead} 'Project' should specify at least 1 'entity_type_names'."
        with pytest.raises(ValueError, match=f"^{lead} 'None' should"):
            cls(None, [])
        with pytest.raises(TypeError):
            cls("Project", ["P"], "name")
    with pytest.raises(TypeError):
        p.ChildEntityOptionField("c", "n", True, 5, ["x"])


@pytest.mark.parametrize("field, value, message", [
    (p.ChildEntityOptionField("c"), "12",
     "EntityOptionField value (12) is of type '<class 'str'>', but should be of type 'integer' or None."),
    (p.ChildEntityOptionField("c"), True,
     "EntityOptionField value (True) is of type '<class 'bool'>', but should be of type 'integer' or None."),
    (p.EntityMultiSelectField("m", ["P"]), None,
     "EntityMultiSelectField value (None) is of type '<class 'NoneType'>', but should be of type 'list'."),
    (p.EntityMultiSelectField("m", ["P"]), (1, 2),
     "EntityMultiSelectField value ((1, 2)) is of type '<class 'tuple'>', but should be of type 'list'."),
    (p.EntityMultiSelectField("m", ["P"]), [1, "2", None],
     "EntityMultiSelectField list value (2) is of type '<class 'str'>', but should be of type 'integer'."),
    (p.EntityMultiSelectField("m", ["P"]), [1, False],
     "EntityMultiSelectField list value (False) is of type '<class 'bool'>', but should be of type 'integer'."),
])
def test_refused_entity_ids(field, value, message):
    with pytest.raises(ValueError) as error:
        field._specific_validation(value, {})
    assert str(error.value) == message


def test_entity_checks_and_conversions(platform):
    from lumora.dorrin import API

    p.ChildEntityOptionField("c")._specific_validation(None, {})
    p.ChildEntityOptionField("c")._specific_validation(12, {})
    p.EntityMultiSelectField("m", ["P"])._specific_validation([], {})
    api = API()
    assert p.EntityOptionField._deserialize_param(None) is None
    assert p.EntityOptionField._deserialize_param(7).id == 7
    assert p.EntityMultiSelectField._deserialize_param((), api) == []
    assert [e.id for e in p.ChildEntityMultiSelectField._deserialize_param([1, 2], api)] == [1, 2]
    assert p.EntityOptionField._serialize_param(api.get_entity(7)) == 7
    assert p.EntityMultiSelectField._serialize_param([api.get_entity(7), api.get_entity(8)]) == [7, 8]
    assert platform.requests() == []


@pytest.mark.parametrize("cls, value, message", [
    (p.EntityOptionField, True, "Entity cannot be instantiated from a non-integer entity_id."),
    (p.EntityOptionField, 3.0, "Entity cannot be instantiated from a non-integer entity_id."),
    (p.EntityOptionField, "3", "Entity cannot be instantiated from a non-integer entity_id."),
    (p.EntityMultiSelectField, None, "Could not create a list of Entity objects: value is not a sequence."),
    (p.EntityMultiSelectField, 5, "Could not create a list of Entity objects: value is not a sequence."),
    (p.EntityMultiSelectField, "12", "Entity cannot be instantiated from a non-integer entity_id."),
])
def test_entity_reading_errors(platform, cls, value, message):
    with pytest.raises(TypeError) as error:
        cls._deserialize_param(value)
    assert str(error.value) == message and error.value.__cause__ is None


@pytest.mark.parametrize("read, value, refused", [
    (p.EntityMultiSelectField._deserialize_param, 5, TypeError),
    (p.MultiFileField._deserialize_param, None, TypeError),
    (p.GeoPolylineField._deserialize_param, 5, TypeError),
    (p.GeoPolygonField._deserialize_param, iter([A, B, C]), TypeError),
    (p._GeoMultiPolygonField._deserialize_param, 7, TypeError),
])
def test_refused_sequences_are_raised_from_none(platform, read, value, refused):
    # As `raise ... from None` in the except clause: the refusal is kept as the hidden context.
    with pytest.raises(TypeError) as error:
        read(value)
    assert error.value.__cause__ is None and error.value.__suppress_context__
    assert type(error.value.__context__) is refused and error.value.__context__ is not error.value


def test_entity_lists_refuse_none(platform):
    from lumora.dorrin import API

    with pytest.raises(TypeError, match=r"^Could not create a list of Entity objects: array value cannot be None\.$"):
        p.EntityMultiSelectField._deserialize_param([1, None], API())


def test_entities_need_a_job_token_without_a_client(monkeypatch):
    import lumora.core as core

    monkeypatch.delenv("LUMORA_JOB_TOKEN", raising=False)
    core._reset_context()
    try:
        with pytest.raises(EnvironmentError, match="Job token is not set"):
            p.EntityOptionField._deserialize_param(7)
    finally:
        monkeypatch.undo()
        core._reset_context()


# ------------------------------------------------------------------------------------------
# File fields

def test_file_fields():
    assert p.FileField("Report")._generate_entity_type("r") == {
        "name": "r", "description": None, "parametrization_path": "r", "ui_name": "Report", "flex": None,
        "type": "file", "allowed_file_extensions": None, "max_size_bytes": None, "visible": None,
        "callback_exceptions": []}
    kinds = (".png", ".jpg")
    field = p.MultiFileField("Pictures", kinds, max_size=-5)
    element = field._generate_entity_type("pictures")
    assert element["allowed_file_extensions"] == [".png", ".jpg"] and element["max_size_bytes"] == -5
    assert field._file_types is not kinds
    assert p.FileField("Drawing", ".pdf")._file_types == [".pdf"]
    with pytest.raises(TypeError):
        p.FileField("x", None, 10)
    with pytest.raises(TypeError):
        p.FileField("x", 5)


@pytest.mark.parametrize("kinds", [[".png", ".jpg"], (".png", ".jpg"), iter([".png", ".jpg"])])
def test_file_types_are_a_new_list(kinds):
    field = p.FileField("Pictures", kinds)
    assert type(field._file_types) is list and field._file_types == [".png", ".jpg"]
    if isinstance(kinds, list):
        kinds.append(".gif")  # a later change of the caller's list does not reach the field
    assert field._generate_entity_type("p")["allowed_file_extensions"] == [".png", ".jpg"]


@pytest.mark.parametrize("field, value, message", [
    (p.FileField("f"), "12", "FileField value (12) is of type '<class 'str'>', but should be of type 'integer' or None."),
    (p.FileField("f"), True, "FileField value (True) is of type '<class 'bool'>', but should be of type 'integer' or None."),
    (p.MultiFileField("f"), (1,), "MultiFileField value ((1,)) is of type '<class 'tuple'>', but should be of type 'list'."),
    (p.MultiFileField("f"), [1, "2", None],
     "MultiFileField list value (2) is of type '<class 'str'>', but should be of type 'integer'."),
    (p.MultiFileField("f"), [True], "MultiFileField list value (True) is of type '<class 'bool'>', but should be of type 'integer'."),
])
def test_refused_source_ids(field, value, message):
    with pytest.raises(ValueError) as error:
        field._specific_validation(value, {})
    assert str(error.value) == message


def test_file_conversions():
    from lumora.dorrin import FileResource

    api = object()
    assert p.FileField._deserialize_param(None) is None
    resource = p.FileField._deserialize_param(7)
    assert isinstance(resource, FileResource) and (resource._source_id, resource._api) == (7, None)
    assert p.FileField._deserialize_param(7, api)._api is api
    assert p.MultiFileField._deserialize_param(()) == []
    assert p.FileField._serialize_param(FileResource(7)) == 7
    assert p.MultiFileField._serialize_param([FileResource(7), FileResource(8)]) == [7, 8]
    for value, message in ((True, "FileResource cannot be instantiated from a non-integer source id."),
                           (None, "Could not create a list of FileResource objects: value is not a sequence."),
                           ([1, None], "Could not create a list of FileResource objects: array value cannot be None.")):
        with pytest.raises(TypeError) as error:
            (p.MultiFileField if value is not True else p.FileField)._deserialize_param(value)
        assert str(error.value) == message


# ------------------------------------------------------------------------------------------
# Geographic fields

def test_geo_elements():
    assert p.GeoPointField("Site")._generate_entity_type("site") == {
        "name": "site", "description": None, "parametrization_path": "site", "type": "geo_point", "ui_name": "Site",
        "default": None, "visible": None, "callback_exceptions": []}
    assert p.GeoPointField("Site", default=GeoPoint(52, 4))._generate_entity_type("s")["default"] == A
    polygon = GeoPolygon(GeoPoint(52, 4), GeoPoint(52.5, 4.5), GeoPoint(53, 4))
    assert p.GeoPolygonField("Area", default=polygon)._generate_entity_type("a")["default"] == [A, B, C, A]
    first, second = p._GeoMultiPointField("Sites"), p._GeoMultiPointField("Sites", default=[])
    assert first._default == [] and first._default is not second._default
    assert first._generate_entity_type("sites")["default"] == []
    with pytest.raises(TypeError):
        p.GeoPointField("Site", "name")
    with pytest.raises(AttributeError):
        p.GeoPointField("Site", default="somewhere")._generate_entity_type("s")


def test_geo_checks_and_base_converters():
    assert p.GeoPointField("s")._specific_validation(None, {}) is None
    assert p._GeoMultiPointField("s")._specific_validation("anything") is None
    with pytest.raises(TypeError):
        p.GeoPointField("s")._specific_validation(None)
    for base in (p._GeoField, p._GeoMultiField):
        with pytest.raises(NotImplementedError):
            base._serialize_param(GeoPoint(1, 2))
        with pytest.raises(NotImplementedError):
            base._deserialize_param(A)


@pytest.mark.parametrize("stored, points", [
    ([A, B, C, A], [(52.0, 4.0), (52.5, 4.5), (53.0, 4.0)]),
    ([A, B, C], [(52.0, 4.0), (52.5, 4.5), (53.0, 4.0)]),
    ([A, B, C, D], [(52.0, 4.0), (52.5, 4.5), (53.0, 4.0), (53.5, 4.5)]),
    ([{"lat": 52, "lon": 4}, B, C, {"lat": 52.0, "lon": 4}], [(52.0, 4.0), (52.5, 4.5), (53.0, 4.0)]),
    ([A, B, C, {"lat": 52 + 1e-12, "lon": 4}], [(52.0, 4.0), (52.5, 4.5), (53.0, 4.0)]),
    # A last entry that the point reader does not read is dropped, as a repeated first point is.
    ([A, B, C, {"lat": 1}], [(52.0, 4.0), (52.5, 4.5), (53.0, 4.0)]),
    ([A, B, C, 5], [(52.0, 4.0), (52.5, 4.5), (53.0, 4.0)]),
    ([A, B, C, None], [(52.0, 4.0), (52.5, 4.5), (53.0, 4.0)]),
    ([A, B, C, {"lat": True, "lon": 4}], [(52.0, 4.0), (52.5, 4.5), (53.0, 4.0)]),
    ([A, B, C, "x"], [(52.0, 4.0), (52.5, 4.5), (53.0, 4.0)]),
])
def test_stored_polygons_keep_a_last_entry_only_where_it_reads_as_another_point(stored, points):
    assert coordinates(p.GeoPolygonField._deserialize_param(stored)) == points
    types = {"area": {"type": "geo_polygon"}, "areas": {"type": "geo_multi_polygon"}}
    read = p._deserialize_params(types, {"area": stored, "areas": [stored, stored]})
    assert coordinates(read.area) == points and [coordinates(a) for a in read.areas] == [points, points]


NAN = float("nan")


@pytest.mark.parametrize("first, last, count", [
    ((NAN, 4.0), None, 3),
    ((52.0, NAN), None, 3),
    ((NAN, NAN), None, 3),
    # A last vertex that differs from a first one with a NaN coordinate is kept.
    ((NAN, 4.0), (NAN, 4.5), 4),
    ((NAN, 4.0), (53.5, 4.5), 4),
    ((52.0, NAN), (52.0, 4.0), 4),
])
def test_a_ring_whose_first_vertex_has_a_nan_coordinate_drops_its_closing_copy(first, last, count):
    polygon = GeoPolygon(GeoPoint(*first), GeoPoint(52.5, 4.5), GeoPoint(53, 4))
    stored = p.GeoPolygonField._serialize_param(polygon)
    if last is not None:
        stored[-1] = {"lat": last[0], "lon": last[1]}
    for read in (p.GeoPolygonField._deserialize_param(stored), p._GeoMultiPolygonField._deserialize_param([stored])[0],
                 p._deserialize_params({"a": {"type": "geo_polygon"}}, {"a": stored}).a):
        assert len(read.points) == count
        assert [math.isnan(c) for c in (read.points[0].lat, read.points[0].lon)] == [math.isnan(c) for c in first]


@pytest.mark.parametrize("cls, stored, error, message", [
    (p.GeoPointField, {"lat": True, "lon": 4}, TypeError, "GeoPoint cannot be instantiated with a non-numeric latitude."),
    (p.GeoPointField, {"lon": 4, "lat": "52"}, TypeError, "GeoPoint cannot be instantiated with a non-numeric latitude."),
    (p.GeoPointField, {"lat": 52, "lon": None}, TypeError, "GeoPoint cannot be instantiated with a non-numeric longitude."),
    (p.GeoPointField, {"lat": 52}, KeyError, "'lon'"),
    (p.GeoPolylineField, 5, TypeError, "GeoPolyline must be constructed from a sequence of GeoPoints."),
    (p.GeoPolylineField, [], ValueError, "GeoPolyline should have at least two points."),
    (p.GeoPolylineField, [A, None], TypeError, "Could not create a GeoPolyline: array value cannot be None."),
    (p.GeoPolygonField, iter([A, B, C]), TypeError, "GeoPolygon must be constructed from a sequence of GeoPoints."),
    (p.GeoPolygonField, [None, A, B, C], TypeError, "Could not create a GeoPolygon: array value cannot be None."),
    (p.GeoPolygonField, [A, None], ValueError, "GeoPolygon should have at least three points."),
    (p.GeoPolygonField, [A, B, A], ValueError, "GeoPolygon should have at least three points."),
    (p.GeoPolygonField, [], ValueError, "GeoPolygon should have at least three points."),
    (p.GeoPolygonField, [A, {"lat": 1}, B, C], KeyError, "'lon'"),
    (p._GeoMultiPointField, [A, None], TypeError, "Could not create a list of GeoPoint objects: array value cannot be None."),
    (p._GeoMultiPolylineField, [None], TypeError,
     "Could not create a list of GeoPolyline objects: array value cannot be None."),
    (p._GeoMultiPolylineField, [5], TypeError, "GeoPolyline must be constructed from a sequence of GeoPoints."),
    (p._GeoMultiPolygonField, 7, TypeError, "Could not create a list of GeoPolygon objects: value is not a sequence."),
    (p._GeoMultiPointField, None, TypeError, "Could not create a list of GeoPoint objects: value is not a sequence."),
    (p._GeoMultiPolylineField, None, TypeError,
     "Could not create a list of GeoPolyline objects: value is not a sequence."),
    (p._GeoMultiPolygonField, None, TypeError,
     "Could not create a list of GeoPolygon objects: value is not a sequence."),
    (p._GeoMultiPolylineField, [[A]], ValueError, "GeoPolyline should have at least two points."),
])
def test_geo_reading_errors(cls, stored, error, message):
    with pytest.raises(error) as caught:
        cls._deserialize_param(stored)
    assert str(caught.value) == message


def test_geo_readings():
    assert p.GeoPointField._deserialize_param(None) is None and p.GeoPolygonField._deserialize_param(None) is None
    point = p.GeoPointField._deserialize_param({"lat": 52, "lon": 4})
    assert (point.lat, point.lon) == (52.0, 4.0)
    assert coordinates(p.GeoPolylineField._deserialize_param(iter([A, B]))) == [(52.0, 4.0), (52.5, 4.5)]
    for cls in (p._GeoMultiPointField, p._GeoMultiPolylineField, p._GeoMultiPolygonField):
        assert cls._deserialize_param([]) == []
    assert [q.lat for q in p._GeoMultiPointField._deserialize_param(iter([A, B]))] == [52.0, 52.5]
    polygons = p._GeoMultiPolygonField._deserialize_param([[A, B, C, A]])
    assert p._GeoMultiPolygonField._serialize_param(polygons) == [[A, B, C, A]]
    line = GeoPolyline(GeoPoint(52, 4), GeoPoint(52.5, 4.5))
    assert p.GeoPolylineField._serialize_param(line) == [A, B]
    assert p._GeoMultiPolylineField._serialize_param([line]) == [[A, B]]
    with pytest.raises(AttributeError):
        p.GeoPointField._serialize_param(None)


def test_stored_none_in_multiple_geo_fields_is_refused_on_reading(platform):
    assert p._deserialize_params({"one": {"type": "geo_point"}}, {"one": None}).one is None
    with pytest.raises(TypeError, match="^Could not create a list of GeoPoint objects: value is not a sequence.$"):
        p._deserialize_params({"sites": {"type": "geo_multi_point"}, "one": {"type": "geo_point"}},
                              {"sites": None, "one": None})
