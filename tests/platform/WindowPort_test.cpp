#include "platform/WindowPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "platform/Events.h"

namespace platform {
namespace {

constexpr uint32_t kGenerous = 10000;
constexpr uint32_t UM_TEST = WM_APP + 5;

std::atomic<int> g_blocksFreed{0};

struct CountedBlock : MessageBlock {
  explicit CountedBlock(int v) : value(v) {}
  ~CountedBlock() override { ++g_blocksFreed; }
  int value;
};

// Counts the tasks the port hands over, so a test knows a send is queued before it acts.
class CountingReceiver : public RecordingReceiver {
 public:
  void Schedule(std::function<void()> task) override {
    RecordingReceiver::Schedule(std::move(task));
    ++scheduled;
  }
  void WaitForScheduled(int n) {
    while (scheduled < n) std::this_thread::yield();
  }
  std::atomic<int> scheduled{0};
};

class WindowPortTest : public ::testing::Test {
 protected:
  void SetUp() override { g_blocksFreed = 0; }
  void TearDown() override {
    for (int i = 0; i < static_cast<int>(WindowId::Count); ++i) {
      EXPECT_FALSE(port.IsBound(static_cast<WindowId>(i))) << "test left window " << i << " bound";
    }
  }
  // Occupies the receiver's thread until the returned event is set.
  static std::unique_ptr<Event> Block(Receiver& r) {
    auto gate = std::make_unique<Event>(Event::Mode::Manual);
    Event* g = gate.get();
    r.Schedule([g] { g->Wait(kGenerous); });
    return gate;
  }
  WindowPort& port = WindowPort::Instance();
};

TEST_F(WindowPortTest, PostHandsTheBlockOverAndItIsFreed) {
  RecordingReceiver r;
  int seen = 0;
  r.SetReply([&](WindowMessage& m) -> LResult {
    auto* block = dynamic_cast<CountedBlock*>(m.block.get());
    seen = block ? block->value : -1;
    return 0;
  });
  port.Bind(WindowId::Plot, &r);
  ASSERT_TRUE(port.Post(WindowId::Plot, UM_TEST, 3, 4, std::make_unique<CountedBlock>(42)));
  ASSERT_TRUE(port.Post(WindowId::Plot, UM_TEST + 1));
  ASSERT_TRUE(r.WaitForCount(2, kGenerous));
  port.Unbind(WindowId::Plot, &r);
  EXPECT_EQ(g_blocksFreed, 1);
  const auto messages = r.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].message, UM_TEST);
  EXPECT_EQ(messages[0].wParam, 3u);
  EXPECT_EQ(messages[0].lParam, 4);
  EXPECT_TRUE(messages[0].hadBlock);
  EXPECT_FALSE(messages[0].wasSend);
  EXPECT_FALSE(messages[1].hadBlock);
  EXPECT_EQ(seen, -1) << "the second post carried no block";
}

TEST_F(WindowPortTest, ReceiverMayKeepTheBlock) {
  RecordingReceiver r;
  std::unique_ptr<MessageBlock> kept;
  r.SetReply([&](WindowMessage& m) -> LResult {
    kept = std::move(m.block);
    return 0;
  });
  port.Bind(WindowId::ImageView, &r);
  ASSERT_TRUE(port.Post(WindowId::ImageView, UM_TEST, 0, 0, std::make_unique<CountedBlock>(1)));
  ASSERT_TRUE(r.WaitForCount(1, kGenerous));
  port.Unbind(WindowId::ImageView, &r);
  EXPECT_EQ(g_blocksFreed, 0);
  ASSERT_NE(kept, nullptr);
  kept.reset();
  EXPECT_EQ(g_blocksFreed, 1);
}

TEST_F(WindowPortTest, PostToAnUnboundWindowFailsAndFreesTheBlock) {
  EXPECT_FALSE(port.IsBound(WindowId::Console));
  EXPECT_FALSE(port.Post(WindowId::Console, UM_TEST, 0, 0, std::make_unique<CountedBlock>(1)));
  EXPECT_EQ(g_blocksFreed, 1);
  EXPECT_EQ(port.Send(WindowId::Console, UM_TEST), 0);
}

TEST_F(WindowPortTest, PostQueuedBeforeUnbindIsDroppedAndItsBlockFreed) {
  RecordingReceiver r;
  port.Bind(WindowId::UserGui, &r);
  auto gate = Block(r);
  ASSERT_TRUE(port.Post(WindowId::UserGui, UM_TEST, 0, 0, std::make_unique<CountedBlock>(1)));
  port.Unbind(WindowId::UserGui, &r);
  EXPECT_FALSE(port.Post(WindowId::UserGui, UM_TEST));
  gate->Set();
  // A marker task run after the dropped one shows that the dropped one has been dealt with.
  Event done(Event::Mode::Manual);
  r.Schedule([&] { done.Set(); });
  ASSERT_TRUE(done.Wait(kGenerous));
  EXPECT_TRUE(r.Messages().empty());
  EXPECT_EQ(g_blocksFreed, 1);
}

TEST_F(WindowPortTest, SendWaitsForTheAnswer) {
  RecordingReceiver r;
  std::atomic<bool> onReceiverThread{false};
  r.SetReply([&](WindowMessage& m) -> LResult {
    onReceiverThread = r.OnReceiverThread();
    return static_cast<LResult>(m.wParam) * 2 + m.lParam;
  });
  port.Bind(WindowId::Debugger, &r);
  EXPECT_EQ(port.Send(WindowId::Debugger, UM_TEST, 20, 2), 42);
  port.Unbind(WindowId::Debugger, &r);
  EXPECT_TRUE(onReceiverThread);
  const auto messages = r.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].wasSend);
  EXPECT_EQ(messages[0].message, UM_TEST);
}

TEST_F(WindowPortTest, SendFromTheReceiversOwnThreadIsADirectCall) {
  RecordingReceiver r;
  r.SetReply([](WindowMessage& m) -> LResult { return m.isSend ? 7 : 0; });
  port.Bind(WindowId::Main, &r);
  std::promise<LResult> answer;
  // The receiver's thread is busy running this task, so a queued send could never be handled.
  r.Schedule([&] { answer.set_value(port.Send(WindowId::Main, UM_TEST)); });
  auto future = answer.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::milliseconds(kGenerous)), std::future_status::ready);
  EXPECT_EQ(future.get(), 7);
  port.Unbind(WindowId::Main, &r);
  ASSERT_EQ(r.Messages().size(), 1u);
  EXPECT_TRUE(r.Messages()[0].wasSend);
}

TEST_F(WindowPortTest, BindReplacesTheReceiver) {
  RecordingReceiver first, second;
  first.SetReply([](WindowMessage&) -> LResult { return 1; });
  second.SetReply([](WindowMessage&) -> LResult { return 2; });
  port.Bind(WindowId::Input, &first);
  port.Bind(WindowId::Input, &second);
  EXPECT_EQ(port.Send(WindowId::Input, UM_TEST), 2);
  port.Unbind(WindowId::Input, &first);  // not bound any more: no effect
  EXPECT_TRUE(port.IsBound(WindowId::Input));
  port.Unbind(WindowId::Input, &second);
  EXPECT_TRUE(first.Messages().empty());
}

// A sender waits while its message is queued behind a busy receiver; then the receiver goes
// away. The sender must be answered with 0, and the message must never be handled.
TEST_F(WindowPortTest, SendIsAnsweredWithZeroWhenTheReceiverGoesAwayWhileItWaits) {
  enum class Away { Unbind, Destroy };
  for (Away away : {Away::Unbind, Away::Destroy}) {
    SCOPED_TRACE(away == Away::Unbind ? "unbind" : "destroy");
    auto r = std::make_unique<CountingReceiver>();
    std::atomic<int> replies{0};
    r->SetReply([&](WindowMessage&) -> LResult {
      ++replies;
      return 99;
    });
    port.Bind(WindowId::Debugger, r.get());
    auto gate = Block(*r);
    auto sender = std::async(std::launch::async, [&] { return port.Send(WindowId::Debugger, 1); });
    r->WaitForScheduled(2);  // the blocking task and the send
    if (away == Away::Unbind) {
      port.Unbind(WindowId::Debugger, r.get());
      ASSERT_EQ(sender.wait_for(std::chrono::milliseconds(kGenerous)), std::future_status::ready);
      EXPECT_EQ(sender.get(), 0);
      gate->Set();
      Event done(Event::Mode::Manual);
      r->Schedule([&] { done.Set(); });
      ASSERT_TRUE(done.Wait(kGenerous));
      r.reset();
    } else {
      // The destructor unbinds first and then waits for its thread, which the gate still holds.
      auto destroyer = std::async(std::launch::async, [&] { r.reset(); });
      ASSERT_EQ(sender.wait_for(std::chrono::milliseconds(kGenerous)), std::future_status::ready);
      EXPECT_EQ(sender.get(), 0);
      gate->Set();
      destroyer.get();
    }
    EXPECT_EQ(replies, 0);
    EXPECT_FALSE(port.IsBound(WindowId::Debugger));
  }
}

// Unbinding does not cut short a send whose handler already runs: the sender's data may still be
// in use, so the sender gets the handler's own answer.
TEST_F(WindowPortTest, SendBeingHandledKeepsItsAnswerWhenUnbound) {
  RecordingReceiver r;
  Event entered(Event::Mode::Manual), leave(Event::Mode::Manual);
  r.SetReply([&](WindowMessage&) -> LResult {
    entered.Set();
    leave.Wait(kGenerous);
    return 5;
  });
  port.Bind(WindowId::Console, &r);
  auto sender = std::async(std::launch::async, [&] { return port.Send(WindowId::Console, 1); });
  ASSERT_TRUE(entered.Wait(kGenerous));
  port.Unbind(WindowId::Console, &r);
  leave.Set();
  EXPECT_EQ(sender.get(), 5);
}

TEST_F(WindowPortTest, ManySendersAndPostersAreAllServed) {
  RecordingReceiver r;
  r.SetReply([](WindowMessage& m) -> LResult { return static_cast<LResult>(m.wParam) + 1; });
  port.Bind(WindowId::Plot, &r);
  constexpr int kThreads = 4, kEach = 200;
  std::vector<std::future<int>> results;
  for (int t = 0; t < kThreads; ++t) {
    results.push_back(std::async(std::launch::async, [&, t] {
      int wrong = 0;
      for (int i = 0; i < kEach; ++i) {
        const WParam w = static_cast<WParam>(t * 1000 + i);
        if (port.Send(WindowId::Plot, UM_TEST, w) != static_cast<LResult>(w) + 1) ++wrong;
        port.Post(WindowId::Plot, UM_TEST + 1, w, 0, std::make_unique<CountedBlock>(i));
      }
      return wrong;
    }));
  }
  for (auto& f : results) EXPECT_EQ(f.get(), 0);
  ASSERT_TRUE(r.WaitForCount(2 * kThreads * kEach, kGenerous));
  port.Unbind(WindowId::Plot, &r);
  // The receiver frees a block just after it records the message: the last one may still go.
  for (int i = 0; i < 2000 && g_blocksFreed < kThreads * kEach; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(g_blocksFreed, kThreads * kEach);
}

}  // namespace
}  // namespace platform
