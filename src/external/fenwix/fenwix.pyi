# lumora.external.fenwix: the worker job protocol under every outside-program integration.
# Documentation texts are exact: the continuation lines of a docstring start in column 0.

import base64
import logging
import json
import time
import zlib
from abc import ABC
from io import BytesIO, SEEK_END
from typing import Any, BinaryIO, ItemsView, Iterator, KeysView, Optional, TextIO, Tuple, Type, Union

from lumora.core import _Context, _SerializableObject, File, _MultipartEncoder, \
    _get_requests_authorization_header, _get_requests_user_agent_header, _get_api_endpoint
from lumora.errors import ExecutionError

logger = logging.getLogger(__name__)

RESULT_CONTENT_NOT_PRESENT = "result_content is None, first call .execute() before calling get_output()"

# Failure messages of the D-Udoziz workers: worker text -> (user message, exception type).
_dudoziz_exception_map = {
    "Something went wrong in killing D-udoziz after it got stuck":
        ("Cannot complete D-udoziz analysis, please check program on external calculation server", ExecutionError),
    "An error occured when running D-udoziz":
        ("Cannot complete D-udoziz analysis, please check program on external calculation server", ExecutionError),
    "Dudoziz got stuck after access violation error":
        ("Cannot complete D-udoziz analysis, please check program on external calculation server", ExecutionError),
    "D-Udoziz did not start properly. Check correctness of input file and installation":
        ("Cannot start program, please check external calculation server and input file", ExecutionError),
    "D-Udoziz output file was removed unexpectedly":
        ("Unable to read output file, please check external program and worker installation", ExecutionError),
    "D-Udoziz application is stuck":
        ("Cannot complete D-udoziz analysis, please check program on external calculation server", ExecutionError),
}
_BASE64_MIN_DECODE_CHUNK = 4


class _JobContent(_SerializableObject):
    """Container for the input of a Job class instance. Can be instantiated similarly to a dictionary, either with a curly braces input ({'key1': value1, 'key2': value2}) or with a kwargs specification (key1=value1, key2=value2)"""

    def __init__(self, _dict: dict = None, **kwargs): ...

    def _serialize(self) -> dict: ...


class _StreamedDict:
    """Helper class that can be used in Fenwix.execute to save the _result_content, so that it can be handled both as a dict (backward compatibility), or streamed, to cope with large files."""

    def __init__(self, file: File, encoding: str = 'utf-8'): ...

    @classmethod
    def from_url(cls, url: str, encoding: str = 'utf-8') -> '_StreamedDict': ...

    @classmethod
    def from_dict(cls, d: dict, encoding: str = 'utf-8') -> '_StreamedDict': ...

    @property
    def encoding(self) -> str: ...

    def keys(self) -> KeysView[str]: ...

    def __contains__(self, item: Any) -> bool: ...

    def __getitem__(self, item: str) -> Any: ...

    def get(self, key: str, default: Any = None) -> Any: ...

    def items(self) -> ItemsView[str, Any]: ...

    def to_dict(self) -> dict: ...

    def stream_dict_value(self, key: str, *, buffer_size: int = 65536) -> Iterator[str]:
        """Stream the string value of a top-level key in pieces of at most buffer_size bytes, without reading the whole file."""
        ...

    def get_value_as_file(self, key: str, *, base64_decode: bool = True, decompress: bool = False) -> Optional[File]:
        """Write the string value of a top-level key into a new File, decoding base64 (and decompressing gzip) block by block. Returns None, after logging an error, when the key is missing, holds null or its value does not decode as base64; gzip data that does not decompress raises the decompressor's zlib.error, and a gzip stream cut short or followed by other bytes a ValueError."""
        ...

    @classmethod
    def _stream_between_strings(cls, file: BinaryIO, string_from: Union[str, bytes], string_to: Union[str, bytes] = None, *,
                                start: int = 0, buffer_size: int = 65536) -> Iterator[bytes]: ...

    @staticmethod
    def _find_word_position(file: BinaryIO, word: Union[str, bytes], *, start: int = 0,
                            buffer_size: int = 65536) -> int: ...


class Fenwix(ABC):
    """.. warning:: Do not use this class directly in an application!

Base-class of an external analysis."""

    def __init__(self, queue_name: str, version: int):
        """:param queue_name: Name of the external integration.
:param version: Version of the API between SDK <-> worker."""
        ...

    @property
    def _job_content(self) -> dict: ...

    def _generate_job_content(self) -> _JobContent:
        """The specific job content should be generated in the class inheriting this baseclass."""
        ...

    def _write_job_content(self, w: TextIO) -> None:
        """Write without the opening and closing bracket!"""
        ...

    def _handle_execution_error(self, message: str) -> None: ...

    def _handle_generic_error(self, message: str, status: str) -> None:
        """Error mapping applicable for all workers."""
        ...

    def execute(self, timeout: int = 25) -> None:
        """Run method to start an external analysis using a LUMORA worker.

:param timeout: Timeout period in seconds."""
        ...

    def _get_result_content(self) -> Union[dict, _StreamedDict]: ...

    def _get_result(self, key: str, *, as_file: bool, base64_decode: bool = True) -> Optional[Union[BytesIO, File]]: ...

    @staticmethod
    def _write_file_content_to_file(file_to: TextIO, file_from: BinaryIO, *, encoding: str = 'utf-8',
                                    base64_encoding: bool = False) -> None:
        """Write the content of file_from to file_to in chunks."""
        ...


def _get_file_body(file_content: str, encoding: str = 'utf-8') -> Optional[BytesIO]:
    """Method checks the null value of the file content and returns the corresponding file body. If the file content is equal to the null value, an error is sent to the logger."""
    ...


def _get_dudoziz_file_body(result_content: dict, extension: str) -> Optional[BytesIO]: ...


# Largest value, in bytes, that a streamed result decompresses (None: no limit).
_RESULT_SIZE_LIMIT = 16 << 30
