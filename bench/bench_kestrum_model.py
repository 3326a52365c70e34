"""Kestrum 2D model: building and serialising it with the kit's Model2D against plain Python.

N layers from the bottom up, each top boundary of 20 points across the model; each boundary
repeats the one below except two raised points, so it shares 15 of its 19 curves with it.
At N = 500 that is 10,000 points and about 2,000 curves (with pl-lines and verticals). The kit
side builds the model through its builders and writes its document (`_serialize`); the anchor
is bench/kestrum_model_plain.py, the same builders and look-ups written in plain Python with
dicts. Kit and anchor run in alternating rounds, each after a full collection; the lines show the
medians. Ratio = kit / anchor; three sizes show that the time grows linearly. Both sides spend
most of their time making and hashing Python objects (the kit's points and curves are ordinary
instances with their state in attributes), so the ratio stays near 1; what the kit's indexes
buy is the linear growth, where scans for the first equal element would grow quadratically.
"""

import gc
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))

import _compare  # noqa: E402
import kestrum_model_plain as plain  # noqa: E402
from lumora.external import kestrum as k  # noqa: E402

XS = [100.0 * i / 19 for i in range(20)]
XS[-1] = 100.0


def levels(layers):
    """The y of the 20 points of every layer's top boundary, bottom up."""
    y = [-1000.0] * 20
    out = []
    for n in range(layers):
        for i in (1 + (3 * n) % 18, 1 + (3 * n + 7) % 18):
            y[i] += 1.0
        y[0] += 0.5
        y[19] += 0.5
        out.append(list(y))
    return out


def build_kit(rows):
    m = k.Model2D(k.CalculationModel.NEN_KOPPEJAN, k.ConsolidationModel.TERZAGHI,
                  [(x, -2000.0) for x in XS], False)
    m.create_material("Clay", 17, 17, k.Color.black())
    for n, ys in enumerate(rows):
        if n % 50 == 0:
            m.create_pl_line([m.create_point(0, ys[0] - 0.25), m.create_point(100, ys[19] - 0.25)], n == 0)
        m.create_layer([m.create_point(x, y) for x, y in zip(XS, ys)], "Clay", 0, 0)
        m.create_vertical(n % 100)
    return m, m._serialize()


def build_plain(rows):
    m = plain.Model2D([(x, -2000.0) for x in XS])
    for n, ys in enumerate(rows):
        if n % 50 == 0:
            m.create_pl_line([m.create_point(0, ys[0] - 0.25), m.create_point(100, ys[19] - 0.25)], n == 0)
        m.create_layer([m.create_point(x, y) for x, y in zip(XS, ys)], "Clay", 0, 0)
        m.create_vertical(n % 100)
    return m, m.serialize()


def collected_first(fn):
    """`fn` with a full collection before each timed batch (untimed), so that both sides start
    from the same heap."""
    fn.prepare = lambda number: gc.collect()
    return fn


def main():
    for layers in (125, 250, 500):
        rows = levels(layers)
        kit_model, kit_doc = build_kit(rows)
        _, plain_doc = build_plain(rows)
        assert all(kit_doc[key] == value for key, value in plain_doc.items())
        size = (len(kit_model._points), len(kit_doc["curves"]), len({id(c) for c in kit_model._curves}))
        del kit_model, kit_doc, plain_doc  # both sides timed from the same heap
        t_kit, t_plain = _compare.alternating(collected_first(lambda: build_kit(rows)),
                                              collected_first(lambda: build_plain(rows)), rounds=5, budget=0)
        print(f"2D model {layers:4d} layers ({size[0]:6d} points, {size[1]:6d} curve entries, {size[2]:5d} curves): "
              f"kit {t_kit * 1e3:8.1f} ms  plain {t_plain * 1e3:8.1f} ms  ratio {t_kit / t_plain:5.2f}  "
              f"kit per point {t_kit / size[0] * 1e6:5.2f} us")


if __name__ == "__main__":
    main()
