"""Pure-Python readings of the Kestrum result file (.sld), as a user would write them.

`split_read` walks the lines with `str.splitlines`, `str.split` and `float`: the fastest plain
reading of the files the program writes, and the bench's anchor. `read` applies the reader's
patterns with `re`, by the same steps (shown beside it for reference).
"""

import re

LE = r"(?:\r\n|\n|\r)"
RESULTS = re.compile(r"\[Results\]" + LE + r"(?P<results>.*?)" + LE + r"\[End of Results\]", re.DOTALL)
VERTICAL = re.compile(r"\[Vertical\]" + LE + r"(?P<results>.*?)" + LE + r"\[End of Vertical\]", re.DOTALL)
COORDINATE = re.compile(r"(?P<coordinate>[^\r\n]*?)\s+=\s+ (?P<axes>[X|Z])\sco-ordinate")
TIME_SETTLEMENT = re.compile(
    r"\[Time-Settlement per Load\]" + LE + r"\s*(?P<time_step_count>\d+)\s+=\s+Time\sstep\scount\s*" + LE +
    r"\s*(?P<load_step_count>\d+)\s+=\s+Load\sstep\scount\s*" + LE + r"(?P<data>.*?)" + LE +
    r"\[End of Time-Settlement per Load\]", re.DOTALL)
DEPTHS, LEAKAGES, DRAINED = (
    re.compile(rf"\[{name}\]" + LE + r"(?P<data>.*?)" + LE + rf"\[End of {name}\]" + LE, re.DOTALL)
    for name in ("Depths", "Leakages", "Drained Layers"))
STRESSES = re.compile(
    r"\[Stresses\]" + LE + r"\[Column Indication\]" + LE + r"(?P<headers>.*?)" + LE + r"\[End of Column Indication\]" +
    LE + r"\[Stress Data\]" + LE + r"\s*[0-9]+\s+=\s+Depth step count" + LE + r"(?P<data>.*?)" + LE +
    r"\[End of Stress Data\]" + LE + r"\[End of Stresses\]", re.DOTALL)
TIME_DEPENDENT = re.compile(
    r"\[Time-dependent Data\]" + LE + r"\[Column Indication\]" + LE + r"(?P<headers>.*?)" + LE +
    r"\[End of Column Indication\]" + LE + r"(?P<data>.*?)" + LE + r"\[End of Time dependent Data\]", re.DOTALL)
AT_TIME = re.compile(
    r"\[Vertical Data at Time\]" + LE + r"\s*(?P<time>\d+\.\d+)\s+=\s+Time\sin\sdays" + LE + r"(?P<data>.*?)" + LE +
    r"\[End of Vertical Data at Time\]", re.DOTALL)
RESIDUAL = re.compile(
    r"\[RESIDUAL SETTLEMENTS\]" + LE + r"\[Column Indication\]" + LE + r"(?P<headers>.*?)" + LE +
    r"\[End of Column Indication\]" + LE + r"\[DATA COUNT\]" + LE + r".*?" + LE + r"\[END OF DATA COUNT\]" + LE +
    r"\[RESIDUAL SETTLEMENT DATA\]" + LE + r"(?P<data>.*?)" + LE + r"\[END OF RESIDUAL SETTLEMENT DATA\]", re.DOTALL)


def _block(pattern, marker, text):
    match = pattern.search(text)
    at = text.find(marker)
    if at >= 0 and (match is None or match.start() != at):
        raise ValueError(f"the block opened by {marker} cannot be read")
    return match


def _table(names, data):
    rows = [line.split() for line in data.splitlines()]
    for row in rows:
        if len(row) != len(names):
            raise ValueError(f"the row has {len(row)} fields where the column indication names {len(names)}")
    return {name: [float(row[k]) for row in rows] for k, name in enumerate(names)}


def _lines(pattern, marker, text):
    match = _block(pattern, marker, text)
    return match.group("data").splitlines()[1:] if match else []


def parse_vertical(vertical):
    coordinates = {}
    for match in COORDINATE.finditer(vertical):
        coordinates[match.group("axes").lower()] = float(match.group("coordinate"))
    depths = _lines(DEPTHS, "[Depths]", vertical)
    leakages = _lines(LEAKAGES, "[Leakages]", vertical)
    drained = _lines(DRAINED, "[Drained Layers]", vertical)
    match = _block(STRESSES, "[Stresses]", vertical)
    stresses = _table(match.group("headers").splitlines(), match.group("data")) if match else {}
    settlement = {}
    match = _block(TIME_SETTLEMENT, "[Time-Settlement per Load]", vertical)
    if match:
        rows = [[float(v) for v in line.split()] for line in match.group("data").splitlines()]
        if not rows or not rows[0] or any(len(row) != len(rows[0]) for row in rows):
            raise ValueError("the Time-Settlement per Load rows differ in width")
        columns = list(zip(*rows))
        settlement = {"load_step_count": int(match.group("load_step_count")),
                      "time_step_count": int(match.group("time_step_count")), "time": list(columns[0])}
        for k in range(1, len(columns)):
            settlement[f"load_{k}"] = list(columns[k])
    match = _block(TIME_DEPENDENT, "[Time-dependent Data]", vertical)
    names, body = (match.group("headers").splitlines(), match.group("data")) if match else ([], "")
    vertical_data = {}
    for block in AT_TIME.finditer(body):
        vertical_data[float(block.group("time"))] = _table(names, block.group("data"))
    if body.count("[Vertical Data at Time]") != len(vertical_data):
        raise ValueError("a time block cannot be read")
    return {"coordinates": coordinates, "depths": [float(v) for v in depths],
            "leakages": [float(v) for v in leakages], "drained_layers": [float(v) for v in drained],
            "stresses": stresses, "time_settlement_per_load": settlement, "vertical_data": vertical_data}


def parse_residuals(results):
    match = _block(RESIDUAL, "[RESIDUAL SETTLEMENTS]", results)
    out = {}
    if not match:
        return out
    names = match.group("headers").splitlines()[1:]
    for line in match.group("data").splitlines():
        fields = line.split()
        if len(fields) != len(names) + 1:
            raise ValueError("a residual settlement row has the wrong width")
        columns = out.setdefault(int(fields[0]), {})
        for k, name in enumerate(names, 1):
            columns.setdefault(name, []).append(float(fields[k]))
    return out


def read(text):
    """(vertical results, residual times) of a whole .sld text."""
    results = RESULTS.search(text).group(0)
    verticals = {}
    for number, match in enumerate(VERTICAL.finditer(results), 1):
        verticals[number] = parse_vertical(match.group(0))
    if results.count("[Vertical]") != len(verticals):
        raise ValueError("a vertical block cannot be read")
    return verticals, parse_residuals(results)


# ---------------------------------------------------------------------------------
# The same reading with str.splitlines and str.split alone: a walk over the lines, as an app
# would write it for files the program writes (markers on their own lines).

def _columns(names, rows):
    values = [list(map(float, line.split()[:len(names)])) for line in rows]
    return {name: [row[k] for row in values] for k, name in enumerate(names)}


def _until(lines, i, end):
    j = lines.index(end, i)
    return lines[i:j], j + 1


def split_vertical(lines):
    out = {"coordinates": {}, "depths": [], "leakages": [], "drained_layers": [], "stresses": {},
           "time_settlement_per_load": {}, "vertical_data": {}}
    i, n = 0, len(lines)
    while i < n:
        line = lines[i]
        i += 1
        if line.endswith(" co-ordinate"):
            fields = line.split()
            out["coordinates"][fields[2].lower()] = float(fields[0])
        elif line in ("[Depths]", "[Leakages]", "[Drained Layers]"):
            body, i = _until(lines, i, "[End of " + line[1:])
            out[line[1:-1].lower().replace(" ", "_")] = [float(v) for v in body[1:]]
        elif line == "[Stresses]":
            names, i = _until(lines, i + 1, "[End of Column Indication]")
            rows, i = _until(lines, i + 2, "[End of Stress Data]")
            out["stresses"] = _columns(names, rows)
        elif line == "[Time-Settlement per Load]":
            time_steps, load_steps = int(lines[i].split()[0]), int(lines[i + 1].split()[0])
            rows, i = _until(lines, i + 2, "[End of Time-Settlement per Load]")
            columns = list(zip(*[list(map(float, row.split())) for row in rows]))
            settlement = {"load_step_count": load_steps, "time_step_count": time_steps, "time": list(columns[0])}
            for k in range(1, len(columns)):
                settlement[f"load_{k}"] = list(columns[k])
            out["time_settlement_per_load"] = settlement
        elif line == "[Time-dependent Data]":
            names, i = _until(lines, i + 1, "[End of Column Indication]")
            while lines[i] == "[Vertical Data at Time]":
                time = float(lines[i + 1].split()[0])
                rows, i = _until(lines, i + 2, "[End of Vertical Data at Time]")
                out["vertical_data"][time] = _columns(names, rows)
    return out


def split_read(text):
    """(vertical results, residual times) of a whole .sld text, read line by line."""
    lines = text.splitlines()
    start = lines.index("[Results]")
    results, _ = _until(lines, start + 1, "[End of Results]")
    verticals, residuals, i = {}, {}, 0
    while i < len(results):
        line = results[i]
        i += 1
        if line == "[Vertical]":
            block, i = _until(results, i, "[End of Vertical]")
            verticals[len(verticals) + 1] = split_vertical(block)
        elif line == "[RESIDUAL SETTLEMENTS]":
            names, i = _until(results, i + 1, "[End of Column Indication]")
            _, i = _until(results, i, "[END OF DATA COUNT]")
            rows, i = _until(results, i + 1, "[END OF RESIDUAL SETTLEMENT DATA]")
            for row in rows:
                fields = row.split()
                columns = residuals.setdefault(int(fields[0]), {})
                for k, name in enumerate(names[1:], 1):
                    columns.setdefault(name, []).append(float(fields[k]))
    return verticals, residuals
