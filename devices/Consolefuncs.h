// The console built-ins (print, println, cleartext) and the script input built-in (userinput):
// they never touch a window but hand their text or prompt to the console window and the input
// dialog through the window port.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "builtins/Builtin.h"
#include "devices/Commfamily.h"
#include "platform/WindowPort.h"

namespace TolvoParser {

// To the console window; lParam is the text of the block that comes with the message.
constexpr uint32_t UM_CONSOLE_PRINT = platform::WM_APP + 1;
constexpr uint32_t UM_CONSOLE_PRINTLN = platform::WM_APP + 2;
constexpr uint32_t UM_CONSOLE_CLEAR = platform::WM_APP + 3;
// To the input dialog, sent; lParam points to a TUserInputRequest.
constexpr uint32_t UM_USERINPUT_ASK = platform::WM_APP;

// The longest prompt shown, in bytes.
constexpr size_t kMaxPromptLength = 255;

// On the sender's stack while the request is handled.
struct TUserInputRequest {
  int32_t Reserved = 0;
  const char* Prompt = nullptr;  // zero-terminated, at most kMaxPromptLength bytes
  double* Value = nullptr;       // written by the receiver on OK only
  bool Accepted = false;         // unanswered is a Cancel
  // The run's break flag: the dialog closes as Cancel when it is set while the dialog is open.
  const std::atomic<bool>* BreakRequested = nullptr;
};

class TConsoleGate;

// A text posted to a window: the bytes up to the first zero byte, zero-terminated. A console
// block counts itself in the gate while it lives.
class TTextBlock : public platform::MessageBlock {
 public:
  explicit TTextBlock(std::string_view text, TConsoleGate* gate = nullptr);
  ~TTextBlock() override;
  TTextBlock(const TTextBlock&) = delete;
  TTextBlock& operator=(const TTextBlock&) = delete;

  const std::string& Text() const { return text_; }
  platform::LParam Address() const { return reinterpret_cast<platform::LParam>(text_.c_str()); }

 private:
  std::string text_;
  TConsoleGate* gate_;
};

// Holds a printing program back while the console is far behind: without it a loop of prints
// outruns the window and fills memory with texts waiting to be shown.
class TConsoleGate {
 public:
  static constexpr size_t kMaxBytes = size_t{1} << 20;
  static constexpr size_t kMaxBlocks = 16384;

  void Enter(size_t bytes);
  void Leave(size_t bytes);
  // Waits while the live blocks are over either limit; ends early when stop() turns true (it is
  // asked at least every 10 ms).
  template <class Stop>
  void WaitForRoom(Stop stop);
  size_t Bytes() const;
  size_t Blocks() const;

 private:
  bool FullLocked() const { return bytes_ >= kMaxBytes || blocks_ >= kMaxBlocks; }

  mutable std::mutex mutex_;
  std::condition_variable freed_;
  size_t bytes_ = 0;
  size_t blocks_ = 0;
};

// The gate of the console window's blocks.
TConsoleGate& ConsoleGate();

// Posts a print message (UM_CONSOLE_PRINT or UM_CONSOLE_PRINTLN) with the text to the console,
// after the gate lets it through or the run breaks or the console has gone. False when no
// console received it.
bool SendConsoleText(const std::string& text, uint32_t code, TCalcInfo* info);

class TPrint : public TBuiltin<1> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;

 protected:
  virtual uint32_t Code() const { return UM_CONSOLE_PRINT; }
};

class TPrintln : public TPrint {
 protected:
  uint32_t Code() const override { return UM_CONSOLE_PRINTLN; }
};

class TClearText : public TBuiltin<0> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
};

class TUserInput : public TBuiltin<2> {
 public:
  void Evaluate(TCalcInfo* info, TReturnValue* result) override;
  bool CheckArgs() override;
};

extern const TCommFamily ConsoleFamily;

template <class Stop>
void TConsoleGate::WaitForRoom(Stop stop) {
  std::unique_lock lock(mutex_);
  while (FullLocked()) {
    lock.unlock();
    if (stop()) return;
    lock.lock();
    freed_.wait_for(lock, std::chrono::milliseconds(10), [this] { return !FullLocked(); });
  }
}

}  // namespace TolvoParser
