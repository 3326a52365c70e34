"""A program that raises its stack limit after the kit has read the main thread's stack, with a
higher recursion limit, recurses through kit calls as deep as plain Python does: the kit reads
the bound again before it refuses a call."""
import pytest

from stack_limit_child import hard_stack_limit_below, run

# Far deeper than 8 MiB of stack allows (about 6,000 levels), well within 64 MiB.
DEPTH = 15_000


@pytest.mark.skipif(hard_stack_limit_below(64 << 20), reason="the hard stack limit is below 64 MiB")
def test_a_raised_stack_limit_is_seen_by_the_kit():
    plain = run("plain", 64 << 10, DEPTH, recursion_limit=200_000)
    kit = run("kit", 64 << 10, DEPTH, recursion_limit=200_000)
    if plain == "ok":
        assert kit == "ok"
    else:
        assert kit in ("ok", "RecursionError"), kit
