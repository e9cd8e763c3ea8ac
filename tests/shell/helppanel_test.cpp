// The help panel as the user works it: picking from the list, going back, copying, and the texts
// it shows.
#include "shell/Helppanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include "shell/Automain.h"

namespace {

// Gives each test a shown panel whose list is filled from a parser of its own. globals_ is
// declared before parser_, which is handed its address, and parser_ before panel_, so the panel is
// destroyed first and the list of globals last.
class HelpPanelTest : public testing::Test {
 protected:
  void SetUp() override {
    // Stands in for the page that would take the focus: counting the calls shows how often the
    // panel gave the focus away.
    panel_.OnFocusPage = [this] { ++focused_; };
    panel_.FillFunctionList(parser_.Creators);
    panel_.show();
  }

  int IndexOf(const QString& entry) const { return panel_.csFunctions->findText(entry); }
  QString Shown() const { return panel_.edtHelp->toPlainText(); }

  std::list<TolvoParser::TVarEntryBase*> globals_;
  TShellParser parser_{&globals_};
  THelpPanel panel_;
  int focused_ = 0;
};

TEST_F(HelpPanelTest, StartsWithTheWelcomeTextAndNothingToCopyOrGoBackTo) {
  EXPECT_EQ(panel_.height(), 129);
  EXPECT_EQ(panel_.edtHelp->height(), 100);
  EXPECT_EQ(panel_.Caption->text(), "Function Help:");
  // One more than the parser's functions: the entry [General Info] stands at index 0 and shows the
  // welcome text.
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
  // findText() gives -1 for an unknown entry and 0 is the general one, so only a value above 0 is
  // a function to go on with.
  ASSERT_GT(sine, 0);
  ASSERT_GT(match, 0);
  // A step through the closed list with the keyboard is a pick.
  panel_.csFunctions->setFocus();
  QTest::keyClick(panel_.csFunctions, Qt::Key_Down);
  EXPECT_EQ(panel_.csFunctions->currentIndex(), 1);
  EXPECT_TRUE(panel_.btnBack->isEnabled());
  EXPECT_TRUE(panel_.BtnInsFunc->isEnabled());

  panel_.ShowHelpFor("sin");
  EXPECT_EQ(panel_.csFunctions->currentIndex(), sine);
  EXPECT_TRUE(Shown().startsWith("sin(a)\nReturns the sine of <a>."));
  EXPECT_FALSE(panel_.BtnInsExample->isEnabled());

  panel_.ShowHelpFor("match");
  EXPECT_EQ(panel_.csFunctions->currentIndex(), match);
  // Shown as written: the backslashes and the parameter in angle brackets.
  EXPECT_TRUE(Shown().contains("the string <s> that matches the pattern <pat>"));
  EXPECT_TRUE(Shown().contains("\n\\s:   matches a space\n"));
  EXPECT_TRUE(Shown().contains("Example:\nmatch('The length is 120 km and more';'[0-9]+\\s*km')\n"
                               "This returns '120 km'."));
  EXPECT_TRUE(panel_.BtnInsExample->isEnabled());

  // The picks were 0, 1, sine, match, so three clicks walk back to sine, 1 and 0. The button stays
  // enabled until index 0 shows again, and going back adds no new step to the history.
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
  QTest::mouseClick(panel_.BtnInsExample, Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(),
            "v='hello you',\nreplace(v;'you';'otto'),\nprintln(v)");
  // One call for each of the two copy buttons clicked.
  EXPECT_EQ(focused_, 2);
  // The example shows on lines of its own, in a fixed font.
  EXPECT_TRUE(Shown().contains("Example:\nv='hello you',\nreplace(v;'you';'otto'),\nprintln(v)\n"));
  QTextCursor at = panel_.edtHelp->document()->find("replace(v;'you'");
  // find() gives a null cursor when the text is missing. Otherwise charFormat() is that of the
  // last character found, so the font checked is the example's.
  ASSERT_FALSE(at.isNull());
  EXPECT_TRUE(QFontInfo(at.charFormat().font()).fixedPitch());
}

}  // namespace
