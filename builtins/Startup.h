// Start-up and shut-down of the language core and its built-in library, in the order they need.
#pragma once

namespace TolvoParser {

// Opens every library of the core and the built-ins in one loop over their table, so that every
// parser made afterwards takes their functions; called before the first parser is made (the
// program's InitProcess, kxrun, test fixtures). Counted: only the first call opens and only the
// FreeInterpreter that balances it closes, so fixtures may add pairs of their own. Libraries of
// higher layers (devices, dialogs) open after it with calls of their own.
void InitInterpreter();
// The reverse, after the last parser is gone: the libraries close in reverse order.
void FreeInterpreter();

}  // namespace TolvoParser
