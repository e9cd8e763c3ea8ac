// The string built-ins: their text routines directly, the built-ins through whole programs.
#include "builtins/Strfuncs.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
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
    uint64_t count;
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
      {"aaa", "a", "bb", "bbbbbb", 3},
      {"abc", "a", "xx", "xxbc", 1},
      {"abc", "a", "", "bc", 1},
      {"abab", "ab", "xyz", "xyzxyz", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.search);
    const TReplaceSize measured = MeasureReplaceAll(c.text, c.search, c.insert);
    EXPECT_EQ(measured.Count, c.count);
    EXPECT_EQ(measured.Size, c.expected.size());
    EXPECT_EQ(ReplaceAll(c.text, c.search, c.insert, measured.Size), c.expected);
  }
}

// A text of zero bytes as long as asked that takes 2 MiB of memory: one block of zeros mapped
// again and again, its pages mapped at once rather than on first reading.
class TZeroText {
 public:
  explicit TZeroText(size_t length) : length_(length), mapped_((length + kBlock - 1) / kBlock * kBlock) {
    void* base = ::mmap(nullptr, mapped_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    const int fd = ::memfd_create("zeros", 0);
    if (base == MAP_FAILED || fd < 0 || ::ftruncate(fd, kBlock) != 0) return;
    base_ = static_cast<char*>(base);
    for (size_t at = 0; at < mapped_; at += kBlock) {
      if (::mmap(base_ + at, kBlock, PROT_READ, MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd, 0) == MAP_FAILED) {
        length_ = 0;
      }
    }
    ::close(fd);
  }
  ~TZeroText() {
    if (base_ != nullptr) ::munmap(base_, mapped_);
  }
  TZeroText(const TZeroText&) = delete;
  TZeroText& operator=(const TZeroText&) = delete;
  // Empty when it could not be mapped.
  std::string_view Text() const { return base_ != nullptr ? std::string_view(base_, length_) : std::string_view(); }

 private:
  static constexpr size_t kBlock = size_t{2} << 20;
  size_t length_;
  size_t mapped_;
  char* base_ = nullptr;
};

// More matches than 32 bits count: each of 2,150,000,000 zero bytes doubled.
TEST(ReplaceAll, CountsMatchesBeyond32Bits) {
  constexpr size_t kLength = 2'150'000'000;
  const TZeroText zeros(kLength);
  ASSERT_EQ(zeros.Text().size(), kLength);
  const TReplaceSize doubled = MeasureReplaceAll(zeros.Text(), std::string_view("\0", 1), "ab");
  EXPECT_EQ(doubled.Count, kLength);
  EXPECT_EQ(doubled.Size, 2 * uint64_t{kLength});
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

// Runs a program that must fail with message and gives the text variable name holds afterwards.
std::string TextAfterFailedRun(const std::string& program, const std::string& message,
                               const char* name) {
  TProgramRunner runner;
  EXPECT_EQ(runner.Run(program), message);
  auto* v = static_cast<TolvoParser::TVarEntry*>(
      runner.Page.Vars.FindVariable(name, TolvoParser::VarScalar));
  if (v == nullptr || !v->IsString) return "(no text)";
  return v->Text.str();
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
  EXPECT_EQ(TextAfterFailedRun("v='abc', replace(v;'b';str(1;3000000;0))",
                               "Error: replace: Result too large", "v"),
            "abc");
}

// Every built-in and operator that makes a text asks the budget for it before it builds it, and
// fails with its own message; texts within the budget still build.
TEST(StringBuiltins, TextsBeyondTheMemoryBudgetAreRefusedBeforeTheyAreBuilt) {
  TSmallBudget budget(4 * kMiB);
  RunTable({
      {"t=str(1;1e6;0), for(i=0;i<20;i+=1; t+=t), length(t)", "Error: +=: Result too large"},
      {"t=str(1;1e6;0), for(i=0;i<20;i+=1; t=t+t), length(t)", "Error: +: Result too large"},
      {"t=str(1;1e6;0), for(i=0;i<20;i+=1; t=concat(t;t)), length(t)",
       "Error: concat: Result too large"},
      // A number on the left takes the road that builds a new text.
      {"n=5, n+=str(1;3e6;0)", "Error: +=: Result too large"},
      {"v=strzero(0;1e6;0), replace(v;'0';str(1;1e3;0))", "Error: replace: Result too large"},
      {"length(str(1;5e6;0))", "Error: str: Result too large"},
      {"length(strzero(1;-5e6;0))", "Error: strzero: Result too large"},
      {"length(strblank(1;0;5e6))", "Error: strblank: Result too large"},
      // A part of a text is a new text too, while the whole stays.
      {"t=str(1;3e6;0), u=substr(t;0;-1)", "Error: substr: Result too large"},
      {"t=str(1;3e6;0), u=match(t;' *1')", "Error: match: Result too large"},
      // string() of a text shares it.
      {"t=str(1;3e6;0), u=string(t), length(u)", "3000000"},
      {"t=str(1;1e6;0), t+=t, t=t+'x', u=concat(t;'y'), length(u)", "2000002"},
      {"t=str(1;1e6;0), length(substr(t;1;-1)) + length(match(t;' *1'))", "1999999"},
      // Where doubling does not fit beside the old block, += grows a text to what it needs and
      // leaves the rest of the room to later texts.
      {"t=str(1;1.5e6;0), t+='x', u=str(1;1.6e6;0), length(t) + length(u)", "3100001"},
      {"t=str(1;1.5e6;0), for(i=0;i<100;i+=1; t+='x'), u=str(1;1.6e6;0), length(t) + length(u)",
       "3100100"},
  });
  // A refused append leaves the variable as it was.
  EXPECT_EQ(TextAfterFailedRun("t=str(1;1e6;0), for(i=0;i<20;i+=1; t+=t)",
                               "Error: +=: Result too large", "t")
                .size(),
            2'000'000u);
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
