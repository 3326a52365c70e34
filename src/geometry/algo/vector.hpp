// Plain three-component vectors and the closeness test the geometry module compares with.
#pragma once

#include <cmath>

namespace lumora::geometry::algo {

struct Vec3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

inline Vec3 operator+(const Vec3& a, const Vec3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(const Vec3& a, const Vec3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(const Vec3& a, double k) {
  return {a.x * k, a.y * k, a.z * k};
}
inline double dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double squared_magnitude(const Vec3& a) {
  return a.x * a.x + a.y * a.y + a.z * a.z;
}

// Relative and absolute tolerance of a closeness test.
struct Tolerance {
  double rel = 1e-9;
  double abs = 0.0;
};

// a and b are close when equal or |a - b| <= max(rel * max(|a|, |b|), abs); NaN is close to
// nothing and an infinity only to an equal infinity.
inline bool is_close(double a, double b, const Tolerance& t) {
  if (a == b) return true;
  if (std::isinf(a) || std::isinf(b)) return false;
  const double diff = std::fabs(b - a);
  return diff <= std::fabs(t.rel * b) || diff <= std::fabs(t.rel * a) || diff <= t.abs;
}

// Component-wise closeness in the order x, y, z.
inline bool is_close(const Vec3& a, const Vec3& b, const Tolerance& t) {
  return is_close(a.x, b.x, t) && is_close(a.y, b.y, t) && is_close(a.z, b.z, t);
}

// The vector divided by its magnitude; false (and `out` untouched) for a zero magnitude.
inline bool normalized(const Vec3& a, Vec3& out) {
  const double m = std::sqrt(squared_magnitude(a));
  if (m == 0.0) return false;
  out = {a.x / m, a.y / m, a.z / m};
  return true;
}

}  // namespace lumora::geometry::algo
