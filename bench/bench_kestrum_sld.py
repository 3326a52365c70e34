"""Kestrum result file (.sld): the kit's OutputFileParser against plain Python readings.

A synthetic result file of N verticals, each with 50 time blocks of 100 rows of 6 columns (plus
co-ordinates, depths, stresses and settlement per load) and a residual settlements table, CR LF
line ends. The kit side makes the parser from the file's text and reads vertical_results and
residual_times; the anchor is the fastest plain reading a user would write, a walk over
`str.splitlines()` with `str.split` and `float` (bench/kestrum_sld_plain.py `split_read`), given
the same text, ready and untimed. Both give equal maps (checked). Kit and anchor run in
alternating rounds (medians). Ratio = kit / anchor; goal <= 1.0 (the kit no slower than the
plain walk) at every size; growth per vertical at three sizes. The reading with the reader's
patterns in `re` is shown on a line of its own, once, for reference.
"""

import io
import os
import random
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))

import kestrum_sld_plain as plain  # noqa: E402
from _compare import alternating, report, report_growth  # noqa: E402
from lumora.external.kestrum import OutputFileParser  # noqa: E402

TIMES, ROWS = 50, 100
COLUMNS = ["Depth", "Settlement", "Effective stress", "Hydraulic head", "Excess pore pressure", "Degree"]
GOAL = 1.0


def vertical(rng, number):
    out = ["[Vertical]", f"     {number * 1.5:.3f}  =  X co-ordinate", "    -2.000  =  Z co-ordinate",
           "[Depths]", f"   {ROWS} = Depth count"]
    out += [f"   {-0.1 * i:.6f}" for i in range(ROWS)]
    out += ["[End of Depths]", "[Stresses]", "[Column Indication]", "Depth", "Initial total stress",
            "Initial effective stress", "[End of Column Indication]", "[Stress Data]", f"   {ROWS} = Depth step count"]
    out += [f"  {-0.1 * i:12.6f}  {rng.uniform(0, 200):14.6f}  {rng.uniform(0, 100):14.6f}" for i in range(ROWS)]
    out += ["[End of Stress Data]", "[End of Stresses]", "[Time-Settlement per Load]",
            f"      {TIMES} = Time step count ", "        1 = Load step count "]
    out += [f"   {t * 10.0:14.6f}   {rng.uniform(0, 1):16.10f}" for t in range(TIMES)]
    out += ["[End of Time-Settlement per Load]", "[Time-dependent Data]", "[Column Indication]", *COLUMNS,
            "[End of Column Indication]"]
    for t in range(TIMES):
        out += ["[Vertical Data at Time]", f"   {t * 10.0:.3f} = Time in days"]
        out += ["  ".join(f"{rng.uniform(-100, 100):14.6e}" for _ in COLUMNS) for _ in range(ROWS)]
        out.append("[End of Vertical Data at Time]")
    out += ["[End of Time dependent Data]", "[End of Vertical]"]
    return out


def result_file(verticals):
    rng = random.Random(verticals)
    lines = ["[Kestrum output]", r"FILENAME        : C:\calc\bench.sld", "[Results]"]
    for n in range(1, verticals + 1):
        lines += vertical(rng, n)
    lines += ["[RESIDUAL SETTLEMENTS]", "[Column Indication]", "Vertical", "Time", "Settlement",
              "[End of Column Indication]", "[DATA COUNT]", f"  {verticals * 5}", "[END OF DATA COUNT]",
              "[RESIDUAL SETTLEMENT DATA]"]
    lines += [f"  {n}  {t * 100.0:10.3f}  {rng.uniform(0, 1):10.6f}" for n in range(1, verticals + 1) for t in range(5)]
    lines += ["[END OF RESIDUAL SETTLEMENT DATA]", "[End of Results]", "[Calculation ended]"]
    return "\r\n".join(lines) + "\r\n"


def main():
    sizes, kit_times, anchor_times = (10, 30, 90), [], []
    for verticals in sizes:
        text = result_file(verticals)

        def kit():
            parser = OutputFileParser(io.StringIO(text))
            return parser.vertical_results, parser.residual_times

        expected = plain.split_read(text)
        assert kit() == expected
        k, a = alternating(kit, lambda: plain.split_read(text), rounds=5, budget=0.2)
        kit_times.append(k)
        anchor_times.append(a)
        report(f"sld read, {verticals} verticals ({len(text) / 1e6:.1f} MB)", k, a, "split", GOAL)
    # The patterns in re take about a hundred times as long: one vertical is enough to show it.
    text = result_file(1)
    parser_time = time.perf_counter()
    parser = OutputFileParser(io.StringIO(text))
    got = parser.vertical_results, parser.residual_times
    parser_time = time.perf_counter() - parser_time
    start = time.perf_counter()
    assert plain.read(text) == got
    report("sld read, 1 vertical, against the patterns in re (once)", parser_time, time.perf_counter() - start, "re")
    report_growth("sld read", sizes, kit_times, anchor_times, "split")


if __name__ == "__main__":
    main()
