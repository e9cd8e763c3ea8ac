// The debugger window as the main window drives it: "Debug" on the tool bar, the tree following
// every edit, the node at the caret, a row's source, and the trees a parse frees.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <memory>

#include "shell/qt/Automain.h"
#include "shell/qt/Debug.h"
#include "shell/qt/Editpan.h"
#include "tests/shell/qt/WaitIdle.h"

namespace {

using TolvoParser::TParserAtom;

class DebugWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = ShownMainForm();
    debug_ = form_->DebugForm;
    ASSERT_NE(debug_, nullptr);
  }
  void TearDown() override { EndRun(*form_); }

  QPlainTextEdit* Editor() const { return form_->CurrentPanel()->MemoEdit; }
  void SetPage(int index, const QString& text) {
    form_->PageControl->setCurrentIndex(index);
    form_->CurrentPanel()->SetText(text);
  }
  void MoveCaret(int position) {
    QTextCursor c = Editor()->textCursor();
    c.setPosition(position);
    Editor()->setTextCursor(c);
  }
  std::string CaretCaption() const {
    const int row = debug_->FRows.RowOf(debug_->FCaretAtom);
    return row < 0 ? "" : debug_->FRows[row].Caption;
  }
  void OpenDebugger() {
    ASSERT_TRUE(form_->ActDebug->isEnabled());
    form_->ActDebug->trigger();
    ASSERT_TRUE(debug_->isVisible());
  }

  std::unique_ptr<TMainForm> form_;
  TDebugForm* debug_ = nullptr;
};

TEST_F(DebugWindowTest, DebugShowsTheTreeThatFollowsEveryEdit) {
  EXPECT_FALSE(debug_->isVisible());  // made hidden with the main window
  SetPage(1, "a = b + 1");
  OpenDebugger();
  EXPECT_FALSE(form_->ActDebug->isEnabled());
  ASSERT_EQ(debug_->FRows.Count(), 5);
  EXPECT_EQ(debug_->FRows[1].Caption, "Operator: =");

  Editor()->moveCursor(QTextCursor::End);
  QTest::keyClicks(Editor(), "*c");
  EXPECT_EQ(debug_->FRows.Count(), 7);
  QTest::keyClicks(Editor(), "+");  // a syntax error: no tree
  EXPECT_FALSE(debug_->HasTree());
  EXPECT_EQ(debug_->FRows.Count(), 0);
  QTest::keyClicks(Editor(), "d");
  EXPECT_EQ(debug_->FRows.Count(), 9);

  debug_->close();
  EXPECT_FALSE(debug_->isVisible());
  EXPECT_TRUE(form_->ActDebug->isEnabled());
  // Nothing on the Global page.
  form_->PageControl->setCurrentIndex(0);
  form_->OpenDebugWindow();
  EXPECT_FALSE(debug_->isVisible());
}

TEST_F(DebugWindowTest, TheCaretMarksItsNodeAndARowSelectsItsSource) {
  SetPage(1, "x = 12 + sin(y)");
  OpenDebugger();
  MoveCaret(0);
  EXPECT_EQ(CaretCaption(), "Variable: x");
  MoveCaret(5);
  EXPECT_EQ(CaretCaption(), "Constant: 12");
  MoveCaret(14);
  EXPECT_EQ(CaretCaption(), "Variable: y");

  const int row = 2;  // x, =, 12, +, y, sin
  ASSERT_EQ(debug_->FRows[row].Caption, "Constant: 12");
  debug_->Panel->grab();
  QTest::mouseClick(debug_->Panel, Qt::LeftButton, {},
                    QPoint(60, THierarchyPanel::kRowHeight * row + 5));
  EXPECT_EQ(Editor()->textCursor().selectedText(), "12 ");
}

TEST_F(DebugWindowTest, AGlobalEditLeavesNoFreedTreeShownOrHidden) {
  SetPage(1, "a = b + 1");
  OpenDebugger();
  ASSERT_TRUE(debug_->HasTree());
  MoveCaret(4);
  ASSERT_NE(debug_->FCaretAtom, nullptr);
  // The Global parse drops the page's program: the shown debugger lets go of it.
  SetPage(0, "$g = 2");
  EXPECT_FALSE(debug_->HasTree());
  EXPECT_EQ(debug_->FCaretAtom, nullptr);
  debug_->Panel->grab();

  // Hidden, it lets go as well, and takes the new tree when shown again.
  SetPage(1, "a = b + 1");
  EXPECT_TRUE(debug_->HasTree());
  debug_->close();
  SetPage(0, "$g = 3");
  EXPECT_FALSE(debug_->HasTree());
  form_->PageControl->setCurrentIndex(1);
  EXPECT_FALSE(debug_->HasTree());
  OpenDebugger();
  EXPECT_EQ(debug_->FRows.Count(), 5);
}

TEST_F(DebugWindowTest, ARunKeepsItsProgramsWhenTheDebuggerIsOpenedOrColoured) {
  SetPage(0, "while(1; 0)");
  SetPage(1, "7");
  OpenDebugger();
  form_->PageControl->setCurrentIndex(1);
  // The debugger takes the activation as it shows; the user comes back to the editor.
  ASSERT_TRUE(QTest::qWaitForWindowActive(debug_));
  QApplication::setActiveWindow(form_.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  Editor()->setFocus();
  Editor()->moveCursor(QTextCursor::End);
  QTest::keyClicks(Editor(), "+1");
  // Keypad Enter starts at once; the colouring follows 200 ms later, during the run.
  QTest::keyClick(Editor(), Qt::Key_Enter, Qt::KeypadModifier);
  QApplication::processEvents();
  ASSERT_TRUE(form_->Running);
  const TolvoParser::TAtomHierarchy* tree = debug_->FHierarchy.get();
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(form_->HighlightTimer->isActive());
  // Each check holds the tree it compares with alive, so a rebuilt tree has another address.
  QTest::qWait(300);
  ASSERT_TRUE(form_->Running);
  EXPECT_FALSE(form_->HighlightTimer->isActive());
  EXPECT_EQ(debug_->FHierarchy.get(), tree);
  form_->OpenDebugWindow();
  EXPECT_EQ(debug_->FHierarchy.get(), tree);
  form_->BreakCalculation();
  ASSERT_TRUE(::WaitIdle(*form_));
  EXPECT_EQ(form_->StatusPanel1->text(), "Calculation terminated");
}

}  // namespace
