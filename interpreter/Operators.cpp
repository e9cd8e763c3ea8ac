#include "interpreter/Operators.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "interpreter/Operands.h"
#include "platform/Convert.h"

namespace TolvoParser {

TFunctionCreatorBase* NulCreator = nullptr;
TFunctionCreatorBase* NegateCreator = nullptr;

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
  TAdd() { Leaf = kNumericOperator; }
  TJoin JoinsTexts() override { return TJoin::Texts; }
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
      JoinTexts(info, left, right, Name, result);
    } else {
      result->SetNumber(NumberOf(left) + NumberOf(right));
    }
  }
};

// The operator is inlined into the node's own Evaluate; Operate stays for callers of the class.
template <char kCode>
class TNumericOperator : public TOpFunction {
 public:
  // A parent may compute it in place (assignments, which store, may not).
  TNumericOperator() { Leaf = kNumericOperator; }
  void Evaluate(TCalcInfo* info, TReturnValue* result) override {
    double a, b;
    if (EvaluateOperands(this, info, result, a, b)) result->SetNumber(ApplyOperator(kCode, a, b));
  }
  double Operate(double a, double b) override { return ApplyOperator(kCode, a, b); }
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
    if (!Joins.empty() && AppendInPlace(info, result)) return;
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
  int Bind(TVarHandler* vars) override {
    const int bound = TOpFunction::Bind(vars);
    FindJoins();
    return bound;
  }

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

 private:
  // The nodes of a right side that appends to the text of the variable assigned, s = s + a + b or
  // s = concat(s; a): each joins the one before (the first joins Start, which reads the
  // variable) and its second argument. Found when the node binds; empty for any other right side.
  struct TJoinStep {
    TFunction* Node;
    bool AnyValues;  // joins the texts of any two values (concat), not only two texts (+)
  };
  std::vector<TJoinStep> Joins;
  TOperand* Start = nullptr;
  TOperand* Assigned = nullptr;

  void FindJoins() {
    Joins.clear();
    if (Args[0]->Leaf != kScalarLeaf) return;
    Assigned = static_cast<TOperand*>(Args[0]);
    TParserAtom* node = Args[1];
    for (auto* join = dynamic_cast<TFunction*>(node);
         join != nullptr && join->JoinsTexts() != TJoin::None && join->Count == 2 &&
         join->Args[0] != nullptr && join->Args[1] != nullptr;
         join = dynamic_cast<TFunction*>(node)) {
      Joins.push_back({join, join->JoinsTexts() == TJoin::Values});
      node = join->Args[0];
    }
    if (Joins.empty() || node->Leaf != kScalarLeaf ||
        static_cast<TOperand*>(node)->Entry != Assigned->Entry || Assigned->Entry == nullptr) {
      Joins.clear();
      return;
    }
    Start = static_cast<TOperand*>(node);
    std::reverse(Joins.begin(), Joins.end());
  }

  // The joins as found, should the nodes have been changed since they bound.
  bool JoinsIntact() const {
    if (Args[0] != Assigned || Args[1] != Joins.back().Node) return false;
    for (size_t i = Joins.size() - 1; i > 0; --i) {
      if (Joins[i].Node->Args[0] != Joins[i - 1].Node) return false;
    }
    return Joins[0].Node->Args[0] == Start;
  }

  // The right side's value appended to the variable's long text where it lies, as += does: the
  // text is read as Start reads it and held while the pieces are evaluated, left to right, each
  // asking the budget as its join would; the pieces go onto the variable's end only when all are
  // texts and the variable still holds the text read (a piece may read it, change it or keep it
  // elsewhere). Else the joins are made as the nodes make them and the value stored. False, with
  // nothing evaluated, when the full road must run: a debugger watches every node, a break is
  // pending, or the variable holds no long text (a short one costs no more to copy).
  [[gnu::noinline]] bool AppendInPlace(TCalcInfo* info, TReturnValue* result) {
    if (!LeavesInPlace(info) || !JoinsIntact()) return false;
    TVarEntry* entry = Assigned->Entry;
    if (entry == nullptr || entry != Start->Entry || !entry->HasValue || !entry->IsString ||
        entry->Text.HeapBytes() == 0) {
      return false;
    }
    const size_t n = Joins.size();
    TValueRoom<4> room(n);
    TReturnValue* pieces = room.Values();
    result->SetString(entry->Text);
    uint64_t length = result->Text.size();
    size_t texts = 0;  // the pieces that are joined as texts to all before them
    for (; texts < n; ++texts) {
      const TJoinStep& join = Joins[texts];
      TReturnValue& piece = pieces[texts];
      EvaluateAtom(join.Node->Args[1], info, &piece);
      if (CutShort(info)) return true;
      if (!piece.IsString) {
        if (!join.AnyValues) break;  // + of a text and a number: the sum of their numbers
        piece.SetString(piece.GetString());
      }
      length += piece.Text.size();
      if (!TextFits(info, length, join.Node->Name)) return true;
    }
    if (texts == n && entry->IsString && entry->Text.SameBlock(result->Text)) {
      result->SetNumber(0);  // the variable's block is its own again
      for (size_t i = 0; i < n; ++i) entry->AppendText(pieces[i].Text.str());
      if (!ValueUnused) result->SetString(entry->Text);
      return true;
    }
    // The joins as their nodes make them, from the pieces evaluated and then the rest.
    for (size_t i = 0; i < n; ++i) {
      const TJoinStep& join = Joins[i];
      TReturnValue& piece = pieces[i];
      if (i > texts) {
        EvaluateAtom(join.Node->Args[1], info, &piece);
        if (CutShort(info)) return true;
      }
      if (join.AnyValues || (result->IsString && piece.IsString)) {
        if (!JoinTexts(info, *result, piece, join.Node->Name, result)) return true;
      } else {
        result->SetNumber(NumberOf(*result) + NumberOf(piece));
      }
    }
    Store(info, *result);
    return true;
  }
};

// The compound assignments evaluate the right side first, then the left, and store through the left.
template <char kOp>
class TCompoundEq : public TEq {
 public:
  // Its right side is never a join to store back: it appends itself.
  int Bind(TVarHandler* vars) override { return TOpFunction::Bind(vars); }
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
      if (AppendToHeldText(info, left, right, result)) return;
      if (!JoinTexts(info, left, right, Name, result)) return;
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
      if (!entry->IsString) return false;
      // A text that would pass the memory budget is refused before it is built; the variable
      // stays as it was.
      const uint64_t bytes = entry->Text.AppendBytes(right.Text.size());
      if (bytes != 0 && !TextFits(info, bytes, Name)) return true;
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

  // The full road's text append, as with a debugger attached: when the plain variable still holds
  // the text its operand read, right goes onto its end where it lies, as UpdateInPlace appends.
  // False when the text must be joined and stored.
  [[gnu::noinline]] bool AppendToHeldText(TCalcInfo* info, TReturnValue& left,
                                          const TReturnValue& right, TReturnValue* result) {
    if (Args[0]->Leaf != kScalarLeaf || !left.IsString) return false;
    TVarEntry* entry = static_cast<TOperand*>(Args[0])->Entry;
    if (entry == nullptr || !entry->IsString || !entry->Text.SameBlock(left.Text)) return false;
    // As the join would, the budget is asked for the whole text; the variable stays as it was.
    if (!TextFits(info, uint64_t{left.Text.size()} + right.Text.size(), Name)) return true;
    left.SetNumber(0);  // the variable's block is its own again
    entry->AppendText(right.Text.str());
    result->SetString(entry->Text);
    return true;
  }
};

// The makers of the table's rows.
template <class TNode>
TOpFunction* New() {
  return new TNode;
}
template <char kCode>
TOpFunction* Numeric() {
  return new TNumericOperator<kCode>;
}
template <char kOp>
TOpFunction* Compound() {
  return new TCompoundEq<kOp>;
}

}  // namespace

// ---- The operator table ----

// clang-format off
constexpr TOperatorRow kOperatorTable[kOperatorCount] = {
    {.Code = '|', .Text = "|",  .Priority = 2,
     .Description = "Or",                   .Make = Numeric<'|'>},
    {.Code = '&', .Text = "&",  .Priority = 3,
     .Description = "And",                  .Make = Numeric<'&'>},
    {.Code = '>', .Text = ">",  .Priority = 4,
     .Description = "Greater Than",         .Make = Numeric<'>'>},
    {.Code = '<', .Text = "<",  .Priority = 4,
     .Description = "Less Than",            .Make = Numeric<'<'>},
    {.Code = 'e', .Text = "==", .Priority = 4,
     .Description = "Is Equal To",          .Make = Numeric<'e'>},
    {.Code = 'g', .Text = ">=", .Priority = 4,
     .Description = "Greater Or Equal",     .Make = Numeric<'g'>},
    {.Code = 'l', .Text = "<=", .Priority = 4,
     .Description = "Less Or Equal",        .Make = Numeric<'l'>},
    {.Code = 'u', .Text = "!=", .Priority = 4,
     .Description = "Not Equal",            .Make = Numeric<'u'>},
    {.Code = '=', .Text = "=",  .Priority = 5,
     .Description = "Assignment",           .Make = New<TEq>},
    {.Code = '+', .Text = "+",  .Priority = 6,
     .Description = "Add",                  .Make = New<TAdd>},
    {.Code = '-', .Text = "-",  .Priority = 6,
     .Description = "Subtract",             .Make = Numeric<'-'>},
    {.Code = '/', .Text = "/",  .Priority = 7,
     .Description = "Divide",               .Make = Numeric<'/'>},
    {.Code = '*', .Text = "*",  .Priority = 7,
     .Description = "Multiply",             .Make = Numeric<'*'>},
    {.Code = 'p', .Text = "+=", .Priority = 5,
     .Description = "Add and Assign",       .Make = Compound<'+'>},
    {.Code = 'm', .Text = "-=", .Priority = 5,
     .Description = "Subtract and Assign",  .Make = Compound<'-'>},
    {.Code = 't', .Text = "*=", .Priority = 5,
     .Description = "Multiply and Assign",  .Make = Compound<'*'>},
    {.Code = 'd', .Text = "/=", .Priority = 5,
     .Description = "Divide and Assign",    .Make = Compound<'/'>},
    {.Code = '^', .Text = "^",  .Priority = 8,
     .Description = "Raise To Power",       .Make = Numeric<'^'>},
    {.Code = ',', .Text = ",",  .Priority = 1,
     .Description = nullptr,                .Make = nullptr},
};
// clang-format on
static_assert(kOperatorTable[kOperatorCount - 1].Code != 0, "every row is filled");

namespace {

// The row of every character, -1 for none.
constexpr auto kRowOfCode = [] {
  std::array<int8_t, 256> rows{};
  rows.fill(-1);
  for (int i = 0; i < kOperatorCount; ++i) {
    rows[static_cast<unsigned char>(kOperatorTable[i].Code)] = static_cast<int8_t>(i);
  }
  return rows;
}();

// The priority of every character, -1 for none: the parser asks at every operator it reads.
constexpr auto kPriorityOfCode = [] {
  std::array<int8_t, 256> priorities{};
  priorities.fill(-1);
  for (const TOperatorRow& row : kOperatorTable) {
    priorities[static_cast<unsigned char>(row.Code)] = static_cast<int8_t>(row.Priority);
  }
  return priorities;
}();

}  // namespace

constexpr std::array<TOperatorPair, 256> kOperatorPairs = [] {
  std::array<TOperatorPair, 256> pairs{};
  for (const TOperatorRow& row : kOperatorTable) {
    if (row.Text[1] != 0) pairs[static_cast<unsigned char>(row.Text[0])] = {row.Text[1], row.Code};
  }
  return pairs;
}();

const TOperatorRow* FindOperator(char code) {
  const int row = kRowOfCode[static_cast<unsigned char>(code)];
  return row < 0 ? nullptr : &kOperatorTable[row];
}

int OperatorPriority(char code) { return kPriorityOfCode[static_cast<unsigned char>(code)]; }

TOpFunction* CreateOperator(char code) {
  const TOperatorRow* row = FindOperator(code);
  if (row == nullptr || row->Make == nullptr) return nullptr;
  TOpFunction* node = row->Make();
  node->Code[0] = code;
  node->Priority = row->Priority;
  node->Name = row->Text;
  node->Count = 2;
  return node;
}

const char* TOpFunction::GetDescription() { return FindOperator(Code[0])->Description; }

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
