#include "shell/Resulttext.h"

#include <cmath>
#include <cstdio>

#include "platform/Convert.h"

std::string FormatResult(const TolvoParser::TReturnValue& value, bool error,
                         const std::string& errorText, int radix) {
  if (error) return "Error: " + errorText;
  if (value.IsString || radix == RadixDecimal) return value.GetString();
  double x = value.Number;
  if (std::isnan(x) || x > 2147483647.0 || -x > 2147483648.0) {
    return "Number too large, display in decimal mode";
  }
  uint32_t bits = static_cast<uint32_t>(platform::DoubleToInt32(x));
  if (radix == RadixHexadecimal) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", bits);
    return buf;
  }
  std::string text;
  for (int bit = 31; bit >= 0; --bit) {
    bool one = (bits >> bit) & 1u;
    if (one || !text.empty()) text += one ? '1' : '0';
  }
  return text.empty() ? "0" : text;
}
