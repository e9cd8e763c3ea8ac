#include "shell/Resulttext.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace {

using TolvoParser::TReturnValue;

TReturnValue Number(double x) {
  TReturnValue v;
  v.SetNumber(x);
  return v;
}

TEST(ResultText, NumbersInEveryRadix) {
  const std::string tooLarge = "Number too large, display in decimal mode";
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double x;
    int radix;
    std::string text;
  } cases[] = {
      {2147483647.0, RadixHexadecimal, "7FFFFFFF"},
      {2147483648.0, RadixHexadecimal, tooLarge},
      {2147483647.5, RadixHexadecimal, tooLarge},
      {-2147483648.0, RadixHexadecimal, "80000000"},
      {-2147483649.0, RadixHexadecimal, tooLarge},
      {3.9, RadixHexadecimal, "3"},
      {-3.9, RadixHexadecimal, "FFFFFFFD"},
      {255, RadixHexadecimal, "FF"},
      {-1, RadixHexadecimal, "FFFFFFFF"},
      {0, RadixHexadecimal, "0"},
      {0, RadixBinary, "0"},
      {1, RadixBinary, "1"},
      {5, RadixBinary, "101"},
      {6, RadixBinary, "110"},
      {-1, RadixBinary, std::string(32, '1')},
      {-2147483648.0, RadixBinary, "1" + std::string(31, '0')},
      {2147483648.0, RadixBinary, tooLarge},
      {nan, RadixHexadecimal, tooLarge},
      {nan, RadixBinary, tooLarge},
      {INFINITY, RadixBinary, tooLarge},
      {-INFINITY, RadixHexadecimal, tooLarge},
      {1.0 / 3, RadixDecimal, "0.333333333333333"},
      {2147483648.0, RadixDecimal, "2147483648"},
      {INFINITY, RadixDecimal, "+INF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatResult(Number(c.x), false, "", c.radix), c.text)
        << c.x << " in radix " << c.radix;
  }
}

TEST(ResultText, TextsAndErrors) {
  TReturnValue text;
  text.SetString("12");
  for (int radix : {RadixDecimal, RadixHexadecimal, RadixBinary}) {
    EXPECT_EQ(FormatResult(text, false, "", radix), "12");
    EXPECT_EQ(FormatResult(Number(5), true, "Stopped", radix), "Error: Stopped");
  }
}

}  // namespace

namespace {

TEST(ResultText, NumbersUseAPointWhateverTheLocale) {
  // The application object has taken the user's locale by now; numbers stay in the C form.
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
  EXPECT_EQ(FormatResult(Number(1.5), false, "", RadixDecimal), "1.5");
}

}  // namespace
