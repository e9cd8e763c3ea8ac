/*
 * Checks deadlines and the wait for a descriptor, using a pipe whose read end stays silent until a
 * test writes to it or closes its writer. The waits end as ready, timed out or broken off by a
 * flag, and a steady clock measures how long they took.
 */
#include "platform/Fdwait.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Owns both ends and closes them when the test leaves its scope, also after a failed ASSERT.
struct Pipe {
  Pipe() {
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  }
  ~Pipe() {
    ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
  }
  void CloseWriter() {
    ::close(fds[1]);
    // Marks the end as closed so that the destructor does not close the same number twice.
    fds[1] = -1;
  }
  int fds[2];
};

TEST(FdwaitTest, DeadlineCountsDownAndANegativeTimeOutHasNone) {
  const Deadline unlimited(-1);
  EXPECT_TRUE(unlimited.Unlimited());
  EXPECT_EQ(unlimited.RemainingMs(), -1);
  EXPECT_FALSE(unlimited.Passed());
  const Deadline zero(0);
  EXPECT_TRUE(zero.Passed());
  const Deadline later(1000);
  // The 100 ms of slack allow for a slow machine between the two calls.
  EXPECT_GT(later.RemainingMs(), 900);
  EXPECT_LE(later.RemainingMs(), 1000);
}

TEST(FdwaitTest, WaitLastsItsTimeAndLooksOnceWhenThereIsNone) {
  Pipe p;
  std::atomic<bool> breakFlag{false};
  for (const std::atomic<bool>* flag : {static_cast<const std::atomic<bool>*>(nullptr),
                                        static_cast<const std::atomic<bool>*>(&breakFlag)}) {
    SCOPED_TRACE(flag ? "with break flag" : "without");
    auto start = Clock::now();
    EXPECT_EQ(WaitForDescriptor(p.fds[0], POLLIN, Deadline(60), flag), WaitOutcome::TimedOut);
    EXPECT_GE(MsSince(start), 60);
    ASSERT_EQ(::write(p.fds[1], "x", 1), 1);
    short revents = 0;
    // A deadline of 0 still looks once, so the byte already in the pipe is found.
    EXPECT_EQ(WaitForDescriptor(p.fds[0], POLLIN, Deadline(0), flag, &revents), WaitOutcome::Ready);
    EXPECT_TRUE(revents & POLLIN);
    char c;
    // Empties the pipe, or the next round's timed wait would be ready at once.
    ASSERT_EQ(::read(p.fds[0], &c, 1), 1);
  }
}

TEST(FdwaitTest, BreakEndsAWaitWithoutLimitPromptly) {
  Pipe p;
  std::atomic<bool> breakFlag{false};
  std::thread breaker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    breakFlag = true;
  });
  const auto start = Clock::now();
  EXPECT_EQ(WaitForDescriptor(p.fds[0], POLLIN, Deadline(-1), &breakFlag), WaitOutcome::Broken);
  const double waited = MsSince(start);
  breaker.join();
  // Slightly under the 50 ms sleep, because the clock starts after the thread does.
  EXPECT_GE(waited, 45);
  EXPECT_LT(waited, 500);
}

TEST(FdwaitTest, HangUpEndsTheWait) {
  Pipe p;
  p.CloseWriter();
  short revents = 0;
  EXPECT_EQ(WaitForDescriptor(p.fds[0], POLLIN, Deadline(-1), nullptr, &revents),
            WaitOutcome::Ready);
  // poll reports a hang-up even though only POLLIN was asked for.
  EXPECT_TRUE(revents & POLLHUP);
}

}  // namespace
}  // namespace platform
