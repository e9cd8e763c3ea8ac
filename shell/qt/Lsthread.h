// A thread object with a chosen stack reservation whose work is a virtual Execute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/Thread.h"

class TLargeStackThread {
 public:
  // The thread is created held at its start gate; Resume lets it run Execute. It is always created
  // held, so that Execute never runs before the derived object is complete.
  explicit TLargeStackThread(size_t stackSize);
  // Waits for the thread unless it was abandoned.
  virtual ~TLargeStackThread();
  TLargeStackThread(const TLargeStackThread&) = delete;
  TLargeStackThread& operator=(const TLargeStackThread&) = delete;

  // Runs on the new thread after Execute has returned, on that thread.
  std::function<void(TLargeStackThread*)> OnTerminate;
  int ReturnValue = 0;

  // A held thread can only be let go: a running thread cannot be held again on POSIX, so
  // SetSuspended(true) after the start does nothing, as it does on a finished thread.
  void SetSuspended(bool suspended);
  void Resume() { SetSuspended(false); }
  bool Suspended() const { return suspended_; }
  bool Finished() const { return thread_.Finished(); }
  // Waits without a time limit; returns ReturnValue.
  int WaitFor();
  // True once the thread has finished within the time.
  bool WaitFor(uint32_t timeoutMs) { return thread_.WaitFor(timeoutMs); }
  // Gives the thread up while it still runs: nothing waits for it any more. The object must then
  // be kept alive (leaked) as long as the process lives.
  void Abandon();
  bool Abandoned() const { return abandoned_; }
  // The thread's message queue, the target of thread messages.
  platform::ThreadMessageQueue& Queue() { return thread_.Queue(); }

 protected:
  virtual void Execute() = 0;

 private:
  void ThreadProc();

  bool suspended_ = true;
  bool abandoned_ = false;
  platform::LargeStackThread thread_;
};
