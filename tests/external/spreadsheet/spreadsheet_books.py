"""Workbooks for the office document tests, written with openpyxl."""
import io

import openpyxl
from openpyxl.workbook.defined_name import DefinedName


def workbook_bytes(cells, names=()):
    """A workbook: `cells` maps "Sheet!A1" to values (formulas as text), `names` (name, "Sheet!A1")."""
    book = openpyxl.Workbook()
    book.remove(book.active)
    for address, value in cells.items():
        sheet, coordinate = address.split("!")
        if sheet not in book.sheetnames:
            book.create_sheet(sheet)
        book[sheet][coordinate] = value
    for name, address in names:
        sheet, coordinate = address.split("!")
        column = "".join(c for c in coordinate if c.isalpha())
        row = coordinate[len(column):]
        book.defined_names[name] = DefinedName(name, attr_text=f"{sheet}!${column}${row}")
    out = io.BytesIO()
    book.save(out)
    return out.getvalue()


def calculation_book_bytes():
    """Length and width in, area and a doubled area out."""
    return workbook_bytes(
        {"Input!B2": 3, "Input!B3": 4, "Input!B4": "=B2*B3", "Output!A1": "=Input!B4*2"},
        [("length", "Input!B2"), ("width", "Input!B3"), ("area", "Input!B4"), ("double_area", "Output!A1")])


def read_back(content):
    return openpyxl.load_workbook(io.BytesIO(content))


def service_requests(platform, path):
    return platform.requests("POST", f"addons/{path}")
