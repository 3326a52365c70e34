# lumora.parametrization: the input declaration of an app (fields, constraints, containers,
# layout groups and buttons) and the conversion of stored parameter sets.
__package__ = __name__.rpartition('.')[0]  # the kit's own modules are imported relative to the package

import copy
import datetime
import logging
import math
import numbers
import warnings
from abc import ABC, abstractmethod
from collections import OrderedDict
from inspect import getfullargspec, signature
from typing import Any, Callable, cast, Dict, List, Optional, Union, Type, Tuple, Sequence

from .dorrin import Entity, _API, API, FileResource
from .core import ISCLOSE_ATOL, _OrderedClass, UserException
from .errors import _ParamNotFoundError
from .geometry import GeoPoint, GeoPolyline, GeoPolygon

with warnings.catch_warnings():
    warnings.simplefilter("ignore")
    import numpy as np
    from munch import Munch, munchify

logger = logging.getLogger(__name__)

MinMaxType = Union[float, 'Lookup', 'FunctionLookup', 'RowLookup', Callable]
VisibleType = Union[bool, 'BoolOperator', 'Lookup', 'FunctionLookup', 'DynamicArrayConstraint', 'RowLookup',
                    Callable]

_DATE_FORMAT = '%Y-%m-%d'
_DATETIME_FORMAT = '%Y-%m-%dT%H:%M:%S'
_PARAMS_BLACKLIST = {'name', 'filename'}


class _AttrGroup:

    def __init__(self) -> None: ...

    def __getattr__(self, name: str) -> Any:
        """Gets the member stored under the given name."""
        ...

    def __setattr__(self, name: str, value: Any) -> None:
        """Stores the value as a member under the given name, in order of assignment."""
        ...


class Interaction(ABC):

    @abstractmethod
    def __init__(self, view: str, selection: Sequence[str] = None):
        """
        :param view: method name of the view to be interacted with.
        :param selection: the interaction groups whose features or objects can be interacted with. The groups
            are created on the result of the view (e.g. a MapResult) under 'interaction_groups'. None allows
            interaction with every feature or object that has an 'identifier', ignoring the groups.
        """
        ...

    @property
    @abstractmethod
    def _type(self) -> str:
        """ Type of interaction, required for frontend. """
        ...

    @abstractmethod
    def _serialize(self) -> dict: ...


class MapSelectInteraction(Interaction):
    _type = 'map_select'

    def __init__(self, view: str, *, selection: Sequence[str] = None, min_select: int = 1,
                 max_select: int = None):
        """ Interaction for the selection of one or more features in a map view.

        Example::

            button = ActionButton('Select points', method='calculate',
                                  interaction=MapSelectInteraction('my_map_view', selection=['points']))

        :param view: method name of the view to be interacted with.
        :param selection: the interaction groups whose features can be interacted with, see Interaction.
        :param min_select: minimum number of features the user must select (at least 1).
        :param max_select: maximum number of features the user may select; None for no limit.
        """
        ...

    def _serialize(self) -> dict: ...


class _ActionButton(ABC):
    """
    Base class of a button that invokes a job when the user presses it. See the subclasses for examples.
    """

    def __init__(self, ui_name: str, method: str, longpoll: bool, visible: VisibleType, always_available: bool,
                 flex: Optional[int], description: Optional[str], interaction: Interaction = None):
        """
        :param ui_name: name which is visible in the editor.
        :param method: name of the controller method that is invoked when the button is pressed.
        :param longpoll: set to True when the invoked process cannot be completed within the time-out limit.
        :param visible: visibility of the button; a constraint makes it depend on other input fields.
        :param always_available: set to True when the button must stay available to users who have no
            permission to change anything in the editor (e.g. to download reports).
        :param flex: width of the button in the editor, from 0 to 100 (default 33).
        :param description: tooltip shown on hover, at most 200 characters.
        :param interaction: an interaction with a view through this button.
        """
        ...

    @property
    @abstractmethod
    def _button_type(self) -> str:
        """Type definition necessary for frontend"""
        ...

    def _generate_entity_type(self, name: str) -> dict: ...

    def _generate(self, name: str, params: Munch, *, entity_id: int, entity_name: str) -> dict: ...


class DownloadButton(_ActionButton):
    """
    Button that downloads a result to a file.

    Example::

        class Parametrization(Parametrization):
            download = DownloadButton('Download file', method='get_download_result', longpoll=True)

        class Controller:
            def get_download_result(self, params, **kwargs):
                return DownloadResult(file_content, 'some_file.txt')
    """
    _button_type = 'download-button'

    def __init__(self, ui_name: str, method: str, longpoll: bool = False, *, visible: VisibleType = True,
                 always_available: bool = False, flex: int = None, description: str = None,
                 interaction: Interaction = None): ...

    __init__.__doc__ = _ActionButton.__init__.__doc__


class ActionButton(_ActionButton):
    """
    Button that performs a (heavy) calculation without returning a result.

    Example::

        class Parametrization(Parametrization):
            analysis = ActionButton('Analysis', method='calculation', longpoll=True)

        class Controller:
            def calculation(self, params, **kwargs):
                # calculation ...
                return None
    """
    _button_type = 'analyse-button'

    def __init__(self, ui_name: str, method: str, longpoll: bool = True, *, visible: VisibleType = True,
                 always_available: bool = False, flex: int = None, description: str = None,
                 interaction: Interaction = None): ...

    __init__.__doc__ = _ActionButton.__init__.__doc__


AnalyseButton = ActionButton


class OptimizationButton(_ActionButton):
    """
    Button that performs an optimization routine.

    Example::

        class Parametrization(Parametrization):
            optimize = OptimizationButton('Optimization', method='get_optimal_result', longpoll=True)

        class Controller:
            def get_optimal_result(self, params, **kwargs):
                # optimization routine ...
                return OptimizationResult(results)
    """
    _button_type = 'optimise-button'

    def __init__(self, ui_name: str, method: str, longpoll: bool = True, *, visible: VisibleType = True,
                 always_available: bool = False, flex: int = None, description: str = None,
                 interaction: Interaction = None): ...

    __init__.__doc__ = _ActionButton.__init__.__doc__


OptimiseButton = OptimizationButton


class SetParamsButton(_ActionButton):
    """
    Button that performs an analysis and overrides current input fields.

    Example::

        class Parametrization(Parametrization):
            set_params = SetParamsButton('Set params', method='set_param_a', longpoll=True)

        class Controller:
            def set_param_a(self, params, **kwargs):
                # analysis ...
                return SetParamsResult(updated_params)
    """
    _button_type = 'set-params-button'

    def __init__(self, ui_name: str, method: str, longpoll: bool = True, *, visible: VisibleType = True,
                 always_available: bool = False, flex: int = None, description: str = None,
                 interaction: Interaction = None): ...

    __init__.__doc__ = _ActionButton.__init__.__doc__


class Lookup:
    """
    Looks up the value of an input field. It can be used to set the visibility of a field and a minimum
    and/or maximum boundary on a number field.

    Example: a number field that is shown exactly when the boolean field 'field_1' is switched on::

        field_1 = BooleanField('Field 1')
        field_2 = NumberField('Field 2', visible=Lookup('field_1'))

    Example: a number field whose minimum is the current value of the number field 'field_1'::

        field_1 = NumberField('Field 1')
        field_2 = NumberField('Field 2', min=Lookup('field_1'))
    """

    def __init__(self, target: str):
        """
        :param target: name of the input field (its key in the params, dotted where it lies in nested maps).
        """
        ...

    def __repr__(self): ...

    def _evaluate(self, params: Munch) -> Any: ...


class FunctionLookup:
    """
    Lookup constraint whose value is any function of several input fields.

    Example::

        def multiply(a, b=10):
            return a * b

        field_1 = NumberField('Field 1')
        field_2 = NumberField('Field 2')

        # standard use with two field arguments: the minimum is field_1 * field_2
        field_3 = NumberField('Field 3', min=FunctionLookup(multiply, Lookup('field_1'), Lookup('field_2')))
        # one field argument, 'b' takes its default: the minimum is field_1 * 10
        field_4 = NumberField('Field 4', min=FunctionLookup(multiply, Lookup('field_1')))
        # a constant stands for 'a': the minimum is 8 * field_2
        field_5 = NumberField('Field 5', min=FunctionLookup(multiply, 8, Lookup('field_2')))
    """

    def __init__(self, func: Callable, *func_args: Any, **kwargs: Any):
        """
        :param func: app function or lambda expression; its parameters may have default values.
        :param func_args: arguments given to the function. Arguments of type Lookup or BoolOperator are
            evaluated first (a Lookup, for example, refers to the value of a field in the editor).
        """
        ...

    def __repr__(self): ...

    def _evaluate(self, params: Munch) -> Any: ...


class RowLookup:
    """
    Looks up the value of an input field within the same row of a dynamic array. It can be used to set the
    visibility of a field and a minimum and/or maximum boundary on a number field.

    Example: in every row the minimum of 'field_2' is the value of 'field_1' in that row::

        array = DynamicArray('Array')
        array.field_1 = NumberField('Field 1')
        array.field_2 = NumberField('Field 2', min=RowLookup('field_1'))

    For more complex constructions, use a callback function.
    """

    def __init__(self, target: str):
        """
        :param target: name of the input field within the dynamic array.
        """
        ...

    def __repr__(self): ...

    def _evaluate(self, row_params: Munch) -> Any: ...


class BoolOperator(ABC):
    """
    .. warning:: Do not use this class directly in an application.

    Base class of the operators that serve for field visibility and min/max. See the subclasses for
    examples.
    """

    @abstractmethod
    def _evaluate(self, params: Munch) -> bool:
        """Evaluate the operator."""
        ...


class And(BoolOperator):
    """
    Evaluates several operands to be True.

    Example: 'field_3' is visible when 'field_1' equals 5 and 'field_2' is switched on::

        field_1 = NumberField('Field 1')
        field_2 = BooleanField('Field 2')
        field_3 = NumberField('Field 3', visible=And(IsEqual(Lookup('field_1'), 5), Lookup('field_2')))
    """

    def __init__(self, *operands: Union[Lookup, BoolOperator, bool]):
        """
        :param operands: operands to be evaluated.
        """
        ...

    def _evaluate(self, params: Munch) -> bool: ...


class Or(BoolOperator):
    """
    Evaluates whether at least one operand is True.

    Example: 'field_3' is visible when 'field_1' equals 5 or 'field_2' is switched on::

        field_1 = NumberField('Field 1')
        field_2 = BooleanField('Field 2')
        field_3 = NumberField('Field 3', visible=Or(IsEqual(Lookup('field_1'), 5), Lookup('field_2')))
    """

    def __init__(self, *operands: Union[Lookup, BoolOperator, bool]):
        """
        :param operands: operands to be evaluated.
        """
        ...

    def _evaluate(self, params: Munch) -> bool: ...


class Not(BoolOperator):
    """
    Evaluates an operand to be False.

    Example: 'field_2' is visible when 'field_1' does not equal 5::

        field_1 = NumberField('Field 1')
        field_2 = NumberField('Field 2', visible=Not(IsEqual(Lookup('field_1'), 5)))

    This is the same as ``IsNotEqual(Lookup('field_1'), 5)``.
    """

    def __init__(self, operand: Union[Lookup, BoolOperator, bool]):
        """
        :param operand: operand to be evaluated.
        """
        ...

    def _evaluate(self, params: Munch) -> bool: ...


class IsEqual(BoolOperator):
    """
    Evaluates two operands to be equal.

    Example: 'field_2' is visible when 'field_1' equals 5::

        field_1 = NumberField('Field 1')
        field_2 = NumberField('Field 2', visible=IsEqual(Lookup('field_1'), 5))
    """

    def __init__(self, operand1: Union[Lookup, BoolOperator, Any], operand2: Union[Lookup, BoolOperator, Any]):
        """
        :param operand1: first operand to be evaluated.
        :param operand2: second operand to be evaluated.
        """
        ...

    def _evaluate(self, params: Munch) -> bool: ...


def _check_string_in_params(params: Munch, *operands: Union[Lookup, 'BoolOperator', Any]) -> None: ...


class IsNotEqual(IsEqual):
    """
    Evaluates two operands to be not equal.

    Example: 'field_2' is visible when 'field_1' does not equal 5::

        field_1 = NumberField('Field 1')
        field_2 = NumberField('Field 2', visible=IsNotEqual(Lookup('field_1'), 5))
    """

    def _evaluate(self, params: Munch) -> bool: ...


class IsTrue(IsEqual):
    """
    Evaluates an operand to be True.

    Example: 'field_2' is visible when 'field_1' is True::

        field_1 = NumberField('Field 1')
        field_2 = NumberField('Field 2', visible=IsTrue(Lookup('field_1')))
    """

    def __init__(self, operand: Union[Lookup, BoolOperator, Any]):
        """
        :param operand: operand to be evaluated.
        """
        ...


class IsFalse(IsEqual):
    """
    Evaluates an operand to be False.

    Example: 'field_2' is visible when 'field_1' is False::

        field_1 = NumberField('Field 1')
        field_2 = NumberField('Field 2', visible=IsFalse(Lookup('field_1')))
    """

    def __init__(self, operand: Union[Lookup, BoolOperator, Any]):
        """
        :param operand: operand to be evaluated.
        """
        ...


class IsNotNone(IsNotEqual):
    """
    Evaluates an operand to be not None.

    Example: 'field_2' is visible when 'field_1' is filled in::

        field_1 = NumberField('Field 1')
        field_2 = NumberField('Field 2', visible=IsNotNone(Lookup('field_1')))
    """

    def __init__(self, operand: Union[Lookup, BoolOperator, Any]):
        """
        :param operand: operand to be evaluated.
        """
        ...


class DynamicArrayConstraint:
    """
    Facilitates the use of other constraints within a dynamic array row.

    .. warning:: Currently it can only be used for the visibility of the components of a dynamic array.

    Example: in every row 'param_y' is shown exactly when 'param_x' of that row is switched on::

        array = DynamicArray('Array')
        array.param_x = BooleanField('X')
        array.param_y = NumberField('Y', visible=DynamicArrayConstraint('array', IsTrue(Lookup('$row.param_x'))))
    """

    def __init__(self, dynamic_array_name: str, operand: Union[Lookup, BoolOperator, FunctionLookup]):
        """
        :param dynamic_array_name: name of the dynamic array to which the constraint applies.
        :param operand: the constraint, evaluated for each row. Its inputs must be written so that they reach
            the right row of the dynamic array: the target of a field becomes "$row.{field_name}".
        """
        ...

    def __repr__(self): ...

    def _evaluate(self, params: Munch) -> Union[List[bool], List[int], List[float], bool, int, float]: ...


class DynamicArray(_AttrGroup):
    """
    Fields can be added under a dynamic array, except ActionButton, DownloadButton, OptimizationButton,
    SetParamsButton, OutputField, HiddenField and Text.

    Example::

        layers = DynamicArray('Layers')
        layers.depth = NumberField('Depth')
        layers.material = OptionField('Material', options=['Steel', 'Concrete'])
    """
    _type = 'DynamicArray'

    def __init__(self, ui_name: str, min: Union[int, Lookup, FunctionLookup, Callable] = None,
                 max: Union[int, Lookup, FunctionLookup, Callable] = None, copylast: bool = None,
                 visible: Union[bool, BoolOperator, Lookup, FunctionLookup, Callable] = True,
                 default: List[dict] = None, *, description: str = None, row_label: str = None):
        """
        The default rows of the array are filled in when the editor is entered for the first time; the
        defaults of the child fields are filled in each time the user adds a row. With copylast=True a new
        row is a copy of the last row and the defaults of the child fields are ignored.

        Example::

            array = DynamicArray('Array', default=[{'a': 1, 'b': 'hello'}, {'a': 2, 'b': 'there'}])
            array.a = NumberField('A', default=99)
            array.b = TextField('B', default='foo')

        The editor first shows the two default rows; a row that the user adds reads 99 and 'foo'. With
        copylast=True and a single default row, an added row repeats that row.

        :param ui_name: name which is visible in the editor.
        :param min: minimum number of rows.
        :param max: maximum number of rows.
        :param copylast: copy the last row when the user adds a row (takes precedence over the defaults of
            the child fields).
        :param visible: visibility of the dynamic array; a constraint makes it depend on other input fields.
        :param default: rows filled in before the user's first interaction.
        :param description: tooltip shown on hover, at most 200 characters.
        :param row_label: label shown at each row, followed by the row number; at most 30 characters.

        The value of the array in the params is a list of maps, one per row, keyed by the child names; an
        empty list when there are no rows. An empty child holds the empty value of its field kind.
        """
        ...

    def _validate(self, name: str, params: Union[dict, Munch], valid_params: dict) -> dict:
        """
        Adds the rows of the dynamic array to the valid params when they are valid.

        :param name: location of the dynamic array in the params.
        :param params: params to validate.
        :param valid_params: params validated so far.
        :return: the valid params, extended with the dynamic array.
        """
        ...

    def _generate_entity_type(self, name: str) -> dict: ...

    def _generate(self, name: str, params: Munch, *, entity_id: int, entity_name: str) -> dict: ...

    def _handle_min_max_constraint(self, params: Munch, *, origin: str, entity_id: int, entity_name: str,
                                   param_path: str) -> Tuple[Optional[float], Optional[dict], bool]:
        """
        Min or max constraint handler.

        :param params: the params.
        :param origin: 'min' or 'max'.
        :return: the boundary, a callback exception (a map with 'origin' and 'message') or None, and
            whether the constraint is violated.
        """
        ...

    def _handle_min_constraint(self, params: Munch, *, entity_id: int, entity_name: str,
                               param_path: str) -> Tuple[Optional[float], Optional[dict], bool]:
        """ Min constraint handler. """
        ...

    def _handle_max_constraint(self, params: Munch, *, entity_id: int, entity_name: str,
                               param_path: str) -> Tuple[Optional[float], Optional[dict], bool]:
        """ Max constraint handler. """
        ...


class Field(ABC):

    def __init__(self, *, ui_name: str, name: str = None, prefix: str = None, suffix: str = None,
                 default: Any = None, flex: int = None, visible: VisibleType = True, description: str = None):
        """
        :param ui_name: name which is visible in the editor.
        :param name: position of the value in the params (a dotted key). When None, the place of the field in
            the parametrization (its attribute name) is used.
        :param prefix: text in front of the label, e.g. a currency sign. Not yet shown for input fields.
        :param suffix: text behind the label, e.g. units.
        :param default: value that is filled in as the initial input.
        :param flex: width of the field, from 0 to 100 (default 33).
        :param visible: visibility of the field; a constraint or a callback makes it depend on other input
            fields.
        :param description: more information shown as a tooltip on hover, at most 200 characters.
        """
        ...

    @property
    @abstractmethod
    def _type(self) -> str: ...

    @classmethod
    def _handle_visible_constraint(cls, constraint: VisibleType, params: Munch, dynamic_array_name: str = None, *,
                                   entity_id: int, entity_name: str
                                   ) -> Tuple[Optional[Union[bool, List[bool]]], Optional[dict]]: ...

    @classmethod
    def _get_visibility(cls, visible: VisibleType, params: Munch, dynamic_array_name: Optional[str], *,
                        entity_id: int, entity_name: str) -> Union[bool, List[bool]]: ...

    @staticmethod
    def _get_valid_visible_evaluation(operand: VisibleType, params: Munch, *, entity_id: int,
                                      entity_name: str) -> Union[bool, List[bool]]: ...

    @classmethod
    def _get_min_max(cls, constraint: Optional[MinMaxType], params: Munch, dynamic_array_name: str = None, *,
                     entity_id: int, entity_name: str) -> Optional[Union[float, list]]: ...

    @staticmethod
    def _get_valid_min_max_evaluation(operand: Union[Lookup, FunctionLookup, RowLookup, Callable], params: Munch,
                                      *, entity_id: int, entity_name: str) -> Optional[float]: ...

    def _validate(self, name: str, params: Union[dict, Munch], valid_params: dict,
                  dynamic_array_name: str = None) -> Union[dict, list]: ...

    @abstractmethod
    def _specific_validation(self, value: Any, params: Union[dict, Munch]) -> None:
        """Validation for specific field implementation. Here field specific validation should be done, for example check if the value is of the expected type. If the value is valid, the function returns nothing. If not, an error should be raised specifying what is wrong."""
        ...

    @abstractmethod
    def _generate_entity_type(self, name: str) -> dict: ...

    @abstractmethod
    def _generate(self, name: str, params: Munch, *, entity_id: int, entity_name: str,
                  dynamic_array_name: str = None) -> Dict[str, Union[dict, list]]: ...


class DateField(Field):
    _type = 'date'

    def __init__(self, ui_name: str, name: str = None, *, default: datetime.date = None, flex: int = None,
                 visible: VisibleType = True, description: str = None):
        """
        See Field for the parameters.

        The value in the params is a datetime.date object, or None when the field is empty.
        """
        ...

    def _specific_validation(self, value: Any, params: Union[dict, Munch]) -> None: ...

    def _generate_entity_type(self, name: str) -> dict: ...

    def _generate(self, name: str, params: Munch, *, entity_id: int, entity_name: str,
                  dynamic_array_name: str = None) -> dict: ...

    @staticmethod
    def _serialize_param(value: datetime.date) -> str: ...

    @staticmethod
    def _deserialize_param(value: Any, api: _API = None) -> Optional[datetime.date]: ...


class NumberField(Field):
    _type = 'number'

    def __init__(self, ui_name: str, name: str = None, prefix: str = None, *, suffix: str = None,
                 default: float = None, step: float = None, min: MinMaxType = None, max: MinMaxType = None,
                 min_message: str = None, max_message: str = None, num_decimals: int = None,
                 visible: VisibleType = True, flex: int = None, variant: str = 'standard',
                 description: str = None):
        """
        See Field for the common parameters.

        :param step: stepping interval when clicking the up and down spinner buttons.
        :param min: minimum value constraint: a number, or a constraint or callback that yields one.
        :param max: maximum value constraint: a number, or a constraint or callback that yields one.
        :param min_message: deprecated and without effect.
        :param max_message: deprecated and without effect.
        :param num_decimals: number of decimals shown.
        :param variant: visually alters the input field: 'standard' (default) or 'slider' (not applied within
            a Table).

        The value in the params is an integer or a float, or None when the field is empty.
        """
        ...

    def _validate_parameters(self) -> None: ...

    def _specific_validation(self, value: Any, params: Union[dict, Munch] = None) -> None: ...

    def _generate_entity_type(self, name: str) -> dict: ...

    def _generate(self, name: str, params: Munch, *, entity_id: int, entity_name: str,
                  dynamic_array_name: str = None) -> Dict[str, Union[dict, list]]: ...

    def _handle_min_max_constraint(self, params: Munch, dynamic_array_name: str = None, *, origin: str,
                                   entity_id: int, entity_name: str, param_path: str
                                   ) -> Tuple[Optional[Union[float, list]], Optional[dict], bool]: ...

    def _handle_min_constraint(self, params: Munch, dynamic_array_name: str = None, *, entity_id: int,
                               entity_name: str, param_path: str
                               ) -> Tuple[Optional[Union[float, list]], Optional[dict], bool]:
        """ Min constraint handler. """
        ...

    def _handle_max_constraint(self, params: Munch, dynamic_array_name: str = None, *, entity_id: int,
                               entity_name: str, param_path: str
                               ) -> Tuple[Optional[Union[float, list]], Optional[dict], bool]:
        """ Max constraint handler. """
        ...


class IntegerField(NumberField):
    _type = 'integer'

    def __init__(self, ui_name: str, name: str = None, prefix: str = None, *, suffix: str = None,
                 default: int = None, step: int = None, min: MinMaxType = None, max: MinMaxType = None,
                 min_message: str = None, max_message: str = None, visible: VisibleType = True, flex: int = None,
                 description: str = None):
        """
        See NumberField for the parameters.

        The value in the params is an integer, or None when the field is empty.
        """
        ...


class TextField(Field):
    _type = 'text'

    def __init__(self, ui_name: str, name: str = None, prefix: str = None, *, suffix: str = None,
                 default: str = None, visible: VisibleType = True, flex: int = None, description: str = None):
        """
        See Field for the parameters.

        The value in the params is a string, an empty string when nothing is entered.
        """
        ...

    def _specific_validation(self, value: Any, params: Union[dict, Munch] = None) -> None: ...

    def _generate_entity_type(self, name: str) -> dict: ...

    def _generate(self, name: str, params: Munch, *, entity_id: int, entity_name: str,
                  dynamic_array_name: str = None) -> Dict[str, Any]: ...


class OutputField:
    _type = 'output'

    def __init__(self, ui_name: str, *, value: Union[float, str, BoolOperator, Lookup, FunctionLookup, Callable] = None,
                 prefix: str = None, suffix: str = None, visible: VisibleType = True, flex: int = None,
                 description: str = None):
        """
        :param ui_name: name which is visible in the editor.
        :param value: the value presented in the interface, fixed or calculated.
        :param prefix: text in front of the label.
        :param suffix: text behind the label, e.g. units.
        :param visible: visibility of the field.
        :param flex: width of the field, from 0 to 100.
        :param description: tooltip shown on hover, at most 200 characters.

        Example: the value of the number field 'field_1'::

            field_1 = NumberField('Field 1')
            field_2 = OutputField('Field 2', value=Lookup('field_1'))

        Example: a value computed by a function::

            def get_value(params, entity_id, **kwargs):
                return 2 * params.field_1

            field_3 = OutputField('Field 3', value=get_value)

        Output fields are not present in the params.
        """
        ...

    def _validate(self, name: str, params: Union[dict, Munch], valid_params: dict) -> dict:
        """
        Adds the parameter of the element to the valid params. The value is found at the location 'name'
        inside the params; a missing value raises an error, since the value is set in the editor and must be
        present.
        """
        ...

    def _generate_entity_type(self, name: str) -> dict: ...

    def _generate(self, name: str, params: Munch, *, entity_id: int, entity_name: str,
                  dynamic_array_name: str = None) -> Dict[str, Any]: ...


class LineBreak:
    _type = 'lineBreak'

    def __init__(self) -> None:
        """
        Line breaks force the input fields that follow onto the next row, to obtain a tidier editor.

        Example::

            field_1 = NumberField('Field 1')
            new_line = LineBreak()
            field_2 = NumberField('Field 2')
        """
        ...

    def _validate(self, value: Any) -> None: ...

    def _generate_entity_type(self, name: str) -> dict: ...

    def _generate(self, name: str, params: Munch, *, entity_id: int, entity_name: str,
                  dynamic_array_name: str = None) -> Dict[str, Any]: ...


class BooleanField(Field):
    _type = 'toggle'

    def __init__(self, ui_name: str, name: str = None, *, default: bool = None, visible: VisibleType = True,
                 flex: int = None, always_available: bool = False, description: str = None):
        """
        See Field for the common parameters.

        :param always_available: set to True when the toggle must stay usable for users who have no
            permission to change anything in the editor (e.g. to switch labels in a visualisation on and off).

        The value in the params is False or True.
        """
        ...

    def _specific_validation(self, value: Any, params: Union[dict, Munch] = None) -> None: ...

    def _generate_entity_type(self, name: str) -> dict: ...

    def _generate(self, name: str, params: Munch, *, entity_id: int, entity_name: str,
                  dynamic_array_name: str = None) -> Dict[str, Any]: ...


ToggleButton = BooleanField


class _SelectField(Field, ABC):
    """
    Base class for fields with distinct choices.
    """

    def __init__(self, *, ui_name: str, name: Optional[str], prefix: Optional[str], suffix: Optional[str],
                 options: Union[List[Union[float, str, 'OptionListElement']], Callable],
                 default: Optional[Union[List[Union[float, str]], float, str]], flex: Optional[int],
                 visible: VisibleType, multiple: bool = True, description: str = None): ...

    @property
    @abstractmethod
    def _type(self) -> str:
        """ Type of select field required for frontend. """
        ...

    def _generate_entity_type(self, name: str) -> dict: ...

    def _generate(self, name: str, params: Munch, *, entity_id: int, entity_name: str,
                  dynamic_array_name: str = None) -> Dict[str, Any]: ...

    def _specific_validation(self, value: Any, params: Union[dict, Munch] = None) -> None: ...

    @staticmethod
    def _sanitize_and_check_options(options: List[Union[float, str, 'OptionListElement']],
                                    field_name: str = '') -> List['OptionListElement']:
        """
        Checks the options and strips double values: there must be no two options with the same value, so the
        first is kept and the others are dropped with a warning. Values of mixed types are discouraged and give
        a warning too.

        :return: the options as OptionListElements.
        """
        ...

    def _handle_options_constraint(self, params: Munch, dynamic_array_name: str = None, *, entity_id: int,
                                   entity_name: str, param_path: str) -> Tuple[list, Optional[dict], bool]:
        """
        Options constraint handler: evaluates the options for the params. An error is caught and logged.

        :return: the options, the exception (a map with 'origin' 'options' and 'message', the text of a
            UserException and None otherwise) or None, and whether the constraint is violated.
        """
        ...


class OptionField(_SelectField):
    """
    Presents a dropdown list of options to the user. If there is only one option, it is selected
    automatically. To let the user select several options, use a MultiSelectField.

    Example::

        field = OptionField('Available options', options=['Option 1', 'Option 2'], default='Option 1')

    To obtain a value in the params that differs from the name shown in the interface::

        _options = [OptionListElement('option_1', 'Option 1'), OptionListElement('option_2', 'Option 2')]
        field = OptionField('Available options', options=_options, default='option_1')
    """
    _type = 'select'

    def __init__(self, ui_name: str, options: Union[List[Union[float, str, 'OptionListElement']], Callable],
                 name: str = None, prefix: str = None, suffix: str = None, default: Union[float, str] = None,
                 visible: VisibleType = True, flex: int = None, *, description: str = None,
                 variant: str = 'standard', autoselect_single_option: bool = False):
        """
        See Field for the common parameters.

        :param options: list of numbers, texts or OptionListElement objects, or a callback that computes that
            list from the params.
        :param variant: look of the field: 'standard' (a dropdown list, default), 'radio' (radio buttons one
            below the other) or 'radio-inline' (radio buttons side by side). Within a Table both radio looks
            are ignored.
        :param autoselect_single_option: True to select the option automatically whenever exactly one option
            is offered, for fixed options as well as for computed ones.

        Starting from three options A, B and C of which none is selected:

        With autoselect_single_option=False (default): when the options change to the single option A, A is
        offered but not selected; when they change back to several options, none is selected; when the user
        then selects B, B is selected; when the options change to several options without the selected one,
        the selection B is shown as invalid next to A and C, with a warning in the interface.

        With autoselect_single_option=True: when the options change to the single option A, A is selected
        automatically; when they change back to several options, A stays selected; when they change to the
        single option B, B is selected, possibly without the user noticing; when they change to several
        options without the selected one, the selection is shown as invalid with a warning in the interface.

        .. warning:: With computed options that can come down to one, the automatically selected option may
            change without the user being aware of it.

        The value in the params is the value of the selected option (an integer, a float or a text), None when
        nothing is selected.
        """
        ...

    def _generate_entity_type(self, name: str) -> dict: ...


class MultiSelectField(_SelectField):
    """
    Presents a dropdown list of options in which several options can be selected. If there is only one
    option, it is not selected automatically.

    Example::

        field = MultiSelectField('Available options', options=['Option 1', 'Option 2'],
                                 default=['Option 1', 'Option 2'])

    To obtain values in the params that differ from the names shown in the interface::

        _options = [OptionListElement('option_1', 'Option 1'), OptionListElement('option_2', 'Option 2')]
        field = MultiSelectField('Available options', options=_options, default=['option_1', 'option_2'])
    """
    _type = 'select'

    def __init__(self, ui_name: str, options: Union[List[Union[float, str, 'OptionListElement']], Callable],
                 name: str = None, prefix: str = None, suffix: str = None, default: List[Union[float, str]] = None,
                 visible: VisibleType = True, flex: int = None, *, description: str = None):
        """
        See OptionField for the parameters.

        The value in the params is an empty list when no option is selected, otherwise the list of the values
        of the selected options (integers, floats or texts).
        """
        ...

    def _specific_validation(self, value: Any, params: Union[dict, Munch] = None) -> None:
        """
        A multiple select field can contain several options, always stored in a list. These can be seen as
        separate option field values and are each validated by the check of _SelectField.
        """
        ...


MultipleSelectField = MultiSelectField


class AutocompleteField(_SelectField):
    """
    Like OptionField, except that the user can type to search for an option, and that a single option is not
    selected beforehand.

    Example::

        field = AutocompleteField('Available options', options=['Option 1', 'Option 2'], default='Option 1')

    To obtain a value in the params that differs from the name shown in the interface::

        _options = [OptionListElement('option_1', 'Option 1'), OptionListElement('option_2', 'Option 2')]
        field = AutocompleteField('Available options', options=_options, default='option_1')
    """
    _type = 'autocomplete'

    def __init__(self, ui_name: str, options: Union[List[Union[float, str, 'OptionListElement']], Callable],
                 name: str = None, prefix: str = None, suffix: str = None, default: Union[float, str] = None,
                 visible: VisibleType = True, flex: int = None, *, description: str = None):
        """
        See OptionField for the parameters.

        The value in the params is the value of the selected option (an integer, a float or a text), None when
        nothing is selected.
        """
        ...


class _EntityField(Field, ABC):

    def __init__(self, *, ui_name: str, name: str = None, visible: VisibleType = True, flex: int = None,
                 entity_type_names: List[str] = None, description: str = None): ...

    @property
    @abstractmethod
    def _type(self) -> str:
        """Type of select field required for frontend."""
        ...

    @abstractmethod
    def _specific_validation(self, value: Any, params: Union[dict, Munch]) -> None: ...

    def _generate_entity_type(self, name: str) -> dict: ...

    def _generate(self, name: str, params: Munch, *, entity_id: int, entity_name: str,
                  dynamic_array_name: str = None) -> Dict[str, Any]: ...


class _EntitySelectField(_EntityField, ABC):

    @property
    @abstractmethod
    def _type(self) -> str:
        """Type of select field required for frontend."""
        ...

    def _specific_validation(self, value: Any, params: Union[dict, Munch]) -> None: ...

    @staticmethod
    def _serialize_param(value: Entity) -> int: ...

    @staticmethod
    def _deserialize_param(value: Any, api: _API = None) -> Optional[Entity]: ...


class EntityOptionField(_EntitySelectField):
    _type = 'generic_entity'

    def __init__(self, ui_name: str, entity_type_names: List[str], *, name: str = None,
                 visible: VisibleType = True, flex: int = None, description: str = None):
        """
        Field to select any entity of the given entity types. When only one entity can be chosen, it is not
        pre-selected automatically.

        See Field for the other parameters.

        :param entity_type_names: the user can only select entities whose type is in this list.

        The value in the params is an Entity, or None when nothing is selected.
        """
        ...

    def _generate_entity_type(self, name: str) -> dict: ...


class _EntityOptionField(_EntitySelectField, ABC):

    def __init__(self, ui_name: str, name: str = None, visible: VisibleType = True, flex: int = None, *,
                 entity_type_names: List[str] = None, description: str = None):
        """
        See Field for the other parameters.

        :param entity_type_names: the user can only select entities whose type is in this list; None means
            all entities.
        """
        ...

    @property
    @abstractmethod
    def _type(self) -> str:
        """Type of select field required for frontend."""
        ...

    def _generate_entity_type(self, name: str) -> dict: ...


class ChildEntityOptionField(_EntityOptionField):
    """
    Field to select a child entity of the given entity types. When only one entity can be chosen, it is not
    pre-selected automatically.

    The value in the params is an Entity, or None when nothing is selected.
    """
    _type = 'child_entity'


class SiblingEntityOptionField(_EntityOptionField):
    """
    Field to select a sibling entity of the given entity types. When only one entity can be chosen, it is not
    pre-selected automatically.

    The value in the params is an Entity, or None when nothing is selected.
    """
    _type = 'sibling_entity'


class _EntityMultiField(_EntityField, ABC):

    @property
    @abstractmethod
    def _type(self) -> str:
        """Type of select field required for frontend."""
        ...

    def _specific_validation(self, value: Any, params: Union[dict, Munch]) -> None: ...

    @staticmethod
    def _serialize_param(value: List[Entity]) -> List[int]: ...

    @staticmethod
    def _deserialize_param(value: Any, api: _API = None) -> List[Entity]: ...


class _EntityMultiSelectField(_EntityMultiField, ABC):

    def __init__(self, ui_name: str, name: str = None, visible: VisibleType = True, flex: int = None, *,
                 entity_type_names: List[str] = None, description: str = None):
        """
        See Field for the other parameters.

        :param entity_type_names: the user can only select entities whose type is in this list; None means
            all entities.
        """
        ...

    @property
    @abstractmethod
    def _type(self) -> str:
        """Type of select field required for frontend."""
        ...

    def _generate_entity_type(self, name: str) -> dict: ...


class EntityMultiSelectField(_EntityMultiField):
    _type = 'multi_generic_entity'

    def __init__(self, ui_name: str, entity_type_names: List[str], *, name: str = None,
                 visible: VisibleType = True, flex: int = None, description: str = None):
        """
        Field to select zero or more entities of the given entity types.

        See Field for the other parameters.

        :param entity_type_names: the user can only select entities whose type is in this list.

        The value in the params is a list of Entity objects, an empty list when nothing is selected.
        """
        ...

    def _generate_entity_type(self, name: str) -> dict: ...


class ChildEntityMultiSelectField(_EntityMultiSelectField):
    """
    Field to select zero or more child entities of the given entity types. The drop-down list of the
    interface shows up to 5000 entities.

    The value in the params is a list of Entity objects, an empty list when nothing is selected.
    """
    _type = 'multi_child_entity'


class SiblingEntityMultiSelectField(_EntityMultiSelectField):
    """
    Field to select zero or more sibling entities of the given entity types. The drop-down list of the
    interface shows up to 5000 entities.

    The value in the params is a list of Entity objects, an empty list when nothing is selected.
    """
    _type = 'multi_sibling_entity'


class _FileField(Field, ABC):

    def __init__(self, ui_name: str, file_types: Sequence[str] = None, *, max_size: int = None, name: str = None,
                 visible: VisibleType = True, flex: int = None, description: str = None):
        """
        See Field for the other parameters.

        :param file_types: optional restriction on the file types, as extensions such as ['.png', '.jpg',
            '.jpeg'], compared without regard to case.
        :param max_size: optional restriction on the file size in bytes (e.g. 10_000_000 for 10 MB).
        """
        ...

    @property
    @abstractmethod
    def _type(self) -> str:
        """Type of select field required for frontend."""
        ...

    @abstractmethod
    def _specific_validation(self, value: Any, params: Union[dict, Munch]) -> None: ...

    def _generate_entity_type(self, name: str) -> dict: ...

    def _generate(self, name: str, params: Munch, *, entity_id: int, entity_name: str,
                  dynamic_array_name: str = None) -> Dict[str, Any]: ...


class FileField(_FileField):
    """
    Lets the user upload a file. The value in the params is a FileResource, or None when nothing is uploaded.
    """
    _type = 'file'

    def _specific_validation(self, value: Any, params: Union[dict, Munch]) -> None: ...

    @staticmethod
    def _serialize_param(value: FileResource) -> int: ...

    @staticmethod
    def _deserialize_param(value: Any, api: _API = None) -> Optional[FileResource]: ...


class MultiFileField(_FileField):
    """
    Lets the user upload several files. The value in the params is a list of FileResource objects, an empty
    list when nothing is uploaded.
    """
    _type = 'multi_file'

    def _specific_validation(self, value: Any, params: Union[dict, Munch]) -> None: ...

    @staticmethod
    def _serialize_param(value: List[FileResource]) -> List[int]: ...

    @staticmethod
    def _deserialize_param(value: Any, api: _API = None) -> List[FileResource]: ...


class Table(Field, _AttrGroup):
    """
    Table input. Columns are added as fields of the table.

    Example::

        table = Table('Input table')
        table.name = TextField('Planet')
        table.period = NumberField('Orbital period', suffix='years')
        table.eccentricity = NumberField('Orbital eccentricity', num_decimals=3)

    With default content::

        _default_content = [
            {'name': 'Earth', 'period': 1, 'eccentricity': 0.0167},
            {'name': 'Mars', 'period': 1.88, 'eccentricity': 0.0934},
            {'name': 'Saturn', 'period': 29.46, 'eccentricity': 0.0542},
        ]
        table = Table('Input table', default=_default_content)

    Supported column fields: TextField, NumberField, IntegerField, BooleanField, OptionField and
    AutocompleteField. A default or a constraint on a field within a table is not supported.
    """
    _type = 'table'
    _SUPPORTED_FIELDS = {TextField, NumberField, IntegerField, BooleanField, OptionField, AutocompleteField}

    def __init__(self, ui_name: str, name: str = None, *, default: List[dict] = None, visible: VisibleType = True,
                 description: str = None):
        """
        See Field for the parameters.

        The value of the table in the params is a list of maps, one per row; an empty list when there are no
        rows. An empty cell holds the empty value of the field kind of its column.
        """
        ...

    def _specific_validation(self, value: Any, params: Union[dict, Munch] = None) -> None: ...

    def _validate_column(self, field_name: str) -> None: ...

    def _generate_entity_type(self, name: str) -> dict: ...

    def _generate(self, name: str, params: Munch, *, entity_id: int, entity_name: str,
                  dynamic_array_name: str = None) -> Dict[str, Any]: ...


TableInput = Table


class _GeoField(Field):

    @abstractmethod
    def __init__(self, ui_name: str, *, name: str = None,
                 default: Union['GeoPoint', 'GeoPolyline', 'GeoPolygon', List['GeoPoint'], List['GeoPolyline'],
                                List['GeoPolygon']] = None,
                 visible: VisibleType = True, description: str = None): ...

    @property
    @abstractmethod
    def _type(self) -> str:
        """Type of select field required for frontend."""
        ...

    def _specific_validation(self, value: Any, params: Union[dict, Munch]) -> None: ...

    @staticmethod
    def _serialize_param(value: Any) -> Optional[Union[dict, list]]: ...

    @staticmethod
    def _deserialize_param(value: Any, api: _API = None) -> Any: ...

    def _generate_entity_type(self, name: str) -> dict: ...

    def _generate(self, name: str, params: Munch, *, entity_id: int, entity_name: str,
                  dynamic_array_name: str = None) -> Dict[str, Any]: ...


class GeoPointField(_GeoField):
    _type = 'geo_point'

    def __init__(self, ui_name: str, *, name: str = None, default: 'GeoPoint' = None, visible: VisibleType = True,
                 description: str = None):
        """GeoPointField can be used for the selection of a geographical location on a MapView.

        See Field for the parameters.

        Data: GeoPoint
        """
        ...

    @staticmethod
    def _serialize_param(value: 'GeoPoint') -> dict: ...

    @staticmethod
    def _deserialize_param(value: Any, api: _API = None) -> Optional['GeoPoint']: ...


class GeoPolylineField(_GeoField):
    _type = 'geo_polyline'

    def __init__(self, ui_name: str, *, name: str = None, default: 'GeoPolyline' = None,
                 visible: VisibleType = True, description: str = None):
        """GeoPolylineField can be used for the selection of a geographical (poly)line on a MapView.

        See Field for the parameters.

        Data: GeoPolyline
        """
        ...

    @staticmethod
    def _serialize_param(value: 'GeoPolyline') -> List[dict]: ...

    @staticmethod
    def _deserialize_param(value: Any, api: _API = None) -> Optional['GeoPolyline']: ...


class GeoPolygonField(_GeoField):
    _type = 'geo_polygon'

    def __init__(self, ui_name: str, *, name: str = None, default: 'GeoPolygon' = None,
                 visible: VisibleType = True, description: str = None):
        """GeoPolygonField can be used for the selection of a geographical polygon on a MapView.

        See Field for the parameters.

        Data: GeoPolygon
        """
        ...

    @staticmethod
    def _serialize_param(value: 'GeoPolygon') -> List[dict]: ...

    @staticmethod
    def _deserialize_param(value: Any, api: _API = None) -> Optional['GeoPolygon']: ...


class _GeoMultiField(_GeoField):

    @abstractmethod
    def __init__(self, ui_name: str, *, name: str = None,
                 default: Union[List['GeoPoint'], List['GeoPolyline'], List['GeoPolygon']] = None,
                 visible: VisibleType = True, description: str = None): ...

    @property
    @abstractmethod
    def _type(self) -> str:
        """Type of select field required for frontend."""
        ...

    def _specific_validation(self, value: Any, params: Union[dict, Munch] = None) -> None: ...


class _GeoMultiPointField(_GeoMultiField):
    _type = 'geo_multi_point'

    def __init__(self, ui_name: str, *, name: str = None, default: List['GeoPoint'] = None,
                 visible: VisibleType = True, description: str = None):
        """_GeoMultiPointField can be used for the selection of multiple geographical locations on a MapView.

        See Field for the parameters.

        Data: List[GeoPoint]
        """
        ...

    @staticmethod
    def _serialize_param(value: List['GeoPoint']) -> List[dict]: ...

    @staticmethod
    def _deserialize_param(value: Any, api: _API = None) -> List['GeoPoint']: ...


class _GeoMultiPolylineField(_GeoMultiField):
    _type = 'geo_multi_polyline'

    def __init__(self, ui_name: str, *, name: str = None, default: List['GeoPolyline'] = None,
                 visible: VisibleType = True, description: str = None):
        """_GeoMultiPolylineField can be used for the selection of multiple (poly)lines on a MapView.

        See Field for the parameters.

        Data: List[GeoPolyline]
        """
        ...

    @staticmethod
    def _serialize_param(value: List['GeoPolyline']) -> List[List[dict]]: ...

    @staticmethod
    def _deserialize_param(value: Any, api: _API = None) -> List['GeoPolyline']: ...


class _GeoMultiPolygonField(_GeoMultiField):
    _type = 'geo_multi_polygon'

    def __init__(self, ui_name: str, *, name: str = None, default: List['GeoPolygon'] = None,
                 visible: VisibleType = True, description: str = None):
        """_GeoMultiPolygonField can be used for the selection of multiple polygons on a MapView.

        See Field for the parameters.

        Data: List[GeoPolygon]
        """
        ...

    @staticmethod
    def _serialize_param(value: List['GeoPolygon']) -> List[List[dict]]: ...

    @staticmethod
    def _deserialize_param(value: Any, api: _API = None) -> List['GeoPolygon']: ...


class TextAreaField(Field):
    """ Multiple lines textual input. For one line use TextField. """
    _type = 'textarea'

    def __init__(self, ui_name: str, name: str = None, default: str = None, visible: VisibleType = True,
                 flex: int = 100, *, description: str = None):
        """
        See Field for the parameters.

        The value in the params is a string, an empty string when nothing is entered.
        """
        ...

    def _generate_entity_type(self, name: str) -> dict: ...

    def _generate(self, name: str, params: Munch, *, entity_id: int, entity_name: str,
                  dynamic_array_name: str = None) -> Dict[str, Any]: ...

    def _specific_validation(self, value: Any, params: Union[dict, Munch] = None) -> None: ...


TextAreaInput = TextAreaField


class Text(Field):
    _type = 'text_output'

    def __init__(self, value: str, *, visible: VisibleType = True, flex: int = 100):
        """
        Displays a static text of at most 1800 characters. It is not included in the params.

        .. note:: The limit was raised from 500 to 1800 characters.

        See Field for the other parameters.

        :param value: the text to be shown.
        """
        ...

    def _specific_validation(self, value: Any, params: Union[dict, Munch]) -> None: ...

    def _generate_entity_type(self, name: str) -> Dict[str, Any]: ...

    def _generate(self, name: str, params: Munch, *, entity_id: int, entity_name: str,
                  dynamic_array_name: str = None) -> Dict[str, Any]: ...


class HiddenField:
    """
    A hidden field stores data in the parametrization without the need to show it in the editor.

    .. warning:: Do not store large amounts of data when it is not necessary: it makes the application slow
        and possibly unstable.
    """
    _type = 'hidden'

    def __init__(self, ui_name: str, name: str = None):
        """
        :param ui_name: user-defined name of the field.
        :param name: position of the parameter in the stored data.
        """
        ...

    def _validate(self, name: str, params: Union[dict, Munch], valid_params: dict) -> dict:
        """
        A hidden field is always added to the valid params; it may hold a value of any type.

        :return: the valid params, extended with the value under the hidden field.
        """
        ...

    def _generate_entity_type(self, name: str) -> dict: ...

    def _generate(self, name: str, params: Munch, *, entity_id: int, entity_name: str,
                  dynamic_array_name: str = None) -> Dict[str, Any]: ...


class OptionListElement:

    def __init__(self, value: Union[float, str], label: str = None,
                 visible: Union[bool, 'BoolOperator', 'Lookup', 'FunctionLookup'] = True):
        """
        Creates an option which can be used inside an OptionField.

        Example::

            OptionListElement('apple')                     # value = 'apple', label = 'apple'
            OptionListElement(33)                          # value = 33, label = '33'
            OptionListElement('apple', 'Delicious apple')  # value = 'apple', label = 'Delicious apple'

        :param value: The identifier which is used to store and retrieve chosen option.
        :param label: The identifier which is shown to the user. If no label is specified, the value identifier
            is used, cast to a string.
        :param visible: Determines whether option is visible. Will mostly be used with Constraint.
        """
        ...

    @property
    def label(self) -> str: ...

    @property
    def value(self) -> Union[float, str]: ...

    def _is_visible(self, params: Union[dict, Munch]) -> bool:
        """Returns the visibility of the option, evaluated for the params."""
        ...

    def _serialize(self, params: Union[dict, Munch]) -> dict:
        """Converts the option to the map used in the communication with the front end."""
        ...


class Parametrization(metaclass=_OrderedClass):
    """
    The basis of the parameter set of an entity.

    A simple parametrization is a subclass whose class attributes are fields::

        class Parametrization(Parametrization):
            input_1 = TextField('This is a text field')
            input_2 = NumberField('This is a number field')

    A larger parametrization is structured with Tab and Section objects, a tab and a collapsible section in
    the interface, whose fields are assigned as attributes of the tab or the section::

        class Parametrization(Parametrization):
            tab_1 = Tab('Tab 1')
            tab_1.input_1 = TextField('This is a text field')
            tab_1.input_2 = NumberField('This is a number field')

            tab_2 = Tab('Tab 2')
            tab_2.input_1 = TextField('This is a text field')
            tab_2.input_2 = NumberField('This is a number field')

        class Parametrization(Parametrization):
            section_1 = Section('Section 1')
            section_1.input_1 = TextField('This is a text field')
            section_1.input_2 = NumberField('This is a number field')

            section_2 = Section('Section 2')
            section_2.input_1 = TextField('This is a text field')
            section_2.input_2 = NumberField('This is a number field')

    The deepest structure has three levels, tab, section and field::

        class Parametrization(Parametrization):
            tab_1 = Tab('Tab 1')
            tab_1.section_1 = Section('Section 1')
            tab_1.section_1.input_1 = TextField('This is a text field')

    Every class attribute is taken as a tab, a section or a field. A value that a field needs, such as a list
    of options, is defined outside the class or as a class attribute whose name begins with an underscore::

        OPTIONS = ['Option 1', 'Option 2']

        class Parametrization(Parametrization):
            _options = ['Option 3', 'Option 4']
            field_1 = OptionField('Choose option', options=OPTIONS)
            field_2 = OptionField('Choose option', options=_options)
    """

    def __init__(self, *, width: int = None):
        """
        :param width: width of the input side of the editor as a percentage of the whole editor (inputs plus
            outputs), an integer from 20 to 80 (default 40).
        """
        ...

    def _create_valid_params(self, params: dict) -> dict:
        """
        Every field of the parametrization is taken into the valid params. A parameter that the
        parametrization declares but the submitted params lack raises a specific error naming the missing
        parameter; an invisible field is left out of the valid params; any other fault in the value of a field
        raises a specific error.

        :param params: the submitted params.
        :return: the valid params.
        """
        ...

    def _validate_field_name(self, parametrization: list) -> None: ...

    def _generate_entity_type(self) -> list: ...

    def _generate(self, params: Munch, entity_id: int, entity_name: str) -> Dict[str, Union[dict, list]]:
        """
        Generates the parametrization of the entity.

        :return: the serialised parametrization, with the callback exceptions and the constraint violations
            where there are any.
        """
        ...


LumoraParametrization = Parametrization


class _Group(_AttrGroup):

    def __init__(self, title: str, description: str = None):
        """
        :param title: title shown in the interface.
        """
        ...

    @property
    @abstractmethod
    def _type(self) -> str: ...

    @abstractmethod
    def _specific_validation(self, name: str) -> None: ...

    def _validate(self, name: str, params: dict, valid_params: dict) -> dict:
        """
        Creates the valid params that fit the group. Every field of the group is added to the valid params;
        params that are present but not declared in the group are not added.

        :param name: name of the group, also its location in the params.
        :param params: params to validate.
        :param valid_params: params validated so far.
        :return: the valid params, extended with the fields of the group.
        """
        ...

    def _generate_entity_type(self, name: str) -> dict: ...

    def _generate(self, name: str, params: Munch, *, entity_id: int, entity_name: str
                  ) -> Dict[str, Union[dict, list]]: ...


class Page(_Group):
    """
    A page groups inputs (fields) with outputs (views).

    Example::

        class Parametrization(Parametrization):
            page_1 = Page('Page 1')
            page_1.input_1 = NumberField('Input 1')

            page_2 = Page('Page 2', views='view_data')
            page_2.input_1 = NumberField('Input 1')

            page_3 = Page('Page 3', views=['view_map', 'view_data'])
            page_3.input_1 = NumberField('Input 1')

        class Controller:
            @DataView('Data')  # visible on page 2 and page 3
            def view_data(self, params, **kwargs):
                ...

            @MapView('Map')  # visible on page 3 only
            def view_map(self, params, **kwargs):
                ...
    """
    _type = 'page'

    def __init__(self, title: str, *, views: Union[str, Sequence[str]] = None, description: str = None):
        """
        :param title: title shown in the interface.
        :param views: the view method(s) of the app that are visible on this page: one method name or a
            sequence of names.
        :param description: more information shown as a tooltip on hover, at most 200 characters.
        """
        ...

    def _specific_validation(self, name: str) -> None: ...

    def _generate_entity_type(self, name: str) -> dict: ...

    def _generate(self, name: str, params: Munch, *, entity_id: int, entity_name: str
                  ) -> Dict[str, Union[dict, list]]: ...


class Step(Page):
    """
    A step groups inputs (fields) with outputs (views) within a predefined order, browsable through a previous
    and a next button.

    Example::

        class Parametrization(Parametrization):
            step_1 = Step('Step 1')
            step_1.input_1 = NumberField('Input 1')

            step_2 = Step('Step 2', views='view_data')
            step_2.input_1 = NumberField('Input 1')

            step_3 = Step('Step 3', views=['view_map', 'view_data'])
            step_3.input_1 = NumberField('Input 1')
    """
    _type = 'step'

    def __init__(self, title: str, *, views: Union[str, Sequence[str]] = None, description: str = None,
                 previous_label: str = None, next_label: str = None):
        """
        :param title: title shown in the interface.
        :param views: the view method(s) of the app that are visible in this step: one method name or a
            sequence of names.
        :param description: more information shown as a tooltip on hover, at most 200 characters.
        :param previous_label: text on the previous button, at most 30 characters; ignored for the first step.
        :param next_label: text on the next button, at most 30 characters; ignored for the last step.
        """
        ...

    def _generate_entity_type(self, name: str) -> dict: ...


class Tab(_Group):
    _type = 'tab'

    def __init__(self, title: str, *, description: str = None):
        """
        :param title: title shown in the interface.
        :param description: more information shown as a tooltip on hover, at most 200 characters.
        """
        ...

    def _specific_validation(self, name: str) -> None: ...


class Section(_Group):
    _type = 'section'

    def __init__(self, title: str, *, description: str = None):
        """
        :param title: title shown in the interface.
        :param description: more information shown as a tooltip on hover, at most 200 characters.
        """
        ...

    def _specific_validation(self, name: str) -> None: ...


def _get_key_recursive(params: Union[dict, Munch], key: str) -> Any: ...


def _set_key_recursive(params: Union[dict, Munch], key: str, value: Any) -> None: ...


def _add_key_recursive(dictionary: dict, keys: Union[str, List[str]], value: Any) -> dict: ...


_FIELD_TYPE_MAPPING = {field._type: field for field in (
    GeoPointField, GeoPolylineField, GeoPolygonField, _GeoMultiPointField, _GeoMultiPolylineField,
    _GeoMultiPolygonField, DateField, EntityOptionField, ChildEntityOptionField, SiblingEntityOptionField,
    EntityMultiSelectField, ChildEntityMultiSelectField, SiblingEntityMultiSelectField, FileField,
    MultiFileField)}


def _serialize_params(params: Union[dict, Munch]) -> dict:
    """
    Serialises the params of an app into their stored, JSON-ready form. Kept internal, since the serialised
    form of the objects (e.g. a GeoPoint as a map of 'lat' and 'lon') must not become something that apps
    build on.
    """
    ...


def _deserialize_params(param_types: Optional[dict], params: Union[dict, Munch], api: _API = None) -> Munch: ...


def _deserialize_summary(summary: dict) -> Munch: ...
