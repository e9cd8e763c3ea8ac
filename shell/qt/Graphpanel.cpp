/*
 * Draws a plot with its scales, grid and curves, and turns mouse drags into zooms. Relayout
 * measures the scales and fixes the plot rectangle, on which painting, the mouse and the data
 * mapping all rely, so anything that changes a size, title or range must pass through it. On
 * screen the drawing is kept in a pixmap, with the zoom band laid over it; RenderTo runs the same
 * layout and painting on another device and then returns to the widget. The derived panel owns the
 * curves and ranges: a new curve or range goes to the scales, then through Relayout to a repaint.
 */
#include "shell/qt/Graphpanel.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QLine>
#include <QtMath>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/qt/Ansitext.h"

namespace {

const QColor GridColour(0xC0, 0xC0, 0xC0);
constexpr int MajorTick = 4;  // pixels
constexpr int MinorTick = 2;
constexpr int ZoomThreshold = 5;  // a drag must go further (|dx| + |dy|) to zoom

// Inclusive runs of pixels along one column or row; nothing for an empty run.
void VerticalRun(QPainter& p, int x, int y1, int y2) {
  if (y1 <= y2) p.drawLine(x, y1, x, y2);
}
void HorizontalRun(QPainter& p, int y, int x1, int x2) {
  if (x1 <= x2) p.drawLine(x1, y, x2, y);
}

// The pixel of each tick of a scale, for those inside [lo, hi].
template <typename Visit>
void ForEachTick(double first, double step, int count, double base, double factor, int lo, int hi,
                 Visit visit) {
  // Each tick is computed from its index rather than by adding the step again and again, so
  // rounding errors do not pile up: first 2 and step 0.5 give 2, 2.5, 3.
  TAxisMap map{base, factor, lo, hi};
  for (int i = 0; i < count; ++i) {
    int pixel;
    bool outside = false;
    if (map.Map(i * step + first, pixel, outside) && !outside) visit(pixel);
  }
}

// Takes the bytes from high to low as red, green and blue: 0xA6CAF0 gives 166, 202, 240.
QColor ColourOf(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Draws the segments of a polyline, each on its own, so that a segment covers the same pixels
// whatever came before it: fewer segments through the same points then cover the same pixels.
// A polyline of one point has no segment: it is a dot of the pen's width, so that it is seen.
struct TPolylineSink {
  explicit TPolylineSink(QPainter& p) : painter(p) {}
  QPainter& painter;
  // Segments wait here until Break hands them to the painter in one call.
  std::vector<QLine> lines;
  int points = 0;  // of the polyline being walked
  QPoint last;
  void Add(int x, int y) {
    QPoint p(x, y);
    if (points > 0) lines.emplace_back(last, p);
    last = p;
    ++points;
  }
  // Must follow the last point of a polyline, since Add draws nothing. Three points give two
  // segments, one point gives the dot, and no points draw nothing. Clearing both members keeps the
  // next polyline from being joined to this one.
  void Break() {
    if (points == 1) painter.drawPoint(last);
    if (!lines.empty()) painter.drawLines(lines.data(), int(lines.size()));
    lines.clear();
    points = 0;
  }
};

struct TCircleSink {
  QPainter& painter;
  int r;
  void Add(int x, int y) { painter.drawEllipse(QPoint(x, y), r, r); }
};

}  // namespace

TQtScaleCanvas::TQtScaleCanvas(const QFont& font, QPaintDevice* device)
    : normal_(font), small_(font), device_(device) {
  // A font set in pixels has no point size (pointSizeF() is -1), so the small font is made in the
  // unit the font was given in: 9 points become 8. A size of 1 or less is kept.
  if (font.pointSizeF() > 1) {
    small_.setPointSizeF(font.pointSizeF() - 1);
  } else if (font.pixelSize() > 1) {
    small_.setPixelSize(font.pixelSize() - 1);
  }
}

void TQtScaleCanvas::SelectFont(TFont font) { selected_ = font; }

int TQtScaleCanvas::TextWidth(const std::string& text) {
  // Measured with the metrics of the target device, so that a printer's resolution counts. Rotated
  // text uses the normal font and gives its length along the line.
  QFontMetricsF metrics(selected_ == FontSmall ? small_ : normal_, device_);
  return qRound(metrics.horizontalAdvance(FromAnsi(text)));
}

int TQtScaleCanvas::TextHeight(const std::string&) {
  QFontMetricsF metrics(selected_ == FontSmall ? small_ : normal_, device_);
  // The height is that of a line in the font, whatever the text, and is rounded up so that no row
  // is cut off.
  return qCeil(metrics.height());
}

void TQtScaleCanvas::TextOut(int x, int y, const std::string& text) {
  // Painter is set only while painting; without it the canvas can still measure.
  if (!Painter) return;
  const QFont& font = selected_ == FontSmall ? small_ : normal_;
  Painter->setFont(font);
  // x and y name the top left corner, but drawText wants the baseline, which lies one ascent
  // lower.
  double ascent = QFontMetricsF(font, device_).ascent();
  if (selected_ == FontRotated) {
    Painter->save();
    // After the quarter turn the text runs upwards from y, and its ascent extends to the right of
    // x. save and restore keep the turn from affecting later drawing.
    Painter->translate(x, y);
    Painter->rotate(-90);
    Painter->drawText(QPointF(0, ascent), FromAnsi(text));
    Painter->restore();
  } else {
    Painter->drawText(QPointF(x, y + ascent), FromAnsi(text));
  }
}

TGraphicPanel::TGraphicPanel(QWidget* parent, std::optional<std::string> title,
                             std::optional<std::string> yTitle, std::optional<std::string> xTitle,
                             const QFont& font)
    : QWidget(parent), font_(font), title_(std::move(title)) {
  // paintEvent covers the whole widget with its pixmap, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves without a button held end a zoom whose release was missed.
  setMouseTracking(true);
  setFont(font_);
  // The canvas comes before the scales, which are given a plain pointer to it, and the x scale
  // before the y scale, whose length depends on the room below.
  canvas_ = std::make_unique<TQtScaleCanvas>(font_, this);
  targetWidth_ = width();
  targetHeight_ = height();
  xScale_ = std::make_unique<TScaleBase>(-1.3e-5, 0, false, canvas_.get(), width(),
                                         std::move(xTitle));
  yScale_ = std::make_unique<TScaleBase>(-1.3e-5, 0, true, canvas_.get(),
                                         height() - xScale_->ExtentBelow(), std::move(yTitle));
  Relayout();
}

TGraphicPanel::~TGraphicPanel() = default;

void TGraphicPanel::SetTitle(std::optional<std::string> text) {
  // No title gives its line to the plot; an empty but present title still takes up a line.
  title_ = std::move(text);
  Relayout();
}

void TGraphicPanel::UseTarget(QPaintDevice* device, int width, int height) {
  // The assignment frees the old canvas, so both scales must be given the new one before they
  // measure again. The caller has to run Relayout afterwards.
  canvas_ = std::make_unique<TQtScaleCanvas>(font_, device);
  xScale_->SetCanvas(canvas_.get());
  yScale_->SetCanvas(canvas_.get());
  targetWidth_ = width;
  targetHeight_ = height;
}

void TGraphicPanel::Relayout() {
  // Measured on the target, so that gaps and title keep their proportion to the labels on a
  // printer or image of another resolution.
  canvas_->SelectFont(TScaleCanvas::FontNormal);
  th_ = canvas_->TextHeight("0");
  digitWidth_ = canvas_->TextWidth("0");
  // The gap follows the text height, so it grows with the device's resolution: a height of 15
  // gives 5.
  gap_ = th_ / 3;
  titleHeight_ = title_ ? th_ : 0;
  titleWidth_ = title_ ? canvas_->TextWidth(*title_) : 0;
  // During RenderTo the size comes from UseTarget and must not be replaced by the widget's.
  if (ownTarget_) {
    targetWidth_ = width();
    targetHeight_ = height();
  }
  // The order matters: the x scale's height fixes the y scale's length, and only the recomputed y
  // scale knows its thickness, which in turn fixes the x scale's length.
  const int xHeight = xScale_->ExtentBelow();
  yScale_->SetLength(targetHeight_ - xHeight - titleHeight_ - gap_);
  yScale_->Recompute();
  xScale_->SetLength(targetWidth_ - yScale_->Thickness() - digitWidth_);
  // Now rather than at the next paint: the mouse maps through it before a hidden panel paints.
  xScale_->Recompute();
  // For a target of 400 by 300 with a y scale 40 thick, a digit of 6, an x scale 30 high, a title
  // of 15 and a gap of 5, the plot covers columns 47 to 399 and rows 21 to 265, all inclusive.
  plotLeft_ = yScale_->Thickness() + digitWidth_ + 1;
  plotRight_ = targetWidth_ - 1;
  plotTop_ = titleHeight_ + gap_ + 1;
  plotBottom_ = targetHeight_ - xHeight - gap_;
  // A layout for another device leaves the pixmap on screen alone; RenderTo ends with one for the
  // widget.
  if (ownTarget_) Invalidate();
}

void TGraphicPanel::RenderTo(QPaintDevice* device, int width, int height) {
  // Borrows the panel's layout for the other device. Whether or not the painter could begin, the
  // steps after the block bring back the widget's canvas and sizes.
  ownTarget_ = false;
  UseTarget(device, width, height);
  Relayout();
  {
    QPainter painter;
    if (width > 0 && height > 0 && painter.begin(device)) {
      canvas_->Painter = &painter;
      Paint(painter);
      canvas_->Painter = nullptr;
    }
  }
  ownTarget_ = true;
  // this-> is needed because the parameters hide the widget's own width() and height().
  UseTarget(this, this->width(), this->height());
  Relayout();
}

TPlotMapping TGraphicPanel::Mapping() const {
  // Curves and zoom corners share this mapping, so a zoom starts from the values that the curves
  // show at those pixels.
  return TPlotMapping{{plotLeft_ + xScale_->Offset(), xScale_->Factor(), plotLeft_, plotRight_},
                      {plotTop_ + yScale_->Offset(), yScale_->Factor(), plotTop_, plotBottom_}};
}

void TGraphicPanel::Paint(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::NoBrush);
  if (title_) {
    canvas_->SelectFont(TScaleCanvas::FontNormal);
    canvas_->TextOut((targetWidth_ - titleWidth_) / 2, 0, *title_);
  }
  yScale_->Draw(1, plotTop_);
  xScale_->Draw(plotLeft_ - 1, plotBottom_ + gap_);
  // A panel too small for a plot rectangle still shows its title and scales.
  if (plotRight_ < plotLeft_ || plotBottom_ < plotTop_) return;
  // The frame lies just outside the plot rectangle on the left and top, on its last column and
  // row on the right and bottom; the ticks reach from the frame lines inwards.
  painter.drawRect(plotLeft_ - 1, plotTop_ - 1, plotRight_ - plotLeft_ + 1,
                   plotBottom_ - plotTop_ + 1);
  const QPen black(Qt::black, 1), grid(GridColour, 1);
  // The last row and column belong to the frame, so the ticks end one pixel before them.
  const int top = plotTop_, bottom = plotBottom_ - 1, left = plotLeft_, right = plotRight_ - 1;
  const TScaleBase& xs = *xScale_;
  if (xs.Drawable()) {
    const double base = plotLeft_ - 1 + xs.Offset();
    ForEachTick(xs.FirstTick(), xs.Step(), xs.TickCount(), base, xs.Factor(), left, right,
                [&](int px) {
                  // With top 21 and bottom 264 the black ticks cover rows 21 to 24 and 261 to 264,
                  // and the grid line rows 25 to 260. The pen is set anew for each tick because
                  // the grid line before it left the grey one.
                  painter.setPen(black);
                  VerticalRun(painter, px, bottom - MajorTick + 1, bottom);
                  VerticalRun(painter, px, top, top + MajorTick - 1);
                  painter.setPen(grid);
                  VerticalRun(painter, px, top + MajorTick, bottom - MajorTick);
                });
    // The last major tick left the grid pen, and the minor ticks are black.
    painter.setPen(black);
    ForEachTick(xs.FirstMinor(), xs.MinorStep(), xs.MinorCount(), base, xs.Factor(), left, right,
                [&](int px) {
                  VerticalRun(painter, px, bottom - MinorTick + 1, bottom);
                  VerticalRun(painter, px, top, top + MinorTick - 1);
                });
  }
  const TScaleBase& ys = *yScale_;
  if (ys.Drawable()) {
    const double base = plotTop_ + ys.Offset();
    // The same scheme turned by 90 degrees: ticks at the left and right edges with the grid line
    // between them.
    ForEachTick(ys.FirstTick(), ys.Step(), ys.TickCount(), base, ys.Factor(), top, bottom,
                [&](int py) {
                  painter.setPen(black);
                  HorizontalRun(painter, py, left, left + MajorTick - 1);
                  HorizontalRun(painter, py, right - MajorTick + 1, right);
                  painter.setPen(grid);
                  HorizontalRun(painter, py, left + MajorTick, right - MajorTick);
                });
    painter.setPen(black);
    ForEachTick(ys.FirstMinor(), ys.MinorStep(), ys.MinorCount(), base, ys.Factor(), top, bottom,
                [&](int py) {
                  HorizontalRun(painter, py, left, left + MinorTick - 1);
                  HorizontalRun(painter, py, right - MinorTick + 1, right);
                });
  }
  painter.setPen(black);
}

void TGraphicPanel::Invalidate() {
  // The drawing itself is out of date. Where only the zoom band moves, a plain update() is enough
  // and the pixmap is reused.
  cacheValid_ = false;
  update();
}

void TGraphicPanel::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  const qreal ratio = devicePixelRatioF();
  // Sizes are compared in device pixels, so a changed pixel ratio also forces a new drawing: 400
  // by 300 at ratio 2 needs 800 by 600.
  if (!cacheValid_ || cache_.size() != size() * ratio) {
    cache_ = QPixmap(size() * ratio);
    cache_.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, and Paint may return without drawing anything.
    cache_.fill(palette().color(QPalette::Base));
    QPainter painter(&cache_);
    canvas_->Painter = &painter;
    Paint(painter);
    canvas_->Painter = nullptr;
    cacheValid_ = true;
  }
  QPainter painter(this);
  painter.drawPixmap(0, 0, cache_);
  // The band is painted on the widget and not into the pixmap, so moving it needs no new drawing
  // of the curves.
  if (zooming_ && zoomEnd_ != zoomStart_) {
    // The band inverts what lies under it.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.fillRect(QRect(zoomStart_, zoomEnd_).normalized(), Qt::black);
  }
}

void TGraphicPanel::resizeEvent(QResizeEvent*) { Relayout(); }

QPoint TGraphicPanel::ClampToPlot(QPoint p) const {
  // std::clamp is undefined when the lower bound exceeds the upper one, as happens in a panel
  // without a plot rectangle.
  if (plotRight_ < plotLeft_ || plotBottom_ < plotTop_) return QPoint(plotLeft_, plotTop_);
  return QPoint(std::clamp(p.x(), plotLeft_, plotRight_), std::clamp(p.y(), plotTop_, plotBottom_));
}

void TGraphicPanel::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    // A press only notes the corner; the zoom begins in mouseMoveEvent once the drag is long
    // enough.
    zoomStart_ = ClampToPlot(at);
  } else if (event->button() == Qt::RightButton && OnRightClick) {
    OnRightClick(at.x(), at.y());
  }
}

void TGraphicPanel::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (!(event->buttons() & Qt::LeftButton)) {
    // The button is up although a zoom is still open, so the release never arrived; the zoom ends
    // at the present position.
    if (zooming_) FinishZoom(at);
    return;
  }
  const QPoint end = ClampToPlot(at);
  if (zooming_) {
    zoomEnd_ = end;
    update();
  } else if (ZoomEnabled &&
             std::abs(zoomStart_.x() - end.x()) + std::abs(zoomStart_.y() - end.y()) >
                 ZoomThreshold) {
    zooming_ = true;
    zoomEnd_ = zoomStart_;
  }
}

void TGraphicPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && zooming_) FinishZoom(event->position().toPoint());
}

void TGraphicPanel::FinishZoom(QPoint end) {
  // Cleared before the repaint, which then leaves out the band.
  zooming_ = false;
  zoomEnd_ = ClampToPlot(end);
  update();
  const TPlotMapping map = Mapping();
  // The drag may run in any direction: from 200, 50 to 100, 150 gives x1 = 100, x2 = 200, y1 = 150
  // and y2 = 50, so the first corner is the lower left one.
  const int x1 = std::min(zoomStart_.x(), zoomEnd_.x()), x2 = std::max(zoomStart_.x(), zoomEnd_.x());
  const int y1 = std::max(zoomStart_.y(), zoomEnd_.y()), y2 = std::min(zoomStart_.y(), zoomEnd_.y());
  if (OnZoomRect) OnZoomRect(map.DataX(x1), map.DataY(y1), map.DataX(x2), map.DataY(y2));
}

TFuncGraphicPanel::TFuncGraphicPanel(QWidget* parent, std::optional<std::string> title,
                                     std::optional<std::string> yTitle,
                                     std::optional<std::string> xTitle, const QFont& font,
                                     bool zoomable)
    : TGraphicPanel(parent, std::move(title), std::move(yTitle), std::move(xTitle), font) {
  // The scales start with the panel's stored ranges, and the layout made by the base constructor
  // is renewed for them.
  XScale().SetRange(xMin_, xMax_);
  YScale().SetRange(yMin_, yMax_);
  Relayout();
  if (zoomable) {
    OnRightClick = [this](int x, int y) { RestoreAutoRange(x, y); };
    OnZoomRect = [this](double x1, double y1, double x2, double y2) { ZoomToRect(x1, y1, x2, y2); };
    ZoomEnabled = true;
  }
}

void TFuncGraphicPanel::SetCurve(int slot, std::unique_ptr<TGraphicFunc> curve) {
  curves_.Set(slot, std::move(curve));
  // Called with automatic ranges off as well: it then sets the stored ranges again, and its
  // Relayout brings the new curve to the screen.
  AutoScale();
}

void TFuncGraphicPanel::DeleteCurve(int slot) {
  // Only repaints; the ranges stay as they are, even automatic ones, until the next AutoScale.
  if (curves_.Delete(slot)) Invalidate();
}

void TFuncGraphicPanel::SetAutoX(bool on) { SwitchAuto(autoX_, on); }
void TFuncGraphicPanel::SetAutoY(bool on) { SwitchAuto(autoY_, on); }

void TFuncGraphicPanel::SwitchAuto(bool& flag, bool on) {
  // Only the change from off to on rescales. Setting a flag that is already on, or clearing it,
  // leaves the range alone.
  bool switchedOn = on && !flag;
  flag = on;
  if (switchedOn) AutoScale();
}

void TFuncGraphicPanel::SetXRange(double a, double b) { StoreRange(XScale(), xMin_, xMax_, a, b); }
void TFuncGraphicPanel::SetYRange(double a, double b) { StoreRange(YScale(), yMin_, yMax_, a, b); }

void TFuncGraphicPanel::StoreRange(TScaleBase& scale, double& min, double& max, double a,
                                   double b) {
  // One NaN or infinite end rejects the whole range, and the old one stays.
  if (!std::isfinite(a) || !std::isfinite(b)) return;
  // The ends may come in either order: 5 and -1 are stored as -1 to 5. The automatic flags are not
  // touched, so a caller that wants the range to last has to clear them, as ZoomToRect does.
  min = std::min(a, b);
  max = std::max(a, b);
  scale.SetRange(min, max);
  Relayout();
}

void TFuncGraphicPanel::AutoScale() {
  if (autoX_) {
    // When the curves yield no range, the axis keeps its last one.
    if (auto range = AutoRange(curves_, true)) {
      xMin_ = range->Min;
      xMax_ = range->Max;
    }
  }
  if (autoY_) {
    if (auto range = AutoRange(curves_, false)) {
      yMin_ = range->Min;
      yMax_ = range->Max;
    }
  }
  XScale().SetRange(xMin_, xMax_);
  YScale().SetRange(yMin_, yMax_);
  Relayout();
}

void TFuncGraphicPanel::ZoomToRect(double x1, double y1, double x2, double y2) {
  // Cleared first, so that the next curve's AutoScale does not undo the zoom.
  autoX_ = false;
  autoY_ = false;
  SetXRange(x1, x2);
  SetYRange(y1, y2);
}

void TFuncGraphicPanel::RestoreAutoRange(int x, int y) {
  // Only a click strictly inside the plot counts; one on the labels or the frame changes nothing.
  if (x > PlotLeft() && x < PlotRight() && y > PlotTop() && y < PlotBottom()) {
    autoX_ = true;
    autoY_ = true;
    AutoScale();
  }
}

void TFuncGraphicPanel::PaintCurve(QPainter& painter, const TGraphicFunc& curve,
                                   const TPlotMapping& map, TWalk walk) {
  const bool reduce = walk == TWalk::Reduced;
  // Points are circles with a thin outline, so their width goes into the radius instead: width 2
  // gives radius 1, width 5 gives 2 and width 6 gives 3.
  QPen pen(ColourOf(curve.Color), curve.Lines ? curve.Width : 1);
  if (pen.width() > 1) {
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  }
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  if (curve.Lines) {
    TPolylineSink sink(painter);
    WalkLines(curve, map, reduce, sink);
  } else {
    TCircleSink sink{painter, curve.Width < 4 ? 1 : curve.Width / 2};
    WalkPoints(curve, map, reduce, sink);
  }
}

void TFuncGraphicPanel::Paint(QPainter& painter) {
  // An empty range has no scale, so not even the axes are drawn; the pixmap then shows only its
  // background.
  if (xMax_ == xMin_ || yMax_ == yMin_) return;
  TGraphicPanel::Paint(painter);
  // Without ticks an axis has no mapping worth drawing on (too narrow, too wide or too short).
  if (!XScale().Drawable() || !YScale().Drawable()) return;
  if (PlotRight() < PlotLeft() || PlotBottom() < PlotTop()) return;
  const TPlotMapping map = Mapping();
  for (const auto& curve : curves_.All()) {
    // Slots without a curve hold null and are skipped. Later slots are painted over earlier ones.
    if (curve) PaintCurve(painter, *curve, map, TWalk::Reduced);
  }
  painter.setPen(QPen(Qt::black, 1));
}
