"""Fixtures of the external-program tests: a clock under the job protocol that never waits."""

import pytest


class FakeClock:
    """Stands in for the time module of the job protocol: sleeping moves the clock on at once."""

    def __init__(self):
        self.now = 1000.0
        self.sleeps = []

    def time(self):
        return self.now

    def sleep(self, seconds):
        self.sleeps.append(seconds)
        self.now += seconds


@pytest.fixture
def clock(monkeypatch):
    """The fake clock, in place of the time module while a job is polled."""
    from lumora.external import fenwix

    fake = FakeClock()
    monkeypatch.setattr(fenwix, "time", fake)
    return fake
