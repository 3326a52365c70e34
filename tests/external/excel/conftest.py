"""Fixtures of the Excel tests: the shared clock for every test and the workbooks of the spreadsheet tests."""
import sys
from pathlib import Path

import pytest

# The workbook builder is shared with the spreadsheet tests.
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "spreadsheet"))

from spreadsheet_books import calculation_book_bytes, read_back, workbook_bytes  # noqa: E402

__all__ = ["calculation_book_bytes", "read_back", "workbook_bytes"]


@pytest.fixture(autouse=True)
def clock(clock):
    """Every Excel test polls on the shared fake clock."""
    return clock


@pytest.fixture
def book():
    return calculation_book_bytes()
