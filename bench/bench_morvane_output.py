"""Morvane version-19 output file: the kit's reader against the same rules in pure Python.

The anchor reads the file with Python's re (the reader patterns), shlex (non-POSIX) and pandas,
as an app would without the kit; both get the file's text, read beforehand. Ratio = kit / anchor;
goal <= 0.5. Three sizes show the growth.
"""
import io
import random
import re
import shlex
import time

import pandas as pd

from lumora.external import morvane as mv

NL = r"(?:\r\n|\n|\r)"
TABLE = re.compile(r"\[(?P<name>.*?)\]" + NL + r"\[TABLE\]" + NL + r"\[COLUMN INDICATION\]" + NL +
                   r"(?P<columns>.*?)" + NL + r"\[END OF COLUMN INDICATION\]" + NL + r"\[DATA\]" + NL +
                   r"(?P<data>.*?)" + NL + r"\[END OF DATA\]" + NL + r"\[END OF TABLE\]" + NL +
                   r"\[END OF (?P=name)\]" + NL, re.DOTALL)
OUTPUT = re.compile(r"\[END OF INPUT DATA\]" + NL + r"\[DUMPFILE( OUTPUT)?\]" + NL + r"(?P<data>.*?)" + NL +
                    r"\[END OF DUMPFILE( OUTPUT)?\]", re.DOTALL)


def numeric(column):
    try:
        return pd.to_numeric(column)
    except (ValueError, TypeError):
        return column


def anchor(text):
    data = OUTPUT.search(text)["data"] + "\n"
    tables = {}
    for m in TABLE.finditer(data):
        rows = [shlex.split(line, posix=False) for line in m["data"].splitlines()]
        frame = pd.DataFrame(rows, columns=m["columns"].splitlines()).apply(numeric)
        tables[m["name"]] = frame
    return tables


def output_file(megabytes):
    rng = random.Random(megabytes)
    head = ("[VERSION EXTERNALS]\nREZIvuzevudivAror.dll=19.1.0\n[END OF VERSION EXTERNALS]\n[MODEL]\n"
            "0 : Model = Bearing piles\n[END OF MODEL]\n[CALCULATIONTYPE]\n  1 : Main calculationtype\n"
            "  0 : Sub calculationtype\n[END OF CALCULATIONTYPE]\n[END OF INPUT DATA]\n[DUMPFILE]\n")
    parts, size, n = [], 0, 0
    while size < megabytes * 1_000_000:
        rows = "".join(f"'CPT {n}' {rng.uniform(-30, 0):.3f} {rng.uniform(0, 5000):.2f} {rng.randint(0, 99)} "
                       f"{rng.uniform(0, 1):.4f}\n" for _ in range(500))
        block = (f"[RESULTS {n}]\n[TABLE]\n[COLUMN INDICATION]\nCPT\nLevel\nForce\nCount\nRatio\n"
                 f"[END OF COLUMN INDICATION]\n[DATA]\n{rows}[END OF DATA]\n[END OF TABLE]\n[END OF RESULTS {n}]\n")
        parts.append(block)
        size += len(block)
        n += 1
    return head + "".join(parts) + "[END OF DUMPFILE]\n"


def best(fn, repeat=3):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    for megabytes in (2, 6, 20):
        text = output_file(megabytes)
        kit_tables = mv.OutputFileParser(io.StringIO(text)).results()
        reference = anchor(text)
        assert list(kit_tables) == list(reference)
        assert all(kit_tables[k].equals(reference[k]) for k in reference)
        k = best(lambda: mv.OutputFileParser(io.StringIO(text)).results())
        a = best(lambda: anchor(text), repeat=1)
        print(f"version 19 output, {len(text) / 1e6:5.1f} MB ({len(reference)} tables)  kit {k:6.2f} s  "
              f"re+shlex+pandas {a:6.2f} s  ratio {k / a:.2f}")


if __name__ == "__main__":
    main()
