// Where a window of the program opens: beside the main window where the screen has room, else
// where it hides none of the captions, menus and buttons of the program's windows shown, and
// always on the screen; and how the place follows the frame that the window manager draws once
// the window is shown. Plain rectangle arithmetic, tested without windows; shell/qt/Placement
// collects the rectangles from the program's windows and applies the result.
#pragma once

#include <compare>
#include <functional>
#include <optional>
#include <vector>

// A rectangle of screen pixels; Right and Bottom are the first column and row outside it.
struct TScreenRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int Right() const { return Left + Width; }
  int Bottom() const { return Top + Height; }
};

struct TScreenPoint {
  int X = 0, Y = 0;
  bool operator==(const TScreenPoint&) const = default;
};

// A window of the program as the rule sees it.
struct TScreenWindow {
  TScreenRect Frame;                  // with the frame that the window manager draws around it
  int Caption = 0;                    // the frame's title bar: the top rows of Frame
  std::vector<TScreenRect> Controls;  // what the user must reach: menu and tool bars, buttons
  bool StaysAbove = false;            // a tool window of the main window, raised with it
  TScreenRect CaptionRow() const;
};

// What a window at a place hides, worst first, compared in that order: pixels of captions (the
// caption of a window that stays above the main window counts both ways, as a click in the main
// window raises it over the windows it overlaps), of controls, of a window that stays above the
// main window and one that does not overlapping; then, for a window over the main window, the
// rows between the main window's bars and its top (one right under the bars leaves the room
// below them whole for the windows that follow); then the windows' bodies, the main window's
// kMainWeight times as it is where the user types.
struct TPlaceCost {
  long long Captions = 0, Controls = 0, Stacked = 0, Sunk = 0, Bodies = 0;
  auto operator<=>(const TPlaceCost&) const = default;
};
constexpr int kMainWeight = 2;
TPlaceCost PlaceCost(const TScreenWindow& placed, const TScreenWindow& main,
                     const std::vector<TScreenWindow>& shown);

// The window to place: its size with the frame, its caption's height, and whether it stays
// above the main window.
struct TNewWindow {
  int Width = 0, Height = 0, Caption = 0;
  bool StaysAbove = false;
};

// The top-left corner (of the frame) for window, opened by main (the main window, or a window of
// size 0 at a point) on the screen's available rectangle, with the program's other windows
// shown. Where a side of main has room: right of it, else left (level with its top or just below
// a window there), else below, else above (level with its left or just right of a window there),
// the first of these that hides nothing. Otherwise the place of least cost (PlaceCost) of:
// against a side of main or of a window shown, the screen's corners, cascaded from each window
// (just below its caption, as far right as that is high), and every place whose left and top
// edges lie on the screen's edges or against an edge of a window, its caption or a control
// (the least cost is always among these; at each height the screen's right edge first); of
// equal places the first in that order. So a place that hides no caption, control or window
// stacked over another is taken wherever the screen has one; where it has none, the captions
// stay in sight wherever they can. The window stays on the available rectangle; one larger than
// that keeps its top-left corner on it.
TScreenPoint PlaceWindow(const TScreenWindow& main, const TNewWindow& window,
                         const TScreenRect& available,
                         const std::vector<TScreenWindow>& shown = {});

// The frame that the window manager draws around a window: how wide it is on each side, the
// caption included in Top.
struct TFrameMargins {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TFrameMargins&) const = default;
};

// A window's frame as the platform reports it.
struct TReportedFrame {
  TScreenRect Frame;
  TFrameMargins Margins;  // all 0: the window is not framed yet
};

// A window placed by the rule, followed until its frame is where the rule put it. The place is
// chosen before the window shows, for a frame guessed from the windows shown; the window manager
// frames the window after it shows, its caption perhaps later still, and the platform may
// report that frame's margins around the unframed window for a moment. A frame of other margins
// than those the place was chosen for (or, before the window sat in its place, of another size)
// has the rule choose anew for it; a frame elsewhere is moved back, a few times (a window
// manager may keep a place of its own). A move once the frame sat where it was placed is the
// user's: the window keeps that place.
class TFramedPlace {
 public:
  enum class TState { Placing, Placed, MovedByUser };
  // The rule's place for a frame of that size and margins.
  using TPlaceFor = std::function<TScreenPoint(const TReportedFrame&)>;
  static constexpr int kMoveBacks = 3;

  // The rule put the frame at chosen.Frame's corner, for a frame of its size and margins.
  void Start(const TReportedFrame& chosen);
  // The frame as reported now: where to move the frame's corner, if anywhere.
  std::optional<TScreenPoint> Report(const TReportedFrame& now, const TPlaceFor& placeFor);
  TState State() const { return state_; }
  // Where the frame goes and the frame the place was chosen for.
  const TReportedFrame& Chosen() const { return chosen_; }

 private:
  TReportedFrame chosen_;
  TState state_ = TState::Placing;
  int moveBacks_ = 0;
};
