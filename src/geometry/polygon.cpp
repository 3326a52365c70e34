// Triangle and Polygon, and the polygon helpers circumference_is_clockwise, add_point and
// get_vertices_faces.
#include "geometry/geometry.hpp"

namespace lumora::geometry {

py::object circumference_is_clockwise(rt::Args& a) {
  return rt::not_implemented("circumference_is_clockwise")(a);
}

py::object add_point(rt::Args& a) { return rt::not_implemented("add_point")(a); }

py::object get_vertices_faces(rt::Args& a) { return rt::not_implemented("get_vertices_faces")(a); }

void declare_triangle(rt::Module& m) {
  rt::ClassBuilder c(m, "Triangle", "", "A triangle made from 3D vertices.");
  c.def("__init__", "(self, point1: Point, point2: Point, point3: Point)", todo(c, "__init__"), R"(
:param point1: First vertex.
:param point2: Second vertex.
:param point3: Third vertex.
)");
  c.def("area", "(self) -> float", todo(c, "area"), "Returns the area of the triangle.");
  c.property("centroid", "(self) -> Tuple[float, float, float]", todo(c, "centroid"),
             "Returns the centroid (X, Y, Z) of the triangle.");
  c.property("moment_of_inertia", "(self) -> Tuple[float, float]", todo(c, "moment_of_inertia"),
             "Returns the moment of inertia (Ix, Iy) (only in x-y plane).");
  c.def("__repr__", "(self) -> str", todo(c, "__repr__"));
  c.finish();
}

void declare_polygon(rt::Module& m) {
  rt::ClassBuilder c(m, "Polygon", "TransformableObject");
  c.def("__init__",
        "(self, points: List[Point], *, surface_orientation: bool = False, material: Material = None, "
        "skip_duplicate_vertices_check: bool = False)",
        todo(c, "__init__"), R"(2D closed polygon without holes in x-y plane.

:param points: Points of the circumference. The polygon is closed automatically, so the start point
    should not be repeated at the end. Only the x and y coordinates are used.
:param surface_orientation: If True, the left-hand rule around the circumference determines the
    direction of the surface; if False, the surface always faces +z.
:param material: Optional material.
:param skip_duplicate_vertices_check: If True, duplicate vertices are not filtered on serialization
    of the triangles, which may boost performance.
:raises ValueError: if less than 3 points are given, if points repeat, if the lines of the polygon
    intersect, or if all points are collinear.
)");
  c.def("_verify", "(self) -> None", todo(c, "_verify"));
  c.staticmethod("_is_simple", "(points: List[Point]) -> bool", todo(c, "_is_simple"),
                 "Checks whether the polygon through the points is simple (no intersecting lines).\n\n"
                 "The check takes quadratic time, which is accepted for the small polygons in use.\n");
  c.def("has_clockwise_circumference", "(self) -> bool", todo(c, "has_clockwise_circumference"),
        "Returns the direction of the points: True if clockwise, False if counter-clockwise.");
  c.property("cross_sectional_area", "(self) -> float", todo(c, "cross_sectional_area"));
  c.property("centroid", "(self) -> Tuple[float, float]", todo(c, "centroid"),
             "Returns the centroid (X, Y) of the polygon.");
  c.property("moment_of_inertia", "(self) -> Tuple[float, float]", todo(c, "moment_of_inertia"),
             "Returns the moment of inertia (Ix, Iy) in the x-y plane.");
  c.def("extrude", "(self, line: Line, *, profile_rotation: float = 0.0, material: Material = None) -> Extrusion",
        todo(c, "extrude"), R"(Extrude the polygon in the direction of the given line.

:param line: A line object; its length is the length (thickness) of the extrusion.
:param profile_rotation: Rotation of the profile about the z-axis in degrees.
:param material: Optional material.
:raises ValueError: if the polygon is not defined clockwise.
)");
  c.staticmethod("_convex_angle_when_ccw", "(p1: Point, p2: Point, p3: Point) -> bool",
                 todo(c, "_convex_angle_when_ccw"),
                 "Whether the angle p1-p2-p3 is convex; the points lie on a counter-clockwise circumference.");
  c.staticmethod("_on_triangle", "(p1: Point, p2: Point, p3: Point, p: Point) -> bool",
                 todo(c, "_on_triangle"), "Whether p lies on one of the edges of the triangle p1-p2-p3.");
  c.staticmethod("_in_triangle", "(p1: Point, p2: Point, p3: Point, p: Point) -> bool",
                 todo(c, "_in_triangle"),
                 "Whether p lies inside the triangle p1-p2-p3, decided by the barycentric coefficients of p.\n\n"
                 "A small tolerance (eps) corrects for the denominator tending to zero at very small distances.\n");
  c.def("_get_ear", "(self, circumference: List[Point]) -> Tuple[Triangle, list]", todo(c, "_get_ear"),
        "Takes one ear off the (counter-clockwise, not closed) circumference; returns the ear and the new "
        "circumference.");
  c.def("_triangulate_by_earclipping", "(self) -> List[Triangle]", todo(c, "_triangulate_by_earclipping"),
        "Triangulation of the simple polygon by ear clipping.");
  c.def("_triangle_vertices_and_faces", "(self) -> Tuple[List[List[float]], List[List[int]]]",
        todo(c, "_triangle_vertices_and_faces"),
        "Vertices and (clockwise) faces of all triangles of the polygon after triangulation.");
  c.def("_triangles", "(self) -> List[Triangle]", todo(c, "_triangles"),
        "Triangulates the polygon and returns Triangle objects; see _triangle_vertices_and_faces for more "
        "basic data at higher speed.");
  c.def("_check_duplicate_points", "(self) -> None", todo(c, "_check_duplicate_points"),
        "Raises a ValueError when a point occurs more than once.");
  c.property("_name", "(self) -> str", todo(c, "_name"));
  c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", todo(c, "_to_trimesh"));
  c.finish();
}

}  // namespace lumora::geometry
