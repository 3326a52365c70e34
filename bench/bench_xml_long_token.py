"""One long token in a streamed XML document: the Dynamo and Brenko readers against lxml.

Each document holds one attribute value of 4, 16 and 64 MB (the value of the wanted node's
"output0" for Dynamo, of the wanted table's one cell for Brenko) and is read from a file, which
the readers take in blocks. The anchor walks the element-end events of `lxml.etree.iterparse`
over the same file and takes the same value (checked). A reader whose work grows with the square
of the token shows here: the time per MB must stay flat as the size grows. A last line reads a
90 KB value from a stream that gives one byte per read.
"""

import os
import sys
import tempfile
import time

from lxml import etree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from lumora.external.brenko.brenko import OutputFileParser  # noqa: E402
from lumora.external.dynamo import get_dynamo_result  # noqa: E402
from one_byte_stream import OneByteStream  # noqa: E402

MB = 1 << 20
NS = OutputFileParser.NS["brenko"]


def dynamo_document(n):
    return b'<R><Node guid="a"><output0 value="' + b"x" * n + b'"/></Node></R>'


def brenko_document(n):
    return (f'<project xmlns="{NS}"><table name="T"><obj><r h="R"><h><h0 t="c"/></h><row><p0 v="'.encode()
            + b"x" * n + b'"/></row></r></obj></table></project>')


def dynamo_kit(stream):
    return get_dynamo_result(stream, "a")


def brenko_kit(stream):
    return OutputFileParser.get_result(stream, "T")["R"]["c"][0]


def lxml_value(tag):
    def read(stream):
        for _, element in etree.iterparse(stream, tag=tag, huge_tree=True):
            return element.get("value" if tag == "output0" else "v")
    return read


def timed(read, stream):
    start = time.perf_counter()
    value = read(stream)
    return time.perf_counter() - start, value


def main():
    cases = [("dynamo", dynamo_document, dynamo_kit, lxml_value("output0")),
             ("brenko", brenko_document, brenko_kit, lxml_value(f"{{{NS}}}p0"))]
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "document.xml")
        for name, make, kit, anchor in cases:
            for size in (4, 16, 64):
                with open(path, "wb") as out:
                    out.write(make(size * MB))
                with open(path, "rb") as stream:
                    kit_time, kit_value = timed(kit, stream)
                with open(path, "rb") as stream:
                    anchor_time, anchor_value = timed(anchor, stream)
                assert kit_value == anchor_value and len(kit_value) == size * MB
                print(f"{name} {size:3d} MB token: kit {kit_time:.3f} s ({kit_time / size * 1e3:.1f} ms/MB), "
                      f"lxml {anchor_time:.3f} s, ratio {kit_time / anchor_time:.2f}", flush=True)
        for name, make, kit, _ in cases:
            document = make(90_000)
            kit_time, value = timed(kit, OneByteStream(document))
            assert len(value) == 90_000
            print(f"{name} 90 KB token, one byte per read: kit {kit_time:.3f} s", flush=True)


if __name__ == "__main__":
    main()
