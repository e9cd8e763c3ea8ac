/*
 * Runs the dialogs modally for the structure panel's edits and supplies the layout helpers they
 * share. Each Ask method takes the lasting form of its kind, loads the caller's values, places it
 * with PlaceOf and reads it back. Because the forms outlive the call, what the last use left in
 * them has to be overwritten before they are shown again.
 */
#include "visual/qt/Dialogforms.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "platform/qt/Ansitext.h"
#include "visual/qt/Comment.h"
#include "visual/qt/Constval.h"
#include "visual/qt/Funcparms.h"
#include "visual/qt/Termedit.h"
#include "visual/qt/Varname.h"

namespace visual {

std::function<void(const QString& text, const QString& caption)> RefusalHook;

void ShowRefusal(QWidget* parent, const TDialogRefusal& refusal, bool noIcon) {
  if (RefusalHook) {
    RefusalHook(refusal.Text, refusal.Caption);
    return;
  }
  // exec() blocks until the box is answered, so the refusing form stays open behind it with its
  // text untouched.
  QMessageBox box(noIcon ? QMessageBox::NoIcon : QMessageBox::Warning, refusal.Caption,
                  refusal.Text, QMessageBox::Ok, parent);
  box.exec();
}

void SetUpDialog(QDialog* dialog, int width, int height) {
  QFont font("Segoe UI");
  font.setPointSize(9);
  dialog->setFont(font);
  dialog->setFixedSize(width, height);
}

QFrame* AddPanel(QDialog* dialog) {
  auto* panel = new QFrame(dialog);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setGeometry(dialog->rect());
  return panel;
}


// With the default offsets Ok covers x 128 to 153 and Cancel 159 to 207, which leaves 5 pixels at
// the right of a 212 wide form.
void AddOkCancel(QWidget* parent, QPushButton*& ok, QPushButton*& cancel, int top, int right) {
  ok = new QPushButton("Ok", parent);
  ok->setGeometry(128 + right, top, 25, 25);
  ok->setDefault(true);
  cancel = new QPushButton("Cancel", parent);
  cancel->setGeometry(159 + right, top, 48, 25);
  // An auto-default button becomes the default one when it gets the focus; without this, tabbing
  // to Cancel would take Return away from Ok.
  cancel->setAutoDefault(false);
}

TLineForm::TLineForm(const QString& objectName, const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(objectName);
  SetUpDialog(this, 212, 48);
  Panel1 = AddPanel(this);
  EditLabel = new QLabel(caption, Panel1);
  EditLabel->setGeometry(3, 3, 122, 16);
  Edit = new QLineEdit(Panel1);
  Edit->setGeometry(3, 20, 122, 23);
  EditLabel->setBuddy(Edit);
  AddOkCancel(Panel1, Button1, Button2);
  // The lambda calls the virtual method at click time, so a derived form's override runs although
  // the connection is made in the base constructor.
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

std::string TLineForm::Text() const { return ToAnsi(Edit->text()); }

void TLineForm::SetText(const std::string& text) { Edit->setText(FromAnsi(text)); }

void TLineForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Edit->setFocus();
  Edit->selectAll();
}

namespace {

// One form per process, deleted while the application object still exists.
template <class Form>
Form& TheForm() {
  // The pointer turns null when the form is deleted, so a later call makes a new form instead of
  // returning a dead one. Each making registers its own delete, and deleting null does nothing.
  static QPointer<Form> form;
  if (form == nullptr) {
    form = new Form;
    qAddPostRoutine([] { delete form.data(); });
  }
  return *form;
}

// Runs a form modally at place; false for anything but "Ok".
bool RunAt(const TVisDialogForms& forms, QDialog& dialog, TDialogPlace place) {
  dialog.move(forms.PlaceOf(dialog, place));
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace

TCommentForm& CommentForm() { return TheForm<TCommentForm>(); }
TFormConstVal& FormConstVal() { return TheForm<TFormConstVal>(); }
TFormFuncParms& FormFuncParms() { return TheForm<TFormFuncParms>(); }
TFormTermEdit& FormTermEdit() { return TheForm<TFormTermEdit>(); }
TFormVarName& FormVarName() { return TheForm<TFormVarName>(); }

// Without a panel the point is taken as a screen position. For a mapped point (500, 300) and a 212
// by 48 form, Centred gives (394, 276) and CentredAbove (394, 300): the latter centres sideways
// only and puts the form's top edge on the point.
QPoint TVisDialogForms::PlaceOf(const QWidget& dialog, TDialogPlace place) const {
  QPoint at(qRound(place.X), qRound(place.Y));
  if (Panel != nullptr) at = Panel->mapToGlobal(at);
  switch (place.Anchor) {
    case TDialogAnchor::AtCursor:
      return QCursor::pos();
    case TDialogAnchor::TopLeft:
      return at;
    case TDialogAnchor::CentredAbove:
      return {at.x() - dialog.width() / 2, at.y()};
    case TDialogAnchor::Centred:
      break;
  }
  return {at.x() - dialog.width() / 2, at.y() - dialog.height() / 2};
}

std::string TVisDialogForms::AskComment(TDialogPlace place, const std::string& text) {
  TCommentForm& form = CommentForm();
  form.SetText(text);
  // The result can be dropped: after Clear the memo is already empty, so its text alone carries
  // the answer.
  RunAt(*this, form, place);
  return form.Text();
}

bool TVisDialogForms::AskName(TDialogPlace place, std::string& name) {
  TFormVarName& form = FormVarName();
  form.SetText(name);
  if (!RunAt(*this, form, place)) return false;
  name = form.Text();
  return true;
}

bool TVisDialogForms::AskConstValue(TDialogPlace place, TConstFields& fields) {
  TFormConstVal& form = FormConstVal();
  // The form works on its own copy, so a type switched before Cancel never reaches the caller's
  // fields.
  form.Fields = fields;
  if (!RunAt(*this, form, place)) return false;
  fields = form.Fields;
  return true;
}

bool TVisDialogForms::AskTerm(TDialogPlace place, TolvoParser::TParser& pageParser,
                              std::string& text) {
  TFormTermEdit& form = FormTermEdit();
  form.PageParser = &pageParser;
  form.SetText(text);
  const bool ok = RunAt(*this, form, place);
  // The parser is only borrowed for this run; the form lives on and must not keep a pointer to a
  // page's parser that may go before it.
  form.PageParser = nullptr;
  if (ok) text = form.Text();
  return ok;
}

bool TVisDialogForms::AskDefinition(TDialogPlace place, TDefinitionDraft& draft) {
  TFormFuncParms& form = FormFuncParms();
  form.move(PlaceOf(form, place));
  // Execute runs the dialog itself and answers by what changed in the draft, not by how the dialog
  // was closed, so RunAt is not used here.
  return form.Execute(draft);
}

}  // namespace visual
