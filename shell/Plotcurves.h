// The curves of a plot panel, their automatic ranges and their placement in pixels, free of Qt
// so that the numbers are tested without a window.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// One curve: its points, colour (0xRRGGBB), line width in pixels, and whether the points are
// joined by lines (otherwise each is a small circle).
struct TGraphicFunc {
  TGraphicFunc(std::vector<double> x, std::vector<double> y, uint32_t color = 0, int width = 1,
               bool lines = true);
  int32_t Count() const { return static_cast<int32_t>(X.size()); }

  std::vector<double> X, Y;  // the same length
  uint32_t Color;
  int Width;
  bool Lines;
};

// The curve slots of a panel: empty slots may lie between curves, never at the end.
class TCurveSlots {
 public:
  // Replaces the slot's curve, growing the list as needed; a negative slot is ignored.
  void Set(int slot, std::unique_ptr<TGraphicFunc> curve);
  // Empties the slot; true when it held a curve.
  bool Delete(int slot);
  // Null beyond the list and for an empty slot.
  TGraphicFunc* Get(int slot) const;
  int Count() const { return static_cast<int>(slots_.size()); }
  const std::vector<std::unique_ptr<TGraphicFunc>>& All() const { return slots_; }

 private:
  std::vector<std::unique_ptr<TGraphicFunc>> slots_;
};

struct TAxisRange {
  double Min, Max;
};

// The smallest and largest finite value of one axis over every point of every curve; none when
// no value is finite (NaN and infinities never make a range).
std::optional<TAxisRange> FiniteExtent(const TCurveSlots& slots, bool xAxis);
// The automatic range of one axis: the extent without a margin, or value - 0.5 .. value + 0.5
// when every value is the same; none when no value is finite, and the axis keeps its range.
std::optional<TAxisRange> AutoRange(const TCurveSlots& slots, bool xAxis);

// One axis of the mapping from data to pixels: trunc(Base + Factor * v), clamped into
// [Lo, Hi] in floating point before it becomes an integer. Lo <= Hi.
struct TAxisMap {
  double Base, Factor;
  int Lo, Hi;
  // False for a value that has no place (NaN).
  bool Map(double v, int& pixel, bool& outside) const {
    double d = std::trunc(Base + Factor * v);
    if (std::isnan(d)) return false;
    if (d < Lo) {
      pixel = Lo;
      outside = true;
    } else if (d > Hi) {
      pixel = Hi;
      outside = true;
    } else {
      pixel = static_cast<int>(d);
    }
    return true;
  }
};

struct TPlotMapping {
  TAxisMap X, Y;
  bool Map(double x, double y, int& px, int& py, bool& outside) const {
    outside = false;
    return X.Map(x, px, outside) && Y.Map(y, py, outside);
  }
  // The data value of a pixel, the inverse of the mapping without truncation.
  double DataX(int px) const { return (px - X.Base) / X.Factor; }
  double DataY(int py) const { return (py - Y.Base) / Y.Factor; }
};

// Walks a curve drawn with lines as polylines through the clamped positions; a point without a
// place (NaN) ends the polyline. sink.Add(x, y) adds a point, sink.Break() ends a polyline.
// reduce: the points that fall into one pixel column in a row become that column's first,
// lowest, highest and last point, in this order; the line then covers the same pixels.
template <typename Sink>
void WalkLines(const TGraphicFunc& curve, const TPlotMapping& map, bool reduce, Sink& sink) {
  struct TColumn {
    int x, first, lo, hi, last;
  };
  std::optional<TColumn> column;
  auto flush = [&] {
    if (!column) return;
    const TColumn& c = *column;
    int ys[] = {c.first, c.lo, c.hi, c.last};
    sink.Add(c.x, ys[0]);
    for (int i = 1; i < 4; ++i) {
      if (ys[i] != ys[i - 1]) sink.Add(c.x, ys[i]);
    }
    column.reset();
  };
  const int32_t n = curve.Count();
  for (int32_t i = 0; i < n; ++i) {
    int px, py;
    bool outside;
    if (!map.Map(curve.X[i], curve.Y[i], px, py, outside)) {
      flush();
      sink.Break();
      continue;
    }
    if (!reduce) {
      sink.Add(px, py);
    } else if (column && column->x == px) {
      column->lo = std::min(column->lo, py);
      column->hi = std::max(column->hi, py);
      column->last = py;
    } else {
      flush();
      column = TColumn{px, py, py, py, py};
    }
  }
  flush();
  sink.Break();
}

// Walks a curve drawn as circles: sink.Add(x, y) for each point inside the plot rectangle.
// reduce: each pixel once.
template <typename Sink>
void WalkPoints(const TGraphicFunc& curve, const TPlotMapping& map, bool reduce, Sink& sink) {
  if (map.X.Hi < map.X.Lo || map.Y.Hi < map.Y.Lo) return;
  const int width = map.X.Hi - map.X.Lo + 1;
  std::vector<bool> seen(reduce ? size_t(width) * size_t(map.Y.Hi - map.Y.Lo + 1) : 0);
  const int32_t n = curve.Count();
  for (int32_t i = 0; i < n; ++i) {
    int px, py;
    bool outside;
    if (!map.Map(curve.X[i], curve.Y[i], px, py, outside) || outside) continue;
    if (reduce) {
      size_t at = size_t(py - map.Y.Lo) * size_t(width) + size_t(px - map.X.Lo);
      if (seen[at]) continue;
      seen[at] = true;
    }
    sink.Add(px, py);
  }
}
