"""Workbook handling shared by the spreadsheet services and the Excel worker.

Workbooks are read and written with openpyxl and evaluated with the ``formulas`` engine.
Storage addresses are reached over HTTP, as a service of the real platform reaches them.
"""

import datetime
import io
import os
import tempfile
import zipfile

import openpyxl
import requests
from openpyxl.utils.cell import column_index_from_string, coordinate_from_string, get_column_letter

# The formula engine shows a progress bar on stderr unless this is set.
os.environ.setdefault("TQDM_DISABLE", "1")

_TIMEOUT = 30


class ServiceError(Exception):
    """A failure that a service reports under an error type (``error_type``)."""

    def __init__(self, error_type, message):
        super().__init__(message)
        self.error_type = error_type
        self.message = message


def error_answer(platform, error):
    return platform.json_response({"error_type": error.error_type, "message": error.message}, 400)


def download(url):
    response = requests.get(url, timeout=_TIMEOUT)
    if response.status_code != 200:
        raise ServiceError("InvalidInputError", f"The file at {url} could not be downloaded "
                                                f"(status {response.status_code}).")
    return response.content


def upload(url, fields, content):
    """Uploads bytes to a temporary-storage address with its form fields (no job token)."""
    if not isinstance(fields, dict):
        raise ServiceError("InvalidInputError", "The upload form fields must be an object.")
    response = requests.post(url, data=fields, files={"file": ("file", content)}, timeout=_TIMEOUT)
    if response.status_code not in (200, 201, 204):
        raise ServiceError("InvalidInputError", f"The result could not be uploaded (status {response.status_code}).")


def json_body(request):
    body = request.get_json(silent=True)
    if not isinstance(body, dict):
        raise ServiceError("InvalidInputError", "The request body must be a JSON object.")
    return body


def member(body, key, kinds=None):
    if key not in body:
        raise ServiceError("InvalidInputError", f"The request has no '{key}'.")
    value = body[key]
    if kinds is not None and not isinstance(value, kinds):
        raise ServiceError("InvalidInputError", f"'{key}' has the wrong type.")
    return value


def has_vba(content):
    try:
        with zipfile.ZipFile(io.BytesIO(content)) as archive:
            return any(name.lower().endswith("vbaproject.bin") for name in archive.namelist())
    except zipfile.BadZipFile:
        return False


def open_workbook(content):
    try:
        return openpyxl.load_workbook(io.BytesIO(content), keep_vba=has_vba(content))
    except Exception as error:  # openpyxl raises many kinds for a file that is no workbook
        raise ServiceError("InvalidInputError", f"The file is not a valid workbook: {error}") from None


def save_workbook(workbook):
    out = io.BytesIO()
    workbook.save(out)
    return out.getvalue()


def _defined_name(workbook, name):
    if isinstance(name, str):
        for key in workbook.defined_names:
            if key.lower() == name.lower():
                return workbook.defined_names[key]
    return None


def named_cell(workbook, name):
    """The (worksheet, coordinate) of the single cell that a defined name refers to."""
    defined = _defined_name(workbook, name)
    if defined is None:
        raise ServiceError("InvalidInputError", f"The workbook has no cell named {name!r}.")
    destinations = list(defined.destinations)
    if len(destinations) != 1 or destinations[0][0] not in workbook.sheetnames:
        raise ServiceError("InvalidInputError", f"The name {name!r} does not refer to one cell.")
    sheet, reference = destinations[0]
    coordinate = reference.replace("$", "").split(":")[0]
    return workbook[sheet], coordinate


def sheet(workbook, sheet_name):
    if not isinstance(sheet_name, str) or sheet_name not in workbook.sheetnames:
        raise ServiceError("InvalidInputError", f"The workbook has no sheet {sheet_name!r}.")
    return workbook[sheet_name]


def coordinate(column, row):
    """The coordinate of a column letter and a row number (also given as text)."""
    try:
        if isinstance(row, bool):
            raise ValueError(row)
        number = int(row)
        if number != row and str(number) != row:
            raise ValueError(row)
        index = column_index_from_string(column)
        if number < 1:
            raise ValueError(row)
    except (ValueError, TypeError):
        raise ServiceError("InvalidInputError", f"({column!r}, {row!r}) is not a cell address.") from None
    return f"{get_column_letter(index)}{number}"


def write(worksheet, coordinate_, value):
    try:
        worksheet[coordinate_] = value
    except (ValueError, TypeError) as error:
        raise ServiceError("TypeError", f"{value!r} cannot be written into cell {coordinate_}: {error}") from None


def write_range(workbook, top_left, data):
    worksheet = sheet(workbook, top_left.get("sheet_name"))
    first = coordinate(top_left.get("column"), top_left.get("row"))
    column, row = coordinate_from_string(first)
    left = column_index_from_string(column)
    for r, values in enumerate(data):
        for c, value in enumerate(values):
            write(worksheet, f"{get_column_letter(left + c)}{row + r}", value)


# ---------------------------------------------------------------------------------------------
# Evaluation
# ---------------------------------------------------------------------------------------------

_BOOK = "workbook.xlsx"


class Evaluation:
    """A workbook evaluated by the formula engine, with inputs by defined name."""

    def __init__(self, content, inputs=None):
        import formulas

        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, _BOOK)
            with open(path, "wb") as out:
                out.write(content)
            try:
                model = formulas.ExcelModel().loads(path).finish()
            except Exception as error:
                raise ServiceError("InvalidInputError", f"The workbook cannot be evaluated: {error}") from None
        solution_inputs = {self._name_key(name): value for name, value in (inputs or {}).items()}
        try:
            self._solution = model.calculate(inputs=solution_inputs)
        except Exception as error:
            raise ServiceError("InvalidInputError", f"The workbook cannot be evaluated: {error}") from None
        self._workbook = open_workbook(content)

    @staticmethod
    def _name_key(name):
        return f"'[{_BOOK}]'!{name.upper()}"

    @staticmethod
    def _cell_key(sheet_name, coordinate_):
        return f"'[{_BOOK}]{sheet_name.upper()}'!{coordinate_}"

    def _solved(self, key):
        if key not in self._solution:
            return None, False
        value = self._solution[key]
        value = getattr(value, "value", value)
        try:
            value = value[0][0]
        except (TypeError, IndexError, KeyError):
            pass
        return plain(value), True

    def named(self, name):
        worksheet, coordinate_ = named_cell(self._workbook, name)
        value, found = self._solved(self._name_key(name))
        if not found:
            value, found = self._solved(self._cell_key(worksheet.title, coordinate_))
        return value if found else plain(worksheet[coordinate_].value)

    def direct(self, sheet_name, column, row):
        worksheet = sheet(self._workbook, sheet_name)
        coordinate_ = coordinate(column, row)
        value, found = self._solved(self._cell_key(worksheet.title, coordinate_))
        return value if found else plain(worksheet[coordinate_].value)

    def output_names(self, exclude=()):
        """The workbook's defined names that are not inputs, in the workbook's order."""
        excluded = {name.lower() for name in exclude if isinstance(name, str)}
        return [name for name in self._workbook.defined_names if name.lower() not in excluded]


def plain(value):
    """A JSON-ready form of a cell value (errors and empty cells as the engine names them)."""
    if value is None or isinstance(value, (bool, int, float, str)):
        return value
    if hasattr(value, "item") and not isinstance(value, (list, tuple)):
        try:
            return plain(value.item())
        except (TypeError, ValueError):
            pass
    if isinstance(value, datetime.datetime):
        return value.isoformat()
    text = str(value)
    return None if text == "" else text
