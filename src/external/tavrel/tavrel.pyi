# lumora.external.tavrel: Tavrel models recorded as calls of the program's object model, and the
# analysis that replays them on a worker.

import base64
from abc import ABC, abstractmethod
from typing import List, Tuple, Any, Dict, Optional, Iterator, Union
from enum import Enum, auto
from io import BytesIO

from lumora.external.fenwix import Fenwix, _JobContent, _get_file_body
from lumora.core import File
from lumora.errors import ModelError


class TavrelAnalysis(Fenwix):
    """
    Perform an analysis using Tavrel on a third-party worker. To start an analysis call the method
    :meth:`~.Fenwix.execute`, with an appropriate timeout (in seconds). After execution, the results can be
    retrieved with :meth:`get_results`, the model file with :meth:`get_model_file` and the result file with
    :meth:`get_result_file`.

    Example:

    .. code-block:: python

        analysis = TavrelAnalysis(model, return_results=True, return_model=True)
        analysis.execute(timeout=10)
        results = analysis.get_results()
        model_file = analysis.get_model_file()
        result_file = analysis.get_result_file()

    Exceptions which can be raised during calculation:

        - :class:`~lumora.errors.ExecutionError`: generic error. Error message provides more information
    """

    def __init__(self, model: 'Model', *, return_results: bool = True, return_model: bool = False,
                 report_template: Union[BytesIO, File] = None):
        """
        :param model: Tavrel model
        :param return_results: If True, an analysis will be run and the result file is returned.
        :param return_model: If True, the model file is returned.
        :param report_template: (optional) report template that is added to Tavrel file
        """
        ...

    def _generate_job_content(self) -> _JobContent: ...

    def get_results(self) -> dict:
        """
        Retrieve the results (only if return_results = True). :meth:`~.Fenwix.execute` must be called first.

        The format of the returned dictionary is:

        .. code-block:: python

            {
                'Forces': {...},
                'Displacements': {...},
                'Sections': {...}
            }
        """
        ...

    def get_model_file(self, *, as_file: bool = False) -> Optional[Union[BytesIO, File]]:
        """
        Retrieve the model file (only if return_model = True). :meth:`~.Fenwix.execute` must be called first.

        :param as_file: return as BytesIO (default) or File
        """
        ...

    def get_result_file(self, *, as_file: bool = False) -> Optional[Union[BytesIO, File]]:
        """
        Retrieve the result file (only if return_results = True). :meth:`~.Fenwix.execute` must be called first.

        :param as_file: return as BytesIO (default) or File
        """
        ...


class _Point3D:

    def __init__(self, x: float, y: float, z: float) -> None: ...

    @classmethod
    def from_tuple(cls, xyz: Tuple[float, float, float]) -> '_Point3D': ...

    def serialize(self) -> dict: ...


class CircleArc:

    def __init__(self, center: Tuple[float, float, float], normal_vector: Tuple[float, float, float],
                 alpha: float) -> None:
        """
        Circular arc defined by its center, normal vector and angle. Used in various methods together with a
        start and an end point.

        :param center: (x, y, z) position [m] of the arc's center point.
        :param normal_vector: (x, y, z) component [m] of the arc plane's normal vector.
        :param alpha: signed angle [rad] of the arc, positive is counterclockwise, measured from the start point.
        """
        self.center: Tuple[float, float, float]
        self.normal_vector: Tuple[float, float, float]
        self.alpha: float
        ...

    def _serialize(self) -> dict: ...


class _InstructionList:

    def __init__(self) -> None: ...

    def add_function(self, name: str, parameters: Dict[str, Any]) -> None: ...

    def add_property(self, name: str, value: Any) -> None: ...

    def serialize(self) -> dict: ...


class Object(ABC):
    """
    Abstract base class of all Tavrel objects. Do not use this constructor directly: objects are created
    through the model (:class:`Model`).
    """

    def __init__(self, id_: int) -> None: ...

    @property
    def id(self) -> int:
        """Object id."""
        ...


class Reference(Object, ABC):
    """
    Do not use this constructor directly, create the object through the model (:class:`Model`).
    """

    class _Type(Enum):
        POINT = 1
        VECTOR = 2
        AXIS = 3
        PLANE = 4
        ANGLE = 5

    @property
    @abstractmethod
    def _type(self) -> _Type: ...

    @abstractmethod
    def _serialize(self) -> dict: ...


class _ReferencePoint(Reference):
    _type = Reference._Type.POINT

    def __init__(self, id_: int, x: float, y: float, z: float) -> None: ...

    def _serialize(self) -> dict: ...


class _ReferenceVector(Reference):
    _type = Reference._Type.VECTOR

    def __init__(self, id_: int, point_1: Tuple[float, float, float], point_2: Tuple[float, float, float]) -> None: ...

    def _serialize(self) -> dict: ...


class _ReferenceAxis(Reference):
    _type = Reference._Type.AXIS

    def __init__(self, id_: int, point_1: Tuple[float, float, float], point_2: Tuple[float, float, float]) -> None: ...

    def _serialize(self) -> dict: ...


class _ReferencePlane(Reference):
    _type = Reference._Type.PLANE

    def __init__(self, id_: int, point_1: Tuple[float, float, float], point_2: Tuple[float, float, float],
                 point_3: Tuple[float, float, float]) -> None: ...

    def _serialize(self) -> dict: ...


class _ReferenceAngle(Reference):
    _type = Reference._Type.ANGLE

    def __init__(self, id_: int, angle: float) -> None: ...

    def _serialize(self) -> dict: ...


class _ReferenceData:

    def __init__(self, point: _ReferencePoint = None, vector: _ReferenceVector = None, axis: _ReferenceAxis = None,
                 plane: _ReferencePlane = None, angle: _ReferenceAngle = None) -> None: ...

    def serialize(self) -> dict: ...


class Material(Object):
    """
    Do not use this constructor directly, create the object through the model (:class:`Model`).
    """

    class DesignCode(Enum):
        """National design code."""
        OTHER = 0
        HUNGARIAN_MSZ = 1
        EURO_CODE = 2
        ROMANIAN_STAS = 4
        DUTCH_NEN = 5
        GERMAN_DIN1045_1 = 6
        SWISS_SIA26X = 7
        EURO_CODE_GER = 8
        ITALIAN = 9
        EURO_CODE_AUSTRIAN = 10
        EURO_CODE_UK = 11
        EURO_CODE_NL = 12
        EURO_CODE_FIN = 13
        EURO_CODE_RO = 14
        EURO_CODE_HU = 15
        EURO_CODE_CZ = 16
        EURO_CODE_B = 17
        EURO_CODE_PL = 18
        EURO_CODE_DK = 19
        EURO_CODE_S = 20
        US = 21
        CA_NBCC = 22
        CA_ONTARIO = 23
        CA_BRIDGE = 24
        EURO_CODE_SK = 25

    def __init__(self, id_: int, name: str) -> None: ...

    @property
    def name(self) -> str:
        """Name of the material."""
        ...


class Node(Object):
    """
    Do not use this constructor directly, create the object through the model (:class:`Model`).
    """

    def __init__(self, id_: int, x: float, y: float, z: float) -> None: ...

    @property
    def x(self) -> float:
        """X-coordinate."""
        ...

    @property
    def y(self) -> float:
        """Y-coordinate."""
        ...

    @property
    def z(self) -> float:
        """Z-coordinate."""
        ...


class CrossSection(Object):
    """
    Do not use this constructor directly, create the object through the model (:class:`Model`).
    """

    class Process(Enum):
        """Manufacturing process."""
        OTHER = 0
        ROLLED = 1
        WELDED = 2
        COLD_FORMED = 3

    def __init__(self, id_: int, name: str) -> None: ...

    @property
    def name(self) -> str:
        """Name of the cross-section."""
        ...


class Line(Object):
    """
    Do not use this constructor directly, create the object through the model (:class:`Model`).
    """

    class _GeomType(Enum):
        STRAIGHT_LINE = 0
        CIRCLE_ARC = 1

    def __init__(self, id_: int, interface: 'LineInterface', node1: Node, node2: Node) -> None: ...

    @property
    def start_node(self) -> Node:
        """Start node of the line."""
        ...

    @property
    def end_node(self) -> Node:
        """End node of the line."""
        ...

    def define_as_beam(self, material: Material, css_start: CrossSection, css_end: CrossSection = None, *,
                       local_z_reference: Reference = None) -> 'Member':
        """
        Define the line as beam with given material and cross-section.

        :param material: material of the beam
        :param css_start: cross-section at start node of the beam
        :param css_end: cross-section at end node of the beam (default: css_start)
        :param local_z_reference: local z-reference of the beam, must be a reference vector (default: auto)
        """
        ...

    def split_by_number(self, n: int) -> None:
        """
        Split the line in 'n' equal parts.

        :param n: number of parts after the split
        """
        ...


class Member(Object):
    """
    Do not use this constructor directly, create the object through the model (:class:`Model`).
    """

    class _Type(Enum):
        BEAM = auto()
        RIB = auto()

    def __init__(self, line: Line, type_: _Type) -> None: ...


class Domain(Object):
    """
    Do not use this constructor directly, create the object through the model (:class:`Model`).
    """

    class SurfaceType(Enum):
        """Finite element type."""
        HOLE = 0
        MEMBRANE_STRESS = 1
        MEMBRANE_STRAIN = 2
        PLATE = 3
        SHELL = 4

    class MeshType(Enum):
        """Contour division method."""
        ADAPTIVE = 0
        UNIFORM = 1

    class MeshGeometry(Enum):
        """Mesh geometry type."""
        TRIANGLE = 0
        QUAD = 1
        MIXED = 2

    class EccentricityType(Enum):
        """Type of eccentricity."""
        CONSTANT = 1
        ONE_WAY = 2
        TWO_WAY = 3
        TOP_ALIGNED = 4
        BOTTOM_ALIGNED = 5

    def __init__(self, id_: int, interface: 'DomainInterface') -> None: ...

    def generate_mesh(self, mesh_geometry: MeshGeometry, mesh_size: float, *, mesh_type: MeshType = MeshType.UNIFORM,
                      fit_to_point_loads: float = None, fit_to_line_loads: float = None,
                      fit_to_surface_loads: float = None, quad_mesh_quality: int = 2) -> None:
        """
        Generate a mesh on the domain.

        :param mesh_geometry: mesh geometry type
        :param mesh_size: average mesh size [m]
        :param mesh_type: contour division method
        :param fit_to_point_loads: fit mesh to point loads (default: None -> no fitting)
        :param fit_to_line_loads: fit mesh to line loads (default: None -> no fitting)
        :param fit_to_surface_loads: fit mesh to surface loads (default: None -> no fitting)
        :param quad_mesh_quality: smoothing quality, 1 - 6
        """
        ...

    def set_eccentricity(self, eccentricity_type: EccentricityType, *, ecc_1: float = None,
                         p1: Tuple[float, float, float] = None, ecc_2: float = None,
                         p2: Tuple[float, float, float] = None, ecc_3: float = None,
                         p3: Tuple[float, float, float] = None) -> None:
        """
        Set eccentricity for the domain.

        :param eccentricity_type: type of eccentricity
        :param ecc_1: eccentricity [m] at reference point 1
        :param p1: (x, y, z) position [m] of reference point 1
        :param ecc_2: eccentricity [m] at reference point 2
        :param p2: (x, y, z) position [m] of reference point 2
        :param ecc_3: eccentricity [m] at reference point 3
        :param p3: (x, y, z) position [m] of reference point 3
        """
        ...


class NodeSupport(Object):
    """
    Do not use this constructor directly, create the object through the model (:class:`Model`).
    """


class LineSupport(Object):
    """
    Do not use this constructor directly, create the object through the model (:class:`Model`).
    """

    class NonLinearity(Enum):
        """Type of non-linear behavior."""
        LINEAR = 0
        TENSION_ONLY = 1
        COMPRESSION_ONLY = 2


class LoadCase(Object):
    """
    Do not use this constructor directly, create the object through the model (:class:`Model`).
    """

    class _Type(Enum):
        STANDARD = 0

    def __init__(self, id_: int, name: str) -> None: ...

    @property
    def name(self) -> str:
        """Name of the load case."""
        ...


class Load(Object):
    """
    Do not use this constructor directly, create the object through the model (:class:`Model`).
    """

    class DistributionType(Enum):
        GLOBAL = 0
        LOCAL = 1
        PROJECTED = 2

    class SurfaceDistributionType(Enum):
        SURFACE = 0
        PROJECTED = 1

    class System(Enum):
        GLOBAL = 0
        LOCAL = 1
        REFERENCE = 2

    class _LoadDistributionType(Enum):
        CONSTANT = 0
        LINEAR = 1

    class Axis(Enum):
        X = 0
        Y = 1
        Z = 2
        XX = 3
        YY = 4
        ZZ = 5


class LoadCombination(Object):
    """
    Do not use this constructor directly, create the object through the model (:class:`Model`).
    """

    class Type(Enum):
        OTHER = 0
        SLS_1 = 1
        SLS_CHAR = 1
        SLS_2 = 2
        SLS_FREQ = 2
        SLS_3 = 3
        SLS_QUASI = 3
        ULS_1 = 4
        ULS = 4
        ULS_2 = 5
        ULS_SEISMIC = 5
        ULS_3 = 6
        ULS_EXCEPTIONAL = 6
        ULS_ALL = 7
        ULS_AB = 8
        ULS_A = 9
        ULS_B = 10
        ULS_ALL_AB = 11
        ULS_A1 = 12
        ULS_A2 = 13
        ULS_A3 = 14
        ULS_A4 = 15
        ULS_A5 = 16
        ULS_A6 = 17
        ULS_A7 = 18
        ULS_A8 = 19

    def __init__(self, id_: int, name: str) -> None: ...

    @property
    def name(self) -> str:
        """Name of the load combination."""
        ...


class _Calculation(Object):
    """
    Do not use this constructor directly, create the object through the model (:class:`Model`).
    """

    class UserInteraction(Enum):
        USER_INTERACTION = 0
        AUTO_CORRECT = 1
        NO_AUTO_CORRECT = 2
        AUTO_CORRECT_NO_SHOW = 3
        NO_AUTO_CORRECT_NO_SHOW = 4


class Section(Object):
    """
    Do not use this constructor directly, create the object through the model (:class:`Model`).
    """

    class _Type(Enum):
        PLANE = 0
        SEGMENT = 1

    def __init__(self, id_: int, interface: 'SectionInterface', name: str) -> None: ...

    @property
    def name(self) -> str:
        """Name of the section."""
        ...


class _Interface(ABC):

    def __init__(self) -> None: ...

    @abstractmethod
    def __contains__(self, o: object) -> bool: ...

    @abstractmethod
    def __getitem__(self, i: int): ...

    @abstractmethod
    def __iter__(self): ...

    @abstractmethod
    def __len__(self) -> int: ...

    def _serialize(self) -> dict: ...


class ReferenceInterface(_Interface):
    """
    Do not use this constructor directly, use :attr:`Model.references` instead.
    """

    def __contains__(self, o: object) -> bool: ...

    def __getitem__(self, i: int) -> Reference: ...

    def __iter__(self) -> Iterator[Reference]: ...

    def __len__(self) -> int: ...

    def create_point(self, x: float, y: float, z: float) -> Reference:
        """
        Create a reference point.

        :param x: x-position [m]
        :param y: y-position [m]
        :param z: z-position [m]
        """
        ...

    def create_vector(self, point_1: Tuple[float, float, float], point_2: Tuple[float, float, float]) -> Reference:
        """
        Create a reference vector.

        :param point_1: (x, y, z) position [m] of the start point
        :param point_2: (x, y, z) position [m] of the end point
        """
        ...

    def create_axis(self, point_1: Tuple[float, float, float], point_2: Tuple[float, float, float]) -> Reference:
        """
        Create a reference axis.

        :param point_1: (x, y, z) position [m] of the start point
        :param point_2: (x, y, z) position [m] of the end point
        """
        ...

    def create_plane(self, point_1: Tuple[float, float, float], point_2: Tuple[float, float, float],
                     point_3: Tuple[float, float, float]) -> Reference:
        """
        Create a reference plane.

        :param point_1: (x, y, z) position [m] of point 1
        :param point_2: (x, y, z) position [m] of point 2
        :param point_3: (x, y, z) position [m] of point 3
        """
        ...

    def create_angle(self, angle: float) -> Reference:
        """
        Create a reference angle.

        :param angle: angle [rad]
        """
        ...

    def _add_reference(self, reference: Reference) -> None: ...


class MaterialInterface(_Interface):
    """
    Do not use this constructor directly, use :attr:`Model.materials` instead.
    """

    def __contains__(self, o: object) -> bool: ...

    def __getitem__(self, i: int) -> Material: ...

    def __iter__(self) -> Iterator[Material]: ...

    def __len__(self) -> int: ...

    def create_concrete_eurocode(self, *, e_x: float, e_y: float = None, e_z: float = None, nu_x: float,
                                 nu_y: float = None, nu_z: float = None, alpha_x: float = 0.0, alpha_y: float = None,
                                 alpha_z: float = None, rho: float, f_ck: float, gamma_c: float, alpha_cc: float,
                                 phi_t: float = 0.0, material_code: str = None, name: str = None) -> Material:
        """
        Create a concrete material according to the Eurocode.

        :param e_x: Young's modulus of elasticity [kN/m2] in local x-direction
        :param e_y: Young's modulus of elasticity [kN/m2] in local y-direction (default: e_x)
        :param e_z: Young's modulus of elasticity [kN/m2] in local z-direction (default: e_x)
        :param nu_x: Poisson's ratio [-] in local x-direction (0 <= nu <= 0.5)
        :param nu_y: Poisson's ratio [-] in local y-direction (0 <= nu <= 0.5) (default: nu_x)
        :param nu_z: Poisson's ratio [-] in local z-direction (0 <= nu <= 0.5) (default: nu_x)
        :param alpha_x: thermal expansion coefficient [1/C] in local x-direction
        :param alpha_y: thermal expansion coefficient [1/C] in local y-direction (default: alpha_x)
        :param alpha_z: thermal expansion coefficient [1/C] in local z-direction (default: alpha_x)
        :param rho: density [kg/m3]
        :param f_ck: characteristic compressive cylinder strength [kN/m2] at 28 days
        :param gamma_c: safety factor [-]
        :param alpha_cc: concrete strength-reduction factor for sustained loading [-]
        :param phi_t: creeping factor [-]
        :param material_code: material code name, as shown in the Tavrel interface (default: auto)
        :param name: material name, as shown in the Tavrel interface (default: auto)
        """
        ...

    def add_from_catalog(self, name: str, national_design_code: Material.DesignCode) -> Material:
        """
        Add a material from the catalog.

        :param name: name of the material to be added; must exist in the corresponding national design code
        :param national_design_code: national design code in which the material with given name resides
        """
        ...


class NodeInterface(_Interface):
    """
    Do not use this constructor directly, use :attr:`Model.nodes` instead.
    """

    def __contains__(self, o: object) -> bool: ...

    def __getitem__(self, i: int) -> Node: ...

    def __iter__(self) -> Iterator[Node]: ...

    def __len__(self) -> int: ...

    def create(self, x: float, y: float, z: float) -> Node:
        """
        Create a node.

        :param x: x-position [m]
        :param y: y-position [m]
        :param z: z-position [m]
        """
        ...


class CrossSectionInterface(_Interface):
    """
    Do not use this constructor directly, use :attr:`Model.cross_sections` instead.
    """

    def __contains__(self, o: object) -> bool: ...

    def __getitem__(self, i: int) -> CrossSection: ...

    def __iter__(self) -> Iterator[CrossSection]: ...

    def __len__(self) -> int: ...

    def create_circular(self, diameter: float, *, name: str = None) -> CrossSection:
        """
        Create a circular cross-section.

        :param diameter: diameter [m] of the cross-section
        :param name: name of the cross-section, must be unique (default: auto)
        """
        ...

    def create_rectangular(self, width: float, height: float, *,
                           process: CrossSection.Process = CrossSection.Process.OTHER,
                           name: str = None) -> CrossSection:
        """
        Create a rectangular cross-section.

        :param width: width [m] of the cross-section
        :param height: height [m] of the cross-section
        :param process: process of the cross-section
        :param name: name of the cross-section, must be unique (default: auto)
        """
        ...


class LineInterface(_Interface):
    """
    Do not use this constructor directly, use :attr:`Model.lines` instead.
    """

    def __contains__(self, o: object) -> bool: ...

    def __getitem__(self, i: int) -> Line: ...

    def __iter__(self) -> Iterator[Line]: ...

    def __len__(self) -> int: ...

    def __init__(self) -> None: ...

    def create(self, start_node: Node, end_node: Node, circle_arc: CircleArc = None) -> Line:
        """
        Create a line between start and end node.

        :param start_node: start node
        :param end_node: end node
        :param circle_arc: circular arc between the nodes (default: None -> straight line)
        """
        ...

    def define_as_beam(self, line: Line, material: Material, css_start: CrossSection, css_end: CrossSection = None, *,
                       local_z_reference: Reference = None) -> Member:
        """
        Define a line as beam with given material and cross-section.

        :param line: line to define as beam
        :param material: material of the beam
        :param css_start: cross-section at start node of the beam
        :param css_end: cross-section at end node of the beam (default: css_start)
        :param local_z_reference: local z-reference of the beam, must be a reference vector (default: auto)
        """
        ...

    def split_by_number(self, line: Line, n: int) -> None:
        """
        Split a line in 'n' equal parts.

        :param line: line to split
        :param n: number of parts after the split
        """
        ...

    def _set_reference(self, line: Line, reference: Reference) -> None: ...


class DomainInterface(_Interface):
    """
    Do not use this constructor directly, use :attr:`Model.domains` instead.
    """

    def __contains__(self, o: object) -> bool: ...

    def __getitem__(self, i: int) -> Domain: ...

    def __iter__(self) -> Iterator[Domain]: ...

    def __len__(self) -> int: ...

    def create(self, lines: List[Line], *, surface_type: Domain.SurfaceType, thickness: float,
               material: Material) -> Domain:
        """
        Create a domain from given lines.

        :param lines: lines to create the domain from; lines must form a closed loop!
        :param surface_type: finite element surface type
        :param thickness: thickness [m] of the surface
        :param material: material of the surface
        """
        ...

    def generate_mesh_on_domains(self, domains: List[Domain], mesh_geometry: Domain.MeshGeometry, mesh_size: float,
                                 *, mesh_type: Domain.MeshType = Domain.MeshType.UNIFORM,
                                 fit_to_point_loads: float = None, fit_to_line_loads: float = None,
                                 fit_to_surface_loads: float = None, quad_mesh_quality: int = 2) -> None:
        """
        Generate a mesh on one or more domains.

        :param domains: domain(s) to generate the mesh on
        :param mesh_geometry: mesh geometry type
        :param mesh_size: average mesh size [m]
        :param mesh_type: contour division method
        :param fit_to_point_loads: fit mesh to point loads (default: None -> no fitting)
        :param fit_to_line_loads: fit mesh to line loads (default: None -> no fitting)
        :param fit_to_surface_loads: fit mesh to surface loads (default: None -> no fitting)
        :param quad_mesh_quality: smoothing quality, 1 - 6
        """
        ...

    def set_eccentricity(self, domain: Domain, eccentricity_type: Domain.EccentricityType, *, ecc_1: float = None,
                         p1: Tuple[float, float, float] = None, ecc_2: float = None,
                         p2: Tuple[float, float, float] = None, ecc_3: float = None,
                         p3: Tuple[float, float, float] = None) -> None:
        """
        Set eccentricity for a domain.

        :param domain: domain to set the eccentricity of
        :param eccentricity_type: type of eccentricity
        :param ecc_1: eccentricity [m] at reference point 1
        :param p1: (x, y, z) position [m] of reference point 1
        :param ecc_2: eccentricity [m] at reference point 2
        :param p2: (x, y, z) position [m] of reference point 2
        :param ecc_3: eccentricity [m] at reference point 3
        :param p3: (x, y, z) position [m] of reference point 3
        """
        ...


class NodeSupportInterface(_Interface):
    """
    Do not use this constructor directly, use :attr:`Model.node_supports` instead.
    """

    def __contains__(self, o: object) -> bool: ...

    def __getitem__(self, i: int) -> NodeSupport: ...

    def __iter__(self) -> Iterator[NodeSupport]: ...

    def __len__(self) -> int: ...

    def __init__(self, lines: LineInterface): ...

    def _find_node_member(self, node: Node) -> Member: ...

    def create_relative_to_member(self, node: Node, *, stiffness_x: float = 0.0, stiffness_y: float = 0.0,
                                  stiffness_z: float = 0.0, stiffness_xx: float = 0.0, stiffness_yy: float = 0.0,
                                  stiffness_zz: float = 0.0, resistance_x: float = 0.0, resistance_y: float = 0.0,
                                  resistance_z: float = 0.0, resistance_xx: float = 0.0, resistance_yy: float = 0.0,
                                  resistance_zz: float = 0.0,
                                  non_linearity_x: LineSupport.NonLinearity = LineSupport.NonLinearity.LINEAR,
                                  non_linearity_y: LineSupport.NonLinearity = LineSupport.NonLinearity.LINEAR,
                                  non_linearity_z: LineSupport.NonLinearity = LineSupport.NonLinearity.LINEAR,
                                  non_linearity_xx: LineSupport.NonLinearity = LineSupport.NonLinearity.LINEAR,
                                  non_linearity_yy: LineSupport.NonLinearity = LineSupport.NonLinearity.LINEAR,
                                  non_linearity_zz: LineSupport.NonLinearity = LineSupport.NonLinearity.LINEAR
                                  ) -> NodeSupport:
        """
        Create a nodal support, relative to the member's local coordinate system.

        :param node: node to create the support on; must be an end point of a member of type beam or rib
        :param stiffness_x: translational stiffness [kN/m] in local x-direction
        :param stiffness_y: translational stiffness [kN/m] in local y-direction
        :param stiffness_z: translational stiffness [kN/m] in local z-direction
        :param stiffness_xx: rotational stiffness [kNm/rad] around local x-axis
        :param stiffness_yy: rotational stiffness [kNm/rad] around local y-axis
        :param stiffness_zz: rotational stiffness [kNm/rad] around local z-axis
        :param resistance_x: translational resistance [kN/m] in local x-direction
        :param resistance_y: translational resistance [kN/m] in local y-direction
        :param resistance_z: translational resistance [kN/m] in local z-direction
        :param resistance_xx: rotational resistance [kNm/m] around local x-axis
        :param resistance_yy: rotational resistance [kNm/m] around local y-axis
        :param resistance_zz: rotational resistance [kNm/m] around local z-axis
        :param non_linearity_x: translational non-linear behavior in local x-direction
        :param non_linearity_y: translational non-linear behavior in local y-direction
        :param non_linearity_z: translational non-linear behavior in local z-direction
        :param non_linearity_xx: rotational non-linear behavior around local x-axis
        :param non_linearity_yy: rotational non-linear behavior around local y-axis
        :param non_linearity_zz: rotational non-linear behavior around local z-axis
        """
        ...


class LineSupportInterface(_Interface):
    """
    Do not use this constructor directly, use :attr:`Model.line_supports` instead.
    """

    def __contains__(self, o: object) -> bool: ...

    def __getitem__(self, i: int) -> LineSupport: ...

    def __iter__(self) -> Iterator[LineSupport]: ...

    def __len__(self) -> int: ...

    def create_on_member(self, member: Member, k_x: float, k_y: float, k_z: float, *,
                         non_linearity_x: LineSupport.NonLinearity = LineSupport.NonLinearity.LINEAR,
                         non_linearity_y: LineSupport.NonLinearity = LineSupport.NonLinearity.LINEAR,
                         non_linearity_z: LineSupport.NonLinearity = LineSupport.NonLinearity.LINEAR,
                         resistance_fx: float = 0.0, resistance_fy: float = 0.0,
                         resistance_fz: float = 0.0) -> LineSupport:
        """
        Create a line support on a member (beam), in the member's coordinate system.

        :param member: member (beam) to create the line support on
        :param k_x: stiffness [kN/m/m] in local x-direction
        :param k_y: stiffness [kN/m/m] in local y-direction
        :param k_z: stiffness [kN/m/m] in local z-direction
        :param non_linearity_x: non-linear behavior in local x-direction
        :param non_linearity_y: non-linear behavior in local y-direction
        :param non_linearity_z: non-linear behavior in local z-direction
        :param resistance_fx: resistance [kN/m] in local x-direction
        :param resistance_fy: resistance [kN/m] in local y-direction
        :param resistance_fz: resistance [kN/m] in local z-direction
        """
        ...


class LoadCaseInterface(_Interface):
    """
    Do not use this constructor directly, use :attr:`Model.load_cases` instead.
    """

    def __contains__(self, o: object) -> bool: ...

    def __getitem__(self, i: int) -> LoadCase: ...

    def __iter__(self) -> Iterator[LoadCase]: ...

    def __len__(self) -> int: ...

    def create(self, name: str = None) -> LoadCase:
        """
        Create a load case.

        :param name: name of the load case (default: auto)
        """
        ...


class LoadInterface(_Interface):
    """
    Do not use this constructor directly, use :attr:`Model.loads` instead.
    """

    def __contains__(self, o: object) -> bool: ...

    def __getitem__(self, i: int) -> Load: ...

    def __iter__(self) -> Iterator[Load]: ...

    def __len__(self) -> int: ...

    def create_domain_linear(self, load_case: LoadCase, domain: Domain, load: Tuple[float, float, float], *,
                             component: Load.Axis, point_1: Tuple[float, float, float],
                             point_2: Tuple[float, float, float], point_3: Tuple[float, float, float],
                             distribution_type: Load.DistributionType = Load.DistributionType.GLOBAL,
                             load_on_hole: bool = False) -> Load:
        """
        Create a linear distributed load on a domain.

        :param load_case: load case to add the load to
        :param domain: domain to create the load on
        :param load: magnitude of the load at (point_1, point_2, point_3) [kN]
        :param component: direction of the load (X, Y and Z only)
        :param point_1: (x, y, z) position [m] of reference point 1
        :param point_2: (x, y, z) position [m] of reference point 2
        :param point_3: (x, y, z) position [m] of reference point 3
        :param distribution_type: distribution type
        :param load_on_hole: apply load on hole (default: False -> loads disappear on holes)
        """
        ...

    def create_domain_constant(self, load_case: LoadCase, domain: Domain, load: Tuple[float, float, float], *,
                               distribution_type: Load.SurfaceDistributionType = Load.SurfaceDistributionType.SURFACE,
                               system: Load.System = Load.System.GLOBAL) -> Load:
        """
        Create a constant distributed load on a domain.

        :param load_case: load case to add the load to
        :param domain: domain to create the load on
        :param load: magnitude of the load (x, y, z) [kN]
        :param distribution_type: distribution type
        :param system: coordinate system
        """
        ...

    def create_domain_self_weight(self, load_case: LoadCase, domain: Domain) -> Load:
        """
        Create a self-weight load on a domain.

        :param load_case: load case to add the load to
        :param domain: domain to create the load on
        """
        ...

    def create_beam_self_weight(self, load_case: LoadCase, member: Member) -> Load:
        """
        Create a self-weight load on a member (beam).

        :param load_case: load case to add the load to
        :param member: member to create the load on
        """
        ...


class LoadCombinationInterface(_Interface):
    """
    Do not use this constructor directly, use :attr:`Model.load_combinations` instead.
    """

    def __contains__(self, o: object) -> bool: ...

    def __getitem__(self, i: int) -> LoadCombination: ...

    def __iter__(self) -> Iterator[LoadCombination]: ...

    def __len__(self) -> int: ...

    def create(self, combination_type: LoadCombination.Type, load_case_factors: Dict[LoadCase, float], *,
               name: str = None) -> LoadCombination:
        """
        Create a load combination from given load cases and factors.

        :param combination_type: load combination type
        :param load_case_factors: factorised load cases {load case: factor}
        :param name: name of the load combination (default: auto)
        """
        ...


class SectionInterface(_Interface):
    """
    Do not use this constructor directly, use :attr:`Model.sections` instead.
    """

    def __contains__(self, o: object) -> bool: ...

    def __getitem__(self, i: int) -> Section: ...

    def __iter__(self) -> Iterator[Section]: ...

    def __len__(self) -> int: ...

    def create(self, start_point: Tuple[float, float, float], end_point: Tuple[float, float, float],
               normal_vector: Tuple[float, float, float], *, name: str = None) -> Section:
        """
        Create a section (segment) from coordinates, to obtain results from.

        :param start_point: (x, y, z) position [m] of the start point
        :param end_point: (x, y, z) position [m] of the end point
        :param normal_vector: (x, y, z) components [m] of the normal vector of the section plane
        :param name: name of the section (default: auto)
        """
        ...


class ResultInterface:

    def __init__(self, nodes: NodeInterface, node_supports: NodeSupportInterface, lines: LineInterface,
                 sections: SectionInterface) -> None: ...

    def nodal_displacements(self, nodes: List[Node] = None, *, by_load_case: bool = True) -> None:
        """
        Request nodal displacements for all load cases or combinations.

        :param nodes: nodes to request the results for (default: all nodes)
        :param by_load_case: True to get result on all load cases; False to get results on all load combinations.
        """
        ...

    def nodal_support_forces(self, node_supports: List[NodeSupport] = None, *, by_load_case: bool = True) -> None:
        """
        Request nodal support forces for all load cases or combinations.

        :param node_supports: node supports to request the results for (default: all node supports)
        :param by_load_case: True to get result on all load cases; False to get results on all load combinations.
        """
        ...

    def line_forces(self, members: List[Member] = None, *, by_load_case: bool = True) -> None:
        """
        Request line forces for all load cases or combinations.

        :param members: members to request the results for (default: all members)
        :param by_load_case: True to get result on all load cases; False to get results on all load combinations.
        """
        ...

    def section_surface_forces(self, sections: List[Section], cases: List[LoadCombination],
                               chain_index: int = 1) -> None:
        """
        Request section chain's surface forces for given load combinations.

        :param sections: sections to request the results for (None: all sections)
        :param cases: load combinations to request the results for
        :param chain_index: index of the segment chain to request the results for
        """
        ...

    def section_surface_stresses(self, sections: List[Section], cases: List[LoadCombination],
                                 chain_index: int = 1) -> None:
        """
        Request section chain's surface stresses for given load combinations.

        :param sections: sections to request the results for (None: all sections)
        :param cases: load combinations to request the results for
        :param chain_index: index of the segment chain to request the results for
        """
        ...

    def _serialize(self) -> dict: ...


class _CalculationInterface:

    def __init__(self) -> None: ...

    def create_linear_analysis(self) -> None: ...

    def _serialize(self) -> dict: ...


class Model:

    def __init__(self) -> None:
        """
        Tavrel model, which can be used as input of the :class:`TavrelAnalysis`.

        Objects are created and modified through the methods of their interfaces only. The properties of this model
        give the available interfaces.

        Every interface offers these basic actions (shown for the nodes interface):

        .. code-block:: python

            nodes = list(model.nodes)  # conversion to a list of nodes
            node = model.nodes[1]  # indexing: one node
            nodes = model.nodes[1:3]  # slicing: a list of nodes
            for node in model.nodes:  # iteration over the nodes
                ...
            n = len(model.nodes)  # length: the number of nodes
            node in model.nodes  # containment check: True or False

        Example:

        .. code-block:: python

            model = Model()
            material = model.materials.add_from_catalog('C12/15', Material.DesignCode.EURO_CODE)
            cross_section = model.cross_sections.create_rectangular(0.01, 0.01)
            node_1 = model.nodes.create(0, 0, 0)
            node_2 = model.nodes.create(1, 0, 0)
            beam = model.lines.create(node_1, node_2).define_as_beam(material, cross_section)
            model.node_supports.create_relative_to_member(node_1, stiffness_x=1e10, stiffness_y=1e10,
                                                          stiffness_z=1e10, stiffness_xx=1e10, stiffness_yy=1e10,
                                                          stiffness_zz=1e10)
            load_case = model.load_cases.create()
            model.loads.create_beam_self_weight(load_case, beam)
            model.results.nodal_displacements([node_2])
        """
        ...

    @property
    def references(self) -> ReferenceInterface:
        """Interface for creating reference points, vectors, axes, planes and angles."""
        ...

    @property
    def materials(self) -> MaterialInterface:
        """Interface for creating materials."""
        ...

    @property
    def nodes(self) -> NodeInterface:
        """Interface for creating nodes."""
        ...

    @property
    def cross_sections(self) -> CrossSectionInterface:
        """Interface for creating cross-sections."""
        ...

    @property
    def lines(self) -> LineInterface:
        """Interface for creating lines, beams, etc."""
        ...

    @property
    def domains(self) -> DomainInterface:
        """Interface for creating domains."""
        ...

    @property
    def node_supports(self) -> NodeSupportInterface:
        """Interface for creating node supports."""
        ...

    @property
    def line_supports(self) -> LineSupportInterface:
        """Interface for creating line supports."""
        ...

    @property
    def load_cases(self) -> LoadCaseInterface:
        """Interface for creating load cases."""
        ...

    @property
    def loads(self) -> LoadInterface:
        """Interface for creating loads."""
        ...

    @property
    def load_combinations(self) -> LoadCombinationInterface:
        """Interface for creating load combinations."""
        ...

    @property
    def sections(self) -> SectionInterface:
        """Interface for creating sections, on which results can be obtained."""
        ...

    @property
    def results(self) -> ResultInterface:
        """Interface for requesting results from the worker (only requested results will be returned)."""
        ...

    def _serialize(self) -> dict: ...
