"""Brenko object module against the same module written as plain Python (ratios, one run).

Import: a fresh interpreter imports each module (the plain one from its cached bytecode) and
the import alone is timed. Objects: 100,000 mixed model objects are created and serialised.
"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import brenko_object_plain as plain  # noqa: E402
import lumora.external.brenko.object as kit  # noqa: E402

IMPORT = {
    "kit": "import lumora, lumora.external.brenko, abc, enum, typing\n"
           "t = time.perf_counter(); import lumora.external.brenko.object; t = time.perf_counter() - t",
    "plain": f"sys.path.insert(0, {HERE!r}); import abc, enum, typing\n"
             "t = time.perf_counter(); import brenko_object_plain; t = time.perf_counter() - t",
}


def import_time(side, runs=7):
    env = {k: v for k, v in os.environ.items() if k != "PYTHONDONTWRITEBYTECODE"}
    code = "import sys, time\n" + IMPORT[side] + "\nprint(t)"
    times = [float(subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True,
                                  check=True).stdout) for _ in range(runs + 1)]
    return min(times[1:])  # the first run also writes the plain module's bytecode


def mixed(m, groups):
    """Ten objects per group, each created and serialised."""
    material = m.Material(1, "C30/37")
    case = m.Material(2, "load case")
    maps = []
    for i in range(groups):
        a = m.Node(i, "a", 0, 0, 0)
        b = m.Node(i, "b", 5, 0, 0)
        c = m.Node(i, "c", 5, 5, 0)
        cs = m.RectangularCrossSection(i, "R", material, 0.2, 0.4)
        beam = m.Beam(i, "B", a, b, cs, 0.1)
        hinge = m.HingeOnBeam(i, "H", beam, m.HingeOnBeam.Position.BEGIN, stiffness_fiy=250)
        support = m.PointSupport(i, "S", a, m.PointSupport.Type.STANDARD, (m.PointSupport.Freedom.RIGID,) * 6,
                                 (0.0,) * 6, m.PointSupport.CSys.GLOBAL)
        load = m.PointLoadNode(i, "P", c, case, -1000, m.PointLoadNode.Direction.Z)
        line = m.LineLoad(i, "L", case, beam, m.LineLoad.Type.FORCE, m.LineLoad.Distribution.UNIFORM, -5, -5,
                          m.LineLoad.Direction.Z, m.LineLoad.CSys.GLOBAL, 0, 1, m.LineLoad.CDef.RELATIVE,
                          m.LineLoad.Origin.FROM_START, 0, 0)
        group = m.LoadGroup(i, "G", m.LoadGroup.LoadOption.VARIABLE, m.LoadGroup.RelationOption.STANDARD,
                            m.LoadGroup.LoadTypeOption.SNOW)
        for obj in (a, b, c, cs, beam, hinge, support, load, line, group):
            maps.append(obj._serialize())
    return maps


def best(fn, repeat=3):
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return min(times)


def main():
    # Both sides write the same maps (the held material is each module's own object).
    assert [str(d) for d in mixed(kit, 2) if "RectangularCrossSection" not in d] == \
        [str(d) for d in mixed(plain, 2) if "RectangularCrossSection" not in d]
    k, p = import_time("kit"), import_time("plain")
    print(f"{'import, 59 classes, 91 enums':34s} kit {k * 1e3:7.1f} ms  python {p * 1e3:7.1f} ms  ratio {k / p:.2f}")
    for groups in (1_000, 10_000):
        k, p = best(lambda: mixed(kit, groups)), best(lambda: mixed(plain, groups))
        print(f"{f'create + serialise {groups * 10:,} objects':34s} kit {k * 1e3:7.1f} ms  python {p * 1e3:7.1f} ms  "
              f"ratio {k / p:.2f}")


if __name__ == "__main__":
    main()
