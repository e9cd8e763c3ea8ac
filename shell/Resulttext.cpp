/*
 * Chooses the result box's text in order: the error, the value's own text, the range message, then
 * the 32-bit pattern.
 */
#include "shell/Resulttext.h"

#include <cmath>

#include "platform/Convert.h"

std::string FormatResult(const TolvoParser::TReturnValue& value, bool error,
                         const std::string& errorText, int radix) {
  if (error) return "Error: " + errorText;
  if (value.IsString || radix == RadixDecimal) return value.GetString();
  double x = value.Number;
  // Both ends convert, 2147483647 and -2147483648, while 2147483647.5 is refused.
  if (std::isnan(x) || x > 2147483647.0 || -x > 2147483648.0) {
    return "Number too large, display in decimal mode";
  }
  const auto bits = static_cast<uint32_t>(platform::DoubleToInt32(x));
  return radix == RadixHexadecimal ? platform::HexText(bits) : platform::BinaryText(bits);
}
