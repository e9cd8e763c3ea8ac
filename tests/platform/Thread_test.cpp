#include "platform/Thread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Events.h"
#include "platform/System.h"

namespace platform {
namespace {

constexpr size_t kMiB = size_t{1} << 20;
constexpr uint32_t kGenerous = 10000;

// Recurses until `goal` bytes of stack are used, recording RemainingStack at every level.
// The frame holds a buffer so that each level takes a real share of the stack.
size_t Recurse(size_t depth, size_t goal, size_t start, std::vector<size_t>& remaining) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  const size_t left = RemainingStack();
  if (depth % 256 == 0) remaining.push_back(left);
  if (start - left >= goal) return frame[0];
  return Recurse(depth + 1, goal, start, remaining) + frame[0];  // not a tail call
}

TEST(LargeStackThreadTest, WaitsForResumeThenRunsDeepRecursion) {
  std::atomic<bool> started{false};
  size_t available = 0;
  std::vector<size_t> remaining;
  constexpr size_t kUse = 128 * kMiB;  // far beyond the 8 MiB of an ordinary thread
  LargeStackThread thread(512 * kMiB, [&] {
    started = true;
    available = RemainingStack();
    remaining.reserve(kUse / 4096 / 256 + 16);
    Recurse(0, kUse, available, remaining);
  });
  EXPECT_FALSE(thread.WaitFor(50));
  EXPECT_FALSE(started) << "the body must wait for Resume";
  EXPECT_FALSE(thread.Finished());
  thread.Resume();
  ASSERT_TRUE(thread.WaitFor(kInfinite));
  EXPECT_TRUE(thread.Finished());
  thread.Join();
  EXPECT_GT(available, 500 * kMiB);
  EXPECT_LE(available, 512 * kMiB);
  ASSERT_GT(remaining.size(), 10u);
  for (size_t i = 1; i < remaining.size(); ++i) {
    EXPECT_LT(remaining[i], remaining[i - 1]) << "at sample " << i;
  }
  EXPECT_LE(remaining.back(), available - kUse + 256 * 8192);
}

TEST(LargeStackThreadTest, NeverResumedBodyNeverRuns) {
  std::atomic<bool> ran{false};
  {
    LargeStackThread thread(1 * kMiB, [&] { ran = true; });
  }
  EXPECT_FALSE(ran);
}

TEST(LargeStackThreadTest, AbandonedBodyFinishesSafelyAfterTheObjectIsGone) {
  Event proceed(Event::Mode::Manual), done(Event::Mode::Manual);
  {
    auto thread = std::make_unique<LargeStackThread>(1 * kMiB, [&] {
      proceed.Wait(kGenerous);
      done.Set();
    });
    thread->Resume();
    thread->Abandon();
  }  // must not wait for the body
  EXPECT_FALSE(done.IsSet());
  proceed.Set();
  EXPECT_TRUE(done.Wait(kGenerous));
}

// What a thread of `bytes` finds in its stack where an earlier thread may have left a mark: near
// the top, where ordinary runs reach, and far below, where only a deep recursion reaches; it then
// leaves `mark` in both places. And the lowest address of that stack.
struct TStackLook {
  uint64_t foundNear = 0;
  uint64_t foundDeep = 0;
  uintptr_t low = 0;
};
TStackLook LookAtANewThreadsStack(size_t bytes, uint64_t mark) {
  TStackLook look;
  LargeStackThread thread(bytes, [&] {
    look.low = detail::StackLow();
    auto* near = reinterpret_cast<volatile uint64_t*>(detail::ThreadStackHigh - kKeptStack / 2);
    auto* deep = reinterpret_cast<volatile uint64_t*>(look.low + 4096);
    look.foundNear = *near;
    look.foundDeep = *deep;
    *near = mark;
    *deep = mark;
  });
  thread.Resume();
  thread.Join();
  return look;
}

// Each calculation runs on a new thread: the next thread of the same size runs on the stack the
// last one gave back, with the pages near the top already there, but never on the stack of a
// thread that may still be running. What a deep recursion touched further down went back to the
// system: an idle program keeps no more than the top of its stack.
TEST(LargeStackThreadTest, ANewThreadRunsOnTheStackTheLastOfItsSizeGaveBack) {
  constexpr size_t kLarge = 64 * kMiB;  // beyond what the C library keeps of its own stacks
  const TStackLook first = LookAtANewThreadsStack(kLarge, 1);
  ASSERT_GT(first.low, detail::kUnknownStack);
  const TStackLook second = LookAtANewThreadsStack(kLarge, 2);
  EXPECT_EQ(second.low, first.low);
  EXPECT_EQ(second.foundNear, 1u) << "the pages near the top were given back to the system";
  EXPECT_EQ(second.foundDeep, 0u) << "the pages far down were kept";
  EXPECT_EQ(LookAtANewThreadsStack(2 * kLarge, 3).foundNear, 0u) << "another size, another stack";

  // A thread left running keeps its stack, here the one given back last.
  const uintptr_t givenBack = LookAtANewThreadsStack(kLarge, 4).low;
  Event running(Event::Mode::Manual), proceed(Event::Mode::Manual), done(Event::Mode::Manual);
  uintptr_t abandonedLow = 0;
  {
    LargeStackThread thread(kLarge, [&] {
      abandonedLow = detail::StackLow();
      running.Set();
      proceed.Wait(kGenerous);
      done.Set();
    });
    thread.Resume();
    ASSERT_TRUE(running.Wait(kGenerous));
    thread.Abandon();
  }
  EXPECT_EQ(abandonedLow, givenBack);
  EXPECT_NE(LookAtANewThreadsStack(kLarge, 5).low, abandonedLow);
  proceed.Set();
  EXPECT_TRUE(done.Wait(kGenerous));
}

TEST(LargeStackThreadTest, QueueServesTheBodyAndEndsWithIt) {
  std::vector<WParam> received;
  LargeStackThread thread(1 * kMiB, [&] {
    ThreadMessage m;
    while (thread.Queue().Get(m)) received.push_back(m.wParam);
  });
  // Posts made before Resume wait in the queue.
  ASSERT_TRUE(thread.Queue().Post(WM_APP, 1));
  thread.Resume();
  ASSERT_TRUE(thread.Queue().Post(WM_APP, 2));
  ASSERT_TRUE(thread.Queue().Post(WM_QUIT));
  thread.Join();
  EXPECT_EQ(received, (std::vector<WParam>{1, 2}));
  EXPECT_TRUE(thread.Queue().Ended());
  EXPECT_FALSE(thread.Queue().Post(WM_APP, 3));
}

TEST(LargeStackThreadTest, BodyEndedByAnExceptionCountsAsFinished) {
  LargeStackThread thread(1 * kMiB, [] { throw std::runtime_error("gone"); });
  thread.Resume();
  EXPECT_TRUE(thread.WaitFor(kGenerous));
  EXPECT_FALSE(thread.Queue().Post(WM_APP));
}

TEST(RemainingStackTest, UsedAndRemainingMakeTheWholeStack) {
  size_t used = 0, remaining = 0;
  LargeStackThread thread(8 * kMiB, [&] {
    used = UsedStack();
    remaining = RemainingStack();
  });
  thread.Resume();
  thread.Join();
  EXPECT_GT(used, 0u);
  // The top of a thread's stack holds its thread-local block, large under ThreadSanitizer.
  EXPECT_LT(used, kMiB);
  EXPECT_NEAR(static_cast<double>(used + remaining), 8.0 * kMiB, 64 << 10);
}

// StackBeyond says what RemainingStack and UsedStack say, on both sides of each bound: a reserve of
// half the room left with a limit of twice the stack used is within both; a reserve past the room
// left, or a limit of half the stack used, is beyond one.
TEST(RemainingStackTest, StackBeyondAgreesWithTheTwoFigures) {
  struct TRow {
    const char* what;
    bool beyond, expected;
  };
  std::vector<TRow> rows;
  LargeStackThread thread(8 * kMiB, [&] {
    const size_t used = UsedStack(), remaining = RemainingStack();
    rows = {
        {"room both ways", StackBeyond(remaining / 2, used * 2), false},
        {"reserve beyond what is left", StackBeyond(remaining + 64 * 1024, used * 2), true},
        {"limit below what is used", StackBeyond(remaining / 2, used / 2), true},
    };
  });
  thread.Resume();
  thread.Join();
  ASSERT_EQ(rows.size(), 3u);
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.beyond, row.expected);
  }
}

TEST(RemainingStackTest, MainThreadHasAPlausibleFigure) {
  const size_t left = RemainingStack();
  EXPECT_GT(left, 64u * 1024);
  EXPECT_LT(left, size_t{1} << 40);
}

#ifndef KX_SANITIZER_FRAMES
size_t ResidentProcessBytes() {
  size_t pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// A run that made and freed many small blocks leaves their pages in the heap, among blocks still
// held, until they are given back. Sanitizers keep freed blocks for a while on purpose.
TEST(SystemTest, TheHeapARunFreedGoesBackToTheSystem) {
  size_t held = 0, freed = 0, givenBack = 0;
  LargeStackThread thread(8 * kMiB, [&] {
    std::vector<std::unique_ptr<char[]>> blocks(200000);
    for (auto& block : blocks) {
      block = std::make_unique<char[]>(400);
      block[0] = 1;
    }
    held = ResidentProcessBytes();
    // All but the last, which keeps the heap from shrinking at its end by itself.
    for (size_t i = 0; i + 1 < blocks.size(); ++i) blocks[i].reset();
    freed = ResidentProcessBytes();
    GiveBackFreedHeap();
    givenBack = ResidentProcessBytes();
  });
  thread.Resume();
  thread.Join();
  ASSERT_GT(held, 70 * kMiB);
  EXPECT_GT(freed, givenBack + 60 * kMiB) << "held " << held << ", freed " << freed;
}
#endif

TEST(SystemTest, GetTickCountAdvancesWithSleep) {
  const uint32_t before = GetTickCount();
  Sleep(20);
  const uint32_t after = GetTickCount();
  EXPECT_GE(static_cast<uint32_t>(after - before), 20u);
  uint32_t last = GetTickCount();
  for (int i = 0; i < 1000; ++i) {
    const uint32_t now = GetTickCount();
    EXPECT_LT(static_cast<uint32_t>(now - last), 0x80000000u) << "went backwards";
    last = now;
  }
}

TEST(SystemTest, TempPathEndsWithASlash) {
  const char* saved = std::getenv("TMPDIR");
  const std::optional<std::string> original =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  struct Case {
    const char* tmpdir;  // null: unset
    const char* expected;
  };
  const Case cases[] = {{nullptr, "/tmp/"},
                        {"", "/tmp/"},
                        {"/var/tmp", "/var/tmp/"},
                        {"/scratch/me/", "/scratch/me/"}};
  for (const Case& c : cases) {
    if (c.tmpdir) {
      setenv("TMPDIR", c.tmpdir, 1);
    } else {
      unsetenv("TMPDIR");
    }
    EXPECT_EQ(TempPath(), c.expected) << (c.tmpdir ? c.tmpdir : "(unset)");
  }
  if (original) {
    setenv("TMPDIR", original->c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

TEST(SystemTest, BeepCallsTheCallbackWhenOneIsSet) {
  Beep();  // no callback: nothing happens
  int beeps = 0;
  SetBeepCallback([&] { ++beeps; });
  Beep();
  Beep();
  SetBeepCallback(nullptr);
  Beep();
  EXPECT_EQ(beeps, 2);
}

TEST(SystemTest, MaskFloatingPointExceptionsTurnsTrapsOffAndRoundsToNearest) {
  std::thread([] {
    feenableexcept(FE_DIVBYZERO | FE_INVALID);
    fesetround(FE_UPWARD);
    MaskFloatingPointExceptions();
    EXPECT_EQ(fegetexcept(), 0);
    EXPECT_EQ(fegetround(), FE_TONEAREST);
    volatile double zero = 0.0;
    EXPECT_TRUE(std::isinf(1.0 / zero));
    EXPECT_TRUE(std::isnan(zero / zero));
    volatile double tiny = 5e-324;
    EXPECT_GT(tiny * 1.0, 0.0) << "subnormal numbers are kept";
  }).join();
}

}  // namespace
}  // namespace platform
