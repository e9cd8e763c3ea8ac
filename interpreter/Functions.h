// Function nodes (built-ins, operators, sequences, user calls) and their creators.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "interpreter/Atoms.h"

namespace TolvoParser {

class TFunctionCreatorBase;

class TFunction : public TParserAtom {
 public:
  TFunction() = default;
  ~TFunction() override;

  int Count = 0;                                  // number of argument slots
  TFunctionCreatorBase* Creator = nullptr;        // not owned; null for a sequence
  const char* Name = nullptr;                     // not owned
  // The name as the program spelled it, kept only where Name would read back as another function
  // or as a definition: written back so, the call still selects the built-in. Mostly null.
  std::unique_ptr<std::string> Spelling;
  std::vector<TParserAtom*> Args;                 // owned nodes; a slot may be empty (null)
  std::vector<TReturnValue> ArgValues;            // value of each argument from its last evaluation

  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  int Bind(TVarHandler* vars) override;
  void CodeText(std::string& text, int indent, int contextPriority) override;
  TAtomHierarchy* BuildHierarchy() override;
  TParserAtom* Clone(TGlobalFuncHandler* functions) override;

  virtual double Calc() { return 0.0; }
  virtual bool CheckArgs() { return true; }
  // Whether the node never uses the value of argument i (it is evaluated for its effect only).
  virtual bool DropsArgValue(int) { return false; }
  // Whether the node's value is the text of its first argument with the second's appended, so
  // that an assignment of it to the variable that the first argument reads may append in place
  // (s = s + x, s = concat(s; x)): Texts when the two are joined only if both are texts (+ adds
  // them as numbers otherwise), Values when the texts of any two values are joined.
  enum class TJoin : uint8_t { None, Texts, Values };
  virtual TJoin JoinsTexts() { return TJoin::None; }
  virtual int NumArgs() = 0;

  void AllocateArgs();
  // Takes the nodes as the new argument slots; the previous slots are dropped, not deleted.
  int SetArgs(const std::list<TParserAtom*>& args);
  int SetArgs(std::span<TParserAtom* const> args);

 protected:
  // Evaluates every argument (stopping at an error) into per-call values, then stores them into
  // ArgValues, so a recursive evaluation of this node cannot overwrite a caller's arguments.
  void EvaluateArgs(TCalcInfo* info);
  // Fills a freshly made node of the same class with clones of the arguments and the comments.
  TParserAtom* CloneArgsInto(TFunction* copy, TGlobalFuncHandler* functions);
  // name(arg;arg) with the node's comments.
  void WriteCall(std::string& text, int indent, const std::string& name);

  // Sequences and operators evaluate their arguments themselves and keep no argument values:
  // a long program then costs no second block per node.
  bool KeepsArgValues = true;

 private:
  template <class Iterator>
  int AssignArgs(Iterator first, Iterator last, int count);
  // Takes kept blocks for Count slots (the long block of a sequence too when asked) and sizes the
  // argument values.
  void ReuseBlocks(bool longToo);
};

// One row of a function table: the name, the maker of its creator, and the help texts. Tables
// name each field (designated initialisers); a field left out is null, and a null prototype
// stays apart from an empty one.
struct TFunctionRow {
  const char* Name = nullptr;
  TFunctionCreatorBase* (*Make)(const TFunctionRow& row) = nullptr;
  const char* Category = nullptr;
  const char* Prototype = nullptr;
  const char* ArgKinds = nullptr;
  const char* Description = nullptr;
  const char* Example = nullptr;
  const char* ExampleText = nullptr;
  const char* SeeAlso = nullptr;
};

class TFunctionCreatorBase {
 public:
  // The creator of a row, pointing to the row's texts.
  explicit TFunctionCreatorBase(const TFunctionRow& row)
      : TFunctionCreatorBase(row.Name, row.Prototype, row.Description, row.Example, row.ExampleText,
                             row.SeeAlso, row.ArgKinds, row.Category) {}
  // The same from the texts one by one.
  TFunctionCreatorBase(const char* name, const char* prototype, const char* description,
                       const char* example, const char* exampleText, const char* seeAlso,
                       const char* argKinds, const char* category)
      : Name(name), Prototype(prototype), Description(description), Example(example),
        ExampleText(exampleText), SeeAlso(seeAlso), ArgKinds(argKinds), Category(category) {}
  TFunctionCreatorBase(const TFunctionCreatorBase&) = delete;
  TFunctionCreatorBase& operator=(const TFunctionCreatorBase&) = delete;

  const char* Name;
  const char* Prototype;
  const char* Description;
  const char* Example;
  const char* ExampleText;
  const char* SeeAlso;
  const char* ArgKinds;
  const char* Category;
  int ArgCount = 0;
  char** ArgNames = nullptr;

  virtual TFunction* Create() = 0;
  virtual ~TFunctionCreatorBase() { FreeArgNames(); }

  std::string FormatParams() const;
  void PrepareArgNames();
  void FreeArgNames();
};

template <class T>
class TFunctionCreator : public TFunctionCreatorBase {
 public:
  using TFunctionCreatorBase::TFunctionCreatorBase;
  TFunction* Create() override {
    T* node = new T();
    node->Creator = this;
    node->Name = Name;
    return node;
  }
};

// The Make of a row whose nodes are of class T.
template <class T>
TFunctionCreatorBase* MakeCreator(const TFunctionRow& row) {
  return new TFunctionCreator<T>(row);
}

// Makes the creators of a table's rows in row order, appended to creators.
void MakeCreators(std::span<const TFunctionRow> rows, std::vector<TFunctionCreatorBase*>& creators);

class TFunctionDef;

// Describes a user-defined function like a built-in (argument names and kinds); makes no node.
class TPseudoCreator : public TFunctionCreatorBase {
 public:
  explicit TPseudoCreator(TFunctionDef* def);
  ~TPseudoCreator() override;
  TFunction* Create() override { return nullptr; }

 private:
  std::string OwnKinds;
};

// Orders creator names ignoring ASCII case, so a look-up of a built-in ignores case.
struct ltstr {
  bool operator()(const char* a, const char* b) const;
};
using TCreatorMap = std::map<const char*, TFunctionCreatorBase*, ltstr>;

// Copies the ';'-separated pieces of the first length characters of text into the empty entries.
void SplitArgNames(const char* text, char** names, int length, int count);

}  // namespace TolvoParser
