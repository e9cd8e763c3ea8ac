#include "builtins/Mathfuncs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "tests/builtins/BuiltinNode.h"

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
    EXPECT_EQ(ModRemainder(c.a, c.b), c.expected) << c.a << " mod " << c.b;
  }
  // A NaN divisor hands back the dividend itself.
  EXPECT_EQ(ModRemainder(5, kNaN), 5);
  EXPECT_TRUE(std::isnan(ModRemainder(kNaN, kNaN)));
  // The remainder keeps the sign of a, also when it is zero.
  EXPECT_TRUE(std::signbit(ModRemainder(-6, 3)));
  EXPECT_FALSE(std::signbit(ModRemainder(6, -3)));
}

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

}  // namespace
