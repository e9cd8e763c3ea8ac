#include "interpreter/Operands.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "interpreter/Lexer.h"
#include "platform/Convert.h"
#include "platform/Memorybudget.h"

namespace TolvoParser {

namespace {

// True when the lexer would read the name back unquoted as the same variable.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  const unsigned char first = name[0];
  if (platform::IsDigit(first) || first == '.') return false;
  for (unsigned char c : name) {
    if (!IsNameChar(c)) return false;
  }
  // Words the parser reads as nodes of their own.
  return name != "nul" && name != "define";
}

std::string DoubleQuote(const std::string& text, char quote) {
  std::string out(1, quote);
  for (char c : text) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
  return out;
}

// Hexadecimal and binary literals read back as signed 32-bit integers; a value whose truncation
// lies outside that range, or a negative zero, is written as decimal so that the text reads back
// as the same value.
bool FitsInt32Literal(double v) {
  const double t = std::trunc(v);
  return t >= -2147483648.0 && t <= 2147483647.0 && !(v == 0 && std::signbit(v));
}
}  // namespace

std::string QuoteName(const std::string& name) {
  return IsPlainName(name) ? name : DoubleQuote(name, '"');
}

// ---- TOperand ----

void TOperand::Evaluate(TCalcInfo* info, TReturnValue* result) {
  if (Entry == nullptr || !Entry->HasValue) {
    info->SetError("Variable " + Name + " has no value");
    return;
  }
  if (Entry->IsString) {
    result->SetString(Entry->Text);
  } else {
    result->SetNumber(Entry->Number);
  }
}

int TOperand::Bind(TVarHandler* vars) {
  Entry = vars->GetVariable(this);
  return 0;
}

void TOperand::CodeText(std::string& text, int indent, int) {
  text = QuoteName(Name);
  WriteComments(text, indent);
}

TParserAtom* TOperand::Clone(TGlobalFuncHandler*) {
  auto* copy = new TOperand(Name);
  CopyComments(copy);
  return copy;
}

bool TOperand::SetNumber(double value, TCalcInfo*) {
  if (Entry == nullptr) return false;
  Entry->SetNumber(value);
  return true;
}

bool TOperand::SetString(TSharedText text, TCalcInfo*) {
  // A text that passes the memory budget fails as a store, as a too long array does. A long text
  // is counted already, and storing it shares its block.
  if (Entry == nullptr || !platform::MemoryFits(text.HeapBytes() != 0 ? 0 : text.size())) {
    return false;
  }
  Entry->SetString(std::move(text));
  return true;
}

// ---- TConstOperand ----

void TConstOperand::Evaluate(TCalcInfo*, TReturnValue* result) {
  if (Kind == kString) {
    result->CopyString(Text);
  } else {
    result->SetNumber(Value);
  }
}

namespace {

// A number that no literal spells reads back from a literal beyond the largest double, or from a
// division of zeros (bracketed, so that it binds as one operand) with the sign the division gives.
std::string NonFiniteLiteral(double v) {
  if (std::isinf(v)) return v < 0 ? "-1e999" : "1e999";
  volatile double zero = 0.0;
  return std::signbit(v) == std::signbit(zero / zero) ? "(0/0)" : "-(0/0)";
}

}  // namespace

void TConstOperand::CodeText(std::string& text, int indent, int) {
  if (Kind == kString) {
    text = DoubleQuote(Text, '\'');
  } else {
    text = std::isfinite(Value) ? GetText() : NonFiniteLiteral(Value);
  }
  WriteComments(text, indent);
}

TParserAtom* TConstOperand::Clone(TGlobalFuncHandler*) {
  auto* copy = Kind == kString ? new TConstOperand(Text) : new TConstOperand(Value, Kind);
  CopyComments(copy);
  return copy;
}

bool TConstOperand::SetNumber(double value, TCalcInfo*) {
  Value = value;
  return true;
}

void TConstOperand::SetStringValue(std::string text) {
  Text = std::move(text);
  Kind = kString;
  SetLeaf();
}

void TConstOperand::SetValue(double value, int kind) {
  Value = value;
  Kind = kind;
  Text.clear();
  SetLeaf();
}

std::string TConstOperand::GetText() const {
  if (Kind == kString) return Text;
  if (Kind == kDecimal || !FitsInt32Literal(Value)) return platform::NumberToText17(Value);
  const auto bits = static_cast<uint32_t>(platform::DoubleToInt32(Value));
  if (Kind == kHex) return "0x" + platform::HexText(bits, platform::TLetterCase::Lower);
  return "0b" + platform::BinaryText(bits);
}

// ---- TOpArray ----

TOpArray::~TOpArray() { delete Index; }

bool TOpArray::EvaluateIndex(TCalcInfo* info, int& index) {
  if (Index == nullptr) {
    index = 0;
    return true;
  }
  double x;
  if (LeavesInPlace(info) && ReadNumberLeaf(Index, x)) {
    index = platform::DoubleToInt32(x);
    return true;
  }
  TReturnValue value;
  EvaluateAtom(Index, info, &value);
  // A break skips the index: then no element may be read or written in its place.
  if (info->Error || info->BreakRequested.load(std::memory_order_relaxed)) return false;
  index = platform::DoubleToInt32(NumberOf(value));
  return true;
}

void TOpArray::Evaluate(TCalcInfo* info, TReturnValue* result) {
  if (Entry == nullptr) {
    info->SetErrorFlag(true);
    return;
  }
  int i = 0;
  if (!EvaluateIndex(info, i)) return;
  if (!((i >= 0 && i < Entry->Length) || i == 0)) {
    info->SetError("Illegal array element access in array " + Name);
    return;
  }
  result->SetNumber(Entry->GetAt(i));
}

int TOpArray::Bind(TVarHandler* vars) {
  BindArg(Index, vars, false);
  Entry = vars->GetArray(this);
  return 0;
}

void TOpArray::CodeText(std::string& text, int indent, int) {
  std::string index;
  if (Index != nullptr) Index->WriteCode(index, indent, -1);
  text = QuoteName(Name) + "[" + index + "]";
  WriteComments(text, indent);
}

TAtomHierarchy* TOpArray::BuildHierarchy() {
  auto* node = new TAtomHierarchy(this);
  if (Index != nullptr) node->Children.push_back(Index->BuildHierarchy());
  return node;
}

TParserAtom* TOpArray::Clone(TGlobalFuncHandler* functions) {
  auto* copy = new TOpArray(Name);
  if (Index != nullptr) copy->Index = Index->Clone(functions);
  CopyComments(copy);
  return copy;
}

bool TOpArray::HasValue(TCalcInfo* info) {
  if (Entry == nullptr) return false;
  // The index runs in the run itself, so that a break, the GUI event and the debugger reach it.
  // The run is free of errors here (EvaluateAtom evaluates nothing after one), so no earlier
  // error needs keeping. Only the index's failure is its own: an index that fails makes the
  // element undefined, not the run, also while a break is pending; the break then ends the run
  // as anywhere else, and what the index reported of it ("Stopped") stays.
  int i = 0;
  const bool evaluated = EvaluateIndex(info, i);
  if (info->Error && !info->BreakReported) {
    info->SetErrorFlag(false);
    info->ErrorText.clear();
  }
  return evaluated && ((i > 0 && i < Entry->Length) || i == 0);
}

bool TOpArray::SetNumber(double value, TCalcInfo* info) {
  if (Entry == nullptr) return false;
  int i = 0;
  if (!EvaluateIndex(info, i)) return false;
  return Entry->SetAt(i, value);
}

bool TOpArray::SetString(TSharedText text, TCalcInfo* info) {
  return SetNumber(platform::TextToNumber(text.str()), info);
}

int TOpArray::Append(TOpArray* other) {
  if (Entry == nullptr || other->Entry == nullptr) return 0;
  return Entry->Append(other->Entry);
}

}  // namespace TolvoParser
