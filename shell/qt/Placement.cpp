#include "shell/qt/Placement.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QWidget>
#include <vector>

#include "shell/Windowplace.h"

namespace {

TScreenRect ScreenRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// The window, placed with the rule and converted back.
QPoint Placed(const QRect& anchor, const QSize& size, const QRect& available,
              const std::vector<TScreenRect>& shown = {}) {
  const TScreenPoint at =
      PlaceWindow(ScreenRect(anchor), size.width(), size.height(), ScreenRect(available), shown);
  return {at.X, at.Y};
}

// The program's windows that the user sees: no menus, tool tips and the like.
bool IsShownWindow(const QWidget* widget) {
  const Qt::WindowType type = widget->windowType();
  return widget->isVisible() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool);
}

QRect AvailableAt(const QWidget* window, const QPoint& point) {
  const QScreen* screen = QGuiApplication::screenAt(point);
  if (screen == nullptr) screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(point, QSize(1, 1));
}

// The size that the window will show with (its layout may widen it) and the decoration that the
// window manager gives the anchor's frame (none before it has framed the anchor).
QSize FramedSize(const QWidget* window, const QWidget* anchor) {
  const QSize decoration = anchor->frameGeometry().size() - anchor->geometry().size();
  return window->size().expandedTo(window->minimumSizeHint()) + decoration.expandedTo(QSize(0, 0));
}

}  // namespace

void ShowBeside(QWidget* window, const QWidget* anchor, bool activate) {
  // A window moved once (by this or by the program) keeps its place from then on.
  if (anchor != nullptr && !window->testAttribute(Qt::WA_Moved)) {
    std::vector<TScreenRect> shown;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
      if (other != window && other != anchor && IsShownWindow(other)) {
        // A window shown a moment ago may not have its frame yet.
        const QRect frame = other->frameGeometry();
        shown.push_back(
            ScreenRect({frame.topLeft(), frame.size().expandedTo(FramedSize(other, anchor))}));
      }
    }
    const QRect frame = anchor->frameGeometry();
    window->move(
        Placed(frame, FramedSize(window, anchor), AvailableAt(anchor, frame.center()), shown));
  }
  window->show();
  window->raise();
  if (activate) window->activateWindow();
}

int ExecWhereLast(QDialog& dialog, std::optional<QPoint>& last) {
  if (last) dialog.move(*last);
  const int result = dialog.exec();
  last = dialog.pos();
  return result;
}

void PlaceAt(QWidget* window, const QPoint& point) {
  const QWidget* framed =
      window->parentWidget() != nullptr ? window->parentWidget()->window() : window;
  window->move(
      Placed(QRect(point, QSize(0, 0)), FramedSize(window, framed), AvailableAt(window, point)));
}
