"""Dynamo geometry to GLB and result reading, against what a user would write instead.

Geometry: a geometry file with one record of triangle vertices, normals and colours. The kit
converts it with `convert_geometry_to_glb`; the anchor parses the same bytes with `json.loads`,
decodes each member with `np.frombuffer(base64.b64decode(...))`, builds the same two-sided mesh
as a trimesh scene, exports it with `export_glb` and keeps it as `File.from_data(glb)`. Both give
the same GLB bytes (checked). Goal at every size: ratio <= 1.0. A second anchor, the same code
decoding with `pybase64.b64decode` (a SIMD decoder a user could pick), is reported beside it
with the same check. The kit writes the GLB into a new
temporary `File()`, as its contract says (the stand-in keeps content written as one block in
memory until its path is asked for); what that write (and the removal of the file when it is
dropped) costs on its own is printed below each line, measured in the same run.

Results: a result XML with one "Node" per node of the run, the wanted node last, read from a
file. The kit reads it with `get_dynamo_result`; the anchors walk the element-end events of
`lxml.etree.iterparse` (only "Node" elements asked for; each node passed over cleared and
dropped from its parent, as lxml's documentation advises for large files) and of
`xml.etree.ElementTree.iterparse` (each node passed over cleared). All three give
the same value (checked). Goal at 100 MB: ratio <= 0.5 against either anchor.

Defaulted guids: flat `<Node/>` elements that each take the "guid" default of the document's
`<!ATTLIST Node guid CDATA ...>` (a text of 100 KB, once without dashes and once with), the
wanted node last, read from memory. The kit reads it with `get_dynamo_result`; the anchor walks
the element-end events of `xml.etree.ElementTree.iterparse` as above (which copies the default
into every Node). Both give the same value (checked). Goals: at most 0.1 of the anchor at every
size, and 40,000 Nodes with the 100 KB default at most 2x the same Nodes with a 100-byte default
(the kit against itself).

Kit and anchors run in alternating rounds (the order rotates each round) and the medians per call
are compared; sizes grow tenfold (the defaulted guids fourfold and fivefold) so the growth shows.
"""

import base64
import io
import itertools
import json
import os
import statistics
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

import numpy as np
import pybase64
import trimesh
from lxml import etree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from _compare import report, unit  # noqa: E402
from lumora.core import File  # noqa: E402
from lumora.external.dynamo import convert_geometry_to_glb, get_dynamo_result  # noqa: E402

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


def anchor_geometry(data, b64decode=base64.b64decode):
    records = json.loads(data)
    scene = trimesh.Scene()
    for record in records:
        for entry in record["GeometryEntries"]:
            v = np.frombuffer(b64decode(entry["TriangleVertices"]), "<f4").reshape(-1, 3)
            vn = np.frombuffer(b64decode(entry["TriangleNormals"]), "<f4").reshape(-1, 3)
            c = np.frombuffer(b64decode(entry["TriangleVertexColors"]), np.uint8).reshape(-1, 4)
            n = len(v)
            faces = np.arange(n // 3 * 3).reshape(-1, 3)
            scene.add_geometry(trimesh.Trimesh(
                vertices=np.vstack((v, v)), vertex_normals=np.vstack((vn, -vn)),
                faces=np.vstack((faces, np.fliplr(faces) + n)),
                visual=trimesh.visual.ColorVisuals(vertex_colors=np.vstack((c, c))), process=False))
    return File.from_data(trimesh.exchange.gltf.export_glb(scene))


def temporary_file(glb):
    file = File()
    with file.open_binary() as stream:
        stream.write(glb)


def result_xml(path, size):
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


def kit_result(path, id_):
    with open(path, "rb") as stream:
        return get_dynamo_result(stream, id_)


def lxml_result(path, id_):
    with open(path, "rb") as stream:
        for _, element in etree.iterparse(stream, events=("end",), tag="Node"):
            if element.get("guid").replace("-", "") == id_:
                return element.find("output0").get("value")
            element.clear(keep_tail=True)
            while element.getprevious() is not None:  # the cleared nodes before it go too
                del element.getparent()[0]
    raise ValueError(id_)


def elementtree_walk(stream, id_):
    for _, element in ET.iterparse(stream, events=("end",)):
        if element.tag == "Node":
            if element.get("guid").replace("-", "") == id_:
                return element.find("output0").get("value")
            element.clear()
    raise ValueError(id_)


def elementtree_result(path, id_):
    with open(path, "rb") as stream:
        return elementtree_walk(stream, id_)


def defaulted_guid_xml(nodes, default_size, unit):
    default = (unit * (default_size // len(unit) + 1))[:default_size]
    return (b'<!DOCTYPE Results [<!ATTLIST Node guid CDATA "' + default + b'">]><Results>' + b"<Node/>" * nodes
            + b'<Node guid="wanted-node"><output0 value="42"/></Node></Results>')


def kit_result_in_memory(data, id_):
    return get_dynamo_result(io.BytesIO(data), id_)


def elementtree_result_in_memory(data, id_):
    return elementtree_walk(io.BytesIO(data), id_)


def defaulted_guids():
    for unit, nodes in itertools.product((b"x", b"abcd-"), (10_000, 40_000, 200_000)):
        data = defaulted_guid_xml(nodes, 100_000, unit)
        fns = [lambda f=f: f(data, "wantednode") for f in (kit_result_in_memory, elementtree_result_in_memory)]
        if nodes == 40_000:
            short = defaulted_guid_xml(nodes, 100, unit)
            fns.append(lambda: kit_result_in_memory(short, "wantednode"))
        assert [f() for f in fns] == ["42"] * len(fns)
        times = rotating(fns, rounds=3 if nodes == 200_000 else 7)
        name = f"defaulted guid {unit.decode()!r}*, {nodes:>7,} Nodes, {len(data) // 1000:>5,} KB XML"
        report(name, times[0], times[1], "ElementTree", goal=0.1)
        if nodes == 40_000:
            report("  the same Nodes, kit with a 100 KB against a 100 B default", times[0], times[2], "100 B",
                   goal=2.0)


def timed_once(fn):
    start = time.perf_counter()
    fn()
    return time.perf_counter() - start


def rotating(fns, rounds):
    """Median seconds per call of each function, one call each per round, the order rotating."""
    times = [[] for _ in fns]
    for r in range(rounds):
        for k in range(len(fns)):
            i = (k + r) % len(fns)
            start = time.perf_counter()
            fns[i]()
            times[i].append(time.perf_counter() - start)
    return [statistics.median(t) for t in times]


def main():
    if sys.argv[1:] == ["defaulted-guids"]:  # this part alone
        return defaulted_guids()
    for n in (10_000, 100_000, 1_000_000):
        data = geometry_bytes(n)
        file = File.from_data(data)
        glb = convert_geometry_to_glb(file).getvalue_binary()
        assert glb == anchor_geometry(data).getvalue_binary()
        assert glb == anchor_geometry(data, pybase64.b64decode).getvalue_binary()
        kit, anchor, simd = rotating([lambda: convert_geometry_to_glb(file), lambda: anchor_geometry(data),
                                      lambda: anchor_geometry(data, pybase64.b64decode)],
                                     rounds={10_000: 31, 100_000: 15}.get(n, 7))
        report(f"geometry to GLB, {n:>9,} vertices", kit, anchor, "trimesh", goal=1.0)
        report(f"geometry to GLB, {n:>9,} vertices", kit, simd, "trimesh+pybase64")
        write = statistics.median(timed_once(lambda: temporary_file(glb)) for _ in range(7))
        print(f"{'  of which the temporary File() written and removed':60s} {unit(write)}")
    with tempfile.TemporaryDirectory() as folder:
        for size in (1 * MB, 10 * MB, 100 * MB):
            path = os.path.join(folder, "output.xml")
            result_xml(path, size)
            fns = [lambda f=f: f(path, "wantednode") for f in (kit_result, lxml_result, elementtree_result)]
            assert [f() for f in fns] == ["42"] * 3
            kit, lx, et = rotating(fns, rounds=7 if size < 100 * MB else 5)
            goal = 0.5 if size == 100 * MB else None
            report(f"result of one node, {size // MB:>4} MB XML", kit, lx, "lxml", goal=goal)
            report(f"result of one node, {size // MB:>4} MB XML", kit, et, "ElementTree", goal=goal)
    defaulted_guids()


if __name__ == "__main__":
    main()
