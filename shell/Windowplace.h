// Where a window of the program opens: beside the main window where the screen has room, else
// where it covers least of the program's windows already shown. Plain rectangle arithmetic,
// tested without windows; shell/qt/Placement applies it to the program's windows.
#pragma once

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

// How much a window at that rectangle covers of the windows shown, in pixels: its overlap with
// each, where the overlap with a window's top band (the caption, menus and buttons, kTopBand
// high) counts kTopBandWeight times, for a window whose top is covered cannot be used.
constexpr int kTopBand = 80;
constexpr int kTopBandWeight = 4;
long long CoveredArea(const TScreenRect& window, const std::vector<TScreenRect>& shown);

// The main window, where the user types, counts that many times.
constexpr int kAnchorWeight = 2;

// The top-left corner for a window of width x height (frame included) opened by anchor (the
// main window, or a point of size 0) on the screen's available rectangle, with the program's
// other windows shown. Where a side of the anchor has room: right of it, else left (level with
// its top or just below a window there), else below, else above (level with its left or just
// right of a window there), the first of these that covers no window. Otherwise the place that
// covers least of the anchor and the windows shown (CoveredArea): against a side of the anchor
// or of a window shown, or in a corner of the screen; of equal places the first in that order.
// The window is kept on the available rectangle; one larger than that keeps its top-left corner
// on it.
TScreenPoint PlaceWindow(const TScreenRect& anchor, int width, int height,
                         const TScreenRect& available, const std::vector<TScreenRect>& shown = {});
