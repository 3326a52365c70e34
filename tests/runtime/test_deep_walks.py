"""Deep and endless nesting in the kit's walks ends in RecursionError, never in a crash: whatever
the recursion limit, in the main thread and in threads with small stacks, wherever CPython's own
json.dumps of the same depth survives (and, as it turns out, also where it does not).

Each thread size and recursion limit is a process of its own, which runs the walks one after
another and json.dumps last; when a walk takes the process down, it is noted as a crash and the
walks after it run in a fresh process, so that a crash is a failure of its own case only."""
import concurrent.futures
import math
import os
import subprocess
import sys
import threading

import pytest

RUNNER = r"""
import json
import resource
import sys
import threading

# The main thread's stack is held to at most 64 MiB: past that much stack in use, AddressSanitizer
# no longer clears the stack's poisoning when an exception unwinds it, and reports false errors
# afterwards (the sanitizer run raises the stack limit to 128 MiB; the usual limit is 8 MiB).
soft, hard = resource.getrlimit(resource.RLIMIT_STACK)
if soft == resource.RLIM_INFINITY or soft > 64 << 20:
    resource.setrlimit(resource.RLIMIT_STACK, (64 << 20, hard))

from recursion_cases import outcome
from lumora import geometry as g
from lumora import parametrization as p
from lumora import views as v

DEPTH = 100_000


def nested_list():
    deep = current = []
    for _ in range(DEPTH):
        current.append([])
        current = current[0]
    return deep


def data_chain():
    group = v.DataGroup()
    for _ in range(DEPTH):
        group = v.DataGroup(a=v.DataItem("a", 1, group))
    return group


def group_holding_itself():
    group = v.DataGroup(v.DataItem("a", 1))
    group["loop"] = v.DataItem("loop", 2, group)
    return group


class Reader(p.DateField):
    @staticmethod
    def _deserialize_param(value, api=None):
        return value


def copy_then_munchify(deep):
    # With a converter of the app's, the stored set is copied first and munchified afterwards.
    p._FIELD_TYPE_MAPPING["own"] = Reader
    try:
        return p._deserialize_params({"b": {"type": "own"}}, {"a": deep})
    finally:
        del p._FIELD_TYPE_MAPPING["own"]


def negations():
    operand = p.Lookup("a")
    for _ in range(DEPTH):
        operand = p.Not(operand)
    return operand


def descriptions():
    top = current = {"name": "x", "content": []}
    for _ in range(DEPTH):
        inner = {"name": "x", "content": []}
        current["content"].append(inner)
        current = inner
    return [top]


def section_holding_itself():
    section = p.Section("s")
    section.n = p.NumberField("n")
    section.s = section
    return section


def cyclic_params():
    params = {"n": 1}
    params["s"] = params
    return params


class Float:
    # Each conversion builds another point, directly in the kit's constructor.
    def __float__(self):
        return (g.Point(Float(), 1.0), 1.0)[1]


# name: builds the input (in the main thread), returns the call.
WALKS = {
    "DataGroup._serialize": lambda: data_chain()._serialize,
    "DataGroup._serialize, holding itself": lambda: group_holding_itself()._serialize,
    "data depth": lambda: (lambda group: lambda: v._DataSubResult._get_maximum_data_depth(group))(
        data_chain()),
    "finite check": lambda: v.GeoJSONResult({"type": "FeatureCollection", "features": nested_list()})._serialize,
    "_serialize_params": lambda: (lambda deep: lambda: p._serialize_params({"a": deep}))(nested_list()),
    "munchify": lambda: (lambda deep: lambda: p._deserialize_params(None, {"a": deep}))(nested_list()),
    "copy as munch": lambda: (lambda deep: lambda: p._deserialize_params({"b": {"type": "date"}}, {"a": deep}))(
        nested_list()),
    "copy, then munchify": lambda: (lambda deep: lambda: copy_then_munchify(deep))(nested_list()),
    "constraint": lambda: (lambda operand: lambda: operand._evaluate({"a": True}))(negations()),
    "dotted key": lambda: lambda: p._add_key_recursive({}, ["a"] * DEPTH, 1),
    "field names": lambda: (lambda d: lambda: p.Parametrization._validate_field_name(None, d))(descriptions()),
    "Section._generate, holding itself": lambda: (lambda s: lambda: s._generate(
        "s", {}, entity_id=1, entity_name="x"))(section_holding_itself()),
    "Section._validate, holding itself": lambda: (lambda s, params: lambda: s._validate("s", params, {}))(
        section_holding_itself(), cyclic_params()),
    "constructor": lambda: lambda: g.Point(Float(), 1.0),
    "json.dumps": lambda: (lambda deep: lambda: json.dumps(deep))(nested_list()),
}


def run(call, stack):
    if not stack:
        return outcome(call)
    done = []
    thread = threading.Thread(target=lambda: done.append(outcome(call)))
    thread.start()
    thread.join()
    return done[0]


stack, limit = int(sys.argv[1]), int(sys.argv[2])
if stack:
    threading.stack_size(stack)
if limit:
    sys.setrecursionlimit(limit)
for name in sys.argv[3:]:
    call = WALKS[name]()
    print("start", name, flush=True)
    print("done", run(call, stack), flush=True)
"""

# The runner finds the helpers beside this file.
ENV = dict(os.environ, PYTHONPATH=os.pathsep.join(
    [os.path.dirname(os.path.abspath(__file__)), os.environ.get("PYTHONPATH", "")]))
WALKS = [
    "DataGroup._serialize",
    "DataGroup._serialize, holding itself",
    "data depth",
    "finite check",
    "_serialize_params",
    "munchify",
    "copy as munch",
    "copy, then munchify",
    "constraint",
    "dotted key",
    "field names",
    "Section._generate, holding itself",
    "Section._validate, holding itself",
    "constructor",
]
# Inputs that nest without end: nothing but RecursionError ends them.
ENDLESS = {"DataGroup._serialize, holding itself", "Section._generate, holding itself",
           "Section._validate, holding itself", "constructor"}
THREADS = {"main thread": 0, "1 MiB thread": 1 << 20, "512 KiB thread": 512 << 10}
LIMITS = {"default limit": 0, "limit 20,000": 20_000, "limit 10,000,000": 10_000_000}


def outcomes_of(stack, limit):
    """name: outcome of each walk, then of json.dumps, in processes of their own from each crash on."""
    names = WALKS + ["json.dumps"]
    found = {}
    while len(found) < len(names):
        left = names[len(found):]
        run = subprocess.run([sys.executable, "-c", RUNNER, str(stack), str(limit), *left], env=ENV,
                             capture_output=True, text=True, timeout=600)
        started = None
        for line in run.stdout.splitlines():
            word, rest = line.split(" ", 1)
            if word == "start":
                started = rest
            else:
                found[started], started = rest, None
        if started is not None or run.returncode:
            assert started is not None, run.stderr  # a failure outside the walks
            found[started] = f"crash (exit status {run.returncode})"
    return found


# Under the sanitizer a runner holds about 1 GiB, and one in the main thread at a raised limit,
# where the walks go deepest, up to 3.5 GiB: there the runners that run at once hold at most a
# fifth of the machine's memory (or one runner, where it alone holds more). Elsewhere they all run
# at once.
GIB = 1 << 30
RUNNERS_MEMORY = (os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE") // 5
                  if "libasan" in os.environ.get("LD_PRELOAD", "") else math.inf)


def runner_memory(stack, limit):
    return 3.5 * GIB if not stack and limit else 1 * GIB


class Memory:
    """The memory that the running runners may hold, taken as each starts and given back as it ends."""

    def __init__(self, total):
        self.free = self.total = total
        self.changed = threading.Condition()

    def take(self, amount):
        with self.changed:
            self.changed.wait_for(lambda: amount <= self.free or self.free == self.total)
            self.free -= amount

    def give(self, amount):
        with self.changed:
            self.free += amount
            self.changed.notify_all()


@pytest.fixture(scope="module")
def outcomes():
    configs = [(thread, limit) for thread in THREADS for limit in LIMITS]
    memory = Memory(RUNNERS_MEMORY)

    def run(stack, limit):
        try:
            return outcomes_of(stack, limit)
        finally:
            memory.give(runner_memory(stack, limit))

    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        runs = []
        for thread, limit in configs:
            memory.take(runner_memory(THREADS[thread], LIMITS[limit]))
            runs.append(pool.submit(run, THREADS[thread], LIMITS[limit]))
        return dict(zip(configs, (r.result() for r in runs)))


@pytest.mark.parametrize("limit", LIMITS)
@pytest.mark.parametrize("thread", THREADS)
@pytest.mark.parametrize("walk", WALKS)
def test_deep_nesting_ends_in_a_recursion_error(outcomes, walk, thread, limit):
    found = outcomes[thread, limit]
    reference = found["json.dumps"]
    assert found[walk] in ("ok", "RecursionError"), f"json.dumps: {reference}"
    if reference == "RecursionError" or walk in ENDLESS:
        assert found[walk] == "RecursionError"
