"""Fixtures of the Word tests."""
import pytest

from word_documents import docx_bytes


@pytest.fixture
def report_template():
    return docx_bytes("Report of {{ project }}", "Length: {{ length }} m", "{{ figure }}")
