import base64
import gzip
import json
import xml.etree.ElementTree as ET
from enum import Enum
from io import BytesIO
from typing import Optional, List, Tuple, Dict, Union, BinaryIO, TextIO, cast

from lumora.core import _post_on_addon_endpoint, File
from lumora.errors import ExecutionError, LicenseError, InternalError, BrenkoParsingError
from lumora.geometry import Vector
from lumora.external.fenwix import Fenwix, _StreamedDict
from lumora.external.brenko.object import (Material, Concrete, ArbitraryProfile, ArbitraryProfileSpan, SectionOnBeam,
    Beam, CrossSection, RectangularCrossSection, CircularCrossSection, LineSupportLine, LineSupportSurface, OpenSlab,
    RigidArm, Plane, Node, PointSupport, LineLoad, PointLoad, SurfaceLoad, ThermalLoad, ThermalSurfaceLoad,
    FreeSurfaceLoad, FreeLineLoad, FreePointLoad, LoadGroup, LoadCase, LoadCombination, ResultClass,
    PermanentLoadCase, VariableLoadCase, IntegrationStrip, MeshSetup, PointMomentNode, HingeOnBeam, LineForceSurface,
    NonLinearLoadCombination, NonLinearFunction, Subsoil, SurfaceSupportSurface, CircularHollowCrossSection,
    CircularComposedCrossSection, HingeOnPlane, Orthotropy, LineMomentOnBeam, LineMomentOnPlane, SectionOnPlane,
    InternalEdge, Layer, PointSupportLine, NumericalCrossSection, PointLoadNode, SolverSetup, LibraryCrossSection,
    ProjectData, CrossLink)


class CalcSetting(Enum):
    """Enumeration of calculation settings:"""
    NONE = "NONE"
    NOC = "NOC"
    LIN = "LIN"
    NEL = "NEL"
    EIG = "EIG"
    STB = "STB"
    INF = "INF"
    MOB = "MOB"
    TDA = "TDA"
    SLN = "SLN"
    PHA = "PHA"
    NPH = "NPH"
    CSS = "CSS"
    NST = "NST"
    TID = "TID"


class ResultType(Enum):
    """Enumeration of result types:"""
    NONE = "XML"
    MODEL = "MODEL"
    ENGINEERING_REPORT = "ENGINEERING_REPORT"


class BrenkoAnalysis(Fenwix):
    """Perform an analysis with the Brenko program on a worker.

    The analysis is started with `execute`, with a suitable timeout in seconds, after which the output file can
    be obtained with `get_xml_output_file`::

        analysis = BrenkoAnalysis(input_file=input_xml, xml_def_file=input_def, brenko_model=esa_model)
        analysis.execute(timeout=600)
        xml_output_file = analysis.get_xml_output_file()

    With `result_type=ResultType.MODEL`, `get_updated_esa_model()` returns the updated model; with
    `result_type=ResultType.ENGINEERING_REPORT, output_document="report1"`, `get_engineering_report()` returns the
    report.

    Exceptions which can be raised during calculation:

    - LicenseError: no license available on the worker
    - ExecutionError: generic error; the error message gives more information
    """

    def __init__(self, input_file: Union[BytesIO, File], xml_def_file: Union[BytesIO, File],
                 brenko_model: Union[BytesIO, File], calculation_setting: CalcSetting = CalcSetting.LIN,
                 xml_doc_name: str = "output", *, result_type: ResultType = ResultType.MODEL,
                 output_document: str = ""):
        """
        :param input_file: BRENKO input .xml file.
        :param xml_def_file: BRENKO input .def file.
        :param brenko_model: BRENKO .esa model.
        :param calculation_setting: the calculation setting, one of:

            - NONE: no recalculation at all
            - NOC: no calculation
            - LIN: linear calculation; deletes all calculated results that exist
            - NEL: nonlinear calculation
            - EIG: eigenfrequency calculation
            - STB: stability calculation
            - INF: influence-line calculation
            - MOB: mobile-load calculation
            - TDA: TDA calculation
            - SLN: Ruvedo calculation
            - PHA: phases calculation
            - NPH: nonlinear phases
            - CSS: recalculation of cross sections
            - NST: nonlinear stability
            - TID: test of the input data (solver link only)

        :param xml_doc_name: name of the XML IO document for export.
        :param result_type: what is returned besides the output XML, one of:

            - NONE: nothing beyond the output XML
            - MODEL: also the Brenko model (.esa) as updated by the calculation
            - ENGINEERING_REPORT: also the engineering report (.pdf) named by output_document

        :param output_document: document name of the report to return; it must match the name of a report
            defined in the .esa model.
        :raises ValueError: when the engineering report is selected without an output document.
        """
        self.input_file: Union[BytesIO, File]
        self.xml_def_file: Union[BytesIO, File]
        self.brenko_model: Union[BytesIO, File]
        self.calculation_setting: CalcSetting
        self.xml_doc_name: str
        ...

    def _handle_execution_error(self, message: str) -> None: ...

    @staticmethod
    def get_xml_def_name(input_file: BinaryIO) -> str: ...

    def _write_job_content(self, w: TextIO) -> None: ...

    def get_xml_output_file(self, as_file: bool = False) -> Optional[Union[BytesIO, File]]:
        """Method can be used to retrieve the output XML generated by BRENKO, after `execute`.

        :returns: File if as_file = True, BytesIO if as_file = False (default)
        """
        ...

    def get_updated_esa_model(self, as_file: bool = False) -> Optional[Union[BytesIO, File]]:
        """Method can be used to retrieve the updated .esa model file, holding the data read into the model while
        the batch tool ran, after `execute`.

        :returns: File if as_file = True, BytesIO if as_file = False (default)
        """
        ...

    def get_engineering_report(self, as_file: bool = False) -> Optional[Union[BytesIO, File]]:
        """Method can be used to retrieve the engineering report (.pdf), after `execute`.

        :returns: File if as_file = True, BytesIO if as_file = False (default)
        """
        ...


class Model:
    """Can be used to construct a Brenko model and generate the corresponding input XML file, which in turn
    serves as input of BrenkoAnalysis. See the tutorial for more detail::

        model = Model()
        node_1 = model.create_node("K:1", 0, 0, 0)
        node_2 = model.create_node("K:2", 1, 0, 0)
        cross_section = model.create_circular_cross_section("css", Material(123, "some_material"), 100)
        beam = model.create_beam(node_1, node_2, cross_section)
        freedom = tuple([PointSupport.Freedom.RIGID] * 6)
        model.create_point_support("Sn1", node_1, PointSupport.Type.STANDARD, freedom, (0,) * 6,
                                   PointSupport.CSys.GLOBAL)
        load_group = model.create_load_group("LG1", LoadGroup.LoadOption.VARIABLE,
                                             LoadGroup.RelationOption.STANDARD, LoadGroup.LoadTypeOption.CAT_A)
        load_case = model.create_variable_load_case("LC1", "My first load case", load_group,
                                                    LoadCase.VariableLoadType.STATIC,
                                                    LoadCase.Specification.STANDARD, LoadCase.Duration.SHORT)
        model.create_load_combination("C1", LoadCombination.Type.ENVELOPE_ULTIMATE, {load_case: 1})
        input_xml, input_def = model.generate_xml_input()
    """

    def __init__(self, *, mesh_setup: MeshSetup = None, solver_setup: SolverSetup = None,
                 project_data: ProjectData = None):
        """
        :param mesh_setup: Optional mesh settings.
        :param solver_setup: Optional solver settings
        :param project_data: Optional project settings
        """
        ...

    @property
    def layers(self) -> Tuple[Layer, ...]: ...

    @property
    def cross_sections(self) -> Tuple[CrossSection, ...]: ...

    @property
    def concrete_materials(self) -> Tuple[Concrete, ...]: ...

    @property
    def subsoils(self) -> Tuple[Subsoil, ...]: ...

    @property
    def nonlinear_functions(self) -> Tuple[NonLinearFunction, ...]: ...

    @property
    def orthotropy_objects(self) -> Tuple[Orthotropy, ...]: ...

    @property
    def nodes(self) -> Tuple[Node, ...]: ...

    @property
    def beams(self) -> Tuple[Beam, ...]: ...

    @property
    def cross_links(self) -> Tuple[CrossLink, ...]: ...

    @property
    def arbitrary_profiles(self) -> Tuple[ArbitraryProfile, ...]: ...

    @property
    def hinges_on_beam(self) -> Tuple[HingeOnBeam, ...]: ...

    @property
    def hinges_on_plane(self) -> Tuple[HingeOnPlane, ...]: ...

    @property
    def sections_on_beam(self) -> Tuple[SectionOnBeam, ...]: ...

    @property
    def planes(self) -> Tuple[Plane, ...]: ...

    @property
    def open_slabs(self) -> Tuple[OpenSlab, ...]: ...

    @property
    def internal_edges(self) -> Tuple[InternalEdge, ...]: ...

    @property
    def rigid_arms(self) -> Tuple[RigidArm, ...]: ...

    @property
    def point_supports(self) -> Tuple[PointSupport, ...]: ...

    @property
    def point_supports_line(self) -> Tuple[PointSupportLine, ...]: ...

    @property
    def line_supports_line(self) -> Tuple[LineSupportLine, ...]: ...

    @property
    def line_supports_surface(self) -> Tuple[LineSupportSurface, ...]: ...

    @property
    def surface_supports(self) -> Tuple[SurfaceSupportSurface, ...]: ...

    @property
    def load_cases(self) -> Tuple[LoadCase, ...]: ...

    @property
    def load_groups(self) -> Tuple[LoadGroup, ...]: ...

    @property
    def load_combinations(self) -> Tuple[LoadCombination, ...]: ...

    @property
    def nonlinear_load_combinations(self) -> Tuple[NonLinearLoadCombination, ...]: ...

    @property
    def result_classes(self) -> Tuple[ResultClass, ...]: ...

    @property
    def point_loads(self) -> Tuple[PointLoad, ...]: ...

    @property
    def point_loads_node(self) -> Tuple[PointLoadNode, ...]: ...

    @property
    def point_moments_node(self) -> Tuple[PointMomentNode, ...]: ...

    @property
    def line_loads(self) -> Tuple[LineLoad, ...]: ...

    @property
    def line_moments_on_beam(self) -> Tuple[LineMomentOnBeam, ...]: ...

    @property
    def line_moments_on_plane(self) -> Tuple[LineMomentOnPlane, ...]: ...

    @property
    def line_force_surface_list(self) -> Tuple[LineForceSurface, ...]: ...

    @property
    def surface_loads(self) -> Tuple[SurfaceLoad, ...]: ...

    @property
    def thermal_loads(self) -> Tuple[ThermalLoad, ...]: ...

    @property
    def thermal_surface_loads(self) -> Tuple[ThermalSurfaceLoad, ...]: ...

    @property
    def free_surface_loads(self) -> Tuple[FreeSurfaceLoad, ...]: ...

    @property
    def free_line_loads(self) -> Tuple[FreeLineLoad, ...]: ...

    @property
    def free_point_loads(self) -> Tuple[FreePointLoad, ...]: ...

    @property
    def integration_strips(self) -> Tuple[IntegrationStrip, ...]: ...

    @property
    def sections_on_plane(self) -> Tuple[SectionOnPlane, ...]: ...

    @property
    def mesh_setup(self) -> MeshSetup: ...

    @property
    def solver_setup(self) -> SolverSetup: ...

    @property
    def project_data(self) -> ProjectData: ...

    def _serialize(self) -> dict: ...

    def generate_xml_input(self, as_file: bool = False) -> Union[Tuple[BytesIO, BytesIO], Tuple[File, File]]:
        """Returns the input file XML representation of the Brenko model and corresponding .def file.

        .. note:: This method needs to be mocked in (automated) unit and integration tests.

        :returns: File objects if as_file = True, BytesIO objects if as_file = False (default)
        """
        ...

    def create_layer(self, name: str = None, *, comment: str = None, structural_model_only: bool = None,
                     current_used_activity: bool = None) -> Layer:
        """Method to construct a layer."""
        ...

    def update_concrete_material(self, object_id: int, name: str, part: Concrete.ECPart,
                                 thermal_expansion: float = None, unit_mass: float = None, wet_density: float = None,
                                 e_modulus: float = None, poisson: float = None, g_modulus: float = None,
                                 log_decrement: float = None, specific_heat: float = None,
                                 thermal_conductivity: float = None, *, fck: float = None) -> Concrete:
        """Method to update the properties of a concrete material that exists in the .esa model."""
        ...

    def create_nonlinear_function(self, name: str, function_type: NonLinearFunction.Type,
                                  positive_end: NonLinearFunction.Support, negative_end: NonLinearFunction.Support,
                                  impulse: List[Tuple[float, float]]) -> NonLinearFunction:
        """Method to construct a non-linear function."""
        ...

    def create_subsoil(self, name: str, *, stiffness: float, c1x: float = None, c1y: float = None,
                       c1z: Subsoil.C1z = None, nonlinear_function: NonLinearFunction = None, c2x: float = None,
                       c2y: float = None, is_drained: bool = None, water_air_in_clay_subgrade: bool = None,
                       specific_weight: float = None, fi: float = None, sigma_oc: float = None, c: float = None,
                       cu: float = None) -> Subsoil:
        """Method to construct a subsoil."""
        ...

    def create_orthotropy(self, name: str, material: Material, thickness: float, D11: float = None,
                          D22: float = None, D12: float = None, D33: float = None, D44: float = None,
                          D55: float = None, d11: float = None, d22: float = None, d12: float = None,
                          d33: float = None, kxy: float = None, kyx: float = None) -> Orthotropy:
        """Method to construct an orthotropy."""
        ...

    def create_rectangular_cross_section(self, name: str, material: Material, width: float, height: float) -> RectangularCrossSection:
        """Method to construct a rectangular cross-section."""
        ...

    def create_circular_cross_section(self, name: str, material: Material, diameter: float) -> CircularCrossSection:
        """Method to construct a circular cross-section."""
        ...

    def create_circular_hollow_cross_section(self, name: str, material: Material, diameter: float, thickness: float) -> CircularHollowCrossSection:
        """Method to construct a circular hollow cross-section."""
        ...

    def create_circular_composed_cross_section(self, name: str, material: Material, material_2: Material,
                                               diameter: float, thickness: float) -> CircularComposedCrossSection:
        """Method to construct a circular cross-section of two materials."""
        ...

    def create_numerical_cross_section(self, name: str, material: Material, *, A: float = None, Ay: float = None,
                                       Az: float = None, AL: float = None, AD: float = None, cYUCS: float = None,
                                       cZUCS: float = None, alpha: float = None, Iy: float = None, Iz: float = None,
                                       Wely: float = None, Welz: float = None, Wply: float = None,
                                       Wplz: float = None, Mply_plus: float = None, Mply_min: float = None,
                                       Mplz_plus: float = None, Mplz_min: float = None, dy: float = None,
                                       dz: float = None, It: float = None, Iw: float = None, beta_y: float = None,
                                       beta_z: float = None) -> NumericalCrossSection:
        """Method to construct a numerical cross-section."""
        ...

    def create_library_cross_section(self, section: LibraryCrossSection.Section, profile: str, material: Material, *,
                                     name: str = None) -> LibraryCrossSection:
        """Method to construct a cross-section from the profile library."""
        ...

    def create_node(self, name: str, x: float, y: float, z: float) -> Node:
        """Method to construct a node."""
        ...

    def create_beam(self, begin_node: Node, end_node: Node, cross_section: CrossSection, *, name: str = None,
                    ez: float = None, lcs_rotation: float = None, layer: Layer = None) -> Beam:
        """Method to construct a beam."""
        ...

    def create_cross_link(self, beam_1: Beam, beam_2: Beam, *, name: str = None) -> CrossLink:
        """Method to construct a cross link between two beams."""
        ...

    def create_arbitrary_profile_span(self, length: float, type_of_css: ArbitraryProfileSpan.TypeOfCss,
                                      cross_section_start: CrossSection, cross_section_end: CrossSection,
                                      alignment: ArbitraryProfileSpan.Alignment) -> ArbitraryProfileSpan:
        """Method to construct a span of an arbitrary profile."""
        ...

    def create_arbitrary_profile(self, name: str, beam: Beam, c_def: ArbitraryProfile.CDef,
                                 cross_section: CrossSection, spans: List[ArbitraryProfileSpan]) -> ArbitraryProfile:
        """Method to construct an arbitrary profile on a beam."""
        ...

    def create_hinge_on_beam(self, beam: Beam, position: HingeOnBeam.Position, *, name: str = None,
                             freedom_ux: HingeOnBeam.Freedom = HingeOnBeam.Freedom.RIGID,
                             freedom_uy: HingeOnBeam.Freedom = HingeOnBeam.Freedom.RIGID,
                             freedom_uz: HingeOnBeam.Freedom = HingeOnBeam.Freedom.RIGID,
                             freedom_fix: HingeOnBeam.Freedom = HingeOnBeam.Freedom.RIGID,
                             freedom_fiy: HingeOnBeam.Freedom = HingeOnBeam.Freedom.FREE,
                             freedom_fiz: HingeOnBeam.Freedom = HingeOnBeam.Freedom.RIGID, stiffness_ux: float = 0.0,
                             stiffness_uy: float = 0.0, stiffness_uz: float = 0.0, stiffness_fix: float = 0.0,
                             stiffness_fiy: float = 0.0, stiffness_fiz: float = 0.0) -> HingeOnBeam:
        """Method to construct a hinge on a beam."""
        ...

    def create_section_on_beam(self, name: str, beam: Beam, c_def: SectionOnBeam.CDef, position_x: float,
                               origin: SectionOnBeam.Origin, repeat: int, delta_x: float) -> SectionOnBeam:
        """Method to construct a section on a beam, which can be used to receive calculation results on its position."""
        ...

    def create_rigid_arm(self, name: str, master_node: Node, slave_node: Node, hinge_on_master: bool,
                         hinge_on_slave: bool) -> RigidArm:
        """Method to construct a rigid arm between two nodes."""
        ...

    def create_plane(self, corner_nodes: List[Node], thickness: float, *, material: Material, name: str = None,
                     plane_type: Plane.Type = None, layer: Layer = None, internal_nodes: List[Node] = None,
                     swap_orientation: bool = None, lcs_rotation: float = None, fem_model: Plane.FEMModel = None,
                     orthotropy: Orthotropy = None) -> Plane:
        """Method to construct a 2D member."""
        ...

    def create_circular_plane(self, center_node: Node, diameter: float, thickness: float, *, material: Material,
                              axis: Union[Vector, Tuple[float, float, float]] = None, name: str = None,
                              plane_type: Plane.Type = None, layer: Layer = None, internal_nodes: List[Node] = None,
                              swap_orientation: bool = None, lcs_rotation: float = None,
                              fem_model: Plane.FEMModel = None, orthotropy: Orthotropy = None) -> Plane:
        """Method to construct a circular 2D member."""
        ...

    def create_open_slab(self, name: str, plane: Plane, corner_nodes: List[Node]) -> OpenSlab:
        """Method to construct an open slab in a 2D member."""
        ...

    def create_internal_edge(self, plane: Plane, node_1: Node, node_2: Node, *, name: str = None) -> InternalEdge:
        """Method to construct an internal edge in a 2D member."""
        ...

    def create_integration_strip(self, plane: Plane, point_1: Tuple[float, float, float],
                                 point_2: Tuple[float, float, float], width: float) -> IntegrationStrip:
        """Method to construct an integration strip, which can be used to receive calculation results on its position."""
        ...

    def create_section_on_plane(self, point_1: Tuple[float, float, float], point_2: Tuple[float, float, float], *,
                                name: str, draw: SectionOnPlane.Draw = None,
                                direction_of_cut: Tuple[float, float, float] = None) -> SectionOnPlane:
        """Method to construct a section on planes, which can be used to receive calculation results on its position."""
        ...

    def create_point_support(self, name: str, node: Node, spring_type: PointSupport.Type,
                             freedom: Tuple[PointSupport.Freedom, PointSupport.Freedom, PointSupport.Freedom, PointSupport.Freedom, PointSupport.Freedom, PointSupport.Freedom],
                             stiffness: Tuple[float, float, float, float, float, float], c_sys: PointSupport.CSys,
                             default_size: float = 0.2, *, angle: Tuple[float, float, float] = None) -> PointSupport:
        """Method to construct a point support in a node."""
        ...

    def create_point_support_on_beam(self, beam: Beam, *, name: str = None, x: PointSupportLine.Freedom = None,
                                     stiffness_x: float = None, y: PointSupportLine.Freedom = None,
                                     stiffness_y: float = None, z: PointSupportLine.Freedom = None,
                                     stiffness_z: float = None, rx: PointSupportLine.Freedom = None,
                                     stiffness_rx: float = None, ry: PointSupportLine.Freedom = None,
                                     stiffness_ry: float = None, rz: PointSupportLine.Freedom = None,
                                     stiffness_rz: float = None, default_size: float = None,
                                     c_sys: PointSupportLine.CSys = None, c_def: PointSupportLine.CDef = None,
                                     position_x: float = None, origin: PointSupportLine.Origin = None,
                                     repeat: int = None, delta_x: float = None) -> PointSupportLine:
        """Method to construct one or more point supports on a beam."""
        ...

    def create_line_support_on_beam(self, beam: Beam, *, name: str = None, x: LineSupportLine.Freedom = None,
                                    stiffness_x: float = None, function_x: NonLinearFunction = None,
                                    y: LineSupportLine.Freedom = None, stiffness_y: float = None,
                                    function_y: NonLinearFunction = None, z: LineSupportLine.Freedom = None,
                                    stiffness_z: float = None, function_z: NonLinearFunction = None,
                                    rx: LineSupportLine.Freedom = None, stiffness_rx: float = None,
                                    function_rx: NonLinearFunction = None, ry: LineSupportLine.Freedom = None,
                                    stiffness_ry: float = None, function_ry: NonLinearFunction = None,
                                    rz: LineSupportLine.Freedom = None, stiffness_rz: float = None,
                                    function_rz: NonLinearFunction = None, c_sys: LineSupportLine.CSys = None,
                                    extent: LineSupportLine.Extent = None, c_def: LineSupportLine.CDef = None,
                                    position_x1: float = None, position_x2: float = None,
                                    origin: LineSupportLine.Origin = None) -> LineSupportLine:
        """Method to construct a line support on a beam."""
        ...

    def create_line_support_on_plane(self, edge: Union[Tuple[Plane, int], InternalEdge], *, name: str = None,
                                     x: LineSupportSurface.Freedom = None, stiffness_x: float = None,
                                     y: LineSupportSurface.Freedom = None, stiffness_y: float = None,
                                     z: LineSupportSurface.Freedom = None, stiffness_z: float = None,
                                     rx: LineSupportSurface.Freedom = None, stiffness_rx: float = None,
                                     ry: LineSupportSurface.Freedom = None, stiffness_ry: float = None,
                                     rz: LineSupportSurface.Freedom = None, stiffness_rz: float = None,
                                     c_sys: LineSupportSurface.CSys = None, c_def: LineSupportSurface.CDef = None,
                                     position_x1: float = None, position_x2: float = None,
                                     origin: LineSupportSurface.Origin = None) -> LineSupportSurface:
        """Method to construct a line support on an edge of a 2D member."""
        ...

    def create_surface_support(self, plane: Plane, subsoil: Subsoil, *, name: str = None) -> SurfaceSupportSurface:
        """Method to construct a surface support of a 2D member on a subsoil."""
        ...

    def create_hinge_on_plane(self, edge: Union[Tuple[Plane, int], InternalEdge], *, name: str = None,
                              ux: HingeOnPlane.Freedom = None, stiffness_ux: float = None,
                              uy: HingeOnPlane.Freedom = None, stiffness_uy: float = None,
                              uz: HingeOnPlane.Freedom = None, stiffness_uz: float = None,
                              fix: HingeOnPlane.Freedom = None, stiffness_fix: float = None,
                              c_def: HingeOnPlane.CDef = None, position_x1: float = None, position_x2: float = None,
                              origin: HingeOnPlane.Origin = None) -> HingeOnPlane:
        """Method to construct a hinge on an edge of a 2D member."""
        ...

    def create_load_group(self, name: str, load_option: LoadGroup.LoadOption,
                          relation: LoadGroup.RelationOption = None, load_type: LoadGroup.LoadTypeOption = None) -> LoadGroup:
        """Method to construct a load group."""
        ...

    def create_permanent_load_case(self, name: str, description: str, load_group: LoadGroup,
                                   load_type: LoadCase.PermanentLoadType, direction: LoadCase.Direction = None,
                                   primary_effect: LoadCase = None) -> PermanentLoadCase:
        """Method to construct a permanent load case."""
        ...

    def create_variable_load_case(self, name: str, description: str, load_group: LoadGroup,
                                  load_type: LoadCase.VariableLoadType, specification: LoadCase.Specification = None,
                                  duration: LoadCase.Duration = None, primary_effect: LoadCase = None) -> VariableLoadCase:
        """Method to construct a variable load case."""
        ...

    def create_load_combination(self, name: str, load_type: LoadCombination.Type, load_cases: Dict[LoadCase, float],
                                *, description: str = None) -> LoadCombination:
        """Method to construct a load combination."""
        ...

    def create_nonlinear_load_combination(self, load_type: NonLinearLoadCombination.Type,
                                          load_cases: Dict[LoadCase, float], *, name: str = None,
                                          description: str = None) -> NonLinearLoadCombination:
        """Method to construct a non-linear load combination."""
        ...

    def create_result_class(self, name: str, combinations: List[LoadCombination] = None,
                            nonlinear_combinations: List[NonLinearLoadCombination] = None) -> ResultClass:
        """Method to construct a result class."""
        ...

    def create_point_load_node(self, node: Node, load_case: LoadCase, load: float, *, name: str = None,
                               direction: PointLoadNode.Direction = None, c_sys: PointLoadNode.CSys = None,
                               angle: Tuple[float, float, float] = None) -> PointLoadNode:
        """Method to construct a point load in a node."""
        ...

    def create_point_load(self, name: str, load_case: LoadCase, beam: Beam, direction: PointLoad.Direction,
                          load_type: PointLoad.Type, load_value: float, c_sys: PointLoad.CSys = None,
                          c_def: PointLoad.CDef = None, position_x: float = None, origin: PointLoad.Origin = None,
                          repeat: int = None, ey: float = None, ez: float = None, *,
                          angle: Tuple[float, float, float] = None) -> PointLoad:
        """Method to construct a point load on a beam."""
        ...

    def create_point_moment_node(self, node: Node, load_case: LoadCase, load: float,
                                 direction: PointMomentNode.Direction, name: str = None,
                                 c_sys: PointMomentNode.CSys = PointMomentNode.CSys.GLOBAL) -> PointMomentNode:
        """Method to construct a point moment in a node."""
        ...

    def create_line_load(self, name: str, load_case: LoadCase, beam: Beam, load_type: LineLoad.Type,
                         distribution: LineLoad.Distribution, load_start: float, load_end: float,
                         direction: LineLoad.Direction, position_start: float, position_end: float,
                         c_def: LineLoad.CDef, c_sys: LineLoad.CSys, origin: LineLoad.Origin, ey: float, ez: float) -> LineLoad:
        """Method to construct a line load on a beam."""
        ...

    def create_line_moment_on_beam(self, beam: Beam, load_case: LoadCase, m1: float, m2: float = None, *,
                                   name: str = None, direction: LineMomentOnBeam.Direction = None,
                                   c_def: LineMomentOnBeam.CDef = None, position_x1: float = None,
                                   position_x2: float = None, origin: LineMomentOnBeam.Origin = None) -> LineMomentOnBeam:
        """Method to construct a line moment on a beam."""
        ...

    def create_line_moment_on_plane(self, edge: Union[Tuple[Plane, int], InternalEdge], m1: float, m2: float = None,
                                    *, load_case: LoadCase, name: str = None,
                                    direction: LineMomentOnPlane.Direction = None,
                                    c_def: LineMomentOnPlane.CDef = None, position_x1: float = None,
                                    position_x2: float = None, origin: LineMomentOnPlane.Origin = None) -> LineMomentOnPlane:
        """Method to construct a line moment on an edge of a 2D member."""
        ...

    def create_line_load_on_plane(self, edge: Union[Tuple[Plane, int], InternalEdge], p1: float, p2: float = None, *,
                                  load_case: LoadCase, direction: LineForceSurface.Direction = None,
                                  name: str = None, location: LineForceSurface.Location = None,
                                  c_sys: LineForceSurface.CSys = None, c_def: LineForceSurface.CDef = None,
                                  position_x1: float = None, position_x2: float = None,
                                  origin: LineForceSurface.Origin = None) -> LineForceSurface:
        """Method to construct a line load on an edge of a 2D member."""
        ...

    def create_surface_load(self, name: str, load_case: LoadCase, plane: Plane, direction: SurfaceLoad.Direction,
                            load_type: SurfaceLoad.Type, load_value: float, c_sys: SurfaceLoad.CSys,
                            location: SurfaceLoad.Location) -> SurfaceLoad:
        """Method to construct a surface load on a 2D member."""
        ...

    def create_thermal_load(self, name: str, load_case: LoadCase, beam: Beam, distribution: ThermalLoad.Distribution,
                            delta: float, left_delta: float, right_delta: float, top_delta: float,
                            bottom_delta: float, position_start: float, position_end: float, c_def: ThermalLoad.CDef,
                            origin: ThermalLoad.Origin) -> ThermalLoad:
        """Method to construct a thermal load on a beam."""
        ...

    def create_thermal_surface_load(self, name: str, load_case: LoadCase, plane: Plane, delta: float = None,
                                    top_delta: float = None, bottom_delta: float = None) -> ThermalSurfaceLoad:
        """Method to construct a thermal load on a 2D member."""
        ...

    def create_free_surface_load(self, name: str, load_case: LoadCase, direction: FreeSurfaceLoad.Direction,
                                 q1: float, q2: float = None, q3: float = None,
                                 points: List[Tuple[float, float]] = None, *,
                                 distribution: FreeSurfaceLoad.Distribution = None, selection: List[Plane] = None) -> FreeSurfaceLoad:
        """Method to construct a free surface load. The load can only be defined in the XY plane."""
        ...

    def create_free_line_load(self, name: str, load_case: LoadCase, point_1: Tuple[float, float],
                              point_2: Tuple[float, float], direction: FreeLineLoad.Direction, magnitude_1: float,
                              magnitude_2: float) -> FreeLineLoad:
        """Method to construct a free line load."""
        ...

    def create_free_point_load(self, name: str, load_case: LoadCase, direction: FreePointLoad.Direction,
                               magnitude: float, position: Tuple[float, float]) -> FreePointLoad:
        """Method to construct a free point load."""
        ...


class OutputFileParser:
    """Can be used to extract results from a Brenko output file (.xml)::

        xml_output_file = analysis.get_xml_output_file()
        reactions = OutputFileParser.get_result(xml_output_file, "Reactions")
        forces = OutputFileParser.get_result(xml_output_file, "2D internal forces")

    A File from get_xml_output_file(as_file=True) is read through its open_binary() stream instead.
    """

    NS = {"brenko": "http://www.brenko.example/brenko-xml"}
    _NS = NS

    @classmethod
    def get_result(cls, file: BinaryIO, table_name: str, *, parent: str = None) -> Dict[str, Dict[str, List]]:
        """Method to get the results of an output XML by table name, the name being the table's "name" attribute,
        e.g. "Result classes - UGT".

        When the XML IO document uses indenting, several tables can bear the same name; the name of the parent
        (e.g. a result class) selects the right one (one indent level is supported). Without a parent the first
        table of that name is taken.

        :raises BrenkoParsingError: when the table cannot be found or holds no results
        """
        ...

    @classmethod
    def _get_table_element(cls, file: BinaryIO, table_name: str, parent: str = None) -> ET.Element:
        """Returns the table of the given name as an XML element.

        :raises BrenkoParsingError: when the table cannot be found
        """
        ...

    @classmethod
    def _result_element_to_dict(cls, element: ET.Element) -> Dict[str, list]:
        """Parses the content of an XML element into a dictionary."""
        ...

    @staticmethod
    def _tag_without_ns(elem: ET.Element) -> str: ...
