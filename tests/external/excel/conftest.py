"""Fixtures of the Excel tests: a clock that never waits and the workbooks of the spreadsheet tests."""
import sys
from pathlib import Path

import pytest

from lumora.external import fenwix

# The workbook builder is shared with the spreadsheet tests.
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "spreadsheet"))

from spreadsheet_books import calculation_book_bytes, read_back, workbook_bytes  # noqa: E402

__all__ = ["calculation_book_bytes", "read_back", "workbook_bytes"]


class _Clock:
    def __init__(self):
        self.now = 0.0

    def time(self):
        return self.now

    def sleep(self, seconds):
        self.now += seconds


@pytest.fixture(autouse=True)
def clock(monkeypatch):
    fake = _Clock()
    monkeypatch.setattr(fenwix, "time", fake)
    return fake


@pytest.fixture
def book():
    return calculation_book_bytes()
