"""Ruvex result files: the kit's streaming reader against lxml's and xml.etree's iterparse.

Every side reads every section of a result file (UTF-16, as the program writes it) and all eight
checks of each extreme: the kit with ``RcsOutputFileParser.section_results()`` and
``extremes()``, the anchors with ``lxml.etree.iterparse`` and with ``xml.etree.ElementTree
.iterparse`` and element paths (``ruvex_plain.py``), clearing each section once read. The file
is written beforehand, untimed; the three agree on the first 200 sections (checked) and count the
same sections. Times: the three sides in rounds whose order rotates, medians of 5 rounds, in one
process. Memory: each side once more in a fresh process that reports the growth of its peak
memory; the largest section's own size is printed beside them. Goals: time ratio kit / anchor
<= 0.5 against each anchor; the kit's peak memory growth at most that of one section plus a fixed
buffer. Three sizes show the growth.
"""

import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MB = 1_000_000


def peak_rss():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmHWM in /proc/self/status")


def _forces(rng):
    return {name: round(rng.uniform(-5e5, 5e5), 3) for name in ("N", "Qy", "Qz", "Mx", "My", "Mz")}


def _shear(rng, **extra):
    values = {key: round(rng.uniform(0, 1e6), 2) for key in ("Ved", "Vrd", "Vrdc", "Vrdmax", "Vrdr", "Vrds")}
    values.update(CheckValue=round(rng.random(), 4), Result="OK")
    values.update(extra)
    return values


def extreme_block(rng, index):
    from localplatform.workers.ruvex import check, extreme

    fu = _forces(rng)
    capacity = {"Fu": fu, "Fu1": _forces(rng), "Fu2": _forces(rng), "CheckValue": round(rng.random(), 4),
                "Result": "OK"}
    torsion = {key: round(rng.uniform(0, 1e5), 2) for key in ("Ted", "Trdc", "Trdmax", "Trds", "Trd")}
    torsion.update(CheckValue=0.1, Result="OK")
    interaction = {key: round(rng.uniform(-1e5, 1e5), 2) for key in ("Ned", "Medy", "Medz", "Ved", "Ted")}
    interaction.update(CheckValue=0.2, CheckValueShearAndTorsion=0.3, CheckValueShearTorsionAndBending=0.4,
                       Result="OK")
    crack = [dict(Check=term, N=1.0, My=rng.uniform(0, 1e5), Mz=0.0, W=rng.uniform(0, 0.4), Wlim=0.3,
                  CheckValue=rng.random(), Result="OK") for term in ("CrackWidthShort", "CrackWidthLong")]
    detailing = {"CheckValueLongReinf": rng.random(), "CheckValueShearReinf": rng.random(),
                 "CheckValue": rng.random(), "Result": "OK"}
    stresses = [{"Check": term, "TypeCheck": name, "Stress": round(rng.uniform(0, 50), 3) if rng.random() > 0.1
                 else "NaN", "CheckValue": rng.random(), "Result": "OK"}
                for term in ("StressLimitationShort", "StressLimitationLong")
                for name in ("Check_7_2_2_Concrete_fck", "Check_7_2_3_Concrete_fck",
                             "Check_7_2_5_ReinforcementBars_fyk")]
    maximum, minimum = _forces(rng), _forces(rng)
    fatigue = [{"Check": "Fatigue", "CheckValue": rng.random(), "DecissionMethod": "Simplified", "Result": "OK",
                "InternalForceMax": maximum, "InternalForceMin": minimum},
               _shear(rng, Check="Shear", InternalForces=maximum),
               _shear(rng, Check="Shear", InternalForces=minimum)]
    return extreme(check("Capacity", capacity), check("Shear", _shear(rng)), check("Torsion", torsion),
                   check("Interaction", interaction), check("CrackWidth", *crack), check("Detailing", detailing),
                   check("StressLimitation", *stresses), check("Fatigue", *fatigue), name=f"E{index}")


def write_result_file(path, megabytes):
    """A result file of about `megabytes` MB in UTF-16: blocks of distinct sections, repeated with new ids."""
    from localplatform.workers.ruvex import section

    rng = random.Random(megabytes)
    blocks = [[extreme_block(rng, k) for k in range(1 + i % 3)] for i in range(40)]
    head = '<?xml version="1.0" encoding="utf-16"?>\n<ConcreteCheckResults>\n'
    largest = 0
    with open(path, "wb") as out:
        out.write(head.encode("utf-16"))  # with the byte-order mark
        size, n = len(head) * 2, 0
        while size < megabytes * MB:
            text = section(n + 1, *blocks[n % len(blocks)]) + "\n"
            data = text.encode("utf-16-le")
            largest = max(largest, len(data))
            out.write(data)
            size += len(data)
            n += 1
        out.write("</ConcreteCheckResults>\n".encode("utf-16-le"))
    return n, largest


def run_kit(path):
    from lumora.external.ruvex.ruvex import RcsOutputFileParser  # imported before the clock starts

    count = 0
    with open(path, "rb") as stream:
        for s in RcsOutputFileParser(stream).section_results():
            s.extremes()
            count += 1
    return count


def run_anchor(path, lxml=False):
    sys.path.insert(0, HERE)
    import ruvex_plain

    count = 0
    with open(path, "rb") as stream:
        for _ in (ruvex_plain.lxml_sections if lxml else ruvex_plain.sections)(stream):
            count += 1
    return count


SIDES = {"kit": run_kit, "lxml": lambda path: run_anchor(path, lxml=True), "etree": run_anchor}


def child(side, path):
    # Modules are loaded first, so that neither the time nor the memory counts them.
    if side == "kit":
        import lumora.external.ruvex.ruvex  # noqa: F401
    else:
        sys.path.insert(0, HERE)
        import lxml.etree  # noqa: F401
        import ruvex_plain  # noqa: F401
    base = peak_rss()
    start = time.perf_counter()
    count = SIDES[side](path)
    print(time.perf_counter() - start, peak_rss() - base, count)


def measure(side, path):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    out = subprocess.run([sys.executable, __file__, "--child", side, path], check=True, capture_output=True,
                         text=True, env=env).stdout.split()
    return float(out[0]), int(out[1]), int(out[2])


def same_results(path):
    """The kit and both anchors agree on the first sections of the file."""
    import itertools

    from lumora.external.ruvex.ruvex import RcsOutputFileParser

    sys.path.insert(0, HERE)
    import ruvex_plain

    with open(path, "rb") as a, open(path, "rb") as b, open(path, "rb") as c:
        kit = ((s.id_, s.extremes()) for s in RcsOutputFileParser(a).section_results())
        for ours, *theirs in itertools.islice(zip(kit, ruvex_plain.sections(b), ruvex_plain.lxml_sections(c)), 200):
            assert all(repr(ours) == repr(t) for t in theirs), (ours[0], [t[0] for t in theirs])


def rotating(path, rounds=5):
    """Median seconds of each side, the order of the sides rotating from round to round."""
    names = list(SIDES)
    times = {name: [] for name in names}
    counts = set()
    for r in range(rounds):
        for name in names[r % 3:] + names[:r % 3]:
            start = time.perf_counter()
            counts.add(SIDES[name](path))
            times[name].append(time.perf_counter() - start)
    assert len(counts) == 1
    return {name: statistics.median(t) for name, t in times.items()}, counts.pop()


def main():
    growth = []
    with tempfile.TemporaryDirectory() as folder:
        for megabytes in (2, 8, 32):
            path = os.path.join(folder, f"result_{megabytes}.xml")
            sections, largest = write_result_file(path, megabytes)
            same_results(path)
            medians, n = rotating(path)
            assert n == sections
            memory = {side: measure(side, path)[1] for side in SIDES}
            size = os.path.getsize(path) / MB
            kit = medians["kit"]
            for anchor in ("lxml", "etree"):
                ratio = kit / medians[anchor]
                print(f"{size:6.1f} MB, {sections} sections: kit {kit:6.2f} s (+{memory['kit'] / MB:.1f} MB peak), "
                      f"{anchor} iterparse {medians[anchor]:6.2f} s (+{memory[anchor] / MB:.1f} MB peak), ratio "
                      f"{ratio:.2f}  goal <= 0.5 {'met' if ratio <= 0.5 else 'NOT met'}; largest section "
                      f"{largest / MB:.2f} MB")
            growth.append((sections, medians))
            os.remove(path)
    first_n, first = growth[0]
    print("growth per section vs the smallest file: " + "  ".join(
        f"{n}: " + " ".join(f"{side} {m[side] / n / (first[side] / first_n):.2f}" for side in SIDES)
        for n, m in growth))


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        child(sys.argv[2], sys.argv[3])
    else:
        main()
