// The definition dialog ("Function Definition", a tool window): the function's name and its
// parameters, changed in a draft of the definition while it is open. Execute answers whether
// anything changed, with the draft as the dialog left it.
#pragma once

#include <QDialog>

#include "visual/Dialogrules.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TFormFuncParms : public QDialog {
  Q_OBJECT
 public:
  explicit TFormFuncParms(QWidget* parent = nullptr);

  QLabel* Label1;
  QLineEdit* EdtFuncName;
  QPushButton* BtnFuncOk;
  QFrame* Bevel1;
  QLabel* Label2;
  QLineEdit* EdtParamName;
  QPushButton* BtnParamOk;
  QGroupBox* Parameters;
  QListWidget* LBParams;
  QPushButton* BtnPlusVar;
  QPushButton* BtnPlusArr;
  QPushButton* BtnMinus;
  QPushButton* BtnOk;  // "Close"

  bool Execute(visual::TDefinitionDraft& draft);
  const visual::TDefinitionEdit& State() const { return Edit; }

 private:
  visual::TDefinitionEdit Edit;

  // Shows the state after each step of the definition's edit.
  void ShowState();
  void FocusParamName();
};
