"""The kit's own time on other interpreters against the first one given (ratios, one run).

    python bench/interpreters.py LABEL=PYTHON:MODULES ... [--benches a,b] [--passes 2]
    python bench/interpreters.py LABEL=PYTHON:MODULES ... --instructions

Each LABEL names an interpreter (PYTHON, a venv's python with the bench requirements) and the
folder of the modules built for it (MODULES, a build's python/ folder). Every bench is run once
per interpreter in each pass, the order reversed in every other pass, and each line's kit time is
the median over the passes. A line prints, for each interpreter after the first, its kit time
over the first one's; the goal is at most GOAL.

Timings of one process against another drift by more than that goal on a shared machine, so
`--instructions` compares instructions instead: each workload of instruction_workloads.py runs
under callgrind at its number of calls and at none, and a line gives the instructions of one
call on the first interpreter and, for the others, their count over it; a second table gives, per
interpreter, each kit workload's instructions over those of its plain Python anchor.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
GOAL = 1.2
# The benches whose kit side runs through Python-facing code on every call (values, classes,
# polygons, meshes, parameters, views data and the Brenko objects); the readers, job documents
# and streams spend their time in kernels that do not depend on the interpreter's API.
BENCHES = ("polygon", "gltf", "parametrization", "parametrization_walk", "views", "brenko_object",
           "geometry_points", "call_overhead", "tavrel_model")
UNITS = {"s": 1.0, "ms": 1e-3, "us": 1e-6, "ns": 1e-9}
KIT_TIME = re.compile(r"^\s*(?P<name>\S.*?)\s+kit\s+(?P<value>[\d.]+)\s+(?P<unit>s|ms|us|ns)\b")


def kit_times(output):
    """Kit seconds per line name, in the order the bench printed them."""
    times = {}
    for line in output.splitlines():
        match = KIT_TIME.match(line)
        if match:
            times[match["name"].strip()] = float(match["value"]) * UNITS[match["unit"]]
    return times


def environment(modules, **more):
    """The environment a bench script runs in: the modules built for its interpreter first."""
    return dict(os.environ, PYTHONPATH=f"{modules}{os.pathsep}{ROOT}", PYTHONDONTWRITEBYTECODE="1", **more)


def run(bench, python, modules, keep=None):
    done = subprocess.run([python, str(HERE / f"bench_{bench}.py")], env=environment(modules),
                          capture_output=True, text=True)
    if done.returncode:
        sys.exit(f"bench_{bench}.py failed under {python}:\n{done.stderr}")
    if keep:
        with open(keep, "a", encoding="utf-8") as out:
            out.write(done.stdout)
    return kit_times(done.stdout)


def instructions(workload, calls, python, modules):
    """Instructions callgrind counts for `workload` at `calls` calls, past its set-up."""
    env = environment(modules, PYTHONHASHSEED="0", OPENBLAS_NUM_THREADS="1")
    counts = []
    for n in (0, calls):
        done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", python,
                               str(HERE / "instruction_workloads.py"), workload, str(n)],
                              env=env, capture_output=True, text=True)
        found = re.search(r"Collected : (\d+)", done.stderr)
        if done.returncode or not found:
            sys.exit(f"{workload} failed under {python}:\n{done.stderr[-2000:]}")
        counts.append(int(found[1]))
    return (counts[1] - counts[0]) / calls


def compare_instructions(sides):
    from instruction_workloads import ANCHORS, WORKLOADS  # beside this script
    jobs = {}
    # One core is left to the rest of the machine.
    with ThreadPoolExecutor(max_workers=max(1, (os.cpu_count() or 2) - 1)) as pool:
        for workload, (_, calls) in WORKLOADS.items():
            for label, python, modules in sides:
                jobs[workload, label] = pool.submit(instructions, workload, calls, python, modules)
    labels = [label for label, _, _ in sides]
    print(f"{'instructions per call':60s} {labels[0]:>12s} " + "  ".join(f"{label:>9s}" for label in labels[1:]))
    for workload in WORKLOADS:
        if workload == "nothing":
            continue
        counts = [jobs[workload, label].result() - jobs["nothing", label].result() for label in labels]
        ratios = [c / counts[0] for c in counts[1:]]
        # A plain Python anchor shows how the interpreters differ on their own; no goal.
        verdict = "" if "plain Python" in workload or not ratios else \
            f"  goal <= {GOAL:g} {'met' if max(ratios) <= GOAL else 'NOT met'}"
        print(f"{workload[:60]:60s} {counts[0]:12,.0f} " + "  ".join(f"{r:9.2f}" for r in ratios) + verdict)
    print(f"{'instructions per call, kit / plain Python':60s} " + "  ".join(f"{label:>9s}" for label in labels))
    for workload, anchor in ANCHORS.items():
        ratios = [(jobs[workload, label].result() - jobs["nothing", label].result())
                  / (jobs[anchor, label].result() - jobs["nothing", label].result()) for label in labels]
        print(f"{workload[:60]:60s} " + "  ".join(f"{r:9.2f}" for r in ratios))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("interpreters", nargs="+", metavar="LABEL=PYTHON:MODULES")
    parser.add_argument("--benches", default=",".join(BENCHES))
    parser.add_argument("--passes", type=int, default=2)
    parser.add_argument("--keep", metavar="DIR", help="where each interpreter's bench output is kept")
    parser.add_argument("--instructions", action="store_true",
                        help="count instructions of the workloads under callgrind instead of timing")
    args = parser.parse_args()
    sides = []
    for given in args.interpreters:
        label, _, rest = given.partition("=")
        python, _, modules = rest.partition(":")
        sides.append((label, python, str(Path(modules).resolve())))
    if args.instructions:
        return compare_instructions(sides)
    labels = [label for label, _, _ in sides]
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    print(f"{'kit time against ' + labels[0]:60s} " + "  ".join(f"{label:>9s}" for label in labels[1:]))
    for bench in args.benches.split(","):
        runs = {label: [] for label in labels}
        for p in range(args.passes):
            for label, python, modules in sides if p % 2 == 0 else sides[::-1]:
                keep = os.path.join(args.keep, f"{label}.txt") if args.keep else None
                runs[label].append(run(bench, python, modules, keep))
        print(f"== bench_{bench}.py")
        for name in runs[labels[0]][0]:
            medians = [statistics.median(r[name] for r in runs[label] if name in r) for label in labels]
            ratios = [m / medians[0] for m in medians[1:]]
            worst = max(ratios)
            print(f"{name[:60]:60s} " + "  ".join(f"{r:9.2f}" for r in ratios)
                  + f"  goal <= {GOAL:g} {'met' if worst <= GOAL else 'NOT met'}")


if __name__ == "__main__":
    main()
