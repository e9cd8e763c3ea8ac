// Where windows open: the placement rule as a table of main windows, window sizes, windows
// already open and screens.
#include "shell/qt/Placement.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs PlaceBeside over a table in which each row gives a main rectangle, a window size, the
// rectangles already taken and the usable screen area. The returned point is compared exactly,
// then turned back into a rectangle to check two general rules: whether it overlaps the main
// window as the row says, and whether it stays on the screen. Rows are independent, so a new
// situation needs only a new row.
TEST(Placement, BesideTheMainWindowWhereTheScreenHasRoom) {
  const QRect screen(0, 0, 1600, 1000);
  // These two stack in the column right of the main window, which starts at x = 10 + 667 = 677.
  // The first ends at y = 20 + 331 = 351, where the second begins.
  const QRect plots(677, 20, 495, 331), viewer(677, 351, 615, 490);
  struct Case {
    const char* what;
    QRect main;
    QSize size;
    std::vector<QRect> taken;
    QRect available;
    QPoint expected;
    bool covers;  // the window covers part of the main window
  };
  const Case cases[] = {
      {"right of it, tops aligned", {10, 20, 667, 488}, {621, 454}, {}, screen, {677, 20}, false},
      {"right of it, below a window there", {10, 20, 667, 488}, {615, 490}, {plots}, screen,
       {677, 351}, false},
      {"below it when the right side is full", {10, 20, 667, 488}, {621, 454}, {plots, viewer},
       screen, {10, 508}, false},
      {"over other windows when only they leave room", {0, 0, 900, 900}, {621, 454},
       {{900, 0, 621, 454}, {900, 454, 621, 454}}, screen, {900, 0}, false},
      {"left when the right has no room", {900, 100, 667, 488}, {621, 454}, {}, screen,
       {279, 100}, false},
      {"below when neither side has room", {300, 0, 1000, 400}, {495, 311}, {}, screen,
       {300, 400}, false},
      {"above when only the top has room", {300, 500, 1000, 500}, {495, 311}, {}, screen,
       {300, 189}, false},
      {"a side's window kept on the screen's bottom", {10, 800, 667, 200}, {621, 454}, {}, screen,
       {677, 546}, false},
      {"no side has room: the roomiest, pulled onto the screen", {200, 100, 1200, 800},
       {621, 454}, {}, screen, {979, 100}, true},
      {"a window larger than the screen at its top-left", {0, 0, 800, 600}, {2000, 1200}, {},
       screen, {0, 0}, true},
      {"the screen's work area may start away from 0", {1700, 30, 600, 400}, {621, 454}, {},
       {1600, 24, 1920, 1176}, {2300, 30}, false},
      {"a point: at it while the window fits", {1000, 300, 0, 0}, {206, 318}, {}, screen,
       {1000, 300}, false},
      {"a point near the right edge: the window left of it", {1500, 300, 0, 0}, {206, 318}, {},
       screen, {1294, 300}, false},
      {"a point near the bottom: moved up onto the screen", {1000, 900, 0, 0}, {206, 318}, {},
       screen, {1000, 682}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QPoint at = PlaceBeside(c.main, c.size, c.available, c.taken);
    EXPECT_EQ(at, c.expected);
    const QRect placed(at, c.size);
    // A row with a 0 by 0 main rectangle stands for a point; QRect never reports an intersection
    // with such a null rectangle, so covers is false there.
    EXPECT_EQ(placed.intersects(c.main), c.covers);
    // A window of 2000 by 1200 can't lie inside a 1600 by 1000 screen, so containment is asked
    // only of sizes that fit.
    if (c.size.width() <= c.available.width() && c.size.height() <= c.available.height()) {
      EXPECT_TRUE(c.available.contains(placed));
    }
  }
}

}  // namespace
