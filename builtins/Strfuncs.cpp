#include "builtins/Strfuncs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "builtins/Argnodes.h"
#include "builtins/Match.h"
#include "interpreter/Operands.h"
#include "platform/Convert.h"
#include "platform/Memorybudget.h"

namespace TolvoParser {

namespace {

// strzero pads with zeros: only the blanks before the first other character become '0', so a
// left-aligned text keeps its trailing blanks.
std::string ZeroPadded(std::string text) {
  for (char& c : text) {
    if (c != ' ') break;
    c = '0';
  }
  return text;
}

// The longest text a field width or a precision may ask for. A number's own digits never pass
// about 1,100, and ten million characters of padding build in milliseconds; beyond that a width
// is a slip that would take gigabytes and seconds that no break reaches.
constexpr int64_t kMaxFormatLength = 10'000'000;

// False, with the built-in's message unless an argument failed before, when minlen or the
// precision (negative: the default) asks for a longer text.
bool FormatFits(TCalcInfo* info, const char* name, const char* precisionName, int32_t minlen,
                int32_t precision) {
  const char* wrong = std::abs(int64_t{minlen}) > kMaxFormatLength ? "minlen"
                      : precision > kMaxFormatLength             ? precisionName
                                                                  : nullptr;
  if (wrong != nullptr && !info->Error) {
    info->SetError(std::string(name) + ": " + wrong + " out of range");
  }
  return wrong == nullptr;
}

}  // namespace

// ---- Text routines ----

std::string FormatNumber(double value, int minlen, int precision, bool fixed) {
  if (precision < 0) precision = 6;
  // Beyond these precisions every further digit of a double is an exact zero: the general form
  // drops such zeros, the fixed form gets them appended. So a huge precision needs no huge buffer.
  constexpr int kMaxGeneralPrecision = 800;
  constexpr int kMaxFixedPrecision = 1100;
  char buffer[1600];
  std::to_chars_result written;
  size_t extraZeros = 0;
  if (fixed) {
    const int p = std::min(precision, kMaxFixedPrecision);
    if (std::isfinite(value)) extraZeros = static_cast<size_t>(precision - p);
    written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, p);
  } else {
    written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                            std::min(precision, kMaxGeneralPrecision));
  }
  std::string text(buffer, written.ptr);
  text.append(extraZeros, '0');

  const bool leftAligned = minlen < 0;
  const uint64_t width = leftAligned ? -static_cast<int64_t>(minlen) : minlen;
  if (text.size() < width) {
    const size_t pad = width - text.size();
    if (leftAligned) {
      text.append(pad, ' ');
    } else {
      text.insert(0, pad, ' ');
    }
  }
  return text;
}

int ReplaceAll(std::string& text, std::string_view search, std::string_view insert,
               size_t maxSize) {
  // An empty search text would match at the same place forever.
  if (search.empty()) return 0;
  std::string out;
  int count = 0;
  size_t from = 0;
  for (;;) {
    const size_t p = text.find(search, from);
    if (p == std::string::npos) break;
    // Short texts may make a huge one (each of many matches replaced by a long text): it stops
    // at the cap, before it is built.
    if (out.size() + (p - from) + insert.size() > maxSize) return -1;
    out.append(text, from, p - from);
    out.append(insert);
    from = p + search.size();
    ++count;
  }
  if (count == 0) return 0;
  if (out.size() + (text.size() - from) > maxSize) return -1;
  out.append(text, from, std::string::npos);
  text = std::move(out);
  return count;
}

int CompareBytes(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = static_cast<unsigned char>(a[i]);
    const int cb = static_cast<unsigned char>(b[i]);
    if (ca != cb) return ca - cb;
  }
  if (a.size() < b.size()) return -1;
  if (a.size() > b.size()) return 1;
  return 0;
}

int CompareIgnoreCase(const char* a, const char* b) {
  // Only a to z fold: the C library's compare would depend on the locale.
  auto upper = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; };
  for (;; ++a, ++b) {
    const int ca = upper(static_cast<unsigned char>(*a));
    const int cb = upper(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

// ---- The built-ins ----

void TXorStr::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  unsigned char combined = 0;
  for (char c : ArgValues[0].GetString()) combined ^= static_cast<unsigned char>(c);
  result->SetNumber(static_cast<int8_t>(combined));
}

void TDezHex::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  result->SetString(platform::HexText(static_cast<uint32_t>(IntArg(0))));
}

void THexDez::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  // A failed argument keeps its own message; its value here would be one left from before.
  if (RunStopped(info)) return;
  if (info->FailIf(!ArgValues[0].IsString, "HexDez: String expected")) return;
  result->SetNumber(platform::ReadHex(ArgValues[0].Text.str()));
}

void TString::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  result->SetString(ArgValues[0].GetString());
}

void TStr::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (!FormatFits(info, "str", "digits", IntArg(1), IntArg(2))) return;
  result->SetString(FormatNumber(Arg(0), IntArg(1), IntArg(2), false));
}

void TStrZero::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (!FormatFits(info, "strzero", "decimals", IntArg(1), IntArg(2))) return;
  result->SetString(ZeroPadded(FormatNumber(Arg(0), IntArg(1), IntArg(2), true)));
}

void TStrBlank::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  if (!FormatFits(info, "strblank", "decimals", IntArg(1), IntArg(2))) return;
  result->SetString(FormatNumber(Arg(0), IntArg(1), IntArg(2), true));
}

void TSubStr::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  const std::string text = ArgValues[0].GetString();
  const int32_t idx = IntArg(1);
  const int32_t len = IntArg(2);
  if (idx < 0 || static_cast<size_t>(idx) > text.size()) {
    result->SetString(std::string());
    return;
  }
  result->SetString(len < 0 ? text.substr(idx) : text.substr(idx, static_cast<size_t>(len)));
}

void TConcat::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  result->SetString(ArgValues[0].GetString() + ArgValues[1].GetString());
}

void TFindStr::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  const size_t p = ArgValues[0].GetString().find(ArgValues[1].GetString());
  result->SetNumber(p == std::string::npos ? -1.0 : static_cast<double>(p));
}

bool TReplace::CheckArgs() { return dynamic_cast<TOperand*>(Args[0]) != nullptr; }

void TReplace::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  // After a failed argument the values may be left from an earlier call: storing a text made from
  // them would change the variable with data that never belonged to it.
  if (RunStopped(info)) return;
  std::string text = ArgValues[0].GetString();
  const int count = ReplaceAll(text, ArgValues[1].GetString(), ArgValues[2].GetString(),
                               platform::MemoryRoom());
  if (info->FailIf(count < 0, "replace: Result too large")) return;
  // Stored on every call, so a number becomes its text even when nothing was replaced.
  static_cast<TOperand*>(Args[0])->SetString(TSharedText(std::move(text)), info);
  result->SetNumber(count);
}

void TAsc::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TReturnValue value;
  EvaluateAtom(Args[0], info, &value);
  const std::string text = value.GetString();
  result->SetNumber(text.empty() ? 0 : static_cast<unsigned char>(text[0]));
}

void TChr::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TReturnValue value;
  EvaluateAtom(Args[0], info, &value);
  const char code = static_cast<char>(platform::DoubleToInt32(NumberOf(value)) & 0xFF);
  // Code 0 gives the empty text, never a text holding a zero byte.
  result->SetString(code == 0 ? std::string() : std::string(1, code));
}

void TMatch::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  result->SetString(MatchText(ArgValues[0].GetString(), ArgValues[1].GetString()));
}

double TStrCmp::Calc() { return CompareBytes(ArgValues[0].GetString(), ArgValues[1].GetString()); }

double TStrICmp::Calc() {
  return CompareIgnoreCase(ArgValues[0].GetString().c_str(), ArgValues[1].GetString().c_str());
}

}  // namespace TolvoParser
