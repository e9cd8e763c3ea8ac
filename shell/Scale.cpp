#include "shell/Scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/Convert.h"
#include "shell/Pow10fix.h"

namespace {

// Candidate steps are the power of ten above the span divided by these; the minor step of the
// candidate at i divides by the entry at i + 2, so a step has 5 or 4 minor parts.
constexpr double DecadeDivisors[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000};
constexpr int CandidateCount = 10;
// Labels may cover this much of a horizontal and a vertical axis.
constexpr double FillX = 0.6;
constexpr double FillY = 0.8;
const std::string ExponentText = " \xB7" "10";  // " ·10" in Windows-1252

int Sign(int n) { return (n > 0) - (n < 0); }

// The decade exponent of a step; a step of 0 (an axis without a range) counts as a decade below
// every double, so that digit counts stay small numbers.
int DecadeOf(double step) { return std::clamp(TruncInt(FloorFix(Log10Abs(step))), -400, 400); }

}  // namespace

double Log10Abs(double v) { return std::log10(std::fabs(v)); }

double FloorFix(double v) {
  double f = std::floor(v);
  return v - f > 0.99999999 ? std::floor(v + 0.5) : f;
}

int TruncInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

std::string FormatFixed(double v, int decimals) {
  if (!std::isfinite(v)) return platform::NumberToText(v);
  decimals = std::clamp(decimals, 0, 400);
  // 15 significant digits: "[-]d.dddddddddddddde[+-]x".
  char buf[40];
  char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14).ptr;
  const char* p = buf + (buf[0] == '-');
  std::string digits;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  int exponent = 0;  // place value of digits[0] is 10^exponent
  std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
  const bool negative = v < 0;
  if (exponent >= 15) {
    digits.erase(digits.find_last_not_of('0') + 1);
    std::string text = digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    return (negative ? "-" : "") + text + "E+" + std::to_string(exponent);
  }
  // Round the decimal digits (half away from zero) to the last place shown.
  int keep = exponent + 1 + decimals;
  if (keep < 0) {
    digits.clear();
  } else if (keep < static_cast<int>(digits.size())) {
    bool up = digits[keep] >= '5';
    digits.resize(keep);
    for (int i = keep - 1; up && i >= 0; --i) {
      up = digits[i] == '9';
      digits[i] = up ? '0' : digits[i] + 1;
    }
    if (up) {
      digits.insert(digits.begin(), '1');
      ++exponent;
    }
  }
  auto digitAt = [&](int place) {
    int i = exponent - place;
    return i >= 0 && i < static_cast<int>(digits.size()) ? digits[i] : '0';
  };
  std::string text;
  for (int place = std::max(exponent, 0); place >= -decimals; --place) {
    if (place == -1) text += '.';
    text += digitAt(place);
  }
  bool zero = text.find_first_of("123456789") == std::string::npos;
  return (negative && !zero ? "-" : "") + text;
}

TScaleBase::TScaleBase(double min, double max, bool vertical, TScaleCanvas* canvas, int length,
                       std::optional<std::string> title)
    : canvas_(canvas),
      min_(std::min(min, max)),
      max_(std::max(min, max)),
      vertical_(vertical),
      length_(length),
      title_(std::move(title)) {
  Measure();
}

void TScaleBase::SetRange(double min, double max) {
  // Either end: a curve over 0..2pi after the start range 0..10 moves only the upper end.
  if (min != min_ || max != max_) {
    min_ = min;
    max_ = max;
    dirty_ = true;
  }
}

void TScaleBase::SetLength(int pixels) {
  if (pixels != length_) {
    length_ = pixels;
    dirty_ = true;
  }
}

void TScaleBase::SetTitle(std::optional<std::string> text) {
  if (text.has_value() != title_.has_value()) dirty_ = true;
  title_ = std::move(text);
}

void TScaleBase::SetCanvas(TScaleCanvas* canvas) {
  canvas_ = canvas;
  Measure();
  dirty_ = true;  // labels measured on another device take other room
}

void TScaleBase::Measure() {
  canvas_->SelectFont(TScaleCanvas::FontNormal);
  th_ = canvas_->TextHeight("0");
  digitWidth_ = canvas_->TextWidth("0");
  minusWidth_ = canvas_->TextWidth("-");
  pointWidth_ = canvas_->TextWidth(".");
  expTextWidth_ = canvas_->TextWidth(ExponentText);
  canvas_->SelectFont(TScaleCanvas::FontSmall);
  ths_ = canvas_->TextHeight("0");
  smallDigitWidth_ = canvas_->TextWidth("0");
  smallMinusWidth_ = canvas_->TextWidth("-");
  canvas_->SelectFont(TScaleCanvas::FontNormal);
}

int TScaleBase::ExtentBelow() {
  if (vertical_) return 0;
  ComputeExponent();
  return EstimateLabelHeight() + (title_ ? th_ : 0);
}

bool TScaleBase::Recompute() {
  ComputeExponent();
  FindStep();
  return Layout();
}

void TScaleBase::ComputeExponent() {
  // Clamped like the step's decade, for an infinite end.
  e_ = min_ == 0 && max_ == 0
           ? 0
           : std::clamp(TruncInt(std::max(Log10Abs(max_), Log10Abs(min_))), -400, 400);
  span_ = max_ - min_;
  if (span_ == 0) span_ = 10;
  negative_ = min_ < 0;
  expNegative_ = e_ < 0;
  expDigits_ = e_ == 0 ? 1 : TruncInt(FloorFix(Log10Abs(e_)) + 1);
}

int TScaleBase::EstimateLabelWidth() const {
  if (UseExponent()) {
    int mantissa = e_ > s_ ? (e_ - s_ + 1) * digitWidth_ + pointWidth_ : digitWidth_;
    return mantissa + (negative_ ? minusWidth_ : 0) + expTextWidth_ +
           expDigits_ * smallDigitWidth_ + (expNegative_ ? smallMinusWidth_ : 0);
  }
  int n = Sign(e_) == Sign(s_) ? std::max(std::abs(e_), std::abs(s_)) + 1 : e_ - s_ + 1;
  return (negative_ ? minusWidth_ : 0) + n * digitWidth_ + (s_ < 0 ? pointWidth_ : 0);
}

int TScaleBase::EstimateLabelHeight() const {
  return UseExponent() ? std::max(th_, th_ / 2 + ths_) : th_;
}

void TScaleBase::FindStep() {
  if (length_ <= 0) return;
  if (!std::isfinite(span_)) {
    // Wider than the largest double: nothing to place ticks on.
    step_ = minorStep_ = 0;
    tickCount_ = 0;
    firstTick_ = min_;
    return;
  }
  const int k = TruncInt(FloorFix(Log10Abs(span_))) + 1;
  const double decade = Pow10(k);
  step_ = minorStep_ = span_;
  bool accepted = false;
  for (int i = 0; i < CandidateCount; ++i) {
    double q = decade / DecadeDivisors[i];
    if (!std::isfinite(q)) continue;  // the first candidates above a span near the largest double
    double first = q * std::ceil(min_ / q);
    int n = TruncInt(FloorFix((max_ - first) / q) + 1);
    s_ = DecadeOf(q);
    int g = vertical_ ? EstimateLabelHeight() : EstimateLabelWidth();
    if (double(n) * g / length_ > (vertical_ ? FillY : FillX) || g > length_) break;
    step_ = q;
    minorStep_ = decade / DecadeDivisors[i + 2];
    tickCount_ = std::max(n, 0);
    accepted = true;
  }
  // No step fits: no ticks at all, rather than the count of an earlier range along this one.
  if (!accepted) tickCount_ = 0;
  firstTick_ = step_ * std::ceil(min_ / step_);
}

bool TScaleBase::Layout() {
  lastTick_ = (tickCount_ - 1) * step_ + firstTick_;
  s_ = DecadeOf(step_);
  labelWidth_ = EstimateLabelWidth();
  labelHeight_ = EstimateLabelHeight();
  thickness_ = (vertical_ ? labelWidth_ : labelHeight_) + (title_ ? th_ : 0);
  dispMax_ = max_ > lastTick_ ? max_ : lastTick_;
  dispMin_ = firstTick_ < min_ ? firstTick_ : min_;
  double m = minorStep_ * std::ceil(dispMin_ / minorStep_);
  firstMinor_ = m < firstTick_ ? m : firstTick_;
  span_ = dispMax_ - dispMin_;
  usable_ = length_ - (vertical_ ? labelHeight_ : labelWidth_);
  // Ticks, minor ticks and the mapping exist only for a span of finite, positive width, a step
  // that does not vanish beside the values, and an axis longer than one label.
  factor_ = usable_ / span_;
  drawable_ = length_ > 0 && usable_ > 0 && std::isfinite(span_) && span_ > 0 &&
              std::isfinite(factor_) && minorStep_ > 0 && min_ + step_ / 2 != min_;
  if (!drawable_) factor_ = 0;
  minorCount_ =
      drawable_ ? std::max(TruncInt(FloorFix((dispMax_ - firstMinor_) / minorStep_) + 1), 0) : 0;
  double lo = std::min(firstTick_, dispMin_);
  if (vertical_) {
    factor_ = -factor_;
    offset_ = usable_ - lo * factor_ + labelHeight_ / 2;
  } else {
    offset_ = -factor_ * lo + labelWidth_ / 2;
  }
  if (drawable_) dirty_ = false;
  return drawable_;
}

void TScaleBase::Draw(int x0, int y0) {
  if (dirty_ && !Recompute()) return;
  y0 -= th_;
  canvas_->SelectFont(TScaleCanvas::FontNormal);
  for (int i = 0; i < tickCount_; ++i) DrawLabel(x0, y0, i * step_ + firstTick_);
  if (title_) DrawTitle(x0, y0);
}

void TScaleBase::DrawLabel(int x0, int y0, double v) {
  int p = TruncInt(v * factor_ + offset_);
  int x = vertical_ ? x0 + (title_ ? th_ : 0) : x0 + p;
  int y = vertical_ ? y0 + p + labelHeight_ / 2 : y0 + labelHeight_;
  if (negative_ && v >= 0) x += minusWidth_;  // line up with the negative labels
  int e = v != 0 ? TruncInt(Log10Abs(v) + 1e-8) : 0;
  if (UseExponent()) {
    if (e < 0) --e;
    std::string mantissa = FormatFixed(v / Pow10(e), std::max(e_ - s_, 0));
    std::string exponent = std::to_string(e);
    int mantissaWidth = canvas_->TextWidth(mantissa);
    canvas_->SelectFont(TScaleCanvas::FontSmall);
    int exponentWidth = canvas_->TextWidth(exponent);
    canvas_->SelectFont(TScaleCanvas::FontNormal);
    if (!vertical_) x -= (mantissaWidth + expTextWidth_ + exponentWidth) / 2;
    canvas_->TextOut(x, y, mantissa);
    canvas_->TextOut(x + mantissaWidth, y, ExponentText);
    canvas_->SelectFont(TScaleCanvas::FontSmall);
    canvas_->TextOut(x + mantissaWidth + expTextWidth_, y - th_ / 2, exponent);
    canvas_->SelectFont(TScaleCanvas::FontNormal);
    return;
  }
  std::string text = FormatFixed(v, std::max(-s_, 0));
  if (!vertical_) {
    x -= canvas_->TextWidth(text) / 2;
  } else {
    // Right-aligned by the count of integer digits.
    int labelDigits = e >= 0 ? e + 1 : 1;
    int rangeDigits = e_ >= 0 ? e_ + 1 : 1;
    x += (rangeDigits - labelDigits) * digitWidth_;
  }
  canvas_->TextOut(x, y, text);
}

void TScaleBase::DrawTitle(int x0, int y0) {
  if (vertical_) {
    canvas_->SelectFont(TScaleCanvas::FontRotated);
    int w = canvas_->TextWidth(*title_);
    canvas_->TextOut(x0, y0 + length_ / 2 + w / 2 + th_, *title_);
  } else {
    canvas_->SelectFont(TScaleCanvas::FontNormal);
    int w = canvas_->TextWidth(*title_);
    canvas_->TextOut(x0 + (length_ - w) / 2, y0 + labelHeight_ + th_, *title_);
  }
}
