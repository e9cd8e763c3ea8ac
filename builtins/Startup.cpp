#include "builtins/Startup.h"

#include "builtins/Basefuncs.h"
#include "interpreter/Operators.h"
#include "interpreter/Parser.h"

namespace TolvoParser {

void InitInterpreter() {
  InitBaseFunctions();
  RegisterCoreFunctions();
  TParserBase::AddBuiltins = static_cast<void (*)(TParserBase*)>(&AddBaseFunctions);
}

void FreeInterpreter() {
  TParserBase::AddBuiltins = nullptr;
  FreeCoreFunctions();
  ExitBaseFunctions();
}

}  // namespace TolvoParser
