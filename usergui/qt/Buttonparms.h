// "Button Parameters" (also "Checkbox Parameters"): the id and label of a button or check box.
#pragma once

#include "usergui/qt/Parmform.h"

class TButtonParmForm : public TParmForm {
  Q_OBJECT
 public:
  explicit TButtonParmForm(QWidget* owner);
  QLineEdit* edtText;
};
