"""The dialect check lists raw forms outside the runtime, and only those."""
import subprocess
import sys
from pathlib import Path

import pytest

CHECK = Path(__file__).resolve().parents[2] / "tools" / "check_dialect.py"


def check(root):
    run = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
    return run.returncode, run.stdout.splitlines()


@pytest.mark.parametrize("line", [
    "py::object o = py::reinterpret_steal<py::object>(p);",
    "auto d = py::reinterpret_borrow<py::dict>(h);",
    "} catch (py::error_already_set& e) {",
    "} catch (const py::error_already_set&) {",
    "PyObject* v = PyObject_GetAttr(o, n);",
    "if (PyObject_SetAttrString(o, \"x\", v) < 0) rt::throw_current();",
    "PyException_SetCause(error.ptr(), cause);",
    "PyException_SetContext(error.ptr(), cause);",
    "rt::setattr(error, \"__cause__\"_n, cause);",
    "rt::setattr(error, \"__suppress_context__\"_n, Py_True);",
    "PyErr_SetObject(type, error.ptr());",
    "while (PyObject* item = PyIter_Next(it)) {",
    "py::object it = rt::steal(PyObject_GetIter(o));",
    "for (py::handle h : py::iter(o)) {",
])
def test_raw_forms_are_listed_with_their_place(tmp_path, line):
    module = tmp_path / "src" / "shapes"
    module.mkdir(parents=True)
    (module / "shape.cpp").write_text("// A shape.\n#include <x>\n\n  " + line + "\n")
    status, out = check(tmp_path / "src")
    assert status == 1
    assert out[0].startswith("src/shapes/shape.cpp:4: ") and "(use rt::" in out[0]
    assert len(out) == 2 and out[-1].startswith("dialect check: 1 raw forms")


def test_comments_and_the_runtime_are_left_alone(tmp_path):
    (tmp_path / "src" / "runtime").mkdir(parents=True)
    (tmp_path / "src" / "shapes").mkdir()
    (tmp_path / "src" / "runtime" / "rt.cpp").write_text("PyErr_SetObject(t, e);\n")
    (tmp_path / "src" / "shapes" / "shape.cpp").write_text(
        "// PyErr_SetObject would replace the context\n"
        "/* py::reinterpret_steal\n   PyIter_Next */ int a = 1;\n"
        "rt::raise(rt::call(PyExc_KeyError, key));  // not PyException_SetCause\n"
        "const char* s = \"// PyIter_Next in a string is no comment\";\n")
    status, out = check(tmp_path / "src")
    assert status == 1 and out[:-1] == ["src/shapes/shape.cpp:5: PyIter_Next (use rt::iter / rt::next / rt::iterate)"]
    (tmp_path / "src" / "shapes" / "shape.cpp").write_text("rt::raise(error);\n")
    assert check(tmp_path / "src")[0] == 0
