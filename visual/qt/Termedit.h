// The term dialog: "Enter Expression:", "Ok" and "Cancel", borderless. "Ok" takes only a text that
// parses as a term with the page's parser, which knows no user functions.
#pragma once

#include "visual/qt/Dialogforms.h"

namespace TolvoParser {
class TParser;
}

class TFormTermEdit : public visual::TLineForm {
  Q_OBJECT
 public:
  explicit TFormTermEdit(QWidget* parent = nullptr)
      : TLineForm("FormTermEdit", "Enter Expression:", parent) {}

  // The parser of the page the term belongs to; set by the caller before each use.
  TolvoParser::TParser* PageParser = nullptr;

 protected:
  void Button1Click() override;
};
