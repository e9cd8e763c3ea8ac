/*
 * Exercises manual and auto events and WaitForAny, on one thread and across several. A plain wait
 * succeeds on a set event or on a signal that comes while it waits; a wait with a ticket also
 * counts signals sent since its snapshot, which closes the gap between deciding to wait and
 * waiting. Checks on one thread mostly use a timeout of 0, so they don't depend on timing.
 * Threaded tests use long limits where success is expected and short pauses where nothing more
 * should happen.
 */
#include "platform/Events.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/System.h"

namespace platform {
namespace {

constexpr Event::Mode kModes[] = {Event::Mode::Manual, Event::Mode::Auto};
constexpr uint32_t kShort = 20;        // a wait that is expected to time out
constexpr uint32_t kGenerous = 10000;  // a wait that is expected to succeed

const char* Name(Event::Mode m) { return m == Event::Mode::Manual ? "manual" : "auto"; }

TEST(EventTest, PulseWithNobodyWaitingIsLost) {
  for (Event::Mode mode : kModes) {
    SCOPED_TRACE(Name(mode));
    Event e(mode);
    // Unlike Set, a pulse leaves no state behind, so even the wait that follows directly times
    // out.
    e.Pulse();
    EXPECT_FALSE(e.IsSet());
    EXPECT_FALSE(e.Wait(kShort));
  }
}

TEST(EventTest, PulseAfterSnapshotIsNotLost) {
  for (Event::Mode mode : kModes) {
    SCOPED_TRACE(Name(mode));
    Event e(mode);
    e.Pulse();  // before the snapshot: no effect
    // The ticket marks this moment: the pulse above lies before it and does not count, the one
    // below does.
    Event::Ticket t = e.Snapshot();
    EXPECT_FALSE(e.WaitFrom(t, 0));
    e.Pulse();
    EXPECT_FALSE(e.IsSet());
    EXPECT_TRUE(e.WaitFrom(t, 0));
    EXPECT_FALSE(e.Wait(0)) << "a plain wait begun after the pulse must not see it";
    // A fresh snapshot lies after both pulses, so it sees neither.
    EXPECT_FALSE(e.WaitFrom(e.Snapshot(), 0));
  }
}

TEST(EventTest, SetAndResetAfterSnapshotIsNotLost) {
  for (Event::Mode mode : kModes) {
    SCOPED_TRACE(Name(mode));
    Event e(mode);
    Event::Ticket t = e.Snapshot();
    e.Set();
    e.Reset();
    EXPECT_FALSE(e.Wait(0));
    // Reset clears the state, so the plain wait finds nothing, but the ticket still shows that a
    // Set came after it.
    EXPECT_TRUE(e.WaitFrom(t, 0));
  }
}

TEST(EventTest, AutoPulseAfterSnapshotReleasesOnlyOneOfTwoTicketWaits) {
  Event e(Event::Mode::Auto);
  Event::Ticket t = e.Snapshot();
  e.Pulse();
  EXPECT_TRUE(e.WaitFrom(t, 0));
  // The same ticket fails the second time because the first wait used up the auto pulse.
  EXPECT_FALSE(e.WaitFrom(t, 0));
}

TEST(EventTest, InitialStateAndConsumption) {
  Event manual(Event::Mode::Manual, true);
  EXPECT_TRUE(manual.Wait(0));
  EXPECT_TRUE(manual.Wait(0)) << "a manual event stays set";
  manual.Reset();
  EXPECT_FALSE(manual.Wait(0));

  Event automatic(Event::Mode::Auto, true);
  EXPECT_TRUE(automatic.IsSet());
  EXPECT_TRUE(automatic.Wait(0));
  // IsSet only looks; it is the successful Wait that clears an auto event.
  EXPECT_FALSE(automatic.IsSet()) << "an auto event is consumed by the wait";
  EXPECT_FALSE(automatic.Wait(0));
}

TEST(EventTest, PulseReleasesAThreadThatWaits) {
  for (Event::Mode mode : kModes) {
    SCOPED_TRACE(Name(mode));
    Event e(mode);
    std::atomic<bool> released{false};
    std::thread waiter([&] { released = e.Wait(kGenerous); });
    // A pulse before the waiter waits is lost, so pulse until it is released.
    while (!released) {
      e.Pulse();
      // Leaves the waiter time to start its wait or to report its release between pulses.
      Sleep(1);
    }
    waiter.join();
    EXPECT_FALSE(e.IsSet());
  }
}

TEST(EventTest, ManualSetReleasesEveryWaiter) {
  Event e(Event::Mode::Manual);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] { released += e.Wait(kGenerous) ? 1 : 0; });
  }
  // Threads that reach their wait after this call pass as well, because the manual event stays
  // set. The test therefore needs no start signal.
  e.Set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released, 4);
  EXPECT_TRUE(e.IsSet());
}

TEST(EventTest, AutoSetReleasesExactlyOneWaiter) {
  Event e(Event::Mode::Auto);
  // Two sets of e release two of the three endless waits; this event lets the last thread end so
  // that it can be joined.
  Event stop(Event::Mode::Manual);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      Event* events[] = {&e, &stop};
      // Only index 0, a release by e, is counted; leaving through stop is not.
      if (WaitForAny(events, kInfinite) == 0) ++released;
    });
  }
  // Whether the waiters already wait or not, each Set lets exactly one through.
  e.Set();
  while (released < 1) Sleep(1);
  // Gives a second waiter, wrongly released by the same Set, time to show up in the count.
  Sleep(kShort);
  EXPECT_EQ(released, 1);
  e.Set();
  while (released < 2) Sleep(1);
  Sleep(kShort);
  EXPECT_EQ(released, 2);
  stop.Set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released, 2);
  EXPECT_FALSE(e.IsSet());
}

TEST(EventTest, AutoEventsPingPongWithoutLostWakeUps) {
  Event ping(Event::Mode::Auto);
  Event pong(Event::Mode::Auto);
  constexpr int kRounds = 20000;
  std::atomic<bool> failed{false};
  std::thread other([&] {
    // Each side sets the other's event only after its own wait, so at most one signal is pending
    // per event and a lost one shows up as a timeout. The shared flag then ends both loops.
    for (int i = 0; i < kRounds && !failed; ++i) {
      if (!ping.Wait(kGenerous)) failed = true;
      // Set even after a failure, so the main thread is not left waiting for its full limit.
      pong.Set();
    }
  });
  for (int i = 0; i < kRounds && !failed; ++i) {
    ping.Set();
    if (!pong.Wait(kGenerous)) failed = true;
  }
  other.join();
  EXPECT_FALSE(failed);
}

TEST(WaitForAnyTest, EndedFromAnotherThreadByManualBreakEvent) {
  Event breakEvent(Event::Mode::Manual);
  Event continueEvent(Event::Mode::Auto);
  std::thread breaker([&] {
    // Makes it likely that the main thread is already waiting. The result is the same if it is
    // not, since the break event stays set.
    Sleep(kShort);
    breakEvent.Set();
  });
  Event* events[] = {&breakEvent, &continueEvent};
  EXPECT_EQ(WaitForAny(events, kInfinite), 0);
  breaker.join();
  EXPECT_TRUE(breakEvent.IsSet()) << "a manual event stays set for every later wait";
  EXPECT_EQ(WaitForAny(events, 0), 0);
}

TEST(WaitForAnyTest, LowestIndexWinsAndOnlyItIsConsumed) {
  struct Case {
    Event::Mode first, second;
  };
  const Case cases[] = {{Event::Mode::Auto, Event::Mode::Auto},
                        {Event::Mode::Manual, Event::Mode::Auto},
                        {Event::Mode::Auto, Event::Mode::Manual}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Name(c.first)) + "/" + Name(c.second));
    Event a(c.first), b(c.second);
    // The second event is set first, to show that the index decides and not the order of the
    // signals.
    b.Set();
    a.Set();
    Event* events[] = {&a, &b};
    EXPECT_EQ(WaitForAny(events, 0), 0);
    // Being returned clears an auto event but leaves a manual one set.
    EXPECT_EQ(a.IsSet(), c.first == Event::Mode::Manual);
    EXPECT_TRUE(b.IsSet()) << "the event not returned must not be consumed";
  }
}

TEST(WaitForAnyTest, TimeOutConsumesNothing) {
  Event a(Event::Mode::Auto), b(Event::Mode::Auto);
  Event* events[] = {&a, &b};
  EXPECT_EQ(WaitForAny(events, kShort), kWaitTimeout);
  EXPECT_EQ(WaitForAny(events, 0), kWaitTimeout);
  b.Set();
  EXPECT_EQ(WaitForAny(events, kShort), 1);
  EXPECT_FALSE(b.IsSet());
}

// The debugger stop: the worker takes its snapshot, tells the window, and waits. A click
// (a pulse of the continue event) that lands before the worker waits must still release it.
TEST(WaitForAnyTest, PulseBetweenSnapshotAndWaitReleasesTheWorker) {
  Event breakEvent(Event::Mode::Manual);
  Event continueEvent(Event::Mode::Auto);
  Event messageSent(Event::Mode::Auto);
  Event clicked(Event::Mode::Auto);
  // A start value other than the expected 1. The plain int needs no lock because it is read only
  // after join.
  int answer = -2;
  std::thread worker([&] {
    Event* events[] = {&breakEvent, &continueEvent};
    // Tickets are matched to events by position, so both arrays keep the same order. They must be
    // taken before messageSent is set, or the click could come before its snapshot and be lost.
    const Event::Ticket tickets[] = {breakEvent.Snapshot(), continueEvent.Snapshot()};
    messageSent.Set();
    clicked.Wait(kGenerous);  // the click lands before the wait begins
    answer = WaitForAny(events, kGenerous, tickets);
  });
  ASSERT_TRUE(messageSent.Wait(kGenerous));
  // The pulse must come before clicked is set, so that it is certain to fall before the worker's
  // WaitForAny.
  continueEvent.Pulse();
  clicked.Set();
  worker.join();
  EXPECT_EQ(answer, 1);
  EXPECT_FALSE(continueEvent.Wait(0)) << "the pulse is used up by that one wait";
}

TEST(WaitForAnyTest, TicketsSeeOnlyWhatCameAfterTheirSnapshot) {
  Event a(Event::Mode::Auto), b(Event::Mode::Manual);
  a.Pulse();
  b.Pulse();
  const Event::Ticket tickets[] = {a.Snapshot(), b.Snapshot()};
  Event* events[] = {&a, &b};
  EXPECT_EQ(WaitForAny(events, 0, tickets), kWaitTimeout);
  b.Pulse();
  // A wait does not use up a manual pulse: these tickets still see it in the last check, once the
  // auto pulse of a is spent.
  EXPECT_EQ(WaitForAny(events, 0, tickets), 1);
  a.Pulse();
  EXPECT_EQ(WaitForAny(events, 0, tickets), 0) << "lowest index among those signalled";
  EXPECT_EQ(WaitForAny(events, 0, tickets), 1) << "the auto pulse went to the previous wait";
}

}  // namespace
}  // namespace platform
