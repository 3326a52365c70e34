"""A child program that recurses through kit calls, or through a plain-Python stand-in of them,
after it has changed its stack limit: the kit has read the main thread's stack at 8 MiB before."""
import resource
import subprocess
import sys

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
if int(sys.argv[4]):
    sys.setrecursionlimit(int(sys.argv[4]))
try:
    make(Level(int(sys.argv[3])), 1.0)
    print("ok")
except RecursionError:
    print("RecursionError")
"""


def hard_stack_limit_below(size):
    """Whether the hard stack limit is below `size` bytes."""
    hard = resource.getrlimit(resource.RLIMIT_STACK)[1]
    return hard != resource.RLIM_INFINITY and hard < size


def eight_mib_stack():
    hard = resource.getrlimit(resource.RLIMIT_STACK)[1]
    resource.setrlimit(resource.RLIMIT_STACK, (8 << 20, hard))


def run(side, kib, depth, recursion_limit=0):
    """What the child prints ("ok" or "RecursionError"), or how it crashed, for `side` ("kit" or
    "plain") with a stack limit of `kib` KiB, `depth` levels and, unless 0, that recursion limit."""
    done = subprocess.run([sys.executable, "-c", CHILD, side, str(kib), str(depth), str(recursion_limit)],
                          capture_output=True, text=True, timeout=300, preexec_fn=eight_mib_stack)
    if done.returncode:
        return f"crash ({done.returncode})"
    return done.stdout.strip()
