#include "shell/qt/Placement.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>
#include <vector>

namespace {

// Within [lo, hi - length], or at lo when the length does not fit.
int Fit(int value, int length, int lo, int hi) { return std::max(lo, std::min(value, hi - length)); }

QPoint OnScreen(QPoint at, const QSize& size, const QRect& available) {
  const int right = available.x() + available.width();
  const int bottom = available.y() + available.height();
  return {Fit(at.x(), size.width(), available.x(), right),
          Fit(at.y(), size.height(), available.y(), bottom)};
}

}  // namespace

QPoint PlaceBeside(const QRect& anchor, const QSize& size, const QRect& available,
                   const std::vector<QRect>& taken) {
  // Edges as exclusive ends: a window of width w right of the anchor starts at its end.
  const int aRight = anchor.x() + anchor.width(), aBottom = anchor.y() + anchor.height();
  const int sRight = available.x() + available.width();
  const int sBottom = available.y() + available.height();
  struct TSide {
    int room, need;
    QPoint at;
    bool alongY;  // the side runs down the anchor (right, left) or across it (below, above)
  };
  const std::array<TSide, 4> sides{{
      {sRight - aRight, size.width(), {aRight, anchor.y()}, true},
      {anchor.x() - available.x(), size.width(), {anchor.x() - size.width(), anchor.y()}, true},
      {sBottom - aBottom, size.height(), {anchor.x(), aBottom}, false},
      {anchor.y() - available.y(), size.height(), {anchor.x(), anchor.y() - size.height()}, false},
  }};
  // Along each side with room: level with the anchor, else past each window already open.
  std::vector<QPoint> places;
  for (const TSide& side : sides) {
    if (side.room < side.need) continue;
    places.push_back(OnScreen(side.at, size, available));
    for (const QRect& t : taken) {
      const QPoint past = side.alongY ? QPoint(side.at.x(), t.y() + t.height())
                                      : QPoint(t.x() + t.width(), side.at.y());
      places.push_back(OnScreen(past, size, available));
    }
  }
  auto clear = [&](const QPoint& at, bool ofTaken) {
    const QRect r(at, size);
    if (!available.contains(r) || r.intersects(anchor)) return false;
    return !ofTaken ||
           std::none_of(taken.begin(), taken.end(), [&](const QRect& t) { return r.intersects(t); });
  };
  // Clear of every window, else clear of the anchor only.
  for (bool ofTaken : {true, false}) {
    for (const QPoint& at : places) {
      if (clear(at, ofTaken)) return at;
    }
  }
  const TSide& roomiest = *std::max_element(
      sides.begin(), sides.end(), [](const TSide& a, const TSide& b) { return a.room < b.room; });
  return OnScreen(roomiest.at, size, available);
}

namespace {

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
    std::vector<QRect> taken;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
      if (other != window && other != anchor && other->isVisible()) {
        // A window shown a moment ago may not have its frame yet.
        const QRect frame = other->frameGeometry();
        taken.emplace_back(frame.topLeft(), frame.size().expandedTo(FramedSize(other, anchor)));
      }
    }
    const QRect frame = anchor->frameGeometry();
    window->move(PlaceBeside(frame, FramedSize(window, anchor),
                             AvailableAt(anchor, frame.center()), taken));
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
  const QWidget* framed = window->parentWidget() != nullptr ? window->parentWidget()->window() : window;
  window->move(PlaceBeside(QRect(point, QSize(0, 0)), FramedSize(window, framed),
                           AvailableAt(window, point)));
}
