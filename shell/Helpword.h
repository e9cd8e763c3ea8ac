// The word at the caret that F1 looks up in the function help.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// text is the editor's text as 8-bit bytes, caret a position in it. Looks at the 40 characters
// around the caret: a '(' just before the caret is stepped over, then the run of letters (a-z,
// A-Z) that reaches up to the caret is the name; it can be empty. No lookup (nullopt) when no
// character stands before the caret.
std::optional<std::string> FindHelpWord(std::string_view text, int caret);
