"""A program that lowers its stack limit after the kit has read the main thread's stack, and then
recurses through kit calls, gets the RecursionError that plain Python gives, not a crash: the kit
reads the bound again once the soft limit differs from the one it was read at."""
import pytest

from stack_limit_child import hard_stack_limit_below, run


@pytest.mark.skipif(hard_stack_limit_below(8 << 20), reason="the hard stack limit is below 8 MiB")
@pytest.mark.parametrize("kib", [448, 512, 640])
def test_a_lowered_stack_limit_is_seen_by_the_kit(kib):
    plain, kit = run("plain", kib, 100_000), run("kit", kib, 100_000)
    # Where plain Python itself crashes at this limit, the kit refuses or fails as plain Python does.
    assert kit == "RecursionError" if plain == "RecursionError" else kit in ("RecursionError", plain)
