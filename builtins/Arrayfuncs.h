// The array built-ins: copy, sort, grow, empty, measure, search and reduce whole arrays. They reach
// the array bound to an argument node directly; the index written in name[i] is not used.
#pragma once

#include <cstddef>
#include <cstdint>

#include "builtins/Builtin.h"

namespace TolvoParser {

// One element of sort's work buffer: the value and where it stood.
struct TSortEntry {
  double value;
  int32_t index;
};

// -1, +1, or 0 when equal or unordered (a NaN on either side): not a strict weak order.
int CompareSortEntries(const TSortEntry& a, const TSortEntry& b);
// A merge sort with CompareSortEntries: it stays defined for any answers of the comparison, which
// std::sort and the C library's qsort do not promise once NaN makes the order inconsistent.
void SortEntries(TSortEntry* entries, size_t count);

class TSort : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool CheckArgs() override;
};

class TClear : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool CheckArgs() override;
};

class TMean : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TLength : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TStdDev : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TArrMin : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TArrMax : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TSeekMin : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TSeekMax : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TAppend : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool CheckArgs() override;
};

class TArrayCopy : public TBuiltin<4> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool CheckArgs() override;
};

class TScroll : public TBuiltin<3> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

}  // namespace TolvoParser
