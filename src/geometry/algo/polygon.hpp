// Simple polygons in the x-y plane and their triangles: validation, orientation and
// section properties.
#pragma once

#include <array>
#include <utility>

#include "geometry/algo/polyline.hpp"

namespace lumora::geometry::shape {

// Orientation of a closed ring (its last point equal to its first): true when the
// ring runs clockwise seen from +z, or encloses no area. Every point must lie exactly
// in the plane z = 0. The sum over the edges is taken as it comes; where it overflows,
// it is taken again with the coordinates scaled by a power of two (which rounds alike),
// so that the answer is the one of the same sum without overflow.
bool circumference_is_clockwise(const Points& ring, const Tol& tol);
// The power of two by which orientation sums of these points are scaled down so that they
// cannot overflow (0 when they cannot anyway or a coordinate is not finite).
int orientation_scale(const Points& pts);
// The orientation sum of the closed ring with every coordinate scaled by 2^-k.
double orientation_sum_scaled(const Points& ring, int k);
// The same for an open ring, closed by its first point.
bool has_clockwise_circumference(const Points& pts, const Tol& tol);

// The lowest index of a point that has an equal partner, or pts.size().
std::size_t first_duplicate_point(const Points& pts, const Tol& tol);
// Value error naming the lowest-index point that has an equal partner.
void check_duplicate_points(const Points& pts, const Tol& tol);
// Whether no two non-adjacent edges of the closed ring meet.
bool is_simple(const Points& pts, const Tol& tol);
// The constructor's checks in order: duplicates, self-intersection, collinearity, then finite
// coordinates.
void verify_polygon(const Points& pts, const Tol& tol);

// A triangle's own values, as the Triangle class reports them.
double triangle_area(const P3& a, const P3& b, const P3& c);
P3 triangle_centroid(const P3& a, const P3& b, const P3& c);
// Moments about centroidal axes parallel to x and y, rotated from the axes along
// and across the first edge (a to b) without a product of inertia.
std::pair<double, double> triangle_moment_of_inertia(const P3& a, const P3& b, const P3& c,
                                                     double area);

// The exact second moments of the triangle (a, b, c) of the given area about the axes
// through (cx, cy) parallel to x and y.
std::pair<double, double> triangle_second_moments(const P3& a, const P3& b, const P3& c,
                                                  double area, double cx, double cy);

// Area, centroid and second moments of a polygon, summed over its ear-clipping
// triangles. The moments are the exact ones about the centroidal axes parallel to x
// and y, whatever the vertex order.
struct Section {
  std::size_t triangles = 0;  // no triangles: the area is the integer 0
  double area = 0.0;
  bool has_centroid = false;  // false when the area is 0 (a division by zero)
  double cx = 0.0, cy = 0.0;
  double ix = 0.0, iy = 0.0;
};
Section section_properties(const Points& pts, const Tol& tol);

// One triangle of a section: its corners, its area and its centroid in the x-y plane.
struct SectionTriangle {
  std::array<P3, 3> corners;
  double area = 0.0;
  double cx = 0.0, cy = 0.0;
};
// The section properties summed over the given triangles in their order.
Section section_of_triangles(const std::vector<SectionTriangle>& tris);

}  // namespace lumora::geometry::shape
