/*
 * Checks the text and number conversions against two kinds of evidence: tables of chosen edge
 * cases, and seeded random input or whole byte ranges compared with an oracle such as the C
 * library or iconv. The number text tests run under a comma locale when one is installed, while
 * their oracles use a C locale of their own, so a conversion that looked at the locale would
 * differ. The 17 digit test feeds its output back through TextToNumber, so a failure there can
 * come from the writer or the reader. Random seeds are fixed, which makes a failing input
 * repeatable.
 */
#include "platform/Convert.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>

#include <bit>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace platform {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The conversions must not depend on the locale: run them where ',' is the decimal point.
class GermanLocale : public ::testing::Test {
 protected:
  // setlocale returns null and changes nothing for a name the system lacks, so the loop tries
  // several spellings and keeps the first that works. With none, the tests still run but say
  // nothing about comma locales.
  void SetUp() override {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
      if (std::setlocale(LC_ALL, name)) {
        german_ = true;
        break;
      }
    }
    if (!german_) std::printf("note: no de_DE locale installed; running in the C locale\n");
  }
  // The locale belongs to the whole process, so leaving it set would carry the comma into later
  // tests.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }

  // Oracles, always in the C locale.
  static double CStrtod(const char* s, size_t* used) {
    // Created on the first call and kept for the rest of the process, since the random tests call
    // this thousands of times. strtod_l takes the locale as an argument, so the German one stays
    // active for the code under test.
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    char* end = nullptr;
    // When nothing converts, strtod sets end to s, which makes the used count 0.
    const double v = strtod_l(s, &end, c);
    *used = static_cast<size_t>(end - s);
    return v;
  }
  static std::string CPrintf(const char* format, double v) {
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    // snprintf takes no locale argument, so the calling thread's locale is swapped for this one
    // call. It must be put back before returning, or the next conversion under test would run in
    // the C locale.
    locale_t old = uselocale(c);
    // For "%.15g" the longest text is 22 characters: sign, 15 digits, point and an exponent such
    // as e-324.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v);
    uselocale(old);
    return buffer;
  }

  // Stays false when no comma locale could be set; the check of the decimal point is then skipped.
  bool german_ = false;
};

using TextToNumberTest = GermanLocale;
using NumberToTextTest = GermanLocale;

// Comparing bits tells -0 from 0, which == treats as equal. NaN is the exception: any two NaNs
// match, whatever their sign or payload.
bool SameDouble(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b) ||
         (std::isnan(a) && std::isnan(b));
}

// The classes against the C library's in the C locale, over every byte as unsigned char and as
// signed char, and the end value -1.
TEST(CharacterClasses, AgreeWithTheCLibrary) {
  // isspace and its relatives follow the current locale, so the oracle is pinned to C first.
  std::setlocale(LC_ALL, "C");
  for (int c = -128; c <= 255; ++c) {
    SCOPED_TRACE(c);
    // The C functions are defined only for unsigned char values and EOF. The && and ?: below test
    // this flag first, so the library is not called with a negative value.
    const bool byte = c >= 0;  // negative values are no character of any class
    EXPECT_EQ(IsSpace(c), byte && std::isspace(c) != 0);
    EXPECT_EQ(IsDigit(c), byte && std::isdigit(c) != 0);
    EXPECT_EQ(IsHexDigit(c), byte && std::isxdigit(c) != 0);
    EXPECT_EQ(ToLower(c), byte ? std::tolower(c) : c);
    if (byte && std::isxdigit(c)) {
      const char digit[2] = {static_cast<char>(c), '\0'};
      // A text of one digit makes strtol a digit oracle: "f" gives 15.
      EXPECT_EQ(HexDigitValue(c), std::strtol(digit, nullptr, 16));
    } else {
      EXPECT_EQ(HexDigitValue(c), -1);
    }
  }
}

TEST(ReadHexTest, AsScanfReadsHexadecimal) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Reading stops at the first character that is no hex digit, so "12xyz" is 0x12, which is 18.
  // The result is the low 32 bits taken as signed, so eight Fs give -1. A sign may stand before
  // the prefix, but a blank after the sign ends the number with 0.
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

TEST_F(TextToNumberTest, LongestDecimalPrefix) {
  if (german_) {
    // Without this check, a locale that loads but uses a point would let the test pass without
    // proving anything.
    ASSERT_EQ(localeconv()->decimal_point[0], ',') << "the locale really is a comma locale";
  }
  struct Case {
    const char* text;
    double value;
    size_t used;
  };
  // The used count includes leading blanks: " 12.5abc" uses one blank and four characters, 5 in
  // all. An exponent without digits is given back, so "1e+" uses only 1. If there is no number the
  // count is 0, even after blanks. Unlike strtod, the reader takes no inf, nan or hex. Exponents
  // too large for a double are still consumed whole and end in infinity or zero.
  const Case cases[] = {
      {" 12.5abc", 12.5, 5},
      {"1e", 1, 1},
      {"1e+", 1, 1},
      {"1e-x", 1, 1},
      {".5", 0.5, 2},
      {"-.5e2x", -50, 5},
      {"0x10", 0, 1},
      {"inf", 0, 0},
      {"-infinity", 0, 0},
      {"nan", 0, 0},
      {"", 0, 0},
      {"   ", 0, 0},
      {"1,5", 1, 1},
      {"+7", 7, 2},
      {"5.", 5, 2},
      {".", 0, 0},
      {"-", 0, 0},
      {"+.e5", 0, 0},
      {"\t\n\v\f\r 3", 3, 7},
      {"1E3", 1000, 3},
      {"2.5e-3", 0.0025, 6},
      {"007", 7, 3},
      {"1.5.5", 1.5, 3},
      {"12abc", 12, 2},
      {"1e400", kInf, 5},
      {"-1e400", -kInf, 6},
      {"0.000001e999999999999", kInf, 21},
      {"1e-400", 0, 6},
      {"123456789e-99999999999", 0, 22},
      {"0e99999", 0, 7},
      {"1e-310", 1e-310, 6},
      {"4.9e-324", 4.9e-324, 8},
      {"1.7976931348623157e308", 1.7976931348623157e308, 22},
      {"123456789012345678901234567890", 123456789012345678901234567890.0, 30},
      {"0.1", 0.1, 3},
  };
  for (const Case& c : cases) {
    // No case expects 99, so a call that leaves the count unwritten fails.
    size_t used = 99;
    const double v = TextToNumber(c.text, &used);
    EXPECT_TRUE(SameDouble(v, c.value)) << '"' << c.text << "\" gave " << v;
    EXPECT_EQ(used, c.used) << '"' << c.text << '"';
  }
  // The sign bit is tested because -0 == 0 would hold for either zero.
  EXPECT_TRUE(std::signbit(TextToNumber("-0")));
  EXPECT_EQ(TextToNumber(std::string_view("12", 1)), 1) << "stops at the end of the view";
}

// Builds an optional sign, up to 19 digits, an optional fraction and an optional exponent of up to
// three digits. Each digit run may be empty, so malformed texts such as "-." or "1e+" come up on
// purpose.
TEST_F(TextToNumberTest, AgreesWithTheCConversionOnDecimalTexts) {
  std::mt19937_64 random(7);
  const char digits[] = "0123456789";
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    if (random() % 3 == 0) text += "-+"[random() % 2];
    for (int d = random() % 20; d > 0; --d) text += digits[random() % 10];
    if (random() % 2) {
      text += '.';
      for (int d = random() % 20; d > 0; --d) text += digits[random() % 10];
    }
    if (random() % 2) {
      text += "eE"[random() % 2];
      if (random() % 2) text += "-+"[random() % 2];
      for (int d = random() % 4; d > 0; --d) text += digits[random() % 10];
    }
    // Gives both readers a character to stop at. After a lone "0" it forms "0x", but with no hex
    // digit following strtod still reads just the 0, so the two agree.
    text += "x";
    size_t expectedUsed = 0;
    const double expected = CStrtod(text.c_str(), &expectedUsed);
    size_t used = 0;
    const double v = TextToNumber(text, &used);
    // Equality is bit for bit, so rounding in the last place must match the C library too. ASSERT
    // stops at the first bad text instead of reporting thousands.
    ASSERT_TRUE(SameDouble(v, expected)) << text;
    ASSERT_EQ(used, expectedUsed) << text;
  }
}

TEST_F(NumberToTextTest, FifteenDigitsInTheGeneralForm) {
  struct Case {
    double value;
    const char* text;
  };
  // Plain digits are used while the decimal exponent is from -4 to 14, so 0.0001 stays plain and
  // 0.00001 becomes 1e-05. Trailing zeros are dropped, and the exponent has a sign and at least
  // two digits. Infinity and NaN are written with an explicit sign, which for NaN comes from its
  // sign bit.
  const Case cases[] = {
      {1.0 / 3, "0.333333333333333"},
      {100, "100"},
      {2.5, "2.5"},
      {-2.5, "-2.5"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {123456789012345, "123456789012345"},
      {1e15, "1e+15"},
      {999999999999999.9, "1e+15"},  // rounding to 15 digits moves the exponent
      {0.000099999999999999999, "0.0001"},
      {0.1 + 0.2, "0.3"},
      {0, "0"},
      {-0.0, "-0"},
      {1.5e-7, "1.5e-07"},
      {1e100, "1e+100"},
      {1e20, "1e+20"},
      {1234.5, "1234.5"},
      {1.23456789012345678e17, "1.23456789012346e+17"},
      {1.5e300, "1.5e+300"},
      {5e-324, "4.94065645841247e-324"},
      {kInf, "+INF"},
      {-kInf, "-INF"},
      {kNaN, "+NAN"},
      {-kNaN, "-NAN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberToText(c.value), c.text) << c.value;
  }
}

TEST_F(NumberToTextTest, AgreesWithPrintfInTheCLocale) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 20000; ++i) {
    // Random bits reach every exponent, subnormals included. Infinities and NaNs are skipped
    // because their text differs from printf's by design, as "+INF" shows.
    double v = std::bit_cast<double>(random());
    if (!std::isfinite(v)) continue;
    // Odd rounds keep the fraction, below 1 in size, and scale it by a power of two from 2^-60 to
    // 2^59. A value of 2^52 or more has no fraction and becomes a zero with its sign, so signed
    // zeros are compared as well.
    if (i % 2) v = std::ldexp(std::fmod(v, 1.0), static_cast<int>(random() % 120) - 60);
    ASSERT_EQ(NumberToText(v), CPrintf("%.15g", v)) << std::bit_cast<uint64_t>(v);
  }
}

TEST_F(NumberToTextTest, SeventeenDigitsOnlyWhereFifteenWouldChangeTheValue) {
  EXPECT_EQ(NumberToText17(0.1), "0.1");
  EXPECT_EQ(NumberToText17(1e20), "1e+20");
  // Fifteen digits would give 0.3, which reads back as a different double, so the longer text is
  // needed.
  EXPECT_EQ(NumberToText17(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(NumberToText17(1.0 / 3), "0.33333333333333331");
  EXPECT_EQ(NumberToText17(-0.0), "-0");
  EXPECT_EQ(NumberToText17(-kInf), "-INF");
  std::mt19937_64 random(13);
  for (int i = 0; i < 20000; ++i) {
    const double v = std::bit_cast<double>(random());
    if (!std::isfinite(v)) continue;
    const std::string text = NumberToText17(v);
    // Every finite value must read back to the same bits, whichever length was chosen.
    ASSERT_TRUE(SameDouble(TextToNumber(text), v)) << text;
    const std::string fifteen = NumberToText(v);
    // Where the short text already reads back exactly, the longer form is not allowed.
    if (SameDouble(TextToNumber(fifteen), v)) {
      ASSERT_EQ(text, fifteen);
    }
  }
}

TEST(DoubleToInt32Test, TruncatesThroughSixtyFourBits) {
  struct Case {
    double value;
    int32_t expected;
  };
  // The value is cut toward zero to 64 bits and the low 32 bits are kept as signed: 2^31 becomes
  // INT32_MIN, 2^32 + 5 becomes 5, and 2^63 - 1024 ends in 0xFFFFFC00, which is -1024. NaN,
  // infinities and values outside the 64-bit range give 0.
  const Case cases[] = {
      {2147483648.0, INT32_MIN},
      {-2147483649.0, INT32_MAX},
      {4294967296.0 + 5, 5},
      {4294967295.0, -1},
      {-4294967295.0, 1},
      {4503599627370496.0 + 7, 7},  // 2^52 + 7
      {1e300, 0},
      {-1e300, 0},
      {kNaN, 0},
      {kInf, 0},
      {-kInf, 0},
      {9223372036854775808.0, 0},      // 2^63
      {-9223372036854775808.0, 0},     // -2^63
      {9223372036854774784.0, -1024},  // 2^63 - 1024, the largest double below 2^63
      {-0.5, 0},
      {2.9, 2},
      {-2.9, -2},
      {-1.0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DoubleToInt32(c.value), c.expected) << c.value;
  }
}

// The same guard as the 32-bit form, without dropping the high half.
TEST(DoubleToInt64Test, TruncatesTowardZero) {
  struct Case {
    double value;
    int64_t expected;
  };
  // Values strictly between -2^63 and 2^63 convert; both ends, like NaN and infinity, give 0.
  const Case cases[] = {
      {4294967296.0 + 5, 4294967301},
      {-4294967295.0, -4294967295},
      {9223372036854774784.0, 9223372036854774784},  // the largest double below 2^63
      {-9223372036854774784.0, -9223372036854774784},
      {9223372036854775808.0, 0},  // 2^63
      {-9223372036854775808.0, 0},
      {1e300, 0},
      {kNaN, 0},
      {-kInf, 0},
      {-2.9, -2},
      {-0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(DoubleToInt64(c.value), c.expected);
    // The 32-bit form is its low half.
    EXPECT_EQ(DoubleToInt32(c.value), static_cast<int32_t>(static_cast<uint32_t>(c.expected)));
  }
}

// printf's "%X", "%x" and the digits of the pattern written out bit by bit are the oracles.
TEST(BitPatternTextTest, HexAndBinaryDigitsFromTheHighestSetOne) {
  const uint64_t cases[] = {0,           1,          2,          5,
                            9,           10,         15,         16,
                            0xABCDEF,    0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                            0x100000000, 0x123456789ABCDEF0,     UINT64_MAX};
  for (uint64_t bits : cases) {
    SCOPED_TRACE(bits);
    char upper[32], lower[32];
    std::snprintf(upper, sizeof upper, "%llX", static_cast<unsigned long long>(bits));
    std::snprintf(lower, sizeof lower, "%llx", static_cast<unsigned long long>(bits));
    std::string binary;
    for (int bit = 63; bit >= 0; --bit) {
      const bool one = (bits >> bit) & 1u;
      // Zeros are skipped until the first one bit has been written, so 5 gives "101".
      if (one || !binary.empty()) binary += one ? '1' : '0';
    }
    // Zero has no set bit and leaves the text empty, yet it must print as one digit.
    if (binary.empty()) binary = "0";
    EXPECT_EQ(HexText(bits), upper);
    EXPECT_EQ(HexText(bits, TLetterCase::Lower), lower);
    EXPECT_EQ(BinaryText(bits), binary);
  }
  // A 32-bit pattern stays 32 bits wide.
  EXPECT_EQ(HexText(static_cast<uint32_t>(-16)), "FFFFFFF0");
  // The cast to uint32_t comes first so that the sign does not spread into the upper 32 bits: 2^31
  // is a one and 31 zeros.
  EXPECT_EQ(BinaryText(static_cast<uint32_t>(INT32_MIN)), "1" + std::string(31, '0'));
}

TEST(Cp1252Test, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    // Going there and back for all 256 bytes also proves that no two bytes share a character.
    const char32_t u = Cp1252ToUnicode(static_cast<unsigned char>(b));
    EXPECT_EQ(UnicodeToCp1252(u), b) << b;
    all += static_cast<char>(b);
  }
  // Starts as true so that the check below fails if the call leaves the flag unwritten. The text
  // begins with a zero byte, so the conversions must go by its length.
  bool lossy = true;
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all), &lossy), all);
  EXPECT_FALSE(lossy);
}

TEST(Cp1252Test, TableAgreesWithIconv) {
  // The explicit byte order keeps iconv from writing a byte order mark into the four byte output.
  iconv_t cd = iconv_open("UTF-32LE", "CP1252");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "iconv has no CP1252";
  int compared = 0;
  for (int b = 0x80; b < 0x100; ++b) {
    char in = static_cast<char>(b);
    char32_t out = 0;
    char* inp = &in;
    auto* outp = reinterpret_cast<char*>(&out);
    size_t inLeft = 1, outLeft = sizeof out;
    // A call with null buffers resets the descriptor, so an earlier failed byte cannot affect this
    // one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) {
      // iconv knows no character for these five; they keep their own value.
      EXPECT_TRUE(b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) << b;
      EXPECT_EQ(Cp1252ToUnicode(static_cast<unsigned char>(b)), static_cast<char32_t>(b));
      continue;
    }
    EXPECT_EQ(Cp1252ToUnicode(static_cast<unsigned char>(b)), out) << b;
    ++compared;
  }
  iconv_close(cd);
  // Ensures that exactly 123 bytes were really compared, so a run of iconv failures cannot pass
  // unnoticed.
  EXPECT_EQ(compared, 128 - 5);
}

TEST(Cp1252Test, Utf8ToCp1252ReplacesWhatItCannotHold) {
  struct Case {
    const char* utf8;
    const char* cp1252;
    bool lossy;
  };
  // Each unmappable character or malformed sequence becomes one '?', and a valid character after
  // it is kept: the b after a cut-off sequence survives. Some literals are split because a hex
  // escape would otherwise take the following b as another digit.
  const Case cases[] = {
      {"plain", "plain", false},
      {"\xE2\x82\xAC 5", "\x80 5", false},       // euro sign
      {"\xC3\xA4\xC3\x9F", "\xE4\xDF", false},   // a-umlaut, sharp s
      {"\xC5\xB8", "\x9F", false},               // Y with diaeresis
      {"\xC2\x81", "\x81", false},               // unassigned byte kept as its control
      {"\xC2\x80", "?", true},                   // U+0080: 0x80 is the euro sign
      {"\xE6\x97\xA5\xE6\x9C\xAC", "??", true},  // two CJK characters
      {"a\xF0\x9F\x98\x80"
       "b",
       "a?b", true},        // a character beyond the BMP
      {"\xC3", "?", true},  // truncated
      {"a\xE2\x82"
       "b",
       "a?b", true},                    // truncated in the middle
      {"\xC0\x80", "?", true},          // overlong
      {"\xED\xA0\x80", "?", true},      // surrogate
      {"\x80x", "?x", true},            // stray continuation byte
      {"\xF4\x90\x80\x80", "?", true},  // beyond U+10FFFF
      {"\xFF", "?", true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected flag, so the call has to write both true and false.
    bool lossy = !c.lossy;
    EXPECT_EQ(Utf8ToCp1252(c.utf8, &lossy), c.cp1252) << c.utf8;
    EXPECT_EQ(lossy, c.lossy) << c.utf8;
  }
  EXPECT_EQ(Cp1252ToUtf8("\x80\xE4"), "\xE2\x82\xAC\xC3\xA4");
  EXPECT_EQ(UnicodeToCp1252(U'\u20AC'), 0x80);
  EXPECT_EQ(UnicodeToCp1252(U'\u0100'), -1);
}

}  // namespace
}  // namespace platform
