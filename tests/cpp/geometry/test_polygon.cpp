#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>

#include "geometry/algo/sweep.hpp"
#include "shape_reference.hpp"
#include "shape_test_util.hpp"

namespace {

using namespace lumora::geometry::shape;
using shape_ref::kTol;
using namespace shape_test;

using Corners = std::vector<std::array<std::pair<double, double>, 3>>;

Corners corners(const Points& pts, const std::vector<Triangle3>& tris) {
  Corners out;
  for (const Triangle3& t : tris) {
    std::array<std::pair<double, double>, 3> c;
    for (int k = 0; k < 3; ++k) c[k] = {pts[t[k]].x, pts[t[k]].y};
    out.push_back(c);
  }
  return out;
}

// ---------------------------------------------------------------------------------
// Orientation and validation

TEST(PolygonOrientation, SquareEitherWay) {
  EXPECT_TRUE(has_clockwise_circumference({P(0, 0), P(0, 1), P(1, 1), P(1, 0)}, kTol));
  EXPECT_FALSE(has_clockwise_circumference({P(0, 0), P(1, 0), P(1, 1), P(0, 1)}, kTol));
}

TEST(PolygonOrientation, ClosedRings) {
  EXPECT_TRUE(circumference_is_clockwise({P(0, 0), P(1, 0), P(0, 0)}, kTol));  // no area
  EXPECT_TRUE(circumference_is_clockwise({P(3, 4)}, kTol));
  EXPECT_EQ(value_error([] { circumference_is_clockwise({P(0, 0), P(0, 1), P(1, 1)}, kTol); }),
            "Startpoint is not equal to endpoint");
  EXPECT_THROW(circumference_is_clockwise({}, kTol), std::out_of_range);
}

TEST(PolygonOrientation, PlaneIsExact) {
  for (double z : {0.5, 1e-12, std::nan("")}) {
    const Points pts{P(0, 0), P(1, 0, z), P(1, 1)};
    EXPECT_EQ(value_error([&] { has_clockwise_circumference(pts, kTol); }),
              "Points should line in x,y-plane");
  }
  EXPECT_FALSE(has_clockwise_circumference({P(0, 0, -0.0), P(1, 0), P(1, 1)}, kTol));
}

TEST(PolygonVerify, Accepted) {
  EXPECT_NO_THROW(verify_polygon({P(0, 0), P(0, 1), P(1, 1), P(1, 0)}, kTol));
  // Only points from the third on are tested against the line through the first two.
  EXPECT_NO_THROW(verify_polygon({P(0, 0), P(1, 0), P(2, 0), P(2, 1)}, kTol));
  // Points differing only in z are distinct.
  EXPECT_NO_THROW(check_duplicate_points({P(0, 0, 0), P(0, 0, 1), P(1, 0)}, kTol));
}

TEST(PolygonVerify, Errors) {
  const std::string dup = "Duplicate points are not supported (";
  const std::string crossing =
      "Constructed polygon has self-intersecting lines, which is not supported.";
  const std::string flat = "All points of the polygon are collinear.";
  struct Case {
    Points pts;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{P(0, 0), P(1, 0), P(1, 1), P(0, 0)}, dup + "Point(0.000e+00, 0.000e+00, 0.000e+00))"},
      {{P(0, 0), P(1, 0), P(1, 1), P(1, 1e-12)}, dup + "Point(1.000e+00, 0.000e+00, 0.000e+00))"},
      {{P(0, 0), P(1, 1), P(1, 0), P(0, 1)}, crossing},
      {{P(0, 0), P(2, 0), P(2, 2), P(1, 0), P(0, 2)}, crossing},  // vertex on an edge
      {{P(0, 0), P(1, 1), P(1, 0), P(0, 1), P(1, 1)},
       dup + "Point(1.000e+00, 1.000e+00, 0.000e+00))"},
      {{P(0, 0), P(1, 0), P(2, 0)}, flat},
      {{P(0, 0), P(1, 0)}, flat},
      {{P(4, 4)}, "Start and end point may not coincide"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(value_error([&] { verify_polygon(c.pts, kTol); }), c.message);
  EXPECT_THROW(verify_polygon({}, kTol), std::out_of_range);
}

TEST(PolygonVerify, DuplicateReportsLowestIndexWithPartner) {
  // Points 1 and 3 coincide, so does 0 with 4: point 0 is reported.
  const Points pts{P(5, 5), P(1, 0), P(2, 2), P(1, 0), P(5, 5)};
  EXPECT_EQ(value_error([&] { check_duplicate_points(pts, kTol); }),
            "Duplicate points are not supported (Point(5.000e+00, 5.000e+00, 0.000e+00))");
}

TEST(PolygonVerify, DuplicateSearchMatchesPairwiseScan) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(0, 6);
  for (int round = 0; round < 300; ++round) {
    Points pts;
    for (int i = 0; i < 12; ++i) pts.push_back(P(coord(rng) * 0.5, coord(rng), 0));
    std::size_t expected = pts.size();
    for (std::size_t i = 0; i < pts.size() && expected == pts.size(); ++i)
      for (std::size_t j = 0; j < pts.size(); ++j)
        if (i != j && same_point(pts[i], pts[j], kTol)) {
          expected = i;
          break;
        }
    EXPECT_EQ(first_duplicate_point(pts, kTol), expected);
  }
}

TEST(PolygonVerify, SimplicityMatchesPairwiseScan) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coord(0, 5);
  for (int round = 0; round < 400; ++round) {
    Points pts;
    for (int i = 0; i < 7; ++i) pts.push_back(P(coord(rng), coord(rng)));
    if (first_duplicate_point(pts, kTol) < pts.size()) continue;
    bool expected = true;
    const std::size_t n = pts.size();
    for (std::size_t i = 0; i < n && expected; ++i)
      for (std::size_t j = 0; j < n && expected; ++j) {
        if (i == j) continue;
        const shape_ref::Segment a{pts[i], pts[(i + 1) % n]}, b{pts[j], pts[(j + 1) % n]};
        if (lumora::geometry::algo::intersect_bounded_lines(a, b, true, kTol) &&
            !same_point(a.end, b.start, kTol) && !same_point(b.end, a.start, kTol))
          expected = false;
      }
    EXPECT_EQ(is_simple(pts, kTol), expected);
  }
}

TEST(PolygonVerify, SearchesMatchPairwiseScansOnLargerRings) {
  // Points on a coarse grid, some moved by less or more than the tolerance, and a few
  // that are not finite.
  std::mt19937 rng(13);
  std::uniform_int_distribution<int> coord(0, 9), pick(0, 19);
  const double shifts[] = {0.0, 4e-7, -4e-7, 3e-6};
  const double odd[] = {INFINITY, -INFINITY, NAN};
  for (int round = 0; round < 300; ++round) {
    Points pts;
    for (int i = 0; i < 40; ++i) {
      P3 p = P(coord(rng) * 1e3 + shifts[rng() % 4], coord(rng) * 0.25 + shifts[rng() % 4]);
      if (pick(rng) == 0) (rng() % 2 ? p.x : p.y) = odd[rng() % 3];
      // Now and then both coordinates, or z, infinite, equal to other such corners.
      if (pick(rng) == 1) p = P(odd[rng() % 2], rng() % 2 ? odd[rng() % 2] : p.y, 0);
      if (pick(rng) == 2) p.z = odd[rng() % 2];
      pts.push_back(p);
    }
    std::size_t expected = pts.size();
    for (std::size_t i = 0; i < pts.size() && expected == pts.size(); ++i)
      for (std::size_t j = 0; j < pts.size(); ++j)
        if (i != j && same_point(pts[i], pts[j], kTol)) {
          expected = i;
          break;
        }
    ASSERT_EQ(first_duplicate_point(pts, kTol), expected) << round;
  }
  // Star-shaped rings (simple), some with one corner moved elsewhere.
  int outcomes[2] = {0, 0};
  for (int round = 0; round < 300; ++round) {
    Points pts;
    const int corners = 30;
    for (int i = 0; i < corners; ++i) {
      const double t = 2 * M_PI * i / corners, r = 1 + coord(rng) % 3;
      pts.push_back(P(std::round(r * std::cos(t) * 4) / 4, std::round(r * std::sin(t) * 4) / 4));
    }
    if (round % 2) pts[rng() % corners] = P(coord(rng) * 0.5 - 2.25, coord(rng) * 0.5 - 2.25);
    if (first_duplicate_point(pts, kTol) < pts.size()) continue;
    bool expected = true;
    const std::size_t n = pts.size();
    for (std::size_t i = 0; i < n && expected; ++i)
      for (std::size_t j = i + 1; j < n && expected; ++j) {
        const shape_ref::Segment a{pts[i], pts[(i + 1) % n]}, b{pts[j], pts[(j + 1) % n]};
        if (lumora::geometry::algo::intersect_bounded_lines(a, b, true, kTol) &&
            !same_point(a.end, b.start, kTol) && !same_point(b.end, a.start, kTol))
          expected = false;
      }
    ASSERT_EQ(is_simple(pts, kTol), expected) << round;
    ++outcomes[expected];
  }
  EXPECT_GT(outcomes[0], 50);
  EXPECT_GT(outcomes[1], 50);
}

TEST(PolygonVerify, DenseStraightSides) {
  // A tall rectangle with thousands of corners along its two vertical sides.
  Points pts;
  const int side = 4000;
  for (int i = 0; i < side; ++i) pts.push_back(P(0, i));
  for (int i = 0; i < side; ++i) pts.push_back(P(1, side - 1 - i));
  EXPECT_EQ(first_duplicate_point(pts, kTol), pts.size());
  EXPECT_TRUE(is_simple(pts, kTol));
  Points touching = pts;
  touching[100] = P(1, 3000.5);  // a corner of the left side on the right side
  EXPECT_FALSE(is_simple(touching, kTol));
  Points repeated = pts;
  repeated[7000] = P(0, 2500 + 4e-7);
  EXPECT_EQ(first_duplicate_point(repeated, kTol), 2500u);
}

// A ring of `corners` corners: an edge of slope `slant` over a spike whose steep edge (of
// slope `steep`) rises from far below to its tip at (x0, yt), `gap` under that edge; the
// spike's other edge, a straight wall of the rest of the corners beside it and the bottom
// edges are far from both.
Points steep_spike(std::size_t corners, double x0, double yt, double steep, double slant,
                   double gap) {
  const double w = 1e3, h = 2 * std::fabs(yt) + 1e3, yb = yt - h;
  Points pts{P(x0 - w, yt + gap - slant * w), P(x0 + w, yt + gap + slant * w)};
  const std::size_t wall = corners - 6;
  for (std::size_t k = 1; k <= wall; ++k) {
    const double s = static_cast<double>(k) / static_cast<double>(wall + 1);
    pts.push_back(P(x0 + w + 10 * std::sin(M_PI * s), pts[1].y - (pts[1].y - yb + 100) * s));
  }
  for (const P3& p : {P(x0 + w, yb - 100), P(x0 + h / steep, yb), P(x0, yt), P(x0 - w, yb - 100)})
    pts.push_back(p);
  return pts;
}

TEST(PolygonVerify, SteepEdgesGetTheDoubleLoopsVerdictWhicheverCheckRuns) {
  // A steep edge's tip under a level or slanted edge, on, within the tolerance, or out of it
  // by a little or by more than the sweep's margin, at coordinates from 1e3 to 1e7 and
  // slopes from 1e6 to 3e10: fewer than 500 corners are judged by the pairwise check alone,
  // 500 first by the sweep. Both give what the double loop gives: simple, not simple, or the
  // intersection rule's error where the two crossings of a steep and a flat edge disagree.
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double slants[] = {0.0, 0.25, -0.5, 3.0};
  std::map<std::string, int> outcomes;
  for (int round = 0; round < 160; ++round) {
    const double x0 = std::pow(10.0, 3 + 4 * unit(rng)) * (round % 3 ? 1 : -1);
    const double yt = std::pow(10.0, 3 + 4 * unit(rng));
    const double steep = std::pow(10.0, 6 + 4.5 * unit(rng)) * (round % 2 ? 1 : -1);
    const double slant = slants[round % 4];
    // The rule's window at the tip, and the sweep's margin for such coordinates.
    const double window = 1e-9 * yt + 1e-6;
    const double gaps[] = {0.0, 0.25 * window, 4 * window, 0.2 * yt * 1e-7 + 1e-4, 10.0};
    const double gap = gaps[(round / 4) % 5];
    for (const std::size_t corners : {499, 500}) {
      const Points pts = steep_spike(corners, x0, yt, steep, slant, gap);
      const auto expected = shape_ref::outcome([&] { return shape_ref::is_simple(pts, kTol); });
      const auto got = shape_ref::outcome([&] { return is_simple(pts, kTol); });
      ASSERT_EQ(got.error, expected.error) << round;
      ASSERT_EQ(got.value, expected.value) << round;
      ++outcomes[expected.value ? (*expected.value ? "simple" : "not simple") : "error"];
    }
  }
  EXPECT_GT(outcomes["simple"], 40);
  EXPECT_GT(outcomes["not simple"], 20);
  EXPECT_GT(outcomes["error"], 20);
}

TEST(TriangleValues, Examples) {
  struct Case {
    P3 a, b, c;
    double area, ix, iy;
  };
  const std::vector<Case> cases = {
      {P(0, 0), P(4, 0), P(1, 3), 6.0, 3.0, 4.3333},
      {P(0, 0), P(0, 4), P(-3, 1), 6.0, 4.3333, 3.0},
      {P(0, 0), P(3, 4), P(0, 4), 6.0, 4.7957, 3.5376},  // tilted base: not the exact values
      {P(0, 0), P(4, 0), P(0, 4), 8.0, 7.1111, 7.1111},
      {P(4, 0), P(0, 4), P(0, 0), 8.0, 7.1111, 7.1111},  // hypotenuse as base
      {P(0, 0), P(1, 0), P(2, 0), 0.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    const double a = triangle_area(c.a, c.b, c.c);
    EXPECT_NEAR(a, c.area, 1e-12);
    const auto [ix, iy] = triangle_moment_of_inertia(c.a, c.b, c.c, a);
    EXPECT_NEAR(ix, c.ix, 5e-5);
    EXPECT_NEAR(iy, c.iy, 5e-5);
  }
  const P3 g = triangle_centroid(P(0, 0), P(4, 0), P(1, 3));
  EXPECT_NEAR(g.x, 5.0 / 3, 1e-12);
  EXPECT_NEAR(g.y, 1.0, 1e-12);
}

TEST(TriangleValues, DegenerateAndRaised) {
  const P3 a = P(1, 1), b = P(1, 1), c = P(2, 3);
  EXPECT_EQ(triangle_area(a, b, c), 0.0);
  const auto [ix, iy] = triangle_moment_of_inertia(a, b, c, 0.0);
  EXPECT_TRUE(std::isnan(ix) && std::isnan(iy));
  const P3 g = triangle_centroid(a, b, c);
  EXPECT_NEAR(g.x, 4.0 / 3, 1e-12);
  EXPECT_NEAR(g.y, 5.0 / 3, 1e-12);

  const double flat = triangle_area(P(0, 0), P(4, 0), P(1, 3));
  const double raised = triangle_area(P(0, 0, 5), P(4, 0, 5), P(1, 3, 5));
  EXPECT_EQ(flat, raised);
  EXPECT_EQ(triangle_moment_of_inertia(P(0, 0, 5), P(4, 0, 5), P(1, 3, 5), raised),
            triangle_moment_of_inertia(P(0, 0), P(4, 0), P(1, 3), flat));
  EXPECT_EQ(triangle_centroid(P(0, 0, 5), P(4, 0, 5), P(1, 3, 5)).z, 5.0);
}

// ---------------------------------------------------------------------------------
// Triangulation

TEST(Triangulation, DocumentedEarOrder) {
  struct Case {
    Points pts;
    Corners expected;
  };
  const std::vector<Case> cases = {
      {{P(0, 0), P(1, 0), P(1, 1), P(0, 1)},
       {{{{0, 1}, {0, 0}, {1, 0}}}, {{{1, 0}, {1, 1}, {0, 1}}}}},
      {{P(0, 0), P(0, 1), P(1, 1), P(1, 0)},
       {{{{0, 0}, {1, 0}, {1, 1}}}, {{{1, 1}, {0, 1}, {0, 0}}}}},
      {{P(0, 0), P(1, 0), P(0, 1)}, {{{{0, 0}, {1, 0}, {0, 1}}}}},
      {{P(0, 0), P(0, 1), P(1, 0)}, {{{{1, 0}, {0, 1}, {0, 0}}}}},
      {{P(0, 0), P(2, 0), P(2, 1), P(1, 1), P(1, 2), P(0, 2)},
       {{{{0, 0}, {2, 0}, {2, 1}}},
        {{{0, 0}, {2, 1}, {1, 1}}},
        {{{0, 2}, {0, 0}, {1, 1}}},
        {{{1, 1}, {1, 2}, {0, 2}}}}},
      {{P(1, 0), P(2, 0), P(1, 1), P(0, 0)},
       {{{{0, 0}, {1, 0}, {2, 0}}}, {{{2, 0}, {1, 1}, {0, 0}}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(corners(c.pts, triangulate(c.pts, kTol)), c.expected);
}

TEST(Triangulation, ConvexPolygonIsAFanAroundItsLastPoint) {
  Points pts;
  const int n = 9;
  for (int k = 0; k < n; ++k)
    pts.push_back(P(std::cos(2 * M_PI * k / n), std::sin(2 * M_PI * k / n)));
  std::vector<Triangle3> expected;
  for (int k = 0; k <= n - 4; ++k)
    expected.push_back({std::size_t(n - 1), std::size_t(k), std::size_t(k + 1)});
  expected.push_back({std::size_t(n - 3), std::size_t(n - 2), std::size_t(n - 1)});
  EXPECT_EQ(triangulate(pts, kTol), expected);
}

TEST(Triangulation, Errors) {
  EXPECT_EQ(value_error([] { triangulate({P(0, 0, .5), P(1, 0, .5), P(1, 1, .5)}, kTol); }),
            "Points should line in x,y-plane");
  EXPECT_THROW(triangulate({}, kTol), std::out_of_range);
  EXPECT_TRUE(triangulate({P(0, 0), P(1, 0)}, kTol).empty());
  // A ring of zero area is refused as not counter-clockwise.
  EXPECT_EQ(value_error([] { triangulate({P(0, 0), P(1, 0), P(2, 0), P(3, 0)}, kTol); }),
            "Circumference should be counter clockwise");
}

TEST(Triangulation, GeometricTests) {
  const P3 a = P(0, 0), b = P(1, 0), c = P(0, 1);
  EXPECT_TRUE(convex_angle_when_ccw(P(0, 0), P(1, 0), P(2, 0)));
  EXPECT_TRUE(convex_angle_when_ccw(P(0, 0), P(3, 0), P(2, 0)));
  EXPECT_FALSE(convex_angle_when_ccw(P(0, 0), P(1, 1), P(2, 0)));
  for (const P3& p : {a, b, c, P(0.5, 0.5), P(0, 0.5)}) EXPECT_FALSE(in_triangle(a, b, c, p));
  EXPECT_TRUE(in_triangle(a, b, c, P(1.0 / 3, 1.0 / 3)));
  EXPECT_TRUE(in_triangle(a, b, c, P(0.5, 0)));  // on the edge p1-p2: c = 1e-7 / (1 + 1e-7)
  for (const P3& p : {P(0.5, 0), P(1, 0), P(1, 1), P(1.5, 1e-9), P(-1, -1)})
    EXPECT_FALSE(in_triangle(P(0, 0), P(1, 0), P(2, 0), p));
  for (const P3& p : {a, b, c, P(0.5, 0), P(0.5, 0.5), P(0, 0.5)})
    EXPECT_TRUE(on_triangle(a, b, c, p, kTol));
  EXPECT_FALSE(on_triangle(a, b, c, P(1.0 / 3, 1.0 / 3), kTol));
  EXPECT_EQ(value_error([] { on_triangle(P(0, 0), P(0, 0), P(1, 1), P(3, 3), kTol); }),
            "Start and end point may not coincide");
}

TEST(Triangulation, InsideTestAddsAFixedTerm) {
  // 1e-7 on the signed denominator: a large triangle keeps its edges, a small one is widened.
  const auto s = [](double unit, const P3& p) { return P(p.x * unit, p.y * unit); };
  const P3 a = P(0, 0), b = P(4, 0), c = P(0, 3);
  EXPECT_FALSE(in_triangle(s(1000, a), s(1000, b), s(1000, c), P(500, -1e-5)));
  EXPECT_TRUE(in_triangle(s(1000, a), s(1000, b), s(1000, c), P(500, 1e-5)));
  EXPECT_TRUE(in_triangle(s(1e-3, a), s(1e-3, b), s(1e-3, c), P(2e-3, -1e-6)));
  EXPECT_FALSE(in_triangle(s(1e-3, a), s(1e-3, b), s(1e-3, c), P(2e-3, -1e-4)));
  // A denominator of exactly zero divides by zero.
  EXPECT_THROW(in_triangle(P(0, 0), P(1e-7, 0), P(0, -1), P(0, 0)), std::domain_error);
}

TEST(Triangulation, GetEarSteps) {
  const Points square{P(0, 0), P(1, 0), P(1, 1), P(0, 1)};
  const EarStep step = get_ear(square, kTol);
  EXPECT_EQ(step.ear, (Triangle3{3, 0, 1}));
  EXPECT_EQ(step.removed, 0u);
  EXPECT_FALSE(step.last);
  EXPECT_TRUE(get_ear({P(0, 0), P(1, 0), P(0, 1)}, kTol).last);
  EXPECT_EQ(value_error([] { get_ear({P(0, 0), P(0, 1), P(1, 1), P(1, 0)}, kTol); }),
            "Circumference should be counter clockwise");
  EXPECT_THROW(get_ear({}, kTol), std::out_of_range);
}

// A band half a unit wide wound three times round a centre, each of its two sides of `half`
// corners.
Points spiral_band(int half) {
  Points outer, inner;
  for (int k = 0; k < half; ++k) {
    const double t = 3 * 2 * M_PI * k / (half - 1), r = 1.0 + t;
    outer.push_back(P((r + .5) * std::cos(t), (r + .5) * std::sin(t)));
    inner.push_back(P(r * std::cos(t), r * std::sin(t)));
  }
  outer.insert(outer.end(), inner.rbegin(), inner.rend());
  return outer;
}

double shoelace_area(const Points& pts) {
  double twice = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const P3& a = pts[i];
    const P3& b = pts[(i + 1) % pts.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::fabs(twice) / 2;
}

// Every triangle runs counter-clockwise (or is degenerate) and together they cover the area.
void expect_tiling(const Points& pts, const std::vector<Triangle3>& tris) {
  ASSERT_EQ(tris.size(), pts.size() - 2);
  double area = 0;
  for (const Triangle3& t : tris) {
    EXPECT_GE(orientation(pts[t[0]], pts[t[1]], pts[t[2]]), 0);
    area += triangle_area(pts[t[0]], pts[t[1]], pts[t[2]]);
  }
  EXPECT_NEAR(area, shoelace_area(pts), 1e-9 * area);
}

// What is left of the spiral of 80,000 corners when the corner tests find no ear, thinned
// out: each convex corner's triangle holds another corner, except two thin triangles next to
// the inner side, which the inside test widens over their neighbours.
const Points kThinnedSpiral = {
    P(1.750615598153284, 0.74715509312993533),   P(0.14138700147908911, 3.0207176437256784),
    P(-4.7252150888738198, -1.4151982050549343), P(-2.4475200830170967, -5.2303898284802157),
    P(7.7897667738860861, 1.936337666141317),    P(5.2194790340985247, 6.9748209385992643),
    P(-0.16228839617639537, 9.369894768565084),  P(-6.1004126562066299, 7.9355228946283729),
    P(-10.710021712376513, -3.3788992732211773), P(-1.3097814501638101, -12.320233956758555),
    P(5.6783963559625654, -11.638106956555477),  P(14.029155135096152, -0.42986563032510883),
    P(7.9505330462415769, 12.816130825308127),   P(0.7069689010490583, 15.575773009338787),
    P(-13.491458994196348, 9.64946140442912),    P(-16.920670694885455, 2.2822591042010067),
    P(-12.302301145641385, -13.177689164245638), P(-8.7416050410680874, -15.464594696132298),
    P(-8.7486596802579104, -15.460063356293125), P(-8.7557119900166906, -15.45552880187209),
    P(-15.317073660180737, 5.7207295500016846),  P(2.973323499952925, 14.637840462162195),
    P(13.510308197040564, -0.58610753015896555), P(1.3737290361242374, -12.031090199375548),
    P(-10.305927315732339, -2.8603894659187956), P(-3.8505367415643144, 8.4453789180167469),
    P(6.5604257116146316, 4.3435417497648938),   P(-3.1375263176720813, -3.9449464342179734),
    P(0.99734349949254231, 1.810905171103802),   P(0.99859437894696601, 1.8091392227191241)};

TEST(Triangulation, ExactEarWhereTheCornerTestsFindNone) {
  const Points& pts = kThinnedSpiral;
  ASSERT_NO_THROW(verify_polygon(pts, kTol));
  EXPECT_FALSE(shape_ref::rule_ear(pts, kTol));
  const std::optional<std::size_t> ear = exact_ear(pts, kTol);
  ASSERT_TRUE(ear);
  const EarStep step = get_ear(pts, kTol);
  EXPECT_EQ(step.removed, *ear);
  EXPECT_EQ(step.ear,
            (Triangle3{(*ear + pts.size() - 1) % pts.size(), *ear, (*ear + 1) % pts.size()}));
  int exact_steps = 0;
  const auto ref = shape_ref::triangulate(pts, kTol, &exact_steps);
  EXPECT_GT(exact_steps, 0);
  const auto tris = triangulate(pts, kTol);
  EXPECT_EQ(tris, ref);
  expect_tiling(pts, tris);
  // Where the corner tests find an ear, it is theirs.
  EXPECT_EQ(triangulate(spiral_band(400), kTol), shape_ref::triangulate(spiral_band(400), kTol));
}

TEST(Triangulation, DenseSpiralBandCompletes) {
  for (int half : {10000, 40000}) {
    const Points pts = spiral_band(half);
    expect_tiling(pts, triangulate(pts, kTol));
  }
}

TEST(Triangulation, ExactOrientation) {
  EXPECT_EQ(orientation(P(0, 0), P(1, 0), P(0, 1)), 1);
  EXPECT_EQ(orientation(P(0, 0), P(0, 1), P(1, 0)), -1);
  EXPECT_EQ(orientation(P(0, 0), P(1, 1), P(3, 3)), 0);
  // Near-collinear points where the rounded determinant has the wrong sign or none.
  EXPECT_EQ(orientation(P(0.5, 0.5), P(12, 12), P(24, 24)), 0);
  EXPECT_EQ(orientation(P(0.1, 0.1), P(0.2, 0.2), P(0.30000000000000004, 0.3)), -1);
  EXPECT_EQ(orientation(P(0.1, 0.1), P(0.2, 0.2), P(0.3, 0.30000000000000004)), 1);
  // Products beyond the largest double, and below the smallest.
  const double big = std::numeric_limits<double>::max();
  EXPECT_EQ(orientation(P(-1e300, 0), P(1e300, 0), P(0, 1e-300)), 1);
  EXPECT_EQ(orientation(P(-big, -big), P(big, -big), P(big, big)), 1);
  EXPECT_EQ(orientation(P(-big, 0), P(big, 0), P(0, 5e-324)), 1);
  EXPECT_EQ(orientation(P(0, 0), P(5e-324, 0), P(0, 5e-324)), 1);
  EXPECT_EQ(orientation(P(3, 3), P(3, 3), P(1, 2)), 0);
}

// Simple polygons of several kinds, to hold the incremental search against the
// one-ear-at-a-time rule.
Points random_polygon(std::mt19937& rng, int kind, int n) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  Points pts;
  if (kind == 0 || kind == 1) {  // star-shaped, smooth or on a coarse lattice
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) angles.push_back(2 * M_PI * u(rng));
    std::sort(angles.begin(), angles.end());
    for (double t : angles) {
      const double r = 0.2 + u(rng);
      P3 p = P(r * std::cos(t), r * std::sin(t));
      if (kind == 1) p = P(std::round(p.x * 8), std::round(p.y * 8));
      pts.push_back(p);
    }
  } else if (kind == 2) {  // a comb: many reflex corners and long edges
    const int teeth = std::max(2, n / 4);
    for (int i = 0; i < teeth; ++i) {
      const double h = 1 + std::floor(u(rng) * 4);
      pts.push_back(P(2 * i, 0));
      pts.push_back(P(2 * i + 1, 0));
      pts.push_back(P(2 * i + 1, -h));
      pts.push_back(P(2 * i + 2, -h));
    }
    pts.push_back(P(2 * teeth, 5));
    pts.push_back(P(0, 5));
  } else {  // a rectangle with extra points along its edges (straight corners)
    const int k = std::max(1, n / 4);
    for (int i = 0; i < k; ++i) pts.push_back(P(i, 0));
    for (int i = 0; i < k; ++i) pts.push_back(P(k, i));
    for (int i = 0; i < k; ++i) pts.push_back(P(k - i, k));
    for (int i = 0; i < k; ++i) pts.push_back(P(0, k - i));
  }
  if (u(rng) < 0.5) std::reverse(pts.begin(), pts.end());
  return pts;
}

TEST(Triangulation, MatchesOneEarAtATime) {
  std::mt19937 rng(2024);
  int checked = 0;
  for (int round = 0; round < 600; ++round) {
    const int kind = round % 4;
    const int n = 4 + static_cast<int>(rng() % 40);
    Points pts = random_polygon(rng, kind, n);
    try {
      verify_polygon(pts, kTol);
    } catch (const std::exception&) {
      continue;
    }
    for (double scale : {1.0, 1e-3, 1e4}) {
      Points scaled = pts;
      for (P3& p : scaled) p = P(p.x * scale + 3 * scale, p.y * scale - scale);
      const auto slow = shape_ref::outcome([&] { return shape_ref::triangulate(scaled, kTol); });
      for (SearchIndex index :
           {SearchIndex::automatic, SearchIndex::ring_tree, SearchIndex::kd_tree}) {
        const auto fast = shape_ref::outcome([&] { return triangulate(scaled, kTol, index); });
        ASSERT_EQ(fast.error, slow.error) << round;
        ASSERT_EQ(fast.value, slow.value) << round << " kind " << kind << " scale " << scale;
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 600);
}

TEST(Triangulation, RingsWithTheSamePointTwiceFollowTheRule) {
  // Unchecked point lists (a polygon's points may be changed after it was made): corners on a
  // coarse lattice, some the same point, some out of order. Whatever the rule gives, triangles
  // or an error, the kernel gives too.
  std::mt19937 rng(41);
  int with_same_points = 0;
  for (int round = 0; round < 3000; ++round) {
    Points pts;
    const int n = 5 + static_cast<int>(rng() % 14);
    for (int i = 0; i < n; ++i) {
      const double t = 2 * M_PI * (i + 0.3 * (rng() % 3)) / n, r = 2.0 + rng() % 3;
      pts.push_back(P(std::round(r * std::cos(t)), std::round(r * std::sin(t))));
    }
    // A corner again elsewhere in the ring (a pinch), or close to it.
    const std::size_t from = rng() % pts.size(), to = rng() % pts.size();
    P3 copy = pts[from];
    if (round % 3 == 0) copy.x += 4e-7;
    pts.insert(pts.begin() + static_cast<long>(to), copy);
    with_same_points += first_duplicate_point(pts, kTol) < pts.size();
    const auto slow = shape_ref::outcome([&] { return shape_ref::triangulate(pts, kTol); });
    for (SearchIndex index : {SearchIndex::ring_tree, SearchIndex::kd_tree}) {
      const auto fast = shape_ref::outcome([&] { return triangulate(pts, kTol, index); });
      ASSERT_EQ(fast.error, slow.error) << round;
      ASSERT_EQ(fast.value, slow.value) << round;
    }
  }
  EXPECT_GT(with_same_points, 500);
}

// Triangulates random valid polygons of `base`..`base + spread` corners and compares them
// with the one-ear-at-a-time reference; returns how many were valid.
static int compare_with_reference(unsigned seed, int rounds, int base, int spread) {
  std::mt19937 rng(seed);
  int checked = 0;
  for (int round = 0; round < rounds; ++round) {
    const Points pts = random_polygon(rng, round % 4, base + static_cast<int>(rng() % spread));
    try {
      verify_polygon(pts, kTol);
    } catch (const std::exception&) {
      continue;
    }
    const auto ref = shape_ref::triangulate(pts, kTol);
    for (SearchIndex index : {SearchIndex::automatic, SearchIndex::ring_tree, SearchIndex::kd_tree})
      EXPECT_EQ(triangulate(pts, kTol, index), ref) << round;
    ++checked;
  }
  return checked;
}

TEST(Triangulation, MatchesOneEarAtATimeOnLargerPolygons) {
  EXPECT_GE(compare_with_reference(77, 40, 120, 60), 25);
}

TEST(Triangulation, MatchesOneEarAtATimeThroughSeveralTreeLevels) {
  // Enough corners for a blocker search that descends several levels of its tree.
  EXPECT_GE(compare_with_reference(31, 16, 500, 1000), 8);
}

TEST(Triangulation, DuplicateSearchAgreesWithFirstDuplicate) {
  std::mt19937 rng(13);
  std::uniform_int_distribution<int> coord(-4, 4);
  std::uniform_int_distribution<int> pick(0, 9);
  const double specials[] = {0.0, -0.0, 1e300, -1e300, INFINITY, -INFINITY, NAN};
  const std::vector<Tol> tols = {kTol, lumora::geometry::algo::line_tolerances(0.0, 0.3),
                                 lumora::geometry::algo::line_tolerances(0.2, 0.0),
                                 lumora::geometry::algo::line_tolerances(0.6, 0.0)};
  int found = 0;
  for (int round = 0; round < 2000; ++round) {
    const Tol& tol = tols[round % tols.size()];
    // Lattice points, some moved by about the tolerances, some special values.
    const auto value = [&] {
      const int k = pick(rng);
      if (k == 0 && round % 2) return specials[rng() % 7];  // every other round finite only
      double v = coord(rng) * (k < 5 ? 1.0 : 1e6);
      if (k % 3 == 0)
        v += (static_cast<double>(rng() % 5) - 2) * 0.5e-6 * std::max(1.0, std::fabs(v));
      return v;
    };
    Points pts;
    for (int i = 0; i < 14; ++i) pts.push_back(P(value(), value()));
    const bool expected = first_duplicate_point(pts, tol) < pts.size();
    EXPECT_EQ(has_duplicate_point(pts, tol), expected) << round;
    found += expected;
  }
  EXPECT_GT(found, 200);
  EXPECT_LT(found, 1800);
}

TEST(Triangulation, SmallShapesTriangulateByTheFixedTerm) {
  // A millimetre-sized profile given in metres: the fixed term of the inside test widens its
  // small triangles, and the cut is still the one of the literal steps, tiling it.
  std::mt19937 rng(5);
  for (int round = 0; round < 50; ++round) {
    Points mm = random_polygon(rng, round % 2, 30);
    try {
      verify_polygon(mm, kTol);
    } catch (const std::exception&) {
      continue;
    }
    Points m = mm;
    for (P3& p : m) p = P(p.x * 1e-3, p.y * 1e-3);
    EXPECT_EQ(triangulate(m, kTol), shape_ref::triangulate(m, kTol));
    const Section s = section_properties(m, kTol);
    const Section ref = section_properties(mm, kTol);
    EXPECT_NEAR(s.area, ref.area * 1e-6, 1e-12 * ref.area * 1e-6);
  }
}

TEST(Triangulation, BothSearchIndexesGiveTheSameEars) {
  // Corners at random radii fill a band out of ring order, so the automatic search hands over
  // from the ring tree to the kd-tree part way; a smooth ring keeps the ring tree.
  for (const double noise : {0.5, 0.01}) {
    std::mt19937 rng(noise > 0.1 ? 3 : 4);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Points pts;
    const int n = 12000;
    for (int k = 0; k < n; ++k) {
      const double t = 2 * M_PI * (k + 0.8 * u(rng)) / n;
      const double r = 1.0 + 0.2 * std::sin(7 * t) + noise * u(rng);
      pts.push_back(P(r * std::cos(t), r * std::sin(t)));
    }
    const auto tris = triangulate(pts, kTol);
    EXPECT_EQ(triangulate(pts, kTol, SearchIndex::ring_tree), tris);
    EXPECT_EQ(triangulate(pts, kTol, SearchIndex::kd_tree), tris);
    expect_tiling(pts, tris);
  }
}

TEST(Triangulation, LargePolygonCompletes) {
  std::mt19937 rng(99);
  const Points pts = random_polygon(rng, 0, 20000);
  const auto tris = triangulate(pts, kTol);
  ASSERT_EQ(tris.size(), pts.size() - 2);
  double area = 0;
  for (const Triangle3& t : tris) area += triangle_area(pts[t[0]], pts[t[1]], pts[t[2]]);
  double shoelace = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const P3& a = pts[i];
    const P3& b = pts[(i + 1) % pts.size()];
    shoelace += a.x * b.y - b.x * a.y;
  }
  EXPECT_NEAR(area, std::fabs(shoelace) / 2, 1e-9 * area);
}

// ---------------------------------------------------------------------------------
// Section properties

TEST(Section, ExactValues) {
  struct Case {
    Points pts;
    double area, cx, cy, ix, iy;
  };
  const std::vector<Case> cases = {
      {{P(0, 0), P(2, 0), P(2, 2), P(0, 2)}, 4, 1, 1, 16.0 / 12, 16.0 / 12},
      {{P(0, 0), P(3, 0), P(3, 1), P(0, 1)}, 3, 1.5, 0.5, 0.25, 2.25},
      {{P(0, 0), P(0, 1), P(3, 1), P(3, 0)}, 3, 1.5, 0.5, 0.25, 2.25},
      {{P(0, 0), P(3, 4), P(0, 4)}, 6, 1, 8.0 / 3, 16.0 / 3, 3},
      {{P(0, 0), P(3, 0), P(4, 2), P(1, 2)}, 6, 2, 1, 2, 5},
      {{P(0, 0), P(4, 0), P(4, 1), P(1, 1), P(1, 3), P(0, 3)}, 6, 1.5, 1, 4, 8.5},
      {{P(1, 0), P(2, 0), P(1, 1), P(0, 0)}, 1, 1, 1.0 / 3, 1.0 / 18, 1.0 / 6},
  };
  for (const Case& c : cases) {
    const Section s = section_properties(c.pts, kTol);
    ASSERT_TRUE(s.has_centroid);
    EXPECT_NEAR(s.area, c.area, 1e-12);
    EXPECT_NEAR(s.cx, c.cx, 1e-12);
    EXPECT_NEAR(s.cy, c.cy, 1e-12);
    EXPECT_NEAR(s.ix, c.ix, 1e-12);
    EXPECT_NEAR(s.iy, c.iy, 1e-12);
  }
}

TEST(Section, IndependentOfVertexOrderAndPosition) {
  std::mt19937 rng(3);
  for (int round = 0; round < 40; ++round) {
    Points pts = random_polygon(rng, round % 3, 20);
    try {
      verify_polygon(pts, kTol);
    } catch (const std::exception&) {
      continue;
    }
    // Exact values by the shoelace sums about the first vertex.
    double a2 = 0, sx = 0, sy = 0, sxx = 0, syy = 0;
    const P3 o = pts[0];
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const P3 p = P(pts[i].x - o.x, pts[i].y - o.y);
      const P3 q = P(pts[(i + 1) % pts.size()].x - o.x, pts[(i + 1) % pts.size()].y - o.y);
      const double cr = p.x * q.y - q.x * p.y;
      a2 += cr;
      sx += (p.x + q.x) * cr;
      sy += (p.y + q.y) * cr;
      sxx += (p.x * p.x + p.x * q.x + q.x * q.x) * cr;
      syy += (p.y * p.y + p.y * q.y + q.y * q.y) * cr;
    }
    const double area = a2 / 2, cx = sx / (3 * a2), cy = sy / (3 * a2);
    const double ix = std::fabs(syy / 12 - area * cy * cy),
                 iy = std::fabs(sxx / 12 - area * cx * cx);
    for (int variant = 0; variant < 4; ++variant) {
      Points v = pts;
      std::rotate(v.begin(), v.begin() + variant * 3 % v.size(), v.end());
      if (variant % 2) std::reverse(v.begin(), v.end());
      const Section s = section_properties(v, kTol);
      EXPECT_NEAR(s.area, std::fabs(area), 1e-9);
      EXPECT_NEAR(s.cx, cx + o.x, 1e-9);
      EXPECT_NEAR(s.cy, cy + o.y, 1e-9);
      EXPECT_NEAR(s.ix, ix, 1e-8 * (1 + ix));
      EXPECT_NEAR(s.iy, iy, 1e-8 * (1 + iy));
    }
  }
}

TEST(Section, ZeroAreaHasNoCentroid) {
  EXPECT_EQ(section_properties({P(0, 0), P(1, 0)}, kTol).triangles, 0u);
  EXPECT_FALSE(section_properties({P(0, 0), P(1, 0)}, kTol).has_centroid);
  EXPECT_EQ(value_error([] { section_properties({P(0, 0, .5), P(2, 0, .5), P(2, 2, .5)}, kTol); }),
            "Points should line in x,y-plane");
}

}  // namespace
