// Values of evaluations and the state of one calculation run.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/Sharedtext.h"
#include "platform/Events.h"
#include "platform/MessageQueue.h"
#include "platform/Thread.h"

namespace TolvoParser {

class TParserAtom;
class TParser;

// The value of every evaluation: a number or a text. A long text is shared with the variable or
// value it came from, never copied. A number holds no text (Text is empty while IsString is
// false), so that setting a number, which nearly every node does, looks at nothing else.
class TReturnValue {
 public:
  // The number and its flag first, together: most values are numbers.
  double Number = 0.0;
  bool IsString = false;
  TSharedText Text;

  double SetNumber(double x) {
    Number = x;
    if (IsString) {
      IsString = false;
      Text.clear();
    }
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
  // A copy of the characters, straight into the value's inline room when they fit (a literal's
  // text, say, pass after pass of a loop).
  void CopyString(const std::string& text) {
    Text.AssignCopy(text);
    IsString = true;
  }
  // The value as a number: the text read by the program's text-to-number rule when it is a text.
  double AsNumber() const;
  std::string GetString() const;
  // The value as a text without copying a text; a number's text is written into scratch.
  std::string_view ViewText(std::string& scratch) const {
    if (IsString) return Text.str();
    scratch = GetString();
    return scratch;
  }
};

// Values for the evaluations of one node, which must not share a node's own values while it may
// run again within them: inline for up to kInline, else on the heap.
template <size_t kInline>
class TValueRoom {
 public:
  explicit TValueRoom(size_t n) : Heap(n > kInline ? new TReturnValue[n] : nullptr) {}
  TReturnValue* Values() { return Heap != nullptr ? Heap.get() : Inline.data(); }

 private:
  std::array<TReturnValue, kInline> Inline;
  std::unique_ptr<TReturnValue[]> Heap;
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

// How much of its thread's stack a run's nested calls of user functions may take, and how much
// more memory a recursion may take once its calls are deep: a runaway recursion ends with
// "recursion too deep" (after about a hundred thousand levels of a small function, or a hundred
// of 1 MB each), while a deep legitimate one (10^4 levels with a few kilobytes each) still runs.
// The values calls save lie on a stack of their own, so the bound is the same however many
// variables a function has. The stack is asked where it stands; a count kept in the run state
// would cost every call a store the next one waits for.
// ThreadSanitizer follows at most 65536 nested calls on a thread and crashes beyond them, long
// before a large stack is used up: there calls stop once 2 MiB of the stack is in use (its
// thread-local block, at the top, counts too). Other sanitizers' frames are several times larger:
// there only the stack itself bounds the calls.
#if defined(KX_THREAD_SANITIZER)
constexpr size_t kMaxCallStack = size_t{2} << 20;
#elif defined(KX_SANITIZER_FRAMES)
constexpr size_t kMaxCallStack = std::numeric_limits<size_t>::max();
#else
constexpr size_t kMaxCallStack = size_t{64} << 20;
#endif
// A call is deep once the calls between it and the outermost call on its thread take more than
// this much stack (a dozen levels or so). A deep call stops the run when the memory budget charges
// more than kMaxDeepMemory beyond what it charged when the first of the deep calls began, and the
// run still takes more as it goes deeper: an eighth of that bound again at least kDeepCallStack
// deeper than the first deep call that found it past the bound, or a whole bound again at any
// depth. What the callers of a recursion hold is not its: wrapping a program in a function changes
// nothing. A program that holds much and then calls a few levels further runs on. Every way a
// value can be kept (a saved frame, a global, an operator's temporary, a text shared or not) is
// charged there, a block shared by many levels once.
constexpr size_t kDeepCallStack = size_t{8} << 10;
constexpr int64_t kMaxDeepMemory = int64_t{96} << 20;

// The state of one calculation run.
class TCalcInfo {
 public:
  TCalcInfo();
  ~TCalcInfo();
  TCalcInfo(const TCalcInfo&) = delete;
  TCalcInfo& operator=(const TCalcInfo&) = delete;

  std::string ErrorText;
  bool Error = false;
  bool BreakReported = false;  // the error is a break's report (ReportBreak)
  std::atomic<bool> BreakRequested{false};
  std::atomic<bool> SingleStep{false};
  platform::Event BreakEvent{platform::Event::Mode::Manual};
  platform::Event GuiEvent{platform::Event::Mode::Auto};
  platform::Event ContinueEvent{platform::Event::Mode::Auto};
  TDebugWindowLink* DebugForm = nullptr;
  void* Thread = nullptr;  // the worker thread object running the calculation
  TParser* Parser = nullptr;
  std::vector<TParserAtom*>* Breakpoints = nullptr;
  // The stack nested calls of user functions may take, the stack beyond which they are deep, and
  // the memory a deep recursion may add; tests set smaller ones.
  size_t MaxCallStack = kMaxCallStack;
  size_t DeepCallStack = kDeepCallStack;
  int64_t MaxDeepMemory = kMaxDeepMemory;

  void ResetRun();
  void SetErrorFlag(bool flag) {
    Error = flag;
    BreakReported = false;
  }
  void SetError(std::string message) {
    Error = true;
    ErrorText = std::move(message);
    BreakReported = false;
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
  // A loop, a sequence or a wait that a break ended says so ("Stopped", "Breaked"); such an error
  // is the break's, not a failure of the node that reports it.
  void ReportBreak(const char* message) {
    SetError(message);
    BreakReported = true;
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

// Every node that makes a text asks the memory budget before it builds it, with the new text's
// size worked out in 64 bits: false, with the run failed by "<who>: Result too large", when the
// text would not fit beside what the run holds. False without a word once the run has failed.
bool TextFits(TCalcInfo* info, uint64_t size, const char* who);
// a followed by b as the value, built at its size once TextFits allows it; false when not.
bool JoinTexts(TCalcInfo* info, std::string_view a, std::string_view b, const char* who,
               TReturnValue* result);
// The same for the texts of two values (a number's text where one is a number): the new text's
// number goes on from what a's block has read. result may be a.
bool JoinTexts(TCalcInfo* info, const TReturnValue& a, const TReturnValue& b, const char* who,
               TReturnValue* result);

}  // namespace TolvoParser
