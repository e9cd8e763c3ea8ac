#include "builtins/Strfuncs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "builtins/Argnodes.h"
#include "builtins/Match.h"
#include "interpreter/Operands.h"
#include "platform/Convert.h"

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
// Room for a number's own digits at the largest precision FormatNumber writes out itself.
constexpr size_t kNumberDigits = 1600;

// False, with the built-in's message unless an argument failed before, when minlen or the
// precision (negative: the default) asks for a longer text.
bool FormatFits(TCalcInfo* info, const char* name, const char* precisionName, int32_t minlen,
                int32_t precision) {
  const char* wrong = std::abs(int64_t{minlen}) > kMaxFormatLength ? "minlen"
                      : precision > kMaxFormatLength               ? precisionName
                                                                   : nullptr;
  if (wrong != nullptr && !info->Error) {
    info->SetError(std::string(name) + ": " + wrong + " out of range");
  }
  return wrong == nullptr;
}

// The most characters FormatNumber writes for minlen and precision.
uint64_t FormattedLength(int32_t minlen, int32_t precision) {
  return std::max<uint64_t>(std::abs(int64_t{minlen}), kNumberDigits + std::max(precision, 0));
}

// Counts the matches of search from left to right, none overlapping; search is not empty. A
// single character is counted without a call per match.
uint64_t CountMatches(std::string_view text, std::string_view search) {
  if (search.size() == 1)
    return static_cast<uint64_t>(std::count(text.begin(), text.end(), search[0]));
  uint64_t count = 0;
  for (size_t p = text.find(search); p != std::string_view::npos;
       p = text.find(search, p + search.size())) {
    ++count;
  }
  return count;
}

}  // namespace

// ---- Text routines ----

std::string FormatNumber(double value, int minlen, int precision, bool fixed) {
  if (precision < 0) precision = 6;
  // Beyond these precisions every further digit of a double is an exact zero: the general form
  // drops such zeros, the fixed form gets them appended. So a huge precision needs no huge buffer.
  constexpr int kMaxGeneralPrecision = 800;
  constexpr int kMaxFixedPrecision = 1100;
  char buffer[kNumberDigits];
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

TReplaceSize MeasureReplaceAll(std::string_view text, std::string_view search,
                               std::string_view insert) {
  // An empty search text would match at the same place forever.
  if (search.empty()) return {0, text.size()};
  const uint64_t count = CountMatches(text, search);
  // The matches lie in the text, so only the inserted bytes can pass 64 bits: then the size is
  // the largest there is, which no budget holds.
  uint64_t inserted;
  if (__builtin_mul_overflow(count, uint64_t{insert.size()}, &inserted)) {
    return {count, std::numeric_limits<uint64_t>::max()};
  }
  const uint64_t kept = text.size() - count * search.size();
  return {count, kept > std::numeric_limits<uint64_t>::max() - inserted
                     ? std::numeric_limits<uint64_t>::max()
                     : kept + inserted};
}

std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view insert,
                       uint64_t size) {
  std::string out;
  out.reserve(size);
  size_t from = 0;
  if (!search.empty()) {
    for (size_t p = text.find(search); p != std::string_view::npos; p = text.find(search, from)) {
      out.append(text, from, p - from).append(insert);
      from = p + search.size();
    }
  }
  out.append(text, from);
  return out;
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
  // A text is shared, not copied; a number's text is short.
  if (ArgValues[0].IsString) {
    result->SetString(ArgValues[0].Text);
  } else {
    result->SetString(ArgValues[0].GetString());
  }
}

void TNumberText::EvaluateAs(TCalcInfo* info, TReturnValue* result, const TForm& form) {
  TFunction::Evaluate(info, result);
  const int32_t minlen = IntArg(1), precision = IntArg(2);
  if (!FormatFits(info, form.Name, form.PrecisionName, minlen, precision)) return;
  if (!TextFits(info, FormattedLength(minlen, precision), form.Name)) return;
  std::string text = FormatNumber(Arg(0), minlen, precision, form.Fixed);
  result->SetString(form.ZeroPadded ? ZeroPadded(std::move(text)) : std::move(text));
}

void TStr::Evaluate(TCalcInfo* info, TReturnValue* result) {
  EvaluateAs(info, result, {.Name = "str", .PrecisionName = "digits"});
}

void TStrZero::Evaluate(TCalcInfo* info, TReturnValue* result) {
  EvaluateAs(info, result,
             {.Name = "strzero", .PrecisionName = "decimals", .Fixed = true, .ZeroPadded = true});
}

void TStrBlank::Evaluate(TCalcInfo* info, TReturnValue* result) {
  EvaluateAs(info, result, {.Name = "strblank", .PrecisionName = "decimals", .Fixed = true});
}

void TSubStr::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  std::string scratch;
  const std::string_view text = ArgValues[0].ViewText(scratch);
  const int32_t idx = IntArg(1);
  const int32_t len = IntArg(2);
  if (idx < 0 || static_cast<size_t>(idx) > text.size()) {
    result->SetString(std::string());
    return;
  }
  const std::string_view part =
      len < 0 ? text.substr(idx) : text.substr(idx, static_cast<size_t>(len));
  if (TextFits(info, part.size(), "substr")) result->SetString(std::string(part));
}

void TConcat::Evaluate(TCalcInfo* info, TReturnValue* result) {
  TFunction::Evaluate(info, result);
  JoinTexts(info, ArgValues[0], ArgValues[1], "concat", result);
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
  std::string scratch[3];
  const std::string_view text = ArgValues[0].ViewText(scratch[0]);
  const std::string_view search = ArgValues[1].ViewText(scratch[1]);
  const std::string_view insert = ArgValues[2].ViewText(scratch[2]);
  // Short texts may ask for a huge one (each of many matches replaced by a long text): it is
  // measured first and built only when the budget has room for it.
  const TReplaceSize replaced = MeasureReplaceAll(text, search, insert);
  TSharedText stored;
  if (replaced.Count == 0) {
    // Stored on every call, so a number becomes its text even when nothing was replaced.
    stored = ArgValues[0].IsString ? ArgValues[0].Text : TSharedText(std::move(scratch[0]));
  } else {
    if (!TextFits(info, replaced.Size, "replace")) return;
    stored = TSharedText(ReplaceAll(text, search, insert, replaced.Size));
  }
  static_cast<TOperand*>(Args[0])->SetString(std::move(stored), info);
  result->SetNumber(static_cast<double>(replaced.Count));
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
  std::string scratch[2];
  const std::string_view part =
      MatchText(ArgValues[0].ViewText(scratch[0]), ArgValues[1].ViewText(scratch[1]));
  if (TextFits(info, part.size(), "match")) result->SetString(std::string(part));
}

double TStrCmp::Calc() { return CompareBytes(ArgValues[0].GetString(), ArgValues[1].GetString()); }

double TStrICmp::Calc() {
  return CompareIgnoreCase(ArgValues[0].GetString().c_str(), ArgValues[1].GetString().c_str());
}

}  // namespace TolvoParser
