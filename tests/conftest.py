"""Shared fixtures: the local platform on loopback.

``platform`` gives every test a fresh local platform (store, request log and faults reset)
with ``lumora.core`` pointed at it: ``LUMORA_API_URL`` and ``LUMORA_JOB_TOKEN`` set and the
job context (token, HTTP session, memo cache) read again.
"""

import importlib

import pytest

from localplatform import Platform


def _reset_core_context():
    try:
        core = importlib.import_module("lumora.core")
    except ImportError:
        return
    reset = getattr(core, "_reset_context", None)
    if reset is not None:
        reset()


@pytest.fixture(scope="session")
def platform_server():
    server = Platform().start()
    yield server
    server.stop()


@pytest.fixture
def platform(platform_server, monkeypatch):
    platform_server.reset()
    monkeypatch.setenv("LUMORA_API_URL", platform_server.url)
    monkeypatch.setenv("LUMORA_JOB_TOKEN", platform_server.token)
    _reset_core_context()
    yield platform_server
    monkeypatch.undo()
    _reset_core_context()
