import base64
import json
from abc import ABC, abstractmethod
from io import BytesIO
from pathlib import Path
from typing import Any, BinaryIO, List, Union

from lumora.core import File, _post_on_addon_endpoint
from lumora.dorrin import API
from lumora.errors import WordFileError


class WordFileComponent(ABC):
    """Base class of the components that fill a Word file template."""

    @abstractmethod
    def __init__(self, identifier: str):
        """
        :param identifier: The name by which the template marks the place to fill.
        """
        self.identifier: str
        ...

    @abstractmethod
    def _serialize(self) -> dict:
        ...


class WordFileTag(WordFileComponent):
    """Add a value in a Word file template by tag."""

    def __init__(self, identifier: str, value: Any):
        """
        :param identifier: The tag by which the template marks the place to fill.
        :param value: The value to place there.
        """
        self.value: Any
        ...

    def _serialize(self) -> dict:
        ...


class WordFileImage(WordFileComponent):
    """Add an image in a Word file template.

    When neither the width nor the height is given, the image keeps its own size; when only one of them is given,
    the other is scaled to keep the aspect ratio; when both are given, both are used.
    """

    def __init__(self, file: BinaryIO, identifier: str, width: int = None, height: int = None):
        """
        :param file: The image, as a readable byte stream.
        :param identifier: The tag by which the template marks the place of the image.
        :param width: The width of the image in points (Pt).
        :param height: The height of the image in points (Pt).
        """
        self.file_content: str
        self.width: Optional[int]
        self.height: Optional[int]
        ...

    @staticmethod
    def _get_file_content(file: BinaryIO) -> str:
        ...

    @classmethod
    def from_path(cls, file_path: Union[str, Path], identifier: str, width: int = None,
                  height: int = None) -> 'WordFileImage':
        """
        :param file_path: The complete path of the image, extension included.
        :param identifier: The tag by which the template marks the place of the image.
        :param width: The width of the image in points (Pt).
        :param height: The height of the image in points (Pt).
        """
        ...

    def _serialize(self) -> dict:
        ...


def render_word_file(template: BinaryIO, components: List[WordFileComponent]) -> File:
    """Render a Word file template (.docx) with the given components.

    :param template: The template, as a readable byte stream.
    :param components: The tags and images to fill in.
    :return: The rendered Word file.
    :raises WordFileError: when two components share an identifier or the template holds a syntax error.
    """
    ...


def _create_fill_word_file_request_body(template: BinaryIO, components: List[WordFileComponent]) -> dict:
    ...


def _call_fill_word_file_addon(body: dict) -> None:
    ...


class WordFileResult:
    """The rendered Word file."""

    def __init__(self, *, file_content: bytes = None):
        """
        :param file_content: The bytes of the rendered Word file.
        """
        ...

    @property
    def file_content(self) -> bytes:
        ...


class WordFileTemplate:
    """A Word file template with its components.

    Prefer :func:`render_word_file`, which returns the rendered Word file directly.
    """

    def __init__(self, file: BytesIO, components: List[WordFileComponent]):
        """
        :param file: The template (.docx), as an in-memory byte stream.
        :param components: The tags and images to fill in.
        """
        ...

    @classmethod
    def from_path(cls, file_path: Union[str, Path], components: List[WordFileComponent]) -> 'WordFileTemplate':
        """
        :param file_path: The complete path of the template, extension included.
        :param components: The tags and images to fill in.
        """
        ...

    def render(self) -> WordFileResult:
        """Render the template and keep the rendered Word file as the result."""
        ...

    @property
    def result(self) -> WordFileResult:
        """The result of the last rendering."""
        ...
