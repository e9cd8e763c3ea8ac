// User-defined functions: the definition node, the call node and the table of definitions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "interpreter/Functions.h"
#include "interpreter/Variables.h"

namespace TolvoParser {

class TParserBase;
class TGlobalFuncHandler;

// The least stack a call of a user function leaves for the body it runs; a deeper recursion ends
// the run with an error instead of overflowing the evaluating thread's stack. A body's own tree
// may be thousands of levels deep, so each level of it adds to the reserve as much as a level
// can take while it is evaluated (sanitizers make frames several times larger).
constexpr size_t kCallStackReserve = 4u << 20;
#ifdef KX_SANITIZER_FRAMES
constexpr size_t kStackPerTreeLevel = 4u << 10;
#else
constexpr size_t kStackPerTreeLevel = 2u << 10;
#endif

// define(name(p; a[]); body). The body has a parser of its own whose variable table is the one set
// of variables (parameters first, then locals) shared by all activations of the function.
class TFunctionDef : public TParserAtom {
 public:
  // The body parser is made by parser's NewInstance and shares table. Not registered anywhere.
  TFunctionDef(std::string name, TParserBase* parser, TGlobalFuncHandler* table);
  ~TFunctionDef() override;

  TGlobalFuncHandler* Owner = nullptr;  // the table holding the definition; not owned
  TPseudoCreator* Creator = nullptr;    // owned
  std::string Name;
  std::list<TVarEntryBase*> Params;  // owned: TVarEntry for a scalar, TArrayEntry for an array
  TParserBase* Body;                 // owned
  size_t StackReserve = kCallStackReserve;  // what a call must find left: room for the body too

  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  int Bind(TVarHandler* vars) override;
  void CodeText(std::string& text, int indent, int contextPriority) override;
  TAtomHierarchy* BuildHierarchy() override;
  TParserAtom* Clone(TGlobalFuncHandler* functions) override;

  // Replaces the creator by one made from the current parameters; calls made before must be
  // made anew.
  void MakeCreator();
  void AddParamsToBody();
  void RemoveParamsFromBody();
  // The depth of the body's tree sets the stack a call must find left.
  void SetBodyDepth(int depth) { StackReserve = kCallStackReserve + depth * kStackPerTreeLevel; }
};

// A call of a user function. Arguments are passed by value; arrays are copied in and their final
// content copied back (an array a recursive call passes on is moved in, which is the same then).
class TFunctionCall : public TFunction {
 public:
  explicit TFunctionCall(TFunctionDef* definition);

  TFunctionDef* Definition;  // not owned
  std::string NameCopy;      // the definition's name when the call was made

  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  void CodeText(std::string& text, int indent, int contextPriority) override;
  TParserAtom* Clone(TGlobalFuncHandler* functions) override;
  // Every array parameter gets an array reference.
  bool CheckArgs() override;
  int NumArgs() override { return static_cast<int>(Definition->Params.size()); }

 private:
  // The most arguments ReadNumberArgs takes.
  static constexpr int kNumberArgs = 8;
  // The arguments of a function of scalars when all are read in place (numbers, variables,
  // operators of those); false, with nothing done, when the call needs the full road.
  [[gnu::always_inline]] bool ReadNumberArgs(TCalcInfo* info, double* numbers);
  // The outermost call on its thread: marks where it runs, and clears that and any save room an
  // exception left on every way out. Kept out of Evaluate, which it calls, so that other calls pay
  // nothing for it.
  [[gnu::noinline]] void EvaluateOutermost(TCalcInfo* info, TReturnValue* result);
  // The call once its depth is checked: arguments in, body run, caller's values back.
  [[gnu::always_inline]] void Call(TCalcInfo* info, TReturnValue* result);
  // What a deep call does about the bound on the memory a recursion takes once deep.
  enum class TDeepCall : uint8_t {
    RunsOn,    // it calls
    Marks,     // it calls, as the first deep call or the first past the bound: calls below
               // measure from it until it returns
    RunsAway,  // the recursion still takes more as it goes deeper: the run ends as too deep
  };
  // For a deep call at frame here, with charged bytes charged, that finds the run past its bound
  // on memory since its calls became deep, or finds itself the first deep call: whether it marks
  // where it is, or the run keeps taking more as it goes deeper (a runaway), rather than holding
  // much and calling on.
  static TDeepCall PastBound(const TCalcInfo* info, uintptr_t here, int64_t charged);
  // Clears the mark that the call at frame here made.
  static void TakeMarkBack(uintptr_t here);
  // A deep call that finds the run past that bound, or finds itself the first deep call: kept out
  // of Evaluate, so that other calls pay nothing for it.
  [[gnu::noinline]] void CallPastBound(TCalcInfo* info, TReturnValue* result, uintptr_t here,
                                       int64_t charged);
  // The full road: arguments evaluated into values, arrays copied in and back.
  void CallWithValues(TCalcInfo* info, TReturnValue* result);
  // Whether the array given to parameter param can be moved into the call instead of copied.
  bool PassedOnWhole(const TArrayEntry* source, int param) const;
};

// The user functions a parser knows, by name; shared by the body parsers of its definitions and by
// parsers that share it. Refers to definitions, never owns them.
class TGlobalFuncHandler {
 public:
  TGlobalFuncHandler() = default;
  ~TGlobalFuncHandler();
  TGlobalFuncHandler(const TGlobalFuncHandler&) = delete;
  TGlobalFuncHandler& operator=(const TGlobalFuncHandler&) = delete;

  std::list<TFunctionDef*> Functions;  // in order of registration
  std::map<std::string, TFunctionDef*> ByName;

  void AddFunction(TFunctionDef* def);
  // The name keeps pointing to another definition of it while one is still registered.
  void RemoveFunction(TFunctionDef* def);
  // The definition keeps its place; its old name goes back to another definition of it, as on
  // removal, and the new name points to it. A definition this table does not hold is only renamed.
  void RenameFunction(TFunctionDef* def, const std::string& name);
  TFunctionDef* FindUserFunction(const std::string& name) const;

 private:
  // Points def's name at the most recent other definition of it, or drops the name.
  void ReleaseName(const TFunctionDef* def);
};

}  // namespace TolvoParser
