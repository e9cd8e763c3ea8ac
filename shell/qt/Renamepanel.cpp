/*
 * Lays out a one-line text prompt whose OK and Cancel buttons end the dialog through accept and
 * reject; the label starts without text, and the public fields let other code fill and read it.
 */
#include "shell/qt/Renamepanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TRenameForm::TRenameForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Rename Panel");
  setObjectName("RenameForm");
  lblRename = new QLabel(this);
  edtNewName = new QLineEdit(this);
  btnOk = new QPushButton("OK", this);
  btnCancel = new QPushButton("Cancel", this);
  // Enter in the line edit presses OK.
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblRename);
  layout->addWidget(edtNewName);
  layout->addLayout(buttons);
  resize(200, 104);
}
