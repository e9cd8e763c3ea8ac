// Where the program's windows open: the debugger, the plots and the image viewer beside the main
// window on their first show, and where the user put them afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTabWidget>
#include <QWindow>
#include <memory>

#include "shell/qt/Automain.h"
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

}  // namespace
