#include "platform/Events.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

namespace {

// One lock for every event: a wait for several events must see all of them at once, and events
// change rarely enough that sharing the lock costs nothing.
std::mutex& EventMutex() {
  static std::mutex m;
  return m;
}

// Bumped by every Set and Pulse; a wait remembers the value at which it began.
uint64_t g_generation = 1;

}  // namespace

struct Event::Waiter {
  std::condition_variable wake;
  int result = kWaitTimeout;  // index of the event that released this waiter
};

Event::Event(Mode mode, bool initiallySet) : mode_(mode), signalled_(initiallySet) {}

Event::~Event() {
  std::lock_guard lock(EventMutex());
  assert(waiters_.empty() && "event destroyed while a thread waits for it");
}

// Called with the lock held: releases the registered waiters the event allows, and records
// what is left for waits that began at an earlier snapshot.
void Event::ReleaseLocked(bool pulse) {
  const uint64_t gen = ++g_generation;
  bool released = false;
  for (const WaiterRef& ref : waiters_) {
    if (ref.waiter->result != kWaitTimeout) continue;  // already released by another event
    ref.waiter->result = ref.index;
    ref.waiter->wake.notify_one();
    released = true;
    if (mode_ == Mode::Auto) break;
  }
  if (mode_ == Mode::Manual) {
    releaseGeneration_ = gen;
    signalled_ = !pulse;
    return;
  }
  if (released) {
    signalled_ = false;  // the one release went to a waiter
  } else {
    releaseGeneration_ = gen;
    signalled_ = !pulse;
  }
}

// Called with the lock held: whether a wait that began at start is satisfied by this event now;
// an auto event is consumed.
bool Event::TryTakeLocked(uint64_t start) {
  const bool available = signalled_ || releaseGeneration_ > start;
  if (available && mode_ == Mode::Auto) {
    signalled_ = false;
    releaseGeneration_ = 0;
  }
  return available;
}

void Event::Set() {
  std::lock_guard lock(EventMutex());
  ReleaseLocked(false);
}

void Event::Reset() {
  std::lock_guard lock(EventMutex());
  signalled_ = false;
}

void Event::Pulse() {
  std::lock_guard lock(EventMutex());
  ReleaseLocked(true);
}

bool Event::IsSet() const {
  std::lock_guard lock(EventMutex());
  return signalled_;
}

bool Event::Wait(uint32_t timeoutMs) {
  Event* self = this;
  return WaitForAny(std::span<Event* const>(&self, 1), timeoutMs) == 0;
}

Event::Ticket Event::Snapshot() const {
  std::lock_guard lock(EventMutex());
  return Ticket{g_generation};
}

bool Event::WaitFrom(Ticket t, uint32_t timeoutMs) {
  Event* self = this;
  const int index =
      WaitForAny(std::span<Event* const>(&self, 1), timeoutMs, std::span<const Ticket>(&t, 1));
  return index == 0;
}

int WaitForAny(std::span<Event* const> events, uint32_t timeoutMs,
               std::span<const Event::Ticket> tickets) {
  assert(tickets.empty() || tickets.size() == events.size());
  const size_t n = events.size();
  if (n == 0) return kWaitTimeout;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);

  std::unique_lock lock(EventMutex());
  auto startOf = [&](size_t i) {
    return i < tickets.size() ? tickets[i].generation : g_generation;
  };
  for (size_t i = 0; i < n; ++i) {
    if (events[i]->TryTakeLocked(startOf(i))) return static_cast<int>(i);
  }
  if (timeoutMs == 0) return kWaitTimeout;

  Event::Waiter waiter;
  for (size_t i = 0; i < n; ++i) {
    events[i]->waiters_.push_back({&waiter, static_cast<int>(i)});
  }
  while (waiter.result == kWaitTimeout) {
    if (timeoutMs == kInfinite) {
      waiter.wake.wait(lock);
    } else if (waiter.wake.wait_until(lock, deadline) == std::cv_status::timeout) {
      break;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    auto& list = events[i]->waiters_;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Event::WaiterRef& r) { return r.waiter == &waiter; }),
               list.end());
  }
  return waiter.result;
}

}  // namespace platform
