#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include "RunDoubles.h"
#include "TreeBuilder.h"
#include "interpreter/Sharedtext.h"
#include "platform/Memorybudget.h"
#include "platform/System.h"
#include "platform/WindowPort.h"

using namespace kxtest;
using platform::WindowId;
using platform::WindowPort;

TEST(ReturnValue, GetStringTable) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* text;
  };
  Case cases[] = {
      {1.0 / 3, "0.333333333333333"}, {100, "100"},     {2.5, "2.5"},
      {0.0001, "0.0001"},            {0.00001, "1e-05"}, {123456789012345.0, "123456789012345"},
      {1e15, "1e+15"},               {0.1 + 0.2, "0.3"}, {-0.0, "-0"},
      {0.0, "0"},                    {inf, "+INF"},      {-inf, "-INF"},
      {std::copysign(std::nan(""), -1.0), "-NAN"},       {std::copysign(std::nan(""), 1.0), "+NAN"},
      {1.5e-7, "1.5e-07"},           {1e100, "1e+100"},  {-2.5, "-2.5"},
  };
  for (auto& c : cases) {
    TReturnValue v;
    v.SetNumber(c.value);
    EXPECT_EQ(v.GetString(), c.text);
  }
}

TEST(ReturnValue, TextStaysTextAndKeepsNumber) {
  TReturnValue v;
  v.SetNumber(5);
  v.SetString("12");
  EXPECT_EQ(v.Number, 5.0);
  EXPECT_EQ(v.GetString(), "12");
  v.SetString("");
  EXPECT_EQ(v.GetString(), "");
  EXPECT_EQ(NumberOf(v), 0.0);
  v.SetNumber(3);
  EXPECT_TRUE(v.Text.empty());
  EXPECT_FALSE(v.IsString);
}

// Copies of a long text share its block, a write gives the writer a block of its own, and the
// budget counts each block once, while any text holds it.
TEST(SharedText, CopiesShareUntilOneIsWritten) {
  const int64_t before = platform::ChargedMemory();
  const std::string long1(1000, 'a');
  {
    TSharedText a(long1);
    const int64_t one = platform::ChargedMemory() - before;
    EXPECT_GE(one, 1000);
    EXPECT_EQ(static_cast<size_t>(one), a.HeapBytes());
    TSharedText b = a, c;
    c = b;
    EXPECT_EQ(b.data(), a.data());
    EXPECT_EQ(c.data(), a.data());
    EXPECT_TRUE(a.Shared());
    EXPECT_EQ(platform::ChargedMemory() - before, one);
    const struct {
      const char* what;
      std::function<void()> write;
    } writes[] = {
        {"append", [&] { b.Append("x"); }},
        {"append of itself", [&] { b.Append(b.str()); }},
        {"assign", [&] { b.Assign(std::string(2000, 'b')); }},
        {"take", [&] { EXPECT_EQ(b.Take(), long1); }},
        {"clear", [&] { b.clear(); }},
    };
    for (const auto& w : writes) {
      SCOPED_TRACE(w.what);
      b = a;
      w.write();
      EXPECT_EQ(a.str(), long1);
      EXPECT_EQ(c.str(), long1);
      EXPECT_NE(b.data(), a.data());
      EXPECT_EQ(platform::ChargedMemory() - before,
                static_cast<int64_t>(a.HeapBytes() + b.HeapBytes()));
    }
    b = a;
    b.Append(b.str());
    EXPECT_EQ(b.str(), long1 + long1);
    // An own block is written in place.
    const char* own = b.data();
    b.Append("y");
    EXPECT_EQ(b.size(), 2001u);
    b.clear();
    EXPECT_TRUE(b.empty());
    EXPECT_NE(own, nullptr);
    // A text that fits inline holds no block; one that outgrows it takes one.
    TSharedText s(std::string("short"));
    EXPECT_EQ(s.HeapBytes(), 0u);
    s.Append(long1);
    EXPECT_EQ(s.str(), "short" + long1);
    EXPECT_GE(s.HeapBytes(), 1005u);
    TSharedText moved = std::move(s);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(moved.str(), "short" + long1);
  }
  EXPECT_EQ(platform::ChargedMemory(), before);
}

TEST(CalcInfo, ErrorsAndReset) {
  TCalcInfo info;
  info.SetError("first");
  info.SetError("second");
  EXPECT_EQ(info.ErrorText, "second");
  info.SingleStep = true;
  info.RequestBreak();
  EXPECT_TRUE(info.BreakEvent.IsSet());
  info.ResetRun();
  EXPECT_FALSE(info.Error);
  EXPECT_FALSE(info.BreakRequested);
  EXPECT_TRUE(info.ErrorText.empty());
  EXPECT_FALSE(info.BreakEvent.IsSet());
  EXPECT_TRUE(info.SingleStep);  // survives for the next run
}

namespace {

// Binds a recording receiver to the debugger's address for one test.
struct DebuggerWindow {
  platform::RecordingReceiver receiver;
  DebuggerWindow() { WindowPort::Instance().Bind(WindowId::Debugger, &receiver); }
  ~DebuggerWindow() { WindowPort::Instance().Unbind(WindowId::Debugger, &receiver); }
  size_t Count(uint32_t message) {
    size_t n = 0;
    for (auto& m : receiver.Messages()) n += m.message == message;
    return n;
  }
};

// Evaluates a program on a worker thread of its own, as a run does.
struct Worker {
  explicit Worker(Program& p) : program(p) {
    thread = std::thread([this] {
      value = program.Run();
      done = true;
    });
  }
  ~Worker() {
    if (thread.joinable()) thread.join();
  }
  void Join() { thread.join(); }
  Program& program;
  TReturnValue value;
  std::atomic<bool> done{false};
  std::thread thread;
};

}  // namespace

TEST(DebugHook, EvaluateAtomWithErrorTouchesNothing) {
  DebuggerWindow window;
  FakeDebugger debugger;
  Program p(Var("x"));
  p.Info.SetDebugForm(&debugger);
  p.Info.SingleStep = true;
  p.Info.SetError("earlier");
  TReturnValue v;
  v.SetString("kept");
  EvaluateAtom(p.Root, &p.Info, &v);
  EXPECT_EQ(v.Text, "kept");
  EXPECT_TRUE(window.receiver.Messages().empty());
}

TEST(DebugHook, AttachedWithoutStepOrBreakpointsNeverStops) {
  DebuggerWindow window;
  window.receiver.SetReply([](platform::WindowMessage&) { return platform::LResult(1); });
  FakeDebugger debugger;
  Program p(Op('+', Num(1), Num(2)));
  p.Info.SetDebugForm(&debugger);
  EXPECT_EQ(p.Run().Number, 3.0);
  EXPECT_TRUE(window.receiver.Messages().empty());
}

TEST(DebugHook, StepClickedBeforeTheWorkerWaitsIsNotLost) {
  DebuggerWindow window;
  FakeDebugger debugger;
  Program p(Op('+', Num(1), Num(2)));
  // The window answers "hold" and continues at once, inside its handler: before the worker waits.
  window.receiver.SetReply([&](platform::WindowMessage& m) -> platform::LResult {
    if (m.message == UM_DEBUG_STOPPED) {
      auto* stop = reinterpret_cast<TDebugStopInfo*>(m.lParam);
      EXPECT_EQ(stop->Info, &p.Info);
      stop->Info->SingleStep = true;
      stop->Info->ContinueEvent.Pulse();
    }
    return 1;
  });
  p.Info.SetDebugForm(&debugger);
  p.Info.SingleStep = true;
  Worker worker(p);
  worker.Join();
  EXPECT_EQ(worker.value.Number, 3.0);
  EXPECT_EQ(window.Count(UM_DEBUG_STOPPED), 3u);  // after 1, after 2, after the sum
  EXPECT_EQ(window.Count(UM_DEBUG_ENDED), 0u);
}

TEST(DebugHook, BreakEndsTheWaitAndEverythingAfter) {
  DebuggerWindow window;
  window.receiver.SetReply([](platform::WindowMessage&) { return platform::LResult(1); });
  FakeDebugger debugger;
  Program p(Seq({Op('=', Var("a"), Num(1)), Op('=', Var("b"), Num(2))}));
  p.Info.SetDebugForm(&debugger);
  p.Info.SingleStep = true;
  // A pulse while no stop is in progress has no effect on the next stop.
  p.Info.ContinueEvent.Pulse();
  Worker worker(p);
  ASSERT_TRUE(window.receiver.WaitForCount(1, 10000));
  platform::Sleep(50);
  EXPECT_FALSE(worker.done);  // held at the first stop
  p.Info.RequestBreak();
  worker.Join();
  ASSERT_TRUE(window.receiver.WaitForCount(2, 10000));
  EXPECT_EQ(window.Count(UM_DEBUG_STOPPED), 1u);
  EXPECT_EQ(window.Count(UM_DEBUG_ENDED), 1u);
  EXPECT_EQ(p.Info.ErrorText, "Breaked");
  EXPECT_FALSE(p.Scalar("b")->HasValue);
}

TEST(DebugHook, StopsOnlyAtBreakpoints) {
  DebuggerWindow window;
  FakeDebugger debugger;
  TParserAtom* second = Op('=', Var("b"), Num(2));
  Program p(Seq({Op('=', Var("a"), Num(1)), second, Num(3)}));
  debugger.breakpoints = {second};
  window.receiver.SetReply([](platform::WindowMessage& m) -> platform::LResult {
    if (m.message == UM_DEBUG_STOPPED) {
      auto* stop = reinterpret_cast<TDebugStopInfo*>(m.lParam);
      EXPECT_EQ(stop->Value->Number, 2.0);
      stop->Info->ContinueEvent.Pulse();
    }
    return 1;
  });
  p.Info.SetDebugForm(&debugger);
  Worker worker(p);
  worker.Join();
  EXPECT_EQ(worker.value.Number, 3.0);
  EXPECT_EQ(window.Count(UM_DEBUG_STOPPED), 1u);
}

// The debugger window may change a variable while the run stops. An append that stops after
// reading the variable's text stores that text with the right side's appended, as if the text
// had been copied when read: += appends where the text lies only while the variable still holds
// the text it read, and s = s + x joins the text read.
TEST(DebugHook, AnAppendStoresTheTextItReadThoughTheWindowChangedIt) {
  const std::string text(40, 'a'), edited(40, 'w');
  for (const char code : {'p', '='}) {
    SCOPED_TRACE(code);
    DebuggerWindow window;
    FakeDebugger debugger;
    TParserAtom* read = Var("s");
    TParserAtom* append =
        code == 'p' ? Op('p', read, Str("x")) : Op('=', Var("s"), Op('+', read, Str("x")));
    Program p(Seq({Op('=', Var("s"), Str(text)), append}));
    debugger.breakpoints = {read};
    window.receiver.SetReply([&](platform::WindowMessage& m) -> platform::LResult {
      if (m.message == UM_DEBUG_STOPPED) {
        p.Scalar("s")->SetString(edited);
        reinterpret_cast<TDebugStopInfo*>(m.lParam)->Info->ContinueEvent.Pulse();
      }
      return 1;
    });
    p.Info.SetDebugForm(&debugger);
    Worker worker(p);
    worker.Join();
    EXPECT_EQ(window.Count(UM_DEBUG_STOPPED), 1u);
    EXPECT_EQ(p.Scalar("s")->Text.str(), text + "x");
  }
}

TEST(DebugHook, AnswerZeroContinuesAtOnce) {
  DebuggerWindow window;  // no reply set: every send is answered 0
  FakeDebugger debugger;
  Program p(Op('*', Num(2), Num(4)));
  p.Info.SetDebugForm(&debugger);
  p.Info.SingleStep = true;
  EXPECT_EQ(p.Run().Number, 8.0);
  EXPECT_EQ(window.Count(UM_DEBUG_STOPPED), 3u);
}
