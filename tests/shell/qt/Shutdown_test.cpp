// Closing the window while a run will not stop: the process ends without waiting for it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QThread>
#include <atomic>
#include <cstdlib>

#include "shell/qt/Automain.h"
#include "shell/qt/Editpan.h"

namespace {

TEST(ShutdownDeathTest, ARunThatIgnoresTheBreakIsLeftBehind) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto* form = new TMainForm;
        form->MessageHook = [](QMessageBox::Icon, const QString&, const QString&,
                               QMessageBox::StandardButtons) { return QMessageBox::Yes; };
        // The pause does not look at the break.
        form->Panel(1)->SetText("sleep(5000)");
        form->StartCalculation();
        // Once the page's program runs, the pause has (all but) begun.
        std::atomic_ref<TolvoParser::TParser*> running(form->Worker->CalcInfo.Parser);
        while (running.load() != form->MainParser) QThread::msleep(1);
        QThread::msleep(50);
        QCloseEvent close;
        QApplication::sendEvent(form, &close);
        delete form;
        std::_Exit(close.isAccepted() && TMainForm::WorkerAbandoned ? 7 : 1);
      },
      testing::ExitedWithCode(7), "");
}

}  // namespace
