// The axis scale with fixed metrics: steps, ticks, labels and their places, exponent labels, and
// ranges that cannot be drawn.
#include "shell/Scale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <vector>

#include "shell/Pow10fix.h"

namespace {

// Digits 8 px, '.' 4 px, '-' 5 px, " ·10" 24 px, other characters 7 px; small font: digits
// 6 px, '-' 4 px. Text 12 px high, small text 10 px.
class TFixedCanvas : public TScaleCanvas {
 public:
  struct TText {
    int x, y;
    std::string text;
    TFont font;
  };
  void SelectFont(TFont font) override { font_ = font; }
  int TextWidth(const std::string& text) override {
    if (text == " \xB7" "10") return 24;
    int w = 0;
    for (char c : text) {
      bool digit = c >= '0' && c <= '9';
      if (font_ == FontSmall) {
        w += digit ? 6 : c == '-' ? 4 : 5;
      } else {
        w += digit ? 8 : c == '.' ? 4 : c == '-' ? 5 : 7;
      }
    }
    return w;
  }
  int TextHeight(const std::string&) override { return font_ == FontSmall ? 10 : 12; }
  void TextOut(int x, int y, const std::string& text) override {
    Texts.push_back({x, y, text, font_});
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (const TText& t : Texts) labels.push_back(t.text);
    return labels;
  }
  std::vector<TText> Texts;

 private:
  TFont font_ = FontNormal;
};

using Strings = std::vector<std::string>;

TEST(Scale, StepsTicksAndMinorSteps) {
  struct Case {
    double min, max;
    bool vertical;
    int length;
    double step, firstTick, minorStep;
    int tickCount;
    bool exponent;
  } cases[] = {
      // Step 1 covers 176 of 300 px; 0.5 would need 21 labels of 28 px.
      {0, 10, false, 300, 1, 0, 0.2, 11, false},
      {0, 10, true, 300, 1, 0, 0.2, 11, false},
      {0, 6.28, false, 300, 1, 0, 0.2, 7, false},
      {12000, 18000, false, 600, 1000, 12000, 200, 7, true},
      {12000, 18000, false, 400, 2000, 12000, 500, 4, true},
      {0.001, 0.002, false, 300, 0.0005, 0.001, 0.0001, 3, false},
      {-5, 5, false, 300, 1, -5, 0.2, 11, false},
      {1e-5, 5e-5, true, 200, 5e-6, 1e-5, 1e-6, 9, true},
      // Min = Max searches a span of 10: every candidate gives one label at most.
      {5, 5, false, 300, 0.1, 5, 0.02, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " on " << c.length);
    TFixedCanvas canvas;
    TScaleBase scale(c.min, c.max, c.vertical, &canvas, c.length);
    scale.Recompute();
    EXPECT_DOUBLE_EQ(scale.Step(), c.step);
    EXPECT_DOUBLE_EQ(scale.FirstTick(), c.firstTick);
    EXPECT_DOUBLE_EQ(scale.MinorStep(), c.minorStep);
    EXPECT_EQ(scale.TickCount(), c.tickCount);
    EXPECT_EQ(scale.UseExponent(), c.exponent);
  }
}

TEST(Scale, PlainLabelsCentredOnTheirTicks) {
  TFixedCanvas canvas;
  TScaleBase scale(0, 10, false, &canvas, 300, "time");
  scale.Draw(50, 400);
  ASSERT_EQ(canvas.Texts.size(), 12u);
  EXPECT_EQ(canvas.Labels(),
            Strings({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "time"}));
  // Half a label (8 px) of room at each end, 284 px for the range.
  EXPECT_EQ(scale.LabelWidth(), 16);
  EXPECT_DOUBLE_EQ(scale.Factor(), 28.4);
  for (int i = 0; i <= 10; ++i) {
    const auto& t = canvas.Texts[i];
    int tick = 50 + static_cast<int>(i * scale.Factor() + scale.Offset());
    EXPECT_NEAR(t.x + canvas.TextWidth(t.text) / 2.0, tick, 1.0) << t.text;
    EXPECT_EQ(t.y, 400 - 12 + 12);  // below the origin by the label height, less a text height
  }
  // The title is centred along the axis below the labels.
  EXPECT_EQ(canvas.Texts[11].x, 50 + (300 - 28) / 2);
  EXPECT_EQ(canvas.Texts[11].y, 400 + 12);
  EXPECT_EQ(scale.ExtentBelow(), 24);
}

TEST(Scale, ExponentLabelsRaiseTheExponent) {
  TFixedCanvas canvas;
  TScaleBase scale(12000, 18000, false, &canvas, 600);
  scale.Draw(0, 100);
  ASSERT_EQ(canvas.Texts.size(), 7u * 3);
  Strings mantissas, exponents;
  for (size_t i = 0; i < canvas.Texts.size(); i += 3) {
    const auto& m = canvas.Texts[i];
    const auto& dot = canvas.Texts[i + 1];
    const auto& e = canvas.Texts[i + 2];
    mantissas.push_back(m.text);
    exponents.push_back(e.text);
    EXPECT_EQ(dot.text, " \xB7" "10");
    EXPECT_EQ(dot.x, m.x + canvas.TextWidth(m.text));
    EXPECT_EQ(dot.y, m.y);
    EXPECT_EQ(e.font, TScaleCanvas::FontSmall);
    EXPECT_EQ(e.x, dot.x + 24);
    EXPECT_EQ(e.y, m.y - 6);  // raised by half a text height
  }
  EXPECT_EQ(mantissas, Strings({"1.2", "1.3", "1.4", "1.5", "1.6", "1.7", "1.8"}));
  EXPECT_EQ(exponents, Strings(7, "4"));
  // The label height makes room for the raised exponent: 12 / 2 + 10.
  EXPECT_EQ(scale.LabelHeight(), 16);

  TFixedCanvas small;
  TScaleBase tiny(1e-5, 5e-5, true, &small, 200);
  tiny.Draw(0, 0);
  ASSERT_FALSE(small.Texts.empty());
  EXPECT_EQ(small.Texts[0].text, "1.00");
  EXPECT_EQ(small.Texts[2].text, "-5");
}

TEST(Scale, VerticalLabelsAlignRightAndTheTitleReadsUpwards) {
  TFixedCanvas canvas;
  TScaleBase scale(0, 100, true, &canvas, 300, "volts");
  scale.Draw(1, 20);
  ASSERT_GE(canvas.Texts.size(), 3u);
  const auto& title = canvas.Texts.back();
  canvas.Texts.pop_back();
  int rightEdge = -1;
  int lastY = 1 << 30;
  for (const auto& t : canvas.Texts) {
    int right = t.x + canvas.TextWidth(t.text);
    if (rightEdge < 0) rightEdge = right;
    EXPECT_EQ(right, rightEdge) << t.text;
    EXPECT_LT(t.y, lastY) << "larger values lie higher";
    lastY = t.y;
  }
  EXPECT_EQ(canvas.Texts.front().text, "0");
  EXPECT_EQ(canvas.Texts.back().text, "100");
  EXPECT_EQ(title.text, "volts");
  EXPECT_EQ(title.font, TScaleCanvas::FontRotated);
  EXPECT_EQ(title.x, 1);
  // Centred along the axis: it starts below the middle by half its width.
  EXPECT_EQ(title.y, 20 - 12 + 150 + 35 / 2 + 12);
  EXPECT_EQ(scale.Thickness(), scale.LabelWidth() + 12);
}

TEST(Scale, NegativeRangesLineUpTheirLabels) {
  TFixedCanvas canvas;
  TScaleBase scale(-5, 5, true, &canvas, 300);
  scale.Draw(0, 0);
  Strings labels = canvas.Labels();
  EXPECT_EQ(labels, Strings({"-5", "-4", "-3", "-2", "-1", "0", "1", "2", "3", "4", "5"}));
  // Non-negative labels start after the room of a minus sign.
  EXPECT_EQ(canvas.Texts[5].x, canvas.Texts[0].x + 5);
}

TEST(Scale, ChangingEitherEndRecomputes) {
  TFixedCanvas canvas;
  TScaleBase scale(0, 10, false, &canvas, 300);
  scale.Recompute();
  scale.SetRange(0, 6.28);
  canvas.Texts.clear();
  scale.Draw(0, 0);
  EXPECT_EQ(scale.Max(), 6.28);
  EXPECT_EQ(canvas.Labels(), Strings({"0", "1", "2", "3", "4", "5", "6"}));
  scale.SetRange(-1, 6.28);
  canvas.Texts.clear();
  scale.Draw(0, 0);
  EXPECT_EQ(canvas.Labels().front(), "-1");
}

TEST(Scale, AxesThatCannotBeDrawnShowNothing) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double min, max;
    int length;
    bool vertical;
  } cases[] = {
      {"shorter than one label", 0, 10, 10, false},
      {"lower than one label", 0, 10, 10, true},
      {"no length", 0, 10, 0, false},
      {"negative length", 0, 10, -40, true},
      // Step 0.2 fits, but 1e16 + 0.1 is 1e16.
      {"too narrow for its step", 1e16, 1e16 + 2, 300, true},
      {"too narrow for a double", 0, 1e-320, 300, false},
      {"wider than the largest double", -1e308, 1e308, 300, false},
      {"infinite", 0, inf, 300, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFixedCanvas canvas;
    TScaleBase scale(0, 10, c.vertical, &canvas, 300);
    scale.Recompute();
    ASSERT_EQ(scale.TickCount(), 11);
    scale.SetRange(c.min, c.max);
    scale.SetLength(c.length);
    scale.Draw(0, 0);
    EXPECT_FALSE(scale.Drawable());
    EXPECT_TRUE(canvas.Texts.empty());
    EXPECT_EQ(scale.MinorCount(), 0);
    EXPECT_TRUE(std::isfinite(scale.Factor()));
    EXPECT_TRUE(std::isfinite(scale.Offset()));
  }
  // An axis shorter than a label keeps the range as its step and no ticks of the earlier range.
  TFixedCanvas canvas;
  TScaleBase scale(0, 10, false, &canvas, 300);
  scale.Recompute();
  scale.SetLength(10);
  scale.Recompute();
  EXPECT_DOUBLE_EQ(scale.Step(), 10);
  EXPECT_EQ(scale.TickCount(), 0);
  // Back at full length it draws again.
  scale.SetLength(300);
  scale.Draw(0, 0);
  EXPECT_EQ(canvas.Texts.size(), 11u);
}

TEST(Scale, TickAndLabelCountsStayBounded) {
  const double ranges[][2] = {{0, 1e308},       {-1.7e308, 0},     {1e300, 1.0000001e300},
                              {0, 1e-320},      {-1e-310, 1e-310}, {1e15, 1e15 + 1},
                              {-3e-5, 7e-300},  {0, 4.9e-324},     {1e16, 1e16 + 2}};
  for (const auto& r : ranges) {
    for (int length : {1, 7, 300, 100000}) {
      for (bool vertical : {false, true}) {
        SCOPED_TRACE(testing::Message() << r[0] << ".." << r[1] << " on " << length);
        TFixedCanvas canvas;
        TScaleBase scale(r[0], r[1], vertical, &canvas, length, "t");
        scale.Draw(0, 0);
        EXPECT_LE(scale.TickCount(), length);
        EXPECT_LE(scale.MinorCount(), 5 * length + 10);
        EXPECT_LE(canvas.Texts.size(), 3u * length + 1);
        if (scale.Drawable()) {
          EXPECT_TRUE(std::isfinite(scale.Factor()));
          EXPECT_NE(scale.Factor(), 0);
        }
      }
    }
  }
}

TEST(Scale, FixedNotationIgnoresTheLocale) {
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  struct Case {
    double v;
    int decimals;
    const char* text;
  } cases[] = {
      {0, 0, "0"},           {-0.0, 1, "0.0"},       {1.25, 1, "1.3"},
      {-1.25, 1, "-1.3"},    {0.1 + 0.2, 1, "0.3"},  {3 * 0.1, 3, "0.300"},
      {-0.00001, 2, "0.00"}, {12345.678, 2, "12345.68"}, {9.999, 2, "10.00"},
      {0.5, 0, "1"},         {0.001, 4, "0.0010"},   {123, 0, "123"},
      {-1e-5 / 1e-5, 2, "-1.00"}, {1e15, 0, "1E+15"}, {-2.5e20, 3, "-2.5E+20"},
      {0.0004, 3, "0.000"},  {0.0005, 3, "0.001"},   {999999.9996, 3, "1000000.000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFixed(c.v, c.decimals), c.text) << c.v << " with " << c.decimals;
  }
  std::setlocale(LC_NUMERIC, "C");
}

TEST(Scale, HelpersAtTheirEdges) {
  EXPECT_EQ(FloorFix(2.999999999), 3);
  EXPECT_EQ(FloorFix(2.99), 2);
  EXPECT_EQ(FloorFix(-0.5), -1);
  EXPECT_EQ(Log10Abs(-1000), 3);
  EXPECT_EQ(Log10Abs(0), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(TruncInt(std::nan("")), 0);
  EXPECT_EQ(TruncInt(1e300), std::numeric_limits<int>::max());
  EXPECT_EQ(TruncInt(-1e300), std::numeric_limits<int>::min());
  EXPECT_EQ(TruncInt(-2.9), -2);
}

TEST(Pow10, NearestDoubleOfEachPower) {
  // The compiler reads these literals with correct rounding.
  struct Case {
    int n;
    double v;
  } cases[] = {{0, 1},         {1, 10},       {-1, 0.1},       {-2, 0.01},
               {-3, 0.001},    {-5, 1e-5},    {22, 1e22},      {23, 1e23},
               {-22, 1e-22},   {-23, 1e-23},  {100, 1e100},    {-100, 1e-100},
               {308, 1e308},   {-307, 1e-307}, {-308, 1e-308}, {-323, 1e-323},
               {-324, 0},      {-5000, 0}};
  for (const Case& c : cases) EXPECT_EQ(Pow10(c.n), c.v) << c.n;
  EXPECT_EQ(Pow10(309), std::numeric_limits<double>::infinity());
  EXPECT_EQ(Pow10(5000), std::numeric_limits<double>::infinity());
}

}  // namespace
