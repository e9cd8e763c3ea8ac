#include "builtins/Startup.h"

#include <iterator>

#include "builtins/Basefuncs.h"
#include "interpreter/Operators.h"

namespace TolvoParser {

namespace {

// One library: the call that makes its functions known and the call that frees them.
struct TLibrary {
  void (*Open)();
  void (*Close)();
};

// The libraries in the order they open: the core's own nodes (nul, negation), then the standard
// built-ins.
constexpr TLibrary kLibraries[] = {
    {.Open = RegisterCoreFunctions, .Close = FreeCoreFunctions},
    {.Open = RegisterBaseFunctions, .Close = FreeBaseFunctions},
};

int OpenCount = 0;

}  // namespace

void InitInterpreter() {
  if (OpenCount++ != 0) return;
  for (const TLibrary& library : kLibraries) library.Open();
}

void FreeInterpreter() {
  if (OpenCount == 0 || --OpenCount != 0) return;
  for (auto library = std::rbegin(kLibraries); library != std::rend(kLibraries); ++library) {
    library->Close();
  }
}

}  // namespace TolvoParser
