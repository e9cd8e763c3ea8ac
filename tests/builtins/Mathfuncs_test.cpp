/*
 * Checks the math built-ins at two levels. ModRemainder and NextRandom are called directly, where
 * infinities, NaN, subnormals and signed zeros can be passed in exactly; the built-ins then run
 * through whole program texts, whose result line is compared as text. The random generator keeps
 * its state per thread, so tests that expect known draws make them on a newly started thread and
 * read the results after joining it.
 */
#include "builtins/Mathfuncs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "tests/builtins/BuiltinNode.h"
#include "tests/builtins/RunProgram.h"

namespace {
using namespace kxtest;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct ModCase {
  double a, b, expected;
};

TEST(ModRemainder, SpecialCasesInOrder) {
  const double tiny = std::ldexp(1.0, -1030);   // below 2^-1026: counts as zero
  const double small = std::ldexp(1.0, -1025);  // subnormal, but large enough to divide by
  // The order of the checks decides rows that fit two cases. A zero divisor wins over a NaN
  // dividend, so NaN mod 0 is 0, and an infinite divisor wins over an infinite dividend, so inf
  // mod inf gives the dividend back, while inf mod 3 is 0.
  const ModCase cases[] = {
      {7, 3, 1},
      {-7, 3, -1},
      {7, -3, 1},
      {-7, -3, -1},
      {5.5, 2, 1.5},
      {5, 0, 0},
      {5, -0.0, 0},
      {5, tiny, 0},
      {5, -tiny, 0},
      {kNaN, 0, 0},
      {5, kInf, 5},
      {-5, -kInf, -5},
      {kInf, kInf, kInf},
      {0, 3, 0},
      {tiny, 3, 0},
      {kInf, 3, 0},
      {-kInf, 3, 0},
      {kNaN, 3, 0},
      {3 * small, small, 0},
      {small * 2.5, small, small * 0.5},
      {1e17, 7, std::fmod(1e17, 7)},
  };
  for (const ModCase& c : cases) {
    // This comparison takes -0.0 as equal to 0 and NaN as equal to nothing, so the sign of a zero
    // result and the NaN result are checked separately below.
    EXPECT_EQ(ModRemainder(c.a, c.b), c.expected) << c.a << " mod " << c.b;
  }
  // A NaN divisor hands back the dividend itself.
  EXPECT_EQ(ModRemainder(5, kNaN), 5);
  EXPECT_TRUE(std::isnan(ModRemainder(kNaN, kNaN)));
  // The remainder keeps the sign of a, also when it is zero.
  EXPECT_TRUE(std::signbit(ModRemainder(-6, 3)));
  EXPECT_FALSE(std::signbit(ModRemainder(6, -3)));
}

// Draws advance the sequence of the calling thread, so this has to be called inside the thread
// under test.
std::vector<uint32_t> Draw(int n) {
  std::vector<uint32_t> values;
  for (int i = 0; i < n; ++i) values.push_back(NextRandom());
  return values;
}

TEST(NextRandom, EveryThreadStartsTheSameUnseededSequence) {
  const std::vector<uint32_t> expected = {346, 130, 10982, 1090, 11656, 7117};
  std::vector<uint32_t> first, second, continued;
  std::thread a([&] {
    first = Draw(6);
    continued = Draw(1);
  });
  // Joining before the second thread starts shows that it begins anew even after seven draws were
  // made elsewhere.
  a.join();
  std::thread b([&] { second = Draw(6); });
  b.join();
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, expected);
  // Draws on one thread go on where the last left off.
  EXPECT_NE(continued.front(), expected.front());
}

TEST(NextRandom, RandomDividesBy32767) {
  std::vector<double> values;
  std::thread t([&] {
    for (int i = 0; i < 3; ++i) {
      // A new program for each draw still continues the sequence, since the state belongs to the
      // thread.
      Program p(Call("random", {}));
      values.push_back(p.Run().Number);
    }
  });
  t.join();
  EXPECT_EQ(values, (std::vector<double>{346 / 32767.0, 130 / 32767.0, 10982 / 32767.0}));
}

TEST(SqrtNode, ReadsTheArgumentAfterItFailed) {
  // The failed argument leaves its slot at 0: no second message replaces the first.
  Program p(Call("sqrt", {Var("y")}));
  TReturnValue value = p.Run();
  EXPECT_EQ(ResultLine(p.Info, value), "Error: Variable y has no value");
}

// Operands are cut to their low 32 bits, NaN and infinity count as 0, and shift counts wrap at 32:
// shl(3;-1) shifts by 31 and leaves only the top bit, -2147483648. shr fills with zeros, so
// shr(-8;33) shifts 0xFFFFFFF8 by one to 0x7FFFFFFC, 2147483644.
TEST(MathPrograms, BitOperationsOn32BitPatterns) {
  ExpectResults({
      {"shl(1;31)", "-2147483648"},
      {"shl(1;32)", "1"},
      {"shl(3;-1)", "-2147483648"},
      {"shl(2.9;1)", "4"},
      {"shl(2^32+1;0)", "1"},
      {"shr(-1;1)", "2147483647"},
      {"shr(-8;0)", "-8"},
      {"shr(-8;33)", "2147483644"},
      {"and(-1;255)", "255"},
      {"and('12';'10')", "8"},
      {"and(2^32;1)", "0"},
      {"and(-2147483649;-1)", "2147483647"},
      {"or(0;-1)", "-1"},
      {"or(0/0;5)", "5"},
      {"xor(5;3)", "6"},
      {"xor(1/0;3)", "3"},
  });
}

// The x != x rows detect NaN, the one value unequal to itself.
TEST(MathPrograms, Functions) {
  ExpectResults({
      {"pi() - 3.141592653589793", "0"},
      {"arctan2(1;0) * 2 - pi()", "0"},
      {"arctan2(0;-1) - pi()", "0"},
      {"arctan2(-1;0)", "-1.5707963267949"},
      {"sin(0)", "0"},
      {"sin('abc')", "0"},
      {"cos(0)", "1"},
      {"tan(pi() / 4)", "1"},
      {"sinh(0) + cosh(0)", "1"},
      {"tanh(1000)", "1"},
      {"arcsin(1) * 2 - pi()", "0"},
      {"arccos(-1) - pi()", "0"},
      {"arctan(1) * 4 - pi()", "0"},
      {"x = arcsin(2), x != x", "1"},
      {"x = arccos(-1.5), x != x", "1"},
      {"exp(0)", "1"},
      {"exp(1000)", "+INF"},
      {"log(exp(2))", "2"},
      {"log(0)", "-INF"},
      {"x = log(-1), x != x", "1"},
      {"abs(-2.5)", "2.5"},
      {"abs('-3')", "3"},
      {"floor(-2.5)", "-3"},
      {"ceil(-2.5)", "-2"},
      {"floor(2) + ceil(2)", "4"},
      {"ceil(1/0)", "+INF"},
      {"SQRT(16) + Sqrt(16) + sqrt(16)", "12"},
  });
}

TEST(MathPrograms, SignAndMod) {
  ExpectResults({
      {"sig(-0.5)", "-1"},
      {"sig(7)", "1"},
      {"sig(0)", "0"},
      {"sig(0/0)", "0"},
      {"mod(7;3)", "1"},
      {"mod(-7;3)", "-1"},
      {"mod(7;-3)", "1"},
      {"mod(5.5;2)", "1.5"},
      {"mod(5;0)", "0"},
      {"mod(5;exp(1000))", "5"},
      {"mod(5;0/0)", "5"},
      {"mod(1/0;3)", "0"},
      {"mod('17';'5')", "2"},
  });
}

// NaN is refused with the same message as a negative number, and the error ends the run even when
// a later expression would give a value.
TEST(MathPrograms, SqrtRefusesNegativeAndNaN) {
  ExpectResults({
      {"sqrt(16)", "4"},
      {"sqrt('2.25')", "1.5"},
      {"sqrt(0)", "0"},
      {"sqrt(-1)", "Error: Sqrt: negative argument not allowed"},
      {"sqrt(0/0)", "Error: Sqrt: negative argument not allowed"},
      {"x = sqrt(-4), 5", "Error: Sqrt: negative argument not allowed"},
      {"sqrt(y)", "Error: Variable y has no value"},
  });
}

TEST(MathPrograms, RandomContinuesFromRunToRunOnOneThread) {
  std::vector<std::string> lines;
  std::thread worker([&] {
    TProgramRunner runner;
    lines.push_back(runner.Run("random()"));
    lines.push_back(runner.Run("random()"));
    // Fresh parsers do not restart the sequence either: this is the third draw, and multiplying by
    // 32767 undoes the division to show 10982.
    lines.push_back(RunProgram("random() * 32767"));
  });
  worker.join();
  EXPECT_EQ(lines, (std::vector<std::string>{"0.010559404278695", "0.00396740623187963", "10982"}));
}

}  // namespace
