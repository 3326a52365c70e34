import json
from io import BytesIO
from typing import List, Optional, TextIO, Tuple, Union

from lumora.core import File
from lumora.errors import ExecutionError, LicenseError
from lumora.external.fenwix import Fenwix, _get_file_body


class GenericAnalysis(Fenwix):
    """
    Perform an analysis with an arbitrary executable on a worker.

    The executable must be blocking: called from a command prompt, it returns only once it has
    finished. The app does not name the executable itself: it gives a key, under which the
    worker looks the executable up in its own configuration file, so only executables that are
    configured on the worker can be run.

    The input files are written into the working directory of the executable under the names
    given. Output file names (extension included) are relative to the working directory.

    Example:

    .. code-block:: python

        files = [("input1.txt", input1), ("input2.txt", input2)]
        analysis = GenericAnalysis(files=files, executable_key="someexecutable",
                                   output_filenames=["output.txt"])
        analysis.execute(timeout=60)
        output_file = analysis.get_output_file("output.txt")

    Exceptions which can be raised during the calculation:

        - :class:`lumora.errors.LicenseError`: no license is available for the executable.
        - :class:`lumora.errors.ExecutionError`: generic error; its message gives more information.
    """

    def __init__(self, files: List[Tuple[str, Union[BytesIO, File]]] = None, executable_key: str = None,
                 output_filenames: List[str] = None):
        """
        :param files: Input files as (file name, content) pairs; each content is a BytesIO or a File.
        :param executable_key: Key under which the executable is configured on the worker.
        :param output_filenames: Names of the output files that the worker sends back.
        """
        ...

    def _handle_execution_error(self, message: str) -> None:
        ...

    def _write_job_content(self, w: TextIO) -> None:
        ...

    def get_output_file(self, filename: str, *, as_file: bool = False) -> Optional[Union[BytesIO, File]]:
        """
        Retrieve an output file of the analysis, after :meth:`execute`.

        :param filename: Name of the output file, as given in `output_filenames`.
        :param as_file: Return the output file as a File instead of a BytesIO.

        :returns: the output file, or None when the worker did not send a file of that name.
        """
        ...
