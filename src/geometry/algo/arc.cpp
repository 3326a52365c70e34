/*
 * Works out radius, angles and sample points of a circular arc given by centre, start and end.
 * Sampling turns start and end into polar form about the centre, spaces azimuths between them, and
 * rebuilds each point at the start point's radius and height. Nothing here calls the validity
 * check on the way, so a caller that needs its guarantees has to run it first.
 */
#include "geometry/algo/arc.hpp"

#include <cmath>
#include <stdexcept>

namespace lumora::geometry::shape {

namespace {

constexpr double kTwoPi = 2 * M_PI;

struct Spherical {
  double r, theta, phi;
};

// (r, polar angle from +z, azimuth) of p relative to origin.
Spherical spherical(const P3& p, const P3& origin) {
  const double x = p.x - origin.x, y = p.y - origin.y, z = p.z - origin.z;
  const double r = std::sqrt(x * x + y * y + z * z);
  return {r, std::acos(z / r), std::atan2(y, x)};
}

// Python's float modulo: the result takes the sign of the divisor.
double floor_mod(double a, double b) {
  // std::fmod keeps the sign of a, so a negative remainder is lifted by one divisor: -pi/2 modulo
  // 2 pi becomes 3 pi/2.
  double m = std::fmod(a, b);
  if (m != 0) {
    if ((b < 0) != (m < 0)) m += b;
  } else {
    m = std::copysign(0.0, b);
  }
  return m;
}

bool flat_zero(double z) {
  return algo::is_close(z, 0.0, algo::Tolerance{1e-9, 0.0});
}

}  // namespace

void check_arc(const P3& c, const P3& s, const P3& e) {
  const auto squared = [&](const P3& p) {
    const double x = p.x - c.x, y = p.y - c.y, z = p.z - c.z;
    return x * x + y * y + z * z;
  };
  if (!algo::is_close(squared(s), squared(e), algo::Tolerance{1e-9, 0.0}))
    throw std::invalid_argument(
        "Only circular arcs are possible. start_point and end-point should have the same "
        "distance to the centre.");
  // The absolute part of this tolerance is 0, so there is no fixed margin around the plane.
  if (!flat_zero(c.z) || !flat_zero(s.z) || !flat_zero(e.z))
    throw std::invalid_argument("Arc can only be drawn in xy plane (z=0)");
}

double arc_radius(const P3& c, const P3& s) {
  const double x = s.x - c.x, y = s.y - c.y, z = s.z - c.z;
  return std::sqrt(x * x + y * y + z * z);
}

std::pair<double, double> arc_theta1_theta2(const P3& c, const P3& s, const P3& e) {
  return {std::atan2(e.y - c.y, e.x - c.x), std::atan2(s.y - c.y, s.x - c.x)};
}

double arc_angle(const P3& c, const P3& s, const P3& e, bool short_arc) {
  // atan2 angles jump at pi, so the plain difference may describe either way round. Azimuths 3 and
  // -3 differ by 6; the short arc is 2 pi - 6, about 0.283, and the long one is 6.
  const auto [theta1, theta2] = arc_theta1_theta2(c, s, e);
  const double diff = std::fabs(theta2 - theta1);
  if (short_arc) return diff <= M_PI ? diff : kTwoPi - diff;
  return diff > M_PI ? diff : kTwoPi - diff;
}

std::vector<double> arc_azimuths(double start_azimuth, double end_azimuth, bool short_arc,
                                 long long num) {
  if (num < 2) throw std::invalid_argument("Provides at least two points (start and end)");
  // Both azimuths move to (0, 2 pi], with 0 becoming 2 pi, so that diff stays within one turn.
  const double start_phi = start_azimuth > 0 ? start_azimuth : start_azimuth + kTwoPi;
  const double end_phi = end_azimuth > 0 ? end_azimuth : end_azimuth + kTwoPi;
  double diff = end_phi - start_phi;
  if (short_arc) {
    // Adding or taking off a full turn reverses the direction of travel without moving the end.
    // From 0 to pi/2, start_phi is 2 pi and diff is -3 pi/2, which becomes pi/2 for the short arc.
    // A difference of exactly pi stays as it is in both modes.
    if (diff < -M_PI) {
      diff += kTwoPi;
    } else if (diff > M_PI) {
      diff -= kTwoPi;
    }
  } else {
    if (-M_PI < diff && diff < 0) {
      diff += kTwoPi;
    } else if (0 < diff && diff < M_PI) {
      diff -= kTwoPi;
    }
  }
  const double step = diff / static_cast<double>(num - 1);
  std::vector<double> out;
  out.reserve(static_cast<std::size_t>(num));
  for (long long i = 0; i < num; ++i) {
    // First and last azimuths are taken directly rather than from the step, so no accumulated
    // rounding shifts them.
    double phi = i == 0         ? start_phi
                 : i == num - 1 ? end_phi
                                : floor_mod(start_phi + static_cast<double>(i) * step, kTwoPi);
    if (M_PI < phi && phi <= kTwoPi) phi -= kTwoPi;
    out.push_back(phi);
  }
  return out;
}

Points discretize_arc(const P3& c, const P3& s, const P3& e, bool short_arc, long long num) {
  const Spherical start = spherical(s, c);
  const Spherical end = spherical(e, c);
  Points out;
  // Radius of the horizontal circle on which the points lie. From the end point only the azimuth
  // is used.
  const double ring = start.r * std::sin(start.theta);
  for (const double phi : arc_azimuths(start.phi, end.phi, short_arc, num))
    out.push_back({ring * std::cos(phi) + c.x, ring * std::sin(phi) + c.y,
                   start.r * std::cos(start.theta) + c.z});
  return out;
}

Points discretize_arc(const P3& c, const P3& s, const P3& e, bool short_arc, long long num,
                      const Mat4& m) {
  using algo::transform_point;
  // With both entries exactly 0, the transformed z does not depend on x or y, so a flat arc stays
  // at one height and azimuths about the vertical still describe it.
  if (m(2, 0) == 0 && m(2, 1) == 0)
    return discretize_arc(transform_point(m, c), transform_point(m, s), transform_point(m, e),
                          short_arc, num);
  Points out = discretize_arc(c, s, e, short_arc, num);
  for (P3& p : out) p = transform_point(m, p);
  return out;
}

}  // namespace lumora::geometry::shape
