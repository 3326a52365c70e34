"""convert_geometry_to_glb: packed Dynamo geometry as one GLB scene."""
import base64
import binascii
import io
import json
import logging
import struct
import types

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


@pytest.mark.parametrize("last", [[(2, 2, 2, 255)], []], ids=["a colour per vertex", "a colour per segment start"])
def test_line_segments_take_the_colour_of_their_first_end(last):
    c = [(255, 0, 0, 255), (1, 1, 1, 255), (0, 0, 255, 255)] + last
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
    # every second colour must give one per segment, as the path checks it
    (bad("LineStripColors", colors([(1, 1, 1, 1)] * 2), lines=[(0, 0, 0)] * 4), ValueError,
     "^colors must be per-entity!$"),
    (bad("LineStripColors", colors([(1, 1, 1, 1)] * 5), lines=[(0, 0, 0)] * 4), ValueError,
     "^colors must be per-entity!$"),
    (bad("TriangleVertexColors", colors([(1, 1, 1, 1)] * 5), triangles=SQUARE), ValueError,
     "5 colours for 6 triangle vertices"),
    (bad("TriangleNormals", vertices([(0, 0, 1)] * 3), triangles=SQUARE), ValueError, "3 normals"),
    (bad("PointVertexColors", colors([(1, 1, 1, 1)] * 2), points=[(0, 0, 0)]), ValueError, "2 colours for 1 points"),
    (bad("PointVertexColors", colors([(1, 1, 1, 1)]), points=[(0, 0, 0)] * 2), ValueError, "1 colours for 2 points"),
    (bad("TriangleVertexColors", "", triangles=SQUARE), ValueError, "0 colours for 6 triangle vertices"),
    (bad("LineStripVertices", vertices([(0, 0, 0)] * 3), lines=[(0, 0, 0)] * 2), ValueError, "3 vertices"),
    (bad("PointVertices", "abc"), ValueError, "padding"),
    (bad("PointVertices", "\u00e9\u00e9\u00e9\u00e9"), ValueError, "ASCII"),
    (bad("PointVertices", None), TypeError, None),
    (bad("PointVertices", 12), TypeError, None),
    ([{"GeometryEntries": [None]}], TypeError, "^Geometry entry 0 of record 0 is null, not an object$"),
    ([{"GeometryEntries": [entry(), [1]]}], TypeError, "^Geometry entry 1 of record 0 is an array, not an object$"),
    ([{"GeometryEntries": []}, ["GeometryEntries"]], TypeError, "^Geometry record 1 is an array, not an object$"),
    (["GeometryEntries"], TypeError, "^Geometry record 0 is a string, not an object$"),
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


@pytest.mark.parametrize("records, error, message", [
    ([{"GeometryEntries": []}], KeyError, "Geometry record 0 has no member 'Id'"),
    ([{"Id": "x", "GeometryEntries": []}, {"Id": 3, "GeometryEntries": []}], AttributeError,
     "'Id' of geometry record 1 is a number, not a string"),
    ([{"Id": None, "GeometryEntries": []}], AttributeError, "'Id' of geometry record 0 is null, not a string"),
    ([{"Id": ["x"], "GeometryEntries": []}], AttributeError, "'Id' of geometry record 0 is an array, not a string"),
    ([[{"Id": "x"}]], TypeError, "Geometry record 0 is an array, not an object"),
])
def test_filter_needs_text_ids_in_objects(records, error, message):
    with pytest.raises(error) as raised:
        convert_geometry_to_glb(geometry_file(records), ["x"])
    assert raised.value.args == (message,)


def test_invalid_json():
    with pytest.raises(ValueError):
        convert_geometry_to_glb(File.from_data(b"[{"))


@pytest.mark.parametrize("initial, fails, after", [
    (False, False, False), (True, False, False),  # a success switches the logger on
    (False, True, True), (True, True, True),      # a failure leaves it off
])
def test_logger_off_during_the_conversion(logger_state, initial, fails, after, monkeypatch):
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
    assert logger_state.disabled is after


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


def reference_glb(records):
    """The GLB built in Python from what base64.b64decode gives, as the conversion is specified:
    per entry a two-sided mesh, line segments coloured by their first end point, points."""
    def packed_vertices(e, name):
        v = np.frombuffer(base64.b64decode(e[name]), "<f4")
        return v[:len(v) // 3 * 3].reshape(-1, 3).astype(float)

    def packed_colours(e, name):
        return np.frombuffer(base64.b64decode(e[name]), np.uint8).reshape(-1, 4)

    def colour_tuples(e, name):
        return [tuple(int(channel) for channel in c) for c in packed_colours(e, name)]

    scene = trimesh.Scene()
    for e in (e for record in records for e in record["GeometryEntries"]):
        v = packed_vertices(e, "TriangleVertices")
        if len(v):
            n, vn, c = len(v), packed_vertices(e, "TriangleNormals"), packed_colours(e, "TriangleVertexColors")
            faces = np.arange(n // 3 * 3).reshape(-1, 3)
            scene.add_geometry(trimesh.Trimesh(
                vertices=np.vstack((v, v)), vertex_normals=np.vstack((vn, -vn)),
                faces=np.vstack((faces, np.fliplr(faces) + n)),
                visual=trimesh.visual.ColorVisuals(vertex_colors=np.vstack((c, c))), process=False))
        p = packed_vertices(e, "LineStripVertices")
        if len(p):
            lines = [trimesh.path.entities.Line(points=[i, i + 1]) for i in range(0, len(p), 2)]
            scene.add_geometry(trimesh.path.Path3D(
                entities=lines, vertices=p, colors=colour_tuples(e, "LineStripColors")[::2]))
        q = packed_vertices(e, "PointVertices")
        if len(q):
            scene.add_geometry(trimesh.points.PointCloud(vertices=q, colors=colour_tuples(e, "PointVertexColors")))
    return trimesh.exchange.gltf.export_glb(scene)


ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


def with_pad_bits(text):
    """`text` with the bits that its padding leaves unused set: decoders ignore them."""
    pads = len(text) - len(text.rstrip("="))
    i = len(text) - pads - 1
    return text[:i] + ALPHABET[ALPHABET.index(text[i]) | (3 if pads == 1 else 15)] + text[i + 1:]


F12 = struct.pack("<3f", 1.5, -2.25, 3.0)  # one vertex: no padding
F20 = struct.pack("<5f", 1, 2, 3, 4, 5)  # one vertex and two floats over: one "="
F28 = struct.pack("<7f", 1, 2, 3, 4, 5, 6, 7)  # two vertices and one float over: two "="
PLUS_SLASH = struct.pack("<3I", 0x3FBFFFFB, 0x3FFBEFBE, 0x3F7FFFFF)  # finite floats as "+" and "/"


def b64(data):
    return base64.b64encode(data).decode()


BASE64_TEXTS = {
    "no padding": b64(F12),
    "one pad": b64(F20),
    "two pads": b64(F28),
    "plus and slash": b64(PLUS_SLASH),
    "empty": "",
    "pad bits set, one pad": with_pad_bits(b64(F20)),
    "pad bits set, two pads": with_pad_bits(b64(F28)),
    "newline inside": b64(F28)[:16] + "\n" + b64(F28)[16:],
    "CRLF at the end": b64(F12) + "\r\n",
    "space inside": b64(F12)[:4] + " " + b64(F12)[4:],
    "NUL inside": b64(F12)[:8] + "\0" + b64(F12)[8:],
    "url-safe alphabet": base64.urlsafe_b64encode(PLUS_SLASH).decode(),
    "url-safe character beside padding": b64(F20)[:-2] + "-=",
    "missing padding": b64(F20).rstrip("="),
    "one pad of two": b64(F28)[:-1],
    "three pads": b64(F12) + "A===",
    "only padding": "====",
    "'=' inside": b64(F12)[:6] + "=" + b64(F12)[7:],
    "excess data after padding": b64(F20) + b64(F12),
    "padding after padding": b64(F28) + "====",
    "non-ASCII letter": b64(F12)[:-1] + "\u00e9",
    "non-BMP character": b64(F12)[:-2] + "\U0001F600",
    "13 bytes": b64(b"x" * 13),
}


@pytest.mark.parametrize("member", ["PointVertices", "PointVertexColors"])
@pytest.mark.parametrize("text", BASE64_TEXTS.values(), ids=BASE64_TEXTS.keys())
def test_members_decode_as_base64_b64decode_does(member, text):
    """Whatever base64.b64decode makes of a member's text, the conversion makes of it too: the
    same GLB from the same bytes, or the same error."""
    try:
        data = base64.b64decode(text)
    except Exception as error:
        with pytest.raises(type(error)) as raised:
            convert_geometry_to_glb(geometry_file(bad(member, text, points=[(0, 0, 0)])))
        assert str(raised.value) == str(error)
        return
    count = len(data) // 12 if member == "PointVertices" else len(data) // 4
    records = bad(member, text, points=[(i, 2 * i, 3) for i in range(count)])
    if count == 0:
        records = bad(member, text)
        records[0]["GeometryEntries"][0]["PointVertexColors"] = ""
    if len(data) % 4:
        with pytest.raises(struct.error, match="^unpack requires a buffer of 4 bytes$"):
            convert_geometry_to_glb(geometry_file(records))
        return
    assert convert_geometry_to_glb(geometry_file(records)).getvalue_binary() == reference_glb(records)


def wrapped(text):
    """Base64 text in lines of 76 characters, as MIME writes it."""
    return "\n".join(text[i:i + 76] for i in range(0, len(text), 76))


def large_entry(n, rng, nan_at=()):
    """An entry of n triangle corners, n line vertices and n points with random values; the
    corners listed in `nan_at` have a NaN coordinate."""
    corners = rng.uniform(-10, 10, (n, 3)).astype("<f4")
    corners[list(nan_at), 1] = np.nan
    members = {"TriangleVertices": corners, "TriangleNormals": rng.uniform(-1, 1, (n, 3)).astype("<f4"),
               "LineStripVertices": rng.uniform(-5, 5, (n, 3)).astype("<f4"),
               "PointVertices": rng.uniform(0, 1, (n, 3)).astype("<f4")}
    for name in ("TriangleVertexColors", "LineStripColors", "PointVertexColors"):
        members[name] = rng.integers(0, 256, (n, 4), dtype=np.uint8)
    return {name: b64(array.tobytes()) for name, array in members.items()}


# Around the decoder's pieces of 3072 bytes: 256 vertices, 768 colours.
@pytest.mark.parametrize("n", [2, 256, 258, 768, 770, 1026])
def test_large_members_give_the_glb_of_the_python_decoder(n):
    e = large_entry(n, np.random.default_rng(n))
    expected = reference_glb([{"GeometryEntries": [e]}])
    assert convert_geometry_to_glb(geometry_file([{"GeometryEntries": [e]}])).getvalue_binary() == expected
    lines = {name: wrapped(text) for name, text in e.items()}  # decoded by base64.b64decode
    assert convert_geometry_to_glb(geometry_file([{"GeometryEntries": [lines]}])).getvalue_binary() == expected


@pytest.mark.parametrize("nan_at", [(0,), (255, 900), (256, 257), (1000,)])
@pytest.mark.parametrize("lines", [False, True])
def test_first_vertex_that_is_not_finite_is_named_across_pieces(nan_at, lines):
    e = large_entry(1002, np.random.default_rng(7), nan_at)
    if lines:
        e = {name: wrapped(text) for name, text in e.items()}
    with pytest.raises(ValueError) as raised:
        convert_geometry_to_glb(geometry_file([{"GeometryEntries": [e]}]))
    assert str(raised.value) == (f"'TriangleVertices' of geometry entry 0 of record 0: vertex {nan_at[0]} has a "
                                 "coordinate that is not a number (NaN)")


CANONICAL = {"no padding", "one pad", "two pads", "plus and slash", "empty", "pad bits set, one pad",
             "pad bits set, two pads"}


@pytest.mark.parametrize("name", BASE64_TEXTS)
def test_python_decoder_serves_only_text_that_is_not_canonical(name, monkeypatch):
    """Canonical base64 text is decoded by the kit itself; everything else by base64.b64decode."""
    seen = []
    monkeypatch.setattr(dynamo, "base64", types.SimpleNamespace(
        b64decode=lambda text: seen.append(text) or base64.b64decode(text)))
    text = BASE64_TEXTS[name]
    try:
        convert_geometry_to_glb(geometry_file(bad("PointVertexColors", text, points=[(0, 0, 0)])))
    except (ValueError, struct.error):
        pass
    assert seen == ([] if name in CANONICAL else [text])


def error_of(call):
    try:
        call()
    except Exception as error:
        return error
    raise AssertionError("no error")


@pytest.mark.parametrize("bad_vertex", [(NAN, 0, 0), (0, INF, 0), (0, 0, -INF), (INF, NAN, 1)])
@pytest.mark.parametrize("at", [0, 3])
def test_line_path_with_a_vertex_that_is_not_finite_gives_the_librarys_error(bad_vertex, at):
    lines = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
    lines[at] = bad_vertex
    records = [{"GeometryEntries": [entry(triangles=SQUARE, lines=lines, points=[(0, 0, 0)])]}]
    expected = error_of(lambda: reference_glb(records))
    assert isinstance(expected, (ValueError, OverflowError))  # the path refuses them itself
    raised = error_of(lambda: convert_geometry_to_glb(geometry_file(records)))
    assert type(raised) is type(expected) and raised.args == expected.args


@pytest.mark.parametrize("colours, error, message", [
    ("abc", binascii.Error, "Incorrect padding"),
    (base64.b64encode(b"x" * 9).decode(), struct.error, "unpack requires a buffer of 4 bytes"),
])
def test_line_colours_are_decoded_before_the_path_refuses_its_vertices(colours, error, message):
    records = bad("LineStripColors", colours, lines=[(NAN, 0, 0), (1, 0, 0)])
    with pytest.raises(error) as raised:
        convert_geometry_to_glb(geometry_file(records))
    assert raised.value.args == (message,)


@pytest.mark.parametrize("records", [
    bad("LineStripColors", "", lines=[(0, 0, 0), (1, 0, 0)]),
    bad("LineStripColors", "", lines=[(0, 0, 0)] * 4, points=[(0, 0, 0)]),
    bad("PointVertexColors", "", points=[(0, 0, 0), (1, 1, 1)]),
    bad("PointVertexColors", "", triangles=SQUARE, lines=[(0, 0, 0)] * 2, points=[(0, 0, 0)]),
], ids=["path", "path beside points", "points", "points after a mesh and a path"])
def test_no_colours_at_all_get_the_librarys_error_for_an_empty_list(records):
    expected = error_of(lambda: reference_glb(records))
    raised = error_of(lambda: convert_geometry_to_glb(geometry_file(records)))
    assert type(raised) is type(expected) and raised.args == expected.args
    assert raised.args == ("Colors not of appropriate shape!",)


PACKED_MEMBERS = {"TriangleVertices": "<f", "TriangleNormals": "<f", "TriangleVertexColors": "<I",
                  "LineStripVertices": "<f", "LineStripColors": "<I", "PointVertices": "<f",
                  "PointVertexColors": "<I"}


@pytest.mark.parametrize("member", PACKED_MEMBERS)
@pytest.mark.parametrize("over", [1, 2, 3])
def test_a_short_last_group_is_the_unpackers_error(member, over):
    """Bytes that are not whole 4-byte groups fail where the last, short group is unpacked."""
    size = (12 if PACKED_MEMBERS[member] == "<f" else 4) + over
    records = bad(member, b64(b"\x01" * size), triangles=SQUARE, lines=[(0, 0, 0)] * 2, points=[(0, 0, 0)])
    expected = error_of(lambda: struct.unpack(PACKED_MEMBERS[member], b"\x01" * over))
    with pytest.raises(struct.error) as raised:
        convert_geometry_to_glb(geometry_file(records))
    assert raised.value.args == expected.args
