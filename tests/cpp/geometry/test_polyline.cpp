#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>

#include "shape_reference.hpp"
#include "shape_test_util.hpp"

namespace {

using namespace lumora::geometry::shape;
using shape_ref::kTol;
using namespace shape_test;

// ---------------------------------------------------------------------------------
// Intersections and point tests

TEST(PolylineIntersections, WithPolyline) {
  struct Case {
    XY self, other, want;
  };
  const std::vector<Case> cases = {
      {{{0, 0}, {10, 0}}, {{8, -1}, {8, 1}, {2, 1}, {2, -1}}, {{2, 0}, {8, 0}}},
      {{{0, 0}, {2, 2}, {4, 0}}, {{0, 2}, {4, 2}}, {{2, 2}}},
      {{{0, 1}, {4, 1}}, {{0, 0}, {2, 1}, {4, 0}}, {{2, 1}}},
      {{{0, 0}, {4, 0}}, {{1, 1}, {1, 0}, {3, 0}, {3, 1}}, {{1, 0}, {3, 0}}},
      {{{0, 0}, {4, 0}}, {{1, 0}, {3, 0}}, {}},
      {{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{1, 0}}},
      {{}, {{0, 0}, {1, 1}}, {}},
      {{{0, 0}}, {{0, 0}, {1, 1}}, {}},
      {{{0, 0}, {1, 1}}, {{5, 5}}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(xy(intersections_with_polyline(line(c.self), line(c.other), kTol)), c.want);
}

TEST(PolylineIntersections, WithX) {
  struct Case {
    XY pts;
    double x;
    XY want;
  };
  const std::vector<Case> cases = {
      {{{0, 0}, {2, 2}, {4, 0}}, 2, {{2, 2}}},
      {{{0, 0}, {2, 2}, {4, 0}}, 0, {{0, 0}}},
      {{{0, 0}, {2, 2}, {4, 0}}, 5, {}},
      {{{0, 0}, {2, 2}, {0, 4}}, 1, {{1, 1}, {1, 3}}},
      {{{0, 0}, {1, 0}, {1, 1}, {2, 1}}, 1, {{1, 0}, {1, 1}}},
      {{{1, 0}, {1, 1}, {1, 3}}, 1, {{1, 0}, {1, 1}, {1, 3}}},
      {{{1, 0}, {1, 1}, {1, 3}}, 2, {}},
      {{{0, 0}, {1, 1}, {1, 1}, {2, 0}}, 1, {{1, 1}}},
  };
  for (const Case& c : cases) {
    const Points pts = line(c.pts);
    const Points got = intersections_with_x(pts, c.x, kTol);
    EXPECT_EQ(xy(got), c.want);
    const auto first = first_intersection_with_x(Path(pts, kTol), c.x);
    ASSERT_EQ(first.has_value(), !got.empty());
    if (first) {
      EXPECT_TRUE(shape_ref::bitwise_equal({*first}, {got.front()}));
    }
  }
  // A vertical stretch off the plane z = 0 keeps its own z; crossings have z = 0.
  const Points raised{P(0, 0, 2), P(1, 0, 2), P(1, 1, 2), P(2, 1, 2)};
  EXPECT_EQ(intersections_with_x(raised, 1, kTol).size(), 4u);
}

TEST(PolylineIntersections, PointOnPolyline) {
  const Points pts = line({{0, 0}, {2, 0}, {2, 2}});
  for (const P3& p : {P(2, 0), P(1, 0), P(2, 1)}) EXPECT_TRUE(point_on_polyline(pts, p, kTol));
  for (const P3& p : {P(3, 0), P(1, 1)}) EXPECT_FALSE(point_on_polyline(pts, p, kTol));
  EXPECT_FALSE(point_on_polyline(line({{0, 0}}), P(0, 0), kTol));
  EXPECT_FALSE(point_on_polyline(line({{0, 0}, {0, 0}}), P(0, 0), kTol));
}

// ---------------------------------------------------------------------------------
// Overlaps

TEST(PolylineOverlaps, Examples) {
  struct Case {
    XY self, other;
    std::vector<XY> want;
  };
  const std::vector<Case> cases = {
      {{{0, 0}, {4, 0}}, {{1, 0}, {3, 0}}, {{{1, 0}, {3, 0}}}},
      {{{4, 0}, {0, 0}}, {{1, 0}, {3, 0}}, {{{3, 0}, {1, 0}}}},
      {{{0, 0}, {4, 0}}, {{1, 0}, {2, 0}, {3, 0}}, {{{1, 0}, {2, 0}, {3, 0}}}},
      {{{0, 0}, {2, 0}, {4, 0}}, {{1, 0}, {3, 0}}, {{{1, 0}, {2, 0}, {3, 0}}}},
      {{{0, 0}, {1, 0}, {1, 1}, {3, 1}, {3, 0}, {5, 0}},
       {{0, 0}, {5, 0}},
       {{{0, 0}, {1, 0}}, {{3, 0}, {5, 0}}}},
      {{{0, 0}, {2, 0}, {2, 1}, {2, 0}, {4, 0}}, {{0, 0}, {4, 0}}, {{{0, 0}, {2, 0}, {4, 0}}}},
      {{{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}, {}},
      {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, {}},
      {{{0, 0}, {4, 0}}, {{0, 1}, {4, 1}}, {}},
      {{{0, 0}, {2, 0}, {2, 0}, {4, 0}}, {{0, 0}, {4, 0}}, {{{0, 0}, {2, 0}, {4, 0}}}},
      {{{0, 0}, {4, 0}}, {{0, 0}, {2, 0}, {2, 0}, {4, 0}}, {{{0, 0}, {2, 0}, {4, 0}}}},
      {{}, {{0, 0}, {4, 0}}, {}},
      {{{0, 0}, {4, 0}}, {{1, 0}}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(xys(find_overlaps(line(c.self), line(c.other), kTol)), c.want);
}

TEST(PolylineOverlaps, SeparateStretchesOnOneSegmentStaySeparate) {
  // Other leaves the segment between x = 3 and x = 5 and comes back.
  const auto got = find_overlaps(line({{0, 0}, {10, 0}}),
                                 line({{1, 0}, {3, 0}, {3, 1}, {5, 1}, {5, 0}, {7, 0}}), kTol);
  EXPECT_EQ(xys(got), (std::vector<XY>{{{1, 0}, {3, 0}}, {{5, 0}, {7, 0}}}));
  // Seen from the other side the stretches lie on separate segments anyway.
  const auto back = find_overlaps(line({{1, 0}, {3, 0}, {3, 1}, {5, 1}, {5, 0}, {7, 0}}),
                                  line({{0, 0}, {10, 0}}), kTol);
  EXPECT_EQ(xys(back), (std::vector<XY>{{{1, 0}, {3, 0}}, {{5, 0}, {7, 0}}}));
}

TEST(PolylineOverlaps, PiecesOnOneSegmentWithoutAGapGoInTogether) {
  // Other folds back along the segment (the second piece starts before the first one's end), or
  // comes back onto it before the first piece's end: one stretch, the pieces' ends in turn.
  const Points own = line({{0, 0}, {10, 0}});
  EXPECT_EQ(xys(find_overlaps(own, line({{1, 0}, {5, 0}, {3, 0}}), kTol)),
            (std::vector<XY>{{{1, 0}, {5, 0}, {5, 0}}}));
  EXPECT_EQ(xys(find_overlaps(own, line({{1, 0}, {5, 0}, {5, 1}, {3, 1}, {3, 0}, {8, 0}}), kTol)),
            (std::vector<XY>{{{1, 0}, {5, 0}, {8, 0}}}));
  // Counted apart at every break, as the combination counts them.
  EXPECT_EQ(xys(find_overlaps(own, line({{1, 0}, {5, 0}, {3, 0}}), kTol, nullptr, Apart::AtBreaks)),
            (std::vector<XY>{{{1, 0}, {5, 0}}, {{3, 0}, {5, 0}}}));
}

// ---------------------------------------------------------------------------------
// Split and between

TEST(PolylineSplit, Examples) {
  const Points pts = line({{0, 0}, {1, 0}, {2, 0}});
  struct Case {
    P3 at;
    XY before, after;
  };
  const std::vector<Case> cases = {
      {P(0.5, 0), {{0, 0}, {0.5, 0}}, {{0.5, 0}, {1, 0}, {2, 0}}},
      {P(1, 0), {{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}},
      {P(0, 0), {{0, 0}}, {{0, 0}, {1, 0}, {2, 0}}},
      {P(2, 0), {{0, 0}, {1, 0}, {2, 0}}, {}},
  };
  for (const Case& c : cases) {
    const auto [before, after] = split(pts, c.at, kTol);
    EXPECT_EQ(xy(before.pts), c.before);
    EXPECT_EQ(xy(after.pts), c.after);
  }
  EXPECT_EQ(
      value_error([&] { split(pts, P(5, 5), kTol); }),
      "Trying to split a polyline on point Point(5.000e+00, 5.000e+00, 0.000e+00) that is not "
      "on the polyline [Point(0.000e+00, 0.000e+00, 0.000e+00), Point(1.000e+00, 0.000e+00, "
      "0.000e+00), Point(2.000e+00, 0.000e+00, 0.000e+00)]");
}

TEST(PolylineSplit, CutPointAndRepeats) {
  // Near a vertex: the first part ends with the vertex, the second starts with the point.
  const P3 near = P(1 + 1e-12, 0);
  const auto [b1, a1] = split(line({{0, 0}, {1, 0}, {2, 0}}), near, kTol);
  EXPECT_EQ(b1.pts.back().x, 1.0);
  EXPECT_EQ(a1.pts.front().x, near.x);
  EXPECT_EQ(a1.src.front(), Src::First);
  EXPECT_EQ(b1.src.back(), Src::Vertex);

  const auto [b2, a2] = split(line({{0, 0}, {1, 0}, {1, 0}, {2, 0}}), P(1, 0), kTol);
  EXPECT_EQ(xy(b2.pts), (XY{{0, 0}, {1, 0}}));
  EXPECT_EQ(xy(a2.pts), (XY{{1, 0}, {2, 0}}));
  const auto [b3, a3] = split(line({{0, 0}, {0, 0}, {1, 0}}), P(1, 0), kTol);
  EXPECT_EQ(xy(b3.pts), (XY{{0, 0}, {0, 0}, {1, 0}}));
  EXPECT_TRUE(a3.pts.empty());

  const auto [b4, a4] = split(line({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, -1}}), P(1, 0), kTol);
  EXPECT_EQ(xy(b4.pts), (XY{{0, 0}, {1, 0}, {1, 0}}));
  EXPECT_EQ(xy(a4.pts), (XY{{1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 0}, {1, -1}}));
}

TEST(PolylineBetween, Examples) {
  const Points pts = line({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  struct Case {
    P3 s, e;
    XY inclusive, exclusive;
  };
  const std::vector<Case> cases = {
      {P(0.5, 0), P(2.5, 0), {{0.5, 0}, {1, 0}, {2, 0}, {2.5, 0}}, {{1, 0}, {2, 0}}},
      {P(0, 0), P(3, 0), {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{1, 0}, {2, 0}}},
      {P(1, 0), P(2, 0), {{1, 0}, {2, 0}}, {}},
      {P(0.25, 0), P(0.75, 0), {{0.25, 0}, {0.75, 0}}, {}},
      {P(1.5, 0), P(1.5, 0), {{1.5, 0}}, {}},
      {P(1, 0), P(1, 0), {{1, 0}}, {}},
      {P(0, 0), P(0, 0), {{0, 0}}, {}},
      {P(3, 0), P(3, 0), {}, {}},
      {P(2.5, 0), P(0.5, 0), {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xy(between(pts, c.s, c.e, true, kTol).pts), c.inclusive);
    EXPECT_EQ(xy(between(pts, c.s, c.e, false, kTol).pts), c.exclusive);
  }
  EXPECT_EQ(value_error([&] { between(pts, P(5, 5), P(6, 6), true, kTol); }),
            "start_point not on given polyline");
  EXPECT_EQ(value_error([&] { between(pts, P(0.5, 0), P(5, 5), true, kTol); }),
            "end_point not on given polyline");
  EXPECT_EQ(value_error([&] { between(line({{0, 0}}), P(0, 0), P(0, 0), true, kTol); }),
            "start_point not on given polyline");
  const Tagged t = between(pts, P(0.5, 0), P(2.5, 0), true, kTol);
  EXPECT_EQ(t.src, (std::vector<Src>{Src::First, Src::Vertex, Src::Vertex, Src::Second}));
}

TEST(PolylineBetween, SecondPointCloseBeyondTheFirstOnOneSegment) {
  // Two points 3e-6 apart on one steep segment at map coordinates: cut at the first, the
  // second misses the angular test from the cut point although it lies on the segment.
  const Points seg{P(150000.25, 0.37662057868184506), P(150000.75, 1.488944621014791)};
  const P3 s = P(150000.54933064885, 1.0425259333569556);
  const P3 e = P(150000.54933357326, 1.0425324391690083);
  ASSERT_TRUE(point_on_polyline(seg, s, kTol) && point_on_polyline(seg, e, kTol));
  EXPECT_TRUE(shape_ref::between(seg, s, e, true, kTol).empty());  // the literal steps
  EXPECT_TRUE(shape_ref::bitwise_equal(between(seg, s, e, true, kTol).pts, {s, e}));
  EXPECT_TRUE(between(seg, e, s, true, kTol).pts.empty());  // still in order only
}

// ---------------------------------------------------------------------------------
// Combination

TEST(PolylineCombine, Concatenate) {
  EXPECT_EQ(xy(concatenate(line({{0, 0}, {1, 0}}), line({{1, 0}, {2, 0}}), kTol)),
            (XY{{0, 0}, {1, 0}, {2, 0}}));
  EXPECT_EQ(
      value_error([] { concatenate(line({{0, 0}, {1, 0}}), line({{2, 0}, {3, 0}}), kTol); }),
      "Polylines can only be concatenated if the endpoint of the first line coincides with the "
      "start point of the second");
  EXPECT_EQ(xy(concatenate({}, line({{2, 0}, {3, 0}}), kTol)), (XY{{2, 0}, {3, 0}}));
  EXPECT_EQ(xy(concatenate(line({{2, 0}, {3, 0}}), {}, kTol)), (XY{{2, 0}, {3, 0}}));
}

TEST(PolylineCombine, Examples) {
  struct Case {
    XY self, other, want;
  };
  const std::vector<Case> cases = {
      {{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{0, 0}, {1, 0}, {1, 1}}},
      {{{0, 0}, {1, 0}}, {{1, 1}, {1, 0}}, {{0, 0}, {1, 0}, {1, 1}}},
      {{{1, 0}, {2, 0}}, {{0, 0}, {1, 0}}, {{0, 0}, {1, 0}, {2, 0}}},
      {{{1, 0}, {2, 0}}, {{1, 0}, {1, 1}}, {{1, 1}, {1, 0}, {2, 0}}},
      {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, {{0, 0}, {1, 0}, {2, 0}}},
      {{}, {{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 0}, {1, 1}}},
      {{{0, 0}, {1, 0}, {1, 1}}, {}, {{0, 0}, {1, 0}, {1, 1}}},
      {{{0, 0}, {1, 0}}, {{0, 0}, {1, 0}}, {{0, 0}, {1, 0}}},
      {{{0, 0}, {1, 0}}, {{1, 0}, {0, 0}}, {{0, 0}, {1, 0}}},
      {{{0, 0}, {3, 0}}, {{1, 0}, {2, 0}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {{{0, 0}, {3, 0}}, {{2, 0}, {1, 0}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {{{1, 0}, {2, 0}}, {{0, 0}, {3, 0}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {{{1, 0}, {2, 0}}, {{3, 0}, {0, 0}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {{{0, 0}, {2, 0}}, {{1, 0}, {3, 0}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {{{0, 0}, {2, 0}}, {{3, 0}, {1, 0}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {{{1, 0}, {3, 0}}, {{0, 0}, {2, 0}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      // Two common stretches, end points in common: the two joined whole.
      {{{0, 0}, {1, 0}, {1, 1}, {3, 1}, {3, 0}, {5, 0}},
       {{0, 0}, {5, 0}},
       {{0, 0}, {1, 0}, {1, 1}, {3, 1}, {3, 0}, {5, 0}, {0, 0}}},
      // Other folds back along self: its pieces there count as separate stretches.
      {{{0, 0}, {10, 0}},
       {{0, 0}, {5, 0}, {3, 0}, {10, 0}},
       {{0, 0}, {10, 0}, {3, 0}, {5, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xy(combine(line(c.self), line(c.other), kTol)), c.want);
    EXPECT_EQ(xy(shape_ref::combine(line(c.self), line(c.other), kTol)), c.want);
  }
}

TEST(PolylineCombine, Errors) {
  const std::string branch =
      "The overlapping region of two combined polylines must lie at either end of those polylines";
  const auto count = [](int n) {
    return "Only polylines with exactly one overlapping region can be combined, " +
           std::to_string(n) + " were found.";
  };
  struct Case {
    XY self, other;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{{0, 0}, {1, 0}}, {{5, 5}, {6, 6}}, count(0)},
      {{{0, 0}, {1, 0}, {1, 1}, {3, 1}, {3, 0}, {5, 0}}, {{-1, 0}, {6, 0}}, count(2)},
      {{{0, 0}, {2, 0}}, {{1, 1}, {1, 0}, {3, 0}}, branch},
      // One stretch inside self that other leaves as a side branch.
      {{{0, 0}, {3, 0}}, {{1, 0}, {2, 0}, {2, 1}}, branch},
      {{{0, 0}, {10, 0}}, {{1, 0}, {5, 0}, {3, 0}, {8, 0}}, count(3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(value_error([&] { combine(line(c.self), line(c.other), kTol); }), c.message);
    EXPECT_EQ(value_error([&] { shape_ref::combine(line(c.self), line(c.other), kTol); }),
              c.message);
  }
}

// ---------------------------------------------------------------------------------
// The indexed forms against the literal ones

Points random_polyline(std::mt19937& rng, int n, bool monotone) {
  std::uniform_int_distribution<int> step(0, 2), level(0, 4);
  Points p;
  double x = level(rng);
  for (int i = 0; i < n; ++i) {
    p.push_back(P(x * 0.5, level(rng) * 0.5));
    x += monotone ? step(rng) : step(rng) - 1;
  }
  return p;
}

P3 random_point_on(std::mt19937& rng, const Points& p) {
  std::uniform_int_distribution<std::size_t> pick(0, p.size() - 2);
  const std::size_t i = pick(rng);
  switch (rng() % 3) {
    case 0:
      return p[i];
    case 1:
      return p[i + 1];
    default:
      return P((p[i].x + p[i + 1].x) / 2, (p[i].y + p[i + 1].y) / 2);
  }
}

TEST(PolylineIndexed, BetweenMatchesTwoSplits) {
  std::mt19937 rng(17);
  for (int round = 0; round < 3000; ++round) {
    const Points p = random_polyline(rng, 2 + static_cast<int>(rng() % 14), round % 2 == 0);
    const P3 s = random_point_on(rng, p), e = random_point_on(rng, p);
    const bool inclusive = rng() % 2;
    const auto fast = shape_ref::outcome([&] { return between(p, s, e, inclusive, kTol).pts; });
    const auto slow =
        shape_ref::outcome([&] { return shape_ref::between(p, s, e, inclusive, kTol); });
    ASSERT_EQ(fast.error, slow.error) << round;
    if (fast.value) {
      ASSERT_TRUE(shape_ref::bitwise_equal(*fast.value, *slow.value)) << round;
    }
  }
}

// The intersections, overlaps and combination of `a` and `b` are those of the all-pairs form.
void expect_every_pair_result(const Points& a, const Points& b, const Tol& tol = kTol) {
  const auto i1 = shape_ref::outcome([&] { return intersections_with_polyline(a, b, tol); });
  const auto i2 =
      shape_ref::outcome([&] { return shape_ref::intersections_with_polyline(a, b, tol); });
  ASSERT_EQ(i1.error, i2.error);
  if (i1.value) {
    ASSERT_TRUE(shape_ref::bitwise_equal(*i1.value, *i2.value));
  }
  const auto o1 = find_overlaps(a, b, tol);
  const auto o2 = shape_ref::find_overlaps(a, b, tol);
  ASSERT_EQ(o1.size(), o2.size());
  for (std::size_t k = 0; k < o1.size(); ++k) ASSERT_TRUE(shape_ref::bitwise_equal(o1[k], o2[k]));
  const auto c1 = shape_ref::outcome([&] { return combine(a, b, tol); });
  const auto c2 = shape_ref::outcome([&] { return shape_ref::combine(a, b, tol); });
  ASSERT_EQ(c1.error, c2.error);
  if (c1.value) {
    ASSERT_TRUE(shape_ref::bitwise_equal(*c1.value, *c2.value));
  }
}

TEST(PolylineIndexed, IntersectionsOverlapsAndCombinations) {
  std::mt19937 rng(23);
  for (int round = 0; round < 3000; ++round) {
    const bool monotone = round % 3 != 0;
    const Points a = random_polyline(rng, static_cast<int>(rng() % 12), monotone);
    const Points b = random_polyline(rng, static_cast<int>(rng() % 12), monotone);
    SCOPED_TRACE(round);
    ASSERT_NO_FATAL_FAILURE(expect_every_pair_result(a, b));
  }
}

TEST(PolylineIndexed, CoordinatesThatAreNotFiniteGiveWhatEveryPairGives) {
  // Points as a matrix gives them for an infinite or NaN coordinate ((inf, NaN), (NaN, NaN)) and
  // as a replaced point list may give them ((1, NaN), (inf, 2)), among finite ones.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const P3 odd[] = {P(inf, nan, nan), P(-inf, nan, nan), P(nan, nan, nan),
                    P(nan, inf, nan), P(1, nan),         P(inf, 2),
                    P(-inf, 1),       P(1, inf),         P(inf, inf)};
  std::mt19937 rng(29);
  for (int round = 0; round < 4000; ++round) {
    Points a = random_polyline(rng, static_cast<int>(rng() % 10), false);
    Points b = random_polyline(rng, static_cast<int>(rng() % 10), round % 2 == 0);
    for (Points* p : {&a, &b})
      for (P3& q : *p)
        if (rng() % 4 == 0) q = odd[rng() % std::size(odd)];
    SCOPED_TRACE(round);
    ASSERT_NO_FATAL_FAILURE(expect_every_pair_result(a, b));
  }
}

// A walk of n points on a coarse grid (so that segments run along one another), turned and moved
// far from the origin, or steep.
Points grid_walk(std::mt19937& rng, std::size_t n, double scale, double offset, double turn) {
  std::uniform_int_distribution<int> step(-1, 1);
  const double c = std::cos(turn), s = std::sin(turn);
  Points p;
  double x = 0, y = 0;
  for (std::size_t i = 0; i < n; ++i) {
    p.push_back(P(offset + scale * (c * x - s * y), offset + scale * (s * x + c * y)));
    x += step(rng);
    y += step(rng) * (rng() % 8 == 0 ? 37 : 1);
  }
  return p;
}

// A stretch of `p` from k on, its points moved by up to `noise` in x and y, reversed or not.
Points along(std::mt19937& rng, const Points& p, double noise) {
  std::uniform_real_distribution<double> jitter(-noise, noise);
  const std::size_t from = rng() % p.size();
  const std::size_t to = std::min(p.size(), from + 2 + rng() % p.size());
  Points q;
  for (std::size_t i = from; i < to; ++i)
    q.push_back(P(p[i].x + jitter(rng), p[i].y + jitter(rng)));
  if (rng() % 2) std::reverse(q.begin(), q.end());
  return q;
}

TEST(PolylineIndexed, LongPolylinesGiveWhatEveryPairGives) {
  // Polylines of up to 300 points, long enough for several levels of the search tree: walks that
  // cross and run along each other, the second a stretch of the first moved within or beyond the
  // tolerances, at small and large coordinates, with the package tolerances and wider ones, and
  // some points that are not finite.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const P3 odd[] = {P(inf, nan, nan), P(nan, nan, nan), P(1, nan), P(-inf, 2), P(1, 2, inf)};
  const Tol wide = lumora::geometry::algo::line_tolerances(1e-6, 1e-3);
  std::mt19937 rng(31);
  for (int round = 0; round < 240; ++round) {
    const std::size_t n = 20 + rng() % 280;
    const double scale = round % 3 == 0 ? 1e3 : 1.0, offset = round % 4 == 0 ? 1e6 : 0.0;
    const double turn = round % 5 == 0 ? 0.0 : 0.3 * (rng() % 7);
    const Points a = grid_walk(rng, n, scale, offset, turn);
    const double noises[] = {0.0, 3e-7, 4e-4, 0.1};
    Points b = round % 2 ? along(rng, a, noises[rng() % 4] * scale)
                         : grid_walk(rng, 20 + rng() % 280, scale, offset, turn);
    Points c = a;
    if (round % 6 == 5)
      for (Points* p : {&c, &b})
        for (P3& q : *p)
          if (rng() % 16 == 0) q = odd[rng() % std::size(odd)];
    SCOPED_TRACE(round);
    ASSERT_NO_FATAL_FAILURE(expect_every_pair_result(c, b, round % 7 == 3 ? wide : kTol));
  }
}

TEST(PolylineIndexed, OverlapsOfLinesCloseOnlyByTheirFunctionsAreFound) {
  // At x = 2^30 slopes of 2^-21 and 2^-20 (about 4.8e-7 and 9.5e-7) are close to each other and
  // to 0 (the absolute tolerance 1e-6), and so are the intercepts (both 0): the rule takes the
  // two segments for one level line although they lie 512 apart in y, and gives the stretch at
  // the intercept.
  const double x0 = 0x1p30, lo = 0x1p-21, hi = 0x1p-20;
  const Points a{P(x0, lo * x0), P(x0 + 16, lo * (x0 + 16)), P(x0 + 32, lo * (x0 + 32))};
  const Points b{P(x0 + 8, hi * (x0 + 8)), P(x0 + 24, hi * (x0 + 24))};
  ASSERT_FALSE(shape_ref::find_overlaps(a, b, kTol).empty());
  ASSERT_NO_FATAL_FAILURE(expect_every_pair_result(a, b));
  ASSERT_NO_FATAL_FAILURE(expect_every_pair_result(b, a));
  // Steeper lines share a stretch only where their y ranges overlap.
  const Points c{P(0, 0), P(10, 10)}, d{P(5, 5 + 1e-7), P(15, 15 + 1e-7)};
  ASSERT_FALSE(shape_ref::find_overlaps(c, d, kTol).empty());
  ASSERT_NO_FATAL_FAILURE(expect_every_pair_result(c, d));
}

TEST(PolylineIndexed, PairsThatMeetNoSegmentAreNoCandidates) {
  // A pair that is not vertical and whose slope is not a number crosses no segment and shares no
  // stretch with one: the intersection and overlap searches pass it over.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Path path(Points{P(0, 0), P(inf, nan), P(-inf, nan), P(1, 0), P(1, nan), P(1, 1)}, kTol);
  std::vector<std::size_t> pairs;
  path.meeting_pairs_in_x(-inf, inf, pairs);
  EXPECT_EQ(pairs, (std::vector<std::size_t>{3, 4}));  // vertical, through (1, NaN)
  path.meeting_pairs_in_x(0.5, 0.5, pairs);
  EXPECT_TRUE(pairs.empty());
  EXPECT_FALSE(path.pair_meets(1));
  EXPECT_TRUE(path.pair_meets(4));
  // The index of x ranges still holds them, for the point tests.
  path.pairs_in_x(0.5, 0.5, pairs);
  EXPECT_EQ(pairs, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(PolylineIndexed, PairsWhoseXIsNotANumberAreCandidatesOnlyAtTheirOtherEnd) {
  // They meet no segment, so the intersection and overlap searches pass them over; a point can
  // still equal the end whose x is a number, so the point tests find them at that x alone.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Path path(Points{P(0, 0), P(nan, 0), P(nan, nan), P(1, 0), P(2, 0)}, kTol);
  std::vector<std::size_t> pairs;
  path.meeting_pairs_in_x(-1e300, 1e300, pairs);
  EXPECT_EQ(pairs, (std::vector<std::size_t>{3}));
  path.meeting_pairs_in_x(nan, nan, pairs);
  EXPECT_EQ(pairs, (std::vector<std::size_t>{3}));
  path.pairs_in_x(-1e300, 1e300, pairs);
  EXPECT_EQ(pairs, (std::vector<std::size_t>{0, 2, 3}));
  path.pairs_in_x(nan, nan, pairs);
  EXPECT_EQ(pairs, (std::vector<std::size_t>{0, 2, 3}));
  path.pairs_in_x(0.5, 0.5, pairs);
  EXPECT_TRUE(pairs.empty());
  path.pairs_in_x(1, 1, pairs);
  EXPECT_EQ(pairs, (std::vector<std::size_t>{2, 3}));
  EXPECT_EQ(path.first_pair_reaching(1.5), 3u);
}

TEST(PolylineBasics, MonotonicAndDuplicates) {
  EXPECT_TRUE(monotonic_ascending({}, 0, true));
  EXPECT_TRUE(monotonic_ascending(line({{0, 0}, {1, 0}, {1, 0}, {2, 0}}), 0, false));
  EXPECT_FALSE(monotonic_ascending(line({{0, 0}, {1, 0}, {1, 0}, {2, 0}}), 0, true));
  EXPECT_TRUE(monotonic_ascending(line({{1, 0}, {1 - 1e-12, 0}, {2, 0}}), 0, false));
  EXPECT_FALSE(monotonic_ascending(line({{1, 0}, {1 - 1e-12, 0}, {2, 0}}), 0, true));
  EXPECT_TRUE(monotonic_ascending(line({{0, 0}, {1e-12, 0}}), 0, true));
  EXPECT_FALSE(monotonic_ascending(line({{3, 0}, {2, 0}}), 0, false));
  EXPECT_FALSE(monotonic_ascending(line({{0, 3}, {0, 2}}), 1, false));
  EXPECT_THROW(filter_duplicate_points({}, kTol), std::out_of_range);
  // Only the predecessor counts: a drifting run keeps its first point.
  const Points drift{P(0, 0), P(0.8e-6, 0), P(1.6e-6, 0), P(1, 0)};
  ASSERT_FALSE(same_point(drift[0], drift[2], kTol));
  EXPECT_EQ(xy(filter_duplicate_points(drift, kTol)), (XY{{0, 0}, {1, 0}}));
}

}  // namespace
