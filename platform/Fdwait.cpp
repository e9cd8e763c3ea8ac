/*
 * Waits on a descriptor with poll in slices, working out the time left afresh for each, so that an
 * interrupted poll does not restart the time-out.
 */
#include "platform/Fdwait.h"

#include <errno.h>
#include <poll.h>

namespace platform {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

Deadline::Deadline(int64_t timeoutMs)
    : end_(steady_clock::now() + milliseconds(timeoutMs < 0 ? 0 : timeoutMs)),
      unlimited_(timeoutMs < 0) {}

int64_t Deadline::RemainingMs() const {
  if (unlimited_) return -1;
  const auto left = end_ - steady_clock::now();
  if (left <= steady_clock::duration::zero()) return 0;
  // Rounded up: a wait of the remaining time must not end just before the deadline.
  return std::chrono::ceil<milliseconds>(left).count();
}

WaitOutcome WaitForDescriptor(int fd, short events, const Deadline& deadline,
                              const std::atomic<bool>* breakFlag, short* revents) {
  pollfd entry{fd, events, 0};
  bool first = true;
  for (;;) {
    int64_t slice = first ? 0 : deadline.RemainingMs();
    // With a flag, 25 ms left is waited as about 10, 10 and 5; without one, an unlimited deadline
    // passes poll -1, which sets no time limit.
    if (breakFlag != nullptr && (slice < 0 || slice > kBreakPollMs)) slice = kBreakPollMs;
    first = false;
    const int ready = ::poll(&entry, 1, static_cast<int>(slice));
    // Tested before the flag, so a ready descriptor wins over a break.
    if (ready > 0) {
      if (revents != nullptr) *revents = entry.revents;
      return WaitOutcome::Ready;
    }
    // An interrupted poll carries on like a slice that ran out.
    if (ready < 0 && errno != EINTR) return WaitOutcome::Failed;
    if (breakFlag != nullptr && breakFlag->load(std::memory_order_relaxed)) {
      return WaitOutcome::Broken;
    }
    if (deadline.Passed()) return WaitOutcome::TimedOut;
  }
}

}  // namespace platform
