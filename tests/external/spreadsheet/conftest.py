"""Fixtures of the spreadsheet service tests."""
import pytest

from spreadsheet_books import calculation_book_bytes


@pytest.fixture
def calculation_book():
    return calculation_book_bytes()
