// Start-up and shut-down of the language core and its built-in library, in the order they need.
#pragma once

namespace TolvoParser {

// Makes the core creators and the built-in table, which every new parser then takes.
// Called once before the first parser is made (the program's main, test fixtures, kxrun).
void InitInterpreter();
// The reverse, after the last parser is gone.
void FreeInterpreter();

}  // namespace TolvoParser
