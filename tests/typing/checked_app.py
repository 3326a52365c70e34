"""A small app as a user writes it, checked by mypy against the kit's stubs (never run).

Calls the documentation shows pass; a line whose comment is "E:" and an error code in brackets
is a mistake that mypy must report with that code, and no other line may be reported.
"""
from lumora.dorrin import API
from lumora.geometry import Material, Point, Polygon
from lumora.parametrization import NumberField, Parametrization


class Params(Parametrization):
    span = NumberField("Span", default=None)
    depth = NumberField("Depth", default=2.5, suffix="m")
    width = NumberField("Width", default="wide")  # E: [arg-type]


def plate(span: float) -> Polygon:
    steel = Material("steel", density=None)
    Material("concrete", density="heavy")  # E: [arg-type]
    points = [Point(0, 0), Point(span, 0), Point(span, 1)]
    Polygon(points, material="steel")  # E: [arg-type]
    return Polygon(points, material=None) if span > 1 else Polygon(points, material=steel)


def field_names() -> tuple[str, ...]:
    return Params.__fields__


def entity_names(api: API) -> list[str]:
    names = []
    for entity in api.get_root_entities():
        names.append(entity.name)
        names.append(entity.nmae)  # E: [attr-defined]
    return names
