#include "shell/qt/Placement.h"

#include <QApplication>
#include <QDialog>
#include <QMargins>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "shell/Windowplace.h"

namespace {

constexpr char kKeepInSight[] = "keepInSight";

TScreenRect ScreenRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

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

QMargins Decoration(const QWidget* window) {
  const QRect frame = window->frameGeometry(), inner = window->geometry();
  return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
          frame.bottom() - inner.bottom()};
}

// The frame that the window manager draws around a window of the program: that of a framed
// window neither maximised nor full screen (a maximised one may lose its borders), the anchor's
// first. The last one seen stands in while no window shows one, and before any is seen the
// anchor's own; the window is moved onto the screen once framed (TOntoScreen) where that was
// wrong.
QMargins WindowDecoration(const QWidget* anchor) {
  static QMargins seen;
  auto framed = [](const QWidget* w) {
    return w != nullptr && w->isVisible() && !w->isMaximized() && !w->isFullScreen() &&
           w->frameGeometry() != w->geometry();
  };
  if (framed(anchor)) return seen = Decoration(anchor);
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (IsShownWindow(other) && framed(other)) return seen = Decoration(other);
  }
  return seen.isNull() && anchor != nullptr ? Decoration(anchor) : seen;
}

// The size that the window will show with (its layout may widen it), with its frame.
QSize FramedSize(const QWidget* window, const QMargins& decoration) {
  return window->size().expandedTo(window->minimumSizeHint()).grownBy(decoration);
}

// A window of the program as the rule sees it: its frame (a window shown a moment ago may not
// have one yet: then as decoration gives it), its caption, and the menu bars, tool bars and
// controls kept in sight that it shows.
TScreenWindow RuleWindow(const QWidget* window, const QMargins& decoration) {
  TScreenWindow rule;
  const bool framed = window->frameGeometry() != window->geometry();
  const QRect frame =
      framed ? window->frameGeometry()
             : QRect(window->frameGeometry().topLeft(), FramedSize(window, decoration));
  rule.Frame = ScreenRect(frame);
  rule.Caption = framed ? window->geometry().top() - frame.top() : decoration.top();
  rule.StaysAbove = window->windowType() == Qt::Tool;
  for (const QWidget* child : window->findChildren<QWidget*>()) {
    const bool control = qobject_cast<const QMenuBar*>(child) != nullptr ||
                         qobject_cast<const QToolBar*>(child) != nullptr ||
                         child->property(kKeepInSight).toBool();
    if (control && child->isVisible() && child->window() == window) {
      rule.Controls.push_back(ScreenRect({child->mapToGlobal(QPoint(0, 0)), child->size()}));
    }
  }
  return rule;
}

// Once the window manager has framed a window just placed, moves it back onto the screen's room
// where its frame passes it: before its first show the frame could only be estimated, from
// another window's (a maximised main window's frame has no borders, for one).
class TOntoScreen : public QObject {
 public:
  TOntoScreen(QWidget* window, const QRect& available)
      : QObject(window), Window(window), Available(available) {
    window->windowHandle()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && Window->isVisible()) {
      watched->removeEventFilter(this);
      const QRect frame = Window->frameGeometry();
      const QPoint inside(
          std::max(Available.left(), std::min(frame.left(), Available.right() + 1 - frame.width())),
          std::max(Available.top(),
                   std::min(frame.top(), Available.bottom() + 1 - frame.height())));
      if (inside != frame.topLeft()) Window->move(inside);
      deleteLater();
    }
    return false;
  }

 private:
  QWidget* Window;
  QRect Available;
};

// The window, placed with the rule.
QPoint Placed(const QWidget* window, const TScreenWindow& anchor, const QMargins& decoration,
              const QRect& available, const std::vector<TScreenWindow>& shown = {}) {
  const QSize size = FramedSize(window, decoration);
  const TNewWindow placed{size.width(), size.height(), decoration.top(),
                          window->windowType() == Qt::Tool};
  const TScreenPoint at = PlaceWindow(anchor, placed, ScreenRect(available), shown);
  return {at.X, at.Y};
}

}  // namespace

void ShowBeside(QWidget* window, const QWidget* anchor, bool activate) {
  // A window moved once (by this or by the program) keeps its place from then on.
  if (anchor != nullptr && !window->testAttribute(Qt::WA_Moved)) {
    const QMargins decoration = WindowDecoration(anchor);
    const QRect available = AvailableAt(anchor, anchor->frameGeometry().center());
    // A window larger than the screen's room shrinks to it, as far as its least size lets it.
    window->resize(window->size().boundedTo(available.size().shrunkBy(decoration)));
    std::vector<TScreenWindow> shown;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
      if (other != window && other != anchor && IsShownWindow(other)) {
        shown.push_back(RuleWindow(other, decoration));
      }
    }
    window->move(Placed(window, RuleWindow(anchor, decoration), decoration, available, shown));
    window->winId();  // makes the native window whose first expose TOntoScreen waits for
    new TOntoScreen(window, available);
  }
  window->show();
  window->raise();
  if (activate) window->activateWindow();
}

void KeepInSight(QWidget* control) { control->setProperty(kKeepInSight, true); }

int ExecWhereLast(QDialog& dialog, std::optional<QPoint>& last) {
  if (last) dialog.move(*last);
  const int result = dialog.exec();
  last = dialog.pos();
  return result;
}

void PlaceAt(QWidget* window, const QPoint& point) {
  const QWidget* framed =
      window->parentWidget() != nullptr ? window->parentWidget()->window() : window;
  const TScreenWindow at{{point.x(), point.y(), 0, 0}, 0, {}, false};
  window->move(Placed(window, at, WindowDecoration(framed), AvailableAt(window, point)));
}
