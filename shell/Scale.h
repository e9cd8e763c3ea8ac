// One axis of a plot: chooses a tick step of the 1-2-5 sequence so that the labels fit, decides
// between plain labels and exponent labels ("1.2 ·10" with a raised 4), maps data values to
// pixels, and writes the labels and the axis title. Free of Qt: the text goes through a small
// canvas interface, so the layout is tested with fixed metrics.
#pragma once

#include <optional>
#include <string>

// The surface a scale measures and writes its text on, with three fonts: the normal font, a
// small one (one point smaller, for exponents) and the normal font turned to read upwards. Texts
// are Windows-1252 bytes. (x, y) is the top left corner of the text as it reads; rotated text
// reads upwards from (x, y), with its top to the left.
class TScaleCanvas {
 public:
  enum TFont { FontNormal, FontSmall, FontRotated };
  virtual ~TScaleCanvas() = default;
  virtual void SelectFont(TFont font) = 0;
  // In pixels, in the selected font.
  virtual int TextWidth(const std::string& text) = 0;
  virtual int TextHeight(const std::string& text) = 0;
  virtual void TextOut(int x, int y, const std::string& text) = 0;
};

// log10(|v|); minus infinity for 0.
double Log10Abs(double v);
// floor(v), except that a value just below an integer counts as that integer.
double FloorFix(double v);
// Truncation toward zero, clamped into the range of int; NaN gives 0.
int TruncInt(double v);
// v with the given number of decimals, '.' as the decimal point whatever the locale, rounded to
// 15 significant digits first; scientific notation from 1e15 on. No "-0".
std::string FormatFixed(double v, int decimals);

class TScaleBase {
 public:
  TScaleBase(double min, double max, bool vertical, TScaleCanvas* canvas, int length,
             std::optional<std::string> title = std::nullopt);

  // Stores the range when either end changed (callers pass it ordered).
  void SetRange(double min, double max);
  void SetLength(int pixels);
  // No text removes the title.
  void SetTitle(std::optional<std::string> text);
  const std::optional<std::string>& Title() const { return title_; }
  // Takes the canvas and measures its fonts anew.
  void SetCanvas(TScaleCanvas* canvas);

  // The height of a horizontal axis below its origin: labels and title; 0 for a vertical one.
  int ExtentBelow();
  // ComputeExponent, FindStep and Layout; false when the axis cannot be drawn.
  bool Recompute();
  void ComputeExponent();
  void FindStep();
  bool Layout();
  // Writes the labels and the title with (x, y) as the axis origin.
  void Draw(int x, int y);

  double Min() const { return min_; }
  double Max() const { return max_; }
  int Length() const { return length_; }
  // Whether the last layout can be drawn: ticks and labels exist only then.
  bool Drawable() const { return drawable_; }
  bool UseExponent() const { return e_ > 3 || e_ < -3; }
  int E() const { return e_; }
  int S() const { return s_; }
  int Thickness() const { return thickness_; }
  double FirstTick() const { return firstTick_; }
  double Step() const { return step_; }
  int TickCount() const { return tickCount_; }
  double FirstMinor() const { return firstMinor_; }
  double MinorStep() const { return minorStep_; }
  int MinorCount() const { return minorCount_; }
  double Factor() const { return factor_; }
  double Offset() const { return offset_; }
  int LabelWidth() const { return labelWidth_; }
  int LabelHeight() const { return labelHeight_; }
  double DispMin() const { return dispMin_; }
  double DispMax() const { return dispMax_; }

 private:
  void Measure();
  int EstimateLabelWidth() const;
  int EstimateLabelHeight() const;
  void DrawLabel(int x0, int y0, double v);
  void DrawTitle(int x0, int y0);

  TScaleCanvas* canvas_;
  double min_, max_;
  bool vertical_;
  int length_;
  std::optional<std::string> title_;
  bool dirty_ = true;
  bool drawable_ = false;

  // Metrics: normal font, then small font.
  int th_ = 0, digitWidth_ = 0, minusWidth_ = 0, pointWidth_ = 0, expTextWidth_ = 0;
  int ths_ = 0, smallDigitWidth_ = 0, smallMinusWidth_ = 0;

  int e_ = 0, expDigits_ = 1, s_ = 0;
  bool negative_ = false, expNegative_ = false;
  double span_ = 0;
  double step_ = 0, minorStep_ = 0, firstTick_ = 0, lastTick_ = 0, firstMinor_ = 0;
  int tickCount_ = 0, minorCount_ = 0;
  int labelWidth_ = 0, labelHeight_ = 0, thickness_ = 0, usable_ = 0;
  double dispMin_ = 0, dispMax_ = 0, factor_ = 0, offset_ = 0;
};
