// The string built-ins: their text routines directly, the built-ins through whole programs.
#include "builtins/Strfuncs.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace TolvoParser {
namespace {

std::string Printf(const char* format, int width, int precision, double value) {
  const int n = std::snprintf(nullptr, 0, format, width, precision, value);
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, width, precision, value);
  out.resize(static_cast<size_t>(n));
  return out;
}

// The C library in the C locale is the reference for both forms.
TEST(FormatNumber, AgreesWithPrintf) {
  ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> values = {0.0,       -0.0,    1.0,     10.6,   -10.6,
                                      10000.6,   0.5,     1.5,     2.5,    0.125,
                                      1e-5,      3.14159, 1e15,    1e16,   123456789.123456789,
                                      9.9999999, 1e300,   -1e-300, 5e-324, 2.2250738585072014e-308,
                                      inf,       -inf,    nan,     -nan};
  const std::vector<int> widths = {-12, -1, 0, 1, 8, 30};
  const std::vector<int> precisions = {-5, -1, 0, 1, 3, 4, 6, 15, 17, 40, 400};
  for (double v : values) {
    for (int w : widths) {
      for (int p : precisions) {
        SCOPED_TRACE(testing::Message() << v << " width " << w << " precision " << p);
        EXPECT_EQ(FormatNumber(v, w, p, false), Printf("%*.*g", w, p, v));
        EXPECT_EQ(FormatNumber(v, w, p, true), Printf("%*.*f", w, p, v));
      }
    }
  }
}

// Beyond the digits a double holds the text goes on with zeros (fixed) or stops (general), as
// printf writes it; nothing is cut at any buffer size.
TEST(FormatNumber, VeryWideTextsAreWrittenInFull) {
  for (double v : {5e-324, 1.0 / 3.0, -1e308, 0.1}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(FormatNumber(v, 0, 1500, true), Printf("%*.*f", 0, 1500, v));
    EXPECT_EQ(FormatNumber(v, 0, 5000, false), Printf("%*.*g", 0, 5000, v));
    EXPECT_EQ(FormatNumber(v, 3000, 2, true), Printf("%*.*f", 3000, 2, v));
    EXPECT_EQ(FormatNumber(v, -3000, 2, false), Printf("%*.*g", -3000, 2, v));
  }
  const std::string wide = FormatNumber(1.5, 0, 100000, true);
  EXPECT_EQ(wide.size(), 100002u);
  EXPECT_EQ(wide.substr(0, 4), "1.50");
  EXPECT_EQ(wide.find_first_not_of('0', 3), std::string::npos);
}

TEST(ReplaceAll, Table) {
  struct Case {
    std::string text, search, insert, expected;
    int count;
  };
  const Case cases[] = {
      {"hello you", "you", "otto", "hello otto", 1},
      {"aaaa", "aa", "a", "aa", 2},  // no overlap, inserted text is not searched again
      {"aaa", "a", "aa", "aaaaaa", 3},
      {"foo", "o", "", "f", 2},
      {"5", "x", "y", "5", 0},
      {"", "x", "y", "", 0},
      {"abc", "", "y", "abc", 0},  // an empty search text changes nothing
      {"abc", "abcd", "y", "abc", 0},
      {"abc", "abc", "", "", 1},
      {std::string("a\0b\0", 4), std::string("\0", 1), "-", "a-b-", 2},
      {"Hugo", "h", "x", "Hugo", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.search);
    std::string text = c.text;
    EXPECT_EQ(ReplaceAll(text, c.search, c.insert), c.count);
    EXPECT_EQ(text, c.expected);
  }
}

TEST(CompareTexts, Table) {
  struct Case {
    std::string a, b;
    int bytes, ignoreCase;
  };
  const Case cases[] = {
      {"alpha", "egon", -4, -4},
      {"a", "ab", -1, -'B'},
      {"ab", "a", 1, 'B'},
      {"a", "a", 0, 0},
      {"", "", 0, 0},
      {"", "x", -1, -'X'},
      {"a", "B", 31, -1},
      {"Alpha", "alpha", -32, 0},
      {"_", "a", -2, 30},  // '_' lies between the cases: folding to upper case puts it after 'A'
      {"10", "9", -8, -8},
      {"\xE4", "\xC4", 32, 32},  // only a to z fold
      {"\xFF", "a", 0xFF - 'a', 0xFF - 'A'},
      // Zero bytes count as bytes for the exact compare, and end the text for the other.
      {std::string("a\0b", 3), std::string("a\0c", 3), -1, 0},
      {std::string("a\0", 2), "a", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(CompareBytes(c.a, c.b), c.bytes);
    EXPECT_EQ(CompareIgnoreCase(c.a.c_str(), c.b.c_str()), c.ignoreCase);
  }
}

TEST(ReadHex, Table) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"a", 10},
      {"ff", 255},
      {" ff", 255},
      {"\t\n FF", 255},
      {"0x1F", 31},
      {"0X1f", 31},
      {"12xyz", 18},
      {"FFFFFFFF", -1},
      {"80000000", INT32_MIN},
      {"7fffffff", INT32_MAX},
      {"-10", -16},
      {"+10", 16},
      {"-0x10", -16},
      {"0x", 0},
      {"0xg", 0},
      {"", 0},
      {"xyz", 0},
      {"- 1", 0},
      {"123456789", 0x23456789},  // beyond 32 bits: the low 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadHex(c.text), c.value);
  }
}

}  // namespace
}  // namespace TolvoParser
