// The prologue of the eight byte-array built-ins, on nodes built by hand: the parser's check of
// the array argument, and the messages of trees that did not pass it.
#include "devices/Binbuiltin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>

#include "devices/Commparser.h"
#include "tests/builtins/BuiltinNode.h"

// The device built-ins are started once for this whole test program (Commparser_test.cpp).

namespace {
using namespace kxtest;

struct TBinCase {
  const char* name;
  int args;
  bool received;          // the call writes the array
  bool argumentsRunFirst;  // the array is tested after the arguments ran
  const char* notArray;
};

const TBinCase kBinBuiltins[] = {
    {"commreadbin", 3, true, false, "CommReadBin: Second parameter is not an array"},
    {"commwritebin", 2, false, false, "CommWriteBin: Second parameter is not an array"},
    {"gpibreadbin", 3, true, false, "GPIBReadBin: Second parameter is not an array"},
    {"gpibwritebin", 2, false, false, "GPIBWriteBin: Second parameter is not an array"},
    {"tcpreadbin", 2, true, true, "tcpreadbin: Second parameter is not an array"},
    {"tcpsendbin", 2, false, true, "tcpsendbin: Second parameter is not an array"},
    {"udpreceivebin", 2, true, false, "udpreceivebin: Second parameter is not an array"},
    {"udpsendbin", 2, false, false, "udpsendbin: Second parameter is not an array"},
};

TFunction* NewCall(const char* name) {
  for (TFunctionCreatorBase* record : CommFunctionTable) {
    if (std::strcmp(record->Name, name) == 0) return record->Create();
  }
  throw std::invalid_argument(std::string("no built-in ") + name);
}

// A call whose argument 1 is the given node, the others constants (argument 0 counting its runs).
std::unique_ptr<TFunction> CallWith(const TBinCase& c, TParserAtom* array,
                                    std::atomic<int>* runs) {
  std::unique_ptr<TFunction> node(NewCall(c.name));
  std::list<TParserAtom*> args = {new TCounter(runs), array};
  if (c.args == 3) args.push_back(Num(1));
  node->SetArgs(args);
  return node;
}

TEST(BinBuiltins, ParserTakesOnlyAnArrayVariableAndMarksAReceivedOne) {
  for (const TBinCase& c : kBinBuiltins) {
    SCOPED_TRACE(c.name);
    std::atomic<int> runs = 0;
    EXPECT_FALSE(CallWith(c, Num(1), &runs)->CheckArgs());
    EXPECT_FALSE(CallWith(c, Var("x"), &runs)->CheckArgs());
    auto* array = dynamic_cast<TOperandBase*>(Arr("a", Nul()));
    ASSERT_NE(array, nullptr);
    const std::unique_ptr<TFunction> node = CallWith(c, array, &runs);
    EXPECT_TRUE(node->CheckArgs());
    EXPECT_EQ(array->Target, c.received);
    EXPECT_EQ(runs, 0);
  }
}

// Only a tree built past the parser reaches the run-time test: TCP's two test after their
// arguments ran, the others before.
TEST(BinBuiltins, TreesThatSkippedTheParserFailWithTheirMessage) {
  for (const TBinCase& c : kBinBuiltins) {
    SCOPED_TRACE(c.name);
    std::atomic<int> runs = 0;
    const std::unique_ptr<TFunction> node = CallWith(c, Num(1), &runs);
    TCalcInfo info;
    TReturnValue value;
    EvaluateAtom(node.get(), &info, &value);
    EXPECT_EQ(ResultLine(info, value), std::string("Error: ") + c.notArray);
    EXPECT_EQ(runs, c.argumentsRunFirst ? 1 : 0);
  }
}

}  // namespace
