"""The demo's generic analysis against the local platform's generic worker."""

import io
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "examples", "demo"))

import show_generic  # noqa: E402


def test_demo_runs_a_command_on_the_worker(platform):
    out = io.StringIO()
    show_generic.main(platform, out=out)
    assert out.getvalue().splitlines() == [
        "Generic analysis on the local worker (executable key 'wordcount'):",
        "  input.txt -> output.txt: 2 lines, 16 words, 95 characters",
    ]
    assert platform.programs["generic"].runs[-1].returncode == 0
