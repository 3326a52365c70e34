"""Fixtures of the Tavrel tests: the module and small stand-ins for the interfaces."""

import pytest


@pytest.fixture(scope="session")
def tv():
    from lumora.external import tavrel

    return tavrel


class Recorder:
    """Stands in for an interface: keeps every call made on it as (name, args, kwargs)."""

    def __init__(self, answer="answer"):
        self.calls = []
        self.answer = answer

    def __getattr__(self, name):
        def method(*args, **kwargs):
            self.calls.append((name, args, kwargs))
            return self.answer

        return method


@pytest.fixture
def recorder():
    return Recorder()
