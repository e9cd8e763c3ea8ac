/*
 * A thread starts held, is let go once, then joined or abandoned; two flags tell the waits which
 * threads to skip.
 */
#include "shell/qt/Lsthread.h"

TLargeStackThread::TLargeStackThread(size_t stackSize)
    : thread_(stackSize, [this] { ThreadProc(); }) {}

TLargeStackThread::~TLargeStackThread() {
  if (!abandoned_ && !suspended_) thread_.Join();
}

void TLargeStackThread::ThreadProc() {
  Execute();
  if (OnTerminate) OnTerminate(this);
}

void TLargeStackThread::SetSuspended(bool suspended) {
  if (suspended == suspended_ || Finished() || suspended) return;
  // Cleared first, so that Execute never sees itself as held.
  suspended_ = false;
  thread_.Resume();
}

int TLargeStackThread::WaitFor() {
  if (!suspended_ && !abandoned_) thread_.Join();
  return ReturnValue;
}

void TLargeStackThread::Abandon() {
  abandoned_ = true;
  thread_.Abandon();
}
