// The constant dialog: the literal's type ("Dec. Number", "Bin. Number", "Hex. Number", "String")
// and its value or text, borderless. The caller sets Fields before showing it and reads them
// after "Ok": Type and Value, or a string's text in Fields.Text.
#pragma once

#include <QDialog>

#include "visual/Dialogrules.h"

class QFrame;
class QLineEdit;
class QPushButton;
class TRadioGroup;

class TFormConstVal : public QDialog {
  Q_OBJECT
 public:
  explicit TFormConstVal(QWidget* parent = nullptr);

  QFrame* Panel1;
  TRadioGroup* RG;
  QLineEdit* Edit;
  QPushButton* Button1;  // "Ok"
  QPushButton* Button2;  // "Cancel"
  visual::TConstFields Fields;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::string EditText() const;
  void RGClick(int index);
  void Button1Click();
};
