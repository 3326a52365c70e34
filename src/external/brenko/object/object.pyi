from abc import ABC, abstractmethod
from enum import Enum
from typing import Dict, Tuple, List, Union, Any, Optional


class _BrenkoObject:

    def __init__(self, object_id: int, name: str): ...

    @property
    def object_id(self) -> int: ...

    @property
    def name(self) -> str: ...


class Layer(_BrenkoObject):

    def __init__(self, object_id: int, name: str, comment: str = None, structural_model_only: bool = None,
                 current_used_activity: bool = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_layer`"""
        ...

    def _serialize(self) -> Dict[str, dict]: ...


class Material(_BrenkoObject):

    def __init__(self, object_id: int, name: str):
        """
        :param object_id: id of the existing material in the .esa model file
        :param name: name of the existing material
        """
        ...

    def _serialize(self) -> Dict[str, Any]: ...


class NonLinearFunction(_BrenkoObject):

    class Type(Enum):
        TRANSLATION = 0
        ROTATION = 1
        NONLINEAR_SUBSOIL = 2

    class Support(Enum):
        RIGID = 0
        FREE = 1
        FLEXIBLE = 2

    def __init__(self, object_id: int, name: str, function_type: Type, positive_end: Support, negative_end: Support,
                 impulse: List[Tuple[float, float]]):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_nonlinear_function`"""
        self.function_type: Type
        self.positive_end: Support
        self.negative_end: Support
        ...

    @property
    def impulse(self) -> List[Tuple[float, float]]: ...

    def _serialize(self) -> Dict[str, dict]: ...


class Subsoil(_BrenkoObject):

    class C1z(Enum):
        FLEXIBLE = 0
        NONLINEAR_FUNCTION = 1

    def __init__(self, object_id: int, name: str, stiffness: float, c1x: float = None, c1y: float = None,
                 c1z: C1z = None, nonlinear_function: NonLinearFunction = None, c2x: float = None, c2y: float = None,
                 is_drained: bool = None, water_air_in_clay_subgrade: bool = None, specific_weight: float = None,
                 fi: float = None, sigma_oc: float = None, c: float = None, cu: float = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_subsoil`"""
        self.c1x: Optional[float]
        self.c1y: Optional[float]
        self.c1z: Optional[C1z]
        self.stiffness: float
        self.c2x: Optional[float]
        self.c2y: Optional[float]
        self.is_drained: Optional[bool]
        self.water_air_in_clay_subgrade: Optional[bool]
        self.specific_weight: Optional[float]
        self.fi: Optional[float]
        self.sigma_oc: Optional[float]
        self.c: Optional[float]
        self.cu: Optional[float]
        ...

    @property
    def nonlinear_function(self) -> Optional[NonLinearFunction]: ...

    def _serialize(self) -> Dict[str, dict]: ...


class Orthotropy(_BrenkoObject):

    class _Type(Enum):
        STANDARD = 3

    def __init__(self, object_id: int, name: str, material: Material, thickness: float, D11: float = None,
                 D22: float = None, D12: float = None, D33: float = None, D44: float = None, D55: float = None,
                 d11: float = None, d22: float = None, d12: float = None, d33: float = None, kxy: float = None,
                 kyx: float = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_orthotropy`"""
        self.thickness: float
        self.D11: Optional[float]
        self.D22: Optional[float]
        self.D12: Optional[float]
        self.D33: Optional[float]
        self.D44: Optional[float]
        self.D55: Optional[float]
        self.d11: Optional[float]
        self.d22: Optional[float]
        self.d12: Optional[float]
        self.d33: Optional[float]
        self.kxy: Optional[float]
        self.kyx: Optional[float]
        ...

    def _serialize(self) -> Dict[str, dict]: ...


class CrossSection(_BrenkoObject, ABC):
    """Abstract base class of all cross sections."""

    @abstractmethod
    def __init__(self, object_id: int, name: str, material: Material):
        self.material: Material
        ...


class RectangularCrossSection(CrossSection):

    def __init__(self, object_id: int, name: str, material: Material, width: float, height: float):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_rectangular_cross_section`"""
        self.width: float
        self.height: float
        ...

    def _serialize(self) -> Dict[str, dict]: ...


class CircularCrossSection(CrossSection):

    def __init__(self, object_id: int, name: str, material: Material, diameter: float):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_circular_cross_section`"""
        self.diameter: float
        ...

    def _serialize(self) -> Dict[str, dict]: ...


class CircularHollowCrossSection(CrossSection):

    def __init__(self, object_id: int, name: str, material: Material, diameter: float, thickness: float):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_circular_hollow_cross_section`"""
        self.diameter: float
        self.thickness: float
        ...

    def _serialize(self) -> Dict[str, dict]: ...


class ComposedCrossSection(CrossSection, ABC):
    """Abstract base class of all cross sections, composed of two materials."""

    @abstractmethod
    def __init__(self, object_id: int, name: str, material: Material, material_2: Material):
        self.material_2: Material
        ...


class CircularComposedCrossSection(ComposedCrossSection):

    def __init__(self, object_id: int, name: str, material: Material, material_2: Material, diameter: float,
                 thickness: float):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_circular_composed_cross_section`"""
        self.diameter: float
        self.thickness: float
        ...

    def _serialize(self) -> Dict[str, dict]: ...


class NumericalCrossSection(CrossSection):

    def __init__(self, object_id: int, name: str, material: Material, *, A: float = None, Ay: float = None,
                 Az: float = None, AL: float = None, AD: float = None, cYUCS: float = None, cZUCS: float = None,
                 alpha: float = None, Iy: float = None, Iz: float = None, Wely: float = None, Welz: float = None,
                 Wply: float = None, Wplz: float = None, Mply_plus: float = None, Mply_min: float = None,
                 Mplz_plus: float = None, Mplz_min: float = None, dy: float = None, dz: float = None,
                 It: float = None, Iw: float = None, beta_y: float = None, beta_z: float = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_numerical_cross_section`"""
        self.A: Optional[float]
        self.Ay: Optional[float]
        self.Az: Optional[float]
        self.AL: Optional[float]
        self.AD: Optional[float]
        self.cYUCS: Optional[float]
        self.cZUCS: Optional[float]
        self.alpha: Optional[float]
        self.Iy: Optional[float]
        self.Iz: Optional[float]
        self.Wely: Optional[float]
        self.Welz: Optional[float]
        self.Wply: Optional[float]
        self.Wplz: Optional[float]
        self.Mply_plus: Optional[float]
        self.Mply_min: Optional[float]
        self.Mplz_plus: Optional[float]
        self.Mplz_min: Optional[float]
        self.dy: Optional[float]
        self.dz: Optional[float]
        self.It: Optional[float]
        self.Iw: Optional[float]
        self.beta_y: Optional[float]
        self.beta_z: Optional[float]
        ...

    def _serialize(self) -> Dict[str, dict]: ...


class LibraryCrossSection(CrossSection):

    class Section(Enum):
        I = 1
        RECTANGULAR_HOLLOW = 2
        CIRCULAR_HOLLOW = 3
        L = 4
        CHANNEL = 5
        T = 6
        FULL_RECTANGULAR = 7
        FULL_CIRCULAR = 11
        ASYMMETRIC_I = 101
        ROLLED_Z = 102
        GENERAL_COLD_FORMED = 110
        COLD_FORMED_ANGLE = 111
        COLD_FORMED_CHANNEL = 112
        COLD_FORMED_Z = 113
        COLD_FORMED_C = 114
        COLD_FORMED_OMEGA = 115
        COLD_FORMED_C_EAVES_BEAM = 116
        COLD_FORMED_C_PLUS = 117
        COLD_FORMED_ZED = 118
        COLD_FORMED_ZED_ASYMMETRIC_LIPS = 119
        COLD_FORMED_ZED_INCLINED_LIP = 120
        COLD_FORMED_SIGMA = 121
        COLD_FORMED_SIGMA_STIFFENED = 122
        COLD_FORMED_SIGMA_PLUS = 123
        COLD_FORMED_SIGMA_EAVES_BEAM = 124
        COLD_FORMED_SIGMA_PLUS_EAVES_BEAM = 125
        COLD_FORMED_ZED_BOTH_LIPS_INCLINED = 126
        COLD_FORMED_I_PLUS = 127
        COLD_FORMED_IS_PLUS = 128
        COLD_FORMED_SIGMA_ASYMMETRIC = 129
        COLD_FORMED_2C = 130
        RAIL_TYPE_KA = 150
        RAIL_TYPE_KF = 151
        RAIL_TYPE_KG = 152
        SFB = 153
        IFBA = 154
        IFBB = 155
        THQ = 156
        VIRTUAL_JOIST = 160
        MINUS_L = 1002

    def __init__(self, object_id: int, name: str, material: Material, section: Section, profile: str):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_library_cross_section`"""
        self.section: Section
        self.profile: str
        ...

    def _serialize(self) -> Dict[str, dict]: ...


class Node(_BrenkoObject):

    def __init__(self, object_id: int, name: str, x: float, y: float, z: float):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_node`"""
        self.x: float
        self.y: float
        self.z: float
        ...

    def _serialize(self) -> Dict[str, dict]: ...


class Beam(_BrenkoObject):

    def __init__(self, object_id: int, name: str, begin_node: Node, end_node: Node, cross_section: CrossSection,
                 ez: float = None, lcs_rotation: float = None, layer: Layer = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_beam`"""
        self.lcs_rotation: Optional[float]
        ...

    @property
    def begin_node(self) -> Node: ...

    @property
    def end_node(self) -> Node: ...

    @property
    def cross_section(self) -> CrossSection: ...

    @property
    def ez(self) -> float: ...

    def _serialize(self) -> Dict[str, dict]: ...


class CrossLink(_BrenkoObject):

    def __init__(self, object_id: int, name: str, beam_1: Beam, beam_2: Beam):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_cross_link`"""
        self.beam_1: Beam
        self.beam_2: Beam
        ...

    def _serialize(self) -> Dict[str, dict]: ...


class ArbitraryProfileSpan:

    class TypeOfCss(Enum):
        """
        - **PRISMATIC** - The cross-section of the span is constant.
        - **PARAM_HAUNCH** - A standard haunch is inserted into the span.
        - **TWO_CSS** - Two cross-sections corresponding to the two end-points of the span are defined.
          The cross-section varies over the span from one section to the other.
        """
        PRISMATIC = 0
        PARAM_HAUNCH = 1
        TWO_CSS = 2

    class Alignment(Enum):
        """
        - **DEFAULT** - see "Default" at https://help.brenko.example/haunch-alignment
        - **CENTER_LINE** - see "Centre line" at https://help.brenko.example/haunch-alignment
        - **TOP_SURFACE** - see "Top surface" at https://help.brenko.example/haunch-alignment
        - **BOTTOM_SURFACE** - see "Bottom surface" at https://help.brenko.example/haunch-alignment
        - **LEFT_SURFACE** - see "Left surface" at https://help.brenko.example/haunch-alignment
        - **RIGHT_SURFACE** - see "Right surface" at https://help.brenko.example/haunch-alignment
        - **TOP_LEFT** -
        - **TOP_RIGHT** -
        - **BOTTOM_LEFT** -
        - **BOTTOM_RIGHT** -
        """
        DEFAULT = 0
        CENTER_LINE = 1
        TOP_SURFACE = 2
        BOTTOM_SURFACE = 3
        LEFT_SURFACE = 4
        RIGHT_SURFACE = 5
        TOP_LEFT = 6
        TOP_RIGHT = 7
        BOTTOM_LEFT = 8
        BOTTOM_RIGHT = 9

    def __init__(self, length: float, type_of_css: TypeOfCss, cross_section_start: CrossSection,
                 cross_section_end: CrossSection, alignment: Alignment):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_arbitrary_profile_span`"""
        self.length: float
        self.type_of_css: TypeOfCss
        self.alignment: Alignment
        ...

    @property
    def cross_section_start(self) -> CrossSection: ...

    @property
    def cross_section_end(self) -> CrossSection: ...

    def _serialize(self) -> Dict[str, dict]: ...


class ArbitraryProfile(_BrenkoObject):

    class CDef(Enum):
        """
        - **ABSOLUTE** - absolute
        - **RELATIVE** - relative
        """
        ABSOLUTE = 0
        RELATIVE = 1

    def __init__(self, object_id: int, name: str, beam: Beam, c_def: CDef, cross_section: CrossSection,
                 spans: List[ArbitraryProfileSpan]):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_arbitrary_profile`"""
        self.c_def: CDef
        ...

    @property
    def beam(self) -> Beam: ...

    @property
    def cross_section(self) -> CrossSection: ...

    @property
    def spans(self) -> List[ArbitraryProfileSpan]: ...

    def _serialize(self) -> Dict[str, dict]: ...


class HingeOnBeam(_BrenkoObject):

    class Position(Enum):
        BEGIN = 0
        END = 1
        BOTH = 2

    class Freedom(Enum):
        """
        - **FREE** - The support is free in the specified direction. That is it imposes no constraint in the direction.
        - **RIGID** - The support in fully rigid in the specified direction.
        - **FLEXIBLE** - The support is flexible (elastic) in the specified direction. The user has to define the
          required stiffness of the support.
        """
        FREE = 0
        RIGID = 1
        FLEXIBLE = 2

    def __init__(self, object_id: int, name: str, beam: Beam, position: Position, freedom_ux: Freedom = Freedom.FREE,
                 freedom_uy: Freedom = Freedom.FREE, freedom_uz: Freedom = Freedom.FREE,
                 freedom_fix: Freedom = Freedom.FREE, freedom_fiy: Freedom = Freedom.FREE,
                 freedom_fiz: Freedom = Freedom.FREE, stiffness_ux: float = 0.0, stiffness_uy: float = 0.0,
                 stiffness_uz: float = 0.0, stiffness_fix: float = 0.0, stiffness_fiy: float = 0.0,
                 stiffness_fiz: float = 0.0):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_hinge_on_beam`."""
        self.position: Position
        ...

    @property
    def beam(self) -> Beam: ...

    @property
    def freedom(self) -> Tuple["HingeOnBeam.Freedom", "HingeOnBeam.Freedom", "HingeOnBeam.Freedom",
                               "HingeOnBeam.Freedom", "HingeOnBeam.Freedom", "HingeOnBeam.Freedom"]:
        """ ux, uy, uz, fix, fiy, fiz """
        ...

    @property
    def stiffness(self) -> Tuple[float, float, float, float, float, float]:
        """ ux, uy, uz, fix, fiy, fiz """
        ...

    def _serialize(self) -> Dict[str, dict]: ...


class HingeOnPlane(_BrenkoObject):

    class CDef(Enum):
        """
        - **ABSOLUTE** - absolute, where the coordinate must lie between 0 and the length of the plane edge
        - **RELATIVE** - relative, where the coordinate must lie between 0 and 1
        """
        ABSOLUTE = 0
        RELATIVE = 1

    class Freedom(Enum):
        """
        - **FREE** - The support is free in the specified direction. That is it imposes no constraint in the direction.
        - **RIGID** - The support in fully rigid in the specified direction.
        - **FLEXIBLE** - The support is flexible (elastic) in the specified direction. The user has to define the
          required stiffness of the support.
        """
        FREE = 0
        RIGID = 1
        FLEXIBLE = 2

    class Origin(Enum):
        """
        - **FROM_START** - position is measured from the beginning of the plane edge
        - **FROM_END** - position is measured from the end of the plane edge
        """
        FROM_START = 0
        FROM_END = 1

    def __init__(self, object_id: int, name: str, edge: Union[Tuple["Plane", int], "InternalEdge"],
                 ux: Freedom = None, stiffness_ux: float = None, uy: Freedom = None, stiffness_uy: float = None,
                 uz: Freedom = None, stiffness_uz: float = None, fix: Freedom = None, stiffness_fix: float = None,
                 c_def: CDef = None, position_x1: float = None, position_x2: float = None, origin: Origin = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_hinge_on_plane`."""
        ...

    @property
    def plane(self) -> "Plane": ...

    def _serialize(self) -> Dict[str, dict]: ...


class Plane(_BrenkoObject):

    class FEMModel(Enum):
        ISOTROPIC = 0
        ORTHOTROPIC = 1

    class Type(Enum):
        """
        - **PLATE** - A standard plate is a planar 2D member with an arbitrary number of edges that may be straight or curved.
        - **WALL** - A wall is a vertical 2D member whose base is either straight or curved.
        - **SHELL** - Shells are defined by border lines (i.e. border curves). The shape of the shell can be defined
          by four, three or two curves / straight lines.
        """
        PLATE = 0
        WALL = 1
        SHELL = 2

    def __init__(self, object_id: int, name: str, thickness: float, material: Material, *, plane_type: Type = None,
                 layer: Layer = None, corner_nodes: List[Node] = None, internal_nodes: List[Node] = None,
                 swap_orientation: bool = None, lcs_rotation: float = None, fem_model: FEMModel = None,
                 orthotropy: "Orthotropy" = None, center_node: Node = None, vertex_node: Node = None,
                 axis: Tuple[float, float, float] = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_plane` or
        :meth:`~.brenko.Model.create_circular_plane`"""
        self.material: Material
        self.plane_type: Optional[Type]
        self.thickness: float
        ...

    @property
    def corner_nodes(self) -> List[Node]: ...

    @property
    def internal_nodes(self) -> List[Node]: ...

    @property
    def swap_orientation(self) -> bool: ...

    @property
    def lcs_rotation(self) -> float: ...

    def _serialize(self) -> Dict[str, dict]: ...


class LineSupport(_BrenkoObject, ABC):
    """ Abstract base class of all line supports. """

    class Constraint(Enum):
        FIXED = 0
        HINGED = 1
        SLIDING = 2
        CUSTOM = 3

    class Type(Enum):
        LINE = 0
        FOUNDATION_STRIP = 1
        WALL = 2

    class Freedom(Enum):
        FREE = 0
        RIGID = 1
        FLEXIBLE = 2
        RIGID_PRESS_ONLY = 3
        RIGID_TENSION_ONLY = 4
        FLEXIBLE_PRESS_ONLY = 5
        FLEXIBLE_TENSION_ONLY = 6
        NONLINEAR = 7

    class CSys(Enum):
        GLOBAL = 0
        LOCAL = 1

    class CDef(Enum):
        """
        - **ABSOLUTE** - absolute, where the coordinate must lie between 0 and the length of the beam
        - **RELATIVE** - relative, where the coordinate must lie between 0 and 1
        """
        ABSOLUTE = 0
        RELATIVE = 1

    class Extent(Enum):
        """
        - **FULL** - support across the full length
        - **SPAN** - support across a span
        """
        FULL = 0
        SPAN = 1

    class Origin(Enum):
        """
        - **FROM_START** - position is measured from the beginning of the beam
        - **FROM_END** - position is measured from the end of the beam
        """
        FROM_START = 0
        FROM_END = 1

    @abstractmethod
    def __init__(self, object_id: int, name: str, x: Freedom = None, stiffness_x: float = None,
                 function_x: NonLinearFunction = None, y: Freedom = None, stiffness_y: float = None,
                 function_y: NonLinearFunction = None, z: Freedom = None, stiffness_z: float = None,
                 function_z: NonLinearFunction = None, rx: Freedom = None, stiffness_rx: float = None,
                 function_rx: NonLinearFunction = None, ry: Freedom = None, stiffness_ry: float = None,
                 function_ry: NonLinearFunction = None, rz: Freedom = None, stiffness_rz: float = None,
                 function_rz: NonLinearFunction = None, c_sys: CSys = None, c_def: CDef = None,
                 position_x1: float = None, position_x2: float = None, origin: Origin = None):
        self.c_sys: Optional[CSys]
        self.c_def: Optional[CDef]
        self.position_x1: Optional[float]
        self.position_x2: Optional[float]
        self.origin: Optional[Origin]
        ...

    @property
    def constraint(self) -> "LineSupport.Constraint": ...

    @property
    def freedom(self) -> Tuple["LineSupport.Freedom", "LineSupport.Freedom", "LineSupport.Freedom",
                               "LineSupport.Freedom", "LineSupport.Freedom", "LineSupport.Freedom"]: ...

    @property
    def stiffness(self) -> Tuple[Optional[float], Optional[float], Optional[float], Optional[float],
                                 Optional[float], Optional[float]]: ...

    @property
    def function_x(self) -> Optional[NonLinearFunction]: ...

    @property
    def function_y(self) -> Optional[NonLinearFunction]: ...

    @property
    def function_z(self) -> Optional[NonLinearFunction]: ...

    @property
    def function_rx(self) -> Optional[NonLinearFunction]: ...

    @property
    def function_ry(self) -> Optional[NonLinearFunction]: ...

    @property
    def function_rz(self) -> Optional[NonLinearFunction]: ...


class LineSupportLine(LineSupport):

    def __init__(self, object_id: int, name: str, beam: Beam, x: LineSupport.Freedom = None,
                 stiffness_x: float = None, function_x: NonLinearFunction = None, y: LineSupport.Freedom = None,
                 stiffness_y: float = None, function_y: NonLinearFunction = None, z: LineSupport.Freedom = None,
                 stiffness_z: float = None, function_z: NonLinearFunction = None, rx: LineSupport.Freedom = None,
                 stiffness_rx: float = None, function_rx: NonLinearFunction = None, ry: LineSupport.Freedom = None,
                 stiffness_ry: float = None, function_ry: NonLinearFunction = None, rz: LineSupport.Freedom = None,
                 stiffness_rz: float = None, function_rz: NonLinearFunction = None, c_sys: LineSupport.CSys = None,
                 extent: LineSupport.Extent = None, c_def: LineSupport.CDef = None, position_x1: float = None,
                 position_x2: float = None, origin: LineSupport.Origin = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_line_support_on_beam`"""
        self.extent: Optional[LineSupport.Extent]
        ...

    @property
    def beam(self) -> Beam: ...

    @property
    def spring_type(self) -> LineSupport.Type: ...

    def _serialize(self) -> Dict[str, dict]: ...


class LineSupportSurface(LineSupport):

    def __init__(self, object_id: int, name: str, edge: Union[Tuple[Plane, int], "InternalEdge"],
                 x: LineSupport.Freedom = None, stiffness_x: float = None, y: LineSupport.Freedom = None,
                 stiffness_y: float = None, z: LineSupport.Freedom = None, stiffness_z: float = None,
                 rx: LineSupport.Freedom = None, stiffness_rx: float = None, ry: LineSupport.Freedom = None,
                 stiffness_ry: float = None, rz: LineSupport.Freedom = None, stiffness_rz: float = None,
                 c_sys: LineSupport.CSys = None, c_def: LineSupport.CDef = None, position_x1: float = None,
                 position_x2: float = None, origin: LineSupport.Origin = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_line_support_on_plane`"""
        ...

    @property
    def plane(self) -> Plane: ...

    def _serialize(self) -> Dict[str, dict]: ...


class SurfaceSupportSurface(_BrenkoObject):

    def __init__(self, object_id: int, name: str, plane: Plane, subsoil: Subsoil):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_surface_support`"""
        ...

    @property
    def plane(self) -> Plane: ...

    @property
    def subsoil(self) -> Subsoil: ...

    def _serialize(self) -> Dict[str, dict]: ...


class OpenSlab(_BrenkoObject):

    def __init__(self, object_id: int, name: str, plane: Plane, corner_nodes: List[Node]):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_open_slab`"""
        ...

    @property
    def plane(self) -> Plane: ...

    @property
    def corner_nodes(self) -> List[Node]: ...

    def _serialize(self) -> Dict[str, dict]: ...


class InternalEdge(_BrenkoObject):

    def __init__(self, object_id: int, name: str, plane: Plane, node_1: Node, node_2: Node):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_internal_edge`"""
        ...

    @property
    def plane(self) -> Plane: ...

    @property
    def node_1(self) -> Node: ...

    @property
    def node_2(self) -> Node: ...

    def _serialize(self) -> Dict[str, dict]: ...


class PointSupport(_BrenkoObject):

    class Constraint(Enum):
        FIXED = 0
        HINGED = 1
        SLIDING = 2
        CUSTOM = 3

    class Type(Enum):
        STANDARD = 0
        PAD_FOUNDATION = 1
        COLUMN = 2

    class Freedom(Enum):
        """
        - **FREE** - The support is free in the specified direction. That is it imposes no constraint in the direction.
        - **RIGID** - The support in fully rigid in the specified direction.
        - **FLEXIBLE** - The support is flexible (elastic) in the specified direction. The user has to define the
          required stiffness of the support.
        """
        FREE = 0
        RIGID = 1
        FLEXIBLE = 2

    class CSys(Enum):
        GLOBAL = 0
        LOCAL = 1

    def __init__(self, object_id: int, name: str, node: Node, spring_type: Type,
                 freedom: Tuple[Freedom, Freedom, Freedom, Freedom, Freedom, Freedom],
                 stiffness: Tuple[float, float, float, float, float, float], c_sys: CSys, default_size: float = 0.2,
                 angle: Tuple[float, float, float] = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_point_support`"""
        self.spring_type: Type
        self.freedom: Tuple[Freedom, Freedom, Freedom, Freedom, Freedom, Freedom]
        self.stiffness: Tuple[float, float, float, float, float, float]
        self.default_size: float
        self.c_sys: CSys
        ...

    @property
    def node(self) -> Node: ...

    @property
    def constraint(self) -> "PointSupport.Constraint": ...

    def _serialize(self) -> Dict[str, dict]: ...


class PointSupportLine(_BrenkoObject):

    class Freedom(Enum):
        """
        - **FREE** - The support is free in the specified direction. That is it imposes no constraint in the direction.
        - **RIGID** - The support in fully rigid in the specified direction.
        - **FLEXIBLE** - The support is flexible (elastic) in the specified direction. The user has to define the
          required stiffness of the support.
        """
        FREE = 0
        RIGID = 1
        FLEXIBLE = 2

    class CSys(Enum):
        GLOBAL = 0
        LOCAL = 1

    class CDef(Enum):
        """
        - **ABSOLUTE** - absolute, where the coordinate must lie between 0 and the length of the beam
        - **RELATIVE** - relative, where the coordinate must lie between 0 and 1
        """
        ABSOLUTE = 0
        RELATIVE = 1

    class Origin(Enum):
        """
        - **FROM_START** - position is measured from the beginning of the beam
        - **FROM_END** - position is measured from the end of the beam
        """
        FROM_START = 0
        FROM_END = 1

    def __init__(self, object_id: int, name: str, beam: Beam, x: "PointSupportLine.Freedom" = None,
                 stiffness_x: float = None, y: "PointSupportLine.Freedom" = None, stiffness_y: float = None,
                 z: "PointSupportLine.Freedom" = None, stiffness_z: float = None,
                 rx: "PointSupportLine.Freedom" = None, stiffness_rx: float = None,
                 ry: "PointSupportLine.Freedom" = None, stiffness_ry: float = None,
                 rz: "PointSupportLine.Freedom" = None, stiffness_rz: float = None, default_size: float = None,
                 c_sys: "PointSupportLine.CSys" = None, c_def: "PointSupportLine.CDef" = None,
                 position_x: float = None, origin: "PointSupportLine.Origin" = None, repeat: int = None,
                 delta_x: float = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_point_support_on_beam`"""
        ...

    def _serialize(self) -> Dict[str, dict]: ...


class RigidArm(_BrenkoObject):

    def __init__(self, object_id: int, name: str, master_node: Node, slave_node: Node, hinge_on_master: bool,
                 hinge_on_slave: bool):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_rigid_arm`"""
        self.hinge_on_master: bool
        self.hinge_on_slave: bool
        ...

    @property
    def master_node(self) -> Node: ...

    @property
    def slave_node(self) -> Node: ...

    def _serialize(self) -> Dict[str, dict]: ...


class SectionOnBeam(_BrenkoObject):

    class CDef(Enum):
        """
        - **ABSOLUTE** - absolute, where the coordinate must lie between 0 and the length of the beam
        - **RELATIVE** - relative, where the coordinate must lie between 0 and 1
        """
        ABSOLUTE = 0
        RELATIVE = 1

    class Origin(Enum):
        """
        - **FROM_START** - position is measured from the beginning of the beam
        - **FROM_END** - position is measured from the end of the beam
        """
        FROM_START = 0
        FROM_END = 1

    def __init__(self, object_id: int, name: str, beam: Beam, c_def: CDef, position_x: float, origin: Origin,
                 repeat: int, delta_x: float):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_section_on_beam`"""
        self.c_def: CDef
        self.position_x: float
        self.origin: Origin
        self.repeat: int
        self.delta_x: float
        ...

    @property
    def beam(self) -> Beam: ...

    def _serialize(self) -> Dict[str, dict]: ...


class LoadGroup(_BrenkoObject):

    class LoadOption(Enum):
        PERMANENT = 0
        VARIABLE = 1
        ACCIDENTAL = 2
        SEISMIC = 3

    class RelationOption(Enum):
        STANDARD = 0
        EXCLUSIVE = 1
        TOGETHER = 2

    class LoadTypeOption(Enum):
        """
        - **CAT_A** - Domestic
        - **CAT_B** - Offices
        - **CAT_C** - Congregation
        - **CAT_D** - Shopping
        - **CAT_E** - Storage
        - **CAT_F** - Vehicle <30kN
        - **CAT_G** - Vehicle >30kN
        - **CAT_H** - Roofs
        - **SNOW** - Snow
        - **WIND** - Wind
        - **TEMPERATURE** - Temperature
        - **RAIN_WATER** - Rain water
        - **CONSTRUCTION_LOADS** - Construction loads
        """
        CAT_A = 0
        CAT_B = 1
        CAT_C = 2
        CAT_D = 3
        CAT_E = 4
        CAT_F = 5
        CAT_G = 6
        CAT_H = 7
        SNOW = 8
        WIND = 11
        TEMPERATURE = 12
        RAIN_WATER = 20
        CONSTRUCTION_LOADS = 21

    def __init__(self, object_id: int, name: str, load_option: LoadOption, relation: RelationOption = None,
                 load_type: LoadTypeOption = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_load_group`"""
        self.load_option: LoadOption
        ...

    @property
    def relation(self) -> Optional["LoadGroup.RelationOption"]: ...

    @property
    def load_type(self) -> Optional["LoadGroup.LoadTypeOption"]: ...

    def _serialize(self) -> Dict[str, dict]: ...


class LoadCase(ABC, _BrenkoObject):
    """ Abstract base class of all load cases. """

    class ActionType(Enum):
        PERMANENT = 0
        VARIABLE = 1

    class PermanentLoadType(Enum):
        SELF_WEIGHT = 0
        STANDARD = 1
        PRIMARY_EFFECT = 2

    class VariableLoadType(Enum):
        STATIC = 0
        PRIMARY_EFFECT = 1

    class Specification(Enum):
        STANDARD = 100
        TEMPERATURE = 101
        STATIC_WIND = 102
        EARTHQUAKE = 103
        SNOW = 104

    class Duration(Enum):
        LONG = 0
        MEDIUM = 1
        SHORT = 2
        INSTANTANEOUS = 3

    class Direction(Enum):
        """
        - **NEG_Z** - -Z
        - **POS_Z** - +Z
        - **NEG_Y** - -Y
        - **POS_Y** - +Y
        - **NEG_X** - -X
        - **POS_X** - +X
        """
        NEG_Z = 0
        POS_Z = 1
        NEG_Y = 2
        POS_Y = 3
        NEG_X = 4
        POS_X = 5

    @abstractmethod
    def __init__(self, object_id: int, name: str, description: str, action_type: ActionType, load_group: LoadGroup):
        self.description: str
        self.action_type: ActionType
        ...

    @property
    def load_group(self) -> LoadGroup: ...

    @property
    @abstractmethod
    def load_type(self) -> Union["LoadCase.PermanentLoadType", "LoadCase.VariableLoadType"]: ...

    @property
    @abstractmethod
    def direction(self) -> Optional["LoadCase.Direction"]: ...

    @property
    @abstractmethod
    def specification(self) -> Optional["LoadCase.Specification"]: ...

    @property
    @abstractmethod
    def duration(self) -> Optional["LoadCase.Duration"]: ...

    @property
    @abstractmethod
    def master(self) -> Optional[str]: ...

    @property
    @abstractmethod
    def primary_effect(self) -> Optional["LoadCase"]: ...

    @abstractmethod
    def _serialize(self) -> Dict[str, dict]: ...


class PermanentLoadCase(LoadCase):

    def __init__(self, object_id: int, name: str, description: str, load_group: LoadGroup,
                 load_type: LoadCase.PermanentLoadType, direction: LoadCase.Direction = None,
                 primary_effect: LoadCase = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_permanent_load_case`"""
        ...

    @property
    def load_type(self) -> LoadCase.PermanentLoadType: ...

    @property
    def direction(self) -> Optional[LoadCase.Direction]: ...

    @property
    def specification(self) -> None: ...

    @property
    def duration(self) -> None: ...

    @property
    def master(self) -> None: ...

    @property
    def primary_effect(self) -> Optional["LoadCase"]: ...

    def _serialize(self) -> Dict[str, dict]: ...


class VariableLoadCase(LoadCase):

    def __init__(self, object_id: int, name: str, description: str, load_group: LoadGroup,
                 load_type: LoadCase.VariableLoadType, specification: LoadCase.Specification = None,
                 duration: LoadCase.Duration = None, primary_effect: LoadCase = None, master: str = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_variable_load_case`"""
        ...

    @property
    def load_type(self) -> LoadCase.VariableLoadType: ...

    @property
    def master(self) -> Optional[str]: ...

    @property
    def specification(self) -> Optional[LoadCase.Specification]: ...

    @property
    def duration(self) -> Optional[LoadCase.Duration]: ...

    @property
    def direction(self) -> None: ...

    @property
    def primary_effect(self) -> Optional["LoadCase"]: ...

    def _serialize(self) -> Dict[str, dict]: ...


class LoadCombination(_BrenkoObject):

    class Type(Enum):
        """
        - **ENVELOPE_ULTIMATE** - Envelope - ultimate
        - **ENVELOPE_SERVICEABILITY** - Envelope - serviceability
        - **LINEAR_ULTIMATE** - Linear - ultimate
        - **LINEAR_SERVICEABILITY** - Linear - serviceability
        - **EN_ULS_SET_B** - EN-ULS (STR/GEO) Set B
        - **EN_ACC_ONE** - EN-Accidental 1
        - **EN_ACC_TWO** - EN-Accidental 2
        - **EN_SEISMIC** - EN-Seismic
        - **EN_SLS_CHAR** - EN-SLS Characteristic
        - **EN_SLS_FREQ** - EN-SLS Frequent
        - **EN_SLS_QUASI** - EN-SLS Quasi-permanent
        - **EN_ULS_SET_C** - EN-ULS (STR/GEO) Set C
        """
        ENVELOPE_ULTIMATE = 0
        ENVELOPE_SERVICEABILITY = 1
        LINEAR_ULTIMATE = 2
        LINEAR_SERVICEABILITY = 3
        EN_ULS_SET_B = 4
        EN_ACC_ONE = 5
        EN_ACC_TWO = 6
        EN_SEISMIC = 7
        EN_SLS_CHAR = 8
        EN_SLS_FREQ = 9
        EN_SLS_QUASI = 10
        EN_ULS_SET_C = 11

    def __init__(self, object_id: int, name: str, combination_type: Type, load_cases: Dict[LoadCase, float], *,
                 description: str = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_load_combination`"""
        self.combination_type: Type
        ...

    @property
    def load_cases(self) -> Dict[LoadCase, float]: ...

    def _serialize(self) -> Dict[str, dict]: ...


class NonLinearLoadCombination(_BrenkoObject):

    class Type(Enum):
        ULTIMATE = 0
        SERVICEABILITY = 1

    def __init__(self, object_id: int, name: str, combination_type: Type, load_cases: Dict[LoadCase, float], *,
                 description: str = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_nonlinear_load_combination`"""
        self.combination_type: Type
        ...

    @property
    def load_cases(self) -> Dict[LoadCase, float]: ...

    def _serialize(self) -> Dict[str, dict]: ...


class ResultClass(_BrenkoObject):

    def __init__(self, object_id: int, name: str, combinations: List[LoadCombination],
                 nonlinear_combinations: List[NonLinearLoadCombination]):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_result_class`"""
        ...

    @property
    def combinations(self) -> List[LoadCombination]: ...

    @property
    def nonlinear_combinations(self) -> List[NonLinearLoadCombination]: ...

    def _serialize(self) -> Dict[str, dict]: ...


class IntegrationStrip(_BrenkoObject):

    class _EffectiveWidthGeometry(Enum):
        CONSTANT_SYMMETRIC = 0
        CONSTANT_ASYMMETRIC = 1

    class _EffectiveWidthDefinition(Enum):
        WIDTH = 0
        NUMBER_OF_THICKNESS = 1

    def __init__(self, object_id: int, name: str, plane: Plane, point_1: Tuple[float, float, float],
                 point_2: Tuple[float, float, float], width: float,
                 effective_width_geometry: _EffectiveWidthGeometry = _EffectiveWidthGeometry(0),
                 effective_width_definition: _EffectiveWidthDefinition = _EffectiveWidthDefinition(0)):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_integration_strip`"""
        self.point_1: Tuple[float, float, float]
        self.point_2: Tuple[float, float, float]
        self.width: float
        ...

    @property
    def plane(self) -> Plane: ...

    def _serialize(self) -> Dict[str, dict]: ...


class SectionOnPlane(_BrenkoObject):

    class Draw(Enum):
        UPRIGHT_TO_ELEMENT = 0
        ELEMENT_PLANE = 1
        X_DIRECTION = 2
        Y_DIRECTION = 3
        Z_DIRECTION = 4

    def __init__(self, object_id: int, name: str, point_1: Tuple[float, float, float],
                 point_2: Tuple[float, float, float], draw: "SectionOnPlane.Draw" = None,
                 direction_of_cut: Tuple[float, float, float] = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_section_on_plane`"""
        self.point_1: Tuple[float, float, float]
        self.point_2: Tuple[float, float, float]
        ...

    def _serialize(self) -> Dict[str, dict]: ...


class ProjectData(_BrenkoObject):

    def __init__(self, *, name: str = None, part: str = None, description: str = None, author: str = None,
                 date: str = None):
        """
        Basic project data.

        :param name: project name (default: as defined in the .esa model file)
        :param part: project part name (default: as defined in the .esa model file)
        :param description: project description (default: as defined in the .esa model file)
        :param author: name of the author (default: as defined in the .esa model file)
        :param date: date of the last modification (default: as defined in the .esa model file)
        """
        self.name_: Optional[str]
        self.part: Optional[str]
        self.description: Optional[str]
        self.author: Optional[str]
        self.date: Optional[str]
        ...

    def _serialize(self) -> Dict[str, dict]: ...


class MeshSetup(_BrenkoObject):

    def __init__(self, *, average_1d: float = 1.0, average_2d: float = 1.0, division_2d_1d: int = 50):
        """
        Mesh settings parameters.

        :param average_1d: average size of cables, tendons, elements on subsoil, nonlinear soil springs [m] (default: 1.0)
        :param average_2d: average size of 2D elements and curved elements [m] (default: 1.0)
        :param division_2d_1d: division for 2D-1D upgrade (default: 50)
        """
        self.average_1d: float
        self.average_2d: float
        self.division_2d_1d: int
        ...

    def _serialize(self) -> Dict[str, dict]: ...


class SolverSetup(_BrenkoObject):

    def __init__(self, *, neglect_shear_force_deformation: bool = None, bending_theory: str = None,
                 solver_type: str = None, number_of_sections: float = None, reinforcement_coefficient: float = None):
        """
        Solver setup.

        :param neglect_shear_force_deformation: neglect the shear force deformation (default: as defined in the .esa model file)
        :param bending_theory: bending theory of the plate and shell analysis, 'mindlin' | 'kirchhoff' (default: as defined in the .esa model file)
        :param solver_type: type of solver, 'direct' | 'iterative' (default: as defined in the .esa model file)
        :param number_of_sections: number of sections on an average member (default: as defined in the .esa model file)
        :param reinforcement_coefficient: coefficient for reinforcement (default: as defined in the .esa model file)
        """
        self.neglect_shear_force_deformation: Optional[bool]
        self.bending_theory: Optional[str]
        self.solver_type: Optional[str]
        self.number_of_sections: Optional[float]
        self.reinforcement_coefficient: Optional[float]
        ...

    def _serialize(self) -> Dict[str, dict]: ...


class Concrete(_BrenkoObject):

    class ECPart(Enum):
        """
        - **GENERAL** - concrete EN 1992-1-1
        - **BRIDGES** - concrete EN 1992-2
        """
        GENERAL = 0
        BRIDGES = 1

    def __init__(self, object_id: int, name: str, part: ECPart, thermal_expansion: float = None,
                 unit_mass: float = None, wet_density: float = None, e_modulus: float = None, poisson: float = None,
                 g_modulus: float = None, log_decrement: float = None, specific_heat: float = None,
                 thermal_conductivity: float = None, *, fck: float = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.update_concrete_material`"""
        self.thermal_expansion: Optional[float]
        self.unit_mass: Optional[float]
        self.wet_density: Optional[float]
        self.e_modulus: Optional[float]
        self.poisson: Optional[float]
        self.g_modulus: Optional[float]
        self.log_decrement: Optional[float]
        self.specific_heat: Optional[float]
        self.thermal_conductivity: Optional[float]
        self.fck: Optional[float]
        ...

    @property
    def ec_part(self) -> "Concrete.ECPart": ...

    def _serialize(self) -> Dict[str, dict]: ...


class FreeLoad(_BrenkoObject, ABC):
    """ Abstract base class of all free loads. """

    class Direction(Enum):
        X = 0
        Y = 1
        Z = 2

    class Select(Enum):
        AUTO = 0
        SELECT = 1

    class Type(Enum):
        FORCE = 0

    class Validity(Enum):
        ALL = 0
        NEG_Z = 1
        POS_Z = 2
        FROM_TO = 3
        ZERO_Z = 4
        NEG_Z_INCL_ZERO = 5
        POS_Z_INCL_ZERO = 6

    class CSys(Enum):
        GLOBAL = 0
        MEMBER_LCS = 1
        LOAD_LCS = 2

    class Location(Enum):
        LENGTH = 0
        PROJECTION = 1

    @abstractmethod
    def __init__(self, object_id: int, name: str, load_case: LoadCase, direction: Direction, select: Select,
                 validity: Validity = None, load_type: Type = None, c_sys: CSys = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_free_point_load`,
        :meth:`~.brenko.Model.create_free_line_load` or :meth:`~.brenko.Model.create_free_surface_load`"""
        self.direction: Direction
        ...

    @property
    def load_case(self) -> LoadCase: ...


class FreeLineLoad(FreeLoad):

    class Distribution(Enum):
        UNIFORM = 0
        TRAPEZOIDAL = 1

    def __init__(self, object_id: int, name: str, load_case: LoadCase, point_1: Tuple[float, float],
                 point_2: Tuple[float, float], direction: FreeLoad.Direction, magnitude_1: float, magnitude_2: float,
                 distribution: Distribution = Distribution.TRAPEZOIDAL, validity: FreeLoad.Validity = FreeLoad.Validity(0),
                 load_type: FreeLoad.Type = FreeLoad.Type(0), select: FreeLoad.Select = FreeLoad.Select(0),
                 system: FreeLoad.CSys = FreeLoad.CSys(0), location: FreeLoad.Location = FreeLoad.Location(0)):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_free_line_load`"""
        self.point_1: Tuple[float, float]
        self.point_2: Tuple[float, float]
        self.magnitude_1: float
        self.magnitude_2: float
        ...

    def _serialize(self) -> Dict[str, dict]: ...


class FreePointLoad(FreeLoad):

    def __init__(self, object_id: int, name: str, load_case: LoadCase, direction: FreeLoad.Direction, magnitude: float,
                 position: Tuple[float, float], load_type: FreeLoad.Type = FreeLoad.Type(0),
                 validity: FreeLoad.Validity = FreeLoad.Validity(0), select: FreeLoad.Select = FreeLoad.Select(0),
                 system: FreeLoad.CSys = FreeLoad.CSys(0)):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_free_point_load`"""
        self.magnitude: float
        self.position: Tuple[float, float]
        ...

    def _serialize(self) -> Dict[str, dict]: ...


class FreeSurfaceLoad(FreeLoad):

    class Distribution(Enum):
        UNIFORM = 0
        DIR_X = 1
        DIR_Y = 2
        POINTS = 3

    def __init__(self, object_id: int, name: str, load_case: LoadCase, direction: FreeLoad.Direction, q1: float,
                 q2: float = None, q3: float = None, points: List[Tuple[float, float]] = None,
                 distribution: Distribution = None, load_type: FreeLoad.Type = None,
                 validity: FreeLoad.Validity = None, system: FreeLoad.CSys = None,
                 location: FreeLoad.Location = None, selection: List[Plane] = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_free_surface_load`"""
        self.q1: float
        ...

    @property
    def q2(self) -> Optional[float]: ...

    @property
    def q3(self) -> Optional[float]: ...

    @property
    def points(self) -> Optional[List[Tuple[float, float]]]: ...

    @property
    def distribution(self) -> "FreeSurfaceLoad.Distribution": ...

    @property
    def selection(self) -> Optional[List[Plane]]: ...

    def _serialize(self) -> Dict[str, dict]: ...


class LineLoad(_BrenkoObject):

    class CSys(Enum):
        GLOBAL = 0
        LOCAL = 1

    class CDef(Enum):
        """
        - **ABSOLUTE** - absolute, where the coordinate must lie between 0 and the length of the beam
        - **RELATIVE** - relative, where the coordinate must lie between 0 and 1
        """
        ABSOLUTE = 0
        RELATIVE = 1

    class Direction(Enum):
        X = 0
        Y = 1
        Z = 2

    class Distribution(Enum):
        UNIFORM = 0
        TRAPEZOIDAL = 1

    class Origin(Enum):
        """
        - **FROM_START** - position is measured from the beginning of the beam
        - **FROM_END** - position is measured from the end of the beam
        """
        FROM_START = 0
        FROM_END = 1

    class Type(Enum):
        FORCE = 0
        SELF_WEIGHT = 1

    def __init__(self, object_id: int, name: str, load_case: LoadCase, beam: Beam, load_type: Type,
                 distribution: Distribution, load_start: float, load_end: float, direction: Direction, c_sys: CSys,
                 position_start: float, position_end: float, c_def: CDef, origin: Origin, ey: float, ez: float):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_line_load`"""
        self.load_type: Type
        self.distribution: Distribution
        self.load_start: float
        self.load_end: float
        self.direction: Direction
        self.c_sys: CSys
        self.position_start: float
        self.position_end: float
        self.c_def: CDef
        self.origin: Origin
        self.ey: float
        self.ez: float
        ...

    @property
    def beam(self) -> Beam: ...

    @property
    def load_case(self) -> LoadCase: ...

    def _serialize(self) -> Dict[str, dict]: ...


class LineMomentOnBeam(_BrenkoObject):

    class CDef(Enum):
        """
        - **ABSOLUTE** - absolute, where the coordinate must lie between 0 and the length of the beam
        - **RELATIVE** - relative, where the coordinate must lie between 0 and 1
        """
        ABSOLUTE = 0
        RELATIVE = 1

    class Direction(Enum):
        X = 0
        Y = 1
        Z = 2

    class Origin(Enum):
        """
        - **FROM_START** - position is measured from the beginning of the beam
        - **FROM_END** - position is measured from the end of the beam
        """
        FROM_START = 0
        FROM_END = 1

    def __init__(self, object_id: int, name: str, beam: Beam, load_case: LoadCase, m1: float, m2: float = None,
                 direction: Direction = None, c_def: CDef = None, position_x1: float = None,
                 position_x2: float = None, origin: Origin = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_line_moment_on_beam`"""
        self.m1: float
        self.m2: Optional[float]
        ...

    def _serialize(self) -> Dict[str, dict]: ...


class LineMomentOnPlane(_BrenkoObject):

    class CDef(Enum):
        """
        - **ABSOLUTE** - absolute, where the coordinate must lie between 0 and the length of the plane edge
        - **RELATIVE** - relative, where the coordinate must lie between 0 and 1
        """
        ABSOLUTE = 0
        RELATIVE = 1

    class Direction(Enum):
        X = 0
        Y = 1
        Z = 2

    class Origin(Enum):
        """
        - **FROM_START** - position is measured from the beginning of the plane edge
        - **FROM_END** - position is measured from the end of the plane edge
        """
        FROM_START = 0
        FROM_END = 1

    def __init__(self, object_id: int, name: str, edge: Union[Tuple[Plane, int], "InternalEdge"], load_case: LoadCase,
                 m1: float, m2: float = None, direction: Direction = None, c_def: CDef = None,
                 position_x1: float = None, position_x2: float = None, origin: Origin = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_line_moment_on_plane`"""
        self.m1: float
        self.m2: Optional[float]
        ...

    @property
    def plane(self) -> Plane: ...

    def _serialize(self) -> Dict[str, dict]: ...


class LineForceSurface(_BrenkoObject):

    class CSys(Enum):
        GLOBAL = 0
        LOCAL = 1

    class Direction(Enum):
        X = 0
        Y = 1
        Z = 2

    class Distribution(Enum):
        UNIFORM = 0
        TRAPEZOIDAL = 1

    class Location(Enum):
        LENGTH = 0
        PROJECTION = 1

    class CDef(Enum):
        """
        - **ABSOLUTE** - absolute, where the coordinate must lie between 0 and the length of the plane edge
        - **RELATIVE** - relative, where the coordinate must lie between 0 and 1
        """
        ABSOLUTE = 0
        RELATIVE = 1

    class Origin(Enum):
        """
        - **FROM_START** - position is measured from the beginning of the plane edge
        - **FROM_END** - position is measured from the end of the plane edge
        """
        FROM_START = 0
        FROM_END = 1

    def __init__(self, object_id: int, name: str, edge: Union[Tuple["Plane", int], "InternalEdge"],
                 load_case: LoadCase, p1: float, p2: float = None, direction: Direction = None,
                 location: Location = None, c_sys: CSys = None, c_def: CDef = None, position_x1: float = None,
                 position_x2: float = None, origin: Origin = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_line_load_on_plane`"""
        self.direction: Optional[Direction]
        self.p1: float
        self.p2: Optional[float]
        ...

    @property
    def plane(self) -> Plane: ...

    @property
    def load_case(self) -> LoadCase: ...

    @property
    def c_sys(self) -> "LineForceSurface.CSys": ...

    @property
    def location(self) -> "LineForceSurface.Location": ...

    @property
    def distribution(self) -> "LineForceSurface.Distribution": ...

    @property
    def c_def(self) -> "LineForceSurface.CDef": ...

    @property
    def position_x1(self) -> Optional[float]: ...

    @property
    def position_x2(self) -> Optional[float]: ...

    @property
    def origin(self) -> "LineForceSurface.Origin": ...

    def _serialize(self) -> Dict[str, dict]: ...


class PointLoadNode(_BrenkoObject):

    class CSys(Enum):
        GLOBAL = 0
        LOCAL = 1

    class Direction(Enum):
        X = 0
        Y = 1
        Z = 2

    def __init__(self, object_id: int, name: str, node: Node, load_case: LoadCase, load: float,
                 direction: Direction = None, c_sys: CSys = None, angle: Tuple[float, float, float] = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_point_load_node`"""
        self.load: float
        self.direction: Optional[Direction]
        self.c_sys: Optional[CSys]
        self.angle: Optional[Tuple[float, float, float]]
        ...

    @property
    def node(self) -> Node: ...

    @property
    def load_case(self) -> LoadCase: ...

    def _serialize(self) -> Dict[str, dict]: ...


class PointLoad(_BrenkoObject):

    class CSys(Enum):
        GLOBAL = 0
        LOCAL = 1

    class CDef(Enum):
        """
        - **ABSOLUTE** - absolute, where the coordinate must lie between 0 and the length of the beam
        - **RELATIVE** - relative, where the coordinate must lie between 0 and 1
        """
        ABSOLUTE = 0
        RELATIVE = 1

    class Direction(Enum):
        X = 0
        Y = 1
        Z = 2

    class Distribution(Enum):
        UNIFORM = 0
        TRAPEZOIDAL = 1

    class Origin(Enum):
        """
        - **FROM_START** - position is measured from the beginning of the beam
        - **FROM_END** - position is measured from the end of the beam
        """
        FROM_START = 0
        FROM_END = 1

    class Type(Enum):
        FORCE = 0

    def __init__(self, object_id: int, name: str, load_case: LoadCase, beam: Beam, direction: Direction,
                 load_type: Type, load_value: float, c_sys: CSys = None, c_def: CDef = None, position_x: float = None,
                 origin: Origin = None, repeat: int = None, ey: float = None, ez: float = None, *,
                 angle: Tuple[float, float, float] = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_point_load`"""
        self.direction: Direction
        self.load_type: Type
        self.load_value: float
        self.c_sys: Optional[CSys]
        self.c_def: Optional[CDef]
        self.position_x: Optional[float]
        self.origin: Optional[Origin]
        self.repeat: Optional[int]
        self.ey: Optional[float]
        self.ez: Optional[float]
        self.angle: Optional[Tuple[float, float, float]]
        ...

    @property
    def beam(self) -> Beam: ...

    @property
    def load_case(self) -> LoadCase: ...

    def _serialize(self) -> Dict[str, dict]: ...


class PointMomentNode(_BrenkoObject):

    class CSys(Enum):
        GLOBAL = 0
        LOCAL = 1

    class Direction(Enum):
        X = 0
        Y = 1
        Z = 2

    def __init__(self, object_id: int, name: str, node: Node, load_case: LoadCase, load: float, direction: Direction,
                 c_sys: CSys):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_point_moment_node`."""
        self.load: float
        self.direction: Direction
        self.c_sys: CSys
        ...

    @property
    def node(self) -> Node: ...

    @property
    def load_case(self) -> LoadCase: ...

    def _serialize(self) -> Dict[str, dict]: ...


class SurfaceLoad(_BrenkoObject):

    class Direction(Enum):
        X = 0
        Y = 1
        Z = 2

    class Type(Enum):
        FORCE = 0
        SELF_WEIGHT = 1

    class CSys(Enum):
        GLOBAL = 0
        LOCAL = 1

    class Location(Enum):
        LENGTH = 0
        PROJECTION = 1

    def __init__(self, object_id: int, name: str, load_case: LoadCase, plane: Plane, direction: Direction,
                 load_type: Type, load_value: float, c_sys: CSys, location: Location):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_surface_load`"""
        self.direction: Direction
        self.load_type: Type
        self.load_value: float
        self.c_sys: CSys
        self.location: Location
        ...

    @property
    def plane(self) -> Plane: ...

    @property
    def load_case(self) -> LoadCase: ...

    def _serialize(self) -> Dict[str, dict]: ...


class ThermalLoad(_BrenkoObject):

    class Distribution(Enum):
        CONSTANT = 0
        LINEAR = 1

    class CDef(Enum):
        """
        - **ABSOLUTE** - absolute, where the coordinate must lie between 0 and the length of the beam
        - **RELATIVE** - relative, where the coordinate must lie between 0 and 1
        """
        ABSOLUTE = 0
        RELATIVE = 1

    class Origin(Enum):
        """
        - **FROM_START** - position is measured from the beginning of the beam
        - **FROM_END** - position is measured from the end of the beam
        """
        FROM_START = 0
        FROM_END = 1

    def __init__(self, object_id: int, name: str, load_case: LoadCase, beam: Beam, distribution: Distribution,
                 delta: float, left_delta: float, right_delta: float, top_delta: float, bottom_delta: float,
                 position_start: float, position_end: float, c_def: CDef, origin: Origin):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_thermal_load`"""
        self.distribution: Distribution
        self.delta: float
        self.left_delta: float
        self.right_delta: float
        self.top_delta: float
        self.bottom_delta: float
        self.c_def: CDef
        self.position_start: float
        self.position_end: float
        self.origin: Origin
        ...

    @property
    def beam(self) -> Beam: ...

    @property
    def load_case(self) -> LoadCase: ...

    def _serialize(self) -> Dict[str, dict]: ...


class ThermalSurfaceLoad(_BrenkoObject):

    class Distribution(Enum):
        CONSTANT = 0
        LINEAR = 1

    def __init__(self, object_id: int, name: str, load_case: LoadCase, plane: Plane, delta: float = None,
                 top_delta: float = None, bottom_delta: float = None):
        """Do not use this __init__ directly, but create the object by :meth:`~.brenko.Model.create_thermal_surface_load`"""
        self.delta: Optional[float]
        self.top_delta: Optional[float]
        self.bottom_delta: Optional[float]
        ...

    def _serialize(self) -> Dict[str, dict]: ...
