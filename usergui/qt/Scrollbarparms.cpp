/*
 * Lays out the scroll bar's dialog at fixed pixel positions; its edits stay blank until the code
 * that opens it fills them from the object.
 */
#include "usergui/qt/Scrollbarparms.h"

#include <QPushButton>

TScrollbarParmForm::TScrollbarParmForm(QWidget* owner)
    : TParmForm(owner, "Scrollbar Properties", 198, 158) {
  AddLabel("ID:", 4, 8);
  edtId = AddEdit(32, 6, 84);
  BitBtn1 = AddOkButton(118, 4);
  RGOrient = new TRadioGroup("Orientation", {"Vertical", "Horizontal"}, 2, this);
  RGOrient->setGeometry(4, 32, 189, 40);
  RGOrient->SetItemIndex(0);
  // The top given is the edit's own: at 91 its caption sits at 76.
  EdtMin = AddLabelledEdit("Minimum:", 4, 91, 60);
  EdtMax = AddLabelledEdit("Maximum:", 69, 91, 60);
  EdtValue = AddLabelledEdit("Value:", 132, 91, 60);
  EdtLineSize = AddLabelledEdit("Line Size:", 4, 129, 60);
  EdtPageSize = AddLabelledEdit("Page Size:", 68, 129, 60);
  SetTabOrder({edtId, BitBtn1, RGOrient, EdtMin, EdtMax, EdtValue, EdtLineSize, EdtPageSize});
}
