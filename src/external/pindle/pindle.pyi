from io import BytesIO
from typing import Optional, Union

from lumora.core import File
from lumora.errors import ExecutionError
from lumora.external.fenwix import Fenwix, _JobContent, _get_file_body


class PindleAnalysis(Fenwix):
    """
    Perform an analysis with Pindle on a worker.

    To start the analysis call :meth:`execute`, with an appropriate timeout (in seconds).
    To retrieve the results call :meth:`get_output_file`, after :meth:`execute`.

    Example:

    .. code-block:: python

        analysis = PindleAnalysis(input_file=input_file)
        analysis.execute(timeout=60)
        output_file = analysis.get_output_file()

    Exceptions which can be raised during the calculation:

        - :class:`lumora.errors.ExecutionError`: generic error; its message gives more information.
    """

    def __init__(self, input_file: Union[BytesIO, File]):
        """
        :param input_file: The Pindle input file, as a BytesIO or a File.
        """
        self.input_file: Union[BytesIO, File]
        ...

    def _handle_execution_error(self, message: str) -> None:
        ...

    def _generate_job_content(self) -> _JobContent:
        ...

    def get_output_file(self, *, as_file: bool = False) -> Optional[Union[BytesIO, File]]:
        """
        Retrieve the output file of the analysis, after :meth:`execute`.

        :param as_file: Return the output file as a File instead of a BytesIO.
        """
        ...
