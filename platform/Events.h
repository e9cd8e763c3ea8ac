// Manual- and auto-reset events with set, reset, pulse and a wait for any of several events.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;
constexpr int kWaitTimeout = -1;

class Event {
 public:
  enum class Mode { Manual, Auto };

  explicit Event(Mode mode, bool initiallySet = false);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Manual: stays set until Reset. Auto: releases one waiter, or stays set until one waits.
  void Set();
  void Reset();
  // Releases only those waiting at this moment (manual: all, auto: one) and leaves the event
  // reset. With nobody waiting it has no effect.
  void Pulse();
  bool IsSet() const;
  // True when signalled (an auto event is consumed), false on time-out.
  bool Wait(uint32_t timeoutMs = kInfinite);

  // A snapshot taken before a message is sent makes a later wait count as having begun at the
  // snapshot: a Pulse (or Set) between Snapshot and Wait is not lost. Pulses before the snapshot
  // have no effect. Use a ticket for one wait only.
  struct Ticket {
    uint64_t generation;
  };
  Ticket Snapshot() const;
  bool WaitFrom(Ticket t, uint32_t timeoutMs = kInfinite);

  Mode GetMode() const { return mode_; }

 private:
  struct Waiter;
  struct WaiterRef {
    Waiter* waiter;
    int index;  // the event's position in that waiter's list
  };

  bool TryTakeLocked(uint64_t start);
  void ReleaseLocked(bool pulse);

  friend int WaitForAny(std::span<Event* const> events, uint32_t timeoutMs,
                        std::span<const Event::Ticket> tickets);

  const Mode mode_;
  bool signalled_;
  // Manual: generation of the last Set or Pulse. Auto: generation of the last release that no
  // waiter took (0 when none), kept for waits that began at an earlier snapshot.
  uint64_t releaseGeneration_ = 0;
  std::vector<WaiterRef> waiters_;  // in the order the waits began
};

// Waits until any of the events is signalled; returns the lowest index among those signalled,
// or kWaitTimeout. tickets may be empty (plain wait) or one per event (waits begun at the
// snapshot). Only the auto event whose index is returned is consumed.
int WaitForAny(std::span<Event* const> events, uint32_t timeoutMs,
               std::span<const Event::Ticket> tickets = {});

}  // namespace platform
