#include "shell/Windowplace.h"

#include <algorithm>
#include <array>
#include <limits>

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
  int width, height;
  std::vector<TScreenPoint> places;

  TScreenRect At(const TScreenPoint& p) const { return {p.X, p.Y, width, height}; }
  void Add(int x, int y) {
    places.push_back({Fit(x, width, available.Left, available.Right()),
                      Fit(y, height, available.Top, available.Bottom())});
  }
  // Against each side of r: level with its top or left, and level with its bottom or right.
  void Around(const TScreenRect& r) {
    for (int y : {r.Top, r.Bottom() - height}) Add(r.Right(), y);
    for (int y : {r.Top, r.Bottom() - height}) Add(r.Left - width, y);
    for (int x : {r.Left, r.Right() - width}) Add(x, r.Bottom());
    for (int x : {r.Left, r.Right() - width}) Add(x, r.Top - height);
  }
};

}  // namespace

long long CoveredArea(const TScreenRect& window, const std::vector<TScreenRect>& shown) {
  long long covered = 0;
  for (const TScreenRect& s : shown) {
    const TScreenRect band{s.Left, s.Top, s.Width, std::min(s.Height, kTopBand)};
    covered += Overlap(window, s) + (kTopBandWeight - 1) * Overlap(window, band);
  }
  return covered;
}

TScreenPoint PlaceWindow(const TScreenRect& anchor, int width, int height,
                         const TScreenRect& available, const std::vector<TScreenRect>& shown) {
  TPlacer placer{available, width, height, {}};
  struct TSide {
    int room, need;
    TScreenPoint at;
    bool alongY;  // the side runs down the anchor (right, left) or across it (below, above)
  };
  const std::array<TSide, 4> sides{{
      {available.Right() - anchor.Right(), width, {anchor.Right(), anchor.Top}, true},
      {anchor.Left - available.Left, width, {anchor.Left - width, anchor.Top}, true},
      {available.Bottom() - anchor.Bottom(), height, {anchor.Left, anchor.Bottom()}, false},
      {anchor.Top - available.Top, height, {anchor.Left, anchor.Top - height}, false},
  }};
  // Along each side with room: level with the anchor, else past each window shown.
  for (const TSide& side : sides) {
    if (side.room < side.need) continue;
    placer.Add(side.at.X, side.at.Y);
    for (const TScreenRect& s : shown) {
      if (side.alongY) {
        placer.Add(side.at.X, s.Bottom());
      } else {
        placer.Add(s.Right(), side.at.Y);
      }
    }
  }
  // The main window, where the user types, counts twice.
  auto cost = [&](const TScreenPoint& p) {
    return kAnchorWeight * CoveredArea(placer.At(p), {anchor}) + CoveredArea(placer.At(p), shown);
  };
  for (const TScreenPoint& p : placer.places) {
    if (cost(p) == 0) return p;
  }
  // No side leaves every window free: the places that cover least.
  placer.Around(anchor);
  for (const TScreenRect& s : shown) placer.Around(s);
  const int right = available.Right() - width, bottom = available.Bottom() - height;
  for (int x : {right, available.Left}) {
    for (int y : {available.Top, bottom}) placer.Add(x, y);
  }
  TScreenPoint best = placer.places.front();
  long long least = std::numeric_limits<long long>::max();
  for (const TScreenPoint& p : placer.places) {
    const long long covered = cost(p);
    if (covered < least) {
      least = covered;
      best = p;
    }
  }
  return best;
}
