#include "visual/qt/Constval.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "platform/qt/Ansitext.h"
#include "usergui/qt/Parmform.h"
#include "visual/qt/Dialogforms.h"

namespace {

constexpr int kColumnGap = 8;  // between the radio group's two columns

}  // namespace

TFormConstVal::TFormConstVal(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("FormConstVal");
  setWindowTitle("Constant Value");
  visual::SetUpDialog(this, 211, 96);
  Panel1 = visual::AddPanel(this);
  RG = new TRadioGroup("Type", {"Dec. Number", "Bin. Number", "Hex. Number", "String"}, 2, Panel1);
  auto* grid = static_cast<QGridLayout*>(RG->layout());
  grid->setContentsMargins(2, 0, 2, 0);
  grid->setVerticalSpacing(0);
  grid->setHorizontalSpacing(kColumnGap);
  const QList<QWidget*> items = RG->Items();
  for (int i = 0; i < items.size(); ++i) {
    connect(static_cast<QAbstractButton*>(items[i]), &QAbstractButton::clicked, this,
            [this, i] { RGClick(i); });
  }
  // The fonts that stand in for the dialogs' font run wider and taller than the one this layout
  // was drawn for: the group grows to what its captions need, and what lies right of and below
  // it moves along, so that no caption runs into its neighbour.
  const QSize need = RG->sizeHint();
  const int wider = std::max(0, need.width() - 205);
  const int taller = std::max(0, need.height() - 65);
  visual::SetUpDialog(this, 211 + wider, 96 + taller);
  Panel1->setGeometry(rect());
  RG->setGeometry(2, 0, 205 + wider, 65 + taller);
  Edit = new QLineEdit(Panel1);
  Edit->setGeometry(2, 70 + taller, 121 + wider, 23);
  visual::AddOkCancel(Panel1, Button1, Button2, 69 + taller, wider);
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
  Edit->setText(FromAnsi(visual::ChangeConstType(Fields, EditText(), index)));
}

void TFormConstVal::Button1Click() {
  if (const visual::TDialogRefusal refused = visual::ConfirmConstValue(Fields, EditText())) {
    visual::ShowRefusal(this, refused);
    return;
  }
  accept();
}
