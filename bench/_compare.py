"""Side-by-side timing for the geometry benchmarks: the kit and its anchor run in turns, each
round timing a batch of calls of either, and the medians per call are compared.
"""
import statistics
import time


class Fresh:
    """A call of `use` on a new input each time: before a timed batch, `make` builds as many
    inputs as the batch has calls, untimed (for work that an object keeps after its first call)."""

    def __init__(self, make, use):
        self.make, self.use, self.inputs = make, use, []

    def prepare(self, number):
        self.inputs = [self.make() for _ in range(number)]

    def __call__(self):
        return self.use(self.inputs.pop() if self.inputs else self.make())


def batch_size(fn, budget):
    """Calls per batch so that one batch takes about `budget` seconds."""
    once = timed(fn, 1)
    return max(1, int(budget / max(once, 1e-9)))


def timed(fn, number):
    prepare = getattr(fn, "prepare", None)
    if prepare is not None:
        prepare(number)
    start = time.perf_counter()
    for _ in range(number):
        fn()
    return (time.perf_counter() - start) / number


def alternating(kit, anchor, rounds=7, budget=0.05):
    """Median seconds per call of `kit` and of `anchor`, timed in alternating rounds (which one
    goes first alternates too), after one untimed call of each."""
    n_kit, n_anchor = batch_size(kit, budget), batch_size(anchor, budget)
    kit_times, anchor_times = [], []
    for r in range(rounds):
        pair = [(kit, n_kit, kit_times), (anchor, n_anchor, anchor_times)]
        for fn, number, times in pair if r % 2 == 0 else pair[::-1]:
            times.append(timed(fn, number))
    return statistics.median(kit_times), statistics.median(anchor_times)


def median_of(fn, rounds=7, budget=0.05):
    """Median seconds per call of `fn` alone."""
    number = batch_size(fn, budget)
    return statistics.median(timed(fn, number) for _ in range(rounds))


def unit(seconds):
    for scale, name in ((1.0, "s"), (1e-3, "ms"), (1e-6, "us"), (1e-9, "ns")):
        if seconds >= scale:
            return f"{seconds / scale:8.3f} {name}"
    return f"{seconds / 1e-9:8.3f} ns"


def report(name, kit, anchor, anchor_name, goal=None):
    """One line: both medians, the ratio kit/anchor and, where there is one, the goal."""
    ratio = kit / anchor
    verdict = "" if goal is None else f"  goal <= {goal:g} {'met' if ratio <= goal else 'NOT met'}"
    print(f"{name:60s} kit {unit(kit)}  {anchor_name} {unit(anchor)}  ratio {ratio:6.2f}{verdict}")


def report_growth(name, sizes, kit_times, anchor_times=None, anchor_name=None):
    """Time per item at each size relative to the smallest size, for the kit and its anchor."""
    first = sizes[0]
    parts = []
    for n, k in zip(sizes, kit_times):
        parts.append(f"{n:,}: kit {k / n / (kit_times[0] / first):5.2f}")
        if anchor_times is not None:
            a = anchor_times[sizes.index(n)]
            parts[-1] += f" {anchor_name} {a / n / (anchor_times[0] / first):5.2f}"
    print(f"{name + ', growth per item vs ' + format(first, ','):60s} " + "  ".join(parts))


def report_made_in_call(tail, make, use, anchor, anchor_name, rounds, budget=0.05):
    """The lines beside one of `use` on an object made before the batch: the same with `make`
    timed in the call, and `make` alone."""
    m, a = alternating(lambda: use(make()), anchor, rounds, budget)
    report(f"  the same, constructor timed, {tail}", m, a, anchor_name)
    c, a = alternating(make, anchor, rounds, budget)
    report(f"  Polygon(points) alone, {tail}", c, a, anchor_name)
