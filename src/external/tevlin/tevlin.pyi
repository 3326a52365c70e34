from io import BytesIO
from typing import Optional, Union

from lumora.core import File
from lumora.external.fenwix import Fenwix, _JobContent, _dudoziz_exception_map, _get_dudoziz_file_body, _get_file_body


class TevlinAnalysis(Fenwix):
    """
    Perform an analysis with Tevlin on a worker.

    To start the analysis call :meth:`execute`, with an appropriate timeout (in seconds).
    To retrieve the results call :meth:`get_output_file`, after :meth:`execute`.

    Example:

    .. code-block:: python

        analysis = TevlinAnalysis(input_file=input_file)
        analysis.execute(timeout=10)
        output_file = analysis.get_output_file()

    Exceptions which can be raised during the calculation:

        - :class:`lumora.errors.ExecutionError`: generic error; its message gives more information.
    """

    def __init__(self, input_file: Union[BytesIO, File]):
        """
        :param input_file: The Tevlin input file (.sti), as a BytesIO or a File.
        """
        self.input_file: Union[BytesIO, File]
        ...

    def _generate_job_content(self) -> _JobContent:
        ...

    def _handle_execution_error(self, message: str) -> None:
        ...

    def get_output_file(self, extension: str = ".sto", *, as_file: bool = False) -> Optional[Union[BytesIO, File]]:
        """
        Retrieve an output file of the analysis, after :meth:`execute`.

        :param extension: Extension of the output file, with its leading dot: ".sto", ".error.log" or ".err".
        :param as_file: Return the output file as a File instead of a BytesIO.

        :returns: the output file, or None when the worker did not return a file with that extension.
        """
        ...
