/*
 * Shows a memo for one comment and ends in two ways: Ok hands the text to visual::CheckComment and
 * closes only if nothing is refused, Clear empties the memo and closes unchecked. Text enters
 * through SetText and leaves through Text, converted between Qt's strings and 8-bit text on the
 * way.
 */
#include "visual/qt/Comment.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/qt/Ansitext.h"
#include "shell/qt/Plainedit.h"
#include "visual/qt/Dialogforms.h"

TCommentForm::TCommentForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("CommentForm");
  setWindowTitle("Comment");
  visual::SetUpDialog(this, 448, 67);
  Memo = new TPlainEdit(this);
  Memo->setGeometry(0, 0, 393, 65);
  Memo->setTabChangesFocus(true);
  BtnOk = new QPushButton("Ok", this);
  BtnOk->setGeometry(399, 1, 42, 25);
  Button1 = new QPushButton("Clear", this);
  Button1->setGeometry(399, 32, 42, 25);
  // Return belongs to the memo, which takes several lines.
  BtnOk->setAutoDefault(false);
  Button1->setAutoDefault(false);
  connect(BtnOk, &QPushButton::clicked, this, &TCommentForm::BtnOkClick);
  connect(Button1, &QPushButton::clicked, this, &TCommentForm::Button1Click);
}

std::string TCommentForm::Text() const { return ToAnsi(Memo->toPlainText()); }

void TCommentForm::SetText(const std::string& text) { Memo->setPlainText(FromAnsi(text)); }

void TCommentForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Memo->setFocus();
  // Selecting everything lets typing replace the old comment at once.
  Memo->selectAll();
}

void TCommentForm::BtnOkClick() {
  if (const visual::TDialogRefusal refused = visual::CheckComment(Text())) {
    visual::ShowRefusal(this, refused);
    return;
  }
  accept();
}

void TCommentForm::Button1Click() {
  Memo->clear();
  // The value is neither Accepted (1) nor Rejected (0), so Clear stays distinct from both.
  done(kClearResult);
}
