"""Brenko model builder and output reader (one run).

Model: building and serialising a model of n nodes and n beams, at three sizes (time per
object shows the growth). Output: reading one table from output XML documents of 1, 10 and
100 MB (the table last, so that the whole document is scanned) with the kit's reader, against
ElementTree's and lxml's iterparse doing the same as a user would write it (matching tables by
their end event and clearing every table passed over), each from the file opened in the call.
The three readers run in turns (the order rotating per round), the lines show the medians and
the results are checked equal; the documents are written untimed, once, into a temporary folder.
"""
import os
import statistics
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

from lxml import etree

from lumora.external.brenko.brenko import Material, Model, OutputFileParser

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import _compare  # noqa: E402

NS = OutputFileParser.NS["brenko"]
Q = "{" + NS + "}"


def build(n):
    model = Model()
    cs = model.create_rectangular_cross_section("R", Material(1, "C30/37"), 0.2, 0.4)
    previous = model.create_node(None, 0, 0, 0)
    for i in range(1, n + 1):
        node = model.create_node(None, i, 0, 0)
        model.create_beam(previous, node, cs)
        previous = node
    return model._serialize()


def timed(fn, *args):
    t = time.perf_counter()
    value = fn(*args)
    return time.perf_counter() - t, value


def write_document(path, size):
    row = "".join(f'<p{i} v="{i * 1.5}"/>' for i in range(8))
    header = "<h>" + "".join(f'<h{i} t="c{i}"/>' for i in range(8)) + "</h>"
    block = f'<table name="Forces {{}}"><obj><r h="F">{header}' + f"<row>{row}</row>" * 200 + "</r></obj></table>\n"
    with open(path, "w", encoding="utf-8") as out:
        out.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<project xmlns="{NS}">\n')
        written, k = 0, 0
        while written < size:
            text = block.format(k)
            out.write(text)
            written += len(text)
            k += 1
        out.write(f'<table name="Reactions"><obj><r h="Reactions">{header}' + f"<row>{row}</row>" * 50
                  + "</r></obj></table>\n</project>\n")


def columns(result, tag_h, tag_row):
    header = result.find(tag_h)
    names = {cell.tag.rsplit("}", 1)[-1].replace("h", "p"): cell.get("t") for cell in header}
    out = {name: [] for name in names.values()}
    for row in result.findall(tag_row):
        values = {key: None for key in names}
        for cell in row:
            values[cell.tag.rsplit("}", 1)[-1]] = cell.get("v")
        for key, value in values.items():
            out[names[key]].append(value)
    return out


def with_elementtree(path, name):
    with open(path, "rb") as f:
        for _, elem in ET.iterparse(f, events=("end",)):
            tag = elem.tag
            if tag.endswith("}table") or tag == "table":  # a table in any namespace
                if elem.get("name") == name:
                    return {r.get("h"): columns(r, Q + "h", Q + "row") for r in elem.find(Q + "obj")}
                elem.clear()


def with_lxml(path, name):
    with open(path, "rb") as f:
        for _, elem in etree.iterparse(f, events=("end",), tag=Q + "table"):
            if elem.get("name") == name:
                return {r.get("h"): columns(r, Q + "h", Q + "row") for r in elem.find(Q + "obj")}
            elem.clear()
            while elem.getprevious() is not None:
                del elem.getparent()[0]


def with_kit(path, name):
    with open(path, "rb") as f:
        return OutputFileParser.get_result(f, name)


def rotating(readers, rounds):
    """Median seconds of each reader, run in turns: each round runs every reader once, the
    first one of a round being the next one of the list."""
    times = [[] for _ in readers]
    for r in range(rounds):
        for k in range(len(readers)):
            i = (r + k) % len(readers)
            times[i].append(timed(*readers[i])[0])
    return [statistics.median(t) for t in times]


def read_tables(folder):
    sizes = (1, 10, 100)  # MB
    kit_times = []
    for mb in sizes:
        path = os.path.join(folder, f"output-{mb}.xml")
        write_document(path, mb << 20)
        size = os.path.getsize(path) / (1 << 20)
        readers = [(with_kit, path, "Reactions"), (with_elementtree, path, "Reactions"),
                   (with_lxml, path, "Reactions")]
        results = [fn(*args) for fn, *args in readers]  # untimed: the same table from each
        assert results[0] == results[1] == results[2] and results[0]
        kit, et, lx = rotating(readers, rounds=7 if mb < 100 else 3)
        kit_times.append(kit)
        label = f"one table of a {size:.0f} MB output XML"
        _compare.report(label + ", vs ElementTree", kit, et, "ElementTree iterparse", 1.0)
        _compare.report(label + ", vs lxml", kit, lx, "lxml iterparse", 1.0)
        os.remove(path)
    _compare.report_growth("one table, per MB", sizes, kit_times)


def main():
    for n in (10_000, 30_000, 100_000):
        t, description = timed(build, n)
        assert len(description["beams"]) == n
        print(f"{f'model of {n:,} nodes and beams':40s} {t * 1e3:8.1f} ms  {t / (2 * n) * 1e6:6.2f} us per object")
    with tempfile.TemporaryDirectory() as folder:
        read_tables(folder)


if __name__ == "__main__":
    main()
