#include "devices/Commparser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "devices/Consolefuncs.h"
#include "interpreter/Userfunc.h"
#include "tests/devices/DeviceRunner.h"

namespace {
using namespace TolvoParser;
using namespace kxtest;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TDevicesEnvironment);

TFunctionCreatorBase* FindRecord(const std::string& name) {
  for (TFunctionCreatorBase* r : CommFunctionTable) {
    if (name == r->Name) return r;
  }
  return nullptr;
}

struct RowCase {
  const char* name;
  const char* category;
  const char* prototype;  // null: none
  const char* kinds;      // null: none
  int args;
  bool (*isClass)(TFunction*);
};

template <class T>
bool Is(TFunction* f) {
  return typeid(*f) == typeid(T);
}

// The rows in registration order, as the help and the palette show them.
TEST(CommRegistry, FamilyRowsAsRegistered) {
  const RowCase rows[] = {
      {"userinput", CategoryConsole, "msg;val", "nv", 2, Is<TUserInput>},
      {"print", CategoryConsole, "s", nullptr, 1, Is<TPrint>},
      {"println", CategoryConsole, "s", nullptr, 1, Is<TPrintln>},
      {"cleartext", CategoryConsole, "", nullptr, 0, Is<TClearText>},
  };
  ASSERT_GE(CommFunctionTable.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const RowCase& c = rows[i];
    SCOPED_TRACE(c.name);
    TFunctionCreatorBase* r = CommFunctionTable[i];
    EXPECT_STREQ(r->Name, c.name);
    EXPECT_EQ(r->Category, c.category);  // the shared text itself, not a copy
    if (c.prototype == nullptr) {
      EXPECT_EQ(r->Prototype, nullptr);
    } else {
      ASSERT_NE(r->Prototype, nullptr);
      EXPECT_STREQ(r->Prototype, c.prototype);
    }
    if (c.kinds == nullptr) {
      EXPECT_EQ(r->ArgKinds, nullptr);
    } else {
      ASSERT_NE(r->ArgKinds, nullptr);
      EXPECT_STREQ(r->ArgKinds, c.kinds);
    }
    std::unique_ptr<TFunction> node(r->Create());
    EXPECT_TRUE(c.isClass(node.get()));
    EXPECT_EQ(node->NumArgs(), c.args);
    EXPECT_EQ(node->Creator, r);
    EXPECT_NE(r->Description, nullptr);
    EXPECT_EQ(r->Example == nullptr, r->ExampleText == nullptr);
  }
  EXPECT_EQ(FindRecord("userinput")->Example, nullptr);
  EXPECT_STREQ(FindRecord("print")->SeeAlso, "println(s),clear()");
}

// Every parser of the device kind knows the device built-ins, ignoring case: a new one, a copy
// made by NewInstance, and a user function's body.
TEST(CommRegistry, EveryParserCopyAndBodyKnowsTheDeviceBuiltins) {
  std::list<TVarEntryBase*> globals;
  TCommParser parser(&globals);
  std::unique_ptr<TParserBase> copy(parser.NewInstance());
  EXPECT_NE(dynamic_cast<TCommParser*>(copy.get()), nullptr);
  for (TParserBase* p : {static_cast<TParserBase*>(&parser), copy.get()}) {
    for (const char* name : {"PrintLn", "println", "PRINT", "userInput", "ClearText", "sqrt"}) {
      std::unique_ptr<TFunction> node(p->CreateFunction(name));
      EXPECT_NE(node, nullptr) << name;
    }
  }
  parser.SetText("define(shout(x);PrintLn(x)), shout(3)");
  EXPECT_TRUE(parser.ParseText(nullptr, nullptr)) << parser.ErrorText;
  // A plain parser does not know them.
  TParser plain(&globals);
  std::unique_ptr<TFunction> none(plain.CreateFunction("println"));
  EXPECT_EQ(none, nullptr);
}

// A map that holds creators prepared by another parser beside new ones prepares the new ones.
TEST(CommRegistry, ArgumentNamesArePreparedForEveryCreatorOfTheMap) {
  std::list<TVarEntryBase*> globals;
  TParser plain(&globals);
  plain.PrepareArgNames();
  TCommParser parser(&globals);
  parser.PrepareArgNames();
  for (auto& [name, creator] : parser.Creators) EXPECT_NE(creator->ArgNames, nullptr) << name;
  ASSERT_EQ(FindRecord("userinput")->ArgCount, 2);
  EXPECT_STREQ(FindRecord("userinput")->ArgNames[1], "val");
}

// A stand-in family that records its end-of-run steps.
struct TStandIn {
  static inline std::vector<int> Slots;
  static inline int Throws = -1;  // slot whose step throws
  static inline bool LockedElsewhere = true;
  static void EndOfRun(int slot) {
    Slots.push_back(slot);
    if (slot == 7) {
      // Held by this thread: another thread cannot take it.
      LockedElsewhere = !std::async(std::launch::async, [] {
                           const bool got = CommLocks[7].try_lock();
                           if (got) CommLocks[7].unlock();
                           return got;
                         }).get();
    }
    if (slot == Throws) throw std::runtime_error("stand-in");
  }
};

class TFailing : public TBuiltin<0> {
 public:
  double Calc() override { throw std::runtime_error("boom"); }
};

const TCommRow kStandInRows[] = {
    {.Name = "standinfail",
     .Make = MakeComm<TFailing>,
     .Category = CategoryConsole,
     .Prototype = ""},
};
const TCommFamily kStandIn = {.Rows = kStandInRows, .EndOfRun = TStandIn::EndOfRun};

class CommAfterRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterCommFamily(kStandIn); }
  void SetUp() override {
    TStandIn::Slots.clear();
    TStandIn::Throws = -1;
  }
  // The stand-in stays registered for the rest of the program: it must not throw there.
  void TearDown() override { TStandIn::Throws = -1; }
  // Slot lists of n complete rounds.
  static std::vector<int> Rounds(int n) {
    std::vector<int> slots;
    for (int r = 0; r < n; ++r) {
      for (int i = 0; i < kCommSlots; ++i) slots.push_back(i);
    }
    return slots;
  }
};

TEST_F(CommAfterRun, EveryWayOutOfBothProgramsEmptiesTheSlotsInOrder) {
  struct Case {
    const char* program;
    const char* global;
    const char* expected;
    int rounds;
  } cases[] = {
      {"1", "2", "1", 2},
      {"x", "2", "Error: Variable x has no value", 2},
      {"1", "y", "Error: Variable y has no value", 1},  // the page does not run
      {"standinfail()", "", "Error: Exception in parser thread, stopped", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TStandIn::Slots.clear();
    TDeviceRunner runner;
    const std::string result = runner.Run(c.program, c.global);
    EXPECT_EQ(result.substr(0, std::string(c.expected).size()), c.expected);
    EXPECT_EQ(TStandIn::Slots, Rounds(c.rounds));
  }
  EXPECT_TRUE(TStandIn::LockedElsewhere);
}

TEST_F(CommAfterRun, ABreakAndAThrowingStepStillEmptyEverySlot) {
  TDeviceRunner runner;
  ASSERT_EQ(runner.Prepare("while(1;1)"), "");
  runner.Info.ResetRun();
  runner.Info.RequestBreak();
  runner.Page.Calculate(&runner.Info);
  EXPECT_TRUE(runner.Info.Error);
  EXPECT_EQ(TStandIn::Slots, Rounds(1));

  TStandIn::Slots.clear();
  TStandIn::Throws = 3;
  // The Global program's clean-up fails, so the page does not run.
  EXPECT_EQ(runner.Run("5"), "Error: Exception in parser thread, stopped");
  EXPECT_EQ(TStandIn::Slots, Rounds(1));
  // Each lock was released again.
  for (auto& lock : CommLocks) {
    const bool free = std::async(std::launch::async, [&] {
                        const bool got = lock.try_lock();
                        if (got) lock.unlock();
                        return got;
                      }).get();
    EXPECT_TRUE(free);
  }
}

TEST(CommTables, StartUpEmptiesTheTables) {
  for (int i = 0; i < kCommSlots; ++i) {
    EXPECT_EQ(CommHandlers[i], nullptr);
    EXPECT_EQ(UdpSockets[i], nullptr);
    EXPECT_EQ(TcpClients[i], nullptr);
    EXPECT_EQ(UdpTimeouts[i], 0);
  }
  for (int32_t d : GpibDevices) EXPECT_EQ(d, -1);
  EXPECT_EQ(GpibBoardIndex, 0);
}

// Nested start-ups change nothing; the balancing shutdown frees, and the next start-up registers
// afresh. In a child process, since it frees the records.
TEST(CommTablesDeathTest, StartUpAndShutDownAreCounted) {
  EXPECT_EXIT(
      {
        const size_t atStart = CommFunctionTable.size();
        InitDevices();
        FreeDevices();
        const bool kept = CommFunctionTable.size() == atStart;
        FreeDevices();
        const bool freed = CommFunctionTable.empty();
        FreeDevices();  // unbalanced: ignored
        InitDevices();
        // Only the listed families come back.
        const bool again = FindRecord("println") != nullptr && FindRecord("standinfail") == nullptr;
        // _Exit: the child leaves the registry as the test left it, and the leak check at exit
        // would count the records of the test program's own start-up.
        std::_Exit(kept && freed && again ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
