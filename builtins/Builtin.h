// What the built-in classes share: a fixed argument count and numeric reading of argument values.
#pragma once

#include <cstdint>

#include "interpreter/Functions.h"
#include "platform/Convert.h"

namespace TolvoParser {

// A built-in that takes exactly N arguments.
template <int N>
class TBuiltin : public TFunction {
 public:
  int NumArgs() override { return N; }

 protected:
  // Argument i from its last evaluation, read as a number (a text by the text-to-number rule).
  double Arg(int i) const { return NumberOf(ArgValues[i]); }
  // The same, truncated to a 32-bit integer as counts, positions and bit patterns are.
  int32_t IntArg(int i) const { return platform::DoubleToInt32(Arg(i)); }
};

}  // namespace TolvoParser
