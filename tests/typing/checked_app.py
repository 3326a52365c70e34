"""A small app as a user writes it, checked by mypy against the kit's stubs (never run).

Calls the documentation shows pass; a line whose comment is "E:" and an error code in brackets
is a mistake that mypy must report with that code, and no other line may be reported.
"""
from lumora.core import Color, File
from lumora.dorrin import API, EntityType
from lumora.external.zomek import CopyNodalLoadAction
from lumora.geometry import GeoPoint, Material, Point, Polygon
from lumora.views import InteractionEvent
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


def outline(polygon: Polygon) -> list[Point]:
    polygon.material.color.hex
    return polygon.points


def describe(material: Material, place: GeoPoint, kind: EntityType) -> str:
    color: Color = material.color
    latitude: str = place.lat  # E: [assignment]
    return f"{kind.name} {kind.id + 1} {color.hex} {place.lat + place.lon} {material.uuid.hex}"


def factor(action: CopyNodalLoadAction, event: InteractionEvent) -> float:
    return action.factor * 2 if event.type == "map_select" else action.factor


def content(file: File) -> bytes:
    file.getvalue().upper()
    text: str = file.getvalue_binary()  # E: [assignment]
    with file.open_binary() as stream:
        stream.read(4)
    return file.getvalue_binary()
