"""A program that lowers its stack limit after the kit has read the main thread's stack, and then
recurses through kit calls, gets the RecursionError that plain Python gives, not a crash: the kit
reads the bound again once the soft limit differs from the one it was read at."""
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
resource.setrlimit(resource.RLIMIT_STACK, (int(sys.argv[2]) << 10, hard))
try:
    make(Level(100_000), 1.0)
    print("ok")
except RecursionError:
    print("RecursionError")
"""


def eight_mib_stack():
    hard = resource.getrlimit(resource.RLIMIT_STACK)[1]
    resource.setrlimit(resource.RLIMIT_STACK, (8 << 20, hard))


def run(side, kib):
    done = subprocess.run([sys.executable, "-c", CHILD, side, str(kib)], capture_output=True, text=True,
                          timeout=300, preexec_fn=eight_mib_stack)
    if done.returncode:
        return f"crash ({done.returncode})"
    return done.stdout.strip()


@pytest.mark.skipif(resource.getrlimit(resource.RLIMIT_STACK)[1] not in (resource.RLIM_INFINITY,) and
                    resource.getrlimit(resource.RLIMIT_STACK)[1] < 8 << 20,
                    reason="the hard stack limit is below 8 MiB")
@pytest.mark.parametrize("kib", [448, 512, 640])
def test_a_lowered_stack_limit_is_seen_by_the_kit(kib):
    plain, kit = run("plain", kib), run("kit", kib)
    # Where plain Python itself crashes at this limit, the kit refuses or fails as plain Python does.
    assert kit == "RecursionError" if plain == "RecursionError" else kit in ("RecursionError", plain)
