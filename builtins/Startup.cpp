#include "builtins/Startup.h"

#include "builtins/Basefuncs.h"
#include "interpreter/Operators.h"

namespace TolvoParser {

// The built-in table's own start-up also lets new parsers take its built-ins.
void InitInterpreter() {
  InitBaseFunctions();
  RegisterCoreFunctions();
}

void FreeInterpreter() {
  FreeCoreFunctions();
  ExitBaseFunctions();
}

}  // namespace TolvoParser
