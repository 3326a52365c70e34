"""Builds a small bridge model with ``lumora.geometry`` and exports it as one GLB file."""

import sys


def main(out=sys.stdout):
    from lumora import geometry as g
    from lumora._vendor import trimesh
    from lumora.core import Color

    steel = g.Material("steel", density=7850, color=Color(120, 130, 140))
    concrete = g.Material("concrete", density=2400)

    # A deck: an I-shaped profile (clockwise, as extrusion needs) extruded along the span.
    profile = g.Polygon([g.Point(x, y) for x, y in reversed(
                         [(-1, 0), (1, 0), (1, 0.2), (0.1, 0.2), (0.1, 1.0), (1, 1.0),
                          (1, 1.2), (-1, 1.2), (-1, 1.0), (-0.1, 1.0), (-0.1, 0.2), (-1, 0.2)])])
    area = profile.cross_sectional_area
    ix, iy = profile.moment_of_inertia
    deck = profile.extrude(g.Line(g.Point(0, 0, 0), g.Point(0, 0, 40)), material=steel)
    print(f"Deck profile: area {area:.3f} m2, Ix {ix:.4f} m4, Iy {iy:.4f} m4", file=out)

    # Piers: circular columns repeated along the span.
    pier = g.CircularExtrusion(1.2, g.Line(g.Point(0, -8, 5), g.Point(0, 0, 5)), material=concrete)
    piers = g.LinearPattern(pier, [0, 0, 1], 4, 10.0)

    # A lamp on top, and the RD position of the site in WGS84.
    lamp = g.Sphere(g.Point(0, 2, 20), 0.4, material=steel)
    site = g.GeoPoint.from_rd((155000, 463000))
    print(f"Site RD (155000, 463000) -> lat {site.lat:.6f}, lon {site.lon:.6f}", file=out)

    glb = g._GLTF.to_gltf(deck, piers, lamp)
    data = glb.getvalue_binary()
    scene = trimesh.load(trimesh.util.wrap_as_stream(data), file_type="glb")
    print(f"GLB: {len(data)} bytes, {len(scene.graph.nodes_geometry)} meshes, "
          f"{len(scene.geometry)} geometries", file=out)
    return data


if __name__ == "__main__":
    main()
