"""Every kit module is built for the interpreter under test, imports, and lets it exit cleanly."""
import importlib.machinery
import importlib.util
import subprocess
import sys
from pathlib import Path

import pytest

SRC = Path(__file__).resolve().parents[2] / "src"
# Each folder under src/ with a module.cpp is one module at the same package path.
MODULES = sorted("lumora." + ".".join(p.parent.relative_to(SRC).parts)
                 for p in SRC.glob("**/module.cpp"))


def test_the_module_list_is_the_kit():
    assert len(MODULES) == 22
    assert {"lumora.errors", "lumora.geometry", "lumora.parametrization", "lumora.views"} <= set(
        MODULES)


@pytest.mark.parametrize("name", MODULES)
def test_module_imports_on_this_interpreter(name):
    spec = importlib.util.find_spec(name)
    assert spec is not None, f"{name} is not built"
    # The shared library found is the one built for this interpreter's ABI.
    assert spec.origin.endswith(importlib.machinery.EXTENSION_SUFFIXES[0]), spec.origin
    # In a process of its own, so that a crash at import or at the interpreter's exit (objects
    # freed after the interpreter is gone) shows as a failed exit.
    run = subprocess.run([sys.executable, "-X", "dev", "-c", f"import {name}"],
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert "Traceback" not in run.stderr, run.stderr
