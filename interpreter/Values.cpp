/*
 * Turns evaluation values into numbers and text, joins texts within the memory budget, and carries
 * a run's error, break and debugger state. Both joins go through TextFits before building
 * anything, so a result that is too large becomes a run error and leaves the result value
 * untouched. Breaks and debugger stops meet in BreakEvent: RequestBreak sets it, StopIfWanted
 * waits on it beside ContinueEvent, and ResetRun clears it for the next run.
 */
#include "interpreter/Values.h"

#include <algorithm>

#include "interpreter/Atoms.h"
#include "platform/Convert.h"
#include "platform/Memorybudget.h"
#include "platform/WindowPort.h"

namespace TolvoParser {

double TReturnValue::AsNumber() const { return Text.ToNumber(); }

std::string TReturnValue::GetString() const {
  if (IsString) return Text.str();
  return platform::NumberToText(Number);
}

bool TextFits(TCalcInfo* info, uint64_t size, const char* who) {
  if (info->Error) return false;
  if (platform::MemoryFits(size)) return true;
  info->SetError(std::string(who) + ": Result too large");
  return false;
}

bool JoinTexts(TCalcInfo* info, std::string_view a, std::string_view b, const char* who,
               TReturnValue* result) {
  // Widened before adding, so the sum cannot wrap where size_t has 32 bits.
  const uint64_t size = uint64_t{a.size()} + b.size();
  if (!TextFits(info, size, who)) return false;
  result->SetString(Joined(a, b));
  return true;
}

bool JoinTexts(TCalcInfo* info, const TReturnValue& a, const TReturnValue& b, const char* who,
               TReturnValue* result) {
  // A number has no text block to extend, so both operands are read as views and joined into a new
  // text.
  if (!a.IsString) {
    std::string scratch[2];
    return JoinTexts(info, a.ViewText(scratch[0]), b.ViewText(scratch[1]), who, result);
  }
  std::string scratch;
  const std::string_view more = b.ViewText(scratch);
  if (!TextFits(info, uint64_t{a.Text.size()} + more.size(), who)) return false;
  result->Text.AssignJoined(a.Text, more);
  result->IsString = true;
  return true;
}

TCalcInfo::TCalcInfo() = default;

TCalcInfo::~TCalcInfo() { delete Breakpoints; }

// Breakpoints and SingleStep outlive the reset.
void TCalcInfo::ResetRun() {
  Error = false;
  BreakReported = false;
  BreakRequested = false;
  ErrorText.clear();
  BreakEvent.Reset();
}

void TCalcInfo::RequestBreak() {
  // The flag first: a worker woken by the event must see it.
  BreakRequested = true;
  BreakEvent.Set();
}

void TCalcInfo::SetDebugForm(TDebugWindowLink* form) {
  DebugForm = form;
  SetBreakpoints(form != nullptr ? form->GetBreakpoints() : nullptr);
}

// Takes ownership and deletes the old vector first, so passing the vector already held would leave
// a dangling pointer.
void TCalcInfo::SetBreakpoints(std::vector<TParserAtom*>* breakpoints) {
  delete Breakpoints;
  Breakpoints = breakpoints;
}

void TCalcInfo::StopIfWanted(TParserAtom* atom, TReturnValue* value) {
  if (!SingleStep) {
    if (Breakpoints == nullptr) return;
    if (std::find(Breakpoints->begin(), Breakpoints->end(), atom) == Breakpoints->end()) return;
  }
  TDebugStopInfo stop{atom, value, this};
  platform::Event* events[2] = {&BreakEvent, &ContinueEvent};
  // Taken before the window hears of the stop, so a Step or Run clicked before the wait begins
  // is not lost.
  const platform::Event::Ticket tickets[2] = {BreakEvent.Snapshot(), ContinueEvent.Snapshot()};
  auto& port = platform::WindowPort::Instance();
  // A zero reply means no wait: the run goes on at once.
  if (port.Send(platform::WindowId::Debugger, UM_DEBUG_STOPPED, 0,
                reinterpret_cast<platform::LParam>(&stop)) == 0) {
    return;
  }
  // Index 0 is BreakEvent, so only a break posts UM_DEBUG_ENDED; continuing posts nothing.
  if (platform::WaitForAny(events, platform::kInfinite, tickets) == 0) {
    port.Post(platform::WindowId::Debugger, UM_DEBUG_ENDED);
  }
}

}  // namespace TolvoParser
