"""Synthetic Kestrum result files (.sld), written with LF and turned into other line ends."""

import itertools


def coordinates(x=1.5, z=-2.0):
    return f"     {x:.3f}  =  X co-ordinate\n    {z:.3f}  =  Z co-ordinate"


def numbers_block(name, values, first="   {n} = Number of items"):
    lines = [f"[{name}]", first.format(n=len(values))] + [f"  {v}" for v in values] + [f"[End of {name}]"]
    return "\n".join(lines)


def stresses(columns, rows):
    lines = ["[Stresses]", "[Column Indication]", *columns, "[End of Column Indication]", "[Stress Data]",
             f"   {len(rows)} = Depth step count", *(" ".join(map(str, r)) for r in rows),
             "[End of Stress Data]", "[End of Stresses]"]
    return "\n".join(lines)


def time_settlement(rows, time_steps=None, load_steps=1):
    time_steps = len(rows) if time_steps is None else time_steps
    lines = ["[Time-Settlement per Load]", f"      {time_steps} = Time step count ",
             f"        {load_steps} = Load step count ", *("   ".join(map(str, r)) for r in rows),
             "[End of Time-Settlement per Load]"]
    return "\n".join(lines)


def time_block(time, rows):
    lines = ["[Vertical Data at Time]", f"   {time} = Time in days", *(" ".join(map(str, r)) for r in rows),
             "[End of Vertical Data at Time]"]
    return "\n".join(lines)


def time_dependent(columns, *blocks):
    lines = ["[Time-dependent Data]", "[Column Indication]", *columns, "[End of Column Indication]", *blocks,
             "[End of Time dependent Data]"]
    return "\n".join(lines)


def vertical(*parts):
    return "\n".join(["[Vertical]", *parts, "[End of Vertical]"])


def full_vertical(x=1.5, z=-2.0):
    return vertical(
        coordinates(x, z),
        numbers_block("Depths", [0.0, -1.0, -2.0]),
        numbers_block("Leakages", [0.5]),
        numbers_block("Drained Layers", [1.0, 0.0]),
        stresses(["Depth", "Initial total stress"], [(0.0, 0.0), (-1.0, 18.0)]),
        time_settlement([(0.0, 0.0), (10.0, 0.05)]),
        time_dependent(["Depth", "Settlement"], time_block("10.000", [(0.0, 0.05), (-1.0, 0.04)]),
                       time_block("20.000", [(0.0, 0.06), (-1.0, 0.05)])),
    )


FULL_VERTICAL = {
    "coordinates": {"x": 1.5, "z": -2.0},
    "depths": [0.0, -1.0, -2.0],
    "leakages": [0.5],
    "drained_layers": [1.0, 0.0],
    "stresses": {"Depth": [0.0, -1.0], "Initial total stress": [0.0, 18.0]},
    "time_settlement_per_load": {"load_step_count": 1, "time_step_count": 2, "time": [0.0, 10.0],
                                 "load_1": [0.0, 0.05]},
    "vertical_data": {10.0: {"Depth": [0.0, -1.0], "Settlement": [0.05, 0.04]},
                      20.0: {"Depth": [0.0, -1.0], "Settlement": [0.06, 0.05]}},
}


def residuals(columns, rows, count=None):
    lines = ["[RESIDUAL SETTLEMENTS]", "[Column Indication]", *columns, "[End of Column Indication]",
             "[DATA COUNT]", f"  {len(rows) if count is None else count}", "[END OF DATA COUNT]",
             "[RESIDUAL SETTLEMENT DATA]", *(" ".join(map(str, r)) for r in rows),
             "[END OF RESIDUAL SETTLEMENT DATA]"]
    return "\n".join(lines)


def results(*parts):
    return "\n".join(["[Results]", *parts, "[End of Results]"])


def sld(results_text, file_name=r"C:\calc\dike.sld"):
    header = ["[Kestrum output]", f"FILENAME        : {file_name}", "[Input Data]", "  some echo of the input",
              "[End of Input Data]"]
    return "\n".join(header) + "\n" + results_text + "\n[Calculation ended]\n"


LINE_ENDS = {"LF": "\n", "CRLF": "\r\n", "CR": "\r", "mixed": None}


def with_line_ends(text, kind):
    """The LF text with the line ends of `kind`; "mixed" cycles through CR LF, LF and CR."""
    if LINE_ENDS[kind] is not None:
        return text.replace("\n", LINE_ENDS[kind])
    ends = itertools.cycle(["\r\n", "\n", "\r"])
    pieces = text.split("\n")
    return pieces[0] + "".join(next(ends) + piece for piece in pieces[1:])
