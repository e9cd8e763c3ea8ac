// Runs under the debugger with the real worker: stops, steps, breakpoints, hold and stop, the
// variables and array editors, and edits while the run waits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QSplitter>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "shell/qt/Arrayedit.h"
#include "shell/qt/Automain.h"
#include "shell/qt/Debug.h"
#include "shell/qt/Editpan.h"
#include "tests/shell/qt/WaitIdle.h"

namespace {

class SteppingTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = ShownMainForm();
    debug_ = form_->DebugForm;
  }
  void TearDown() override {
    if (form_) EndRun(*form_);
  }

  void Open(const QString& page, const QString& global = "") {
    form_->PageControl->setCurrentIndex(0);
    form_->CurrentPanel()->SetText(global);
    form_->PageControl->setCurrentIndex(1);
    form_->CurrentPanel()->SetText(page);
    form_->ActDebug->trigger();
    ASSERT_TRUE(debug_->isVisible());
  }
  // Until the run waits in the debugger or has ended; true when it waits.
  bool WaitStop(int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!debug_->IsWaiting() && form_->Running && t.elapsed() < ms) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return debug_->IsWaiting();
  }
  std::string StopCaption() const {
    const int row = debug_->FRows.RowOf(debug_->FStopAtom);
    return row < 0 ? "?" : debug_->FRows[row].Caption;
  }
  // The grid's rows of the page's own variables, as "name=value".
  std::string Grid() const {
    std::string rows;
    QTableWidget* grid = debug_->ValueListEditor;
    for (int r = 0; r < grid->rowCount(); ++r) {
      const QString key = grid->item(r, 0)->text();
      if (key.startsWith('$')) continue;
      rows += (rows.empty() ? "" : " ") + key.toStdString() + "=" +
              grid->item(r, 1)->text().toStdString();
    }
    return rows;
  }
  int GridRow(const QString& name) const {
    for (int r = 0; r < debug_->ValueListEditor->rowCount(); ++r) {
      if (debug_->ValueListEditor->item(r, 0)->text() == name) return r;
    }
    return -1;
  }
  QString Result() const { return form_->CurrentPanel()->edtResult->text(); }
  QString Status() const { return form_->StatusPanel1->text(); }

  std::unique_ptr<TMainForm> form_;
  TDebugForm* debug_ = nullptr;
};

// The row of the n-th node (from 0) with that caption.
int RowOfCaption(const TDebugForm& debug, const std::string& caption, int n = 0) {
  for (int r = 0; r < debug.FRows.Count(); ++r) {
    if (debug.FRows[r].Caption == caption && n-- == 0) return r;
  }
  return -1;
}

TEST_F(SteppingTest, StepStopsAfterEveryNode) {
  Open("a = 1, b[2] = a + 2, s = 'x', b[2] * 2");
  struct Stop {
    const char* Caption;
    const char* Return;
    const char* Grid;
  } stops[] = {
      {"Constant: 1", "1", "a= b=0 Elements... s="},
      {"Operator: =", "1", "a=1 b=0 Elements... s="},
      {"Variable: a", "1", "a=1 b=0 Elements... s="},
      {"Constant: 2", "2", "a=1 b=0 Elements... s="},
      {"Operator: +", "3", "a=1 b=0 Elements... s="},
      {"Constant: 2", "2", "a=1 b=0 Elements... s="},
      {"Operator: =", "3", "a=1 b=3 Elements... s="},
      {"Constant: x", "x", "a=1 b=3 Elements... s="},
      {"Operator: =", "x", "a=1 b=3 Elements... s=x"},
      {"Constant: 2", "2", "a=1 b=3 Elements... s=x"},
      {"Array: b", "3", "a=1 b=3 Elements... s=x"},
      {"Constant: 2", "2", "a=1 b=3 Elements... s=x"},
      {"Operator: *", "6", "a=1 b=3 Elements... s=x"},
      {"Function: ','", "6", "a=1 b=3 Elements... s=x"},
  };
  form_->StartCalculation();
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.Caption);
    ASSERT_TRUE(WaitStop());
    EXPECT_EQ(StopCaption(), stop.Caption);
    EXPECT_EQ(debug_->LblReturnValue->text().toStdString(), stop.Return);
    EXPECT_EQ(Grid(), stop.Grid);
    EXPECT_EQ(debug_->PanelVars->width(), 200);
    EXPECT_TRUE(debug_->BtnStep->isEnabled());
    EXPECT_FALSE(debug_->BtnHold->isEnabled());
    debug_->BtnStepClick();
  }
  ASSERT_TRUE(WaitIdle(*form_));
  EXPECT_EQ(Result(), "6");
  EXPECT_EQ(Status(), "Calculation finished");
  EXPECT_FALSE(debug_->IsStopped());
  EXPECT_EQ(debug_->ValueListEditor->rowCount(), 0);
  EXPECT_TRUE(debug_->FVarEntries.empty());
  EXPECT_EQ(debug_->PanelVars->width(), 1);
  EXPECT_FALSE(debug_->BtnStep->isEnabled());
}

TEST_F(SteppingTest, RunGoesOnToTheNextBreakpointOrTheEnd) {
  Open("a = 1, b = a + 2, c = b * 2");
  debug_->ToggleBreakpoint(RowOfCaption(*debug_, "Operator: *"));
  form_->StartCalculation();
  ASSERT_TRUE(WaitStop());
  EXPECT_EQ(StopCaption(), "Constant: 1");
  debug_->BtnRunClick();
  ASSERT_TRUE(WaitStop());
  EXPECT_EQ(StopCaption(), "Operator: *");
  EXPECT_EQ(debug_->FReturnText, "6");
  // A breakpoint set while stopped reaches the run at once.
  debug_->ToggleBreakpoint(RowOfCaption(*debug_, "Operator: =", 2));
  debug_->BtnRunClick();
  ASSERT_TRUE(WaitStop());
  EXPECT_EQ(StopCaption(), "Operator: =");
  debug_->BtnRunClick();
  ASSERT_TRUE(WaitIdle(*form_));
  EXPECT_EQ(Result(), "6");
  EXPECT_EQ(Status(), "Calculation finished");
}

TEST_F(SteppingTest, StopBreaksTheRunAndHoldStopsARunningOne) {
  Open("a = 1, b = 2");
  form_->StartCalculation();
  ASSERT_TRUE(WaitStop());
  debug_->BtnStopClick();
  ASSERT_TRUE(WaitIdle(*form_));
  EXPECT_EQ(Status(), "Calculation terminated");
  EXPECT_FALSE(debug_->IsStopped());
  EXPECT_EQ(debug_->FCalcInfo, nullptr);

  form_->CurrentPanel()->SetText("while(1; 0)");
  form_->StartCalculation();
  ASSERT_TRUE(WaitStop());
  debug_->BtnRunClick();
  QTest::qWait(100);
  ASSERT_TRUE(form_->Running);
  EXPECT_FALSE(debug_->IsWaiting());
  EXPECT_TRUE(debug_->BtnHold->isEnabled());
  debug_->BtnHoldClick();
  EXPECT_TRUE(WaitStop());
  debug_->BtnStopClick();
  ASSERT_TRUE(WaitIdle(*form_));
  EXPECT_EQ(Status(), "Calculation terminated");
}

TEST_F(SteppingTest, AHiddenDebuggerLetsTheRunGoOnButItsBreakpointsStay) {
  Open("a = 1, b = a + 2, c = b * 2");
  form_->StartCalculation();
  ASSERT_TRUE(WaitStop());
  debug_->close();
  ASSERT_TRUE(WaitIdle(*form_));
  EXPECT_EQ(Result(), "6");
  EXPECT_FALSE(debug_->IsStopped());

  form_->ActDebug->trigger();
  debug_->ToggleBreakpoint(RowOfCaption(*debug_, "Operator: *"));
  form_->StartCalculation();
  ASSERT_TRUE(WaitStop());
  debug_->close();
  ASSERT_TRUE(WaitStop());  // stopped hidden at the breakpoint
  EXPECT_EQ(StopCaption(), "Operator: *");
  form_->BreakCalculation();
  ASSERT_TRUE(WaitIdle(*form_));
  EXPECT_EQ(Status(), "Calculation terminated");

  // Hidden at the start, the run never stops.
  form_->StartCalculation();
  ASSERT_TRUE(WaitIdle(*form_));
  EXPECT_EQ(Result(), "6");
  EXPECT_EQ(Status(), "Calculation finished");
}

TEST_F(SteppingTest, ValuesTypedWhileStoppedChangeTheRun) {
  Open("a = 1, s = 'x', b[3] = 7, s = s + '!', length(s) * 100 + a * 10");
  debug_->ToggleBreakpoint(RowOfCaption(*debug_, "Operator: =", 2));  // b[3] = 7
  form_->StartCalculation();
  ASSERT_TRUE(WaitStop());
  debug_->BtnRunClick();
  ASSERT_TRUE(WaitStop());
  ASSERT_EQ(Grid(), "a=1 s=x b=4 Elements...");
  QTableWidget* grid = debug_->ValueListEditor;
  grid->item(GridRow("a"), 1)->setText("1,5");  // no number: stays typed, unstored
  EXPECT_EQ(grid->item(GridRow("a"), 1)->text(), "1,5");
  grid->item(GridRow("a"), 1)->setText("5");
  grid->item(GridRow("s"), 1)->setText("hello");

  // The array's editor opens once; its elements and count change while the run waits.
  debug_->ValueListEditorSelectCell(GridRow("b"), 1);
  debug_->ValueListEditorSelectCell(GridRow("b"), 1);
  ASSERT_EQ(debug_->FArrayEditors.size(), 1u);
  TFormArrayEdit* editor = debug_->FArrayEditors[0];
  EXPECT_EQ(editor->windowTitle(), "Array: b");
  EXPECT_EQ(editor->EdtCount->text(), "4");
  EXPECT_FALSE(editor->BtnOk->isEnabled());
  EXPECT_EQ(editor->Model->data(editor->Model->index(3, 1), Qt::DisplayRole).toString(), "7");
  EXPECT_TRUE(editor->Model->setData(editor->Model->index(0, 1), "1e3", Qt::EditRole));
  EXPECT_FALSE(editor->Model->setData(editor->Model->index(1, 1), "1,5", Qt::EditRole));
  EXPECT_EQ(editor->Entry()->Data[0], 1000.0);
  EXPECT_EQ(editor->Entry()->Data[1], 0.0);
  QTest::keyClicks(editor->EdtCount, "0");  // "40"
  EXPECT_TRUE(editor->BtnOk->isEnabled());
  editor->BtnOk->click();
  EXPECT_EQ(editor->Entry()->Length, 40);
  EXPECT_EQ(editor->Entry()->Data[39], 0.0);
  EXPECT_EQ(grid->item(GridRow("b"), 1)->text(), "40 Elements...");
  for (const char* refused : {"-3", "abc", "200000000"}) {
    editor->EdtCount->setText(refused);
    editor->BtnOkClick();
    EXPECT_EQ(editor->EdtCount->text(), "40");
  }
  editor->EdtCount->setText("0");
  editor->BtnOkClick();
  EXPECT_EQ(grid->item(GridRow("b"), 1)->text(), "0 Elements...");
  editor->EdtCount->setText("2");
  editor->BtnOkClick();

  // After Step the run goes on: nothing is changed until it waits again.
  debug_->BtnStepClick();
  EXPECT_FALSE(debug_->IsWaiting());
  grid->item(GridRow("a"), 1)->setText("9");
  EXPECT_FALSE(editor->Model->setData(editor->Model->index(0, 1), "4", Qt::EditRole));
  editor->EdtCount->setText("7");
  editor->BtnOkClick();
  EXPECT_EQ(editor->Entry()->Length, 2);
  debug_->ValueListEditorSelectCell(GridRow("s"), 1);
  ASSERT_TRUE(WaitStop());
  EXPECT_EQ(Grid(), "a=5 s=hello b=2 Elements...");
  EXPECT_EQ(editor->Model->rowCount(), 2);  // refreshed at the stop

  debug_->BtnRunClick();
  ASSERT_TRUE(WaitIdle(*form_));
  // The typed a = 5 and s = 'hello' (then 'hello!'), read from the run's own result: a re-parse
  // after the run may already have given the page fresh variables.
  EXPECT_EQ(Result(), "650");
  EXPECT_TRUE(debug_->FArrayEditors.empty());  // closed at the end
}

// The grid's two columns fill its width at the window's size: the names in full beside their
// values, and a click on a value scrolls nothing out of sight.
TEST_F(SteppingTest, TheVariablesGridShowsNamesBesideTheirValues) {
  Open("total_of_counts = 12345.678, s = 'some text', b[2] = 1, s");
  form_->StartCalculation();
  ASSERT_TRUE(WaitStop());
  debug_->BtnStepClick();
  ASSERT_TRUE(WaitStop());
  QApplication::processEvents();
  QTableWidget* grid = debug_->ValueListEditor;
  ASSERT_GE(GridRow("total_of_counts"), 0);
  const int room = grid->viewport()->width();
  // The widest name as the grid measures it.
  const int names = static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(0);
  ASSERT_GT(room, 2 * names);
  EXPECT_EQ(grid->columnWidth(0) + grid->columnWidth(1), room);
  EXPECT_GE(grid->columnWidth(0), names);
  for (const char* name : {"total_of_counts", "s"}) {
    SCOPED_TRACE(name);
    const QRect value = grid->visualRect(grid->model()->index(GridRow(name), 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, value.center());
    QApplication::processEvents();
    EXPECT_EQ(grid->columnViewportPosition(0), 0);
    EXPECT_EQ(grid->columnViewportPosition(1) + grid->columnWidth(1), room);
  }
  // A wider window gives the values the room.
  debug_->resize(debug_->width() + 100, debug_->height());
  QApplication::processEvents();
  EXPECT_EQ(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width());
}

// A long name gives way to the values before a value is cut, a cut text shows whole as the
// cell's tip, and the pane takes a share of a wider window.
TEST_F(SteppingTest, LongNamesGiveWayToValuesAndTheWindowsWidthIsShared) {
  const QString name =
      QString("a_rather_long_variable_name_").leftJustified(49, 'x');  // the longest a name can be
  Open(name +
       " = 12345.678, b[0] = 1, s = 'a text that will not fit beside the names of all these "
       "variables, however wide the window is made', b[0]");
  form_->StartCalculation();
  ASSERT_TRUE(WaitStop());
  QTableWidget* grid = debug_->ValueListEditor;
  auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    QApplication::processEvents();
    const QList<int> panes = debug_->PaneSplitter->sizes();
    EXPECT_GE(panes[1], 200);
    EXPECT_GE(panes[1], 200 * debug_->width() / 621 - 2);  // its share of the window
    const int room = grid->viewport()->width();
    EXPECT_EQ(grid->columnWidth(0) + grid->columnWidth(1), room);
    EXPECT_GE(4 * grid->columnWidth(0), room - 3);  // the names keep a quarter
    for (const QString& key : {name, QString("b"), QString("s")}) {
      SCOPED_TRACE(key.toStdString());
      const int row = GridRow(key);
      ASSERT_GE(row, 0);
      for (int c : {0, 1}) {
        const QTableWidgetItem* cell = grid->item(row, c);
        // The grid's own measure of the cell, its line included.
        const bool fits = grid->sizeHintForIndex(grid->model()->index(row, c)).width() + 1 <=
                          grid->columnWidth(c);
        // A number and an array's length always fit; what does not shows whole as its tip.
        if (c == 1 && key != "s") {
          EXPECT_TRUE(fits) << cell->text().toStdString();
        }
        EXPECT_EQ(cell->toolTip(), fits ? QString() : cell->text());
      }
    }
  };
  check("the window's first size");
  EXPECT_NE(grid->item(GridRow(name), 0)->toolTip(), QString());
  const int panes = debug_->PaneSplitter->sizes()[1];
  const int names = grid->columnWidth(0);
  debug_->resize(debug_->width() + 600, debug_->height());
  check("a wider window");
  EXPECT_GE(debug_->PaneSplitter->sizes()[1], panes + 150);
  EXPECT_GT(grid->columnWidth(0), names + 30);
  // The next stop keeps the pane as the window has it.
  const int wide = debug_->PaneSplitter->sizes()[1];
  debug_->BtnStepClick();
  ASSERT_TRUE(WaitStop());
  check("the next stop");
  EXPECT_EQ(debug_->PaneSplitter->sizes()[1], wide);
}

// The array's editor opens at the mouse, but never over the screen's edge.
TEST_F(SteppingTest, TheArrayEditorStaysOnTheScreen) {
  Open("b[2] = 1, b[2]");
  form_->StartCalculation();
  ASSERT_TRUE(WaitStop());
  debug_->BtnStepClick();
  ASSERT_TRUE(WaitStop());
  ASSERT_GE(GridRow("b"), 0);
  const QRect screen = debug_->screen()->availableGeometry();
  QCursor::setPos(screen.right() - 5, screen.bottom() - 5);
  debug_->ValueListEditorSelectCell(GridRow("b"), 1);
  ASSERT_EQ(debug_->FArrayEditors.size(), 1u);
  TFormArrayEdit* editor = debug_->FArrayEditors[0];
  const QRect frame = editor->frameGeometry();
  EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width()
                                      << "x" << frame.height();
}

TEST_F(SteppingTest, ACellBeingEditedIsTakenBeforeTheRunGoesOn) {
  Open("a = 1, a * 10");
  form_->StartCalculation();
  ASSERT_TRUE(WaitStop());
  debug_->BtnStepClick();
  ASSERT_TRUE(WaitStop());  // after a = 1
  QTableWidget* grid = debug_->ValueListEditor;
  grid->setCurrentCell(GridRow("a"), 1);
  debug_->ValueListEditorSelectCell(GridRow("a"), 1);
  auto* cell = grid->findChild<QLineEdit*>();
  ASSERT_NE(cell, nullptr);
  cell->setText("4");
  debug_->BtnRunClick();
  ASSERT_TRUE(WaitIdle(*form_));
  EXPECT_EQ(Result(), "40");
}

TEST_F(SteppingTest, ClosingTheMainWindowDuringAStopEndsWithoutAHang) {
  Open("a = 1, b = 2");
  form_->StartCalculation();
  ASSERT_TRUE(WaitStop());
  form_->MessageHook = [](QMessageBox::Icon, const QString&, const QString& text,
                          QMessageBox::StandardButtons) {
    return text.startsWith("Calculation running") ? QMessageBox::Yes : QMessageBox::No;
  };
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(form_->close());
  form_.reset();
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_FALSE(TMainForm::WorkerAbandoned);
}

}  // namespace
