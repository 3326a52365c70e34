"""The demo's entity listing against the local platform."""

import io
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "examples", "demo"))

import show_entities  # noqa: E402


def test_demo_lists_the_entity_tree(platform):
    out = io.StringIO()
    show_entities.main(platform.url, platform.token, out=out)
    lines = out.getvalue().splitlines()
    assert lines[0] == f"Workspace at {platform.url} as Ada Lovelace (Structural engineer)"
    assert "- Ring road (Project, id 1), 4 children" in lines
    assert "    - Deck (Section, id 20)" in lines
    assert "    - Segment 5 (Section, id 1004)" in lines and "      ... and 245 more" in lines
    assert lines[-1] == "Entity types: Project, Bridge, Tunnel, Section, Document, Folder"
