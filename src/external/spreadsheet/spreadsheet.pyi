import logging
from abc import ABC, abstractmethod
from io import BytesIO
from pathlib import Path
from typing import BinaryIO, List, Union

from lumora.core import File, _post_on_addon_endpoint
from lumora.dorrin import API
from lumora.errors import SpreadsheetError

logger = logging.getLogger(__name__)


class _NamedCellBaseClass(ABC):
    """Base class of the cells that a workbook knows by a defined name."""

    def __init__(self, name: str):
        """
        :param name: The name of the cell in the workbook.
        """
        self.name: str
        ...

    @abstractmethod
    def serialize(self) -> dict:
        ...


class NamedInputCell(_NamedCellBaseClass):
    """A named cell of a workbook and the value to write into it."""

    def __init__(self, name: str, value: Union[bool, int, str, float]):
        """
        :param name: The name of the cell in the workbook.
        :param value: The value to place in the cell.
        """
        self.value: Union[bool, int, str, float]
        ...

    def serialize(self, convert_value_to_str: bool = False) -> dict:
        ...

    def serialize_for_fill_spreadsheet(self) -> dict:
        ...

    def __repr__(self) -> str:
        ...


class SpreadsheetCalculationInput(NamedInputCell):
    """An input of a spreadsheet calculation: the named cell and the value to write into it."""


class NamedOutputCell(_NamedCellBaseClass):
    """A named cell of a workbook whose value is read back after the run."""

    def __init__(self, name: str):
        """
        :param name: The name of the cell in the workbook.
        """
        ...

    @property
    def result(self):
        """The value of the cell that the run returned."""
        ...

    @result.setter
    def result(self, value) -> None:
        ...

    def equals(self, named_cell_result: dict) -> bool:
        ...

    def serialize(self) -> dict:
        ...

    def __repr__(self) -> str:
        ...


class _DirectCellBaseClass(ABC):
    """Base class of the cells that are addressed by sheet, column and row."""

    def __init__(self, sheet_name: str, column: str, row: int):
        """
        :param sheet_name: The name of the sheet in which the cell lies.
        :param column: The column of the cell, as letters (e.g. 'G').
        :param row: The row of the cell, counted from 1.
        """
        self.sheet_name: str
        self.column: str
        self.row: int
        ...

    @abstractmethod
    def serialize(self) -> dict:
        ...


class DirectInputCell(_DirectCellBaseClass):
    """A cell addressed by sheet, column and row and the value to write into it.

    To fill a rectangular block of cells, use :class:`InputCellRange` instead of one direct cell per value.
    """

    def __init__(self, sheet_name: str, column: str, row: int, value: Union[bool, int, str, float]):
        """
        :param sheet_name: The name of the sheet in which the cell lies.
        :param column: The column of the cell, as letters (e.g. 'G').
        :param row: The row of the cell, counted from 1.
        :param value: The value to place in the cell.
        """
        self.value: Union[bool, int, str, float]
        ...

    def serialize(self, convert_value_to_str: bool = False) -> dict:
        ...

    def __repr__(self) -> str:
        ...


class DirectOutputCell(_DirectCellBaseClass):
    """A cell addressed by sheet, column and row whose value is read back after the run."""

    def __init__(self, sheet_name: str, column: str, row: int):
        """
        :param sheet_name: The name of the sheet in which the cell lies.
        :param column: The column of the cell, as letters (e.g. 'G').
        :param row: The row of the cell, counted from 1.
        """
        ...

    @property
    def result(self):
        """The value of the cell that the run returned."""
        ...

    @result.setter
    def result(self, value) -> None:
        ...

    def equals(self, direct_cell_result: dict) -> bool:
        ...

    def serialize(self) -> dict:
        ...

    def __repr__(self) -> str:
        ...


class InputCellRange:
    """A rectangular block of values, placed in a sheet from its top-left cell onwards.

    Example: the data [[1, 2, 3], [4, 5, 6], ['a', 'b', 'c']] with sheet 'Sheet1', left column 'B' and top row 3
    fills the cells B3 to D5 (B3 = 1, D3 = 3, B5 = 'a', D5 = 'c').
    """

    def __init__(self, sheet_name: str, left_column: str, top_row: int, data: List[List[Union[float, str]]]):
        """
        :param sheet_name: The name of the sheet in which the block lies.
        :param left_column: The column of the block's top-left cell, as letters (e.g. 'B').
        :param top_row: The row of the block's top-left cell, counted from 1.
        :param data: The rows of the block, each a list of values; all rows have the same length.
        """
        ...

    def serialize(self) -> dict:
        ...

    def __repr__(self) -> str:
        ...


def stringify_value(value: Union[bool, int, str, float]) -> str:
    """The text form of a cell value; a value of another kind is logged as probably not supported."""
    ...


def _list_of_lists_is_rectangular(data: List[list]) -> bool:
    ...


class SpreadsheetCalculation:
    """Uses a workbook without macros as a calculation: the inputs are entered in its named cells, the workbook is
    evaluated and its result parameters are returned.
    """

    def __init__(self, file: Union[BytesIO, File], inputs: List[SpreadsheetCalculationInput]):
        """
        :param file: The workbook, as an in-memory byte stream or a File.
        :param inputs: The named input values.
        """
        ...

    @classmethod
    def from_path(cls, file_path: Union[str, Path], inputs: List[SpreadsheetCalculationInput]) -> 'SpreadsheetCalculation':
        """
        :param file_path: The complete path of the workbook, extension included.
        :param inputs: The named input values.
        """
        ...

    def evaluate(self, include_filled_file: bool = False) -> 'SpreadsheetResult':
        """Evaluate the workbook with the inputs.

        :param include_filled_file: Also return the workbook with the inputs entered.
        """
        ...

    @property
    def result(self) -> 'SpreadsheetResult':
        """The result of the last evaluation."""
        ...

    def _create_request_body(self, inputs: List[SpreadsheetCalculationInput], include_filled_file: bool) -> dict:
        ...


class SpreadsheetResult:
    """The values and/or the filled workbook that a spreadsheet service produced."""

    def __init__(self, *, values: dict = None, file_content: bytes = None):
        """
        :param values: The result values by name.
        :param file_content: The bytes of the filled workbook.
        """
        ...

    @property
    def values(self) -> dict:
        ...

    @property
    def file_content(self) -> bytes:
        ...

    def get_value(self, name: str):
        ...


def render_spreadsheet(template: BinaryIO, cells: list) -> File:
    """Fill a spreadsheet template with the values of the given cells.

    :param template: The template, as a readable byte stream.
    :param cells: The input cells: named cells, direct cells and cell ranges.
    :return: The filled workbook.
    """
    ...


def _create_fill_spreadsheet_request_body(template: BinaryIO, cells: list) -> dict:
    ...


def _call_fill_spreadsheet_addon(body: dict) -> str:
    ...


class SpreadsheetTemplate:
    """A spreadsheet template with its input cells.

    Prefer :func:`render_spreadsheet`, which returns the filled workbook directly.
    """

    def __init__(self, file: BytesIO, input_cells: list):
        """
        :param file: The template, as an in-memory byte stream.
        :param input_cells: The input cells: named cells, direct cells and cell ranges.
        """
        ...

    @classmethod
    def from_path(cls, file_path: Union[str, Path], input_cells: list) -> 'SpreadsheetTemplate':
        """
        :param file_path: The complete path of the template, extension included.
        :param input_cells: The input cells: named cells, direct cells and cell ranges.
        """
        ...

    def render(self) -> SpreadsheetResult:
        """Fill the template and keep the filled workbook as the result."""
        ...

    @property
    def result(self) -> SpreadsheetResult:
        """The result of the last rendering."""
        ...
