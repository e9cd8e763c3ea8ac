/*
 * Pins down how messages pass through one queue, within a thread and between two. Post appends,
 * Get takes the oldest message and waits when there is none, and Peek answers at once. Get has two
 * reasons to return false: it took WM_QUIT, or the loop has ended and nothing is left.
 */
#include "platform/MessageQueue.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform {
namespace {

TEST(ThreadMessageQueueTest, GetTakesMessagesInOrderAndStopsAtQuit) {
  ThreadMessageQueue q;
  ASSERT_TRUE(q.Post(WM_APP + 1, 10, -20));
  ASSERT_TRUE(q.Post(WM_APP + 2));
  ASSERT_TRUE(q.Post(WM_QUIT));
  ASSERT_TRUE(q.Post(WM_APP + 3));
  ThreadMessage m;
  ASSERT_TRUE(q.Get(m));
  EXPECT_EQ(m.message, WM_APP + 1);
  EXPECT_EQ(m.wParam, 10u);
  EXPECT_EQ(m.lParam, -20);
  ASSERT_TRUE(q.Get(m));
  EXPECT_EQ(m.message, WM_APP + 2);
  // False still means a message was taken: m now holds WM_QUIT, and the message posted after it
  // stays queued.
  EXPECT_FALSE(q.Get(m));
  EXPECT_EQ(m.message, WM_QUIT);
  ASSERT_TRUE(q.Get(m)) << "taking WM_QUIT does not end the loop by itself";
  EXPECT_EQ(m.message, WM_APP + 3);
}

TEST(ThreadMessageQueueTest, PeekLooksWithOrWithoutRemoving) {
  ThreadMessageQueue q;
  ThreadMessage m;
  EXPECT_FALSE(q.Peek(m, true));
  q.Post(WM_APP + 7, 1, 2);
  ASSERT_TRUE(q.Peek(m, false));
  EXPECT_EQ(m.message, WM_APP + 7);
  ASSERT_TRUE(q.Peek(m, true));
  EXPECT_EQ(m.lParam, 2);
  EXPECT_FALSE(q.Peek(m, false));
}

TEST(ThreadMessageQueueTest, PostFailsOnceTheLoopHasEnded) {
  ThreadMessageQueue q;
  q.Post(WM_APP);
  EXPECT_FALSE(q.Ended());
  q.EndLoop();
  EXPECT_TRUE(q.Ended());
  EXPECT_FALSE(q.Post(WM_APP + 1));
  ThreadMessage m;
  ASSERT_TRUE(q.Get(m)) << "what was queued before the end can still be taken";
  EXPECT_EQ(m.message, WM_APP);
  EXPECT_FALSE(q.Get(m)) << "nothing can arrive any more, so Get must not block";
}

TEST(ThreadMessageQueueTest, GetWaitsForAPostFromAnotherThread) {
  ThreadMessageQueue q;
  std::thread poster([&] {
    for (uint32_t i = 0; i < 1000; ++i) q.Post(WM_APP, i);
    // Posted last, so the reader counts all 1000 values before Get returns false; without it the
    // reader would wait forever and never reach the join.
    q.Post(WM_QUIT);
  });
  ThreadMessage m;
  WParam expected = 0;
  while (q.Get(m)) {
    EXPECT_EQ(m.wParam, expected);
    ++expected;
  }
  poster.join();
  EXPECT_EQ(expected, 1000u);
}

TEST(ThreadMessageQueueTest, EndLoopWakesABlockedGet) {
  ThreadMessageQueue q;
  // EndLoop may run before or after Get starts to wait; Get must return false either way.
  std::thread ender([&] { q.EndLoop(); });
  ThreadMessage m;
  EXPECT_FALSE(q.Get(m));
  ender.join();
}

}  // namespace
}  // namespace platform
