// The registry of the standard built-ins: one creator record per built-in with its help texts,
// kept in a process-wide table that every parser copies into its name map.
#pragma once

#include <cstdint>
#include <vector>

#include "interpreter/Functions.h"

namespace TolvoParser {

class TParserBase;

// The records in registration order. The table owns them; parsers, maps and nodes only point to
// them. Filled by RegisterBaseFunctions, emptied by FreeBaseFunctions (both run by the start-up
// and shut-down of builtins/Startup).
extern std::vector<TFunctionCreatorBase*> BaseFunctionTable;

// The tick count (ms) taken first thing at registration; gettime counts from here.
extern uint32_t BuiltinStartTick;

// The category texts. Every record of a category points to the same text; define has none.
extern const char CategoryMath[];
extern const char CategoryProgram[];
extern const char CategoryArray[];
extern const char CategoryString[];
extern const char CategoryFileIO[];
extern const char CategorySystem[];
extern const char CategoryImage[];
extern const char* const BaseCategories[7];

// Makes the records and enters them into the built-ins every new parser takes; the reverse.
void RegisterBaseFunctions();
void FreeBaseFunctions();

// Enters every record into a creator map. An entry whose name equals a record's name (ignoring
// case) takes the record and keeps its key.
void AddBaseFunctions(TCreatorMap& creators);

}  // namespace TolvoParser
