// The string built-ins: building, taking apart, searching, comparing and converting texts.
// Texts are byte strings; positions and lengths count bytes from 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "builtins/Builtin.h"

namespace TolvoParser {

// ---- Text routines behind the built-ins (no interpreter state) ----

// printf-style "%*.*g" (general) or "%*.*f" (fixed) in the C locale, written in full however wide:
// minlen is the field width (negative: left-aligned), a negative precision means 6.
std::string FormatNumber(double value, int minlen, int precision, bool fixed);
// Replaces every occurrence of search in text from left to right, never searching inserted text
// again; returns the count. An empty search text changes nothing and counts 0. A new text longer
// than maxSize is not built: text stays as it was and the result is -1.
int ReplaceAll(std::string& text, std::string_view search, std::string_view insert,
               size_t maxSize = std::string::npos);
// Unsigned byte difference at the first difference, else -1, 1 or 0 by the lengths.
int CompareBytes(std::string_view a, std::string_view b);
// Byte-wise up to the first zero byte, a to z taken as upper case; the difference of the first
// differing bytes, or 0.
int CompareIgnoreCase(const char* a, const char* b);

// ---- The built-ins ----

class TXorStr : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TDezHex : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class THexDez : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TString : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TStr : public TBuiltin<3> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TStrZero : public TBuiltin<3> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TStrBlank : public TBuiltin<3> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TSubStr : public TBuiltin<3> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TConcat : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TFindStr : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TReplace : public TBuiltin<3> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool CheckArgs() override;
};

class TAsc : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TChr : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TStrCmp : public TBuiltin<2> {
 public:
  double Calc() override;
};

class TStrICmp : public TBuiltin<2> {
 public:
  double Calc() override;
};

class TMatch : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

}  // namespace TolvoParser
