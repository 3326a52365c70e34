// Polyline: an open chain of straight segments, and the profile algorithms built on it.
#include "geometry/geometry.hpp"

namespace lumora::geometry {

void declare_polyline(rt::Module& m) {
  rt::ClassBuilder c(m, "Polyline", "TransformableObject");
  c.def("__init__", "(self, points: List[Point], *, color: Color = Color.black())", todo(c, "__init__"),
        R"(Creates a polyline object from a list of points. The list of points may contain duplicates; the
lines of the polyline leave out the zero-length lines between them.

:param points: List of points.
:param color: Visualization color.

    .. versionadded:: 13.5.0
)");
  c.property("_name", "(self) -> str", todo(c, "_name"));
  c.property("points", "(self) -> List[Point]", todo(c, "points"));
  c.classmethod("_deserialize", "(cls, points: List[dict]) -> 'Polyline'", todo(c, "_deserialize"));
  c.classmethod("from_lines", "(cls, lines: Sequence[Line]) -> 'Polyline'", todo(c, "from_lines"),
                "Create a polyline object from a list of lines. The end of one line must always coincide "
                "with the start of the next.\n\n:param lines: Sequence of lines.\n");
  c.def("is_equal_to", "(self, other: 'Polyline') -> bool", todo(c, "is_equal_to"),
        "Check if all points in both polylines coincide.");
  c.property("start_point", "(self) -> Point", todo(c, "start_point"), "First point in polyline.points.");
  c.property("end_point", "(self) -> Point", todo(c, "end_point"), "Last point in polyline.points.");
  c.property("lines", "(self) -> List[Line]", todo(c, "lines"),
             "A list of lines connecting all points; lines between coinciding points are left out.");
  c.property("x_min", "(self) -> Optional[float]", todo(c, "x_min"), "The lowest x-coordinate present within this polyline.");
  c.property("x_max", "(self) -> Optional[float]", todo(c, "x_max"), "The highest x-coordinate present within this polyline.");
  c.property("y_min", "(self) -> Optional[float]", todo(c, "y_min"), "The lowest y-coordinate present within this polyline.");
  c.property("y_max", "(self) -> Optional[float]", todo(c, "y_max"), "The highest y-coordinate present within this polyline.");
  c.property("z_min", "(self) -> Optional[float]", todo(c, "z_min"), "The lowest z-coordinate present within this polyline.");
  c.property("z_max", "(self) -> Optional[float]", todo(c, "z_max"), "The highest z-coordinate present within this polyline.");
  c.def("get_reversed_polyline", "(self) -> 'Polyline'", todo(c, "get_reversed_polyline"),
        "Returns a polyline that is the reversed version of the current polyline.");
  c.def("serialize", "(self) -> List[dict]", todo(c, "serialize"),
        "Return a JSON serializable form: a dictionary with the keys 'x' and 'y' per point.");
  c.def("filter_duplicate_points", "(self) -> 'Polyline'", todo(c, "filter_duplicate_points"),
        "Returns a new polyline in which consecutive coinciding points are left out.");
  c.def("is_monotonic_ascending_x", "(self, strict: bool = True) -> bool", todo(c, "is_monotonic_ascending_x"),
        "Check if the x-coordinates of the points ascend.\n\n"
        ":param strict: If False, equal x-coordinates of successive points are accepted.\n");
  c.def("is_monotonic_ascending_y", "(self, strict: bool = True) -> bool", todo(c, "is_monotonic_ascending_y"),
        "Check if the y-coordinates of the points ascend.\n\n"
        ":param strict: If False, equal y-coordinates of successive points are accepted.\n");
  c.def("intersections_with_polyline", "(self, other_polyline: 'Polyline') -> List[Point]",
        todo(c, "intersections_with_polyline"), R"(Find all intersections with another polyline, ordered in the direction of this polyline.

Where the two are partly parallel, the start and end points of the parallel section are returned as
intersections; where one is a subset of the other or the two are completely parallel, no
intersections are found.

:param other_polyline: Polyline object.
)");
  c.def("intersections_with_x_location", "(self, x: float) -> List[Point]",
        todo(c, "intersections_with_x_location"), R"(Find all intersections of this polyline with an x-location, ordered from its start to its end.

Where the polyline is partly vertical, the start and end points of the vertical section are returned
as intersections; a completely vertical polyline gives no intersections.

:param x: x-location.
)");
  c.def("point_is_on_polyline", "(self, point: Point) -> bool", todo(c, "point_is_on_polyline"),
        "Check whether the point lies on this polyline.");
  c.def("get_polyline_between", "(self, start_point: Point, end_point: Point, inclusive: bool = False) -> 'Polyline'",
        todo(c, "get_polyline_between"), R"(Return the part of this polyline between two points that lie on it.

If start_point lies after end_point, an empty polyline is returned. If the two points are identical,
inclusive decides whether the result holds that point once or is empty.

:param start_point: Start point of the part.
:param end_point: End point of the part.
:param inclusive: If True, the start and end points are included in the result.
:raises ValueError: if either point does not lie on this polyline.
)");
  c.def("find_overlaps", "(self, other: 'Polyline') -> List['Polyline']", todo(c, "find_overlaps"),
        R"(Find all overlapping regions of this polyline with another polyline, each in the direction of this
polyline. Each overlap holds all points of both polylines in its region. Without overlaps the list is
empty.

:param other: Polyline object.
)");
  c.def("combine_with", "(self, other: 'Polyline') -> 'Polyline'", todo(c, "combine_with"),
        "Combine two polylines that have at least one point in common and together form one line without "
        "side branches.\n\n:param other: Polyline object.\n");
  c.staticmethod("_concatenate", "(polyline_1: 'Polyline', polyline_2: 'Polyline') -> 'Polyline'",
                 todo(c, "_concatenate"),
                 "Joins two polylines of which the second starts exactly on the end point of the first.");
  c.def("split", "(self, point: Point) -> Tuple['Polyline', 'Polyline']", todo(c, "split"),
        "Split the polyline at a point into the parts before and after it.\n\n"
        ":param point: Point on the polyline.\n:raises ValueError: if the point is not on the polyline.\n");
  c.classmethod("get_lowest_or_highest_profile_x",
                "(cls, profile_1: 'Polyline', profile_2: 'Polyline', lowest: bool) -> 'Polyline'",
                todo(c, "get_lowest_or_highest_profile_x"), R"(From two profiles with any number of intersections, get a third polyline that follows the lowest
(or highest) of the two everywhere.

The x-coordinates of the points of both profiles must not descend. The result covers only the range
of x in which the two profiles overlap; if either profile is empty, the result is empty. The range
is exclusive: vertical parts at the start or end of the overlapping range are not taken into account.

:param profile_1: Polyline object.
:param profile_2: Polyline object.
:param lowest: True for the lowest profile, False for the highest.
)");
  c.staticmethod("_find_lowest_or_highest_profile", "(p1: 'Polyline', p2: 'Polyline', lowest: bool) -> 'Polyline'",
                 todo(c, "_find_lowest_or_highest_profile"),
                 "Of two polylines that meet at their start and end, the one that lies lowest (or highest).");
  c.def("_to_trimesh", "(self) -> trimesh.parent.Geometry3D", todo(c, "_to_trimesh"));
  c.finish();
}

}  // namespace lumora::geometry
