// 4x4 homogeneous transformation matrices acting on column vectors (x, y, z, 1).
#pragma once

#include "geometry/algo/vector.hpp"

#include <array>
#include <optional>

namespace lumora::geometry::algo {

// Row-major 4x4 matrix; the translation sits in rows 0 to 2 of column 3.
struct Mat4 {
  std::array<double, 16> m{};
  double& operator()(int r, int c) { return m[r * 4 + c]; }
  double operator()(int r, int c) const { return m[r * 4 + c]; }
};

Mat4 identity();
Mat4 translation(const Vec3& direction);
Mat4 scaling(const Vec3& factors);
// Rotation by `angle` radians about `direction` (right-hand rule) through `point` (the
// origin when null). Empty when the direction has zero length.
std::optional<Mat4> rotation(double angle, const Vec3& direction, const Vec3* point);
// Mirroring in the plane through `point` with normal `normal`. Empty for a zero normal.
std::optional<Mat4> reflection(const Vec3& point, const Vec3& normal);
// The same about an axis, or in a plane, whose direction `unit` is normalised already.
Mat4 rotation_about_unit(double angle, const Vec3& unit, const Vec3* point);
Mat4 reflection_in_unit(const Vec3& point, const Vec3& unit);

// a times b.
Mat4 multiply(const Mat4& a, const Mat4& b);
// The first three components of m times (p.x, p.y, p.z, 1).
Vec3 transform_point(const Mat4& m, const Vec3& p);

}  // namespace lumora::geometry::algo
