// Where windows open: the placement rule as a table of main windows, window sizes, windows
// already shown and screens.
#include "shell/Windowplace.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

void PrintTo(const TScreenPoint& p, std::ostream* out) { *out << "(" << p.X << "," << p.Y << ")"; }

namespace {

bool Intersects(const TScreenRect& a, const TScreenRect& b) {
  return a.Left < b.Right() && b.Left < a.Right() && a.Top < b.Bottom() && b.Top < a.Bottom();
}

bool Contains(const TScreenRect& outer, const TScreenRect& inner) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right() <= outer.Right() &&
         inner.Bottom() <= outer.Bottom();
}

TEST(Placement, BesideTheMainWindowWhereTheScreenHasRoom) {
  const TScreenRect screen{0, 0, 1600, 1000};
  const TScreenRect plots{677, 20, 495, 331}, viewer{677, 351, 615, 490};
  // The main window framed in its default place, the middle of the screen, and the debugger and
  // the plots where they open beside it.
  const TScreenRect centred{466, 244, 668, 512};
  const TScreenRect debugger{977, 520, 623, 480}, plotsBeside{0, 656, 497, 344};
  struct Case {
    const char* what;
    TScreenRect main;
    int width, height;
    std::vector<TScreenRect> shown;
    TScreenRect available;
    TScreenPoint expected;
    bool covers;  // the window covers part of the main window
  };
  const Case cases[] = {
      {"right of it, tops aligned", {10, 20, 667, 488}, 621, 454, {}, screen, {677, 20}, false},
      {"right of it, below a window there",
       {10, 20, 667, 488},
       615,
       490,
       {plots},
       screen,
       {677, 351},
       false},
      {"below it when the right side is full",
       {10, 20, 667, 488},
       621,
       454,
       {plots, viewer},
       screen,
       {10, 508},
       false},
      {"least covered: the lower part of a window beside it",
       {0, 0, 900, 900},
       621,
       454,
       {{900, 0, 621, 454}, {900, 454, 621, 454}},
       screen,
       {979, 546},
       false},
      {"left when the right has no room",
       {900, 100, 667, 488},
       621,
       454,
       {},
       screen,
       {279, 100},
       false},
      {"below when neither side has room",
       {300, 0, 1000, 400},
       495,
       311,
       {},
       screen,
       {300, 400},
       false},
      {"above when only the top has room",
       {300, 500, 1000, 500},
       495,
       311,
       {},
       screen,
       {300, 189},
       false},
      {"a side's window kept on the screen's bottom",
       {10, 800, 667, 200},
       621,
       454,
       {},
       screen,
       {677, 546},
       false},
      {"no side has room: a corner, clear of the main window's top",
       {200, 100, 1200, 800},
       621,
       454,
       {},
       screen,
       {979, 546},
       true},
      {"the main window in the middle: the debugger in a lower corner",
       centred,
       623,
       480,
       {},
       screen,
       {977, 520},
       true},
      {"then the plots in the other lower corner",
       centred,
       497,
       344,
       {debugger},
       screen,
       {0, 656},
       true},
      {"then the image viewer in an upper corner",
       centred,
       617,
       496,
       {debugger, plotsBeside},
       screen,
       {983, 0},
       true},
      {"a window larger than the screen at its top-left",
       {0, 0, 800, 600},
       2000,
       1200,
       {},
       screen,
       {0, 0},
       true},
      {"the screen's work area may start away from 0",
       {1700, 30, 600, 400},
       621,
       454,
       {},
       {1600, 24, 1920, 1176},
       {2300, 30},
       false},
      {"a point: at it while the window fits",
       {1000, 300, 0, 0},
       206,
       318,
       {},
       screen,
       {1000, 300},
       false},
      {"a point near the right edge: the window left of it",
       {1500, 300, 0, 0},
       206,
       318,
       {},
       screen,
       {1294, 300},
       false},
      {"a point near the bottom: moved up onto the screen",
       {1000, 900, 0, 0},
       206,
       318,
       {},
       screen,
       {1000, 682},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TScreenPoint at = PlaceWindow(c.main, c.width, c.height, c.available, c.shown);
    EXPECT_EQ(at, c.expected);
    const TScreenRect placed{at.X, at.Y, c.width, c.height};
    EXPECT_EQ(Intersects(placed, c.main), c.covers);
    if (c.width <= c.available.Width && c.height <= c.available.Height) {
      EXPECT_TRUE(Contains(c.available, placed));
    }
    // Whatever else it covers, a window opened on the screen's room leaves the captions and
    // buttons of the others in sight.
    for (const TScreenRect& s : c.shown) {
      EXPECT_FALSE(Intersects(placed, {s.Left, s.Top, s.Width, kTopBand}));
    }
  }
}

// What a place costs: every window's overlap, the top bands (captions, menus, buttons) more.
TEST(Placement, CoveringACaptionOrButtonsCostsMoreThanCoveringTheBody) {
  const std::vector<TScreenRect> shown{{100, 100, 400, 300}, {600, 100, 200, 200}};
  struct Case {
    const char* what;
    TScreenRect window;
    long long covered;
  };
  const Case cases[] = {
      {"clear of both", {0, 500, 300, 200}, 0},
      {"touching edges only", {500, 100, 100, 300}, 0},
      {"the body of the first", {100, 300, 100, 100}, 100 * 100},
      {"the top band of the first", {100, 100, 100, 50}, 100 * 50 * kTopBandWeight},
      {"across the band's lower edge", {100, 150, 10, 100}, 10 * 30 * kTopBandWeight + 10 * 70},
      {"parts of both", {450, 250, 200, 100}, 50 * 100 + 50 * 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CoveredArea(c.window, shown), c.covered);
  }
}

}  // namespace
