/*
 * Checks the geometry of surfaces of revolution: the triangle mesh that a turned profile gives,
 * and the area, inner volume and height of revolved lines and arcs. Profiles lie in an x-y plane
 * and turn about the line x = 0, with y as the height. Expected values come from closed formulas
 * or, where an arc has none handy, from a numeric integral over its angle. Inputs without a
 * meaningful result must raise a MeasureError, and both its kind and its exact text are compared.
 * The remaining cases cover the torus volume and the rotation that carries the y axis onto a
 * cone's orientation.
 */
#include "geometry/algo/revolve.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <utility>

namespace rv = lumora::geometry::algo::revolve;

namespace {

constexpr double kPi = std::numbers::pi;

// The tolerance is relative for expected values above 1 and absolute below that, so a value near
// zero does not demand an impossible precision. For 12 pi the default allows about 3.8e-11.
void expect_rel(double actual, double expected, double rel = 1e-12) {
  EXPECT_NEAR(actual, expected, rel * std::max(1.0, std::fabs(expected)));
}

// Simpson's rule, for reference values of the arc integrals.
double integrate(const std::function<double(double)>& f, double a, double b, int n = 20000) {
  // The number of steps n must be even: interior points alternate between weights 4 (odd i) and 2
  // (even i), and the two ends count once.
  const double h = (b - a) / n;
  double sum = f(a) + f(b);
  for (int i = 1; i < n; ++i) sum += f(a + i * h) * (i % 2 ? 4 : 2);
  return sum * h / 3;
}

// The callable must throw a MeasureError. ADD_FAILURE records a failure without throwing, so a
// silent return is reported with the message that was due; an exception of another type is not
// caught here and fails the test by itself.
template <typename F>
void expect_measure_error(F&& f, rv::MeasureError::Kind kind, const char* message) {
  try {
    f();
    ADD_FAILURE() << "no error, expected: " << message;
  } catch (const rv::MeasureError& e) {
    EXPECT_EQ(e.kind, kind);
    EXPECT_STREQ(e.what(), message);
  }
}

// The radius is measured from the centre to the start point only, so callers must pick an end
// point at the same distance. With short_arc false the arc takes the long way round between the
// same two points.
rv::ArcShape arc(rv::XY centre, rv::XY start, rv::XY end, bool short_arc = true) {
  return {centre, start, end, std::hypot(start.x - centre.x, start.y - centre.y), short_arc};
}

rv::XY polar(rv::XY centre, double r, double t) {
  return {centre.x + r * std::cos(t), centre.y + r * std::sin(t)};
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Lathe

TEST(Lathe, FullTurnOfConeMantleSharesTheSeamAndDropsZeroAreaTriangles) {
  // A cone of base radius 1 and height 1. A closed turn needs only 60 rings of 2 points, as the
  // last section joins back to ring 0; coordinates and face indices are flat, three per vertex or
  // triangle.
  const rv::RadiusHeight profile[] = {{1, 0}, {0, 1}};
  const auto m = rv::lathe(profile, 2 * kPi, 60);
  ASSERT_EQ(m.vertices.size(), 120u * 3);
  // One triangle per section survives: the other one joins the apex to itself.
  ASSERT_EQ(m.faces.size(), 60u * 3);
  // Ring s owns vertices 2s (base) and 2s + 1 (apex). The modulo closes the seam: section 59 gives
  // 118, 0, 119 instead of pointing at a vertex 120 that does not exist.
  for (int s = 0; s < 60; ++s) {
    EXPECT_EQ(m.faces[3 * s], (2 * s) % 120);
    EXPECT_EQ(m.faces[3 * s + 1], (2 * s + 2) % 120);
    EXPECT_EQ(m.faces[3 * s + 2], (2 * s + 1) % 120);
  }
  // Ring i, point j sits at (-sin t_i r_j, h_j, -cos t_i r_j).
  const double t = 7 * (2 * kPi / 60);
  // Vertex 14 is ring 7, point 0, and vertex 15 is the apex point of the same ring.
  EXPECT_DOUBLE_EQ(m.vertices[3 * 14 + 0], -std::sin(t));
  EXPECT_DOUBLE_EQ(m.vertices[3 * 14 + 1], 0.0);
  EXPECT_DOUBLE_EQ(m.vertices[3 * 14 + 2], -std::cos(t));
  EXPECT_EQ(m.vertices[3 * 15 + 0], 0.0);
  EXPECT_EQ(m.vertices[3 * 15 + 1], 1.0);
  EXPECT_FALSE(std::signbit(m.vertices[3 * 15 + 0]));  // zero reads as +0.0
}

TEST(Lathe, PartialSweepKeepsEveryFaceAndHasNoFaceAcrossTheOpening) {
  const rv::RadiusHeight profile[] = {{1, 0}, {0, 1}};
  const auto m = rv::lathe(profile, kPi / 3, 60);
  ASSERT_EQ(m.vertices.size(), 122u * 3);  // 61 rings: the last one is not the first
  ASSERT_EQ(m.faces.size(), 60u * 3);
  // Section s touches only vertices 2s to 2s + 3, so indices within a face differ by at most 3. A
  // face joining the last ring to the first would show a far larger gap.
  for (std::size_t f = 0; f < m.faces.size(); f += 3) {
    const auto lo = std::min({m.faces[f], m.faces[f + 1], m.faces[f + 2]});
    const auto hi = std::max({m.faces[f], m.faces[f + 1], m.faces[f + 2]});
    EXPECT_LE(hi - lo, 3) << "face " << f / 3 << " spans the opening";
  }
  // The last triangle uses ring 60 as it is: 120 stays 120 here, where the closed turn wraps it to
  // 0.
  EXPECT_EQ(m.faces[177], 118);
  EXPECT_EQ(m.faces[178], 120);
  EXPECT_EQ(m.faces[179], 119);
  // The last ring lies at the sweep angle.
  EXPECT_NEAR(m.vertices[3 * 120 + 0], -std::sin(kPi / 3), 1e-15);
  EXPECT_NEAR(m.vertices[3 * 120 + 2], -std::cos(kPi / 3), 1e-15);
}

// An excess of 5e-11 still shares the seam and gives 60 rings, while 5e-10 is treated as an open
// sweep and gets a 61st ring.
TEST(Lathe, AngleWithinTenthOfNanoradianOfFullTurnCloses) {
  const rv::RadiusHeight profile[] = {{1, 0}, {2, 1}};
  EXPECT_EQ(rv::lathe(profile, 2 * kPi + 5e-11, 60).vertices.size(), 120u * 3);
  EXPECT_EQ(rv::lathe(profile, 2 * kPi + 5e-10, 60).vertices.size(), 122u * 3);
}

TEST(Lathe, DiscAndTinyProfile) {
  const rv::RadiusHeight disc[] = {{0, 0}, {2, 0}};
  EXPECT_EQ(rv::lathe(disc, 2 * kPi, 60).faces.size(), 60u * 3);
  // Triangles at most 1e-8 in area on the first section are left out altogether.
  const rv::RadiusHeight tiny[] = {{1e-5, 0}, {1e-5, 1e-5}};
  // One section is about 1e-5 * 2 pi / 60 = 1e-6 wide and 1e-5 high, so each triangle has an area
  // near 5e-12, far under the limit.
  EXPECT_TRUE(rv::lathe(tiny, 2 * kPi, 60).faces.empty());
  const rv::RadiusHeight single[] = {{1, 0}};
  EXPECT_TRUE(rv::lathe(single, 2 * kPi, 60).faces.empty());
  EXPECT_THROW(rv::lathe(disc, 2 * kPi, 0), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------
// Line revolve

struct LineCase {
  rv::XY s, e;
  double area;
};

class LineRevolveArea : public ::testing::TestWithParam<LineCase> {};

// Swapping the ends must not change the area or its sign. The slanted line across the axis from
// (-1, 0) to (3, 4) splits into cones of radius 1 and 3 with 1/4 and 3/4 of the length L, hence pi
// L (1 + 9) / 4.
TEST_P(LineRevolveArea, IsTheTrueNonNegativeArea) {
  const auto& c = GetParam();
  expect_rel(rv::line_revolve_surface_area(c.s, c.e), c.area);
  expect_rel(rv::line_revolve_surface_area(c.e, c.s), c.area);  // either direction
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineRevolveArea,
    ::testing::Values(LineCase{{1, 1}, {3, 2}, 4 * std::sqrt(5.0) * kPi},  // frustum
                      LineCase{{0, 0}, {1, 2}, std::sqrt(5.0) * kPi},      // cone mantle
                      LineCase{{1, 2}, {3, 2}, 8 * kPi},                   // annulus
                      LineCase{{0, 0}, {2, 0}, 4 * kPi},                   // disc
                      LineCase{{2, 0}, {2, 3}, 12 * kPi},                  // cylinder
                      // Left of the axis: the mirrored surface.
                      LineCase{{-2, 0}, {-2, 3}, 12 * kPi},
                      LineCase{{-1, 1}, {-3, 2}, 4 * std::sqrt(5.0) * kPi},
                      LineCase{{-3, 2}, {-1, 2}, 8 * kPi},
                      // Across the axis: both parts count.
                      LineCase{{-1, 0}, {1, 2}, std::sqrt(8.0) * kPi},
                      LineCase{{-1, 0}, {2, 0}, 5 * kPi},
                      LineCase{{-1, 0}, {3, 4}, kPi* std::sqrt(32.0) * 10 / 4}));

TEST(LineRevolve, UpwardRightAreaFollowsTheLineFormula) {
  // y = a x + b, area 2 pi / a sqrt(1 + 1/a^2) [y^2/2 - b y] from ys to ye.
  const double a = 0.5, b = 0.5;
  // The bracket is 1 at y = 2 and 0 at y = 1, which leaves 4 pi sqrt(5). The comparison below is
  // exact, so regrouping these factors could break it through rounding alone.
  const double expected = ((2 * kPi) / a) * std::sqrt(1 + 1 / (a * a)) *
                          ((0.5 * 4.0 - b * 2.0) - (0.5 * 1.0 - b * 1.0));
  EXPECT_EQ(rv::line_revolve_surface_area({1, 1}, {3, 2}), expected);
}

TEST(LineRevolve, PointHasNoArea) {
  expect_measure_error([] { rv::line_revolve_surface_area({1, 2}, {1, 2}); },
                       rv::MeasureError::Kind::value,
                       "Point revolve (two equal points) does not have a surface area");
}

TEST(LineRevolve, InnerVolume) {
  // Frustum volume pi h / 3 (r1^2 + r1 r2 + r2^2), here with h = 1 and radii 1 and 3: 13 pi / 3.
  expect_rel(rv::line_revolve_inner_volume({1, 1}, {3, 2}), 13 * kPi / 3);
  expect_rel(rv::line_revolve_inner_volume({0, 0}, {1, 2}), 2 * kPi / 3);
  expect_rel(rv::line_revolve_inner_volume({2, 0}, {2, 3}), 12 * kPi);
  expect_rel(rv::line_revolve_inner_volume({-2, 0}, {-2, 3}), 12 * kPi);
  expect_measure_error([] { rv::line_revolve_inner_volume({1, 2}, {3, 2}); },
                       rv::MeasureError::Kind::value,
                       "Horizontal line-revolve (equal y) does not have an inner volume");
}

// Direction matters for the volume though not for the area: a line whose y falls from start to end
// counts as inner oriented and is refused, even when it crosses the axis.
TEST(LineRevolve, ADownwardLineHasNoInnerVolume) {
  for (const auto& [s, e] : {std::pair<rv::XY, rv::XY>{{2, 3}, {2, 0}},
                             {{3, 2}, {1, 1}},
                             {{1, 2}, {0, 0}},
                             {{1, 2}, {-1, 0}}})
    expect_measure_error([&] { rv::line_revolve_inner_volume(s, e); },
                         rv::MeasureError::Kind::not_implemented,
                         "Inner volume of line-revolve is not defined with inner oriented surface");
  // Across the axis every height sweeps a full disc of radius |x|.
  expect_rel(rv::line_revolve_inner_volume({-1, 0}, {1, 2}), 2 * kPi / 3);
}

TEST(LineRevolve, ConeFormulas) {
  expect_rel(rv::volume_cone(3, 4), 12 * kPi);
  expect_rel(rv::surface_cone_without_base(3, 4), 15 * kPi);
  EXPECT_DOUBLE_EQ(rv::volume_cone(1, 2), rv::line_revolve_inner_volume({0, 0}, {1, 2}));
  EXPECT_DOUBLE_EQ(rv::surface_cone_without_base(1, 2),
                   rv::line_revolve_surface_area({0, 0}, {1, 2}));
}

// ---------------------------------------------------------------------------------------
// Arc revolve

TEST(ArcRevolve, Hemisphere) {
  // The arc runs from the top to the outer point, the direction that has an inner volume. Area and
  // volume scale with the sweep angle, so half a turn gives half of each.
  const auto a = arc({0, 0}, {0, 1}, {1, 0});
  expect_rel(rv::arc_revolve_surface_area(a, 2 * kPi), 2 * kPi);
  expect_rel(rv::arc_revolve_inner_volume(a, 2 * kPi), 2 * kPi / 3);
  expect_rel(rv::arc_revolve_height(a), 1);
  expect_rel(rv::arc_revolve_surface_area(a, kPi), kPi);
  expect_rel(rv::arc_revolve_inner_volume(a, kPi), kPi / 3);
}

TEST(ArcRevolve, QuarterAwayFromTheAxis) {
  const auto a = arc({2, 0}, {2, 1}, {3, 0});
  // With x = 2 + cos t over a quarter turn, the area integrates x to pi + 1, and the volume
  // integrates x^2 cos t to 4 + pi + 2/3.
  expect_rel(rv::arc_revolve_surface_area(a, 2 * kPi), 2 * kPi * (kPi + 1));
  expect_rel(rv::arc_revolve_inner_volume(a, 2 * kPi), kPi * (14.0 / 3 + kPi));
}

TEST(ArcRevolve, ReversedHemisphere) {
  const auto a = arc({0, 0}, {1, 0}, {0, 1});
  expect_rel(rv::arc_revolve_surface_area(a, 2 * kPi), 2 * kPi);
  expect_rel(rv::arc_revolve_height(a), 1);
  expect_measure_error([&] { rv::arc_revolve_inner_volume(a, 2 * kPi); },
                       rv::MeasureError::Kind::not_implemented,
                       "Inner volume of arc-revolve is not defined with inner oriented surface");
}

TEST(ArcRevolve, InnerVolumeRefusals) {
  expect_measure_error(
      [] { rv::arc_revolve_inner_volume(arc({0, 0}, {-0.6, 0.8}, {0.6, 0.8}, false), 1); },
      rv::MeasureError::Kind::not_implemented,
      "Inner volume of arc-revolve is not defined when using long arc");
  // The short arc passes over the top, with its ends at x = -0.6 and 0.6 on opposite sides of the
  // centre. Its height is still defined: the top at 1 less the ends at 0.8.
  const auto over_top = arc({0, 0}, {-0.6, 0.8}, {0.6, 0.8});
  expect_measure_error([&] { rv::arc_revolve_inner_volume(over_top, 1); },
                       rv::MeasureError::Kind::not_implemented,
                       "Start- and end-point should lie on the same vertical side from the centre");
  EXPECT_NEAR(rv::arc_revolve_height(over_top), 0.2, 1e-12);
}

TEST(ArcRevolve, DomeFormula) {
  for (const auto& [t1, t2] : {std::pair{1.0, 1.0}, std::pair{0.0, 0.0}})
    expect_measure_error([&] { rv::surface_area_dome(t1, t2, 1.0, 2.0); },
                         rv::MeasureError::Kind::value,
                         "Point revolve (two equal points) does not have a surface area");
  // Only equal angles count as a point. A gap of 1e-12 still yields an area, about 2 pi * 3 *
  // 1e-12 = 1.9e-11.
  EXPECT_GT(rv::surface_area_dome(0.0, 1e-12, 1.0, 2.0), 0.0);
  EXPECT_LT(rv::surface_area_dome(0.0, 1e-12, 1.0, 2.0), 1e-10);
  expect_rel(rv::surface_area_dome(0.0, kPi / 2, 1.0, 0.0), 2 * kPi);
  expect_rel(rv::surface_area_dome(kPi / 2, 0.0, 1.0, 0.0), 2 * kPi);
}

TEST(ArcRevolve, TorusArcsFollowTheirActualRange) {
  // The three-quarter arc (long way from the bottom to the outer point) and the quarter.
  const double r = 1, R = 3;
  // The long way covers angles 0 to 3 pi / 2 and the quarter covers -pi / 2 to 0. Integrating 3 +
  // cos t gives 4.5 pi - 1 and 1.5 pi + 1, which add up to the whole torus, 4 pi^2 r R.
  const auto three_quarter = arc({R, 0}, {R, -r}, {R + r, 0}, false);
  const auto quarter = arc({R, 0}, {R + r, 0}, {R, -r});
  expect_rel(rv::arc_revolve_surface_area(three_quarter, 2 * kPi), 2 * kPi * (4.5 * kPi - 1));
  expect_rel(rv::arc_revolve_surface_area(quarter, 2 * kPi), 2 * kPi * (1.5 * kPi + 1));
  expect_rel(rv::arc_revolve_surface_area(three_quarter, 2 * kPi) +
                 rv::arc_revolve_surface_area(quarter, 2 * kPi),
             4 * kPi * kPi * r * R);
  expect_rel(rv::arc_revolve_height(three_quarter), 2);
  expect_rel(rv::arc_revolve_height(quarter), 1);
}

TEST(ArcRevolve, ArcPassingPiLeftOfItsCentre) {
  const rv::XY c{5, 0};
  // The range 3 pi / 4 to 5 pi / 4 contains pi, where angles normalised to (-pi, pi] jump, so
  // subtracting such angles directly would describe the other arc.
  const auto a = arc(c, polar(c, 1, 3 * kPi / 4), polar(c, 1, 5 * kPi / 4));
  const auto x = [&](double t) { return c.x + std::cos(t); };
  expect_rel(rv::arc_revolve_surface_area(a, 2 * kPi),
             2 * kPi * integrate(x, 3 * kPi / 4, 5 * kPi / 4), 1e-10);
  // Volume is pi times the integral of x^2 dy with dy = cos t dt. The cosine is negative on this
  // side, hence the absolute value.
  const double volume =
      kPi * std::fabs(integrate([&](double t) { return x(t) * x(t) * std::cos(t); }, 3 * kPi / 4,
                                5 * kPi / 4));
  expect_rel(rv::arc_revolve_inner_volume(a, 2 * kPi), volume, 1e-10);
  expect_rel(rv::arc_revolve_height(a), std::sqrt(2.0));
}

TEST(ArcRevolve, AreaCountsBothSidesOfTheAxis) {
  // Cross-section radius 2 about x = 1: the long arc reaches x = -1.
  const rv::XY c{1, 0};
  const auto a = arc(c, {1, -2}, {3, 0}, false);
  // The absolute value keeps the part left of the axis from cancelling the rest. It also puts
  // kinks in the integrand, where Simpson's rule converges slowly, so this case uses ten times the
  // default steps.
  const double expected =
      2 * kPi * 2 *
      integrate([&](double t) { return std::fabs(c.x + 2 * std::cos(t)); }, 0, 3 * kPi / 2, 200000);
  expect_rel(rv::arc_revolve_surface_area(a, 2 * kPi), expected, 1e-9);
}

TEST(ArcRevolve, HeightOfLongArcThroughTopAndBottom) {
  const rv::XY c{0, 0};
  const auto s = polar(c, 1, -3 * kPi / 4), e = polar(c, 1, 3 * kPi / 4);
  // The same end points give two heights: the long arc goes through angle 0 and reaches y = -1 and
  // y = 1, while the short one through pi spans only the ends, at -sqrt(1/2) and sqrt(1/2).
  expect_rel(rv::arc_revolve_height(arc(c, s, e, false)), 2);
  expect_rel(rv::arc_revolve_height(arc(c, s, e, true)), std::sqrt(2.0));
}

TEST(ArcRevolve, CounterClockwiseProfile) {
  std::vector<rv::XY> cw, ccw;
  for (int i = 0; i < 20; ++i) {
    const double t = kPi / 2 - i * (kPi / 2) / 19;
    cw.push_back({std::cos(t), std::sin(t)});
  }
  ccw.assign(cw.rbegin(), cw.rend());
  // Either input order must come out running from (1, 0) to (0, 1), so a profile already
  // counter-clockwise keeps its order.
  const auto a = rv::counter_clockwise_profile(cw);
  const auto b = rv::counter_clockwise_profile(ccw);
  for (const auto* p : {&a, &b}) {
    ASSERT_EQ(p->size(), 20u);
    EXPECT_NEAR(p->front().x, 1, 1e-15);
    EXPECT_NEAR(p->back().y, 1, 1e-15);
  }
}

// ---------------------------------------------------------------------------------------
// Torus and cone

TEST(Torus, InnerVolume) {
  // The tube radius comes first, then the distance of its centre from the axis: 2 pi^2 R r^2 = 6
  // pi^2. Swapped arguments would give 18 pi^2.
  expect_rel(rv::torus_inner_volume(1, 3, 2 * kPi), 6 * kPi * kPi);
  expect_rel(rv::torus_inner_volume(1, 3, kPi), 3 * kPi * kPi);
}

TEST(Cone, RotationOfYOntoOrientation) {
  const double z[3] = {0, 0, 1}, x[3] = {1, 0, 0}, up[3] = {0, 1, 0}, down[3] = {0, -1, 0};
  // The axis follows the cross product of y with the orientation: y x z = +x here, and y x x = -z
  // for the next case.
  auto r = rv::cone_rotation(z, 1e-9, 1e-6);
  EXPECT_TRUE(r.rotate);
  EXPECT_EQ(r.axis[0], 1.0);
  EXPECT_EQ(r.axis[2], 0.0);
  EXPECT_DOUBLE_EQ(r.angle, kPi / 2);
  r = rv::cone_rotation(x, 1e-9, 1e-6);
  EXPECT_EQ(r.axis[2], -1.0);
  EXPECT_DOUBLE_EQ(r.angle, kPi / 2);
  EXPECT_FALSE(rv::cone_rotation(up, 1e-9, 1e-6).rotate);
  // For the opposite direction that cross product vanishes and gives no axis, so any axis
  // perpendicular to y serves, with an angle of exactly pi.
  r = rv::cone_rotation(down, 1e-9, 1e-6);
  EXPECT_TRUE(r.rotate);
  EXPECT_EQ(r.angle, kPi);
  EXPECT_EQ(r.axis[1], 0.0);  // perpendicular to y
  // The tilt of 1e-7 radians lies between the two tolerances passed, and no rotation is reported.
  const double almost_up[3] = {1e-7, 1, 0};
  EXPECT_FALSE(rv::cone_rotation(almost_up, 1e-9, 1e-6).rotate);
}
