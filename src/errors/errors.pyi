# lumora.errors: the exception types the kit raises, in definition order.


class _OldExcelWorkerError(Exception):
    """Used to break out of result processing early when the job ran on an older Excel worker."""


class _ParamNotFoundError(ValueError):
    """ Exception raised when a parameter cannot be found in the parametrization. """

    def __init__(self, key: str): ...


class Error(Exception):
    pass


class EntityError(Error):
    """Base class exception for all entity errors raised in the API."""


class EntityCreateError(EntityError):
    """Exception raised if creation of an entity failed."""


class EntityDeleteError(EntityError):
    """Exception raised if deletion of an entity failed."""


class EntityNotFoundError(EntityError):
    """Exception raised if an entity is requested using the api module but does not exist."""


class EntityReviseError(EntityError):
    """Exception raised if creating a revision (e.g. set params, rename) of an entity failed."""


class ExecutionError(Error):
    """Exception raised if an error occurs during the execution of an external analysis."""


class GEFClassificationError(Exception):
    """Raised when an error occurs while classifying GEF data."""


class GEFParsingError(Exception):
    """Raised when an error occurs while parsing a GEF file."""


class InternalError(Error):
    """Exception applicable for incorrect internal LUMORA logic. Please contact LUMORA."""


class LicenseError(Error):
    """Exception raised if an external analysis cannot be executed due to license issues."""


class ModelError(Error):
    """Raised when an error is present in the model of an external integration, e.g. a Brenko or Kestrum model."""


class ParsingError(Error):
    """Exception raised if an error occurs during parsing."""


class BrenkoParsingError(Exception):
    """Raised when an error occurs while parsing the output results of the Brenko program."""


class SpreadsheetError(Exception):
    """Raised when an error occurs in the Excel or spreadsheet service."""


class SummaryError(Exception):
    """Exception raised if an error occurs during the generation of the summary."""


class ViewError(Exception):
    """Exception raised if an error occurs during the generation of a view."""


class WordFileError(Exception):
    """Exception raised if an error occurs during rendering of a Word file."""
