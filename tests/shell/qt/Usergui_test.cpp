// The whole road of a program's dialog windows through the main window: a page loads a design,
// the user works its controls, the waiting program sees what was done; breaks, Global pages,
// late clicks and closing the window while the program waits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QWindow>
#include <memory>

#include "shell/qt/Automain.h"
#include "shell/qt/Editpan.h"
#include "shell/qt/Parsthread.h"
#include "tests/shell/qt/Pump.h"
#include "tests/shell/qt/WaitIdle.h"
#include "usergui/qt/Calcwidgets.h"
#include "usergui/qt/Editctrl.h"
#include "usergui/qt/Useredit.h"
#include "usergui/qt/Userwindow.h"

namespace {

// Label 1 "Waiting for the user", display 2, horizontal bar 3 (0..100 at 50), edit 4 "some text",
// button 5 "Go", check box 6 "Ready" (unchecked).
const std::string kDesign = "'" KX_TEST_DATA_DIR "/controls.gui'";

class UserGuiRoad : public testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TMainForm>();
    // Only the question about the running calculation is answered Yes; nothing is saved.
    form_->MessageHook = [](QMessageBox::Icon, const QString&, const QString& text,
                            QMessageBox::StandardButtons) {
      return text.startsWith("Calculation running") ? QMessageBox::Yes : QMessageBox::No;
    };
    form_->show();
  }
  void TearDown() override {
    if (form_) EndRun(*form_);
  }

  TControlForm& Controls() const { return *form_->ControlForm; }
  std::string Result() const { return form_->CurrentPanel()->edtResult->text().toStdString(); }
  std::string Status() const { return form_->StatusPanel1->text().toStdString(); }

  // Starts the first calculator page with program; true once a panel of it is shown.
  bool StartAndAwaitPanel(const std::string& program) {
    form_->Panel(1)->SetText(QString::fromStdString(program));
    form_->ActionStart->trigger();
    EXPECT_TRUE(form_->Running);
    return Pump([this] { return Controls().isVisible() && Panel(0) != nullptr; });
  }
  TUserForm* Panel(size_t panel) const {
    const auto& forms = Controls().UserForms;
    return panel < forms.size() ? forms[panel] : nullptr;
  }
  // The widget of control id on panel 0.
  template <class TWidget>
  TWidget* Control(uint32_t id) const {
    for (const auto& object : Panel(0)->Objects) {
      if (object->Id == id) return qobject_cast<TWidget*>(usergui::ControlWidget(*object));
    }
    return nullptr;
  }
  bool RunEnds() { return WaitIdle(*form_); }

  std::unique_ptr<TMainForm> form_;
};

TEST_F(UserGuiRoad, TheWaitingProgramSeesWhatTheUserDid) {
  ASSERT_TRUE(StartAndAwaitPanel(
      "loadgui(0;" + kDesign + "),\n"
      "setproperty(0;1;0;'Press Go'),\n"
      "while(haschanged(0;5) == 0; waitguievent(0)),\n"
      "getproperty(0;4;0) + '|' + str(getproperty(0;3;0);0;15) + '|' +\n"
      "str(haschanged(0;3);0;15) + '|' + str(getproperty(0;6;1);0;15) + '|' + getproperty(0;2;0)"));
  EXPECT_EQ(Controls().windowTitle(), "JVQ Calculator Controls");
  auto* label = Control<QLabel>(1);
  ASSERT_NE(label, nullptr);
  ASSERT_TRUE(Pump([label] { return label->text() == "Press Go"; }));

  // Each action releases the wait; the program goes on waiting until Go was clicked.
  auto* bar = Control<QSlider>(3);
  auto* edit = Control<TEditCtrlForm>(4);
  auto* go = Control<QPushButton>(5);
  auto* ready = Control<QCheckBox>(6);
  ASSERT_TRUE(bar && edit && go && ready);
  QTest::keyClick(bar, Qt::Key_End);
  QTest::keyClick(edit->Edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit->Edit, "volts");
  QTest::keyClick(edit->Edit, Qt::Key_Return);
  QTest::mouseClick(ready, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(form_->Running);
  QTest::mouseClick(go, Qt::LeftButton);

  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(Result(), "volts|100|-1|-1|12.5 V");
  EXPECT_EQ(Status(), "Calculation finished");
  // The run's end closed its panels.
  EXPECT_FALSE(Controls().isVisible());
  EXPECT_EQ(Controls().PageControl->count(), 0);
}

// Keys go where the system sends them: to the application's focus window. A hidden window left
// holding that role would swallow every key typed into the page.
TEST_F(UserGuiRoad, KeysReachThePageAfterARunThatShowedItsPanels) {
  struct Case {
    const char* name;
    std::string program;
    bool clickPanel;  // the user clicked into the panel while the run waited
  } cases[] = {
      {"ends at once", "loadgui(0;" + kDesign + ")", false},
      {"ends after a wait", "loadgui(0;" + kDesign + "), waitguievent(0)", false},
      {"panel clicked", "loadgui(0;" + kDesign + "), waitguievent(0)", true},
  };
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form_->Panel(1)->SetText(QString::fromStdString(c.program));
    form_->ActionStart->trigger();
    if (c.program.find("waitguievent") != std::string::npos) {
      ASSERT_TRUE(Pump([this] { return Controls().isVisible() && Panel(0) != nullptr; }));
      auto* go = Control<QPushButton>(5);
      ASSERT_NE(go, nullptr);
      if (c.clickPanel) Controls().activateWindow();
      QTest::mouseClick(go, Qt::LeftButton);
    }
    ASSERT_TRUE(RunEnds());
    QApplication::processEvents();
    EXPECT_FALSE(Controls().isVisible());

    QWindow* target = QGuiApplication::focusWindow();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target, form_->windowHandle());
    QPlainTextEdit* editor = form_->CurrentPanel()->MemoEdit;
    editor->moveCursor(QTextCursor::End);
    for (const char key : {'+', '1'}) QTest::keyClick(target, key);
    EXPECT_TRUE(editor->toPlainText().endsWith("+1")) << editor->toPlainText().toStdString();
    // F2 starts the page again.
    QTest::keyClick(target, Qt::Key_F2);
    EXPECT_TRUE(form_->Running);
    EndRun(*form_);
  }
}

TEST_F(UserGuiRoad, BreakInTheWaitEndsTheRunAsAnError) {
  ASSERT_TRUE(StartAndAwaitPanel("loadgui(0;" + kDesign + "), waitguievent(0), 5"));
  form_->ActionBreak->trigger();
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(Result().rfind("Error:", 0), 0u);
  EXPECT_EQ(Status(), "Calculation terminated");
  EXPECT_FALSE(Controls().isVisible());
  EXPECT_EQ(Controls().PageControl->count(), 0);
}

TEST_F(UserGuiRoad, AGlobalPagesPanelsAreGoneBeforeThePageRuns) {
  form_->Panel(0)->SetText(
      QString::fromStdString("loadgui(0;" + kDesign + "), setproperty(0;1;0;'from Global')"));
  form_->Panel(1)->SetText("getproperty(0;1;0)");
  form_->ActionStart->trigger();
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(Result(), "0");
  EXPECT_FALSE(Controls().isVisible());
}

// A second click after the one that released the run's last wait lands before its panels close.
TEST_F(UserGuiRoad, ALateClickDoesNotReleaseTheNextRun) {
  ASSERT_TRUE(StartAndAwaitPanel("loadgui(0;" + kDesign +
                                 "), waitguievent(0), setproperty(0;1;0;'seen'), sleep(300)"));
  auto* go = Control<QPushButton>(5);
  auto* label = Control<QLabel>(1);
  ASSERT_TRUE(go && label);
  QTest::mouseClick(go, Qt::LeftButton);
  ASSERT_TRUE(Pump([label] { return label->text() == "seen"; }));
  QTest::mouseClick(go, Qt::LeftButton);  // the program is past its wait
  ASSERT_TRUE(RunEnds());
  EXPECT_FALSE(form_->Worker->CalcInfo.GuiEvent.IsSet());

  // The next run waits for a click of its own.
  ASSERT_TRUE(StartAndAwaitPanel("loadgui(0;" + kDesign + "), waitguievent(0), haschanged(0;5)"));
  go = Control<QPushButton>(5);
  ASSERT_NE(go, nullptr);
  QTest::mouseClick(go, Qt::LeftButton);
  ASSERT_TRUE(RunEnds());
  EXPECT_EQ(Result(), "-1");
}

TEST_F(UserGuiRoad, ClosingTheMainWindowDuringAWaitEndsTheRun) {
  ASSERT_TRUE(StartAndAwaitPanel("loadgui(0;" + kDesign + "), waitguievent(0)"));
  QCloseEvent close;
  QApplication::sendEvent(form_.get(), &close);
  EXPECT_TRUE(close.isAccepted());
  form_.reset();
  // The worker ended at the break and was waited for, not left behind.
  EXPECT_FALSE(TMainForm::WorkerAbandoned);
}

// Without a close event first: the run's end-of-run close of its panels is sent while the window
// waits for the worker, and must be refused at once rather than waited for.
TEST_F(UserGuiRoad, DestroyingTheMainWindowDuringAWaitEndsTheRun) {
  ASSERT_TRUE(StartAndAwaitPanel("loadgui(0;" + kDesign + "), waitguievent(0)"));
  ASSERT_TRUE(platform::WindowPort::Instance().IsBound(platform::WindowId::UserGui));
  form_.reset();
  EXPECT_FALSE(TMainForm::WorkerAbandoned);
}

}  // namespace
