"""Fixtures of the Ruvex tests: the module, the objects module and small result files."""

import pytest


@pytest.fixture(scope="session")
def rv():
    from lumora.external.ruvex import ruvex

    return ruvex


@pytest.fixture(scope="session")
def objects():
    from lumora.external.ruvex import objects

    return objects
