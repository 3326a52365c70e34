"""The writer of a new File() against a temporary file on disk: every sequence of calls gives the
same answers and the same bytes, while the content is in memory, once it is on disk, and across."""

import errno
import io
import os
import tempfile

import pytest
from hypothesis import given, settings, strategies as st

from lumora import core
from lumora.core import File

LIMIT = 64  # the memory limit of these tests, so that short sequences cross it


def _call(stream, name, *args):
    """What a call gives: its value, or the type (and errno) of its error."""
    try:
        return getattr(stream, name)(*args)
    except Exception as error:
        return type(error), getattr(error, "errno", None)


def _replay(calls, *, text, limit=LIMIT):
    """Runs ``calls`` on the writer of a new File() and on a temporary file opened w+b (or w+ as
    text), checks that each call gives the same on both, and returns the writer's answers and
    the content. ("source",) asks the File for its path."""
    options = {"mode": "w+", "encoding": "utf-8"} if text else {"mode": "w+b"}
    with pytest.MonkeyPatch.context() as patch, tempfile.TemporaryDirectory() as folder:
        patch.setattr(core, "_SPOOL_LIMIT", limit)
        file = File()
        writer = file.open(encoding="utf-8") if text else file.open_binary()
        answers = []
        with open(os.path.join(folder, "model"), **options) as model, writer:
            for index, (name, *args) in enumerate(calls):
                if name == "source":
                    assert os.path.isfile(file.source)
                    continue
                answers.append(_call(writer, name, *args))
                assert answers[-1] == _call(model, name, *args), f"call {index}: {name}"
        with open(model.name, "rb") as stream:
            expected = stream.read()
    assert file.getvalue_binary() == expected
    with open(file.source, "rb") as stream:
        assert stream.read() == expected
    return answers, expected


_POSITIONS = st.integers(-LIMIT, 3 * LIMIT)
_BLOCKS = st.binary(max_size=LIMIT) | st.binary(min_size=LIMIT, max_size=3 * LIMIT)
# Characters of one to four bytes, so that positions fall inside characters too.
_TEXTS = st.text("aé€𝄞\n", max_size=LIMIT // 4) | st.text("aé€𝄞\n", min_size=LIMIT // 4, max_size=LIMIT)
# Writes and seeks come more often than the other calls.
_NAMES = ["write", "write", "write", "seek", "seek", "tell", "truncate", "source", "flush"]


@st.composite
def _calls(draw, text):
    """A sequence of calls, now and then with a close before its end."""
    calls = []
    for name in draw(st.lists(st.sampled_from(_NAMES), max_size=14)):
        if name == "write":
            calls.append((name, draw(_TEXTS if text else _BLOCKS | _BLOCKS.map(bytearray))))
        elif name == "seek":
            calls.append((name, draw(_POSITIONS), draw(st.sampled_from([io.SEEK_SET, io.SEEK_CUR, io.SEEK_END]))))
        elif name == "truncate":
            calls.append((name, draw(st.none() | _POSITIONS)))
        else:
            calls.append((name,))
    if draw(st.booleans()):
        calls.insert(draw(st.integers(0, len(calls))), ("close",))
    return calls


_EXAMPLES = settings(max_examples=300, deadline=None, database=None)


@_EXAMPLES
@given(calls=_calls(text=False))
def test_binary_writer_answers_as_a_file_on_disk(calls):
    _replay(calls, text=False)


@_EXAMPLES
@given(calls=_calls(text=True))
def test_text_writer_answers_as_a_file_on_disk(calls):
    _replay(calls, text=True)


def test_header_filled_in_after_a_body_past_the_memory_limit():
    body = bytes(range(256)) * (5 << 12)  # 5 MiB in one block
    calls = [("seek", 16), ("write", body), ("seek", 0), ("write", b"H" * 16)]
    _, content = _replay(calls, text=False, limit=core._SPOOL_LIMIT)
    assert len(content) == 5_242_896 and content[:16] == b"H" * 16 and content[16:] == body


_REFUSED = (OSError, errno.EINVAL)


@pytest.mark.parametrize("calls, text, refused", [
    ([("seek", 64), ("write", b"x")], False, False),  # one byte past the limit, after a seek
    ([("write", b"abc"), ("seek", -5, 1), ("tell",), ("write", b"Z")], False, True),  # in memory
    ([("write", b"abc"), ("source",), ("seek", -5, 1), ("tell",), ("write", b"Z")], False, True),
    ([("write", b"x" * 100), ("seek", 3), ("seek", -5, 1), ("tell",), ("write", b"Z")], False, True),
    ([("write", b"ab"), ("write", b"x" * 99), ("seek", 3), ("seek", -5, 1), ("tell",)], False, True),
    ([("write", b"abc"), ("seek", -5), ("seek", -9, 2), ("truncate", -1), ("tell",)], False, True),
    ([("write", "abc"), ("seek", -5), ("seek", -5, 1), ("seek", 0, 1), ("tell",)], True, False),
    ([("write", b"abc"), ("truncate", 10), ("tell",), ("seek", 0, 2), ("write", b"Z")], False, False),
    ([("write", b"abc"), ("truncate", 100), ("write", b"Z"), ("truncate", None)], False, False),
    ([("seek", 10), ("source",), ("truncate", None)], False, False),
], ids=["seek-then-byte-past-limit", "before-start-in-memory", "before-start-after-source",
        "before-start-in-one-block", "before-start-on-disk", "before-start-each-whence",
        "text-before-start", "truncate-grows", "truncate-past-limit", "truncate-at-position"])
def test_fault_cases(calls, text, refused):
    answers, _ = _replay(calls, text=text)
    assert (_REFUSED in answers) == refused
