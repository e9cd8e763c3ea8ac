// Values of evaluations and the state of one calculation run.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "interpreter/Sharedtext.h"
#include "platform/Events.h"
#include "platform/MessageQueue.h"

namespace TolvoParser {

class TParserAtom;
class TParser;

// The value of every evaluation: a number or a text. A long text is shared with the variable or
// value it came from, never copied.
class TReturnValue {
 public:
  TSharedText Text;
  double Number = 0.0;
  bool IsString = false;

  double SetNumber(double x) {
    Number = x;
    IsString = false;
    Text.clear();
    return x;
  }
  void SetString(std::string text) {
    Text.Assign(std::move(text));
    IsString = true;
  }
  void SetString(const TSharedText& text) {
    Text = text;
    IsString = true;
  }
  void SetString(TSharedText&& text) {
    Text = std::move(text);
    IsString = true;
  }
  // The value as a number: the text read by the program's text-to-number rule when it is a text.
  double AsNumber() const;
  std::string GetString() const;
};

// What the run state needs of the debugger window: its breakpoints. Its messages go to the
// debugger's address on the window port.
class TDebugWindowLink {
 public:
  virtual ~TDebugWindowLink() = default;
  // A new vector of the breakpoint nodes, or null when none is set; the caller owns it.
  virtual std::vector<TParserAtom*>* GetBreakpoints() = 0;
};

// Debugger window messages.
constexpr uint32_t UM_DEBUG_STOPPED = platform::WM_APP + 1;
constexpr uint32_t UM_DEBUG_ENDED = platform::WM_APP + 2;

class TCalcInfo;

// Sent with UM_DEBUG_STOPPED; lives on the worker's stack while the message is handled.
struct TDebugStopInfo {
  TParserAtom* Atom;
  TReturnValue* Value;
  TCalcInfo* Info;
};

// The state of one calculation run.
class TCalcInfo {
 public:
  TCalcInfo();
  ~TCalcInfo();
  TCalcInfo(const TCalcInfo&) = delete;
  TCalcInfo& operator=(const TCalcInfo&) = delete;

  std::string ErrorText;
  bool Error = false;
  std::atomic<bool> BreakRequested{false};
  std::atomic<bool> SingleStep{false};
  platform::Event BreakEvent{platform::Event::Mode::Manual};
  platform::Event GuiEvent{platform::Event::Mode::Auto};
  platform::Event ContinueEvent{platform::Event::Mode::Auto};
  TDebugWindowLink* DebugForm = nullptr;
  void* Thread = nullptr;  // the worker thread object running the calculation
  TParser* Parser = nullptr;
  std::vector<TParserAtom*>* Breakpoints = nullptr;

  void ResetRun();
  void SetErrorFlag(bool flag) { Error = flag; }
  void SetError(std::string message) {
    Error = true;
    ErrorText = std::move(message);
  }
  // A built-in's guard in one line: raises the run error message when failed holds, and tells
  // whether it did.   if (info->FailIf(data == nullptr, "Name: Array expected")) return;
  bool FailIf(bool failed, const char* message) {
    if (failed) SetError(message);
    return failed;
  }
  bool FailIf(bool failed, std::string message) {
    if (failed) SetError(std::move(message));
    return failed;
  }
  void RequestBreak();
  void SetDebugForm(TDebugWindowLink* form);
  void SetBreakpoints(std::vector<TParserAtom*>* breakpoints);
  // The stop test after every node; cheap when no debugger window is attached.
  void DebugHook(TParserAtom* atom, TReturnValue* value) {
    if (DebugForm == nullptr || Error || BreakRequested.load(std::memory_order_relaxed)) return;
    StopIfWanted(atom, value);
  }

 private:
  void StopIfWanted(TParserAtom* atom, TReturnValue* value);
};

}  // namespace TolvoParser
