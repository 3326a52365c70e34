"""A program that raises its stack limit after the kit has read the main thread's stack, with a
higher recursion limit, recurses through kit calls as deep as plain Python does: the kit reads
the bound again before it refuses a call."""
import resource
import subprocess
import sys

import pytest

CHILD = r"""
import resource
import sys

import lumora.geometry as g  # reads the main thread's stack at the 8 MiB limit


class PlainPoint:
    def __init__(self, x, y, z=0):
        self.x, self.y, self.z = float(x), float(y), float(z)


make = g.Point if sys.argv[1] == "kit" else PlainPoint
g.Point(1.0, 2.0)


class Level:
    def __init__(self, k):
        self.k = k

    def __float__(self):
        if self.k:
            make(Level(self.k - 1), 1.0)
        return 1.0


hard = resource.getrlimit(resource.RLIMIT_STACK)[1]
resource.setrlimit(resource.RLIMIT_STACK, (64 << 20, hard))
sys.setrecursionlimit(200_000)
try:
    make(Level(int(sys.argv[2])), 1.0)
    print("ok")
except RecursionError:
    print("RecursionError")
"""

# Far deeper than 8 MiB of stack allows (about 6,000 levels), well within 64 MiB.
DEPTH = 15_000


def eight_mib_stack():
    hard = resource.getrlimit(resource.RLIMIT_STACK)[1]
    resource.setrlimit(resource.RLIMIT_STACK, (8 << 20, hard))


def run(side):
    done = subprocess.run([sys.executable, "-c", CHILD, side, str(DEPTH)], capture_output=True,
                          text=True, timeout=300, preexec_fn=eight_mib_stack)
    if done.returncode:
        return f"crash ({done.returncode})"
    return done.stdout.strip()


@pytest.mark.skipif(resource.getrlimit(resource.RLIMIT_STACK)[1] not in
                    (resource.RLIM_INFINITY,) and
                    resource.getrlimit(resource.RLIMIT_STACK)[1] < 64 << 20,
                    reason="the hard stack limit is below 64 MiB")
def test_a_raised_stack_limit_is_seen_by_the_kit():
    plain = run("plain")
    kit = run("kit")
    if plain == "ok":
        assert kit == "ok"
    else:
        assert kit in ("ok", "RecursionError"), kit
