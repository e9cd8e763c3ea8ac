// Leaves of a program: scalar variables, literals and array references.
#pragma once

#include <string>

#include "interpreter/Atoms.h"
#include "interpreter/Variables.h"

namespace TolvoParser {

class TOperandBase : public TParserAtom {
 public:
  bool Target = false;  // written by the node above (set by CheckArgs of assignments and built-ins)

  // Whether the operand denotes a value now; an array element's index is evaluated in the run.
  virtual bool HasValue(TCalcInfo* info) = 0;
  virtual bool IsArray() { return false; }
  virtual bool SetNumber(double, TCalcInfo*) { return false; }
  // A long text is shared, not copied.
  virtual bool SetString(TSharedText, TCalcInfo*) { return false; }
};

class TOperand : public TOperandBase {
 public:
  TOperand() { Leaf = kScalarLeaf; }
  explicit TOperand(std::string name) : Name(std::move(name)) { Leaf = kScalarLeaf; }

  TVarEntry* Entry = nullptr;
  std::string Name;

  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  int Bind(TVarHandler* vars) override;
  void CodeText(std::string& text, int indent, int contextPriority) override;
  bool IsVariable() override { return true; }
  bool IsString() override { return Entry != nullptr && Entry->IsString; }
  TParserAtom* Clone(TGlobalFuncHandler* functions) override;
  bool HasValue(TCalcInfo*) override { return Entry != nullptr && Entry->HasValue; }
  bool SetNumber(double value, TCalcInfo* info) override;
  bool SetString(TSharedText text, TCalcInfo* info) override;
};

class TConstOperand : public TOperandBase {
 public:
  enum { kDecimal = 0, kBinary = 1, kHex = 2, kString = 3 };
  explicit TConstOperand(std::string text) : Kind(kString), Text(std::move(text)) {}
  TConstOperand(double value, int kind) : Kind(kind), Value(value) { SetLeaf(); }

  int Kind;
  std::string Text;
  double Value = 0.0;

  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  int Bind(TVarHandler*) override { return 0; }
  void CodeText(std::string& text, int indent, int contextPriority) override;
  bool IsVariable() override { return false; }
  bool IsString() override { return Kind == kString; }
  TParserAtom* Clone(TGlobalFuncHandler* functions) override;
  bool HasValue(TCalcInfo*) override { return true; }
  bool SetNumber(double value, TCalcInfo* info) override;

  void SetStringValue(std::string text);
  void SetValue(double value, int kind);
  // The literal as written, without quotes.
  std::string GetText() const;

 private:
  void SetLeaf() { Leaf = Kind == kString ? kNotLeaf : kNumberLeaf; }
};

// An element reference name[index] or a whole array name[]. The index node is owned; a null index
// (made by the visual editor) stands for a whole array and acts like index 0.
class TOpArray : public TOperandBase {
 public:
  explicit TOpArray(std::string name) : Name(std::move(name)) {}
  ~TOpArray() override;

  TArrayEntry* Entry = nullptr;
  std::string Name;
  TParserAtom* Index = nullptr;

  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  int Bind(TVarHandler* vars) override;
  void CodeText(std::string& text, int indent, int contextPriority) override;
  bool IsVariable() override { return true; }
  TAtomHierarchy* BuildHierarchy() override;
  TParserAtom* Clone(TGlobalFuncHandler* functions) override;
  bool HasValue(TCalcInfo* info) override;
  bool IsArray() override { return true; }
  bool SetNumber(double value, TCalcInfo* info) override;
  bool SetString(TSharedText text, TCalcInfo* info) override;

  bool SetAt(int index, double value) { return Entry != nullptr && Entry->SetAt(index, value); }
  int Append(TOpArray* other);

 private:
  // Evaluates the index in the given run state; false when it failed or was skipped by a break.
  bool EvaluateIndex(TCalcInfo* info, int& index);
};

// Whether a parent may read its leaves in place now: no debugger window attached (it must see every
// node) and no break pending (the full road skips the nodes then). Asked once per parent.
inline bool LeavesInPlace(const TCalcInfo* info) {
  return info->DebugForm == nullptr && !info->BreakRequested.load(std::memory_order_relaxed);
}

// The number of a numeric literal or of a scalar variable holding a number, read without a call;
// false when the node must be evaluated (anything else, or a variable without a value, whose
// message the full road gives).
inline bool ReadNumberLeaf(TParserAtom* atom, double& x) {
  if (atom->Leaf == TParserAtom::kNumberLeaf) {
    x = static_cast<TConstOperand*>(atom)->Value;
    return true;
  }
  if (atom->Leaf != TParserAtom::kScalarLeaf) return false;
  const TVarEntry* entry = static_cast<TOperand*>(atom)->Entry;
  if (entry == nullptr || !entry->HasValue || entry->IsString) return false;
  x = entry->Number;
  return true;
}

// A name as program text: in double quotes when it holds a blank or a character that a plain name
// cannot hold (a double quote inside is doubled).
std::string QuoteName(const std::string& name);

}  // namespace TolvoParser
