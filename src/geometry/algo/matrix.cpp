/*
 * Builds affine transformations and applies them to points. The rotation and reflection builders
 * that take any direction normalise it, give nothing if that fails, and otherwise hand over to the
 * variants for unit vectors, which do no such check.
 */
#include "geometry/algo/matrix.hpp"

#include <cmath>

namespace lumora::geometry::algo {

Mat4 identity() {
  Mat4 r;
  for (int i = 0; i < 4; ++i) r(i, i) = 1.0;
  return r;
}

Mat4 translation(const Vec3& direction) {
  Mat4 r = identity();
  r(0, 3) = direction.x;
  r(1, 3) = direction.y;
  r(2, 3) = direction.z;
  return r;
}

Mat4 scaling(const Vec3& factors) {
  Mat4 r;
  r(0, 0) = factors.x;
  r(1, 1) = factors.y;
  r(2, 2) = factors.z;
  // Mat4 starts as all zeros, so this corner must be set for translations to survive a
  // multiplication.
  r(3, 3) = 1.0;
  return r;
}

std::optional<Mat4> rotation(double angle, const Vec3& direction, const Vec3* point) {
  Vec3 u;
  if (!normalized(direction, u)) return std::nullopt;
  return rotation_about_unit(angle, u, point);
}

Mat4 rotation_about_unit(double angle, const Vec3& u, const Vec3* point) {
  const double sina = std::sin(angle);
  const double cosa = std::cos(angle);
  // R = cos(a) I + (1 - cos(a)) u u^T + sin(a) [u]x, accumulated in this order.
  const double uu[3] = {u.x, u.y, u.z};
  double r[3][3] = {{cosa, 0.0, 0.0}, {0.0, cosa, 0.0}, {0.0, 0.0, cosa}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] += uu[i] * uu[j] * (1.0 - cosa);
  const double s[3] = {uu[0] * sina, uu[1] * sina, uu[2] * sina};
  // These six terms form the skew-symmetric cross-product part; flipping their signs would reverse
  // the sense of rotation.
  r[0][1] += -s[2];
  r[0][2] += s[1];
  r[1][0] += s[2];
  r[1][2] += -s[0];
  r[2][0] += -s[1];
  r[2][1] += s[0];
  Mat4 m = identity();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m(i, j) = r[i][j];
  if (point) {
    const double p[3] = {point->x, point->y, point->z};
    // The offset p - R p keeps the given point fixed. A half turn about z through (1, 0, 0) gives
    // 1 - (-1) = 2 in x, so the origin moves to (2, 0, 0).
    for (int i = 0; i < 3; ++i) m(i, 3) = p[i] - (r[i][0] * p[0] + r[i][1] * p[1] + r[i][2] * p[2]);
  }
  return m;
}

std::optional<Mat4> reflection(const Vec3& point, const Vec3& normal) {
  Vec3 n;
  if (!normalized(normal, n)) return std::nullopt;
  return reflection_in_unit(point, n);
}

Mat4 reflection_in_unit(const Vec3& point, const Vec3& n) {
  const double nn[3] = {n.x, n.y, n.z};
  Mat4 m = identity();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m(i, j) -= 2.0 * nn[i] * nn[j];
  // Shifts the mirror plane from the origin to the given point. For the plane x = 3, x maps to -x
  // + 6, so 1 goes to 5.
  const double k = 2.0 * dot(point, n);
  for (int i = 0; i < 3; ++i) m(i, 3) = k * nn[i];
  return m;
}

// With column vectors, the product applies b first and then a.
Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += a(i, k) * b(k, j);
      r(i, j) = s;
    }
  return r;
}

Vec3 transform_point(const Mat4& m, const Vec3& p) {
  // The bottom row is not read and nothing is divided by w, so m has to be affine.
  return {m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
          m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
          m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3)};
}

}  // namespace lumora::geometry::algo
