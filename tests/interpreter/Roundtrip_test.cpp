// Writing a program back as text and parsing that text again must give the same program.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ParsedProgram.h"

using namespace kxtest;

// Each program also checks that a copy of its tree (the visual editor works on copies) writes the
// same text.
TEST(RoundTrip, WrittenTextParsesToTheSameProgramAndValue) {
  const char* programs[] = {
      "a = 0.1 + 1e20 * 3.14159265358979323846, a",
      "x = 123456789012345678, x - 123456789012345678",
      "v = 1/3, w = 2/3, v + w",
      "s = 'it''s', s + ' ok'",
      "\"my \"\"quoted\"\" var\" = 4, \"my \"\"quoted\"\" var\" * 2",
      "a[3] = 7, a[1+1] = 2, a[3] - a[2]",
      "/*lead*/ a = 1 /*tail*/, (b = 2, c = 3) + a",
      "if(1 < 2; x = 1, y = 2; 0), x + y",
      "s = 0, for(i = 0; i < 10; i += 1; if(i & 1; s += i; s -= 1)), s",
      "define(f(n; a[]); if(n <= 0; a[0]; f(n - 1; a[]) + n)), b[0] = 5, f(4; b[])",
      "k = 0xfffffff0 + 0b101 - -2^2, k",
      "t = 'a', t += 5, t += 'b', t",
      "m = 5, m /= 2, m *= 4, m -= 1, m",
      // A built-in written in other case than its name, beside a user function of that name.
      "define(sqrt(x); 0), sqrt(4) * 10 + SQRT(4)",
      "define(Abs(x); 0), abs(-3) + Abs(-3) * 10",
      "x = 2, DEFINE(x; 1) + x",  // the built-in define, which "define(" would not read back as
      // Beyond the largest double: infinite literals.
      "a = 1e309, b = -1e999, if(a > 1e308; b; 0)",
      "x = -1e400 * 2, x",
      // Negative zeros of hexadecimal and binary literals.
      "a = -0b0, b = -0x00, 1 / a + 1 / b",
      // Comments holding comment marks of their own.
      "1 /*//**/**/",
      "/* a /* b */ c */ 2 + /*/**/*/ 3",
      "4 /* ends in a star **/",
      // Negations, which the parser names "-".
      "a = 3, -a^2",
      "b = 2, -b - -(b * 2)",
      "s = 'x', -s",
      "define(f(n); if(n <= 0; 0; -f(n - 1) + 1)), F = 1, f(3) + Floor(F / 2)",
      // A sequence in a sequence with comments of its own keeps its brackets, wherever it stands.
      "define(f(x); 1, /*c*/ (2, x)), f(3)",
      "a[(0, (1, 2) /*c*/)] = 5, a[2]",
      "if(1 < 2; x = 1, /*c*/ (y = 2, z = 3); 0), x + y + z",
  };
  for (const char* text : programs) {
    SCOPED_TRACE(text);
    TParsedProgram first;
    ASSERT_TRUE(first.Parse(text)) << first.Parser.ErrorText;
    const std::string written = first.Written();
    const std::string value = first.Run();
    EXPECT_EQ(value.rfind("Error", 0), std::string::npos) << value;

    TParsedProgram second;
    ASSERT_TRUE(second.Parse(written)) << second.Parser.ErrorText << "\n" << written;
    EXPECT_EQ(second.Written(), written);
    EXPECT_EQ(second.Run(), value) << written;

    TParsedProgram copy;
    copy.Parser.SetRootAtom(first.Parser.RootAtom->Clone(copy.Parser.FuncHandler));
    EXPECT_EQ(copy.Written(), written);
  }
}

// A sequence standing as a statement of another is written without brackets, one level deeper: it
// reads back merged into the outer sequence, with the same value, and that text then stays.
TEST(RoundTrip, SequenceInASequenceReadsBackMerged) {
  const struct {
    const char* text;
    const char* merged;
  } cases[] = {
      {"x = 1, z = 2, f1 = 3, (x, z), (f1)", "x = 1,\nz = 2,\nf1 = 3,\nx,\nz,\nf1"},
      {"a = 1, (a, a + 1), (a * 3, 4)", "a = 1,\na,\na + 1,\na * 3,\n4"},
      {"(b = 2, (c = b * 5, c + 1))", "b = 2,\nc = b * 5,\nc + 1"},
      // The same merge wherever a sequence stands.
      {"define(f(x); 1, (2, x)), f(3)", "define(f(x);\n    1,\n    2,\n    x\n),\nf(3)"},
      {"define(h(x); x, (x + 1, (x + 2, x * 3))), h(2)",
       "define(h(x);\n    x,\n    x + 1,\n    x + 2,\n    x * 3\n),\nh(2)"},
      {"a[(0, (1, 2))] = 5, a[2]", "a[\n    0,\n    1,\n    2\n] = 5,\na[2]"},
      {"mod((1, (2, 7)); 4)", "mod(\n    1,\n    2,\n    7\n;4)"},
      {"define(g(n); n * 2), g((1, (2, 3)))", "define(g(n);n * 2),\ng(\n    1,\n    2,\n    3\n)"},
      {"s = 0, for(i = 0; i < 3; i += 1; s += i, (s *= 2, s -= 1)), s",
       "s = 0,\nfor(i = 0;i < 3;i += 1;\n    s += i,\n    s *= 2,\n    s -= 1\n),\ns"},
      {"n = 0, while(n < 5; n += 1, (n += 2, n -= 1)), n",
       "n = 0,\nwhile(n < 5;\n    n += 1,\n    n += 2,\n    n -= 1\n),\nn"},
      {"if(1 < 2; x = 1, (y = 2, z = 3); 0), x + y + z",
       "if(1 < 2;\n    x = 1,\n    y = 2,\n    z = 3\n;0),\nx + y + z"},
      {"1 + (2, (3, 4))", "1 + \n    (\n        2,\n        3,\n        4\n    )\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TParsedProgram first;
    ASSERT_TRUE(first.Parse(c.text)) << first.Parser.ErrorText;
    const std::string value = first.Run();
    EXPECT_EQ(value.rfind("Error", 0), std::string::npos) << value;
    TParsedProgram second;
    ASSERT_TRUE(second.Parse(first.Written())) << first.Written();
    EXPECT_EQ(second.Written(), c.merged);
    EXPECT_EQ(second.Run(), value);
    TParsedProgram third;
    ASSERT_TRUE(third.Parse(second.Written()));
    EXPECT_EQ(third.Written(), c.merged);
  }
}

// Constants the program text cannot spell as such (an edited constant, say) are written as text
// that evaluates to the same value.
TEST(RoundTrip, ConstantsWithoutADecimalFormReadBackAsTheSameValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    int kind;
    const char* shown;
  } cases[] = {
      {inf, TConstOperand::kDecimal, "+INF"},
      {-inf, TConstOperand::kDecimal, "-INF"},
      {inf, TConstOperand::kHex, "+INF"},
      {-inf, TConstOperand::kBinary, "-INF"},
      {nan, TConstOperand::kDecimal, "+NAN"},
      {-nan, TConstOperand::kDecimal, "-NAN"},
      {std::copysign(0.0, -1.0), TConstOperand::kDecimal, "-0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    TParsedProgram first;
    first.Parser.SetRootAtom(new TConstOperand(c.value, c.kind));
    ASSERT_EQ(first.Run(), c.shown);
    TParsedProgram second;
    ASSERT_TRUE(second.Parse(first.Written())) << second.Parser.ErrorText << "\n"
                                               << first.Written();
    EXPECT_EQ(second.Run(), c.shown) << first.Written();
  }
}
