/*
 * Draws the node tree in layers and turns clicks on its rows into breakpoints or text selections.
 * Render takes the scroll position from the window's scroll bar and stores it as FScrollOffset;
 * RowTop and the mouse handlers use that same offset, so a click hits the row as last drawn.
 * Breakpoint flags, caret and stop nodes belong to the window, and Render ends by asking it to
 * scroll to those nodes.
 */
#include "shell/qt/Hierarchy.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/qt/Ansitext.h"
#include "shell/qt/Debug.h"

namespace {

constexpr int kRow = THierarchyPanel::kRowHeight;

// The left edge of a row's own drawing: the root's indentation is 16, each level adds 12.
double RowX2(const THierarchyRow& row) { return 16 + 12.0 * row.Level + 2; }

}  // namespace

THierarchyPanel::THierarchyPanel(TDebugForm* form) : TD2DPanel(form, false), FForm(form) {
  setObjectName("HierarchyPanel");
  // Moves have to arrive with no button held, so that the cursor can change over the gutter.
  setMouseTracking(true);
  FRowFormat = QFont("Verdana");
  FRowFormat.setPixelSize(10);
}

// Done here while the brushes and this class's overrides still exist; a virtual call from the
// base's destructor would no longer reach them.
THierarchyPanel::~THierarchyPanel() { DiscardRenderTarget(); }

void THierarchyPanel::CreateDeviceResources() {
  TD2DPanel::CreateDeviceResources();
  FBlue = QBrush(QColor(0, 0, 255));
  // Alpha 51 of 255 is 20 percent, so the label under the stop band stays readable.
  FTranslucentBlue = QBrush(QColor(0, 0, 255, 51));
  FDarkGrey = QBrush(QColor(32, 32, 32));
  FRed = QBrush(QColor(255, 0, 0));
  FWhite = QBrush(QColor(255, 255, 255));
}

void THierarchyPanel::DiscardDeviceResources() {
  FBlue = FTranslucentBlue = FDarkGrey = FRed = FWhite = QBrush();
  TD2DPanel::DiscardDeviceResources();
}

// Draws a bracket from the node up to row.Top and, for an operator, another down to row.Last.
// Example at level 0, offset 0, r = 3, Top = 1, Last = 5: x is 20.5, the upper line runs from y
// 17.5 to 38.5, the lower from 38.5 to 60.5, so they meet at the node. The horizontal ends at x 32
// and 31.5 reach the dot of a level 1 node, centred on 32.5.
void THierarchyPanel::DrawConnectors(QPainter& p, const THierarchyRow& row, int r) const {
  const double x = RowX2(row) + 2.5;
  const double y = RowTop(r);
  if (row.HasChildren) {
    const double top = RowTop(row.Top) + 6.5;
    p.drawLine(QPointF(x, top), QPointF(x, y + 5.5));
    p.drawLine(QPointF(x, top), QPointF(RowX2(row) + 14, top));
  }
  if (row.Operator && row.Last > r) {
    const double end = RowTop(row.Last) + kRow;
    p.drawLine(QPointF(x, y + kRow - 5.5), QPointF(x, end - 5.5));
    p.drawLine(QPointF(x, end - 4.5), QPointF(RowX2(row) + 13.5, end - 4.5));
  }
}

void THierarchyPanel::DrawLabel(QPainter& p, const THierarchyRow& row, double y, bool caret) const {
  const double x2 = RowX2(row);
  const QString text = FromAnsi(row.Caption);
  if (caret) {
    QFontMetricsF metrics(FRowFormat);
    // The highlight follows the text but stops at the 200 by 15 box the label is drawn in: a text
    // 250 wide is marked from x2 + 5 to x2 + 208.
    const double w = std::min(200.0, metrics.horizontalAdvance(text));
    const double h = std::min(15.0, metrics.height());
    p.fillRect(QRectF(QPointF(x2 + 5, y - 1), QPointF(x2 + 6 + w + 2, y + h + 2)),
               FTranslucentBlue);
    p.drawText(QRectF(x2 + 6, y, 200, 15), Qt::AlignLeft | Qt::AlignTop, text);
  } else {
    p.drawText(QRectF(QPointF(x2 + 6, y), QPointF(x2 + 200, y + 15)), Qt::AlignLeft | Qt::AlignTop,
               text);
  }
}

void THierarchyPanel::Render(bool) {
  QPainter& p = *FRenderTarget;
  p.fillRect(QRectF(0, 0, width(), height()), FWhite);
  p.setPen(QPen(FDarkGrey, 0.5));
  p.drawLine(QPointF(kGutter, 0), QPointF(kGutter, FDipHeight));
  if (!FForm->HasTree()) return;
  const int position = FForm->ScrollBar->value();
  // The scroll bar counts rows, not pixels: position 10 gives offset -110, which puts row 10 at y
  // 0.
  FScrollOffset = static_cast<float>(-kRow * position);
  const THierarchyRows& rows = FForm->FRows;
  int first = 0;
  int last = rows.Count() - 1;
  if (!FullWalk) {
    // A label reaches into the row below and its highlight one pixel into the row above.
    first = std::max(0, position - 2);
    // With 500 rows, position 10 and a height of 220, rows 8 to 32 are walked.
    last = std::min(last, position + FDipHeight / kRow + 2);
  }
  // Layer by layer, each in row order, so that the rows in view come out the same whichever
  // rows are drawn beside them.
  p.setPen(QPen(FBlue, 1.0));
  p.setBrush(Qt::NoBrush);
  // A connector can run to a row far from its own, so a node out of view may still have lines in
  // view; the plain range first to last would lose them.
  for (int r : rows.RowsReaching(first, last)) DrawConnectors(p, rows[r], r);
  p.setPen(Qt::NoPen);
  p.setBrush(FDefaultBrush);
  for (int r = first; r <= last; ++r) {
    if (!rows[r].HasChildren) continue;
    p.drawEllipse(QPointF(std::trunc(RowX2(rows[r])) + 2.5, std::trunc(RowTop(r)) + 6.5), 2.0,
                  2.0);
  }
  p.setBrush(FRed);
  const auto& flags = FForm->FBreakpointFlags;
  // The flags may be fewer than the rows; rows past their end get no mark.
  for (int r = first; r <= last && r < static_cast<int>(flags.size()); ++r) {
    if (flags[r] != 0) p.drawEllipse(QPointF(7.5, RowTop(r) + 5.5), 5.5, 5.5);
  }
  // -1 stands for no such node: it equals no drawn row and lies below first, so neither the
  // highlight nor the band appears.
  const int caretRow = FForm->FCaretAtom != nullptr ? rows.RowOf(FForm->FCaretAtom) : -1;
  const int stopRow = FForm->FStopAtom != nullptr ? rows.RowOf(FForm->FStopAtom) : -1;
  p.setFont(FRowFormat);
  p.setPen(QPen(FDefaultBrush, 1.0));
  for (int r = first; r <= last; ++r) DrawLabel(p, rows[r], RowTop(r), r == caretRow);
  // Comes after the labels, so the translucent band tints the text as well.
  if (stopRow >= first && stopRow <= last) {
    const double y = RowTop(stopRow);
    p.fillRect(QRectF(QPointF(kGutter, y + 0.5), QPointF(FDipWidth + 0.5, y + 12.5)),
               FTranslucentBlue);
    p.setPen(QPen(FBlue, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(QPointF(kGutter, y + 0.5), QPointF(FDipWidth - 0.5, y + 12.5)));
  }
  // The window scrolls to the caret's and the stop's rows, wherever they are, in row order.
  const int lower = std::min(caretRow, stopRow);
  // With only one of the two nodes, lower is -1 and upper is its row, so one scroll is made. With
  // both, the upper row is requested last. The frame just drawn keeps the position read above.
  const int upper = std::max(caretRow, stopRow);
  if (lower >= 0) FForm->ScrollToRow(lower);
  if (upper >= 0) FForm->ScrollToRow(upper);
}

void THierarchyPanel::MouseMove(int x, int y) {
  const bool overMarks =
      x < kGutter && y < FForm->FRows.Count() * kRow + static_cast<int>(FScrollOffset);
  setCursor(overMarks ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void THierarchyPanel::MouseDown(Qt::MouseButton button, int x, int y) {
  const int count = FForm->FRows.Count();
  if (button != Qt::LeftButton || !(y < count * kRow + FScrollOffset)) return;
  // While the program runs without being stopped, clicks do nothing, in the gutter or on the
  // labels.
  if (FForm->Host.IsRunning && FForm->Host.IsRunning() && !FForm->IsStopped()) return;
  // Undoes RowTop: at offset -110, y = 25 gives 135 / 11 = 12.27, hence row 12.
  const int row = static_cast<int>(std::trunc((y - FScrollOffset) / kRow));
  if (row < 0 || row >= count) return;
  // For whole pixels this is x >= 15, the same border at which MouseMove changes the cursor.
  if (x > kGutter - 1) {
    if (FForm->Host.SelectAtomText) FForm->Host.SelectAtomText(FForm->FRows.AtomAt(row));
  } else {
    FForm->ToggleBreakpoint(row);
  }
}

void THierarchyPanel::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  MouseMove(at.x(), at.y());
}

void THierarchyPanel::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  MouseDown(event->button(), at.x(), at.y());
}

void THierarchyPanel::wheelEvent(QWheelEvent* event) {
  FForm->FormMouseWheel(event->angleDelta().y());
  // Accepted so that the event does not travel on to the parent widget.
  event->accept();
}

void THierarchyPanel::resizeEvent(QResizeEvent* event) {
  TD2DPanel::resizeEvent(event);
  FForm->UpdateScrollRange();
}
