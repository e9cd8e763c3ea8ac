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
// What replacing every occurrence of search in text by insert makes, worked out before it is
// built: the count of occurrences, found from left to right without overlapping, and the new
// text's size (the largest uint64_t when it passes 64 bits). An empty search text counts 0.
struct TReplaceSize {
  uint64_t Count = 0;
  uint64_t Size = 0;
};
TReplaceSize MeasureReplaceAll(std::string_view text, std::string_view search,
                               std::string_view insert);
// The new text itself, never searching inserted text again; size (MeasureReplaceAll's) is the
// room it is built in.
std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view insert,
                       uint64_t size = 0);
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

// str, strzero and strblank: a number as text in a field of minlen characters, one road for the
// three. A width or precision beyond ten million characters fails with "<name>: minlen out of
// range" or "<name>: <precision> out of range", a text beyond the memory budget with "<name>:
// Result too large".
class TNumberText : public TBuiltin<3> {
 protected:
  struct TForm {
    const char* Name;
    const char* PrecisionName;  // what the message calls the precision
    bool Fixed = false;         // "%f" rather than "%g"
    bool ZeroPadded = false;    // leading blanks become zeros
  };
  void EvaluateAs(TCalcInfo* info, TReturnValue* result, const TForm& form);
};

class TStr : public TNumberText {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TStrZero : public TNumberText {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TStrBlank : public TNumberText {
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
  TJoin JoinsTexts() override { return TJoin::Values; }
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
