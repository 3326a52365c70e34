#include <gtest/gtest.h>

#include <random>

#include "shape_reference.hpp"
#include "shape_test_util.hpp"

namespace {

using namespace lumora::geometry::shape;
using shape_ref::kTol;
using namespace shape_test;

TEST(Profile, Examples) {
  struct Case {
    XY a, b;
    bool lowest;
    XY want;
  };
  const std::vector<Case> cases = {
      {{{0, 0}, {10, 0}}, {{2, 1}, {8, 1}}, true, {{2, 0}, {8, 0}}},
      {{{0, 0}, {10, 0}}, {{2, 1}, {8, 1}}, false, {{2, 1}, {8, 1}}},
      {{{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}, true, {{0, 0}, {5, 5}, {10, 0}}},
      {{{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}, false, {{0, 10}, {5, 5}, {10, 10}}},
      {{{0, 0}, {10, 10}}, {{0, 0}, {10, -10}}, true, {{0, 0}, {10, -10}}},
      {{{0, 0}, {2, 0}, {4, 0}, {6, 2}},
       {{0, 2}, {2, 0}, {4, 0}, {6, -2}},
       true,
       {{0, 0}, {2, 0}, {4, 0}, {6, -2}}},
      {{{0, 10}, {0, 0}, {10, 0}}, {{0, 5}, {10, 5}, {10, -3}}, true, {{0, 0}, {10, 0}}},
      {{{0, 10}, {0, 0}, {10, 0}}, {{0, 5}, {10, 5}, {10, -3}}, false, {{0, 5}, {10, 5}}},
      {{{0, 0}, {3, 1}, {6, 0}}, {{0, 0}, {3, 1}, {6, 0}}, true, {{0, 0}, {3, 1}, {6, 0}}},
      {{}, {{0, 0}, {1, 1}}, true, {}},
      {{{0, 0}, {1, 1}}, {}, false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xy(lowest_or_highest_profile(line(c.a), line(c.b), c.lowest, kTol)), c.want);
    EXPECT_EQ(xy(shape_ref::profile(line(c.a), line(c.b), c.lowest, kTol)), c.want);
  }
}

TEST(Profile, Errors) {
  EXPECT_EQ(value_error([] {
              lowest_or_highest_profile(line({{1, 0}, {0, 0}}), line({{0, 0}, {1, 0}}), true, kTol);
            }),
            "profile_1 is not monotonic ascending in x direction");
  EXPECT_EQ(value_error([] { lowest_or_highest_profile({}, line({{1, 0}, {0, 0}}), true, kTol); }),
            "profile_2 is not monotonic ascending in x direction");
  // Side by side without a common x: one end of the range lies on neither profile.
  EXPECT_THROW(
      lowest_or_highest_profile(line({{0, 0}, {5, 0}}), line({{6, 1}, {10, 1}}), true, kTol),
      std::out_of_range);
  EXPECT_THROW(
      lowest_or_highest_profile(line({{6, 1}, {10, 1}}), line({{0, 0}, {5, 0}}), false, kTol),
      std::out_of_range);
  // A profile of one point has no segment to locate the range on.
  EXPECT_THROW(lowest_or_highest_profile(line({{1, 0}}), line({{0, 0}, {5, 0}}), true, kTol),
               std::out_of_range);
}

TEST(Profile, TouchingRanges) {
  // Ranges that meet in one x give no stretch of positive length.
  EXPECT_TRUE(lowest_or_highest_profile(line({{0, 0}, {5, 0}}), line({{5, 1}, {10, 1}}), true, kTol)
                  .empty());
}

// Crossings a hair from a vertex at map coordinates (x around 150,000 m): computed in
// floating point, they miss the angular on-segment test from a nearby segment start or
// cut point. The literal steps fail ("end_point not on given polyline"); the envelope is
// still found.
TEST(Profile, CrossingsCloseToVerticesAtMapCoordinates) {
  struct Case {
    Points a, b;
  };
  const std::vector<Case> cases = {
      {{P(150000, 0.60403792414981505), P(150000.5, 0.40686975807274495),
        P(150001, 0.20817843674300351)},
       {P(150000.25, 0.50545513948251819), P(150000.75, -0.30596666275414419),
        P(150001.25, 0.08675046388901908)}},
      {{P(150000, 0.86893973757072906), P(150000.5, -0.34184053395955727),
        P(150001, -0.71106027371693881)},
       {P(150000.25, 0.32294836803682347), P(150000.75, -0.52645324780747438),
        P(150001.25, 0.40261824886034558)}},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(shape_ref::profile(c.a, c.b, true, kTol), std::invalid_argument);
    const Points low = lowest_or_highest_profile(c.a, c.b, true, kTol);
    ASSERT_GE(low.size(), 3u);
    EXPECT_NEAR(low.front().x, 150000.25, 1e-3);
    EXPECT_EQ(low.back().x, 150001.0);
    EXPECT_TRUE(monotonic_ascending(low, 0, false));
    for (const P3& p : low) {
      const double ya = first_intersection_with_x(Path(c.a, kTol), p.x)->y;
      const double yb = first_intersection_with_x(Path(c.b, kTol), p.x)->y;
      EXPECT_NEAR(p.y, std::min(ya, yb), 1e-6) << p.x;
    }
  }
}

TEST(Profile, PieceChoice) {
  EXPECT_EQ(
      lower_or_higher_piece(line({{0, 0}, {1, 1}, {2, 0}}), line({{0, 0}, {2, 0}}), true, kTol), 1);
  EXPECT_EQ(
      lower_or_higher_piece(line({{0, 0}, {1, 1}, {2, 0}}), line({{0, 0}, {2, 0}}), false, kTol),
      0);
  // The first piece has no vertex off the second: the second piece's vertices decide.
  EXPECT_EQ(
      lower_or_higher_piece(line({{0, 0}, {2, 0}}), line({{0, 0}, {1, -1}, {2, 0}}), true, kTol),
      1);
  EXPECT_EQ(lower_or_higher_piece(line({{0, 0}, {2, 0}}), line({{0, 0}, {2, 0}}), true, kTol), 0);
  EXPECT_THROW(lower_or_higher_piece(line({{0, 1}, {3, 1}}), line({{0, 1}, {2, 1}}), true, kTol),
               std::out_of_range);
}

// Profiles on a coarse lattice meet, cross, touch and share stretches and vertical
// parts often.
Points random_profile(std::mt19937& rng, int n) {
  std::uniform_int_distribution<int> step(0, 2), level(0, 4);
  Points p;
  int x = level(rng);
  for (int i = 0; i < n; ++i) {
    p.push_back(P(x, level(rng)));
    x += step(rng);
  }
  return p;
}

TEST(Profile, MatchesTheLiteralSteps) {
  std::mt19937 rng(31);
  int compared = 0;
  for (int round = 0; round < 3000; ++round) {
    const Points a = random_profile(rng, 1 + static_cast<int>(rng() % 12));
    const Points b = random_profile(rng, 1 + static_cast<int>(rng() % 12));
    const bool lowest = rng() % 2;
    const auto fast =
        shape_ref::outcome([&] { return lowest_or_highest_profile(a, b, lowest, kTol); });
    const auto slow = shape_ref::outcome([&] { return shape_ref::profile(a, b, lowest, kTol); });
    ASSERT_EQ(fast.error, slow.error) << round;
    if (fast.value) {
      ASSERT_TRUE(shape_ref::bitwise_equal(*fast.value, *slow.value)) << round;
      ++compared;
    }
  }
  EXPECT_GT(compared, 1000);
}

TEST(Profile, LongProfilesWithManyCrossings) {
  // Two wavy profiles of 20,000 points each; the envelope never rises above either.
  std::mt19937 rng(41);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Points a, b;
  for (int i = 0; i < 20000; ++i) {
    a.push_back(P(i * 0.5, u(rng)));
    b.push_back(P(i * 0.5 + 0.25, u(rng)));
  }
  const Points low = lowest_or_highest_profile(a, b, true, kTol);
  ASSERT_GT(low.size(), 20000u);
  EXPECT_TRUE(monotonic_ascending(low, 0, false));
  for (std::size_t i = 0; i < low.size(); i += 97) {
    const double x = low[i].x;
    const auto ya = first_intersection_with_x(Path(a, kTol), x);
    const auto yb = first_intersection_with_x(Path(b, kTol), x);
    ASSERT_TRUE(ya && yb);
    EXPECT_LE(low[i].y, std::min(ya->y, yb->y) + 1e-9);
  }
}

}  // namespace
