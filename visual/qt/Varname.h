// The name dialog of variable and array boxes: "Variable Name:", "Ok" and "Cancel", borderless.
// The caller makes an identifier of what was typed.
#pragma once

#include "visual/qt/Dialogforms.h"

class TFormVarName : public visual::TLineForm {
 public:
  explicit TFormVarName(QWidget* parent = nullptr)
      : TLineForm("FormVarName", "Variable Name:", parent) {}
};
