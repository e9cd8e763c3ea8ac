#include "shell/qt/Placement.h"

#include <QApplication>
#include <QDialog>
#include <QMargins>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <QWindow>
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
// anchor's own; once the window manager has framed the window, the rule places it anew where
// that was wrong (TFrameWatch).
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

TFrameMargins FrameMargins(const QMargins& m) { return {m.left(), m.top(), m.right(), m.bottom()}; }

// The window's frame as the platform reports it now (the widget learns of a new frame only with
// its next move).
TReportedFrame Reported(const QWidget* window) {
  const QWindow* handle = window->windowHandle();
  if (handle == nullptr) {
    return {ScreenRect(window->frameGeometry()), FrameMargins(Decoration(window))};
  }
  return {ScreenRect(handle->frameGeometry()), FrameMargins(handle->frameMargins())};
}

class TFrameWatch;
TFrameWatch* WatchOf(const QWidget* window);
TScreenWindow RuleWindow(const QWidget* window, const QMargins& decoration);

// Follows a window that the rule placed until the window manager's frame sits where the rule put
// it (TFramedPlace), however late that frame comes, and keeps whether the user moved the window.
// While the window manager frames a window, the platform reports frames that are none (the new
// margins around the old place, none around the new one, the place within the new frame): a
// frame elsewhere than where the rule put it counts once it has held for kQuietMs (a window
// manager frames a window within a few milliseconds, a user's drag ends later), or when the
// window hides.
class TFrameWatch : public QObject {
 public:
  static constexpr int kQuietMs = 150;

  explicit TFrameWatch(QWidget* window) : QObject(window), Window(window) {
    window->installEventFilter(this);
    Quiet.setSingleShot(true);
    Quiet.setInterval(kQuietMs);
    connect(&Quiet, &QTimer::timeout, this, &TFrameWatch::Report);
  }

  // Places the window, not shown yet, with the rule beside anchor, clear of the windows shown.
  void Place(const QWidget* anchor) {
    Anchor = anchor;
    Available = AvailableAt(anchor, anchor->frameGeometry().center());
    const QMargins decoration = WindowDecoration(anchor);
    // A window larger than the screen's room shrinks to it, as far as its least size lets it.
    Window->resize(Window->size().boundedTo(Available.size().shrunkBy(decoration)));
    ShownBefore.clear();
    for (QWidget* other : QApplication::topLevelWidgets()) {
      if (other != Window && other != anchor && IsShownWindow(other)) {
        ShownBefore.emplace_back(other);
      }
    }
    const QSize size = FramedSize(Window, decoration);
    TReportedFrame guess{{0, 0, size.width(), size.height()}, FrameMargins(decoration)};
    const TScreenPoint at = PlaceFor(guess);
    guess.Frame.Left = at.X;
    guess.Frame.Top = at.Y;
    Follow.Start(guess);
    Window->move(at.X, at.Y);
    Window->winId();  // makes the native window, whose exposes tell of its frame too
    Window->windowHandle()->installEventFilter(this);
  }

  // The window has shown: a frame the platform knows already (the window was framed before, or
  // no window manager frames it) counts at once where the rule put it.
  void Shown() {
    if (AtChosenPlace()) Report();
  }

  TFramedPlace::TState State() const { return Follow.State(); }
  const TReportedFrame& Chosen() const { return Follow.Chosen(); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Expose:
        // A frame where the rule put it counts at once.
        if (!Window->isVisible()) break;
        if (AtChosenPlace()) {
          Quiet.stop();
          Report();
        } else {
          Quiet.start();
        }
        break;
      case QEvent::Hide:
        if (Quiet.isActive()) {
          Quiet.stop();
          Report();
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // The rule's place for the window with that frame, among the windows shown before it.
  TScreenPoint PlaceFor(const TReportedFrame& frame) const {
    if (Anchor == nullptr) return {frame.Frame.Left, frame.Frame.Top};
    const TFrameMargins& m = frame.Margins;
    const QMargins decoration(m.Left, m.Top, m.Right, m.Bottom);
    std::vector<TScreenWindow> shown;
    for (const QPointer<const QWidget>& other : ShownBefore) {
      if (other != nullptr && IsShownWindow(other)) shown.push_back(RuleWindow(other, decoration));
    }
    const TNewWindow placed{frame.Frame.Width, frame.Frame.Height, m.Top,
                            Window->windowType() == Qt::Tool};
    return PlaceWindow(RuleWindow(Anchor, decoration), placed, ScreenRect(Available), shown);
  }

  // Whether the frame is where the rule put it, with the margins it was chosen for.
  bool AtChosenPlace() const {
    const TReportedFrame now = Reported(Window);
    const TReportedFrame& chosen = Follow.Chosen();
    return now.Margins == chosen.Margins && now.Frame.Left == chosen.Frame.Left &&
           now.Frame.Top == chosen.Frame.Top;
  }

  // The frame that has held: moved back or placed anew where it is not the one chosen.
  void Report() {
    const Qt::WindowStates ownPlace =
        Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    if ((Window->windowState() & ownPlace) != 0) return;
    const auto placeFor = [this](const TReportedFrame& frame) { return PlaceFor(frame); };
    if (const auto at = Follow.Report(Reported(Window), placeFor)) {
      Window->windowHandle()->setFramePosition({at->X, at->Y});
    }
  }

  QWidget* Window;
  QTimer Quiet;
  QPointer<const QWidget> Anchor;
  std::vector<QPointer<const QWidget>> ShownBefore;
  QRect Available;
  TFramedPlace Follow;
};

// The watch of a window placed before, if any.
TFrameWatch* WatchOf(const QWidget* window) {
  for (QObject* child : window->children()) {
    if (auto* watch = dynamic_cast<TFrameWatch*>(child)) return watch;
  }
  return nullptr;
}

// A window of the program as the rule sees it: its frame (where one placed a moment ago will be
// once its window manager has framed it there; one not framed yet, as decoration gives it), its
// caption, and the menu bars, tool bars and controls kept in sight that it shows.
TScreenWindow RuleWindow(const QWidget* window, const QMargins& decoration) {
  TScreenWindow rule;
  QPoint shift;  // from where the window is to where it goes: its controls go with it
  const TFrameWatch* watch = WatchOf(window);
  const QRect frame = window->frameGeometry(), inner = window->geometry();
  if (watch != nullptr && watch->State() == TFramedPlace::TState::Placing) {
    const TReportedFrame& chosen = watch->Chosen();
    rule.Frame = chosen.Frame;
    rule.Caption = chosen.Margins.Top;
    shift = QPoint(chosen.Frame.Left + chosen.Margins.Left, chosen.Frame.Top + chosen.Margins.Top) -
            inner.topLeft();
  } else if (frame != inner) {
    rule.Frame = ScreenRect(frame);
    rule.Caption = inner.top() - frame.top();
  } else {
    rule.Frame = ScreenRect({frame.topLeft(), FramedSize(window, decoration)});
    rule.Caption = decoration.top();
  }
  rule.StaysAbove = window->windowType() == Qt::Tool;
  for (const QWidget* child : window->findChildren<QWidget*>()) {
    const bool control = qobject_cast<const QMenuBar*>(child) != nullptr ||
                         qobject_cast<const QToolBar*>(child) != nullptr ||
                         child->property(kKeepInSight).toBool();
    if (control && child->isVisible() && child->window() == window) {
      rule.Controls.push_back(
          ScreenRect({child->mapToGlobal(QPoint(0, 0)) + shift, child->size()}));
    }
  }
  return rule;
}

}  // namespace

void ShowBeside(QWidget* window, const QWidget* anchor, bool activate) {
  // Placed anew on each show until the user moves it; from then on it keeps the user's place.
  TFrameWatch* watch = WatchOf(window);
  const bool moved = watch != nullptr && watch->State() == TFramedPlace::TState::MovedByUser;
  if (anchor != nullptr && !window->isVisible() && !moved) {
    if (watch == nullptr) watch = new TFrameWatch(window);
    watch->Place(anchor);
    window->show();
    watch->Shown();
  } else {
    window->show();
  }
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
  const QMargins decoration = WindowDecoration(framed);
  const QSize size = FramedSize(window, decoration);
  const TNewWindow placed{size.width(), size.height(), decoration.top(),
                          window->windowType() == Qt::Tool};
  // The rule beside a window of size 0 at point.
  const TScreenWindow at{{point.x(), point.y(), 0, 0}, 0, {}, false};
  const TScreenPoint p = PlaceWindow(at, placed, ScreenRect(AvailableAt(window, point)));
  window->move(p.X, p.Y);
}
