/*
 * Checks how while, for and foreach end when a break request arrives during evaluation, and what
 * foreach demands of its first two arguments. Trees are put together node by node instead of
 * parsed, so the break can sit in one chosen operand. A Program runs the tree, and its Info and
 * the returned value become one result line to compare. Tests that build a node without a Program
 * delete it themselves.
 */
#include "builtins/Progfuncs.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "tests/builtins/BuiltinNode.h"

namespace {
using namespace kxtest;

struct TreeCase {
  const char* what;
  // A builder instead of a finished tree, so the nodes exist only once their case runs.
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
         // Binds a first, because foreach over an unbound array fails with an empty message
         // instead of Stopped.
         return Seq({Op('=', Arr("a", Num(2)), Num(1)),
                     Call("foreach", {Var("i"), Arr("a", Nul()), new TBreakNow})});
       },
       "Error: Stopped"},
      {"a sequence as body reports first",
       [] {
         // The sequence notices the break before the loop does, so the text is Breaked and not
         // Stopped.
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
  // The body ran for index 0, and the break ended the loop before 1 was stored in i.
  EXPECT_EQ(p.Scalar("i")->Number, 0);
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
    TReturnValue value;
    std::thread worker([&] { value = p.Run(); });
    while (count.load() < 1000) std::this_thread::yield();
    // A thousand evaluations prove that the loop is under way, so the request lands inside it. The
    // worker writes value, which is therefore read only after join.
    p.Info.RequestBreak();
    worker.join();
    EXPECT_EQ(ResultLine(p.Info, value), "Error: Stopped");
  }
}

TEST(ForEachNode, FirstArgumentMustBeAVariableAndBecomesATarget) {
  // The delete runs only if Call returns a node, so nothing leaks should the exception fail to
  // come.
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
  // Nothing has assigned a in this bare TCalcInfo, so the error flag is the only sign of failure.
  node->Evaluate(&info, &value);
  EXPECT_TRUE(info.Error);
  EXPECT_EQ(info.ErrorText, "");
}

}  // namespace
