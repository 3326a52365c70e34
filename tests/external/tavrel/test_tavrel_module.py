"""The Tavrel module body: its namespace, class tree, enumerations, declarations and loading."""

import base64
import enum
import inspect
import subprocess
import sys
import textwrap
import typing
from abc import ABC

import pytest

import lumora.core
import lumora.errors
from lumora.external import fenwix

IMPORTS = ["base64", "ABC", "abstractmethod", "List", "Tuple", "Any", "Dict", "Optional", "Iterator", "Union",
           "Enum", "auto", "BytesIO", "Fenwix", "_JobContent", "_get_file_body", "File", "ModelError"]

CLASSES = {  # name: base names, in source order
    "TavrelAnalysis": ["Fenwix"], "_Point3D": ["object"], "CircleArc": ["object"],
    "_InstructionList": ["object"], "Object": ["ABC"], "Reference": ["Object", "ABC"],
    "_ReferencePoint": ["Reference"], "_ReferenceVector": ["Reference"], "_ReferenceAxis": ["Reference"],
    "_ReferencePlane": ["Reference"], "_ReferenceAngle": ["Reference"], "_ReferenceData": ["object"],
    "Material": ["Object"], "Node": ["Object"], "CrossSection": ["Object"], "Line": ["Object"],
    "Member": ["Object"], "Domain": ["Object"], "NodeSupport": ["Object"], "LineSupport": ["Object"],
    "LoadCase": ["Object"], "Load": ["Object"], "LoadCombination": ["Object"], "_Calculation": ["Object"],
    "Section": ["Object"], "_Interface": ["ABC"], "ReferenceInterface": ["_Interface"],
    "MaterialInterface": ["_Interface"], "NodeInterface": ["_Interface"], "CrossSectionInterface": ["_Interface"],
    "LineInterface": ["_Interface"], "DomainInterface": ["_Interface"], "NodeSupportInterface": ["_Interface"],
    "LineSupportInterface": ["_Interface"], "LoadCaseInterface": ["_Interface"], "LoadInterface": ["_Interface"],
    "LoadCombinationInterface": ["_Interface"], "SectionInterface": ["_Interface"], "ResultInterface": ["object"],
    "_CalculationInterface": ["object"], "Model": ["object"],
}

ENUMS = {  # owner.enum: members (first names) with values, in order
    "Reference._Type": [("POINT", 1), ("VECTOR", 2), ("AXIS", 3), ("PLANE", 4), ("ANGLE", 5)],
    "Material.DesignCode": [
        ("OTHER", 0), ("HUNGARIAN_MSZ", 1), ("EURO_CODE", 2), ("ROMANIAN_STAS", 4), ("DUTCH_NEN", 5),
        ("GERMAN_DIN1045_1", 6), ("SWISS_SIA26X", 7), ("EURO_CODE_GER", 8), ("ITALIAN", 9),
        ("EURO_CODE_AUSTRIAN", 10), ("EURO_CODE_UK", 11), ("EURO_CODE_NL", 12), ("EURO_CODE_FIN", 13),
        ("EURO_CODE_RO", 14), ("EURO_CODE_HU", 15), ("EURO_CODE_CZ", 16), ("EURO_CODE_B", 17),
        ("EURO_CODE_PL", 18), ("EURO_CODE_DK", 19), ("EURO_CODE_S", 20), ("US", 21), ("CA_NBCC", 22),
        ("CA_ONTARIO", 23), ("CA_BRIDGE", 24), ("EURO_CODE_SK", 25)],
    "CrossSection.Process": [("OTHER", 0), ("ROLLED", 1), ("WELDED", 2), ("COLD_FORMED", 3)],
    "Line._GeomType": [("STRAIGHT_LINE", 0), ("CIRCLE_ARC", 1)],
    "Member._Type": [("BEAM", 1), ("RIB", 2)],
    "Domain.SurfaceType": [("HOLE", 0), ("MEMBRANE_STRESS", 1), ("MEMBRANE_STRAIN", 2), ("PLATE", 3), ("SHELL", 4)],
    "Domain.MeshType": [("ADAPTIVE", 0), ("UNIFORM", 1)],
    "Domain.MeshGeometry": [("TRIANGLE", 0), ("QUAD", 1), ("MIXED", 2)],
    "Domain.EccentricityType": [("CONSTANT", 1), ("ONE_WAY", 2), ("TWO_WAY", 3), ("TOP_ALIGNED", 4),
                                ("BOTTOM_ALIGNED", 5)],
    "LineSupport.NonLinearity": [("LINEAR", 0), ("TENSION_ONLY", 1), ("COMPRESSION_ONLY", 2)],
    "LoadCase._Type": [("STANDARD", 0)],
    "Load.DistributionType": [("GLOBAL", 0), ("LOCAL", 1), ("PROJECTED", 2)],
    "Load.SurfaceDistributionType": [("SURFACE", 0), ("PROJECTED", 1)],
    "Load.System": [("GLOBAL", 0), ("LOCAL", 1), ("REFERENCE", 2)],
    "Load._LoadDistributionType": [("CONSTANT", 0), ("LINEAR", 1)],
    "Load.Axis": [("X", 0), ("Y", 1), ("Z", 2), ("XX", 3), ("YY", 4), ("ZZ", 5)],
    "LoadCombination.Type": [
        ("OTHER", 0), ("SLS_1", 1), ("SLS_2", 2), ("SLS_3", 3), ("ULS_1", 4), ("ULS_2", 5), ("ULS_3", 6),
        ("ULS_ALL", 7), ("ULS_AB", 8), ("ULS_A", 9), ("ULS_B", 10), ("ULS_ALL_AB", 11), ("ULS_A1", 12),
        ("ULS_A2", 13), ("ULS_A3", 14), ("ULS_A4", 15), ("ULS_A5", 16), ("ULS_A6", 17), ("ULS_A7", 18),
        ("ULS_A8", 19)],
    "_Calculation.UserInteraction": [("USER_INTERACTION", 0), ("AUTO_CORRECT", 1), ("NO_AUTO_CORRECT", 2),
                                     ("AUTO_CORRECT_NO_SHOW", 3), ("NO_AUTO_CORRECT_NO_SHOW", 4)],
    "Section._Type": [("PLANE", 0), ("SEGMENT", 1)],
}

ENUM_DOCS = {
    "Material.DesignCode": "National design code.", "CrossSection.Process": "Manufacturing process.",
    "Domain.SurfaceType": "Finite element type.", "Domain.MeshType": "Contour division method.",
    "Domain.MeshGeometry": "Mesh geometry type.", "Domain.EccentricityType": "Type of eccentricity.",
    "LineSupport.NonLinearity": "Type of non-linear behavior.",
}

SEQUENCE = ["__contains__", "__getitem__", "__iter__", "__len__"]
MEMBERS = {  # class: its own functions and properties, in declaration order
    "TavrelAnalysis": ["__init__", "_generate_job_content", "get_results", "get_model_file", "get_result_file"],
    "_Point3D": ["__init__", "from_tuple", "serialize"],
    "CircleArc": ["__init__", "_serialize"],
    "_InstructionList": ["__init__", "add_function", "add_property", "serialize"],
    "Object": ["__init__", "id"],
    "Reference": ["_type", "_serialize"],
    "_ReferenceData": ["__init__", "serialize"],
    "Material": ["__init__", "name"], "Node": ["__init__", "x", "y", "z"], "CrossSection": ["__init__", "name"],
    "Line": ["__init__", "start_node", "end_node", "define_as_beam", "split_by_number"],
    "Member": ["__init__"], "Domain": ["__init__", "generate_mesh", "set_eccentricity"],
    "NodeSupport": [], "LineSupport": [], "LoadCase": ["__init__", "name"], "Load": [],
    "LoadCombination": ["__init__", "name"], "_Calculation": [], "Section": ["__init__", "name"],
    "_Interface": ["__init__"] + SEQUENCE + ["_serialize"],
    "ReferenceInterface": SEQUENCE + ["create_point", "create_vector", "create_axis", "create_plane",
                                      "create_angle", "_add_reference"],
    "MaterialInterface": SEQUENCE + ["create_concrete_eurocode", "add_from_catalog"],
    "NodeInterface": SEQUENCE + ["create"],
    "CrossSectionInterface": SEQUENCE + ["create_circular", "create_rectangular"],
    "LineInterface": SEQUENCE + ["__init__", "create", "define_as_beam", "split_by_number", "_set_reference"],
    "DomainInterface": SEQUENCE + ["create", "generate_mesh_on_domains", "set_eccentricity"],
    "NodeSupportInterface": SEQUENCE + ["__init__", "_find_node_member", "create_relative_to_member"],
    "LineSupportInterface": SEQUENCE + ["create_on_member"],
    "LoadCaseInterface": SEQUENCE + ["create"],
    "LoadInterface": SEQUENCE + ["create_domain_linear", "create_domain_constant", "create_domain_self_weight",
                                 "create_beam_self_weight"],
    "LoadCombinationInterface": SEQUENCE + ["create"],
    "SectionInterface": SEQUENCE + ["create"],
    "ResultInterface": ["__init__", "nodal_displacements", "nodal_support_forces", "line_forces",
                        "section_surface_forces", "section_surface_stresses", "_serialize"],
    "_CalculationInterface": ["__init__", "create_linear_analysis", "_serialize"],
    "Model": ["__init__", "references", "materials", "nodes", "cross_sections", "lines", "domains", "node_supports",
              "line_supports", "load_cases", "loads", "load_combinations", "sections", "results", "_serialize"],
}
for _kind in ("Point", "Vector", "Axis", "Plane", "Angle"):
    MEMBERS["_Reference" + _kind] = ["__init__", "_serialize"]

NLIN = "<NonLinearity.LINEAR: 0>"
SIGNATURES = {  # functions with parameters besides the instance, annotations left out
    "TavrelAnalysis.__init__": "(self, model, *, return_results=True, return_model=False, report_template=None)",
    "TavrelAnalysis.get_model_file": "(self, *, as_file=False)",
    "TavrelAnalysis.get_result_file": "(self, *, as_file=False)",
    "_Point3D.__init__": "(self, x, y, z)",
    "_Point3D.from_tuple": "(cls, xyz)",
    "CircleArc.__init__": "(self, center, normal_vector, alpha)",
    "_InstructionList.add_function": "(self, name, parameters)",
    "_InstructionList.add_property": "(self, name, value)",
    "Object.__init__": "(self, id_)",
    "_ReferencePoint.__init__": "(self, id_, x, y, z)",
    "_ReferenceVector.__init__": "(self, id_, point_1, point_2)",
    "_ReferenceAxis.__init__": "(self, id_, point_1, point_2)",
    "_ReferencePlane.__init__": "(self, id_, point_1, point_2, point_3)",
    "_ReferenceAngle.__init__": "(self, id_, angle)",
    "_ReferenceData.__init__": "(self, point=None, vector=None, axis=None, plane=None, angle=None)",
    "Material.__init__": "(self, id_, name)",
    "Node.__init__": "(self, id_, x, y, z)",
    "CrossSection.__init__": "(self, id_, name)",
    "Line.__init__": "(self, id_, interface, node1, node2)",
    "Line.define_as_beam": "(self, material, css_start, css_end=None, *, local_z_reference=None)",
    "Line.split_by_number": "(self, n)",
    "Member.__init__": "(self, line, type_)",
    "Domain.__init__": "(self, id_, interface)",
    "Domain.generate_mesh": "(self, mesh_geometry, mesh_size, *, mesh_type=<MeshType.UNIFORM: 1>, "
                            "fit_to_point_loads=None, fit_to_line_loads=None, fit_to_surface_loads=None, "
                            "quad_mesh_quality=2)",
    "Domain.set_eccentricity": "(self, eccentricity_type, *, ecc_1=None, p1=None, ecc_2=None, p2=None, ecc_3=None, "
                               "p3=None)",
    "LoadCase.__init__": "(self, id_, name)",
    "LoadCombination.__init__": "(self, id_, name)",
    "Section.__init__": "(self, id_, interface, name)",
    "_Interface.__contains__": "(self, o)",
    "_Interface.__getitem__": "(self, i)",
    "ReferenceInterface.create_point": "(self, x, y, z)",
    "ReferenceInterface.create_vector": "(self, point_1, point_2)",
    "ReferenceInterface.create_axis": "(self, point_1, point_2)",
    "ReferenceInterface.create_plane": "(self, point_1, point_2, point_3)",
    "ReferenceInterface.create_angle": "(self, angle)",
    "ReferenceInterface._add_reference": "(self, reference)",
    "MaterialInterface.create_concrete_eurocode": "(self, *, e_x, e_y=None, e_z=None, nu_x, nu_y=None, nu_z=None, "
                                                  "alpha_x=0.0, alpha_y=None, alpha_z=None, rho, f_ck, gamma_c, "
                                                  "alpha_cc, phi_t=0.0, material_code=None, name=None)",
    "MaterialInterface.add_from_catalog": "(self, name, national_design_code)",
    "NodeInterface.create": "(self, x, y, z)",
    "CrossSectionInterface.create_circular": "(self, diameter, *, name=None)",
    "CrossSectionInterface.create_rectangular": "(self, width, height, *, process=<Process.OTHER: 0>, name=None)",
    "LineInterface.create": "(self, start_node, end_node, circle_arc=None)",
    "LineInterface.define_as_beam": "(self, line, material, css_start, css_end=None, *, local_z_reference=None)",
    "LineInterface.split_by_number": "(self, line, n)",
    "LineInterface._set_reference": "(self, line, reference)",
    "DomainInterface.create": "(self, lines, *, surface_type, thickness, material)",
    "DomainInterface.generate_mesh_on_domains": "(self, domains, mesh_geometry, mesh_size, *, "
                                                "mesh_type=<MeshType.UNIFORM: 1>, fit_to_point_loads=None, "
                                                "fit_to_line_loads=None, fit_to_surface_loads=None, "
                                                "quad_mesh_quality=2)",
    "DomainInterface.set_eccentricity": "(self, domain, eccentricity_type, *, ecc_1=None, p1=None, ecc_2=None, "
                                        "p2=None, ecc_3=None, p3=None)",
    "NodeSupportInterface.__init__": "(self, lines)",
    "NodeSupportInterface._find_node_member": "(self, node)",
    "NodeSupportInterface.create_relative_to_member": (
        "(self, node, *, " + ", ".join(f"{kind}_{axis}=0.0" for kind in ("stiffness", "resistance")
                                       for axis in ("x", "y", "z", "xx", "yy", "zz"))
        + ", " + ", ".join(f"non_linearity_{axis}={NLIN}" for axis in ("x", "y", "z", "xx", "yy", "zz")) + ")"),
    "LineSupportInterface.create_on_member": (
        "(self, member, k_x, k_y, k_z, *, " + ", ".join(f"non_linearity_{a}={NLIN}" for a in "xyz")
        + ", resistance_fx=0.0, resistance_fy=0.0, resistance_fz=0.0)"),
    "LoadCaseInterface.create": "(self, name=None)",
    "LoadInterface.create_domain_linear": "(self, load_case, domain, load, *, component, point_1, point_2, point_3, "
                                          "distribution_type=<DistributionType.GLOBAL: 0>, load_on_hole=False)",
    "LoadInterface.create_domain_constant": "(self, load_case, domain, load, *, "
                                            "distribution_type=<SurfaceDistributionType.SURFACE: 0>, "
                                            "system=<System.GLOBAL: 0>)",
    "LoadInterface.create_domain_self_weight": "(self, load_case, domain)",
    "LoadInterface.create_beam_self_weight": "(self, load_case, member)",
    "LoadCombinationInterface.create": "(self, combination_type, load_case_factors, *, name=None)",
    "SectionInterface.create": "(self, start_point, end_point, normal_vector, *, name=None)",
    "ResultInterface.__init__": "(self, nodes, node_supports, lines, sections)",
    "ResultInterface.nodal_displacements": "(self, nodes=None, *, by_load_case=True)",
    "ResultInterface.nodal_support_forces": "(self, node_supports=None, *, by_load_case=True)",
    "ResultInterface.line_forces": "(self, members=None, *, by_load_case=True)",
    "ResultInterface.section_surface_forces": "(self, sections, cases, chain_index=1)",
    "ResultInterface.section_surface_stresses": "(self, sections, cases, chain_index=1)",
}
for _cls in MEMBERS:
    if _cls.endswith("Interface") and _cls not in ("_Interface", "ResultInterface", "_CalculationInterface"):
        SIGNATURES[f"{_cls}.__contains__"] = "(self, o)"
        SIGNATURES[f"{_cls}.__getitem__"] = "(self, i)"


def resolve(tv, dotted):
    obj = tv
    for part in dotted.split("."):
        obj = getattr(obj, part)
    return obj


def function(tv, qualname):
    owner, name = qualname.rsplit(".", 1)
    raw = resolve(tv, owner).__dict__[name]
    if isinstance(raw, property):
        return raw.fget
    return getattr(raw, "__func__", raw)


def bare(signature):
    return str(signature.replace(parameters=[p.replace(annotation=inspect.Parameter.empty)
                                             for p in signature.parameters.values()],
                                 return_annotation=inspect.Signature.empty))


def test_namespace_holds_the_imports_then_the_classes_in_source_order(tv):
    names = [n for n in vars(tv) if not (n.startswith("__") and n.endswith("__"))]
    assert names == IMPORTS + list(CLASSES)
    assert tv.base64 is base64 and tv.Fenwix is fenwix.Fenwix and tv._JobContent is fenwix._JobContent
    assert tv._get_file_body is fenwix._get_file_body and tv.File is lumora.core.File
    assert tv.ModelError is lumora.errors.ModelError and tv.Union is typing.Union
    assert [c.__name__ for c in vars(tv).values() if isinstance(c, type) and c.__module__ == tv.__name__] \
        == list(CLASSES)


def test_bases_are_those_of_the_class_tree(tv):
    got = {name: [b.__name__ for b in getattr(tv, name).__bases__] for name in CLASSES}
    assert got == CLASSES
    assert tv.Reference.__bases__ == (tv.Object, ABC)


def test_nested_enumerations_are_plain_and_reached_only_through_their_owner(tv):
    got = {qual: [(m.name, m.value) for m in resolve(tv, qual)] for qual in ENUMS}
    assert got == ENUMS
    for qual in ENUMS:
        assert not hasattr(tv, qual.split(".")[1])
        assert issubclass(resolve(tv, qual), enum.Enum) and not issubclass(resolve(tv, qual), int)
    assert not hasattr(tv, "MeshType") and tv.Domain.MeshType.UNIFORM.value == 1
    for qual, doc in ENUM_DOCS.items():
        assert resolve(tv, qual).__doc__ == doc


def test_enumeration_members_compare_only_with_themselves(tv):
    combination = tv.LoadCombination.Type
    assert combination.SLS_CHAR is combination.SLS_1 and combination.ULS is combination.ULS_1
    assert combination.ULS_EXCEPTIONAL == combination.ULS_3 and combination(5).name == "ULS_2"
    assert len(combination.__members__) == 26 and len(list(combination)) == 20
    assert tv.CrossSection.Process.OTHER != tv.Material.DesignCode.OTHER
    assert tv.CrossSection.Process.OTHER != 0 and tv.Load.Axis.ZZ.value == 5
    assert tv.Load.DistributionType.PROJECTED != tv.Load.SurfaceDistributionType.PROJECTED
    assert tv.Load.System.GLOBAL != tv.Load.DistributionType.GLOBAL
    assert tv.Reference._Type(5) is tv.Reference._Type.ANGLE
    assert tv.LineSupport.NonLinearity(2) is tv.LineSupport.NonLinearity.COMPRESSION_ONLY
    assert tv._Calculation.UserInteraction(1) is tv._Calculation.UserInteraction.AUTO_CORRECT
    assert tv.Domain.SurfaceType(0) is tv.Domain.SurfaceType.HOLE
    for lookup in (lambda: tv.Material.DesignCode(3), lambda: tv.Domain.EccentricityType(0)):
        with pytest.raises(ValueError):
            lookup()


def test_reference_kinds_hold_their_kind_as_a_class_attribute(tv):
    kinds = {"_ReferencePoint": "POINT", "_ReferenceVector": "VECTOR", "_ReferenceAxis": "AXIS",
             "_ReferencePlane": "PLANE", "_ReferenceAngle": "ANGLE"}
    for cls, member in kinds.items():
        assert getattr(tv, cls).__dict__["_type"] is tv.Reference._Type[member]


def test_only_reference_and_the_interface_base_are_abstract(tv):
    assert tv.Object(7).id == 7
    for abstract in (tv.Reference, tv._Interface):
        with pytest.raises(TypeError):
            abstract()
    assert tv._ReferenceAngle(1, 0.5).angle == 0.5
    for name in MEMBERS:
        if name.endswith("Interface") and name not in ("_Interface", "ResultInterface", "_CalculationInterface"):
            made = getattr(tv, name)(tv.LineInterface()) if name == "NodeSupportInterface" else getattr(tv, name)()
            assert len(made) == 0


def test_classes_declare_their_members_in_source_order(tv):
    got = {}
    for name in MEMBERS:
        own = []
        for key, value in vars(getattr(tv, name)).items():
            if isinstance(value, (property, classmethod, staticmethod)) or inspect.isroutine(value):
                own.append(key)
        got[name] = own
    assert got == MEMBERS
    assert [p.fget.__name__ for p in vars(tv.Model).values() if isinstance(p, property)] == MEMBERS["Model"][1:-1]


def test_signatures(tv):
    got = {q: bare(inspect.signature(function(tv, q))) for q in SIGNATURES}
    assert got == SIGNATURES
    # Everything else takes the instance (or the class) alone.
    for cls, members in MEMBERS.items():
        for name in members:
            q = f"{cls}.{name}"
            if q not in SIGNATURES:
                assert list(inspect.signature(function(tv, q)).parameters) == ["self"], q


def test_annotations_name_later_classes_by_text_and_earlier_ones_as_objects(tv):
    ann = lambda q: function(tv, q).__annotations__  # noqa: E731
    assert ann("TavrelAnalysis.__init__")["model"] == "Model"
    assert ann("_Point3D.from_tuple")["return"] == "_Point3D"
    assert ann("Line.__init__")["interface"] == "LineInterface"
    assert ann("Line.define_as_beam")["return"] == "Member"
    assert ann("Domain.__init__")["interface"] == "DomainInterface"
    assert ann("Section.__init__")["interface"] == "SectionInterface"
    assert ann("Member.__init__")["type_"] is tv.Member._Type
    assert ann("LineInterface.create")["circle_arc"] is tv.CircleArc
    assert ann("NodeSupportInterface.__init__") == {"lines": tv.LineInterface}
    assert ann("TavrelAnalysis.get_model_file")["return"] == typing.Optional[typing.Union[tv.BytesIO, tv.File]]
    assert ann("MaterialInterface.create_concrete_eurocode")["material_code"] is str
    assert ann("ResultInterface.section_surface_forces")["cases"] == typing.List[tv.LoadCombination]


def test_enumeration_defaults_are_the_members_looked_up_at_load(tv):
    kw = lambda q: function(tv, q).__kwdefaults__  # noqa: E731
    assert kw("CrossSectionInterface.create_rectangular")["process"] is tv.CrossSection.Process.OTHER
    assert function(tv, "CrossSectionInterface.create_rectangular").__defaults__ is None
    assert kw("Domain.generate_mesh")["mesh_type"] is tv.Domain.MeshType.UNIFORM
    assert kw("DomainInterface.generate_mesh_on_domains") == kw("Domain.generate_mesh")
    linear = tv.LineSupport.NonLinearity.LINEAR
    assert [v for k, v in kw("NodeSupportInterface.create_relative_to_member").items() if k.startswith("non")] \
        == [linear] * 6
    assert list(kw("LineSupportInterface.create_on_member").values()) == [linear] * 3 + [0.0] * 3
    assert kw("LoadInterface.create_domain_linear") == {"distribution_type": tv.Load.DistributionType.GLOBAL,
                                                        "load_on_hole": False}
    assert kw("LoadInterface.create_domain_constant") == {
        "distribution_type": tv.Load.SurfaceDistributionType.SURFACE, "system": tv.Load.System.GLOBAL}
    assert function(tv, "LoadCaseInterface.create").__defaults__ == (None,)
    assert function(tv, "ResultInterface.section_surface_stresses").__defaults__ == (1,)


def test_documentation_texts(tv):
    docs = {
        "Object.id": "Object id.", "Material.name": "Name of the material.", "Node.x": "X-coordinate.",
        "Node.y": "Y-coordinate.", "Node.z": "Z-coordinate.", "CrossSection.name": "Name of the cross-section.",
        "Line.start_node": "Start node of the line.", "Line.end_node": "End node of the line.",
        "LoadCase.name": "Name of the load case.", "LoadCombination.name": "Name of the load combination.",
        "Section.name": "Name of the section.",
        "Model.references": "Interface for creating reference points, vectors, axes, planes and angles.",
        "Model.materials": "Interface for creating materials.", "Model.nodes": "Interface for creating nodes.",
        "Model.cross_sections": "Interface for creating cross-sections.",
        "Model.lines": "Interface for creating lines, beams, etc.",
        "Model.domains": "Interface for creating domains.",
        "Model.node_supports": "Interface for creating node supports.",
        "Model.line_supports": "Interface for creating line supports.",
        "Model.load_cases": "Interface for creating load cases.", "Model.loads": "Interface for creating loads.",
        "Model.load_combinations": "Interface for creating load combinations.",
        "Model.sections": "Interface for creating sections, on which results can be obtained.",
        "Model.results": "Interface for requesting results from the worker (only requested results will be "
                         "returned).",
    }
    assert {q: resolve(tv, q).__doc__ for q in docs} == docs
    first_lines = {
        "Line.define_as_beam": "Define the line as beam with given material and cross-section.",
        "Line.split_by_number": "Split the line in 'n' equal parts.",
        "Domain.generate_mesh": "Generate a mesh on the domain.",
        "Domain.set_eccentricity": "Set eccentricity for the domain.",
        "LoadCaseInterface.create": "Create a load case.",
        "LineInterface.create": "Create a line between start and end node.",
        "DomainInterface.create": "Create a domain from given lines.",
        "LoadInterface.create_beam_self_weight": "Create a self-weight load on a member (beam).",
        "SectionInterface.create": "Create a section (segment) from coordinates, to obtain results from.",
        "NodeSupportInterface.create_relative_to_member":
            "Create a nodal support, relative to the member's local coordinate system.",
        "ResultInterface.section_surface_forces": "Request section chain's surface forces for given load "
                                                  "combinations.",
    }
    assert {q: inspect.getdoc(resolve(tv, q)).splitlines()[0] for q in first_lines} == first_lines
    for cls in ("Material", "Node", "Line", "Domain", "NodeSupport", "Section", "_Calculation"):
        assert "Model" in getattr(tv, cls).__doc__
    assert "ExecutionError" in tv.TavrelAnalysis.__doc__
    assert "add_from_catalog('C12/15', Material.DesignCode.EURO_CODE)" in tv.Model.__init__.__doc__


def test_the_analysis_is_a_job_of_the_protocol(tv):
    assert issubclass(tv.TavrelAnalysis, fenwix.Fenwix)
    assert tv.TavrelAnalysis.execute is fenwix.Fenwix.execute
    assert inspect.signature(tv.TavrelAnalysis.execute).parameters["timeout"].default == 25
    for inherited in ("_handle_execution_error", "_write_job_content", "_job_content", "execute"):
        assert inherited not in vars(tv.TavrelAnalysis)


@pytest.mark.parametrize("call", [
    lambda tv: tv.TavrelAnalysis(None, True),
    lambda tv: tv.TavrelAnalysis(model=None, verbose=True),
    lambda tv: tv.TavrelAnalysis.get_model_file(None, True),
    lambda tv: tv.TavrelAnalysis.get_result_file(None, file=True),
    lambda tv: tv.TavrelAnalysis.get_results(None, 1),
    lambda tv: tv.TavrelAnalysis._generate_job_content(None, 1),
    lambda tv: tv.Line.define_as_beam(None, 1, 2, 3, 4),
    lambda tv: tv.Domain.generate_mesh(None, 1, 0.5, tv.Domain.MeshType.ADAPTIVE),
    lambda tv: tv.Domain.set_eccentricity(None, tv.Domain.EccentricityType.CONSTANT, 0.1),
    lambda tv: tv.MaterialInterface().create_concrete_eurocode(1.0),
    lambda tv: tv.MaterialInterface().create_concrete_eurocode(e_x=1, nu_x=0.2, rho=2500, f_ck=30, gamma_c=1.5),
    lambda tv: tv.CrossSectionInterface().create_circular(0.3, name=5),
    lambda tv: tv.CrossSectionInterface().create_circular(0.3, "name"),
    lambda tv: tv.CrossSectionInterface().create_rectangular(0.3, 0.5, tv.CrossSection.Process.WELDED),
    lambda tv: tv.NodeInterface().create(1, "2", 3),
    lambda tv: tv.ReferenceInterface().create_point(1, None, 3),
    lambda tv: tv.LineInterface().create(1, 2, None, 4),
    lambda tv: tv.DomainInterface().create([]),
    lambda tv: tv.DomainInterface().create([], tv.Domain.SurfaceType.PLATE, 0.2, None),
    lambda tv: tv.DomainInterface().create([], surface_type=None, thickness="thick", material=None),
    lambda tv: tv.DomainInterface().set_eccentricity(None, None, 0.1),
    lambda tv: tv.DomainInterface().generate_mesh_on_domains([], None, None),
    lambda tv: tv.NodeSupportInterface(None).create_relative_to_member(None, 1.0),
    lambda tv: tv.NodeSupportInterface(None).create_relative_to_member(None, stiffness_x=None),
    lambda tv: tv.LineSupportInterface().create_on_member(None, 1, 2),
    lambda tv: tv.LoadCaseInterface().create(7),
    lambda tv: tv.LoadInterface().create_domain_linear(None, None, (0, 0, 1)),
    lambda tv: tv.LoadInterface().create_domain_linear(None, None, (0, 0, 1), tv.Load.Axis.Z),
    lambda tv: tv.LoadInterface().create_domain_constant(None, None, (0, 0, -5), tv.Load.System.GLOBAL),
    lambda tv: tv.LoadInterface().create_domain_self_weight(None, None, None),
    lambda tv: tv.LoadInterface().create_beam_self_weight(None, None, None),
    lambda tv: tv.LoadCombinationInterface().create(None, {}, name=3),
    lambda tv: tv.LoadCombinationInterface().create(None, {}, "name"),
    lambda tv: tv.SectionInterface().create((0, 0, 0), (1, 0, 0), (0, 0, 1), "name"),
    lambda tv: tv.ResultInterface.nodal_displacements(None, None, True),
    lambda tv: tv.ResultInterface.section_surface_forces(None, [None]),
    lambda tv: tv.Model(1),
])
def test_calls_that_do_not_match_their_declaration_are_refused(tv, call):
    with pytest.raises(TypeError):
        call(tv)


def test_text_parameters_name_themselves_in_the_type_error(tv):
    with pytest.raises(TypeError, match=r"^Argument 'name' has incorrect type \(expected str, got int\)$"):
        tv.CrossSectionInterface().create_circular(0.3, name=5)
    with pytest.raises(TypeError, match=r"^Argument 'name' has incorrect type \(expected str, got int\)$"):
        tv.LoadCombinationInterface().create(None, {}, name=3)


def run_python(code):
    result = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    return result.stdout.split()


def test_a_second_import_gives_the_same_module_and_classes():
    out = run_python("""
        import sys
        from lumora.external import tavrel
        model, node = tavrel.Model, tavrel.Node
        del sys.modules["lumora.external.tavrel"]
        from lumora.external import tavrel as again
        import lumora.external.tavrel as third
        print(again is tavrel, third is tavrel, again.Model is model, again.Node is node)
    """)
    assert out == ["True"] * 4


def test_a_load_that_failed_leaves_nothing_and_is_tried_again():
    out = run_python("""
        import sys
        sys.modules["lumora.external.fenwix"] = None
        try:
            import lumora.external.tavrel
        except ImportError as error:
            print("refused", "fenwix" in str(error))
        print("lumora.external.tavrel" in sys.modules)
        del sys.modules["lumora.external.fenwix"]
        from lumora.external import tavrel
        print(len([n for n in vars(tavrel) if not n.startswith("__")]), tavrel.Model.__module__)
    """)
    assert out == ["refused", "True", "False", "59", "lumora.external.tavrel"]


@pytest.mark.parametrize("module, name", [("lumora.external.fenwix", "_get_file_body"), ("lumora.core", "File"),
                                          ("abc", "abstractmethod"), ("lumora.errors", "ModelError")])
def test_a_name_missing_from_an_imported_module(module, name):
    out = run_python(f"""
        import importlib, sys, traceback
        import lumora.external.fenwix  # loaded whole first, so that the name is missing from tavrel's import only
        source = importlib.import_module("{module}")
        kept = getattr(source, "{name}")
        delattr(source, "{name}")
        try:
            import lumora.external.tavrel
        except ImportError as error:
            print(type(error).__name__, str(error) == "cannot import name {name}", "lumora.external.tavrel" in sys.modules)
            print([entry.name for entry in traceback.extract_tb(error.__traceback__)][-1].replace(" ", "|"))
        setattr(source, "{name}", kept)
        from lumora.external import tavrel
        print(tavrel.{name} is kept, tavrel.__builtins__ is __builtins__.__dict__)
    """)
    assert out == ["ImportError", "True", "False", "init|lumora.external.tavrel", "True", "True"]
