"""GLB export and OBJ reading against trimesh used directly (ratios, one run).

`_GLTF.to_gltf` of 1,000, 3,000 and 10,000 mixed objects (spheres, cones, circular extrusions,
meshes, line revolves, groups, square beams and triangle assemblies) against building the same
scene (the same meshes, materials, nodes, transforms and extras) with trimesh and exporting it;
and reading OBJ grids of about 10,000, 100,000 and 1,000,000 faces into a mesh against
`trimesh.load(path, process=False)` of the same file (as read, without its vertex merge); and
`Polygon.extrude` + `to_gltf` of outlines of 1,000, 10,000 and 100,000 corners against
mapbox_earcut on a ready array + `trimesh.creation.extrude_triangulation` + `export_glb` (the same
solid: faces, area, volume and bounds checked on both GLBs), for a nearly smooth and a noisy
outline; each extrusion is of a new polygon (one made before the timed batch, and one made in the
call), and the polygon's constructor is timed alone beside it. Kit and anchor run in alternating
rounds; the lines show the medians.
"""
import io
import math
import os
import random
import tempfile
import uuid
import warnings

import _compare

import mapbox_earcut
import numpy as np
import trimesh
from trimesh.exchange.gltf import export_glb
from trimesh.visual import TextureVisuals
from trimesh.visual.material import PBRMaterial

from lumora.geometry import (CircularExtrusion, Cone, Group, Line, LineRevolve, Point, Polygon, Sphere, SquareBeam,
                             Triangle, TriangleAssembly, Vector, _GLTF, _Mesh)

BOX_VERTICES = [[x, y, z] for x in (0.0, 1.0) for y in (0.0, 1.0) for z in (0.0, 1.0)]
BOX_FACES = [[0, 1, 3], [0, 3, 2], [4, 6, 7], [4, 7, 5], [0, 4, 5], [0, 5, 1],
             [2, 3, 7], [2, 7, 6], [0, 2, 6], [0, 6, 4], [1, 5, 7], [1, 7, 3]]
Z_TO_Y = trimesh.geometry.align_vectors([0, 0, 1], [0, 1, 0])
KINDS = 8
# The caps and the side wall of a 1 x 1 x 1 square beam, in the extrusion's own frame.
CAP_VERTICES = [[-0.5, 0.5, 0.0], [-0.5, -0.5, 0.0], [0.5, -0.5, 0.0], [0.5, 0.5, 0.0]]
BOTTOM_FACES, TOP_FACES = [[2, 1, 0], [0, 3, 2]], [[0, 1, 2], [2, 3, 0]]
WALL_VERTICES = [[0.5, 0.5, 0.0], [-0.5, 0.5, 0.0], [0.5, 0.5, 1.0], [-0.5, 0.5, 1.0], [0.5, -0.5, 0.0],
                 [0.5, -0.5, 1.0], [-0.5, -0.5, 0.0], [-0.5, -0.5, 1.0]]
WALL_FACES = [[0, 1, 2], [2, 1, 3], [4, 0, 5], [5, 0, 2], [6, 4, 7], [7, 4, 5], [1, 6, 3], [3, 6, 7]]


# ---------------------------------------------------------------------------------------------
# The mixed objects, as kit objects and as the recipe of the same scene in trimesh


def translation(x, y, z):
    m = np.identity(4)
    m[:3, 3] = (x, y, z)
    return m


def kit_objects(count):
    objects = []
    for i in range(count):
        kind, x = i % KINDS, float(i)
        if kind == 0:
            objects.append(Sphere(Point(x, 0, 0), 0.5, 8, 8))
        elif kind == 1:
            objects.append(Cone(1, 2, origin=Point(x, 1, 0), orientation=Vector(0, 1, 0)))
        elif kind == 2:
            objects.append(CircularExtrusion(0.2, Line(Point(x, 2, 0), Point(x, 3, 0))))
        elif kind == 3:
            objects.append(_Mesh(BOX_VERTICES, BOX_FACES).translate((x, 3, 0)))
        elif kind == 4:
            objects.append(LineRevolve(Line(Point(1, 0), Point(2, 1))).translate((x, 4, 0)))
        elif kind == 5:
            objects.append(Group([_Mesh(BOX_VERTICES, BOX_FACES), Sphere(Point(0, 0, 1), 0.3, 6, 6)])
                           .translate((x, 5, 0)))
        elif kind == 6:
            objects.append(SquareBeam(1, 1, 1).translate((x, 6, 0)))
        else:
            triangles = [Triangle(*(Point(*BOX_VERTICES[k]) for k in face)) for face in BOX_FACES]
            objects.append(TriangleAssembly(triangles).translate((x, 7, 0)))
    return objects


def visual():
    material = PBRMaterial(name="default-material", metallicFactor=0.8, roughnessFactor=0.7, alphaMode="OPAQUE",
                           alphaCutoff=1.0, baseColorFactor=[221 / 255, 221 / 255, 221 / 255, 1.0])
    return TextureVisuals(material=material)


def add(scene, mesh, name, matrix, parent=None):
    node = uuid.uuid4().hex
    scene.add_geometry(mesh, node_name=node, geom_name=node, parent_node_name=parent, transform=matrix,
                       metadata={"lumora-name": name})


def frame(scene, name, matrix):
    node = uuid.uuid4().hex
    scene.graph.update(frame_to=node, matrix=matrix, metadata={"lumora-name": name})
    return node


def revolved(profile):
    return trimesh.creation.revolve(profile, angle=2 * math.pi, sections=60, transform=Z_TO_Y, process=False,
                                    visual=visual())


def trimesh_glb(count):
    scene = trimesh.Scene(base_frame=uuid.uuid4().hex)
    for i in range(count):
        kind, x = i % KINDS, float(i)
        if kind == 0:
            mesh = trimesh.creation.uv_sphere(0.5, (8.0, 8.0))
            mesh.visual = visual()
            add(scene, mesh, "sphere", translation(x, 0, 0))
        elif kind == 1:
            cone = frame(scene, "cone", np.identity(4))
            placement = translation(x, 1, 0)
            add(scene, revolved([[0.0, 0.0], [0.5, 0.0]]), "cone-base", placement, cone)
            add(scene, revolved([[0.5, 0.0], [0.0, 2.0]]), "cone-cone", placement, cone)
        elif kind == 2:
            tube = trimesh.creation.annulus(0.0, 0.1, height=1.0, transform=Z_TO_Y)
            tube.apply_translation([0.0, 0.5, 0.0])
            tube.visual = visual()
            add(scene, tube, "circular-extrusion", translation(x, 2, 0))
        elif kind == 3:
            add(scene, trimesh.Trimesh(vertices=BOX_VERTICES, faces=BOX_FACES, visual=visual(), process=False),
                "mesh", translation(x, 3, 0))
        elif kind == 4:
            add(scene, revolved([[1.0, 0.0], [2.0, 1.0]]), "line-revolve", translation(x, 4, 0))
        elif kind == 5:
            group = frame(scene, "group", translation(x, 5, 0))
            add(scene, trimesh.Trimesh(vertices=BOX_VERTICES, faces=BOX_FACES, visual=visual(), process=False),
                "mesh", np.identity(4), group)
            sphere = trimesh.creation.uv_sphere(0.3, (6.0, 6.0))
            sphere.visual = visual()
            add(scene, sphere, "sphere", translation(0, 0, 1), group)
        elif kind == 6:
            beam = frame(scene, "rectangular-extrusion", translation(x, 6, -0.5))
            for name, vertices, faces, matrix in (
                ("polygon", CAP_VERTICES, BOTTOM_FACES, np.identity(4)),
                ("assembly", WALL_VERTICES, WALL_FACES, np.identity(4)),
                ("polygon", CAP_VERTICES, TOP_FACES, translation(0, 0, 1)),
            ):
                add(scene, trimesh.Trimesh(vertices=vertices, faces=faces, visual=visual(), process=False), name,
                    matrix, beam)
        else:
            add(scene, trimesh.Trimesh(vertices=BOX_VERTICES, faces=BOX_FACES, visual=visual(), process=False),
                "assembly", translation(x, 7, 0))
    return export_glb(scene)


def kit_glb(objects):
    file = _GLTF.to_gltf(*objects)
    with file.open_binary() as reader:
        return reader.read()


def bench_export():
    sizes = (1_000, 3_000, 10_000)
    kit_times, trimesh_times = [], []
    for count in sizes:
        objects = kit_objects(count)
        kit, direct = _compare.alternating(lambda: kit_glb(objects), lambda: trimesh_glb(count), rounds=3,
                                           budget=0.0)
        _compare.report(f"to_gltf of {count:,} mixed objects", kit, direct, "trimesh")
        kit_times.append(kit)
        trimesh_times.append(direct)
    _compare.report_growth("to_gltf", sizes, kit_times, trimesh_times, "trimesh")


# ---------------------------------------------------------------------------------------------
# A polygon extruded to a solid and exported


# Nearly smooth outlines are earcut's good case; noisy ones (many reflex corners) its bad case.
OUTLINES = {"smooth": 0.01, "noisy": 0.3}


def clockwise_star(n, seed=1, noise=0.3):
    """A simple clockwise star-shaped outline of n corners around a seven-lobed shape."""
    rng = random.Random(seed)
    ring = []
    for k in range(n):
        t = -2 * math.pi * (k + 0.8 * rng.random()) / n
        r = 1.0 + 0.2 * math.sin(7 * t) + noise * rng.random()
        ring.append((100.0 + 50.0 * r * math.cos(t), 200.0 + 50.0 * r * math.sin(t)))
    return ring


def solid_of(glb):
    """The faces, area, volume and bounds of a GLB's meshes, placed and joined."""
    mesh = trimesh.load(io.BytesIO(glb), file_type="glb").to_mesh()
    return len(mesh.faces), mesh.area, abs(mesh.volume), mesh.bounds


def bench_extrusion():
    """Polygon.extrude + _GLTF.to_gltf against mapbox_earcut on an array made before the timing,
    trimesh.creation.extrude_triangulation and export_glb, on the same outline and length, for a
    nearly smooth outline (earcut's good case) and a noisy one (many reflex corners)."""
    sizes = (1_000, 10_000, 100_000)
    line = Line(Point(0, 0, 0), Point(0, 0, 2.0))
    for shape, noise in OUTLINES.items():
        kit_times, anchor_times = [], []
        for n in sizes:
            ring = clockwise_star(n, noise=noise)
            points = [Point(x, y) for x, y in ring]
            array = np.array(ring, dtype=np.float64)
            ring_end = np.array([n], dtype=np.uint32)

            # A polygon keeps its cut after its first extrusion, and earcut cuts on every call:
            # each call extrudes a polygon of its own, made before the batch (as earcut's array
            # is) or in the call; the constructor is timed alone beside them.
            def make():
                return Polygon(points)

            def use(polygon):
                return kit_glb([polygon.extrude(line)])

            kit = _compare.Fresh(make, use)

            def anchor():
                faces = mapbox_earcut.triangulate_float64(array, ring_end).reshape(-1, 3)
                mesh = trimesh.creation.extrude_triangulation(array, faces, 2.0)
                return export_glb(trimesh.Scene(mesh))

            (af, aa, av, ab) = solid_of(anchor())
            for glb in (kit(), use(make())):
                kf, ka, kv, kb = solid_of(glb)
                assert kf == af == 4 * n - 4
                # The GLB's corners are float32: a few slivers of a nearly smooth outline turn over
                # there, differently for the two cuts, which moves the summed area (not the volume).
                assert math.isclose(ka, aa, rel_tol=1e-7) and math.isclose(kv, av, rel_tol=1e-9)
                assert np.allclose(kb, ab, rtol=1e-12, atol=1e-9)
            rounds = 5 if n < 100_000 else 3
            k, a = _compare.alternating(kit, anchor, rounds, budget=0.0)
            _compare.report(f"extrude + to_gltf, new {shape} {n:,}-corner polygon", k, a, "earcut + trimesh", 2.0)
            _compare.report_made_in_call(f"{shape}, {n:,} corners", make, use, anchor, "earcut + trimesh",
                                         rounds, budget=0.0)
            kit_times.append(k)
            anchor_times.append(a)
        _compare.report_growth(f"extrude + to_gltf, {shape}", sizes, kit_times, anchor_times, "earcut + trimesh")


# ---------------------------------------------------------------------------------------------
# OBJ reading


def write_grid_obj(path, side):
    """A flat grid of side x side vertices: 2 (side - 1)^2 triangles."""
    xs, ys = np.meshgrid(np.arange(side, dtype=float), np.arange(side, dtype=float))
    vertices = np.column_stack([xs.ravel() * 0.1, ys.ravel() * 0.1, np.sin(xs.ravel() * 0.01)])
    i, j = np.meshgrid(np.arange(side - 1), np.arange(side - 1))
    a = (j * side + i).ravel() + 1
    faces = np.concatenate([np.column_stack([a, a + 1, a + side]), np.column_stack([a + 1, a + side + 1, a + side])])
    with open(path, "w") as out:
        out.write("# grid\no grid\n")
        np.savetxt(out, vertices, fmt="v %.6f %.6f %.6f")
        np.savetxt(out, faces, fmt="f %d %d %d")
    return len(faces)


def bench_obj():
    sides = (72, 225, 709)
    faces_of, kit_times, trimesh_times = [], [], []
    with tempfile.TemporaryDirectory() as folder:
        for side in sides:
            path = os.path.join(folder, f"grid{side}.obj")
            faces = write_grid_obj(path, side)

            def kit():
                with open(path) as stream:
                    return _Mesh.from_obj(stream)._to_trimesh()

            def loaded():
                return trimesh.load(path, process=False)

            assert len(kit().faces) == len(loaded().faces) == faces
            k, t = _compare.alternating(kit, loaded, rounds=5 if faces < 500_000 else 3, budget=0.0)
            _compare.report(f"_Mesh.from_obj of {faces:,} faces, to a mesh", k, t, "trimesh.load(process=False)")
            faces_of.append(faces)
            kit_times.append(k)
            trimesh_times.append(t)
    _compare.report_growth("_Mesh.from_obj", faces_of, kit_times, trimesh_times, "trimesh")


def main():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        bench_export()
        bench_extrusion()
        bench_obj()


if __name__ == "__main__":
    main()
