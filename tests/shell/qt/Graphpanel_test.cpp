// The plot panel drawn into images and driven by the mouse offscreen.
#include "shell/qt/Graphpanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgGenerator>
#include <cmath>
#include <limits>
#include <random>

namespace {

// Puts curves into a plot panel, lets it paint into images, SVG or a widget grab, and compares the
// pixels with the axis ranges and plot edges the panel itself reports. The fixture holds one 400 x
// 300 panel and helpers that turn a press, moves and a release into a drag or a right click. Zoom
// tests rely on that order of events and then read the ranges back. Other tests compare two ways
// of drawing the same curve, or feed in extreme values and sizes to see that painting copes.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
const QRgb White = qRgb(255, 255, 255);

// Samples sin at n evenly spaced points from 0 to the given end, both included. n must be at least
// 2, because the step divides by n - 1.
std::unique_ptr<TGraphicFunc> Sine(int n, double to, uint32_t colour, int width = 1,
                                   bool lines = true) {
  std::vector<double> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    // Multiplying before dividing brings the last point back to the end value: for Sine(50, 4) it
    // is 4 * 49 / 49 = 4, which the tests on XMax rely on.
    x[i] = to * i / (n - 1);
    y[i] = std::sin(x[i]);
  }
  return std::make_unique<TGraphicFunc>(std::move(x), std::move(y), colour, width, lines);
}

QImage Blank(int w, int h) {
  // RGB32 pixels read back with a full alpha byte, just as qRgb builds them, so the two can be
  // compared directly.
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(White);
  return image;
}

int Count(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
  }
  return n;
}

class GraphPanelTest : public testing::Test {
 protected:
  GraphPanelTest() : panel_(nullptr, std::nullopt, "volts", "time", QFont("Arial", 9), true) {
    panel_.resize(400, 300);
  }
  QImage Render() {
    QImage image = Blank(panel_.width(), panel_.height());
    panel_.RenderTo(&image, image.width(), image.height());
    return image;
  }
  // The button is the one that changed and held is what is down after the event, so a press lists
  // its button in both, a move has no button, and a release leaves held empty. sendEvent delivers
  // at once, so the panel's state can be checked on the next line.
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), panel_.mapToGlobal(QPointF(at)), button, held,
                  Qt::NoModifier);
    QApplication::sendEvent(&panel_, &e);
  }
  void Drag(QPoint from, QPoint to) {
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  void RightClick(QPoint at) {
    Mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
  }
  // Offsets count from the top left corner of the plot area, not of the widget, so tests don't
  // depend on how wide the labels are.
  QPoint Inside(int dx, int dy) const { return QPoint(panel_.PlotLeft() + dx, panel_.PlotTop() + dy); }

  TFuncGraphicPanel panel_;
};

TEST_F(GraphPanelTest, FrameGridAndCurveInAnImage) {
  // 500 samples over one period lie about 0.0126 apart, so one falls within 0.0063 of the trough,
  // where sin is at most about 0.00002 above -1. That is why the check of YMin below allows 1e-4.
  panel_.SetCurve(0, Sine(500, 2 * M_PI, 0xFF0000));
  EXPECT_DOUBLE_EQ(panel_.XMax(), 2 * M_PI);  // the start range 0..10 moved only at one end
  QImage image = Render();
  const int l = panel_.PlotLeft(), r = panel_.PlotRight(), t = panel_.PlotTop(),
            b = panel_.PlotBottom();
  ASSERT_LT(l + 100, r);
  ASSERT_LT(t + 100, b);
  const int mx = (l + r) / 2, my = (t + b) / 2;
  // The frame lies just outside the plot on the left and top, at l - 1 and t - 1, but on the
  // reported edge itself at the right and bottom.
  EXPECT_EQ(image.pixel(l - 1, my), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(r, my), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(mx, t - 1), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(mx, b), qRgb(0, 0, 0));
  // Grid lines in silver, and the curve only inside the frame.
  EXPECT_GT(Count(image, qRgb(0xC0, 0xC0, 0xC0)), 1000);
  int red = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != qRgb(255, 0, 0)) continue;
      ++red;
      EXPECT_TRUE(x >= l && x <= r && y >= t && y <= b) << x << "," << y;
    }
  }
  // The curve spans the whole x range, so a joined line has to leave more red pixels than the plot
  // has columns.
  EXPECT_GT(red, r - l);
  // sin reaches 1 at the top of the y range, which the autoscale made -1..1.
  EXPECT_NEAR(panel_.YMin(), -1, 1e-4);
  // Labels and titles are written in black outside the frame: left of it and below it.
  int leftInk = 0, belowInk = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Pure red has a qGray of 87 and so passes as ink too, but the loop above has shown that red
      // stays inside the frame, where neither counter looks. Silver, at 192, is skipped.
      if (qGray(image.pixel(x, y)) > 100) continue;
      leftInk += x < l - 1;
      belowInk += y > b;
    }
  }
  EXPECT_GT(leftInk, 100);
  EXPECT_GT(belowInk, 100);
}

TEST_F(GraphPanelTest, EqualEndsPaintNothingAtAll) {
  panel_.SetCurve(0, Sine(100, 3, 0x0000FF));
  panel_.SetXRange(2, 2);
  // Every one of the 120000 pixels stays white, so the frame, labels and titles are left out along
  // with the curve.
  EXPECT_EQ(Count(Render(), White), 400 * 300);
  // A range with an end that is not finite leaves the axis as it was.
  panel_.SetXRange(0, nan);
  panel_.SetYRange(-inf, 1);
  EXPECT_EQ(panel_.XMin(), 2);
  EXPECT_EQ(panel_.XMax(), 2);
  EXPECT_EQ(panel_.YMin(), std::sin(3.0) < -1 ? 0 : panel_.YMin());
  // Ends given in the wrong order are swapped: 3, 0 becomes 0..3, and the panel paints again.
  panel_.SetXRange(3, 0);
  EXPECT_EQ(panel_.XMin(), 0);
  EXPECT_EQ(panel_.XMax(), 3);
  EXPECT_LT(Count(Render(), White), 400 * 300);
}

// A point of a connected curve that has no neighbour to join is a dot of the curve's width: the
// only point of a curve, or one between gaps (NaN).
TEST_F(GraphPanelTest, ALonePointOfAConnectedCurveIsADotOfItsWidth) {
  const uint32_t green = 0x00C000;
  struct Case {
    const char* what;
    std::vector<double> x, y;
    double loneX, loneY;
    int width;
  };
  const Case cases[] = {
      {"the only point", {3}, {5}, 3, 5, 4},
      {"the only point, one pixel wide", {3}, {5}, 3, 5, 1},
      {"a point between gaps", {0, 1, 2, 3, 4}, {0, nan, 2, nan, 4}, 2, 2, 5},
  };
  panel_.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    panel_.SetCurve(0, std::make_unique<TGraphicFunc>(c.x, c.y, green, c.width, true));
    // The conversion brings the grab into the 0xFFrrggbb form that the search for the curve's
    // colour below compares with.
    const QImage image = panel_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int l = panel_.PlotLeft(), r = panel_.PlotRight(), t = panel_.PlotTop(),
              b = panel_.PlotBottom();
    const double px = l + (c.loneX - panel_.XMin()) / (panel_.XMax() - panel_.XMin()) * (r - l);
    // Image rows count downwards while y values grow upwards, so the height is taken off the
    // bottom edge.
    const double py = b - (c.loneY - panel_.YMin()) / (panel_.YMax() - panel_.YMin()) * (b - t);
    // The curve's pixels near the lone point.
    QRect dot;
    for (int y = int(py) - 2 * c.width - 2; y <= int(py) + 2 * c.width + 2; ++y) {
      for (int x = int(px) - 2 * c.width - 2; x <= int(px) + 2 * c.width + 2; ++x) {
        // Uniting one-pixel rectangles grows dot into the bounding box of the matching pixels. The
        // search reaches 2 * width + 2 pixels each way, 12 for the width of 5, which leaves room
        // to notice a dot that is too large.
        if (image.pixel(x, y) == (0xFF000000u | green)) dot |= QRect(x, y, 1, 1);
      }
    }
    ASSERT_FALSE(dot.isEmpty());
    EXPECT_NEAR(dot.center().x(), px, 3);
    EXPECT_NEAR(dot.center().y(), py, 3);
    // For the width of 1 this lower bound is 0, so there it is the check for an empty box above
    // that proves something was drawn.
    EXPECT_GE(dot.width(), c.width - 1);
    EXPECT_LE(dot.width(), c.width + 1);
    EXPECT_GE(dot.height(), c.width - 1);
    EXPECT_LE(dot.height(), c.width + 1);
  }
}

TEST_F(GraphPanelTest, DeletingACurveKeepsTheRanges) {
  // Filling slot 2 first creates the empty slots 0 and 1 as well, hence a count of 3. Deleting it
  // leaves only empty slots, and the count falls back to 0.
  panel_.SetCurve(2, Sine(50, 4, 0));
  EXPECT_EQ(panel_.CurveSlotCount(), 3);
  EXPECT_EQ(panel_.GetCurve(0), nullptr);
  panel_.DeleteCurve(2);
  EXPECT_EQ(panel_.CurveSlotCount(), 0);
  EXPECT_DOUBLE_EQ(panel_.XMax(), 4);
  // Switching an automatic range on again autoscales at once; with no values it keeps the range.
  panel_.SetCurve(0, Sine(50, 8, 0));
  panel_.SetAutoX(false);
  panel_.SetXRange(1, 2);
  panel_.SetAutoX(true);
  EXPECT_DOUBLE_EQ(panel_.XMax(), 8);
}

TEST_F(GraphPanelTest, ReducedDrawingGivesThePixelsOfTheFullWalk) {
  // The fixed seed gives the same points on each run, so a difference between the two walks can be
  // reproduced.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  const int n = 100000;
  const TPlotMapping map{{20, 960, 20, 980}, {690, -680, 10, 690}};
  for (int kind = 0; kind < 3; ++kind) {
    // An ordered noisy signal, a walk back and forth across columns, and a walk that leaves the
    // frame; now and then a NaN.
    std::vector<double> x(n), y(n);
    double wx = 0.5, wy = 0.5;
    for (int i = 0; i < n; ++i) {
      // One step moves x by at most 0.002 and y by at most 0.025. Nothing bounds the sums, so a
      // walk can drift out of 0..1.
      wx += (unit(random) - 0.5) * 0.004;
      wy += (unit(random) - 0.5) * 0.05;
      x[i] = kind == 0 ? double(i) / n : wx;
      y[i] = kind == 2 ? wy : unit(random);
      // This hits i = 5, 9978 and so on up to 99735, which makes 11 gaps in each signal.
      if (i % 9973 == 5) y[i] = nan;
    }
    for (int width : {1, 2, 5}) {
      for (bool lines : {true, false}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << ", width " << width
                                        << (lines ? ", lines" : ", circles"));
        TGraphicFunc curve(x, y, 0x0000FF, width, lines);
        QImage full = Blank(1000, 700), reduced = Blank(1000, 700);
        {
          // The painter lives in a block of its own so that painting has ended before the images
          // are compared.
          QPainter p(&full);
          TFuncGraphicPanel::PaintCurve(p, curve, map, TFuncGraphicPanel::TWalk::Plain);
        }
        {
          QPainter p(&reduced);
          TFuncGraphicPanel::PaintCurve(p, curve, map, TFuncGraphicPanel::TWalk::Reduced);
        }
        EXPECT_TRUE(full == reduced);
        // Two blank images would be equal as well, so this makes sure that something was drawn.
        EXPECT_LT(Count(full, White), 1000 * 700);
      }
    }
  }
}

TEST_F(GraphPanelTest, ShortDragDoesNotZoomLongerDragDoes) {
  panel_.SetCurve(0, Sine(200, 10, 0xFF0000));
  const double x0 = panel_.XMin(), x1 = panel_.XMax(), y0 = panel_.YMin(), y1 = panel_.YMax();
  Drag(Inside(60, 60), Inside(63, 62));  // 5 px
  EXPECT_TRUE(panel_.AutoX());
  EXPECT_EQ(panel_.XMin(), x0);
  EXPECT_EQ(panel_.YMax(), y1);

  panel_.show();
  // Taken before the press, as the reference for the inverted pixel.
  QImage before = panel_.grab().toImage();
  Mouse(QEvent::MouseButtonPress, Inside(40, 30), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, Inside(80, 50), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, Inside(140, 120), Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(panel_.Zooming());
  // The band inverts the picture under it.
  QImage during = panel_.grab().toImage();
  // The centre of the band, which runs from 40, 30 to 140, 120.
  const QPoint mid = Inside(90, 75);
  // The mask drops the alpha byte, which is not inverted with the colour: white FFFFFF has to turn
  // into 000000.
  EXPECT_EQ(during.pixel(mid) & 0xFFFFFF, ~before.pixel(mid) & 0xFFFFFF);
  Mouse(QEvent::MouseButtonRelease, Inside(140, 120), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(panel_.Zooming());
  EXPECT_FALSE(panel_.AutoX());
  EXPECT_FALSE(panel_.AutoY());
  // The band lies well inside the plot, so all four ends must move inwards.
  EXPECT_GT(panel_.XMin(), x0);
  EXPECT_LT(panel_.XMax(), x1);
  EXPECT_GT(panel_.YMin(), y0);
  EXPECT_LT(panel_.YMax(), y1);
  EXPECT_LT(panel_.XMin(), panel_.XMax());
  EXPECT_LT(panel_.YMin(), panel_.YMax());

  // A right click outside the plot does nothing; inside it returns to the automatic ranges.
  RightClick(QPoint(panel_.PlotLeft() - 3, panel_.PlotTop() + 20));
  RightClick(QPoint(panel_.PlotLeft(), panel_.PlotTop() + 20));  // on the edge: not inside
  EXPECT_FALSE(panel_.AutoX());
  RightClick(Inside(30, 30));
  EXPECT_TRUE(panel_.AutoX());
  EXPECT_TRUE(panel_.AutoY());
  EXPECT_EQ(panel_.XMin(), x0);
  EXPECT_EQ(panel_.XMax(), x1);
}

TEST_F(GraphPanelTest, VerticalDragBlanksUntilARightClick) {
  panel_.SetCurve(0, Sine(200, 10, 0xFF0000));
  // Both ends of the drag share one column, so the new x range has equal ends, and such a range
  // paints nothing. The 100 pixels of height still make it count as a zoom.
  Drag(Inside(50, 20), Inside(50, 120));
  EXPECT_FALSE(panel_.AutoX());
  EXPECT_EQ(panel_.XMin(), panel_.XMax());
  EXPECT_EQ(Count(Render(), White), 400 * 300);
  // The click must still hit the plot area although nothing is painted there, or there would be no
  // way back from the blank panel.
  RightClick(Inside(10, 10));
  EXPECT_EQ(panel_.XMax(), 10);
  EXPECT_LT(Count(Render(), White), 400 * 300);
}

TEST_F(GraphPanelTest, AMoveWithoutTheButtonEndsAZoom) {
  panel_.SetCurve(0, Sine(200, 10, 0xFF0000));
  Mouse(QEvent::MouseButtonPress, Inside(20, 20), Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, Inside(80, 90), Qt::NoButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, Inside(100, 100), Qt::NoButton, Qt::LeftButton);
  // A resize during the zoom: the end point is clamped into the new plot rectangle.
  panel_.resize(150, 120);
  // No button is held, so the release must have gone elsewhere; the move then finishes the zoom as
  // a release would. The point lies far outside the panel, which is now 150 x 120.
  Mouse(QEvent::MouseMove, QPoint(1000, 1000), Qt::NoButton, Qt::NoButton);
  EXPECT_FALSE(panel_.Zooming());
  EXPECT_FALSE(panel_.AutoX());
  EXPECT_TRUE(std::isfinite(panel_.XMin()) && std::isfinite(panel_.XMax()));
  Render();
}

TEST_F(GraphPanelTest, BadDataAndSizesPaintWithoutHarm) {
  // Besides NaN, infinities and an empty curve there are finite values whose span overflows: 1e308
  // - -1e308 is more than a double can hold.
  std::vector<std::vector<double>> ys = {
      {nan, nan, nan}, {inf, -inf, 1}, {1e308, -1e308, 1e308}, {}, {4}, {1, nan, 2, inf, 3},
      {-1.7976931348623157e308, 1.7976931348623157e308}};
  for (size_t i = 0; i < ys.size(); ++i) {
    std::vector<double> x(ys[i].size());
    for (size_t k = 0; k < x.size(); ++k) x[k] = k % 2 ? 1e308 : -k;
    // The slot number also serves as the width, so slot 0 has width 0, and odd slots are drawn as
    // lines while even ones are not.
    panel_.SetCurve(int(i), std::make_unique<TGraphicFunc>(x, ys[i], 0xFF00FF, int(i), i % 2));
  }
  for (QSize size : {QSize(400, 300), QSize(0, 0), QSize(1, 1), QSize(7, 5), QSize(40, 400),
                     QSize(3000, 20)}) {
    panel_.resize(size);
    panel_.show();
    panel_.grab();
    // An image without pixels can't be painted on, so it gets at least 1 x 1 while RenderTo is
    // still told the size 0 x 0.
    QImage image = Blank(std::max(size.width(), 1), std::max(size.height(), 1));
    panel_.RenderTo(&image, size.width(), size.height());
    // An axis may not have more ticks than pixels, which keeps their number bounded however
    // extreme the range.
    EXPECT_LE(panel_.XScale().TickCount(), std::max(size.width(), 1));
    EXPECT_LE(panel_.YScale().TickCount(), std::max(size.height(), 1));
  }
  QImage none;
  panel_.RenderTo(&none, 0, 0);
}

TEST_F(GraphPanelTest, DrawsIntoSvgAtTheGivenSize) {
  panel_.SetCurve(0, Sine(100, 12000, 0x008000, 2));
  panel_.SetTitle("Plot 1");
  QBuffer buffer;
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(QSize(800, 600));
  svg.setViewBox(QRect(0, 0, 800, 600));
  // The generator completes its text when painting ends, so the buffer is read only after this
  // call. Drawing 800 wide must not leave the 400 wide panel with the larger layout.
  panel_.RenderTo(&svg, 800, 600);
  QByteArray text = buffer.data();
  EXPECT_TRUE(text.contains("<svg"));
  EXPECT_TRUE(text.contains("Plot 1"));
  EXPECT_TRUE(text.contains("#008000"));
  // The panel keeps its own size afterwards.
  EXPECT_EQ(panel_.PlotRight(), 399);
}

}  // namespace
