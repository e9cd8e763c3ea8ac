// The number text of the debugger and array editor windows, and the strict reader that goes with
// it.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "platform/Convert.h"

namespace platform {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// This form differs from NumberToText: negative zero loses its sign, the exponent has a capital E
// with no plus and no padding (1E-5, not 1e-05), and positive infinity and NaN have no sign.
TEST(DefaultFloatText, GeneralFormWithFifteenDigits) {
  struct Case {
    double Value;
    const char* Text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {-12.5, "-12.5"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {0.00001, "1E-5"},
      {1.5e-7, "1.5E-7"},
      {-2.5e-300, "-2.5E-300"},
      {123456789012345.0, "123456789012345"},
      {99999999999999.9, "99999999999999.9"},
      {1e14, "100000000000000"},
      {1e15, "1E15"},
      {999999999999999.9, "1E15"},  // rounds up into the next decade
      {1e20, "1E20"},
      {1.7976931348623157e308, "1.79769313486232E308"},
      {4.9e-324, "4.94065645841247E-324"},
      {1000.0, "1000"},
      {3.14159265358979, "3.14159265358979"},
      {std::nan(""), "NAN"},
      {kInf, "INF"},
      {-kInf, "-INF"},
  };
  // The C library would write ',' here; the windows always write '.'.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(DefaultFloatText(c.Value), c.Text);
  }
  // Restores the process-wide locale for the tests that follow.
  std::setlocale(LC_ALL, "C");
}

// Blanks around the number are allowed, but anything else left over rejects the text, so "12abc"
// fails where a prefix reader would give 12. Overflow, as in 1e999, is a failure too and not
// infinity.
TEST(ReadFloatStrict, WholeTextMustBeOneNumber) {
  struct Case {
    const char* Text;
    bool Ok;
    double Value;
  } cases[] = {
      {"1e3", true, 1000.0},      {" 2.5 ", true, 2.5},   {"-7", true, -7.0},
      {"+.5", true, 0.5},         {"3.", true, 3.0},      {"1E-5", true, 1e-5},
      {"1,5", false, 0},          {"", false, 0},         {"  ", false, 0},
      {"abc", false, 0},          {"12abc", false, 0},    {"1e", false, 0},
      {"INF", false, 0},          {"nan", false, 0},      {"0x10", false, 0},
      {"1e999", false, 0},        {"1 2", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // No case has this value, so the check below also proves that a failed read leaves the
    // caller's variable alone.
    double value = -42.0;
    EXPECT_EQ(ReadFloatStrict(c.Text, value), c.Ok);
    EXPECT_EQ(value, c.Ok ? c.Value : -42.0);
  }
  // What the windows write, they read back.
  for (double x : {0.1, -1.5e-7, 123456.789, 1e20, 2.0 / 3.0}) {
    double back = 0;
    ASSERT_TRUE(ReadFloatStrict(DefaultFloatText(x), back));
    // Fifteen digits are off by at most 5e-15 of the value, so 1e-14 is enough room. Exact
    // equality would fail for 2.0 / 3.0, whose text ends in a rounded 7.
    EXPECT_NEAR(back, x, std::fabs(x) * 1e-14);
  }
}

}  // namespace
}  // namespace platform
