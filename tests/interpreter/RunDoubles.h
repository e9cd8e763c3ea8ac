// Stand-ins that tests put into a run: a node that clicks Break, and the debugger window's link.
#pragma once

#include <vector>

#include "interpreter/Functions.h"

namespace kxtest {
using namespace TolvoParser;

// A node that requests a break when evaluated, standing for a click on Break mid-run.
class BreakNow : public TFunction {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override {
    info->RequestBreak();
    result->SetNumber(99);
  }
  int NumArgs() override { return 0; }
  TParserAtom* Clone(TGlobalFuncHandler*) override { return new BreakNow; }
};

// The debugger window as the run state sees it: a breakpoint list.
class FakeDebugger : public TDebugWindowLink {
 public:
  std::vector<TParserAtom*> breakpoints;
  std::vector<TParserAtom*>* GetBreakpoints() override {
    return breakpoints.empty() ? nullptr : new std::vector<TParserAtom*>(breakpoints);
  }
};

}  // namespace kxtest
