"""Scene assembly and GLB export: nodes, names, extras, transforms, materials and the mesh
library's logger."""
import logging
import re

import numpy as np
import pytest
import trimesh

import lumora.core as core
import lumora.geometry as g
from lumora.geometry import Group, Material, Point, Sphere, _GLTF, _Mesh
from solids_fixtures import gltf_of, node_matrix, scene_of, tree

FRESH = re.compile(r"[0-9a-f]{32}")


def triangle_mesh(material=None):
    return _Mesh([[0.0, 0.0, 0.0], [1.0, 0.0, 0.0], [0.0, 1.0, 0.0]], [[0, 1, 2]], material)


class Failing(g.TransformableObject):
    """A drawable object whose conversion fails."""

    @property
    def _name(self):
        return "failing"

    def _to_trimesh(self):
        raise RuntimeError("conversion failed")


class LoggerProbe(g.TransformableObject):
    """Records the mesh library logger's flag while the export converts it."""

    seen = []

    @property
    def _name(self):
        return "probe"

    def _to_trimesh(self):
        LoggerProbe.seen.append(logging.getLogger("trimesh").disabled)
        return triangle_mesh()._to_trimesh()


# ---------------------------------------------------------------------------------------------
# to_gltf


def test_to_gltf_returns_a_file_with_the_glb_bytes():
    file = _GLTF.to_gltf(triangle_mesh())
    assert isinstance(file, core.File)
    with file.open_binary() as reader:
        assert reader.read(4) == b"glTF"


def test_no_objects_give_a_scene_without_geometry():
    gltf = gltf_of(_GLTF.to_gltf())
    assert gltf.meshes == []
    assert [(FRESH.fullmatch(n.name) is not None, n.mesh, n.children) for n in gltf.nodes] == [(True, None, [])]


def test_two_meshes_hang_under_the_root_in_order_with_their_matrix_and_name():
    a = triangle_mesh().translate((1, 2, 3))
    b = Sphere(Point(0, 0, 5), 1, 5, 5)
    gltf = gltf_of(_GLTF.to_gltf(a, b))
    roots = [gltf.nodes[i] for i in gltf.scenes[gltf.scene].nodes]
    assert [n.extras for n in roots] == [{"lumora-name": "mesh"}, {"lumora-name": "sphere"}]
    for node, obj in zip(roots, (a, b)):
        assert FRESH.fullmatch(node.name) and gltf.meshes[node.mesh].name == node.name
        assert np.allclose(node_matrix(node), obj._transformation)


def test_the_same_object_twice_gives_two_nodes_and_two_meshes():
    m = triangle_mesh()
    gltf = gltf_of(_GLTF.to_gltf(m, m))
    assert len(gltf.nodes) == 2 and len(gltf.meshes) == 2
    assert gltf.nodes[0].name != gltf.nodes[1].name


def test_nested_groups_keep_their_tree_and_matrices():
    inner = Group([triangle_mesh(), triangle_mesh().translate((0, 1, 0))]).translate((0, 0, 2))
    sphere = Sphere(Point(1, 0, 0), 0.5, 5, 5)
    outer = Group([sphere, inner]).translate((10, 0, 0))
    gltf = gltf_of(_GLTF.to_gltf(outer))
    assert tree(gltf) == [("group", [("sphere", []), ("group", [("mesh", []), ("mesh", [])])])]
    outer_node = gltf.nodes[gltf.scenes[0].nodes[0]]
    sphere_node, inner_node = (gltf.nodes[i] for i in outer_node.children)
    assert np.allclose(node_matrix(outer_node), outer._transformation)
    assert np.allclose(node_matrix(sphere_node), sphere._transformation)
    assert np.allclose(node_matrix(inner_node), inner._transformation)
    assert np.allclose(node_matrix(gltf.nodes[inner_node.children[1]])[:3, 3], (0, 1, 0))
    assert len({n.name for n in gltf.nodes}) == len(gltf.nodes)


def test_reopened_with_trimesh_the_scene_places_every_mesh():
    outer = Group([triangle_mesh().translate((0, 0, 1))]).translate((5, 0, 0))
    scene = scene_of(_GLTF.to_gltf(outer))
    (node,) = scene.graph.nodes_geometry
    matrix, _ = scene.graph.get(node)
    assert np.allclose(matrix[:3, 3], (5, 0, 1))
    assert scene.graph.transforms.edge_data[(scene.graph.transforms.parents[node], node)]["metadata"] == {
        "lumora-name": "mesh"
    }


def test_materials_reach_the_glb():
    red = Material("red", threejs_roughness=0.2, threejs_metalness=0.4, threejs_opacity=0.5, color=core.Color(255, 0, 0))
    gltf = gltf_of(_GLTF.to_gltf(triangle_mesh(red), triangle_mesh()))
    by_name = {m.name: m for m in gltf.materials}
    assert set(by_name) == {"red", "default-material"}
    pbr = by_name["red"].pbrMetallicRoughness
    assert (pbr.metallicFactor, pbr.roughnessFactor, by_name["red"].alphaMode) == (0.4, 0.2, "BLEND")
    assert np.allclose(pbr.baseColorFactor, [1.0, 0.0, 0.0, 0.5], atol=1 / 255)
    default = by_name["default-material"]
    assert default.alphaMode == "OPAQUE"
    assert np.allclose(default.pbrMetallicRoughness.baseColorFactor, [221 / 255] * 3 + [1.0])


def test_to_gltf_adds_through_the_class_it_is_called_on():
    calls = []

    class Recording(_GLTF):
        @staticmethod
        def add_geometry_to_scene(scene, geometry, *, name, transform=None):
            calls.append(name)
            return _GLTF.add_geometry_to_scene(scene, geometry, name=name, transform=transform)

    Recording.to_gltf(triangle_mesh(), Sphere(Point(0, 0, 0), 1, 5, 5))
    assert calls == ["mesh", "sphere"]


def test_to_gltf_takes_no_keywords():
    with pytest.raises(TypeError, match="unexpected keyword argument 'name'"):
        _GLTF.to_gltf(name="x")


def test_the_file_class_is_looked_up_at_export(monkeypatch):
    made = []

    class Recorder(core.File):
        def __init__(self):
            super().__init__()
            made.append(self)

    monkeypatch.setattr(g, "File", Recorder)
    assert _GLTF.to_gltf(triangle_mesh()) is made[0]


# ---------------------------------------------------------------------------------------------
# The mesh library's logger


@pytest.mark.parametrize("former", [False, True])
def test_the_logger_is_off_during_the_export_and_on_afterwards(former):
    logger = logging.getLogger("trimesh")
    logger.disabled = former
    LoggerProbe.seen = []
    try:
        _GLTF.to_gltf(LoggerProbe())
        assert LoggerProbe.seen == [True]
        assert logger.disabled is False
    finally:
        logger.disabled = False


@pytest.mark.parametrize("former", [False, True])
def test_a_failed_export_switches_the_logger_on_again(former):
    logger = logging.getLogger("trimesh")
    logger.disabled = former
    try:
        with pytest.raises(RuntimeError, match="conversion failed"):
            _GLTF.to_gltf(triangle_mesh(), Failing())
        assert logger.disabled is False
    finally:
        logger.disabled = False


def test_a_failing_file_write_restores_the_logger(monkeypatch):
    class Full(core.File):
        def open_binary(self, *args, **kwargs):
            raise OSError("disk full")

    monkeypatch.setattr(g, "File", Full)
    with pytest.raises(OSError, match="disk full"):
        _GLTF.to_gltf(triangle_mesh())
    assert logging.getLogger("trimesh").disabled is False


def test_an_object_without_a_conversion_fails_with_an_attribute_error():
    with pytest.raises(AttributeError):
        _GLTF.to_gltf(object())
    assert logging.getLogger("trimesh").disabled is False


# ---------------------------------------------------------------------------------------------
# add_geometry_to_scene


def test_adding_a_mesh_gives_one_node_named_like_its_geometry():
    scene = trimesh.Scene(base_frame="root")
    mesh = triangle_mesh()._to_trimesh()
    node = _GLTF.add_geometry_to_scene(scene, mesh, name="thing", transform=g.translation_matrix((1, 0, 0)))
    assert FRESH.fullmatch(node) and list(scene.geometry) == [node]
    matrix, geometry = scene.graph.get(node)
    assert geometry == node and np.allclose(matrix[:3, 3], (1, 0, 0))
    assert scene.graph.transforms.edge_data[("root", node)]["metadata"] == {"lumora-name": "thing"}


def test_adding_without_a_transform_or_name():
    scene = trimesh.Scene(base_frame="root")
    node = _GLTF.add_geometry_to_scene(scene, triangle_mesh()._to_trimesh(), name=None)
    matrix, _ = scene.graph.get(node)
    assert np.array_equal(matrix, np.identity(4))
    assert scene.graph.transforms.edge_data[("root", node)]["metadata"] == {"lumora-name": None}


def test_merging_a_scene_returns_its_root_and_leaves_it_unchanged():
    nested = trimesh.Scene(base_frame="inner", metadata={"lumora_name": "cone"})
    _GLTF.add_geometry_to_scene(nested, triangle_mesh()._to_trimesh(), name="part")
    edges_before = nested.graph.to_edgelist()
    scene = trimesh.Scene(base_frame="root")
    clash = triangle_mesh()._to_trimesh()
    scene.geometry[list(nested.geometry)[0]] = clash
    node = _GLTF.add_geometry_to_scene(scene, nested, name="cone", transform=g.translation_matrix((0, 0, 3)))
    assert node == "inner"
    assert nested.graph.to_edgelist() == edges_before and len(nested.geometry) == 1
    assert scene.geometry[list(nested.geometry)[0]] is nested.geometry[list(nested.geometry)[0]]
    assert scene.graph.transforms.edge_data[("root", "inner")]["metadata"] == {"lumora-name": "cone"}
    assert np.allclose(scene.graph.get("inner")[0][:3, 3], (0, 0, 3))
    assert scene.metadata == {}


@pytest.mark.parametrize(
    "kwargs, message",
    [
        ({}, "needs keyword-only argument name"),
        ({"name": 3}, "Argument 'name' has incorrect type (expected str, got int)"),
    ],
)
def test_add_geometry_to_scene_argument_errors(kwargs, message):
    with pytest.raises(TypeError) as info:
        _GLTF.add_geometry_to_scene(trimesh.Scene(), triangle_mesh()._to_trimesh(), **kwargs)
    assert message in str(info.value)
