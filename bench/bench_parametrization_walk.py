"""Evaluated editor description of a parametrization against a plain Python walk (ratios, one run).

The parametrization holds tabs of number, text, boolean and option fields (constant limits, looked-up
limits and visibility) and a dynamic array of four fields, one with a row lookup as its minimum.
Reference side: the same evaluation rules written as plain Python (parametrization_walk_plain.py),
given the same structure and parameters, its result checked equal to the kit's. Both run in
alternating rounds and the medians are compared (kit time / plain time). Goal: at least 5x faster
than the plain walk (ratio <= 0.2) for 1,000 fields and a 1,000-row dynamic array.
"""
import os
import sys

from munch import Munch

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import parametrization_walk_plain as plain  # noqa: E402
from _compare import alternating, report  # noqa: E402
import lumora.parametrization as kit  # noqa: E402


def declare(m, fields, kit_side):
    """The elements (name -> element) and their parameters for `fields` fields."""
    def group(title):
        return kit.Tab(title) if kit_side else plain.Group("tab", title)

    def lookup(target, row=False):
        return (kit.RowLookup if row else kit.Lookup)(target) if kit_side else (plain.RowLookup if row else plain.Lookup)(target)

    def assign(container, name, element):
        if kit_side:
            setattr(container, name, element)
        else:
            container.members[name] = element

    elements, params = {}, {}
    for t in range(max(1, fields // 100)):
        tab_name = f"tab_{t}"
        tab = group(f"Tab {t}")
        values = params[tab_name] = {}
        for i in range(min(100, fields)):
            name, kind = f"field_{i}", i % 5
            if kind == 0:
                element, value = m.NumberField(f"Number {i}", min=0, max=100), i
            elif kind == 1:
                element, value = m.TextField(f"Text {i}"), f"text {i}"
            elif kind == 2:
                element, value = m.BooleanField(f"Toggle {i}"), i % 3 == 0
            elif kind == 3:
                element, value = m.OptionField(f"Option {i}", ["a", "b", "c"]), "b"
            else:
                element = m.NumberField(f"Limited {i}", max=lookup(f"{tab_name}.field_{i - 4}"),
                                        visible=lookup(f"{tab_name}.field_{i - 2}"))
                value = i
            assign(tab, name, element)
            values[name] = value
        elements[tab_name] = tab
    return elements, params


def array(m, rows, kit_side):
    layers = m.DynamicArray("Layers", min=1, max=rows + 1)
    members = {"top": m.NumberField("Top"),
               "depth": m.NumberField("Depth", min=(kit.RowLookup if kit_side else plain.RowLookup)("top")),
               "soil": m.OptionField("Soil", ["clay", "sand", "peat"]), "note": m.TextField("Note")}
    for name, member in members.items():
        if kit_side:
            setattr(layers, name, member)
        else:
            layers.members[name] = member
    values = [{"top": r, "depth": r + (1 if r % 7 else -1), "soil": "sand", "note": ""} for r in range(rows)]
    return layers, values


def build(fields, rows):
    elements, params = declare(kit, fields, True)
    layers, values = array(kit, rows, True)
    namespace = dict(elements, layers=layers)
    App = type(kit.Parametrization)("App", (kit.Parametrization,), namespace)
    plain_elements, _ = declare(plain, fields, False)
    plain_layers, _ = array(plain, rows, False)
    plain_elements["layers"] = plain_layers
    params["layers"] = values
    return App(), plain_elements, Munch.fromDict(params)


def main():
    for fields, rows in ((100, 100), (1_000, 1_000), (10_000, 10_000)):
        app, plain_elements, params = build(fields, rows)
        k_result = app._generate(params, 1, "entity")
        p_result = plain.generate(plain_elements, params, 1, "entity")
        assert k_result == p_result, "the two walks describe the parametrization differently"
        k, p = alternating(lambda: app._generate(params, 1, "entity"),
                           lambda: plain.generate(plain_elements, params, 1, "entity"),
                           rounds=7 if fields < 10_000 else 5, budget=0.1)
        report(f"evaluate {fields:,} fields, {rows:,} rows", k, p, "plain walk",
               goal=0.2 if fields == 1_000 else None)


if __name__ == "__main__":
    main()
