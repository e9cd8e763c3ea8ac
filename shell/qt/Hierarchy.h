// The debugger's structure view: the program's node tree drawn one row per node, with the
// breakpoint gutter, the caret's highlight and the band on the node where the run stopped. It
// reads the tree, the rows and the flags from its debugger window (Debug.h).
#pragma once

#include <QBrush>
#include <QFont>

#include "shell/qt/D2dpanel.h"
#include "shell/Debugrows.h"

class QPainter;
class TDebugForm;

// The structure view: one row per node, 11 high, a gutter for breakpoints left of x 15.
class THierarchyPanel : public TD2DPanel {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 11;
  static constexpr int kGutter = 15;

  explicit THierarchyPanel(TDebugForm* form);
  ~THierarchyPanel() override;

  void CreateDeviceResources() override;
  void DiscardDeviceResources() override;
  void Render(bool fromThread) override;

  // Mouse positions in device-independent pixels.
  void MouseMove(int x, int y);
  void MouseDown(Qt::MouseButton button, int x, int y);

  // Draws every row of the tree instead of those in view (to compare against).
  bool FullWalk = false;
  float FScrollOffset = 0.0f;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void DrawConnectors(QPainter& p, const THierarchyRow& row, int r) const;
  void DrawLabel(QPainter& p, const THierarchyRow& row, double y, bool caret) const;
  double RowTop(int row) const { return kRowHeight * row + FScrollOffset; }

  TDebugForm* FForm;
  QFont FRowFormat;
  QBrush FBlue, FTranslucentBlue, FDarkGrey, FRed, FWhite;
};
