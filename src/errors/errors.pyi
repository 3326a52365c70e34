# lumora.errors: the exception types the kit raises, in definition order.


class _OldExcelWorkerError(Exception):
    """Used to break out of result processing early when the job ran on an older Excel worker."""


class _ParamNotFoundError(ValueError):
    """Raised when a parameter cannot be found in the parametrization."""

    def __init__(self, key: str): ...


class Error(Exception):
    pass


class EntityError(Error):
    """Base class exception for all entity errors raised in the API."""


class EntityCreateError(EntityError):
    """Raised when creating an entity fails."""


class EntityDeleteError(EntityError):
    """Raised when deleting an entity fails."""


class EntityNotFoundError(EntityError):
    """Raised when a requested entity does not exist."""


class EntityReviseError(EntityError):
    """Raised when creating a revision of an entity fails, e.g. when setting its params or renaming it."""


class ExecutionError(Error):
    """Raised when an error occurs during the execution of an external analysis."""


class GEFClassificationError(Exception):
    """Raised when an error occurs while classifying GEF data."""


class GEFParsingError(Exception):
    """Raised when an error occurs while parsing a GEF file."""


class InternalError(Error):
    """Raised when the internal logic of the kit reaches an incorrect state. Please contact the makers of lumora."""


class LicenseError(Error):
    """Raised when an external analysis cannot be executed because of license problems."""


class ModelError(Error):
    """Raised when an error is present in the model of an external integration, e.g. a Brenko or Kestrum model."""


class ParsingError(Error):
    """Raised when an error occurs while parsing the output of an external program."""


class BrenkoParsingError(Exception):
    """Raised when an error occurs while parsing the output results of the Brenko program."""


class SpreadsheetError(Exception):
    """Raised when an error occurs in the Excel or spreadsheet service."""


class SummaryError(Exception):
    """Raised when an error occurs while generating the summary of an entity."""


class ViewError(Exception):
    """Raised when an error occurs while generating a view."""


class WordFileError(Exception):
    """Raised when an error occurs while rendering a Word file."""
