// The help panel as the user works it: picking from the list, going back, copying, and the texts
// it shows.
#include "shell/qt/Helppanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include "shell/qt/Automain.h"
#include "shell/qt/Editpan.h"
#include "shell/qt/Imageview.h"
#include "tests/shell/qt/WaitIdle.h"

namespace {

// Works a help panel by key presses and clicks, first alone and then inside the main window.
// Alone, its list is filled from a parser's functions, and a counter takes the place of the page
// that gets the focus back. In the main window, F1 in the editor picks the entry, a copy button
// fills the clipboard and the editor must have the focus again. Two tests there also run a
// calculation and wait for it to finish before they read the result field or the image viewer.
class HelpPanelTest : public testing::Test {
 protected:
  void SetUp() override {
    panel_.OnFocusPage = [this] { ++focused_; };
    panel_.FillFunctionList(parser_.Creators);
    panel_.show();
  }

  // findText gives -1 for an entry that is not in the list, and the general text sits at 0, so
  // callers ask for an index above 0.
  int IndexOf(const QString& entry) const { return panel_.csFunctions->findText(entry); }
  QString Shown() const { return panel_.edtHelp->toPlainText(); }

  // Declared before the parser, which is given its address: members are built in this order and
  // destroyed in reverse, so the list outlives the parser.
  std::list<TolvoParser::TVarEntryBase*> globals_;
  TShellParser parser_{&globals_};
  THelpPanel panel_;
  int focused_ = 0;
};

TEST_F(HelpPanelTest, StartsWithTheWelcomeTextAndNothingToCopyOrGoBackTo) {
  EXPECT_EQ(panel_.height(), 129);
  EXPECT_EQ(panel_.edtHelp->height(), 100);
  EXPECT_EQ(panel_.Caption->text(), "Function Help:");
  // The extra entry is the general text, which stands ahead of the functions.
  EXPECT_EQ(panel_.csFunctions->count(), static_cast<int>(parser_.Creators.size()) + 1);
  EXPECT_EQ(panel_.csFunctions->maxVisibleItems(), 20);
  EXPECT_EQ(panel_.csFunctions->currentText(), "[General Info]");
  EXPECT_EQ(Shown().toStdString(), kHelpWelcomeText);
  EXPECT_TRUE(Shown().startsWith("Welcome to the advanced calculator!\nEnter a matematical"));
  EXPECT_FALSE(panel_.btnBack->isEnabled());
  EXPECT_FALSE(panel_.BtnInsFunc->isEnabled());
  EXPECT_FALSE(panel_.BtnInsExample->isEnabled());
  EXPECT_TRUE(panel_.edtHelp->isReadOnly());
  EXPECT_EQ(panel_.edtHelp->palette().color(QPalette::Base),
            QApplication::palette().color(QPalette::ToolTipBase));
}

TEST_F(HelpPanelTest, PickingShowsTheHelpAndBackReturnsToThePreviousPick) {
  const int sine = IndexOf("sin(a)");
  const int match = IndexOf("match(s;pat)");
  ASSERT_GT(sine, 0);
  ASSERT_GT(match, 0);
  // A step through the closed list with the keyboard is a pick.
  panel_.csFunctions->setFocus();
  QTest::keyClick(panel_.csFunctions, Qt::Key_Down);
  EXPECT_EQ(panel_.csFunctions->currentIndex(), 1);
  EXPECT_TRUE(panel_.btnBack->isEnabled());
  EXPECT_TRUE(panel_.BtnInsFunc->isEnabled());

  // The bare name is enough: it selects the entry that also lists the parameters, here sin(a).
  panel_.ShowHelpFor("sin");
  EXPECT_EQ(panel_.csFunctions->currentIndex(), sine);
  EXPECT_TRUE(Shown().startsWith("sin(a)\nReturns the sine of <a>."));
  // The help for sin has no example, so there is nothing for this button to copy; match below has
  // one and enables it.
  EXPECT_FALSE(panel_.BtnInsExample->isEnabled());

  panel_.ShowHelpFor("match");
  EXPECT_EQ(panel_.csFunctions->currentIndex(), match);
  // Shown as written: the backslashes and the parameter in angle brackets.
  EXPECT_TRUE(Shown().contains("the string <s> that matches the pattern <pat>"));
  EXPECT_TRUE(Shown().contains("\n\\s:   matches a space\n"));
  EXPECT_TRUE(Shown().contains("Example:\nmatch('The length is 120 km and more';'[0-9]+\\s*km')\n"
                               "This returns '120 km'."));
  EXPECT_TRUE(panel_.BtnInsExample->isEnabled());

  // The picks so far were 0, 1, sine and match, so going back visits sine, 1 and 0. At 0 the
  // history is used up and the button turns itself off.
  for (int back : {sine, 1, 0}) {
    QTest::mouseClick(panel_.btnBack, Qt::LeftButton);
    EXPECT_EQ(panel_.csFunctions->currentIndex(), back);
    EXPECT_EQ(panel_.btnBack->isEnabled(), back != 0);
  }
  EXPECT_FALSE(panel_.BtnInsFunc->isEnabled());
  EXPECT_TRUE(Shown().startsWith("Welcome"));
}

TEST_F(HelpPanelTest, CopyButtonsFillTheClipboardAndHandTheFocusBack) {
  panel_.ShowHelpFor("replace");
  QTest::mouseClick(panel_.BtnInsFunc, Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(), "replace(v;substr;replace)");
  // Only the code of the example is copied, without its heading or the text after it, so that it
  // can be pasted and run.
  QTest::mouseClick(panel_.BtnInsExample, Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(),
            "v='hello you',\nreplace(v;'you';'otto'),\nprintln(v)");
  // One call for each of the two copy buttons.
  EXPECT_EQ(focused_, 2);
  // The example shows on lines of its own, in a fixed font.
  EXPECT_TRUE(Shown().contains("Example:\nv='hello you',\nreplace(v;'you';'otto'),\nprintln(v)\n"));
  QTextCursor at = panel_.edtHelp->document()->find("replace(v;'you'");
  ASSERT_FALSE(at.isNull());
  // QFontInfo tells about the font really in use, whereas the format's font only says what was
  // asked for.
  EXPECT_TRUE(QFontInfo(at.charFormat().font()).fixedPitch());
}

// In the main window: F1 on a name shows its help below the pages, the copy buttons fill the
// clipboard and give the page the focus again, and a run's pictures reach the image viewer.
class MainWindowHelpTest : public testing::Test {
 protected:
  void SetUp() override {
    // Answers No to any message box, so that none can open and wait for a user who isn't there.
    form_.MessageHook = [](QMessageBox::Icon, const QString&, const QString&,
                           QMessageBox::StandardButtons) { return QMessageBox::No; };
    form_.show();
    QApplication::setActiveWindow(&form_);
    // A widget has the keyboard focus only in the active window, so the hasFocus checks would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  }
  QPlainTextEdit* Editor() const { return form_.CurrentPanel()->MemoEdit; }

  TMainForm form_;
};

TEST_F(MainWindowHelpTest, F1ShowsTheHelpAndTheCopyButtonsFillTheClipboard) {
  THelpPanel* help = form_.HelpPanel;
  EXPECT_EQ(help->csFunctions->currentText(), "[General Info]");
  EXPECT_GT(help->csFunctions->count(), static_cast<int>(form_.MainParser->Creators.size()));
  Editor()->setFocus();
  QTest::keyClicks(Editor(), "x = sqrt(");
  // The cursor stands behind the opening bracket, and F1 still has to find the name in front of
  // it.
  QTest::keyClick(Editor(), Qt::Key_F1);
  EXPECT_EQ(help->csFunctions->currentText(), "sqrt(a)");
  EXPECT_TRUE(help->edtHelp->toPlainText().startsWith("sqrt(a)\nReturns the square root"));
  EXPECT_TRUE(help->btnBack->isEnabled());
  QTest::mouseClick(help->BtnInsFunc, Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(), "sqrt(a)");
  EXPECT_TRUE(Editor()->hasFocus());

  // The line now reads x = sqrt(1), str( and holds two function names; F1 must take the one at the
  // cursor, not the first.
  QTest::keyClicks(Editor(), "1), str(");
  QTest::keyClick(Editor(), Qt::Key_F1);
  EXPECT_EQ(help->csFunctions->currentText(), "str(a;minlen;digits)");
  QTest::mouseClick(help->BtnInsExample, Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(), "str(10000.6;6;4)");
  EXPECT_TRUE(Editor()->hasFocus());
  // The copied example runs (padded to its minimum length of 6).
  Editor()->selectAll();
  // Replaces the selected text, so that the example is the whole program.
  Editor()->paste();
  QTest::keyClick(Editor(), Qt::Key_F2);
  ASSERT_TRUE(WaitIdle(form_));
  // With 4 digits 10000.6 becomes 1e+04, which is 5 characters long, so one space in front brings
  // it to 6.
  EXPECT_EQ(form_.CurrentPanel()->edtResult->text(), " 1e+04");
}

TEST_F(MainWindowHelpTest, ARunShowsItsPicturesInTheImageViewer) {
  ASSERT_NE(form_.ImageViewForm, nullptr);
  EXPECT_FALSE(form_.ImageViewForm->isVisible());
  // The picture is 2 wide and 1 high and goes to tab 1. Tabs count from 0, so tab 0 is made as
  // well and stays empty, which gives the 2 tabs checked below.
  form_.CurrentPanel()->SetText("d[0]=0xFF0000, d[1]=0x00FF00, viewimage(d[];2;1;1)");
  form_.StartCalculation();
  ASSERT_TRUE(WaitIdle(form_));
  EXPECT_EQ(form_.CurrentPanel()->edtResult->text(), "-1");
  EXPECT_TRUE(form_.ImageViewForm->isVisible());
  EXPECT_EQ(form_.ImageViewForm->TabControl->count(), 2);
  ASSERT_EQ(form_.ImageViewForm->Images().size(), 2u);
  // The second pixel comes from d[1], with the alpha byte filled in as opaque.
  EXPECT_EQ(form_.ImageViewForm->Images()[1].pixel(1, 0), 0xFF00FF00u);
}

}  // namespace
