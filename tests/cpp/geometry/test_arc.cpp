/*
 * Tests circular arcs given by centre, start and end: the checks that refuse bad input, the radius
 * and swept angle, and the points an arc is split into. Arcs are defined in the plane z = 0 and
 * may then be placed elsewhere by a matrix, so the later tests build such a matrix from the small
 * wrappers and compare the moved points. Expected coordinates follow from unit circles and from h
 * = sqrt(0.5), the coordinate at 45 degrees.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/algo/arc.hpp"
#include "shape_test_util.hpp"

namespace {

using namespace lumora::geometry::shape;
using namespace shape_test;

using lumora::geometry::algo::multiply;

const Mat4 kIdentity = lumora::geometry::algo::identity();

// The kernel returns an optional, which is empty for an axis of length zero; this axis has length
// 1, so the result can be dereferenced unchecked.
Mat4 rotation_x(double t) {
  return *lumora::geometry::algo::rotation(t, {1, 0, 0}, nullptr);
}
Mat4 rotation_z(double t) {
  return *lumora::geometry::algo::rotation(t, {0, 0, 1}, nullptr);
}
Mat4 translation(double x, double y, double z) {
  return lumora::geometry::algo::translation({x, y, z});
}

void expect_points(const Points& got, const std::vector<P3>& want) {
  // A failed ASSERT leaves only this helper, which keeps the loop from reading past the shorter
  // list; the calling test carries on with its next case.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-4) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-4) << i;
    EXPECT_NEAR(got[i].z, want[i].z, 1e-4) << i;
  }
}

// Both messages are compared in full, so a change of wording in the kernel has to be made here
// too.
const std::string kRadius =
    "Only circular arcs are possible. start_point and end-point should have the same distance to "
    "the centre.";
const std::string kPlane = "Arc can only be drawn in xy plane (z=0)";

TEST(ArcCheck, RadiusAndPlane) {
  // The radii differ by 1e-10, which is accepted, while the difference of 1e-3 below is refused.
  EXPECT_NO_THROW(check_arc(P(0, 0), P(1, 0), P(0, 1 + 1e-10)));
  EXPECT_NO_THROW(check_arc(P(0, 0), P(0, 0), P(0, 0)));  // two zero radii
  // Negative zero compares equal to zero, so it still counts as in the plane.
  EXPECT_NO_THROW(check_arc(P(0, 0, -0.0), P(1, 0), P(0, 1)));
  EXPECT_EQ(value_error([] { check_arc(P(0, 0), P(1, 0), P(0, 1.001)); }), kRadius);
  // Start and end are lifted alike, so their radii agree and only the plane test can fail; a
  // height of 1e-12 is already refused.
  EXPECT_EQ(value_error([] { check_arc(P(0, 0), P(1, 0, 1e-12), P(0, 1, 1e-12)); }), kPlane);
  // Both tests fail: the radius is reported.
  EXPECT_EQ(value_error([] { check_arc(P(0, 0), P(1, 0, 5), P(0, 1)); }), kRadius);
}

TEST(ArcAngles, Examples) {
  // The first angle belongs to the end (0, 1), the second to the start (1, 0), hence pi/2 and 0.
  const auto [t1, t2] = arc_theta1_theta2(P(0, 0), P(1, 0), P(0, 1));
  EXPECT_DOUBLE_EQ(t1, M_PI / 2);
  EXPECT_DOUBLE_EQ(t2, 0.0);
  EXPECT_DOUBLE_EQ(arc_radius(P(0, 0), P(1, 0)), 1.0);
  EXPECT_DOUBLE_EQ(arc_angle(P(0, 0), P(1, 0), P(0, 1), true), M_PI / 2);
  EXPECT_DOUBLE_EQ(arc_angle(P(0, 0), P(1, 0), P(0, 1), false), 3 * M_PI / 2);
  // The start is at 135 degrees and the end at -135, on either side of the jump from pi to -pi.
  // Their plain difference is 3 pi/2, so the short arc of pi/2 comes out only if the angle is
  // wrapped.
  const P3 s = P(std::cos(3 * M_PI / 4), std::sin(3 * M_PI / 4));
  const P3 e = P(std::cos(-3 * M_PI / 4), std::sin(-3 * M_PI / 4));
  EXPECT_NEAR(arc_angle(P(0, 0), s, e, true), M_PI / 2, 1e-12);
  EXPECT_NEAR(arc_angle(P(0, 0), s, e, false), 3 * M_PI / 2, 1e-12);
  // When start and end coincide, the short arc is empty and the long one is the full circle; at
  // opposite points both are half a circle.
  EXPECT_DOUBLE_EQ(arc_angle(P(0, 0), P(1, 0), P(1, 0), true), 0.0);
  EXPECT_DOUBLE_EQ(arc_angle(P(0, 0), P(1, 0), P(1, 0), false), 2 * M_PI);
  EXPECT_DOUBLE_EQ(arc_angle(P(0, 0), P(1, 0), P(-1, 0), true), M_PI);
  EXPECT_DOUBLE_EQ(arc_angle(P(0, 0), P(1, 0), P(-1, 0), false), M_PI);
}

TEST(ArcDiscretize, Examples) {
  const double h = std::sqrt(0.5);
  struct Case {
    P3 s, e;
    bool short_arc;
    long long num;
    std::vector<P3> want;
  };
  // With three points the middle one shows which way the arc runs. Half circles pass through (0,
  // -1) for either flag and either direction. With equal start and end the points all stay at the
  // start, also for the long arc, although arc_angle gives 2 pi there.
  const std::vector<Case> cases = {
      {P(1, 0), P(0, 1), true, 3, {P(1, 0), P(h, h), P(0, 1)}},
      {P(1, 0), P(0, 1), false, 3, {P(1, 0), P(-h, -h), P(0, 1)}},
      {P(0, 1), P(1, 0), true, 3, {P(0, 1), P(h, h), P(1, 0)}},
      {P(0, 1), P(1, 0), false, 3, {P(0, 1), P(-h, -h), P(1, 0)}},
      {P(1, 0), P(-1, 0), true, 3, {P(1, 0), P(0, -1), P(-1, 0)}},
      {P(1, 0), P(-1, 0), false, 3, {P(1, 0), P(0, -1), P(-1, 0)}},
      {P(-1, 0), P(1, 0), true, 3, {P(-1, 0), P(0, -1), P(1, 0)}},
      {P(-1, 0), P(1, 0), false, 3, {P(-1, 0), P(0, -1), P(1, 0)}},
      {P(1, 0), P(1, 0), true, 4, {P(1, 0), P(1, 0), P(1, 0), P(1, 0)}},
      {P(1, 0), P(1, 0), false, 4, {P(1, 0), P(1, 0), P(1, 0), P(1, 0)}},
      {P(1, 0), P(0, 1), true, 2, {P(1, 0), P(0, 1)}},
  };
  for (const Case& c : cases)
    expect_points(discretize_arc(P(0, 0), c.s, c.e, c.short_arc, c.num), c.want);
  // Two is the smallest count accepted, as the last case above shows.
  for (long long num : {1LL, 0LL, -3LL})
    EXPECT_EQ(value_error([&] { discretize_arc(P(0, 0), P(1, 0), P(0, 1), true, num); }),
              "Provides at least two points (start and end)");
}

TEST(ArcDiscretize, PointsKeepTheStartDistance) {
  // The last point takes the end point's direction at the start point's distance.
  const Points pts = discretize_arc(P(0, 0), P(2, 0), P(0, 2 + 1e-10), true, 5);
  // The bound is far below the 1e-10 by which the end point is off, so copying the end point into
  // the list would fail here.
  for (const P3& p : pts) EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, 1e-15);
  EXPECT_EQ(pts.size(), 5u);
}

TEST(ArcDiscretize, FollowsTranslationAndRotationInPlane) {
  // The right factor acts first: (1, 0) turns to (0, 1) and then moves to (5, 1, 2), while (0, 1)
  // turns to (-1, 0) and moves to (4, 0, 2).
  const Mat4 m = multiply(translation(5, 0, 2), rotation_z(M_PI / 2));
  const Points got = discretize_arc(P(0, 0), P(1, 0), P(0, 1), true, 3, m);
  const double h = std::sqrt(0.5);
  expect_points(got, {P(5, 1, 2), P(5 - h, h, 2), P(4, 0, 2)});
  expect_points(discretize_arc(P(0, 0), P(1, 0), P(0, 1), true, 3, kIdentity),
                {P(1, 0), P(h, h), P(0, 1)});
}

TEST(ArcDiscretize, FollowsAnArcTurnedOutOfThePlane) {
  // Turned a quarter about x, the arc from (1, 0) to (0, 1) runs from (1, 0, 0) to
  // (0, 0, 1) in the x-z plane.
  const Mat4 m = multiply(translation(0, 3, 0), rotation_x(M_PI / 2));
  for (bool short_arc : {true, false}) {
    const Points got = discretize_arc(P(0, 0), P(1, 0), P(0, 1), short_arc, 7, m);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_NEAR(got.front().x, 1, 1e-12);
    EXPECT_NEAR(got.front().z, 0, 1e-12);
    EXPECT_NEAR(got.back().x, 0, 1e-12);
    EXPECT_NEAR(got.back().z, 1, 1e-12);
    for (const P3& p : got) {
      // The turn leaves y at 0 for points of the original plane, so only the shift by 3 shows.
      EXPECT_NEAR(p.y, 3, 1e-12);
      EXPECT_NEAR(std::hypot(p.x, p.z), 1, 1e-12);
    }
    // Point 3 of 7 is halfway along: at 45 degrees on the short arc, directly opposite on the long
    // one.
    const P3 mid = got[3];
    const double h = std::sqrt(0.5);
    EXPECT_NEAR(mid.x, short_arc ? h : -h, 1e-12);
    EXPECT_NEAR(mid.z, short_arc ? h : -h, 1e-12);
  }
}

}  // namespace
