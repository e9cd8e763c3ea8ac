// Waits on one descriptor that a run's break also ends: the device built-ins block the worker
// here, so every such wait looks at the break flag at least every 10 ms.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform {

// A point in steady time that a wait may not pass; a negative time-out gives none.
class Deadline {
 public:
  explicit Deadline(int64_t timeoutMs);
  bool Unlimited() const { return unlimited_; }
  // Milliseconds left, rounded up, 0 once passed; -1 when unlimited.
  int64_t RemainingMs() const;
  bool Passed() const { return !unlimited_ && RemainingMs() == 0; }

 private:
  std::chrono::steady_clock::time_point end_;
  bool unlimited_;
};

enum class WaitOutcome {
  Ready,     // the descriptor reported one of the events, an error or a hang-up
  TimedOut,  // the deadline passed
  Broken,    // the break flag was set
  Failed,    // poll itself failed
};

// The longest the break flag goes unread during a wait.
constexpr int kBreakPollMs = 10;

// Waits until fd reports one of events (POLLIN, POLLOUT) or the deadline passes. The descriptor
// is looked at once even when the deadline has passed already, so what is waiting is never
// missed. breakFlag may be null (a wait that only the deadline ends). *revents (may be null)
// receives what poll reported. poll, not select: a descriptor above 1023 would overflow an fd_set.
WaitOutcome WaitForDescriptor(int fd, short events, const Deadline& deadline,
                              const std::atomic<bool>* breakFlag, short* revents = nullptr);

}  // namespace platform
