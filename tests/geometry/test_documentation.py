"""Documentation texts of the geometry module's classes and members, exactly as apps read them."""
import functools

import pytest

import lumora.geometry as g

HIDDEN = ":meta private:"


def member(path):
    return functools.reduce(getattr, path.split("."), g)


# A whole text is the member's documentation exactly; a tuple lists lines that it holds as they are.
@pytest.mark.parametrize("path, text", [
    ("Extrusion.__init__", (
        "- start point should be added at the end for closed profile",
        "- points should be defined in z=0 plane",
        "- circumference should be defined clockwise",
        ":param profile: Coordinates of cross-section.",
        ":param line: A line object is used to define the length (thickness) of the extrusion.",
        ":param profile_rotation: Rotation of the profile around the Z-axis in degrees.",
        ":param material: optional material",
    )),
    ("Extrusion._create_visualisation_elements",
     "Create elements necessary for extrusion object with profile in xy-plane and extrusion in the +z direction."),
    ("Extrusion.children", HIDDEN),
    ("Extrusion.uuid", HIDDEN),
    ("Extrusion.geometries", HIDDEN),
    ("Extrusion.transformation", HIDDEN),
    ("ArcExtrusion.__init__", (
        ":param profile: Coordinates of cross-section.",
        ":param arc: An Arc object is used to define the direction of the extrusion.",
        ":param profile_rotation: Rotation of the profile around its local Z-axis in degrees.",
        ":param n_segments: Number of discrete segments of the arc, which is 50 by default.",
        ":param material: optional material",
    )),
    ("ArcExtrusion.children", HIDDEN),
    ("ArcExtrusion._construct_segments", "Returns a list of n extrusions along the arc."),
    ("CircularExtrusion.__init__", (
        ":param diameter: Outer diameter of the cross-section.",
        ":param line: Line object along which the circular cross-section is extruded.",
        ":param material: Optional material.",
    )),
    ("CircularExtrusion._generate_transformation_matrix",
     "From the line definition of the extrusion, the transformation matrix is constructed."),
    ("RectangularExtrusion.width", "Width of the extrusion."),
    ("RectangularExtrusion.height", "Height of the extrusion."),
    ("RectangularExtrusion.cross_sectional_area", "Returns the area of the cross-section (width x height)."),
    ("RectangularExtrusion.inner_volume", "Returns the inner volume of the extruded object."),
    ("SquareBeam.__init__", (
        ":param length_x: Width of the extrusion in x-direction.",
        ":param length_y: Length of the extrusion in y-direction.",
        ":param length_z: Height of the extrusion in z-direction.",
        ":param material: optional material",
    )),
    ("Triangle", "Creates a Triangle object from 3D vertices."),
    ("Triangle.__init__", "\n:param point1: First vertex.\n:param point2: Second vertex.\n:param point3: Third vertex.\n"),
    ("Triangle.area", "Returns the area of the triangle."),
    ("Triangle.centroid", "Returns the centroid (X, Y, Z) of the triangle."),
    ("Triangle.moment_of_inertia", "Returns the moment of inertia (Ix, Iy) (only in x-y plane)."),
    ("TriangleAssembly._get_vertices_and_faces", " Returns the vertices and faces of a list of Triangle objects. "),
    ("Revolve", " Abstract base class of a revolved object."),
    ("Revolve.mass", "Calculates the mass of the object as rho * area * thickness, with rho the density of the Material."),
    ("LineRevolve", (" Returns a revolved object of a Line around the global y-axis.",)),
    ("LineRevolve.__init__", (":param line: Line object which is to be revolved.", ":param material: optional material")),
    ("LineRevolve.surface_area", " Returns the total exterior area of the revolved object. "),
    ("LineRevolve.inner_volume", (
        " Returns the inner volume of the revolved object.",
        "- it should NOT be horizontal, i.e. y_start != y_end",
        "- it should be defined in positive y-direction, i.e. y_start < y_end",
    )),
    ("LineRevolve.geometries", HIDDEN),
    ("ArcRevolve.geometries", HIDDEN),
    ("volume_cone", ("Calculates the volume of a cone.", ":param r: Radius of the base.", ":param h: Height of the cone.")),
    ("surface_cone_without_base", (
        "Calculates the exterior surface of the cone, excluding the area of the circular base.",
        ":param r: Radius of the base.",
        ":param h: Height of the cone.",
    )),
    ("Cone", " Creates a cone object. "),
    ("Cone.__init__", (
        ":param diameter: Diameter of the circular base surface.",
        ":param height: Height from base to tip.",
        ":param origin: Optional location of the centroid of the base surface (default: Point(0, 0, 0)).",
        ":param orientation: Optional orientation from origin to the tip (default: Vector(0, 0, 1)).",
        ":param material: Optional material.",
    )),
    ("Cone.from_line", (" Create a Cone object by a given base diameter and line.",)),
    ("Torus.__init__", (
        "Create a torus object",
        ":param radius_rotation_axis: measured from central axis to centre of cross-section.",
        ":param rotation_angle: optional argument to control how large of a torus section you want.",
        "    2pi for complete torus",
        ":param material: optional material",
    )),
    ("Torus.children", HIDDEN),
    ("Pattern.__init__",
     (":param duplicate_translation_list: a list of translation vectors, each of which generates a duplicate",)),
    ("LinearPattern.__init__", (
        ":param direction: a unit vector specifying in which direction the pattern propagates",
        ":param number_of_elements: total amount of elements in the pattern, including the base object",
    )),
    ("BidirectionalPattern.__init__", (
        ":param number_of_elements_1: total amount of elements along direction 1",
        ":param number_of_elements_2: total amount of elements along direction 2",
    )),
    ("_Mesh.__init__", ("Fundamental visualisation geometry that can be constructed from a list of vertices and faces",)),
    ("_MeshAssembly.__init__", ("Group of Mesh objects",)),
])
def test_documentation_text(path, text):
    doc = member(path).__doc__
    if isinstance(text, str):
        assert doc == text
    else:
        lines = doc.splitlines()
        assert [line for line in text if line not in lines] == []
