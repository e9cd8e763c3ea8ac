// The eighteen binary operators and the core nodes nul and negate.
#pragma once

#include <array>
#include <cmath>

#include "interpreter/Functions.h"
#include "interpreter/Operands.h"
#include "platform/Convert.h"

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
  // The description of the operator's row (for the visual editor's palette).
  const char* GetDescription();
};

// One row of the operator table: all that the lexer, the parser, the nodes and the visual
// editor's palette know of an operator.
struct TOperatorRow {
  char Code;                // the one character the parser and the node know it by
  const char* Text;         // as written in program text
  int Priority;             // binding strength: a higher number binds more strongly
  const char* Description;  // the palette's text
  TOpFunction* (*Make)();   // a new node of its class; null for ',', which makes a sequence
};

// The eighteen operators in the order of the visual editor's palette, then ','. A code that
// differs from the text is a letter, which also stands for the operator when written alone.
constexpr int kOperatorCount = 19;
extern const TOperatorRow kOperatorTable[kOperatorCount];

// The two-character operator that begins with a character: its second character and its code,
// both 0 for none. Taken from the table for the lexer, which asks at every operator it reads.
struct TOperatorPair {
  char Second;
  char Code;
};
extern const std::array<TOperatorPair, 256> kOperatorPairs;

// The value of the numeric operator of code on a and b: the one place that computes them, for
// the operator nodes and for parents that compute one in place.
inline double ApplyOperator(char code, double a, double b) {
  switch (code) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/': return a / b;
    case '^': return std::pow(a, b);
    case 'e': return a == b ? 1.0 : 0.0;
    case 'u': return a != b ? 1.0 : 0.0;
    case '<': return a < b ? 1.0 : 0.0;
    case '>': return a > b ? 1.0 : 0.0;
    case 'l': return a <= b ? 1.0 : 0.0;
    case 'g': return a >= b ? 1.0 : 0.0;
    case '&':
      return platform::DoubleToInt32(a) != 0 && platform::DoubleToInt32(b) != 0 ? 1.0 : 0.0;
    case '|':
      return platform::DoubleToInt32(a) != 0 || platform::DoubleToInt32(b) != 0 ? 1.0 : 0.0;
    default: return 0.0;
  }
}

// A number leaf, or a numeric operator whose operands are both number leaves, read without a call;
// false when the node must be evaluated. Only while LeavesInPlace holds. Always inlined: a call
// would cost as much as the read.
[[gnu::always_inline]] inline bool ReadNumberInPlace(TParserAtom* atom, double& x) {
  if (ReadNumberLeaf(atom, x)) return true;
  if (atom->Leaf != TParserAtom::kNumericOperator) return false;
  auto* op = static_cast<TOpFunction*>(atom);
  double a, b;
  if (!ReadNumberLeaf(op->Args[0], a) || !ReadNumberLeaf(op->Args[1], b)) return false;
  x = ApplyOperator(op->Code[0], a, b);
  return true;
}

// The row of an operator code, or null.
const TOperatorRow* FindOperator(char code);
// Binding strength of an operator code ("," included); -1 for anything that is no operator.
int OperatorPriority(char code);
// A new operator node for a code of the table other than ',' (no slots yet), else null.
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
