"""The ruvex module as loaded: its names, class tree, documentation and signatures."""

import inspect
import io
import typing

import pytest

import lumora.core as core

CLASSES = ["RuvexAnalysis", "_Model", "_EnumEncoder", "OpenModel", "_SectionPrototype", "SectionPrototype1D",
           "RectSection", "GeneralShape", "_SectionPrototype2D", "Member", "Beam", "CompressionMember", "OneWaySlab",
           "Model", "RcsOutputFileParser", "OutputFileParser"]
OBJECT_NAMES = ["_ReferenceElement", "CheckMember", "CheckMember1D", "MatReinforcement", "MatConcrete",
                "MatConcreteEc2", "MatReinforcementEc2", "CrossSection", "CrossSectionParameter",
                "ReinforcedCrossSection", "ReinforcedBar", "Stirrup", "CheckSection", "StandardCheckSection",
                "ConcreteMemberDataEc2", "ExposureClassesDataEc2", "ThermalState", "BarSurface", "ReinfClass",
                "ReinfType", "ReinfDiagramType", "ReinfFabrication", "ConcDiagramType", "ConcAggregateType",
                "ConcCementClass", "ConcDependentParams", "CrossSectionType", "CheckSectionExtreme", "LoadingSLS",
                "LoadingULS", "MemberType", "TwoWaySlabType", "CalculationSetup", "ConcreteMaterial",
                "ReinforcementMaterial", "_MATERIAL_NAMES", "_MATERIAL_PROPERTIES", "CodeSettings", "ProjectData",
                "FatigueLoading", "CrossSectionComponent"]


def test_namespace(rv, objects):
    names = [n for n in vars(rv) if not n.startswith("__")]
    assert names[-16:] == CLASSES
    imported = names[:-16]
    assert imported[imported.index("_ReferenceElement"):][:41] == OBJECT_NAMES
    assert all(getattr(rv, n) is getattr(objects, n) for n in OBJECT_NAMES)
    assert {"Fenwix", "_JobContent", "ExecutionError", "ParsingError", "InternalError", "_post_on_addon_endpoint",
            "File"} <= set(imported)
    assert "SectionResult" not in names
    assert rv.RcsOutputFileParser.SectionResult.__qualname__ == "RcsOutputFileParser.SectionResult"
    assert all(getattr(rv, c).__module__ == "lumora.external.ruvex.ruvex" for c in CLASSES)


@pytest.mark.parametrize("name, bases", [
    ("RuvexAnalysis", ["Fenwix"]), ("_Model", ["object"]), ("_EnumEncoder", ["JSONEncoder"]),
    ("OpenModel", ["_Model"]), ("_SectionPrototype", ["ABC"]), ("SectionPrototype1D", ["_SectionPrototype", "ABC"]),
    ("RectSection", ["SectionPrototype1D"]), ("GeneralShape", ["SectionPrototype1D"]),
    ("_SectionPrototype2D", ["_SectionPrototype", "ABC"]), ("Member", ["object"]), ("Beam", ["Member"]),
    ("CompressionMember", ["Member"]), ("OneWaySlab", ["Member"]), ("Model", ["_Model"]),
    ("RcsOutputFileParser", ["object"]), ("OutputFileParser", ["object"]),
])
def test_class_tree(rv, name, bases):
    assert [b.__name__ for b in getattr(rv, name).__bases__] == bases


@pytest.mark.parametrize("obj, doc", [
    ("_EnumEncoder", "To auto-serialize Enum type."),
    ("_SectionPrototype", " Abstract base class of all section prototypes. "),
    ("SectionPrototype1D", " Abstract base class of all 1D (beam-like) section prototypes. "),
    ("_SectionPrototype2D", " Abstract base class of all 2D (plate-like) section prototypes. "),
    ("Member", " Base class of all member types. "),
    ("Beam", "\n    Do not use this __init__ directly, but create the object by :meth:`Model.create_beam`.\n    "),
    ("CompressionMember", "\n    Do not use this __init__ directly, but create the object by "
                          ":meth:`Model.create_compression_member`.\n    "),
    ("OneWaySlab", "\n    Do not use this __init__ directly, but create the object by "
                   ":meth:`Model.create_one_way_slab`.\n    "),
])
def test_documentation(rv, obj, doc):
    assert getattr(rv, obj).__doc__ == doc


@pytest.mark.parametrize("function, first_line", [
    ("OpenModel.create_matconcrete_ec2", "Create a material concrete Ec2 object and add it to the model."),
    ("OpenModel.create_cross_section_parameter",
     "Create a cross-section object defined by parameters and add it to the model."),
    ("OpenModel.add_member_data_ec2", "Adds a concrete member Ec2 data to the model."),
    ("Model.create_concrete_material",
     "Create a concrete material, to be used in :meth:`~.create_beam` and similar methods."),
    ("Model.create_one_way_slab", "Create a one-way slab member section."),
    ("Member.create_extreme", "Create an extreme case with corresponding internal forces on the beam for checking."),
    ("RcsOutputFileParser.SectionResult.id_", "Returns the 'SectionId' of current section."),
    ("RcsOutputFileParser.SectionResult.crack_width",
     "Get the crack width (short/long) results for all extremes for the current section."),
])
def test_method_documentation(rv, function, first_line):
    obj = rv
    for part in function.split("."):
        obj = getattr(obj, part)
    doc = inspect.getdoc(obj.fget if isinstance(obj, property) else obj)
    assert doc.splitlines()[0] == first_line


def test_signatures(rv):
    def sig(f):
        return str(inspect.signature(f))

    input_file = inspect.formatannotation(typing.Union[io.BytesIO, core.File])
    assert sig(rv.RuvexAnalysis.__init__).startswith(f"(self, input_file: {input_file}, *, "
                                                     "return_result_xml: bool = None, return_rcs_file: bool = None")
    concrete = inspect.signature(rv.OpenModel.create_matconcrete_ec2).parameters
    assert list(concrete)[1:] == list(inspect.signature(rv._Model._create_matconcrete_ec2).parameters)[1:]
    assert [p.kind.name for p in concrete.values()][1:4] == ["POSITIONAL_OR_KEYWORD", "POSITIONAL_OR_KEYWORD",
                                                             "KEYWORD_ONLY"]
    assert concrete["cement_class"].default is rv.ConcCementClass.R and concrete["e_modulus"].default == 32800.0
    reinforcement = inspect.signature(rv._Model._create_matreinforcement_ec2).parameters
    assert list(reinforcement)[13:18] == ["bar_surface", "fyk", "ftk_by_fyk", "epsuk", "ftk"]
    assert reinforcement["diagram_type"].default is rv.ReinfDiagramType.BILINEAR_INCLINED
    design = inspect.signature(rv.Model.create_reinforcement_material).parameters
    assert list(design)[3:] == ["unit_mass", "e_modulus", "fyk", "ftk_by_fyk", "epsuk", "type_", "bar_surface",
                                "class_", "fabrication", "diagram_type"]
    assert sig(rv.Model._create_1d_section).startswith("(self, member_type: lumora.external.ruvex.objects.MemberType,"
                                                       " cs: lumora.external.ruvex.ruvex.SectionPrototype1D")
    assert isinstance(inspect.getattr_static(rv.OutputFileParser, "_element_to_dict"), classmethod)
    assert isinstance(inspect.getattr_static(rv.OutputFileParser, "section_ids"), property)
    assert isinstance(inspect.getattr_static(rv.RcsOutputFileParser.SectionResult, "id_"), property)
    assert not isinstance(inspect.getattr_static(rv.OutputFileParser, "raw_results"), property)


STRESS_CHECKS = ["Check_7_2_2_Concrete_fck", "Check_7_2_3_Concrete_fck", "Check_7_2_5_Tendons_fpk",
                 "Check_7_2_5_ReinforcementBars_fyk", "Check_5_10_3_2_Tendons", "Check_5_10_2_1_1_Tendons"]


@pytest.mark.parametrize("method, later", [
    ("crack_width", []),
    ("detailing", ["'CheckValue': float", "'CheckValueLongReinf': float or None",
                   "'CheckValueShearReinf': float or None"]),
    ("stress_limitation", ["'long': {...}} or None"] + [f"'{name}': ... or None" for name in STRESS_CHECKS[1:]]),
    ("fatigue", []),
])
def test_later_additions_are_marked(rv, method, later):
    doc = getattr(rv.RcsOutputFileParser.SectionResult, method).__doc__
    assert doc.count("'Result': str") == doc.count("'Result': str (added later)") > 0
    for entry in later:
        assert entry + " (added later)" in doc
    assert "Entries marked (added later) are later additions to the result format." in doc
