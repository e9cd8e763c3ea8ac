// The window port bound to Qt: messages from the worker arrive on the window's thread.
#include "shell/qt/Qtport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <thread>

#include "tests/shell/qt/Pump.h"

namespace {

using platform::WindowId;
using platform::WindowMessage;
using platform::WindowPort;

// Drives the window port from a second thread and from the window's own, with a receiver that
// records each message and answers with its number plus one. Posts carry a block whose destructor
// counts, which shows that the payload is released exactly once, whether the message is handled or
// dropped. Sends block their caller, so the tests decide when the event loop runs: pumped for
// delivery, left idle to close a window under a waiting send.
struct TBlock : platform::MessageBlock {
  explicit TBlock(std::atomic<int>* freed) : Freed(freed) {}
  ~TBlock() override { ++*Freed; }
  std::atomic<int>* Freed;
};

class QtPortTest : public testing::Test {
 protected:
  QWidget window_;
  std::vector<uint32_t> handled_;
  bool onGuiThread_ = true;
  TWindowReceiver* MakeReceiver(WindowId id) {
    return new TWindowReceiver(id, &window_, [this](WindowMessage& m) {
      // Once false it stays false, so a single call on a wrong thread is enough to fail the check.
      onGuiThread_ = onGuiThread_ && QThread::currentThread() == qApp->thread();
      handled_.push_back(m.message);
      return static_cast<platform::LResult>(m.message + 1);
    });
  }
};

TEST_F(QtPortTest, PostsAndSendsFromAnotherThreadRunOnTheWindowsThread) {
  MakeReceiver(WindowId::Console);
  std::atomic<int> freed{0};
  std::atomic<platform::LResult> answer{0};
  std::thread worker([&] {
    WindowPort::Instance().Post(WindowId::Console, 0x8001, 0, 0, std::make_unique<TBlock>(&freed));
    answer = WindowPort::Instance().Send(WindowId::Console, 0x8002);
  });
  // The worker's Send returns only after this thread has handled it, so joining before pumping
  // would hang.
  ASSERT_TRUE(Pump([&] { return answer != 0; }));
  worker.join();
  EXPECT_EQ(handled_, (std::vector<uint32_t>{0x8001, 0x8002}));
  EXPECT_EQ(answer, 0x8003);
  EXPECT_EQ(freed, 1);
  EXPECT_TRUE(onGuiThread_);
}

TEST_F(QtPortTest, SendOnTheWindowsOwnThreadIsDirect) {
  MakeReceiver(WindowId::Plot);
  // No event loop runs here, so the reply 0x8009 + 1 = 0x800A can only come from a direct call.
  EXPECT_EQ(WindowPort::Instance().Send(WindowId::Plot, 0x8009), 0x800A);
  EXPECT_EQ(handled_.size(), 1u);
}

TEST_F(QtPortTest, ClosingAnswersAWaitingSendWithZero) {
  TWindowReceiver* receiver = MakeReceiver(WindowId::ImageView);
  std::atomic<bool> done{false};
  // Starts at -1 so that the 0 checked below must have come from Send.
  std::atomic<platform::LResult> answer{-1};
  std::thread worker([&] {
    answer = WindowPort::Instance().Send(WindowId::ImageView, 0x8001);
    done = true;
  });
  // The send waits for the window (the event loop does not run here), which closes before it
  // handles the message.
  QThread::msleep(20);
  receiver->Close();
  worker.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(answer, 0);
  EXPECT_FALSE(WindowPort::Instance().Post(WindowId::ImageView, 0x8001));
  // Gives a message still queued its chance to reach the handler before the list is checked.
  QApplication::processEvents();
  EXPECT_TRUE(handled_.empty());
}

TEST_F(QtPortTest, DestroyingTheWindowUnbindsAndDropsQueuedPosts) {
  std::atomic<int> freed{0};
  {
    QWidget window;
    new TWindowReceiver(WindowId::Input, &window, [](WindowMessage&) { return 1; });
    ASSERT_TRUE(WindowPort::Instance().IsBound(WindowId::Input));
    EXPECT_TRUE(
        WindowPort::Instance().Post(WindowId::Input, 1, 0, 0, std::make_unique<TBlock>(&freed)));
  }
  EXPECT_FALSE(WindowPort::Instance().IsBound(WindowId::Input));
  QApplication::processEvents();
  EXPECT_EQ(freed, 1);
  // The handler would have answered 1, so 0 shows that an unbound window's Send returns without
  // it.
  EXPECT_EQ(WindowPort::Instance().Send(WindowId::Input, 1), 0);
}

}  // namespace
