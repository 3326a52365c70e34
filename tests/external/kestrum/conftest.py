"""Fixtures of the Kestrum tests."""

import pytest

from kestrum_sld import LINE_ENDS


@pytest.fixture(params=list(LINE_ENDS))
def line_ends(request):
    return request.param
