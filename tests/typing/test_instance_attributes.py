"""Every public attribute that an instance of a kit class has after construction is declared in
the stub of its class or of a base (stubtest compares classes, so it cannot see these).

One instance of each public class is built: by the table below where a class needs particular
arguments, otherwise from its signature, each required parameter given a plain value of its
declared type (kit classes among them built the same way)."""
import ast
import collections.abc
import datetime
import enum
import functools
import importlib
import importlib.util
import inspect
import io
import sys
import types
import typing
from pathlib import Path
from unittest import mock

import pytest

from lumora import core
from lumora.core import File

ROOT = Path(__file__).resolve().parents[2]
MODULES = sorted("lumora." + ".".join(p.parent.relative_to(ROOT / "src").parts)
                 for p in (ROOT / "src").glob("**/module.cpp"))


def _m(name):
    return importlib.import_module("lumora." + name)


def _plane():
    o = _m("external.brenko.object")
    nodes = [o.Node(i + 1, f"K{i + 1}", x, y, 0.0)
             for i, (x, y) in enumerate([(0.0, 0.0), (1.0, 0.0), (1.0, 1.0)])]
    concrete = o.Concrete(1, "C30/37", o.Concrete.ECPart.GENERAL)
    return o.Plane(1, "E1", 0.2, concrete, corner_nodes=nodes)


def _load_case():
    o = _m("external.brenko.object")
    group = o.LoadGroup(1, "LG1", o.LoadGroup.LoadOption.PERMANENT)
    return o.PermanentLoadCase(1, "LC1", "self weight", group,
                               o.LoadCase.PermanentLoadType.SELF_WEIGHT)


def _profile():
    """A closed clockwise outline."""
    g = _m("geometry")
    return [g.Point(0, 0), g.Point(0, 1), g.Point(1, 0), g.Point(0, 0)]


def _line():
    g = _m("geometry")
    return g.Line(g.Point(0, 0, 0), g.Point(0, 0, 1))


def _map_points():
    v = _m("views")
    return [v.MapPoint(52.0, 5.0), v.MapPoint(52.1, 5.1), v.MapPoint(52.0, 5.1)]


def _geo_points():
    g = _m("geometry")
    return [g.GeoPoint(52.0, 5.0), g.GeoPoint(52.1, 5.1), g.GeoPoint(52.0, 5.1)]


# Output parsers read the smallest output file of their program.
MORVANE_OUTPUT = "\n".join([
    "[VERSION EXTERNALS]", "REZIvuzevudivAror.dll=19.1.2", "[END OF VERSION EXTERNALS]",
    "[MODEL]", "1 : Model = Tension piles", "[END OF MODEL]",
    "[CALCULATIONTYPE]", "    0 : Main calculationtype = ", "    1 : Sub calculationtype",
    "[END OF CALCULATIONTYPE]", "[INPUT DATA]", "x", "[END OF INPUT DATA]", "[DUMPFILE]", "",
    "[END OF DUMPFILE]", ""])
KESTRUM_OUTPUT = "\n".join([
    "[Kestrum output]", "[Input Data]", "[End of Input Data]", "[Results]",
    "     1.500  =  X co-ordinate", "    -2.000  =  Z co-ordinate", "[End of Results]",
    "[Calculation ended]", ""])


def _ruvex_results():
    from localplatform.workers.ruvex import result_document, section
    return io.BytesIO(result_document(section(1)))


def _api(dorrin):
    with mock.patch.object(core._Context, "job_token", "token"):
        return dorrin.API()


# Classes whose documented use needs particular arguments (valid geometry, a model's context,
# the job's token, an output file of the program), each built by a function of its module.
CONSTRUCTORS = {
    "dorrin.API": _api,
    "external.kestrum.OutputFileParser":
        lambda k: k.OutputFileParser(io.StringIO(KESTRUM_OUTPUT)),
    "external.morvane.OutputFileParser":
        lambda m: m.OutputFileParser(io.StringIO(MORVANE_OUTPUT)),
    "external.ruvex.ruvex.OutputFileParser":
        lambda r: r.OutputFileParser(io.StringIO("<Results/>")),
    "external.ruvex.ruvex.RcsOutputFileParser": lambda r: r.RcsOutputFileParser(_ruvex_results()),
    "external.ruvex.ruvex.RcsOutputFileParser.SectionResult":
        lambda r: r.RcsOutputFileParser(_ruvex_results()).section_result(1),
    "geometry.TransformableObject": lambda g: g.SquareBeam(1, 1, 1),
    "geometry.Group": lambda g: g.Group([g.SquareBeam(1, 1, 1)]),
    "geometry.Line": lambda g: _line(),
    "geometry.LineRevolve": lambda g: g.LineRevolve(g.Line(g.Point(1, 0), g.Point(2, 1))),
    "geometry.Extrusion": lambda g: g.Extrusion(_profile(), _line()),
    "geometry.ArcExtrusion": lambda g: g.ArcExtrusion(
        _profile(), g.Arc(g.Point(0, 0), g.Point(1, 0), g.Point(0, 1))),
    "geometry.CircularExtrusion": lambda g: g.CircularExtrusion(1.0, _line()),
    "geometry.RectangularExtrusion": lambda g: g.RectangularExtrusion(1.0, 2.0, _line()),
    "geometry.Pattern": lambda g: g.Pattern(g.SquareBeam(1, 1, 1), [[1.0, 0.0, 0.0]]),
    "geometry.Polygon": lambda g: g.Polygon(_profile()[:-1]),
    "geometry.GeoPolyline": lambda g: g.GeoPolyline(*_geo_points()[:2]),
    "geometry.GeoPolygon": lambda g: g.GeoPolygon(*_geo_points()),
    "views.MapPolyline": lambda v: v.MapPolyline(*_map_points()[:2]),
    "views.MapPolygon": lambda v: v.MapPolygon(_map_points()),
    "external.brenko.object.HingeOnPlane": lambda o: o.HingeOnPlane(1, "H1", (_plane(), 1)),
    "external.brenko.object.LineSupportSurface":
        lambda o: o.LineSupportSurface(1, "S1", (_plane(), 1)),
    "external.brenko.object.InternalEdge": lambda o: o.InternalEdge(
        1, "I1", plane := _plane(), plane.corner_nodes[0], plane.corner_nodes[2]),
    "external.brenko.object.VariableLoadCase": lambda o: o.VariableLoadCase(
        2, "LC2", "live", o.LoadGroup(2, "LG2", o.LoadGroup.LoadOption.VARIABLE,
                                  o.LoadGroup.RelationOption.STANDARD,
                                  o.LoadGroup.LoadTypeOption.CAT_A),
        o.LoadCase.VariableLoadType.STATIC, o.LoadCase.Specification.STANDARD,
        o.LoadCase.Duration.LONG),
    "external.brenko.object.FreeSurfaceLoad": lambda o: o.FreeSurfaceLoad(
        1, "F1", _load_case(), o.FreeLoad.Direction.Z, -1.0,
        points=[(0.0, 0.0), (1.0, 0.0), (0.0, 1.0)],
        distribution=o.FreeSurfaceLoad.Distribution.UNIFORM),
    "external.brenko.object.LineMomentOnPlane":
        lambda o: o.LineMomentOnPlane(1, "M1", (_plane(), 1), _load_case(), 1.0),
    "external.brenko.object.LineForceSurface":
        lambda o: o.LineForceSurface(1, "P1", (_plane(), 1), _load_case(), 1.0),
    "external.brenko.object.ThermalSurfaceLoad":
        lambda o: o.ThermalSurfaceLoad(1, "T1", _load_case(), _plane(), 1.0),
    "external.kestrum.VerticalDrain": lambda k: k.VerticalDrain(
        k.DrainType.STRIP, 0.0, 10.0, -10.0, 1.0, 0.1, thickness=0.01,
        grid=k.DrainGrid.TRIANGULAR, schedule=[(0.0, 1.0, -1.0)]),
    "external.kestrum.Model2D": lambda k: k.Model2D(
        k.CalculationModel.NEN_KOPPEJAN, k.ConsolidationModel.DARCY,
        [(0.0, -10.0), (100.0, -10.0)]),
    "external.morvane.RectEnlPile": lambda m: m.RectEnlPile(1.0, 1.0, 1.0, 0.5, 0.5),
    "external.morvane.LostTipPile": lambda m: m.LostTipPile(1.0, 0.5),
    "external.morvane.RoundEnlPile": lambda m: m.RoundEnlPile(1.0, 0.5, 1.0),
    "external.morvane.DrivenBasePile": lambda m: m.DrivenBasePile(1.0, 0.5, 1.0),
    "external.morvane.BearingPilesCalculationOptions":
        lambda m: m.BearingPilesCalculationOptions(
            m.CalculationType.COMPLETE_CALCULATION, True, cpt_test_level=-1.0),
    "external.morvane.TensionPilesCalculationOptions":
        lambda m: m.TensionPilesCalculationOptions(
            m.CalculationType.INDICATION_BEARING_CAPACITY, True,
            trajectory_begin_end_interval=(-1.0, -10.0, 0.5)),
    "external.generic.GenericAnalysis": lambda x: x.GenericAnalysis(executable_key="run"),
    "external.dynamo.DynamoFile": lambda d: d.DynamoFile(
        File.from_data('{"Inputs": [], "Nodes": []}')),
}

def _key(cls):
    return cls.__module__[len("lumora."):] + "." + cls.__qualname__


def _value(annotation, namespace):
    """A plain value of the declared type `annotation`."""
    if isinstance(annotation, str):
        annotation = eval(annotation, namespace)
    if isinstance(annotation, typing.ForwardRef):
        annotation = eval(annotation.__forward_arg__, namespace)
    origin, args = typing.get_origin(annotation), typing.get_args(annotation)
    if origin in (typing.Union, types.UnionType):
        return _value(next(a for a in args if a is not type(None)), namespace)
    if origin in (list, collections.abc.Sequence, collections.abc.Iterable):
        return [_value(args[0], namespace)] if args else []
    if origin is tuple:
        return tuple(_value(a, namespace) for a in args if a is not Ellipsis)
    if origin is type:
        return args[0]
    if origin is collections.abc.Callable or annotation in (typing.Callable,
                                                             collections.abc.Callable):
        return lambda *args, **kwargs: None
    plain = {typing.Any: 1, inspect.Parameter.empty: 1, bool: True, int: 1, float: 1.0, str: "a",
             dict: {}, list: [], datetime.date: datetime.date(2020, 1, 1),
             datetime.datetime: datetime.datetime(2020, 1, 1)}
    if origin is dict or annotation in plain:
        return plain.get(annotation, {})
    if annotation in (io.BytesIO, typing.BinaryIO):
        return io.BytesIO(b"x")
    if annotation is io.StringIO:
        return io.StringIO("x")
    if annotation is File:
        return File.from_data(b"x")
    if isinstance(annotation, type) and issubclass(annotation, enum.Enum):
        return next(iter(annotation))
    return _build(annotation)


def _build(cls):
    made = CONSTRUCTORS.get(_key(cls))
    if made is not None:
        return made(sys.modules[cls.__module__])
    if inspect.isabstract(cls):
        return _build(next(c for c in cls.__subclasses__() if not inspect.isabstract(c)))
    namespace = vars(sys.modules[cls.__module__])
    args, kwargs = [], {}
    for p in inspect.signature(cls).parameters.values():
        if p.default is p.empty and p.kind not in (p.VAR_POSITIONAL, p.VAR_KEYWORD):
            value = _value(p.annotation, namespace)
            if p.kind == p.KEYWORD_ONLY:
                kwargs[p.name] = value
            else:
                args.append(value)
    return cls(*args, **kwargs)


def _classes(namespace, module):
    for name, value in vars(namespace).items():
        if isinstance(value, type) and not name.startswith("_") and value.__module__ == module:
            yield value
            yield from _classes(value, module)


def _built_classes():
    seen = set()
    for module in MODULES:
        for cls in _classes(importlib.import_module(module), module):
            if not (issubclass(cls, (BaseException, enum.Enum)) or inspect.isabstract(cls)
                    or cls in seen):
                seen.add(cls)
                yield cls


@functools.cache
def _stub_names(module):
    """The names each class body of the module's stub declares, by qualified class name."""
    origin = Path(importlib.util.find_spec(module).origin)
    tree = ast.parse((origin.parent / (module.rsplit(".", 1)[-1] + ".pyi")).read_text())
    found = {}

    def walk(body, prefix):
        for node in body:
            if isinstance(node, ast.ClassDef):
                names = set()
                for s in node.body:
                    if isinstance(s, ast.AnnAssign) and isinstance(s.target, ast.Name):
                        names.add(s.target.id)
                    elif isinstance(s, ast.Assign):
                        names.update(t.id for t in s.targets if isinstance(t, ast.Name))
                    elif isinstance(s, (ast.FunctionDef, ast.ClassDef)):
                        names.add(s.name)
                found[prefix + node.name] = names
                walk(node.body, prefix + node.name + ".")

    walk(tree.body, "")
    return found


def _declared(cls, name):
    for c in cls.__mro__:
        if c.__module__ in MODULES:
            if name in _stub_names(c.__module__).get(c.__qualname__, ()):
                return True
        elif c is not object and name in vars(c):
            return True
    return False


def _instance_attributes(obj):
    """The public attributes the instance holds: its dict's and its slots' (set ones)."""
    names = [k for k in getattr(obj, "__dict__", {}) if not k.startswith("_")]
    for c in type(obj).__mro__:
        slots = vars(c).get("__slots__", ())
        for name in [slots] if isinstance(slots, str) else slots:
            member = isinstance(vars(c).get(name), types.MemberDescriptorType)
            if member and not name.startswith("_") and hasattr(obj, name):
                names.append(name)
    return names


@pytest.mark.parametrize("cls", list(_built_classes()), ids=_key)
def test_the_stub_declares_what_an_instance_holds(cls):
    obj = _build(cls)
    assert [name for name in _instance_attributes(obj) if not _declared(type(obj), name)] == []


def test_the_table_names_only_kit_classes():
    known = {_key(c) for module in MODULES
             for c in _classes(importlib.import_module(module), module)}
    assert set(CONSTRUCTORS) <= known
