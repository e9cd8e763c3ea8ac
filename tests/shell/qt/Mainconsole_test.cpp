// The main window with its console: a run's lines reach the Output Window, and F4 breaks the run
// from there too.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>

#include "shell/qt/Automain.h"
#include "shell/qt/Conspanel.h"
#include "shell/qt/Editpan.h"
#include "tests/shell/qt/Pump.h"
#include "tests/shell/qt/WaitIdle.h"

namespace {

TEST(MainWindowConsole, LinesReachTheOutputWindowAndF4BreaksFromThere) {
  TMainForm form;
  form.show();
  form.Panel(1)->SetText("for(i=0;i<5;i+=1;println(i))");
  form.ActionStart->trigger();
  ASSERT_TRUE(WaitIdle(form));
  EXPECT_TRUE(Pump([&] { return form.OutputForm->Memo->toPlainText() == "0\n1\n2\n3\n4"; }));
  EXPECT_TRUE(form.OutputForm->isVisible());
  EXPECT_TRUE(form.OutputForm->testAttribute(Qt::WA_ShowWithoutActivating));

  form.Panel(1)->SetText("while(1; println('again'))");
  form.ActionStart->trigger();
  ASSERT_TRUE(form.Running);
  ASSERT_TRUE(Pump([&] { return form.OutputForm->Memo->document()->blockCount() > 10; }));
  QTest::keyClick(form.OutputForm->Memo, Qt::Key_F4);
  EXPECT_TRUE(WaitIdle(form));
}

}  // namespace
