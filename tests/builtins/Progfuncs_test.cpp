#include "builtins/Progfuncs.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "tests/builtins/BuiltinNode.h"
#include "tests/builtins/RunProgram.h"

namespace {
using namespace kxtest;

struct TreeCase {
  const char* what;
  std::function<TParserAtom*()> make;
  const char* expected;
};

// A break that lands while a loop's condition, step or body is evaluated must end the run as
// stopped, never as if the condition had been false.
TEST(LoopBreak, BreakInsideTheLoopEndsWithStopped) {
  const TreeCase cases[] = {
      {"while: in the condition",
       [] {
         return Call("while", {new TBreakNow, Num(5)});
       },
       "Error: Stopped"},
      {"while: in the body",
       [] {
         return Call("while", {Num(1), new TBreakNow});
       },
       "Error: Stopped"},
      {"for: in the start",
       [] {
         return Call("for", {new TBreakNow, Num(1), Num(1), Num(5)});
       },
       "Error: Stopped"},
      {"for: in the condition",
       [] {
         return Call("for",
                     {Op('=', Var("i"), Num(0)), new TBreakNow, Op('p', Var("i"), Num(1)), Num(5)});
       },
       "Error: Stopped"},
      {"for: in the step",
       [] {
         return Call("for", {Op('=', Var("i"), Num(0)), Num(1), new TBreakNow, Num(5)});
       },
       "Error: Stopped"},
      {"for: in the body",
       [] {
         return Call("for", {Num(0), Num(1), Num(1), new TBreakNow});
       },
       "Error: Stopped"},
      {"foreach: in the body",
       [] {
         return Seq({Op('=', Arr("a", Num(2)), Num(1)),
                     Call("foreach", {Var("i"), Arr("a", Nul()), new TBreakNow})});
       },
       "Error: Stopped"},
      {"a sequence as body reports first",
       [] {
         return Call("while", {Num(1), Seq({new TBreakNow, Num(1)})});
       },
       "Error: Breaked"},
  };
  for (const TreeCase& c : cases) {
    Program p(c.make());
    TReturnValue value = p.Run();
    EXPECT_EQ(ResultLine(p.Info, value), c.expected) << c.what;
  }
}

TEST(LoopBreak, ForeachStopsBeforeTheNextIndex) {
  Program p(Seq({Op('=', Arr("a", Num(2)), Num(1)),
                 Call("foreach", {Var("i"), Arr("a", Nul()), new TBreakNow})}));
  p.Run();
  EXPECT_EQ(p.Scalar("i")->Number, 0);
}

// Runs the program on a worker and presses the Break button from this thread once the counter
// shows the loop running; the result line of the run.
std::string RunAndBreak(Program& p, const std::atomic<int>& count) {
  TReturnValue value;
  std::thread worker([&] { value = p.Run(); });
  while (count.load() < 1000) std::this_thread::yield();
  p.Info.RequestBreak();
  worker.join();
  return ResultLine(p.Info, value);
}

// The Break button, pressed on another thread while an endless loop runs.
TEST(LoopBreak, BreakFromAnotherThread) {
  const std::function<TParserAtom*(std::atomic<int>*)> loops[] = {
      [](std::atomic<int>* n) {
        return Call("while", {Num(1), new TCounter(n)});
      },
      [](std::atomic<int>* n) {
        return Call("while", {new TCounter(n), Num(0)});
      },
      [](std::atomic<int>* n) {
        return Call("for", {Num(0), new TCounter(n), Num(0), Num(0)});
      },
      [](std::atomic<int>* n) {
        return Call("for", {Num(0), Num(1), new TCounter(n), Num(0)});
      },
  };
  for (const auto& make : loops) {
    std::atomic<int> count{0};
    Program p(make(&count));
    EXPECT_EQ(RunAndBreak(p, count), "Error: Stopped");
  }
}

// The same while the loop runs inside the index of defined: the break reaches the index.
TEST(LoopBreak, BreakFromAnotherThreadReachesTheIndexOfDefined) {
  std::atomic<int> count{0};
  // Bounded, so that a loop the break cannot reach ends the test instead of hanging it.
  Program p(Call("defined", {Arr("a", Call("while", {Op('<', new TCounter(&count), Num(2e8)), Num(0)}))}));
  EXPECT_EQ(RunAndBreak(p, count), "Error: Stopped");
  EXPECT_LT(count.load(), 2e8);
}

TEST(ForEachNode, FirstArgumentMustBeAVariableAndBecomesATarget) {
  EXPECT_THROW(delete Call("foreach", {Num(3), Arr("a", Nul()), Num(1)}), std::invalid_argument);
  TFunction* node = Call("foreach", {Var("i"), Arr("a", Nul()), Num(1)});
  EXPECT_TRUE(static_cast<TOperandBase*>(node->Args[0])->Target);
  delete node;
  node = Call("foreach", {Arr("x", Num(0)), Arr("a", Nul()), Num(1)});
  EXPECT_TRUE(static_cast<TOperandBase*>(node->Args[0])->Target);
  delete node;
}

TEST(ForEachNode, UnboundArrayFailsWithoutMessage) {
  std::unique_ptr<TFunction> node(Call("foreach", {Var("i"), Arr("a", Nul()), Num(1)}));
  TCalcInfo info;
  TReturnValue value;
  node->Evaluate(&info, &value);
  EXPECT_TRUE(info.Error);
  EXPECT_EQ(info.ErrorText, "");
}

TEST(ProgramControl, For) {
  ExpectResults({
      {"for(i=0;i<5;i+=1;i*2)", "8"},
      {"for(i=0;i<5;i+=1;i*2), i", "5"},
      {"for(i=0;0;i+=1;7)", "0"},
      {"n=0, for(i=0;0;n=1;n=2), n", "0"},
      {"for(i=0;i<1;i+=0.25;i)", "0.75"},
      {"n=0, for(i=0;if(i<1;0/0;0);i+=1;n+=1), n", "1"},
      {"s=0, for(i=1;i<=4;i+=1;s+=i)", "10"},
      {"for(i=0;i<3;i+=1;'x' + i)", "2"},
      {"for(i=0;i<3;i+=1;if(i==1;'one';'other')), 'done'", "done"},
      {"for(i=0;i<3;i+=1;y)", "Error: Variable y has no value"},
      {"for(i=0;i<3;y;1)", "Error: Variable y has no value"},
      {"for(i=0;y;i+=1;1)", "Error: Variable y has no value"},
  });
}

TEST(ProgramControl, While) {
  ExpectResults({
      {"while(0;5)", "0"},
      {"i=0, while(i<3;i+=1)", "3"},
      {"i=0, s='', while(i<3;i+=1, s=s+'X')", "XXX"},
      {"i=0, while(0.5-i;i+=0.5)", "0.5"},
      {"n=0, while(if(n<1;0/0;0);n+=1), n", "1"},
      {"while(y;1)", "Error: Variable y has no value"},
      {"i=0, while(i<3;i+=1, y)", "Error: Variable y has no value"},
  });
}

TEST(ProgramControl, If) {
  ExpectResults({
      {"if(0.5;1;2)", "2"},
      {"if(-0.5;1;2)", "2"},
      {"if(1.5;1;2)", "1"},
      {"if('1';'a';'b')", "a"},
      {"if('x';1;2)", "2"},
      {"if(0/0;1;2)", "2"},
      {"if(2^32;1;2)", "2"},
      {"if(2^32+1;1;2)", "1"},
      {"if(1;a=1;b=1), defined(b)", "0"},
      {"if(0;a=1;b=1), defined(a)", "0"},
      {"if(y;1;2)", "Error: Variable y has no value"},
      {"if(1;y;2)", "Error: Variable y has no value"},
  });
}

TEST(ProgramControl, ForEach) {
  ExpectResults({
      {"a[2]=5, foreach(i;a[];i)", "2"},
      {"a[2]=5, foreach(i;a[];0), i", "2"},
      {"a[0]=1, a[1]=2, a[2]=4, s=0, foreach(i;a[];s+=a[i])", "7"},
      {"foreach(i;a[];7)", "0"},
      {"foreach(i;a[];7), defined(i)", "0"},
      {"a[1]=1, n=0, foreach(i;a[5];n+=1)", "2"},
      {"a[1]=0, n=0, foreach(i;a[];a[i+5]=1, n+=1)", "2"},
      {"b[2]=0, foreach(a[];b[];0), a[0]", "2"},
      {"x=1, foreach(i;x;1)", "Error: ForEach: Second argument is not an array"},
      {"foreach(i;3;1)", "Error: ForEach: Second argument is not an array"},
      {"a[1]=0, foreach(i;a[];y)", "Error: Variable y has no value"},
  });
  EXPECT_EQ(RunProgram("foreach(3;a[];1)").rfind("Parse error: ", 0), 0u);
}

TEST(ProgramControl, DefinedNumberNotSleepDefine) {
  ExpectResults({
      {"defined(a)", "0"},
      {"a=42, defined(a)", "1"},
      {"a=42, if(defined(a);'hello';'you')", "hello"},
      {"defined(a[])", "1"},
      {"a[1]=0, defined(a[5])", "0"},
      {"a[1]=0, defined(a[1])", "1"},
      // A failing index makes the element undefined without failing the run.
      {"defined(a[x]), 5", "5"},
      {"defined(a[x])", "0"},
      {"defined(a[hex2dez(1)]) + defined(a[0])", "1"},
      {"defined(3)", "Error: arraymin: Variable expected"},
      {"x=1, defined(x+1)", "Error: arraymin: Variable expected"},
      {"number('12abc')", "12"},
      {"number('abc')", "0"},
      {"number('1')+number('2')", "3"},
      {"not(0)", "1"},
      {"not('0')", "1"},
      {"not(2)", "0"},
      {"not(0.1)", "0"},
      {"not(0/0)", "0"},
      {"sleep(0)", "1"},
      {"sleep(-5)", "1"},
      {"sleep(0/0)", "1"},
      {"sleep('2')", "1"},
      {"x=1, Define(sin(x);2)", "0"},
      {"x=1, DEFINE(x;y=3), defined(y)", "1"},
      {"define(f(x);2*x), f(5)", "10"},
  });
  EXPECT_EQ(RunProgram("DEFINE(f(x);2*x)").rfind("Parse error: ", 0), 0u);
}

// A built-in that requests a break when it is evaluated and gives 0, as a call whose work the
// break skipped would.
class TBreakProbe : public TBuiltin<0> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override {
    info->RequestBreak();
    result->SetNumber(0);
  }
};

// A node that fails just as the Break button is pressed on another thread.
class TBreakAndFailProbe : public TBuiltin<0> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue*) override {
    info->RequestBreak();
    info->SetError("Variable x has no value");
  }
};

TEST(ProgramControl, BreakInAConditionStopsTheRun) {
  TFunctionCreator<TBreakProbe> probe("breaknow", nullptr, "", nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
  TFunctionCreator<TBreakAndFailProbe> failing("breakfail", nullptr, "", nullptr, nullptr, nullptr,
                                               nullptr, nullptr);
  const ProgramCase cases[] = {
      {"while(breaknow();1)", "Error: Stopped"},
      {"for(i=0;breaknow();i+=1;1)", "Error: Stopped"},
      {"n=0, while(n<breaknow()+3;n+=1)", "Error: Stopped"},
      {"n=0, while(1;n+=1, breaknow()), n", "Error: Breaked"},
      // The index of defined runs in the run: its break is the run's.
      {"defined(a[breaknow()]), 7", "Error: Breaked"},
      {"defined(a[while(breaknow();1)]), 7", "Error: Stopped"},
      // The index's own failure makes the element undefined also while a break is pending: the
      // run ends as broken, not with the index's message.
      {"defined(a[breakfail()]), 7", "Error: Breaked"},
      {"while(1; defined(a[breakfail()]))", "Error: Stopped"},
  };
  for (const ProgramCase& c : cases) {
    TProgramRunner runner;
    runner.AddBuiltin(&probe);
    runner.AddBuiltin(&failing);
    EXPECT_EQ(runner.Run(c.program), c.expected) << c.program;
  }
}

}  // namespace
