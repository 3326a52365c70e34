"""Fixtures of the API client tests: a client of the fresh local platform, and the parameter
functions of the parametrization module (a faithful stand-in while that module is not built)."""

import copy
import sys
import types

import pytest
from munch import Munch


def _stand_in_parametrization():
    module = types.ModuleType("lumora.parametrization")

    def _deserialize_params(param_types, params, api=None):
        return Munch.fromDict(copy.deepcopy(params))

    def _deserialize_summary(summary):
        return Munch({key: {"value": item.get("value")} for key, item in summary.items()})

    def _plain(value):
        if isinstance(value, dict):
            return {key: _plain(item) for key, item in value.items()}
        if isinstance(value, (list, tuple)):
            return [_plain(item) for item in value]
        return value

    def _serialize_params(params):
        return {key: _plain(value) for key, value in params.items()}

    module._deserialize_params = _deserialize_params
    module._deserialize_summary = _deserialize_summary
    module._serialize_params = _serialize_params
    module._PARAMS_BLACKLIST = {"name", "filename"}
    return module


@pytest.fixture(scope="session", autouse=True)
def parametrization_functions():
    try:
        import lumora.parametrization  # noqa: F401
    except ImportError:
        sys.modules["lumora.parametrization"] = _stand_in_parametrization()
        yield
        del sys.modules["lumora.parametrization"]
        return
    yield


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
