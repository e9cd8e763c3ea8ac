// The plot panel: curves in a black frame with a silver grid, an x axis below and a y axis to
// the left, automatic or fixed ranges, and a zoom to a rectangle dragged with the mouse. It also
// draws itself into any paint device of a given size (image, SVG, recording, printer).
#pragma once

#include <QFont>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/Plotcurves.h"
#include "shell/Scale.h"

class QPainter;
class QPaintDevice;

// The scales' text on a Qt paint device: fonts sized for that device, metrics from it.
class TQtScaleCanvas : public TScaleCanvas {
 public:
  TQtScaleCanvas(const QFont& font, QPaintDevice* device);
  void SelectFont(TFont font) override;
  int TextWidth(const std::string& text) override;
  int TextHeight(const std::string& text) override;
  void TextOut(int x, int y, const std::string& text) override;

  // Where TextOut writes; null while only measuring.
  QPainter* Painter = nullptr;

 private:
  QFont normal_, small_;
  TFont selected_ = FontNormal;
  QPaintDevice* device_;
};

class TGraphicPanel : public QWidget {
  Q_OBJECT
 public:
  // Titles are Windows-1252 texts; none for no title.
  TGraphicPanel(QWidget* parent, std::optional<std::string> title,
                std::optional<std::string> yTitle, std::optional<std::string> xTitle,
                const QFont& font);
  ~TGraphicPanel() override;

  void SetTitle(std::optional<std::string> text);
  const std::optional<std::string>& Title() const { return title_; }
  // Draws the panel into the device at that size (nothing fills the background), then goes
  // back to the panel's own size.
  void RenderTo(QPaintDevice* device, int width, int height);
  TScaleBase& XScale() { return *xScale_; }
  TScaleBase& YScale() { return *yScale_; }
  // Lays the panel out again after a change of an axis title, and repaints.
  void Relayout();

  int PlotLeft() const { return plotLeft_; }
  int PlotRight() const { return plotRight_; }
  int PlotTop() const { return plotTop_; }
  int PlotBottom() const { return plotBottom_; }
  bool Zooming() const { return zooming_; }

  // The right-click handler gets the point as clicked; the zoom handler the dragged rectangle
  // in data values (x1 < x2, y1 < y2).
  std::function<void(int x, int y)> OnRightClick;
  std::function<void(double x1, double y1, double x2, double y2)> OnZoomRect;
  bool ZoomEnabled = false;

 protected:
  // The frame, grid, ticks, labels and title on the target.
  virtual void Paint(QPainter& painter);
  // The mapping of data values to the target's pixels, from the two scales.
  TPlotMapping Mapping() const;
  // The cached picture must be drawn again.
  void Invalidate();

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void UseTarget(QPaintDevice* device, int width, int height);
  QPoint ClampToPlot(QPoint p) const;
  void FinishZoom(QPoint end);

  QFont font_;
  std::optional<std::string> title_;
  std::unique_ptr<TQtScaleCanvas> canvas_;  // of the target
  std::unique_ptr<TScaleBase> xScale_, yScale_;
  bool ownTarget_ = true;
  int targetWidth_ = 0, targetHeight_ = 0;
  int th_ = 0, digitWidth_ = 0, gap_ = 0, titleHeight_ = 0, titleWidth_ = 0;
  int plotLeft_ = 0, plotRight_ = 0, plotTop_ = 0, plotBottom_ = 0;

  QPixmap cache_;
  bool cacheValid_ = false;
  bool zooming_ = false;
  QPoint zoomStart_, zoomEnd_;
};

class TFuncGraphicPanel : public TGraphicPanel {
  Q_OBJECT
 public:
  // zoomable: a drag zooms to its rectangle, a right click inside the plot returns to the
  // automatic ranges.
  TFuncGraphicPanel(QWidget* parent, std::optional<std::string> title,
                    std::optional<std::string> yTitle, std::optional<std::string> xTitle,
                    const QFont& font, bool zoomable);

  // Takes the curve into the slot (freeing one there) and autoscales.
  void SetCurve(int slot, std::unique_ptr<TGraphicFunc> curve);
  // Empties the slot; the ranges stay.
  void DeleteCurve(int slot);
  TGraphicFunc* GetCurve(int slot) const { return curves_.Get(slot); }
  int CurveSlotCount() const { return curves_.Count(); }
  const TCurveSlots& Curves() const { return curves_; }
  // Repaints after a change of a curve's colour, width or lines.
  void CurvesChanged() { Invalidate(); }

  bool AutoX() const { return autoX_; }
  bool AutoY() const { return autoY_; }
  // Switching a flag on autoscales at once.
  void SetAutoX(bool on);
  void SetAutoY(bool on);
  // The smaller end becomes the minimum; an end that is not finite leaves the axis as it was.
  void SetXRange(double a, double b);
  void SetYRange(double a, double b);
  void AutoScale();
  double XMin() const { return xMin_; }
  double XMax() const { return xMax_; }
  double YMin() const { return yMin_; }
  double YMax() const { return yMax_; }

  void ZoomToRect(double x1, double y1, double x2, double y2);
  // Inside the plot rectangle (strictly): both automatic ranges on again.
  void RestoreAutoRange(int x, int y);

  enum class TWalk { Reduced, Plain };
  // Draws one curve; Plain visits every point, Reduced draws the same pixels from fewer.
  static void PaintCurve(QPainter& painter, const TGraphicFunc& curve, const TPlotMapping& map,
                         TWalk walk);

 protected:
  void Paint(QPainter& painter) override;

 private:
  void SwitchAuto(bool& flag, bool on);
  void StoreRange(TScaleBase& scale, double& min, double& max, double a, double b);

  TCurveSlots curves_;
  bool autoX_ = true, autoY_ = true;
  double xMin_ = 0, xMax_ = 10, yMin_ = 0, yMax_ = 10;
};
