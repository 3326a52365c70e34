import json
from abc import ABC, abstractmethod
from enum import Enum
from io import BytesIO
from typing import List, Optional, Tuple, Union

from lumora.core import File
from lumora.errors import ExecutionError
from lumora.external.fenwix import Fenwix, _JobContent, _get_file_body


class LoadingType(Enum):
    """How the worker reads the numbers of an action: as load cases or as load combinations."""

    LOAD_CASE = 1
    LOAD_COMBINATION = 2


class ZomekAction(ABC):
    """
    .. warning:: Do not use this class directly in an application!

    Base-class of an action that the Zomek worker carries out on the model.
    """

    def __init__(self, id_: int):
        """
        :param id_: Identifier by which the worker recognises the action.
        """
        ...

    @property
    @abstractmethod
    def _config(self) -> dict:
        ...


class EnergyOptimizationAction(ZomekAction):
    """
    For each of the load cases or combinations, perform an iterative series of Zomek analyses
    that solves for the magnitude of the first nodal load such that the energy at that node
    approximately equals the goal. The iteration ends successfully when the change in
    displacement of that node is smaller than the accuracy. The same goal and accuracy apply to
    all load cases or combinations of the action.

    Example:

    .. code-block:: python

        action = EnergyOptimizationAction([1, 2, 3], goal=10000, accuracy=0.1)
    """

    def __init__(self, load_cases: Optional[List[int]], loading_type: LoadingType = LoadingType.LOAD_CASE, *,
                 goal: float, accuracy: float):
        """
        :param load_cases: Numbers of the load cases or combinations; None for all of them.
        :param loading_type: Whether the numbers are load cases or load combinations.
        :param goal: Energy level to reach, in Nm.
        :param accuracy: Change in displacement of the node at which the iteration stops, in m.
        """
        self.load_cases: Optional[List[int]]
        self.loading_type: LoadingType
        self.goal: float
        self.accuracy: float
        ...

    @property
    def _config(self) -> dict:
        ...


class CopyNodalLoadAction(ZomekAction):
    """
    Copy the nodal load of one load case or combination to another, multiplied by a factor.
    Only the first nodal load is copied from and to each load case or combination; other loads
    are ignored. Both sides must already hold at least one nodal load.

    Example:

    .. code-block:: python

        action = CopyNodalLoadAction([(1, 7), (2, 8), (3, 9)], factor=1.5)
    """

    def __init__(self, copy_from_to: List[Tuple[int, int]], loading_type: LoadingType = LoadingType.LOAD_CASE, *,
                 factor: float = 1.0):
        """
        :param copy_from_to: (from, to) pairs of load case or combination numbers.
        :param loading_type: Whether the numbers are load cases or load combinations.
        :param factor: Multiplier on the magnitude of the copied nodal load.
        """
        self.factor: float
        self.copy_from_to: List[Tuple[int, int]]
        self.loading_type: LoadingType
        ...

    @property
    def _config(self) -> dict:
        ...


class WriteResultsAction(ZomekAction):
    """
    Write the nodal deformations (X, Y, Z) and the member internal forces (location, My, Mz,
    Fy, Fz) of the model in its current state for each of the load cases or combinations, so
    that :meth:`ZomekAnalysis.get_result` can return them. Without this action no results are
    available.

    Example:

    .. code-block:: python

        action = WriteResultsAction([1, 2, 3, 4, 5, 6, 7, 8, 9])
    """

    def __init__(self, load_cases: List[int] = None, loading_type: LoadingType = LoadingType.LOAD_CASE):
        """
        :param load_cases: Numbers of the load cases or combinations; None (or empty) for all of them.
        :param loading_type: Whether the numbers are load cases or load combinations.
        """
        self.load_cases: Optional[List[int]]
        self.loading_type: LoadingType
        ...

    @property
    def _config(self) -> dict:
        ...


class ZomekAnalysis(Fenwix):
    """
    Perform a series of actions on a Zomek model on a worker.

    The worker carries out the actions one after the other on the model and returns the model
    in its final state together with the results that each :class:`WriteResultsAction` wrote.

    To start the analysis call :meth:`execute`, with an appropriate timeout (in seconds) for the
    actions. To retrieve the results call :meth:`get_model` or :meth:`get_result`, after
    :meth:`execute`.

    Example:

    .. code-block:: python

        actions = [
            EnergyOptimizationAction([1, 2, 3], goal=10000, accuracy=0.1),
            EnergyOptimizationAction([4, 5, 6], goal=15000, accuracy=0.1),
            CopyNodalLoadAction([(1, 7), (2, 8), (3, 9)], factor=1.5),
            WriteResultsAction([1, 2, 3, 4, 5, 6, 7, 8, 9]),
        ]
        analysis = ZomekAnalysis(zmx_file, actions)
        analysis.execute(timeout=300)
        model = analysis.get_model()
        result = analysis.get_result(7)

    Exceptions which can be raised during the calculation:

        - :class:`lumora.errors.ExecutionError`: generic error; its message gives more information.
    """

    def __init__(self, zmx_file: Union[BytesIO, File], actions: List[ZomekAction]):
        """
        :param zmx_file: The Zomek model file (.zmx), holding the load cases and nodal loads that the actions use.
        :param actions: The actions, in the order in which the worker carries them out.
        """
        ...

    def get_model(self, *, as_file: bool = False) -> Union[BytesIO, File]:
        """
        The Zomek model after all actions, after :meth:`execute`.

        :param as_file: Return the model as a File instead of a BytesIO.
        """
        ...

    def get_result(self, load_case: int, *, as_file: bool = False) -> Union[BytesIO, File]:
        """
        The results of a load case or combination that a :class:`WriteResultsAction` wrote, after
        :meth:`execute`: the nodal deformations X, Y, Z (m) and the member internal forces
        (location (m), My and Mz (Nm), Fy and Fz (N)) as JSON.

        :param load_case: Number of the load case or combination.
        :param as_file: Return the results as a File instead of a BytesIO.
        """
        ...

    def _generate_job_content(self) -> _JobContent:
        ...

    def _handle_execution_error(self, message: str) -> None:
        ...

    def _get_zomek_result_content(self) -> BytesIO:
        ...

    def _get_file_from_zip(self, file_name: str, *, as_file: bool) -> Union[BytesIO, File]:
        ...
