// The dialog that gives a page a new tab caption.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TRenameForm : public QDialog {
  Q_OBJECT
 public:
  explicit TRenameForm(QWidget* parent = nullptr);

  QLabel* lblRename;
  QLineEdit* edtNewName;
  QPushButton* btnOk;
  QPushButton* btnCancel;
};
