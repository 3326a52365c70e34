"""OBJ and MTL reading, and the meshes made from vertex and face lists or OBJ files."""
import gc
import io

import numpy as np
import pytest

import lumora.geometry as g
from lumora.geometry import Material, _Mesh, _MeshAssembly
from solids_fixtures import gltf_of, tree

TRIANGLE = "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
SQUARE = TRIANGLE + "v 1 1 0\n"


def flat(text):
    return g._parse_vertices_and_faces_from_obj(io.StringIO(text))


def grouped(text):
    return g._parse_vertices_and_grouped_faces_from_obj(io.StringIO(text))


def library(text):
    return g._parse_obj_material_library(io.StringIO(text))


@pytest.fixture
def write(tmp_path):
    """Writes a fixture file and opens it as a text stream."""
    opened = []

    def write(name, text):
        path = tmp_path / name
        path.write_text(text, newline="")
        stream = path.open()
        opened.append(stream)
        return stream

    yield write
    for stream in opened:
        stream.close()


# ---------------------------------------------------------------------------------------------
# OBJ reading


@pytest.mark.parametrize(
    "face, triangles",
    [
        ("f 1 2 3", [[0, 1, 2]]),
        ("f 1 2 3 4", [[0, 1, 2], [0, 2, 3]]),
        ("f 1 2 3 4 5", [[0, 1, 2], [0, 2, 3], [0, 3, 4]]),
        ("f 5/2/5 5//5 5", [[4, 4, 4]]),
        ("f 1/1 2/2 3/3", [[0, 1, 2]]),
        ("f 1", []),
        ("f 1 2", []),
        ("f -1 -2 -3", [[4, 3, 2]]),
        ("  f\t1  2 3  ", [[0, 1, 2]]),
    ],
)
def test_faces_are_fanned_into_triangles(face, triangles):
    vertices, faces = flat("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 2 0\n" + face + "\n")
    assert faces == triangles and len(vertices) == 5


def test_vertices_keep_three_coordinates_and_other_lines_change_nothing():
    text = (
        "# a comment\n\nmtllib box.mtl\no box\n   \n"
        "v 1 2 3 4\n  v -1.5e0 +2 .5 # a comment\nvt 0 0\nvn 0 0 1\ns off\ng side\nusemtl red\nV 9 9 9\n"
        "f 1 2 1\n"
    )
    vertices, faces = flat(text)
    assert vertices == [[1.0, 2.0, 3.0], [-1.5, 2.0, 0.5]]
    assert faces == [[0, 1, 0]]
    assert all(type(c) is float for v in vertices for c in v)


def test_a_face_may_use_a_vertex_defined_later():
    assert flat("f 1 2 3\n" + TRIANGLE) == ([[0.0, 0.0, 0.0], [1.0, 0.0, 0.0], [0.0, 1.0, 0.0]], [[0, 1, 2]])


@pytest.mark.parametrize(
    "face, triangles",
    [
        ("f 0 1 2", [[-1, 0, 1]]),
        ("f 1 2 9", [[0, 1, 8]]),
        ("f -9 1 2", [[-5, 0, 1]]),
        ("f -0 1 2", [[-1, 0, 1]]),
        ("f 1 2 -9223372036854775808", [[0, 1, 4 - 2**63]]),
        ("f 1 2 99999999999999999999", [[0, 1, 99999999999999999998]]),
        ("f 1 -99999999999999999999 2 3", [[0, 4 - 99999999999999999999, 1], [0, 1, 2]]),
    ],
)
@pytest.mark.parametrize("read", [flat, grouped])
def test_indices_are_not_compared_with_the_vertex_count(read, face, triangles):
    vertices, faces = read(SQUARE + face + "\n")
    assert (faces if read is flat else faces[0][0]) == triangles and len(vertices) == 4


@pytest.mark.parametrize("text", [SQUARE + "f 1 2 9\n", SQUARE + "f 0 1 2\n", SQUARE + "f 1 2 99999999999999999999\n"])
def test_a_mesh_read_with_an_index_outside_its_vertices_fails_when_it_is_converted(text):
    mesh = _Mesh.from_obj(io.StringIO(text))
    with pytest.raises(ValueError, match="face 0 refers to vertex"):
        mesh._to_trimesh()
    (part,) = _MeshAssembly.from_obj(io.StringIO(text)).children
    with pytest.raises(ValueError, match="face 0 refers to vertex"):
        g._GLTF.to_gltf(part)


@pytest.mark.parametrize("newline", ["\n", "\r\n", "\r"])
def test_line_ends(newline):
    vertices, faces = flat((TRIANGLE + "f 1 2 3").replace("\n", newline))
    assert len(vertices) == 3 and faces == [[0, 1, 2]]


@pytest.mark.parametrize(
    "text, line, message",
    [
        ("v 0 0 0\nv 1 x 3\n", 2, "'x' is not a number"),
        ("v 0 0 0\nv 1 x\n", 2, "'x' is not a number"),  # read in order: the bad value comes first
        (TRIANGLE + "f 1 2 a\n", 4, "'a' is not a vertex index"),
        (TRIANGLE + "f 1/2 2.5 3\n", 4, "'2.5' is not a vertex index"),
        (TRIANGLE + "f 1 2 3#note\n", 4, "is not a vertex index"),
        (TRIANGLE + "f 1 2 3 # a comment\n", 4, "'#' is not a vertex index"),
        ("v 0 0 0\nv 1 2 # 3\n", 2, "'#' is not a number"),
    ],
)
@pytest.mark.parametrize("read", [flat, grouped])
def test_obj_faults_are_value_errors_that_name_the_line(read, text, line, message):
    with pytest.raises(ValueError, match=rf"OBJ line {line}: .*{message}"):
        read(text)


@pytest.mark.parametrize("read", [flat, grouped])
@pytest.mark.parametrize("text", ["v 0 0 0\nv 1 2\n", "v 0 0 0\nv\n"])
def test_a_vertex_line_short_of_coordinates_is_an_index_error_that_names_the_line(read, text):
    with pytest.raises(IndexError, match="OBJ line 2: 'v' needs 3 coordinates"):
        read(text)


def test_a_material_name_is_needed_where_groups_are_read():
    with pytest.raises(IndexError, match="OBJ line 2: 'usemtl' needs a material name"):
        grouped("v 0 0 0\nusemtl\n")
    assert flat("v 0 0 0\nusemtl\n") == ([[0.0, 0.0, 0.0]], [])


def test_a_binary_stream_is_read_as_well():
    vertices, faces = g._parse_vertices_and_faces_from_obj(io.BytesIO((TRIANGLE + "f 1 2 3\n").encode()))
    assert len(vertices) == 3 and faces == [[0, 1, 2]]


def test_the_reader_reads_the_whole_stream_and_leaves_it_open(write):
    stream = write("big.obj", "".join(f"v {i} 0 0\n" for i in range(30000)) + "f 1 2 30000\n")
    vertices, faces = g._parse_vertices_and_faces_from_obj(stream)
    assert len(vertices) == 30000 and faces == [[0, 1, 29999]]
    assert not stream.closed


F = "f 1 2 3\n"


@pytest.mark.parametrize(
    "text, groups",
    [
        (f"g a\nusemtl red\n{F}g b\nusemtl blue\n{F}{F}", [(1, "red"), (2, "blue")]),
        (f"usemtl red\ng a\n{F}usemtl blue\ng b\n{F}", [(1, "red"), (1, "blue")]),
        (f"g a\nusemtl red\n{F}g b\n{F}", [(1, "red"), (1, "red")]),
        (f"{F}usemtl red\n{F}{F}", [(1, None), (2, "red")]),
        (f"usemtl red\n{F}usemtl red\n{F}", [(2, "red")]),
        (f"usemtl red\n{F}usemtl blue\nusemtl red\n{F}", [(2, "red")]),
        (f"usemtl red\n{F}usemtl blue\nf 1 2\n{F}", [(1, "red"), (1, "blue")]),
        (f"g a\ng b\n{F}g c\n", [(1, None)]),
        (f"{F}{F}", [(2, None)]),
        ("g a\nusemtl red\n", []),
        (f"g a\n{F}usemtl two words\ng b\n{F}", [(1, None), (1, "two")]),
    ],
)
def test_groups_and_the_material_that_applies_to_their_faces(text, groups):
    vertices, read = grouped(TRIANGLE + text)
    assert [(len(faces), name) for faces, name in read] == groups
    assert all(faces == [[0, 1, 2]] * len(faces) for faces, _ in read)
    assert len(vertices) == 3


# ---------------------------------------------------------------------------------------------
# MTL reading


@pytest.mark.parametrize(
    "text, expected",
    [
        ("", {None: {}}),
        ("Kd 1 0 0\n", {None: {"Kd": [1.0, 0.0, 0.0]}}),
        ("Kd 1 0 0\nnewmtl a\nKd 0 1 0\n", {"a": {"Kd": [0.0, 1.0, 0.0]}}),
        ("newmtl a\nmap_Kd a.png\nnewmtl b\nKd 1 0 0 9\nillum 2\n", {"b": {"Kd": [1.0, 0.0, 0.0], "illum": 2.0}}),
        ("newmtl a\nKd 1 0 0\nnewmtl b\nmap_Kd b.png\n", {"a": {"Kd": [1.0, 0.0, 0.0]}, "b": {}}),
        (
            "newmtl m\n Ka 0.1 0.2 0.3\nKd 0.4 0.5 0.6\nKs 0.7 0.8 0.9\nNs 10\nd 0.5\nTr 0.5\nNi 1.45\nillum 2\n"
            "kd 9 9 9\nKd 1 1 1\n",
            {"m": {"Ka": [0.1, 0.2, 0.3], "Kd": [1.0, 1.0, 1.0], "Ks": [0.7, 0.8, 0.9], "Ns": 10.0, "d": 0.5,
                   "Tr": 0.5, "Ni": 1.45, "illum": 2.0}},
        ),
        ("newmtl a\nKd 1 0 0\nnewmtl a\nKd 0 0 1\n", {"a": {"Kd": [0.0, 0.0, 1.0]}}),
        ("newmtl dark red\nKd 0.5 0 0\n", {"dark": {"Kd": [0.5, 0.0, 0.0]}}),
    ],
)
def test_material_library(text, expected):
    assert library(text) == expected


@pytest.mark.parametrize(
    "text, line, message",
    [
        ("newmtl a\nKd spectral red.rfl\n", 2, "'spectral' is not a number"),
        ("newmtl a\nd half\n", 2, "'half' is not a number"),
    ],
)
def test_mtl_faults_are_value_errors_that_name_the_line(text, line, message):
    with pytest.raises(ValueError, match=rf"line {line}: {message}"):
        library(text)


@pytest.mark.parametrize(
    "text, line, message",
    [
        ("newmtl a\nKd 0.5\n", 2, "'Kd' needs 3 values"),
        ("newmtl a\nKa 0.5 0.5\n", 2, "'Ka' needs 3 values"),
        ("newmtl a\nKs\n", 2, "'Ks' needs 3 values"),
        ("newmtl a\nNs\n", 2, "'Ns' needs a value"),
        ("newmtl a\nillum\n", 2, "'illum' needs a value"),
        ("newmtl\n", 1, "'newmtl' needs a material name"),
        ("Kd 1 1 1\nnewmtl a\nnewmtl\n", 3, "'newmtl' needs a material name"),
    ],
)
def test_mtl_records_cut_short_are_index_errors_that_name_the_line(text, line, message):
    with pytest.raises(IndexError, match=rf"MTL line {line}: {message}"):
        library(text)


# ---------------------------------------------------------------------------------------------
# _Mesh


def test_a_mesh_converts_with_every_vertex_and_face_as_given():
    vertices = [[0.0, 0.0, 0.0], [1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [5.0, 5.0, 5.0]]
    faces = [[0, 1, 2], [2, 1, 0]]
    m = _Mesh(vertices, faces)
    assert m._vertices is vertices and m._faces is faces and m._name == "mesh"
    mesh = m._to_trimesh()
    assert mesh.vertices.tolist() == vertices and mesh.faces.tolist() == faces
    assert mesh.visual.material.name == "default-material"


def test_meshes_without_a_material_own_one_each_and_a_given_one_is_kept():
    a, b = _Mesh([], []), _Mesh([], [])
    assert a.material is not b.material and a.material.name == "default-material"
    steel = Material("steel")
    assert _Mesh([], [], steel).material is steel
    assert len(a._to_trimesh().faces) == 0


def test_a_mesh_accepts_numpy_arrays_and_tuples():
    mesh = _Mesh(np.array([[0, 0, 0], [1, 0, 0], [0, 1, 0]]), ((0, 1, 2),))._to_trimesh()
    assert mesh.faces.tolist() == [[0, 1, 2]] and mesh.vertices.dtype == np.float64


@pytest.mark.parametrize(
    "faces, message",
    [
        ([[0, 1, 3]], "face 0 refers to vertex 3, which is out of range for 3 vertices"),
        ([[0, 1, 2], [-1, 0, 1]], "face 1 refers to vertex -1"),
        ([[0, 1]], "face 0 has 2 values, expected 3"),
    ],
)
def test_a_mesh_refuses_faces_outside_its_vertices(faces, message):
    m = _Mesh([[0, 0, 0], [1, 0, 0], [0, 1, 0]], faces)
    with pytest.raises(ValueError, match=message):
        m._to_trimesh()


@pytest.mark.parametrize("gc_was_enabled", [True, False])
@pytest.mark.parametrize("text", [TRIANGLE + "f 1 2 3\n", TRIANGLE + "f 1 2 99999999999999999999\n", "v 1 x 3\n"])
def test_the_readers_leave_the_collector_as_they_found_it(gc_was_enabled, text):
    (gc.enable if gc_was_enabled else gc.disable)()
    try:
        for read in (flat, grouped, lambda t: _MeshAssembly.from_obj(io.StringIO(t))):
            try:
                read(text)
            except ValueError:
                pass
            assert gc.isenabled() is gc_was_enabled
    finally:
        gc.enable()


def test_mesh_from_obj_puts_every_face_into_one_mesh(write):
    stream = write("two.obj", SQUARE + "g a\nusemtl red\nf 1 2 3\ng b\nusemtl blue\nf 2 4 3\n")
    steel = Material("steel")
    m = _Mesh.from_obj(stream, steel)
    assert type(m) is _Mesh and m.material is steel
    assert m._faces == [[0, 1, 2], [1, 3, 2]] and len(m._vertices) == 4
    assert _Mesh.from_obj(io.StringIO(TRIANGLE)).material.name == "default-material"

    class Own(_Mesh):
        pass

    assert type(Own.from_obj(io.StringIO(TRIANGLE))) is Own


# ---------------------------------------------------------------------------------------------
# _MeshAssembly

OBJ = SQUARE + (
    "g first\nusemtl lilac\nf 1 2 3\n"
    "g second\nusemtl navy\nf 2 4 3\n"
    "g third\nusemtl glass\nf 1 2 4\n"
    "g fourth\nusemtl bare\nf 1 3 4\n"
    "g fifth\nusemtl unknown\nf 2 3 4\n"
)
MTL = (
    "newmtl lilac\nKd 0.8 0.5 1\n"
    "newmtl navy\nKd 0.1 0.3 0.7\n"
    "newmtl glass\nKd 1 1 1\nd 0.5\n"
    "newmtl bare\nNs 10\nKd 0.2 0.2 0.2\n"
)


def test_assembly_from_obj_colours_each_group_from_the_library(write):
    default = Material("fallback")
    assembly = _MeshAssembly.from_obj(write("parts.obj", OBJ), write("parts.mtl", MTL), default)
    meshes = assembly.children
    assert [m._faces for m in meshes] == [[[0, 1, 2]], [[1, 3, 2]], [[0, 1, 3]], [[0, 2, 3]], [[1, 2, 3]]]
    assert [m.material.name for m in meshes] == ["mesh_material"] * 4 + ["default-material"]
    assert [m.material.color.rgb for m in meshes] == [(204, 127, 255), (25, 76, 178), (255, 255, 255),
                                                      (51, 51, 51), (221, 221, 221)]
    assert all(m.material._opacity == 1.0 for m in meshes)
    assert all(m._vertices is meshes[0]._vertices and len(m._vertices) == 4 for m in meshes)
    assert all(m._to_trimesh().vertices.shape == (4, 3) for m in meshes)


@pytest.mark.parametrize("mtl", [
    "newmtl bare\nNs 10\nnewmtl other\nKd 1 0 0\n",  # a material with other properties only
    "newmtl other\nKd 1 0 0\nnewmtl bare\nmap_Kd bare.png\n",  # the last one, no property read
])
def test_a_library_material_without_a_diffuse_colour_is_a_key_error(mtl, monkeypatch):
    made = []
    monkeypatch.setattr(g, "_Mesh", lambda **kwargs: made.append(kwargs) or kwargs)
    text = TRIANGLE + "g a\nusemtl other\nf 1 2 3\ng b\nusemtl bare\nf 1 2 3\n"
    with pytest.raises(KeyError) as info:
        _MeshAssembly.from_obj(io.StringIO(text), io.StringIO(mtl))
    assert info.value.args == ("Kd",)
    assert len(made) == 1  # the group before it; no assembly is made


def test_a_group_without_a_library_material_gets_its_own_default_material(write):
    default = Material("fallback")
    assembly = _MeshAssembly.from_obj(io.StringIO(TRIANGLE + "f 1 2 3\nusemtl lilac\nf 1 2 3\n"),
                                      io.StringIO(MTL), default_material=default)
    first, second = assembly.children
    assert first.material.name == "default-material" and first.material is not default
    assert second.material.color.rgb == (204, 127, 255)


def test_without_a_library_every_mesh_shares_the_default_material():
    default = Material("fallback")
    assembly = _MeshAssembly.from_obj(io.StringIO(OBJ), default_material=default)
    assert len(assembly.children) == 5 and all(m.material is default for m in assembly.children)
    plain = _MeshAssembly.from_obj(io.StringIO(OBJ))
    materials = [m.material for m in plain.children]
    assert len({id(m) for m in materials}) == 5 and {m.name for m in materials} == {"default-material"}


@pytest.mark.parametrize("text, count", [(TRIANGLE + "f 1 2 3\nf 3 2 1\n", 1), (TRIANGLE, 0), ("", 0)])
def test_assembly_mesh_count(text, count):
    assembly = _MeshAssembly.from_obj(io.StringIO(text))
    assert type(assembly) is _MeshAssembly and len(assembly.children) == count


def test_assembly_from_obj_on_a_subclass_and_the_obj_is_read_before_the_library():
    class Own(_MeshAssembly):
        pass

    assert type(Own.from_obj(io.StringIO(TRIANGLE))) is Own
    mtl = io.StringIO("newmtl a\nKd x 0 0\n")
    with pytest.raises(ValueError, match="OBJ line 4"):
        _MeshAssembly.from_obj(io.StringIO(TRIANGLE + "f 1 2 x\n"), mtl)
    assert mtl.tell() == 0
    with pytest.raises(ValueError, match="MTL line 2"):
        _MeshAssembly.from_obj(io.StringIO(TRIANGLE), mtl)


def test_diffuse_colours_beyond_one_reach_the_colour_unchanged():
    with pytest.raises(ValueError, match="between 0 and 255"):
        _MeshAssembly.from_obj(io.StringIO(TRIANGLE + "usemtl hot\nf 1 2 3\n"),
                               io.StringIO("newmtl hot\nKd 2 0 0\n"))


def test_an_assembly_exports_one_node_per_group_with_its_colour(write):
    assembly = _MeshAssembly.from_obj(write("parts.obj", OBJ), write("parts.mtl", MTL))
    assembly.translate((0, 0, 1))
    gltf = gltf_of(g._GLTF.to_gltf(assembly))
    assert tree(gltf) == [("group", [("mesh", [])] * 5)]
    colours = sorted(tuple(round(c * 255) for c in m.pbrMetallicRoughness.baseColorFactor[:3])
                     for m in gltf.materials)
    assert (204, 127, 255) in colours and (25, 76, 178) in colours
