// Builds calls of registered built-ins by hand, for tests that need nodes a program text cannot
// make (a node that requests a break, a counter) or that run without a parser.
#pragma once

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>

#include "builtins/Basefuncs.h"
#include "tests/interpreter/TreeBuilder.h"

namespace kxtest {
using namespace TolvoParser;

inline TFunctionCreatorBase* FindRecord(const char* name) {
  for (TFunctionCreatorBase* record : BaseFunctionTable) {
    if (std::strcmp(record->Name, name) == 0) return record;
  }
  throw std::invalid_argument(std::string("no built-in ") + name);
}

// A call of the built-in with these argument nodes, checked as the parser checks it.
inline TFunction* Call(const char* name, std::initializer_list<TParserAtom*> args) {
  std::unique_ptr<TFunction> node(FindRecord(name)->Create());
  node->SetArgs(std::list<TParserAtom*>(args));
  if (!node->CheckArgs()) throw std::invalid_argument(std::string("arguments refused by ") + name);
  return node.release();
}

// Requests a break of the run that evaluates it, as the Break button would at that moment, and
// leaves the value alone, as a node skipped by the break would.
class TBreakNow : public TParserAtom {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue*) override { info->RequestBreak(); }
  int Bind(TVarHandler*) override { return 0; }
  TParserAtom* Clone(TGlobalFuncHandler*) override { return new TBreakNow; }
};

// Counts its evaluations and gives the count.
class TCounter : public TParserAtom {
 public:
  explicit TCounter(std::atomic<int>* count) : Count(count) {}
  void Evaluate(TCalcInfo*, TReturnValue* result) override { result->SetNumber(++*Count); }
  int Bind(TVarHandler*) override { return 0; }
  TParserAtom* Clone(TGlobalFuncHandler*) override { return new TCounter(Count); }
  std::atomic<int>* Count;
};

// The line the result box shows for a finished run.
inline std::string ResultLine(const TCalcInfo& info, const TReturnValue& value) {
  return info.Error ? "Error: " + info.ErrorText : value.GetString();
}

}  // namespace kxtest
