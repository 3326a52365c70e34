"""Evaluates a small beam workbook on the local platform's spreadsheet service, then fills a
summary workbook and a Word report with its results and writes both to the output folder.

``main(platform, folder=OUTPUT_FOLDER)`` points the job context at the platform, makes the
templates with openpyxl and python-docx, and writes "beam_summary.xlsx" and "beam_report.docx" in
``folder`` (by default the demo's output folder, build/demo).
"""

import io
import os
import sys

import docx
import openpyxl
from openpyxl.workbook.defined_name import DefinedName

OUTPUT_FOLDER = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..", "build", "demo"))


def _beam_workbook():
    """A simply supported beam: span and load in, moment and deflection out."""
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Beam"
    rows = [("Span [m]", 8.0), ("Line load [kN/m]", 12.0), ("E [GPa]", 210.0), ("I [cm4]", 8360.0),
            ("Moment [kNm]", "=B2*B1^2/8"), ("Deflection [mm]", "=5*B2*(B1*1000)^4/(384*B3*1000*B4*10000)")]
    for row, (label, value) in enumerate(rows, start=1):
        sheet.cell(row, 1, label)
        sheet.cell(row, 2, value)
    for name, row in (("span", 1), ("load", 2), ("moment", 5), ("deflection", 6)):
        book.defined_names[name] = DefinedName(name, attr_text=f"Beam!$B${row}")
    return _saved(book)


def _summary_template():
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Summary"
    sheet["A1"] = "Beam summary"
    sheet["A3"], sheet["A4"] = "Moment [kNm]", "Deflection [mm]"
    book.defined_names["moment"] = DefinedName("moment", attr_text="Summary!$B$3")
    return _saved(book)


def _report_template():
    document = docx.Document()
    document.add_heading("Beam report", level=1)
    document.add_paragraph("Span {{ span }} m under {{ load }} kN/m.")
    document.add_paragraph("Largest moment: {{ moment }} kNm; deflection: {{ deflection }} mm.")
    return _saved(document)


def _saved(document):
    out = io.BytesIO()
    document.save(out)
    return out.getvalue()


def main(platform, folder=OUTPUT_FOLDER, out=sys.stdout):
    os.environ["LUMORA_API_URL"] = platform.url
    os.environ["LUMORA_JOB_TOKEN"] = platform.token
    from lumora import core

    core._reset_context()
    from lumora.external.spreadsheet import (DirectInputCell, InputCellRange, NamedInputCell,
                                             SpreadsheetCalculation, SpreadsheetCalculationInput,
                                             render_spreadsheet)
    from lumora.external.word import WordFileTag, render_word_file

    span, load = 6.5, 15.0
    calculation = SpreadsheetCalculation(io.BytesIO(_beam_workbook()),
                                         [SpreadsheetCalculationInput("span", span),
                                          SpreadsheetCalculationInput("load", load)])
    result = calculation.evaluate()
    moment, deflection = result.get_value("moment"), result.get_value("deflection")
    print("Spreadsheet calculation on the local service:", file=out)
    print(f"  span {span} m, load {load} kN/m -> moment {moment:.2f} kNm, deflection {deflection:.2f} mm",
          file=out)

    os.makedirs(folder, exist_ok=True)
    summary = render_spreadsheet(io.BytesIO(_summary_template()), [
        NamedInputCell("moment", round(moment, 2)),
        DirectInputCell("Summary", "B", 4, round(deflection, 2)),
        InputCellRange("Summary", "A", 6, [["Span [m]", span], ["Line load [kN/m]", load]]),
    ])
    report = render_word_file(io.BytesIO(_report_template()), [
        WordFileTag("span", span), WordFileTag("load", load),
        WordFileTag("moment", f"{moment:.2f}"), WordFileTag("deflection", f"{deflection:.2f}"),
    ])
    for name, file in (("beam_summary.xlsx", summary), ("beam_report.docx", report)):
        path = os.path.join(folder, name)
        with open(path, "wb") as target:
            target.write(file.getvalue_binary())
        print(f"  wrote {path}", file=out)
