#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "interpreter/Operands.h"
#include "platform/Memorybudget.h"
#include "platform/Thread.h"
#include "tests/interpreter/ParsedProgram.h"
#include "tests/platform/Resident.h"
#include "tests/platform/SmallBudget.h"

using namespace kxtest;

namespace {

class FunctionTableTest : public ::testing::Test, private TInterpreterReady {
 protected:
  std::list<TVarEntryBase*> globals;
  TParser parser{&globals};
  TGlobalFuncHandler table;

  std::unique_ptr<TFunctionDef> Def(const std::string& name) {
    return std::make_unique<TFunctionDef>(name, &parser, &table);
  }
};

TEST_F(FunctionTableTest, FindIsExact) {
  auto upper = Def("Sq");
  table.AddFunction(upper.get());
  EXPECT_EQ(table.FindUserFunction("Sq"), upper.get());
  EXPECT_EQ(table.FindUserFunction("sq"), nullptr);
  EXPECT_EQ(table.FindUserFunction("Sq "), nullptr);
  EXPECT_EQ(upper->Owner, &table);
}

TEST_F(FunctionTableTest, AddingTwiceChangesNothing) {
  auto f = Def("f");
  table.AddFunction(f.get());
  table.AddFunction(f.get());
  EXPECT_EQ(table.Functions.size(), 1u);
}

TEST_F(FunctionTableTest, RemovingOneDefinitionLeavesTheNameToAnother) {
  struct Case {
    const char* what;
    bool removeNewerFirst;
  };
  for (const Case c : {Case{"older removed", false}, Case{"newer removed", true}}) {
    SCOPED_TRACE(c.what);
    auto older = Def("f");
    auto newer = Def("f");
    table.AddFunction(older.get());
    table.AddFunction(newer.get());
    EXPECT_EQ(table.FindUserFunction("f"), newer.get());
    TFunctionDef* first = c.removeNewerFirst ? newer.get() : older.get();
    TFunctionDef* second = c.removeNewerFirst ? older.get() : newer.get();
    table.RemoveFunction(first);
    EXPECT_EQ(table.FindUserFunction("f"), second);
    table.RemoveFunction(first);  // not registered any more: nothing happens
    EXPECT_EQ(table.FindUserFunction("f"), second);
    table.RemoveFunction(second);
    EXPECT_EQ(table.FindUserFunction("f"), nullptr);
    EXPECT_TRUE(table.Functions.empty());
  }
}

TEST_F(FunctionTableTest, RemovingTheLastOfSeveralGivesTheNameToTheMostRecentLeft) {
  auto a = Def("f");
  auto b = Def("f");
  auto c = Def("f");
  auto other = Def("g");
  for (TFunctionDef* d : {a.get(), b.get(), other.get(), c.get()}) table.AddFunction(d);
  table.RemoveFunction(c.get());
  EXPECT_EQ(table.FindUserFunction("f"), b.get());
  EXPECT_EQ(table.FindUserFunction("g"), other.get());
}

TEST_F(FunctionTableTest, MovingToAnotherTable) {
  auto f = Def("f");
  table.AddFunction(f.get());
  {
    TGlobalFuncHandler second;
    second.AddFunction(f.get());
    EXPECT_EQ(table.FindUserFunction("f"), nullptr);
    EXPECT_EQ(second.FindUserFunction("f"), f.get());
    EXPECT_EQ(f->Owner, &second);
  }
  // The table's end leaves the definition alive and unregistered.
  EXPECT_EQ(f->Owner, nullptr);
  EXPECT_TRUE(table.Functions.empty());
}

TEST_F(FunctionTableTest, DefinitionLeavesItsTableWhenDeleted) {
  auto f = Def("f");
  table.AddFunction(f.get());
  f.reset();
  EXPECT_EQ(table.FindUserFunction("f"), nullptr);
  EXPECT_TRUE(table.Functions.empty());
}

TEST_F(FunctionTableTest, RenamingMovesTheNameAndGivesTheOldOneBack) {
  auto older = Def("f");
  auto newer = Def("f");
  auto h = Def("h");
  for (TFunctionDef* d : {older.get(), newer.get(), h.get()}) table.AddFunction(d);

  table.RenameFunction(newer.get(), "g");
  EXPECT_EQ(table.FindUserFunction("f"), older.get());
  EXPECT_EQ(table.FindUserFunction("g"), newer.get());
  // A definition the name does not point to keeps the name's holder as it is.
  table.RenameFunction(older.get(), "h");
  EXPECT_EQ(table.FindUserFunction("f"), nullptr);
  EXPECT_EQ(table.FindUserFunction("h"), older.get());
  EXPECT_EQ(table.Functions.size(), 3u);
  EXPECT_EQ(older->Owner, &table);
  // Removing the renamed definition gives its new name back to the one that had it first.
  table.RemoveFunction(older.get());
  EXPECT_EQ(table.FindUserFunction("h"), h.get());
}

TEST_F(FunctionTableTest, RenamingADefinitionOfNoTableOnlyRenamesIt) {
  auto f = Def("f");
  table.AddFunction(f.get());
  auto loose = Def("NewFunc");
  table.RenameFunction(loose.get(), "f");
  EXPECT_EQ(loose->Name, "f");
  EXPECT_EQ(loose->Owner, nullptr);
  EXPECT_EQ(table.FindUserFunction("f"), f.get());
  EXPECT_EQ(table.Functions.size(), 1u);
}

TEST(UserFunctionTable, ARenamedDefinitionLeavesNoNameBehindWhenTheTextIsParsedAgain) {
  TParsedProgram p;
  ASSERT_TRUE(p.Parse("define(f(x); x*2), f(3)"));
  TFunctionDef* def = p.Parser.FuncHandler->FindUserFunction("f");
  ASSERT_NE(def, nullptr);
  p.Parser.FuncHandler->RenameFunction(def, "g");
  ASSERT_TRUE(p.Parse("define(g(x); x*2), g(3)"));
  // The old definition is gone with the old tree; neither name may still point to it.
  EXPECT_EQ(p.Parser.FuncHandler->FindUserFunction("f"), nullptr);
  ASSERT_NE(p.Parser.FuncHandler->FindUserFunction("g"), nullptr);
  EXPECT_EQ(p.Parser.FuncHandler->Functions.size(), 1u);
  EXPECT_EQ(p.Run(), "6");
}

// The main window's two parsers: the page shares the Global parser's table.
class SharedTableTest : public ::testing::Test, private TInterpreterReady {
 protected:
  SharedTableTest() {
    page.SetGlobalFuncHandler(global.FuncHandler);
    global.DisableSingleStep();
  }
  std::list<TVarEntryBase*> globals;
  TParser global{&globals};
  TParser page{&globals};
  TCalcInfo info;

  bool Parse(TParser& parser, const std::string& text) {
    parser.SetText(text);
    return parser.ParseText(nullptr, nullptr);
  }
  std::string Run() {
    global.BindVariables();
    page.BindVariables();
    info.ResetRun();
    TReturnValue v = global.Calculate(&info);
    if (!info.Error) v = page.Calculate(&info);
    return info.Error ? "Error: " + info.ErrorText : v.GetString();
  }
};

TEST_F(SharedTableTest, PageDroppingItsOwnDefinitionFallsBackToGlobal) {
  ASSERT_TRUE(Parse(global, "define(f(x); x + 100)"));
  ASSERT_TRUE(Parse(page, "define(f(x); x), f(1)"));
  EXPECT_EQ(Run(), "1");
  // Editing the page drops its f; the Global program's f must be callable again.
  ASSERT_TRUE(Parse(page, "f(1)")) << page.ErrorText;
  EXPECT_EQ(Run(), "101");
}

TEST_F(SharedTableTest, GlobalFunctionsAndVariablesReachThePage) {
  ASSERT_TRUE(Parse(global, "$base = 10, define(add(x); x + $base)"));
  ASSERT_TRUE(Parse(page, "add(5) + $base"));
  EXPECT_EQ(Run(), "25");
  // A new Global program drops add(); the page holds calls of it and is parsed again, as the main
  // window does.
  ASSERT_TRUE(Parse(global, "$n = 0, x"));
  ASSERT_TRUE(Parse(page, "1"));
  EXPECT_EQ(Run(), "Error: Variable x has no value");
}

TEST_F(SharedTableTest, CallsBeforeTheDefinitionAreUnknown) {
  EXPECT_FALSE(Parse(page, "f(1), define(f(x); x)"));
  EXPECT_EQ(page.ErrorText, "Unknown function");
  EXPECT_FALSE(Parse(page, "define(a(n); b(n)), define(b(n); a(n))"));
  EXPECT_EQ(page.ErrorText, "Unknown function");
  // A definition whose body failed is taken out again, and so is one before a later failure.
  EXPECT_FALSE(Parse(page, "define(f(x); x +)"));
  EXPECT_EQ(page.FuncHandler->FindUserFunction("f"), nullptr);
  EXPECT_FALSE(Parse(page, "define(f(x); x), 1 +"));
  EXPECT_EQ(page.FuncHandler->FindUserFunction("f"), nullptr);
  EXPECT_TRUE(page.FuncHandler->Functions.empty());
}

TEST(UserFunctionText, WrittenBack) {
  const std::pair<const char*, const char*> cases[] = {
      {"define(sq(x); x*x)", "define(sq(x);x * x)"},
      {"define(f(n; a[]); a[0] = n)", "define(f(n;a[]);a[0] = n)"},
      {"define(f(); 1)", "define(f();1)"},
      {"define(f(x); y = x * 2, y + 1)", "define(f(x);\n    y = x * 2,\n    y + 1\n)"},
      {"define(f(x); x), f(2) * 3", "define(f(x);x),\nf(2) * 3"},
      {"define(\"my f\"(\"a b\"); 1)", "define(\"my f\"(\"a b\");1)"},
  };
  for (const auto& [text, written] : cases) {
    SCOPED_TRACE(text);
    TParsedProgram p;
    ASSERT_TRUE(p.Parse(text)) << p.Parser.ErrorText;
    EXPECT_EQ(p.Written(), written);
    // The written text reads back into the same program.
    ASSERT_TRUE(p.Parse(p.Written())) << p.Parser.ErrorText;
    EXPECT_EQ(p.Written(), written);
  }
}

TEST(UserFunctionText, EmptyBodyIsWrittenAsNul) {
  TParsedProgram p;
  TFunctionDef def("f", &p.Parser, p.Parser.FuncHandler);
  def.Params.push_back(new TVarEntry("x"));
  def.MakeCreator();
  std::string text;
  def.CodeText(text, 0, -1);
  EXPECT_EQ(text, "define(f(x);nul)");
  TAtomHierarchy* tree = def.BuildHierarchy();
  ASSERT_EQ(tree->Children.size(), 1u);
  EXPECT_EQ(tree->Children.front(), nullptr);
  delete tree;
}

TEST(UserFunctionNodes, HierarchyCreatorAndBinding) {
  TParsedProgram p;
  ASSERT_TRUE(p.Parse("define(f(n; a[]); t = n, a[0] = t), f(1; v[])"));
  auto* seq = dynamic_cast<TFunction*>(p.Parser.RootAtom);
  ASSERT_NE(seq, nullptr);
  auto* def = dynamic_cast<TFunctionDef*>(seq->Args[0]);
  auto* call = dynamic_cast<TFunctionCall*>(seq->Args[1]);
  ASSERT_NE(def, nullptr);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->Definition, def);
  EXPECT_STREQ(call->Name, "f");
  EXPECT_EQ(call->Creator, def->Creator);
  ASSERT_EQ(def->Creator->ArgCount, 2);
  EXPECT_STREQ(def->Creator->ArgNames[1], "a[]");
  EXPECT_STREQ(def->Creator->ArgKinds, "na");

  std::unique_ptr<TAtomHierarchy> defTree(def->BuildHierarchy());
  ASSERT_EQ(defTree->Children.size(), 1u);
  EXPECT_EQ(defTree->Children.front()->Atom, def->Body->RootAtom);
  std::unique_ptr<TAtomHierarchy> callTree(call->BuildHierarchy());
  EXPECT_EQ(callTree->Children.size(), 2u);  // the arguments, not the body

  // Bound: the parameters stand first in the body's table, the last one first, then the locals.
  p.Parser.BindVariables();
  const std::list<TVarEntryBase*>& entries = def->Body->Vars.Entries;
  ASSERT_EQ(entries.size(), 3u);
  auto it = entries.begin();
  EXPECT_EQ(*it++, def->Params.back());
  EXPECT_EQ(*it++, def->Params.front());
  EXPECT_EQ((*it)->Name, "t");
  EXPECT_EQ(p.Run(), "1");
  // Binding again keeps the parameters and makes new locals.
  p.Parser.BindVariables();
  EXPECT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries.front(), def->Params.back());
}

TEST(UserFunctionNodes, CloneRegistersTheCopyAndCallsFollowTheTargetTable) {
  TParsedProgram p;
  ASSERT_TRUE(p.Parse("define(fac(n); if(n <= 1; 1; n * fac(n - 1))), fac(5)"));
  TParsedProgram copy;
  copy.Parser.SetRootAtom(p.Parser.RootAtom->Clone(copy.Parser.FuncHandler));
  TFunctionDef* cloned = copy.Parser.FuncHandler->FindUserFunction("fac");
  ASSERT_NE(cloned, nullptr);
  EXPECT_NE(cloned, p.Parser.FuncHandler->FindUserFunction("fac"));
  auto* seq = dynamic_cast<TFunction*>(copy.Parser.RootAtom);
  auto* call = dynamic_cast<TFunctionCall*>(seq->Args[1]);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->Definition, cloned);
  EXPECT_EQ(copy.Written(), p.Written());
  EXPECT_EQ(copy.Run(), "120");

  // Cloned into the table that holds it, the copy takes the name, but the recursive call in its
  // body was cloned while the original held it; deleting the copy gives the name back.
  auto* original =
      dynamic_cast<TFunctionDef*>(dynamic_cast<TFunction*>(p.Parser.RootAtom)->Args[0]);
  ASSERT_NE(original, nullptr);
  std::unique_ptr<TParserAtom> twin(original->Clone(p.Parser.FuncHandler));
  auto* twinDef = dynamic_cast<TFunctionDef*>(twin.get());
  EXPECT_EQ(p.Parser.FuncHandler->FindUserFunction("fac"), twinDef);
  auto* twinIf = dynamic_cast<TFunction*>(twinDef->Body->RootAtom);
  auto* twinProduct = dynamic_cast<TFunction*>(twinIf->Args[2]);
  auto* innerCall = dynamic_cast<TFunctionCall*>(twinProduct->Args[1]);
  ASSERT_NE(innerCall, nullptr);
  EXPECT_EQ(innerCall->Definition, original);
  twin.reset();
  EXPECT_EQ(p.Parser.FuncHandler->FindUserFunction("fac"), original);

  // A call cloned into a table that lacks its function keeps its definition.
  TParsedProgram empty;
  std::unique_ptr<TParserAtom> lone(call->Clone(empty.Parser.FuncHandler));
  EXPECT_EQ(dynamic_cast<TFunctionCall*>(lone.get())->Definition, cloned);
}

// Whether every parameter of def holds what it held before the outermost call, nothing: each
// activation gave its caller's values back, on the way out of an error too.
bool ParamsHoldNothing(TFunctionDef* def) {
  for (TVarEntryBase* param : def->Params) {
    if (auto* scalar = dynamic_cast<TVarEntry*>(param)) {
      if (scalar->HasValue || scalar->IsString || !scalar->Text.empty()) return false;
    } else if (auto* array = dynamic_cast<TArrayEntry*>(param); array->Data != nullptr) {
      return false;
    }
  }
  return true;
}

TEST(UserFunctionRun, RecursionGuardStopsBeforeTheStackRunsOut) {
  TParsedProgram p;
  ASSERT_TRUE(p.Parse("$depth = 0, define(f(n); $depth += 1, f(n + 1)), f(1)"));
  EXPECT_EQ(p.Run(), "Error: Functioncall: recursion too deep");
  auto* seq = dynamic_cast<TFunction*>(p.Parser.RootAtom);
  auto* def = dynamic_cast<TFunctionDef*>(seq->Args[1]);
  ASSERT_NE(def, nullptr);
  EXPECT_TRUE(ParamsHoldNothing(def));  // every activation restored its frame
  EXPECT_GT(p.GlobalNumber("$depth"), 100);
}

// A body whose own tree is thousands of levels deep takes that much stack on every call: the
// guard leaves room for it, in every build, and the recursion ends with the error.
TEST(UserFunctionRun, RecursionGuardLeavesRoomForADeepBody) {
  std::string chain;
  for (int i = 0; i < 9975; ++i) chain += "+1";
  TParsedProgram p;
  ASSERT_TRUE(p.Parse("define(f(n); if(n <= 0; 0; f(n - 1)" + chain + ")), f(1000000)"))
      << p.Parser.ErrorText;
  auto runWithStack = [&p](size_t stack) {
    std::string result;
    platform::LargeStackThread worker(stack, [&] { result = p.Run(); });
    worker.Resume();
    worker.Join();
    return result;
  };
  // The first call finds little more than the plain reserve left: the body must not start.
  EXPECT_EQ(runWithStack(kCallStackReserve + (256u << 10)),
            "Error: Functioncall: recursion too deep");
  EXPECT_EQ(runWithStack(size_t{512} << 20), "Error: Functioncall: recursion too deep");
  // A shallow recursion of the same body finishes.
  ASSERT_TRUE(p.Parse("define(f(n); if(n <= 0; 0; f(n - 1)" + chain + ")), f(3)"));
  EXPECT_EQ(runWithStack(size_t{512} << 20), "29925");
}

// A runaway recursion ends at the bound on its stack, or at the bound on the memory it takes once
// deep, whatever it passes on and however it holds what it makes: in a saved frame, a global or an
// operator's temporary, shared with another value when the frame is saved or not. A value shared
// by the levels costs nothing there, and a legitimate deep recursion runs. Under a budget the
// runaways would fill long before the stack bound.
TEST(UserFunctionRun, RecursionEndsAtTheStackAndDeepMemoryBounds) {
  const std::string tooDeep = "Error: Functioncall: recursion too deep";
  constexpr size_t kEveryCall = 0;  // every call counts as deep
  const struct {
    const char* program;
    size_t maxStack, deepStack;
    int64_t maxDeepMemory;
    std::string result;
    double levelsFrom, levelsTo;  // how deep $d went
  } cases[] = {
      // A mebibyte of stack holds a few thousand levels of a small function (fewer with a
      // sanitizer's larger frames), far from the worker's half a gibibyte.
      {"$d = 0, define(f(n); $d += 1, f(n + 1)), f(1)", kMiB, kDeepCallStack, kMaxDeepMemory,
       tooDeep, 100, 20000},
      // A new text of 100 kB on every level: a handful of levels fill a 1 MiB bound.
      {"$d = 0, define(f(a); $d += 1, f(a + '')), f(str(1; 1e5; 0))", kMaxCallStack, kEveryCall,
       kMiB, tooDeep, 10, 14},
      // The same for new texts that another value shares when the frame saves them: appended to
      // in place, copied to a local or a global, passed twice, or held by an operator while the
      // call runs.
      {"$d = 0, define(f(a); $d += 1, a += 'x', f(a)), f(str(1; 1e5; 0))", kMaxCallStack,
       kEveryCall, kMiB, tooDeep, 10, 14},
      {"$d = 0, define(f(a); $d += 1, b = a + 'x', f(b)), f(str(1; 1e5; 0))", kMaxCallStack,
       kEveryCall, kMiB, tooDeep, 10, 14},
      {"$d = 0, define(f(a); $d += 1, (a + 'x') + f(a)), f(str(1; 1e5; 0))", kMaxCallStack,
       kEveryCall, kMiB, tooDeep, 10, 14},
      {"$d = 0, define(f(a; b); $d += 1, f(a + ''; a)), f(str(1; 1e5; 0); 0)", kMaxCallStack,
       kEveryCall, kMiB, tooDeep, 10, 14},
      {"$d = 0, define(f(a); $d += 1, $g = a, f(a + '')), f(str(1; 1e5; 0))", kMaxCallStack,
       kEveryCall, kMiB, tooDeep, 10, 14},
      // A copy of a global array of 800 kB on every level.
      {"$d = 0, define(f(v[]); $d += 1, f($a[])), $a[99999] = 1, f($a[])", kMaxCallStack,
       kEveryCall, kMiB, tooDeep, 2, 3},
      // Holding much deep down and calling on a few levels is no runaway: 2 MB made on the 31st
      // level, then a helper that calls itself three times.
      {"$d = 0, define(h(k; x); if(k == 0; x; h(k - 1; x))), "
       "define(r(n); $d += 1, if(n == 0; s = str(1; 2e6; 0), h(3; length(s)); r(n - 1))), r(30)",
       kMaxCallStack, kEveryCall, kMiB, "2000000", 31, 31},
      // One text of 1 MB passed on is shared: 1000 levels of it take nothing more.
      {"$d = 0, define(f(n; a); $d += 1, if(n == 0; length(a); f(n - 1; a))), "
       "f(1000; str(1; 1e6; 0))",
       kMaxCallStack, kEveryCall, kMiB, "1000000", 1001, 1001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const int64_t before = platform::ChargedMemory();
    TParsedProgram p;
    ASSERT_TRUE(p.Parse(c.program)) << p.Parser.ErrorText;
    p.Info.MaxCallStack = c.maxStack;
    p.Info.DeepCallStack = c.deepStack;
    p.Info.MaxDeepMemory = c.maxDeepMemory;
    {
      TSmallBudget budget(64 * kMiB);
      EXPECT_EQ(p.RunOnWorker(), c.result);
    }
    EXPECT_GE(p.GlobalNumber("$d"), c.levelsFrom);
    EXPECT_LE(p.GlobalNumber("$d"), c.levelsTo);
    // Everything the levels held is given back, on the way out of an error too.
    p.Parser.Clear();
    EXPECT_EQ(platform::ChargedMemory(), before);
  }
}

// A legitimate deep recursion runs under the default bounds: 10^4 levels with a text a character
// longer than its caller's each hold 80 MB of text together, as long as no text keeps a block
// larger than it needs (std::string's a + b keeps about twice its length); the same with the
// text appended to, which copies the caller's text first.
TEST(UserFunctionRun, DeepRecursionWithKilobytesOnEveryLevelRuns) {
  const struct {
    const char* program;
    const char* result;
  } cases[] = {
      {"define(g(n; t); if(n == 0; length(t); g(n - 1; t + 'x'))), g(10000; str(1; 3000; 0))",
       "13000"},
      {"define(g(n; t); t += 'x', if(n == 0; length(t); g(n - 1; t))), g(10000; str(1; 3000; 0))",
       "13001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    TParsedProgram p;
    ASSERT_TRUE(p.Parse(c.program));
    EXPECT_EQ(p.RunOnWorker(), c.result);
  }
}

// What a recursion is charged is what it took itself once its calls became deep, never what its
// callers hold: each program runs, or ends as a runaway, alike as it stands and wrapped in a user
// function that takes memory before it calls. A runaway ends however fast its texts grow, at the
// bound on deep memory and not at the budget. The bound is 1 MiB here, the budget 64 MiB, but for
// the texts that grow fastest, which run under the default bound within a budget of 1 GiB.
TEST(UserFunctionRun, WrappingAProgramInAFunctionChangesNotWhetherItRuns) {
  const std::string tooDeep = "Error: Functioncall: recursion too deep";
  constexpr int64_t kBound = int64_t{1} << 20;
  constexpr uint64_t kBudget = 64 * kMiB;
  // Thirty nested built-ins: a call of h inside is deep below a wrapper's frame.
  const auto nested = [](const std::string& term) {
    std::string text = term;
    for (int i = 0; i < 30; ++i) text = "abs(" + text + ")";
    return text;
  };
  const std::string deepCallFirst =
      nested("h()") + ", big = 'x', for(i = 0; i < 21; i += 1; big += big)";
  const std::string deepCallsAfter =
      nested("h() + " + nested("0 * length(big2 = big + big) + h()"));
  const struct {
    const char* defs;
    const char* before;  // what the program takes before the recursion (a wrapper's locals)
    const char* call;
    std::string result;
    int64_t bound = kBound;
    uint64_t budget = kBudget;
  } cases[] = {
      // Kilobytes on each of a thousand levels, after a text of 800 kB.
      {"define(g(n; t); if(n == 0; length(t); g(n - 1; t + 'x')))",
       "pad = strzero(0; 4e5; 0), pad += pad", "g(1000; str(1; 300; 0))", "1300"},
      // After an array of 1.2 MB.
      {"define(g(n; t); if(n == 0; 0; 1 + g(n - 1; t + '')))", "x[1.5e5] = 1",
       "g(1000; str(1; 200; 0))", "1000"},
      // A helper of 30 levels, called between stores that grow an array.
      {"define(rep(k); if(k == 0; 1; 1 + rep(k - 1)))", "x[0] = 0",
       "for(i = 0; i < 150; i += 1; (x[i * 1000 + 999] = 1, rep(30))), length(x[])", "150000"},
      // With a global of 2 MB.
      {"define(g(n); s = str(1; 1000; 0), if(n == 0; length(s); g(n - 1)))",
       "$big = str(1; 1e6; 0), $big += $big", "length($big) + g(150)", "2001000"},
      // Sixty short outputs of a command, each held by a level.
      {"define(f(n); if(n <= 0; 0; x = execute('echo 0123456789012345678901234567890123456789'; "
       "''), f(n - 1) + length(x)))",
       "x = 0", "f(60)", "2460"},
      // A deep call that has returned is past: the 2 MB taken after it, and then 4 MB, are no
      // later deep call's.
      {"define(h(); 1)", deepCallFirst.c_str(), deepCallsAfter.c_str(), "2"},
      // Runaways: texts that grow as the Fibonacci numbers do, a new text of 1 MB or 100 kB on
      // every level, and nothing but calls.
      {"define(f(a; b); f(b; a + b))", "x = 0", "f('x'; 'y')", tooDeep, kMaxDeepMemory,
       1024 * kMiB},
      {"define(f(a); f(a + ''))", "s = str(1; 1e5; 0)", "f(s + s + s + s + s + s + s + s + s + s)",
       tooDeep},
      {"define(f(a); f(a + ''))", "x = 0", "f(str(1; 1e5; 0))", tooDeep},
      {"define(f(a); f(a))", "x = 0", "f(1)", tooDeep},
  };
  for (const auto& c : cases) {
    const std::string programs[] = {
        std::string(c.defs) + ", " + c.before + ", " + c.call,
        std::string(c.defs) + ", define(wrapper(k); " + c.before + ", " + c.call + "), wrapper(0)",
    };
    for (const std::string& program : programs) {
      SCOPED_TRACE(program);
      const int64_t before = platform::ChargedMemory();
      TParsedProgram p;
      ASSERT_TRUE(p.Parse(program)) << p.Parser.ErrorText;
      p.Info.MaxDeepMemory = c.bound;
      {
        TSmallBudget budget(c.budget);
        EXPECT_EQ(p.RunOnWorker(), c.result);
      }
      p.Parser.Clear();
      EXPECT_EQ(platform::ChargedMemory(), before);
    }
  }
}

#if defined(__OPTIMIZE__) && !defined(KX_SANITIZER_FRAMES)
// The values a call saves do not take from the depth the stack bound allows: a function of a
// hundred variables reaches about as deep as one of one, and none reaches less deep than before
// they were kept beside the stack. Optimised builds only: unoptimised frames are several times
// larger.
TEST(UserFunctionRun, DepthsEveryKindOfRecursionReaches) {
  std::string ten, hundred;
  for (int i = 1; i <= 100; ++i) (i <= 10 ? ten : hundred) += "v" + std::to_string(i) + " = n, ";
  hundred = ten + hundred;
  const struct {
    std::string program;
    std::string result;
  } cases[] = {
      {"define(d(n); if(n == 0; 0; d(n - 1) + 1)), d(116335)", "116335"},
      {"define(d(n; t); if(n == 0; 0; d(n - 1; t) + 1)), d(59836; 'abc')", "59836"},
      {"define(g(n); " + ten + "if(n == 0; 0; 1 + g(n - 1))), g(99665)", "99665"},
      {"define(g(n); " + hundred + "if(n == 0; 0; 1 + g(n - 1))), g(99665)", "99665"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program.substr(0, 60));
    TParsedProgram p;
    ASSERT_TRUE(p.Parse(c.program)) << p.Parser.ErrorText;
    EXPECT_EQ(p.RunOnWorker(), c.result);
  }
}
#endif

// A deep run leaves no more of its stack resident than the top the next run will use: after a
// runaway recursion, the program is back to its footprint.
TEST(UserFunctionRun, ADeepRunLeavesItsStackToTheSystem) {
  TParsedProgram p;
  ASSERT_TRUE(p.Parse("define(f(a); f(a)), f(1)"));
  uintptr_t low = 0, high = 0;
  EXPECT_EQ(p.RunOnWorker([&] {
    low = platform::detail::StackLow();
    high = platform::detail::ThreadStackHigh;
  }),
            "Error: Functioncall: recursion too deep");
  ASSERT_GT(low, platform::detail::kUnknownStack);
  // The top that is kept, and a large page at most that straddles its edge.
  EXPECT_LE(ResidentBytes(low, high), platform::kKeptStack + 2 * kMiB);
}

#ifndef KX_SANITIZER_FRAMES
// With the default bounds, a plain recursion of numbers stops after a few hundred thousand
// levels, long before the worker's stack runs out (it held about two million); sanitizers' frames
// are larger, so there it stops sooner.
TEST(UserFunctionRun, DefaultBoundEndsASmallRecursionLongBeforeTheStack) {
  TParsedProgram p;
  ASSERT_TRUE(p.Parse("$d = 0, define(f(n); $d += 1, f(n + 1)), f(1)"));
  EXPECT_EQ(p.RunOnWorker(), "Error: Functioncall: recursion too deep");
  EXPECT_GT(p.GlobalNumber("$d"), 100000);
  EXPECT_LT(p.GlobalNumber("$d"), 500000);
}
#endif

#ifndef KX_SANITIZER_FRAMES
// Under a limit on address space (ulimit -v) that leaves the worker's stack and a few hundred
// megabytes, user functions run as they do without one: the values calls put aside take room in
// the part of the worker's stack that calls never reach, or a smaller room of their own on a
// thread with a small stack; that room is given back on every return, and only a recursion that
// fills it ends as too deep. Where not even a small room can be had, the run says that memory is
// short. Sanitizers reserve far more address space than any such limit allows.
TEST(UserFunctionRun, CallsRunUnderALimitOnAddressSpace) {
  constexpr size_t kSmallStack = 16 * kMiB;
  std::string hundred;
  for (int i = 1; i <= 100; ++i) hundred += "v" + std::to_string(i) + " = n, ";
  const std::string deepHundred =
      "define(g(n); " + hundred + "if(n == 0; 0; 1 + g(n - 1))), g(5000)";
  const std::string runawayHundred = "$d = 0, define(g(n); " + hundred + "$d += 1, g(n + 1)), g(0)";
  const std::string tooDeep = "Error: Functioncall: recursion too deep";
  struct TCase {
    std::string program;
    std::string result;
    size_t stack = TParsedProgram::kWorkerStack;
    double levelsFrom = 0;  // the levels $d counts at least
  };
  const TCase underTheLimit[] = {
      {"define(f(x); x * 2), f(21)", "42"},
      {"define(f(x); x * 2), f(21)", "42", kSmallStack},
      {"define(f(n); if(n == 0; 0; 1 + f(n - 1))), f(10000)", "10000"},
      {"define(f(n); if(n == 0; 0; 1 + f(n - 1))), f(10000)", "10000", kSmallStack},
      {deepHundred, "5000"},
      // A million calls one after another, each putting its caller's value aside.
      {"define(g(x); x), define(f(n); s = 0, for(i = 0; i < n; i += 1; s += g(i)), s), f(1e6)",
       "499999500000", kSmallStack},
      {"define(f(a); f(a)), f(1)", tooDeep},
      {runawayHundred, tooDeep, TParsedProgram::kWorkerStack, 5000},
      {runawayHundred, tooDeep, kSmallStack, 100},
  };
  // Each program on a thread of its own, whose save stack is new; prepare runs first on it. The
  // mismatches, one a line.
  const auto mismatches = [](const TCase& c, const std::function<void()>& prepare) {
    TParsedProgram p;
    if (!p.Parse(c.program)) return "does not parse: " + c.program + "\n";
    std::string result;
    platform::LargeStackThread worker(c.stack, [&] {
      if (prepare) prepare();
      result = p.Run();
    });
    worker.Resume();
    worker.Join();
    std::string found;
    if (result != c.result) found += c.program.substr(0, 60) + " gave " + result + "\n";
    if (c.levelsFrom > 0 && !(p.GlobalNumber("$d") >= c.levelsFrom)) {
      found += c.program.substr(0, 60) + " ended after " + std::to_string(p.GlobalNumber("$d")) +
               " levels\n";
    }
    return found;
  };
  const auto runAll = [&] {
    const rlimit limit{800'000'000, 800'000'000};
    setrlimit(RLIMIT_AS, &limit);
    std::string found;
    for (const TCase& c : underTheLimit) found += mismatches(c, {});
    // A thread of a small stack that finds the address space all but used when it calls.
    found += mismatches(
        {"define(f(x); x * 2), f(21)", "Error: Functioncall: not enough memory", kSmallStack}, [] {
          long pages = 0;
          std::ifstream("/proc/self/statm") >> pages;
          const rlim_t now = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE);
          const rlimit full{now + (256 << 10), now + (256 << 10)};
          setrlimit(RLIMIT_AS, &full);
        });
    std::fputs(found.c_str(), stderr);
    std::exit(found.empty() ? 0 : 1);
  };
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(runAll(), testing::ExitedWithCode(0), "^$");
}
#endif

// Runs that would take ever more memory end at the budget with an error, and every byte they
// held is given back with their variables.
TEST(UserFunctionRun, RunsEndAtTheMemoryBudget) {
  const std::string failedStore =
      "Error: = operator: error setting a value (maybe negative array index)";
  const struct {
    const char* program;
    std::string result;
  } cases[] = {
      // Each activation saves its caller's value, a new one on every level (a value passed on
      // unchanged is shared: see sharing_test); the text that no longer fits is refused.
      {"define(f(a); f(a + 'x')), f(str(1; 50000; 0))", "Error: +: Result too large"},
      {"define(f(v[]); f($a[])), $a[49999] = 1, f($a[])",
       "Error: Exception in parser thread, stopped"},
      {"s = 'x', while(1; s = s + s)", "Error: +: Result too large"},
      // Appending in place is counted too, also where the text is saved for a call and restored.
      {"s = 'x', while(1; s += s)", "Error: +=: Result too large"},
      {"define(f(a); a += 'x', f(a)), f(str(1; 50000; 0))", "Error: +=: Result too large"},
      {"while(1; a[length(a[]) * 2 + 1] = 1)", failedStore},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const int64_t before = platform::ChargedMemory();
    TParsedProgram p;
    ASSERT_TRUE(p.Parse(c.program)) << p.Parser.ErrorText;
    {
      TSmallBudget budget(4 * kMiB);
      EXPECT_EQ(p.Run(), c.result);
    }
    if (auto* seq = dynamic_cast<TFunction*>(p.Parser.RootAtom)) {
      if (auto* def = dynamic_cast<TFunctionDef*>(seq->Args[0])) {
        EXPECT_TRUE(ParamsHoldNothing(def));
      }
    }
    p.Parser.Clear();
    EXPECT_EQ(platform::ChargedMemory(), before);
  }
}

TEST(UserFunctionRun, ArgumentsAreReadBeforeTheBodyRuns) {
  TParsedProgram p;
  // y has no value: the call ends with that error and the body never runs.
  ASSERT_TRUE(p.Parse("$ran = 0, define(f(x); $ran = 1), f(y)"));
  EXPECT_EQ(p.Run(), "Error: Variable y has no value");
  EXPECT_EQ(p.GlobalNumber("$ran"), 0);
}

TEST(UserFunctionRun, ArrayParameterOfAnUnboundTree) {
  TParsedProgram p;
  ASSERT_TRUE(p.Parse("define(f(a[]); 1), f(v[])"));
  // Evaluated without binding: the call finds no array.
  TReturnValue value;
  TCalcInfo info;
  EvaluateAtom(p.Parser.RootAtom, &info, &value);
  EXPECT_EQ(info.ErrorText, "Functioncall: Array not found.");
}

}  // namespace
