#include "builtins/Progfuncs.h"

#include "interpreter/Operands.h"
#include "interpreter/Operators.h"
#include "platform/System.h"

namespace TolvoParser {

namespace {

// A loop ends with "Stopped" when a break is pending and nothing has failed yet. Loops test this
// at the top of every pass and again right after the condition: a break that lands while the
// condition is evaluated skips it, and the skipped condition must not end the loop as if false.
// Inlined into every pass as two loads; the report itself is kept apart, so that the pass stays
// small enough to inline.
[[gnu::noinline, gnu::cold]] void ReportStopNow(TCalcInfo* info) { info->ReportBreak("Stopped"); }
[[gnu::always_inline]] inline bool ReportStop(TCalcInfo* info) {
  if (info->Error || !info->BreakRequested.load(std::memory_order_relaxed)) return false;
  ReportStopNow(info);
  return true;
}

// One pass of a loop: the break test, the condition into value and then the body into the loop's
// result. False when the loop ends here. The condition is compared with 0 as it is, untruncated.
// Always inlined into the loops: a call per pass costs as much as a condition read in place, and
// -O3 builds would otherwise keep it apart.
[[gnu::always_inline]] inline bool LoopPass(TParserAtom* condition, TParserAtom* body,
                                            TCalcInfo* info, TReturnValue* result,
                                            TReturnValue& value) {
  if (ReportStop(info)) return false;
  double x;
  if (!info->Error && LeavesInPlace(info) && ReadNumberInPlace(condition, x)) {
    if (x == 0) return false;
  } else {
    value.SetNumber(0);
    EvaluateAtom(condition, info, &value);
    if (ReportStop(info) || NumberOf(value) == 0) return false;
  }
  result->SetNumber(0);
  EvaluateAtom(body, info, result);
  return true;
}

}  // namespace

void TFor::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TReturnValue value;
  EvaluateAtom(Args[0], info, &value);
  while (!info->Error && LoopPass(Args[1], Args[3], info, result, value)) {
    value.SetNumber(0);
    EvaluateAtom(Args[2], info, &value);
  }
}

void TWhile::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TReturnValue value;
  while (!info->Error && LoopPass(Args[0], Args[1], info, result, value)) {
  }
}

bool TForEach::CheckArgs() {
  auto* index = dynamic_cast<TOperandBase*>(Args[0]);
  if (index == nullptr || !index->IsVariable()) return false;
  index->Target = true;
  return true;
}

void TForEach::Evaluate(TCalcInfo* info, TReturnValue* result) {
  auto* index = dynamic_cast<TOperandBase*>(Args[0]);
  if (info->FailIf(index == nullptr || !index->IsVariable(),
                   "ForEach: First argument is not a scalar"))
    return;
  auto* array = dynamic_cast<TOpArray*>(Args[1]);
  if (info->FailIf(array == nullptr || !array->IsVariable() || !array->IsArray(),
                   "ForEach: Second argument is not an array"))
    return;
  if (array->Entry == nullptr) {
    info->SetErrorFlag(true);
    return;
  }
  // The count is taken once: the body may change the array's length.
  const int count = array->Entry->Length;
  for (int i = 0; i < count && !info->Error; ++i) {
    if (ReportStop(info)) return;
    if (!index->SetNumber(i, info)) info->SetErrorFlag(true);
    result->SetNumber(0);
    EvaluateAtom(Args[2], info, result);
  }
}

double TNumber::Calc() { return Arg(0); }

void TIf::Evaluate(TCalcInfo* info, TReturnValue* result) {
  double x;
  if (!LeavesInPlace(info) || !ReadNumberInPlace(Args[0], x)) {
    EvaluateAtom(Args[0], info, result);
    x = NumberOf(*result);
    if (info->Error) return;
  }
  TParserAtom* branch = platform::DoubleToInt32(x) != 0 ? Args[1] : Args[2];
  if (LeavesInPlace(info) && ReadNumberLeaf(branch, x)) {
    result->SetNumber(x);
    return;
  }
  result->SetNumber(0);
  EvaluateAtom(branch, info, result);
}

void TDefined::Evaluate(TCalcInfo* info, TReturnValue* result) {
  auto* variable = dynamic_cast<TOperandBase*>(Args[0]);
  if (info->FailIf(variable == nullptr || !variable->IsVariable(), "arraymin: Variable expected"))
    return;
  result->SetNumber(variable->HasValue(info) ? 1 : 0);
}

double TNot::Calc() { return Arg(0) == 0 ? 1 : 0; }

double TSleep::Calc() {
  const double ms = Arg(0);
  // A negative time does not wait: through the 32-bit conversion it would block for weeks.
  if (ms >= 0) platform::Sleep(static_cast<uint32_t>(platform::DoubleToInt32(ms)));
  return 1;
}

}  // namespace TolvoParser
