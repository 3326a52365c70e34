// Circular arcs in the x-y plane: checks, angles and discretisation.
#pragma once

#include <utility>
#include <vector>

#include "geometry/algo/matrix.hpp"
#include "geometry/algo/polyline.hpp"

namespace lumora::geometry::shape {

using algo::Mat4;

// Value errors when start and end lie at different distances from the centre (by a
// relative 1e-9 on the squared distances) or any point is off the plane z = 0.
void check_arc(const P3& centre, const P3& start, const P3& end);

double arc_radius(const P3& centre, const P3& start);
// (angle of the end point, angle of the start point) about the centre, in [-pi, pi].
std::pair<double, double> arc_theta1_theta2(const P3& centre, const P3& start, const P3& end);
// The swept angle: at most pi for a short arc, at least pi for a long one.
double arc_angle(const P3& centre, const P3& start, const P3& end, bool short_arc);

// The azimuths, in (-pi, pi], of `num` points from the start to the end of an arc whose end
// points lie at the given azimuths about the centre, equally spaced between the first and the
// last. Fewer than two points is a value error.
std::vector<double> arc_azimuths(double start_azimuth, double end_azimuth, bool short_arc,
                                 long long num);
// `num` points from the start to the end of the arc through the given points, equally
// spaced in azimuth about the vertical through the centre, at the start point's
// distance and polar angle. Fewer than two points is a value error.
Points discretize_arc(const P3& centre, const P3& start, const P3& end, bool short_arc,
                      long long num);
// The same for an arc stored untransformed under the matrix `m`. An arc that `m`
// keeps parallel to the x-y plane is discretised from its transformed points as above;
// one turned out of that plane is discretised in its own plane and then transformed,
// so the points follow the transformed arc.
Points discretize_arc(const P3& centre, const P3& start, const P3& end, bool short_arc,
                      long long num, const Mat4& m);

}  // namespace lumora::geometry::shape
