import base64
from io import BytesIO
from typing import List, Optional, Union

from lumora.core import File
from lumora.errors import ExecutionError, SpreadsheetError, _OldExcelWorkerError
from lumora.external.fenwix import Fenwix, _JobContent
from lumora.external.spreadsheet import DirectInputCell, DirectOutputCell, NamedInputCell, NamedOutputCell


class Macro:
    """A macro of the workbook, run by name."""

    def __init__(self, command: str):
        """
        :param command: The name of the macro command, as the workbook knows it.
        """
        self.command: str
        ...

    def serialize(self) -> dict:
        ...


class Excel(Fenwix):
    """Runs an Excel workbook on a worker: the values are written into its input cells, its macros are run in the
    given order and the values of its output cells and the filled workbook are returned.

    Example::

        named_input_cells = [NamedInputCell('length', 5), NamedInputCell('width', 2)]
        named_output_cells = [NamedOutputCell('area')]
        excel = Excel(template, named_input_cells=named_input_cells, macros=[Macro('Calculate')],
                      named_output_cells=named_output_cells)
        excel.execute(timeout=60)
        area = excel.get_named_cell_result('area')  # or: named_output_cells[0].result
        workbook = excel.get_filled_template()
    """

    def __init__(self, template: Union[BytesIO, File], named_input_cells: List[NamedInputCell] = None,
                 direct_input_cells: List[DirectInputCell] = None, macros: List[Macro] = None,
                 named_output_cells: List[NamedOutputCell] = None,
                 direct_output_cells: List[DirectOutputCell] = None, extension: str = ".xlsm",
                 typed_results: bool = False):
        """
        :param template: The workbook, as an in-memory byte stream or a File.
        :param named_input_cells: Named cells that receive a value before the run.
        :param direct_input_cells: Cells addressed by sheet, column and row that receive a value before the run.
        :param macros: The macros to run, first to last.
        :param named_output_cells: Named cells whose values are read back.
        :param direct_output_cells: Cells addressed by sheet, column and row whose values are read back.
        :param extension: The extension of the workbook: '.xlsm' for a workbook with macros, '.xlsx' without.
        :param typed_results: Return each value in the type of its cell instead of as text.
        """
        self.template: Union[BytesIO, File]
        ...

    def _generate_job_content(self, use_old_worker_interface: bool = False) -> _JobContent:
        ...

    def _handle_execution_error(self, message: str) -> None:
        ...

    def execute(self, timeout: int = 30) -> None:
        """Run the workbook on the worker and read its results.

        :param timeout: The time in seconds that the run may take.
        """
        ...

    def _process_result(self, use_old_worker_interface: bool = False) -> None:
        ...

    @staticmethod
    def _create_error_string(result_content: dict) -> str:
        ...

    def _fill_output_cells(self, named_cell_results: List[dict] = None,
                           direct_cell_results: List[dict] = None) -> None:
        ...

    def result_available(self) -> bool:
        """Whether the worker's answer is available."""
        ...

    def get_named_cell_result(self, name: str):
        """The value of the named output cell with the given name."""
        ...

    def get_direct_cell_result(self, sheet_name: str, column: str, row: int):
        """The value of the direct output cell at the given address."""
        ...

    def get_filled_template(self) -> File:
        """The filled workbook as a File."""
        ...

    @property
    def filled_template(self) -> BytesIO:
        """The filled workbook."""
        ...

    @property
    def success(self) -> Optional[bool]:
        """Whether the workbook ran successfully."""
        ...

    @property
    def error_message(self) -> Optional[str]:
        """The warning and error messages of the worker."""
        ...
