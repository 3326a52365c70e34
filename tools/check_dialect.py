#!/usr/bin/env python3
"""Keeps module code to the runtime's way of raising, catching, owning and iterating.

    tools/check_dialect.py [root]      (default: the repository's src/)

Every C++ file under the root except those of src/runtime (which implements the vocabulary) is
read without its comments; each use of a raw form below is listed as file:line, and the exit
status is 1 when there is any. The rules, each with the spelling to use instead:

    py::reinterpret_steal / _borrow      rt::steal(p), rt::borrow(h), rt::steal<py::list>(p), ...
    catch (py::error_already_set ...)    rt::catching(type, body, handler)
    PyObject_GetAttr / SetAttr[String]   rt::getattr / rt::setattr (a "name"_n or a run-time str)
    PyException_SetCause / SetContext,   rt::raise_from(error, e), rt::raise_from_none(error, e)
      "__cause__", "__context__",
      "__suppress_context__"
    PyErr_SetObject                      rt::raise(error), rt::raise(rt::call(type, value))
    PyObject_GetIter / PyIter_Next,      rt::iter, rt::next, rt::iterate
      py::iter / py::iterator
"""
import pathlib
import re
import sys

RULES = [
    (r"\bpy::reinterpret_(steal|borrow)\b", "rt::steal / rt::borrow"),
    (r"\bcatch\s*\(\s*(const\s+)?py::error_already_set\b", "rt::catching"),
    (r"\bPyObject_(Get|Set)Attr(String)?\b", "rt::getattr / rt::setattr"),
    (r"\bPyException_Set(Cause|Context)\b|__(cause|context|suppress_context)__",
     "rt::raise_from / rt::raise_from_none"),
    (r"\bPyErr_SetObject\b", "rt::raise"),
    (r"\bPyObject_GetIter\b|\bPyIter_Next\b|\bpy::iter(ator)?\b", "rt::iter / rt::next / rt::iterate"),
]
PATTERNS = [(re.compile(pattern), use) for pattern, use in RULES]
SUFFIXES = {".cpp", ".hpp", ".h", ".cc"}

# A comment, or a string or character literal (kept: names in strings are part of the rules).
TOKENS = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def without_comments(text):
    """The text with its comments blanked out, line breaks kept."""
    def blank(match):
        token = match.group(0)
        if token.startswith(("//", "/*")):
            return re.sub(r"[^\n]", " ", token)
        return token
    return TOKENS.sub(blank, text)


def findings(root):
    root = pathlib.Path(root).resolve()
    runtime = root / "runtime"
    for path in sorted(root.rglob("*")):
        if path.suffix not in SUFFIXES or runtime in path.parents:
            continue
        shown = path.relative_to(root.parent)
        lines = without_comments(path.read_text(encoding="utf-8")).split("\n")
        for number, line in enumerate(lines, 1):
            for pattern, use in PATTERNS:
                match = pattern.search(line)
                if match:
                    yield f"{shown}:{number}: {match.group(0)} (use {use})"


def main(argv):
    root = argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src"
    found = list(findings(root))
    for finding in found:
        print(finding)
    if found:
        print(f"dialect check: {len(found)} raw forms outside src/runtime (see tools/check_dialect.py)")
        return 1
    print("dialect check: module code raises, catches, owns and iterates through the runtime")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
