# lumora.geometry: the module's whole Python interface, in the order of its namespace. Each
# body is C++, registered under the function's qualified name in the file of its class group.
# Docstrings are exact texts: their continuation lines start at the left margin on purpose.

import copy
import logging
import math
import uuid
import warnings
from abc import abstractmethod, ABC
from itertools import tee
from typing import Iterator, TextIO, Dict, List, Optional, Tuple, TypeVar, Union, cast, Sequence, Any

from lumora.core import Color, ISCLOSE_ATOL, ISCLOSE_RTOL, File, _removed_argument_deprecation

# numpy and the mesh library may warn while they load: those warnings are discarded, and the
# caller's warning settings are restored afterwards, also when an import fails.
with warnings.catch_warnings():
    warnings.simplefilter("ignore")
    import numpy as np
    from lumora._vendor import trimesh

trimesh_logger = logging.getLogger("trimesh")
logger = logging.getLogger("lumora")
T = TypeVar("T")


class Vector:
    """A 3-dimensional vector in space.

The following operations are supported:

- Negation

  .. code-block:: python

     v1 = Vector(1, 2, 3)
     v2 = -v1  # results in Vector(-1, -2, -3)

- Addition

  .. code-block:: python

     v1 = Vector(1, 2, 3)
     v2 = Vector(1, 2, 3)
     v3 = v1 + v2  # results in Vector(2, 4, 6)

- Subtraction

  .. code-block:: python

     v1 = Vector(1, 2, 3)
     v2 = Vector(1, 2, 3)
     v3 = v1 - v2  # results in Vector(0, 0, 0)

- (Reverse) multiplication

  .. code-block:: python

     v1 = Vector(1, 2, 3)
     v2 = v1 * 3  # results in Vector(3, 6, 9)
     v3 = 3 * v1  # results in Vector(3, 6, 9)

- Dot product

  .. code-block:: python

     v1 = Vector(1, 2, 3)
     v2 = Vector(1, 2, 3)
     v3 = v1.dot(v2)  # results in 14

- Cross product

  .. code-block:: python

     v1 = Vector(1, 0, 0)
     v2 = Vector(0, 1, 0)
     v3 = v1.cross(v2)  # results in Vector(0, 0, 1)
"""
    __slots__ = ("x", "y", "z", "__dict__", "__weakref__")

    def __init__(self, x: float, y: float, z: float = 0.0):
        """
:param x: X-coordinate.
:param y: Y-coordinate.
:param z: Z-coordinate (default: 0).
"""
        ...

    def __getitem__(self, index: int) -> float: ...

    def __iter__(self) -> Iterator[float]: ...

    def __eq__(self, other: Any) -> bool: ...

    def __repr__(self) -> str: ...

    def __neg__(self) -> 'Vector': ...

    def __add__(self, other: 'Vector') -> 'Vector': ...

    def __sub__(self, other: 'Vector') -> 'Vector': ...

    def __mul__(self, other: float) -> 'Vector': ...

    def __rmul__(self, other: float) -> 'Vector': ...

    @property
    def squared_magnitude(self) -> float:
        """Vector magnitude without square root; faster than magnitude."""
        ...

    @property
    def magnitude(self) -> float:
        """Magnitude of the Vector."""
        ...

    @property
    def coordinates(self) -> Tuple[float, float, float]:
        """Coordinates of the Vector as tuple (X, Y, Z)."""
        ...

    def normalize(self) -> 'Vector':
        """Return the normalized vector (with unit length).

:raises ValueError: if vector is a null-vector.
"""
        ...

    def dot(self, other: 'Vector') -> float:
        """Scalar product of two vectors.

:param other: Second Vector
"""
        ...

    def cross(self, other: 'Vector') -> 'Vector':
        """Vector product of two vectors.

:param other: Second Vector
"""
        ...

    def __getstate__(self): ...

    def __setstate__(self, state): ...


class _GLTF:
    @staticmethod
    def add_geometry_to_scene(scene: trimesh.Scene, geometry: trimesh.parent.Geometry3D, *,
                              name: str, transform: np.ndarray = None) -> str:
        """ Method to add geometry to an existing scene. """
        ...

    @classmethod
    def to_gltf(cls, *objects: 'TransformableObject') -> File: ...


class Material:
    def __init__(self, name: str, density: float = None, price: float = None, *,
                 threejs_type: str = 'MeshStandardMaterial', threejs_roughness: float = 0.7,
                 threejs_metalness: float = 0.8, threejs_opacity: float = 1.0,
                 color: Color = Color(221, 221, 221)):
        """
:param name:
:param density:
:param price:
:param threejs_type: Legacy, no longer used.
:param threejs_roughness: Between 0 - 1 where closer to 1 gives the material a rough texture.
:param threejs_metalness: Between 0 - 1 where closer to 1 gives the material a shiny metal look.
:param threejs_opacity: Between 0 - 1 where closer to 0 makes the material less visible.
:param color:
"""
        self.uuid: uuid.UUID
        self.color: Color
        ...

    @property
    def name(self) -> str: ...

    @property
    def density(self) -> Optional[float]: ...

    @density.setter
    def density(self, value: float) -> None: ...

    @property
    def price(self) -> Optional[float]: ...

    @price.setter
    def price(self, value: float) -> None: ...

    def _to_trimesh(self) -> trimesh.visual.TextureVisuals: ...


class TransformableObject(ABC):
    def __init__(self): ...

    def translate(self,
                  translation_vector: Union[Vector, Tuple[float, float, float]]) -> 'TransformableObject':
        """Translate an object along a translation vector.

:param translation_vector: Vector along which translation is to be performed.
"""
        ...

    def rotate(self, angle: float, direction: Union[Vector, Tuple[float, float, float]],
               point: Union['Point', Tuple[float, float, float]] = None) -> 'TransformableObject':
        """Rotate an object along an axis (direction) by an angle. Direction will follow right hand rule.

:param angle: Angle of desired rotation in radians.
:param direction: Vector along which rotation is to be performed.
:param point: Rotation point.
"""
        ...

    def mirror(self, point: Union['Point', Tuple[float, float, float]],
               normal: Union[Vector, Tuple[float, float, float]]) -> 'TransformableObject':
        """Mirror an object on a plane defined by a point and normal vector.

:param point: Point within the mirror plane.
:param normal: Normal vector of the mirror plane.
"""
        ...

    def scale(self,
              scaling_vector: Union[Vector, Tuple[float, float, float]]) -> 'TransformableObject':
        """Scale an object along a scaling vector.

:param scaling_vector: Vector along which scaling is to be performed.
"""
        ...

    @property
    @abstractmethod
    def _name(self) -> str: ...

    @abstractmethod
    def _to_trimesh(self) -> trimesh.parent.Geometry3D: ...


class Group(TransformableObject):
    def __init__(self, objects: Sequence[TransformableObject]):
        """
:param objects: Objects that are part of the group.
"""
        ...

    def add(self, objects: Union[list, tuple, TransformableObject]) -> None: ...

    @property
    def children(self) -> List[TransformableObject]: ...

    def duplicate(self) -> 'Group': ...

    @property
    def _name(self) -> str: ...

    def _to_trimesh(self) -> trimesh.parent.Geometry3D: ...


class Point:
    """A point object instantiated by means of 3-dimensional coordinates X, Y, and Z. It forms a basis
of many structural 2D and 3D objects.

Example:

.. code-block:: python

   point_1 = Point(1, 2)  # create a 2D point (z=0)
   point_2 = Point(1, 2, 3)  # create a 3D point
"""
    __slots__ = ("_x", "_y", "_z", "__dict__", "__weakref__")

    def __init__(self, x: float, y: float, z: float = 0.0):
        """
:param x: X-coordinate.
:param y: Y-coordinate.
:param z: Z-coordinate (default: 0).
:raises TypeError: if the point is instantiated with a None value.
"""
        ...

    def __getitem__(self, index: int) -> float: ...

    def __iter__(self) -> Iterator[float]: ...

    def __eq__(self, other: Any) -> bool: ...

    def __repr__(self) -> str: ...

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

    @property
    def coordinates(self) -> np.ndarray:
        """Coordinates of the Point as array (X, Y, Z)."""
        ...

    def copy(self) -> 'Point':
        """Returns a deep copy of the object."""
        ...

    def coincides_with(self, other: 'Point') -> bool:
        """Given another Point object, this method determines whether the two points coincide."""
        ...

    def vector_to(self, point: Union['Point', Tuple[float, float, float]]) -> Vector:
        """Vector pointing from self to point.

Example:

.. code-block:: python

   point_1 = Point(1, 2, 3)
   point_2 = Point(0, 0, 0)
   point_1.vector_to(point_2)  # results in Vector(-1, -2, -3)
   point_1.vector_to((0, 0, 0))  # short notation
"""
        ...

    def get_local_coordinates(self, local_origin: Union['Point', Tuple[float, float, float]],
                              spherical: bool = False) -> np.ndarray:
        """Method to determine the local coordinates of the current Point with respect to a 'local origin'.

:param local_origin: Point or tuple of three floats representing the local origin.
:param spherical: True to return the local coordinates as spherical coordinates (r, theta, phi).
"""
        ...

    def __getstate__(self): ...

    def __setstate__(self, state): ...


class Line(TransformableObject):
    def __init__(self, start_point: Union[Point, Tuple[float, float, float]],
                 end_point: Union[Point, Tuple[float, float, float]], *,
                 color: Color = Color.black()):
        """
:param start_point: Start point of the line (cannot coincide with end_point).
:param end_point: End point of the line (cannot coincide with start_point).
:param color: Visualization color.

    .. versionadded:: 13.5.0
"""
        self.color: Color
        ...

    @property
    def _name(self) -> str: ...

    def __getitem__(self, index: int) -> Point: ...

    def __iter__(self) -> Iterator[Point]: ...

    def __eq__(self, other: Any) -> bool: ...

    @property
    def start_point(self) -> Point:
        """Start point of the line."""
        ...

    @property
    def end_point(self) -> Point:
        """End point of the line."""
        ...

    @property
    def length(self) -> float:
        """Length of the line."""
        ...

    def direction(self, normalize: bool = True) -> Vector:
        """Direction vector between start and end point.

:param normalize: True to return a unit vector.
"""
        ...

    def collinear(self, point: Union[Point, Tuple[float, float, float]]) -> bool:
        """Returns True if point is collinear (in line) with Line, else False."""
        ...

    def project_point(self, point: Union[Point, Tuple[float, float, float]]) -> Point:
        """Project the point on the (unbounded) line."""
        ...

    def distance_to_point(self, point: Union[Point, Tuple[float, float, float]]) -> float:
        """Calculate the minimal distance between the (unbounded) line and the point."""
        ...

    @property
    def length_vector(self) -> np.ndarray:
        """Vector between end and start point, not normalized."""
        ...

    @property
    def unit_vector(self) -> np.ndarray:
        """Unit vector between end and start point."""
        ...

    @property
    def geometries(self) -> Tuple[Point, Point]:
        """:meta private:"""
        ...

    @property
    def horizontal(self) -> bool:
        """True if line is horizontal."""
        ...

    @property
    def vertical(self) -> bool:
        """True if line is vertical."""
        ...

    def discretize(self, num: int = 2) -> List[Point]:
        """:meta private:

Discrete representation of the line (only num = 2 is supported).
"""
        ...

    def revolve(self, *, material: Material = None, **kwargs: Any) -> 'LineRevolve':
        """Revolve line around y-axis, only possible for lines in x-y plane.

:param material: optional material
:raises NotImplementedError: when line is not in x-y plane
"""
        ...

    def get_line_function_parameters(self) -> Tuple[float, float]:
        """Get parameters for y=ax+b definition of a line.

:returns: (a, b) or (nan, nan) if line is vertical
"""
        ...

    def find_overlap(self, other: 'Line',
                     inclusive: bool = False) -> Optional[Union[Point, 'Line']]:
        """Find the overlapping part of this line with another line.

The returned Line has the same direction as this line.

:param other: Line object
:param inclusive: True to treat overlapping points as overlap
:returns: None if no overlap is found or the two lines are not parallel; a Point if an overlap of
    length 0 is found; a Line if the overlap is longer than 0.
"""
        ...

    def _check_overlap_sign_x(self, overlap: Tuple[float, float]) -> Tuple[float, float]:
        """Reverses the overlap in x when this line runs towards -x (used by find_overlap)."""
        ...

    def _check_overlap_sign_y(self, overlap: Tuple[float, float]) -> Tuple[float, float]:
        """Reverses the overlap in y when this line runs towards -y (used by find_overlap)."""
        ...

    def _to_trimesh(self) -> trimesh.parent.Geometry3D: ...


def calculate_intersection_bounded_line_with_y(line: Line,
                                               y_intersection: float) -> Optional[float]:
    """Calculate the intersection between a bounded line and the horizontal line at a y-value.

:param line: Line object
:param y_intersection: y-value of the horizontal line
:returns: x-value of the intersection, or None when the line does not reach y_intersection
"""
    ...

def calculate_intersection_extended_line_with_y(line: Line, y_intersection: float) -> float:
    """Calculate the intersection between the extended line and the horizontal line at a y-value.

:param line: Line object
:param y_intersection: y-value of the horizontal line
:returns: x-value of the intersection; nan when the line is vertical or horizontal
"""
    ...

def line_is_horizontal(line: Line, /) -> bool:
    """Returns True if line is horizontal."""
    ...

def line_is_vertical(line: Line, /) -> bool:
    """Returns True if line is vertical."""
    ...

def _between_bounds(x: float, x1: float, x2: float, inclusive: bool = True) -> bool: ...

def x_between_bounds(x: float, x1: float, x2: float, inclusive: bool = True) -> bool:
    """Check if x is between bounds x1 and x2.

:param x: x-value
:param x1: lower bound
:param x2: upper bound
:param inclusive: True to also return True when x equals one of the bounds
"""
    ...

def y_between_bounds(y: float, y1: float, y2: float, inclusive: bool = True) -> bool:
    """Check if y is between bounds y1 and y2.

:param y: y-value
:param y1: lower bound
:param y2: upper bound
:param inclusive: True to also return True when y equals one of the bounds
"""
    ...

def point_is_on_bounded_line(point: Union[Point, Tuple[float, float, float]],
                             line: Union[Line, Tuple[Tuple[float, float, float], Tuple[float, float, float]]],
                             inclusive: bool = True) -> bool:
    """Check if a point is on a bounded line.

:param point: Point object or tuple of three floats
:param line: Line object or tuple of two points
:param inclusive: True to also return True when the point lies on one of the ends
"""
    ...

def calculate_intersection_extended_line_with_x(line: Line, x: float) -> Point:
    """Calculate the intersection between the extended line and the vertical line at an x-value.

:param line: Line object
:param x: x-value of the vertical line
"""
    ...

def get_line_function_parameters(line: Line, /) -> Tuple[float, float]:
    """Get parameters for y=ax+b definition of a line.

:returns: (a, b) or (nan, nan) if line is vertical
"""
    ...

def calculate_intersection_extended_lines(extended_line1: Line,
                                          extended_line2: Line) -> Optional[Point]:
    """Calculate the intersection between two lines, both extended without end.

:returns: None when the lines are parallel
"""
    ...

def calculate_intersection_bounded_line_extended_line(bounded_line: Line, extended_line: Line,
                                                      inclusive: bool = True) -> Optional[Point]:
    """Calculate the intersection between a bounded line and an extended line.

:param bounded_line: Line with fixed start and end point
:param extended_line: Line extended without end
:param inclusive: True to count an intersection on one of the ends of the bounded line
"""
    ...

def calculate_intersection_bounded_lines(bounded_line1: Line, bounded_line2: Line,
                                         inclusive: bool = True) -> Optional[Point]:
    """Calculate the intersection between two bounded lines. 2D only: the z-coordinate is ignored.

:param bounded_line1: Line with fixed start and end point
:param bounded_line2: Line with fixed start and end point
:param inclusive: True to count intersections on the ends of the lines
"""
    ...


class Revolve(TransformableObject, ABC):
    """ Abstract base class of a revolved object."""

    def __init__(self, *args: Any, rotation_angle: float = None, material: Material = None,
                 **kwargs: Any):
        self.material: Material
        ...

    @property
    @abstractmethod
    def surface_area(self) -> float: ...

    @property
    @abstractmethod
    def inner_volume(self) -> float: ...

    @property
    def thickness(self) -> float: ...

    @thickness.setter
    def thickness(self, thickness: float) -> None: ...

    @property
    def mass(self) -> float:
        """Calculates the mass of the object as rho * area * thickness, with rho the density of the Material."""
        ...

    @property
    def _name(self) -> str: ...

    @property
    @abstractmethod
    def _trimesh_linestring(self) -> Sequence[Tuple[float, float]]: ...

    def _to_trimesh(self) -> trimesh.parent.Geometry3D: ...


class LineRevolve(Revolve):
    """ Returns a revolved object of a Line around the global y-axis.

Example:

.. code-block:: python

   line = Line(Point(1, 1, 0), Point(3, 2, 0))
   line_rev = LineRevolve(line)
"""

    def __init__(self, line: Line, *args: Any, material: Material = None, **kwargs: Any):
        """
:param line: Line object which is to be revolved.
:param material: optional material
"""
        ...

    @property
    def _name(self) -> str: ...

    @property
    def line(self) -> Line: ...

    @property
    def uuid(self) -> uuid.UUID: ...

    @property
    def height(self) -> float: ...

    @property
    def surface_area(self) -> float:
        """ Returns the total exterior area of the revolved object. """
        ...

    @property
    def inner_volume(self) -> float:
        """ Returns the inner volume of the revolved object.

The line must meet two conditions:

- it should NOT be horizontal, i.e. y_start != y_end
- it should be defined in positive y-direction, i.e. y_start < y_end
"""
        ...

    @property
    def geometries(self) -> Tuple[Line, ...]:
        """:meta private:"""
        ...

    @property
    def _trimesh_linestring(self) -> List[Tuple[float, float]]: ...


class Arc(TransformableObject):
    def __init__(self, centre_point: Union[Point, Tuple[float, float, float]],
                 start_point: Union[Point, Tuple[float, float, float]],
                 end_point: Union[Point, Tuple[float, float, float]], short_arc: bool = True, *,
                 n_segments: int = 30, color: Color = Color.black()):
        """Creates a constant radius arc in the xy plane. Clockwise rotation creates an outward surface.

:param centre_point: Point in xy plane.
:param start_point: Point in xy plane. Should have the same distance to centre_point as end_point.
:param end_point: Point in xy plane. Should have the same distance to centre_point as start_point.
:param short_arc: Angle of arc smaller than pi if True, larger than pi if False.
:param n_segments: Number of discrete segments of the arc (default: 30).

    .. versionadded:: 13.5.0

:param color: Visualization color.

    .. versionadded:: 13.5.0
"""
        self.color: Color
        ...

    @property
    def _name(self) -> str: ...

    @property
    def radius(self) -> float: ...

    @property
    def centre_point(self) -> Point: ...

    @property
    def start_point(self) -> Point: ...

    @property
    def end_point(self) -> Point: ...

    @property
    def n_segments(self) -> int: ...

    @property
    def theta1_theta2(self) -> Tuple[float, float]:
        """Angles of the end (theta1) and start (theta2) point with respect to the x-axis in radians."""
        ...

    @property
    def theta1(self) -> float:
        """Angle of the end point with respect to the x-axis in radians."""
        ...

    @property
    def theta2(self) -> float:
        """Angle of the start point with respect to the x-axis in radians."""
        ...

    @property
    def short_arc(self) -> bool: ...

    @property
    def geometries(self) -> Tuple[Point, Point, Point]:
        """:meta private:"""
        ...

    @property
    def angle(self) -> float:
        """Absolute angle of the arc in radians, which is the difference between theta1 and theta2."""
        ...

    @property
    def length(self) -> float:
        """Length of the arc."""
        ...

    def discretize(self, num: int = 2) -> List[Point]:
        """Returns a discrete representation of the arc, as a list of Point objects.

:param num: Number of discrete points, must be larger than 1.
"""
        ...

    def revolve(self, *, rotation_angle: float = None, material: Material = None,
                **kwargs: Any) -> 'ArcRevolve':
        """Returns an ArcRevolve object, revolved around the global y-axis.

:param rotation_angle: Angle of the revolved object according to the right-hand rule, with the rotation
    starting in the positive z direction, in radians (default: 2pi).
:param material: Optional material.
"""
        ...

    def _to_trimesh(self) -> trimesh.parent.Geometry3D: ...


class ArcRevolve(Revolve):
    """Returns a revolved object of an arc around the global y-axis.

A partial revolution is made by a rotation_angle smaller than 2pi, e.g. pi/3.
"""

    def __init__(self, arc: Arc, *args: Any, rotation_angle: float = None,
                 material: Material = None, **kwargs: Any):
        """
:param arc: Arc object which is to be revolved.
:param rotation_angle: Angle of the revolved object according to the right-hand rule, with the rotation
    starting in the positive z direction, in radians (default: 2pi).
:param material: optional material
"""
        ...

    @property
    def _name(self) -> str: ...

    @property
    def arc(self) -> Arc:
        """The revolved arc."""
        ...

    @property
    def uuid(self) -> str: ...

    @property
    def surface_area(self) -> float:
        """Calculates the total exterior area of the object."""
        ...

    @property
    def inner_volume(self) -> float:
        """Calculates the inner volume of the revolved object; only possible for a short arc whose start and end point lie on the same side of the vertical line through its centre point, defined in clockwise direction."""
        ...

    @property
    def height(self) -> float:
        """Height of the object."""
        ...

    @property
    def geometries(self) -> Tuple[Arc, ...]:
        """:meta private:"""
        ...

    @property
    def _trimesh_linestring(self) -> List[Tuple[float, float]]: ...


class Triangle:
    """Creates a Triangle object from 3D vertices."""

    def __init__(self, point1: Point, point2: Point, point3: Point):
        """
:param point1: First vertex.
:param point2: Second vertex.
:param point3: Third vertex.
"""
        self.profile: List[Point]
        self.vertices: List[List[float]]
        ...

    def area(self) -> float:
        """Returns the area of the triangle."""
        ...

    @property
    def centroid(self) -> Tuple[float, float, float]:
        """Returns the centroid (X, Y, Z) of the triangle."""
        ...

    @property
    def moment_of_inertia(self) -> Tuple[float, float]:
        """Returns the moment of inertia (Ix, Iy) (only in x-y plane)."""
        ...

    def __repr__(self) -> str: ...


class CartesianAxes(Group):
    def __init__(self, origin: Point = Point(0, 0, 0), axis_length: float = 1.0,
                 axis_diameter: float = 0.05):
        """Helper visualisation object to show positive x (red), y (green) and z (blue) axes.

:param origin: Coordinates of the origin.
:param axis_length: Length of the axes.
:param axis_diameter: Diameter of the axes.
"""
        ...


class RDWGSConverter:
    """Class that translates latitude and longitude coordinates between the WGS system and the RD system.

The RD coordinate system is a cartesian coordinate system that is frequently used for civil engineering
to describe locations in the Netherlands. The origin is located in France, so that for all of the
Netherlands, both x (m) and y (m) values are positive and y is always larger than x.

The domain in which the RD coordinate system is valid is: x: [-7000, 300000], y: [289000, 629000].
"""

    X0 = 155000
    Y0 = 463000
    phi0 = 52.1551744
    lam0 = 5.38720621

    @staticmethod
    def from_rd_to_wgs(coords: Tuple[float, float]) -> List[float]:
        """Convert RD coordinates (x, y) to WGS coordinates [latitude, longitude].

.. code-block:: python

   lat, lon = RDWGSConverter.from_rd_to_wgs((100000, 400000))

:param coords: RD coordinates (x, y)
:returns: WGS coordinates [latitude, longitude]
"""
        ...

    @staticmethod
    def from_wgs_to_rd(coords: Tuple[float, float]) -> List[float]:
        """Convert WGS coordinates (latitude, longitude) to RD coordinates [x, y].

.. code-block:: python

   x, y = RDWGSConverter.from_wgs_to_rd((51.58622, 4.59360))

:param coords: WGS coordinates (latitude, longitude)
:returns: RD coordinates [x, y]
"""
        ...


def spherical_to_cartesian(spherical_coordinates: Tuple[float, float, float], /) -> np.ndarray:
    """Convert spherical coordinates (r, theta, phi) to cartesian coordinates (x, y, z).

Spherical coordinates follow the ISO 80000-2 (physics) convention: r is the radial distance,
theta the polar angle (from the z-axis) and phi the azimuthal angle, in radians.

:param spherical_coordinates: (r, theta, phi)
:returns: (x, y, z)
"""
    ...

def cartesian_to_spherical(cartesian_coordinates: Tuple[float, float, float], /) -> np.ndarray:
    """Convert cartesian coordinates (x, y, z) to spherical coordinates (r, theta, phi).

Spherical coordinates follow the ISO 80000-2 (physics) convention: r is the radial distance,
theta the polar angle (from the z-axis) and phi the azimuthal angle, in radians.

:param cartesian_coordinates: (x, y, z)
:returns: (r, theta, phi)
"""
    ...

def cylindrical_to_cartesian(cylindrical_coordinates: Tuple[float, float, float], /) -> np.ndarray:
    """Convert cylindrical coordinates (rho, phi, z) to cartesian coordinates (x, y, z).

The cartesian xy-plane is the reference plane and the cartesian z-axis the cylinder axis
(ISO 80000-2); phi is in radians.

:param cylindrical_coordinates: (rho, phi, z)
:returns: (x, y, z)
"""
    ...

def cartesian_to_cylindrical(cartesian_coordinates: Tuple[float, float, float], /) -> np.ndarray:
    """Convert cartesian coordinates (x, y, z) to cylindrical coordinates (rho, phi, z).

The cartesian xy-plane is the reference plane and the cartesian z-axis the cylinder axis
(ISO 80000-2); phi lies between -pi and +pi.

:param cartesian_coordinates: (x, y, z)
:returns: (rho, phi, z)
"""
    ...


class Extrusion(Group):
    def __init__(self, profile: List[Point], line: Line, profile_rotation: float = 0.0, *,
                 material: Material = None):
        """Extruded object from a given set of points, which is called the profile.

Rules for a valid profile:

- start point should be added at the end for closed profile
- points should be defined in z=0 plane
- circumference should be defined clockwise

The profile is defined with respect to the start point of the line (the local coordinate system of
the extrusion).

Example:

.. code-block:: python

   profile = [Point(1, 1), Point(1, 2), Point(2, 2), Point(2, 1), Point(1, 1)]
   line = Line(Point(4, 1, 0), Point(4, 1, 1))
   box_1 = Extrusion(profile, line)

   profile = [Point(-0.5, -0.5), Point(-0.5, 0.5), Point(0.5, 0.5), Point(0.5, -0.5), Point(-0.5, -0.5)]
   line = Line(Point(2, 2, 0), Point(2, 2, 1))
   box_2 = Extrusion(profile, line)  # same box, centred on the line

:param profile: Coordinates of cross-section.
:param line: A line object is used to define the length (thickness) of the extrusion.
:param profile_rotation: Rotation of the profile around the Z-axis in degrees.
:param material: optional material
"""
        ...

    @property
    def children(self) -> None:
        """:meta private:"""
        ...

    @property
    def profile(self) -> List[Point]: ...

    @property
    def material(self) -> Material: ...

    @material.setter
    def material(self, material: Material) -> None: ...

    @property
    def line(self) -> Line: ...

    @property
    def length(self) -> float: ...

    @property
    def uuid(self) -> str:
        """:meta private:"""
        ...

    @property
    def geometries(self) -> Line:
        """:meta private:"""
        ...

    @property
    def transformation(self) -> np.ndarray:
        """:meta private:"""
        ...

    def _generate_transformation_matrix(self) -> np.ndarray:
        """The extrusion is drawn in the +z direction with its profile in the xy-plane; this calculates the transformation matrix that rotates it into the right direction."""
        ...

    def _create_visualisation_elements(self) -> Tuple['Polygon', 'TriangleAssembly', 'Polygon']:
        """Create elements necessary for extrusion object with profile in xy-plane and extrusion in the +z direction."""
        ...

    @property
    def _name(self) -> str: ...


class ArcExtrusion(Group):
    def __init__(self, profile: List[Point], arc: Arc, profile_rotation: float = 0.0,
                 n_segments: int = 50, *, material: Material = None):
        """Given an arc and a cross-section, a discretized extrusion along the arc is built.

The profile is given in a local coordinate system tied to the arc: the local z-axis points along the
arc from its start to its end, the local x-axis is the positive global z-axis, and the local y-axis
follows from the right-hand rule. The profile is rotated about the local z-axis by the right-hand rule.

Example:

.. code-block:: python

   profile = [Point(1, 1), Point(1, 2), Point(3, 2), Point(3, 1), Point(1, 1)]
   arc = Arc(Point(1, 1, 0), Point(3, 1, 0), Point(1, 3, 0))
   arc_extrusion = ArcExtrusion(profile, arc, profile_rotation=10, n_segments=10)

:param profile: Coordinates of cross-section.
:param arc: An Arc object is used to define the direction of the extrusion.
:param profile_rotation: Rotation of the profile around its local Z-axis in degrees.
:param n_segments: Number of discrete segments of the arc, which is 50 by default.
:param material: optional material
"""
        ...

    @property
    def _name(self) -> str: ...

    @property
    def children(self) -> None:
        """:meta private:"""
        ...

    def _construct_segments(self, n_segments: int, material: Material = None) -> list:
        """Returns a list of n extrusions along the arc."""
        ...


class CircularExtrusion(TransformableObject):
    @_removed_argument_deprecation('open_ends', 4, 81)
    def __init__(self, diameter: float, line: Line, *, shell_thickness: float = None,
                 open_ends: bool = False, material: Material = None):
        """Creates an object with a circular base, e.g. a circular foundation pile.

:param diameter: Outer diameter of the cross-section.
:param line: Line object along which the circular cross-section is extruded.
:param shell_thickness: Optional shell thickness; None for a solid.

    .. versionadded:: 13.6.0

:param open_ends: Deprecated, use shell_thickness instead; when given, it takes precedence over shell_thickness.
:param material: Optional material.
"""
        self.material: Material
        ...

    @property
    def line(self) -> Line: ...

    @property
    def length(self) -> float: ...

    @property
    def diameter(self) -> float: ...

    @property
    def radius(self) -> float: ...

    @property
    def shell_thickness(self) -> Optional[float]: ...

    @property
    def cross_sectional_area(self) -> float: ...

    def _generate_transformation_matrix(self) -> None:
        """From the line definition of the extrusion, the transformation matrix is constructed."""
        ...

    @property
    def _name(self) -> str: ...

    def _to_trimesh(self) -> trimesh.parent.Geometry3D: ...


class RectangularExtrusion(Extrusion):
    def __init__(self, width: float, height: float, line: Line, profile_rotation: float = 0.0, *,
                 material: Material = None): ...

    @property
    def _name(self) -> str: ...

    @property
    def width(self) -> float:
        """Width of the extrusion."""
        ...

    @property
    def height(self) -> float:
        """Height of the extrusion."""
        ...

    @property
    def cross_sectional_area(self) -> float:
        """Returns the area of the cross-section (width x height)."""
        ...

    @property
    def inner_volume(self) -> float:
        """Returns the inner volume of the extruded object."""
        ...


class SquareBeam(RectangularExtrusion):
    """High level object to create a rectangular beam object around the origin. The centroid of the beam is located at the origin (0, 0, 0)."""

    def __init__(self, length_x: float, length_y: float, length_z: float, *,
                 material: Material = None):
        """
:param length_x: Width of the extrusion in x-direction.
:param length_y: Length of the extrusion in y-direction.
:param length_z: Height of the extrusion in z-direction.
:param material: optional material
"""
        ...


def points_are_coplanar(points: Sequence[Union[Point, Tuple[float, float, float]]], /) -> bool:
    """Returns True if all points are in the same 2D plane.

:param points: Points or tuples of three floats (at least three).
"""
    ...

def lines_in_same_plane(line1: Line, line2: Line) -> bool:
    """Returns True if the two lines are in the same plane (coplanar)."""
    ...

def calculate_distance_vector(start_point: Point, end_point: Point) -> np.ndarray:
    """Returns the distance between two points as a vector from start_point to end_point."""
    ...

def convert_points_for_lathe(points: Sequence[Point]) -> List[dict]:
    """Convert points to the form of a lathe profile: a dictionary with keys 'x' and 'y' per point."""
    ...

def translation_matrix(direction: Union[Vector, Tuple[float, float, float]], /) -> np.ndarray:
    """Return the 4x4 matrix of a translation by a 3D direction vector.

:param direction: 3D vector (x, y, z)
"""
    ...

def scaling_matrix(scaling_vector: Union[Vector, Tuple[float, float, float]], /) -> np.ndarray:
    """Return the 4x4 matrix of a scaling by a 3D scaling vector.

:param scaling_vector: 3D vector of scale factors (x, y, z)
"""
    ...

def rotation_matrix(angle: float, direction: Union[Vector, Tuple[float, float, float]],
                    point: Union[Point, Tuple[float, float, float]] = None) -> np.ndarray:
    """Return the 4x4 matrix of a rotation about an axis.

The rotation follows the right-hand rule about the direction of the axis.

Example:

.. code-block:: python

   R = rotation_matrix(math.pi / 2, [0, 0, 1], [1, 0, 0])
   R @ [0, 0, 0, 1]  # results in [1, -1, 0, 1]

:param angle: Angle of rotation in radians.
:param direction: 3D vector along the rotation axis.
:param point: Point through which the rotation axis passes (default: the origin).
:raises ValueError: if the direction has zero length.
"""
    ...

def reflection_matrix(point: Union[Point, Tuple[float, float, float]],
                      normal: Union[Vector, Tuple[float, float, float]]) -> np.ndarray:
    """Return the 4x4 matrix of a mirroring in the plane through a point with a normal vector.

:param point: Point on the mirror plane.
:param normal: Normal vector of the mirror plane.
:raises ValueError: if the normal has zero length.
"""
    ...

def unit_vector(data: Any, axis: int = None, out: Any = None) -> np.ndarray:
    """Return the unit vector of a vector, or of the vectors of an array along an axis.

:param data: The vector(s) to normalize.
:param axis: The axis along which the vectors of an array are normalized.
:param out: Array that receives the result; None is returned when it is given.
"""
    ...

def mirror_object(obj: TransformableObject, point: Point,
                  normal: Union[Vector, Tuple[float, float, float]]) -> TransformableObject:
    """Returns a mirrored copy of the object; the object itself is left unchanged.

:param obj: The object to mirror.
:param point: A point on the mirror plane.
:param normal: Normal vector of the mirror plane.
"""
    ...

def volume_cone(r: float, h: float) -> float:
    """Calculates the volume of a cone.

:param r: Radius of the base.
:param h: Height of the cone.
"""
    ...

def surface_cone_without_base(r: float, h: float) -> float:
    """Calculates the exterior surface of the cone, excluding the area of the circular base.

:param r: Radius of the base.
:param h: Height of the cone.
"""
    ...

def surface_area_dome(theta1: float, theta2: float, r: float, R: float) -> float:
    """Surface area of a dome, the surface of an arc revolve.

:param theta1: Start angle of the arc in radians.
:param theta2: End angle of the arc in radians.
:param r: Radius of the arc.
:param R: Distance from the centre of the arc to the axis of rotation.
"""
    ...

def hex_to_rgb(value: str) -> Tuple[int, int, int]:
    """Convert a hex value (e.g. '#ff8000') to its red, green and blue components.

.. deprecated:: use Color.hex_to_rgb instead.
"""
    ...

def rgb_to_hex(red: int, green: int, blue: int, include_hashtag: bool = True) -> str:
    """Convert red, green and blue components to a hex value (e.g. '#ff8000').

.. deprecated:: use Color.rgb_to_hex instead.
"""
    ...

def circumference_is_clockwise(circumference: List[Point]) -> bool:
    """Returns the direction of a circumference in the x-y plane.

:param circumference: The points of the circumference.
:returns: True if clockwise, False if counter-clockwise.
"""
    ...

def add_point(unique_points: List[Point], point: Point) -> Tuple[List[Point], int]:
    """Add a point to a list of unique points; the point is only added when no equal point is present.

:returns: the list of unique points and the index of the point in it.
"""
    ...

def get_vertices_faces(triangles: List[Triangle], /) -> Tuple[list, list]:
    """Return the vertices and faces of a list of Triangle objects."""
    ...

def find_overlap(region_a: Tuple[float, float], region_b: Tuple[float, float],
                 inclusive: bool = False) -> Optional[Tuple[float, float]]:
    """Finds the overlap between two regions, each given by its lower and upper bound (in any order).

Examples:

.. code-block:: python

   find_overlap((2, 4), (3, 5))  # results in (3, 4)
   find_overlap((4, 2), (5, 3))  # results in (3, 4)
   find_overlap((2, 3), (3, 4))  # results in None
   find_overlap((2, 3), (3, 4), inclusive=True)  # results in (3, 3)

:param region_a: The first region.
:param region_b: The second region.
:param inclusive: True to count regions that touch in one point as overlapping.
:returns: The overlap (lower bound, upper bound), or None when there is no overlap.
"""
    ...


class Pattern(Group):
    def __init__(self, base_object: TransformableObject,
                 duplicate_translation_list: List[List[float]]):
        """Creates a pattern of a base object and several duplicates, each translated by an input vector.

:param base_object: The object to be duplicated.
:param duplicate_translation_list: a list of translation vectors, each of which generates a duplicate
"""
        self.base_object: TransformableObject
        ...

    def _add_base_object_copy(self, translation_vector: Vector) -> None: ...

    @property
    def _name(self) -> str: ...

    def _to_trimesh(self) -> trimesh.parent.Geometry3D: ...


class LinearPattern(Pattern):
    def __init__(self, base_object: TransformableObject, direction: List[float],
                 number_of_elements: int, spacing: float):
        """Creates a linear, evenly spaced pattern along a single direction.

:param base_object: The object to be duplicated.
:param direction: a unit vector specifying in which direction the pattern propagates
:param number_of_elements: total amount of elements in the pattern, including the base object
:param spacing: Spacing between consecutive elements.
"""
        ...


class BidirectionalPattern(Pattern):
    def __init__(self, base_object: TransformableObject, direction_1: List[float],
                 direction_2: List[float], number_of_elements_1: int, number_of_elements_2: int,
                 spacing_1: float, spacing_2: float):
        """Creates a 2-dimensional pattern, evenly spaced in two separate directions.

:param base_object: The object to be duplicated.
:param direction_1: A unit vector in the first direction.
:param direction_2: A unit vector in the second direction.
:param number_of_elements_1: total amount of elements along direction 1
:param number_of_elements_2: total amount of elements along direction 2
:param spacing_1: Spacing applied in direction 1.
:param spacing_2: Spacing applied in direction 2.
"""
        ...


class Polygon(TransformableObject):
    def __init__(self, points: List[Point], *, surface_orientation: bool = False,
                 material: Material = None, skip_duplicate_vertices_check: bool = False):
        """2D closed polygon without holes in x-y plane.

:param points: Points of the circumference. The polygon is closed automatically, so the start point
    should not be repeated at the end. Only the x and y coordinates are used.
:param surface_orientation: If True, the left-hand rule around the circumference determines the
    direction of the surface; if False, the surface always faces +z.
:param material: Optional material.
:param skip_duplicate_vertices_check: If True, duplicate vertices are not filtered on serialization
    of the triangles, which may boost performance.
:raises ValueError: if less than 3 points are given, if points repeat, if the lines of the polygon
    intersect, or if all points are collinear.
"""
        self.points: List[Point]
        self.material: Material
        ...

    def _verify(self) -> None: ...

    @staticmethod
    def _is_simple(points: List[Point]) -> bool:
        """Checks whether the polygon through the points is simple (no intersecting lines).

The check takes quadratic time, which is accepted for the small polygons in use.
"""
        ...

    def has_clockwise_circumference(self) -> bool:
        """Returns the direction of the points: True if clockwise, False if counter-clockwise."""
        ...

    @property
    def cross_sectional_area(self) -> float: ...

    @property
    def centroid(self) -> Tuple[float, float]:
        """Returns the centroid (X, Y) of the polygon."""
        ...

    @property
    def moment_of_inertia(self) -> Tuple[float, float]:
        """Returns the moment of inertia (Ix, Iy) in xy-plane."""
        ...

    def extrude(self, line: Line, *, profile_rotation: float = 0.0,
                material: Material = None) -> Extrusion:
        """Extrude the polygon in the direction of the given line.

:param line: A line object; its length is the length (thickness) of the extrusion.
:param profile_rotation: Rotation of the profile about the z-axis in degrees.
:param material: Optional material.
:raises ValueError: if the polygon is not defined clockwise.
"""
        ...

    @staticmethod
    def _convex_angle_when_ccw(p1: Point, p2: Point, p3: Point) -> bool:
        """Whether the angle p1-p2-p3 is convex; the points lie on a counter-clockwise circumference."""
        ...

    @staticmethod
    def _on_triangle(p1: Point, p2: Point, p3: Point, p: Point) -> bool:
        """Whether p lies on one of the edges of the triangle p1-p2-p3."""
        ...

    @staticmethod
    def _in_triangle(p1: Point, p2: Point, p3: Point, p: Point) -> bool:
        """Whether p lies inside the triangle p1-p2-p3, decided by the barycentric coefficients of p.

A small tolerance (eps), relative to the size of the triangle, corrects for the denominator tending
to zero.
"""
        ...

    def _get_ear(self, circumference: List[Point]) -> Tuple[Triangle, list]:
        """Takes one ear off the (counter-clockwise, not closed) circumference; returns the ear and the new circumference."""
        ...

    def _triangulate_by_earclipping(self) -> List[Triangle]:
        """Triangulation of the simple polygon by ear clipping."""
        ...

    def _triangle_vertices_and_faces(self) -> Tuple[List[List[float]], List[List[int]]]:
        """Vertices and (clockwise) faces of all triangles of the polygon after triangulation."""
        ...

    def _triangles(self) -> List[Triangle]:
        """Triangulates the polygon and returns Triangle objects; see _triangle_vertices_and_faces for more basic data at higher speed."""
        ...

    def _check_duplicate_points(self) -> None:
        """Raises a ValueError when a point occurs more than once."""
        ...

    @property
    def _name(self) -> str: ...

    def _to_trimesh(self) -> trimesh.parent.Geometry3D: ...


class Polyline(TransformableObject):
    def __init__(self, points: List[Point], *, color: Color = Color.black()):
        """Creates a polyline object from a list of points. The list of points may contain duplicates; the
lines of the polyline leave out the zero-length lines between them.

:param points: List of points.
:param color: Visualization color.

    .. versionadded:: 13.5.0
"""
        self.color: Color
        ...

    @property
    def _name(self) -> str: ...

    @property
    def points(self) -> List[Point]: ...

    @classmethod
    def _deserialize(cls, points: List[dict]) -> 'Polyline': ...

    @classmethod
    def from_lines(cls, lines: Sequence[Line]) -> 'Polyline':
        """Create a polyline object from a list of lines. The end of one line must always coincide with the start of the next.

:param lines: Sequence of lines.
"""
        ...

    def is_equal_to(self, other: 'Polyline') -> bool:
        """Check if all points in both polylines coincide."""
        ...

    @property
    def start_point(self) -> Point:
        """First point in polyline.points."""
        ...

    @property
    def end_point(self) -> Point:
        """Last point in polyline.points."""
        ...

    @property
    def lines(self) -> List[Line]:
        """A list of lines connecting all points; lines between coinciding points are left out."""
        ...

    @property
    def x_min(self) -> Optional[float]:
        """The lowest x-coordinate present within this polyline."""
        ...

    @property
    def x_max(self) -> Optional[float]:
        """The highest x-coordinate present within this polyline."""
        ...

    @property
    def y_min(self) -> Optional[float]:
        """The lowest y-coordinate present within this polyline."""
        ...

    @property
    def y_max(self) -> Optional[float]:
        """The highest y-coordinate present within this polyline."""
        ...

    @property
    def z_min(self) -> Optional[float]:
        """The lowest z-coordinate present within this polyline."""
        ...

    @property
    def z_max(self) -> Optional[float]:
        """The highest z-coordinate present within this polyline."""
        ...

    def get_reversed_polyline(self) -> 'Polyline':
        """Returns a polyline that is the reversed version of the current polyline."""
        ...

    def serialize(self) -> List[dict]:
        """Return a JSON serializable form: a dictionary with the keys 'x' and 'y' per point."""
        ...

    def filter_duplicate_points(self) -> 'Polyline':
        """Returns a new polyline in which consecutive coinciding points are left out."""
        ...

    def is_monotonic_ascending_x(self, strict: bool = True) -> bool:
        """Check if the x-coordinates of the points ascend.

:param strict: If False, equal x-coordinates of successive points are accepted.
"""
        ...

    def is_monotonic_ascending_y(self, strict: bool = True) -> bool:
        """Check if the y-coordinates of the points ascend.

:param strict: If False, equal y-coordinates of successive points are accepted.
"""
        ...

    def intersections_with_polyline(self, other_polyline: 'Polyline') -> List[Point]:
        """Find all intersections with another polyline, ordered in the direction of this polyline.

Where the two are partly parallel, the start and end points of the parallel section are returned as
intersections; where one is a subset of the other or the two are completely parallel, no
intersections are found.

:param other_polyline: Polyline object.
"""
        ...

    def intersections_with_x_location(self, x: float) -> List[Point]:
        """Find all intersections of this polyline with an x-location, ordered from its start to its end.

Where the polyline is partly vertical, the start and end points of the vertical section are returned
as intersections; a completely vertical polyline gives no intersections.

:param x: x-location.
"""
        ...

    def point_is_on_polyline(self, point: Point) -> bool:
        """Check whether the point lies on this polyline."""
        ...

    def get_polyline_between(self, start_point: Point, end_point: Point,
                             inclusive: bool = False) -> 'Polyline':
        """Return the part of this polyline between two points that lie on it.

If start_point lies after end_point, an empty polyline is returned. If the two points are identical,
inclusive decides whether the result holds that point once or is empty.

:param start_point: Start point of the part.
:param end_point: End point of the part.
:param inclusive: If True, the start and end points are included in the result.
:raises ValueError: if either point does not lie on this polyline.
"""
        ...

    def find_overlaps(self, other: 'Polyline') -> List['Polyline']:
        """Find all overlapping regions of this polyline with another polyline, each in the direction of this
polyline. Each overlap holds all points of both polylines in its region. Without overlaps the list is
empty.

:param other: Polyline object.
"""
        ...

    def combine_with(self, other: 'Polyline') -> 'Polyline':
        """Combine two polylines that have at least one point in common and together form one line without side branches.

:param other: Polyline object.
:raises ValueError: if they cannot be combined so.
"""
        ...

    @staticmethod
    def _concatenate(polyline_1: 'Polyline', polyline_2: 'Polyline') -> 'Polyline':
        """Joins two polylines of which the second starts exactly on the end point of the first."""
        ...

    def split(self, point: Point) -> Tuple['Polyline', 'Polyline']:
        """Split the polyline at a point into the parts before and after it.

:param point: Point on the polyline.
:raises ValueError: if the point is not on the polyline.
"""
        ...

    @classmethod
    def get_lowest_or_highest_profile_x(cls, profile_1: 'Polyline', profile_2: 'Polyline',
                                        lowest: bool) -> 'Polyline':
        """From two profiles with any number of intersections, get a third polyline that follows the lowest
(or highest) of the two everywhere.

The x-coordinates of the points of both profiles must not descend. The result covers only the range
of x in which the two profiles overlap; if either profile is empty, the result is empty. The range
is exclusive: vertical parts at the start or end of the overlapping range are not taken into account.

:param profile_1: Polyline object.
:param profile_2: Polyline object.
:param lowest: True for the lowest profile, False for the highest.
:raises ValueError: if a profile descends in x.
"""
        ...

    @staticmethod
    def _find_lowest_or_highest_profile(p1: 'Polyline', p2: 'Polyline', lowest: bool) -> 'Polyline':
        """Of two polylines that meet at their start and end, the one that lies lowest (or highest)."""
        ...

    def _to_trimesh(self) -> trimesh.parent.Geometry3D: ...


class Cone(TransformableObject):
    """ Creates a cone object. """

    def __init__(self, diameter: float, height: float, *, origin: Point = None,
                 orientation: Vector = None, material: Material = None):
        """
:param diameter: Diameter of the circular base surface.
:param height: Height from base to tip.
:param origin: Optional location of the centroid of the base surface (default: Point(0, 0, 0)).
:param orientation: Optional orientation from origin to the tip (default: Vector(0, 0, 1)).
:param material: Optional material.
"""
        self.material: Material
        ...

    @classmethod
    def from_line(cls, diameter: float, line: Line, *, material: Material = None) -> 'Cone':
        """ Create a Cone object by a given base diameter and line.

:param diameter: Diameter of the circular base surface.
:param line: Line from the centre of the base to the tip.
:param material: Optional material.
"""
        ...

    def _create_cone(self) -> Dict[str, LineRevolve]: ...

    @property
    def _name(self) -> str: ...

    def _to_trimesh(self) -> trimesh.parent.Geometry3D: ...


class Sphere(TransformableObject):
    """Creates a spherical object around a given centre point. The smoothness of the sphere is set by the number of segments in width and height (default: 30; a rough sphere has 5 segments)."""

    def __init__(self, centre_point: Point, radius: float, width_segments: float = 30.0,
                 height_segments: float = 30.0, material: Material = None):
        """
:param centre_point: Centre point of the sphere.
:param radius: Radius of the sphere.
:param width_segments: Sets the smoothness in xz-plane.
:param height_segments: Sets the smoothness in yz-plane.
:param material: Optional custom material.
"""
        self.centre_point: Point
        self.radius: float
        self.width_segments: float
        self.height_segments: float
        self.material: Material
        ...

    def diameter(self) -> float: ...

    def circumference(self) -> float: ...

    def surface_area(self) -> float: ...

    def volume(self) -> float: ...

    @property
    def _name(self) -> str: ...

    def _to_trimesh(self) -> trimesh.parent.Geometry3D: ...


class Torus(Group):
    def __init__(self, radius_cross_section: float, radius_rotation_axis: float,
                 rotation_angle: float = 2 * math.pi, *, material: Material = None):
        """Create a torus object

:param radius_cross_section:
:param radius_rotation_axis: measured from central axis to centre of cross-section.
:param rotation_angle: optional argument to control how large of a torus section you want.
    2pi for complete torus
:param material: optional material
"""
        ...

    def _construct_torus(self) -> List[ArcRevolve]: ...

    @property
    def children(self) -> None:
        """:meta private:"""
        ...

    @property
    def inner_volume(self) -> float: ...

    @property
    def material(self) -> Material: ...

    @material.setter
    def material(self, value: Material) -> None: ...

    @property
    def _name(self) -> str: ...


class TriangleAssembly(TransformableObject):
    def __init__(self, triangles: List[Triangle], *, material: Material = None,
                 skip_duplicate_vertices_check: bool = False):
        """Fundamental visualisation geometry, built up from triangles. The right-hand rule on the
circumference of a triangle determines the direction of its surface.

:param triangles: Triangles of the assembly.
:param material: Optional material.
:param skip_duplicate_vertices_check: If True, duplicate vertices are not filtered on serialization of
    the triangles, which may boost performance.
"""
        self.material: Material
        ...

    def _get_vertices_and_faces(self) -> Tuple[List[List[float]], List[List[int]]]:
        """ Returns the vertices and faces of a list of Triangle objects. """
        ...

    @property
    def _name(self) -> str: ...

    def _to_trimesh(self) -> trimesh.parent.Geometry3D: ...


def _current_next(lst: List[T], /) -> Iterator[Tuple[T, T]]:
    """Returns an iterator that yields each item together with the item after it.

Example:

.. code-block:: python

   for current_point, next_point in _current_next(points):
       ...
"""
    ...


class GeoPoint:
    """Geographical point on the Earth's surface described by a latitude / longitude coordinate pair.

This object can be created directly, or is returned in the params for a GeoPointField.
"""

    def __init__(self, lat: float, lon: float):
        """
:param lat: Latitude (WGS, degrees).
:param lon: Longitude (WGS, degrees).
"""
        self.lat: float
        self.lon: float
        ...

    def __eq__(self, other: Any) -> bool: ...

    def __repr__(self) -> str: ...

    @classmethod
    def from_rd(cls, coords: Tuple[float, float]) -> 'GeoPoint':
        """Instantiates a GeoPoint from the provided RD coordinates.

:param coords: RD coordinates (x, y) in meters.
"""
        ...

    @property
    def rd(self) -> Tuple[float, float]:
        """RD representation (x, y) of the GeoPoint, in meters."""
        ...


class GeoPolyline:
    """Geographical polyline on the Earth's surface described by a list of GeoPoints.

This object can be created directly, or is returned in the params for a GeoPolylineField.
"""

    def __init__(self, *points: GeoPoint):
        """
:param points: Geographical points (minimum of 2).
"""
        ...

    def __eq__(self, other: Any) -> bool: ...

    def __repr__(self) -> str: ...

    @property
    def points(self) -> List['GeoPoint']: ...


class GeoPolygon:
    """Geographical polygon on the Earth's surface described by a list of GeoPoints.

This object can be created directly, or is returned in the params for a GeoPolygonField.
"""

    def __init__(self, *points: GeoPoint):
        """
:param points: Geographical points (minimum of 3). The polygon is closed automatically,
    so the start point should not be repeated at the end.
"""
        ...

    def __eq__(self, other: Any) -> bool: ...

    def __repr__(self) -> str: ...

    @property
    def points(self) -> List['GeoPoint']: ...


class _Mesh(TransformableObject):
    def __init__(self, vertices: List[List[float]], faces: List[List[int]],
                 material: Material = None):
        """Fundamental visualisation geometry that can be constructed from a list of vertices and faces

:param vertices: List of vertices.
:param faces: List of faces.
:param material: Optional material.
"""
        ...

    @classmethod
    def from_obj(cls, file: TextIO, material: Material = None) -> '_Mesh':
        """Create a _Mesh object from an OBJ file. All vertices and faces go into one mesh; groups in the
file are not taken into account (use _MeshAssembly to get the groups as separate meshes).

:param file: Stream of the OBJ file.
:param material: Material of the mesh.
"""
        ...

    @property
    def _name(self) -> str: ...

    def _to_trimesh(self) -> trimesh.parent.Geometry3D: ...


def _parse_vertices_and_faces_from_obj(file: TextIO) -> Tuple[list, list]:
    """Read the vertices and faces of an OBJ file, without regard to the groups defined in the file.

:returns: vertices, faces
"""
    ...


class _MeshAssembly(Group):
    def __init__(self, meshes: List[_Mesh]):
        """Group of Mesh objects

:param meshes: Meshes of the assembly.
"""
        ...

    @classmethod
    def from_obj(cls, file: TextIO, material_library: TextIO = None,
                 default_material: Material = None) -> '_MeshAssembly':
        """Create a _MeshAssembly object from an OBJ file, taking its groups into account: each group
becomes a separate _Mesh, added as a child of the assembly.

:param file: Stream of the OBJ file.
:param material_library: Stream of the material library (MTL file).
:param default_material: Material of a mesh whose material is not found in the material library.
"""
        ...


def _parse_vertices_and_grouped_faces_from_obj(file: TextIO) -> Tuple[List[List[float]], List[Tuple[List[List[int]], Optional[str]]]]:
    """Read the vertices and faces of an OBJ file, keeping each group defined in the file as a separate entry of the face groups.

:returns: vertices, face groups (faces, material name)
"""
    ...

def _parse_obj_material_library(file: TextIO) -> dict:
    """Read the material library (MTL file) of an OBJ file.

:returns: dictionary with the material names as keys and their properties as values
"""
    ...
