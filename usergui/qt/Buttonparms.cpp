/*
 * Lays out the two-row dialog; Ok sits beside the id but comes last in the tab order.
 */
#include "usergui/qt/Buttonparms.h"

#include <QPushButton>

TButtonParmForm::TButtonParmForm(QWidget* owner) : TParmForm(owner, "Button Parameters", 201, 61) {
  AddLabel("ID:", 4, 8);
  edtId = AddEdit(39, 8, 76);
  AddLabel("Label:", 4, 38);
  edtText = AddEdit(39, 35, 157);
  BitBtn1 = AddOkButton(121, 6);
  SetTabOrder({edtId, edtText, BitBtn1});
}
