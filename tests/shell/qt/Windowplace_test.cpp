// Where the program's windows open: the debugger, the plots and the image viewer beside the main
// window on their first show, clear of each other's captions and buttons where the screen has no
// room beside it, and where the user put them afterwards; how they stack.
#include "shell/Windowplace.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/qt/Automain.h"
#include "shell/qt/Conspanel.h"
#include "shell/qt/Debug.h"
#include "shell/qt/Editpan.h"
#include "shell/qt/Graphform.h"
#include "shell/qt/Imageview.h"
#include "tests/shell/qt/Pump.h"
#include "tests/shell/qt/WaitIdle.h"

namespace {

TEST(WindowPlace, NewWindowsOpenBesideTheMainWindowAndKeepTheUsersPlace) {
  std::unique_ptr<TMainForm> form = ShownMainForm();
  const QRect screen = form->screen()->availableGeometry();
  // The main window at the screen's top-left, the others small enough for the room beside it
  // on the test's screen.
  form->move(screen.topLeft());
  ASSERT_TRUE(Pump([&] { return form->frameGeometry().topLeft() == screen.topLeft(); }));
  QWidget* windows[] = {form->DebugForm, form->GraphicForm, form->ImageViewForm};
  for (QWidget* window : windows) window->resize(window->minimumSizeHint().expandedTo({240, 200}));
  form->Panel(1)->SetText(
      "x[0]=1, x[1]=2, plotxy(0;0;x[];x[]), d[0]=0xFF0000, viewimage(d[];1;1;0), 1");
  form->StartCalculation();
  ASSERT_TRUE(WaitIdle(*form));
  form->ActDebug->trigger();
  for (QWidget* window : windows) {
    SCOPED_TRACE(window->windowTitle().toStdString());
    ASSERT_TRUE(window->isVisible());
    const QRect frame = window->frameGeometry();
    EXPECT_FALSE(frame.intersects(form->frameGeometry()))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
        << " main " << form->frameGeometry().width() << "x" << form->frameGeometry().height()
        << " screen " << screen.width() << "x" << screen.height() << " min "
        << window->minimumSizeHint().width() << "x" << window->minimumSizeHint().height();
    EXPECT_TRUE(screen.contains(frame));
  }
  // Moved by the user, hidden and shown again: it stays where the user put it.
  QWidget* debug = form->DebugForm;
  const QPoint moved = screen.topLeft() + QPoint(20, 30);
  debug->windowHandle()->setFramePosition(moved);
  ASSERT_TRUE(Pump([&] { return debug->pos() == moved; }));
  debug->close();
  form->ActDebug->trigger();
  ASSERT_TRUE(debug->isVisible());
  EXPECT_EQ(debug->pos(), moved);
}

// The main window in the middle of a screen too small for the others beside it: the debugger
// at its size, then the plots, the image viewer and the console of a run, small enough for the
// room left around it. No window hides the captions and buttons of those shown before it, the
// debugger's Run, Step, Hold and Stop above all, and none is kept above the program's others.
TEST(WindowPlace, WithoutRoomBesideTheMainWindowNoWindowHidesAnothersCaption) {
  std::unique_ptr<TMainForm> form = ShownMainForm();
  const QRect screen = form->screen()->availableGeometry();
  QRect centred = form->frameGeometry();
  centred.moveCenter(screen.center());
  form->move(centred.topLeft());
  ASSERT_TRUE(Pump([&] { return form->frameGeometry() == centred; }));
  TDebugForm* debug = form->DebugForm;
  QWidget* others[] = {form->GraphicForm, form->ImageViewForm, form->OutputForm};
  for (QWidget* window : others) window->resize(290, 130);
  form->Panel(1)->SetText(
      "x[0]=1, x[1]=2, plotxy(0;0;x[];x[]), d[0]=0xFF0000, viewimage(d[];1;1;0), println(1)");
  form->ActDebug->trigger();
  ASSERT_TRUE(debug->isVisible());
  ASSERT_FALSE(screen.contains(debug->frameGeometry().united(form->frameGeometry())) &&
               !debug->frameGeometry().intersects(form->frameGeometry()))
      << "the screen has room beside the main window";
  form->StartCalculation();
  // The run stops in the debugger at its first node: Run lets it go on to the end.
  ASSERT_TRUE(Pump([&] { return debug->IsWaiting(); }));
  debug->BtnRunClick();
  ASSERT_TRUE(WaitIdle(*form));
  // A window's caption and the buttons under it: its top band.
  constexpr int kTopBand = 80;
  std::vector<QRect> captions;
  auto addCaption = [&](const QWidget* window) {
    const QRect frame = window->frameGeometry();
    captions.emplace_back(frame.topLeft(), QSize(frame.width(), kTopBand));
  };
  addCaption(debug);
  for (QWidget* window : others) {
    SCOPED_TRACE(window->windowTitle().toStdString());
    ASSERT_TRUE(window->isVisible());
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(screen.contains(frame));
    for (const QRect& caption : captions) {
      EXPECT_FALSE(frame.intersects(caption))
          << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
          << " over " << caption.x() << "," << caption.y() << " " << caption.width();
    }
    for (QToolButton* button : {debug->BtnRun, debug->BtnStep, debug->BtnHold, debug->BtnStop}) {
      const QRect place(button->mapToGlobal(QPoint(0, 0)), button->size());
      EXPECT_FALSE(frame.intersects(place)) << button->toolTip().toStdString();
    }
    addCaption(window);
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  }
  // The plots and the console stay above the main window as its tool windows (the window system
  // stacks them over their owner), not above every window.
  for (QWidget* window : std::initializer_list<QWidget*>{form->GraphicForm, form->OutputForm}) {
    SCOPED_TRACE(window->windowTitle().toStdString());
    EXPECT_EQ(window->windowType(), Qt::Tool);
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->transientParent(), form->windowHandle());
  }
}

// The plots of a run, shown and given time for their frame to settle.
QWidget* ShownPlots(TMainForm& form) {
  form.Panel(1)->SetText("plot(0;0;x;sin(x);0;6;100)");
  form.StartCalculation();
  if (!WaitIdle(form) || !form.GraphicForm->isVisible()) return nullptr;
  Pump([] { return false; }, 400);
  return form.GraphicForm;
}

// A window of the program as the user sees it: its frame, its caption (the frame's top rows) and
// the controls that must stay in sight.
struct TSeen {
  const QWidget* window;
  QRect frame, caption;
  std::vector<QRect> controls;
};

TSeen Seen(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  TSeen seen{window,
             frame,
             {frame.topLeft(), QSize(frame.width(), window->geometry().top() - frame.top())},
             {}};
  for (const QWidget* bar : window->findChildren<QWidget*>()) {
    if (qobject_cast<const QMenuBar*>(bar) != nullptr ||
        qobject_cast<const QToolBar*>(bar) != nullptr) {
      seen.controls.emplace_back(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    }
  }
  return seen;
}

std::string Text(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
         "x" + std::to_string(r.height());
}

// The caption, menu bar or tool bar of seen that frame hides, if any.
std::optional<QRect> HiddenBar(const QRect& frame, const TSeen& seen) {
  if (frame.intersects(seen.caption)) return seen.caption;
  for (const QRect& control : seen.controls) {
    if (frame.intersects(control)) return control;
  }
  return std::nullopt;
}

// A window manager that frames a window only after it has shown, as X11's may: the frame (its
// caption, here 2 rows) grows around the window where it showed, above the place the rule chose
// for it. Once that frame has held, the window moves back to the rule's place, below the main
// window's caption, menu bar and tool bar.
TEST(WindowPlace, AFrameThatComesAfterTheShowIsMovedToTheRulesPlace) {
  std::unique_ptr<TMainForm> form = ShownMainForm();
  const QRect screen = form->screen()->availableGeometry();
  form->move(screen.topLeft());
  ASSERT_TRUE(Pump([&] { return form->frameGeometry().topLeft() == screen.topLeft(); }));
  QWidget* plots = form->GraphicForm;
  plots->setWindowFlag(Qt::FramelessWindowHint);
  ASSERT_NE(ShownPlots(*form), nullptr);
  QWindow* handle = plots->windowHandle();
  ASSERT_EQ(handle->frameGeometry(), handle->geometry()) << "shown without a frame";
  const QPoint chosen = handle->position();
  // The window manager frames it where it showed (the offscreen platform takes the frame with
  // the window's next change of state).
  handle->setFlags(handle->flags() & ~Qt::FramelessWindowHint);
  handle->setWindowStates(Qt::WindowNoState);
  ASSERT_EQ(handle->frameGeometry().topLeft(), chosen - QPoint(2, 2));
  EXPECT_TRUE(Pump([&] { return handle->framePosition() == chosen; }))
      << Text(handle->frameGeometry()) << " placed at " << chosen.x() << "," << chosen.y();
  const std::optional<QRect> hidden = HiddenBar(handle->frameGeometry(), Seen(form.get()));
  EXPECT_FALSE(hidden) << Text(handle->frameGeometry()) << " over " << Text(*hidden);
}

// The plots closed, and the main window moved down under their place: shown again, the plots,
// which the user never moved, open where the rule puts them now, not over the main window's
// caption, menu bar or tool bar.
TEST(WindowPlace, AWindowTheUserNeverMovedIsPlacedAnewOnEachShow) {
  std::unique_ptr<TMainForm> form = ShownMainForm();
  const QRect screen = form->screen()->availableGeometry();
  form->move(screen.topLeft());
  ASSERT_TRUE(Pump([&] { return form->frameGeometry().topLeft() == screen.topLeft(); }));
  QWidget* plots = ShownPlots(*form);
  ASSERT_NE(plots, nullptr);
  const QRect first = plots->frameGeometry();
  plots->close();
  const QPoint down(screen.left(), first.top());
  form->move(down);
  ASSERT_TRUE(Pump([&] { return form->frameGeometry().topLeft() == down; }));
  ASSERT_TRUE(HiddenBar(first, Seen(form.get()))) << "the old place covers the moved main window";
  ASSERT_EQ(ShownPlots(*form), plots);
  const std::optional<QRect> hidden = HiddenBar(plots->frameGeometry(), Seen(form.get()));
  EXPECT_FALSE(hidden) << Text(plots->frameGeometry()) << " over " << Text(*hidden);
}

// On the screens that users have (the offscreen platform set up with a screen of 1366x768 and
// one of 1920x1080: ctest's WindowPlace.OnCommonScreens), the main window in the middle: Debug,
// then a run that plots, shows a picture and prints. Each window opens on the screen and hides
// no caption of those before it; the first ones, for which the screen has room, also no menu
// bar, tool bar or debugger button, and the plots and the console no other window.
TEST(WindowPlaceOnScreens, TheFourWindowsLeaveEachOthersCaptionsAndButtonsInSight) {
  struct Case {
    QSize screen;
    int clear;  // of the four windows in turn, those that the screen has room for
  };
  const Case cases[] = {{{1366, 768}, 3}, {{1920, 1080}, 4}};
  int tried = 0;
  for (const Case& c : cases) {
    QScreen* screen = nullptr;
    for (QScreen* s : QGuiApplication::screens()) {
      if (s->geometry().size() == c.screen) screen = s;
    }
    if (screen == nullptr) continue;
    ++tried;
    SCOPED_TRACE(std::to_string(c.screen.width()) + "x" + std::to_string(c.screen.height()));
    std::unique_ptr<TMainForm> form = ShownMainForm();
    const QRect available = screen->availableGeometry();
    QRect centred = form->frameGeometry();
    centred.moveCenter(available.center());
    form->move(centred.topLeft());
    ASSERT_TRUE(Pump([&] { return form->frameGeometry() == centred; }));
    TDebugForm* debug = form->DebugForm;
    form->Panel(1)->SetText(
        "plot(0;0;x;sin(x);0;6;100), d[0]=0xFF0000, viewimage(d[];1;1;0), println(1)");
    form->ActDebug->trigger();
    form->StartCalculation();
    ASSERT_TRUE(Pump([&] { return debug->IsWaiting(); }));
    debug->BtnRunClick();
    ASSERT_TRUE(WaitIdle(*form));
    std::vector<TSeen> before{Seen(form.get())};
    int index = 0;
    for (QWidget* window : std::initializer_list<QWidget*>{debug, form->GraphicForm,
                                                           form->ImageViewForm, form->OutputForm}) {
      SCOPED_TRACE(window->windowTitle().toStdString());
      ASSERT_TRUE(window->isVisible());
      const bool clear = index++ < c.clear;
      const TSeen placed = Seen(window);
      EXPECT_TRUE(available.contains(placed.frame)) << Text(placed.frame);
      for (const TSeen& other : before) {
        SCOPED_TRACE("over " + other.window->windowTitle().toStdString());
        EXPECT_FALSE(placed.frame.intersects(other.caption))
            << Text(placed.frame) << " caption " << Text(other.caption);
        if (!clear) continue;
        for (const QRect& control : other.controls) {
          EXPECT_FALSE(placed.frame.intersects(control))
              << Text(placed.frame) << " control " << Text(control);
        }
        const bool stacked = other.window != form.get() && (window->windowType() == Qt::Tool ||
                                                            other.window->windowType() == Qt::Tool);
        if (stacked) {
          EXPECT_FALSE(placed.frame.intersects(other.frame)) << Text(placed.frame);
        }
      }
      before.push_back(placed);
      if (window == debug) {
        for (QToolButton* button :
             {debug->BtnRun, debug->BtnStep, debug->BtnHold, debug->BtnStop}) {
          before.back().controls.emplace_back(button->mapToGlobal(QPoint(0, 0)), button->size());
        }
      }
    }
    for (QWidget* window : std::initializer_list<QWidget*>{debug, form->GraphicForm,
                                                           form->ImageViewForm, form->OutputForm}) {
      window->close();
    }
  }
  if (tried == 0) GTEST_SKIP() << "no screen of 1366x768 or 1920x1080";
}

// The main window maximised on each of those screens: the debugger opens over its body, below its
// caption, menu bar and tool bar, and wholly on the screen.
TEST(WindowPlaceOnScreens, OverAMaximisedMainWindowTheDebuggerLeavesItsBarsInSight) {
  int tried = 0;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QSize size = screen->geometry().size();
    if (size != QSize(1366, 768) && size != QSize(1920, 1080)) continue;
    ++tried;
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    std::unique_ptr<TMainForm> form = ShownMainForm();
    const QRect available = screen->availableGeometry();
    form->move(available.topLeft());
    form->showMaximized();
    ASSERT_TRUE(Pump([&] { return form->frameGeometry() == available; }));
    form->ActDebug->trigger();
    ASSERT_TRUE(Pump([&] { return form->DebugForm->isVisible(); }));
    QApplication::processEvents();
    const TSeen main = Seen(form.get());
    const QRect frame = form->DebugForm->frameGeometry();
    EXPECT_TRUE(available.contains(frame)) << Text(frame);
    EXPECT_FALSE(frame.intersects(main.caption)) << Text(frame);
    for (const QRect& control : main.controls) {
      EXPECT_FALSE(frame.intersects(control)) << Text(frame) << " control " << Text(control);
    }
    form->DebugForm->close();
  }
  if (tried == 0) GTEST_SKIP() << "no screen of 1366x768 or 1920x1080";
}

}  // namespace
