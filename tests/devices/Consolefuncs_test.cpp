/*
 * Runs small programs that print or ask for input and checks the messages arriving at receivers
 * bound to the window port. A print travels as a message holding a text block; the receiver's
 * handler turns it into shown text under a mutex, and the test thread reads that text after
 * waiting for a message count. ConsoleGate() counts the blocks still alive for the whole process,
 * so tests that fill it check that it is back at zero. A receiver must be bound before the program
 * runs, and a stalled one must be released before it is destroyed.
 */
#include "devices/Consolefuncs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
// The library's regex code trips a false -Wmaybe-uninitialized of GCC 12 under the sanitizers.
#if !defined(__clang__)  // clang has no such warning and warns about the name
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "builtins/Basefuncs.h"
#include "devices/Commparser.h"
#include "devices/Consoletext.h"
#include "platform/WindowPort.h"
#include "tests/devices/DeviceRunner.h"

namespace {
using namespace TolvoParser;
using namespace kxtest;
using platform::WindowId;
using platform::WindowMessage;
using platform::WindowPort;

// Stands in for the console and the input dialog: keeps what the console would show and answers
// prompts through a settable function.
class TFakeWindows {
 public:
  using Answer = std::function<void(TUserInputRequest&)>;

  // One receiver serves both ids, so prints and prompts share one message count and one list of
  // codes. The reply is set before binding, so that the first message already finds its handler.
  TFakeWindows() {
    receiver_.SetReply([this](WindowMessage& m) { return Handle(m); });
    WindowPort::Instance().Bind(WindowId::Console, &receiver_);
    WindowPort::Instance().Bind(WindowId::Input, &receiver_);
  }

  // A copy, because the handler may append to the text as soon as the lock is given up.
  std::string Text() {
    std::lock_guard lock(mutex_);
    return text_;
  }
  std::vector<uint32_t> Codes() {
    std::lock_guard lock(mutex_);
    return codes_;
  }
  std::vector<std::string> Prompts() {
    std::lock_guard lock(mutex_);
    return prompts_;
  }
  // Takes the handler's mutex, so an answer is swapped between two messages and not in the middle
  // of one. An empty function leaves a request as it came.
  void SetAnswer(Answer answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
  }
  // Until n messages were handled.
  bool WaitForCount(size_t n) { return receiver_.WaitForCount(n, 10000); }

 private:
  // Holds the mutex throughout, also while the answer function runs: that function must not call
  // back into this object, or it would deadlock.
  platform::LResult Handle(WindowMessage& m) {
    std::lock_guard lock(mutex_);
    codes_.push_back(m.message);
    if (m.message == UM_USERINPUT_ASK) {
      // lParam is the address of the sender's own request. The answer writes straight into it, so
      // the request has to live until this handler returns.
      auto* request = reinterpret_cast<TUserInputRequest*>(m.lParam);
      prompts_.push_back(request->Prompt);
      if (answer_) answer_(*request);
    } else if (m.message == UM_CONSOLE_CLEAR) {
      text_.clear();
      lines_.Clear();
    } else {
      auto* block = dynamic_cast<TTextBlock*>(m.block.get());
      // A text counts only when lParam points into the very block the message holds. Messages
      // without a text block leave the shown text alone but are still recorded by code.
      if (block != nullptr && reinterpret_cast<const char*>(m.lParam) == block->Text().c_str()) {
        text_ += lines_.Output(block->Text(), m.message == UM_CONSOLE_PRINTLN);
      }
    }
    return 0;
  }

  std::mutex mutex_;
  std::string text_;
  TConsoleText lines_;
  std::vector<uint32_t> codes_;
  std::vector<std::string> prompts_;
  Answer answer_;
  platform::RecordingReceiver receiver_;  // last: its thread stops before the rest goes
};

// A line break is put in front of the next text, not after a print-line: "abc" then "d" shows
// "abc\nd", while a closing print-line leaves no trailing break.
TEST(ConsoleText, SameLineRule) {
  struct Step {
    char op;  // 'p' print, 'l' print-line, 'c' clear
    const char* text;
  };
  struct Case {
    std::vector<Step> steps;
    const char* shown;
    bool atLineStart;
  } cases[] = {
      {{{'p', "a"}, {'p', "b"}, {'l', "c"}, {'p', "d"}}, "abc\nd", false},
      {{{'l', ""}, {'p', "x"}}, "\nx", false},            // an empty line, then the next
      {{{'l', "a"}, {'c', ""}, {'p', "b"}}, "b", false},  // a clear keeps the state
      {{{'p', "a"}, {'c', ""}, {'p', "b"}, {'l', "c"}}, "bc", true},  // the empty last line
      {{{'l', "a\nb"}, {'l', "c"}}, "a\nb\nc", true},
  };
  for (const Case& c : cases) {
    TConsoleText lines;
    std::string shown;
    for (const Step& s : c.steps) {
      if (s.op == 'c') {
        lines.Clear();
        shown.clear();
      } else {
        shown += lines.Output(s.text, s.op == 'l');
      }
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(lines.AtLineStart(), c.atLineStart) << c.shown;
  }
  // With a cap of 3, ten print-lines still leave a line count of 3.
  TConsoleText capped(3);
  for (int i = 0; i < 10; ++i) capped.Output("x", true);
  EXPECT_EQ(capped.Lines(), 3);
}

TEST(TextBlock, KeepsTheBytesUpToTheFirstZeroAndCountsItselfInTheGate) {
  TConsoleGate gate;
  {
    // The explicit length 5 carries the zero byte into the view; a plain literal would already end
    // there. Only the two bytes before the zero are kept and counted.
    TTextBlock block(std::string_view("ab\0cd", 5), &gate);
    EXPECT_EQ(block.Text(), "ab");
    EXPECT_STREQ(reinterpret_cast<const char*>(block.Address()), "ab");
    EXPECT_EQ(gate.Blocks(), 1u);
    EXPECT_EQ(gate.Bytes(), 2u);
  }
  EXPECT_EQ(gate.Blocks(), 0u);
  EXPECT_EQ(gate.Bytes(), 0u);
}

TEST(Console, PrintsReachTheConsoleInOrder) {
  TFakeWindows windows;
  TDeviceRunner runner;
  EXPECT_EQ(runner.Run("print(1/3), print('a'), println('b'), print(2), PrintLn('')"), "1");
  // Print calls return before the console has handled their messages, so the test waits. The count
  // runs from the start of the fixture: 5 prints, then 6 with the clear, then 7.
  ASSERT_TRUE(windows.WaitForCount(5));
  EXPECT_EQ(windows.Text(), "0.333333333333333ab\n2");
  EXPECT_EQ(runner.Run("cleartext()"), "1");
  ASSERT_TRUE(windows.WaitForCount(6));
  EXPECT_EQ(windows.Text(), "");
  EXPECT_EQ(windows.Codes(),
            (std::vector<uint32_t>{UM_CONSOLE_PRINT, UM_CONSOLE_PRINT, UM_CONSOLE_PRINTLN,
                                   UM_CONSOLE_PRINT, UM_CONSOLE_PRINTLN, UM_CONSOLE_CLEAR}));
  // The line ended by the last print-line is still open after the clear.
  EXPECT_EQ(runner.Run("print('z')"), "1");
  ASSERT_TRUE(windows.WaitForCount(7));
  EXPECT_EQ(windows.Text(), "z");
}

TEST(Console, AFailedArgumentPrintsNothing) {
  TFakeWindows windows;
  TDeviceRunner runner;
  EXPECT_EQ(runner.Run("println(nothing)"), "Error: Variable nothing has no value");
  // Serves as a marker: messages arrive in order, so text sent by the failed call would stand
  // before "after".
  EXPECT_EQ(runner.Run("println('after')"), "1");
  ASSERT_TRUE(windows.WaitForCount(1));
  EXPECT_EQ(windows.Text(), "after");
}

TEST(Console, WithoutAConsoleAPrintStillReturnsOne) {
  TDeviceRunner runner;
  EXPECT_EQ(runner.Run("println('nobody'), cleartext()"), "1");
}

// The examples of the help that promise printed text print it.
TEST(Console, RegistryExamplesPrintWhatTheyPromise) {
  // Texts written to an instrument are not promises about the console.
  static const std::regex promise("^This (?:prints|writes(?: the string)?) '([^']*)'(?! to (?:GPIB )?device)");
  std::vector<TFunctionCreatorBase*> records = BaseFunctionTable;
  records.insert(records.end(), CommFunctionTable.begin(), CommFunctionTable.end());
  int checked = 0;
  for (TFunctionCreatorBase* r : records) {
    std::cmatch m;
    // The first group of the match is the promised text. The match points into ExampleText instead
    // of copying it.
    if (r->Example == nullptr || !std::regex_search(r->ExampleText, m, promise)) continue;
    SCOPED_TRACE(r->Name);
    // Fresh for each example, so the text starts empty and no variables carry over.
    TFakeWindows windows;
    TDeviceRunner runner;
    const std::string result = runner.Run(r->Example);
    EXPECT_EQ(result.rfind("Error", 0), std::string::npos) << result;
    // Every message of the run has arrived once a send of its own comes back.
    WindowPort::Instance().Send(WindowId::Console, 0);
    EXPECT_EQ(windows.Text(), m[1].str());
    ++checked;
  }
  // Keeps the test from passing without a check if the pattern stopped matching the help texts.
  EXPECT_GE(checked, 3);
}

// A receiver that does not answer yet.
class TStalledConsole {
 public:
  TStalledConsole() {
    receiver_.SetReply([this](WindowMessage& m) {
      // Blocks the receiver's thread at its first message. Once released, the shared future stays
      // ready and later messages pass at once.
      release_.wait();
      if (auto* block = dynamic_cast<TTextBlock*>(m.block.get())) texts_.push_back(block->Text());
      return 0;
    });
    WindowPort::Instance().Bind(WindowId::Console, &receiver_);
  }
  // May be called once only; a second set_value would throw.
  void Release() { open_.set_value(); }
  const std::vector<std::string>& Texts() const { return texts_; }  // after the receiver ended
  platform::RecordingReceiver& Receiver() { return receiver_; }

 private:
  std::promise<void> open_;
  // Built from open_, so it must be declared after it.
  std::shared_future<void> release_ = open_.get_future().share();
  std::vector<std::string> texts_;
  platform::RecordingReceiver receiver_;
};

// Polls for about 5 seconds (1000 times 5 ms). The last call decides, so a condition met during
// the final sleep still counts.
bool Eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return done();
}

TEST(ConsoleGate, APrintingLoopWaitsForAStalledConsoleAndLosesNothing) {
  constexpr int kLines = 20000;
  std::vector<std::string> texts;
  {
    TStalledConsole console;
    TDeviceRunner runner;
    ASSERT_EQ(runner.Prepare("for(i=0;i<" + std::to_string(kLines) + ";i+=1;println(i))"), "");
    // On its own thread, because the calculation will block once the gate is full.
    auto run = std::async(std::launch::async, [&] { return runner.Calculate(); });
    ASSERT_TRUE(Eventually([] { return ConsoleGate().Blocks() >= TConsoleGate::kMaxBlocks; }));
    // Still running after 100 ms with a full gate: the print is waiting, neither dropping text nor
    // ending the run.
    EXPECT_EQ(run.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_LE(ConsoleGate().Blocks(), TConsoleGate::kMaxBlocks);
    console.Release();
    EXPECT_EQ(run.get(), "1");
    ASSERT_TRUE(console.Receiver().WaitForCount(kLines, 20000));
    // Copied out so that the texts can be compared after the console and its receiver are gone.
    texts = console.Texts();
  }
  ASSERT_EQ(texts.size(), size_t{kLines});
  for (int i = 0; i < kLines; ++i) ASSERT_EQ(texts[i], std::to_string(i));
  EXPECT_EQ(ConsoleGate().Blocks(), 0u);
}

TEST(ConsoleGate, ABreakOrAClosingConsoleReleasesAWaitingPrint) {
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "close" : "break");
    // On the heap, so that it can be destroyed before the gate is checked.
    auto console = std::make_unique<TStalledConsole>();
    TDeviceRunner runner;
    ASSERT_EQ(runner.Prepare("for(i=0;i<100000;i+=1;println(i))"), "");
    auto run = std::async(std::launch::async, [&] { return runner.Calculate(); });
    ASSERT_TRUE(Eventually([] { return ConsoleGate().Blocks() >= TConsoleGate::kMaxBlocks; }));
    if (close) {
      // Frees the waiting print; the remaining ones find no console, still return 1, and the loop
      // runs to its end.
      WindowPort::Instance().Unbind(WindowId::Console, &console->Receiver());
      EXPECT_EQ(run.get(), "1");
    } else {
      runner.Info.RequestBreak();
      EXPECT_EQ(run.get(), "Error: Stopped");
    }
    // The receiver's thread is still held by its first message and must be let go before the
    // console is destroyed.
    console->Release();
    console.reset();
    EXPECT_EQ(ConsoleGate().Blocks(), 0u);
  }
}

TEST(UserInput, AnswersAreStoredOnlyWhenAccepted) {
  TFakeWindows windows;
  TDeviceRunner runner;
  windows.SetAnswer([](TUserInputRequest& r) {
    EXPECT_FALSE(r.Accepted);
    // The request starts at 0 although f is 7: the target's old value is not offered.
    EXPECT_EQ(*r.Value, 0);
    *r.Value = 2.5;
    r.Accepted = true;
  });
  EXPECT_EQ(runner.Run("f=7, userinput('Factor?';f)"), "1");
  EXPECT_EQ(runner.Number("f"), 2.5);
  // Writes a value but leaves Accepted false: the call gives 0 and f keeps 7, so the 99 is
  // dropped.
  windows.SetAnswer([](TUserInputRequest& r) { *r.Value = 99; });  // Cancel
  EXPECT_EQ(runner.Run("f=7, userinput('Factor?';f)"), "0");
  EXPECT_EQ(runner.Number("f"), 7);
  windows.SetAnswer(nullptr);  // no answer at all
  EXPECT_EQ(runner.Run("f=7, userinput(5;f)"), "0");
  EXPECT_EQ(runner.Number("f"), 7);
  const std::string longPrompt(300, 'q');
  EXPECT_EQ(runner.Run("userinput('" + longPrompt + "';f)"), "0");
  // The number 5 as a prompt arrives as an empty text, and the prompt of 300 characters is cut to
  // 255.
  EXPECT_EQ(windows.Prompts(),
            (std::vector<std::string>{"Factor?", "Factor?", "", longPrompt.substr(0, 255)}));
}

TEST(UserInput, RefusesAConstantTargetAndAsksNothingAfterAFailedPrompt) {
  TFakeWindows windows;
  TDeviceRunner runner;
  EXPECT_EQ(runner.Run("userinput('x';3)"), "Parse error: Illegal argument");
  EXPECT_EQ(runner.Run("userinput(nothing;f)"), "Error: Variable nothing has no value");
  // A break during the prompt's evaluation.
  ASSERT_EQ(runner.Prepare("userinput(string(while(1;1));f)"), "");
  // The prompt loops forever, so only a break can end this run.
  auto run = std::async(std::launch::async, [&] { return runner.Calculate(); });
  // Asked until the run ends: the start of a run clears a break asked before it (a loaded
  // machine may start the run late).
  while (run.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    runner.Info.RequestBreak();
  }
  EXPECT_EQ(run.get().rfind("Error: ", 0), 0u);
  // None of the three programs got as far as the dialog: one fails in parsing, two while
  // evaluating the prompt.
  EXPECT_TRUE(windows.Prompts().empty());
}

TEST(UserInput, WithoutADialogTheAnswerIsCancel) {
  TDeviceRunner runner;
  EXPECT_EQ(runner.Run("f=7, userinput('Factor?';f)"), "0");
  EXPECT_EQ(runner.Number("f"), 7);
}

}  // namespace
