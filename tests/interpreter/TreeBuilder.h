// Builds program trees by hand for tests of the nodes, without the parser.
#pragma once

#include <initializer_list>
#include <list>
#include <memory>
#include <string>

#include "interpreter/Operands.h"
#include "interpreter/Operators.h"
#include "interpreter/Sequence.h"

namespace kxtest {
using namespace TolvoParser;

inline TParserAtom* Num(double v, int kind = TConstOperand::kDecimal) {
  return new TConstOperand(v, kind);
}
inline TParserAtom* Str(const std::string& s) { return new TConstOperand(s); }
inline TParserAtom* Var(const std::string& name) { return new TOperand(name); }
// Built through the creator rather than with new, so core registration has to run before
// NulCreator is used. It takes no operands, yet its argument slots are still allocated.
inline TParserAtom* Nul() {
  RegisterCoreFunctions();
  TFunction* n = NulCreator->Create();
  n->AllocateArgs();
  return n;
}
inline TParserAtom* Arr(const std::string& name, TParserAtom* index) {
  auto* a = new TOpArray(name);
  a->Index = index;
  return a;
}
// The operands go straight into slots 0 and 1, which exist only once AllocateArgs has run. They
// become part of the tree: delete the root, not the operands.
inline TParserAtom* Op(char code, TParserAtom* left, TParserAtom* right) {
  TOpFunction* op = CreateOperator(code);
  op->AllocateArgs();
  op->Args[0] = left;
  op->Args[1] = right;
  return op;
}
// The default name is the one the parser gives negations; pass another to build a node that
// carries a different one.
inline TParserAtom* Neg(TParserAtom* arg, const char* name = "-") {
  RegisterCoreFunctions();
  TFunction* n = NegateCreator->Create();
  n->Name = name;
  n->SetArgs({arg});
  return n;
}
inline TParserAtom* Seq(std::initializer_list<TParserAtom*> statements) {
  auto* s = new TNewSep();
  s->SetArgs(std::list<TParserAtom*>(statements));
  return s;
}
inline void Comment(TParserAtom* atom, std::list<std::string> before, std::list<std::string> after) {
  atom->AttachComments(before, after);
}

inline std::string Code(TParserAtom* atom) {
  std::string text;
  atom->CodeText(text, 0, -1);
  return text;
}

// Owns a tree, its variable table and a run state; evaluates like a run does.
struct Program {
  // Binding happens once, here, so nodes added to the tree later stay unbound. A list passed as
  // globals is not deleted by Program.
  explicit Program(TParserAtom* root, std::list<TVarEntryBase*>* globals = nullptr)
      : Root(root), Vars(globals != nullptr ? globals : &OwnGlobals) {
    RegisterCoreFunctions();
    Root->Bind(&Vars);
  }
  ~Program() {
    delete Root;
    Vars.ReleaseVariables();
  }
  // Resets only the run state: variables keep their values from one Run to the next. After a
  // failure, look in Info, not at the returned value.
  TReturnValue Run() {
    Info.ResetRun();
    TReturnValue value;
    EvaluateAtom(Root, &Info, &value);
    return value;
  }
  TVarEntry* Scalar(const std::string& name) {
    return static_cast<TVarEntry*>(Vars.FindVariable(name, VarScalar));
  }
  TArrayEntry* Array(const std::string& name) {
    return static_cast<TArrayEntry*>(Vars.FindVariable(name, VarArray));
  }
  // Declared before Vars, whose constructor may receive its address.
  std::list<TVarEntryBase*> OwnGlobals;
  TParserAtom* Root;
  TVarHandler Vars;
  TCalcInfo Info;
};

}  // namespace kxtest
