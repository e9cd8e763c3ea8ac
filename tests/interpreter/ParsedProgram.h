// One parser with both position lists, for tests of parsing and of single runs.
#pragma once

#include <cmath>
#include <cstdlib>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "builtins/Startup.h"
#include "interpreter/Parser.h"
#include "interpreter/Userfunc.h"
#include "platform/Thread.h"

namespace kxtest {
using namespace TolvoParser;

// Made first, so the built-ins exist before any parser is constructed; they are freed when the
// test program ends.
struct TInterpreterReady {
  TInterpreterReady() {
    static const bool ready = (InitInterpreter(), std::atexit(FreeInterpreter), true);
    (void)ready;
  }
};

class TParsedProgram : private TInterpreterReady {
 public:
  std::list<TVarEntryBase*> Globals;
  TParser Parser{&Globals};
  std::vector<TCodePosInfo> Codes;
  std::vector<TAtomPosInfo> Atoms;
  TCalcInfo Info;

  bool Parse(const std::string& text) {
    Parser.SetText(text);
    return Parser.ParseText(&Codes, &Atoms);
  }

  // Binds and calculates; the value as text, or "Error: " and the message.
  std::string Run() {
    Parser.BindVariables();
    Info.ResetRun();
    TReturnValue value = Parser.Calculate(&Info);
    return Info.Error ? "Error: " + Info.ErrorText : value.GetString();
  }

  // The same on a thread with the worker's stack, so that only the run's own bounds stop a deep
  // recursion; then, still on that thread, after.
  std::string RunOnWorker(const std::function<void()>& after = {}) {
    std::string result;
    platform::LargeStackThread worker(kWorkerStack, [&] {
      result = Run();
      if (after) after();
    });
    worker.Resume();
    worker.Join();
    return result;
  }
  static constexpr size_t kWorkerStack = size_t{512} << 20;

  // The number of a '$' variable after a run, NaN when it has none.
  double GlobalNumber(const std::string& name) {
    auto* entry = dynamic_cast<TVarEntry*>(Parser.Vars.FindVariable(name, VarScalar));
    return entry != nullptr && entry->HasValue ? entry->Number : std::nan("");
  }

  std::string Written() const {
    std::string text;
    if (Parser.RootAtom != nullptr) Parser.RootAtom->CodeText(text, 0, -1);
    return text;
  }
};

}  // namespace kxtest
