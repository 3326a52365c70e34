"""Fixtures of the job protocol tests: a clock that never waits and a small integration."""

import json
import logging

import pytest

from lumora.external import fenwix


class FakeClock:
    """Stands in for the time module: sleeping moves the clock on at once."""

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
    fake = FakeClock()
    monkeypatch.setattr(fenwix, "time", fake)
    return fake


@pytest.fixture
def fenwix_log(caplog):
    caplog.set_level(logging.INFO, logger="lumora.external.fenwix")
    return caplog


class Probe(fenwix.Fenwix):
    """A small integration: its members go to the worker in either upload form."""

    def __init__(self, queue="tavrel", members=None, version=1):
        super().__init__(queue, version)
        self.members = {"input": "x"} if members is None else members

    def _generate_job_content(self):
        return fenwix._JobContent(self.members)

    def _write_job_content(self, w):
        w.write(", ".join(f"{json.dumps(k)}: {json.dumps(v)}" for k, v in self.members.items()))


@pytest.fixture
def probe_class():
    return Probe
