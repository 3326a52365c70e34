// Solids: revolved solids, extrusions, patterns, cone, sphere, torus and triangle assemblies,
// with the solid helpers convert_points_for_lathe, volume_cone, surface_cone_without_base and
// surface_area_dome.
#include "geometry/geometry.hpp"

namespace lumora::geometry {

py::object convert_points_for_lathe(rt::Args& a) {
  return rt::not_implemented("convert_points_for_lathe")(a);
}
py::object volume_cone(rt::Args& a) { return rt::not_implemented("volume_cone")(a); }
py::object surface_cone_without_base(rt::Args& a) {
  return rt::not_implemented("surface_cone_without_base")(a);
}
py::object surface_area_dome(rt::Args& a) { return rt::not_implemented("surface_area_dome")(a); }

void declare_revolve(rt::Module& m) {
  rt::ClassBuilder c(m, "Revolve", "TransformableObject, ABC", "Abstract base class of a revolved object.");
  c.def("__init__", "(self, *args, rotation_angle: float = None, material: Material = None, **kwargs)",
        todo(c, "__init__"));
  c.abstract_property("surface_area", "(self) -> float", todo(c, "surface_area"));
  c.abstract_property("inner_volume", "(self) -> float", todo(c, "inner_volume"));
  c.property("thickness", "(self) -> float", todo(c, "thickness"));
  c.setter("thickness", "(self, thickness: float) -> None", todo(c, "thickness"));
  c.property("mass", "(self) -> float", todo(c, "mass"),
             "Calculates the mass of the object as rho * area * thickness, with rho the density of the Material.");
  c.property("_name", "(self) -> str", todo(c, "_name"));
  c.abstract_property("_trimesh_linestring", "(self) -> Sequence[Tuple[float, float]]",
                      todo(c, "_trimesh_linestring"));
  c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", todo(c, "_to_trimesh"));
  c.finish();
}

void declare_line_revolve(rt::Module& m) {
  rt::ClassBuilder c(m, "LineRevolve", "Revolve", R"(Returns a revolved object of a Line around the global y-axis.

Example:

.. code-block:: python

   line = Line(Point(1, 1, 0), Point(3, 2, 0))
   line_rev = LineRevolve(line)
)");
  c.def("__init__", "(self, line: Line, *args, material: Material = None, **kwargs)", todo(c, "__init__"), R"(
:param line: Line object which is to be revolved.
:param material: optional material
)");
  c.property("_name", "(self) -> str", todo(c, "_name"));
  c.property("line", "(self) -> Line", todo(c, "line"));
  c.property("uuid", "(self) -> uuid.UUID", todo(c, "uuid"));
  c.property("height", "(self) -> float", todo(c, "height"));
  c.property("surface_area", "(self) -> float", todo(c, "surface_area"),
             "Calculates the total exterior area of the revolved object.");
  c.property("inner_volume", "(self) -> float", todo(c, "inner_volume"),
             "Calculates the inner volume of the revolved object; only possible when the line is not "
             "horizontal and runs in positive y direction.");
  c.property("geometries", "(self) -> Tuple[Line, ...]", todo(c, "geometries"), "@private");
  c.property("_trimesh_linestring", "(self) -> List[Tuple[float, float]]", todo(c, "_trimesh_linestring"));
  c.finish();
}

void declare_arc_revolve(rt::Module& m) {
  rt::ClassBuilder c(m, "ArcRevolve", "Revolve",
                     "Returns a revolved object of an arc around the global y-axis.\n\n"
                     "A partial revolution is made by a rotation_angle smaller than 2pi, e.g. pi/3.\n");
  c.def("__init__", "(self, arc: Arc, *args, rotation_angle: float = None, material: Material = None, **kwargs)",
        todo(c, "__init__"), R"(
:param arc: Arc object which is to be revolved.
:param rotation_angle: Angle of the revolved object according to the right-hand rule, with the rotation
    starting in the positive z direction, in radians (default: 2pi).
:param material: optional material
)");
  c.property("_name", "(self) -> str", todo(c, "_name"));
  c.property("arc", "(self) -> Arc", todo(c, "arc"), "The revolved arc.");
  c.property("uuid", "(self) -> str", todo(c, "uuid"));
  c.property("surface_area", "(self) -> float", todo(c, "surface_area"),
             "Calculates the total exterior area of the object.");
  c.property("inner_volume", "(self) -> float", todo(c, "inner_volume"),
             "Calculates the inner volume of the revolved object; only possible for a short arc whose "
             "start and end point lie on the same side of the vertical line through its centre point, "
             "defined in clockwise direction.");
  c.property("height", "(self) -> float", todo(c, "height"), "Height of the object.");
  c.property("geometries", "(self) -> Tuple[Arc, ...]", todo(c, "geometries"), "@private");
  c.property("_trimesh_linestring", "(self) -> List[Tuple[float, float]]", todo(c, "_trimesh_linestring"));
  c.finish();
}

void declare_extrusions(rt::Module& m) {
  {
    rt::ClassBuilder c(m, "Extrusion", "Group");
    c.def("__init__", "(self, profile: List[Point], line: Line, profile_rotation: float = 0.0, *, material: Material = None)",
          todo(c, "__init__"), R"(Extruded object from a given set of points, which is called the profile.

The profile must meet the following requirements:

- its start point is repeated at its end, so that the profile is closed;
- its points lie in the plane z = 0;
- its circumference runs clockwise.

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

:param profile: Coordinates of the cross-section.
:param line: A line object that defines the length (thickness) of the extrusion.
:param profile_rotation: Rotation of the profile around the Z-axis in degrees.
:param material: Optional material.
)");
    c.property("children", "(self) -> None", todo(c, "children"), "@private");
    c.property("profile", "(self) -> List[Point]", todo(c, "profile"));
    c.property("material", "(self) -> Material", todo(c, "material"));
    c.setter("material", "(self, material: Material) -> None", todo(c, "material"));
    c.property("line", "(self) -> Line", todo(c, "line"));
    c.property("length", "(self) -> float", todo(c, "length"));
    c.property("uuid", "(self) -> str", todo(c, "uuid"), "@private");
    c.property("geometries", "(self) -> Line", todo(c, "geometries"), "@private");
    c.property("transformation", "(self) -> np.ndarray", todo(c, "transformation"), "@private");
    c.def("_generate_transformation_matrix", "(self) -> np.ndarray", todo(c, "_generate_transformation_matrix"),
          "The extrusion is drawn in the +z direction with its profile in the xy-plane; this calculates the "
          "transformation matrix that rotates it into the right direction.");
    c.def("_create_visualisation_elements", "(self) -> Tuple['Polygon', 'TriangleAssembly', 'Polygon']",
          todo(c, "_create_visualisation_elements"),
          "Creates the elements of an extrusion with its profile in the xy-plane, extruded in the +z direction.");
    c.property("_name", "(self) -> str", todo(c, "_name"));
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "ArcExtrusion", "Group");
    c.def("__init__",
          "(self, profile: List[Point], arc: Arc, profile_rotation: float = 0.0, n_segments: int = 50, *, "
          "material: Material = None)",
          todo(c, "__init__"), R"(Given an arc and a cross-section, a discretized extrusion along the arc is built.

The profile is given in a local coordinate system tied to the arc: the local z-axis points along the
arc from its start to its end, the local x-axis is the positive global z-axis, and the local y-axis
follows from the right-hand rule. The profile is rotated about the local z-axis by the right-hand rule.

Example:

.. code-block:: python

   profile = [Point(1, 1), Point(1, 2), Point(3, 2), Point(3, 1), Point(1, 1)]
   arc = Arc(Point(1, 1, 0), Point(3, 1, 0), Point(1, 3, 0))
   arc_extrusion = ArcExtrusion(profile, arc, profile_rotation=10, n_segments=10)

:param profile: Coordinates of the cross-section.
:param arc: An arc object that defines the direction of the extrusion.
:param profile_rotation: Rotation of the profile around its local Z-axis in degrees.
:param n_segments: Number of discrete segments of the arc (default: 50).
:param material: Optional material.
)");
    c.property("_name", "(self) -> str", todo(c, "_name"));
    c.property("children", "(self) -> None", todo(c, "children"), "@private");
    c.def("_construct_segments", "(self, n_segments: int, material: Material = None) -> list",
          todo(c, "_construct_segments"), "Returns a list of n extrusions along the arc.");
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "CircularExtrusion", "TransformableObject");
    py::object decorator = m.eval("_removed_argument_deprecation('open_ends', 4, 81)");
    py::object init = c.function(
        "__init__",
        "(self, diameter: float, line: Line, *, shell_thickness: float = None, open_ends: bool = False, "
        "material: Material = None)",
        todo(c, "__init__"), R"(Creates an object with a circular base, e.g. a circular foundation pile.

:param diameter: Outer diameter of the cross-section.
:param line: Line along which the circular cross-section is extruded.
:param shell_thickness: Optional shell thickness; None for a solid.

    .. versionadded:: 13.6.0

:param open_ends: Deprecated, use shell_thickness instead; when given, it takes precedence over shell_thickness.
:param material: Optional material.
)");
    c.set("__init__", decorator(init));
    c.property("line", "(self) -> Line", todo(c, "line"));
    c.property("length", "(self) -> float", todo(c, "length"));
    c.property("diameter", "(self) -> float", todo(c, "diameter"));
    c.property("radius", "(self) -> float", todo(c, "radius"));
    c.property("shell_thickness", "(self) -> Optional[float]", todo(c, "shell_thickness"));
    c.property("cross_sectional_area", "(self) -> float", todo(c, "cross_sectional_area"));
    c.def("_generate_transformation_matrix", "(self) -> None", todo(c, "_generate_transformation_matrix"),
          "Constructs the transformation matrix from the definition of the line.");
    c.property("_name", "(self) -> str", todo(c, "_name"));
    c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", todo(c, "_to_trimesh"));
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "RectangularExtrusion", "Extrusion");
    c.def("__init__",
          "(self, width: float, height: float, line: Line, profile_rotation: float = 0.0, *, material: Material = None)",
          todo(c, "__init__"));
    c.property("_name", "(self) -> str", todo(c, "_name"));
    c.property("width", "(self) -> float", todo(c, "width"), "Width of the extrusion.");
    c.property("height", "(self) -> float", todo(c, "height"), "Height of the extrusion.");
    c.property("cross_sectional_area", "(self) -> float", todo(c, "cross_sectional_area"),
               "Area of the cross-section (width x height).");
    c.property("inner_volume", "(self) -> float", todo(c, "inner_volume"),
               "Inner volume of the extruded object.");
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "SquareBeam", "RectangularExtrusion",
                       "High level object to create a rectangular beam object around the origin. The centroid "
                       "of the beam is located at the origin (0, 0, 0).");
    c.def("__init__", "(self, length_x: float, length_y: float, length_z: float, *, material: Material = None)",
          todo(c, "__init__"), R"(
:param length_x: Width of the extrusion in x-direction.
:param length_y: Length of the extrusion in y-direction.
:param length_z: Height of the extrusion in z-direction.
:param material: Optional material.
)");
    c.finish();
  }
}

void declare_patterns(rt::Module& m) {
  {
    rt::ClassBuilder c(m, "Pattern", "Group");
    c.def("__init__", "(self, base_object: TransformableObject, duplicate_translation_list: List[List[float]])",
          todo(c, "__init__"), R"(Creates a pattern of a base object and several duplicates, each translated by an input vector.

:param base_object: The object to be duplicated.
:param duplicate_translation_list: A list of translation vectors, each of which generates one duplicate.
)");
    c.def("_add_base_object_copy", "(self, translation_vector: Vector) -> None", todo(c, "_add_base_object_copy"));
    c.property("_name", "(self) -> str", todo(c, "_name"));
    c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", todo(c, "_to_trimesh"));
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "LinearPattern", "Pattern");
    c.def("__init__",
          "(self, base_object: TransformableObject, direction: List[float], number_of_elements: int, spacing: float)",
          todo(c, "__init__"), R"(Creates a linear, evenly spaced pattern along a single direction.

:param base_object: The object to be duplicated.
:param direction: A unit vector in the direction in which the pattern propagates.
:param number_of_elements: Total number of elements within the pattern, the base object included.
:param spacing: Spacing between consecutive elements.
)");
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "BidirectionalPattern", "Pattern");
    c.def("__init__",
          "(self, base_object: TransformableObject, direction_1: List[float], direction_2: List[float], "
          "number_of_elements_1: int, number_of_elements_2: int, spacing_1: float, spacing_2: float)",
          todo(c, "__init__"), R"(Creates a 2-dimensional pattern, evenly spaced in two separate directions.

:param base_object: The object to be duplicated.
:param direction_1: A unit vector in the first direction.
:param direction_2: A unit vector in the second direction.
:param number_of_elements_1: Total number of elements along direction 1.
:param number_of_elements_2: Total number of elements along direction 2.
:param spacing_1: Spacing applied in direction 1.
:param spacing_2: Spacing applied in direction 2.
)");
    c.finish();
  }
}

void declare_round_solids(rt::Module& m) {
  {
    rt::ClassBuilder c(m, "Cone", "TransformableObject", "Creates a cone object.");
    c.def("__init__",
          "(self, diameter: float, height: float, *, origin: Point = None, orientation: Vector = None, "
          "material: Material = None)",
          todo(c, "__init__"), R"(
:param diameter: Diameter of the circular base surface.
:param height: Height from base to tip.
:param origin: Location of the centroid of the base surface (default: Point(0, 0, 0)).
:param orientation: Orientation from the origin to the tip (default: Vector(0, 0, 1)).
:param material: Optional material.
)");
    c.classmethod("from_line", "(cls, diameter: float, line: Line, *, material: Material = None) -> 'Cone'",
                  todo(c, "from_line"), R"(Create a Cone object by a given base diameter and line.

:param diameter: Diameter of the circular base surface.
:param line: Line from the centre of the base to the tip.
:param material: Optional material.
)");
    c.def("_create_cone", "(self) -> Dict[str, LineRevolve]", todo(c, "_create_cone"));
    c.property("_name", "(self) -> str", todo(c, "_name"));
    c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", todo(c, "_to_trimesh"));
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "Sphere", "TransformableObject",
                       "Creates a spherical object around a given centre point. The smoothness of the sphere "
                       "is set by the number of segments in width and height (default: 30; a rough sphere has "
                       "5 segments).");
    c.def("__init__",
          "(self, centre_point: Point, radius: float, width_segments: float = 30.0, "
          "height_segments: float = 30.0, material: Material = None)",
          todo(c, "__init__"), R"(
:param centre_point: Centre point of the sphere.
:param radius: Radius of the sphere.
:param width_segments: Sets the smoothness in xz-plane.
:param height_segments: Sets the smoothness in yz-plane.
:param material: Optional custom material.
)");
    c.def("diameter", "(self) -> float", todo(c, "diameter"));
    c.def("circumference", "(self) -> float", todo(c, "circumference"));
    c.def("surface_area", "(self) -> float", todo(c, "surface_area"));
    c.def("volume", "(self) -> float", todo(c, "volume"));
    c.property("_name", "(self) -> str", todo(c, "_name"));
    c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", todo(c, "_to_trimesh"));
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "Torus", "Group");
    c.def("__init__",
          "(self, radius_cross_section: float, radius_rotation_axis: float, rotation_angle: float = 2 * math.pi, *, "
          "material: Material = None)",
          todo(c, "__init__"), R"(Create a torus object.

:param radius_cross_section:
:param radius_rotation_axis: Measured from the central axis to the centre of the cross-section.
:param rotation_angle: Rotation angle in radians; controls how large a section of the torus is made
    (2pi gives the complete torus).
:param material: Optional material.
)");
    c.def("_construct_torus", "(self) -> List[ArcRevolve]", todo(c, "_construct_torus"));
    c.property("children", "(self) -> None", todo(c, "children"), "@private");
    c.property("inner_volume", "(self) -> float", todo(c, "inner_volume"));
    c.property("material", "(self) -> Material", todo(c, "material"));
    c.setter("material", "(self, value: Material) -> None", todo(c, "material"));
    c.property("_name", "(self) -> str", todo(c, "_name"));
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "TriangleAssembly", "TransformableObject");
    c.def("__init__",
          "(self, triangles: List[Triangle], *, material: Material = None, skip_duplicate_vertices_check: bool = False)",
          todo(c, "__init__"), R"(Fundamental visualisation geometry, built up from triangles. The right-hand rule on the
circumference of a triangle determines the direction of its surface.

:param triangles: Triangles of the assembly.
:param material: Optional material.
:param skip_duplicate_vertices_check: If True, duplicate vertices are not filtered on serialization of
    the triangles, which may boost performance.
)");
    c.def("_get_vertices_and_faces", "(self) -> Tuple[List[List[float]], List[List[int]]]",
          todo(c, "_get_vertices_and_faces"));
    c.property("_name", "(self) -> str", todo(c, "_name"));
    c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", todo(c, "_to_trimesh"));
    c.finish();
  }
}

}  // namespace lumora::geometry
