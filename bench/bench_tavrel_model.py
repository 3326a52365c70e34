"""Tavrel model building: the kit against the same builder written as plain Python (one run).

Each case builds a model of n members, each on its own line between two new nodes (2n nodes),
with a cross section of its own name per member, a load case with an automatic name per member,
a node support at every node (each found through the member that ends there) and a membership
test of every node. The plain builder (tavrel_plain.py) records the same calls with the same
look-ups. Coordinates and names are made beforehand (untimed). As timeit does, the cyclic
garbage collector is off while a build is timed (it would otherwise charge the models dropped by
earlier runs to later ones). Ratio = kit / plain; the time per member shows the growth.
"""
import gc
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import tavrel_plain as plain  # noqa: E402
from lumora.external import tavrel as kit  # noqa: E402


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


def best(fn, repeat=3):
    times = []
    for _ in range(repeat):
        gc.collect()
        gc.disable()
        try:
            start = time.perf_counter()
            fn()
            times.append(time.perf_counter() - start)
        finally:
            gc.enable()
    return min(times)


def parts(model, keys=("Materials", "Nodes", "CrossSections", "Lines", "NodesSupports", "LoadCases")):
    serialized = model._serialize()
    return json.dumps({k: serialized[k] for k in keys})


def main():
    small = ([((0, 0, 0), (1, 0, 0)), ((0, 1, 0), (1, 1, 0))], ["A", "B"])
    assert parts(build(kit, *small)) == parts(build(plain, *small))
    for n in (2500, 5000, 10000):
        points = [((i, 0, 0), (i, 1, 0)) for i in range(n)]
        names = [f"CS {i}" for i in range(n)]
        k = best(lambda: build(kit, points, names))
        p = best(lambda: build(plain, points, names))
        print(f"model, {n:5d} members, {2 * n:5d} nodes  kit {k * 1e3:7.1f} ms ({k / n * 1e6:5.2f} us/member)  "
              f"plain {p * 1e3:7.1f} ms ({p / n * 1e6:5.2f} us/member)  ratio {k / p:.2f}")


if __name__ == "__main__":
    main()
