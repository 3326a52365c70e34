"""Fixtures of the job protocol tests: the log and a small integration (the clock is shared)."""

import json
import logging

import pytest

from lumora.external import fenwix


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
