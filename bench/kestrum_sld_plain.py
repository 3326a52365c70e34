"""A pure-Python reading of the Kestrum result file (.sld) with `re`, by the reader's rules.

The same patterns, the same steps and the same refusals as the kit's OutputFileParser (rows of
the width of their header, every block marker opening its block), written the way a user
would with `re`, `str.splitlines`, `str.split` and `float`.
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
