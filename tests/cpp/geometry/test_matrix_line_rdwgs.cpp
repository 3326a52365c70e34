// Kernel tests for matrices, planar line analysis and the RD/WGS84 conversion.
#include "geometry/algo/line.hpp"
#include "geometry/algo/matrix.hpp"
#include "geometry/algo/rdwgs.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace g = lumora::geometry::algo;

namespace {

const g::LineTolerances kTol = g::line_tolerances(1e-9, 1e-6);

// Both ends get z = 0, since the line analysis is planar.
g::Segment seg(double x0, double y0, double x1, double y1) {
  return {{x0, y0, 0}, {x1, y1, 0}};
}

void expect_point(const std::optional<g::Point2>& p, double x, double y) {
  // Leaves the helper before an empty optional is dereferenced below.
  ASSERT_TRUE(p.has_value());
  EXPECT_NEAR(p->x, x, 1e-12);
  EXPECT_NEAR(p->y, y, 1e-12);
}

}  // namespace

TEST(Matrix, QuarterTurnAboutOffsetAxisMovesOrigin) {
  const g::Vec3 point{1, 0, 0};
  // The axis runs along z through (1, 0, 0). Seen from it the origin is at (-1, 0), a quarter turn
  // takes that to (0, -1), and adding the axis point back gives (1, -1).
  const auto m = g::rotation(M_PI / 2, {0, 0, 1}, &point);
  ASSERT_TRUE(m.has_value());
  const g::Vec3 o = g::transform_point(*m, {0, 0, 0});
  EXPECT_NEAR(o.x, 1, 1e-12);
  EXPECT_NEAR(o.y, -1, 1e-12);
  EXPECT_NEAR(o.z, 0, 1e-12);
}

TEST(Matrix, ZeroAngleIsExactlyIdentity) {
  const auto m = g::rotation(0.0, {3, -2, 7}, nullptr);
  ASSERT_TRUE(m.has_value());
  // Compared exactly: an angle of 0 must leave no rounding residue, even with an axis that is not
  // of unit length.
  EXPECT_EQ(m->m, g::identity().m);
}

TEST(Matrix, ZeroLengthAxisOrNormalIsRefused) {
  EXPECT_FALSE(g::rotation(1.0, {0, 0, 0}, nullptr).has_value());
  EXPECT_FALSE(g::reflection({0, 0, 0}, {0, 0, 0}).has_value());
  // The normal is not zero, but its square would be 1e-400, which underflows to 0, so a length
  // taken from squares vanishes as well.
  EXPECT_FALSE(g::reflection({0, 0, 0}, {1e-200, 0, 0}).has_value());
}

TEST(Matrix, ReflectionInOffsetPlane) {
  // The first argument is a point of the plane and the second its normal, which need not have
  // length 1. The plane is z = 1, so z = 3 goes to 2 * 1 - 3 = -1.
  const auto m = g::reflection({0, 0, 1}, {0, 0, 5});
  ASSERT_TRUE(m.has_value());
  const g::Vec3 p = g::transform_point(*m, {1, 2, 3});
  EXPECT_DOUBLE_EQ(p.x, 1);
  EXPECT_DOUBLE_EQ(p.y, 2);
  EXPECT_DOUBLE_EQ(p.z, -1);
}

TEST(Matrix, LaterTransformationMultipliesFromTheLeft) {
  const auto r = g::rotation(M_PI / 2, {0, 0, 1}, nullptr);
  // The translation is applied first and takes the origin to (1, 0, 0); the turn then takes it to
  // (0, 1, 0). Swapping the factors would leave it at (1, 0, 0).
  const g::Mat4 m = g::multiply(*r, g::translation({1, 0, 0}));
  const g::Vec3 o = g::transform_point(m, {0, 0, 0});
  EXPECT_NEAR(o.x, 0, 1e-12);
  EXPECT_NEAR(o.y, 1, 1e-12);
}

TEST(Line, ALevelOnALineWithoutSlopeDividesByZero) {
  // A horizontal line throws whether the level misses it, as here, or is the line's own, as in the
  // next check.
  EXPECT_THROW(g::extended_line_at_y(seg(0, 1, 2, 1), 3.0, kTol.package), std::domain_error);
  EXPECT_THROW(g::bounded_line_at_y(seg(0, 1, 2, 1), 1.0, kTol), std::domain_error);
  // A vertical line does cross the level, yet the extended form answers NaN and the bounded form
  // nothing; neither throws.
  EXPECT_TRUE(std::isnan(g::extended_line_at_y(seg(1, 0, 1, 2), 1.0, kTol.package)));
  EXPECT_FALSE(g::bounded_line_at_y(seg(1, 0, 1, 2), 1.0, kTol).has_value());
  // The line has slope 2 and reaches y = 4 at x = 2, its end point, so the end belongs to the
  // bounded line.
  EXPECT_DOUBLE_EQ(*g::bounded_line_at_y(seg(0, 0, 2, 4), 4.0, kTol), 2.0);
}

TEST(Line, BoundedLines) {
  expect_point(g::intersect_bounded_lines(seg(0, 0, 2, 2), seg(0, 2, 2, 0), false, kTol), 1, 1);
  // The segments share only the end point (1, 1). The flag decides whether such a meeting at the
  // ends counts, and the next check turns it off.
  expect_point(g::intersect_bounded_lines(seg(0, 0, 1, 1), seg(1, 1, 2, 0), true, kTol), 1, 1);
  EXPECT_FALSE(g::intersect_bounded_lines(seg(0, 0, 1, 1), seg(1, 1, 2, 0), false, kTol));
  // The second line is vertical, so its y cannot be had from a slope; the crossing must still be
  // found.
  expect_point(g::intersect_bounded_lines(seg(0, 0, 4, 0), seg(1, -1, 1, 1), false, kTol), 1, 0);
  // The extended lines y = x and y = 3 - x meet at (1.5, 1.5), past the end (1, 1) of the first,
  // so the inclusive flag does not help.
  EXPECT_FALSE(g::intersect_bounded_lines(seg(0, 0, 1, 1), seg(1, 2, 2, 1), true, kTol));
}

TEST(Line, SteepCrossingsThatDisagreeRaise) {
  // The two one-sided intersections take y from different line functions; for a very steep line
  // they differ by more than the tolerance, and the rule raises.
  const g::Segment steep = seg(1000.0, -1e6, 1000.001, 1e6);
  const g::Segment flat = seg(0, 0.5, 2000, 0.25);
  EXPECT_THROW(g::intersect_bounded_lines(steep, flat, true, kTol), g::CrossingsDisagree);
  EXPECT_THROW(g::intersect_bounded_lines(flat, steep, false, kTol), g::CrossingsDisagree);
  // A milder case: the slope is about 6.7e8 and doubles near 8.7 are about 1.8e-15 apart, so one
  // rounding step in x is worth about 1.2e-6 in y.
  const g::Segment steep2 =
      seg(8.746721751458995, -273508.65698803996, 8.747535417686986, 273515.5930567295);
  const g::Segment flat2 =
      seg(7.747128584572991, 4.7126038002144135, 9.747128584572991, 2.223464889348037);
  // Caught as std::invalid_argument to show that callers who handle only that type also receive
  // this error.
  try {
    (void)g::intersect_bounded_lines(steep2, flat2, true, kTol);
    ADD_FAILURE() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "");
  }
  // A crossing that both compute alike is the point.
  EXPECT_TRUE(g::intersect_bounded_lines(seg(0, 0, 2, 2), seg(0, 2, 2, 0), true, kTol));
}

TEST(Overlap, Intervals) {
  // The four values are two intervals, here [0, 1] and [1.0000000001, 2], with a gap of 1e-10
  // between them.
  const double touching[4] = {0, 1, 1.0000000001, 2};
  EXPECT_FALSE(g::find_overlap(touching, false));
  // The result holds positions in the input, not values, so the original doubles can be read back
  // exactly. Across a gap within tolerance lo names the larger value: 1.0000000001 against 1.
  const auto o = g::find_overlap(touching, true);
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(touching[o->lo], 1.0000000001);
  EXPECT_EQ(touching[o->hi], 1);
  // An interval of width zero inside the other one overlaps even when touching does not count.
  const double zero_width[4] = {3, 3, 2, 5};
  ASSERT_TRUE(g::find_overlap(zero_width, false));
  // The ends of an interval may come in descending order: these are [2, 4] and [3, 5], which share
  // 3 to 4.
  const double reversed[4] = {4, 2, 5, 3};
  const auto r = g::find_overlap(reversed, false);
  EXPECT_EQ(reversed[r->lo], 3);
  EXPECT_EQ(reversed[r->hi], 4);
}

TEST(Overlap, LinesRunInTheDirectionOfSelf) {
  // The shared part lies between x = 2 and x = 4. The first segment runs from x = 4 downwards, so
  // the result starts at (4, 0) and not at the smaller x.
  const auto falling = g::line_overlap(seg(4, 0, 0, 4), seg(2, 2, 6, -2), false, kTol);
  ASSERT_EQ(falling.kind, g::LineOverlap::Kind::Line);
  EXPECT_EQ(falling.first.x, 4);
  EXPECT_EQ(falling.first.y, 0);
  EXPECT_EQ(falling.second.x, 2);
  EXPECT_EQ(falling.second.y, 2);
  const auto touch = g::line_overlap(seg(0, 0, 2, 2), seg(2, 2, 4, 4), true, kTol);
  EXPECT_EQ(touch.kind, g::LineOverlap::Kind::Point);
  EXPECT_EQ(g::line_overlap(seg(0, 0, 2, 2), seg(2, 2, 4, 4), false, kTol).kind,
            g::LineOverlap::Kind::None);
  // On a vertical line the direction is taken from y: the first segment falls from 5 to 0, so the
  // shared part runs from 5 down to 3.
  const auto vertical = g::line_overlap(seg(1, 5, 1, 0), seg(1, 3, 1, 8), false, kTol);
  ASSERT_EQ(vertical.kind, g::LineOverlap::Kind::Line);
  EXPECT_EQ(vertical.first.y, 5);
  EXPECT_EQ(vertical.second.y, 3);
}

TEST(Overlap, NearTouchingInclusiveLinesGiveThePointReachedFirst) {
  // The ends 1.0 and 1.0000000001 are both candidates. The first segment runs to the right and
  // reaches 1.0 first, and that value is returned unrounded.
  const auto o = g::line_overlap(seg(0, 0, 1, 0), seg(1.0000000001, 0, 2, 0), true, kTol);
  ASSERT_EQ(o.kind, g::LineOverlap::Kind::Point);
  EXPECT_EQ(o.first.x, 1.0);
}

TEST(RdWgs, ReferencePointIsExact) {
  const g::RdReference ref;
  // Both offsets are 0 here and no term of either series is constant, so nothing is added to the
  // reference values and exact comparison is justified.
  const auto wgs = g::rd_to_wgs(155000, 463000, ref);
  EXPECT_EQ(wgs[0], 52.1551744);
  EXPECT_EQ(wgs[1], 5.38720621);
  const auto rd = g::wgs_to_rd(52.1551744, 5.38720621, ref);
  EXPECT_EQ(rd[0], 155000.0);
  EXPECT_EQ(rd[1], 463000.0);
}

TEST(RdWgs, WorkedPoint) {
  const g::RdReference ref;
  const auto wgs = g::rd_to_wgs(100000, 400000, ref);
  // In latitude 1e-8 degrees is about a millimetre, the same order as the 0.001 m allowed on the
  // way back.
  EXPECT_NEAR(wgs[0], 51.58622003, 1e-8);
  EXPECT_NEAR(wgs[1], 4.59359895, 1e-8);
  const auto rd = g::wgs_to_rd(wgs[0], wgs[1], ref);
  EXPECT_NEAR(rd[0], 100000, 0.001);
  EXPECT_NEAR(rd[1], 400000, 0.001);
}

TEST(RdWgs, CornersGiveTheWgsBounds) {
  const g::RdReference ref;
  // The bounds in degrees are the images of two opposite corners of the RD range, so a change to
  // the RD limits means recomputing them.
  const auto low = g::rd_to_wgs(g::kRdXMin, g::kRdYMin, ref);
  const auto high = g::rd_to_wgs(g::kRdXMax, g::kRdYMax, ref);
  EXPECT_NEAR(low[0], g::kLatMin, 1e-13);
  EXPECT_NEAR(low[1], g::kLonMin, 1e-13);
  EXPECT_NEAR(high[0], g::kLatMax, 1e-13);
  EXPECT_NEAR(high[1], g::kLonMax, 1e-13);
}

TEST(RdWgs, RoundTripWithinMillimetresOverTheDomain) {
  // The series are an approximation: the worst round trip, at the western edge, is 6.7 mm.
  const g::RdReference ref;
  double worst = 0;
  for (double x = g::kRdXMin; x <= g::kRdXMax; x += 7675)
    for (double y = g::kRdYMin; y <= g::kRdYMax; y += 8500) {
      const auto wgs = g::rd_to_wgs(x, y, ref);
      const auto rd = g::wgs_to_rd(wgs[0], wgs[1], ref);
      worst = std::max(worst, std::hypot(rd[0] - x, rd[1] - y));
    }
  // Leaves only 0.3 mm above the known worst case, so a small loss of accuracy in either direction
  // already shows.
  EXPECT_LT(worst, 0.007);
}

namespace {

// The series as written: every term (coefficient a^p) b^q with its own powers.
double literal_series(const std::vector<std::array<double, 3>>& rows, double a, double b) {
  // Rounding depends on the order of the operations. The kernel is compared with this sum bit by
  // bit, so the rows must stay in their order and the brackets where they are.
  double sum = 0.0;
  for (const auto& [p, q, c] : rows) sum += (c * std::pow(a, p)) * std::pow(b, q);
  return sum;
}

std::array<double, 2> literal_rd_to_wgs(double x, double y) {
  // Offsets are measured in units of 100 km: for x = 100000, a = 1e-5 * -55000 = -0.55.
  const double a = 1e-5 * (x - 155000.0), b = 1e-5 * (y - 463000.0);
  const double phi = literal_series({{0, 1, 3235.65389},
                                     {2, 0, -32.58297},
                                     {0, 2, -0.24750},
                                     {2, 1, -0.84978},
                                     {0, 3, -0.06550},
                                     {2, 2, -0.01709},
                                     {1, 0, -0.00738},
                                     {4, 0, 0.00530},
                                     {2, 3, -0.00039},
                                     {4, 1, 0.00033},
                                     {1, 1, -0.00012}},
                                    a, b);
  const double lam = literal_series({{1, 0, 5260.52916},
                                     {1, 1, 105.94684},
                                     {1, 2, 2.45656},
                                     {3, 0, -0.81885},
                                     {1, 3, 0.05594},
                                     {3, 1, -0.05607},
                                     {0, 1, 0.01199},
                                     {3, 2, -0.00256},
                                     {1, 4, 0.00128},
                                     {0, 2, 0.00022},
                                     {2, 0, -0.00022},
                                     {5, 0, 0.00026}},
                                    a, b);
  // The sums are in seconds of arc, so 3600 turns them into degrees.
  return {52.1551744 + phi / 3600.0, 5.38720621 + lam / 3600.0};
}

std::array<double, 2> literal_wgs_to_rd(double lat, double lon) {
  const double a = 0.36 * (lat - 52.1551744), b = 0.36 * (lon - 5.38720621);
  const double x = literal_series({{0, 1, 190094.945},
                                   {1, 1, -11832.228},
                                   {2, 1, -114.221},
                                   {0, 3, -32.391},
                                   {1, 0, -0.705},
                                   {3, 1, -2.340},
                                   {1, 3, -0.608},
                                   {0, 2, -0.008},
                                   {2, 3, 0.148}},
                                  a, b);
  const double y = literal_series({{1, 0, 309056.544},
                                   {0, 2, 3638.893},
                                   {2, 0, 73.077},
                                   {1, 2, -157.984},
                                   {3, 0, 59.788},
                                   {0, 1, 0.433},
                                   {2, 2, -6.439},
                                   {1, 1, -0.032},
                                   {0, 4, 0.092},
                                   {1, 4, -0.054}},
                                  a, b);
  // These sums are already in metres, and only the reference point is added.
  return {x + 155000.0, y + 463000.0};
}

bool same_bits(const std::array<double, 2>& a, const std::array<double, 2>& b) {
  // Comparing bytes is stricter than ==, as it tells 0.0 from -0.0. It also lets a NaN match the
  // same NaN, which the last check of the next test needs.
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

}  // namespace

TEST(RdWgs, PowersComputedOnceGiveTheBitsOfTheSeriesAsWritten) {
  const g::RdReference ref;
  int compared = 0;
  // The step lengths are uneven so that the offsets have many significant digits; round steps
  // would hide differences in rounding.
  for (double x = -60000; x <= 360000; x += 1234.5678)
    for (double y = 250000; y <= 680000; y += 2345.6789) {
      ASSERT_TRUE(same_bits(g::rd_to_wgs(x, y, ref), literal_rd_to_wgs(x, y))) << x << " " << y;
      // Spreads latitude from 49 to about 55.1 and longitude from 2 to 9 over the same loops;
      // these are not the converted x and y.
      const double lat = 49 + (y - 250000) / 70000, lon = 2 + (x + 60000) / 60000;
      ASSERT_TRUE(same_bits(g::wgs_to_rd(lat, lon, ref), literal_wgs_to_rd(lat, lon)))
          << lat << " " << lon;
      compared += 2;
    }
  // Guards against loops that compare nothing: 341 values of x times 184 of y, with two
  // comparisons each, give 125488.
  EXPECT_GT(compared, 60000);
  // A zeroth power is 1 also of NaN, so a term without that coordinate stays a number.
  EXPECT_TRUE(same_bits(g::rd_to_wgs(NAN, 463000, ref), literal_rd_to_wgs(NAN, 463000)));
}
