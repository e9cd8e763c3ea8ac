/*
 * Shows and edits one literal, while the value rules stay in the visual functions it calls. Fields
 * carries the state: it must be filled before the dialog is shown, showEvent puts it on the
 * controls, and a change of type or an accepted "Ok" reads the edit box back into it.
 */
#include "visual/Constval.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include "platform/qt/Ansitext.h"
#include "usergui/Parmform.h"
#include "visual/Editdialogs.h"

TFormConstVal::TFormConstVal(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("FormConstVal");
  setWindowTitle("Constant Value");
  visual::SetUpDialog(this, 211, 96);
  Panel1 = visual::AddPanel(this);
  RG = new TRadioGroup("Type", {"Dec. Number", "Bin. Number", "Hex. Number", "String"}, 2, Panel1);
  RG->setGeometry(2, 0, 205, 65);
  // The substitute of the dialogs' font runs wider; the captions need the group's margins.
  RG->layout()->setContentsMargins(2, 0, 0, 0);
  RG->layout()->setSpacing(0);
  const QList<QWidget*> items = RG->Items();
  for (int i = 0; i < items.size(); ++i) {
    // clicked, unlike toggled, is not emitted when code checks a button through setChecked.
    connect(static_cast<QAbstractButton*>(items[i]), &QAbstractButton::clicked, this,
            [this, i] { RGClick(i); });
  }
  Edit = new QLineEdit(Panel1);
  Edit->setGeometry(2, 70, 121, 23);
  visual::AddOkCancel(Panel1, Button1, Button2, 69);
  connect(Button1, &QPushButton::clicked, this, &TFormConstVal::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

std::string TFormConstVal::EditText() const { return ToAnsi(Edit->text()); }

void TFormConstVal::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  RG->SetItemIndex(Fields.Type);
  Edit->setText(FromAnsi(visual::ShowValue(Fields)));
  Edit->setFocus();
  Edit->selectAll();
}

void TFormConstVal::RGClick(int index) {
  // Fields still has the old type here, so binary "11" switched to decimal is read as 3. The
  // conversion changes Fields at once, and a later reject does not undo it.
  Edit->setText(FromAnsi(visual::ChangeConstType(Fields, EditText(), index)));
}

void TFormConstVal::Button1Click() {
  if (const visual::TDialogRefusal refused = visual::ConfirmConstValue(Fields, EditText())) {
    visual::ShowRefusal(this, refused);
    return;
  }
  accept();
}
