"""Fixtures of the parametrization tests."""

import logging

import pytest


@pytest.fixture
def logged(caplog):
    """The records the module logger wrote during the test."""
    caplog.set_level(logging.ERROR, logger="lumora.parametrization")

    def records():
        return [r for r in caplog.records if r.name == "lumora.parametrization"]

    return records
