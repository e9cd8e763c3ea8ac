// "Scrollbar Properties": the id, orientation, range, value and steps of a scroll bar.
#pragma once

#include "usergui/qt/Parmform.h"

class TScrollbarParmForm : public TParmForm {
  Q_OBJECT
 public:
  explicit TScrollbarParmForm(QWidget* owner);
  TRadioGroup* RGOrient;
  QLineEdit* EdtMin;
  QLineEdit* EdtMax;
  QLineEdit* EdtValue;
  QLineEdit* EdtLineSize;
  QLineEdit* EdtPageSize;
};
