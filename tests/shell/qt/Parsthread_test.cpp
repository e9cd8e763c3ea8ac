#include "shell/qt/Parsthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "interpreter/Parser.h"
#include "platform/Thread.h"
#include "platform/WindowPort.h"
#include "shell/qt/Automain.h"
#include "tests/platform/Resident.h"

namespace {

using kxtest::ResidentBytes;
using TolvoParser::TCalcInfo;
using TolvoParser::TParser;
using TolvoParser::TReturnValue;

// A parser whose run is scripted: it counts its runs, can fail, and can wait for a break.
class TProbeParser : public TParser {
 public:
  TProbeParser() : TParser(&GlobalVariables()) {}
  std::atomic<int> Runs{0};
  bool Fail = false;
  bool WaitForBreak = false;
  bool DeepRun = false;
  uintptr_t StackLow = 0, StackHigh = 0;
  double Value = 0;
  static constexpr size_t kMiB = size_t{1} << 20;

  TReturnValue Calculate(TCalcInfo* info) override {
    ++Runs;
    if (DeepRun) {
      // What a deep recursion leaves: 40 MiB of the worker's stack touched far below this frame.
      StackLow = platform::detail::StackLow();
      StackHigh = platform::detail::ThreadStackHigh;
      std::memset(reinterpret_cast<void*>(StackHigh - 48 * kMiB), 1, 40 * kMiB);
    }
    TReturnValue v;
    v.SetNumber(Value);
    if (WaitForBreak) {
      info->BreakEvent.Wait();
      info->SetError("Stopped");
    }
    if (Fail) info->SetError("failed on purpose");
    return v;
  }
};

class WorkerTest : public testing::Test {
 protected:
  void SetUp() override { platform::WindowPort::Instance().Bind(platform::WindowId::Main, &main_); }
  void TearDown() override {
    platform::WindowPort::Instance().Unbind(platform::WindowId::Main, &main_);
  }

  // Runs once and returns the number of result messages seen.
  std::vector<platform::RecordedMessage> RunOnce(TAutoParserThread& worker) {
    size_t before = main_.Messages().size();
    EXPECT_TRUE(worker.Queue().Post(UM_WORKER_RUN));
    EXPECT_TRUE(main_.WaitForCount(before + 1, 5000));
    return main_.Messages();
  }

  platform::RecordingReceiver main_;
  TProbeParser page_;
  TProbeParser global_;
};

// The worker lives for the life of the program: after a deep run it gives the deep pages of its
// stack back before it reports the result, so an idle program returns to its footprint.
TEST_F(WorkerTest, ADeepRunLeavesNoMoreThanTheTopOfTheWorkersStack) {
  TAutoParserThread worker(&page_, &global_);
  worker.Resume();
  page_.DeepRun = true;
  RunOnce(worker);
  ASSERT_GT(page_.StackLow, platform::detail::kUnknownStack);
  EXPECT_LE(ResidentBytes(page_.StackLow, page_.StackHigh),
            platform::kKeptStack + 2 * TProbeParser::kMiB);  // a large page may straddle
  worker.Queue().Post(platform::WM_QUIT);
  worker.WaitFor();
}

TEST_F(WorkerTest, OneResultPerRunCarryingTheSameValueObject) {
  TAutoParserThread worker(&page_, &global_);
  worker.Resume();
  page_.Value = 7;
  auto first = RunOnce(worker);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].message, UM_MAIN_RESULT);
  EXPECT_FALSE(first[0].wasSend);
  auto* value = reinterpret_cast<TReturnValue*>(first[0].lParam);
  EXPECT_EQ(value->Number, 7);
  EXPECT_EQ(global_.Runs, 1);
  EXPECT_EQ(page_.Runs, 1);

  page_.Value = 8;
  auto second = RunOnce(worker);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[1].lParam, first[0].lParam);
  EXPECT_EQ(value->Number, 8);
  EXPECT_EQ(worker.CalcInfo.Thread, &worker);
  worker.Queue().Post(platform::WM_QUIT);
  worker.WaitFor();
}

TEST_F(WorkerTest, GlobalErrorSkipsThePage) {
  TAutoParserThread worker(&page_, &global_);
  worker.Resume();
  global_.Fail = true;
  auto messages = RunOnce(worker);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(global_.Runs, 1);
  EXPECT_EQ(page_.Runs, 0);
  EXPECT_TRUE(worker.CalcInfo.Error);
  EXPECT_EQ(worker.CalcInfo.ErrorText, "failed on purpose");

  // The next run starts clean.
  global_.Fail = false;
  RunOnce(worker);
  EXPECT_EQ(page_.Runs, 1);
  EXPECT_FALSE(worker.CalcInfo.Error);
  worker.Queue().Post(platform::WM_QUIT);
}

TEST_F(WorkerTest, OtherMessagesLeaveItIdle) {
  TAutoParserThread worker(&page_, &global_);
  worker.Resume();
  for (uint32_t m : {UM_WORKER_BREAK, UM_MAIN_RELAYA, UM_MAIN_RELAYB, UM_MAIN_NOP, 0x1234u}) {
    EXPECT_TRUE(worker.Queue().Post(m, 1, 2));
  }
  // A run after them is the first thing that posts anything.
  auto messages = RunOnce(worker);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(global_.Runs, 1);
  worker.Queue().Post(platform::WM_QUIT);
}

TEST_F(WorkerTest, BreakEndsARunThroughItsResult) {
  TAutoParserThread worker(&page_, &global_);
  worker.Resume();
  global_.WaitForBreak = true;
  ASSERT_TRUE(worker.Queue().Post(UM_WORKER_RUN));
  EXPECT_FALSE(main_.WaitForCount(1, 50));
  worker.Break();
  ASSERT_TRUE(main_.WaitForCount(1, 5000));
  EXPECT_TRUE(worker.CalcInfo.Error);
  EXPECT_EQ(page_.Runs, 0);
  worker.Queue().Post(platform::WM_QUIT);
}

TEST_F(WorkerTest, PostAfterTheEndFailsAndTerminateRunsOnTheWorker) {
  std::atomic<bool> terminated{false};
  auto* worker = new TAutoParserThread(&page_, &global_);
  worker->OnTerminate = [&](TLargeStackThread*) { terminated = true; };
  worker->Resume();
  EXPECT_TRUE(worker->Queue().Post(platform::WM_QUIT));
  EXPECT_TRUE(worker->WaitFor(5000));
  EXPECT_TRUE(terminated);
  EXPECT_TRUE(worker->Finished());
  EXPECT_FALSE(worker->Queue().Post(UM_WORKER_RUN));
  worker->Resume();  // nothing happens on a finished thread
  delete worker;
  EXPECT_TRUE(main_.Messages().empty());
}

}  // namespace

namespace {

TEST_F(WorkerTest, ABreakBeforeTheWorkerTakesTheRunIsKept) {
  TAutoParserThread worker(&page_, &global_);
  global_.WaitForBreak = true;
  worker.PrepareRun();
  ASSERT_TRUE(worker.Queue().Post(UM_WORKER_RUN));
  worker.Break();  // the worker is still held: it has not begun the run
  worker.Resume();
  ASSERT_TRUE(main_.WaitForCount(1, 5000));
  EXPECT_TRUE(worker.CalcInfo.Error);

  // A break left over from an earlier run does not reach the next one.
  global_.WaitForBreak = false;
  worker.Break();
  worker.PrepareRun();
  RunOnce(worker);
  EXPECT_FALSE(worker.CalcInfo.Error);
  EXPECT_EQ(page_.Runs, 1);
  worker.Queue().Post(platform::WM_QUIT);
}

}  // namespace
