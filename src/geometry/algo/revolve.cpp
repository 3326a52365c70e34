#include "geometry/algo/revolve.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace lumora::geometry::algo::revolve {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * kPi;
// Triangles of at most this area are dropped from a lathe section (the mesh library's merge
// tolerance).
constexpr double kZeroArea = 1e-8;

[[noreturn]] void value_error(const char* message) {
  throw MeasureError(MeasureError::Kind::value, message);
}
[[noreturn]] void not_implemented(const char* message) {
  throw MeasureError(MeasureError::Kind::not_implemented, message);
}

// Zero of either sign reads as +0.0, as a matrix product with a zero entry gives it.
double plus_zero(double v) {
  return v == 0.0 ? 0.0 : v;
}

// Area of a triangle from the cross product of its edges p1 - p0 and p2 - p1.
double triangle_area(const double* p0, const double* p1, const double* p2) {
  const double a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
  const double b[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
  const double c0 = a[1] * b[2] - a[2] * b[1];
  const double c1 = a[2] * b[0] - a[0] * b[2];
  const double c2 = a[0] * b[1] - a[1] * b[0];
  return std::sqrt(c0 * c0 + c1 * c1 + c2 * c2) / 2.0;
}

// Equally spaced angles from 0 to `angle`, the last one exactly `angle`.
std::vector<double> spaced_angles(double angle, int count) {
  std::vector<double> theta(static_cast<std::size_t>(count));
  const int div = count - 1;
  if (div <= 0) {
    if (count == 1) theta[0] = 0.0;
    return theta;
  }
  const double step = angle / div;
  for (int i = 0; i < count; ++i)
    theta[i] = step == 0.0 ? (static_cast<double>(i) / div) * angle : static_cast<double>(i) * step;
  for (double& t : theta) t += 0.0;
  theta[div] = angle;
  return theta;
}

}  // namespace

bool close_relative(double a, double b) {
  if (a == b) return true;
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

// ---------------------------------------------------------------------------------------
// Lathe

LatheMesh lathe(std::span<const RadiusHeight> profile, double angle, int sections) {
  if (sections < 1) throw std::invalid_argument("a lathe needs at least one section");
  const double gap = angle - kTwoPi;
  const bool closed = gap > -1e-10 && gap < 1e-10;
  const std::size_t per = profile.size();
  const std::vector<double> theta = spaced_angles(angle, sections + 1);
  const std::size_t rings = closed ? theta.size() - 1 : theta.size();
  const std::size_t slices = theta.size() - 1;
  if (per >= 2 && rings < 2) throw std::invalid_argument("a closed lathe needs two sections");

  // Untransformed vertices: ring i turned by theta_i about z, the profile's height along z.
  std::vector<double> raw(rings * per * 3);
  for (std::size_t i = 0; i < rings; ++i) {
    const double c = std::cos(theta[i]);
    const double s = std::sin(theta[i]);
    for (std::size_t j = 0; j < per; ++j) {
      double* v = raw.data() + 3 * (i * per + j);
      v[0] = c * profile[j].r;
      v[1] = s * profile[j].r;
      v[2] = profile[j].h;
    }
  }

  // One section's triangles, two per profile segment, without those of zero area.
  std::vector<std::int64_t> single;
  const auto n = static_cast<std::int64_t>(per);
  for (std::int64_t j = 0; j + 1 < n; ++j) {
    const std::int64_t quad[6] = {j, n + j, j + 1, j + 1, n + j, n + j + 1};
    for (int t = 0; t < 6; t += 3) {
      const double* p = raw.data();
      if (triangle_area(p + 3 * quad[t], p + 3 * quad[t + 1], p + 3 * quad[t + 2]) > kZeroArea)
        single.insert(single.end(), quad + t, quad + t + 3);
    }
  }

  LatheMesh mesh;
  const auto count = static_cast<std::int64_t>(rings * per);
  mesh.faces.reserve(single.size() * slices);
  for (std::size_t s = 0; s < slices; ++s) {
    const auto offset = static_cast<std::int64_t>(s) * n;
    for (const std::int64_t f : single) mesh.faces.push_back((f + offset) % count);
  }
  // The mesh library's alignment of z onto y maps (x, y, z) to (-y, z, -x).
  mesh.vertices.resize(raw.size());
  for (std::size_t k = 0; k < raw.size(); k += 3) {
    mesh.vertices[k] = plus_zero(-raw[k + 1]);
    mesh.vertices[k + 1] = plus_zero(raw[k + 2]);
    mesh.vertices[k + 2] = plus_zero(-raw[k]);
  }
  return mesh;
}

// ---------------------------------------------------------------------------------------
// Line revolve

namespace {

// Mantle of the segment turned about the axis, for a segment that does not cross the axis
// and runs upward on its right: 2 pi times the integral of x ds, with x = (y - b) / a.
double sloped_area_upward_right(XY s, XY e) {
  const double a = (e.y - s.y) / (e.x - s.x);
  const double b = s.y - a * s.x;
  const double left = ((2 * kPi) / a) * std::sqrt(1 + 1 / (a * a));
  const double bracket = (0.5 * (e.y * e.y) - b * e.y) - (0.5 * (s.y * s.y) - b * s.y);
  return left * bracket;
}

}  // namespace

double line_revolve_surface_area(XY s, XY e) {
  if (close_relative(s.y, e.y)) {
    if (close_relative(s.x, e.x))
      value_error("Point revolve (two equal points) does not have a surface area");
    if (s.x * e.x < 0) return kPi * (s.x * s.x) + kPi * (e.x * e.x);  // a disc on either side
    const double rs = std::fabs(s.x);
    const double re = std::fabs(e.x);
    const double r_max = re > rs ? re : rs;
    const double r_min = re < rs ? re : rs;
    return kPi * (r_max * r_max) - kPi * (r_min * r_min);
  }
  if (close_relative(s.x, e.x)) {
    const double r = std::fabs(s.x);
    const double h = std::fabs(s.y - e.y);
    return ((2 * kPi) * r) * h;
  }
  if (s.x * e.x < 0) {
    // Each part sweeps pi (|x1| + |x2|) times its length; the parts meet on the axis.
    const double length = std::hypot(e.x - s.x, e.y - s.y);
    const double as = std::fabs(s.x);
    const double ae = std::fabs(e.x);
    return kPi * length * (as * as + ae * ae) / (as + ae);
  }
  // The surface is the same for the segment taken upward and mirrored onto the right.
  if (e.y < s.y) std::swap(s, e);
  if (s.x <= 0 && e.x <= 0) {
    s.x = -s.x;
    e.x = -e.x;
  }
  return sloped_area_upward_right(s, e);
}

double line_revolve_inner_volume(XY s, XY e) {
  if (close_relative(s.y, e.y))
    value_error("Horizontal line-revolve (equal y) does not have an inner volume");
  if (e.y < s.y)
    not_implemented("Inner volume of line-revolve is not defined with inner oriented surface");
  if (close_relative(s.x, e.x)) {
    const double h = std::fabs(e.y - s.y);
    return (kPi * (s.x * s.x)) * h;
  }
  const double a = (e.y - s.y) / (e.x - s.x);
  const double b = s.y - a * s.x;
  const double c = 0.3333333333333333;
  const auto part = [&](double y) {
    return (c * std::pow(y, 3.0) - b * std::pow(y, 2.0)) + (b * b) * y;
  };
  return ((1 / (a * a)) * kPi) * (part(e.y) - part(s.y));
}

double volume_cone(double r, double h) {
  return ((0.3333333333333333 * kPi) * (r * r)) * h;
}

double surface_cone_without_base(double r, double h) {
  return (kPi * r) * std::sqrt(h * h + r * r);
}

// ---------------------------------------------------------------------------------------
// Arc revolve

namespace {

// The arc's angles: theta_s of the start point, theta_e of the end point (both in
// [-pi, pi]), and `to`, the end angle unwrapped so that the arc runs from theta_s to `to`
// the way the arc discretises itself (short or long way round).
struct Range {
  double theta_s;
  double theta_e;
  double to;
  bool principal;  // the arc lies between the two principal angles
  double lo() const { return std::min(theta_s, to); }
  double hi() const { return std::max(theta_s, to); }
};

Range arc_range(const ArcShape& arc) {
  const double ts = std::atan2(arc.start.y - arc.centre.y, arc.start.x - arc.centre.x);
  const double te = std::atan2(arc.end.y - arc.centre.y, arc.end.x - arc.centre.x);
  const double start_phi = ts > 0 ? ts : ts + kTwoPi;
  const double end_phi = te > 0 ? te : te + kTwoPi;
  double diff = end_phi - start_phi;
  if (arc.short_arc) {
    if (diff < -kPi)
      diff += kTwoPi;
    else if (diff > kPi)
      diff -= kTwoPi;
  } else {
    if (-kPi < diff && diff < 0)
      diff += kTwoPi;
    else if (0 < diff && diff < kPi)
      diff -= kTwoPi;
  }
  const double turns = std::round((diff - (te - ts)) / kTwoPi);
  return {ts, te, te + kTwoPi * turns, turns == 0.0};
}

// True when some alpha + 2 pi n lies strictly between lo and hi.
bool range_contains(double lo, double hi, double alpha) {
  for (int n = -3; n <= 3; ++n) {
    const double a = alpha + kTwoPi * n;
    if (lo < a && a < hi) return true;
  }
  return false;
}

// 2 pi r (G(t2) - G(t1)) with G(t) = R t + r sin t, as an absolute value.
double dome_integral(double theta1, double theta2, double r, double R) {
  return std::fabs(2 * kPi * r *
                   ((theta2 * R + r * std::sin(theta2)) - (R * theta1 + r * std::sin(theta1))));
}

// Antiderivative of (xc + r cos t)^2 r cos t.
double volume_antiderivative(double theta, double r, double xc) {
  return 0.08333333333333333 * std::pow(r, 3.0) * (9 * std::sin(theta) + std::sin(3 * theta)) +
         std::pow(r, 2.0) * xc * (theta + std::sin(theta) * std::cos(theta)) +
         std::pow(xc, 2.0) * r * std::sin(theta);
}

}  // namespace

double surface_area_dome(double theta1, double theta2, double r, double R) {
  if (close_relative(theta1, theta2))
    value_error("Point revolve (two equal points) does not have a surface area");
  return dome_integral(theta1, theta2, r, R);
}

double arc_revolve_surface_area(const ArcShape& arc, double rotation_angle, const Dome* dome) {
  const Range range = arc_range(arc);
  if (!dome && close_relative(range.theta_e, range.theta_s))
    value_error("Point revolve (two equal points) does not have a surface area");
  const auto part = [&](double theta1, double theta2, double r, double R) {
    return dome ? (*dome)(theta1, theta2, r, R) : dome_integral(theta1, theta2, r, R);
  };
  const double R = arc.centre.x;
  const double r = arc.radius;
  // Split where the arc crosses the axis (R + r cos t = 0), so every part counts |x|.
  std::vector<double> cuts{range.lo()};
  if (r > 0 && std::fabs(R) < r) {
    const double zero = std::acos(-R / r);
    for (const double base : {zero, -zero})
      for (int n = -3; n <= 3; ++n) {
        const double t = base + kTwoPi * n;
        if (range.lo() < t && t < range.hi()) cuts.push_back(t);
      }
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.push_back(range.hi());
  double total;
  if (cuts.size() == 2)
    total = part(range.to, range.theta_s, r, R);
  else {
    total = 0.0;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) total += part(cuts[i + 1], cuts[i], r, R);
  }
  return (rotation_angle / (2 * kPi)) * total;
}

double arc_revolve_inner_volume(const ArcShape& arc, double rotation_angle) {
  const double rsx = arc.start.x - arc.centre.x;
  const double rex = arc.end.x - arc.centre.x;
  const bool same_side = rsx * rex >= 0;
  bool outer = false;
  if (same_side)
    outer = (arc.centre.x >= 0 && arc.start.y > arc.end.y) ||
            (arc.centre.x < 0 && arc.start.y < arc.end.y);
  if (!arc.short_arc)
    not_implemented("Inner volume of arc-revolve is not defined when using long arc");
  if (!same_side)
    not_implemented("Start- and end-point should lie on the same vertical side from the centre");
  if (!outer)
    not_implemented("Inner volume of arc-revolve is not defined with inner oriented surface");
  const Range range = arc_range(arc);
  const double xc = arc.centre.x;
  const double r = arc.radius;
  const double total = std::fabs(
      kPi * (volume_antiderivative(range.to, r, xc) - volume_antiderivative(range.theta_s, r, xc)));
  return (rotation_angle / (2 * kPi)) * total;
}

double arc_revolve_height(const ArcShape& arc) {
  const double y1 = arc.start.y - arc.centre.y;
  const double y2 = arc.end.y - arc.centre.y;
  const Range range = arc_range(arc);
  const double r = arc.radius;
  const double y_max = range_contains(range.lo(), range.hi(), kPi / 2) ? r : std::max(y1, y2);
  const double y_min = range_contains(range.lo(), range.hi(), -kPi / 2) ? -r : std::min(y1, y2);
  return std::fabs(y_max - y_min);
}

std::vector<XY> counter_clockwise_profile(std::span<const XY> points) {
  double sum = 0.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const XY& p = points[i];
    const XY& q = points[(i + 1) % points.size()];
    sum += (q.x - p.x) * (q.y + p.y);
  }
  std::vector<XY> out(points.begin(), points.end());
  if (sum > 0) std::reverse(out.begin(), out.end());
  return out;
}

double torus_inner_volume(double r, double R, double rotation_angle) {
  const double pr = kPi * r;
  const double full = ((pr * pr) * 2) * R;
  return (rotation_angle / (2 * kPi)) * full;
}

AxisAngle cone_rotation(const double o[3], double rel, double abs) {
  // y x o for y = (0, 1, 0), and y . o.
  const double axis[3] = {1.0 * o[2] - 0.0 * o[1], 0.0 * o[0] - 0.0 * o[2],
                          0.0 * o[1] - 1.0 * o[0]};
  const double dot = 0.0 * o[0] + 1.0 * o[1] + 0.0 * o[2];
  const auto near_zero = [&](double v) {
    if (v == 0.0) return true;
    if (!std::isfinite(v)) return false;
    return std::fabs(v) <= std::max(rel * std::fabs(v), abs);
  };
  AxisAngle out;
  if (!(near_zero(axis[0]) && near_zero(axis[1]) && near_zero(axis[2]))) {
    out.rotate = true;
    std::copy(axis, axis + 3, out.axis);
    out.angle = std::acos(std::clamp(dot, -1.0, 1.0));
  } else if (!(dot > 0)) {
    out.rotate = true;
    out.axis[0] = 1.0;
    out.angle = kPi;
  }
  return out;
}

}  // namespace lumora::geometry::algo::revolve
