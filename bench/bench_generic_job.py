"""Writing the job document of a generic analysis vs the plain Python writers a user would write.

The analysis has one input file of 2, 20 and 200 MB (random bytes on disk, in the page cache).
The kit writes the document as `execute` does before it uploads: an opening brace, the
analysis's `_write_job_content` (the file read and base64-encoded block by block straight into
the job file), the protocol's members and the closing brace. The anchors are what a user
without the kit would write:
- streamed: a 15-line writer that reads the file in 3 MiB blocks and writes each block's base64
  text with `binascii.b2a_base64` (the plain one), or with `pybase64.b64encode` (the SIMD encoder
  the kit uses where it is installed), around the document's fixed members;
- in memory: the file read whole (untimed), `base64.b64encode` and `json.dump`.
Each round runs every side once, each in a fresh process that reports its time and the growth
of its peak memory; the order of the sides turns from round to round and the medians are
compared. All documents are checked byte for byte against the kit's.
Prints one line per size and anchor with the ratios (goal: the kit <= 0.5 of the plain streamed
writer, with a peak memory of a few MB).
"""

import base64
import binascii
import functools
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

MB = 1 << 20
SIZES = (2 * MB, 20 * MB, 200 * MB)
ROUNDS = {2 * MB: 7, 20 * MB: 5, 200 * MB: 5}
BLOCK = 3 * MB  # a multiple of three: only the last block's text has padding
NAME, KEY, OUTPUTS, TIMEOUT = "input.bin", "someexecutable", ["output.txt"], 25
TIME_GOAL, MEMORY_GOAL_MB = 0.5, 8


def peak_rss():
    """The process's peak resident memory (VmHWM, which, unlike ru_maxrss, starts anew at exec)."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmHWM in /proc/self/status")


def make_input(path, size, chunk=8 * MB):
    with open(path, "wb") as out:
        left = size
        while left > 0:
            n = min(chunk, left)
            out.write(os.urandom(n))
            left -= n


def setup_kit(path):
    from lumora.core import File
    from lumora.external.generic import GenericAnalysis

    return GenericAnalysis([(NAME, File.from_path(path))], KEY, OUTPUTS)


def run_kit(analysis, out):
    with open(out, "w", encoding="utf-8") as w:
        w.write("{")
        analysis._write_job_content(w)
        w.write(f", \"version\": 1, \"execution_timeout\": {TIMEOUT}}}")


def streamed_writer(encode):
    """The plain streamed writer with the given base64 encoder."""

    def write(path, out):
        with open(path, "rb") as source, open(out, "wb") as w:
            w.write(b'{"files": [{"filename": ' + json.dumps(NAME).encode() + b', "body": "')
            while True:
                block = source.read(BLOCK)
                if not block:
                    break
                w.write(encode(block))
            w.write(b'"}], "output_filenames": ' + json.dumps(OUTPUTS).encode()
                    + b', "executable_key": ' + json.dumps(KEY).encode()
                    + f', "version": 1, "execution_timeout": {TIMEOUT}}}'.encode())

    return write


def setup_path(path):
    return path


def binascii_encoder():
    return functools.partial(binascii.b2a_base64, newline=False)


def pybase64_encoder():
    import pybase64

    return pybase64.b64encode


def setup_memory(path):
    with open(path, "rb") as stream:
        return stream.read()


def run_memory(data, out):
    document = {"files": [{"filename": NAME, "body": base64.b64encode(data).decode("ascii")}],
                "output_filenames": OUTPUTS, "executable_key": KEY, "version": 1, "execution_timeout": TIMEOUT}
    with open(out, "w", encoding="utf-8") as stream:
        json.dump(document, stream)


def sides():
    table = {
        "kit": (setup_kit, run_kit),
        "binascii writer": (setup_path, lambda path, out: streamed_writer(binascii_encoder())(path, out)),
        "in memory": (setup_memory, run_memory),
    }
    try:
        pybase64_encoder()
        table["pybase64 writer"] = (setup_path, lambda path, out: streamed_writer(pybase64_encoder())(path, out))
    except ImportError:
        pass
    return table


def child(side, path, out):
    import lumora.core  # noqa: F401  (imports count as the baseline)
    import lumora.external.generic  # noqa: F401

    setup, run = sides()[side]
    binascii_encoder()
    try:
        pybase64_encoder()
    except ImportError:
        pass
    prepared = setup(path)
    base = peak_rss()
    start = time.perf_counter()
    run(prepared, out)
    elapsed = time.perf_counter() - start
    print(json.dumps({"time": elapsed, "memory": max(peak_rss() - base, 0)}))


def measure(side, path, out):
    answer = subprocess.run([sys.executable, __file__, "--child", side, path, out],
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


def run_size(folder, size):
    path = os.path.join(folder, "input.bin")
    make_input(path, size)
    names = list(sides())
    outs = {side: os.path.join(folder, f"{i}.json") for i, side in enumerate(names)}
    times = {side: [] for side in names}
    memory = {side: [] for side in names}
    for r in range(ROUNDS[size]):
        order = names if r % 2 == 0 else names[::-1]
        for side in order:
            result = measure(side, path, outs[side])
            times[side].append(result["time"])
            memory[side].append(result["memory"])
    same = {side: same_content(outs["kit"], outs[side]) for side in names if side != "kit"}
    for out in outs.values():
        os.remove(out)
    kit_time = statistics.median(times["kit"])
    kit_memory = statistics.median(memory["kit"]) / MB
    for side in names[1:]:
        anchor_time = statistics.median(times[side])
        ratio = kit_time / anchor_time
        goal = ""
        if side == "binascii writer":
            met = ratio <= TIME_GOAL and kit_memory <= MEMORY_GOAL_MB
            goal = f", goal <= {TIME_GOAL} with peak memory <= {MEMORY_GOAL_MB} MB {'met' if met else 'NOT met'}"
        print(f"generic job document, {size / MB:.0f} MB input, kit vs {side:15s}: "
              f"{kit_time:.3f} s vs {anchor_time:.3f} s (ratio {ratio:.2f}{goal}); "
              f"peak memory +{kit_memory:.1f} MB vs +{statistics.median(memory[side]) / MB:.1f} MB; "
              f"{'same document' if same[side] else 'DOCUMENTS DIFFER'}")


def main():
    if "pybase64 writer" not in sides():
        print("pybase64 is not installed: the kit encodes with binascii (install it for the SIMD encoder)")
    with tempfile.TemporaryDirectory(prefix="lumora-bench-") as folder:
        for size in SIZES:
            run_size(folder, size)
    return 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        child(*sys.argv[2:5])
    else:
        sys.exit(main())
