#include "usergui/Guiparser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "builtins/Startup.h"
#include "interpreter/Operands.h"
#include "platform/WindowPort.h"
#include "tests/builtins/RunProgram.h"
#include "tests/usergui/GuiEnvironment.h"

namespace {
using namespace TolvoParser;
using platform::WindowId;
using platform::WindowMessage;
using platform::WindowPort;
using namespace std::chrono_literals;

using TGuiRunner = kxtest::TProgramRunnerOf<TGUIParser>;

// What the window saw of one message: the records live on the sender's stack, so the reply
// copies them while the send lasts.
struct TSeen {
  uint32_t Message = 0;
  platform::WParam WParam = 0;
  platform::LParam LParam = 0;
  int32_t Panel = 0;
  uint32_t Control = 0;
  int32_t PropertyId = 0;
  std::string Text;  // file name, panel name or property text
  double Number = 0;
  bool IsString = false;
  const platform::Event* GuiEvent = nullptr;
};

// Stands in for the runtime GUI window: records every message and answers with a fixed value.
class TFakeGuiWindow {
 public:
  explicit TFakeGuiWindow(platform::LResult answer = -1) : answer_(answer) {
    receiver_.SetReply([this](WindowMessage& m) { return Handle(m); });
    WindowPort::Instance().Bind(WindowId::UserGui, &receiver_);
  }
  std::vector<TSeen> Seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  // The messages other than the end-of-run close.
  std::vector<TSeen> Calls() {
    std::vector<TSeen> calls;
    for (const TSeen& s : Seen()) {
      if (s.Message != UM_GUI_CLOSEALL) calls.push_back(s);
    }
    return calls;
  }

 private:
  platform::LResult Handle(WindowMessage& m) {
    TSeen s;
    s.Message = m.message;
    s.WParam = m.wParam;
    s.LParam = m.lParam;
    if (m.message == UM_GUI_LOADPANEL) {
      auto* request = reinterpret_cast<TCreatePanelInfo*>(m.lParam);
      s.Panel = request->Panel;
      s.Text = request->FileName;
      s.GuiEvent = request->GuiEvent;
    } else if (m.message == UM_GUI_PANELNAME) {
      s.Text = reinterpret_cast<const char*>(m.lParam);
    } else if (m.message == UM_GUI_SETPROPERTY || m.message == UM_GUI_GETPROPERTY) {
      auto* request = reinterpret_cast<TSetPropertyInfo*>(m.lParam);
      s.Panel = request->Panel;
      s.Control = request->Control;
      s.PropertyId = request->PropertyId;
      s.Text = request->Value.Text;
      s.Number = request->Value.Number;
      s.IsString = request->Value.IsString;
      if (m.message == UM_GUI_GETPROPERTY) request->Value.SetString("Hello");
    }
    std::lock_guard lock(mutex_);
    seen_.push_back(s);
    return answer_;
  }

  platform::LResult answer_;
  std::mutex mutex_;
  std::vector<TSeen> seen_;
  platform::RecordingReceiver receiver_;  // last: its thread stops before the rest goes
};

TEST(GuiParser, RegistryHoldsTheSixBuiltInsAfterTheDeviceTable) {
  ASSERT_EQ(GUIFunctionTable.size(), 6u);
  const char* names[] = {"loadgui", "panelname", "setproperty", "getproperty", "haschanged", "waitguievent"};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_STREQ(GUIFunctionTable[i]->Name, names[i]);
    EXPECT_STREQ(GUIFunctionTable[i]->Category, "GUI");
  }
  std::list<TVarEntryBase*> globals;
  TGUIParser parser(&globals);
  std::set<std::string> unique;
  for (const auto& [name, creator] : parser.Creators) unique.insert(name);
  TCommParser devices(&globals);
  EXPECT_EQ(unique.size(), devices.Creators.size() + 6);  // six new names, none replaced
  EXPECT_EQ(unique.size(), 137u);  // every family a program can call, each name once
  EXPECT_EQ(parser.Creators.at("WaitGuiEvent"), GUIFunctionTable[5]);
  std::unique_ptr<TParserBase> copy(parser.NewInstance());
  EXPECT_NE(dynamic_cast<TGUIParser*>(copy.get()), nullptr);
  EXPECT_EQ(copy->Creators.size(), parser.Creators.size());
}

TEST(GuiParser, EachBuiltInSendsItsMessageAndTakesTheAnswer) {
  struct Case {
    const char* program;
    platform::LResult answer;
    uint32_t message;
    platform::WParam wParam;
    int32_t panel;
    uint32_t control;
    int32_t id;
    const char* text;
    double number;
    const char* result;
  } cases[] = {
      {"loadgui(0;'panel.gui')", -1, UM_GUI_LOADPANEL, 0, 0, 0, 0, "panel.gui", 0, "-1"},
      {"loadgui('3x';12.5)", 0, UM_GUI_LOADPANEL, 0, 3, 0, 0, "12.5", 0, "0"},
      {"loadgui(0/0;'a')", -1, UM_GUI_LOADPANEL, 0, 0, 0, 0, "a", 0, "-1"},
      {"panelname(2.9;'My Controls')", -1, UM_GUI_PANELNAME, 2, 0, 0, 0, "My Controls", 0, "0"},
      {"setproperty(0;23;0;'Hello')", -1, UM_GUI_SETPROPERTY, 0, 0, 23, 0, "Hello", 0, "-1"},
      {"setproperty(1;2^32+5;-1.7;5)", 0, UM_GUI_SETPROPERTY, 0, 1, 5, -1, "", 5, "0"},
      {"getproperty(0;23;0)", -1, UM_GUI_GETPROPERTY, 0, 0, 23, 0, "", 0, "Hello"},
      {"getproperty(0;23;0)", 0, UM_GUI_GETPROPERTY, 0, 0, 23, 0, "", 0, "0"},
      {"haschanged(2^32+5;7)", -1, UM_GUI_HASCHANGED, 5, 0, 0, 0, "", 0, "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    TFakeGuiWindow window(c.answer);
    TGuiRunner runner;
    EXPECT_EQ(runner.Run(c.program), c.result);
    const std::vector<TSeen> calls = window.Calls();
    ASSERT_EQ(calls.size(), 1u);
    const TSeen& s = calls[0];
    EXPECT_EQ(s.Message, c.message);
    EXPECT_EQ(s.WParam, c.wParam);
    if (c.message == UM_GUI_HASCHANGED) {
      EXPECT_EQ(s.LParam, 7);
      continue;
    }
    if (c.message != UM_GUI_PANELNAME) {
      EXPECT_EQ(s.Panel, c.panel);
    }
    EXPECT_EQ(s.Text, c.text);
    if (c.message == UM_GUI_LOADPANEL) {
      EXPECT_EQ(s.GuiEvent, &runner.Info.GuiEvent);
    }
    if (c.message == UM_GUI_SETPROPERTY || c.message == UM_GUI_GETPROPERTY) {
      EXPECT_EQ(s.Control, c.control);
      EXPECT_EQ(s.PropertyId, c.id);
    }
    if (c.message == UM_GUI_SETPROPERTY) {
      EXPECT_EQ(s.IsString, *c.text != '\0');
      EXPECT_EQ(s.Number, c.number);
    }
  }
}

TEST(GuiParser, PanelsOutOfRangeReachNoWindowAndGiveZero) {
  for (const char* program : {"loadgui(256;'a')", "loadgui(-1;'a')", "loadgui(1e9;'a')", "panelname(1e9;'x')",
                              "setproperty(-1;0;0;1)", "getproperty(300;0;0)", "haschanged(-5;0)"}) {
    SCOPED_TRACE(program);
    TFakeGuiWindow window(-1);
    TGuiRunner runner;
    EXPECT_EQ(runner.Run(program), "0");
    EXPECT_TRUE(window.Calls().empty());
  }
}

TEST(GuiParser, EveryCalculationEndsByClosingThePanels) {
  TFakeGuiWindow window(-1);
  TGuiRunner runner;
  EXPECT_EQ(runner.Run("loadgui(0;'b.gui')", "loadgui(0;'a.gui')"), "-1");
  const std::vector<TSeen> seen = window.Seen();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].Text, "a.gui");
  EXPECT_EQ(seen[1].Message, UM_GUI_CLOSEALL);  // the Global page's panel is gone before the page runs
  EXPECT_EQ(seen[2].Text, "b.gui");
  EXPECT_EQ(seen[3].Message, UM_GUI_CLOSEALL);
  // A run that made no panel does not wait for the window at its end.
  EXPECT_EQ(runner.Run("setproperty(0;1;0;1)"), "-1");
  EXPECT_EQ(window.Seen().size(), 5u);
}

TEST(GuiParser, WithoutAWindowEveryCallGivesZero) {
  TGuiRunner runner;
  EXPECT_EQ(runner.Run("loadgui(0;'a')+setproperty(0;1;0;1)+haschanged(0;1)+getproperty(0;1;0)"), "0");
}

// Runs a program on a worker thread, as a calculation runs.
class WaitGuiEvent : public ::testing::Test {
 protected:
  std::future<std::string> Start(const std::string& program) {
    EXPECT_EQ(runner_.Prepare(program), "");
    return std::async(std::launch::async, [this] { return runner_.CalculateBoth(); });
  }
  static bool Finished(std::future<std::string>& run, std::chrono::milliseconds within) {
    return run.wait_for(within) == std::future_status::ready;
  }
  TCalcInfo& Info() { return runner_.Info; }

  TGuiRunner runner_;
};

TEST_F(WaitGuiEvent, AGuiEventBeforeOrDuringTheWaitGivesMinusOne) {
  for (const char* program : {"waitguievent(0)", "waitguievent(-1)", "waitguievent(0.5)", "waitguievent(20)"}) {
    SCOPED_TRACE(program);
    Info().GuiEvent.Set();
    auto early = Start(program);
    ASSERT_TRUE(Finished(early, 5s));
    EXPECT_EQ(early.get(), "-1");

    auto late = Start(program);
    EXPECT_FALSE(Finished(late, 60ms));  // no time-out ends it
    Info().GuiEvent.Set();
    ASSERT_TRUE(Finished(late, 5s));
    EXPECT_EQ(late.get(), "-1");
    EXPECT_FALSE(Info().GuiEvent.IsSet());  // consumed: several actions count as one
  }
}

TEST_F(WaitGuiEvent, ABreakEndsTheWaitAndTheRun) {
  auto run = Start("waitguievent(0),5");
  EXPECT_FALSE(Finished(run, 30ms));
  Info().RequestBreak();
  ASSERT_TRUE(Finished(run, 5s));
  EXPECT_EQ(run.get().rfind("Error: ", 0), 0u);
}

// The index of defined runs in the run: the run's break and GUI event end a wait there, and a
// panel loaded there signals the run's event.
class WaitInTheIndexOfDefined : public WaitGuiEvent {
 protected:
  // Whether the run finished within 5 s; if not, it is let go through the event the window was
  // handed, so that a run the break cannot reach fails the test instead of hanging it.
  bool FinishedOrReleased(std::future<std::string>& run) {
    if (Finished(run, 5s)) return true;
    for (const TSeen& s : window_.Calls()) {
      if (s.GuiEvent != nullptr) const_cast<platform::Event*>(s.GuiEvent)->Set();
    }
    return false;
  }
  void ExpectTheRunsEventHanded() {
    const std::vector<TSeen> calls = window_.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].GuiEvent, &Info().GuiEvent);
  }

  TFakeGuiWindow window_{-1};
};

TEST_F(WaitInTheIndexOfDefined, ABreakEndsTheWaitAndTheRun) {
  auto run = Start("defined(a[loadgui(0;'a.gui') + waitguievent(0)]), 5");
  EXPECT_FALSE(Finished(run, 30ms));
  Info().RequestBreak();
  EXPECT_TRUE(FinishedOrReleased(run));
  EXPECT_EQ(run.get(), "Error: Breaked");
  ExpectTheRunsEventHanded();
}

TEST_F(WaitInTheIndexOfDefined, TheRunsGuiEventEndsTheWait) {
  // The wait gives -1 for the event and 0 for a break: only the event makes index 0.
  auto run = Start("defined(a[loadgui(0;'a.gui') + waitguievent(0) + 2])");
  EXPECT_FALSE(Finished(run, 30ms));
  Info().GuiEvent.Set();
  EXPECT_TRUE(FinishedOrReleased(run));
  EXPECT_EQ(run.get(), "1");
  ExpectTheRunsEventHanded();
}

TEST_F(WaitGuiEvent, TheContinueEventCountsOnlyWithADebugger) {
  Info().ContinueEvent.Set();
  auto run = Start("waitguievent(10)");
  EXPECT_FALSE(Finished(run, 60ms));
  EXPECT_TRUE(Info().ContinueEvent.IsSet());  // not waited on without a debugger
  Info().GuiEvent.Set();
  ASSERT_TRUE(Finished(run, 5s));
  EXPECT_EQ(run.get(), "-1");
}

// Stands in for the debugger window while it lives: attached to the run state, single-stepping;
// each stop reaches OnStop on the receiver's thread.
class TDebuggerStandIn : public TDebugWindowLink {
 public:
  explicit TDebuggerStandIn(TCalcInfo& info) : info_(info) {
    receiver_.SetReply([this](WindowMessage& m) -> platform::LResult {
      if (m.message != UM_DEBUG_STOPPED) return 0;
      OnStop(*reinterpret_cast<TDebugStopInfo*>(m.lParam));
      return 1;
    });
    WindowPort::Instance().Bind(WindowId::Debugger, &receiver_);
    info_.SetDebugForm(this);
    info_.SingleStep = true;
  }
  ~TDebuggerStandIn() override {
    info_.SingleStep = false;
    info_.SetDebugForm(nullptr);
  }
  TDebuggerStandIn(const TDebuggerStandIn&) = delete;
  TDebuggerStandIn& operator=(const TDebuggerStandIn&) = delete;
  std::vector<TParserAtom*>* GetBreakpoints() override { return nullptr; }

 protected:
  virtual void OnStop(const TDebugStopInfo& stop) = 0;
  TCalcInfo& info_;

 private:
  platform::RecordingReceiver receiver_;
};

// A single-stepping debugger that stops at every node and lets the run go on at once.
class TSteppingDebugger : public TDebuggerStandIn {
 public:
  using TDebuggerStandIn::TDebuggerStandIn;
  // Waits up to 5 s for n stops at the wait.
  void AwaitWaitStops(int n) const {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (waitStops < n && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  }
  std::atomic<int> waitStops{0};

 private:
  void OnStop(const TDebugStopInfo& stop) override {
    auto* function = dynamic_cast<TFunction*>(stop.Atom);
    if (function != nullptr && function->Name != nullptr && std::string(function->Name) == "waitguievent") ++waitStops;
    info_.ContinueEvent.Set();
  }
};

TEST_F(WaitGuiEvent, ASteppingDebuggerStopsAtTheWaitOnEveryPass) {
  TSteppingDebugger debugger(Info());
  auto run = Start("waitguievent(50)");
  debugger.AwaitWaitStops(3);
  EXPECT_GE(debugger.waitStops, 3);
  EXPECT_FALSE(Finished(run, 0ms));
  Info().GuiEvent.Set();
  ASSERT_TRUE(Finished(run, 5s));
  EXPECT_EQ(run.get(), "-1");
}

TEST_F(WaitInTheIndexOfDefined, ASteppingDebuggerStopsThere) {
  TSteppingDebugger debugger(Info());
  auto run = Start("defined(a[loadgui(0;'a.gui') + waitguievent(50) + 2])");
  debugger.AwaitWaitStops(3);
  EXPECT_GE(debugger.waitStops, 3);
  Info().GuiEvent.Set();
  EXPECT_TRUE(FinishedOrReleased(run));
  EXPECT_EQ(run.get(), "1");
}

// Stands in for the debugger window as the user steps: records each stop as the node's name and
// value, and goes on only when the test steps, by pulsing the continue event as the Step button
// does.
class TStepByStepDebugger : public TDebuggerStandIn {
 public:
  using TDebuggerStandIn::TDebuggerStandIn;

  // The next stop within 2 s, or "none".
  std::string NextStop() {
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (seen_ < stops_.size()) return stops_[seen_++];
      }
      if (std::chrono::steady_clock::now() > deadline) return "none";
      std::this_thread::sleep_for(2ms);
    }
  }
  void Step() { info_.ContinueEvent.Pulse(); }

 private:
  void OnStop(const TDebugStopInfo& stop) override {
    std::string name = "?";
    if (auto* constant = dynamic_cast<TConstOperand*>(stop.Atom)) name = "constant " + constant->GetText();
    if (auto* function = dynamic_cast<TFunction*>(stop.Atom); function != nullptr && function->Name) {
      name = function->Name;
    }
    char value[32];
    std::snprintf(value, sizeof value, " = %g", stop.Value->Number);
    std::lock_guard lock(mutex_);
    stops_.push_back(name + value);
  }

  std::mutex mutex_;
  std::vector<std::string> stops_;
  size_t seen_ = 0;
};

// Every single step reaches the next stop: after the wait's argument, the waiting call itself; a
// step while no event came stops there again, and after the event the run goes on.
TEST_F(WaitGuiEvent, EverySingleStepReachesTheNextStop) {
  TStepByStepDebugger debugger(Info());
  auto run = Start("sin(0)+waitguievent(0)");
  // A step that reaches no stop leaves the run waiting: the break then ends it, not the test.
  struct TBreakAtEnd {
    TCalcInfo& Info;
    ~TBreakAtEnd() { Info.RequestBreak(); }
  } breakAtEnd{Info()};
  const char* stops[] = {"constant 0 = 0", "sin = 0", "constant 0 = 0", "waitguievent = 1",
                         "waitguievent = 1"};
  for (const char* stop : stops) {
    SCOPED_TRACE(stop);
    ASSERT_EQ(debugger.NextStop(), stop);
    debugger.Step();
  }
  ASSERT_EQ(debugger.NextStop(), "waitguievent = 1");
  Info().GuiEvent.Set();
  debugger.Step();
  EXPECT_EQ(debugger.NextStop(), "waitguievent = -1");
  debugger.Step();
  EXPECT_EQ(debugger.NextStop().substr(0, 1), "+");
  // The last stops, of the sequence around the program, go on as they come.
  for (int i = 0; i < 5 && !Finished(run, 0ms); ++i) {
    debugger.Step();
    debugger.NextStop();
  }
  ASSERT_TRUE(Finished(run, 5s));
  EXPECT_EQ(run.get(), "-1");
}

}  // namespace
