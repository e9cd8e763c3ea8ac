// The five edit dialogs driven as a user would: shown modally, answered by the test.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include "interpreter/Userfunc.h"
#include "tests/visual/qt/AnswerDialog.h"
#include "tests/interpreter/ParsedProgram.h"
#include "usergui/qt/Parmform.h"
#include "visual/qt/Comment.h"
#include "visual/qt/Constval.h"
#include "visual/qt/Dialogforms.h"
#include "visual/qt/Funcparms.h"
#include "visual/qt/Termedit.h"
#include "visual/qt/Varname.h"

namespace {

using namespace visual;

// The refusals' message boxes, answered and recorded.
class DialogTest : public ::testing::Test {
 protected:
  // The hook turns each refusal into a "caption: text" entry, so tests can compare both parts at
  // once. The panel is placed and shown because dialog positions are worked out from its place on
  // the screen.
  void SetUp() override {
    RefusalHook = [this](const QString& text, const QString& caption) {
      Refusals.append(caption + ": " + text);
    };
    panel.setGeometry(100, 80, 600, 400);
    panel.show();
  }
  // The hook captures this fixture, which is destroyed after the test. Left in place, a later
  // refusal would append to a dead object.
  void TearDown() override { RefusalHook = nullptr; }

  QStringList Refusals;
  QWidget panel;
  // Takes the panel's address, so it must stay declared after panel: members are built in order of
  // declaration and destroyed in reverse.
  TVisDialogForms forms{&panel};
  TDialogPlace place{200, 150, TDialogAnchor::Centred};
};

// The accessors hand out the same object on each call, so a form and whatever its widgets hold
// carry over from one test to the next. The table then checks size, window style and buttons form
// by form.
TEST_F(DialogTest, EachFormIsMadeOnceWithItsLayout) {
  EXPECT_EQ(&CommentForm(), &CommentForm());
  EXPECT_EQ(&FormFuncParms(), &FormFuncParms());
  struct Case {
    QDialog* form;
    QSize size;
    bool tool;
    QStringList buttons;
    bool growsWithFont = false;  // the size is the least, for a font as wide as the layout's
  };
  const Case cases[] = {
      {&CommentForm(), {448, 67}, false, {"Ok", "Clear"}},
      {&FormConstVal(), {211, 96}, false, {"Ok", "Cancel"}, true},
      {&FormTermEdit(), {212, 48}, false, {"Ok", "Cancel"}},
      {&FormVarName(), {212, 48}, false, {"Ok", "Cancel"}},
      {&FormFuncParms(), {300, 148}, true, {"OK", "OK", "Close", "+ Var", "+ Arr", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form->objectName().toStdString());
    if (c.growsWithFont) {
      EXPECT_GE(c.form->width(), c.size.width());
      EXPECT_GE(c.form->height(), c.size.height());
    } else {
      EXPECT_EQ(c.form->size(), c.size);
    }
    EXPECT_EQ(c.form->windowType() == Qt::Tool, c.tool);
    EXPECT_EQ(bool(c.form->windowFlags() & Qt::FramelessWindowHint), !c.tool);
    QStringList buttons;
    // The expected lists follow the order in which findChildren meets the buttons, so creating
    // them in another order changes the result even if the dialog looks the same.
    for (QPushButton* b : c.form->findChildren<QPushButton*>()) buttons.append(b->text());
    EXPECT_EQ(buttons, c.buttons);
    for (QWidget* w : c.form->findChildren<QWidget*>()) {
      // The cast also leaves out labels, lists and the memo, since QLabel, QListWidget and
      // QPlainTextEdit derive from QFrame.
      if (!w->isWindow() && qobject_cast<QFrame*>(w) == nullptr) {
        EXPECT_TRUE(c.form->rect().contains(w->geometry())) << w->metaObject()->className();
      }
    }
  }
  EXPECT_EQ(FormFuncParms().windowTitle(), "Function Definition");
  EXPECT_EQ(FormTermEdit().EditLabel->text(), "Enter Expression:");
  EXPECT_EQ(FormVarName().EditLabel->text(), "Variable Name:");
}

// The type's captions are as wide as the dialog's font makes them: none is cut and none runs
// into the one beside it; the edit box and the buttons stay below the group.
TEST_F(DialogTest, ConstantTypeCaptionsFitTheirFont) {
  TFormConstVal& form = FormConstVal();
  form.show();
  // Geometry is read only after the window is exposed, when the layout has been applied with the
  // real font.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QList<QWidget*> items = form.RG->Items();
  ASSERT_EQ(items.size(), 4);
  for (QWidget* item : items) {
    const QString caption = static_cast<QAbstractButton*>(item)->text();
    SCOPED_TRACE(caption.toStdString());
    EXPECT_GE(item->width(), item->sizeHint().width());
    EXPECT_GE(item->width(), item->fontMetrics().horizontalAdvance(caption));
    EXPECT_TRUE(form.RG->contentsRect().contains(item->geometry()));
  }
  // The four captions stand in two rows, 0 beside 1 and 2 beside 3. QRect::right() is the last
  // column inside the rectangle, so a strict comparison means the two share no pixel column.
  for (int row : {0, 2}) {
    SCOPED_TRACE(row);
    EXPECT_LT(items[row]->geometry().right(), items[row + 1]->geometry().left());
  }
  // QRect::bottom() is likewise the last row inside the group, so a greater top means no overlap.
  const int below = form.RG->geometry().bottom();
  for (QWidget* w : {static_cast<QWidget*>(form.Edit), static_cast<QWidget*>(form.Button1),
                     static_cast<QWidget*>(form.Button2)}) {
    EXPECT_GT(w->geometry().top(), below) << w->metaObject()->className();
    EXPECT_TRUE(form.rect().contains(w->geometry())) << w->metaObject()->className();
  }
  EXPECT_TRUE(form.rect().contains(form.RG->geometry()));
  // The form outlives this test, so it must not stay open for the ones that follow.
  form.hide();
}

// The expression form is 212 by 48, so centring moves it left by 212 / 2 = 106 and up by 48 / 2 =
// 24. TopLeft applies neither shift and CentredAbove only the horizontal one.
TEST_F(DialogTest, DialogsOpenAroundThePanelPoint) {
  QDialog& term = FormTermEdit();
  const QPoint at = panel.mapToGlobal(QPoint(200, 150));
  EXPECT_EQ(forms.PlaceOf(term, {200, 150, TDialogAnchor::TopLeft}), at);
  EXPECT_EQ(forms.PlaceOf(term, {200, 150, TDialogAnchor::CentredAbove}), at - QPoint(106, 0));
  EXPECT_EQ(forms.PlaceOf(term, {200, 150, TDialogAnchor::Centred}), at - QPoint(106, 24));
}

TEST_F(DialogTest, CommentRefusesWhatWouldBreakTheTextAndClears) {
  TCommentForm& form = CommentForm();
  // The steps must be queued before the Ask call, which blocks in the dialog's own event loop;
  // they run from a timer inside that loop. They also have to end by closing the dialog, or the
  // Ask call would not return.
  WhenShown("comment", [&](QWidget*) {
    EXPECT_EQ(form.Memo->textCursor().selectedText(), "New Comment");  // all selected
    form.Memo->setPlainText("closes */ early");
    form.BtnOk->click();
    EXPECT_TRUE(form.isVisible());  // stays open
    form.Button1->click();
  });
  EXPECT_EQ(forms.AskComment({10, 10, TDialogAnchor::TopLeft}, "New Comment"), "");
  // Clearing returns an empty text, so the result code is what shows that the Clear button ended
  // the dialog.
  EXPECT_EQ(form.result(), TCommentForm::kClearResult);
  EXPECT_EQ(Refusals, QStringList{"Comment: Comment contains illegal characters!"});

  WhenShown("comment-lines", [&](QWidget*) {
    // Typed straight over the selected "New Comment", which is why none of it appears in the
    // result.
    QTest::keyClicks(form.Memo, "one");
    QTest::keyClick(form.Memo, Qt::Key_Return);  // a new line, not "Ok"
    QTest::keyClicks(form.Memo, "two");
    EXPECT_TRUE(form.isVisible());
    form.BtnOk->click();
  });
  EXPECT_EQ(forms.AskComment(place, "New Comment"), "one\ntwo");
}

TEST_F(DialogTest, ConstantSwitchedToHexStoresWhatIsTyped) {
  TFormConstVal& form = FormConstVal();
  TConstFields fields{ctDecimal, "12", 12};
  WhenShown("constval", [&](QWidget*) {
    EXPECT_EQ(form.Edit->text(), "12");
    EXPECT_EQ(form.RG->ItemIndex(), ctDecimal);
    // Switching the type rewrites the number already in the box: decimal 12 becomes C, shown
    // without a prefix.
    static_cast<QAbstractButton*>(form.RG->Items()[ctHex])->click();
    EXPECT_EQ(form.Edit->text(), "C");
    form.Edit->setText("1F");
    QTest::keyClick(form.Edit, Qt::Key_Return);  // the default button
  });
  ASSERT_TRUE(forms.AskConstValue(place, fields));
  EXPECT_EQ(fields.Type, ctHex);
  // The typed 1F is read in the new base: 1 * 16 + 15 = 31. The stored text gets the 0x prefix
  // that the edit box leaves out.
  EXPECT_EQ(fields.Value, 31);
  EXPECT_EQ(fields.Text, "0x1F");
}

TEST_F(DialogTest, AStringWithAnApostropheKeepsTheDialogOpen) {
  TFormConstVal& form = FormConstVal();
  TConstFields fields{ctString, "text", 0};
  WhenShown("constval-string", [&](QWidget*) {
    EXPECT_EQ(form.Edit->text(), "text");
    form.Edit->setText("it's");
    // Refused because of the apostrophe. The form stays open, so the same run can correct the text
    // and press the button again.
    form.Button1->click();
    EXPECT_TRUE(form.isVisible());
    form.Edit->setText("its");
    form.Button1->click();
  });
  ASSERT_TRUE(forms.AskConstValue(place, fields));
  EXPECT_EQ(fields.Text, "its");
  // Comparing the whole list also shows that the corrected text was accepted without a second
  // refusal.
  EXPECT_EQ(Refusals, QStringList{"Constant Value: String contains illegal characters!"});

  fields = {ctDecimal, "7", 7};
  WhenShown("constval-cancel", [&](QWidget*) {
    form.Edit->setText("8");
    QTest::keyClick(form.Edit, Qt::Key_Escape);
  });
  // Escape returns false and leaves the caller's fields as they were, so the 8 typed above is
  // dropped.
  EXPECT_FALSE(forms.AskConstValue(place, fields));
  EXPECT_EQ(fields.Value, 7);
}

TEST_F(DialogTest, TermTakesOnlyWhatCompilesWithoutUserFunctions) {
  kxtest::TParsedProgram page;
  // The page defines f so that "f(2)" below names a function that exists. Its refusal is then due
  // to the ban on user functions, not to an unknown name.
  ASSERT_TRUE(page.Parse("define(f(x); x), f(1)"));
  TFormTermEdit& form = FormTermEdit();
  std::string text = "1 + 2";
  WhenShown("termedit", [&](QWidget*) {
    EXPECT_EQ(form.Edit->selectedText(), "1 + 2");
    // A user function, an empty text and an unfinished expression: each adds one refusal and
    // leaves the form open, which gives the three entries counted at the end.
    for (const char* refused : {"f(2)", "", "1 +"}) {
      form.Edit->setText(refused);
      form.Button1->click();
      EXPECT_TRUE(form.isVisible()) << refused;
    }
    form.Edit->setText("sqrt(16) * 2");
    form.Button1->click();
  });
  ASSERT_TRUE(forms.AskTerm(place, page.Parser, text));
  EXPECT_EQ(text, "sqrt(16) * 2");
  EXPECT_EQ(Refusals.size(), 3);
  EXPECT_EQ(Refusals.value(0), "Compile Error: Error in Expression, can not compile");
  EXPECT_EQ(form.PageParser, nullptr);  // the page may go; the form keeps no pointer to it
}

TEST_F(DialogTest, NameIsTakenOnOkOnly) {
  TFormVarName& form = FormVarName();
  std::string name = "a";
  WhenShown("varname", [&](QWidget*) {
    // The old name is preselected, so the typing below replaces "a" instead of extending it.
    EXPECT_EQ(form.Edit->selectedText(), "a");
    QTest::keyClicks(form.Edit, "my var");
    QTest::keyClick(form.Edit, Qt::Key_Return);
  });
  ASSERT_TRUE(forms.AskName(place, name));
  // The space comes back as typed: this dialog does not turn the text into an identifier.
  EXPECT_EQ(name, "my var");

  WhenShown("varname-cancel", [&](QWidget*) {
    QTest::keyClicks(form.Edit, "other");
    form.Button2->click();
  });
  // Cancelling returns false and keeps the name from the first run, although other text was in the
  // box.
  EXPECT_FALSE(forms.AskName(place, name));
  EXPECT_EQ(name, "my var");
}

TEST_F(DialogTest, DefinitionIsEditedInADraft) {
  kxtest::TParsedProgram page;
  ASSERT_TRUE(page.Parse("define(f(a); a), f(1)"));
  // Looked up while the function is still called "f". The pointer stays valid through the rename,
  // and the lookup by the new name must return this same object.
  TolvoParser::TFunctionDef* def = page.Parser.FuncHandler->FindUserFunction("f");
  TFormFuncParms& form = FormFuncParms();
  WhenShown("funcparms", [&](QWidget*) {
    EXPECT_EQ(form.EdtFuncName->text(), "f");
    // Both name buttons start disabled, as neither box differs yet from the stored name. Typing
    // enables the button, and Return stores the name and disables it again.
    EXPECT_FALSE(form.BtnFuncOk->isEnabled());
    EXPECT_FALSE(form.BtnParamOk->isEnabled());
    EXPECT_EQ(form.EdtParamName->text(), "a");
    form.BtnPlusVar->click();
    form.BtnPlusArr->click();
    // The list is now a, VarName and the new array, with the newest entry selected and its name
    // ready to be typed over.
    EXPECT_EQ(form.LBParams->count(), 3);
    EXPECT_EQ(form.LBParams->currentRow(), 2);
    EXPECT_EQ(form.EdtParamName->text(), "ArrayName");
    EXPECT_EQ(form.focusWidget(), form.EdtParamName);
    QTest::keyClicks(form.EdtParamName, "list");  // replaces the selected name
    EXPECT_TRUE(form.BtnParamOk->isEnabled());
    QTest::keyClick(form.EdtParamName, Qt::Key_Return);
    // The list marks an array with "[]", while the edit box holds the bare name.
    EXPECT_EQ(form.LBParams->item(2)->text(), "list[]");
    form.LBParams->setCurrentRow(0);
    // Changing the row from code does not emit itemClicked, which Qt sends for mouse clicks, so
    // the signal is raised by hand.
    emit form.LBParams->itemClicked(form.LBParams->item(0));
    // Removes a, and VarName moves up to row 0. The parameters left are VarName and list[].
    form.BtnMinus->click();
    EXPECT_EQ(form.LBParams->item(0)->text(), "VarName");
    form.EdtFuncName->setFocus();
    // Without the selection the typed text would be added to the existing "f".
    form.EdtFuncName->selectAll();
    QTest::keyClicks(form.EdtFuncName, "twice");
    QTest::keyClick(form.EdtFuncName, Qt::Key_Return);
    EXPECT_FALSE(form.BtnFuncOk->isEnabled());
    EXPECT_TRUE(form.isVisible());  // Return in a name box does not close the dialog
    form.BtnOk->click();
  });
  // The dialog works on this draft alone. Only ApplyDefinition writes to def, so a caller can drop
  // the draft and leave the program unchanged.
  TDefinitionDraft draft = DraftOf(*def);
  ASSERT_TRUE(forms.AskDefinition(place, draft));
  EXPECT_EQ(def->Name, "f");  // the definition waits for the draft to be applied
  ApplyDefinition(draft, *def);
  EXPECT_EQ(def->Name, "twice");
  EXPECT_EQ(page.Parser.FuncHandler->FindUserFunction("twice"), def);
  EXPECT_EQ(page.Parser.FuncHandler->FindUserFunction("f"), nullptr);
  // One letter per remaining parameter, in order: n for VarName and a for the array list.
  EXPECT_STREQ(def->Creator->ArgKinds, "na");

  WhenShown("funcparms-unchanged", [&](QWidget*) { form.BtnOk->click(); });
  // The draft already holds the earlier edits, so pressing Ok without a change returns false even
  // though the dialog was not cancelled. True therefore means there is something to apply.
  EXPECT_FALSE(forms.AskDefinition(place, draft));
}

// A new definition has no parameter to name: its "Parameter Name" field is disabled and must be
// drawn so, not white like the function's name beside it.
TEST_F(DialogTest, TheDisabledParameterFieldLooksDisabled) {
  kxtest::TParsedProgram page;
  ASSERT_TRUE(page.Parse("define(NewFunc(); 0)"));
  TolvoParser::TFunctionDef* def = page.Parser.FuncHandler->FindUserFunction("NewFunc");
  TFormFuncParms& form = FormFuncParms();
  // Filled while the dialog is open and compared after it has closed.
  QColor name, parameter;
  WhenShown("funcparms-new", [&](QWidget*) {
    EXPECT_FALSE(form.EdtParamName->isEnabled());
    EXPECT_TRUE(form.EdtFuncName->isEnabled());
    const QImage shot = form.grab().toImage();
    auto inside = [&](QWidget* field) {
      // Widget geometry is in logical units but the image is in device pixels. With a ratio of 2,
      // a centre at (150, 70) is read from pixel (300, 140).
      return shot.pixelColor(field->geometry().center() * shot.devicePixelRatio());
    };
    name = inside(form.EdtFuncName);
    parameter = inside(form.EdtParamName);
    form.BtnOk->click();
  });
  TDefinitionDraft draft = DraftOf(*def);
  // The result is not needed: nothing is edited, and the call serves only to show the form for the
  // picture.
  forms.AskDefinition(place, draft);
  EXPECT_NE(parameter, name) << parameter.name().toStdString();
  EXPECT_EQ(parameter, form.palette().color(QPalette::Window)) << parameter.name().toStdString();
}

}  // namespace
