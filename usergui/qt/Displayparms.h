// "Display Parameters": the id, font size, text and alignment of a display.
#pragma once

#include "usergui/qt/Parmform.h"

class TDisplayParmForm : public TParmForm {
  Q_OBJECT
 public:
  explicit TDisplayParmForm(QWidget* owner);
  TRadioGroup* RGAlign;
  QLineEdit* edtFontSize;
  QLineEdit* edtText;
};
