// Runs program texts the way a calculation runs them and gives the line the result box would
// show: the value as text, "Error: " and the message after a run error, or "Parse error: " and
// the message when a text does not parse.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <list>
#include <string>

#include "builtins/Basefuncs.h"
#include "interpreter/Operators.h"
#include "interpreter/Parser.h"

namespace kxtest {

// A Global parser and a page parser on one global variable list, sharing the user functions,
// with one run state: the Global program runs first, the page only when that left no error.
template <class Parser>
class TProgramRunnerOf {
 public:
  TProgramRunnerOf() {
    TolvoParser::RegisterCoreFunctions();
    Page.SetGlobalFuncHandler(Global.FuncHandler);
    Global.DisableSingleStep();
  }

  // Makes an extra built-in known to both parsers (a test probe); the creator stays the caller's.
  void AddBuiltin(TolvoParser::TFunctionCreatorBase* creator) {
    Global.Creators[creator->Name] = creator;
    Page.Creators[creator->Name] = creator;
  }

  // Parses and binds both programs; "" or the parse error as the result box shows it.
  std::string Prepare(const std::string& program, const std::string& global = "") {
    Global.SetText(global);
    if (!Global.ParseText(nullptr, nullptr)) return "Parse error: " + Global.ErrorText;
    Page.SetText(program);
    if (!Page.ParseText(nullptr, nullptr)) return "Parse error: " + Page.ErrorText;
    Global.BindVariables();
    Page.BindVariables();
    return "";
  }
  // The result line of a run of both prepared programs.
  std::string CalculateBoth() {
    Info.ResetRun();
    TolvoParser::TReturnValue value = Global.Calculate(&Info);
    if (!Info.Error) value = Page.Calculate(&Info);
    return Info.Error ? "Error: " + Info.ErrorText : value.GetString();
  }
  std::string Run(const std::string& program, const std::string& global = "") {
    const std::string parseError = Prepare(program, global);
    return parseError.empty() ? CalculateBoth() : parseError;
  }

  std::list<TolvoParser::TVarEntryBase*> Globals;  // emptied by the parsers as they release
  Parser Global{&Globals};
  Parser Page{&Globals};
  TolvoParser::TCalcInfo Info;
};

using TProgramRunner = TProgramRunnerOf<TolvoParser::TParser>;

// One run of a page program (and optionally a Global program) with fresh parsers.
inline std::string RunProgram(const std::string& program, const std::string& global = "") {
  TProgramRunner runner;
  return runner.Run(program, global);
}

// A table of programs and the result lines they must give.
struct ProgramCase {
  const char* program;
  const char* expected;
};

inline void ExpectResults(std::initializer_list<ProgramCase> cases) {
  for (const ProgramCase& c : cases) EXPECT_EQ(RunProgram(c.program), c.expected) << c.program;
}

}  // namespace kxtest
