"""Kestrum result file (.sld): the kit's OutputFileParser against a pure-Python `re` reading.

A synthetic result file of N verticals, each with 50 time blocks of 100 rows of 6 columns (plus
co-ordinates, depths, stresses and settlement per load) and a residual settlements table. The
kit side makes the parser from the file's text and reads vertical_results and residual_times;
the anchor is bench/kestrum_sld_plain.py, the same rules written with re, str.split and float,
given the same text. A second read of the kit's properties (the maps kept from the first) is
shown on its own line. Ratio = kit / anchor; goal <= 0.3 at 100 verticals; growth at three sizes.
Most of the anchor's time goes to the co-ordinate pattern, whose lazy start re tries at every
position of a vertical block; the kit finds the same matches from their "co-ordinate" words.
"""

import io
import os
import random
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))

import kestrum_sld_plain as plain  # noqa: E402
from lumora.external.kestrum import OutputFileParser  # noqa: E402

TIMES, ROWS = 50, 100
COLUMNS = ["Depth", "Settlement", "Effective stress", "Hydraulic head", "Excess pore pressure", "Degree"]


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


def best(fn, repeat=3):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    for verticals in (25, 50, 100):
        text = result_file(verticals)

        def kit():
            parser = OutputFileParser(io.StringIO(text))
            return parser.vertical_results, parser.residual_times

        assert kit() == plain.read(text)
        parser = OutputFileParser(io.StringIO(text))
        parser.vertical_results
        t_kit, t_plain = best(kit), best(lambda: plain.read(text), repeat=1)
        t_again = best(lambda: parser.vertical_results)
        size = len(text) / 1e6
        print(f"sld read  {verticals:4d} verticals ({size:6.1f} MB): kit {t_kit * 1e3:8.1f} ms  "
              f"re {t_plain * 1e3:8.1f} ms  ratio {t_kit / t_plain:5.3f}  (goal <= 0.3)")
        print(f"sld again {verticals:4d} verticals             : kit {t_again * 1e3:8.1f} ms  "
              f"ratio {t_again / t_plain:5.3f} against a first reading with re")


if __name__ == "__main__":
    main()
