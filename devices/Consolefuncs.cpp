/*
 * Carries console output and input requests from a running program to the windows. A print
 * evaluates its argument, waits at the gate while too much text is queued, and posts a block that
 * owns the text; the block counts itself into the gate when built and out when destroyed, which
 * lets waiting prints go on. A clear is posted without passing the gate. An input request is sent
 * instead of posted, and its answer is read from the caller's stack afterwards.
 */
#include "devices/Consolefuncs.h"

#include <cstring>

#include "builtins/Argnodes.h"
#include "devices/Commparser.h"

namespace TolvoParser {

using platform::WindowId;
using platform::WindowPort;

TTextBlock::TTextBlock(std::string_view text, TConsoleGate* gate)
    : text_(text.substr(0, text.find('\0'))), gate_(gate) {
  // Counts the text as cut at the first zero byte, not as passed in. The text must not change
  // later, since the destructor takes the same size off again.
  if (gate_ != nullptr) gate_->Enter(text_.size());
}

TTextBlock::~TTextBlock() {
  if (gate_ != nullptr) gate_->Leave(text_.size());
}

void TConsoleGate::Enter(size_t bytes) {
  std::lock_guard lock(mutex_);
  bytes_ += bytes;
  ++blocks_;
}

void TConsoleGate::Leave(size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    bytes_ -= bytes;
    --blocks_;
  }
  // Notified after the lock is released, so that a woken print does not run straight into a held
  // mutex.
  freed_.notify_all();
}

size_t TConsoleGate::Bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

size_t TConsoleGate::Blocks() const {
  std::lock_guard lock(mutex_);
  return blocks_;
}

TConsoleGate& ConsoleGate() {
  // Never destroyed: blocks still queued at exit count themselves out of it.
  static TConsoleGate* gate = new TConsoleGate;
  return *gate;
}

bool SendConsoleText(const std::string& text, uint32_t code, TCalcInfo* info) {
  WindowPort& port = WindowPort::Instance();
  // A console that closes drops its queued blocks, which opens the gate as well.
  ConsoleGate().WaitForRoom([&] { return RunStopped(info) || !port.IsBound(WindowId::Console); });
  // Built after the wait because building it raises the count. The limit is therefore soft: with
  // 1048575 bytes queued, a text of 100 bytes still passes.
  auto block = std::make_unique<TTextBlock>(text, &ConsoleGate());
  // Taken while block still owns the text; the move hands over the pointer, and the text stays
  // where it is.
  const platform::LParam address = block->Address();
  return port.Post(WindowId::Console, code, 0, address, std::move(block));
}

// A failed or broken argument reaches no window: its value may be left from an earlier call.
void TPrint::Evaluate(TCalcInfo* info, TReturnValue* result) {
  EvaluateArgs(info);
  result->SetNumber(1);
  if (RunStopped(info)) return;
  SendConsoleText(ArgValues[0].GetString(), Code(), info);
}

void TClearText::Evaluate(TCalcInfo*, TReturnValue* result) {
  result->SetNumber(1);
  WindowPort::Instance().Post(WindowId::Console, UM_CONSOLE_CLEAR);
}

bool TUserInput::CheckArgs() { return IsTargetVariable(Args[1]); }

void TUserInput::Evaluate(TCalcInfo* info, TReturnValue* result) {
  result->SetNumber(0);
  // The second argument is not evaluated, as it is the variable to be written.
  EvaluateAtom(Args[0], info, &ArgValues[0]);
  // A prompt cut short by an error or a break asks nothing.
  if (RunStopped(info)) return;
  // The text field: a number gives an empty prompt.
  const std::string& text = ArgValues[0].Text;
  // One byte longer than the longest prompt and zero-filled: strncpy adds no terminator when it
  // cuts, so a prompt of 300 bytes becomes its first 255 and the zero that was already there.
  char prompt[kMaxPromptLength + 1] = {};
  std::strncpy(prompt, text.c_str(), kMaxPromptLength);

  double value = 0;
  TUserInputRequest request;
  request.Prompt = prompt;
  request.Value = &value;
  request.BreakRequested = &info->BreakRequested;
  WindowPort::Instance().Send(WindowId::Input, UM_USERINPUT_ASK, 0,
                              reinterpret_cast<platform::LParam>(&request));
  // On a cancel the variable keeps its old value and the result stays 0.
  if (!request.Accepted) return;
  StoreNumber(Args[1], value, info);
  result->SetNumber(1);
}

namespace {

constexpr const char* kConsole = CategoryConsole;

// clang-format off
constexpr TCommRow kConsoleRows[] = {
    {.Name = "userinput", .Make = MakeComm<TUserInput>, .Category = kConsole, .Prototype = "msg;val", .ArgKinds = "nv",
     .Description = "Displays the message <msg> and waits for a numerical user input, which is returned in <val>. If the user presses ok, the value is returned and the function returns 1. If the user closes the window or presses cancel, the function returns 0."},
    {.Name = "print", .Make = MakeComm<TPrint>, .Category = kConsole, .Prototype = "s",
     .Description = "This writes the string <s> to the text output window.",
     .Example = "a=5,print('Number '),println(a)",
     .ExampleText = "This writes the string 'Number 5' to the output window.",
     .SeeAlso = "println(s),clear()"},
    {.Name = "println", .Make = MakeComm<TPrintln>, .Category = kConsole, .Prototype = "s",
     .Description = "This writes the string <s> to the text output window and appends a newline.",
     .Example = "for(i=0;i<10;i+=1;println(i^2))",
     .ExampleText = "This prints the squares of 0..9 in the output window.",
     .SeeAlso = "print(s),clear()"},
    {.Name = "cleartext", .Make = MakeComm<TClearText>, .Category = kConsole, .Prototype = "",
     .Description = "This erases the text output window.",
     .Example = "clear(),\nprintln('hello')",
     .ExampleText = "This clears the text output window and prints 'hello'.",
     .SeeAlso = "println(),print()"},
};
// clang-format on

}  // namespace

const TCommFamily ConsoleFamily = {.Rows = kConsoleRows};

}  // namespace TolvoParser
