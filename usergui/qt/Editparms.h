// "Edit Parameters": the id, alignment and text of an edit control, laid out as the label's.
#pragma once

#include "usergui/qt/Labelparms.h"

class TEditParmForm : public TLabelParmForm {
  Q_OBJECT
 public:
  explicit TEditParmForm(QWidget* owner);
};
