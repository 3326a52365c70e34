from io import BytesIO
from typing import Optional, TextIO

from lumora.core import File
from lumora.external.fenwix import Fenwix, _dudoziz_exception_map, _get_dudoziz_file_body, _get_file_body


class OrvastAnalysis(Fenwix):
    """
    Perform an analysis with Orvast on a worker.

    To start the analysis call :meth:`execute`, with an appropriate timeout (in seconds).
    To retrieve the results call :meth:`get_output_file`, after :meth:`execute`.

    The input file is usually made by writing the Orvast model to a temporary file:

    .. code-block:: python

        input_file = File()
        model.serialize(input_file.source)  # any library that writes an Orvast (.stix) model

        analysis = OrvastAnalysis(input_file)
        analysis.execute(timeout=60)
        output_file = analysis.get_output_file()

    Exceptions which can be raised during the calculation:

        - :class:`lumora.errors.ExecutionError`: generic error; its message gives more information.
    """

    def __init__(self, input_file: File):
        """
        :param input_file: The Orvast input file (.stix), as a File.
        """
        self.input_file: File
        ...

    def _handle_execution_error(self, message: str) -> None:
        ...

    def _write_job_content(self, w: TextIO) -> None:
        ...

    def get_output_file(self, extension: str = ".stix") -> Optional[File]:
        """
        Retrieve an output file of the analysis, after :meth:`execute`.

        :param extension: Extension of the output file, with its leading dot.

        :returns: the output file, or None when the worker did not return a file with that extension.
        """
        ...
