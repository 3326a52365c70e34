// Arc: a constant-radius arc in the x-y plane.
#include "geometry/geometry.hpp"

namespace lumora::geometry {

void declare_arc(rt::Module& m) {
  rt::ClassBuilder c(m, "Arc", "TransformableObject");
  c.def("__init__",
        "(self, centre_point: Union[Point, Tuple[float, float, float]], "
        "start_point: Union[Point, Tuple[float, float, float]], "
        "end_point: Union[Point, Tuple[float, float, float]], short_arc: bool = True, *, "
        "n_segments: int = 30, color: Color = Color.black())",
        todo(c, "__init__"), R"(Creates a constant radius arc in the xy plane. Clockwise rotation creates an outward surface.

:param centre_point: Point in xy plane.
:param start_point: Point in xy plane. Should have the same distance to centre_point as end_point.
:param end_point: Point in xy plane. Should have the same distance to centre_point as start_point.
:param short_arc: Angle of arc smaller than pi if True, larger than pi if False.
:param n_segments: Number of discrete segments of the arc (default: 30).

    .. versionadded:: 13.5.0

:param color: Visualization color.

    .. versionadded:: 13.5.0
)");
  c.property("_name", "(self) -> str", todo(c, "_name"));
  c.property("radius", "(self) -> float", todo(c, "radius"));
  c.property("centre_point", "(self) -> Point", todo(c, "centre_point"));
  c.property("start_point", "(self) -> Point", todo(c, "start_point"));
  c.property("end_point", "(self) -> Point", todo(c, "end_point"));
  c.property("n_segments", "(self) -> int", todo(c, "n_segments"));
  c.property("theta1_theta2", "(self) -> Tuple[float, float]", todo(c, "theta1_theta2"),
             "Angles of the end (theta1) and start (theta2) point with respect to the x-axis in radians.");
  c.property("theta1", "(self) -> float", todo(c, "theta1"),
             "Angle of the end point with respect to the x-axis in radians.");
  c.property("theta2", "(self) -> float", todo(c, "theta2"),
             "Angle of the start point with respect to the x-axis in radians.");
  c.property("short_arc", "(self) -> bool", todo(c, "short_arc"));
  c.property("geometries", "(self) -> Tuple[Point, Point, Point]", todo(c, "geometries"), "@private");
  c.property("angle", "(self) -> float", todo(c, "angle"),
             "Absolute angle of the arc in radians, which is the difference between theta1 and theta2.");
  c.property("length", "(self) -> float", todo(c, "length"), "Length of the arc.");
  c.def("discretize", "(self, num: int = 2) -> List[Point]", todo(c, "discretize"),
        "Returns a discrete representation of the arc, as a list of Point objects.\n\n"
        ":param num: Number of discrete points, must be larger than 1.\n");
  c.def("revolve", "(self, *, rotation_angle: float = None, material: Material = None, **kwargs) -> 'ArcRevolve'",
        todo(c, "revolve"), R"(Returns an ArcRevolve object, revolved around the global y-axis.

:param rotation_angle: Angle of the revolved object according to the right-hand rule, with the rotation
    starting in the positive z direction, in radians (default: 2pi).
:param material: Optional material.
)");
  c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", todo(c, "_to_trimesh"));
  c.finish();
}

}  // namespace lumora::geometry
