"""Platform services of the kit: colours, files, the job context and platform requests.

On the platform this module is provided by the runtime of a job. This version reads the job
context from the environment: ``LUMORA_API_URL`` (the REST interface's base address) and
``LUMORA_JOB_TOKEN`` (the job's token).
"""

import errno
import functools
import io
import numbers
import operator
import os
import random
import re
import shutil
import tempfile
import typing
import warnings
import weakref
from urllib.parse import urljoin, urlsplit

import requests
from requests_toolbelt import MultipartEncoder

from . import __version__

__all__ = [
    "ISCLOSE_ATOL",
    "ISCLOSE_RTOL",
    "Color",
    "File",
    "UserException",
]

# Tolerances of the kit's closeness comparisons (math.isclose semantics).
ISCLOSE_ATOL = 1e-6
ISCLOSE_RTOL = 1e-9

_DEFAULT_API_URL = "http://127.0.0.1:8000/api/"
_DOWNLOAD_TIMEOUT = 60
_MAX_REDIRECTS = 30
_CHUNK_SIZE = 1 << 16
# Content of a new File() written in pieces goes from memory to disk past this many bytes.
_SPOOL_LIMIT = 4 << 20
# The offsets that a seek or truncation on disk takes (a signed 64-bit number).
_OFFSETS = range(-(1 << 63), 1 << 63)


class UserException(Exception):
    """An exception whose message may be shown to the user of an app."""


class _SerializableObject:
    """Base class of objects that are sent to the platform in serialised form."""


class _OrderedClass(type):
    """Metaclass that records the names bound in a class body, in order, as ``__fields__``."""

    @classmethod
    def __prepare__(mcls, name, bases, **kwargs):
        return {}

    def __new__(mcls, name, bases, namespace, **kwargs):
        cls = super().__new__(mcls, name, bases, dict(namespace), **kwargs)
        cls.__fields__ = tuple(namespace)
        return cls


def _removed_argument_deprecation(argument_name, position, upgrade_number):
    """Decorator factory for a function argument that is going to be removed.

    ``position`` is the argument's place among the positional parameters (the instance of a
    method counts as 0) and ``upgrade_number`` the upgrade instruction that explains what to use
    instead. When a call passes the argument, by name or at that position, a
    ``DeprecationWarning`` is issued; the call itself reaches the function unchanged.
    """
    message = (
        f"The argument '{argument_name}' is deprecated and will be removed in the future. "
        f"See upgrade instruction U{upgrade_number} for more detail."
    )

    def decorator(func):
        @functools.wraps(func)
        def wrapper(*args, **kwargs):
            if argument_name in kwargs or len(args) > position:
                warnings.warn(message, DeprecationWarning, stacklevel=2)
            return func(*args, **kwargs)

        return wrapper

    return decorator


# --------------------------------------------------------------------------------------------
# Colours
# --------------------------------------------------------------------------------------------

_HEX_PATTERN = re.compile(r"#?([0-9a-fA-F]{6})")


def _component(value, name):
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"Color component '{name}' must be an integer, not {type(value).__name__}")
    value = int(value)
    if not 0 <= value <= 255:
        raise ValueError(f"Color component '{name}' must be between 0 and 255, got {value}")
    return value


class Color:
    """An RGB colour with components from 0 to 255."""

    __slots__ = ("_r", "_g", "_b")

    def __init__(self, r: int, g: int, b: int) -> None:
        self._r = _component(r, "r")
        self._g = _component(g, "g")
        self._b = _component(b, "b")

    # Named colours
    @classmethod
    def black(cls) -> "Color":
        return cls(0, 0, 0)

    @classmethod
    def white(cls) -> "Color":
        return cls(255, 255, 255)

    @classmethod
    def lumora_black(cls) -> "Color":
        return cls(30, 30, 30)

    @classmethod
    def random(cls) -> "Color":
        return cls(random.randint(0, 255), random.randint(0, 255), random.randint(0, 255))

    # Conversions
    @classmethod
    def from_hex(cls, hex_value: str) -> "Color":
        return cls(*cls.hex_to_rgb(hex_value))

    @classmethod
    def from_rovovizo(cls, code: int) -> "Color":
        """Colour from an integer colour code of the Rovovizo programs (0xBBGGRR)."""
        if isinstance(code, bool) or not isinstance(code, numbers.Integral):
            raise TypeError(f"Colour code must be an integer, not {type(code).__name__}")
        code = int(code)
        if not 0 <= code <= 0xFFFFFF:
            raise ValueError(f"Colour code must be between 0 and {0xFFFFFF}, got {code}")
        return cls(code & 0xFF, (code >> 8) & 0xFF, (code >> 16) & 0xFF)

    @staticmethod
    def hex_to_rgb(hex_value: str) -> tuple[int, int, int]:
        """'#rrggbb' (the '#' optional, any case) to the tuple (r, g, b)."""
        match = _HEX_PATTERN.fullmatch(hex_value) if isinstance(hex_value, str) else None
        if match is None:
            raise ValueError(f"Not a hexadecimal colour code: {hex_value!r}")
        digits = match.group(1)
        return int(digits[0:2], 16), int(digits[2:4], 16), int(digits[4:6], 16)

    @staticmethod
    def rgb_to_hex(r: int, g: int, b: int) -> str:
        """The components r, g, b to '#rrggbb' (lower case)."""
        return "#{:02x}{:02x}{:02x}".format(_component(r, "r"), _component(g, "g"), _component(b, "b"))

    @property
    def r(self) -> int:
        return self._r

    @property
    def g(self) -> int:
        return self._g

    @property
    def b(self) -> int:
        return self._b

    @property
    def rgb(self) -> tuple[int, int, int]:
        return self._r, self._g, self._b

    @property
    def hex(self) -> str:
        return self.rgb_to_hex(self._r, self._g, self._b)

    @property
    def rovovizo(self) -> int:
        """Integer colour code of the Rovovizo programs (0xBBGGRR)."""
        return self._r | (self._g << 8) | (self._b << 16)

    def __iter__(self) -> typing.Iterator[int]:
        return iter((self._r, self._g, self._b))

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Color):
            return NotImplemented
        return self.rgb == other.rgb

    def __repr__(self) -> str:
        return f"Color(r={self._r}, g={self._g}, b={self._b})"


# --------------------------------------------------------------------------------------------
# Platform context and request helpers
# --------------------------------------------------------------------------------------------


class _Context:
    """The context of the running job, shared by the whole process."""

    job_token = os.environ.get("LUMORA_JOB_TOKEN")
    session = requests.Session()
    api_local_cache = {}


def _reset_context():
    """Read the job context from the environment again: token, new session, empty cache."""
    _Context.job_token = os.environ.get("LUMORA_JOB_TOKEN")
    old_session, _Context.session = _Context.session, requests.Session()
    close = getattr(old_session, "close", None)
    if close is not None:
        close()
    _Context.api_local_cache.clear()


def _get_api_endpoint():
    url = os.environ.get("LUMORA_API_URL") or _DEFAULT_API_URL
    return url if url.endswith("/") else url + "/"


def _get_requests_user_agent_header():
    return {"User-Agent": f"lumora-kit/{__version__}"}


def _get_requests_authorization_header(token):
    return {"Authorization": f"Bearer {token}"}


def _get_requests_headers(token):
    return {**_get_requests_user_agent_header(), **_get_requests_authorization_header(token)}


class _MultipartEncoder(MultipartEncoder):
    """Streamed multipart form body: the form fields in order, then the stream as part "file"."""

    def __init__(self, fields, file):
        parts = [
            (str(name), value if isinstance(value, (str, bytes)) else str(value))
            for name, value in fields.items()
        ]
        parts.append(("file", ("file", file, "application/octet-stream")))
        super().__init__(fields=parts)


def _internal_error(message):
    try:
        from .errors import InternalError
    except ImportError:  # the compiled errors module is not built
        return RuntimeError(message)
    return InternalError(message)


def _post_on_addon_endpoint(path, body, timeout=60, error_mapping=None):
    """Call a platform add-on service and return its JSON answer once the service has finished.

    An error answer ``{"error_type": name, "message": text}`` whose name is a key of
    ``error_mapping`` raises the mapped class with the message; any other failure raises the
    kit's internal error naming the status and the path.
    """
    token = _Context.job_token
    if token is None:
        raise EnvironmentError("Job token is not set")
    url = _get_api_endpoint() + "addons/" + path.lstrip("/")
    response = _Context.session.post(
        url, json=body, headers=_get_requests_headers(token), timeout=timeout
    )
    if 200 <= response.status_code < 300:
        if not response.content:
            return {}
        return response.json()

    try:
        answer = response.json()
    except ValueError:
        answer = None
    if isinstance(answer, dict):
        error_type = answer.get("error_type")
        if error_mapping and isinstance(error_type, str) and error_type in error_mapping:
            raise error_mapping[error_type](answer.get("message", ""))
    raise _internal_error(
        f"Add-on service '{path}' failed with status {response.status_code}"
    )


# --------------------------------------------------------------------------------------------
# Files
# --------------------------------------------------------------------------------------------


def _invalid_position():
    """The error a file on disk gives for a position before its start."""
    return OSError(errno.EINVAL, os.strerror(errno.EINVAL))


def _remove_quietly(path):
    try:
        os.remove(path)
    except OSError:
        pass


def _new_temporary_path():
    handle, path = tempfile.mkstemp(prefix="lumora-")
    os.close(handle)
    return path


def _origin(url):
    parts = urlsplit(url)
    scheme = parts.scheme.lower()
    port = parts.port or {"http": 80, "https": 443}.get(scheme)
    return scheme, (parts.hostname or "").lower(), port


def _without_authorization(headers):
    return {name: value for name, value in headers.items() if name.lower() != "authorization"}


class _SpoolWriter(io.BufferedIOBase):
    """The writer of a new ``File()``: it answers every call as a file on disk opened for writing
    does, and holds the content in memory while content and position stay within
    ``_SPOOL_LIMIT``. A call that goes past it (a write, a seek or a truncation) first moves the
    content to the file's temporary path and goes on there, so that streamed content never fills
    the memory. A bigger ``bytes`` block written at the start of an empty file is kept as the
    object it is, as the whole content: it is in memory already, and writing it out only to read
    it back would cost time and no memory."""

    def __init__(self, file):
        super().__init__()
        self._file = file
        self._memory = io.BytesIO()
        self._whole = None  # the content, when it came as one big bytes block
        self._position = 0  # the position in _whole
        self._disk = None

    def writable(self):
        return True

    def seekable(self):
        return True

    def _check_open(self):
        if self.closed:
            raise ValueError("I/O operation on closed file.")

    def _in_memory(self):
        return self._disk is None and self._whole is None

    def _on_disk(self):
        if self._disk is None:
            self._file._place_on_disk()
        return self._disk

    def _size(self):
        if self._whole is not None:
            return len(self._whole)
        return self._memory.getbuffer().nbytes

    def write(self, data):
        self._check_open()
        if self._in_memory():
            memory = self._memory
            size = memoryview(data).nbytes
            position = memory.tell()
            if position + size <= _SPOOL_LIMIT:
                return memory.write(data)
            if type(data) is bytes and position == 0 and not memory.getbuffer().nbytes:
                self._whole, self._position = data, size
                return size
        return self._on_disk().write(data)  # a big block goes straight to disk, not via memory

    def seek(self, offset, whence=io.SEEK_SET):
        self._check_open()
        # A position up to the limit (or the end of a kept block) is taken in memory and one before
        # the start refused with the error of the disk; any other position or whence (SEEK_DATA,
        # SEEK_HOLE, a wrong one) is answered by the file on disk.
        if self._disk is None and type(whence) is int and io.SEEK_SET <= whence <= io.SEEK_END:
            offset = operator.index(offset)
            base = (0, self.tell(), self._size())[whence]
            target = base + offset
            if target < 0 and offset in _OFFSETS:
                raise _invalid_position()
            if 0 <= target <= max(_SPOOL_LIMIT, self._size()):
                if self._whole is not None:
                    self._position = target
                    return target
                return self._memory.seek(target)
        return self._on_disk().seek(offset, whence)

    def tell(self):
        self._check_open()
        if self._disk is not None:
            return self._disk.tell()
        if self._whole is not None:
            return self._position
        return self._memory.tell()

    def truncate(self, size=None):
        self._check_open()
        if self._in_memory():
            memory = self._memory
            size = memory.tell() if size is None else operator.index(size)
            if size < 0 and size in _OFFSETS:
                raise _invalid_position()
            if 0 <= size <= _SPOOL_LIMIT:
                end = memory.getbuffer().nbytes
                if size <= end:
                    return memory.truncate(size)
                position = memory.tell()  # a file grows with zero bytes, a BytesIO does not
                memory.seek(end)
                memory.write(bytes(size - end))
                memory.seek(position)
                return size
        return self._on_disk().truncate(size)

    def flush(self):
        self._check_open()
        if self._disk is not None and not self._disk.closed:
            self._disk.flush()

    def _move_to(self, path):
        """Carries what was written to ``path``, at the same position, and writes there from now on."""
        disk = open(path, "wb")
        try:
            if self._whole is not None:
                disk.write(self._whole)
                disk.seek(self._position)
            else:
                disk.write(self._memory.getbuffer())
                disk.seek(self._memory.tell())
        except BaseException:
            disk.close()
            raise
        self._disk, self._memory, self._whole = disk, None, None

    def close(self):
        if self.closed:
            return
        try:
            if self._disk is not None:
                self._disk.close()
            elif self._whole is not None:
                self._file._data = self._whole
            else:
                self._file._data = self._memory.getvalue()
        finally:
            self._file._spool = None
            super().close()


class File:
    """File content held in memory (data), on disk (a path or a temporary file) or behind a URL.

    ``File()`` makes a new, empty temporary file: its first ``open``/``open_binary`` gives a
    writer, later openings give readers of what was written. Its content stays in memory while it
    is small, or when it was written as one block, and nobody asked for its path; ``source``
    places it on disk. Temporary files are
    removed when their ``File`` is collected.
    """

    _DATA = "data"
    _PATH = "path"
    _TEMPORARY = "temporary"
    _URL = "url"

    def __init__(self) -> None:
        self._kind = self._TEMPORARY
        self._data = None
        self._url = None
        self._headers = None
        self._path = None
        self._writable = True
        self._finalizer = None
        self._spool = None

    def _in_memory(self):
        return self._kind == self._TEMPORARY and self._path is None

    def _place_on_disk(self):
        """Gives a temporary file its path on disk, with what was written so far."""
        path = _new_temporary_path()
        finalizer = weakref.finalize(self, _remove_quietly, path)
        try:
            if self._spool is not None:
                self._spool._move_to(path)
            elif self._data:
                with open(path, "wb") as out:
                    out.write(self._data)
        except BaseException:
            finalizer()
            raise
        self._path, self._finalizer, self._data = path, finalizer, None
        return path

    @classmethod
    def _blank(cls, kind):
        file = cls.__new__(cls)
        file._kind = kind
        file._data = None
        file._url = None
        file._headers = None
        file._path = None
        file._writable = False
        file._finalizer = None
        file._spool = None
        return file

    @classmethod
    def from_data(cls, data: bytes | bytearray | memoryview | str) -> "File":
        """A file holding ``data`` (bytes, or text stored as UTF-8) in memory."""
        if isinstance(data, str):
            data = data.encode("utf-8")
        elif isinstance(data, (bytes, bytearray, memoryview)):
            data = bytes(data)
        else:
            raise TypeError(f"File data must be bytes or str, not {type(data).__name__}")
        file = cls._blank(cls._DATA)
        file._data = data
        return file

    @classmethod
    def from_path(cls, path: str | os.PathLike[str]) -> "File":
        """The file at a local path; read only when opened."""
        file = cls._blank(cls._PATH)
        file._path = os.fspath(path)
        return file

    @classmethod
    def from_url(cls, url: str, headers: typing.Mapping[str, str] | None = None) -> "File":
        """The document at ``url``, fetched with ``headers`` when first read.

        An Authorization header is sent only to the origin (scheme, host, port) of ``url``;
        once a redirect leaves that origin it is dropped for the rest of the chain.
        """
        file = cls._blank(cls._URL)
        file._url = url
        file._headers = dict(headers or {})
        return file

    @property
    def source(self) -> str | None:
        """The local path of a file on disk, the address of a URL file, None for data."""
        if self._kind == self._URL:
            return self._url
        if self._in_memory():
            return self._place_on_disk()
        return self._path

    def _fetch(self):
        path = _new_temporary_path()
        finalizer = weakref.finalize(self, _remove_quietly, path)
        try:
            self._download_to(path)
        except BaseException:
            finalizer()
            raise
        self._path, self._finalizer = path, finalizer

    def _download_to(self, path):
        session = _Context.session
        origin = _origin(self._url)
        url = self._url
        headers = self._headers
        for _ in range(_MAX_REDIRECTS + 1):
            if _origin(url) != origin:
                headers = _without_authorization(headers)
            response = session.get(
                url, headers=headers, timeout=_DOWNLOAD_TIMEOUT, allow_redirects=False, stream=True
            )
            with response:
                if response.is_redirect:
                    url = urljoin(url, response.headers["location"])
                    continue
                response.raise_for_status()
                with open(path, "wb") as out:
                    for chunk in response.iter_content(_CHUNK_SIZE):
                        out.write(chunk)
                return
        raise requests.TooManyRedirects(f"Exceeded {_MAX_REDIRECTS} redirects.")

    def _local_path(self):
        if self._kind == self._URL and self._path is None:
            self._fetch()
        return self._path

    def _writer(self) -> typing.BinaryIO:
        self._writable = False
        if self._path is not None:
            return open(self._path, "wb")
        self._spool = _SpoolWriter(self)
        return typing.cast(typing.BinaryIO, self._spool)

    def _memory_content(self):
        """The bytes of a file held in memory, None for content elsewhere."""
        if self._kind == self._DATA:
            return self._data
        if self._in_memory():
            return self._data or b""
        return None

    def open(self, encoding: str = "utf-8") -> typing.TextIO:
        """A text stream: a writer on a new ``File()``, else a reader of the content."""
        if self._writable:
            return io.TextIOWrapper(self._writer(), encoding=encoding)
        if self._memory_content() is not None:
            return io.TextIOWrapper(io.BytesIO(self._data), encoding=encoding)
        return open(self._local_path(), "r", encoding=encoding)

    def open_binary(self) -> typing.BinaryIO:
        """A binary stream: a writer on a new ``File()``, else a reader of the content."""
        if self._writable:
            return self._writer()
        if self._memory_content() is not None:
            return io.BytesIO(self._memory_content())
        return open(self._local_path(), "rb")

    def getvalue_binary(self) -> bytes:
        if self._memory_content() is not None:
            return self._memory_content()
        with open(self._local_path(), "rb") as stream:
            return stream.read()

    def getvalue(self, encoding: str = "utf-8") -> str:
        return self.getvalue_binary().decode(encoding)

    def copy(self) -> "File":
        """A ``File`` of its own with the same content."""
        if self._kind == self._DATA:
            return File.from_data(self._data)
        copy = File()
        if self._writable:
            return copy
        if self._in_memory():
            copy._data, copy._writable = self._memory_content(), False
            return copy
        with open(self._local_path(), "rb") as source, copy.open_binary() as target:
            shutil.copyfileobj(source, target)
        return copy
