"""Dynamo geometry to GLB and result reading, against what a user would write instead.

Geometry: a geometry file with one record of triangle vertices, normals and colours. The kit
converts it with `convert_geometry_to_glb`; the anchor parses the same bytes with `json.loads`,
decodes each member with `np.frombuffer(base64.b64decode(...))`, builds the same two-sided mesh
as a trimesh scene and exports it with `export_glb`. Goal at 1,000,000 vertices: ratio <= 1.2.

Results: a result XML with one "Node" per node of the run, the wanted node last. The kit reads it
with `get_dynamo_result`; the anchor with `xml.etree.ElementTree.iterparse`, clearing each node
as it goes. Goal at 100 MB: ratio <= 0.5.

Each case prints one line (sizes grow tenfold, so the growth shows), the best of three
calls per side.
"""

import base64
import json
import os
import tempfile
import time
import xml.etree.ElementTree as ET

import numpy as np
import trimesh

from lumora.core import File
from lumora.external.dynamo import convert_geometry_to_glb, get_dynamo_result

MB = 1 << 20


def geometry_bytes(n):
    rng = np.random.default_rng(1)
    vertices = rng.uniform(-10, 10, (n, 3)).astype("<f4")
    normals = rng.uniform(-1, 1, (n, 3)).astype("<f4")
    colors = rng.integers(0, 256, (n, 4), dtype=np.uint8)
    entry = {
        "TriangleVertices": base64.b64encode(vertices.tobytes()).decode(),
        "TriangleNormals": base64.b64encode(normals.tobytes()).decode(),
        "TriangleVertexColors": base64.b64encode(colors.tobytes()).decode(),
        "LineStripVertices": "", "PointVertices": "",
    }
    return json.dumps([{"Id": "node-1", "GeometryEntries": [entry]}]).encode()


def anchor_geometry(data):
    records = json.loads(data)
    scene = trimesh.Scene()
    for record in records:
        for entry in record["GeometryEntries"]:
            v = np.frombuffer(base64.b64decode(entry["TriangleVertices"]), "<f4").reshape(-1, 3)
            vn = np.frombuffer(base64.b64decode(entry["TriangleNormals"]), "<f4").reshape(-1, 3)
            c = np.frombuffer(base64.b64decode(entry["TriangleVertexColors"]), np.uint8).reshape(-1, 4)
            n = len(v)
            faces = np.arange(n // 3 * 3).reshape(-1, 3)
            scene.add_geometry(trimesh.Trimesh(
                vertices=np.vstack((v, v)), vertex_normals=np.vstack((vn, -vn)),
                faces=np.vstack((faces, np.fliplr(faces) + n)),
                visual=trimesh.visual.ColorVisuals(vertex_colors=np.vstack((c, c))), process=False))
    return trimesh.exchange.gltf.export_glb(scene)


def result_xml(path, size):
    block = []
    i = 0
    with open(path, "wb") as out:
        out.write(b'<?xml version="1.0" encoding="utf-8"?>\n<Results>\n')
        written = 0
        while written < size:
            block = b"".join(
                b'  <Node guid="%08d-aaaa-bbbb-cccc-dddddddddddd"><output0 value="%d.25"/>'
                b'<output1 value="x"/></Node>\n' % (i + j, i + j) for j in range(10000))
            out.write(block)
            written += len(block)
            i += 10000
        out.write(b'  <Node guid="wanted-node"><output0 value="42"/></Node>\n</Results>\n')


def anchor_result(path, id_):
    with open(path, "rb") as stream:
        for _, element in ET.iterparse(stream, events=("end",)):
            if element.tag == "Node":
                if element.get("guid").replace("-", "") == id_:
                    return element.find("output0").get("value")
                element.clear()
    raise ValueError(id_)


def timed(fn, *args, repeat=3):
    """The best time of `repeat` calls, and the last result."""
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        result = fn(*args)
        best = min(best, time.perf_counter() - start)
    return best, result


def main():
    for n in (10_000, 100_000, 1_000_000):
        data = geometry_bytes(n)
        file = File.from_data(data)
        kit, glb = timed(convert_geometry_to_glb, file)
        anchor, anchor_glb = timed(anchor_geometry, data)
        assert len(glb.getvalue_binary()) == len(anchor_glb)
        print(f"geometry to GLB, {n:>9,} vertices  kit {kit * 1e3:8.1f} ms  "
              f"anchor {anchor * 1e3:8.1f} ms  ratio {kit / anchor:.2f}")
    with tempfile.TemporaryDirectory() as folder:
        for size in (1 * MB, 10 * MB, 100 * MB):
            path = os.path.join(folder, "output.xml")
            result_xml(path, size)
            with open(path, "rb") as stream:
                kit, value = timed(get_dynamo_result, stream, "wantednode")
                assert stream.tell() == 0
            anchor, expected = timed(anchor_result, path, "wantednode")
            assert value == expected == "42"
            print(f"result of one node, {size // MB:>4} MB XML    kit {kit * 1e3:8.1f} ms  "
                  f"anchor {anchor * 1e3:8.1f} ms  ratio {kit / anchor:.2f}")


if __name__ == "__main__":
    main()
