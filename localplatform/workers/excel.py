"""The Excel worker of the queue "excel".

It writes the job's input cells into the workbook with openpyxl, evaluates the workbook with the
``formulas`` engine and answers the values of the output cells and the filled workbook. Macros
are not run: the local worker has no Excel. Version 1 jobs get every value as text, version 2
jobs each value in its cell's type (dates as RFC 3339 text).

The queue is scripted at every reset; ``script(platform, old=False, **worker_options)`` scripts
it again: ``old=True`` plays a worker of the older kind, which answers under "result" and refuses
input values that are not text. Tests may also script the queue with ``platform.workers.script``
for canned answers.
"""

import base64
import datetime

from ..addons import _workbooks as wb
from ..addons._workbooks import ServiceError

QUEUE = "excel"


def _text_to_value(value):
    """Text as Excel reads a typed-in value: numbers and TRUE/FALSE become values."""
    if not isinstance(value, str):
        return value
    if value.upper() in ("TRUE", "FALSE"):
        return value.upper() == "TRUE"
    for kind in (int, float):
        try:
            return kind(value)
        except ValueError:
            pass
    return value


def _as_text(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "TRUE" if value else "FALSE"
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return str(value)


def _typed(value):
    if isinstance(value, (datetime.datetime, datetime.date)):
        moment = value if isinstance(value, datetime.datetime) else datetime.datetime(value.year, value.month, value.day)
        return moment.strftime("%Y-%m-%dT%H:%M:%SZ")
    return value


class _Failure(Exception):
    pass


def _fill(workbook, inputs, old):
    for cell in inputs.get("named_cells", []):
        name, value = cell.get("name"), cell.get("value")
        if old and not isinstance(value, str):
            raise _Failure(f"Filling named cell {name} failed: the value must be text")
        try:
            worksheet, coordinate = wb.named_cell(workbook, name)
            wb.write(worksheet, coordinate, _text_to_value(value))
        except ServiceError as error:
            raise _Failure(f"Filling named cell {name} failed: {error.message}") from None
    for cell in inputs.get("direct_cells", []):
        address = (cell.get("sheet_name"), cell.get("column"), cell.get("row"))
        value = cell.get("value")
        if old and not isinstance(value, str):
            raise _Failure(f"Filling direct cell {address} failed: the value must be text")
        try:
            worksheet = wb.sheet(workbook, address[0])
            wb.write(worksheet, wb.coordinate(address[1], address[2]), _text_to_value(value))
        except ServiceError as error:
            raise _Failure(f"Filling direct cell {address} failed: {error.message}") from None


def run(job, old=False):
    """The worker's answer for a job."""
    content = job.content or {}
    cells = {"success": False}
    answer = {"result" if old else "result_v2": cells, "warning_message": "", "error_message": ""}
    try:
        workbook = wb.open_workbook(base64.b64decode(content.get("template", "")))
        _fill(workbook, content.get("input", {}), old)
        filled = wb.save_workbook(workbook)
        evaluation = wb.Evaluation(filled)
        form = _typed if content.get("version") == 2 and not old else _as_text
        output = content.get("output", {})
        named = [{"name": c.get("name"), "value": form(evaluation.named(c.get("name")))}
                 for c in output.get("named_cells", [])]
        direct = [{**{k: c.get(k) for k in ("sheet_name", "row", "column")},
                   "value": form(evaluation.direct(c.get("sheet_name"), c.get("column"), c.get("row")))}
                  for c in output.get("direct_cells", [])]
    except (_Failure, ServiceError) as error:
        answer["error_message"] = str(error)
        return answer
    cells.update(success=True, filled_template=base64.b64encode(filled).decode(), named_cells=named,
                 direct_cells=direct)
    return answer


def script(platform, old=False, **options):
    """Scripts the queue with the local Excel worker; returns the queue's ``Worker``."""
    return platform.workers.script(QUEUE, result=lambda job: run(job, old=old), **options)


def install(platform):
    script(platform)
    return []


def reset(platform):
    script(platform)
