// Texts and arrays that values share instead of copying: the language still behaves as if every
// value were a copy of its own, and a recursion that passes a large value on ends at the guard,
// not after taking the machine's memory.
#include <gtest/gtest.h>

#include <string>

#include "interpreter/Operands.h"
#include "platform/Memorybudget.h"
#include "platform/Thread.h"
#include "tests/interpreter/ParsedProgram.h"
#include "tests/interpreter/RunDoubles.h"
#include "tests/platform/SmallBudget.h"

using namespace kxtest;

namespace {

// A text far beyond what a value holds inline; str pads 1 to the width with blanks.
const std::string kLong = "str(1; 100; 0)";
const std::string kLongValue = std::string(99, ' ') + "1";

struct TCase {
  std::string Program;
  std::string Result;
};

void RunCases(const TCase* cases, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    const TCase& c = cases[k];
    SCOPED_TRACE(c.Program);
    TParsedProgram p;
    ASSERT_TRUE(p.Parse(c.Program)) << p.Parser.ErrorText;
    EXPECT_EQ(p.Run(), c.Result);
  }
}

TEST(SharedValues, TextsBehaveAsCopies) {
  const TCase cases[] = {
      // A callee that changes its parameter leaves the caller's variable as it was.
      {"t = " + kLong + ", define(f(a); a += 'x', a = a + 'y', length(a)), f(t) * 1000 + length(t)",
       "102100"},
      {"t = " + kLong + ", define(f(a); replace(a; '1'; '2'), a), f(t), t", kLongValue},
      // An assignment, then a change of either side.
      {"a = " + kLong + ", b = a, b += 'x', a", kLongValue},
      {"a = " + kLong + ", b = a, b += 'x', b", kLongValue + "x"},
      {"a = " + kLong + ", b = a, a += 'x', b", kLongValue},
      {"a = " + kLong + ", b = a, replace(b; '1'; '2'), a", kLongValue},
      {"a = " + kLong + ", b = a, a = 5, b", kLongValue},
      // Appending a text to itself, shared or not.
      {"a = " + kLong + ", b = a, a += a, length(a) * 1000 + length(b)", "200100"},
      {"a = " + kLong + ", a += a, a", kLongValue + kLongValue},
      // The value a call gives back is not changed by later changes of the caller's variable.
      {"define(f(a); a), t = " + kLong + ", u = f(t), t += 'x', u", kLongValue},
      // Each activation gets its own parameter back after a deeper call changed its copy.
      {"define(f(a; n); if(n > 0; f(a + 'x'; n - 1), a += '!', a; a)), f(" + kLong + "; 3)",
       kLongValue + "!"},
      // A global text changed while a call holds it as its parameter.
      {"$t = " + kLong + ", define(f(a; n); if(n > 0; $t += 'y', f(a; n - 1); a)), f($t; 3)",
       kLongValue},
      {"$t = " + kLong + ", define(f(a; n); if(n > 0; $t += 'y', f(a; n - 1); a)), f($t; 3), $t",
       kLongValue + "yyy"},
      // A text that ended shorter than it was, then grew again.
      {"a = " + kLong + ", b = a, a = 'ab', a += 'c', b + a", kLongValue + "abc"},
  };
  RunCases(cases, std::size(cases));
}

// An assignment that appends to the variable's own text (s = s + x, s = concat(s; x), s += x)
// appends where the text lies when nothing else holds it, else joins it anew: either way as if
// the right side had been joined from copies. The right side may read the variable, change it
// or keep it elsewhere before the append; with the debugger window attached every node is
// evaluated on its own. Each program runs both ways.
TEST(SharedValues, AppendsToTheAssignedTextBehaveAsCopies) {
  const std::string alphabet = "'abcdefghijklmnopqrstuvwxyz'";
  const std::string a = "abcdefghijklmnopqrstuvwxyz";
  const TCase cases[] = {
      // Another variable keeps the text as it was.
      {"s = " + kLong + ", t = s, s = s + 'x', t", kLongValue},
      {"s = " + kLong + ", t = s, s = s + 'x', s", kLongValue + "x"},
      {"s = " + kLong + ", t = s, s = concat(s; 'x'), t + '|' + s",
       kLongValue + "|" + kLongValue + "x"},
      {"s = " + kLong + ", t = s, s = s + 'x' + 'y', t + '|' + s",
       kLongValue + "|" + kLongValue + "xy"},
      {"s = " + kLong + ", t = s, s += 'x', t + '|' + s", kLongValue + "|" + kLongValue + "x"},
      // The right side reads the variable.
      {"s = " + kLong + ", s = s + s, s", kLongValue + kLongValue},
      {"s = " + kLong + ", s = concat(s; s) + s, length(s)", "300"},
      // The right side changes the variable: the text read first is the one appended to.
      {"s = " + kLong + ", s = s + (s = 'q') + 'y', s", kLongValue + "qy"},
      {"s = " + kLong + ", s = s + (s = s + 'z', 'w'), s", kLongValue + "w"},
      {"s = " + kLong + ", s = concat(s; (s += 'z', 'w')), s", kLongValue + "w"},
      {"$s = " + kLong + ", define(g(); $s = $s + 'z', 'w'), $s = $s + g(), $s", kLongValue + "w"},
      {"$s = " + kLong + ", define(g(); $s = 5, 'w'), $s = $s + g(), $s", kLongValue + "w"},
      {"$s = " + kLong + ", define(g(); t = $s, 'w'), $s = $s + g() + 'v', $s", kLongValue + "wv"},
      // The same assignment again inside its own right side.
      {"$s = " + kLong + ", define(f(n); $s = $s + if(n > 0; f(n - 1); 'x')), f(2), length($s)",
       "301"},
      // A number among the pieces: + adds the numbers from there on, concat joins its text.
      {"s = " + kLong + ", s = s + 5", "6"},
      {"s = " + kLong + ", s = s + 'x' + 5 + 'y', s", "6"},
      {"s = " + kLong + ", s = concat(s; 5) + 7", "22"},
      {"s = " + kLong + ", s = concat(s; 5), s", kLongValue + "5"},
      {"s = " + kLong + ", s = 1 + s + 'x'", "2"},
      // A loop that builds a line, and its value.
      {"s = " + kLong + ", for(i = 0; i < 3; i += 1; s = s + str(i; 1; 0) + ' ')",
       kLongValue + "0 1 2 "},
      // Each activation appends to its own parameter, which shares the caller's text.
      {"define(f(t; n); t = t + str(n; 1; 0), if(n > 0; f(t; n - 1) + '|' + t; t)), f(" + alphabet +
           "; 2)",
       a + "210|" + a + "21|" + a + "2"},
      {"define(f(t; n); if(n == 0; t; f(t = t + str(n; 1; 0); n - 1) + '|' + t)), f(" + alphabet +
           "; 2)",
       a + "21|" + a + "21|" + a + "2"},
      // A short text grows past what a value holds inline.
      {"s = 'ab', for(i = 0; i < 20; i += 1; s = s + '1'), s", "ab" + std::string(20, '1')},
  };
  RunCases(cases, std::size(cases));
  kxtest::FakeDebugger debugger;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Program + " (debugger attached)");
    TParsedProgram p;
    ASSERT_TRUE(p.Parse(c.Program)) << p.Parser.ErrorText;
    p.Info.SetDebugForm(&debugger);
    EXPECT_EQ(p.Run(), c.Result);
  }
}

TEST(SharedValues, ArrayParametersAreCopiedInAndBack) {
  const TCase cases[] = {
      {"define(f(v[]); v[0] = 5), a[0] = 1, f(a[]), a[0]", "5"},
      // While the call runs, the caller's array keeps its content.
      {"define(g(v[]); v[0] = 7, $a[0]), $a[0] = 1, g($a[]) * 10 + $a[0]", "17"},
      // A store under the global name meanwhile is overwritten by the copy back.
      {"define(g(v[]); $a[0] = 9, v[1] = 2), $a[0] = 1, g($a[]), $a[0] * 10 + $a[1]", "12"},
      // A parameter passed on to a recursive call: each level sees what the deeper one did.
      {"define(f(v[]; n); if(n > 0; v[n] = n, f(v[]; n - 1), v[0] += 1; 0)), a[0] = 0, "
       "f(a[]; 3), a[0] * 1000 + a[1] + a[2] * 10 + a[3] * 100",
       "3321"},
      // A local array passed on: the copy back replaces it after the caller's values return.
      {"define(f(v[]; n); w[0] = n, if(n > 0; f(w[]; n - 1), w[0] + v[0] * 10; v[0])), a[0] = 9, "
       "f(a[]; 2)",
       "92"},
      // The same array given to two parameters: both copies, the last one written back wins.
      {"define(f(v[]; w[]; n); if(n > 0; v[0] = 1, w[0] = 2, f(v[]; v[]; n - 1); 0)), a[0] = 0, "
       "f(a[]; a[]; 2), a[0]",
       "2"},
      // A later argument that reads or writes the array passed on: the callee gets the array as
      // it was before that argument.
      {"define(f(v[]; x; n); if(n > 0; f(v[]; v[0] = 5; n - 1); v[0] * 10 + x)), a[0] = 1, "
       "f(a[]; 0; 1)",
       "15"},
      {"define(f(v[]; x; n); if(n > 0; f(v[]; v[0] + 1; n - 1); v[0] * 10 + x)), a[0] = 3, "
       "f(a[]; 0; 1)",
       "34"},
      {"define(f(v[]; x; n); if(n > 0; f(v[]; f(v[]; 7; 0); n - 1); v[0] * 10 + x)), a[0] = 3, "
       "f(a[]; 0; 1)",
       "67"},
      {"define(f(v[]; w[]; n); if(n > 0; v[0] = v[0] + 1, w[0] = w[0] + 10, f(w[]; v[]; n - 1); "
       "0)), a[0] = 0, f(a[]; a[]; 3), a[0]",
       "21"},
  };
  RunCases(cases, std::size(cases));
}

// A recursive call that fails at a later argument has handed nothing over: the array it would have
// passed keeps its content, and the copy back gives it to the caller.
TEST(SharedValues, AFailedArgumentLeavesTheArrayToPass) {
  TParsedProgram p;
  ASSERT_TRUE(p.Parse("define(f(v[]; x); v[1] = 2, if(x; f(v[]; y); 0)), a[0] = 4, f(a[]; 1)"));
  EXPECT_EQ(p.Run(), "Error: Variable y has no value");
  auto* a = dynamic_cast<TArrayEntry*>(p.Parser.Vars.FindVariable("a", VarArray));
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->Length, 2);
  EXPECT_EQ(a->Data[0], 4);
  EXPECT_EQ(a->Data[1], 2);
}

// A recursion without end that passes a large value on to every level ends at the recursion
// guard on the worker's stack, under a budget far smaller than a copy per level would take, and
// gives back every byte it held; one that makes a new large value on every level ends at the
// guard too, once the run has taken more than deep calls may (every call counts as deep here),
// before the budget.
TEST(SharedValues, RunawayRecursionWithALargeValueEndsAtTheGuard) {
  const char* programs[] = {
      "define(f(a); f(a)), f(1)",
      "define(f(a); f(a)), f(str(1; 1e6; 0))",
      "define(f(v[]); f(v[])), a[999999] = 1, f(a[])",
      "define(f(a; v[]); f(a; v[])), a[999999] = 1, f(str(1; 1e6; 0); a[])",
      "define(f(v[]); f($a[])), $a[999999] = 1, f($a[])",
      "define(f(a); f(a + '')), f(str(1; 1e6; 0))",
  };
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    const int64_t before = platform::ChargedMemory();
    TParsedProgram p;
    ASSERT_TRUE(p.Parse(program)) << p.Parser.ErrorText;
    p.Info.DeepCallStack = 0;
    p.Info.MaxDeepMemory = int64_t{16} << 20;
    std::string result;
    {
      TSmallBudget budget(64 * kMiB);
      result = p.RunOnWorker();
    }
    EXPECT_EQ(result, "Error: Functioncall: recursion too deep");
    p.Parser.Clear();
    EXPECT_EQ(platform::ChargedMemory(), before);
  }
}

}  // namespace
