// The whole road through the window: typing, parsing, colouring, starting, breaking, results.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

#include "shell/Resulttext.h"
#include "shell/qt/Automain.h"
#include "shell/qt/Editpan.h"
#include "tests/shell/qt/WaitIdle.h"

namespace {

class EditorTest : public testing::Test {
 protected:
  void SetUp() override {
    form_ = ShownMainForm();
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    Editor()->setFocus();
  }
  void TearDown() override { EndRun(*form_); }

  TEditPanel* Page() const { return form_->CurrentPanel(); }
  QPlainTextEdit* Editor() const { return Page()->MemoEdit; }
  QString Result() const { return Page()->edtResult->text(); }
  QString Status() const { return form_->StatusPanel1->text(); }
  void Type(const QString& text) { QTest::keyClicks(Editor(), text); }
  void Undo() { QTest::keyClick(Editor(), Qt::Key_Z, Qt::ControlModifier); }
  bool WaitIdle() { return ::WaitIdle(*form_); }
  // Runs the current page with F2 and returns the result box.
  QString RunWithF2() {
    QTest::keyClick(Editor(), Qt::Key_F2);
    EXPECT_TRUE(WaitIdle());
    return Result();
  }
  // The colour of a character of the current editor as the colouring left it.
  QColor ColourAt(int position) const {
    QTextBlock block = Editor()->document()->findBlock(position);
    for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
      int p = position - block.position();
      if (p >= r.start && p < r.start + r.length) return r.format.foreground().color();
    }
    return QColor();
  }

  std::unique_ptr<TMainForm> form_;
};

TEST_F(EditorTest, TypeStartAndReadTheResult) {
  Type("a=5, 7*a");
  EXPECT_EQ(form_->PanelError->text(), "Ok");
  EXPECT_TRUE(form_->ActionStart->isEnabled());
  EXPECT_EQ(RunWithF2(), "35");
  EXPECT_EQ(Status(), "Calculation finished");
  EXPECT_TRUE(Editor()->hasFocus());

  // The radix applies to the next result.
  Page()->cbRadix->setCurrentIndex(RadixHexadecimal);
  EXPECT_EQ(Result(), "35");
  EXPECT_EQ(RunWithF2(), "23");
  Page()->cbRadix->setCurrentIndex(RadixBinary);
  EXPECT_EQ(RunWithF2(), "100011");
}

// An X clipboard that nobody owns offers data without any format; pasting it must leave the page
// as it was instead of taking the program down, whichever way the paste comes.
TEST_F(EditorTest, PasteOfAnEmptyClipboardLeavesThePageAsItWas) {
  Type("1+2");
  QGuiApplication::clipboard()->setMimeData(new QMimeData);
  form_->EditPaste1->trigger();
  QTest::keyClick(Editor(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Editor()->toPlainText(), "1+2");

  QGuiApplication::clipboard()->setText("*3");
  form_->EditPaste1->trigger();
  EXPECT_EQ(Editor()->toPlainText(), "1+2*3");
}

TEST_F(EditorTest, BreakEndsALoopAsAnError) {
  Type("while(1; 0)");
  QTest::keyClick(Editor(), Qt::Key_F2);
  ASSERT_TRUE(form_->Running);
  EXPECT_EQ(Status(), "Running...");
  EXPECT_TRUE(Editor()->isReadOnly());
  EXPECT_FALSE(form_->PageControl->tabBar()->isEnabled());
  EXPECT_FALSE(form_->ActionStart->isEnabled());
  EXPECT_FALSE(form_->ActNewPanel->isEnabled());
  EXPECT_FALSE(form_->ActInsertGuiCode->isEnabled());
  EXPECT_TRUE(form_->ActionBreak->isEnabled());
  QTest::qWait(50);  // the loop is under way
  QTest::keyClick(Editor(), Qt::Key_F4);
  EXPECT_EQ(Status(), "Breaking...");
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Result(), "Error: Stopped");
  EXPECT_EQ(Status(), "Calculation terminated");
  EXPECT_FALSE(Editor()->isReadOnly());
  EXPECT_TRUE(form_->PageControl->tabBar()->isEnabled());
  EXPECT_TRUE(form_->ActInsertGuiCode->isEnabled());
}

// A result text of 10^7 characters: laid out whole it would hold the window for seconds, so the
// box shows a head of it that ends in a mark, and a copy takes the text from the result. Where the
// selection covers the shown text, or there is none, every way of copying gives the whole text; a
// part of the head copies as shown, and a selection that takes in the mark runs on to the end.
TEST_F(EditorTest, ALongResultShowsItsHeadAndCopiesWhole) {
  Type("s = '0123456789', for(i = 0; i < 6; i += 1; s = s + s + s + s + s + s + s + s + s + s), s");
  const QString shown = RunWithF2();
  const QString result = QString("0123456789").repeated(1000000);
  EXPECT_LE(shown.size(), 10000);
  ASSERT_GT(shown.size(), 10);
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << "no mark that the text goes on";
  EXPECT_TRUE(result.startsWith(shown.chopped(1)));

  QLineEdit* box = Page()->edtResult;
  struct Selection {
    const char* Name;
    std::function<void()> Select;
    QString Copied;
  } selections[] = {
      {"all", [box] { box->selectAll(); }, result},
      {"none", [box] { box->deselect(); }, result},
      {"a part of the head", [box] { box->setSelection(3, 4); }, "3456"},
      {"from the head on to the mark", [box, &shown] { box->setSelection(5, shown.size() - 5); },
       result.mid(5)},
  };
  // The box's own menu, as a right click opens it.
  auto menuCopy = [box] {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(box, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    auto copy =
        std::ranges::find_if(actions, [](QAction* a) { return a->text().startsWith("&Copy"); });
    ASSERT_NE(copy, actions.end());
    (*copy)->trigger();
    menu->close();
  };
  struct Way {
    const char* Name;
    std::function<void()> Copy;
  } ways[] = {
      {"Ctrl+C in the result box", [box] { QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier); }},
      {"the result box's menu", menuCopy},
      {"Edit > Copy", [this] { form_->EditCopy1->trigger(); }},
  };
  for (const Selection& selection : selections) {
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(way.Name) + ", selected: " + selection.Name);
      QGuiApplication::clipboard()->clear();
      box->setFocus();
      selection.Select();
      way.Copy();
      const QString copied = QGuiApplication::clipboard()->text();
      EXPECT_EQ(copied.size(), selection.Copied.size());
      EXPECT_TRUE(copied == selection.Copied) << copied.left(20).toStdString();
    }
  }
}

// A short result is shown whole, without a mark; a copy without a selection takes it too.
TEST_F(EditorTest, AShortResultShowsWhole) {
  Type("str(7; 1000; 0)");
  const QString result = QString(999, ' ') + '7';
  EXPECT_EQ(RunWithF2().toStdString(), result.toStdString());
  QGuiApplication::clipboard()->clear();
  Page()->edtResult->setFocus();
  form_->EditCopy1->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), result.toStdString());
}

// Edit > Cut and Edit > Paste call the focused control's slots by name, and a line edit's change
// its text even where it is read-only, as the result box is. A page's editor takes both.
TEST_F(EditorTest, CutAndPasteLeaveTheResultBoxAsItIs) {
  for (QAction* action : {form_->EditCut1, form_->EditPaste1}) {
    SCOPED_TRACE(action->text().toStdString());
    Page()->edtResult->SetResult("42");
    QGuiApplication::clipboard()->setText("pasted");
    Page()->edtResult->setFocus();
    Page()->edtResult->selectAll();
    action->trigger();
    EXPECT_EQ(Result().toStdString(), "42");
  }
  Type("6*7");
  Editor()->setFocus();
  Editor()->selectAll();
  form_->EditCut1->trigger();
  EXPECT_EQ(Editor()->toPlainText(), "");
  form_->EditPaste1->trigger();
  EXPECT_EQ(Editor()->toPlainText(), "6*7");
}

TEST_F(EditorTest, StartIsRefusedWhileARunGoesOn) {
  Type("i = 0, while(i < 20000; i += 1), i");
  form_->StartCalculation();
  form_->StartCalculation();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Result(), "20000");
  // A second run queued behind the first would write its result too.
  Page()->edtResult->setText("shown once");
  QTest::qWait(100);
  EXPECT_EQ(Result(), "shown once");
}

TEST_F(EditorTest, GlobalFunctionsAndVariablesAreSeenByAPage) {
  form_->PageControl->setCurrentIndex(0);
  EXPECT_FALSE(form_->ActionStart->isEnabled());
  Type("define(sq(x); x*x), $k = 10");
  // Editing Global drops the page's compiled program until the page is parsed again.
  EXPECT_EQ(form_->MainParser->RootAtom, nullptr);
  form_->PageControl->setCurrentIndex(1);
  Editor()->setFocus();
  Type("sq(3) + $k");
  EXPECT_EQ(RunWithF2(), "19");
}

TEST_F(EditorTest, SyntaxErrorsShowAndBlockTheStart) {
  Type("1 + (2");
  EXPECT_EQ(form_->PanelError->text(), "Error");
  EXPECT_TRUE(form_->BtnShowError->isEnabled());
  EXPECT_FALSE(form_->ActionStart->isEnabled());
  form_->BtnShowError->click();
  EXPECT_EQ(Status(), "')' expected");
  // The fault was found past the end: the selection reaches to the end.
  EXPECT_EQ(Editor()->textCursor().selectionEnd(), 6);

  Page()->SetText("a = 1 b");
  form_->BtnShowError->click();
  EXPECT_EQ(Status(), "Unknown operator 'b'");
  EXPECT_EQ(Editor()->textCursor().selectedText(), "b");
  EXPECT_TRUE(Editor()->hasFocus());

  Page()->SetText("1 + (2");
  Editor()->moveCursor(QTextCursor::End);
  Type(")");
  EXPECT_EQ(form_->PanelError->text(), "Ok");
  EXPECT_EQ(Status(), "");
  EXPECT_FALSE(form_->BtnShowError->isEnabled());
  EXPECT_EQ(RunWithF2(), "3");

  // A faulty Global program blocks every start, though the page itself parses.
  form_->PageControl->setCurrentIndex(0);
  Editor()->setFocus();
  Type("1 +");
  form_->PageControl->setCurrentIndex(1);
  EXPECT_EQ(form_->PanelError->text(), "Ok");
  form_->StartCalculation();
  EXPECT_FALSE(form_->Running);
}

TEST_F(EditorTest, ColouringFollows200msAfterTheLastCleanEdit) {
  Type("a = 5 /* {c}\\ */, 'x'");
  int undoSteps = Editor()->document()->availableUndoSteps();
  EXPECT_TRUE(form_->HighlightTimer->isActive());
  EXPECT_EQ(ColourAt(0), ColourAt(2));  // nothing coloured before the timer fires
  // Wait for the single shot rather than a fixed time: a loaded machine may deliver it late.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form_->HighlightTimer->isActive(); }, 5000));
  EXPECT_EQ(ColourAt(0), QColor(0, 128, 0));      // identifier
  EXPECT_EQ(ColourAt(2), QColor(0, 0, 0));        // operator
  EXPECT_EQ(ColourAt(4), QColor(0, 0, 255));      // number
  EXPECT_EQ(ColourAt(8), QColor(128, 128, 128));  // comment
  EXPECT_EQ(ColourAt(19), QColor(0, 0, 255));     // string
  EXPECT_EQ(Page()->Text(), "a = 5 /* {c}\\ */, 'x'");
  EXPECT_EQ(Editor()->document()->availableUndoSteps(), undoSteps);
  // Colouring is no edit: it neither parses nor marks the document.
  form_->SetModified(false);
  form_->PendingPanel = Page();
  form_->Highlight();
  EXPECT_FALSE(form_->Modified);

  // A change with an error keeps the last colours and starts no colouring.
  Editor()->moveCursor(QTextCursor::End);
  Type(" +");
  EXPECT_FALSE(form_->HighlightTimer->isActive());
  EXPECT_EQ(ColourAt(0), QColor(0, 128, 0));
}

// After an edit only the lines whose colours changed are coloured again; every character must
// end up as a colouring of the whole page afresh leaves it.
TEST_F(EditorTest, ColoursAfterAnEditEqualAFreshColouring) {
  QString start;
  for (int i = 0; i < 40; ++i) start += QString("x%1 = %1 + sqrt(%1), /* n%1 */ s = 'a',\n").arg(i);
  start += "x0";
  // Each edit is made on the start page at a line and column, taking out chars characters.
  struct Edit {
    const char* what;
    int line, column, chars;
    QString insert;
  } edits[] = {
      {"a blank at a line's start", 20, 0, 0, " "},
      {"a call becomes a text", 20, 11, 8, "'t'"},
      {"a call becomes a text of its length", 20, 11, 8, "'abcdef'"},
      {"a text becomes a name of its length", 20, 35, 3, "x_1"},
      {"a comment opens a line", 3, 0, 0, "/* a\nb */ "},
      {"a line broken in two", 5, 9, 0, "\n"},
      {"two lines joined", 7, 35, 1, ""},
      {"a line taken out", 10, 0, 40, ""},
      {"a line added at the end", 40, 2, 0, ",\ny = 1"},
      {"the last line taken out", 39, 38, 4, ""},
  };
  auto colours = [this] {
    std::vector<QColor> all;
    for (QTextBlock b = Editor()->document()->begin(); b.isValid(); b = b.next()) {
      std::vector<QColor> line(b.length() - 1);
      for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
        for (int i = r.start; i < r.start + r.length && i < static_cast<int>(line.size()); ++i) {
          line[i] = r.format.foreground().color();
        }
      }
      all.insert(all.end(), line.begin(), line.end());
      all.emplace_back();  // the line break
    }
    return all;
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    Page()->SetText(start);
    form_->Highlight();
    QTextCursor c(Editor()->document()->findBlockByNumber(e.line));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, e.column);
    c.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, e.chars);
    c.insertText(e.insert);
    ASSERT_FALSE(form_->SyntaxError) << Page()->Text().toStdString();
    form_->Highlight();
    const std::vector<QColor> edited = colours();
    Page()->SetText(Page()->Text());
    form_->Highlight();
    const std::vector<QColor> fresh = colours();
    ASSERT_EQ(edited.size(), fresh.size());
    EXPECT_EQ(fresh[0], QColor(0, 128, 0));  // the page was coloured at all
    for (size_t i = 0; i < fresh.size(); ++i) {
      ASSERT_EQ(edited[i], fresh[i]) << "character " << i;
    }
  }
}

TEST_F(EditorTest, KeypadEnterStartsAfterItsLineBreak) {
  Type("6*7");
  QTest::keyClick(Editor(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(Page()->Text(), "6*7\n");
  QApplication::processEvents();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Result(), "42");
  // Every press starts once.
  Page()->edtResult->clear();
  QTest::keyClick(Editor(), Qt::Key_Enter, Qt::KeypadModifier);
  QApplication::processEvents();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Page()->Text(), "6*7\n\n");
  EXPECT_EQ(Result(), "42");

  // On the Global page it only types the line break.
  form_->PageControl->setCurrentIndex(0);
  Editor()->setFocus();
  QTest::keyClick(Editor(), Qt::Key_Enter, Qt::KeypadModifier);
  QApplication::processEvents();
  EXPECT_FALSE(form_->Running);
  EXPECT_EQ(Page()->Text(), "\n");
}

TEST_F(EditorTest, KeypadDecimalKeyTypesAPoint) {
  QTest::keyClick(Editor(), Qt::Key_1);
  QTest::keyClick(Editor(), Qt::Key_Comma, Qt::KeypadModifier);
  QTest::keyClick(Editor(), Qt::Key_5);
  QApplication::processEvents();
  EXPECT_EQ(Page()->Text(), "1.5");
  EXPECT_EQ(RunWithF2(), "1.5");
}

TEST_F(EditorTest, F1AsksForTheWordAtTheCaretAndKeepsTheSelection) {
  std::string asked = "<none>";
  Page()->OnHelpRequest = [&](TEditPanel*, const std::string& name) { asked = name; };
  Type("x = sqrt(");
  QTextCursor c = Editor()->textCursor();
  c.setPosition(9);
  c.setPosition(5, QTextCursor::KeepAnchor);
  Editor()->setTextCursor(c);
  QTest::keyClick(Editor(), Qt::Key_F1);
  EXPECT_EQ(asked, "sqrt");
  EXPECT_EQ(Editor()->textCursor().selectionStart(), 5);
  EXPECT_EQ(Editor()->textCursor().selectionEnd(), 9);
}

TEST_F(EditorTest, UndoStepsNeverReachIntoTheProgramsEdits) {
  // An opened document's text is where the history begins: the first typing undoes alone.
  QTemporaryDir dir;
  QFile file(dir.filePath("one.kxm"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("1+2");
  file.close();
  ASSERT_TRUE(form_->OpenFile(file.fileName()));
  Editor()->moveCursor(QTextCursor::End);
  Type("+1");
  Undo();
  EXPECT_EQ(Page()->Text(), "1+2");
  EXPECT_FALSE(Editor()->document()->isUndoAvailable());

  // A new document has no history; a pause that the colouring marks ends a typing step.
  form_->ActionNew->trigger();
  Editor()->setFocus();
  EXPECT_FALSE(Editor()->document()->isUndoAvailable());
  Type("1+2");
  QTest::qWait(300);
  Type("*3");
  Undo();
  EXPECT_EQ(Page()->Text(), "1+2");
  Undo();
  EXPECT_EQ(Page()->Text(), "");

  // Text the program puts into a page is one step of its own, never joined with typing.
  form_->GuiDialogHook = [] { return QString("p.gui"); };
  Type("x");
  form_->ActInsertGuiCode->trigger();
  Type("y");
  const QString inserted =
      "xloadgui(0;'p.gui'),\nwhile(waitguievent(0);\n println('GUI Event...')\n)\n";
  EXPECT_EQ(Page()->Text(), inserted + "y");
  Undo();
  EXPECT_EQ(Page()->Text(), inserted);
  Undo();
  EXPECT_EQ(Page()->Text(), "x");
  form_->SetPanelText("2*3");
  Editor()->moveCursor(QTextCursor::End);
  Type("z");
  Undo();
  EXPECT_EQ(Page()->Text(), "2*3");
  Undo();
  EXPECT_EQ(Page()->Text(), "x");
}

TEST_F(EditorTest, RadixBoxShowsItsLongestEntryWhole) {
  // The field the box draws its text in, at the window's default size.
  QComboBox* box = Page()->cbRadix;
  QStyleOptionComboBox option;
  option.initFrom(box);
  option.frame = true;
  QRect field =
      box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
  for (int i = 0; i < box->count(); ++i) {
    SCOPED_TRACE(box->itemText(i).toStdString());
    EXPECT_GE(field.width(), box->fontMetrics().horizontalAdvance(box->itemText(i)));
  }
}

TEST_F(EditorTest, ShowErrorMarksWhereTheParserStopped) {
  // Where the parser found the fault right at the next token, the range is empty: the caret
  // stands before that token.
  struct Case {
    const char* text;
    const char* message;
    int start;
    int end;
  } cases[] = {
      {"1 + 2)", "End of expression expected", 5, 5},
      {"1+*2", "Expression or identifier expected", 2, 2},
      {"3+foo(2)", "Unknown function", 6, 6},
      {"a = 1 b", "Unknown operator 'b'", 6, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Page()->SetText(c.text);
    form_->BtnShowError->click();
    EXPECT_EQ(Status(), c.message);
    EXPECT_EQ(Editor()->textCursor().selectionStart(), c.start);
    EXPECT_EQ(Editor()->textCursor().selectionEnd(), c.end);
  }
}

}  // namespace
