"""Helpers shared by the solid, glTF and OBJ tests: reading an exported GLB back, and a square
profile."""
import io

import numpy as np
import pygltflib
import trimesh

import lumora.geometry as g


def glb_bytes(file):
    with file.open_binary() as reader:
        return reader.read()


def gltf_of(file):
    """The GLB of an exported file, as pygltflib reads it."""
    return pygltflib.GLTF2.load_from_bytes(glb_bytes(file))


def scene_of(file):
    """The GLB of an exported file, opened again with trimesh."""
    return trimesh.load(io.BytesIO(glb_bytes(file)), file_type="glb")


def node_matrix(node):
    """A glTF node's matrix as a 4x4 array (identity when the node has none)."""
    if node.matrix is None:
        return np.identity(4)
    return np.array(node.matrix).reshape(4, 4).T


def tree(gltf, index=None):
    """The node tree below the scene (or below node `index`) as nested (lumora-name, children)."""
    indices = gltf.scenes[gltf.scene].nodes if index is None else gltf.nodes[index].children
    return [(gltf.nodes[i].extras.get("lumora-name"), tree(gltf, i)) for i in indices]


def square(size=1.0, centre=(0.0, 0.0)):
    """A closed clockwise square profile."""
    cx, cy = centre
    h = size / 2
    return [g.Point(cx - h, cy - h), g.Point(cx - h, cy + h), g.Point(cx + h, cy + h), g.Point(cx + h, cy - h),
            g.Point(cx - h, cy - h)]
