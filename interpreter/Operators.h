// The eighteen binary operators and the core nodes nul and negate.
#pragma once

#include "interpreter/Functions.h"

namespace TolvoParser {

class TOpFunction : public TFunction {
 public:
  TOpFunction() { KeepsArgValues = false; }
  char Code[2] = {0, 0};
  int Priority = -1;

  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  void CodeText(std::string& text, int indent, int contextPriority) override;
  TParserAtom* Clone(TGlobalFuncHandler* functions) override;
  int NumArgs() override { return 2; }

  virtual double Operate(double, double) { return 0.0; }
  virtual const char* GetArgKinds() { return nullptr; }
  virtual const char* GetDescription() = 0;
};

// Binding strength of an operator code ("," included); -1 for anything that is no operator.
int OperatorPriority(char code);
// A new operator node for one of the codes of "|&><eglu=+-/*pmtd^" (no slots yet), else null.
TOpFunction* CreateOperator(char code);

class TNull : public TFunction {
 public:
  void CodeText(std::string& text, int indent, int contextPriority) override;
  int NumArgs() override { return 0; }
};

class TNeg : public TFunction {
 public:
  double Calc() override { return -NumberOf(ArgValues[0]); }
  int NumArgs() override { return 1; }
};

extern TFunctionCreatorBase* NulCreator;
extern TFunctionCreatorBase* NegateCreator;
void RegisterCoreFunctions();
void FreeCoreFunctions();

}  // namespace TolvoParser
