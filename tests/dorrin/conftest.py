"""Fixtures of the API client tests: a client of the fresh local platform. Entity params and summaries
are read and written through the parametrization module."""

import pytest


@pytest.fixture
def dorrin():
    from lumora import dorrin

    return dorrin


@pytest.fixture
def api(platform, dorrin):
    return dorrin.API()


@pytest.fixture
def sent(platform):
    """The API requests sent since the test began, as (method, path after /api/, query)."""

    def requests(method=None):
        return [(r.method, r.api_path if r.api_path is not None else r.path, r.query)
                for r in platform.requests(method)]

    return requests
