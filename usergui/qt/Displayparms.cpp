/*
 * Lays out the display dialog with the alignment group on the left; the tab order starts at the id
 * and reaches the group last, after Ok.
 */
#include "usergui/qt/Displayparms.h"

#include <QPushButton>

TDisplayParmForm::TDisplayParmForm(QWidget* owner)
    : TParmForm(owner, "Display Parameters", 288, 91) {
  RGAlign = new TRadioGroup("Alignment", {"Left", "Center", "Right"}, 1, this);
  RGAlign->setGeometry(1, -1, 77, 88);
  AddLabel("ID:", 84, 8);
  edtId = AddEdit(116, 5, 49);
  AddLabel("Font Size:", 171, 8);
  edtFontSize = AddEdit(225, 5, 60);
  AddLabel("Text:", 84, 37);
  edtText = AddEdit(116, 34, 169);
  BitBtn1 = AddOkButton(210, 62);
  SetTabOrder({edtId, edtFontSize, edtText, BitBtn1, RGAlign});
}
