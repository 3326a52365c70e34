"""Fixtures of the views tests: what reached the local platform's temporary storage."""
import pytest


@pytest.fixture
def uploads(platform):
    """The temporary files requested since the test began, as (file name, view type or None),
    each followed by its upload."""

    def read():
        requested = [(r.json["file_name"], dict(r.query).get("view_type"))
                     for r in platform.requests("POST", "storage/temporary_file/")]
        assert len(platform.requests("POST", "/storage/upload/*")) == len(requested)
        return requested

    return read
