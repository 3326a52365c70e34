"""The configure step stops at once, saying what to do, where the build cannot go on: a missing
compiler, a free-threaded interpreter."""
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
# The pinned CMake of the venv the tests run in.
CMAKE = shutil.which("cmake", path=os.path.dirname(sys.executable))

# Poses as a free-threaded build for the interpreter it is put on the path of.
FREE_THREADED = """\
import sysconfig
_real = sysconfig.get_config_var
sysconfig.get_config_var = lambda name: 1 if name == "Py_GIL_DISABLED" else _real(name)
"""


def configure(tmp_path, env=(), options=()):
    environ = dict(os.environ, **dict(env))
    environ.pop("LD_PRELOAD", None)  # the sanitizer runtimes of `make test-asan`
    run = subprocess.run([CMAKE, "-S", str(ROOT), "-B", str(tmp_path / "build"),
                          f"-DPython_EXECUTABLE={sys.executable}", *options],
                         capture_output=True, text=True, env=environ, timeout=120)
    return run.returncode, " ".join(run.stderr.split())


@pytest.mark.skipif(CMAKE is None, reason="no cmake beside this interpreter")
@pytest.mark.parametrize("env, options, message", [
    ({"CXX": "g++-missing"}, (),
     "The C++ compiler that the environment variable CXX names, g++-missing, was not found: install a "
     "C++20 compiler (on Debian the package g++, or build-essential), or point CXX to one."),
    ({"CXX": "/nowhere/g++ -O2"}, (), "the environment variable CXX names, /nowhere/g++ -O2, was not found"),
    ({}, ("-DCMAKE_CXX_COMPILER=clang++-missing",),
     "The C++ compiler that CMAKE_CXX_COMPILER names, clang++-missing, was not found"),
    ({"CC": "gcc-missing"}, (),
     "The C compiler that the environment variable CC names, gcc-missing, was not found: install a C "
     "compiler (on Debian the package gcc, or build-essential), or point CC to one."),
    ({"PATH": "/nowhere"}, (), "No C compiler was found on PATH (cc, gcc, cl, bcc, xlc, icx, clang)"),
], ids=["CXX", "CXX with flags", "CMAKE_CXX_COMPILER", "CC", "nothing on PATH"])
def test_a_missing_compiler_is_named_with_what_to_install(tmp_path, env, options, message):
    env = {"CC": "", "CXX": "", **env}
    status, err = configure(tmp_path, env, options)
    assert status != 0 and message in err
    assert "CMakeDetermine" not in err  # stopped before CMake's own search


@pytest.mark.skipif(CMAKE is None, reason="no cmake beside this interpreter")
def test_a_free_threaded_interpreter_is_refused(tmp_path):
    (tmp_path / "fake").mkdir()
    (tmp_path / "fake" / "sitecustomize.py").write_text(FREE_THREADED)
    path = os.pathsep.join([str(tmp_path / "fake"), os.environ.get("PYTHONPATH", "")])
    status, err = configure(tmp_path, {"PYTHONPATH": path})
    version = "%d.%d" % sys.version_info[:2]
    assert status != 0
    assert (f"{sys.executable} is a free-threaded CPython {version} ({version}t), for which the kit's modules "
            f"are not built: build with a CPython 3.11 or later that has the global interpreter lock "
            f"(python{version}, not python{version}t).") in err
