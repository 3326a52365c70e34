"""Spreadsheet services: evaluation (``evaluatespreadsheet/v3/jobs/``) and filling
(``fillspreadsheet/v2/jobs/``).

Both download the workbook from the request's "download_url". Evaluation enters the "input"
values in the workbook's defined names, evaluates it with the ``formulas`` engine and answers
{"output": {name: value}} for every other defined name; with "include_filled_file" it uploads
the workbook with the inputs entered. Filling writes "named_cells", "direct_cells" and
"cell_ranges" with openpyxl and uploads the filled workbook. The filled workbook goes to
"result_upload_url" with the form fields of "result_upload_fields". Failures answer 400
{"error_type", "message"}: "InvalidInputError" for a bad workbook, name, sheet or address,
"TypeError" for a value that cannot go into a cell.
"""

from werkzeug.routing import Rule

from . import _workbooks as wb
from ._workbooks import ServiceError


def _enter_inputs(workbook, inputs):
    for name, value in inputs.items():
        worksheet, coordinate = wb.named_cell(workbook, name)
        wb.write(worksheet, coordinate, value)


def evaluate(platform, request):
    try:
        body = wb.json_body(request)
        inputs = wb.member(body, "input", dict)
        content = wb.download(wb.member(body, "download_url", str))
        workbook = wb.open_workbook(content)
        _enter_inputs(workbook, inputs)  # checks every name before the evaluation
        evaluation = wb.Evaluation(content, inputs)
        output = {name: evaluation.named(name) for name in evaluation.output_names(inputs)}
        if body.get("include_filled_file"):
            wb.upload(wb.member(body, "result_upload_url", str), wb.member(body, "result_upload_fields"),
                      wb.save_workbook(workbook))
    except ServiceError as error:
        return wb.error_answer(platform, error)
    return platform.json_response({"output": output})


def fill(platform, request):
    try:
        body = wb.json_body(request)
        named_cells = wb.member(body, "named_cells", dict)
        direct_cells = wb.member(body, "direct_cells", list)
        cell_ranges = wb.member(body, "cell_ranges", list)
        workbook = wb.open_workbook(wb.download(wb.member(body, "download_url", str)))
        for name, entry in named_cells.items():
            worksheet, coordinate = wb.named_cell(workbook, name)
            wb.write(worksheet, coordinate, wb.member(entry, "value"))
        for cell in direct_cells:
            worksheet = wb.sheet(workbook, wb.member(cell, "sheet_name"))
            wb.write(worksheet, wb.coordinate(wb.member(cell, "column"), wb.member(cell, "row")),
                     wb.member(cell, "value"))
        for cell_range in cell_ranges:
            data = wb.member(cell_range, "data", list)
            if not all(isinstance(row, list) for row in data):
                raise ServiceError("InvalidInputError", "'data' must be a list of rows.")
            wb.write_range(workbook, wb.member(cell_range, "top_left_cell", dict), data)
        wb.upload(wb.member(body, "result_upload_url", str), wb.member(body, "result_upload_fields"),
                  wb.save_workbook(workbook))
    except ServiceError as error:
        return wb.error_answer(platform, error)
    return platform.json_response("The spreadsheet has been filled.")


def install(platform):
    return [
        (Rule("/api/addons/evaluatespreadsheet/v3/jobs/", methods=["POST"]), evaluate),
        (Rule("/api/addons/fillspreadsheet/v2/jobs/", methods=["POST"]), fill),
    ]
