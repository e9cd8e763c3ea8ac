// The string built-ins: their text routines directly, the built-ins through whole programs.
#include "builtins/Strfuncs.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "tests/builtins/RunProgram.h"
#include "tests/platform/SmallBudget.h"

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
    size_t maxSize = std::string::npos;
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
      // A new text longer than the cap is not built, also when only the rest passes it.
      {"aaa", "a", "bb", "bbbbbb", 3, 6},
      {"aaa", "a", "bb", "aaa", -1, 5},
      {"abc", "a", "xx", "abc", -1, 3},
      {"abc", "a", "", "bc", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.search);
    std::string text = c.text;
    EXPECT_EQ(ReplaceAll(text, c.search, c.insert, c.maxSize), c.count);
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

}  // namespace
}  // namespace TolvoParser

namespace kxtest {
namespace {

struct ProgramCase {
  const char* program;
  const char* expected;  // the result line
};

void RunTable(const std::vector<ProgramCase>& cases) {
  for (const ProgramCase& c : cases) {
    EXPECT_EQ(RunProgram(c.program), c.expected) << c.program;
  }
}

TEST(StringBuiltins, CharacterCodes) {
  RunTable({
      {"asc('x')", "120"},
      {"asc('')", "0"},
      {"asc(5)", "53"},  // the text '5'
      {"asc(chr(228))", "228"},
      {"chr(65)", "A"},
      {"chr(321)", "A"},
      {"chr(-191)", "A"},
      {"chr(65.9)", "A"},
      {"length(chr(0))", "0"},  // never a text holding a zero byte
      {"length(chr(256))", "0"},
      {"length(chr(0/0))", "0"},
      {"asc(chr(13)) + 1000 * length(chr(13))", "1013"},
      {"asc(x)", "Error: Variable x has no value"},
      {"xorstr('AB')", "3"},
      {"xorstr('')", "0"},
      {"xorstr(chr(255))", "-1"},  // a signed byte
      {"xorstr(chr(128) + chr(1))", "-127"},
  });
}

TEST(StringBuiltins, JoiningSearchingAndCutting) {
  RunTable({
      {"concat('hey ';'you')", "hey you"},
      {"concat(1;2)", "12"},
      {"concat(0.1;'')", "0.1"},
      {"string(1)+string(2)", "12"},
      {"string('abc')", "abc"},
      {"string(1/3)", "0.333333333333333"},
      {"findstr('hugo';'ug')", "1"},
      {"findstr('hugo';'x')", "-1"},
      {"findstr('hugo';'')", "0"},
      {"findstr('';'')", "0"},
      {"findstr('';'a')", "-1"},
      {"findstr('Hugo';'h')", "-1"},
      {"findstr(12345;34)", "2"},
      {"substr('hugo';1;2)", "ug"},
      {"substr('hugo';2;10)", "go"},
      {"substr('hugo';1;-1)", "ugo"},
      {"length(substr('hugo';4;1))", "0"},
      {"length(substr('hugo';5;1))", "0"},
      {"length(substr('hugo';-1;2))", "0"},
      {"substr('hugo';1.9;1)", "u"},
      {"substr('hugo';0;4294967297)", "h"},  // counts keep their low 32 bits
      {"concat(x;'a')", "Error: Variable x has no value"},
  });
}

TEST(StringBuiltins, ReplaceStoresTheText) {
  RunTable({
      {"v='hello you', n=replace(v;'you';'otto'), string(n)+':'+v", "1:hello otto"},
      {"v='aaaa', n=replace(v;'aa';'a'), string(n)+':'+v", "2:aa"},
      {"v='foo', n=replace(v;'o';''), string(n)+':'+v", "2:f"},
      {"v=5, n=replace(v;'x';'y'), string(n)+':'+v", "0:5"},
      {"v=5, replace(v;'x';'y'), length(v)", "1"},  // a text now: a number has no length
      {"v='abc', n=replace(v;'';'y'), string(n)+':'+v", "0:abc"},
      {"v=1.5, n=replace(v;'.';','), string(n)+':'+v", "1:1,5"},
      {"replace(v;'a';'b')", "Error: Variable v has no value"},
      {"replace(a[0];'x';'y')", "Parse error: Illegal argument"},
      {"replace('abc';'x';'y')", "Parse error: Illegal argument"},
      {"replace(v+1;'x';'y')", "Parse error: Illegal argument"},
  });
}

// A failed argument leaves the variable as it was: a text made from values of an earlier call must
// not replace it.
TEST(StringBuiltins, ReplaceAfterAFailedArgumentChangesNothing) {
  TProgramRunner runner;
  ASSERT_EQ(runner.Run("v='abc', replace(v;'b';w)"), "Error: Variable w has no value");
  auto* v = static_cast<TolvoParser::TVarEntry*>(
      runner.Page.Vars.FindVariable("v", TolvoParser::VarScalar));
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->IsString);
  EXPECT_EQ(v->Text, "abc");
}

// Short texts can ask for a huge one: it fails before it is built when the memory budget has no
// room for it, and the variable stays as it was.
TEST(StringBuiltins, ReplaceRefusesAResultBeyondTheMemoryBudget) {
  TSmallBudget budget(4 * kMiB);
  RunTable({
      {"v=str(1;1000;0), replace(v;' ';str(1;10000;0))", "Error: replace: Result too large"},
      {"v=str(1;1000;0), n=replace(v;' ';'ab'), string(n) + ':' + string(length(v))", "999:1999"},
  });
  TProgramRunner runner;
  ASSERT_EQ(runner.Run("v='abc', replace(v;'b';str(1;5000000;0))"), "Error: replace: Result too large");
  auto* v = static_cast<TolvoParser::TVarEntry*>(
      runner.Page.Vars.FindVariable("v", TolvoParser::VarScalar));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Text, "abc");
}

TEST(StringBuiltins, Hexadecimal) {
  RunTable({
      {"dez2hex(10)", "A"},
      {"dez2hex(255.9)", "FF"},
      {"dez2hex(-1)", "FFFFFFFF"},
      {"dez2hex(0)", "0"},
      {"dez2hex(4294967296)", "0"},
      {"dez2hex('1e3')", "3E8"},
      {"dez2hex(0/0)", "0"},
      {"hex2dez('a')", "10"},
      {"hex2dez(' ff')", "255"},
      {"hex2dez('0x1F')", "31"},
      {"hex2dez('12xyz')", "18"},
      {"hex2dez('FFFFFFFF')", "-1"},
      {"hex2dez('80000000')", "-2147483648"},
      {"hex2dez('xyz')", "0"},
      {"hex2dez(dez2hex(-123456))", "-123456"},
      {"hex2dez(10)", "Error: HexDez: String expected"},
      {"x=10, hex2dez(x)", "Error: HexDez: String expected"},
      // The argument's own message stands: it is not replaced by one about its stale value.
      {"hex2dez(y)", "Error: Variable y has no value"},
  });
}

TEST(StringBuiltins, NumberFormats) {
  RunTable({
      {"str(10000.6;6;4)", " 1e+04"},
      {"str(3.14159;1;3)", "3.14"},
      {"str(5;-4;6)", "5   "},
      {"str(5;3;-1)", "  5"},
      {"str(0.0001;0;0)", "0.0001"},
      {"str('2.5x';0;15)", "2.5"},
      {"strzero(10.6;8;4)", "010.6000"},
      {"strzero(-10.6;10;4)", "00-10.6000"},
      {"strzero(10.6;2;1)", "10.6"},
      {"strzero(10.6;-8;1)", "10.6    "},  // left-aligned: the trailing blanks stay
      {"strzero(2.5;0;0)", "2"},
      {"strblank(10.6;8;4)", " 10.6000"},
      {"strblank(10.6;4;0)", "  11"},
      {"strblank(-0.0001;0;2)", "-0.00"},
      {"length(strblank(1;0;400))", "402"},
      {"length(str(1;300;2))", "300"},
      {"str(x;1;1)", "Error: Variable x has no value"},
      // Widths and precisions up to ten million characters; beyond, the call fails at once.
      {"length(str(1;10000000;0)) + length(strzero(1;-10000000;0))", "20000000"},
      {"length(strblank(1;0;10000000))", "10000002"},
      {"length(str(1;0;2147483647))", "Error: str: digits out of range"},
      {"str(1;10000001;0)", "Error: str: minlen out of range"},
      {"strzero(1;-2147483647;0)", "Error: strzero: minlen out of range"},
      {"strzero(1;-2147483648;0)", "Error: strzero: minlen out of range"},
      {"strzero(1;0;10000001)", "Error: strzero: decimals out of range"},
      {"strblank(1;0;2000000000)", "Error: strblank: decimals out of range"},
      {"strblank(1;2^32+10;-2147483648)", "  1.000000"},  // counts keep their low 32 bits
      {"str(1;1e10;x)", "Error: Variable x has no value"},  // the failed argument's message stands
  });
}

TEST(StringBuiltins, Comparisons) {
  RunTable({
      {"strcmp('alpha';'egon')", "-4"},
      {"strcmp('a';'ab')", "-1"},
      {"strcmp('ab';'a')", "1"},
      {"strcmp('a';'a')", "0"},
      {"strcmp('a';'B')", "31"},
      {"strcmp(10;9)", "-8"},
      {"strcmp(chr(228);'a')", "131"},  // bytes without sign
      {"stricmp('Alpha';'alpha')", "0"},
      {"stricmp('a';'B')", "-1"},
      {"stricmp('_';'a')", "30"},
      {"stricmp(chr(228);chr(196))", "32"},
      {"stricmp('abc';'AB')", "67"},
      {"strcmp(x;'a')", "Error: Variable x has no value"},
  });
}

TEST(StringBuiltins, Match) {
  RunTable({
      {"match('The length is 120 km and more';'[0-9]+\\s*km')", "120 km"},
      {"match('abc';'x')", ""},
      {"match('abc';'^b')", ""},
      {"match('a^b';'a^b')", "a^b"},
      {"match('abc';'c$')", "c"},
      {"match('ab'+chr(10)+'cd';'b$')", "b"},
      {"match('x1y22z';'[0-9]+')", "1"},
      {"match('aaa';'a*')", "aaa"},
      {"match('xaaa';'a*')", "x"},  // nothing matched at 0 still counts one character
      {"match('ab';'a?ab')", ""},   // '?' never gives back
      {"match('abc';'[^a]')", "b"},
      {"match('a.b';'\\.')", "."},
      {"match('';'a*')", ""},
      {"match('ab';'b.')", "b"},  // the end of the text matches '.', and is cut off
      {"match(12345;'3.')", "34"},
      {"match(x;'a')", "Error: Variable x has no value"},
  });
}

}  // namespace
}  // namespace kxtest
