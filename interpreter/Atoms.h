// The base of every node of a parsed program, its comments and the structure tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <new>
#include <string>
#include <vector>

#include "interpreter/Nodepool.h"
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

  // Nodes come from the node pool; deleting through the virtual destructor passes the size of
  // the node's own class back.
  static void* operator new(std::size_t size) { return AllocateNodeBlock(size); }
  static void operator delete(void* block, std::size_t size) noexcept {
    FreeNodeBlock(block, size);
  }
  // A node class of extended alignment takes the general allocator.
  static void* operator new(std::size_t size, std::align_val_t align) {
    return ::operator new(size, align);
  }
  static void operator delete(void* block, std::size_t size, std::align_val_t align) noexcept {
    ::operator delete(block, size, align);
  }

  std::vector<std::string>* CommentsBefore = nullptr;
  std::vector<std::string>* CommentsAfter = nullptr;
  // Set by the parent when it binds: the parent drops this node's value (a statement before the
  // last, the start and step of a loop), so with no debugger watching the node need not make a
  // value it would only copy. Every parent sets it again for its arguments on each bind.
  bool ValueUnused = false;
  // What a parent may read without a call: the leaf classes and the numeric operators set it. A
  // parent reads such a node in place only while no debugger window is attached, so every stop
  // still happens.
  enum : uint8_t {
    kNotLeaf,
    kScalarLeaf,       // a scalar variable
    kNumberLeaf,       // a numeric literal
    kNumericOperator,  // an operator on numbers, computed in place when both operands are leaves
  };
  uint8_t Leaf = kNotLeaf;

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
  // Binds arg with its value wanted or not; null args are skipped.
  static void BindArg(TParserAtom* arg, TVarHandler* vars, bool valueUnused) {
    if (arg == nullptr) return;
    arg->ValueUnused = valueUnused;
    arg->Bind(vars);
  }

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
