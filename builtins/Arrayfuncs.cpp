#include "builtins/Arrayfuncs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "builtins/Argnodes.h"
#include "interpreter/Operands.h"

namespace TolvoParser {

namespace {

// The first position whose element is strictly better than every element before it and than the
// start value; 0 when none is (an empty array, only NaN).
template <class Better>
int SeekPosition(const TArrayEntry* a, double best, Better better) {
  int position = 0;
  for (int i = 0; i < a->Length; ++i) {
    if (better(a->Data[i], best)) {
      best = a->Data[i];
      position = i;
    }
  }
  return position;
}

// The array bound to an argument node after the two tests, each with its message; a node that
// passes them but has no array yet only raises the error flag. Null when a test failed.
TArrayEntry* ArrayArgument(TParserAtom* atom, TCalcInfo* info, const char* notVariable,
                           const char* notArray) {
  if (info->FailIf(!atom->IsVariable(), notVariable)) return nullptr;
  if (info->FailIf(!IsArrayNode(atom), notArray)) return nullptr;
  TArrayEntry* entry = BoundArray(atom);
  if (entry == nullptr) info->SetErrorFlag(true);
  return entry;
}

// Storing one more element at the end; false after the message when the array is full.
bool AppendValue(TArrayEntry* array, double value, TCalcInfo* info, const char* fullMessage) {
  if (info->FailIf(array->Length >= kMaxArrayLength, fullMessage)) return false;
  if (!array->SetAt(array->Length, value)) throw std::bad_alloc();
  return true;
}

}  // namespace

// ---- Sorting ----

int CompareSortEntries(const TSortEntry& a, const TSortEntry& b) {
  if (a.value < b.value) return -1;
  if (a.value > b.value) return 1;
  return 0;
}

void SortEntries(TSortEntry* entries, size_t count) {
  if (count < 2) return;
  // Bottom-up merging between the buffer and a scratch copy: every step is bounded by the run
  // lengths, whatever the comparison answers.
  std::vector<TSortEntry> scratch(count);
  TSortEntry* from = entries;
  TSortEntry* to = scratch.data();
  for (size_t width = 1; width < count; width *= 2) {
    for (size_t lo = 0; lo < count; lo += 2 * width) {
      const size_t mid = std::min(lo + width, count);
      const size_t hi = std::min(lo + 2 * width, count);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        to[k++] = CompareSortEntries(from[j], from[i]) < 0 ? from[j++] : from[i++];
      }
      while (i < mid) to[k++] = from[i++];
      while (j < hi) to[k++] = from[j++];
    }
    std::swap(from, to);
  }
  if (from != entries) std::copy(from, from + count, entries);
}

bool TSort::CheckArgs() { return Args[0]->IsVariable() && IsTargetVariable(Args[1]); }

void TSort::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TArrayEntry* a = ArrayArgument(Args[0], info, "Sort: First argument is constant",
                                 "Sort: First argument is not an array");
  if (a == nullptr) return;
  TArrayEntry* b = ArrayArgument(Args[1], info, "Sort: Second argument is constant",
                                 "Sort: Second argument is not an array");
  if (b == nullptr) return;
  const int n = a->Length;
  // a[] is read completely before b[] changes, so sort(a[];a[]) leaves the indexes in a[].
  std::vector<TSortEntry> entries(n);
  for (int i = 0; i < n; ++i) entries[i] = {a->Data[i], i};
  SortEntries(entries.data(), entries.size());
  b->RemoveAll();
  ResizeArray(b, n);
  for (int k = 0; k < n; ++k) b->Data[k] = entries[k].index;
  result->SetNumber(n);
}

// ---- Emptying and measuring ----

bool TClear::CheckArgs() { return IsTargetVariable(Args[0]); }

void TClear::Evaluate(TCalcInfo* info, TReturnValue* result) {
  if (info->Error) return;
  TArrayEntry* a = ArrayArgument(Args[0], info, "Clear: Array expected", "Clear: Array expected");
  if (a == nullptr) return;
  a->RemoveAll();
  result->SetNumber(1);
}

void TLength::Evaluate(TCalcInfo* info, TReturnValue* result) {
  // An element a[i] is read first, so a bad index fails with its own message.
  EvaluateAtom(Args[0], info, result);
  if (RunStopped(info)) return;
  if (result->IsString) {
    result->SetNumber(static_cast<double>(result->Text.size()));
    return;
  }
  const char* message = "Length: Array or string expected";
  TArrayEntry* a = ArrayArgument(Args[0], info, message, message);
  if (a == nullptr) return;
  result->SetNumber(a->Length);
}

void TMean::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TArrayEntry* a = ArrayArgument(Args[0], info, "Mean: Array expected", "Mean: Array expected");
  if (a == nullptr) return;
  const int n = a->Length;
  if (n == 0) {
    result->SetNumber(0);
    return;
  }
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += a->Data[i];
  result->SetNumber(sum / n);
}

void TStdDev::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TArrayEntry* a = ArrayArgument(Args[0], info, "StdDev: Array expected", "StdDev: Array expected");
  if (a == nullptr) return;
  const int n = a->Length;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += a->Data[i] * a->Data[i];
  // Deviation from zero over n - 1: an empty array gives sqrt(0 / -1), a negative zero.
  result->SetNumber(std::sqrt(sum / (n - 1.0)));
}

// ---- Extremes ----

void TArrMin::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TArrayEntry* a =
      ArrayArgument(Args[0], info, "arraymin: Variable expected", "arraymin: Not an array");
  if (a == nullptr) return;
  // This order of comparison lets a NaN in and lets the next element replace it again.
  double m = std::numeric_limits<double>::infinity();
  for (int i = 0; i < a->Length; ++i) {
    const double v = a->Data[i];
    m = (m < v) ? m : v;
  }
  result->SetNumber(m);
}

void TArrMax::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TArrayEntry* a =
      ArrayArgument(Args[0], info, "arraymax: Array expected", "arraymax: Array expected");
  if (a == nullptr) return;
  double m = -std::numeric_limits<double>::infinity();
  for (int i = 0; i < a->Length; ++i) {
    const double v = a->Data[i];
    m = (v < m) ? m : v;
  }
  result->SetNumber(m);
}

void TSeekMin::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TArrayEntry* a =
      ArrayArgument(Args[0], info, "seekmin: Array expected", "seekmin: Array expected");
  if (a == nullptr) return;
  result->SetNumber(SeekPosition(a, std::numeric_limits<double>::infinity(),
                                 [](double v, double best) { return v < best; }));
}

void TSeekMax::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TArrayEntry* a =
      ArrayArgument(Args[0], info, "seekmax: Array expected", "seekmax: Array expected");
  if (a == nullptr) return;
  result->SetNumber(SeekPosition(a, -std::numeric_limits<double>::infinity(),
                                 [](double v, double best) { return v > best; }));
}

// ---- Growing and copying ----

bool TAppend::CheckArgs() { return IsTargetVariable(Args[0]); }

void TAppend::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TArrayEntry* a = ArrayArgument(Args[0], info, "Append: First argument is constant",
                                 "Append: First argument is not an array");
  if (a == nullptr) return;
  if (IsArrayVariable(Args[1])) {
    TArrayEntry* b = BoundArray(Args[1]);
    if (b == nullptr) {
      info->SetErrorFlag(true);
      return;
    }
    if (info->FailIf(static_cast<long long>(a->Length) + b->Length > kMaxArrayLength,
                     "Append: Array too large"))
      return;
    const int before = a->Length;
    if (b->Length > 0 && a->Append(b) == before) throw std::bad_alloc();
  } else {
    EvaluateAtom(Args[1], info, result);
    // A failed value must not be appended: what the result holds then is left from before.
    if (RunStopped(info)) return;
    if (!AppendValue(a, NumberOf(*result), info, "Append: Array too large")) return;
  }
  result->SetNumber(a->Length);
}

bool TArrayCopy::CheckArgs() {
  for (int i = 0; i < 2; ++i) {
    if (!IsArrayVariable(Args[i])) return false;
  }
  MarkTarget(Args[0]);
  return true;
}

void TArrayCopy::Evaluate(TCalcInfo* info, TReturnValue* result) {
  // The messages name append: the two built-ins share them.
  TArrayEntry* target = ArrayArgument(Args[0], info, "Append: First argument is constant",
                                      "Append: First argument is not an array");
  if (target == nullptr) return;
  TArrayEntry* src = ArrayArgument(Args[1], info, "Append: Second argument is constant",
                                   "Append: Second argument is not an array");
  if (src == nullptr) return;
  // Values of this call stay local until both are read: count may call a function that runs this
  // node again.
  TReturnValue startValue, countValue;
  EvaluateAtom(Args[2], info, &startValue);
  if (RunStopped(info)) return;
  EvaluateAtom(Args[3], info, &countValue);
  if (RunStopped(info)) return;
  ArgValues[2] = startValue;
  ArgValues[3] = countValue;

  // A negative start copies from the first element: nothing before it may be read.
  const long long start = std::max(0, IntArg(2));
  const int count = IntArg(3);
  const long long n = std::min<long long>(src->Length - start, count);
  if (n <= 0) {
    target->RemoveAll();
    result->SetNumber(static_cast<double>(n));
    return;
  }
  if (target == src) {
    // Emptying the target first would lose the source: copy the range aside.
    std::vector<double> part(src->Data + start, src->Data + start + n);
    target->RemoveAll();
    ResizeArray(target, static_cast<int>(n));
    std::copy(part.begin(), part.end(), target->Data);
  } else {
    target->RemoveAll();
    ResizeArray(target, static_cast<int>(n));
    std::memcpy(target->Data, src->Data + start, sizeof(double) * n);
  }
  result->SetNumber(0);
}

void TScroll::Evaluate(TCalcInfo* info, TReturnValue* result) {
  auto* operand = dynamic_cast<TOpArray*>(Args[0]);
  if (info->FailIf(operand == nullptr, "Scroll: Array expected as 1st argument")) return;
  TReturnValue value, length;
  EvaluateAtom(Args[1], info, &value);
  EvaluateAtom(Args[2], info, &length);
  TArrayEntry* a = operand->Entry;
  if (a == nullptr) {
    info->SetErrorFlag(true);
    return;
  }
  if (!RunStopped(info)) {
    double limit = NumberOf(length);  // not truncated for the test; NaN stays NaN
    if (limit < 0) limit = 0;
    const double v = NumberOf(value);
    const int len = a->Length;
    if (len < limit || std::isnan(limit)) {
      if (!AppendValue(a, v, info, "Scroll: Array too large")) return;
    } else {
      // 0 <= limit <= len here. A length below 1 keeps nothing, the value included.
      const int keep = static_cast<int>(limit);
      if (keep > 0) {
        std::memmove(a->Data, a->Data + (len - keep + 1), sizeof(double) * (keep - 1));
      }
      ResizeArray(a, keep);
      if (keep > 0) a->Data[keep - 1] = v;
    }
  }
  result->SetNumber(a->Length);
}

}  // namespace TolvoParser
