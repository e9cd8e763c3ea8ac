// Where windows open: the placement rule as a table of main windows, window sizes, windows
// already shown and screens.
#include "shell/Windowplace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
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

// The frame that the window manager of the screenshots draws: 1 pixel left, right, a caption
// 20 high, 5 below.
constexpr int kCaption = 20;
constexpr int kFrameWidth = 2, kFrameHeight = kCaption + 5;

TScreenWindow Captioned(const TScreenRect& frame) { return {frame, kCaption, {}, false}; }

TEST(Placement, BesideTheMainWindowWhereTheScreenHasRoom) {
  const TScreenRect screen{0, 0, 1600, 1000};
  const TScreenRect plots{677, 20, 495, 331}, viewer{677, 351, 615, 490};
  // The main window framed in its default place, the middle of the screen, and the debugger and
  // the plots where they open by it.
  const TScreenRect centred{466, 244, 668, 512};
  const TScreenRect debugger{977, 264, 623, 480}, plotsBeside{0, 264, 497, 344};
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
      {"no side has room: at the screen's right edge, right under the main window's caption",
       {200, 100, 1200, 800},
       621,
       454,
       {},
       screen,
       {979, 120},
       true},
      {"the main window in the middle: the debugger at the right edge, under its caption",
       centred,
       623,
       480,
       {},
       screen,
       {977, 264},
       true},
      {"then the plots at the left edge, level with it",
       centred,
       497,
       344,
       {debugger},
       screen,
       {0, 264},
       true},
      {"then the image viewer below the captions of both",
       centred,
       617,
       496,
       {debugger, plotsBeside},
       screen,
       {0, 284},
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
    std::vector<TScreenWindow> shown;
    for (const TScreenRect& s : c.shown) shown.push_back(Captioned(s));
    const TScreenPoint at =
        PlaceWindow(Captioned(c.main), {c.width, c.height, kCaption, false}, c.available, shown);
    EXPECT_EQ(at, c.expected);
    const TScreenRect placed{at.X, at.Y, c.width, c.height};
    EXPECT_EQ(Intersects(placed, c.main), c.covers);
    if (c.width > c.available.Width || c.height > c.available.Height) continue;
    EXPECT_TRUE(Contains(c.available, placed));
    // Whatever else it covers, a window opened on the screen's room leaves the captions of the
    // others in sight.
    for (const TScreenWindow& s : shown) EXPECT_FALSE(Intersects(placed, s.CaptionRow()));
    EXPECT_FALSE(Intersects(placed, Captioned(c.main).CaptionRow()));
  }
}

// What a place hides, worst first: captions, controls, windows stacked over each other when the
// main window is clicked, rows of the main window left above a window over it, bodies (the
// main window's twice).
TEST(Placement, ACaptionOrControlHiddenCostsMoreThanAnyBody) {
  const TScreenWindow main{{0, 0, 300, 300}, 20, {{1, 20, 298, 20}}, false};
  const std::vector<TScreenWindow> shown{{{400, 0, 400, 300}, 20, {{500, 30, 100, 30}}, false},
                                         {{400, 400, 200, 200}, 20, {}, true}};
  struct Case {
    const char* what;
    TScreenRect window;
    bool staysAbove;
    TPlaceCost cost;
  };
  const Case cases[] = {
      {"clear of all", {0, 700, 300, 200}, false, {}},
      {"touching edges only", {300, 0, 100, 400}, false, {}},
      {"the main window's body, 60 rows below its bars",
       {0, 100, 100, 100},
       false,
       {.Sunk = 60, .Bodies = kMainWeight * 100 * 100}},
      {"the main window's caption",
       {100, 0, 50, 10},
       false,
       {.Captions = 50 * 10, .Bodies = kMainWeight * 50 * 10}},
      {"its menu bar",
       {100, 30, 50, 50},
       false,
       {.Controls = 50 * 10, .Bodies = kMainWeight * 50 * 50}},
      {"a button of the first window",
       {550, 50, 100, 100},
       false,
       {.Controls = 50 * 10, .Bodies = 100 * 100}},
      {"the body of a window that stays above: stacked, and its caption under that window",
       {450, 500, 100, 200},
       false,
       {.Captions = 100 * 20, .Stacked = 100 * 100, .Bodies = 100 * 100}},
      {"a window that stays above over the body of another",
       {500, 200, 100, 100},
       true,
       {.Stacked = 100 * 100, .Bodies = 100 * 100}},
      {"a window that stays above over the main window's body, right under its bars",
       {0, 40, 100, 100},
       true,
       {.Bodies = kMainWeight * 100 * 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TPlaceCost cost = PlaceCost({c.window, kCaption, {}, c.staysAbove}, main, shown);
    EXPECT_EQ(cost.Captions, c.cost.Captions);
    EXPECT_EQ(cost.Controls, c.cost.Controls);
    EXPECT_EQ(cost.Stacked, c.cost.Stacked);
    EXPECT_EQ(cost.Sunk, c.cost.Sunk);
    EXPECT_EQ(cost.Bodies, c.cost.Bodies);
  }
  EXPECT_LT((TPlaceCost{.Controls = 1}), (TPlaceCost{.Captions = 1}));
  EXPECT_LT((TPlaceCost{.Stacked = 1000000, .Bodies = 1000000}), (TPlaceCost{.Controls = 1}));
  EXPECT_LT((TPlaceCost{.Bodies = 1000000}), (TPlaceCost{.Stacked = 1}));
}

// The program's windows as the window manager of the screenshots frames them: the main window
// with its menu and tool bars, the debugger with Run, Step, Hold and Stop in a row, the plots and
// the console that stay above the main window.
TScreenWindow MainWindow(const TScreenRect& frame, int caption = kCaption) {
  return {frame,
          caption,
          {{frame.Left + 1, frame.Top + caption, frame.Width - 2, 21},
           {frame.Left + 1, frame.Top + caption + 21, frame.Width - 2, 38}},
          false};
}

struct TProgramWindow {
  const char* name;
  TNewWindow window;
  TScreenRect buttons;  // the controls kept in sight, from the frame's top-left
};

const TProgramWindow kProgramWindows[] = {
    {"Debug Window", {621 + kFrameWidth, 454 + kFrameHeight, kCaption, false}, {109, 26, 140, 32}},
    {"Plots", {495 + kFrameWidth, 311 + kFrameHeight, kCaption, true}, {}},
    {"Image Viewer", {615 + kFrameWidth, 470 + kFrameHeight, kCaption, false}, {}},
    {"Output Window", {407 + kFrameWidth, 303 + kFrameHeight, kCaption, true}, {}},
};

// Whether the screen has a place for window that hides nothing the rule guards: no caption, no
// control, no body of a window that stays above (or, for one that stays above, of any window but
// the main window). With captionsOnly, only captions count: the window's own too, under a
// window that stays above. Counted pixel by pixel, apart from the rule's own arithmetic: every
// guarded rectangle rules out a block of top-left corners, the blocks are summed over the
// screen, and a corner that no block covers is a free place.
bool HasFreePlace(const TScreenWindow& main, const TNewWindow& window, const TScreenRect& screen,
                  const std::vector<TScreenWindow>& shown, bool captionsOnly) {
  const int columns = screen.Width - window.Width + 1, rows = screen.Height - window.Height + 1;
  if (columns <= 0 || rows <= 0) return false;
  std::vector<int> blocked(static_cast<size_t>(columns + 1) * (rows + 1), 0);
  // The corners (x, y) where a window width x height at (x, y) meets r.
  auto block = [&](const TScreenRect& r, int width, int height) {
    const int x0 = std::max(r.Left - width + 1, screen.Left) - screen.Left;
    const int y0 = std::max(r.Top - height + 1, screen.Top) - screen.Top;
    const int x1 = std::min(r.Right(), screen.Left + columns) - screen.Left;
    const int y1 = std::min(r.Bottom(), screen.Top + rows) - screen.Top;
    if (r.Width == 0 || r.Height == 0 || x0 >= x1 || y0 >= y1) return;
    blocked[static_cast<size_t>(y0) * (columns + 1) + x0] += 1;
    blocked[static_cast<size_t>(y0) * (columns + 1) + x1] -= 1;
    blocked[static_cast<size_t>(y1) * (columns + 1) + x0] -= 1;
    blocked[static_cast<size_t>(y1) * (columns + 1) + x1] += 1;
  };
  block(main.CaptionRow(), window.Width, window.Height);
  if (!captionsOnly) {
    for (const TScreenRect& control : main.Controls) block(control, window.Width, window.Height);
  }
  for (const TScreenWindow& other : shown) {
    block(other.CaptionRow(), window.Width, window.Height);
    if (other.StaysAbove) block(other.Frame, window.Width, window.Caption);
    if (captionsOnly) continue;
    for (const TScreenRect& control : other.Controls) block(control, window.Width, window.Height);
    if (other.StaysAbove || window.StaysAbove) block(other.Frame, window.Width, window.Height);
  }
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      int& here = blocked[static_cast<size_t>(y) * (columns + 1) + x];
      if (x > 0) here += blocked[static_cast<size_t>(y) * (columns + 1) + x - 1];
      if (y > 0) here += blocked[static_cast<size_t>(y - 1) * (columns + 1) + x];
      if (x > 0 && y > 0) here -= blocked[static_cast<size_t>(y - 1) * (columns + 1) + x - 1];
      if (here == 0) return true;
    }
  }
  return false;
}

// Debug, then a run that plots, shows a picture and prints, with the main window in its default
// place (the middle of the screen) or maximised, on the screens that users have. Each window
// opens on the screen, hiding no caption, menu, tool bar or debugger button and, for the plots
// and the console, no other window, wherever the screen has such a place; where it has none, it
// hides no caption wherever that is possible. The windows before it leave room for it: the
// table counts the windows that find a place hiding nothing.
TEST(Placement, TheDebuggerPlotsViewerAndConsoleLeaveEachOthersCaptionsAndButtonsInSight) {
  struct Case {
    int width, height;
    bool maximised;
    int clear;  // of the four windows in turn, those that hide nothing
  };
  const Case cases[] = {
      {1280, 720, false, 2},  {1366, 768, false, 3}, {1600, 900, false, 4}, {1600, 1000, false, 4},
      {1920, 1080, false, 4}, {1280, 720, true, 3},  {1366, 768, true, 4},  {1920, 1080, true, 4},
  };
  for (const Case& c : cases) {
    const TScreenRect screen{0, 0, c.width, c.height};
    const int width = 667 + kFrameWidth, height = 488 + kFrameHeight;
    // Maximised, the window manager draws no borders and a caption of 19.
    const TScreenWindow main =
        c.maximised ? MainWindow(screen, 19)
                    : MainWindow({(c.width - width) / 2, (c.height - height) / 2, width, height});
    std::vector<TScreenWindow> shown;
    int clear = 0;
    for (const TProgramWindow& w : kProgramWindows) {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                   (c.maximised ? " maximised, " : ", ") + w.name);
      const TScreenPoint at = PlaceWindow(main, w.window, screen, shown);
      SCOPED_TRACE("at " + std::to_string(at.X) + "," + std::to_string(at.Y));
      const TScreenWindow placed{
          {at.X, at.Y, w.window.Width, w.window.Height}, w.window.Caption, {}, w.window.StaysAbove};
      EXPECT_TRUE(Contains(screen, placed.Frame));
      const TPlaceCost cost = PlaceCost(placed, main, shown);
      if (HasFreePlace(main, w.window, screen, shown, false)) {
        ++clear;
        EXPECT_EQ(cost.Captions, 0);
        EXPECT_EQ(cost.Controls, 0);
        EXPECT_EQ(cost.Stacked, 0);
      } else if (HasFreePlace(main, w.window, screen, shown, true)) {
        EXPECT_EQ(cost.Captions, 0);
      }
      shown.push_back(placed);
      if (w.buttons.Width > 0) {
        shown.back().Controls.push_back(
            {at.X + w.buttons.Left, at.Y + w.buttons.Top, w.buttons.Width, w.buttons.Height});
      }
    }
    EXPECT_EQ(clear, c.clear) << c.width << "x" << c.height;
  }
}

// Where the screen has no place that hides nothing, a new window goes over the window it must
// cover below its caption and bars, or below the captions over the least of the bars, so that
// every caption stays in sight, and on the screen.
TEST(Placement, WithoutAFreePlaceANewWindowLeavesTheCaptionsInSight) {
  const TScreenRect screen{0, 0, 1000, 700};
  struct Case {
    const char* what;
    TScreenWindow main;
    std::vector<TScreenWindow> shown;
    TNewWindow window;
    TScreenPoint expected;
  };
  const Case cases[] = {
      {"the main window maximised: right under its tool bar, at the right",
       MainWindow(screen, 19),
       {},
       {600, 400, kCaption, false},
       {400, 78}},
      {"the screen filled by two windows: below both captions, over the least of the bars",
       MainWindow({0, 0, 500, 700}),
       {Captioned({500, 0, 500, 700})},
       {600, 650, kCaption, false},
       {400, 50}},
      {"a window as large as the screen: at its top-left",
       MainWindow({0, 0, 1000, 700}),
       {},
       {1000, 700, kCaption, false},
       {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TScreenPoint at = PlaceWindow(c.main, c.window, screen, c.shown);
    EXPECT_EQ(at, c.expected);
    const TScreenWindow placed{{at.X, at.Y, c.window.Width, c.window.Height}, kCaption, {}, false};
    EXPECT_TRUE(Contains(screen, placed.Frame));
    if (c.window.Width < screen.Width) {
      EXPECT_EQ(PlaceCost(placed, c.main, c.shown).Captions, 0);
    }
  }
}

// A window placed at (100,60) for a frame guessed with the window manager's margins, followed
// through the frames the platform reports in turn: the moves they ask for, and whether the window
// ends where it was placed or keeps the user's place. The rule (placeFor) puts a wider window
// further right and one of a higher caption further down.
TEST(Placement, AWindowFollowsItsFrameUntilItSitsWherePlacedThenKeepsTheUsersPlace) {
  constexpr TFrameMargins kFramed{1, 20, 1, 5}, kBorders{1, 1, 1, 1}, kNone{};
  const TFramedPlace::TPlaceFor placeFor = [](const TReportedFrame& f) {
    return TScreenPoint{100 + f.Frame.Width - 500, 40 + f.Margins.Top};
  };
  const TReportedFrame placed{{100, 60, 500, 336}, kFramed};
  using TState = TFramedPlace::TState;
  struct Step {
    TReportedFrame now;
    std::optional<TScreenPoint> move;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    TState state;
  };
  const Case cases[] = {
      {"framed where placed", {{placed, {}}}, TState::Placed},
      {"the new margins reported around the unframed window first, then its frame",
       {{{{99, 40, 500, 336}, kFramed}, TScreenPoint{100, 60}}, {placed, {}}},
       TState::Placed},
      {"shown unframed, then the frame grows around it: moved down under its caption",
       {{{{100, 60, 498, 311}, kNone}, {}},
        {{{99, 40, 500, 336}, kFramed}, TScreenPoint{100, 60}},
        {placed, {}}},
       TState::Placed},
      {"framed without a caption: placed for that frame",
       {{{{100, 41, 500, 317}, kBorders}, {}}},
       TState::Placed},
      {"the caption comes after the borders: placed anew for it",
       {{{{100, 41, 500, 317}, kBorders}, {}},
        {{{100, 22, 500, 336}, kFramed}, TScreenPoint{100, 60}},
        {placed, {}}},
       TState::Placed},
      {"wider than guessed before it sat in place: placed for its width",
       {{{{100, 60, 520, 336}, kFramed}, TScreenPoint{120, 60}},
        {{{120, 60, 520, 336}, kFramed}, {}}},
       TState::Placed},
      {"moved once in place: the user's, kept through later frames",
       {{placed, {}},
        {{{300, 200, 500, 336}, kFramed}, {}},
        {{{300, 200, 500, 317}, kBorders}, {}}},
       TState::MovedByUser},
      {"resized in place by the user: stays",
       {{placed, {}}, {{{100, 60, 600, 400}, kFramed}, {}}},
       TState::Placed},
      {"a window manager that keeps a place of its own: moved back three times, then left",
       {{{{150, 90, 500, 336}, kFramed}, TScreenPoint{100, 60}},
        {{{150, 90, 500, 336}, kFramed}, TScreenPoint{100, 60}},
        {{{150, 90, 500, 336}, kFramed}, TScreenPoint{100, 60}},
        {{{150, 90, 500, 336}, kFramed}, {}},
        {{{150, 90, 500, 336}, kFramed}, {}}},
       TState::Placed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFramedPlace follow;
    follow.Start(placed);
    for (const Step& step : c.steps) EXPECT_EQ(follow.Report(step.now, placeFor), step.move);
    EXPECT_EQ(follow.State(), c.state);
  }
}

}  // namespace
