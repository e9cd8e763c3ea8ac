/*
 * Lays out the dialog that labels and edit controls share; Ok sits beside the id but comes last in
 * the tab order.
 */
#include "usergui/qt/Labelparms.h"

#include <QPushButton>

TLabelParmForm::TLabelParmForm(QWidget* owner, const QString& caption)
    : TParmForm(owner, caption, 201, 104) {
  AddLabel("ID:", 4, 8);
  edtId = AddEdit(32, 6, 84);
  RGAlign = new TRadioGroup("Alignment", {"Left", "Center", "Right"}, 3, this);
  RGAlign->setGeometry(4, 31, 192, 40);
  AddLabel("Text:", 4, 79);
  edtText = AddEdit(32, 76, 164);
  BitBtn1 = AddOkButton(121, 4);
  SetTabOrder({edtId, RGAlign, edtText, BitBtn1});
}
