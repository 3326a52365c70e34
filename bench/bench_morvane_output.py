"""Morvane version-19 output file: the kit's reader against a plain regex reader.

The anchor reads the file as an app would without the kit, the fastest plain way: the reader's
table pattern in re, one regex that cuts each row into its values (quoted values whole, as the
reader's shell-style rule keeps them), and pandas for the frames, as the kit gives them. Both get
the file's text, read beforehand, and give equal frames (checked). They run in alternating
rounds (medians). Ratio = kit / anchor; goal <= 0.5. Three sizes show the growth. The reading
with shlex (non-POSIX) in place of the row regex is shown once, for reference.
"""
import io
import random
import re
import shlex
import os
import sys
import time

import pandas as pd

sys.path.insert(0, os.path.dirname(__file__))

from _compare import alternating, report, report_growth  # noqa: E402
from lumora.external import morvane as mv  # noqa: E402

NL = r"(?:\r\n|\n|\r)"
TABLE = re.compile(r"\[(?P<name>.*?)\]" + NL + r"\[TABLE\]" + NL + r"\[COLUMN INDICATION\]" + NL +
                   r"(?P<columns>.*?)" + NL + r"\[END OF COLUMN INDICATION\]" + NL + r"\[DATA\]" + NL +
                   r"(?P<data>.*?)" + NL + r"\[END OF DATA\]" + NL + r"\[END OF TABLE\]" + NL +
                   r"\[END OF (?P=name)\]" + NL, re.DOTALL)
OUTPUT = re.compile(r"\[END OF INPUT DATA\]" + NL + r"\[DUMPFILE( OUTPUT)?\]" + NL + r"(?P<data>.*?)" + NL +
                    r"\[END OF DUMPFILE( OUTPUT)?\]", re.DOTALL)


# A value: a run from a quote to the same quote, or a run of other characters than blanks.
WORD = re.compile(r"'[^']*'|\"[^\"]*\"|[^ \t]+")


def numeric(column):
    try:
        return pd.to_numeric(column)
    except (ValueError, TypeError):
        return column


def anchor(text, split=WORD.findall):
    data = OUTPUT.search(text)["data"] + "\n"
    tables = {}
    for m in TABLE.finditer(data):
        rows = [split(line) for line in m["data"].splitlines()]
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


def shlex_split(line):
    return shlex.split(line, posix=False)


def main():
    sizes, kit_times, anchor_times = (1, 3, 9), [], []
    for megabytes in sizes:
        text = output_file(megabytes)
        kit_tables = mv.OutputFileParser(io.StringIO(text)).results()
        reference = anchor(text)
        assert list(kit_tables) == list(reference)
        assert all(kit_tables[k].equals(reference[k]) for k in reference)
        k, a = alternating(lambda: mv.OutputFileParser(io.StringIO(text)).results(), lambda: anchor(text), rounds=5,
                           budget=0.2)
        kit_times.append(k)
        anchor_times.append(a)
        report(f"version 19 output, {len(text) / 1e6:.1f} MB ({len(reference)} tables)", k, a, "re+pandas", 0.5)
        if megabytes == sizes[0]:
            start = time.perf_counter()
            anchor(text, shlex_split)
            report(f"version 19 output, {len(text) / 1e6:.1f} MB, rows by shlex (once)", k,
                   time.perf_counter() - start, "shlex")
    report_growth("version 19 output", [round(t * 1e6) for t in sizes], kit_times, anchor_times, "re")


if __name__ == "__main__":
    main()
