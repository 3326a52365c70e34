"""Tavrel model building: the kit against the same builder written as plain Python (one run).

Each case builds a model of n members, each on its own line between two new nodes (2n nodes),
with a cross section of its own name per member, a load case with an automatic name per member,
a node support at every node (each found through the member that ends there) and a membership
test of every node. The anchor (tavrel_plain.py) records the same calls and makes every look-up
at the call, as the kit does: a name check reads the name of every object of its interface, the
member of a node is found among the ends of every member's line, and membership compares every
object by identity, so that a build takes time in proportion to the square of its size. The
same builder with its look-ups kept in sets and maps (`tavrel_plain.sets`) is shown beside, for
information. All give the same model map (checked at every size). Coordinates and names are
made beforehand (untimed). The cyclic garbage collector runs while a build is timed, as it does
in an app; the models of earlier runs are collected before each timed build, so none is charged
to a later one.

Kit and plain builds run in alternating rounds in one process (which goes first alternates, the
sizes in turn within a round) and the best build of each is compared. Ratio = kit / plain.
Goal: the kit at most 0.6 of the anchor's time at 1,000 and at 4,000 members.
"""
import gc
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import tavrel_plain as plain  # noqa: E402
from lumora.external import tavrel as kit  # noqa: E402

GOAL = 0.6


def build(m, points, names):
    model = m.Model()
    material = model.materials.add_from_catalog("C30/37", m.Material.DesignCode.EURO_CODE)
    nodes = []
    for (a, b), name in zip(points, names):
        start, end = model.nodes.create(*a), model.nodes.create(*b)
        css = model.cross_sections.create_rectangular(0.3, 0.5, name=name)
        model.lines.create(start, end).define_as_beam(material, css)
        model.load_cases.create()
        nodes += (start, end)
    for node in nodes:
        model.node_supports.create_relative_to_member(node, stiffness_x=1e10, stiffness_z=1e10)
    assert all(node in model.nodes for node in nodes)
    return model


def timed(fn):
    gc.collect()
    start = time.perf_counter()
    fn()
    return time.perf_counter() - start


def parts(model, keys=("Materials", "Nodes", "CrossSections", "Lines", "NodesSupports", "LoadCases")):
    serialized = model._serialize()
    return json.dumps({k: serialized[k] for k in keys})


def main(rounds=3):
    sizes = (1000, 4000)
    sides = [("kit", kit), ("plain", plain), ("sets", plain.sets)]
    inputs = {n: ([((i, 0, 0), (i, 1, 0)) for i in range(n)], [f"CS {i}" for i in range(n)]) for n in sizes}
    for n in sizes:
        expected = parts(build(kit, *inputs[n]))
        assert all(parts(build(module, *inputs[n])) == expected for _, module in sides[1:])
    times = {(side, n): [] for side, _ in sides for n in sizes}
    for r in range(rounds):
        for n in sizes:
            for side, module in sides if r % 2 == 0 else sides[::-1]:
                times[side, n].append(timed(lambda: build(module, *inputs[n])))
    best = {key: min(value) for key, value in times.items()}
    met = True
    for n in sizes:
        k, p, s = best["kit", n], best["plain", n], best["sets", n]
        met = met and k / p <= GOAL
        print(f"model, {n:5d} members, {2 * n:5d} nodes  kit {k * 1e3:8.1f} ms  plain {p * 1e3:8.1f} ms  "
              f"ratio {k / p:.2f} (goal <= {GOAL})  sets {s * 1e3:7.1f} ms  kit / sets {k / s:.2f} (information)")
    print(f"{'model building, kit against the plain steps at both sizes':60s} goal {'met' if met else 'NOT met'}")


if __name__ == "__main__":
    main()
