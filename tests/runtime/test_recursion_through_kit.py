"""Python code that recurses through a kit call ends as its plain-Python stand-in ends: wherever the
stand-in ends (with a result or RecursionError), the kit's side ends too, and never in a crash.

Each case runs at several depths of the stack it starts at, in the main thread and in a thread
with a 1 MiB stack, at the default recursion limit and at 3,000, each in a process of its own
that has raised no error of the kit's before (some faults show only in the first error a
process raises). The processes are forked from one server that has imported the kit and done
nothing else, which is what makes a thousand of them affordable."""
import json
import os
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from recursion_cases import CASES  # noqa: E402

SERVER = r"""
import json
import os
import resource
import sys
import threading

# As in the deep-walk test: at most 64 MiB of main-thread stack, past which AddressSanitizer
# reports false errors after an exception unwinds the stack.
soft, hard = resource.getrlimit(resource.RLIMIT_STACK)
if soft == resource.RLIM_INFINITY or soft > 64 << 20:
    resource.setrlimit(resource.RLIMIT_STACK, (64 << 20, hard))

sys.path.insert(0, sys.argv[1])
from recursion_cases import CASES, outcome
import lumora.dorrin, lumora.geometry, lumora.parametrization, lumora.views
import lumora.external.brenko.object, lumora.external.kestrum, lumora.external.tavrel


def nest(depth, call):
    return call() if depth == 0 else nest(depth - 1, call)


def child(name, kit, depth, stack, limit, out):
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, 1)
    os.dup2(devnull, 2)
    call = CASES[name](kit)
    if limit:
        sys.setrecursionlimit(limit)
    if stack:
        threading.stack_size(stack)
        done = []
        thread = threading.Thread(target=lambda: done.append(outcome(lambda: nest(depth, call))))
        thread.start()
        thread.join()
        result = done[0]
    else:
        result = outcome(lambda: nest(depth, call))
    os.write(out, result.encode())
    os._exit(0)


def finish(pid, read_end):
    _, status = os.waitpid(pid, 0)
    with os.fdopen(read_end, "rb") as f:
        text = f.read().decode()
    if os.WIFSIGNALED(status):
        return f"crash (signal {os.WTERMSIG(status)})"
    return text if status == 0 else f"crash (exit status {os.WEXITSTATUS(status)})"


jobs = json.loads(sys.stdin.read())
results, running = [None] * len(jobs), {}
for i, job in enumerate(jobs):
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read_end)
        try:
            child(*job, write_end)
        finally:
            os._exit(3)
    os.close(write_end)
    running[pid] = (i, read_end)
    while len(running) >= int(sys.argv[2]):
        pid = next(iter(running))
        i, read_end = running.pop(pid)
        results[i] = finish(pid, read_end)
for pid, (i, read_end) in running.items():
    results[i] = finish(pid, read_end)
print(json.dumps(results))
"""

DEPTHS = range(8)
THREADS = {"main thread": 0, "1 MiB thread": 1 << 20}
LIMITS = {"default limit": 0, "limit 3,000": 3_000}


@pytest.fixture(scope="module")
def outcomes():
    jobs = [(name, kit, depth, THREADS[thread], LIMITS[limit])
            for name in CASES for kit in (True, False) for depth in DEPTHS
            for thread in THREADS for limit in LIMITS]
    run = subprocess.run([sys.executable, "-c", SERVER, HERE, str(os.cpu_count() or 2)],
                         input=json.dumps(jobs), capture_output=True, text=True, timeout=1200)
    assert run.returncode == 0, run.stderr
    return {tuple(job): result for job, result in zip(jobs, json.loads(run.stdout))}


@pytest.mark.parametrize("limit", LIMITS)
@pytest.mark.parametrize("thread", THREADS)
@pytest.mark.parametrize("name", CASES)
def test_recursion_through_a_kit_call_ends_as_plain_python_does(outcomes, name, thread, limit):
    ended = ("ok", "RecursionError")
    for depth in DEPTHS:
        plain = outcomes[name, False, depth, THREADS[thread], LIMITS[limit]]
        kit = outcomes[name, True, depth, THREADS[thread], LIMITS[limit]]
        if plain in ended:
            assert kit in ended, f"{depth} frames deeper: the kit's side {kit}, plain Python {plain}"
