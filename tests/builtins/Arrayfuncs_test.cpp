// The array built-ins, through whole programs and, for what a parsed program cannot reach, through
// nodes built by hand.
#include "builtins/Arrayfuncs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "tests/builtins/BuiltinNode.h"
#include "tests/builtins/RunProgram.h"

namespace {
using namespace kxtest;

// Copies the elements out. A null entry and an array of length 0 both give an empty vector, so
// Data is not read for either.
std::vector<double> Elements(const TArrayEntry* array) {
  if (array == nullptr || array->Length == 0) return {};
  return std::vector<double>(array->Data, array->Data + array->Length);
}

// Looks the array up by name among the page's variables after a run. A name that was not found
// also ends as an empty vector, so an expected {} does not tell a cleared array from one that
// never existed.
std::vector<double> PageArray(TProgramRunner& runner, const char* name) {
  return Elements(static_cast<TArrayEntry*>(runner.Page.Vars.FindVariable(name, VarArray)));
}

// One program with its outcome; elements counts only where array is set. To look at two arrays of
// one program, give it two rows, as Sort does for a and b.
struct ArrayCase {
  const char* program;
  const char* expected;  // the result line
  const char* array;     // an array to look at after the run, or null
  std::vector<double> elements;
};

void RunTable(const std::vector<ArrayCase>& cases) {
  for (const ArrayCase& c : cases) {
    SCOPED_TRACE(c.program);
    // A new runner for each row, so that no variable or array of one program reaches the next.
    TProgramRunner runner;
    EXPECT_EQ(runner.Run(c.program), c.expected);
    if (c.array != nullptr) {
      EXPECT_EQ(PageArray(runner, c.array), c.elements) << c.array;
    }
  }
}

// Set-ups to put before a call. Each ends in a comma, so the call that follows is the program's
// last expression and gives the result line. The 99 in t shows whether a copy replaced the target
// or left it alone.
constexpr const char* kA3 = "a[0]=3, a[1]=1, a[2]=2, ";
constexpr const char* kS4 = "s[0]=10, s[1]=20, s[2]=30, s[3]=40, t[0]=99, ";

// The tables keep bare pointers into these strings, so store the result in a named local that
// lives until RunTable returns.
std::string With(const char* setup, const char* program) { return std::string(setup) + program; }

// The second array receives the indices of the first in rising order of value, and the result is
// their count: 3, 1, 2 gives 1, 2, 0, since a[1] is the least and a[0] the greatest. The source
// stays as it was unless it is also the target. An empty source empties the target, and the index
// in a[2] or b[7] plays no part.
TEST(ArrayBuiltins, Sort) {
  const std::string unsorted = With(kA3, "sort(a[];b[])");
  const std::string onItself = With(kA3, "sort(a[];a[])");
  const std::string elementForm = With(kA3, "sort(a[2];b[7])");
  RunTable({
      {"b[0]=7, b[1]=8, sort(a[];b[])", "0", "b", {}},
      {unsorted.c_str(), "3", "b", {1, 2, 0}},
      {unsorted.c_str(), "3", "a", {3, 1, 2}},
      {onItself.c_str(), "3", "a", {1, 2, 0}},
      {elementForm.c_str(), "3", "b", {1, 2, 0}},
      {"a[0]=-1, a[1]=-1e300, a[2]=1/0, a[3]=-1/0, sort(a[];b[])", "4", "b", {3, 1, 0, 2}},
      {"x=1, sort(x;b[])", "Error: Sort: First argument is not an array", nullptr, {}},
      {"x=1, sort(a[];x)", "Error: Sort: Second argument is not an array", nullptr, {}},
      {"sort(1;b[])", "Parse error: Illegal argument", nullptr, {}},
      {"sort(a[];b[0]+1)", "Parse error: Illegal argument", nullptr, {}},
  });
}

// NaN makes the comparison inconsistent; the sort must still end with each index once, and the
// numbers between two NaN-free stretches keep their order.
TEST(ArrayBuiltins, SortWithNaNGivesAPermutation) {
  TProgramRunner runner;
  // Every seventh element from a[3] on is NaN, 143 of the 1000. A wrong result line ends the test
  // here, before the array is looked at.
  ASSERT_EQ(runner.Run("for(i=0;i<1000;i+=1; a[i]=if(mod(i;7)==3;0/0;mod(i*7919;1009))), "
                       "sort(a[];b[])"),
            "1000");
  // Sorting the indices and comparing them with 0 to 999 shows a lost or doubled index without
  // asking for a particular order.
  std::vector<double> b = PageArray(runner, "b");
  std::sort(b.begin(), b.end());
  std::vector<double> all(1000);
  std::iota(all.begin(), all.end(), 0.0);
  EXPECT_EQ(b, all);

  std::vector<TSortEntry> entries;
  for (int i = 0; i < 5000; ++i) {
    // Every fifth entry is NaN, and the others take only the values 0 to 96, so the sort meets
    // many ties as well.
    entries.push_back({i % 5 == 0 ? std::nan("") : static_cast<double>((i * 31) % 97), i});
  }
  SortEntries(entries.data(), entries.size());
  // Counts how often each index comes back; 5000 counts of exactly one mean that none was lost or
  // doubled.
  std::vector<int> seen(entries.size(), 0);
  for (const TSortEntry& e : entries) ++seen[e.index];
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 5000);
}

TEST(ArrayBuiltins, SortEntriesOrdersNumbers) {
  std::vector<TSortEntry> entries;
  // 1009 is prime and does not divide 7919, so the 1000 values are all different and the expected
  // order has no ties.
  for (int i = 0; i < 1000; ++i) entries.push_back({static_cast<double>((i * 7919) % 1009), i});
  SortEntries(entries.data(), entries.size());
  EXPECT_TRUE(
      std::is_sorted(entries.begin(), entries.end(),
                     [](const TSortEntry& a, const TSortEntry& b) { return a.value < b.value; }));
}

// clear gives 1 and leaves an array of length 0. length takes an array or a string; an array that
// was never set counts as empty, while a plain variable without a value is an error. With an
// element as argument it gives the whole array's length, but the index must exist: with three
// elements a[1] gives 3 and a[5] fails.
TEST(ArrayBuiltins, ClearAndLength) {
  RunTable({
      {"for(i=0;i<500;i+=1; a[i]=i), clear(a[])", "1", "a", {}},
      {"for(i=0;i<500;i+=1; a[i]=i), clear(a[]), length(a[])", "0", nullptr, {}},
      {"x=1, clear(x)", "Error: Clear: Array expected", nullptr, {}},
      {"clear(5)", "Parse error: Illegal argument", nullptr, {}},
      {"length('')", "0", nullptr, {}},
      {"length('abc')", "3", nullptr, {}},
      {"length(string(1000))", "4", nullptr, {}},
      {"length(5)", "Error: Length: Array or string expected", nullptr, {}},
      {"x=5, length(x)", "Error: Length: Array or string expected", nullptr, {}},
      {"length(a[])", "0", nullptr, {}},
      {"a[2]=1, length(a[1])", "3", nullptr, {}},
      {"a[2]=1, length(a[5])", "Error: Illegal array element access in array a", nullptr, {}},
      {"length(x)", "Error: Variable x has no value", nullptr, {}},
  });
}

// The stddev rows fit the root of the sum of squares over n-1: 3 and 4 give 25/1 and so 5, a lone
// 2 gives 4/0, a lone 0 gives 0/0, and an empty array 0/-1, whose root is -0. seekmax and seekmin
// give an index, 0 when the array is empty or holds only NaN. Error texts are compared word for
// word, and those of arraymin differ from those of arraymax.
TEST(ArrayBuiltins, Reductions) {
  RunTable({
      {"mean(a[])", "0", nullptr, {}},
      {"a[0]=1, a[1]=2, a[2]=3, a[3]=4, mean(a[])", "2.5", nullptr, {}},
      {"mean(5)", "Error: Mean: Array expected", nullptr, {}},
      {"x=1, mean(x)", "Error: Mean: Array expected", nullptr, {}},
      {"a[0]=3, a[1]=4, stddev(a[])", "5", nullptr, {}},
      {"a[0]=2, stddev(a[])", "+INF", nullptr, {}},
      {"a[0]=0, stddev(a[])", "-NAN", nullptr, {}},
      {"stddev(a[])", "-0", nullptr, {}},
      {"stddev(5)", "Error: StdDev: Array expected", nullptr, {}},
      {"arraymax(a[])", "-INF", nullptr, {}},
      {"arraymin(a[])", "+INF", nullptr, {}},
      // NaN takes the running value and the next element takes it back.
      {"a[0]=5, a[1]=0/0, a[2]=1, arraymax(a[])", "1", nullptr, {}},
      {"a[0]=1, a[1]=0/0, arraymax(a[])", "-NAN", nullptr, {}},
      {"a[0]=5, a[1]=0/0, a[2]=7, arraymin(a[])", "7", nullptr, {}},
      {"a[0]=0/0, a[1]=5, a[2]=7, arraymin(a[])", "5", nullptr, {}},
      {"a[0]=-3, a[1]=8, a[2]=2, string(arraymin(a[]))+' '+string(arraymax(a[]))",
       "-3 8",
       nullptr,
       {}},
      {"arraymin(5)", "Error: arraymin: Variable expected", nullptr, {}},
      {"x=1, arraymin(x)", "Error: arraymin: Not an array", nullptr, {}},
      {"arraymax(5)", "Error: arraymax: Array expected", nullptr, {}},
      {"x=1, arraymax(x)", "Error: arraymax: Array expected", nullptr, {}},
      {"a[0]=1, a[1]=3, a[2]=3, seekmax(a[])", "1", nullptr, {}},
      {"a[0]=2, a[1]=1, a[2]=1, seekmin(a[])", "1", nullptr, {}},
      {"seekmax(a[])", "0", nullptr, {}},
      {"seekmin(a[])", "0", nullptr, {}},
      {"a[0]=0/0, a[1]=0/0, seekmax(a[])", "0", nullptr, {}},
      {"a[0]=0/0, a[1]=2, a[2]=1, seekmin(a[])", "2", nullptr, {}},
      {"a[0]=-1/0, a[1]=-1/0, seekmin(a[])", "0", nullptr, {}},  // ties keep the first
      {"seekmin(5)", "Error: seekmin: Array expected", nullptr, {}},
      {"x=1, seekmax(x)", "Error: seekmax: Array expected", nullptr, {}},
  });
}

// The result is the new length. An array as second argument is added whole, even when written as
// b[5]; appending a to itself adds just the elements it had before. A text is added as one number
// read from its start: ' 2.5e1x' gives 25 and 'x' gives 0.
TEST(ArrayBuiltins, Append) {
  constexpr const char* kAB = "a[0]=0, a[1]=1, b[0]=0, b[1]=2, ";
  const std::string arrays = With(kAB, "append(a[];b[])");
  const std::string empty = "a[0]=0, a[1]=1, append(a[];b[])";
  const std::string itself = With(kAB, "append(a[];a[])");
  const std::string element = With(kAB, "append(a[];b[5])");
  const std::string value = With(kAB, "append(a[];7)");
  const std::string text = With(kAB, "append(a[];'x')");
  const std::string numericText = With(kAB, "append(a[];' 2.5e1x')");
  RunTable({
      {arrays.c_str(), "4", "a", {0, 1, 0, 2}},
      {empty.c_str(), "2", "a", {0, 1}},
      {itself.c_str(), "4", "a", {0, 1, 0, 1}},
      {element.c_str(), "4", "a", {0, 1, 0, 2}},
      {value.c_str(), "3", "a", {0, 1, 7}},
      {text.c_str(), "3", "a", {0, 1, 0}},
      {numericText.c_str(), "3", "a", {0, 1, 25}},
      {"append(a[];1), append(a[];2)", "2", "a", {1, 2}},
      {"x=1, append(x;1)", "Error: Append: First argument is not an array", nullptr, {}},
      {"append(5;1)", "Parse error: Illegal argument", nullptr, {}},
      // A failed value is not appended.
      {"a[0]=4, append(a[];y)", "Error: Variable y has no value", "a", {4}},
  });
}

// The arguments are target, source, start and count, and the target is replaced, not extended. A
// count beyond the end is cut: 10 from index 1 of four elements copies three. When nothing is left
// to copy, the target is emptied and the result is the lesser of the count and length minus start,
// so start 6 gives 4-6 = -2. A negative start counts as 0. A start or count that fails leaves the
// target's 99 in place.
TEST(ArrayBuiltins, ArrayCopy) {
  const std::string middle = With(kS4, "arraycopy(t[];s[];1;2)");
  const std::string tooMany = With(kS4, "arraycopy(t[];s[];1;10)");
  const std::string pastEnd = With(kS4, "arraycopy(t[];s[];6;1)");
  const std::string none = With(kS4, "arraycopy(t[];s[];1;0)");
  const std::string negativeCount = With(kS4, "arraycopy(t[];s[];1;-5)");
  const std::string negativeStart = With(kS4, "arraycopy(t[];s[];-1;2)");
  const std::string itself = With(kS4, "arraycopy(s[];s[];1;2)");
  const std::string textCount = With(kS4, "arraycopy(t[];s[];'1';'2')");
  const std::string failedStart = With(kS4, "arraycopy(t[];s[];y;1)");
  const std::string failedCount = With(kS4, "arraycopy(t[];s[];1;y)");
  RunTable({
      {middle.c_str(), "0", "t", {20, 30}},
      {tooMany.c_str(), "0", "t", {20, 30, 40}},
      {pastEnd.c_str(), "-2", "t", {}},
      {none.c_str(), "0", "t", {}},
      {negativeCount.c_str(), "-5", "t", {}},
      {negativeStart.c_str(), "0", "t", {10, 20}},
      {itself.c_str(), "0", "s", {20, 30}},
      {textCount.c_str(), "0", "t", {20, 30}},
      {failedStart.c_str(), "Error: Variable y has no value", "t", {99}},
      {failedCount.c_str(), "Error: Variable y has no value", "t", {99}},
      {"x=1, arraycopy(x;s[];0;1)", "Parse error: Illegal argument", nullptr, {}},
      {"x=1, arraycopy(t[];x;0;1)", "Parse error: Illegal argument", nullptr, {}},
  });
}

// Adds the value at the end and drops elements from the front to keep to the given length; the
// result is the new length. A NaN length sets no limit. With 2.5 an array of two still grows to
// three, and one of three is cut back to two, so six calls give 1, 2, 3, 2, 3, 2 and leave 4 and
// 5. A value or length that fails leaves the array unchanged.
TEST(ArrayBuiltins, Scroll) {
  constexpr const char* k123 = "a[0]=1, a[1]=2, a[2]=3, ";
  const std::string full = With(k123, "scroll(a[];4;3)");
  const std::string filling = "a[0]=1, a[1]=2, scroll(a[];4;3)";
  const std::string longer = With(k123, "a[3]=4, a[4]=5, scroll(a[];9;3)");
  const std::string zero = With(k123, "scroll(a[];9;0)");
  const std::string negative = With(k123, "scroll(a[];9;-2)");
  const std::string nan = With(k123, "scroll(a[];9;0/0)");
  const std::string one = With(k123, "scroll(a[];9;1)");
  const std::string failedValue = With(k123, "scroll(a[];y;2)");
  const std::string failedLength = With(k123, "scroll(a[];9;y)");
  RunTable({
      {full.c_str(), "3", "a", {2, 3, 4}},
      {filling.c_str(), "3", "a", {1, 2, 4}},
      {longer.c_str(), "3", "a", {4, 5, 9}},
      {one.c_str(), "1", "a", {9}},
      {zero.c_str(), "0", "a", {}},  // a length below 1 keeps nothing
      {negative.c_str(), "0", "a", {}},
      {nan.c_str(), "4", "a", {1, 2, 3, 9}},
      {"r='', for(i=0;i<6;i+=1; r=r+string(scroll(a[];i;2.5))), r", "123232", "a", {4, 5}},
      {"scroll(a[5];1;2)", "1", "a", {1}},  // the index is not used
      {"x=1, scroll(x;1;3)", "Error: Scroll: Array expected as 1st argument", nullptr, {}},
      {"scroll(5;1;3)", "Error: Scroll: Array expected as 1st argument", nullptr, {}},
      {failedValue.c_str(), "Error: Variable y has no value", "a", {1, 2, 3}},
      {failedLength.c_str(), "Error: Variable y has no value", "a", {1, 2, 3}},
  });
}

// ---- What only nodes built by hand can reach ----

// An array operand bound to an entry of the test's own.
TParserAtom* Bound(const char* name, TArrayEntry* entry) {
  auto* node = new TOpArray(name);
  // The entry stays the test's own local, so it must outlive the node's evaluation.
  node->Entry = entry;
  return node;
}

// A node of the built-in with these arguments, without the parse-time check.
TFunction* Unchecked(const char* name, std::initializer_list<TParserAtom*> args) {
  // The record is used without a check, so the name must be that of a registered built-in.
  TFunction* node = FindRecord(name)->Create();
  node->SetArgs(std::list<TParserAtom*>(args));
  return node;
}

std::string Evaluate(TFunction* node) {
  // Takes the node over and frees it on return, so a node can be evaluated only once. The outcome
  // comes back as a result line, in the form the program tables compare.
  std::unique_ptr<TFunction> owner(node);
  TCalcInfo info;
  TReturnValue value;
  EvaluateAtom(node, &info, &value);
  return ResultLine(info, value);
}

TEST(ArrayBuiltins, MessagesForArgumentsTheParserRefuses) {
  TArrayEntry a("a"), b("b");
  a.SetAt(0, 1);
  struct Case {
    TFunction* node;
    const char* expected;
  };
  // The nodes are made here and freed one by one by Evaluate in the loop below, so each row must
  // be evaluated exactly once. Where both arguments are wrong, as in sort with x and 1, the
  // message for the first is expected.
  const Case cases[] = {
      {Unchecked("sort", {Num(1), Bound("b", &b)}), "Error: Sort: First argument is constant"},
      {Unchecked("sort", {Bound("a", &a), Num(1)}), "Error: Sort: Second argument is constant"},
      {Unchecked("sort", {Var("x"), Num(1)}), "Error: Sort: First argument is not an array"},
      {Unchecked("clear", {Num(1)}), "Error: Clear: Array expected"},
      {Unchecked("append", {Num(1), Num(2)}), "Error: Append: First argument is constant"},
      {Unchecked("arraycopy", {Num(1), Bound("a", &a), Num(0), Num(1)}),
       "Error: Append: First argument is constant"},
      {Unchecked("arraycopy", {Var("x"), Bound("a", &a), Num(0), Num(1)}),
       "Error: Append: First argument is not an array"},
      {Unchecked("arraycopy", {Bound("b", &b), Num(1), Num(0), Num(1)}),
       "Error: Append: Second argument is constant"},
      {Unchecked("arraycopy", {Bound("b", &b), Var("x"), Num(0), Num(1)}),
       "Error: Append: Second argument is not an array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Evaluate(c.node), c.expected);
  }
  // The refused calls must leave the array they were given as it was.
  EXPECT_EQ(Elements(&a), std::vector<double>{1});
}

// An array operand that was never bound raises the error flag without a message.
TEST(ArrayBuiltins, UnboundArrayRaisesTheBareErrorFlag) {
  // Reads the flag and the text from the info itself, as the point is that one is set while the
  // other stays empty.
  for (const char* name : {"sort", "clear", "mean", "length", "stddev", "arraymin", "arraymax",
                           "seekmin", "seekmax", "append", "arraycopy", "scroll"}) {
    SCOPED_TRACE(name);
    TFunction* node = FindRecord(name)->Create();
    node->AllocateArgs();
    for (int i = 0; i < node->NumArgs(); ++i) {
      // The first two arguments, or the only one, are unbound arrays; the rest are plain numbers,
      // so that nothing else can raise the error.
      node->Args[i] = i < 2 ? Arr("u", Nul()) : Num(1);
    }
    std::unique_ptr<TFunction> owner(node);
    TCalcInfo info;
    TReturnValue value;
    EvaluateAtom(node, &info, &value);
    EXPECT_TRUE(info.Error);
    EXPECT_EQ(info.ErrorText, "");
  }
}

// An array at its most elements refuses to grow with a message of the built-in, not a crash.
TEST(ArrayBuiltins, FullArrayRefusesToGrow) {
  // Only the count matters: the built-ins refuse before they touch an element.
  TArrayEntry full("full");
  // No block of this size stands behind the count, so a built-in that touched an element before
  // its size check would leave the array's memory.
  full.Length = kMaxArrayLength;
  TArrayEntry one("one");
  one.SetAt(0, 5);
  EXPECT_EQ(Evaluate(Unchecked("append", {Bound("full", &full), Num(1)})),
            "Error: Append: Array too large");
  // The same limit for a whole array: a single further element is already too many.
  EXPECT_EQ(Evaluate(Unchecked("append", {Bound("full", &full), Bound("one", &one)})),
            "Error: Append: Array too large");
  // The huge length makes scroll want to grow. One within the array's own length would have it
  // drop elements instead and so touch the block that is not there.
  EXPECT_EQ(Evaluate(Unchecked("scroll", {Bound("full", &full), Num(1), Num(1e300)})),
            "Error: Scroll: Array too large");
  // A refusal must not have changed the count either.
  EXPECT_EQ(full.Length, kMaxArrayLength);
  // Put back before the entry goes out of scope, since the count was never true.
  full.Length = 0;
}

}  // namespace
