"""A stream for the readers' tests of long tokens that arrive in the smallest pieces."""
import io


class OneByteAtATime(io.RawIOBase):
    """A stream whose reads give at most one byte."""

    def __init__(self, data):
        self.data = io.BytesIO(data)

    def readable(self):
        return True

    def read(self, size=-1):
        return self.data.read(1)

    def tell(self):
        return self.data.tell()

    def seek(self, position, whence=0):
        return self.data.seek(position, whence)
