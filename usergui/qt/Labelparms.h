// "Label Parameters": the id, alignment and text of a label.
#pragma once

#include "usergui/qt/Parmform.h"

class TLabelParmForm : public TParmForm {
  Q_OBJECT
 public:
  explicit TLabelParmForm(QWidget* owner, const QString& caption = "Label Parameters");
  TRadioGroup* RGAlign;
  QLineEdit* edtText;
};
