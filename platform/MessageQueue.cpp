/*
 * Hands messages from posting threads to a reader in posting order, through one deque guarded by
 * one mutex. Ending the loop refuses new posts but keeps what is queued, so Get drains that first.
 */
#include "platform/MessageQueue.h"

namespace platform {

bool ThreadMessageQueue::Post(uint32_t message, WParam w, LParam l) {
  {
    std::lock_guard lock(mutex_);
    if (ended_) return false;
    messages_.push_back({message, w, l});
  }
  arrived_.notify_one();
  return true;
}

bool ThreadMessageQueue::Get(ThreadMessage& out) {
  std::unique_lock lock(mutex_);
  arrived_.wait(lock, [this] { return !messages_.empty() || ended_; });
  if (messages_.empty()) {
    // Ended and drained: nothing can arrive any more, so waiting would never end.
    out = ThreadMessage{WM_QUIT, 0, 0};
    return false;
  }
  out = messages_.front();
  messages_.pop_front();
  // A posted WM_QUIT is taken off like other messages and leaves ended_ unset, so later posts
  // still succeed.
  return out.message != WM_QUIT;
}

bool ThreadMessageQueue::Peek(ThreadMessage& out, bool remove) {
  std::lock_guard lock(mutex_);
  if (messages_.empty()) return false;
  out = messages_.front();
  if (remove) messages_.pop_front();
  return true;
}

void ThreadMessageQueue::EndLoop() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  arrived_.notify_all();
}

bool ThreadMessageQueue::Ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

}  // namespace platform
