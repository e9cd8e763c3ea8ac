// Threads with a chosen stack reservation, started through a gate, each with a message queue.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

#include "platform/MessageQueue.h"
#include "platform/System.h"

// Builds whose frames a sanitizer makes several times larger (KX_SANITIZER_FRAMES), and the one
// that follows only so many nested calls (KX_THREAD_SANITIZER): stack bounds depend on them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KX_SANITIZER_FRAMES
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KX_SANITIZER_FRAMES
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define KX_THREAD_SANITIZER
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KX_THREAD_SANITIZER
#endif
#endif

namespace platform {

// How much of the top of a thread's stack keeps its pages when the thread ends, for the next
// thread of its size: a few thousand levels of a small function of the language.
constexpr size_t kKeptStack = size_t{4} << 20;

// A pthread with a chosen stack reservation, created "suspended": it waits at a start gate until
// Resume. Its state outlives the object, so an abandoned body may go on running safely.
class LargeStackThread {
 public:
  // Creates the thread, which waits at the start gate. Throws std::system_error when the thread
  // cannot be created.
  LargeStackThread(size_t stackBytes, std::function<void()> body);
  // Joins if started (a thread never resumed leaves without running the body); does not wait
  // when Abandon() was called.
  ~LargeStackThread();
  LargeStackThread(const LargeStackThread&) = delete;
  LargeStackThread& operator=(const LargeStackThread&) = delete;

  void Resume();  // opens the start gate
  bool Finished() const;
  bool WaitFor(uint32_t timeoutMs);  // true once the body has returned
  void Join();
  // For shutdown while the body still runs: detach, never wait for it.
  void Abandon();
  // The thread's message queue; its loop counts as ended once the body has returned.
  ThreadMessageQueue& Queue();

 private:
  struct State;
  static void* Entry(void* arg);
  // Hands the stack of a thread that has ended on to the next thread of its size.
  void GiveStackBack();

  std::shared_ptr<State> state_;
  pthread_t handle_{};
  bool joinable_ = false;
  void* stack_ = nullptr;  // our own mapping, or nullptr where the system's is used
  size_t stackBytes_ = 0;
};

namespace detail {
// The lowest usable address of the calling thread's stack: 0 until looked up, kUnknownStack when
// the system does not tell. A plain thread-local, so reading it costs no call.
constexpr uintptr_t kUnknownStack = 1;
extern constinit thread_local uintptr_t ThreadStackLow;
// The address just above the calling thread's stack, 0 while unknown; set with ThreadStackLow.
extern constinit thread_local uintptr_t ThreadStackHigh;
uintptr_t LookUpThreadStackLow();
// ThreadStackLow, looked up on first use (ThreadStackHigh with it).
inline uintptr_t StackLow() {
  const uintptr_t low = ThreadStackLow;
  return low != 0 ? low : LookUpThreadStackLow();
}
}  // namespace detail

// Gives back to the system the pages of the calling thread's stack below its top kKeptStack (and
// below the caller's own frame), and those of its save stack beyond its first kKeptStack. A
// LargeStackThread does so when its body returns, before its stack serves the next thread; a
// thread that lives on between runs, as the calculation worker does, then keeps no more of a deep
// run than a new thread of its size would.
void GiveBackDeepPages();

// Bytes left below the current point on the calling thread's stack (a large number if the
// bounds are unknown). Inline: every call of a user function asks it.
inline size_t RemainingStack() {
  const uintptr_t low = detail::StackLow();
  if (low == detail::kUnknownStack) return std::numeric_limits<size_t>::max() / 2;
  // The frame address, not a local's: sanitizers may move locals off the real stack.
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return here > low ? here - low : 0;
}
// Whether the calling thread's stack has less than reserve bytes left below the current point or
// more than limit bytes in use above it; false where the bounds are unknown. The two tests of
// every call of a user function in one: the thread must have asked for its stack's bounds
// (detail::StackLow, as RemainingStack and UsedStack do) already.
inline bool StackBeyond(size_t reserve, size_t limit) {
  const uintptr_t low = detail::ThreadStackLow;
  if (low == detail::kUnknownStack) return false;
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return here < low + reserve || detail::ThreadStackHigh - here > limit;
}
// Bytes of the calling thread's stack in use above the current point (0 if the bounds are
// unknown).
inline size_t UsedStack() {
  detail::StackLow();
  const uintptr_t high = detail::ThreadStackHigh;
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return high > here ? high - here : 0;
}

}  // namespace platform
