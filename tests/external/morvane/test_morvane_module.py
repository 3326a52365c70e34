"""Module body: imports, namespace order, enumerations, naming tables and declarations."""

import inspect
import os
import subprocess
import sys
import textwrap

import pytest


def test_namespace_order(mv):
    names = [n for n in vars(mv) if not n.startswith("__")]
    head = ["json", "re", "shlex", "warnings", "ABCMeta", "abstractmethod", "datetime", "Enum", "BytesIO",
            "StringIO", "Dict", "Any", "List", "Tuple", "Union", "Type", "Optional", "cast", "TextIO", "Fenwix",
            "_dudoziz_exception_map", "_get_dudoziz_file_body", "_post_on_addon_endpoint", "File", "Color", "API",
            "ModelError", "ParsingError", "InternalError", "GEFData", "pd", "MorvaneAnalysis"]
    assert names[:len(head)] == head
    tail = ["SoilType", "MaxConeResistType", "CPTRule", "ConstructionSequence", "_MainCalculationType",
            "CalculationType", "_ReductionConeResistance", "PileType", "PileTypeClayLoamPeat",
            "PileLoadSettlementCurve", "PileMaterial", "PileSlipLayer", "_TYPE_NAMING", "_MATERIAL_NAMING",
            "_SLIP_LAYER_NAMING", "Metadata", "_CalculationOptions", "BearingPilesCalculationOptions",
            "TensionPilesCalculationOptions", "_Material", "_CPT", "ProfileLayer", "_Profile", "_PileShape",
            "RectPile", "RectEnlPile", "SectionPile", "UserPile", "RoundPile", "TaperPile", "HollowPile",
            "HollowOpenPile", "LostTipPile", "RoundEnlPile", "DrivenBasePile", "HShapedPile", "_PileTypeConfig",
            "_BearingPileTypeConfig", "_TensionPileTypeConfig", "_PileType", "_Pile", "_Model",
            "BearingPilesModel", "TensionPilesModel", "OutputFileParser", "_ParserV19",
            "_PreliminaryBearingParserV17", "_PreliminaryTensionParserV17", "_VerificationParserV17",
            "_PreliminaryBearingParserV19", "_PreliminaryTensionParserV19", "_VerificationParserV19"]
    assert names[len(head):] == tail
    assert mv.__doc__ is None
    assert issubclass(mv.MorvaneAnalysis, mv.Fenwix)


def _run(code):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True, env=env)


def test_pandas_is_loaded_with_warnings_silenced_and_filters_restored():
    # A pandas whose import warns: under "error" filters the load still succeeds, and the
    # filters in force afterwards are those from before.
    result = _run("""
        import importlib.abc, importlib.util, sys, warnings
        import pandas as real
        import lumora.core, lumora.dorrin, lumora.errors, lumora.geo, lumora.external.fenwix
        del sys.modules["pandas"]
        class Finder(importlib.abc.MetaPathFinder, importlib.abc.Loader):
            def find_spec(self, name, path, target=None):
                return importlib.util.spec_from_loader(name, self) if name == "pandas" else None
            def create_module(self, spec):
                return None
            def exec_module(self, module):
                warnings.warn("noisy pandas", FutureWarning)
                module.DataFrame = real.DataFrame
        sys.meta_path.insert(0, Finder())
        warnings.simplefilter("error")
        before = list(warnings.filters)
        import lumora.external.morvane as m
        assert m.pd.DataFrame is real.DataFrame
        assert warnings.filters == before
        print("ok")
    """)
    assert result.stdout.strip() == "ok", result.stderr


def test_missing_pandas_fails_the_load_and_keeps_the_filters():
    result = _run("""
        import sys, warnings
        import lumora.core, lumora.dorrin, lumora.errors, lumora.geo, lumora.external.fenwix
        warnings.simplefilter("error")
        before = list(warnings.filters)
        sys.modules["pandas"] = None
        try:
            import lumora.external.morvane
        except ImportError as error:
            print("ImportError", "pandas" in str(error))
        assert warnings.filters == before
    """)
    assert result.stdout.strip() == "ImportError True", result.stderr


@pytest.mark.parametrize("enum, members", [
    ("SoilType", [("GRAVEL", 0), ("SAND", 1), ("LOAM", 2), ("CLAY", 3), ("PEAT", 4)]),
    ("MaxConeResistType", [("STANDARD", 0), ("MANUAL", 1)]),
    ("CPTRule", [("NEN", 0), ("CUR", 1), ("TYPE_3", 2), ("QC_ONLY", 3)]),
    ("ConstructionSequence", [("CPT_EXCAVATION_INSTALL", 1), ("INSTALL_CPT_EXCAVATION", 2),
                              ("EXCAVATION_CPT_INSTALL", 3), ("EXCAVATION_INSTALL_CPT", 4),
                              ("INSTALL_EXCAVATION_CPT", 5), ("CPT_INSTALL_EXCAVATION", 6),
                              ("EXCAVATION_CPT_BOTH_BEFORE_AND_AFTER_INSTALL", 7)]),
    ("_MainCalculationType", [("PRELIMINARY_DESIGN", 0), ("VERIFICATION", 1)]),
    ("CalculationType", [("DESIGN_CALCULATION", 0), ("COMPLETE_CALCULATION", 1), ("INDICATION_BEARING_CAPACITY", 2),
                         ("BEARING_CAPACITY_AT_FIXED_PILE_TIP_LEVEL", 3),
                         ("PILE_TIP_LEVEL_AND_NET_BEARING_CAPACITY", 4)]),
    ("_ReductionConeResistance", [("SAFE", 0), ("BEGEMANN", 1), ("MANUAL", 2)]),
    ("PileTypeClayLoamPeat", [("ACCORDING_TO_STANDARD", 0), ("USER_DEFINED", 1)]),
    ("PileLoadSettlementCurve", [("ONE", 0), ("TWO", 1), ("THREE", 2)]),
    ("PileMaterial", [("CONCRETE", 0), ("STEEL", 1), ("TIMBER", 2), ("USER_DEFINED", 3)]),
    ("PileSlipLayer", [("NONE", 0), ("SYNTHETIC", 1), ("BENTONITE", 2), ("BITUMEN", 3), ("USER_DEFINED", 4)]),
])
def test_enumerations(mv, enum, members):
    cls = getattr(mv, enum)
    assert [(m.name, m.value) for m in cls] == members
    assert cls.__bases__ == (mv.Enum,)


def test_aliases_and_identity(mv):
    assert mv.CPTRule.NEN_STRESS is mv.CPTRule.NEN and mv.CPTRule.NEN_STRESS.name == "NEN"
    assert mv.PileMaterial.WOOD is mv.PileMaterial.TIMBER
    assert mv.SoilType.SAND != 1 and mv.SoilType.GRAVEL != mv.CPTRule.NEN
    assert mv.PileType.STEEL is not mv.PileMaterial.STEEL
    assert len(mv.PileType) == 28 and mv.PileType.USER_DEFINED.value == 27


def test_naming_tables(mv):
    assert len(mv._TYPE_NAMING) == 28 and list(mv._TYPE_NAMING) == list(mv.PileType)
    assert mv._TYPE_NAMING[mv.PileType.PREFAB_WITH_GROUT] == "Prefabricated screw pile with grout*"
    assert mv._TYPE_NAMING[mv.PileType.BORED_SHELLING] == "Bored pile (shelling tech., permanent casting)"
    assert len(mv._MATERIAL_NAMING) == 4 and mv._MATERIAL_NAMING[mv.PileMaterial.WOOD] == "Timber"
    assert mv._SLIP_LAYER_NAMING[mv.PileSlipLayer.NONE] == "None"
    with pytest.raises(KeyError):
        mv._TYPE_NAMING[10]


def test_shape_enumeration(mv):
    shape = mv._PileShape._Shape
    assert len(shape) == 12
    assert shape.SECTION.value == (8, "Section")
    assert shape.RECT_ENL.value == (3, "Rectangular pile with enlarged base")


P, K = "positional", "keyword-only"


@pytest.mark.parametrize("qualname, params", [
    ("MorvaneAnalysis.get_output_file", [("extension", P, ".fod"), ("as_file", K, False)]),
    ("_Model.__init__", [("construction_sequence", P, None), ("calculation_options", P, None),
                         ("excavation_level", P, None), ("reduction_cone_resistance", P, None),
                         ("create_default_materials", K, True)]),
    ("_CPT.__init__", [("measurements", P, None), ("ground_level", P, None), ("rule", P, "NEN"),
                       ("min_layer_thickness", P, 0.1), ("imported", K, None), ("project_name", K, "Unknown"),
                       ("project_id", K, ""), ("client_name", K, "Unknown"), ("file_date", K, None),
                       ("gef_version", K, "Unknown"), ("x", K, 9.87e8), ("y", K, 9.87e8),
                       ("excavation_depth", K, 0.0)]),
    ("TensionPilesModel.create_pile", [("name", P, None), ("x", P, None), ("y", P, None),
                                       ("pile_head_level", P, None), ("load_max_min", P, None)]),
    ("BearingPilesCalculationOptions.__init__", [
        ("calculation_type", P, None), ("rigid", P, None), ("max_allowed_settlement_str_geo", P, 150),
        ("max_allowed_settlement_sls", P, 150), ("max_allowed_relative_rotation_str_geo", P, 100),
        ("max_allowed_relative_rotation_sls", P, 300)]),
])
def test_signatures(mv, qualname, params):
    obj = mv
    for part in qualname.split("."):
        obj = getattr(obj, part)
    found = []
    for p in list(inspect.signature(obj).parameters.values())[1:len(params) + 1]:
        default = None if p.default is inspect.Parameter.empty else p.default
        default = default.name if isinstance(default, mv.Enum) else default
        found.append((p.name, K if p.kind is p.KEYWORD_ONLY else P, default))
    assert found == params


def test_documentation_texts(mv):
    assert mv.Metadata.__init__.__doc__.startswith("Data container for metadata to be added to the Morvane input file.")
    assert mv.BearingPilesModel.__init__.__doc__.startswith("Create a Bearing Piles (EC7-NL) model.")
    assert mv.TensionPilesModel.create_material.__doc__.startswith("Create a material with the given name and properties.")
    assert mv._Model.materials.__doc__ == "Lists all materials currently in de model."
    generate = mv._Model.generate_input_file.__doc__
    assert generate.startswith("Generate a Morvane input file.")
    assert (":param metadata: Metadata which will be written to the input file. If no metadata is provided, default "
            "data will be used.\n") in generate
    assert mv._ParserV19.__doc__ == " Automatic parsing of pandas data frames for v19. "
    assert mv.SectionPile.__doc__ and mv.DrivenBasePile.__doc__ and mv.RectPile.__doc__ is None


def test_abstract_classes(mv):
    for cls in (mv._PileShape, mv._PileTypeConfig, mv._Model):
        with pytest.raises(TypeError):
            cls()
    class Half(mv._Model):
        @property
        def _default_materials(self):
            return []
    with pytest.raises(TypeError):
        Half(mv.ConstructionSequence.CPT_EXCAVATION_INSTALL, None, 0)
    assert mv._Model._SOIL_VERSION == 1003 and mv._Model._MORVANE_VERSION == 1011
