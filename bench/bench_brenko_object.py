"""Brenko object module against the same module written as plain Python (ratios, one run).

Import: fresh interpreters import each module in turns (the plain one from its cached
bytecode) and the import alone is timed; the line shows the medians. Objects: 1,000, 10,000
and 100,000 mixed model objects are created and serialised, kit and plain in alternating
rounds; the lines show the medians and the growth per object.
"""
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import _compare  # noqa: E402
import brenko_object_plain as plain  # noqa: E402
import lumora.external.brenko.object as kit  # noqa: E402

SIZES = (1_000, 10_000, 100_000)  # objects, ten per group

IMPORT = {
    "kit": "import lumora, lumora.external.brenko, abc, enum, typing\n"
           "t = time.perf_counter(); import lumora.external.brenko.object; t = time.perf_counter() - t",
    "plain": f"sys.path.insert(0, {HERE!r}); import abc, enum, typing\n"
             "t = time.perf_counter(); import brenko_object_plain; t = time.perf_counter() - t",
}


def import_once(side, env):
    code = "import sys, time\n" + IMPORT[side] + "\nprint(t)"
    return float(subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True,
                                check=True).stdout)


def import_times(rounds=11):
    """Median import seconds of the kit and of the plain module, in alternating fresh interpreters."""
    env = {k: v for k, v in os.environ.items() if k != "PYTHONDONTWRITEBYTECODE"}
    import_once("plain", env)  # writes the plain module's bytecode
    times = {"kit": [], "plain": []}
    for r in range(rounds):
        for side in ("kit", "plain") if r % 2 == 0 else ("plain", "kit"):
            times[side].append(import_once(side, env))
    return statistics.median(times["kit"]), statistics.median(times["plain"])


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


def main():
    # Both sides write the same maps (the held material is each module's own object).
    assert [str(d) for d in mixed(kit, 2) if "RectangularCrossSection" not in d] == \
        [str(d) for d in mixed(plain, 2) if "RectangularCrossSection" not in d]
    k, p = import_times()
    _compare.report("import, 59 classes, 91 enums", k, p, "python", 1.0)
    kit_times, plain_times = [], []
    for n in SIZES:
        groups = n // 10
        k, p = _compare.alternating(lambda: mixed(kit, groups), lambda: mixed(plain, groups),
                                    rounds=7 if n < 100_000 else 5, budget=0.2)
        _compare.report(f"create + serialise {n:,} objects", k, p, "python", 0.5)
        kit_times.append(k)
        plain_times.append(p)
    _compare.report_growth("create + serialise", SIZES, kit_times, plain_times, "python")


if __name__ == "__main__":
    main()
