// The visual editor's five dialogs as the edits reach them: each form is made once, kept for the
// process, placed around a point of the structure panel and shown modally. Also what the forms
// share: their font, their size and the message box of a refusal.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <string>

#include "visual/Dialogrules.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TCommentForm;
class TFormConstVal;
class TFormFuncParms;
class TFormTermEdit;
class TFormVarName;

namespace visual {

// Answers a refusal's message box instead of showing it (tests); null shows the box.
extern std::function<void(const QString& text, const QString& caption)> RefusalHook;
// The message box of a refusal over parent; warning icon unless noIcon.
void ShowRefusal(QWidget* parent, const TDialogRefusal& refusal, bool noIcon = false);
// The dialogs' font (Segoe UI 9 pt, substituted where it is missing) and fixed client size.
void SetUpDialog(QDialog* dialog, int width, int height);
// The raised panel that fills a borderless dialog.
QFrame* AddPanel(QDialog* dialog);
// "Ok" (the default button) and "Cancel" (also Escape) side by side at top, moved right by right.
void AddOkCancel(QWidget* parent, QPushButton*& ok, QPushButton*& cancel, int top = 19,
                 int right = 0);

// A borderless form of one labelled edit box with "Ok" and "Cancel" (the name and term dialogs).
class TLineForm : public QDialog {
  Q_OBJECT
 public:
  TLineForm(const QString& objectName, const QString& caption, QWidget* parent);

  QFrame* Panel1;
  QLabel* EditLabel;
  QLineEdit* Edit;
  QPushButton* Button1;  // "Ok"
  QPushButton* Button2;  // "Cancel"

  // The edit box as 8-bit text.
  std::string Text() const;
  void SetText(const std::string& text);

 protected:
  void showEvent(QShowEvent* event) override;
  // "Ok": accepts unless a derived form refuses the text.
  virtual void Button1Click() { accept(); }
};

}  // namespace visual

namespace visual {

// The one instance of each form, made on first use and deleted before the application object.
TCommentForm& CommentForm();
TFormConstVal& FormConstVal();
TFormFuncParms& FormFuncParms();
TFormTermEdit& FormTermEdit();
TFormVarName& FormVarName();

// The dialogs of one structure panel: points are the panel's, mapped to the screen here.
class TVisDialogForms : public TVisDialogs {
 public:
  explicit TVisDialogForms(QWidget* panel) : Panel(panel) {}

  std::string AskComment(TDialogPlace place, const std::string& text) override;
  bool AskName(TDialogPlace place, std::string& name) override;
  bool AskConstValue(TDialogPlace place, TConstFields& fields) override;
  bool AskTerm(TDialogPlace place, TolvoParser::TParser& pageParser, std::string& text) override;
  bool AskDefinition(TDialogPlace place, TDefinitionDraft& draft) override;

  // The screen position of a dialog's top left for a place.
  QPoint PlaceOf(const QWidget& dialog, TDialogPlace place) const;

 private:
  QPointer<QWidget> Panel;
};

}  // namespace visual
