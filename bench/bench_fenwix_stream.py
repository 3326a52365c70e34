"""Streamed result reading vs json.load + base64 + gzip in memory.

A result document of about 200 MB holds, after large base64 values and a nested namesake, the
program's output as about 100 MB of base64 text of gzip data: an XML table of numbers, which
gzip shrinks to about a quarter (so the value decompresses to about 300 MB). The kit writes that value to a file block by block
(`_StreamedDict.get_value_as_file`); a user without it would load the document with `json.load`,
decode with `base64.b64decode`, decompress with `gzip.decompress` and write the bytes out. Each
side runs once in a fresh process, which reports its time and the growth of its peak memory.
Prints one line per case with the ratios (goal: time <= 0.35 for the gzip value, <= 0.5 for
the plain one; peak memory <= 0.1).
"""

import base64
import gzip
import json
import os
import random
import subprocess
import sys
import tempfile
import time

MB = 1 << 20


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


def make_result(path):
    from localplatform.jobs import Base64Value, write_result_file

    write_result_file(path, [
        ("meta", {"report": "bmVzdGVk", "plain": "bmVzdGVk"}),
        ("model", Base64Value(random_bytes(57 * MB))),
        ("plain", Base64Value(random_bytes(19 * MB))),
        ("report", Base64Value(output_xml(290 * MB), gzip=True)),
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


def child(side, path, key, decompress, out):
    import lumora.core  # noqa: F401  (imports count as the baseline)
    import lumora.external.fenwix  # noqa: F401

    base = peak_rss()
    start = time.perf_counter()
    (run_kit if side == "kit" else run_memory)(path, key, decompress == "1", out)
    elapsed = time.perf_counter() - start
    print(json.dumps({"time": elapsed, "memory": max(peak_rss() - base, 0)}))


def measure(side, path, key, decompress, out):
    answer = subprocess.run(
        [sys.executable, __file__, "--child", side, path, key, "1" if decompress else "0", out],
        check=True, capture_output=True, text=True)
    return json.loads(answer.stdout)


def main():
    with tempfile.TemporaryDirectory(prefix="lumora-bench-") as folder:
        path = os.path.join(folder, "result.json")
        make_result(path)
        size = os.path.getsize(path)
        for key, decompress, label, goal in [("report", True, "base64+gzip", 0.35),
                                             ("plain", False, "base64", 0.5)]:
            outs = [os.path.join(folder, f"{side}.bin") for side in ("kit", "memory")]
            kit = measure("kit", path, key, decompress, outs[0])
            memory = measure("memory", path, key, decompress, outs[1])
            with open(outs[0], "rb") as a, open(outs[1], "rb") as b:
                same = a.read() == b.read()
            value = os.path.getsize(outs[0])
            print(f"fenwix stream {label} value ({value / MB:.0f} MB out) of a {size / MB:.0f} MB result: "
                  f"time {kit['time']:.2f} s vs {memory['time']:.2f} s "
                  f"(ratio {kit['time'] / memory['time']:.2f}, goal <= {goal}); "
                  f"peak memory {kit['memory'] / MB:.2f} MB vs {memory['memory'] / MB:.0f} MB "
                  f"(ratio {kit['memory'] / max(memory['memory'], 1):.3f}, goal <= 0.1); "
                  f"same bytes: {same}")
            for out in outs:
                os.remove(out)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        child(*sys.argv[2:])
    else:
        main()
