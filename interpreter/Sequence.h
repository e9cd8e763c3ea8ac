// The statement sequence "a, b, c".
#pragma once

#include "interpreter/Functions.h"

namespace TolvoParser {

class TNewSep : public TFunction {
 public:
  TNewSep() {
    Name = "','";
    KeepsArgValues = false;
  }

  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  void WriteCode(std::string& text, int indent, int contextPriority) override;
  void CodeText(std::string& text, int indent, int contextPriority) override;
  TParserAtom* Clone(TGlobalFuncHandler* functions) override;
  int NumArgs() override { return Count; }
  // Only the last statement gives the sequence its value.
  bool DropsArgValue(int i) override { return i < Count - 1 || ValueUnused; }
};

}  // namespace TolvoParser
