#include "interpreter/Operators.h"

#include <cmath>
#include <cstring>

#include "interpreter/Operands.h"
#include "platform/Convert.h"
#include "platform/Memorybudget.h"

namespace TolvoParser {

TFunctionCreatorBase* NulCreator = nullptr;
TFunctionCreatorBase* NegateCreator = nullptr;

int OperatorPriority(char code) {
  switch (code) {
    case ',': return 1;
    case '|': return 2;
    case '&': return 3;
    case '<': case '>': case 'e': case 'g': case 'l': case 'u': return 4;
    case '=': case 'p': case 'm': case 't': case 'd': return 5;
    case '+': case '-': return 6;
    case '*': case '/': return 7;
    case '^': return 8;
    default: return -1;
  }
}

// ---- TOpFunction ----

void TOpFunction::Evaluate(TCalcInfo* info, TReturnValue* result) {
  EvaluateAtom(Args[0], info, result);
  const double a = NumberOf(*result);
  if (info->Error) return;
  result->SetNumber(0);
  EvaluateAtom(Args[1], info, result);
  const double b = NumberOf(*result);
  if (!info->Error) result->SetNumber(Operate(a, b));
}

namespace {

// Both operands as numbers, leaves read in place where allowed; false when an operand failed.
[[gnu::noinline]] bool EvaluateSomeOperands(TFunction* node, TCalcInfo* info, TReturnValue* result,
                                            double& a, double& b) {
  const bool inPlace = LeavesInPlace(info);
  if (!inPlace || !ReadNumberInPlace(node->Args[0], a)) {
    EvaluateAtom(node->Args[0], info, result);
    a = NumberOf(*result);
    if (info->Error) return false;
    result->SetNumber(0);
  }
  if (!inPlace || !ReadNumberInPlace(node->Args[1], b)) {
    EvaluateAtom(node->Args[1], info, result);
    b = NumberOf(*result);
    if (info->Error) return false;
  }
  return true;
}

// The same with the common case, two leaves, first and without a call; the rest is kept apart so
// that this stays small enough to inline into every operator.
inline bool EvaluateOperands(TFunction* node, TCalcInfo* info, TReturnValue* result, double& a,
                             double& b) {
  if (LeavesInPlace(info) && ReadNumberInPlace(node->Args[0], a) &&
      ReadNumberInPlace(node->Args[1], b)) {
    return true;
  }
  return EvaluateSomeOperands(node, info, result, a, b);
}

}  // namespace

void TOpFunction::CodeText(std::string& text, int indent, int contextPriority) {
  std::string left, right;
  if (Args[0] != nullptr) Args[0]->WriteCode(left, indent, Priority);
  if (Args[1] != nullptr) Args[1]->WriteCode(right, indent, Priority + 1);
  std::string out = left + " " + Name + " " + right;
  if (Priority < contextPriority || HasComments()) out = "(" + out + ")";
  text = std::move(out);
  WriteComments(text, indent);
}

TParserAtom* TOpFunction::Clone(TGlobalFuncHandler* functions) {
  return CloneArgsInto(CreateOperator(Code[0]), functions);
}

namespace {

class TAdd : public TOpFunction {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override {
    double a, b;
    if (LeavesInPlace(info) && ReadNumberInPlace(Args[0], a) && ReadNumberInPlace(Args[1], b)) {
      result->SetNumber(a + b);
      return;
    }
    // The left side goes into the caller's value; only a text there needs a value of its own.
    EvaluateAtom(Args[0], info, result);
    if (info->Error) return;
    if (!result->IsString) {
      const double left = result->Number;
      result->SetNumber(0);
      EvaluateAtom(Args[1], info, result);
      if (!info->Error) result->SetNumber(left + NumberOf(*result));
      return;
    }
    TReturnValue left = std::move(*result), right;
    EvaluateAtom(Args[1], info, &right);
    if (info->Error) return;
    if (left.IsString && right.IsString) {
      result->SetString(left.Text.str() + right.Text.str());
    } else {
      result->SetNumber(NumberOf(left) + NumberOf(right));
    }
  }
  const char* GetDescription() override { return "Add"; }
};

constexpr const char* NumericDescription(char code) {
  switch (code) {
    case '-': return "Subtract";
    case '*': return "Multiply";
    case '/': return "Divide";
    case '^': return "Raise To Power";
    case 'e': return "Is Equal To";
    case 'u': return "Not Equal";
    case '<': return "Less Than";
    case '>': return "Greater Than";
    case 'l': return "Less Or Equal";
    case 'g': return "Greater Or Equal";
    case '&': return "And";
    case '|': return "Or";
    default: return "";
  }
}

// The operator is inlined into the node's own Evaluate; Operate stays for callers of the class.
template <char kCode>
class TNumericOperator : public TOpFunction {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override {
    double a, b;
    if (EvaluateOperands(this, info, result, a, b)) result->SetNumber(ApplyOperator(kCode, a, b));
  }
  double Operate(double a, double b) override { return ApplyOperator(kCode, a, b); }
  const char* GetDescription() override { return NumericDescription(kCode); }
};

constexpr const char* kStoreFailed = "= operator: error setting a value (maybe negative array index)";

class TEq : public TOpFunction {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override {
    if (!Args[0]->IsVariable()) {
      info->SetError("=: Left expression is constant");
      return;
    }
    double x;
    if (LeavesInPlace(info) && ReadNumberInPlace(Args[1], x)) {
      result->SetNumber(x);
      TVarEntry* entry =
          Args[0]->Leaf == kScalarLeaf ? static_cast<TOperand*>(Args[0])->Entry : nullptr;
      if (entry != nullptr) {
        entry->SetNumber(x);
      } else {
        Store(info, *result);
      }
      return;
    }
    EvaluateAtom(Args[1], info, result);
    if (CutShort(info)) return;
    Store(info, *result);
  }
  bool CheckArgs() override {
    if (!Args[0]->IsVariable()) return false;
    if (auto* target = dynamic_cast<TOperandBase*>(Args[0])) target->Target = true;
    return true;
  }
  const char* GetArgKinds() override { return "vn"; }
  const char* GetDescription() override { return "Assignment"; }

 protected:
  // A right side or index cut short by an error or a break stores nothing.
  static bool CutShort(TCalcInfo* info) {
    return info->Error || info->BreakRequested.load(std::memory_order_relaxed);
  }
  void Store(TCalcInfo* info, const TReturnValue& value) {
    auto* target = static_cast<TOperandBase*>(Args[0]);
    const bool stored =
        value.IsString ? target->SetString(value.Text, info) : target->SetNumber(value.Number, info);
    if (!stored) {
      // A break that skipped the index is reported by the enclosing sequence, not as a failed store.
      if (!info->Error && info->BreakRequested.load(std::memory_order_relaxed)) return;
      info->SetErrorFlag(true);
    }
    if (info->Error) info->SetError(kStoreFailed);
  }
};

// The compound assignments evaluate the right side first, then the left, and store through the left.
template <char kOp>
class TCompoundEq : public TEq {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override {
    // A scalar variable (so no constant) holding a number, updated by a leaf: without a call.
    double x;
    if (Args[0]->Leaf == kScalarLeaf && LeavesInPlace(info) && ReadNumberInPlace(Args[1], x)) {
      TVarEntry* entry = static_cast<TOperand*>(Args[0])->Entry;
      if (entry != nullptr && entry->HasValue && !entry->IsString) {
        result->SetNumber(entry->Number = Calculate(entry->Number, x));
        return;
      }
    }
    EvaluateFully(info, result);
  }

 private:
  [[gnu::noinline]] void EvaluateFully(TCalcInfo* info, TReturnValue* result) {
    if (!Args[0]->IsVariable()) {
      info->SetError(std::string(Name) + ": Left expression is constant");
      return;
    }
    TReturnValue right, left;
    EvaluateAtom(Args[1], info, &right);
    if (UpdateInPlace(info, right, result)) return;
    if (!info->Error) EvaluateAtom(Args[0], info, &left);
    if (CutShort(info)) return;
    if (kOp == '+' && right.IsString) {
      result->SetString(left.GetString() + right.Text.str());
    } else {
      result->SetNumber(Calculate(NumberOf(left), NumberOf(right)));
    }
    Store(info, *result);
  }

 private:
  static double Calculate(double a, double b) { return ApplyOperator(kOp, a, b); }

  // A plain variable that already holds a value of the result's kind is updated where it lies (a
  // text appended to without copying it). Only with no debugger attached: the full road stops at
  // the left operand too. False when the full road must run.
  bool UpdateInPlace(TCalcInfo* info, const TReturnValue& right, TReturnValue* result) {
    if (Args[0]->Leaf != kScalarLeaf || info->DebugForm != nullptr || CutShort(info)) return false;
    TVarEntry* entry = static_cast<TOperand*>(Args[0])->Entry;
    if (entry == nullptr || !entry->HasValue) return false;
    if (kOp == '+' && right.IsString) {
      // A text that would pass the memory budget takes the full road, which refuses the store.
      if (!entry->IsString || !platform::MemoryFits(right.Text.size())) return false;
      // right holds the old text (shared or copied), so t += t appends it once.
      entry->AppendText(right.Text.str());
      if (ValueUnused) {
        result->SetNumber(0);
      } else {
        result->SetString(entry->Text);
      }
      return true;
    }
    if (entry->IsString) return false;
    result->SetNumber(entry->Number = Calculate(entry->Number, NumberOf(right)));
    return true;
  }

 public:
  const char* GetDescription() override {
    return kOp == '+' ? "Add and Assign"
           : kOp == '-' ? "Subtract and Assign"
           : kOp == '*' ? "Multiply and Assign"
                        : "Divide and Assign";
  }
};

using TPlusEq = TCompoundEq<'+'>;
using TMinusEq = TCompoundEq<'-'>;
using TMultEq = TCompoundEq<'*'>;
using TDivEq = TCompoundEq<'/'>;

}  // namespace

TOpFunction* CreateOperator(char code) {
  TOpFunction* node = nullptr;
  const char* name = nullptr;
  switch (code) {
    case '+': node = new TAdd; break;
    case '-': node = new TNumericOperator<'-'>; break;
    case '*': node = new TNumericOperator<'*'>; break;
    case '/': node = new TNumericOperator<'/'>; break;
    case '^': node = new TNumericOperator<'^'>; break;
    case '<': node = new TNumericOperator<'<'>; break;
    case '>': node = new TNumericOperator<'>'>; break;
    case '&': node = new TNumericOperator<'&'>; break;
    case '|': node = new TNumericOperator<'|'>; break;
    case '=': node = new TEq; break;
    case 'e': node = new TNumericOperator<'e'>; name = "=="; break;
    case 'u': node = new TNumericOperator<'u'>; name = "!="; break;
    case 'l': node = new TNumericOperator<'l'>; name = "<="; break;
    case 'g': node = new TNumericOperator<'g'>; name = ">="; break;
    case 'p': node = new TPlusEq; name = "+="; break;
    case 'm': node = new TMinusEq; name = "-="; break;
    case 't': node = new TMultEq; name = "*="; break;
    case 'd': node = new TDivEq; name = "/="; break;
    default: return nullptr;
  }
  node->Code[0] = code;
  // Assignments store, so only the others may be computed in place by a parent.
  if (std::strchr(kNumericCodes, code) != nullptr) node->Leaf = TParserAtom::kNumericOperator;
  node->Priority = OperatorPriority(code);
  node->Name = name != nullptr ? name : node->Code;
  node->Count = 2;
  return node;
}

// ---- nul and negate ----

void TNull::CodeText(std::string& text, int indent, int) {
  text = "nul";
  WriteComments(text, indent);
}

void RegisterCoreFunctions() {
  if (NulCreator != nullptr) return;
  NulCreator = MakeCreator<TNull>({.Name = "nul", .Description = "Null operation, returns 0."});
  NegateCreator =
      MakeCreator<TNeg>({.Name = "negate", .Prototype = "a", .Description = "Returns -1*<a>."});
}

void FreeCoreFunctions() {
  delete NegateCreator;
  NegateCreator = nullptr;
  delete NulCreator;
  NulCreator = nullptr;
}

}  // namespace TolvoParser
