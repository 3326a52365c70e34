"""The evaluated editor description written as plain Python, following the same rules as the kit's
parametrization for the elements that bench_parametrization_walk.py declares: tabs, number, text,
boolean and option fields with constant or looked-up limits and visibility, and a dynamic array whose
members are evaluated row by row (the reference side of that benchmark)."""
import logging
import math
import numbers
import warnings

logger = logging.getLogger("plain.parametrization")


class ParamNotFound(ValueError):
    pass


def get_key(params, key):
    try:
        value = params
        for part in key.split("."):
            value = value[part]
        return value
    except KeyError:
        if key in params:
            return params[key]
        raise ParamNotFound(key)


class Lookup:
    def __init__(self, target):
        self.target = target

    def evaluate(self, params):
        return get_key(params, self.target)


class RowLookup(Lookup):
    pass


def valid_visible(operand, params, entity_id, entity_name):
    if isinstance(operand, bool):
        return operand
    try:
        result = operand(params=params, entity_id=entity_id, entity_name=entity_name) if callable(operand) \
            else operand.evaluate(params)
    except TypeError:
        warnings.warn(f"Operand '{operand}' does not evaluate to a boolean. Visibility will be set to True.")
        return True
    except ParamNotFound as e:
        warnings.warn(f"Operand 'Lookup({e})' cannot be found. Visibility will be set to True.")
        return True
    if isinstance(result, list):
        if any(not isinstance(v, bool) for v in result):
            warnings.warn(f"Operand '{operand}' does not evaluate to a list of booleans. Visibility will be set to True.")
            return [True] * len(result)
        return result
    if not isinstance(result, bool):
        warnings.warn(f"Operand '{operand}' does not evaluate to a boolean. Visibility will be set to True.")
        return True
    return result


def get_visibility(visible, params, array, entity_id, entity_name):
    if array is None:
        if isinstance(visible, RowLookup):
            warnings.warn(f"Operand {visible} is used on a field which is not part of a dynamic array.")
            return True
        return valid_visible(visible, params, entity_id, entity_name)
    rows = get_key(params, array)
    if rows is None:
        return []
    if isinstance(visible, RowLookup):
        return [valid_visible(visible, row, entity_id, entity_name) for row in rows]
    value = valid_visible(visible, params, entity_id, entity_name)
    if isinstance(value, bool):
        return [value] * len(rows)
    if len(value) == len(rows):
        return value
    warnings.warn(f"Operand {visible} does not evaluate to the correct amount of rows.")
    return [True] * len(rows)


def handle_visible(visible, params, array, entity_id, entity_name):
    try:
        return get_visibility(visible, params, array, entity_id, entity_name), None
    except Exception as e:
        logger.exception("", exc_info=e)
        return None, {"origin": "visible", "message": None}


def valid_min_max(operand, params, entity_id, entity_name):
    try:
        result = operand(params=params, entity_id=entity_id, entity_name=entity_name) if callable(operand) \
            else operand.evaluate(params)
    except TypeError:
        warnings.warn(f"Operand '{operand}' does not evaluate to a number. Boundary will be set to None.")
        return None
    except ParamNotFound as e:
        warnings.warn(f"Operand '{e}' cannot be found. Boundary will be set to None.")
        return None
    if isinstance(result, list):
        if any(type(v) not in (int, float) for v in result):
            return [None] * len(result)
        return result
    if result is not None and type(result) not in (int, float):
        warnings.warn(f"Operand '{operand}' does not evaluate to a number. Boundary will be set to None.")
        return None
    return result


def get_min_max(constraint, params, array, entity_id, entity_name):
    if constraint is None:
        return None
    if array is not None:
        rows = get_key(params, array)
        if isinstance(constraint, RowLookup):
            return [valid_min_max(constraint, row, entity_id, entity_name) for row in rows]
        if isinstance(constraint, Lookup) or callable(constraint):
            return valid_min_max(constraint, params, entity_id, entity_name)
        return constraint
    if isinstance(constraint, RowLookup):
        return None
    if isinstance(constraint, Lookup) or callable(constraint):
        return valid_min_max(constraint, params, entity_id, entity_name)
    return constraint


class Field:
    type = None

    def __init__(self, ui_name, name=None, default=None, visible=True):
        self.ui_name, self.name, self.default, self.visible = ui_name, name, default, visible
        self.description = self.prefix = self.suffix = self.flex = None

    def head(self, name):
        return {"name": self.name or name, "description": self.description, "parametrization_path": name,
                "type": self.type, "ui_name": self.ui_name}

    def generate(self, name, params, entity_id, entity_name, array=None):
        element = self.entity_type(name)
        failures = []
        visibility, failure = handle_visible(self.visible, params, array, entity_id, entity_name)
        if failure:
            failures.append(failure)
        element["visible"] = visibility
        element["callback_exceptions"] = failures
        reports = [] if array is not None else [
            {"label": self.ui_name, "parametrization_path": name, "message": f["message"]} for f in failures]
        return {"parametrization": element, "callback_exceptions": reports, "constraint_violations": []}


class TextField(Field):
    type = "text"

    def entity_type(self, name):
        element = self.head(name)
        element.update(prefix=self.prefix, suffix=self.suffix, options=[], default=self.default or "", flex=self.flex,
                       visible=None, callback_exceptions=[])
        return element


class BooleanField(Field):
    type = "toggle"

    def entity_type(self, name):
        element = self.head(name)
        element.update(options=[], default=bool(self.default), flex=self.flex, alwaysAvailable=False, visible=None,
                       callback_exceptions=[])
        return element


class NumberField(Field):
    type = "number"

    def __init__(self, ui_name, name=None, default=None, visible=True, min=None, max=None, step=None):
        super().__init__(ui_name, name, default, visible)
        self.min, self.max, self.step = min, max, step

    def validate_parameters(self):
        if isinstance(self.min, str) or isinstance(self.max, str):
            raise ValueError("Min or max is of type str!")
        if not (isinstance(self.min, numbers.Number) and isinstance(self.max, numbers.Number)):
            return
        if self.min > self.max:
            raise ValueError("min is larger than max")
        if self.step is None:
            return
        remainder = (self.max - self.min) % self.step
        if not (math.isclose(remainder, 0, abs_tol=1e-6) or math.isclose(remainder, self.step, abs_tol=1e-6)):
            raise ValueError("Provided step not valid")

    def entity_type(self, name):
        self.validate_parameters()
        options = {}
        if isinstance(self.min, (int, float)):
            options["min"] = self.min
        if isinstance(self.max, (int, float)):
            options["max"] = self.max
        element = self.head(name)
        element.update(prefix=self.prefix, suffix=self.suffix, options=options, default=self.default, num_decimals=None,
                       flex=self.flex, visible=None, callback_exceptions=[])
        if self.step is not None:
            element["step"] = self.step
        element["variant"] = "standard"
        return element

    def handle_min(self, params, array, entity_id, entity_name, path):
        return self.limit("min", params, array, entity_id, entity_name, path)

    def handle_max(self, params, array, entity_id, entity_name, path):
        return self.limit("max", params, array, entity_id, entity_name, path)

    def limit(self, origin, params, array, entity_id, entity_name, path):
        if origin not in ("min", "max"):
            raise ValueError("'origin' should be 'min' or 'max'")
        try:
            limit = get_min_max(self.min if origin == "min" else self.max, params, array, entity_id, entity_name)
        except Exception as e:
            logger.exception("", exc_info=e)
            return None, {"origin": origin, "message": None}, False
        violated = False
        if array is None and limit is not None:
            try:
                value = get_key(params, path)
            except ParamNotFound:
                value = None
            if value is not None:
                violated = value < limit if origin == "min" else value > limit
        return limit, None, violated

    def generate(self, name, params, entity_id, entity_name, array=None):
        element = self.entity_type(name)
        failures, violated = [], False
        visibility, failure = handle_visible(self.visible, params, array, entity_id, entity_name)
        if failure:
            failures.append(failure)
        options = {}
        if visibility:
            low, failure, low_violated = self.handle_min(params, array, entity_id, entity_name, element["name"])
            if failure:
                failures.append(failure)
            high, failure, high_violated = self.handle_max(params, array, entity_id, entity_name, element["name"])
            if failure:
                failures.append(failure)
            violated = low_violated or high_violated
            if low is not None:
                options["min"] = low
            if high is not None:
                options["max"] = high
        element.update(visible=visibility, options=options, callback_exceptions=failures)
        reports, violations = [], []
        if array is None:
            reports = [{"label": self.ui_name, "parametrization_path": name, "message": f["message"]} for f in failures]
            if violated:
                violations.append({"label": self.ui_name, "parametrization_path": name})
        return {"parametrization": element, "callback_exceptions": reports, "constraint_violations": violations}


class OptionListElement:
    def __init__(self, value, label=None, visible=True):
        if value == "":
            raise ValueError("Empty string is not allowed as value.")
        if type(value) not in (int, float, str):
            raise TypeError("You are using an OptionListElement value which is not one of types 'int' | 'float' | 'str'.")
        self._value, self._label, self._visible = value, str(value) if label is None else label, visible

    @property
    def value(self):
        return self._value

    def _is_visible(self, params):
        return valid_visible(self._visible, params, 1, "entity")

    def _serialize(self, params):
        return {"label": self._label, "value": self._value, "visible": self._is_visible(params)}


def sanitize(options, field_name=""):
    result, seen, kinds = [], set(), []
    for option in options:
        if not isinstance(option, OptionListElement):
            option = OptionListElement(option)
        if option.value in seen:
            warnings.warn(f"There is a duplicate option in selection field {field_name}: {option.value}, only the "
                          f"first option is used.")
            continue
        kinds.append(float if isinstance(option.value, numbers.Number) else type(option.value))
        seen.add(option.value)
        result.append(option)
    if len(set(kinds)) > 1:
        warnings.warn(f"Mixed types are used in selection field {field_name}: {set(kinds)}")
    return result


class OptionField(Field):
    type = "select"

    def __init__(self, ui_name, options, name=None, default=None, visible=True):
        super().__init__(ui_name, name, default, visible)
        self.options = sanitize(options, ui_name)

    def entity_type(self, name):
        element = self.head(name)
        element.update(prefix=None, suffix=None, options=[], default=self.default, multiple=False, flex=None,
                       visible=None, callback_exceptions=[], variant="standard", autoselect_single_option=False)
        return element

    def handle_options(self, params, array, entity_id, entity_name, path):
        visible, values = [], []
        for option in sanitize(self.options, self.ui_name):
            if option._is_visible(params):
                visible.append(option)
                values.append(option.value)
        violated = False
        if array is None:
            try:
                stored = get_key(params, path)
            except ParamNotFound:
                stored = None
            if stored is not None and stored != []:
                if not values:
                    violated = True
                elif isinstance(stored, list):
                    violated = any(item not in values for item in stored)
                else:
                    violated = stored not in values
        return [option._serialize(params) for option in visible], None, violated

    def generate(self, name, params, entity_id, entity_name, array=None):
        element = self.entity_type(name)
        failures = []
        options, failure, violated = self.handle_options(params, array, entity_id, entity_name, element["name"])
        if failure:
            failures.append(failure)
        visibility, failure = handle_visible(self.visible, params, array, entity_id, entity_name)
        if failure:
            failures.append(failure)
        element.update(options=options, visible=visibility, callback_exceptions=failures)
        reports, violations = [], []
        if array is None:
            reports = [{"label": self.ui_name, "parametrization_path": name, "message": f["message"]} for f in failures]
            if violated:
                violations.append({"label": self.ui_name, "parametrization_path": name})
        return {"parametrization": element, "callback_exceptions": reports, "constraint_violations": violations}


class Group:
    def __init__(self, kind, title):
        self.kind, self.title, self.members = kind, title, {}

    def entity_type(self, name):
        return {"title": self.title, "type": self.kind, "name": name, "description": None,
                "parametrization_path": name,
                "content": [m.entity_type(f"{name}.{k}") for k, m in self.members.items()]}

    def generate(self, name, params, entity_id, entity_name):
        content, failures, violations = [], [], []
        for key, member in self.members.items():
            result = member.generate(f"{name}.{key}", params, entity_id, entity_name)
            content.append(result["parametrization"])
            failures.extend(result["callback_exceptions"])
            violations.extend(result["constraint_violations"])
        element = self.entity_type(name)
        element["content"] = content
        return {"parametrization": element, "callback_exceptions": failures, "constraint_violations": violations}


class DynamicArray:
    def __init__(self, ui_name, min=None, max=None):
        self.ui_name, self.min, self.max, self.members, self.default = ui_name, min, max, {}, []

    def entity_type(self, name):
        return {"ui_name": self.ui_name, "name": name, "description": None, "row_label": None,
                "parametrization_path": name, "type": "DynamicArray", "dynamic": True, "options": {},
                "arrayItems": [m.entity_type(k) for k, m in self.members.items()], "default": self.default,
                "visible": None, "callback_exceptions": []}

    def count(self, origin, params, entity_id, entity_name, path):
        boundary = get_min_max(self.min if origin == "min" else self.max, params, None, entity_id, entity_name)
        if boundary is None:
            return None, None, False
        try:
            rows = get_key(params, path)
        except ParamNotFound:
            rows = None
        violated = rows is not None and (len(rows) < boundary if origin == "min" else len(rows) > boundary)
        return boundary, None, violated

    def generate(self, name, params, entity_id, entity_name):
        element = self.entity_type(name)
        collected, items = [], []
        for key, member in self.members.items():
            result = member.generate(key, params, entity_id, entity_name, array=name)
            items.append(result["parametrization"])
            for failure in result["parametrization"].get("callback_exceptions") or []:
                collected.append({"label": self.ui_name, "parametrization_path": name, "message": failure["message"]})
        low, failure, low_violated = self.count("min", params, entity_id, entity_name, element["name"])
        high, failure, high_violated = self.count("max", params, entity_id, entity_name, element["name"])
        visibility, failure = handle_visible(True, params, None, entity_id, entity_name)
        options = dict(element["options"])
        if low is not None:
            options["min"] = low
        if high is not None:
            options["max"] = high
        element.update(arrayItems=items, visible=visibility, options=options, callback_exceptions=collected)
        violations = [{"label": self.ui_name, "parametrization_path": name}] if visibility and (
            low_violated or high_violated) else []
        return {"parametrization": element,
                "callback_exceptions": [{"label": self.ui_name, "parametrization_path": name,
                                         "message": c["message"]} for c in collected],
                "constraint_violations": violations}


def generate(elements, params, entity_id, entity_name):
    content, failures, violations = [], [], []
    for name, element in elements.items():
        result = element.generate(name, params, entity_id, entity_name)
        content.append(result["parametrization"])
        failures.extend(result["callback_exceptions"])
        violations.extend(result["constraint_violations"])
    return {"parametrization": content, "callback_exceptions": failures, "constraint_violations": violations}
