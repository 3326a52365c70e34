"""Ruvex result readers on one long token: time grows with the token's length, not its square.

A result file whose one section carries an attribute of 4, 16 and 64 MB is read by the streaming
reader (``RcsOutputFileParser.section_results()``, the file read in its own blocks) and by the
whole-file reader (``OutputFileParser``); a 90 KB attribute is read by the streaming reader from
a stream that gives one byte per read. Each case prints its time (best of 3) and the time per MB,
which stays flat where the reading is linear. Run it on its own cores (``taskset -c 0``).
"""

import io
import sys
import time

from one_byte_stream import OneByteStream

MB = 1_000_000


def document(attribute_size):
    return (b'<?xml version="1.0" encoding="utf-8"?><r><SectionConcreteCheckResult note="'
            + b"x" * attribute_size
            + b'"><SectionId>1</SectionId></SectionConcreteCheckResult></r>')


def best(run):
    """Best of 3 runs; a run of more than 5 s is timed once."""
    times = []
    while len(times) < 3 and (not times or times[0] < 5):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    from lumora.external.ruvex import ruvex

    def streamed(stream_type, data):
        sections = list(ruvex.RcsOutputFileParser(stream_type(data)).section_results())
        assert [s.id_ for s in sections] == [1]

    def whole(data):
        assert ruvex.OutputFileParser(io.BytesIO(data)).section_ids == [1]

    cases = [(f"streaming, {n} MB attribute", lambda d=document(n * MB): streamed(io.BytesIO, d), n)
             for n in (4, 16, 64)]
    cases += [(f"whole file, {n} MB attribute", lambda d=document(n * MB): whole(d), n) for n in (4, 16, 64)]
    cases.append(("streaming, 90 KB attribute, 1 byte per read",
                  lambda d=document(90_000): streamed(OneByteStream, d), 0.09))
    for name, run, size in cases:
        seconds = best(run)
        print(f"{name}: {seconds:.3f} s ({seconds / size:.3f} s/MB)")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
