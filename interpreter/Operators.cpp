#include "interpreter/Operators.h"

#include <cmath>

#include "interpreter/Operands.h"
#include "platform/Convert.h"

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
bool EvaluateOperands(TFunction* node, TCalcInfo* info, TReturnValue* result, double& a, double& b) {
  const bool inPlace = LeavesInPlace(info);
  if (!inPlace || !ReadNumberLeaf(node->Args[0], a)) {
    EvaluateAtom(node->Args[0], info, result);
    a = NumberOf(*result);
    if (info->Error) return false;
    result->SetNumber(0);
  }
  if (!inPlace || !ReadNumberLeaf(node->Args[1], b)) {
    EvaluateAtom(node->Args[1], info, result);
    b = NumberOf(*result);
    if (info->Error) return false;
  }
  return true;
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
    if (LeavesInPlace(info) && ReadNumberLeaf(Args[0], a) && ReadNumberLeaf(Args[1], b)) {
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
      result->SetString(left.Text + right.Text);
    } else {
      result->SetNumber(NumberOf(left) + NumberOf(right));
    }
  }
  const char* GetDescription() override { return "Add"; }
};

// The operator is inlined into the node's own Evaluate; Operate stays for callers of the class.
#define KX_NUMERIC_OPERATOR(Class, description, expression)              \
  class Class : public TOpFunction {                                     \
   public:                                                               \
    void Evaluate(TCalcInfo* info, TReturnValue* result) override {      \
      double a, b;                                                       \
      if (EvaluateOperands(this, info, result, a, b)) result->SetNumber(expression); \
    }                                                                    \
    double Operate(double a, double b) override { return expression; }   \
    const char* GetDescription() override { return description; }        \
  };

KX_NUMERIC_OPERATOR(TSub, "Subtract", a - b)
KX_NUMERIC_OPERATOR(TMult, "Multiply", a * b)
KX_NUMERIC_OPERATOR(TDiv, "Divide", a / b)
KX_NUMERIC_OPERATOR(TExp, "Raise To Power", std::pow(a, b))
KX_NUMERIC_OPERATOR(TRelE, "Is Equal To", a == b ? 1.0 : 0.0)
KX_NUMERIC_OPERATOR(TRelU, "Not Equal", a != b ? 1.0 : 0.0)
KX_NUMERIC_OPERATOR(TRelL, "Less Than", a < b ? 1.0 : 0.0)
KX_NUMERIC_OPERATOR(TRelG, "Greater Than", a > b ? 1.0 : 0.0)
KX_NUMERIC_OPERATOR(TRelLE, "Less Or Equal", a <= b ? 1.0 : 0.0)
KX_NUMERIC_OPERATOR(TRelGE, "Greater Or Equal", a >= b ? 1.0 : 0.0)
KX_NUMERIC_OPERATOR(TAnd, "And",
                    platform::DoubleToInt32(a) != 0 && platform::DoubleToInt32(b) != 0 ? 1.0 : 0.0)
KX_NUMERIC_OPERATOR(TOr, "Or",
                    platform::DoubleToInt32(a) != 0 || platform::DoubleToInt32(b) != 0 ? 1.0 : 0.0)
#undef KX_NUMERIC_OPERATOR

constexpr const char* kStoreFailed = "= operator: error setting a value (maybe negative array index)";

class TEq : public TOpFunction {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override {
    if (!Args[0]->IsVariable()) {
      info->SetError("=: Left expression is constant");
      return;
    }
    double x;
    if (LeavesInPlace(info) && ReadNumberLeaf(Args[1], x)) {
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
    if (!Args[0]->IsVariable()) {
      info->SetError(std::string(Name) + ": Left expression is constant");
      return;
    }
    double x;
    if (Args[0]->Leaf == kScalarLeaf && LeavesInPlace(info) && ReadNumberLeaf(Args[1], x)) {
      TVarEntry* entry = static_cast<TOperand*>(Args[0])->Entry;
      if (entry != nullptr && entry->HasValue && !entry->IsString) {
        result->SetNumber(entry->Number = Calculate(entry->Number, x));
        return;
      }
    }
    TReturnValue right, left;
    EvaluateAtom(Args[1], info, &right);
    if (UpdateInPlace(info, right, result)) return;
    if (!info->Error) EvaluateAtom(Args[0], info, &left);
    if (CutShort(info)) return;
    if (kOp == '+' && right.IsString) {
      result->SetString(left.GetString() + right.Text);
    } else {
      result->SetNumber(Calculate(NumberOf(left), NumberOf(right)));
    }
    Store(info, *result);
  }

 private:
  static double Calculate(double a, double b) {
    return kOp == '+' ? a + b : kOp == '-' ? a - b : kOp == '*' ? a * b : a / b;
  }

  // A plain variable that already holds a value of the result's kind is updated where it lies (a
  // text appended to without copying it). Only with no debugger attached: the full road stops at
  // the left operand too. False when the full road must run.
  bool UpdateInPlace(TCalcInfo* info, const TReturnValue& right, TReturnValue* result) {
    if (Args[0]->Leaf != kScalarLeaf || info->DebugForm != nullptr || CutShort(info)) return false;
    TVarEntry* entry = static_cast<TOperand*>(Args[0])->Entry;
    if (entry == nullptr || !entry->HasValue) return false;
    if (kOp == '+' && right.IsString) {
      if (!entry->IsString) return false;
      // right holds its own copy, so t += t appends the old text once.
      entry->AppendText(right.Text);
      if (ValueUnused) {
        result->SetNumber(0);
      } else {
        result->AssignText(entry->Text);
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
    case '-': node = new TSub; break;
    case '*': node = new TMult; break;
    case '/': node = new TDiv; break;
    case '^': node = new TExp; break;
    case '<': node = new TRelL; break;
    case '>': node = new TRelG; break;
    case '&': node = new TAnd; break;
    case '|': node = new TOr; break;
    case '=': node = new TEq; break;
    case 'e': node = new TRelE; name = "=="; break;
    case 'u': node = new TRelU; name = "!="; break;
    case 'l': node = new TRelLE; name = "<="; break;
    case 'g': node = new TRelGE; name = ">="; break;
    case 'p': node = new TPlusEq; name = "+="; break;
    case 'm': node = new TMinusEq; name = "-="; break;
    case 't': node = new TMultEq; name = "*="; break;
    case 'd': node = new TDivEq; name = "/="; break;
    default: return nullptr;
  }
  node->Code[0] = code;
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
