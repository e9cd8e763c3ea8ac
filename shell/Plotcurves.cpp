/*
 * Keeps a panel's curves by slot number and derives axis ranges from their points. Set and Delete
 * both trim empty slots from the end, so Count() is one past the last curve. AutoRange widens what
 * FiniteExtent finds.
 */
#include "shell/Plotcurves.h"

#include <algorithm>

TGraphicFunc::TGraphicFunc(std::vector<double> x, std::vector<double> y, uint32_t color,
                           int width, bool lines)
    : X(std::move(x)), Y(std::move(y)), Color(color), Width(width), Lines(lines) {
  // Count() reads X alone and indexes both lists, so the surplus of the longer one is dropped.
  size_t n = std::min(X.size(), Y.size());
  X.resize(n);
  Y.resize(n);
}

void TCurveSlots::Set(int slot, std::unique_ptr<TGraphicFunc> curve) {
  if (slot < 0) return;
  if (static_cast<size_t>(slot) >= slots_.size()) slots_.resize(size_t(slot) + 1);
  // The curve may be null, so the trim also undoes the growth: Set(5, nullptr) leaves an empty
  // list empty.
  slots_[slot] = std::move(curve);
  while (!slots_.empty() && !slots_.back()) slots_.pop_back();
}

bool TCurveSlots::Delete(int slot) {
  if (slot < 0 || slot >= Count()) return false;
  bool had = slots_[slot] != nullptr;
  slots_[slot].reset();
  while (!slots_.empty() && !slots_.back()) slots_.pop_back();
  return had;
}

TGraphicFunc* TCurveSlots::Get(int slot) const {
  return slot >= 0 && slot < Count() ? slots_[slot].get() : nullptr;
}

std::optional<TAxisRange> FiniteExtent(const TCurveSlots& slots, bool xAxis) {
  std::optional<TAxisRange> extent;
  for (const auto& curve : slots.All()) {
    if (!curve) continue;
    for (double v : xAxis ? curve->X : curve->Y) {
      if (!std::isfinite(v)) continue;
      if (!extent) {
        extent = TAxisRange{v, v};
      } else {
        extent->Min = std::min(extent->Min, v);
        extent->Max = std::max(extent->Max, v);
      }
    }
  }
  return extent;
}

std::optional<TAxisRange> AutoRange(const TCurveSlots& slots, bool xAxis) {
  std::optional<TAxisRange> range = FiniteExtent(slots, xAxis);
  // A constant curve at 3 gives 2.5 .. 3.5 instead of a zero span.
  if (range && range->Min == range->Max) {
    range->Min -= 0.5;
    range->Max += 0.5;
  }
  return range;
}
