"""Brenko model builder and output reader (one run).

Model: building and serialising a model of n nodes and n beams, at three sizes (time per
object shows the growth). Output: reading one table from a 100 MB output XML (the table last,
so that the whole document is scanned) with the kit's reader, against ElementTree's and
lxml's iterparse doing the same (clearing every table passed over); the document is written
untimed, once, into a temporary folder.
"""
import os
import tempfile
import time
import xml.etree.ElementTree as ET

from lxml import etree

from lumora.external.brenko.brenko import Material, Model, OutputFileParser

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
            if elem.tag.rsplit("}", 1)[-1] == "table":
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


def main():
    for n in (10_000, 30_000, 100_000):
        t, description = timed(build, n)
        assert len(description["beams"]) == n
        print(f"{f'model of {n:,} nodes and beams':40s} {t * 1e3:8.1f} ms  {t / (2 * n) * 1e6:6.2f} us per object")
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "output.xml")
        write_document(path, 100 << 20)
        size = os.path.getsize(path) / (1 << 20)
        kit_t, kit = timed(with_kit, path, "Reactions")
        et_t, et = timed(with_elementtree, path, "Reactions")
        lx_t, lx = timed(with_lxml, path, "Reactions")
        assert kit == et == lx
        label = f"one table of a {size:.0f} MB output XML"
        print(f"{label:40s} kit {kit_t * 1e3:8.1f} ms  ElementTree {et_t * 1e3:8.1f} ms  ratio {kit_t / et_t:.2f}")
        print(f"{'':40s} kit {kit_t * 1e3:8.1f} ms  lxml        {lx_t * 1e3:8.1f} ms  ratio {kit_t / lx_t:.2f}")


if __name__ == "__main__":
    main()
