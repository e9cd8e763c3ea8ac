// Where the program's windows open: the debugger, the plots and the image viewer beside the main
// window on their first show, clear of each other's captions and buttons where the screen has no
// room beside it, and where the user put them afterwards; how they stack.
#include "shell/Windowplace.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QWindow>
#include <memory>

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
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " main "
        << form->frameGeometry().width() << "x" << form->frameGeometry().height() << " screen "
        << screen.width() << "x" << screen.height() << " min " << window->minimumSizeHint().width()
        << "x" << window->minimumSizeHint().height();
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

}  // namespace
