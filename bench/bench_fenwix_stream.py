"""Streamed result reading vs the plain Python readers a user would write.

A result document holds, after large base64 values and a nested namesake, the program's output
as base64 text of gzip data: an XML table of numbers, which gzip shrinks to about a quarter. At
the largest of three sizes the document is about 200 MB (the gzip value decompresses to about
300 MB); the others are a tenth and a hundredth of it. The kit writes a value to a file block by
block (`_StreamedDict.get_value_as_file`). The anchors are what a user without it would write:
- streamed: a plain reader that walks the document's top level block by block (3 MiB reads,
  `bytes.find` from quote to quote, counting the nesting between strings), and decodes the
  value's text in pieces with `binascii.a2b_base64` (or `pybase64.b64decode`, the SIMD decoder)
  and `zlib.decompressobj`, writing as it goes;
- in memory: `json.load`, `base64.b64decode`, `gzip.decompress`, one write.
Each round runs every side once, each in a fresh process that reports its time and the growth
of its peak memory; the order of the sides turns from round to round and the medians are
compared. Every side's output is checked byte for byte against the kit's.
Prints one line per size, value and anchor (goals, against the plain streamed reader: time <=
0.35 for the gzip value, <= 0.5 for the plain one; peak memory a few MB).
"""

import base64
import binascii
import gzip
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time
import zlib

MB = 1 << 20
BLOCK = 3 * MB
SCALES = (0.01, 0.1, 1.0)
ROUNDS = {0.01: 5, 0.1: 5, 1.0: 3}
CASES = [("report", True, "base64+gzip", 0.35), ("plain", False, "base64", 0.5)]
MEMORY_GOAL_MB = 8


def peak_rss():
    """The process's peak resident memory (VmHWM, which, unlike ru_maxrss, starts anew at exec)."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmHWM in /proc/self/status")


def random_bytes(size, chunk=8 * MB):
    left = size
    while left > 0:
        n = min(chunk, left)
        yield os.urandom(n)
        left -= n


def output_xml(size):
    """Chunks of an output table in XML: a block of random rows, repeated."""
    rng = random.Random(1)
    rows = []
    for i in range(100000):
        rows.append(f'<row id="{i}"><c>{rng.uniform(-1e3, 1e3):.6f}</c><c>{rng.uniform(-1, 1):.6e}</c>'
                    f'<c>{rng.randint(0, 99999)}</c></row>\n')
    block = "".join(rows).encode()
    left = size
    while left > 0:
        yield block[:left]
        left -= len(block)


def make_result(path, scale):
    from localplatform.jobs import Base64Value, write_result_file

    write_result_file(path, [
        ("meta", {"report": "bmVzdGVk", "plain": "bmVzdGVk"}),
        ("model", Base64Value(random_bytes(int(57 * MB * scale)))),
        ("plain", Base64Value(random_bytes(int(19 * MB * scale)))),
        ("report", Base64Value(output_xml(int(290 * MB * scale)), gzip=True)),
        ("status", "done"),
    ])


def run_kit(path, key, decompress, out):
    from lumora.core import File
    from lumora.external.fenwix import _StreamedDict

    result = _StreamedDict(File.from_path(path))
    file = result.get_value_as_file(key, decompress=decompress)
    os.replace(file.source, out)


def run_memory(path, key, decompress, out):
    with open(path, "rb") as stream:
        document = json.load(stream)
    data = base64.b64decode(document[key])
    del document
    if decompress:
        data = gzip.decompress(data)
    with open(out, "wb") as stream:
        stream.write(data)


def structure(segment):
    """Nesting change and last structural character of the text between two strings."""
    depth = segment.count(b"{") + segment.count(b"[") - segment.count(b"}") - segment.count(b"]")
    marks = [segment.rfind(c) for c in (b"{", b",", b":")]
    return depth, b"{,:"[marks.index(max(marks))] if max(marks) >= 0 else None


def escaped(buf, end, start):
    """Whether the quote at `end` follows an odd run of backslashes (not before `start`)."""
    k = end
    while k > start and buf[k - 1] == 92:
        k -= 1
    return (end - k) % 2 == 1


def value_text(source, key):
    """Pieces of the text of the top-level string value `key`, read block by block."""
    want, buf, i, depth, last, value_next = key.encode(), source.read(BLOCK), 0, 0, None, False
    while buf:
        start = buf.find(b'"', i)
        change, mark = structure(buf[i:] if start < 0 else buf[i:start])
        depth, last = depth + change, mark or last
        if start < 0:
            buf, i = source.read(BLOCK), 0
            continue
        is_key = depth == 1 and last in b"{,"
        is_value = value_next and depth == 1 and last == ord(":")
        i, text = start + 1, []
        while True:  # to the closing quote
            end = buf.find(b'"', i)
            while end >= 0 and escaped(buf, end, i):
                end = buf.find(b'"', end + 1)
            piece = buf[i:] if end < 0 else buf[i:end]
            if is_value:
                yield piece
            elif is_key:
                text.append(piece)
            if end >= 0:
                break
            buf, i = source.read(BLOCK), 0
        if is_value:
            return
        value_next = is_key and b"".join(text) == want
        i, last = end + 1, None
    raise KeyError(key)


def streamed_reader(decode):
    def run(path, key, decompress, out):
        inflate = zlib.decompressobj(31) if decompress else None
        with open(path, "rb") as source, open(out, "wb") as sink:
            rest = b""
            for piece in value_text(source, key):
                text = rest + piece
                whole = len(text) - len(text) % 4
                data, rest = decode(text[:whole]), text[whole:]
                sink.write(inflate.decompress(data) if inflate else data)
            data = decode(rest)
            sink.write(inflate.decompress(data) + inflate.flush() if inflate else data)

    return run


def pybase64_decoder():
    import pybase64

    return pybase64.b64decode


def sides():
    table = {"kit": run_kit, "binascii reader": streamed_reader(binascii.a2b_base64)}
    try:
        table["pybase64 reader"] = streamed_reader(pybase64_decoder())
    except ImportError:
        pass
    table["in memory"] = run_memory
    return table


def child(side, path, key, decompress, out):
    import lumora.core  # noqa: F401  (imports count as the baseline)
    import lumora.external.fenwix  # noqa: F401

    run = sides()[side]
    base = peak_rss()
    start = time.perf_counter()
    run(path, key, decompress == "1", out)
    elapsed = time.perf_counter() - start
    print(json.dumps({"time": elapsed, "memory": max(peak_rss() - base, 0)}))


def measure(side, path, key, decompress, out):
    answer = subprocess.run(
        [sys.executable, __file__, "--child", side, path, key, "1" if decompress else "0", out],
        check=True, capture_output=True, text=True)
    return json.loads(answer.stdout)


def same_content(a, b, chunk=8 * MB):
    with open(a, "rb") as x, open(b, "rb") as y:
        while True:
            left, right = x.read(chunk), y.read(chunk)
            if left != right:
                return False
            if not left:
                return True


def run_case(folder, path, scale, key, decompress, label, goal):
    names = list(sides())
    outs = {side: os.path.join(folder, f"{i}.bin") for i, side in enumerate(names)}
    times = {side: [] for side in names}
    memory = {side: [] for side in names}
    for r in range(ROUNDS[scale]):
        for side in names if r % 2 == 0 else names[::-1]:
            result = measure(side, path, key, decompress, outs[side])
            times[side].append(result["time"])
            memory[side].append(result["memory"])
    same = {side: same_content(outs["kit"], outs[side]) for side in names[1:]}
    value = os.path.getsize(outs["kit"])
    for out in outs.values():
        os.remove(out)
    kit_time, kit_memory = statistics.median(times["kit"]), statistics.median(memory["kit"]) / MB
    size = os.path.getsize(path)
    for side in names[1:]:
        ratio = kit_time / statistics.median(times[side])
        verdict = ""
        if side == "binascii reader":
            met = ratio <= goal and kit_memory <= MEMORY_GOAL_MB
            verdict = f", goal <= {goal} with peak memory <= {MEMORY_GOAL_MB} MB {'met' if met else 'NOT met'}"
        print(f"fenwix stream {label} value ({value / MB:.1f} MB out) of a {size / MB:.0f} MB result, "
              f"kit vs {side:15s}: {kit_time:.3f} s vs {statistics.median(times[side]):.3f} s "
              f"(ratio {ratio:.2f}{verdict}); peak memory +{kit_memory:.1f} MB vs "
              f"+{statistics.median(memory[side]) / MB:.1f} MB; {'same bytes' if same[side] else 'OUTPUTS DIFFER'}")


def main():
    with tempfile.TemporaryDirectory(prefix="lumora-bench-") as folder:
        path = os.path.join(folder, "result.json")
        for scale in SCALES:
            make_result(path, scale)
            for key, decompress, label, goal in CASES:
                run_case(folder, path, scale, key, decompress, label, goal)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        child(*sys.argv[2:])
    else:
        main()
