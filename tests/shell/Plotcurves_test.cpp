// Curve slots, automatic ranges and the mapping of points to pixels, without a window.
#include "shell/Plotcurves.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

std::unique_ptr<TGraphicFunc> Curve(std::vector<double> x, std::vector<double> y) {
  return std::make_unique<TGraphicFunc>(std::move(x), std::move(y));
}

TEST(CurveSlots, NeverEndWithAnEmptySlot) {
  TCurveSlots slots;
  slots.Set(3, Curve({1}, {1}));
  EXPECT_EQ(slots.Count(), 4);
  EXPECT_EQ(slots.Get(0), nullptr);
  EXPECT_NE(slots.Get(3), nullptr);
  EXPECT_EQ(slots.Get(4), nullptr);
  EXPECT_EQ(slots.Get(-1), nullptr);
  slots.Set(1, Curve({2}, {2}));
  EXPECT_TRUE(slots.Delete(3));
  EXPECT_EQ(slots.Count(), 2);  // slots 2 and 3 went with it
  EXPECT_FALSE(slots.Delete(0));
  EXPECT_FALSE(slots.Delete(7));
  EXPECT_EQ(slots.Count(), 2);
  slots.Set(5, nullptr);  // an empty slot at the end is not kept
  EXPECT_EQ(slots.Count(), 2);
  slots.Set(-2, Curve({1}, {1}));
  EXPECT_EQ(slots.Count(), 2);
  EXPECT_TRUE(slots.Delete(1));
  EXPECT_EQ(slots.Count(), 0);
}

TEST(CurveSlots, CurvesKeepPairsOnly) {
  TGraphicFunc c({1, 2, 3}, {4, 5});
  EXPECT_EQ(c.Count(), 2);
  EXPECT_EQ(c.X.size(), 2u);
}

TEST(AutoRange, FiniteValuesOnly) {
  using Range = std::optional<std::pair<double, double>>;
  struct Case {
    const char* what;
    std::vector<std::vector<double>> xs, ys;
    Range x, y;
  } cases[] = {
      {"one point", {{3}}, {{-2}}, {{2.5, 3.5}}, {{-2.5, -1.5}}},
      {"equal x", {{4, 4, 4}}, {{1, 2, 3}}, {{3.5, 4.5}}, {{1, 3}}},
      {"no margin", {{0, 6.28}}, {{-1, 1}}, {{0, 6.28}}, {{-1, 1}}},
      {"two curves", {{0, 1}, {-5, 2}}, {{0, 1}, {0, 9}}, {{-5, 2}}, {{0, 9}}},
      {"NaN among values", {{nan, 1, 2}}, {{0, nan, 5}}, {{1, 2}}, {{0, 5}}},
      {"infinities", {{-inf, 1, inf, 2}}, {{inf, 3, 4, -inf}}, {{1, 2}}, {{3, 4}}},
      {"all NaN", {{nan, nan}}, {{nan, nan}}, std::nullopt, std::nullopt},
      {"only infinities on y", {{1, 2}}, {{inf, -inf}}, {{1, 2}}, std::nullopt},
      {"empty curve", {{}}, {{}}, std::nullopt, std::nullopt},
      {"largest doubles", {{-1.7976931348623157e308, 1.7976931348623157e308}}, {{1e308, 1e308}},
       {{-1.7976931348623157e308, 1.7976931348623157e308}}, {{1e308, 1e308}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCurveSlots slots;
    for (size_t i = 0; i < c.xs.size(); ++i) slots.Set(int(2 * i), Curve(c.xs[i], c.ys[i]));
    auto x = AutoRange(slots, true);
    auto y = AutoRange(slots, false);
    ASSERT_EQ(x.has_value(), c.x.has_value());
    ASSERT_EQ(y.has_value(), c.y.has_value());
    if (x) {
      EXPECT_EQ(std::make_pair(x->Min, x->Max), *c.x);
    }
    if (y) {
      EXPECT_EQ(std::make_pair(y->Min, y->Max), *c.y);
    }
  }
}

TEST(Mapping, TruncatesAndClampsInFloatingPoint) {
  // x: 10 + 2v on [10, 30]; y: 50 - 4v on [5, 50].
  const TPlotMapping map{{10, 2, 10, 30}, {50, -4, 5, 50}};
  struct Case {
    double x, y;
    bool placed;
    int px, py;
    bool outside;
  } cases[] = {
      {0, 0, true, 10, 50, false},
      {1.9, 1.1, true, 13, 45, false},      // 13.8 and 45.6 truncate
      {10, 11.25, true, 30, 5, false},      // the last column and the top row
      {10.4, 0, true, 30, 50, false},       // 30.8 truncates into the last column
      {10.5, 0, true, 30, 50, true},        // 31
      {-0.3, 0, true, 10, 50, true},        // 9.4 truncates to 9
      {11, 0, true, 30, 50, true},          // 32
      {0, 20, true, 10, 5, true},
      {inf, -inf, true, 30, 50, true},
      {-inf, inf, true, 10, 5, true},
      {1e308, -1e308, true, 30, 50, true},  // no integer overflow
      {nan, 1, false, 0, 0, false},
      {1, nan, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    int px = 0, py = 0;
    bool outside = false;
    ASSERT_EQ(map.Map(c.x, c.y, px, py, outside), c.placed);
    if (!c.placed) continue;
    EXPECT_EQ(px, c.px);
    EXPECT_EQ(py, c.py);
    EXPECT_EQ(outside, c.outside);
  }
}

struct TRecorder {
  std::vector<std::vector<std::pair<int, int>>> lines{{}};
  void Add(int x, int y) { lines.back().push_back({x, y}); }
  void Break() {
    if (!lines.back().empty()) lines.push_back({});
  }
  std::vector<std::vector<std::pair<int, int>>> Done() {
    auto out = lines;
    if (out.back().empty()) out.pop_back();
    return out;
  }
};

TEST(Mapping, LinesRunAlongTheFrameAndBreakAtNaN) {
  const TPlotMapping map{{0, 1, 0, 10}, {0, 1, 0, 10}};
  using Line = std::vector<std::pair<int, int>>;
  TGraphicFunc curve({1, 2, 20, 3, nan, 4, 5}, {1, 2, 5, -7, 0, 4, 4});
  for (bool reduce : {false, true}) {
    TRecorder lines;
    WalkLines(curve, map, reduce, lines);
    EXPECT_EQ(lines.Done(), (std::vector<Line>{{{1, 1}, {2, 2}, {10, 5}, {3, 0}}, {{4, 4}, {5, 4}}}));
  }
  // Points outside are left out when drawn as circles.
  TRecorder points;
  WalkPoints(curve, map, false, points);
  EXPECT_EQ(points.Done(), (std::vector<Line>{{{1, 1}, {2, 2}, {4, 4}, {5, 4}}}));
}

TEST(Mapping, ReductionKeepsFirstLowestHighestLastOfAColumn) {
  const TPlotMapping map{{0, 1, 0, 100}, {0, 1, 0, 100}};
  using Line = std::vector<std::pair<int, int>>;
  TGraphicFunc curve({0, 1.1, 1.2, 1.3, 1.4, 1.5, 2, 2.5, 3, 3.1}, {5, 7, 9, 2, 8, 6, 1, 1, 4, 4});
  TRecorder lines;
  WalkLines(curve, map, true, lines);
  EXPECT_EQ(lines.Done(),
            (std::vector<Line>{{{0, 5}, {1, 7}, {1, 2}, {1, 9}, {1, 6}, {2, 1}, {3, 4}}}));
  TGraphicFunc dots({1, 1.5, 1.7, 2, 1.2}, {3, 3.9, 3, 3, 3.5});
  TRecorder points;
  WalkPoints(dots, map, true, points);
  EXPECT_EQ(points.Done(), (std::vector<Line>{{{1, 3}, {2, 3}}}));
}

}  // namespace
