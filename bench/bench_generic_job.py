"""Writing the job document of a generic analysis vs base64.b64encode + json.dump in Python.

The analysis has one input file of 2, 20 and 200 MB (random bytes on disk). The kit writes the
document as `execute` does before it uploads: an opening brace, the analysis's
`_write_job_content` (the file read and base64-encoded block by block straight into the job
file), the protocol's members and the closing brace. A user without the kit would hold the file
as bytes (read untimed: the anchor's input in its own form), encode it with `base64.b64encode`
and write the document with `json.dump`. Each side runs once in a fresh process, which reports
its time and the growth of its peak memory; the two documents are compared byte for byte.
Prints one line per size with the ratios (goal: time <= 0.5, peak memory <= 0.1).
"""

import base64
import json
import os
import subprocess
import sys
import tempfile
import time

MB = 1 << 20
SIZES = (2 * MB, 20 * MB, 200 * MB)
NAME, KEY, OUTPUTS, TIMEOUT = "input.bin", "someexecutable", ["output.txt"], 25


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


def setup_python(path):
    with open(path, "rb") as stream:
        return stream.read()


def run_python(data, out):
    document = {"files": [{"filename": NAME, "body": base64.b64encode(data).decode("ascii")}],
                "output_filenames": OUTPUTS, "executable_key": KEY, "version": 1, "execution_timeout": TIMEOUT}
    with open(out, "w", encoding="utf-8") as stream:
        json.dump(document, stream)


def child(side, path, out):
    import lumora.core  # noqa: F401  (imports count as the baseline)
    import lumora.external.generic  # noqa: F401

    setup, run = (setup_kit, run_kit) if side == "kit" else (setup_python, run_python)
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


def main():
    with tempfile.TemporaryDirectory(prefix="lumora-bench-") as folder:
        for size in SIZES:
            path = os.path.join(folder, "input.bin")
            make_input(path, size)
            outs = [os.path.join(folder, f"{side}.json") for side in ("kit", "python")]
            kit = measure("kit", path, outs[0])
            python = measure("python", path, outs[1])
            same = same_content(*outs)
            print(f"generic job document with a {size / MB:.0f} MB input: "
                  f"time {kit['time']:.3f} s vs {python['time']:.3f} s "
                  f"(ratio {kit['time'] / python['time']:.2f}, goal <= 0.5); "
                  f"peak memory +{kit['memory'] / MB:.1f} MB vs +{python['memory'] / MB:.1f} MB "
                  f"(ratio {kit['memory'] / max(python['memory'], 1):.3f}, goal <= 0.1); "
                  f"{'same document' if same else 'DOCUMENTS DIFFER'}")
            for out in outs:
                os.remove(out)
    return 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        child(*sys.argv[2:5])
    else:
        sys.exit(main())
