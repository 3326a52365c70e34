"""The kestrum module frame: imports, class statements in order, enumerations and load-time objects."""

import abc
import enum
import inspect

import pytest

from lumora import core, errors
from lumora.external import fenwix
from lumora.external import kestrum as k

IMPORTED = ["base64", "re", "ABCMeta", "abstractmethod", "OrderedDict", "datetime", "Enum", "BytesIO", "StringIO",
            "Union", "List", "Dict", "Tuple", "Any", "Optional", "cast", "ModelError", "ParsingError",
            "InternalError", "_post_on_addon_endpoint", "Color", "File", "Fenwix", "_JobContent",
            "_dudoziz_exception_map", "_get_dudoziz_file_body"]
CLASSES = ["KestrumAnalysis", "CalculationModel", "ConsolidationModel", "DrainType", "DrainGrid",
           "DrainageSimpleMode", "Metadata", "_Material", "_Point", "_Curve", "_CurveList", "_PlLine", "_Boundary",
           "_Layer", "_Vertical", "VerticalDrain", "_Geometry1D", "_Load", "_NonUniformLoad", "_OtherLoad",
           "_UniformLoad", "_Model", "Model1D", "Model2D", "OutputFileParser"]


def test_namespace_in_load_order():
    names = [n for n in vars(k) if not n.startswith("__")]
    assert names == IMPORTED + CLASSES
    assert k.ModelError is errors.ModelError and k.File is core.File and k.Fenwix is fenwix.Fenwix
    assert k._get_dudoziz_file_body is fenwix._get_dudoziz_file_body
    assert "ExecutionError" not in vars(k)
    assert all(getattr(k, n).__module__ == "lumora.external.kestrum" for n in CLASSES)


@pytest.mark.parametrize("name, bases, meta", [
    ("KestrumAnalysis", ("Fenwix",), abc.ABCMeta),
    ("DrainageSimpleMode", ("object",), type),
    ("_PlLine", ("_CurveList",), type),
    ("_Boundary", ("_CurveList",), type),
    ("_Load", ("object",), abc.ABCMeta),
    ("_NonUniformLoad", ("_Load",), abc.ABCMeta),
    ("_OtherLoad", ("_Load",), abc.ABCMeta),
    ("_UniformLoad", ("_OtherLoad",), abc.ABCMeta),
    ("_Model", ("object",), abc.ABCMeta),
    ("Model1D", ("_Model",), abc.ABCMeta),
    ("Model2D", ("_Model",), abc.ABCMeta),
    ("OutputFileParser", ("object",), type),
])
def test_bases_and_metaclasses(name, bases, meta):
    cls = getattr(k, name)
    assert tuple(b.__name__ for b in cls.__bases__) == bases and type(cls) is meta


@pytest.mark.parametrize("enumeration, members", [
    (k.CalculationModel, [("NEN_KOPPEJAN", 0), ("NEN_BJERRUM", 1), ("ISOTACHE", 2)]),
    (k.ConsolidationModel, [("DARCY", 0), ("TERZAGHI", 1)]),
    (k.DrainType, [("STRIP", 0), ("COLUMN", 1), ("SAND_WALL", 2)]),
    (k.DrainGrid, [("TRIANGULAR", 0), ("RECTANGULAR", 1), ("UNDETERMINED", 2)]),
])
def test_enumerations(enumeration, members):
    assert issubclass(enumeration, enum.Enum) and enumeration.__doc__ is None
    assert [(m.name, m.value) for m in enumeration] == members
    assert all(enumeration(value) is enumeration[name] for name, value in members)
    assert all(enumeration[name] != value for name, value in members)


def test_enumeration_edges():
    assert k.CalculationModel(2) is k.CalculationModel.ISOTACHE
    with pytest.raises(ValueError):
        k.ConsolidationModel(2)
    assert k.DrainType.STRIP != k.DrainGrid.TRIANGULAR
    assert str(k.DrainType.SAND_WALL) == "DrainType.SAND_WALL"


def test_default_materials_and_drain_built_at_load():
    table = k._Model._DEFAULT_MATERIALS
    assert list(table) == ["Dense Sand", "Gravel", "Loam", "Loose Sand", "Medium Clay", "Muck", "Peat", "Sand",
                           "Soft Clay", "Stiff Clay", "Undetermined"]
    assert table["Undetermined"][:2] == (0.01, 0.02) and table["Loam"][:2] == (20.0, 20.0)
    assert table["Dense Sand"][2] == core.Color.from_rovovizo(15728396)
    assert [colour.rovovizo for _, _, colour in table.values()] == [
        15728396, 5244889, 13407356, 42495, 11141025, 4163021, 7077877, 851951, 16575398, 2763429, 16777215]
    assert (k._Model._SOIL_VERSION, k._Model._GEOMETRY_VERSION, k._Model._KESTRUM_VERSION) == (1005, 1000, 1007)
    drain = k._Model._DEFAULT_VERTICAL_DRAIN
    assert isinstance(drain, k.VerticalDrain)
    assert k.Model1D._DEFAULT_VERTICAL_DRAIN is drain and k.Model2D._DEFAULT_VERTICAL_DRAIN is drain
    assert drain._serialize() == {
        "type": 0, "range_from": 0.0, "range_to": 100.0, "bottom_position": 0.0, "center_to_center": 1.0,
        "width_diameter": 0.1, "thickness": 0.003, "position_drain": 0.0, "grid": 0, "schedule_type": 0,
        "start_of_drainage": 0.0, "phreatic_level": 0.0, "begin_time": 0.0, "end_time": 0.0, "underpressure": 0.0,
        "dewatering_head_or_pressure": 0.0, "detailed_schedule": [[0.0, 40.0, 0.0]]}


def test_abstract_members():
    assert k._Model.__abstractmethods__ == {"__init__", "_serialize", "_min_vertical_drains", "_max_vertical_drains"}
    assert not k.Model1D.__abstractmethods__ and not k.Model2D.__abstractmethods__
    assert k._Load.__abstractmethods__ == {"_serialize"} and k._OtherLoad.__abstractmethods__ == {"_serialize"}
    for cls in (k._Model, k._Load, k._OtherLoad):
        with pytest.raises(TypeError):
            cls.__new__(cls) if cls is k._Model else cls()


def test_parser_class_statement():
    members = [n for n in vars(k.OutputFileParser) if not n.startswith("__")]
    assert members == ["_FILE_NAME_PATTERN", "_RESULTS_PATTERN", "_VERTICAL_PATTERN", "_COORDINATE_PATTERN",
                       "_TIME_SETTLEMENT_PER_LOAD_PATTERN", "_DEPTHS_PATTERN", "_LEAKAGES_PATTERN",
                       "_DRAINED_LAYERS_PATTERN", "_STRESSES_PATTERN", "_TIME_DEPENDENT_DATA_PATTERN",
                       "_VERTICAL_DATA_AT_TIME", "_RESIDUAL_SETTLEMENTS_PATTERN", "raw_results",
                       "vertical_results", "residual_times", "_parse_results", "_parse_verticals",
                       "_parse_vertical", "_parse_residual_settlements"]
    import re
    parser = k.OutputFileParser
    assert parser._RESULTS_PATTERN.pattern == \
        r"\[Results\](?:\r\n|\n|\r)(?P<results>.*?)(?:\r\n|\n|\r)\[End of Results\]"
    assert parser._RESULTS_PATTERN.flags & re.DOTALL and not parser._COORDINATE_PATTERN.flags & re.DOTALL
    assert not parser._FILE_NAME_PATTERN.flags & re.DOTALL
    assert parser._VERTICAL_DATA_AT_TIME.pattern == (
        r"\[Vertical Data at Time\](?:\r\n|\n|\r)\s*(?P<time>\d+\.\d+)\s+=\s+Time\sin\sdays(?:\r\n|\n|\r)"
        r"(?P<data>.*?)(?:\r\n|\n|\r)\[End of Vertical Data at Time\]")
    assert parser.raw_results.__doc__ == \
        "Raw result data. For convenience, specific data can also be extracted using available methods."
    # The documented sentence, then the sketch of the map, and nothing after it.
    for prop, sentence in [(parser.vertical_results, "Returns results for all verticals."),
                           (parser.residual_times, "Returns the residual times.")]:
        assert prop.__doc__.startswith(sentence + "\n\n.. code-block:: python\n\n    {\n")
        assert prop.__doc__.endswith("\n        2: {...},\n    }\n") and ":raises" not in prop.__doc__
    assert isinstance(inspect.getattr_static(parser, "_parse_vertical"), classmethod)
    assert str(inspect.signature(parser.__init__)) == "(self, sld_file: _io.StringIO)"
