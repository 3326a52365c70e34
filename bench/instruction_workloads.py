"""The workloads whose instructions `interpreters.py --instructions` counts.

    python bench/instruction_workloads.py NAME CALLS

builds NAME's input (the same as its bench builds) and then makes CALLS calls of it; run at CALLS
and at 0 under callgrind, the difference over CALLS is the instructions of one call. Each kit
workload has its bench's plain Python anchor beside it (ANCHORS).
"""
import itertools
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)


def data_tree():
    from bench_views import data_tree
    from lumora.views import DataGroup, DataItem
    return data_tree(DataItem, DataGroup, 100)._serialize


def plain_data_tree():
    from bench_views import PyGroup, PyItem, data_tree
    return data_tree(PyItem, PyGroup, 100)._serialize


def walk():
    from bench_parametrization_walk import build
    app, _, params = build(1_000, 1_000)
    return lambda: app._generate(params, 1, "entity")


def plain_walk():
    from bench_parametrization_walk import build, plain
    _, elements, params = build(1_000, 1_000)
    return lambda: plain.generate(elements, params, 1, "entity")


def brenko():
    from bench_brenko_object import mixed
    import lumora.external.brenko.object as kit
    return lambda: mixed(kit, 1_000)


def plain_brenko():
    from bench_brenko_object import mixed
    import brenko_object_plain as plain
    return lambda: mixed(plain, 1_000)


def construction():
    import _rt_testmod as kit
    return lambda: kit.Point(1.0, 2.0)


def property_read():
    import _rt_testmod as kit
    point = kit.Point(1.0)
    return lambda: point.x


def plain_construction():
    from bench_call_overhead import py
    return lambda: py.Point(1.0, 2.0)


def plain_property_read():
    from bench_call_overhead import Point
    point = Point(1.0)
    return lambda: point.x


def geometry_point():
    from lumora import geometry
    return lambda: geometry.Point(1.0, 2.0)


def vector_dot():
    from lumora import geometry
    a, b = geometry.Vector(1.0, 2.0, 3.0), geometry.Vector(4.0, 5.0, 6.0)
    return lambda: a.dot(b)


def data_item():
    from lumora import views
    return lambda: views.DataItem("a", 1)


def nothing():
    return lambda: None


# name: (builder, calls); "nothing" is the cost of the calling loop, taken off the others.
WORKLOADS = {
    "views data tree, 10,000 items": (data_tree, 2),
    "the same data tree of plain Python": (plain_data_tree, 2),
    "parametrization walk, 1,000 fields and 1,000 rows": (walk, 3),
    "the same walk of plain Python": (plain_walk, 3),
    "Brenko create + serialise, 10,000 objects": (brenko, 2),
    "the same objects of the plain Python module": (plain_brenko, 2),
    "call overhead: class construction": (construction, 100_000),
    "call overhead: property read": (property_read, 100_000),
    "the same construction of a plain Python class": (plain_construction, 100_000),
    "the same property read of a plain Python class": (plain_property_read, 100_000),
    "geometry Point(1.0, 2.0)": (geometry_point, 100_000),
    "geometry Vector.dot": (vector_dot, 100_000),
    "views DataItem(\"a\", 1)": (data_item, 100_000),
    "nothing": (nothing, 100_000),
}
# The plain Python anchor of each kit workload, for the ratio of their instructions.
ANCHORS = {
    "views data tree, 10,000 items": "the same data tree of plain Python",
    "parametrization walk, 1,000 fields and 1,000 rows": "the same walk of plain Python",
    "Brenko create + serialise, 10,000 objects": "the same objects of the plain Python module",
    "call overhead: class construction": "the same construction of a plain Python class",
    "call overhead: property read": "the same property read of a plain Python class",
}


def main():
    name, calls = sys.argv[1], int(sys.argv[2])
    fn = WORKLOADS[name][0]()
    fn()  # what a first call learns is not counted
    for _ in itertools.repeat(None, calls):
        fn()


if __name__ == "__main__":
    main()
