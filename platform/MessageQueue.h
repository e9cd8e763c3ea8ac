// A message queue per worker thread: post from any thread, get or peek on the owning thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace platform {

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_APP = 0x8000;

struct ThreadMessage {
  uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

class ThreadMessageQueue {
 public:
  ThreadMessageQueue() = default;
  ThreadMessageQueue(const ThreadMessageQueue&) = delete;
  ThreadMessageQueue& operator=(const ThreadMessageQueue&) = delete;

  // False once the loop has ended.
  bool Post(uint32_t message, WParam w = 0, LParam l = 0);
  // Blocks until a message arrives; returns false when it takes WM_QUIT, and also when the loop
  // has ended and nothing is left (no message can arrive any more).
  bool Get(ThreadMessage& out);
  // True when a message was there; remove takes it off the queue.
  bool Peek(ThreadMessage& out, bool remove);
  // Marks the loop as ended: later posts fail. Messages still queued can be taken.
  void EndLoop();
  bool Ended() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<ThreadMessage> messages_;
  bool ended_ = false;
};

}  // namespace platform
