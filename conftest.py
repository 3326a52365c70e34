"""`python -m pytest` from the root runs the tests against this interpreter's build of
`make build` (build-X.Y/python, else build/python) where no other build of the kit is
importable (`make test` puts its own on PYTHONPATH; an installed wheel serves as it is). The
processes that tests start get the same path, as under `make test`."""

import importlib.machinery
import importlib.util
import os
import sys

_ROOT = os.path.dirname(os.path.abspath(__file__))


def _importable():
    try:
        return importlib.util.find_spec("lumora.geometry") is not None
    except ImportError:
        return False


def _build():
    tag = "%d.%d%s" % (*sys.version_info[:2], sys.abiflags)
    for folder in (f"build-{tag}", "build"):
        path = os.path.join(_ROOT, folder, "python")
        if any(os.path.exists(os.path.join(path, "lumora", "geometry" + suffix))
               for suffix in importlib.machinery.EXTENSION_SUFFIXES):
            return path
    return None


if not _importable() and (_path := _build()):
    sys.path.insert(0, _path)
    os.environ["PYTHONPATH"] = os.pathsep.join(
        [_path, _ROOT] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p])
    # The look-up imported the package from the source tree alone; imported again, it spans both.
    for _name in [name for name in sys.modules if name == "lumora" or name.startswith("lumora.")]:
        del sys.modules[_name]
