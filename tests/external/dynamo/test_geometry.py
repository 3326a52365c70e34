"""convert_geometry_to_glb: packed Dynamo geometry as one GLB scene."""
import base64
import io
import json
import logging
import struct

import numpy as np
import pygltflib
import pytest
import trimesh

from lumora.core import File
from lumora.external import dynamo
from lumora.external.dynamo import convert_geometry_to_glb


def floats(*values):
    return base64.b64encode(struct.pack(f"<{len(values)}f", *values)).decode()


def vertices(points):
    return floats(*[c for p in points for c in p])


def colors(rgba):
    return base64.b64encode(bytes(c for colour in rgba for c in colour)).decode()


def entry(triangles=(), normals=None, tri_colors=None, lines=(), line_colors=None, points=(),
          point_colors=None):
    e = {"TriangleVertices": vertices(triangles), "LineStripVertices": vertices(lines),
         "PointVertices": vertices(points)}
    if triangles:
        e["TriangleNormals"] = vertices(normals or [(0, 0, 1)] * len(triangles))
        e["TriangleVertexColors"] = colors(tri_colors or [(10, 20, 30, 255)] * len(triangles))
    if lines:
        e["LineStripColors"] = colors(line_colors or [(1, 2, 3, 4)] * len(lines))
    if points:
        e["PointVertexColors"] = colors(point_colors or [(5, 6, 7, 8)] * len(points))
    return e


def geometry_file(records):
    return File.from_data(json.dumps(records).encode())


def load(glb_file):
    return trimesh.load(io.BytesIO(glb_file.getvalue_binary()), file_type="glb", process=False)


SQUARE = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 0, 0), (1, 1, 0), (0, 1, 0)]


@pytest.fixture(autouse=True)
def logger_state():
    logger = logging.getLogger("trimesh")
    before = logger.disabled
    yield logger
    logger.disabled = before


def test_two_sided_mesh():
    colours = [(255, 0, 0, 128), (0, 255, 0, 255), (0, 0, 255, 255)] * 2
    file = geometry_file([{"Id": "a", "GeometryEntries": [entry(SQUARE, tri_colors=colours)]}])
    scene = load(convert_geometry_to_glb(file))
    (mesh,) = scene.geometry.values()
    assert mesh.vertices.shape == (12, 3) and mesh.faces.shape == (4, 3)
    assert mesh.faces.tolist() == [[0, 1, 2], [3, 4, 5], [8, 7, 6], [11, 10, 9]]
    np.testing.assert_allclose(mesh.vertices[:6], SQUARE)
    np.testing.assert_allclose(mesh.vertices[6:], SQUARE)
    np.testing.assert_allclose(mesh.vertex_normals[:6], [(0, 0, 1)] * 6, atol=1e-6)
    np.testing.assert_allclose(mesh.vertex_normals[6:], [(0, 0, -1)] * 6, atol=1e-6)
    assert mesh.visual.vertex_colors.tolist() == [list(c) for c in colours * 2]


def test_glb_structure_with_pygltflib():
    file = geometry_file([{"Id": "a", "GeometryEntries": [
        entry(SQUARE, lines=[(0, 0, 0), (1, 0, 0), (1, 1, 1), (2, 2, 2)], points=[(3, 3, 3)])]}])
    gltf = pygltflib.GLTF2.load_from_bytes(convert_geometry_to_glb(file).getvalue_binary())
    modes = sorted(p.mode for m in gltf.meshes for p in m.primitives)
    assert modes == [pygltflib.POINTS, pygltflib.LINES, pygltflib.TRIANGLES]
    triangles = next(p for m in gltf.meshes for p in m.primitives if p.mode == pygltflib.TRIANGLES)
    assert gltf.accessors[triangles.attributes.POSITION].count == 12
    assert gltf.accessors[triangles.indices].count == 12
    assert triangles.attributes.NORMAL is not None and triangles.attributes.COLOR_0 is not None


def test_leftover_triangle_vertices_are_kept_without_faces():
    corners = SQUARE + [(5, 5, 5)]
    file = geometry_file([{"GeometryEntries": [entry(corners)]}])
    (mesh,) = load(convert_geometry_to_glb(file)).geometry.values()
    assert mesh.faces.tolist() == [[0, 1, 2], [3, 4, 5], [9, 8, 7], [12, 11, 10]]
    assert len(mesh.vertices) == 14


def accessor_data(gltf, index):
    accessor = gltf.accessors[index]
    view = gltf.bufferViews[accessor.bufferView]
    blob = gltf.binary_blob()
    dtype = {pygltflib.FLOAT: np.float32, pygltflib.UNSIGNED_BYTE: np.uint8,
             pygltflib.UNSIGNED_INT: np.uint32}[accessor.componentType]
    width = {"SCALAR": 1, "VEC3": 3, "VEC4": 4}[accessor.type]
    start = view.byteOffset + accessor.byteOffset
    return np.frombuffer(blob, dtype, accessor.count * width, start).reshape(accessor.count, width)


def test_line_segments_take_the_colour_of_their_first_end():
    c = [(255, 0, 0, 255), (1, 1, 1, 255), (0, 0, 255, 255), (2, 2, 2, 255)]
    lines = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 1, 1)]
    file = geometry_file([{"GeometryEntries": [entry(lines=lines, line_colors=c)]}])
    glb = convert_geometry_to_glb(file)
    gltf = pygltflib.GLTF2.load_from_bytes(glb.getvalue_binary())
    (primitive,) = gltf.meshes[0].primitives
    assert primitive.mode == pygltflib.LINES and primitive.indices is None
    # Two segments, (0, 1) and (2, 3), each coloured by its first end point.
    np.testing.assert_allclose(accessor_data(gltf, primitive.attributes.POSITION), lines)
    assert accessor_data(gltf, primitive.attributes.COLOR_0).tolist() == [
        list(c[0]), list(c[0]), list(c[2]), list(c[2])]


def test_points_with_colours():
    pts = [(1, 2, 3), (4, 5, 6)]
    file = geometry_file([{"GeometryEntries": [entry(points=pts, point_colors=[(255, 0, 0, 128), (0, 9, 0, 255)])]}])
    (cloud,) = load(convert_geometry_to_glb(file)).geometry.values()
    assert isinstance(cloud, trimesh.PointCloud)
    np.testing.assert_allclose(cloud.vertices, pts)
    assert cloud.colors.tolist() == [[255, 0, 0, 128], [0, 9, 0, 255]]


def test_objects_come_in_record_and_entry_order(monkeypatch):
    added = []
    original = trimesh.Scene.add_geometry
    monkeypatch.setattr(trimesh.Scene, "add_geometry",
                        lambda self, g, *a, **k: added.append(type(g).__name__) or original(self, g, *a, **k))
    full = entry(SQUARE, lines=[(0, 0, 0), (1, 1, 1)], points=[(0, 0, 0)])
    file = geometry_file([{"GeometryEntries": [full, entry(points=[(1, 1, 1)])]},
                          {"GeometryEntries": [entry(SQUARE)]}])
    convert_geometry_to_glb(file)
    assert added == ["Trimesh", "Path3D", "PointCloud", "PointCloud", "Trimesh"]


@pytest.mark.parametrize("filter_, expected", [
    (None, 3), ([], 3), (["a1"], 2), (["a-1"], 0), (("b2", "b2"), 1), (iter(["a1", "b2"]), 3)])
def test_filter(filter_, expected):
    records = [{"Id": "a-1", "GeometryEntries": [entry(points=[(0, 0, 0)])]},
               {"Id": "b2", "GeometryEntries": [entry(points=[(1, 0, 0)])]},
               {"Id": "a1", "GeometryEntries": [entry(points=[(2, 0, 0)])]}]
    if filter_ is None or filter_ == []:
        for r in records:
            del r["Id"]  # no filter: the records need no id
    glb = convert_geometry_to_glb(geometry_file(records), filter_)
    gltf = pygltflib.GLTF2.load_from_bytes(glb.getvalue_binary())
    assert len(gltf.meshes) == expected


def test_empty_entry_needs_no_other_members():
    empty = {"TriangleVertices": "", "LineStripVertices": "", "PointVertices": floats(1.0, 2.0)}
    glb = convert_geometry_to_glb(geometry_file([{"GeometryEntries": [empty]}]))
    assert pygltflib.GLTF2.load_from_bytes(glb.getvalue_binary()).meshes == []


def test_base64_skips_characters_outside_the_alphabet():
    e = entry(points=[(1, 2, 3)])
    e["PointVertices"] = "\n".join(e["PointVertices"][i:i + 4] for i in range(0, 16, 4))
    (cloud,) = load(convert_geometry_to_glb(geometry_file([{"GeometryEntries": [e]}]))).geometry.values()
    np.testing.assert_allclose(cloud.vertices, [(1, 2, 3)])


def bad(member, value, **kwargs):
    e = entry(**kwargs)
    e[member] = value
    return [{"GeometryEntries": [e]}]


@pytest.mark.parametrize("records, error, match", [
    (bad("TriangleVertices", base64.b64encode(b"x" * 13).decode()), ValueError, "13 bytes"),
    (bad("PointVertexColors", base64.b64encode(b"x" * 5).decode(), points=[(0, 0, 0)]), ValueError, "5 bytes"),
    (bad("LineStripColors", colors([(1, 1, 1, 1)]), lines=[(0, 0, 0), (1, 1, 1)]), ValueError,
     "1 colours for 2 line vertices"),
    (bad("TriangleVertexColors", colors([(1, 1, 1, 1)] * 5), triangles=SQUARE), ValueError,
     "5 colours for 6 triangle vertices"),
    (bad("TriangleNormals", vertices([(0, 0, 1)] * 3), triangles=SQUARE), ValueError, "3 normals"),
    (bad("PointVertexColors", colors([(1, 1, 1, 1)] * 2), points=[(0, 0, 0)]), ValueError, "2 colours for 1 points"),
    (bad("LineStripVertices", vertices([(0, 0, 0)] * 3), lines=[(0, 0, 0)] * 2), ValueError, "3 vertices"),
    (bad("PointVertices", "abc"), ValueError, "padding"),
    (bad("PointVertices", "\u00e9\u00e9\u00e9\u00e9"), ValueError, "ASCII"),
    (bad("PointVertices", None), TypeError, None),
    (bad("PointVertices", 12), TypeError, None),
    ([{"GeometryEntries": [None]}], TypeError, None),
    ([{"GeometryEntries": [[1]]}], TypeError, None),
    ({"GeometryEntries": []}, TypeError, "list"),
    (None, TypeError, "list"),
])
def test_bad_input(records, error, match):
    with pytest.raises(error, match=match):
        convert_geometry_to_glb(geometry_file(records))


@pytest.mark.parametrize("records, filter_, message", [
    ([{"Id": "a"}], None, "Geometry record 0 has no member 'GeometryEntries'"),
    ([{"GeometryEntries": []}, {"GeometryEntries": [entry(), {"TriangleVertices": ""}]}], None,
     "Geometry entry 1 of record 1 has no member 'LineStripVertices'"),
    ([{"GeometryEntries": [{k: v for k, v in entry(SQUARE).items() if k != "TriangleNormals"}]}], None,
     "Geometry entry 0 of record 0 has no member 'TriangleNormals'"),
    ([{"GeometryEntries": [{k: v for k, v in entry(points=[(0, 0, 0)]).items() if k != "PointVertexColors"}]}],
     None, "Geometry entry 0 of record 0 has no member 'PointVertexColors'"),
    ([{"Id": "x", "GeometryEntries": []}, {"GeometryEntries": []}], ["x"], "Geometry record 1 has no member 'Id'"),
])
def test_missing_members_are_named_with_their_place(records, filter_, message):
    with pytest.raises(KeyError) as raised:
        convert_geometry_to_glb(geometry_file(records), filter_)
    assert raised.value.args == (message,)


NAN, INF = float("nan"), float("inf")


@pytest.mark.parametrize("kwargs, message", [
    (dict(triangles=SQUARE[:5] + [(1, NAN, 0)]), "'TriangleVertices' of geometry entry 0 of record 0: vertex 5 has "
                                                 "a coordinate that is not a number (NaN)"),
    (dict(triangles=SQUARE, normals=[(0, 0, 1), (0, 0, -INF)] + [(0, 0, 1)] * 4),
     "'TriangleNormals' of geometry entry 0 of record 0: normal 1 has a coordinate that is infinite"),
    (dict(lines=[(0, 0, 0), (INF, 0, 0)]), "'LineStripVertices' of geometry entry 0 of record 0: vertex 1 has a "
                                           "coordinate that is infinite"),
    (dict(points=[(0, 0, 0), (0, 0, NAN)]), "'PointVertices' of geometry entry 0 of record 0: vertex 1 has a "
                                            "coordinate that is not a number (NaN)"),
])
def test_vertices_that_are_not_finite_are_refused(kwargs, message, monkeypatch):
    built = []
    monkeypatch.setattr(trimesh.Scene, "add_geometry", lambda self, g, *a, **k: built.append(g))
    with pytest.raises(ValueError) as raised:
        convert_geometry_to_glb(geometry_file([{"GeometryEntries": [entry(**kwargs)]}]))
    assert str(raised.value) == message
    assert built == []  # refused before the mesh library saw any of it


@pytest.mark.parametrize("records, error", [
    ([{"GeometryEntries": []}], KeyError),
    ([{"Id": 3, "GeometryEntries": []}], AttributeError),
    ([{"Id": None, "GeometryEntries": []}], AttributeError),
])
def test_filter_needs_text_ids(records, error):
    with pytest.raises(error):
        convert_geometry_to_glb(geometry_file(records), ["x"])


def test_invalid_json():
    with pytest.raises(ValueError):
        convert_geometry_to_glb(File.from_data(b"[{"))


@pytest.mark.parametrize("initial", [False, True])
@pytest.mark.parametrize("fails", [False, True])
def test_logger_back_in_its_former_state(logger_state, initial, fails, monkeypatch):
    logger_state.disabled = initial
    seen = []
    original = trimesh.Scene.add_geometry
    monkeypatch.setattr(trimesh.Scene, "add_geometry",
                        lambda self, g, *a, **k: seen.append(logger_state.disabled) or original(self, g, *a, **k))
    records = [{"GeometryEntries": [entry(points=[(0, 0, 0)])]}]
    if fails:
        records[0]["GeometryEntries"].append(bad("PointVertices", "abc")[0]["GeometryEntries"][0])
        with pytest.raises(ValueError):
            convert_geometry_to_glb(geometry_file(records))
    else:
        convert_geometry_to_glb(geometry_file(records))
    assert seen == [True]
    assert logger_state.disabled is initial


def test_module_names_are_looked_up_at_call_time(monkeypatch):
    calls = []

    class Recording(File):
        def __init__(self):
            calls.append("File()")
            super().__init__()

    monkeypatch.setattr(dynamo, "File", Recording)
    result = convert_geometry_to_glb(geometry_file([{"GeometryEntries": [entry(points=[(0, 0, 0)])]}]))
    assert calls == ["File()"] and isinstance(result, Recording)
    assert result.getvalue_binary()[:4] == b"glTF"
