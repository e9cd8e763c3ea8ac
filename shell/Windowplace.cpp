#include "shell/Windowplace.h"

#include <algorithm>
#include <array>

namespace {

// Within [lo, hi - length], or at lo when the length does not fit.
int Fit(int value, int length, int lo, int hi) {
  return std::max(lo, std::min(value, hi - length));
}

long long Overlap(const TScreenRect& a, const TScreenRect& b) {
  const long long w = std::min(a.Right(), b.Right()) - std::max(a.Left, b.Left);
  const long long h = std::min(a.Bottom(), b.Bottom()) - std::max(a.Top, b.Top);
  return w > 0 && h > 0 ? w * h : 0;
}

struct TPlacer {
  const TScreenRect& available;
  const TNewWindow& window;
  std::vector<TScreenPoint> places;

  TScreenWindow At(const TScreenPoint& p) const {
    return {{p.X, p.Y, window.Width, window.Height}, window.Caption, {}, window.StaysAbove};
  }
  void Add(int x, int y) {
    places.push_back({Fit(x, window.Width, available.Left, available.Right()),
                      Fit(y, window.Height, available.Top, available.Bottom())});
  }
  // Against each side of r: level with its top or left, and level with its bottom or right.
  void Around(const TScreenRect& r) {
    for (int y : {r.Top, r.Bottom() - window.Height}) Add(r.Right(), y);
    for (int y : {r.Top, r.Bottom() - window.Height}) Add(r.Left - window.Width, y);
    for (int x : {r.Left, r.Right() - window.Width}) Add(x, r.Bottom());
    for (int x : {r.Left, r.Right() - window.Width}) Add(x, r.Top - window.Height);
  }
  // Every place whose left and top edges lie on the screen's edges or against an edge of one of
  // the rectangles: the costs change only there, so the least of them is among these.
  void Edges(const std::vector<TScreenRect>& rects) {
    // The right edge first: where the lines of a program seldom reach.
    std::vector<int> xs{available.Right() - window.Width, available.Left};
    std::vector<int> ys{available.Top, available.Bottom() - window.Height};
    for (const TScreenRect& r : rects) {
      xs.insert(xs.end(), {r.Left - window.Width, r.Left, r.Right() - window.Width, r.Right()});
      // A caption over r's top or bottom rows, as a window that stays above would hide it.
      ys.insert(ys.end(), {r.Top - window.Height, r.Top, r.Bottom() - window.Height, r.Bottom(),
                           r.Top - window.Caption, r.Bottom() - window.Caption});
    }
    for (int y : ys) {
      for (int x : xs) Add(x, y);
    }
  }
};

}  // namespace

TScreenRect TScreenWindow::CaptionRow() const {
  return {Frame.Left, Frame.Top, Frame.Width, std::min(Caption, Frame.Height)};
}

TPlaceCost PlaceCost(const TScreenWindow& placed, const TScreenWindow& main,
                     const std::vector<TScreenWindow>& shown) {
  TPlaceCost cost;
  auto hide = [&](const TScreenWindow& other, int weight) {
    cost.Captions += Overlap(placed.Frame, other.CaptionRow());
    for (const TScreenRect& control : other.Controls) {
      cost.Controls += Overlap(placed.Frame, control);
    }
    cost.Bodies += weight * Overlap(placed.Frame, other.Frame);
  };
  hide(main, kMainWeight);
  if (Overlap(placed.Frame, main.Frame) > 0) {
    int bars = main.CaptionRow().Bottom();
    for (const TScreenRect& control : main.Controls) bars = std::max(bars, control.Bottom());
    cost.Sunk = std::max(0, placed.Frame.Top - bars);
  }
  for (const TScreenWindow& other : shown) {
    hide(other, 1);
    if (other.StaysAbove || placed.StaysAbove) cost.Stacked += Overlap(placed.Frame, other.Frame);
    if (other.StaysAbove) cost.Captions += Overlap(other.Frame, placed.CaptionRow());
  }
  return cost;
}

TScreenPoint PlaceWindow(const TScreenWindow& main, const TNewWindow& window,
                         const TScreenRect& available, const std::vector<TScreenWindow>& shown) {
  TPlacer placer{available, window, {}};
  const TScreenRect& anchor = main.Frame;
  struct TSide {
    int room, need;
    TScreenPoint at;
    bool alongY;  // the side runs down the main window (right, left) or across it (below, above)
  };
  const std::array<TSide, 4> sides{{
      {available.Right() - anchor.Right(), window.Width, {anchor.Right(), anchor.Top}, true},
      {anchor.Left - available.Left, window.Width, {anchor.Left - window.Width, anchor.Top}, true},
      {available.Bottom() - anchor.Bottom(), window.Height, {anchor.Left, anchor.Bottom()}, false},
      {anchor.Top - available.Top, window.Height, {anchor.Left, anchor.Top - window.Height}, false},
  }};
  // Along each side with room: level with the main window, else past each window shown.
  for (const TSide& side : sides) {
    if (side.room < side.need) continue;
    placer.Add(side.at.X, side.at.Y);
    for (const TScreenWindow& s : shown) {
      if (side.alongY) {
        placer.Add(side.at.X, s.Frame.Bottom());
      } else {
        placer.Add(s.Frame.Right(), side.at.Y);
      }
    }
  }
  for (const TScreenPoint& p : placer.places) {
    if (PlaceCost(placer.At(p), main, shown) == TPlaceCost{}) return p;
  }
  // No side leaves every window free: against the windows, in the screen's corners, cascaded
  // below each caption, and at every edge of what the windows show.
  placer.Around(anchor);
  for (const TScreenWindow& s : shown) placer.Around(s.Frame);
  const int right = available.Right() - window.Width, bottom = available.Bottom() - window.Height;
  for (int x : {right, available.Left}) {
    for (int y : {available.Top, bottom}) placer.Add(x, y);
  }
  std::vector<TScreenRect> edges;
  auto cascade = [&](const TScreenWindow& w) {
    placer.Add(w.Frame.Left + w.Caption, w.Frame.Top + w.Caption);
    edges.push_back(w.Frame);
    edges.push_back(w.CaptionRow());
    edges.insert(edges.end(), w.Controls.begin(), w.Controls.end());
  };
  cascade(main);
  for (const TScreenWindow& s : shown) cascade(s);
  placer.Edges(edges);
  TScreenPoint best = placer.places.front();
  TPlaceCost least = PlaceCost(placer.At(best), main, shown);
  for (const TScreenPoint& p : placer.places) {
    const TPlaceCost cost = PlaceCost(placer.At(p), main, shown);
    if (cost < least) {
      least = cost;
      best = p;
    }
  }
  return best;
}

void TFramedPlace::Start(const TReportedFrame& chosen) {
  chosen_ = chosen;
  state_ = TState::Placing;
  moveBacks_ = 0;
}

std::optional<TScreenPoint> TFramedPlace::Report(const TReportedFrame& now,
                                                 const TPlaceFor& placeFor) {
  if (state_ == TState::MovedByUser) return std::nullopt;
  // An unframed report tells nothing where a frame is awaited.
  if (now.Margins == TFrameMargins{} && chosen_.Margins != TFrameMargins{}) return std::nullopt;
  const bool sized =
      now.Frame.Width == chosen_.Frame.Width && now.Frame.Height == chosen_.Frame.Height;
  if (now.Margins != chosen_.Margins || (state_ == TState::Placing && !sized)) {
    const TScreenPoint at = placeFor(now);
    Start({{at.X, at.Y, now.Frame.Width, now.Frame.Height}, now.Margins});
  }
  const TScreenPoint corner{now.Frame.Left, now.Frame.Top};
  const TScreenPoint chosen{chosen_.Frame.Left, chosen_.Frame.Top};
  if (corner == chosen) {
    state_ = TState::Placed;
  } else if (state_ == TState::Placed) {
    state_ = TState::MovedByUser;
  } else if (moveBacks_ < kMoveBacks) {
    ++moveBacks_;
    return chosen;
  } else {
    // The window manager keeps a place of its own: it is the window's from now on.
    Start(now);
    state_ = TState::Placed;
  }
  return std::nullopt;
}
