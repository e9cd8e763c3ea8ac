// The base of every node of a parsed program, its comments and the structure tree.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "interpreter/Values.h"

namespace TolvoParser {

class TVarHandler;
class TGlobalFuncHandler;
class TAtomHierarchy;

class TParserAtom {
 public:
  TParserAtom() = default;
  TParserAtom(const TParserAtom&) = delete;
  TParserAtom& operator=(const TParserAtom&) = delete;

  std::vector<std::string>* CommentsBefore = nullptr;
  std::vector<std::string>* CommentsAfter = nullptr;

  virtual void Evaluate(TCalcInfo* info, TReturnValue* result) = 0;
  virtual int Bind(TVarHandler* vars) = 0;
  // Both replace text with the node's program text (never append).
  virtual void WriteCode(std::string& text, int indent, int contextPriority);
  virtual void CodeText(std::string& text, int indent, int contextPriority);
  virtual bool IsVariable() { return false; }
  virtual bool IsString() { return false; }
  virtual TAtomHierarchy* BuildHierarchy();
  virtual TParserAtom* Clone(TGlobalFuncHandler* functions) = 0;
  virtual ~TParserAtom();

  void AttachComments(std::list<std::string>& before, std::list<std::string>& after);
  void WriteComments(std::string& text, int indent) const;
  void CopyComments(TParserAtom* target) const;
  bool HasComments() const { return CommentsBefore != nullptr || CommentsAfter != nullptr; }
};

// One node of the structure tree shown by the debugger; owns its children, never the atoms.
class TAtomHierarchy {
 public:
  explicit TAtomHierarchy(TParserAtom* atom) : Atom(atom) {}
  ~TAtomHierarchy();
  TAtomHierarchy(const TAtomHierarchy&) = delete;
  TAtomHierarchy& operator=(const TAtomHierarchy&) = delete;

  TParserAtom* Atom;
  std::list<TAtomHierarchy*> Children;
};

// Four blanks per level; nothing for level 0 or less.
std::string IndentText(int level);

// Numeric reading of a value shared by operators and built-ins.
inline double NumberOf(const TReturnValue& v) { return v.IsString ? v.AsNumber() : v.Number; }

// The one way a node evaluates a child: nothing happens once the run has an error or a break.
inline void EvaluateAtom(TParserAtom* atom, TCalcInfo* info, TReturnValue* value) {
  if (info->Error || info->BreakRequested.load(std::memory_order_relaxed)) return;
  atom->Evaluate(info, value);
  info->DebugHook(atom, value);
}

}  // namespace TolvoParser
