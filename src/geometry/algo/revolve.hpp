// Solids of revolution about the global y axis: the lathe mesh of a planar profile and the
// analytic measures (areas, volumes, heights) of revolved lines and arcs.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumora::geometry::algo::revolve {

// A profile point: distance from the axis and height along it.
struct RadiusHeight {
  double r = 0.0;
  double h = 0.0;
};

struct XY {
  double x = 0.0;
  double y = 0.0;
};

// A measure that is not defined for the given shape; `kind` tells the Python error type.
struct MeasureError : std::runtime_error {
  enum class Kind { value, not_implemented };
  MeasureError(Kind k, const std::string& message) : std::runtime_error(message), kind(k) {}
  Kind kind;
};

// Closeness with a relative tolerance of 1e-9 and no absolute tolerance.
bool close_relative(double a, double b);

// ---------------------------------------------------------------------------------------
// Lathe

struct LatheMesh {
  std::vector<double> vertices;     // x, y, z per vertex
  std::vector<std::int64_t> faces;  // three vertex positions per face
};

// The profile swept about the y axis over `angle` radians in `sections` equal steps, with
// the vertex and face order of the mesh library's revolve creator followed by its rotation of
// the z axis onto the y axis: vertex (ring i, point j) is (-sin t_i * r_j, h_j, -cos t_i * r_j)
// at position i * n + j, triangles of zero area (measured on the first section) are left out,
// and a sweep within 1e-10 of a full turn shares its first ring with its last. A partial sweep
// has no face across its open side.
LatheMesh lathe(std::span<const RadiusHeight> profile, double angle, int sections);

// ---------------------------------------------------------------------------------------
// Line revolve: the segment from S = (xs, ys) to E = (xe, ye) turned a full turn.

// Exterior area, 2 pi times the integral of |x| along the segment: the mantle of a cylinder,
// cone or frustum, a disc or an annulus, whatever the direction of the segment or the side of
// the axis it lies on. MeasureError (value) when S and E coincide.
double line_revolve_surface_area(XY s, XY e);

// Volume between the axis and the surface, pi times the integral of x^2 dy over the segment.
// MeasureError (value) for a horizontal segment, (not implemented) for one that runs downward.
double line_revolve_inner_volume(XY s, XY e);

double volume_cone(double r, double h);
double surface_cone_without_base(double r, double h);

// ---------------------------------------------------------------------------------------
// Arc revolve: an arc about `centre` of radius `radius` from `start` to `end`, the short or
// the long way round, in the sense in which the arc discretises itself.

struct ArcShape {
  XY centre;
  XY start;
  XY end;
  double radius = 0.0;
  bool short_arc = true;
};

// |2 pi r ((theta2 R + r sin theta2) - (R theta1 + r sin theta1))|; MeasureError (value) when
// the two angles are close.
double surface_area_dome(double theta1, double theta2, double r, double R);

// Full-turn area of the surface swept by the arc over its actual angular range (also when it
// passes the direction of angle +-pi, and with |x| where it crosses the axis), times
// rotation_angle / 2 pi. Each part's area is `dome(theta1, theta2, r, R)` where it is given
// (it then makes its own checks), surface_area_dome otherwise.
using Dome = std::function<double(double theta1, double theta2, double r, double R)>;
double arc_revolve_surface_area(const ArcShape& arc, double rotation_angle,
                                const Dome* dome = nullptr);

// Volume between the axis and the swept arc over its actual angular range, times
// rotation_angle / 2 pi. MeasureError (not implemented) for a long arc, end points on both
// sides of the centre, or an inner oriented surface.
double arc_revolve_inner_volume(const ArcShape& arc, double rotation_angle);

// Vertical extent of the arc over its actual angular range.
double arc_revolve_height(const ArcShape& arc);

// The points in an order whose closed ring runs counter-clockwise (or has zero area): the
// given order, or reversed when the shoelace sum says clockwise.
std::vector<XY> counter_clockwise_profile(std::span<const XY> points);

// ---------------------------------------------------------------------------------------
// Torus: volume of the ring of cross-section radius r at distance R from the axis, swept over
// rotation_angle.
double torus_inner_volume(double r, double R, double rotation_angle);

// Cone placement: the rotation that takes +y onto the unit direction `o`.
struct AxisAngle {
  bool rotate = false;
  double axis[3] = {0.0, 0.0, 0.0};
  double angle = 0.0;
};
// `o` is the normalised orientation; `rel`/`abs` are the package tolerances with which the
// axis y x o is compared with the null vector. Antiparallel to y: a half turn about +x.
AxisAngle cone_rotation(const double o[3], double rel, double abs);

}  // namespace lumora::geometry::algo::revolve
