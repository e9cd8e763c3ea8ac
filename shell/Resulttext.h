// The text of the result box.
#pragma once

#include <string>

#include "interpreter/Values.h"

enum TRadix { RadixDecimal = 0, RadixHexadecimal = 1, RadixBinary = 2 };

// "Error: " and the message after a failed run; otherwise the value in the radix: text and
// decimal as the value's own text, hexadecimal and binary of the 32-bit pattern without leading
// zeros, and "Number too large, display in decimal mode" outside the 32-bit range or for NaN.
std::string FormatResult(const TolvoParser::TReturnValue& value, bool error,
                         const std::string& errorText, int radix);
