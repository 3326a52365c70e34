"""A stream for the benches of long tokens that arrive in the smallest pieces."""
import io


class OneByteStream(io.BytesIO):
    """A stream whose reads give at most one byte."""

    def read(self, size=-1):
        return super().read(1)
