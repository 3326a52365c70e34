"""Tavrel model building: the kit against the same builder written as plain Python (one run).

Each case builds a model of n members, each on its own line between two new nodes (2n nodes),
with a cross section of its own name per member, a load case with an automatic name per member,
a node support at every node (each found through the member that ends there) and a membership
test of every node. The plain builder (tavrel_plain.py) records the same calls with the same
look-ups; both give the same model map (checked at every size). Coordinates and names are made
beforehand (untimed). The cyclic garbage collector runs while a build is timed, as it does in an
app, so that the work it does over the objects a growing model keeps is counted; the models of
earlier runs are collected before each timed build, so none is charged to a later one.

Kit and plain builds run in alternating rounds (which goes first alternates, the sizes in turn
within a round) and the medians per build are compared. Ratio = kit / plain; the growth line
gives the time per member at each size relative to the smallest. Goal: the kit's time per member
at 10,000 members within 1.2 times that at 2,500.
"""
import gc
import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import tavrel_plain as plain  # noqa: E402
from _compare import report_growth  # noqa: E402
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


def timed(fn):
    gc.collect()
    start = time.perf_counter()
    fn()
    return time.perf_counter() - start


def parts(model, keys=("Materials", "Nodes", "CrossSections", "Lines", "NodesSupports", "LoadCases")):
    serialized = model._serialize()
    return json.dumps({k: serialized[k] for k in keys})


def main(rounds=7):
    sizes = (2500, 5000, 10000)
    inputs = {n: ([((i, 0, 0), (i, 1, 0)) for i in range(n)], [f"CS {i}" for i in range(n)]) for n in sizes}
    for n in sizes:
        assert parts(build(kit, *inputs[n])) == parts(build(plain, *inputs[n]))
    times = {(side, n): [] for side in ("kit", "plain") for n in sizes}
    for r in range(rounds):
        for n in sizes:
            pair = [("kit", kit), ("plain", plain)]
            for side, module in pair if r % 2 == 0 else pair[::-1]:
                times[side, n].append(timed(lambda: build(module, *inputs[n])))
    median = {key: statistics.median(value) for key, value in times.items()}
    for n in sizes:
        k, p = median["kit", n], median["plain", n]
        print(f"model, {n:5d} members, {2 * n:5d} nodes  kit {k * 1e3:7.1f} ms ({k / n * 1e6:5.2f} us/member)  "
              f"plain {p * 1e3:7.1f} ms ({p / n * 1e6:5.2f} us/member)  ratio {k / p:.2f}")
    report_growth("model building", list(sizes), [median["kit", n] for n in sizes],
                  [median["plain", n] for n in sizes], "plain")
    growth = (median["kit", 10000] / 10000) / (median["kit", 2500] / 2500)
    print(f"{'model building, kit per member at 10,000 vs 2,500':60s} {growth:.2f}  goal <= 1.2 "
          f"{'met' if growth <= 1.2 else 'NOT met'}")


if __name__ == "__main__":
    main()
